/*
 * Checks sprite objects, which hold named blocks of named states and take their properties from
 * the state they enter. Scenes are written as Lua text and built through the controller; the tests
 * then switch states and blocks from C++ or Lua and read the result back. Most states differ in x,
 * so an object's position tells which state was last applied to it. The remaining tests cover
 * children made from a block, argument errors in Lua, and saving a node and building it again.
 */
#include "framework/scene/sprites/sprite_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state_box_fixture.h"

namespace {

// Sprite objects and plain sprites declared through the controller.
class SpriteObjectTest : public StateBoxTest {
 protected:
  // The controller comes from the base fixture, so that has to run first. Both names must be
  // registered before a scene text uses them.
  void SetUp() override {
    StateBoxTest::SetUp();
    controller->RegisterNodeType("Sprite", &VSprite::Create);
    controller->RegisterNodeType("SpriteObject", &VSpriteObject::Create);
  }
  std::shared_ptr<VSpriteObject> Object(const std::string& name) const {
    return VSpriteObject::CastFrom(root->FindChildByName(name));
  }
  // The names of the objects whose x is `x`, in tree order.
  std::vector<std::string> At(float x) const {
    // The fixed list sets the order of the result and limits it to the names in the shared tree,
    // so a child added later under another name is not reported. Names not found are skipped.
    // Exact comparison of floats works because the positions are small whole numbers.
    std::vector<std::string> names;
    for (const char* name : {"top", "child", "grandchild", "plain", "under"}) {
      auto node = std::static_pointer_cast<V2DNode>(root->FindChildByName(name));
      if (node && node->GetPosition().x == x) names.push_back(name);
    }
    return names;
  }
};

// One block shared by a small tree: a plain sprite between "plain" and
// "under" stops the descent.
constexpr const char* kTree =
    "lamp = { y = 4, {state = 'default', x = 1}, {state = 'lit', x = 2}, {state = 'dim', x = 3} }\n"
    "MakeScene{ SpriteObject{ name = 'top', StateBlock(lamp),\n"
    "  SpriteObject{ name = 'child', StateBlock(lamp),\n"
    "    SpriteObject{ name = 'grandchild', StateBlock(lamp) } },\n"
    "  Sprite{ name = 'plain', SpriteObject{ name = 'under', StateBlock(lamp) } },\n"
    "} }";

TEST_F(SpriteObjectTest, StatesApplyTheirKeysWithTheBlocksAndIgnoreBlockAndStateKeys) {
  ASSERT_TRUE(Scene(root,
                    "MakeScene{ SpriteObject{ name = 'obj', x = 50,\n"
                    "  StateBlock{ name = 'other', y = 9, alpha = 0.5,\n"
                    "    {state = 'default', x = 7, block = 'nowhere'}, {state = 'open', x = 8, state2 = 1} },\n"
                    "  StateBlock{ {state = 'closed', x = 5} },\n"
                    "} }"));
  auto obj = Object("obj");
  ASSERT_TRUE(obj);
  // No "block" or "state" keys: the "default" block, whose "default" state
  // is missing, so nothing was applied.
  EXPECT_STREQ(obj->GetCurrentBlock().CStr(), "default");
  EXPECT_TRUE(obj->GetCurrentState().IsEmpty());
  EXPECT_EQ(obj->GetPosition(), TVec2(50, 0));
  // The state gives x = 7, while y = 9 and the alpha come from the keys the block holds for all
  // its states.
  obj->ApplyBlock("other", "default", "");
  EXPECT_STREQ(obj->GetCurrentBlock().CStr(), "other");
  EXPECT_EQ(obj->GetPosition(), TVec2(7, 9));
  EXPECT_FLOAT_EQ(obj->GetAlpha(), 0.5f);
  // The block's name key names the block and leaves the object's own name alone.
  EXPECT_EQ(obj->GetName(), "obj");
}

TEST_F(SpriteObjectTest, TheDescriptionOrItsStylePicksTheStartBlockAndState) {
  ASSERT_TRUE(Scene(root,
                    "lamp = { {state = 'default', x = 1}, {state = 'lit', x = 2} }\n"
                    "MakeScene{ SpriteObject{ name = 'plain', StateBlock(lamp) },\n"
                    "  SpriteObject{ name = 'lit', state = 'lit', StateBlock(lamp) },\n"
                    "  SetStyle{ state = 'lit' }, SpriteObject{ name = 'styled', StateBlock(lamp) },\n"
                    "  SpriteObject{ name = 'bare' } }"));
  // Without a state key the object starts in "default", at x = 1; a state key of its own, or one
  // from the style set before it, starts it in "lit", at x = 2.
  EXPECT_EQ(Object("plain")->GetPosition().x, 1);
  EXPECT_EQ(Object("lit")->GetPosition().x, 2);
  EXPECT_EQ(Object("styled")->GetPosition().x, 2);
  // With no block to enter, both names stay empty instead of reading "default".
  EXPECT_TRUE(Object("bare")->GetCurrentBlock().IsEmpty());
  EXPECT_TRUE(Object("bare")->GetCurrentState().IsEmpty());
}

TEST_F(SpriteObjectTest, StateSwitchesReachSpriteObjectChildrenToTheGivenDepth) {
  struct Case {
    const char* label;
    int32_t depth;
    std::vector<std::string> switched;
  };
  // The depth counts levels below the object that is switched, and -1 sets no limit.
  const Case cases[] = {
      {"this object only", 0, {"top"}},
      {"direct children", 1, {"top", "child"}},
      {"every sprite object below", -1, {"top", "child", "grandchild"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case needs a fresh tree: the old one would keep its switched states, and its names
    // would be found as well.
    root->RemoveAllChildren();
    ASSERT_TRUE(Scene(root, kTree));
    Object("top")->ApplyState("lit", "", c.depth);
    EXPECT_EQ(At(2), c.switched);
  }
}

TEST_F(SpriteObjectTest, AMissingStateFallsBackToTheFallbackThenToDefault) {
  ASSERT_TRUE(Scene(root, kTree));
  auto top = Object("top");
  // The block has no state of the first name, so the fallback "dim" is applied, and the children
  // resolve it the same way, each ending at x = 3.
  top->ApplyState("missing", "dim", -1);
  EXPECT_EQ(At(3), (std::vector<std::string>{"top", "child", "grandchild"}));
  // An empty fallback leaves "default" as the last resort. Depth 0 moves only the top object back
  // to x = 1.
  top->ApplyState("missing", "", 0);
  EXPECT_STREQ(top->GetCurrentState().CStr(), "default");
  EXPECT_EQ(top->GetPosition().x, 1);
  // Already in "default": asked for a missing state, it applies it again.
  top->SetPositionXY(40, 0);
  top->ApplyState("missing", "", 0);
  EXPECT_EQ(top->GetPosition().x, 1);
}

TEST_F(SpriteObjectTest, BlockSwitchesApplyOnlyANamedStateAndNotTheCurrentOneAgain) {
  ASSERT_TRUE(Scene(root,
                    "MakeScene{ SpriteObject{ name = 'obj',\n"
                    "  StateBlock{ {state = 'default', x = 1}, {state = 'open', x = 2} },\n"
                    "  StateBlock{ name = 'b', {state = 'open', x = 3} } } }"));
  auto obj = Object("obj");
  obj->ApplyState("open", "", 0);
  // Naming no state changes the block alone: the current state is cleared, but x = 2 from the old
  // block's "open" stays.
  obj->ApplyBlock("b", "", "");
  EXPECT_STREQ(obj->GetCurrentBlock().CStr(), "b");
  EXPECT_TRUE(obj->GetCurrentState().IsEmpty());
  EXPECT_EQ(obj->GetPosition().x, 2);
  // The state was cleared by the switch before, so "open" counts as new here and sets x = 3.
  obj->ApplyBlock("b", "open", "");
  EXPECT_EQ(obj->GetPosition().x, 3);
  obj->SetPositionXY(30, 0);
  // Block and state are both current already, so nothing is applied and the position set by hand
  // stays. The fallback to "default" in ApplyState differs: it applies the state again.
  obj->ApplyBlock("b", "open", "");
  EXPECT_EQ(obj->GetPosition().x, 30);
}

TEST_F(SpriteObjectTest, ChildrenFromABlockShareItsTablesAndEnterTheirState) {
  ASSERT_TRUE(Scene(root, kTree));
  auto top = Object("top");
  // The new child enters "dim" at once; the last two arguments show up below as its layer and its
  // leaf flag.
  auto made = top->AddChildFromBlock("default", "dim", "made", 2, true);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetParent(), top);
  EXPECT_EQ(made->GetName(), "made");
  EXPECT_EQ(made->GetLayer(), 2);
  EXPECT_TRUE(made->IsLeaf());
  EXPECT_EQ(made->GetBlock("default"), top->GetBlock("default"));
  // The tables are shared, not copied, so a change made to one through either object would reach
  // both.
  EXPECT_EQ(made->GetStateTable("default", "dim"), top->GetStateTable("default", "dim"));
  // x = 3 comes from "dim" and y = 4 from the block's common keys.
  EXPECT_EQ(made->GetPosition(), TVec2(3, 4));
  // A state missing from the block: the block's "default" state.
  EXPECT_EQ(top->AddChildFromBlock("default", "missing", "fallback", 0, false)->GetPosition().x, 1);

  // A missing block still yields a child attached to its parent, but one with no blocks and no
  // state.
  auto bare = top->AddChildFromBlock("absent", "lit", "bare", 0, false);
  EXPECT_EQ(bare->GetParent(), top);
  EXPECT_TRUE(bare->GetBlocks().IsEmpty());
  EXPECT_TRUE(bare->GetCurrentState().IsEmpty());
}

TEST_F(SpriteObjectTest, LuaSwitchesStatesAndRefusesBadArguments) {
  ASSERT_TRUE(Scene(root, kTree));
  Publish("top", *Object("top"));
  // The first switch stops at the top object; the second leaves out the depth and reaches all
  // levels, as the positions below show. The bad calls go through pcall, so their errors end up in
  // globals and the script runs on. The expression 5 == 5 passes a boolean where a string is
  // needed.
  ASSERT_EQ(Run(L(),
                "top.SwitchState('lit', '', 0)\n"
                "afterZero = top.GetCurrentState()\n"
                "top.SwitchState('dim')\n"
                "okBlock, blockError = pcall(top.SwitchBlock, 5 == 5)\n"
                "okState, stateError = pcall(top.SwitchState)\n"
                "made = top.AddChildFromBlock('default', 'lit', 'made', 1)\n"
                "madeState = made.GetCurrentState()\n"),
            "");
  EXPECT_EQ(Global(L(), "afterZero"), "lit");
  EXPECT_EQ(At(3), (std::vector<std::string>{"top", "child", "grandchild"}));
  EXPECT_EQ(Global(L(), "okBlock"), "false");
  const std::string blockError = Global(L(), "blockError");
  // Searching for the message instead of comparing all of it allows for a position that Lua may
  // put in front.
  EXPECT_NE(blockError.find("Bad arguments to 'SwitchBlock'. Expected 'string' [,'string' [,'string' ] ]"),
            std::string::npos);
  EXPECT_NE(Global(L(), "stateError").find("Bad arguments to 'SwitchState'. Expected 'string' [,'string' [,'number' ] ]"),
            std::string::npos);
  EXPECT_EQ(Global(L(), "madeState"), "lit");
}

TEST_F(SpriteObjectTest, SavingWritesBlocksAndNoCurrentStateAndReadsBackEqual) {
  ASSERT_TRUE(Scene(root,
                    "MakeScene{ SpriteObject{ name = 'obj', state = 'lit',\n"
                    "  StateBlock{ y = 4, {state = 'default', x = 1}, {state = 'lit', x = 2} } } }"));
  const std::string saved = controller->SaveNode(*Object("obj"), -1, false, -1).CStr();
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(saved.rfind("SpriteObject{", 0), 0u) << saved;
  EXPECT_NE(saved.find("StateBlock{{"), std::string::npos) << saved;
  // "lit" appears once: as the state table's name, not as the object's state.
  EXPECT_EQ(saved.find("\"lit\""), saved.rfind("\"lit\"")) << saved;
  EXPECT_EQ(saved.find("block="), std::string::npos) << saved;

  // The text is read back under a new parent, which keeps the copy apart from the original that is
  // still under the root.
  auto copy = std::make_shared<BoxNode>();
  ASSERT_TRUE(Scene(copy, "MakeScene{ " + saved + " }"));
  auto rebuilt = VSpriteObject::CastFrom(copy->GetChildren().front());
  ASSERT_TRUE(rebuilt);
  // The saved position is that of state "lit"; the rebuilt object starts in
  // "default" and so moves to x = 1.
  EXPECT_STREQ(rebuilt->GetCurrentState().CStr(), "default");
  EXPECT_EQ(rebuilt->GetPosition(), TVec2(1, 4));
  // The state that was not entered also survives the round trip, with its x = 2.
  EXPECT_EQ(rebuilt->GetStateTable("default", "lit")->GetFloat("x", 0), 2);
}

}  // namespace
