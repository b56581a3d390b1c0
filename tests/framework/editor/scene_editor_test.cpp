// The scene editor over a small scene: the "editor" package's log and
// lock, starting and stopping, selection by click and band, drags,
// deletion, placement and mesh-vertex handles, driven through the scene's
// input and the core's event chain as the game drives them.
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "framework/scene/mesh/mesh_sprite.h"

namespace {

TVec2 At(const std::shared_ptr<V2DNode>& node) {
  return node ? node->GetAbsPosition() : TVec2{-1.0f, -1.0f};
}

}  // namespace

TEST_F(EditorTest, LogIdsCountUpAcrossClearsAndRemovalsReportOnlyPresentEntries) {
  StartEditing();
  // Starting the edit already logs and notes events of its own, so the list is emptied here.
  // Without that the exact comparisons below would see those events too.
  Seen();
  ASSERT_EQ(Run("empty = editor.AddLogEntry('')\n"
                "one = editor.AddLogEntry('one')\n"
                "two = editor.AddLogEntry('two')"),
            "");
  // Empty text is refused: the call returns 0, and the next check finds no event for it between
  // the start and "one".
  EXPECT_EQ(Global("empty"), "0");
  // The first id is read back rather than assumed, because starting the edit has already added
  // entries to the log. The later ids are checked relative to it.
  const int one = std::stoi(Global("one"));
  EXPECT_EQ(std::stoi(Global("two")), one + 1);
  EXPECT_EQ(Seen(), "OnLogEntryAdded one " + std::to_string(one) + "; OnLogEntryAdded two " +
                        std::to_string(one + 1));

  // The second removal of the same id must return false and stay silent, so one OnLogEntryRemoved
  // is noted for two calls. The event carries the text, which can no longer be looked up by id
  // afterwards.
  ASSERT_EQ(Run("first = editor.RemoveLogEntry(one)\n"
                "again = editor.RemoveLogEntry(one)\n"
                "gone = editor.GetLogEntry(one)\n"
                "kept = editor.GetLogEntry(two)"),
            "");
  EXPECT_EQ(Global("first"), "true");
  EXPECT_EQ(Global("again"), "false");
  EXPECT_EQ(Global("gone"), "");
  EXPECT_EQ(Global("kept"), "two");
  EXPECT_EQ(Seen(), "OnLogEntryRemoved one " + std::to_string(one));

  // Clearing empties the entries but leaves the counter running. If "one" got id 5 and "two" 6,
  // then "three" gets 7, so an id a script still holds is not reused for another entry.
  ASSERT_EQ(
      Run("editor.ClearLog()\n"
          "three = editor.AddLogEntry('three')\n"
          "all = ''\n"
          "for id, text in pairs(editor.GetAllLogEntries()) do all = all .. id .. '=' .. text end"),
      "");
  EXPECT_EQ(std::stoi(Global("three")), one + 2);
  EXPECT_EQ(Global("all"), std::to_string(one + 2) + "=three");
  EXPECT_EQ(Seen(), "OnLogCleared; OnLogEntryAdded three " + std::to_string(one + 2));
}

TEST_F(EditorTest, StartingGivesEveryNodeAGrabberAndStoppingEndsTheEditAndItsListeners) {
  StartEditing();
  const std::string started = Seen();
  EXPECT_NE(started.find("OnLogEntryAdded Current active sprite changed to: \"window\""),
            std::string::npos)
      << started;
  EXPECT_NE(started.find("OnCurrentSpriteChanged window"), std::string::npos) << started;
  // Takes the text after the last separator, skipping "; ". The start must be announced last, once
  // the log entry and the current node are already in place for a listener to query.
  EXPECT_EQ(started.substr(started.rfind(';') + 2), "OnEditingStarted window");
  EXPECT_TRUE(editor->InEditLock());
  // The root is current at the start, so there is no level above it to return to.
  EXPECT_EQ(editor->GetParentGrabber(), nullptr);
  EXPECT_EQ(editor->GetCurrentGrabber(), editor->GetGrabberContainer());
  EXPECT_EQ(editor->GetHUDWindow()->GetParent(), manager->GetOverlay());

  // Each grabber sits on its node, a child's at its absolute place.
  for (const char* name : {"a", "b", "c"}) {
    const auto grabber = GrabberOf(name);
    ASSERT_NE(grabber, nullptr) << name;
    // Positions are compared in absolute terms: c stands at (20, 20) inside a at (50, 60), so its
    // grabber belongs at (70, 80).
    EXPECT_EQ(grabber->GetAbsPosition(), At(Node(name))) << name;
  }

  // Held before the stop, since the check below needs the window after the editor has let go of
  // it.
  const auto hud = editor->GetHUDWindow();
  editor->StopEditing();
  EXPECT_EQ(Seen(), "OnEditingStopped window");
  EXPECT_FALSE(editor->EditingInProgress());
  EXPECT_FALSE(editor->InEditLock());
  EXPECT_EQ(hud->GetParent(), nullptr);
  // The style came from the HUD file, so it ends with the edit and the next start has to run that
  // file again to set it.
  EXPECT_EQ(editor->GetGrabberStyle(), nullptr);
  // The listeners of the edit are gone with it.
  ASSERT_EQ(Run("editor.AddLogEntry('after')"), "");
  EXPECT_EQ(Seen(), "");
}

