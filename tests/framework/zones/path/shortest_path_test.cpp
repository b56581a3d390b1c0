// The search's rules over a small graph of its own: truncated integer
// distances, ties kept by the first route found and by the open list's
// order, disabled nodes, and reading the path back.
#include "framework/zones/path/shortest_path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using zones::path::SearchMarks;
using zones::path::ShortestPathSearch;

// Nodes by index; each node's edges in the order they were added (the zone
// network lists them by neighbour serial, which tests build in order).
class TestGraph {
 public:
  struct TestNode;
  struct TestEdge {
    int a, b;
    float length;
  };
  struct TestNode {
    int index = 0;
    bool enabled = true;
    SearchMarks marks;
    TestNode* predecessor = nullptr;
    std::vector<std::pair<int, int>> edges;  // (neighbour, edge index)
  };
  using Node = TestNode*;
  using Edge = const TestEdge*;

  explicit TestGraph(int count) : mNodes(static_cast<size_t>(count)) {
    for (int i = 0; i < count; ++i) mNodes[static_cast<size_t>(i)].index = i;
    mEdges.reserve(64);
  }
  void Join(int a, int b, float length) {
    mEdges.push_back({a, b, length});
    const int e = static_cast<int>(mEdges.size()) - 1;
    Insert(a, b, e);
    Insert(b, a, e);
  }
  Node At(int i) { return &mNodes[static_cast<size_t>(i)]; }

  SearchMarks& Marks(Node node) { return node->marks; }
  void ResetNode(Node node) {
    node->marks.Reset();
    node->predecessor = nullptr;
  }
  bool IsEnabled(Node node) { return node->enabled; }
  template <class Visit>
  void ForEachEdge(Node node, Visit&& visit) {
    for (const auto& [neighbour, edge] : node->edges)
      visit(At(neighbour), mEdges[static_cast<size_t>(edge)].length);
  }
  void SetPredecessor(Node node, Node from) { node->predecessor = from; }
  Node Predecessor(Node node) { return node->predecessor; }
  Edge EdgeBetween(Node a, Node b) {
    for (const auto& [neighbour, edge] : a->edges)
      if (neighbour == b->index) return &mEdges[static_cast<size_t>(edge)];
    return nullptr;
  }
  float Length(Edge edge) { return edge->length; }

  // The path from a to b as "a-b b-c ...", with its length.
  std::pair<std::string, float> Find(int from, int to) {
    ShortestPathSearch<TestGraph> search(*this);
    const size_t reached = search.Expand(At(from));
    std::vector<Edge> path;
    const float length = search.ReadPath(At(from), At(to), reached, path);
    std::string text;
    for (Edge edge : path) {
      if (!text.empty()) text += " ";
      text += Name(edge->a) + "-" + Name(edge->b);
    }
    return {text, length};
  }

 private:
  static std::string Name(int i) { return std::string(1, static_cast<char>('a' + i)); }
  // Neighbours in ascending index, as the zone's tables keep them.
  void Insert(int at, int neighbour, int edge) {
    auto& edges = mNodes[static_cast<size_t>(at)].edges;
    auto it = edges.begin();
    while (it != edges.end() && it->first < neighbour) ++it;
    edges.insert(it, {neighbour, edge});
  }

  std::vector<TestNode> mNodes;
  std::vector<TestEdge> mEdges;
};

constexpr int a = 0, b = 1, c = 2, d = 3;

TEST(ShortestPathSearch, FollowsTheCheapestChainAndAddsUpItsLengths) {
  TestGraph graph(3);
  graph.Join(a, b, 10);
  graph.Join(b, c, 20);
  EXPECT_EQ(graph.Find(a, c), (std::pair<std::string, float>{"a-b b-c", 30.0f}));
  EXPECT_EQ(graph.At(c)->marks.distance, 30);
}

