// Level set-up: which objects a new level hides, makes distractors or
// leaves out, what the save table and the usage table hold after it, the
// restoration of a saved level, and the failures of the set-up methods.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "core/platform/log/content_error.h"
#include "framework/core/binding/string_hash.h"
#include "framework/core/values/value_manager.h"
#include "hog_fixture.h"

namespace {

using Names = std::vector<std::string>;

// The results are read from the container's children as well as from the game's lists, since an
// object that was left out of the level is in none of those lists.
class HOGSetupTest : public HOGGameTest {
 protected:
  // The names of the container's objects in a state, in child order.
  Names InState(HOGObjectState state) const {
    Names names;
    // Children that are not hidden-object nodes fail the cast and are passed over.
    for (const auto& child : container->GetChildren())
      if (auto object = VHOGObject::CastFrom(child); object && object->GetObjectState() == state)
        names.push_back(object->GetName());
    return names;
  }
  // Takes children of every type, in child order like InState(), so the two results can be
  // compared directly.
  Names Invisible() const {
    Names names;
    for (const auto& child : container->GetChildren())
      if (!child->IsVisible()) names.push_back(child->GetName());
    return names;
  }
  // The saved entry of a name as "state,order", "" when there is none.
  std::string Entry(const std::string& name) {
    // An entry holds the state and then the place in the list, so "2,1" is a hidden object listed
    // first. The text travels through the Lua global "entry".
    EXPECT_EQ(
        Lua("local e = save.objects['" + name + "'] entry = e and (e[1] .. ',' .. e[2]) or ''"),
        "");
    return Global(L(), "entry");
  }
  // The order the game's shuffle gives `count` items after the seed.
  static std::vector<size_t> ShuffledOrder(uint32_t seed, size_t count) {
    // This reseeds the generator that the game draws from and uses up draws, so a test has to seed
    // again before its own InitObjects call.
    lua::lib::CrtSeed(seed);
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = i;
    // Each item from the second on changes places with one at or before it, at one draw per item:
    // ten items take nine draws. For two items an even draw gives index 0 and swaps them, an odd
    // one gives index 1 and leaves them. The number and order of draws must match the game's
    // shuffle, or the expected names are wrong.
    for (size_t i = 1; i < count; ++i) std::swap(order[i], order[lua::lib::CrtRand() % (i + 1)]);
    return order;
  }
};

TEST_F(HOGSetupTest, TheShuffledPoolGivesTheHiddenObjectsInOrderAndTheRestLeaveThePlay) {
  BuildScene(Objects("o", 10));
  const std::vector<size_t> order = ShuffledOrder(99, 10);
  // Puts the generator back to where ShuffledOrder() began, so that the game makes the same draws.
  lua::lib::CrtSeed(99);
  ASSERT_EQ(
      Lua("hoggame.InitLevel{ num_hidden = 3, num_distractors = 0 } save = hoggame.InitObjects()"),
      "");
  Names expected;
  // The order counts from 0 and the names from 1, so index 4 stands for "o5".
  for (size_t i = 0; i < 3; ++i) expected.push_back("o" + std::to_string(order[i] + 1));
  EXPECT_EQ(NamesOf(game->GetRemaining()), expected);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Entry(expected[i]), "2," + std::to_string(i + 1));
  EXPECT_EQ(InState(HOGObjectState::kNormal).size(), 7u);
  // With no distractors asked for, the seven objects not picked become normal and are also made
  // invisible, so that the player can't see them.
  EXPECT_EQ(Invisible().size(), 7u);
  EXPECT_TRUE(game->GetDistractors().empty());
  // The count of finds and the completion mark are absent, not zero or false, until the first find
  // and the last one write them.
  EXPECT_EQ(Lua("assert(save.num_hidden == 3 and save.num_found == nil and save.complete == nil)"),
            "");
  EXPECT_EQ(Entry(InState(HOGObjectState::kNormal)[0]), "");
}

