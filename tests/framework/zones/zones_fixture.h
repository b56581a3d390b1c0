#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../core/hadex_fixture.h"
#include "base/math/matrix4.h"
#include "framework/scene/nodes/draw_state.h"
#include "framework/zones/zone.h"
#include "framework/zones/zone_assembly.h"
#include "framework/zones/zone_controller.h"
#include "framework/zones/zone_debug_canvas.h"
#include "framework/zones/zone_point.h"
#include "framework/zones/zone_point_connection.h"

// A canvas that records what the debug drawing draws: the squares'
// rectangles and the lines' vertex positions.
class RecordingCanvas : public IZoneDebugCanvas {
 public:
  bool IsIn2d() const override { return in2d; }
  bool Begin2d() override {
    ++blocks;
    in2d = true;
    return true;
  }
  void End2d() override { in2d = false; }
  void FillRect(const TRect& rect, const TColorF&, const VDrawSpec&) override {
    rects.push_back(rect);
  }
  void DrawLines(Lines kind, const std::vector<TColoredVertex>& vertices, int32_t) override {
    lines.push_back({kind, vertices});
  }

  struct Drawn {
    Lines kind;
    std::vector<TColoredVertex> vertices;
  };
  bool in2d = false;
  int blocks = 0;
  std::vector<TRect> rects;
  std::vector<Drawn> lines;
};

// The core object made with the zone subsystem assembled, as the game
// makes it: the zone controller lives among its singletons.
class ZonesTest : public HadexTest {
 protected:
  void SetUp() override {
    HadexTest::SetUp();
    hadex.reset();
    HadexSingletonMakers makers;
    AssembleZones(makers, nullptr);
    hadex = std::make_unique<Hadex>(platform, scenes, &strings, std::move(makers));
    zones = ZoneController::Current();
    ASSERT_NE(zones, nullptr);
  }

  // A point of a zone made through the package.
  std::shared_ptr<ZonePoint> Point(const char* zone, const char* name, float x, float y) {
    return zones->AddZonePoint(zone, name, TVec2{x, y}, "ZonePoint");
  }
  // A straight connection between two points, stored in both.
  static std::shared_ptr<ZonePointConnection> Join(const std::shared_ptr<ZonePoint>& a,
                                                   const std::shared_ptr<ZonePoint>& b) {
    a->ConnectTo(b, "");
    return a->GetConnectionToPoint(b);
  }
  // The value of a Lua expression as text.
  std::string Eval(const std::string& expression) {
    EXPECT_EQ(Run(L(), "_result = tostring(" + expression + ")"), "");
    return Global(L(), "_result");
  }

  ZoneController* zones = nullptr;
};