TEST(ShortestPathSearch, EqualRoutesKeepTheOneThroughTheEarlierNeighbour) {
  TestGraph graph(4);
  graph.Join(a, b, 1);
  graph.Join(a, c, 1);
  graph.Join(b, d, 1);
  graph.Join(c, d, 1);
  EXPECT_EQ(graph.Find(a, d).first, "a-b b-d");
}

// d is made before b: the direct connection (3.5) gives d the stored
// distance 3; through b (1.9 + 1.9) the truncated sums give 1 + 1 = 2,
// which wins although the true length is longer.
TEST(ShortestPathSearch, TruncatedDistancesChooseBetweenNearlyEqualRoutes) {
  TestGraph graph(4);
  const int d0 = 1, b0 = 2;  // d's index below b's
  graph.Join(a, b0, 1.9f);
  graph.Join(b0, d0, 1.9f);
  graph.Join(a, d0, 3.5f);
  const auto [path, length] = graph.Find(a, d0);
  EXPECT_EQ(path, "a-c c-b");
  EXPECT_FLOAT_EQ(length, 3.8f);
  EXPECT_EQ(graph.At(d0)->marks.distance, 2);
}

TEST(ShortestPathSearch, OpenNodesOfEqualDistanceAreExpandedInTheOrderTheyWereReached) {
  // From a, b (listed first) enters the open list before d, both at 5.
  // b is expanded first and stores e at 5 + 1 = 6; d's route (5 + 1.5,
  // truncated to 6 as well) is no shorter and leaves it. Expanding d first
  // would have given e to d.
  TestGraph graph(5);
  constexpr int e = 4;
  graph.Join(a, d, 5);
  graph.Join(a, b, 5.5f);
  graph.Join(d, e, 1.5f);
  graph.Join(b, e, 1.0f);
  EXPECT_EQ(graph.Find(a, e).first, "a-b b-e");
  EXPECT_EQ(graph.At(e)->marks.distance, 6);
}

TEST(ShortestPathSearch, DisabledNodesAreNotPassedButADisabledStartIsLeft) {
  TestGraph graph(3);
  graph.Join(a, b, 1);
  graph.Join(b, c, 1);
  graph.At(b)->enabled = false;
  EXPECT_EQ(graph.Find(a, c).first, "");
  EXPECT_EQ(graph.At(c)->marks.distance, -1);

  graph.At(b)->enabled = true;
  graph.At(a)->enabled = false;
  EXPECT_EQ(graph.Find(a, c).first, "a-b b-c");
  graph.At(c)->enabled = false;
  EXPECT_EQ(graph.Find(a, c).first, "");
}

// A later search starts from clean marks in every node it reaches, even
// when nobody reset them in between.
TEST(ShortestPathSearch, MarksOfAnEarlierSearchDoNotLeakIntoTheNext) {
  TestGraph graph(3);
  graph.Join(a, b, 4);
  graph.Join(b, c, 4);
  EXPECT_EQ(graph.Find(a, c).first, "a-b b-c");
  EXPECT_EQ(graph.Find(c, a).first, "b-c a-b");
  EXPECT_EQ(graph.At(a)->marks.distance, 8);
  // A node the second search never reached does not lend it a route.
  TestGraph split(4);
  split.Join(a, b, 1);
  split.Join(c, d, 1);
  EXPECT_EQ(split.Find(a, b).first, "a-b");
  EXPECT_EQ(split.Find(c, b).first, "");
}

TEST(ShortestPathSearch, HugeLengthsStayPositiveDistances) {
  const float huge = std::numeric_limits<float>::max();
  TestGraph graph(3);
  graph.Join(a, b, huge);
  graph.Join(b, c, huge);
  EXPECT_EQ(graph.Find(a, c).first, "a-b b-c");
  EXPECT_EQ(graph.At(c)->marks.distance, std::numeric_limits<int32_t>::max());
  TestGraph odd(2);
  odd.Join(a, b, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(odd.Find(a, b).first, "a-b");
  EXPECT_EQ(odd.At(b)->marks.distance, 0);
}

}  // namespace
