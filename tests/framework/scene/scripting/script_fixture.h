#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../../core/hadex_fixture.h"
#include "framework/core/binding/script.h"
#include "framework/scene/nodes/scene_context.h"
#include "lua/lua.h"

// Nodes with scripts of their own: a scene context whose platform supplies
// the test's task list, a main Lua world that sees the node as the global
// "node", and readers of the node script's globals.
class ScriptFixture : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    sceneContext = std::make_shared<VSceneContext>();
    sceneContext->platform = &platform;
  }
  void TearDown() override {
    sceneContext.reset();
    FrameworkTest::TearDown();
  }

  // Publishes the node's proxy as the main world's global "node".
  void Publish(ILuaMappable& node) {
    node.PushToLua(main.get());
    lua_setglobal(main.get(), "node");
  }
  std::string Main(const std::string& code) { return Run(main.get(), code); }
  std::string MainValue(const char* global) { return Global(main.get(), global); }
  // Runs text in the node's script and reads its globals.
  static std::string InScript(const std::shared_ptr<VScript>& script, const std::string& code) {
    return Run(script->GetState(), code);
  }
  static std::string ScriptValue(const std::shared_ptr<VScript>& script, const char* global) {
    return Global(script->GetState(), global);
  }
  bool LogHas(const std::string& text) const { return LogText().find(text) != std::string::npos; }

  RecordingPlatform platform{mTasks};
  std::shared_ptr<VSceneContext> sceneContext;
  LuaWorld main;
};