TEST_F(HOGSetupTest, AnyDistractorCountMakesEveryOtherCandidateADistractor) {
  // The number works as a switch: 1 and 50 both turn all seven objects that were not picked into
  // distractors.
  for (const char* distractors : {"1", "50"}) {
    SCOPED_TRACE(distractors);
    // Shutdown lets go of the container, and InitScene fails without one, so it is set again
    // before each new scene.
    ASSERT_EQ(Lua("hoggame.Shutdown() hoggame.SetObjectContainer(container)"), "");
    BuildScene(Objects("o", 10));
    ASSERT_EQ(Lua(std::string("hoggame.InitLevel{ num_hidden = 3, num_distractors = ") +
                  distractors + " } save = hoggame.InitObjects()"),
              "");
    EXPECT_EQ(game->GetRemaining().size(), 3u);
    EXPECT_EQ(game->GetDistractors().size(), 7u);
    EXPECT_TRUE(Invisible().empty());
    // A distractor records how many objects were listed when it was chosen.
    for (const auto& distractor : game->GetDistractors()) {
      const std::string entry = Entry(distractor->GetName());
      EXPECT_EQ(entry.substr(0, 2), "4,") << entry;
    }
    // By the time the last distractor is chosen all three hidden objects are listed, hence 3. The
    // number of an earlier one depends on the shuffle, so the loop above checks only the state.
    EXPECT_EQ(Entry(game->GetDistractors().back()->GetName()), "4,3");
  }
}

TEST_F(HOGSetupTest, GroupsHideTheirCountAndUnnamedGroupsOnlyDistract) {
  BuildScene(Objects("cup", 3, "object_type = 2, group = 'cups'") +
             Objects("key", 2, "object_type = 2, group = 'keys'") +
             Objects("pen", 2, "object_type = 2, group = 'pens'") + Objects("o", 2));
  // "num_hidden" counts ungrouped objects only, and the groups add their own counts: 1 cup + 0
  // keys + 2 others = 3. The entry with a number for its key and the one with text for its count
  // are ignored.
  ASSERT_EQ(
      Lua("hoggame.InitLevel{ groups = { cups = 1, keys = 0, [1] = 5, bad = 'x' }, num_hidden = 2,"
          " num_distractors = 1 } save = hoggame.InitObjects()"),
      "");
  Names hidden = InState(HOGObjectState::kHidden);
  // One cup and the two ungrouped objects; the pens, in no "groups" entry,
  // can only be distractors.
  EXPECT_EQ(hidden.size(), 3u);
  // Which cup is picked depends on the shuffle, so it is known only by its prefix.
  EXPECT_EQ(std::count_if(hidden.begin(), hidden.end(),
                          [](const std::string& n) { return n.rfind("cup", 0) == 0; }),
            1);
  EXPECT_EQ(InState(HOGObjectState::kDistractor), (Names{"pen1", "pen2"}));
  Names normal = InState(HOGObjectState::kNormal);
  EXPECT_EQ(normal.size(), 4u);  // two cups and both keys
  EXPECT_EQ(Invisible(), normal);
  // The save table holds the total that was dealt, 3, and not the 2 of the level table.
  EXPECT_EQ(Lua("assert(save.num_hidden == 3)"), "");
}

// A level table under which nothing is to be found (its groups written as
// a list, a group name no object has) is said once, as a warning, at the
// script's line; a level with something to find, and a saved level played
// to its end, are not.
TEST_F(HOGSetupTest, ALevelWithNothingToFindIsSaidOnceAtTheScriptsLine) {
  const std::string warning =
      "scenes/room.lua:2: warning: the hidden-object level has no object to find";
  const struct {
    const char* label;
    const char* level;
    int said;
  } cases[] = {
      {"groups as a list", "groups = { { name = 'fruit', count = 1 } }, num_distractors = 1", 1},
      {"a group no object has", "groups = { fruits = 1 }", 1},
      {"a group counted by name", "groups = { fruit = 1 }", 0},
      {"objects of no group", "num_hidden = 1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A warning is said once per place, and all the cases share one file and line. Without
    // forgetting, the second case would stay silent because of the first.
    ForgetContentErrors();
    ASSERT_EQ(Lua("hoggame.Shutdown() hoggame.SetObjectContainer(container)"), "");
    BuildScene(Objects("apple", 2, "object_type = 2, group = 'fruit'") + Objects("key", 2));
    testing::internal::CaptureStderr();
    // The same chunk runs twice to show that the repeat prints nothing more.
    for (int run = 0; run < 2; ++run)
      ASSERT_EQ(Lua(std::string("assert(loadstring(\"hoggame.InitLevel{ ") + c.level +
                    " }\\nsave = hoggame.InitObjects()\", '@scenes/room.lua'))()"),
                "");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(printed, warning), c.said) << printed;
    // The flag tells about the deal itself, so it is still set after the second run, which printed
    // no warning.
    EXPECT_EQ(game->DealtNothingToFind(), c.said == 1);
  }
  // A saved level whose objects were all found comes back with nothing
  // left to find, as it should.
  ASSERT_EQ(Lua("hoggame.Shutdown() hoggame.SetObjectContainer(container)"), "");
  BuildScene(Objects("key", 1));
  ASSERT_EQ(Lua("hoggame.InitLevel{ num_hidden = 1 } save = hoggame.InitObjects()"), "");
  game->Start();
  game->OnObjectClicked(game->GetRemaining()[0]);
  // The table is kept under a second name and given to InitObjects after the restart, as a game
  // would do with a stored level.
  ASSERT_EQ(Lua("saved = save hoggame.Shutdown() hoggame.SetObjectContainer(container)"), "");
  BuildScene(Objects("key", 1));
  ASSERT_EQ(Lua("hoggame.InitLevel{ num_hidden = 1 } hoggame.InitObjects(saved)"), "");
  EXPECT_TRUE(game->GetRemaining().empty());
  EXPECT_FALSE(game->DealtNothingToFind());
}

