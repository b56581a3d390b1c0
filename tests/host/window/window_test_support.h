#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/window/memory/memory_window_backend.h"
#include "host/window/window_system.h"

namespace host::window {

// A window procedure that records what it receives; `answer` may handle a
// message (a value) or leave it to the default handling (nullopt).
struct RecordingProcedure {
  std::vector<Message> received;
  std::function<std::optional<std::intptr_t>(const Message&)> answer;

  WindowProcedure For(WindowSystem& system) {
    return [this, &system](WindowHandle window, MessageId id, std::uintptr_t w, std::intptr_t l) {
      const Message m{window, id, w, l, 0};
      received.push_back(m);
      if (answer) {
        if (auto result = answer(m)) return *result;
      }
      return system.DefaultProcedure(window, id, w, l);
    };
  }
  // The ids received, in order, leaving out the ones listed.
  std::vector<MessageId> Ids(std::vector<MessageId> skip = {MessageId::kSetCursor}) const {
    std::vector<MessageId> ids;
    for (const Message& m : received) {
      if (std::find(skip.begin(), skip.end(), m.id) == skip.end()) ids.push_back(m.id);
    }
    return ids;
  }
};

// A window system on the memory backend.
class MemoryWindowTest : public ::testing::Test {
 protected:
  MemoryWindowTest() {
    auto backend = std::make_unique<MemoryWindowBackend>();
    mMemory = backend.get();
    mSystem = std::make_unique<WindowSystem>(std::move(backend));
  }

  WindowHandle MakeWindow(RecordingProcedure& procedure, WindowHandle parent = WindowHandle::kNone) {
    WindowDesc desc;
    desc.title = "game";
    desc.parent = parent;
    desc.procedure = procedure.For(*mSystem);
    return mSystem->CreateWindow(desc);
  }

  // Every message waiting now, taken off the queue.
  std::vector<Message> Drain() {
    std::vector<Message> out;
    Message m;
    while (mSystem->PeekMessage(m, PeekMode::kRemove)) {
      out.push_back(m);
      if (m.id == MessageId::kPaint) mSystem->ValidateWindow(m.window);
    }
    return out;
  }

  // Takes and dispatches every message waiting now.
  void Pump() {
    for (const Message& m : Drain()) mSystem->DispatchMessage(m);
  }

  MemoryWindowBackend* mMemory = nullptr;
  std::unique_ptr<WindowSystem> mSystem;
};

}  // namespace host::window
