#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "../widgets/controls_fixture.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "framework/core/services/hadex.h"
#include "framework/editor/editor_assembly.h"
#include "framework/editor/editor_grabber.h"
#include "framework/editor/editor_window.h"
#include "framework/editor/scene_editor.h"
#include "framework/scene/nodes/v2d_node.h"
#include "host/os/folders.h"

// The widget scene (manager, controller, one layer) with the core object
// made as the game makes it, the scene editor among its singletons. The
// scene is a 320 x 240 window "window" holding the sprite objects "a" at
// (50, 60) with its child "c" at (20, 20), and "b" at (200, 80). The HUD
// file sizes the HUD to the display, sets a 10 x 10 grabber style and
// notes every editor event in the Lua list `seen` as "Name arg arg".
class EditorTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    HadexSingletonMakers makers;
    AssembleEditor(makers, *manager, [this] { return controller; });
    hadex = std::make_unique<Hadex>(platform, *manager, &strings, std::move(makers));
    scene->core = hadex.get();
    editor = VSceneEditor::Current();
    ASSERT_NE(editor, nullptr);
    Declare(
        "SpriteObject{ name = 'a', x = 50, y = 60, SpriteObject{ name = 'c', x = 20, y = 20 } },"
        "SpriteObject{ name = 'b', x = 200, y = 80 }");
    // Scene files are read as assets: the test's folder is the game's.
    mOldFolder = host::os::CurrentFolder();
    ASSERT_TRUE(host::os::SetCurrentFolder(mFolder.string()));
    ClearAssetIndex();
    LoadAssetManifest("-*");
    SetDataFolders("", "", "");
    WriteHud(kHud);
    ASSERT_EQ(Run("seen = {}\n"
                  "function note(name, ...)\n"
                  "  local text = name\n"
                  "  for i = 1, arg.n do\n"
                  "    local v = arg[i]\n"
                  "    if type(v) == 'table' and v.GetName then v = v.GetName() end\n"
                  "    text = text .. ' ' .. tostring(v)\n"
                  "  end\n"
                  "  table.insert(seen, text)\n"
                  "end"),
              "");
  }
  void TearDown() override {
    hadex.reset();
    ClearAssetIndex();
    host::os::SetCurrentFolder(mOldFolder);
    ControlsTest::TearDown();
  }

  static constexpr const char* kHud =
      "editor.GetHUDWindow().SetWindowSize(320, 240)\n"
      "editor.SetGrabberStyle{ w = 10, h = 10, match_delay = 100 }\n"
      "local events = {}\n"
      "for _, name in ipairs{ 'OnEditingStarted', 'OnEditingStopped', 'OnEditLockChanged', "
      "'OnLogEntryAdded',\n"
      "    'OnLogEntryRemoved', 'OnLogCleared', 'OnKeyDown', 'OnKeyUp', 'OnChar', "
      "'OnSelectionChanged',\n"
      "    'OnSpriteDeleted', 'OnCurrentSpriteChanged', 'OnNodePlaced' } do\n"
      "  local n = name\n"
      "  events[n] = function(...) note(n, unpack(arg)) end\n"
      "end\n"
      "editor.RegisterCallbackTable(events)\n";

  void WriteHud(const std::string& text) const {
    std::filesystem::create_directories(mFolder / "assets/editor");
    std::ofstream(mFolder / "assets" / hudPath, std::ios::binary) << text;
    BuildAssetIndex();
  }
  // Starts editing over the scene's window.
  void StartEditing() {
    editor->StartEditing(Find<VSceneNode>("window"), hudPath.c_str());
    ASSERT_TRUE(editor->EditingInProgress());
  }
  // The events noted since the last call, joined by "; ".
  std::string Seen() {
    EXPECT_EQ(Run("_seen = table.concat(seen, '; ') seen = {}"), "");
    return Global("_seen");
  }
  // The grabber of a node among the current grabber's list, or empty.
  std::shared_ptr<VEditorGrabber> GrabberOf(const std::string& name) {
    const auto current = editor->GetCurrentGrabber();
    if (!current) return {};
    for (const auto& grabber : current->GetChildGrabbers()) {
      const auto node = grabber->GetBoundNode();
      if (node && node->GetName() == name) return grabber;
    }
    return {};
  }
  std::shared_ptr<V2DNode> Node(const std::string& name) { return Find<V2DNode>(name); }
  void Drag(VScenePoint from, VScenePoint to, MouseButton button = MouseButton::kLeftButton) {
    Move(from.x, from.y);
    Input().OnMouseDown(from, button);
    Input().OnMouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
    Input().OnMouseMove(to);
    Input().OnMouseUp(to, button);
  }
  void Key(PlatformEventType type, int32_t code, uint32_t modifiers = 0) {
    TPlatformEvent event;
    event.type = type;
    event.code = code;
    event.data = modifiers;
    hadex->HandleMessage(event);
  }

  std::unique_ptr<Hadex> hadex;
  VSceneEditor* editor = nullptr;
  std::string hudPath = "editor/hud.lua";
  std::string mOldFolder;
};