TEST_F(HOGSetupTest, GroupsWhoseNamesShareAHashKeepTheirOwnObjects) {
  std::unordered_map<uint32_t, std::string> seen;
  std::string first, second;
  // Looks for two names with the same hash by trying group0, group1 and so on. If the hash spreads
  // its 32 bits evenly, a pair is likely after some 77,000 names.
  for (int i = 0; second.empty(); ++i) {
    const std::string name = "group" + std::to_string(i);
    // emplace() keeps the entry already there, so on a repeat the iterator gives the earlier name
    // with this hash.
    const auto [it, made] = seen.emplace(StringHash(TString(name.c_str())), name);
    if (!made) first = it->second, second = name;
  }
  BuildScene(Objects("a", 2, "object_type = 2, group = '" + first + "'") +
             Objects("b", 2, "object_type = 2, group = '" + second + "'"));
  // The counts differ on purpose. Were groups told apart by hash alone, the four objects would
  // fall into one group, and two of "a" with one of "b" would not be assured.
  ASSERT_EQ(Lua("hoggame.InitLevel{ groups = { " + first + " = 2, " + second +
                " = 1 } } save = hoggame.InitObjects()"),
            "");
  Names hidden = InState(HOGObjectState::kHidden);
  std::sort(hidden.begin(), hidden.end());
  ASSERT_EQ(hidden.size(), 3u);
  EXPECT_EQ(hidden[0], "a1");
  EXPECT_EQ(hidden[1], "a2");
  // The "b" object not picked leaves the play, as the level asks for no distractors.
  EXPECT_EQ(InState(HOGObjectState::kNormal).size(), 1u);
}

TEST_F(HOGSetupTest, QuestObjectsComeInTheirListedOrderAndUnlistedOnesLeave) {
  BuildScene(Objects("q", 3, "object_type = 8") + Objects("o", 3));
  // The middle name belongs to no object. It is skipped and takes no place in the list, so "q1" is
  // second and not third.
  ASSERT_EQ(Lua("hoggame.InitLevel{ quest = { 'q3', 'nothing', 'q1' }, num_hidden = 1 } save = "
                "hoggame.InitObjects()"),
            "");
  ASSERT_EQ(game->GetRemaining().size(), 3u);
  EXPECT_EQ(NamesOf(game->GetRemaining())[0], "q3");
  EXPECT_EQ(NamesOf(game->GetRemaining())[1], "q1");
  EXPECT_EQ(Entry("q3"), "8,1");
  EXPECT_EQ(Entry("q1"), "8,2");
  // The object type alone does not bring a quest object into the level; its name has to be in the
  // "quest" list too.
  EXPECT_EQ(Object("q2")->GetObjectState(), HOGObjectState::kNormal);
  EXPECT_FALSE(Object("q2")->IsVisible());
  // Quest objects count as well: two of them and one hidden object make 3.
  EXPECT_EQ(Lua("assert(save.num_hidden == 3)"), "");
}