TEST_F(EditorTest, AMissingOrFailingHudFileLeavesNoEditorAndALogLine) {
  // The error is appended after the script's last line, so the listeners are registered before the
  // file fails. That order is what lets the stop be heard below.
  WriteHud(std::string(kHud) + "error('broken hud')\n");
  editor->StartEditing(Find<VSceneNode>("window"), hudPath.c_str());
  EXPECT_FALSE(editor->EditingInProgress());
  // The listeners the file registered hear the stop, with no root yet.
  EXPECT_EQ(Seen(), "OnEditingStopped nil");
  EXPECT_NE(ReadLog().find("the HUD scene file"), std::string::npos);

  // A file that is not there is named at the line of the script that asked.
  ASSERT_EQ(Run("assert(loadstring('\\n editor.StartEditing(nil, \"editor/missing.lua\")', "
                "'@scripts/f2.lua'))()"),
            "");
  EXPECT_FALSE(editor->EditingInProgress());
  // Neither failed start may leave its HUD window behind in the overlay.
  EXPECT_TRUE(manager->GetOverlay()->GetChildren().empty());
  EXPECT_EQ(Seen(), "");
  EXPECT_NE(ReadLog().find("scripts/f2.lua:2: editor.StartEditing: the HUD scene file "
                           "\"editor/missing.lua\" cannot be opened, editing not started"),
            std::string::npos)
      << ReadLog();
}

TEST_F(EditorTest, UnderTheLockCloseGoesToTheHudOnlyWhenItListens) {
  struct Case {
    const char* name;
    bool lock;
    bool listens;
    bool exits;
  };
  // Both conditions are needed to hold the close back. With the lock but no listener, or with a
  // listener but no lock, the request ends in one exit code.
  for (const Case& c :
       {Case{"locked, listening", true, true, false},
        Case{"locked, not listening", true, false, true}, Case{"unlocked", false, true, true}}) {
    StartEditing();
    // The fixture's HUD file does not register OnApplicationClose, so without this extra table
    // nobody listens for it.
    if (c.listens) {
      ASSERT_EQ(
          Run("editor.RegisterCallbackTable{ OnApplicationClose = function() note('close') end }"),
          "");
    }
    editor->SetEditLock(c.lock);
    // Changing the lock can itself be noted as an event, so the list is emptied just before the
    // close request is sent.
    Seen();
    platform.exitCodes.clear();
    Key(PlatformEventType::kCloseRequest, 0);
    EXPECT_EQ(platform.exitCodes.size(), c.exits ? 1u : 0u) << c.name;
    EXPECT_EQ(Seen(), c.listens && c.lock ? "close" : "") << c.name;
    // Stopping drops the listener added for this case. The second case depends on that, as it
    // would otherwise inherit the first one's listener.
    editor->StopEditing();
  }
}

TEST_F(EditorTest, UnderTheLockCtrlDDeletesAndKeysReachTheHud) {
  StartEditing();
  Click(50, 60);
  Seen();
  // D without Ctrl and the Delete key both go to the HUD as ordinary keys and delete nothing, even
  // though a is selected. 'D' is noted by its code, 68.
  Key(PlatformEventType::kKeyDown, 'D');
  Key(PlatformEventType::kKeyDown, static_cast<int32_t>(TEngineKey::kDelete));
  Key(PlatformEventType::kKeyUp, 'D');
  EXPECT_EQ(Seen(), "OnKeyDown 68 false false false; OnKeyDown -1 false false false; OnKeyUp 68");
  EXPECT_NE(Node("a"), nullptr);
  // With Ctrl the key is used up by the editor: the deletion is noted, but no OnKeyDown is.
  Key(PlatformEventType::kKeyDown, 'D', kModifierCtrl);
  EXPECT_EQ(Seen(), "OnSpriteDeleted a");
  EXPECT_EQ(Node("a"), nullptr);

  // Without the lock the keys pass by the editor.
  editor->SelectGrabber(GrabberOf("b"), TVec2{});
  editor->SetEditLock(false);
  Seen();
  Key(PlatformEventType::kKeyDown, 'D', kModifierCtrl);
  Key(PlatformEventType::kKeyDown, 'X');
  EXPECT_EQ(Seen(), "");
  EXPECT_NE(Node("b"), nullptr);
}

