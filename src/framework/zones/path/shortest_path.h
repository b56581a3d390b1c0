#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/zones/path/search_distance.h"
#include "framework/zones/path/search_marks.h"

// The shortest-path search of the zone network, over any graph that offers
// the adapter below. It is Dijkstra's search with integer distances (sums of
// edge lengths truncated toward zero) and a fixed order for every tie:
// neighbours are relaxed in the order the graph lists them, an equal route
// never replaces the one found first, and among open nodes of equal
// distance the one that entered the open list first is expanded first.
// It expands everything reachable from the start over enabled nodes (no
// early stop), so that every reached node's marks hold its distance.
//
// The open list is a binary heap ordered by (distance, entry order), which
// picks exactly the node a front-to-back scan for the smallest distance
// would pick: a node's distance only ever goes down, so entries left behind
// by an earlier, longer distance are recognised and skipped.
//
// The graph adapter:
//   using Node = ...;   // a cheap, nullable node handle (a raw pointer)
//   using Edge = ...;   // likewise for an edge
//   SearchMarks& Marks(Node);
//   void ResetNode(Node);                  // marks and predecessor back to none
//   bool IsEnabled(Node);
//   template <class Visit> void ForEachEdge(Node, Visit&&);
//                        // visit(Node far /*null when gone*/, float length)
//   void SetPredecessor(Node node, Node from);
//   Node Predecessor(Node);                // null when none or gone
//   Edge EdgeBetween(Node a, Node b);      // null when none
//   float Length(Edge);
namespace zones::path {

template <class Node>
struct OpenEntry {
  int32_t distance;
  uint32_t order;
  Node node;
  // The heap keeps its largest entry on top: "larger" is "comes later".
  bool operator<(const OpenEntry& other) const {
    if (distance != other.distance) return distance > other.distance;
    return order > other.order;
  }
};

template <class Graph>
class ShortestPathSearch {
 public:
  using Node = typename Graph::Node;
  using Edge = typename Graph::Edge;

  explicit ShortestPathSearch(Graph& graph) : mGraph(graph) {}

  // Expands everything reachable from `start`; answers how many nodes the
  // search reached (the start included). Marks left by an earlier search are
  // reset as the search first meets each node.
  size_t Expand(Node start) {
    mSearch = NextSearchId();
    mOpen.clear();
    uint32_t nextOrder = 0;
    size_t reached = 1;
    SearchMarks& first = Fresh(start);
    first.distance = 0;
    first.visited = true;
    Node current = start;
    while (current) {
      const int32_t here = mGraph.Marks(current).distance;
      mGraph.ForEachEdge(current, [&](Node far, float length) {
        if (!far || !mGraph.IsEnabled(far)) return;
        SearchMarks& marks = Fresh(far);
        if (marks.visited) return;
        if (!marks.inOpenList) {
          marks.inOpenList = true;
          marks.openOrder = nextOrder++;
          ++reached;
        }
        if (!RouteIsShorter(marks.distance, here, length)) return;
        marks.distance = AddTruncated(here, length);
        mGraph.SetPredecessor(far, current);
        mOpen.push_back({marks.distance, marks.openOrder, far});
        std::push_heap(mOpen.begin(), mOpen.end());
      });
      mGraph.Marks(current).visited = true;
      current = TakeNext();
    }
    return reached;
  }

  // Follows the predecessors from `target` back to `start` and fills `path`
  // with the edges in travel order; answers the float sum of their lengths,
  // added up from the target's end. `path` stays empty when the target was
  // not reached. `reached` bounds the walk (Expand's answer).
  float ReadPath(Node start, Node target, size_t reached, std::vector<Edge>& path) {
    path.clear();
    float total = 0.0f;
    Node p = target;
    for (size_t steps = 0; p != start && steps < reached; ++steps) {
      // A node this search never reached keeps nothing of it.
      if (mGraph.Marks(p).search != mSearch) break;
      const Node q = mGraph.Predecessor(p);
      if (!q) break;
      const Edge edge = mGraph.EdgeBetween(p, q);
      if (!edge) break;
      total = static_cast<float>(total + mGraph.Length(edge));
      path.push_back(edge);
      p = q;
    }
    std::reverse(path.begin(), path.end());
    return total;
  }

 private:
  SearchMarks& Fresh(Node node) {
    SearchMarks& marks = mGraph.Marks(node);
    if (marks.search != mSearch) {
      mGraph.ResetNode(node);
      marks.search = mSearch;
    }
    return marks;
  }

  Node TakeNext() {
    while (!mOpen.empty()) {
      std::pop_heap(mOpen.begin(), mOpen.end());
      const OpenEntry<Node> entry = mOpen.back();
      mOpen.pop_back();
      const SearchMarks& marks = mGraph.Marks(entry.node);
      if (!marks.visited && marks.distance == entry.distance) return entry.node;
    }
    return Node{};
  }

  Graph& mGraph;
  std::vector<OpenEntry<Node>> mOpen;
  uint32_t mSearch = 0;
};

}  // namespace zones::path