TEST_F(HOGSetupTest, UsageCountsDeferObjectsToLaterPassesAndHugeCountsCostNothing) {
  BuildScene(Objects("o", 4));
  const std::vector<size_t> order = ShuffledOrder(5, 4);
  lua::lib::CrtSeed(5);
  // A usage count is the number of passes an object has to sit out. The table is changed in place
  // and handed back as the second result.
  ASSERT_EQ(Lua("hoggame.InitLevel{ num_hidden = 2 } usage = { o1 = 1, o2 = 1, o3 = 1, o4 = 1 }"
                " save, back = hoggame.InitObjects(nil, usage) assert(back == usage)"),
            "");
  // No object can be hidden in the first pass; the second takes the
  // first two of the shuffled pool.
  const Names expected{"o" + std::to_string(order[0] + 1), "o" + std::to_string(order[1] + 1)};
  EXPECT_EQ(NamesOf(game->GetRemaining()), expected);
  // Being hidden raises an object's count by one, from 1 to 2.
  EXPECT_EQ(Lua("assert(usage['" + expected[0] + "'] == 2 and usage['" + expected[1] + "'] == 2)"),
            "");

  ASSERT_EQ(Lua("hoggame.Shutdown() hoggame.SetObjectContainer(container)"), "");
  BuildScene(Objects("p", 3));
  // Stepping through the passes one at a time would take a billion rounds to reach "p1", so passes
  // that can't pick anything must not be walked. The negative count is taken as 0: "p3" comes
  // first and ends at 1, not at -3.
  ASSERT_EQ(Lua("hoggame.InitLevel{ num_hidden = 3 } usage = { p1 = 1e9, p2 = 2e9, p3 = -4 }"
                " save = hoggame.InitObjects(nil, usage)"),
            "");
  EXPECT_EQ(NamesOf(game->GetRemaining())[0], "p3");
  EXPECT_EQ(game->GetRemaining().size(), 3u);
  EXPECT_EQ(Lua("assert(usage.p3 == 1)"), "");
}

TEST_F(HOGSetupTest, TheCheatHidesEverythingButCountsOnlyThePicks) {
  // The cheat is set before InitObjects, since it changes what the deal puts in the list.
  hadex->GetValueManager()->SetBool(TString(VHOGGame::kAllHiddenCheat), true, false);
  BuildScene(Objects("o", 5) + Objects("d", 2, "object_type = 4, group = 'decoys'"));
  ASSERT_EQ(
      Lua("hoggame.InitLevel{ num_hidden = 2, num_distractors = 0 } save = hoggame.InitObjects()"),
      "");
  // All 5 + 2 objects are to be found, even the two whose own type is distractor, while the saved
  // total remains the 2 that the level asked for.
  EXPECT_EQ(game->GetRemaining().size(), 7u);
  EXPECT_TRUE(game->GetDistractors().empty());
  EXPECT_TRUE(Invisible().empty());
  EXPECT_EQ(Lua("assert(save.num_hidden == 2)"), "");
}

TEST_F(HOGSetupTest, ASavedLevelComesBackWithoutDrawingAndWithItsFindsGone) {
  BuildScene(Objects("q", 1, "object_type = 8") + Objects("o", 6));
  // This deals the quest object and two of the six others; the remaining four become distractors.
  // So all seven objects are in play, and after the restoration none should be normal.
  ASSERT_EQ(Lua("hoggame.InitLevel{ quest = { 'q1' }, num_hidden = 2, num_distractors = 1 }"
                " save = hoggame.InitObjects()"),
            "");
  game->Start();
  // The quest object is listed first, so index 1 is an ordinary hidden object.
  const std::string foundName = game->GetRemaining()[1]->GetName();
  game->OnObjectClicked(game->GetRemaining()[1]);
  // The names are copied out because the scene is built anew below, with new objects under the
  // same names.
  const Names remaining = NamesOf(game->GetRemaining());
  const Names distractors = NamesOf(game->GetDistractors());

  // A new run: the same scene again, the saved table given back, a fresh
  // generator whose next draw shows that nothing was drawn.
  ASSERT_EQ(Lua("saved = save hoggame.Shutdown() hoggame.SetObjectContainer(container)"), "");
  BuildScene(Objects("q", 1, "object_type = 8") + Objects("o", 6));
  lua::lib::CrtSeed(1234);
  // Notes the first number after this seed and seeds again. If the next draw after InitObjects is
  // that same number, the restoration drew nothing.
  const int firstDraw = lua::lib::CrtRand();
  lua::lib::CrtSeed(1234);
  // The level now asks for six objects where the saved one was dealt with two. The saved table has
  // to win: its total stays 3 and does not become 7.
  ASSERT_EQ(
      Lua("hoggame.InitLevel{ quest = { 'q1' }, num_hidden = 6 } save = hoggame.InitObjects(saved)"
          " assert(save == saved)"),
      "");
  EXPECT_EQ(lua::lib::CrtRand(), firstDraw);
  Names restored = NamesOf(game->GetRemaining()),
        restoredDistractors = NamesOf(game->GetDistractors());
  Names sortedRemaining = remaining;
  // Only the members of the lists are compared here, so both sides are sorted; the saved place in
  // the list is checked on one object further down.
  std::sort(restored.begin(), restored.end());
  std::sort(sortedRemaining.begin(), sortedRemaining.end());
  std::sort(restoredDistractors.begin(), restoredDistractors.end());
  Names sortedDistractors = distractors;
  std::sort(sortedDistractors.begin(), sortedDistractors.end());
  EXPECT_EQ(restored, sortedRemaining);
  EXPECT_EQ(restoredDistractors, sortedDistractors);
  EXPECT_EQ(NamesOf(game->GetFound()), Names{foundName});
  EXPECT_FALSE(Object(foundName)->IsVisible());
  EXPECT_EQ(Object(remaining[0])->GetListOrder(), 1);
  EXPECT_EQ(Lua("assert(save.num_found == 1 and save.num_hidden == 3 and save.complete == nil)"),
            "");
  // Everything the save table does not list leaves the play.
  EXPECT_EQ(InState(HOGObjectState::kNormal).size(),
            7u - remaining.size() - distractors.size() - 1);
}

