// The game's flow end to end: the sample game's scripts run from the scene
// manager's command queue with the core object and the scene controller,
// open a layer declared in a scene file and get its value back.
#include <gtest/gtest.h>

#include "framework/core/binding/script.h"
#include "framework/particles/particle_assembly.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/scene_assembly.h"
#include "framework/widgets/widgets_assembly.h"
#include "scene_manager_fixture.h"

namespace {

std::string SampleFile(const std::string& name) {
  std::ifstream in(std::string(ENGINE_SOURCE_DIR) + "/sample/assets/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class SceneFlowTest : public SceneManagerTest {
 protected:
  void SetUp() override {
    SceneManagerTest::SetUp();
    for (const char* name : {"scripts/mainloop.lua", "scenes/title.lua",
                             "scripts/menu/menu_style.lua", "scenes/garden.lua"})
      Put(std::string("assets/") + name, SampleFile(name));
    hadex = std::make_unique<Hadex>(platform, *manager, nullptr);
    // The scene's controller, node types and effects, as the game has them.
    scene = AssembleScene(*manager, mTasks);
    VSceneController& controller = scene->Controller();
    // Buttons queue their commands through the core's main script.
    sceneContext = std::make_shared<VSceneContext>();
    sceneContext->core = hadex.get();
    sceneContext->input = &manager->Input();
    controller.SetSceneContext(sceneContext);
    AssembleWidgets(controller, *manager, sceneContext);
    // The garden declares particle nodes; without a renderer they make no systems.
    AssembleParticles(TSettingsStore::Global(), *sceneContext, scene->NodeTypes());
  }
  void TearDown() override {
    scene.reset();
    hadex.reset();
    SceneManagerTest::TearDown();
  }
  // The sample's notes without its once-a-second timer lines.
  std::string Notes() {
    EXPECT_EQ(Run(L(),
                  "local kept = {}\n"
                  "for _, note in ipairs(sample.events) do\n"
                  "  if not string.find(note, '^timer ') then table.insert(kept, note) end\n"
                  "end\n"
                  "gNotes = table.concat(kept, '|')"),
              "");
    return Global(L(), "gNotes");
  }

  std::unique_ptr<Hadex> hadex;
  std::unique_ptr<VSceneServices> scene;
  std::shared_ptr<VSceneContext> sceneContext;
};

TEST_F(SceneFlowTest, MainLoopOpensTheTitleSceneAndGetsItsValue) {
  manager->RunScript("scripts/mainloop.lua");
  EXPECT_EQ(platform.mode.width, 800);
  EXPECT_FALSE(platform.mode.fullScreen);
  ASSERT_EQ(manager->GetModalCount(), 1u);
  const auto title = manager->GetTopModal();
  EXPECT_EQ(title->GetName(), "title");  // read from the scene file
  EXPECT_FALSE(title->GetPauseWhenCovered());
  EXPECT_EQ(Notes(), "scene manager started|main loop|title shown");

  // The title's "Garden" button (400, 355) closes it: its command runs from
  // the title's command queue on the next tick.
  Event(8, 0, 400, 355);
  Event(5, 0, 400, 355);
  Event(7, 0, 400, 355);
  for (int i = 0; i < 3; ++i) Tick();
  // The garden follows the title.
  ASSERT_EQ(manager->GetModalCount(), 1u);
  EXPECT_EQ(manager->GetTopModal()->GetName(), "garden");
  EXPECT_EQ(Notes(), "scene manager started|main loop|title shown|title closed: play|garden shown");
}

TEST_F(SceneFlowTest, DialogsDeclareIntoTheirLayerAndScriptsFindIt) {
  manager->QueueCommand("gAnswer = DisplayDialog({ name = 'ask', pause = false })");
  Tick();
  ASSERT_EQ(manager->GetModalCount(), 1u);
  EXPECT_EQ(manager->GetTopModal()->GetName(), "ask");
  EXPECT_EQ(Run(L(), "local top = scene.GetTopModal() assert(top.GetName() == 'ask') "
                     "assert(scene.FindModalByName('ask') == top and scene.GetNode('', '') == top) "
                     "assert(scene.FindModalByName('overlay') ~= nil and scene.GetNode('nothing', '') == nil) "
                     "top.SetLockDown(true) assert(top.InLockDown()) top.SetLockDown(false)"),
            "");
  manager->QueueCommand("__gModalReturn = 'yes' PopModal('ask') PopModal('ask')");
  Tick();
  Tick();
  EXPECT_EQ(Global(L(), "gAnswer"), "yes");
  EXPECT_EQ(manager->GetModalCount(), 0u);
}

TEST_F(SceneFlowTest, InputListenersFromLua) {
  auto layer = Layer("layer", {80, 40, 200, 200});
  manager->PushModal(layer);
  auto window = layer->GetChildren().front();
  window->PushToLua(L());
  lua_setglobal(L(), "gWindow");
  ASSERT_EQ(Run(L(), "gSeen = '' gListener = gWindow.AddInputListener(function(node, code, pos) "
                     "if node == gWindow then gSeen = gSeen .. code .. '@' .. pos.x .. ' ' end end)"),
            "");
  EXPECT_NE(Run(L(), "gWindow.AddInputListener(1)").find("expected 'funciton'."), std::string::npos);
  Event(8, 0, 100, 50);
  EXPECT_EQ(Global(L(), "gSeen"), "5@100 2@100 ");
  EXPECT_EQ(Run(L(), "assert(gWindow.RemoveSceneListener(gListener)) assert(not gWindow.RemoveSceneListener(gListener))"),
            "");
  EXPECT_EQ(window->ListenerCount(), 0u);
}

}  // namespace
