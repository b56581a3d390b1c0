// The hidden-object node: its description keys and their hit-test alpha,
// saving, copies, and its Lua methods.
#include <cstring>

#include "core/platform/log/content_error.h"
#include "hog_fixture.h"

namespace {

using HOGObjectTest = HOGGameTest;

TEST_F(HOGObjectTest, TheDescribedStateSetsTheHitAlphaAndSortsTheObjectIntoTheGame) {
  BuildScene(
      "HOGObject{ name = 'plain' }, HOGObject{ name = 'hidden', object_type = 2, rating = 3.9 },"
      "HOGObject{ name = 'decoy', object_type = 4, group = 'set' }, HOGObject{ name = 'odd', "
      "object_type = 'x' }");
  EXPECT_EQ(Object("plain")->GetObjectState(), HOGObjectState::kNormal);
  EXPECT_EQ(Object("plain")->GetHitTestAlpha(), 250);
  EXPECT_EQ(Object("hidden")->GetHitTestAlpha(), 1);
  EXPECT_EQ(Object("hidden")->GetDifficulty(), 3);
  EXPECT_EQ(Object("decoy")->GetHitTestAlpha(), 250);
  EXPECT_EQ(Object("decoy")->GetObjectGroup(), TString("set"));
  EXPECT_EQ(Object("odd")->GetObjectState(), HOGObjectState::kNormal);
  EXPECT_TRUE(Object("hidden")->HitTestsSelf());
  // The hidden object was handed to the game; the plain one was not.
  ASSERT_EQ(
      Lua("hoggame.InitLevel{ num_hidden = 5, num_distractors = 1 } save = hoggame.InitObjects()"),
      "");
  EXPECT_EQ(NamesOf(game->GetRemaining()), std::vector<std::string>{"hidden"});
  EXPECT_EQ(NamesOf(game->GetDistractors()), std::vector<std::string>{"decoy"});
  EXPECT_TRUE(Object("plain")->IsVisible());
}

// A misspelt state key leaves the object an ordinary one, none to find:
// its declaration is named once, as a warning at the line it was written
// (of the declaration function, or of scene.CreateNode; of the call of a
// helper function that answers the declaration, whose own line the tail
// call leaves no trace of), with the key. A key that the object reads, or
// one far from the state key, says nothing.
TEST_F(HOGObjectTest, AMisspeltStateKeyNamesTheObjectsDeclaration) {
  const char* const scene =
      "local function Object(name) return HOGObject{ name = name, Object_Type = 2 } end\n"
      "hoggame.InitScene{\n"
      "  HOGObject{ name = 'apple', object_typ = 2 },\n"
      "  HOGObject{ name = 'bell', ObjectType = 2 },\n"
      "  HOGObject{ name = 'cup', object_type = 2, objecttype = 2 },\n"
      "  HOGObject{ name = 'drum', type = 2, rating = 1 },\n"
      "  Object('fig'),\n"
      "}\n"
      "copy = scene.CreateNode('HOGObject', { name = 'egg', obejct_type = 2 })\n";
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(Lua("hoggame.Shutdown() hoggame.SetObjectContainer(container)"), "");
    ASSERT_EQ(Lua(std::string("assert(loadstring([[") + scene + "]], '@scenes/room.lua'))()"), "");
  }
  const std::string printed = testing::internal::GetCapturedStderr();
  const auto said = [](int line, const char* name, const char* key) {
    return "scenes/room.lua:" + std::to_string(line) + ": warning: the HOGObject \"" + name +
           "\" has the key \"" + key +
           "\", which no hidden object reads (\"object_type\" is meant?): it stays an ordinary "
           "object, none to find\n";
  };
  EXPECT_EQ(printed, said(3, "apple", "object_typ") + said(4, "bell", "ObjectType") +
                         said(7, "fig", "Object_Type") + said(9, "egg", "obejct_type"));
  EXPECT_EQ(Object("apple")->GetObjectState(), HOGObjectState::kNormal);
  EXPECT_EQ(Object("cup")->GetObjectState(), HOGObjectState::kHidden);
}

