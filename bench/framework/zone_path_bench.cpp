// The zone package's shortest-path search across a zone of 10,000 points
// (a 100 x 100 grid, each point joined to its eight neighbours, positions
// jittered so that lengths have fractions), against a plain Dijkstra search
// with a binary heap over the same points and connection tables. Before
// timing, the path found is checked against the search's rules run
// literally (distances as truncated sums, the open list scanned from its
// front for the first smallest distance). Prints
//   path search: <us> us, plain Dijkstra <us> us, ratio <r>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <queue>
#include <vector>

#include "framework/zones/path/search_distance.h"
#include "framework/zones/zone.h"
#include "framework/zones/zone_assembly.h"
#include "framework/zones/zone_controller.h"
#include "framework/zones/zone_point.h"
#include "framework/zones/zone_point_connection.h"
#include "median.h"

namespace {

constexpr int kSide = 100;
constexpr int kRuns = 15;

struct Grid {
  std::shared_ptr<Zone> zone;
  std::vector<std::shared_ptr<ZonePoint>> points;
  uint32_t firstSerial = 0;

  size_t Index(const ZonePoint* point) const { return point->GetSerial() - firstSerial; }
};

Grid MakeGrid(ZoneController& zones) {
  Grid grid;
  grid.zone = zones.AddZone("grid", "Zone");
  uint32_t seed = 12345;
  auto jitter = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 16) % 1000) / 1000.0f * 4.0f - 2.0f;
  };
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      auto point = ZonePoint::Create();
      point->SetPosition(static_cast<float>(x * 10) + jitter(),
                         static_cast<float>(y * 10) + jitter());
      grid.zone->AddPoint(point);
      grid.points.push_back(point);
    }
  grid.firstSerial = grid.points.front()->GetSerial();
  auto at = [&](int x, int y) { return grid.points[static_cast<size_t>(y * kSide + x)]; };
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      if (x + 1 < kSide) at(x, y)->ConnectTo(at(x + 1, y), "");
      if (y + 1 < kSide) at(x, y)->ConnectTo(at(x, y + 1), "");
      if (x + 1 < kSide && y + 1 < kSide) at(x, y)->ConnectTo(at(x + 1, y + 1), "");
      if (x > 0 && y + 1 < kSide) at(x, y)->ConnectTo(at(x - 1, y + 1), "");
    }
  return grid;
}

// A plain Dijkstra search over the same points: float distances in a side
// table, a binary heap, stopping when the target is taken; answers the
// path's points from the start.
std::vector<const ZonePoint*> PlainDijkstra(const Grid& grid, const ZonePoint* start,
                                            const ZonePoint* target) {
  const size_t count = grid.points.size();
  std::vector<float> distance(count, std::numeric_limits<float>::infinity());
  std::vector<const ZonePoint*> previous(count, nullptr);
  std::vector<char> done(count, 0);
  using Entry = std::pair<float, const ZonePoint*>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  distance[grid.Index(start)] = 0.0f;
  open.push({0.0f, start});
  while (!open.empty()) {
    const auto [d, point] = open.top();
    open.pop();
    const size_t i = grid.Index(point);
    if (done[i]) continue;
    done[i] = 1;
    if (point == target) break;
    for (const auto& [serial, connection] : point->GetConnections()) {
      const ZonePoint* far = connection->PeekEndPoint(point);
      if (!far || !far->IsEnabled()) continue;
      const size_t j = grid.Index(far);
      const float through = d + connection->GetDistance();
      if (through < distance[j]) {
        distance[j] = through;
        previous[j] = point;
        open.push({through, far});
      }
    }
  }
  std::vector<const ZonePoint*> path;
  for (const ZonePoint* p = target; p; p = previous[grid.Index(p)]) path.push_back(p);
  std::reverse(path.begin(), path.end());
  return path;
}

// The search's rules run literally: the open list in the order points are
// reached, scanned from the front for the first smallest distance.
std::vector<const ZonePoint*> LiteralRules(const Grid& grid, const ZonePoint* start,
                                           const ZonePoint* target) {
  const size_t count = grid.points.size();
  std::vector<int32_t> distance(count, zones::path::kNoDistance);
  std::vector<const ZonePoint*> previous(count, nullptr);
  std::vector<char> visited(count, 0), inOpen(count, 0);
  std::vector<const ZonePoint*> open;
  distance[grid.Index(start)] = 0;
  visited[grid.Index(start)] = 1;
  for (const ZonePoint* current = start; current;) {
    const size_t i = grid.Index(current);
    for (const auto& [serial, connection] : current->GetConnections()) {
      const ZonePoint* far = connection->PeekEndPoint(current);
      if (!far || !far->IsEnabled()) continue;
      const size_t j = grid.Index(far);
      if (visited[j]) continue;
      if (!inOpen[j]) {
        inOpen[j] = 1;
        open.push_back(far);
      }
      if (!zones::path::RouteIsShorter(distance[j], distance[i], connection->GetDistance()))
        continue;
      distance[j] = zones::path::AddTruncated(distance[i], connection->GetDistance());
      previous[j] = current;
    }
    visited[i] = 1;
    current = nullptr;
    for (const ZonePoint* candidate : open) {
      const size_t k = grid.Index(candidate);
      if (visited[k]) continue;
      if (!current || distance[k] < distance[grid.Index(current)]) current = candidate;
    }
  }
  std::vector<const ZonePoint*> path;
  for (const ZonePoint* p = target; p; p = previous[grid.Index(p)]) path.push_back(p);
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

int main() {
  const std::shared_ptr<void> owner = AssembleZoneController(nullptr, nullptr);
  ZoneController& zones = *ZoneController::Current();
  const Grid grid = MakeGrid(zones);
  const std::shared_ptr<ZonePoint> start = grid.points.front(), target = grid.points.back();

  ZoneController::Path path;
  zones.FindPath(start, target, path);
  std::vector<const ZonePoint*> found{start.get()};
  for (const auto& connection : path) found.push_back(connection->PeekEndPoint(found.back()));
  if (found != LiteralRules(grid, start.get(), target.get())) {
    std::fprintf(stderr, "the search chose another path than its rules do\n");
    return 1;
  }

  // The two take turns run by run, so that a busy machine slows them alike.
  std::vector<double> searchUs, plainUs;
  size_t sink = 0;
  for (int i = 0; i < kRuns; ++i) {
    searchUs.push_back(bench::TimeOf<std::micro>([&] { zones.FindPath(start, target, path); }));
    plainUs.push_back(bench::TimeOf<std::micro>(
        [&] { sink += PlainDijkstra(grid, start.get(), target.get()).size(); }));
  }
  const double search = bench::Median(searchUs), reference = bench::Median(plainUs);
  std::printf("path search: %.0f us, plain Dijkstra %.0f us, ratio %.2f\n", search, reference,
              search / reference);
  return sink == 0 ? 1 : 0;
}