TEST_F(EditorTest, AClickSelectsOneGrabberAndABandSelectsSeveralInAStableOrder) {
  StartEditing();
  Seen();
  Click(50, 60);
  EXPECT_EQ(Seen(), "OnSelectionChanged 1");
  Click(200, 80);
  // A new selection replaces the old one in two steps, so listeners hear an empty selection (0)
  // before the new one (1).
  EXPECT_EQ(Seen(), "OnSelectionChanged 0; OnSelectionChanged 1");
  // Pressing the selected grabber keeps the selection.
  Click(200, 80);
  EXPECT_EQ(Seen(), "");
  Click(300, 200);
  EXPECT_EQ(Seen(), "OnSelectionChanged 0");

  // A band from bottom right to top left marks what it covers, then selects it.
  Move(300, 230);
  Input().OnMouseDown({300, 230}, MouseButton::kLeftButton);
  // The band is dragged up and to the left, yet its rectangle is kept in order: left is the
  // smaller x, 10, and bottom the larger y, 230.
  Input().OnMouseMove({10, 10});
  EXPECT_EQ(editor->GetHUDWindow()->GetBandRect().left, 10);
  EXPECT_EQ(editor->GetHUDWindow()->GetBandRect().bottom, 230);
  // While the button is down the covered grabbers are gathered in the band set. The selection
  // changes at the release, with one event for all three.
  EXPECT_EQ(editor->GetBandSet().size(), 3u);
  Input().OnMouseUp({10, 10}, MouseButton::kLeftButton);
  EXPECT_EQ(Seen(), "OnSelectionChanged 3");
  ASSERT_EQ(Run("names = ''\n"
                "for _, g in ipairs(editor.GetSelection()) do names = names .. "
                "g.GetBoundNode().GetName() end"),
            "");
  // The order is a, b, c although c is declared inside a, ahead of b. Scripts that walk the
  // selection can rely on it not following the declarations.
  EXPECT_EQ(Global("names"), "abc");

  // A band over nothing fires nothing; with shift held the press keeps the selection.
  Key(PlatformEventType::kKeyDown, 16);
  Drag({300, 200}, {310, 230});
  EXPECT_EQ(editor->GetSelection().size(), 3u);
  Key(PlatformEventType::kKeyUp, 16);
  EXPECT_EQ(Seen(), "OnKeyDown 16 false false false; OnKeyUp 16");
}

TEST_F(EditorTest, DraggingMovesTheSelectionAndTheGrabbersFollowTheirNodes) {
  StartEditing();
  Drag({50, 60}, {80, 100});
  // The drag is 30 right and 40 down, which takes a from (50, 60) to (80, 100).
  EXPECT_EQ(Node("a")->GetPosition(), (TVec2{80.0f, 100.0f}));
  EXPECT_EQ(GrabberOf("a")->GetAbsPosition(), (TVec2{80.0f, 100.0f}));
  // The child's grabber follows on its next match.
  Step(100);
  EXPECT_EQ(GrabberOf("c")->GetAbsPosition(), (TVec2{100.0f, 120.0f}));

  // A selected grabber drags the whole selection along.
  Drag({60, 50}, {250, 150});
  ASSERT_EQ(editor->GetSelection().size(), 3u);
  // The move of (10, -5) is added to the own position of each selected node. c goes from (20, 20)
  // to (30, 15) and is carried by its parent a as well, so on the screen it shifts by (20, -10).
  Drag({200, 80}, {210, 75});
  EXPECT_EQ(Node("a")->GetPosition(), (TVec2{90.0f, 95.0f}));
  EXPECT_EQ(Node("b")->GetPosition(), (TVec2{210.0f, 75.0f}));
  EXPECT_EQ(Node("c")->GetPosition(), (TVec2{30.0f, 15.0f}));

  // The right button drags nothing, and a drag stops at the window's edge.
  Click(300, 200);
  Drag({210, 75}, {230, 75}, MouseButton::kRightButton);
  EXPECT_EQ(Node("b")->GetPosition(), (TVec2{210.0f, 75.0f}));
  // The pointer asks for x = 400, but the window is 320 wide, so b stops at 320.
  Drag({210, 75}, {400, 75});
  EXPECT_EQ(Node("b")->GetPosition(), (TVec2{320.0f, 75.0f}));
}

