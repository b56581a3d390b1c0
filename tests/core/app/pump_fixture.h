/*
 * Drives a platform through an in-memory window backend, so that tests can inject window messages
 * and check the events the pump gives back. Make builds the backend, the window system and the
 * platform in that order, then drains the startup events. A test then calls Inject, collects the
 * outcome with Drain and hands it to ExpectEvents.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/platform_impl.h"
#include "host/window/input_messages.h"
#include "host/window/memory/memory_window_backend.h"

// A platform on the memory window backend with its game window made; the
// pump's clock is the backend's test clock and its sleeps take no time.
class PumpTest : public testing::Test {
 protected:
  void SetUp() override { Make({}); }

  void Make(TPlatformImpl::Options options, bool withHost = false) {
    mPlatform.reset();
    auto backend = std::make_unique<host::window::MemoryWindowBackend>();
    // Taken before the move below, after which the window system owns the backend; the raw pointer
    // is good only while the platform lives.
    mBackend = backend.get();
    auto windows = std::make_unique<host::window::WindowSystem>(std::move(backend));
    if (withHost) mHost = &mBackend->CreateHostWindow();
    mPlatform = std::make_unique<TPlatformImpl>(std::move(windows), options);
    mPlatform->SetTickSource([this] { return mBackend->NowMs(); });
    // Sleeping has to advance the same clock the ticks are read from, or a pump waiting for its
    // next tick would see time stand still.
    mPlatform->SetSleep([this](std::uint32_t ms) { mBackend->AdvanceTime(ms); });
    if (withHost) {
      // A failed ASSERT returns from Make alone: the game window stays unmade, and the caller runs
      // on.
      ASSERT_TRUE(mPlatform->AttachHostWindow(mHost->NativeId()));
    }
    mPlatform->CreateGameState();
    mPlatform->CreateMainWindow();
    mWindow = mPlatform->MainWindow();
    Drain();
  }

  // Every event up to and including the next tick, without the
  // nothing-to-report ones.
  std::vector<TPlatformEvent> Drain() {
    std::vector<TPlatformEvent> events;
    for (int i = 0; i < 1000; ++i) {
      TPlatformEvent event;
      mPlatform->GetEvent(event);
      // The tick ends the list but is not in it: nothing, a quit-free event, then a tick gives a
      // list of one.
      if (event.Type() == PlatformEventType::kTick) return events;
      if (event.Type() != PlatformEventType::kNothing) events.push_back(event);
      // The quit was appended just above, so it is the last entry, and no tick is awaited after
      // it.
      if (event.Type() == PlatformEventType::kQuit) return events;
    }
    ADD_FAILURE() << "the pump never reached a tick";
    return events;
  }

  void Inject(const host::window::Message& message) { mBackend->Inject(message); }
  void Inject(const std::vector<host::window::Message>& messages) { mBackend->Inject(messages); }

  std::unique_ptr<TPlatformImpl> mPlatform;
  host::window::MemoryWindowBackend* mBackend = nullptr;
  host::window::MemoryHostWindow* mHost = nullptr;
  host::window::WindowHandle mWindow{};
};

// Fields left out are zero and are still compared, so a bare type also demands zero code, position
// and data.
struct ExpectedEvent {
  PlatformEventType type;
  std::uint32_t code = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t data = 0;
};

inline void ExpectEvents(const std::vector<TPlatformEvent>& events,
                         const std::vector<ExpectedEvent>& expected, const char* label) {
  std::string seen;
  for (const TPlatformEvent& e : events)
    seen += " (" + std::to_string(static_cast<std::uint32_t>(e.type)) + "," + std::to_string(e.code) + "," +
            std::to_string(e.x) + "," + std::to_string(e.y) + "," + std::to_string(e.data) + ")";
  // Stops on differing sizes, so the loop below cannot index past the shorter list.
  ASSERT_EQ(events.size(), expected.size()) << label << ":" << seen;
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].type, expected[i].type) << label << " #" << i;
    EXPECT_EQ(static_cast<std::uint32_t>(events[i].code), expected[i].code) << label << " #" << i;
    EXPECT_EQ(events[i].x, expected[i].x) << label << " #" << i;
    EXPECT_EQ(events[i].y, expected[i].y) << label << " #" << i;
    EXPECT_EQ(events[i].data, expected[i].data) << label << " #" << i;
  }
}
