#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/scene/nodes/scene_context.h"
#include "lua/lua.h"

class VLuaTable;

// Measures text described like a text widget (font, label, bold ...) without
// a node: a temporary text mix-in reads the description, gets a box of
// 10000 x 10000 and answers the extent of its laid-out text.
class VTextMeasure {
 public:
  static constexpr int32_t kMeasureBox = 10000;
  struct Extent {
    int32_t width = 0;
    int32_t height = 0;
  };
  using ContextSource = std::function<std::shared_ptr<VSceneContext>()>;

  static Extent Measure(const VLuaTable& description, std::shared_ptr<VSceneContext> context);
  // Sets the global "GetTextSize" of L: (description table) -> width, height;
  // `context` answers the engine services at each call.
  static void RegisterLuaGlobal(lua_State* L, ContextSource context);
};
