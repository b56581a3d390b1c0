#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../../framework/scene/scene_controller_fixture.h"
#include "framework/scene/sprites/sprite.h"
#include "game/hidden_object/hog_game.h"
#include "game/hidden_object/hog_game_assembly.h"
#include "game/hidden_object/hog_object.h"
#include "lua/lib/lcrtrand.h"

// The hidden-object game over a core object and a scene controller, with a
// sprite as its object container published as the global "container" and a
// Lua callback table "events" on the game that notes every event it gets in
// the global list "log" (an object's name and its state while the event
// runs, "nil" for no object).
class HOGGameTest : public SceneControllerTest {
 protected:
  void SetUp() override {
    SceneControllerTest::SetUp();
    lua::lib::CrtSeed(7);
    CreateHOGGame(game, {scenes, *controller, mTasks, hadex->GetState(), hadex->GetValueManager()});
    container = VSprite::CreateShared();
    Publish("container", *container);
    ASSERT_EQ(Lua(R"(
      log = {}
      local function note(text) table.insert(log, text) end
      local function describe(object)
        if object == nil then return "nil" end
        return object.GetName() .. ":" .. object.GetObjectState()
      end
      events = {
        OnObjectFound = function(object, flag) note("found " .. describe(object) .. " " .. tostring(flag)) end,
        OnMisclick = function(object) note("miss " .. describe(object)) end,
        OnAllObjectsFound = function()
          note("all complete=" .. tostring(hoggame.GetLevelData() ~= nil and save ~= nil and save.complete))
        end,
        OnSaveHOG = function() note("save") end,
      }
      hoggame.RegisterCallbackTable(events)
      hoggame.SetObjectContainer(container)
    )"),
              "");
  }
  void TearDown() override {
    DestroyHOGGame(game);
    container.reset();
    SceneControllerTest::TearDown();
  }

  std::string Lua(const std::string& text) { return Run(L(), text); }
  // A handle on the table that the Lua text evaluates to.
  std::shared_ptr<VLuaTable> Table(const std::string& text) {
    EXPECT_EQ(Lua("tableValue = " + text), "");
    lua_getglobal(L(), "tableValue");
    return VLuaTable::FromStack(L());
  }
  // The global "log" joined by "|".
  std::string Log() {
    EXPECT_EQ(Lua("logText = table.concat(log, '|') log = {}"), "");
    return Global(L(), "logText");
  }

  // Builds a scene of hidden-object declarations (Lua text of the list's
  // entries) under the container.
  void BuildScene(const std::string& declarations) {
    ASSERT_EQ(Lua("hoggame.InitScene{ " + declarations + " }"), "");
  }
  // `count` objects named prefix1 ... prefixN with the given extra keys.
  static std::string Objects(const std::string& prefix, int count,
                             const std::string& keys = "object_type = 2") {
    std::string text;
    for (int i = 1; i <= count; ++i)
      text += "HOGObject{ name = \"" + prefix + std::to_string(i) + "\", " + keys + " }, ";
    return text;
  }

  std::shared_ptr<VHOGObject> Object(const std::string& name) const {
    return VHOGObject::CastFrom(container->FindChildByName(name));
  }
  // How often `needle` occurs in `text`.
  static int Occurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
      ++count;
    return count;
  }
  // The node names of a list, in order.
  static std::vector<std::string> NamesOf(const VHOGGame::ObjectList& objects) {
    std::vector<std::string> names;
    for (const auto& object : objects) names.push_back(object->GetName());
    return names;
  }

  std::unique_ptr<VHOGGame> game;
  std::shared_ptr<VSprite> container;
};