TEST_F(HOGObjectTest, SavingWritesOnlyTheGameKeysThatDifferAndReadsBack) {
  BuildScene("HOGObject{ name = 'plain' }, HOGObject{ name = 'rated', object_type = 4, rating = 3, "
             "group = 'g' }");
  const std::string plain = controller->SaveNode(*Object("plain"), 0, false, 2).CStr();
  EXPECT_EQ(plain.find("object_type"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("rating"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("group"), std::string::npos) << plain;
  const std::string rated = controller->SaveNode(*Object("rated"), 0, false, 2).CStr();
  EXPECT_NE(rated.find("HOGObject"), std::string::npos) << rated;
  ASSERT_EQ(Lua("hoggame.Shutdown() hoggame.SetObjectContainer(container)"), "");
  BuildScene(rated);
  ASSERT_TRUE(Object("rated"));
  EXPECT_EQ(Object("rated")->GetDifficulty(), 3);
  EXPECT_EQ(Object("rated")->GetObjectState(), HOGObjectState::kDistractor);
  EXPECT_EQ(Object("rated")->GetObjectGroup(), TString("g"));
}

TEST_F(HOGObjectTest, ACopyTakesTheGameFieldsButKeepsItsOwnHitAlpha) {
  BuildScene(
      "HOGObject{ name = 'decoy', object_type = 4, rating = 2, group = 'g', x = 30, y = 40 }");
  ASSERT_EQ(Lua(R"(
    local decoy = container.FindNodeByName('decoy')
    decoy.SetObjectActive(false)
    copy = decoy.CreateCopy(container)
    assert(copy.GetObjectState() == 4 and copy.GetDifficulty() == 2 and copy.GetObjectGroup() == 'g')
    assert(copy.GetParent() == container)
    assert(decoy.CreateCopy(nil) == nil and decoy.CreateCopy(5) == nil)
  )"),
            "");
  const auto copy = VHOGObject::CastFrom(container->GetChildren().back());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetHitTestAlpha(), 1);
  EXPECT_FALSE(copy->IsActive());
  EXPECT_EQ(std::memcmp(&copy->DrawSpec().transform, &Object("decoy")->DrawSpec().transform,
                        sizeof(TMatrix4)),
            0);
  EXPECT_EQ(container->GetChildren().size(), 2u);
}

TEST_F(HOGObjectTest, LuaMethodsConvertTheirArguments) {
  BuildScene("HOGObject{ name = 'o' }");
  ASSERT_EQ(Lua(R"(
    local o = container.FindNodeByName('o')
    o.SetObjectState(2.7) assert(o.GetObjectState() == 2)
    o.SetObjectState('nothing') assert(o.GetObjectState() == 0)
    o.SetObjectGroup(12) assert(o.GetObjectGroup() == '12')
    o.SetObjectGroup({}) assert(o.GetObjectGroup() == '')
    o.SetDifficulty(-2.9) assert(o.GetDifficulty() == -2)
    assert(o.GetListOrder() == 0)
    assert(o.GetClassType() == 'VHOGObject')
  )"),
            "");
  EXPECT_EQ(Object("o")->GetHitTestAlpha(), 1);
}

// Objects to find run the effect script in their own script; the others
// get no script from it.
TEST_F(HOGObjectTest, ObjectsToFindCarryTheEffectScript) {
  Put("assets/scripts/game/effects/object_effects.lua", "function Shimmer() end");
  auto context = std::make_shared<VSceneContext>();
  context->platform = &platform;
  context->assets = hadex->GetAssetManager();
  container->SetSceneContext(context);
  BuildScene(
      "HOGObject{ name = 'hidden', object_type = 2 }, HOGObject{ name = 'quest', object_type = 8 },"
      "HOGObject{ name = 'decoy', object_type = 4 }");
  for (const char* name : {"hidden", "quest"}) {
    const std::shared_ptr<VScript>& script = Object(name)->GetExistingScript();
    ASSERT_TRUE(script) << name;
    lua_getglobal(script->GetState(), "Shimmer");
    EXPECT_TRUE(lua_isfunction(script->GetState(), -1)) << name;
    lua_pop(script->GetState(), 1);
  }
  EXPECT_FALSE(Object("decoy")->HasScript());
}

// An error in the effect script, at its top level or in a thread every
// object runs, is named once with its file and line on standard error (and
// in the log), however many objects meet it.
TEST_F(HOGObjectTest, AnEffectScriptErrorIsNamedOnceOnStandardError) {
  ForgetContentErrors();
  Put("assets/scripts/game/effects/object_effects.lua",
      "function Shimmer(times)\n  object.SetVisible(false)\nend\nlocal broken = nil\nbroken.x = "
      "1\n");
  auto context = std::make_shared<VSceneContext>();
  context->platform = &platform;
  context->assets = hadex->GetAssetManager();
  container->SetSceneContext(context);
  testing::internal::CaptureStderr();
  BuildScene(Objects("hidden", 3));
  ASSERT_EQ(Lua("for i = 1, 3 do container.FindNodeByName('hidden' .. i).DoThread('hint', "
                "'Shimmer', 3) end"),
            "");
  Step(1000);
  const std::string printed = testing::internal::GetCapturedStderr();
  const std::string path = "scripts/game/effects/object_effects.lua";
  EXPECT_EQ(Occurrences(printed, path + ":2: attempt to index global `object' (a nil value)"), 1)
      << printed;
  EXPECT_EQ(Occurrences(printed, path + ":5: attempt to index local `broken' (a nil value)"), 1)
      << printed;
}

// An effect script that does not compile is named once, at the compiler's
// line, however many objects load it; the objects have no effect functions,
// and a thread asked of one fails without saying the fault again.
TEST_F(HOGObjectTest, AnEffectScriptThatDoesNotCompileIsNamedOnceAtItsLine) {
  Put("assets/scripts/game/effects/object_effects.lua",
      "function Shimmer(times)\n  times = = 3\nend\n");
  auto context = std::make_shared<VSceneContext>();
  context->platform = &platform;
  context->assets = hadex->GetAssetManager();
  container->SetSceneContext(context);
  testing::internal::CaptureStderr();
  BuildScene(Objects("hidden", 3));
  ASSERT_EQ(Lua("started = container.FindNodeByName('hidden1').DoThread('hint', 'Shimmer', 3)"),
            "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "scripts/game/effects/object_effects.lua:2: unexpected symbol near `='\n");
  EXPECT_EQ(Lua("assert(started == false)"), "");
}

}  // namespace