TEST_F(EditorTest, DeletionDetachesTheSelectedNodesAndPlacementAddsNodesWhereThePressIs) {
  StartEditing();
  Click(50, 60);
  Seen();
  ASSERT_EQ(Run("editor.DeleteSelection()"), "");
  EXPECT_EQ(Seen(), "OnSpriteDeleted a");
  EXPECT_EQ(Node("a"), nullptr);
  // Deleted nodes must leave the selection too, or later actions would work on detached nodes.
  EXPECT_TRUE(editor->GetSelection().empty());

  ASSERT_EQ(Run("ok = editor.SetPlacementNode('SpriteObject', { name = 'placed' })"), "");
  EXPECT_EQ(Global("ok"), "true");
  // This move is sent as a platform message through the core, and the node waiting to be placed
  // follows it before anything is pressed.
  TPlatformEvent move;
  move.type = PlatformEventType::kMouseMove;
  move.x = 100;
  move.y = 150;
  hadex->HandleMessage(move);
  EXPECT_EQ(V2DNode::CastFrom(editor->GetHoverNode())->GetPosition(), (TVec2{100.0f, 150.0f}));
  // Placement stays on after a press, so two clicks give two nodes from one request. Both bear the
  // same name, which is why they are counted among the children and not looked up.
  Click(100, 150);
  Click(120, 160);
  EXPECT_EQ(Seen(), "OnNodePlaced placed; OnNodePlaced placed");
  int placed = 0;
  for (const auto& child : Find<VSceneNode>("window")->GetChildren()) {
    if (child->GetName() != "placed") continue;
    ++placed;
    EXPECT_EQ(V2DNode::CastFrom(child)->GetLayer(), 10000.0f);
  }
  EXPECT_EQ(placed, 2);
  EXPECT_TRUE(editor->InPlacementMode());
  // A right press on free space only cancels the placement.
  Move(300, 200);
  Input().OnMouseDown({300, 200}, MouseButton::kRightButton);
  Input().OnMouseUp({300, 200}, MouseButton::kRightButton);
  EXPECT_FALSE(editor->InPlacementMode());

  ASSERT_EQ(Run("unknown = editor.SetPlacementNode('NoSuchType')"), "");
  EXPECT_EQ(Global("unknown"), "false");
  // An unknown type name gives false, while a nil one is a script error, whose text Run returns.
  EXPECT_NE(Run("editor.SetPlacementNode(nil)").find("Invalid parameters to 'SetPlacementSprite'"),
            std::string::npos);
}

TEST_F(EditorTest, SkewModeGivesAMeshSpriteVertexHandlesThatBendItsGrid) {
  // The mesh is made before the edit starts, so that starting gives it a grabber like the others.
  ASSERT_TRUE(controller->DoLuaString(Find<VSceneNode>("window"),
                                      "MeshSprite{ name = 'm', x = 150, y = 150 }()"));
  StartEditing();
  const auto mesh = VMeshSprite::CastFrom(Find<VSceneNode>("m"));
  ASSERT_NE(mesh, nullptr);
  ASSERT_FALSE(mesh->HasGrid());
  const auto grabber = GrabberOf("m");
  // Skew mode needs vertices to hold on to, so a mesh without a grid is given one of 2 x 2.
  grabber->SetMode(GrabberMode::kSkew);
  ASSERT_TRUE(mesh->HasGrid());
  EXPECT_EQ(mesh->GetColumns(), 2);
  EXPECT_EQ(mesh->GetRows(), 2);

  // Handles for a grid laid over 40 x 30, listed column by column.
  mesh->SetRect(TRect(0, 0, 40, 30));
  std::vector<std::shared_ptr<VEditorGrabber>> handles;
  std::string flags;
  for (const auto& child : grabber->GetChildGrabbers()) {
    if (child->GetMode() != GrabberMode::kSkew) continue;
    handles.push_back(child);
    // The handles were placed before the grid got its new size. Matching them directly avoids
    // waiting for their next timed match.
    child->MatchBoundNode();
    flags += std::to_string(child->GetGrabberFlags());
  }
  ASSERT_EQ(handles.size(), 4u);
  // The digits are column + 2 * row: the first column gives 0 and 2, the second 1 and 3.
  EXPECT_EQ(flags, "0213");
  // Vertices are local to the mesh, so the last one stands at 150 + 40, 150 + 30.
  EXPECT_EQ(handles[3]->GetAbsPosition(), (TVec2{190.0f, 180.0f}));

  // Dragging a handle moves its vertex.
  Drag({190, 180}, {200, 185});
  // The drag of (10, 5) is added to the vertex at (40, 30), and the opposite corner stays where it
  // was.
  EXPECT_EQ(mesh->FindVertex(1, 1)->pos, (TVec2{50.0f, 35.0f}));
  EXPECT_EQ(mesh->FindVertex(0, 0)->pos, (TVec2{0.0f, 0.0f}));

  // Another mode hides them; skew again makes a new set.
  grabber->SetMode(GrabberMode::kResize);
  for (const auto& handle : handles) EXPECT_FALSE(handle->IsVisible());
  grabber->SetMode(GrabberMode::kSkew);
  size_t skew = 0;
  for (const auto& child : grabber->GetChildGrabbers())
    skew += child->GetMode() == GrabberMode::kSkew ? 1 : 0;
  // The four hidden handles stay in the list beside the four new ones, so code that walks it must
  // expect both.
  EXPECT_EQ(skew, 8u);
}

