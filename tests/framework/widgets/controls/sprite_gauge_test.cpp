#include "framework/widgets/controls/sprite_gauge.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../controls_fixture.h"
#include "core/platform/log/content_error.h"
#include "framework/widgets/controls/bar_gauge.h"

namespace {

// A 100 x 20 bar gauge at (160, 50) whose events Lua writes into gEvents:
// "C" for "ongaugecomplete", "name:kind" for "ongaugetrigger".
class SpriteGaugeTest : public ControlsTest {
 protected:
  void DeclareGauge(const std::string& keys) {
    ASSERT_EQ(Run("gEvents = ''"), "");
    Declare("BarGauge{ name = 'gauge', x = 160, y = 50, w = 100, h = 20, " + keys +
            " ongaugecomplete = function(g) gEvents = gEvents .. 'C ' end,"
            " ongaugetrigger = function(g, name, at, kind) gEvents = gEvents .. name .. ':' .. "
            "kind .. ' ' end },");
    ASSERT_TRUE(Gauge());
    Publish(L(), "gGauge", *Gauge());
  }
  std::shared_ptr<VBarGauge> Gauge() { return Find<VBarGauge>("gauge"); }
  std::string Events() {
    const std::string seen = Global("gEvents");
    EXPECT_EQ(Run("gEvents = ''"), "");
    return seen;
  }
  // One frame: the timed tasks, then the tasks that run before drawing.
  void Frame(uint32_t ms) {
    Step(ms);
    tasks.Run(TTaskPass::kBeforeDraw);
  }
  // Frames until the gauge rests (at most a second).
  void FramesUntilAtRest() {
    for (int i = 0; i < 70 && Gauge()->IsMoving(); ++i) Frame(16);
  }
};

TEST_F(SpriteGaugeTest, ImmediateSetsCompleteEveryTimeAndCheckTriggers) {
  DeclareGauge("triggers = { half = 0.5 },");
  EXPECT_EQ(Run("gGauge.SetPos(0.5, 0)"), "");
  EXPECT_EQ(Events(), "C half:match ");
  // Unchanged: still complete, but no trigger without a move.
  EXPECT_EQ(Run("gGauge.SetPos(0.5, 0)"), "");
  EXPECT_EQ(Events(), "C ");
  // Stored unclamped at once; the next motion starts from the clamped value.
  EXPECT_EQ(Run("gGauge.SetPos(1.5, 0) gPos = gGauge.GetPos()"), "");
  EXPECT_EQ(Global("gPos"), "1.5");
  EXPECT_EQ(Events(), "C half:overshoot ");
  EXPECT_EQ(Run("gGauge.SetPos(0, 100, 'nosuchcurve')"), "");
  EXPECT_FLOAT_EQ(Gauge()->GetPos(), 1.0f);
  FramesUntilAtRest();
  EXPECT_FLOAT_EQ(Gauge()->GetPos(), 0.0f);
  EXPECT_EQ(Events(), "half:undershoot C ");
}

TEST_F(SpriteGaugeTest, AMotionFiresEachTriggerItReachesAndOneCompleteAtItsEnd) {
  DeclareGauge("triggers = { low = 0, mid = 0.5, top = 1 },");
  Gauge()->SetPos(1.0f, 160.0f, TString());
  EXPECT_EQ(Events(), "");
  FramesUntilAtRest();
  const std::string events = Events();
  EXPECT_EQ(events.rfind("low:overshoot ", 0), 0u) << events;
  EXPECT_NE(events.find("mid:"), std::string::npos) << events;
  const size_t end = events.size() - std::string("C top:match ").size();
  EXPECT_EQ(events.substr(end), "C top:match ") << events;
  EXPECT_EQ(events.find("C "), end) << events;  // the only completion
  EXPECT_FALSE(Gauge()->IsUpdating(VSpriteGauge::kMotionUpdate));
}

TEST_F(SpriteGaugeTest, OneTriggerNameKeptPerValue) {
  DeclareGauge("triggers = { a = 0.5, b = 0.5, c = 'x', 0.25 },");
  ASSERT_EQ(Gauge()->GetTriggers().size(), 1u);
  // A later description replaces them all.
  Gauge()->ReadDescription(*Table(L(), "{ triggers = { d = 0.1, e = 0.2 } }"));
  EXPECT_EQ(Gauge()->GetTriggers().size(), 2u);
  EXPECT_EQ(Gauge()->GetTriggers().begin()->second, TString("d"));
}

// A curve name that is none moves the gauge evenly, as "linear": named once
// as a warning where it was written, the declaration's line for its keys,
// the call's line for SetPos. The curves' own names say nothing.
TEST_F(SpriteGaugeTest, ACurveNameThatIsNoneIsNamedWhereItWasWritten) {
  const char* const scene =
      "Window2D{ name = 'window', w = 320, h = 240,\n"
      "  BarGauge{ name = 'gauge', w = 100, h = 20, interpfunc = 'easeoutquad' },\n"
      "  BarGauge{ name = 'watch', w = 100, h = 20, monitor = 'x.y', interp = 'Easeoutbounce' },\n"
      "}()\n"
      "local gauge = scene.GetNode('', 'gauge')\n"
      "gauge.SetPos(1, 100, 'elastic')\n"
      "gauge.SetPos(0, 100, 'easeOutElastic')\n";
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(controller->DoLuaString(
      layer,
      TString(
          (std::string("assert(loadstring([[") + scene + "]], '@scenes/meter.lua'))()").c_str())));
  const std::string printed = testing::internal::GetCapturedStderr();
  const auto noCurve = [](int line, const char* what, const char* name) {
    return "scenes/meter.lua:" + std::to_string(line) + ": warning: " + what + " \"" + name +
           "\" is no easing curve (linear, cubic, easeinoutcubic, easeinquad, easeoutback, "
           "easeoutbounce, "
           "easeoutelastic): the move goes evenly, as \"linear\"\n";
  };
  EXPECT_EQ(printed, noCurve(2, "the gauge's interpfunc", "easeoutquad") +
                         noCurve(6, "SetPos's easing", "elastic"));
}

TEST_F(SpriteGaugeTest, AnInterruptedMotionCompletesAndTheNextStartsWhereItStood) {
  DeclareGauge("");
  Gauge()->SetPos(1.0f, 200.0f, TString());
  Frame(16);
  Frame(100);
  const float reached = Gauge()->GetPos();
  EXPECT_GT(reached, 0.2f);
  EXPECT_LT(reached, 0.9f);
  Gauge()->SetPos(0.0f, 100.0f, TString("easeOutBack"));
  EXPECT_EQ(Events(), "C ");
  EXPECT_NEAR(Gauge()->GetPos(), reached, 0.02f);
  // The overshooting curve shows values below 0 on the way, and rests at 0.
  float lowest = 1.0f;
  for (int i = 0; i < 70 && Gauge()->IsMoving(); ++i) {
    Frame(8);
    lowest = std::min(lowest, Gauge()->GetPos());
  }
  EXPECT_LT(lowest, 0.0f);
  EXPECT_FLOAT_EQ(Gauge()->GetPos(), 0.0f);
  EXPECT_EQ(Events(), "C ");
}

TEST_F(SpriteGaugeTest, TheMonitorPollsItsFunctionAndEndsWithTheGauge) {
  ASSERT_EQ(Run("gLevel = 0.25"), "");
  DeclareGauge("monitor = function() return gLevel end, delay = 50, set = 0.75,");
  // "set" without "time" applies at once when the gauge joins its scene.
  EXPECT_FLOAT_EQ(Gauge()->GetPos(), 0.75f);
  EXPECT_EQ(Events(), "C ");
  Frame(50);
  EXPECT_FLOAT_EQ(Gauge()->GetPos(), 0.25f);
  EXPECT_EQ(Events(), "C ");
  // Something that is no number reads as 0.
  ASSERT_EQ(Run("gLevel = 'full'"), "");
  Frame(50);
  EXPECT_FLOAT_EQ(Gauge()->GetPos(), 0.0f);
  // A value name without a value store ends the poll.
  Gauge()->StartMonitor(TString("level"), 50, 0.0f, TString("linear"));
  EXPECT_EQ(Gauge()->GetMonitoredName(), TString("level"));
  Gauge()->StopMonitor();
  EXPECT_FALSE(Gauge()->IsUpdating(VSpriteGauge::kMonitorUpdate));
  EXPECT_TRUE(Gauge()->GetMonitoredName().IsEmpty());
  // The gauge goes while its monitor runs: the task must not call it again.
  Gauge()->StartMonitor(TString("level"), 50, 0.0f, TString("linear"));
  Gauge()->GetParent()->RemoveChild(Gauge());
  RunTasks();
  Frame(50);
}

// Bar placement: the meter's rectangle and the marker at values.
TEST_F(SpriteGaugeTest, BarMetersAndMarkersFollowDirectionAndMargins) {
  struct Case {
    const char* keys;
    float value;
    float x, y, w, h;  // the meter
    float mx, my;      // the marker
  } const cases[] = {
      {"", 0.25f, -50, -10, 25, 20, -25, 0},
      {"reverse = true,", 0.25f, 25, -10, 25, 20, 25, 0},
      {"margin = 5,", 0.5f, -45, -5, 45, 10, 0, 0},
      {"margin = { 10, 2, 0, 2 },", 1.0f, -40, -8, 90, 16, 50, 0},
      {"horizontal = false, w = 20, h = 100,", 0.0f, -10, 50, 20, 0, 0, 50},
      {"horizontal = false, w = 20, h = 100,", 1.0f, -10, -50, 20, 100, 0, -50},
      {"horizontal = false, reverse = true, w = 20, h = 100, margin = 5,", 0.5f, -5, -45, 10, 45, 0,
       0},
  };
  for (const Case& c : cases) {
    DeclareGauge(std::string(c.keys) + " set = " + std::to_string(c.value) +
                 ", UISprite{ name = 'marker' },");
    float x = 0, y = 0, w = 0, h = 0;
    Gauge()->MeterRect(Gauge()->GetPos(), x, y, w, h);
    EXPECT_FLOAT_EQ(x, c.x) << c.keys << c.value;
    EXPECT_FLOAT_EQ(y, c.y) << c.keys << c.value;
    EXPECT_FLOAT_EQ(w, c.w) << c.keys << c.value;
    EXPECT_FLOAT_EQ(h, c.h) << c.keys << c.value;
    ASSERT_TRUE(Gauge()->GetMarker());
    EXPECT_FLOAT_EQ(Gauge()->GetMarker()->GetPosition().x, c.mx) << c.keys << c.value;
    EXPECT_FLOAT_EQ(Gauge()->GetMarker()->GetPosition().y, c.my) << c.keys << c.value;
    Gauge()->GetParent()->RemoveChild(Gauge());
  }
}

TEST_F(SpriteGaugeTest, TheMarkerMovesWithEachStepOfAMotion) {
  DeclareGauge("UISprite{ name = 'marker' },");
  EXPECT_EQ(Run("gGauge.SetBarDirection(true, false) gGauge.SetBarMargins(0, 0, 0, 0)"
                "gGauge.SetPos(1, 100)"),
            "");
  Frame(16);
  Frame(50);
  const float midway = Gauge()->GetMarker()->GetPosition().x;
  EXPECT_GT(midway, -50.0f);
  EXPECT_LT(midway, 50.0f);
  FramesUntilAtRest();
  EXPECT_FLOAT_EQ(Gauge()->GetMarker()->GetPosition().x, 50.0f);
}

}  // namespace
