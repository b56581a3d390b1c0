/*
 * Checks how a scene object takes blocks of named states from Lua tables, switches between them,
 * and writes them out again. A test runs a piece of Lua that builds nodes under the shared root,
 * fetches a box by its name, and then selects states on it or queries it from C++ or from a
 * script. The box's list of applications records "block/state" for a state put into effect, and
 * its w and h show what that state changed. The start state is applied while the scene is read, so
 * tests that count later applications clear the list first. Other tests feed saved text back in,
 * or build tables that are cyclic or too large to write.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/binding/lua_table_text.h"
#include "framework/core/services/asset_manager.h"
#include "framework/scene/nodes/scene_context.h"
#include "state_box_fixture.h"
#include "support/temp_folder.h"

namespace {

// One object with two blocks; the nameless block is "default". Its state
// with an empty name and its table without "state" are not states.
constexpr const char* kTwoBlocks =
    "MakeScene{ StateBox{ name = 'obj',\n"
    "  StateBlock{ h = 7, {state = 'default', w = 10}, {state = 'open', w = 20}, {state = '', w = 99}, {w = 98} },\n"
    "  StateBlock{ name = 'other', {state = 'open', w = 30}, {state = 'shut', w = 40} },\n"
    "} }";

TEST_F(StateBoxTest, DeclaredBlocksStartInTheDefaultBlockAndState) {
  ASSERT_TRUE(Scene(root, kTwoBlocks));
  auto box = Box("obj");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->applied, std::vector<std::string>{"default/default"});
  EXPECT_EQ(box->w, 10);
  EXPECT_EQ(box->h, 7);  // from the block table
  EXPECT_EQ(box->GetBlocks().Lookup("default").states.Size(), 2u);
  EXPECT_TRUE(box->HasStateInBlock("other", "shut"));
  // The query without a block name looks in the current block, here "default", and does not search
  // "other", which does have this state.
  EXPECT_FALSE(box->HasStateInCurrentBlock("shut"));
  EXPECT_FALSE(box->HasStateInBlock("default", ""));
}

// The steps run in order on one box, so a row starts from the block, state and width that the row
// before it left behind. Inserting or moving a row changes what the later ones must expect.
TEST_F(StateBoxTest, SelectionFallsBackFromStateToDefaultStateToNothing) {
  ASSERT_TRUE(Scene(root, kTwoBlocks));
  auto box = Box("obj");
  ASSERT_TRUE(box);
  enum class Call { kBlockState, kState };
  struct Step {
    const char* label;
    Call call;
    // Unused when the call is kState, which stays in the current block.
    const char* block;
    const char* state;
    const char* expectBlock;
    const char* expectState;
    float expectW;
    size_t expectApplied;  // applications since the start state
  };
  // Selecting the current state again changes nothing, so the count stays at 1. Falling back to
  // "default" does apply it, even when it is current already, hence 2 and then 3. Block "other"
  // has no default state, so a missing name there leaves everything as it was. An absent block
  // leads to the default block, which has no "shut", so its default state gives w = 10. An empty
  // state name still changes the block but applies nothing: w stays 10 and the count stays 5.
  const Step steps[] = {
      {"a present state", Call::kBlockState, "default", "open", "default", "open", 20, 1},
      {"the current state again", Call::kState, "", "open", "default", "open", 20, 1},
      {"a missing state: default", Call::kState, "", "missing", "default", "default", 10, 2},
      {"missing again: default re-applied", Call::kState, "", "missing", "default", "default", 10, 3},
      {"same state name, new block", Call::kBlockState, "other", "open", "other", "open", 30, 4},
      {"current block and state again", Call::kBlockState, "other", "open", "other", "open", 30, 4},
      {"block without a default state", Call::kState, "", "missing", "other", "open", 30, 4},
      {"absent block: default block", Call::kBlockState, "nowhere", "shut", "default", "default", 10, 5},
      {"no state given", Call::kBlockState, "other", "", "other", "", 10, 5},
      {"a state of the new block", Call::kState, "", "shut", "other", "shut", 40, 6},
  };
  // Drops the "default/default" entry of the start, so that the counts in the table begin at zero.
  box->applied.clear();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    if (step.call == Call::kBlockState) {
      box->SetCurrentBlockState(step.block, step.state);
    } else {
      box->SetCurrentState(step.state);
    }
    EXPECT_STREQ(box->GetCurrentBlock().CStr(), step.expectBlock);
    EXPECT_STREQ(box->GetCurrentState().CStr(), step.expectState);
    EXPECT_EQ(box->w, step.expectW);
    EXPECT_EQ(box->applied.size(), step.expectApplied);
  }
  // The block's "name" names the block, never the object.
  EXPECT_EQ(box->GetName(), "obj");
}

// Even the name "default" finds nothing here: no selection is remembered, nothing is applied, and
// w keeps the 3 from the object's own table.
TEST_F(StateBoxTest, WithoutBlocksEverySelectionIsIgnored) {
  ASSERT_TRUE(Scene(root, "MakeScene{ StateBox{ name = 'bare', w = 3 } }"));
  auto box = Box("bare");
  box->SetCurrentBlockState("other", "open");
  box->SetCurrentState("default");
  EXPECT_TRUE(box->GetCurrentBlock().IsEmpty());
  EXPECT_TRUE(box->GetCurrentState().IsEmpty());
  EXPECT_TRUE(box->applied.empty());
  EXPECT_EQ(box->w, 3);
}

TEST_F(StateBoxTest, StatesInheritTheBlockButNotTheStyleItWasDeclaredUnder) {
  ASSERT_TRUE(Scene(root,
                    "base = { y = 5 }\n"
                    "style = { x = 77 }\n"
                    "MakeScene{ SetStyle(style), StateBox{ name = 'obj',\n"
                    "  StateBlock{ parent = base, w = 3, h = 4, {state = 'default', h = 8, parent = {layer = 9}} },\n"
                    "} }"));
  auto state = Box("obj")->GetStateTable("default", "default");
  ASSERT_TRUE(state);
  // The four fields found sit at four different depths, and -1 comes back when no table on the way
  // has the field. h is given twice, 8 in the state and 4 in the block, so this line also shows
  // that the nearer table wins.
  EXPECT_EQ(state->GetFloat("h", -1), 8);      // the state itself
  EXPECT_EQ(state->GetFloat("layer", -1), 9);  // the state's own parent field
  EXPECT_EQ(state->GetFloat("w", -1), 3);      // the block
  EXPECT_EQ(state->GetFloat("y", -1), 5);      // the block's parent field
  EXPECT_EQ(state->GetFloat("x", -1), -1);     // not the style
  // The style, in force when the box was declared, has not leaked into the block either, so the
  // state could not have picked it up from there.
  EXPECT_EQ(Box("obj")->GetBlock("default")->GetFloat("x", -1), -1);
}

// Both blocks lack a name and so land in "default". Their four entries carry three names: "a"
// survives from the first block, "c" is added, and the later "b" with w = 3 replaces the earlier
// one with w = 2.
TEST_F(StateBoxTest, NamelessBlocksMergeAndRereadStatesReplaceTheirNamesakes) {
  ASSERT_TRUE(Scene(root,
                    "MakeScene{ StateBox{ name = 'obj',\n"
                    "  StateBlock{ {state = 'a', w = 1}, {state = 'b', w = 2} },\n"
                    "  StateBlock{ {state = 'b', w = 3}, {state = 'c', w = 4} },\n"
                    "} }"));
  auto box = Box("obj");
  const auto& states = box->GetBlocks().Lookup("default").states;
  EXPECT_EQ(states.Size(), 3u);
  EXPECT_EQ(box->GetStateTable("default", "a")->GetFloat("w", 0), 1);
  EXPECT_EQ(box->GetStateTable("default", "b")->GetFloat("w", 0), 3);
}

TEST_F(StateBoxTest, OneTableDeclaredForTwoObjectsIsReadThroughOneHandle) {
  ASSERT_TRUE(Scene(root,
                    "shared = { name = 'shared', {state = 'a', w = 5} }\n"
                    "MakeScene{ StateBox{ name = 'one', StateBlock(shared) },\n"
                    "           StateBox{ name = 'two', StateBlock(shared) },\n"
                    "           StateBox{ name = 'three', StateBlock{ {state = 'x'} } } }"));
  // Compares the handles themselves, not the contents: both boxes must hold the same one for the
  // same Lua table.
  EXPECT_EQ(Box("one")->GetBlock("shared"), Box("two")->GetBlock("shared"));
  // The id is stored inside the Lua table. It is still 1 although the table was declared twice and
  // the third box brought a table of its own.
  ASSERT_EQ(Run(L(), "id = shared.__vlua_metrics.__vlua_block_id"), "");
  EXPECT_EQ(Global(L(), "id"), "1");
}

TEST_F(StateBoxTest, DeclarationsOutsideStateObjectsOrWithoutTablesAreIgnored) {
  ASSERT_TRUE(Scene(root,
                    "MakeScene{ StateBlock{ {state = 'a'} },\n"
                    "  Box{ name = 'plain', StateBlock{ {state = 'a'} } },\n"
                    "  StateBox{ name = 'obj', StateBlock(5), StateBlock('x'), StateBlock() } }"));
  // Three wrong places or arguments are covered: a block directly in the scene, a block in a plain
  // box, and StateBlock called with a number, a string or nothing. None of them stops the scene
  // from being built, and "plain" is still created.
  EXPECT_TRUE(Box("obj")->GetBlocks().IsEmpty());
  EXPECT_TRUE(Find("plain"));
}

TEST_F(StateBoxTest, HasStateNeedsAStringAndOtherQueriesReadMissingNamesAsEmpty) {
  ASSERT_TRUE(Scene(root, kTwoBlocks));
  Publish("obj", *Box("obj"));
  // The comparisons 5 == nil and 7 == 8 are a way to pass the boolean false. As the first argument
  // it raises the error that pcall catches. As the second it does not count as a block and state
  // pair, so 'shut' is looked up in the current block, where it is not found. GetBlock without a
  // name looks for an empty name and answers nil instead of raising an error.
  ASSERT_EQ(Run(L(),
                "ok, err = pcall(obj.HasState, 5 == nil)\n"
                "inCurrent = obj.HasState('open')\n"
                "inOther = obj.HasState('other', 'shut')\n"
                "oneArg = obj.HasState('shut', 7 == 8)\n"
                "noBlock = obj.GetBlock()\n"
                "width = obj.GetStateTable('other', 'shut').w\n"
                "current = obj.GetCurrentState()\n"
                "hasOther = obj.HasBlock('other')"),
            "");
  EXPECT_EQ(Global(L(), "ok"), "false");
  EXPECT_EQ(Global(L(), "err"), "Bad arguments to HasState(), expected 1 or 2 strings.");
  EXPECT_EQ(Global(L(), "inCurrent"), "true");
  EXPECT_EQ(Global(L(), "inOther"), "true");
  EXPECT_EQ(Global(L(), "oneArg"), "false");
  EXPECT_EQ(Global(L(), "noBlock"), "nil");
  EXPECT_EQ(Global(L(), "width"), "40");
  EXPECT_EQ(Global(L(), "current"), "default");
  EXPECT_EQ(Global(L(), "hasOther"), "true");
}

TEST_F(StateBoxTest, SavedBlocksReadBackAsEqualBlocks) {
  ASSERT_TRUE(Scene(root,
                    "MakeScene{ StateBox{ name = 'obj', w = 2,\n"
                    "  Box{ name = 'child' },\n"
                    "  StateBlock{ name = 'lid', h = 7, {state = 'open', w = 20, tag = 'a\"b'}, {state = 'shut', w = 0.5} },\n"
                    "  StateBlock{ {state = 'default', w = 10} },\n"
                    "} }"));
  const std::string saved = controller->SaveNode(*Box("obj"), -1, false, -1).CStr();
  const size_t first = saved.find("StateBlock{");
  ASSERT_NE(first, std::string::npos) << saved;
  const size_t second = saved.find("StateBlock{", first + 1);
  ASSERT_NE(second, std::string::npos) << saved;
  EXPECT_LT(second, saved.find("Box{name=\"child\"")) << "blocks come before the children: " << saved;
  // Ascending hash order of the block names.
  const bool defaultFirst = StringHash("default") < StringHash("lid");
  // If "default" hashes lower, "lid" is the second block and its name lies beyond the second
  // StateBlock; otherwise it lies before it. Comparing the two truth values covers both orders
  // without fixing the hash.
  EXPECT_EQ(saved.find("name=\"lid\"") > second, defaultFirst) << saved;
  EXPECT_EQ(saved.find("block="), std::string::npos) << saved;

  // The text is read under a fresh root, so the rebuilt object does not mix with the original of
  // the same name.
  auto copy = std::make_shared<BoxNode>();
  ASSERT_TRUE(Scene(copy, "MakeScene{ " + saved + " }"));
  ASSERT_EQ(copy->GetChildren().size(), 1u);
  // The cast is unchecked and relies on the saved text declaring a StateBox as its outermost node.
  auto rebuilt = std::static_pointer_cast<StateBox>(copy->GetChildren().front());
  auto original = Box("obj");
  ASSERT_EQ(rebuilt->GetBlocks().Size(), original->GetBlocks().Size());
  for (const auto& [hash, block] : original->GetBlocks()) {
    SCOPED_TRACE(block.name.CStr());
    const auto& copied = rebuilt->GetBlocks().Lookup(block.name);
    ASSERT_EQ(copied.states.Size(), block.value.states.Size());
    // Read with a fallback of -1, so a height missing on both sides also counts as equal, as in
    // the nameless block.
    EXPECT_EQ(copied.table->GetFloat("h", -1), block.value.table->GetFloat("h", -1));
    for (const auto& [stateHash, state] : block.value.states) {
      const auto& table = copied.states.Lookup(state.name);
      ASSERT_TRUE(table) << state.name.CStr();
      EXPECT_EQ(table->GetFloat("w", -1), state.value->GetFloat("w", -1));
      EXPECT_EQ(table->GetFloat("h", -1), state.value->GetFloat("h", -1));
      EXPECT_STREQ(table->GetString("tag", "").CStr(), state.value->GetString("tag", "").CStr());
    }
  }
  EXPECT_EQ(rebuilt->w, original->w);
  EXPECT_STREQ(rebuilt->GetCurrentState().CStr(), "default");
}

TEST_F(StateBoxTest, ABlockThatContainsItselfIsReadAppliedAndSaved) {
  // The table is its own first state and its own parent. The block has no state called "default",
  // so the object names 'again' as the one to start in.
  ASSERT_TRUE(Scene(root,
                    "loop = { state = 'again', w = 6 }\n"
                    "loop[1] = loop\n"
                    "loop.parent = loop\n"
                    "MakeScene{ StateBox{ name = 'obj', state = 'again', StateBlock(loop) } }"));
  auto box = Box("obj");
  EXPECT_STREQ(box->GetCurrentState().CStr(), "again");
  EXPECT_EQ(box->w, 6);
  // Looking for a field that is nowhere follows the parents to the end, which this loop does not
  // have; the search must still stop and answer no.
  EXPECT_FALSE(box->GetStateTable("default", "again")->HasField("missing"));
  const std::string saved = controller->SaveNode(*box, -1, false, -1).CStr();
  EXPECT_NE(saved.find("StateBlock{"), std::string::npos) << saved;
}

// A state holding a table held twice at every level, whose text doubles
// with each level, makes the node's text too long to write: saving it
// answers nothing (nil to a script, said in the log) instead of writing
// without end. A state nested deep is written whole.
TEST_F(StateBoxTest, AStateWhoseTextIsTooLongMakesNoSavedText) {
  // Forty doublings need only 41 tables in memory but would write the leaf 2^40 times, about 1.1
  // million million. The second table is a chain 1000 deep that grows by one entry per level, so
  // its text stays short.
  ASSERT_TRUE(Scene(root,
                    "local t = {leaf = 1} for i = 1, 40 do t = {t, t} end\n"
                    "local deep = {v = 1} local l = deep for i = 2, 1000 do l.next = {v = i} l = l.next end\n"
                    "MakeScene{ StateBox{ name = 'big', StateBlock{ {state = 'a', data = t} } },\n"
                    "  StateBox{ name = 'deep', StateBlock{ {state = 'a', data = deep} } } }"));
  Publish("big", *Box("big"));
  // The empty result of Run means that the script itself did not fail: a refused save is a nil
  // value, not a Lua error.
  ASSERT_EQ(Run(L(), "saved = scene.SaveNodeToString(big)"), "");
  EXPECT_EQ(Global(L(), "saved"), "nil");
  EXPECT_NE(LogText().find("scene.SaveNodeToString: the node's text is not made: it would be longer than"),
            std::string::npos);
  const std::string deep = controller->SaveNode(*Box("deep"), -1, false, -1).CStr();
  // The innermost table holds v = 1000, so finding it closed shows that the chain was written to
  // its end.
  EXPECT_NE(deep.find("v=1000,}"), std::string::npos) << deep.substr(0, 200);
}

// A wide state table held by every node of a row is written whole at each:
// the text of the whole tree keeps within the bound of one table's, so that
// saving a tree does not grow with the nodes times the table. The refusal
// is said on standard error once, in the log each time.
TEST_F(StateBoxTest, ATreeWhoseTablesTogetherAreTooLongMakesNoSavedText) {
  ASSERT_TRUE(Scene(root,
                    "local wide = {state = 'a'} for i = 1, 350000 do wide[i] = i end\n"
                    "local row = {name = 'row'}\n"
                    "for i = 1, 8 do row[i] = StateBox{ name = 'k' .. i, StateBlock{ wide } } end\n"
                    "MakeScene{ StateBox(row) }"));
  const std::string one = controller->SaveNode(*Box("k1"), -1, false, -1).CStr();
  // Makes sure the test tests something: one node is within the bound, yet eight nodes of more
  // than an eighth each must go beyond it. If the bound is raised, the 350000 entries above have
  // to grow with it.
  ASSERT_GT(one.size(), kMaxTableTextBytes / 8) << "one node's text is whole";
  Publish("row", *Box("row"));
  testing::internal::CaptureStderr();
  // Both saves run inside one capture, so the single line on standard error can be told from the
  // two in the log.
  ASSERT_EQ(Run(L(), "first = scene.SaveNodeToString(row) again = scene.SaveNodeToString(row)"), "");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Global(L(), "first"), "nil");
  EXPECT_EQ(Global(L(), "again"), "nil");
  EXPECT_EQ(test_support::CountOccurrences(said, "the node's text is not made"), 1) << said;
  EXPECT_EQ(test_support::CountOccurrences(LogText(), "the node's text is not made"), 2);
}

TEST_F(StateBoxTest, StatesThatSwitchToEachOtherStopWithALogLine) {
  ASSERT_TRUE(Scene(root, kTwoBlocks));
  auto box = Box("obj");
  // Switches to the opposite state from within an application, so the first switch to "open" leads
  // to "default", that one to "open" again, and so on, nested ever deeper until the limit ends it.
  box->onApply = [&box] { box->SetCurrentState(box->GetCurrentState() == "open" ? "default" : "open"); };
  box->applied.clear();
  box->SetCurrentState("open");
  // Taken away before the checks, so that the later switch to "shut" is applied once and does not
  // start another chain.
  box->onApply = nullptr;
  EXPECT_EQ(box->applied.size(), static_cast<size_t>(ILuaStateSwitcher::kMaxNestedSwitches));
  EXPECT_NE(LogText().find("State switches nest too deeply"), std::string::npos);
  // The guard is released again: a later switch applies normally.
  box->applied.clear();
  box->SetCurrentBlockState("other", "shut");
  EXPECT_EQ(box->applied, std::vector<std::string>{"other/shut"});
}

// Loads every texture asked for; names are recorded.
class RecordingLoaders : public IAssetLoaders {
 public:
  std::shared_ptr<TAsset> LoadTexture(const TString& image, const TString& mask, uint32_t flags) override {
    (void)mask;
    (void)flags;
    loaded.push_back(image.CStr());
    // A new, non-null asset for whatever name is asked, so that no load counts as failed.
    return std::make_shared<TAsset>();
  }
  std::vector<std::string> loaded;
};

TEST_F(StateBoxTest, PreloadingBlocksLoadTheImagesOfTheirStatesWhenRead) {
  RecordingLoaders loaders;
  // The loaders live on this test's stack and are handed over as a plain pointer, so they must be
  // unset again before the test ends.
  hadex->SetAssetLoaders(&loaders);
  auto context = std::make_shared<VSceneContext>();
  context->assets = hadex->GetAssetManager();
  // The context has to be in place before the scene is read, because the images are loaded during
  // the reading.
  controller->SetSceneContext(context);
  ASSERT_TRUE(Scene(root,
                    "MakeScene{ StateBox{ name = 'obj',\n"
                    "  StateBlock{ name = 'eager', preload = true, dir = 'img',\n"
                    "    {state = 'a', image = 'a.png'}, {state = '', image = 'b.png'}, {image = 'c.png'} },\n"
                    "  StateBlock{ name = 'lazy', {state = 'a', image = 'd.png'} },\n"
                    "} }"));
  std::sort(loaders.loaded.begin(), loaders.loaded.end());
  // The block's dir is put in front of the names. An entry with an empty state name is no
  // selectable state but still has its image loaded; the entry without a state field does not, and
  // neither does the block that lacks preload.
  EXPECT_EQ(loaders.loaded, (std::vector<std::string>{"img/a.png", "img/b.png"}));
  EXPECT_EQ(Box("obj")->PreloadedCount(), 2u);
  hadex->SetAssetLoaders(nullptr);
}

}  // namespace