TEST_F(EditorTest, RightClicksMoveTheCurrentNodeAndAVanishedOneHandsEditingBackToTheRoot) {
  StartEditing();
  const auto rightClick = [this](int32_t x, int32_t y) {
    Move(x, y);
    Input().OnMouseDown({x, y}, MouseButton::kRightButton);
    Input().OnMouseUp({x, y}, MouseButton::kRightButton);
  };
  rightClick(50, 60);
  EXPECT_EQ(editor->GetCurrentNode(), Node("a"));
  // One level down, the parent grabber is the root's own. Grabbers now exist for a's children, so
  // c has one and its former neighbour b has none.
  EXPECT_EQ(editor->GetParentGrabber(), editor->GetGrabberContainer());
  EXPECT_NE(GrabberOf("c"), nullptr);
  EXPECT_EQ(GrabberOf("b"), nullptr);
  // Free space climbs back up.
  rightClick(300, 200);
  EXPECT_EQ(editor->GetCurrentNode(), Find<VSceneNode>("window"));

  // Down to c, then its parent a leaves the scene: the match lets go and
  // the root becomes current again, with grabbers for what is left.
  rightClick(50, 60);
  // c is reached at its absolute place, 50 + 20, 60 + 20, and needs a to be current first.
  rightClick(70, 80);
  ASSERT_EQ(editor->GetCurrentNode(), Node("c"));
  // This reference keeps a and its child alive after the removal, so the editor meets a node that
  // has left the scene, not one that was destroyed.
  const auto a = Node("a");
  Find<VSceneNode>("window")->RemoveChild(a);
  Step(100);
  EXPECT_EQ(editor->GetCurrentNode(), Find<VSceneNode>("window"));
  EXPECT_NE(GrabberOf("b"), nullptr);
  EXPECT_EQ(GrabberOf("a"), nullptr);
  // A second match must find nothing more to repair.
  Step(100);
  EXPECT_EQ(editor->GetCurrentNode(), Find<VSceneNode>("window"));
}

TEST_F(EditorTest, WithoutARootTheHudIsEditedButNeverTheEditorsOwnGrabbers) {
  // With no node given, the HUD window itself becomes the root.
  editor->StartEditing({}, hudPath.c_str());
  ASSERT_TRUE(editor->EditingInProgress());
  EXPECT_EQ(editor->GetRootNode(), editor->GetHUDWindow());
  ASSERT_EQ(Run("editor.Reset()"), "");
  // The HUD file adds no nodes, so a grabber found here after the reset would belong to one of the
  // editor's own.
  EXPECT_TRUE(editor->GetCurrentGrabber()->GetChildGrabbers().empty());
  EXPECT_TRUE(editor->GetGrabberContainer()->GetChildren().empty());
}

TEST_F(EditorTest, ANodePlacedInsideAMovedNodeLandsWhereThePressIs) {
  StartEditing();
  Move(50, 60);
  Input().OnMouseDown({50, 60}, MouseButton::kRightButton);
  Input().OnMouseUp({50, 60}, MouseButton::kRightButton);
  ASSERT_EQ(editor->GetCurrentNode(), Node("a"));
  ASSERT_EQ(Run("editor.SetPlacementNode('SpriteObject', { name = 'inner' })"), "");
  Click(100, 150);
  const auto inner = Node("inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetParent(), Node("a"));
  // The press is turned into a's coordinates: with a at (50, 60), the node must get (50, 90) to
  // appear at (100, 150).
  EXPECT_EQ(inner->GetAbsPosition(), (TVec2{100.0f, 150.0f}));
  EXPECT_NE(GrabberOf("inner"), nullptr);
}