TEST_F(HOGSetupTest, ASavedEntryWithoutAStateGivesADistractorOfState0) {
  BuildScene(Objects("o", 2));
  // "o1" has an entry without fields, which reads as state 0 and lands among the distractors. The
  // entry of "o2" is no table and counts as none, so the object leaves the play. The numeric key
  // names no object.
  ASSERT_EQ(Lua("hoggame.InitLevel{} save = hoggame.InitObjects{ objects = { o1 = {}, o2 = 5, [3] "
                "= { 2, 1 } } }"),
            "");
  EXPECT_EQ(NamesOf(game->GetDistractors()), Names{"o1"});
  EXPECT_EQ(HOGStateBits(Object("o1")->GetObjectState()), 0);
  EXPECT_FALSE(Object("o2")->IsVisible());
}

TEST_F(HOGSetupTest, ANewLevelWithoutShutdownBringsNothingOfTheOldOneBack) {
  BuildScene(Objects("old", 4) + Objects("g", 2, "object_type = 2, group = 'grp'"));
  ASSERT_EQ(
      Lua("hoggame.InitLevel{ num_hidden = 1, num_distractors = 1 } save = hoggame.InitObjects()"),
      "");
  ASSERT_FALSE(game->GetDistractors().empty());
  // There is no Shutdown before this scene, so the set-up itself has to empty the lists of the
  // level before.
  BuildScene(Objects("new", 3));
  ASSERT_EQ(
      Lua("hoggame.InitLevel{ num_hidden = 1, num_distractors = 1 } save = hoggame.InitObjects()"),
      "");
  for (const auto& list : {game->GetRemaining(), game->GetDistractors(), game->GetFound()})
    for (const auto& object : list)
      EXPECT_EQ(object->GetName().rfind("new", 0), 0u) << object->GetName();
  // One hidden object and two distractors: all three new objects and none of the six old ones.
  EXPECT_EQ(game->GetRemaining().size() + game->GetDistractors().size(), 3u);
}

TEST_F(HOGSetupTest, BadArgumentsAndBadLevelsFailAsTheScriptsExpect) {
  EXPECT_EQ(Lua("hoggame.InitLevel(5)"), "Bad Argument to InitLevelData. Expected 'table'");
  // The call that failed above must leave no level data behind, or this one would go ahead. Only a
  // part of the message is compared, as other text may stand around it.
  EXPECT_NE(Lua("hoggame.InitObjects()")
                .find("Error initializing HOG: 'InitObjects' called without setting level data."),
            std::string::npos);
  EXPECT_EQ(Lua("assert(hoggame.GetLevelData() == nil)"), "");
  EXPECT_NE(Lua("hoggame.InitScene('x')").find("Bad Argument to InitScene. Expected 'table'"),
            std::string::npos);
  // Passing nil is allowed and takes the container away, which sets up the failure checked next.
  EXPECT_EQ(Lua("hoggame.SetObjectContainer(nil)"), "");
  EXPECT_NE(Lua("hoggame.InitScene{}").find("InitScene called when no object container was set."),
            std::string::npos);
  // Malformed level data is read as far as it makes sense.
  ASSERT_EQ(Lua("hoggame.SetObjectContainer(container)"), "");
  BuildScene(Objects("o", 3));
  // Each value of the wrong type is treated as if it were absent, so nothing is hidden. The same
  // goes for the saved and usage arguments: 7 is no table, and a fresh save table is made.
  EXPECT_EQ(Lua("hoggame.InitLevel{ quest = 5, groups = 'all', num_hidden = 'many', "
                "num_distractors = {} }"
                " save = hoggame.InitObjects(7, 'usage') assert(type(save.objects) == 'table')"),
            "");
  EXPECT_TRUE(game->GetRemaining().empty());
  // Asking for 50 objects when the scene has three is no error.
  EXPECT_EQ(Lua("hoggame.InitLevel{ num_hidden = 50 } save = hoggame.InitObjects()"), "");
}

}  // namespace
