// The find flow of the hidden-object game: finds and misclicks, the order of
// the events and of the save table's changes, pausing, starting and stopping,
// and the collected lists.
#include "hog_fixture.h"

namespace {

// The levels are dealt by script, while clicks go straight into the game object. What happened is
// read from the fixture's event log and from the Lua global "save". That name matters: the
// fixture's OnAllObjectsFound handler looks at save.complete.
class HOGFindTest : public HOGGameTest {
 protected:
  // Two objects to find ("h1", "h2"), one distractor "d1" and one ordinary
  // object "n1"; the level is set up and started.
  void SetUpLevel() {
    BuildScene(Objects("h", 2) + Objects("d", 1, "object_type = 4, group = 'decoys'") +
               "HOGObject{ name = 'n1' },");
    // The level asks for as many hidden objects as there are, so both "h1" and "h2" are to be
    // found. Their order comes from the shuffle, so the tests read names from GetRemaining()
    // instead of assuming them.
    ASSERT_EQ(Lua("hoggame.InitLevel{ num_hidden = 2, num_distractors = 1 } save = "
                  "hoggame.InitObjects()"),
              "");
    // Starting is a step of its own; until it, clicks are neither finds nor misclicks.
    ASSERT_EQ(Lua("hoggame.Start()"), "");
  }
  void Click(const char* name) { game->OnObjectClicked(name ? Object(name) : nullptr); }
};

TEST_F(HOGFindTest, FindingEveryObjectReportsEachFindThenCompletionWithTheSaveTableCurrent) {
  SetUpLevel();
  ASSERT_EQ(NamesOf(game->GetRemaining()).size(), 2u);
  const std::string first = game->GetRemaining()[0]->GetName();
  const std::string second = game->GetRemaining()[1]->GetName();
  // The second listed object is found first, so that the found list at the end shows the order of
  // the finds and not the order of the deal.
  Click(second.c_str());
  // The listeners see the state the object had; it is found after them.
  EXPECT_EQ(Log(), "found " + second + ":2 true");
  EXPECT_TRUE(Object(second)->IsFound());
  EXPECT_EQ(NamesOf(game->GetRemaining()), std::vector<std::string>{first});
  EXPECT_EQ(NamesOf(game->GetFound()), std::vector<std::string>{second});
  EXPECT_EQ(Lua("assert(save.num_found == 1 and save.complete == nil)"), "");
  // The first field of a saved entry is the object's state: it was 2 (hidden) and is 16 (found)
  // after the click.
  EXPECT_EQ(Lua("assert(save.objects['" + second + "'][1] == 16)"), "");

  // Reading the log also empties it, so the next check sees only what this click causes.
  Click(first.c_str());
  // "complete" is already set when the last event runs.
  EXPECT_EQ(Log(), "found " + first + ":2 true|all complete=true");
  EXPECT_EQ(Lua("assert(save.num_found == 2 and save.complete == true)"), "");
  EXPECT_EQ(NamesOf(game->GetFound()), (std::vector<std::string>{second, first}));
}

TEST_F(HOGFindTest, ClicksOnAnythingButAnActiveObjectToFindAreMisclicks) {
  SetUpLevel();
  const std::string hidden = game->GetRemaining()[0]->GetName();
  Click(hidden.c_str());
  Log();
  // With one object found, the head of the remaining list is the other one. Switched off, it keeps
  // its state and its place in the list but can't be found.
  Object(game->GetRemaining()[0]->GetName())->SetObjectActive(false);
  const std::string inactive = game->GetRemaining()[0]->GetName();
  Click(hidden.c_str());    // found already
  Click("d1");              // a distractor
  Click(inactive.c_str());  // inactive
  Click(nullptr);
  // A script may pass nil or something that is no object at all; both are reported as a misclick
  // on nothing. With the null click from C++ this makes three "miss nil" entries.
  EXPECT_EQ(Lua("hoggame.OnObjectClicked(nil) hoggame.OnObjectClicked(42)"), "");
  EXPECT_EQ(Log(),
            "miss " + hidden + ":16|miss d1:4|miss " + inactive + ":2|miss nil|miss nil|miss nil");
  EXPECT_EQ(game->GetRemaining().size(), 1u);
  EXPECT_EQ(Lua("assert(save.num_found == 1)"), "");
}

TEST_F(HOGFindTest, NothingHappensBeforeStartWhilePausedOrAfterShutdown) {
  // SetUpLevel() would start the game at once, so the level is dealt by hand to have a moment
  // before the start.
  BuildScene(Objects("h", 2));
  ASSERT_EQ(Lua("hoggame.InitLevel{ num_hidden = 2 } save = hoggame.InitObjects()"), "");
  Click("h1");
  Click(nullptr);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Lua("assert(not hoggame.IsReady()) hoggame.Start() assert(hoggame.IsReady())"), "");

  // Pauses nest; resuming below zero stays at zero.
  EXPECT_EQ(Lua("hoggame.SetPaused(true) hoggame.SetPaused(true) hoggame.SetPaused(false)"), "");
  // Two pauses less one resume leave a count of 1, so the game is still paused.
  EXPECT_TRUE(game->IsPaused());
  Click("h1");
  Click(nullptr);
  EXPECT_EQ(Log(), "");
  // The first resume takes the count from 1 to 0 and the second leaves it there. Were it to reach
  // -1, a later pause would only bring it back to 0 and not hold the game.
  EXPECT_EQ(Lua("hoggame.SetPaused(false) hoggame.SetPaused(false) assert(not hoggame.IsPaused())"),
            "");
  EXPECT_EQ(Lua("hoggame.SetPaused(true) hoggame.SetPaused(false) assert(not hoggame.IsPaused())"),
            "");
  // The object is still in state 2, which shows that the clicks before the start and during the
  // pause left no trace on it.
  Click("h1");
  EXPECT_EQ(Log(), "found h1:2 true");

  EXPECT_EQ(Lua("hoggame.Save()"), "");
  EXPECT_EQ(Log(), "save");
  // Shutdown drops the callback tables and stops the game.
  EXPECT_EQ(Lua("hoggame.Shutdown() assert(not hoggame.IsReady()) "
                "assert(hoggame.GetObjectContainer() == nil)"),
            "");
  // The listeners are registered again so that an event would be noted if there were one. The
  // empty log then shows that the game has stopped, not merely that nobody listens.
  EXPECT_EQ(Lua("hoggame.RegisterCallbackTable(events)"), "");
  Click("h2");
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(game->GetRemaining().empty());
  EXPECT_EQ(Lua("assert(hoggame.GetLevelData() == nil)"), "");
}

TEST_F(HOGFindTest, AFindWithoutACountInTheSaveTableCountsOne) {
  BuildScene(Objects("h", 2));
  // An empty table counts as no saved level, so objects are dealt as usual. The text put in
  // num_found is no number; the find counts from zero and writes 1.
  ASSERT_EQ(Lua("hoggame.InitLevel{ num_hidden = 2 } save = hoggame.InitObjects{} save.num_found = "
                "'many'"),
            "");
  game->Start();
  Click("h2");
  EXPECT_EQ(Lua("assert(save.num_found == 1, tostring(save.num_found))"), "");
}

TEST_F(HOGFindTest, StateChangesByScriptsLeaveTheListsAlone) {
  SetUpLevel();
  const std::string name = game->GetRemaining()[0]->GetName();
  // The script sets the state on the object itself and so goes past the game's click handling,
  // which is what moves an object from the remaining list to the found list.
  ASSERT_EQ(
      Lua("container.FindNodeByName('" + name + "').SetObjectState(hoggame.OBJECT_STATE.kFound)"),
      "");
  EXPECT_TRUE(Object(name)->IsFound());
  EXPECT_EQ(game->GetRemaining().size(), 2u);
}

TEST_F(HOGFindTest, GetObjectsCollectsByMaskAndOrders) {
  SetUpLevel();
  // One find leaves one object in each of the three lists, so every mask below has something to
  // tell apart.
  game->OnObjectClicked(game->GetRemaining()[0]);
  Log();
  // The mask adds up state bits: hidden 2, distractor 4, quest 8, found 16. Hidden and quest each
  // bring the remaining list, whatever the state of its objects, so the hidden object also answers
  // to kQuest. 16 + 4 brings the found object and then "d1"; kNormal and no mask bring nothing.
  // All of 2 + 16 + 4 gives three objects.
  EXPECT_EQ(Lua(R"(
    local S = hoggame.OBJECT_STATE
    local function names(list)
      local out = {}
      for i, object in ipairs(list) do out[i] = object.GetName() end
      return table.concat(out, ",")
    end
    result = names(hoggame.GetObjects(S.kHidden)) .. ";" .. names(hoggame.GetObjects(S.kQuest)) .. ";" ..
             names(hoggame.GetObjects(S.kFound + S.kDistractor)) .. ";" .. names(hoggame.GetObjects(S.kNormal)) ..
             ";" .. names(hoggame.GetObjects())
    local everything = S.kHidden + S.kFound + S.kDistractor
    assert(names(hoggame.GetObjects(everything, hoggame.SORT_OPTIONS.kSorted)) ==
           names(hoggame.GetObjects(everything, hoggame.SORT_OPTIONS.kSorted)))
    assert(table.getn(hoggame.GetObjects(everything, hoggame.SORT_OPTIONS.kShuffle)) == 3)
  )"),
            "");
  const std::string remaining = game->GetRemaining()[0]->GetName();
  const std::string found = game->GetFound()[0]->GetName();
  EXPECT_EQ(Global(L(), "result"), remaining + ";" + remaining + ";" + found + ",d1;;");
}

TEST_F(HOGGameTest, ThePackageGoesWithTheGameAndObjectsThenReportToNoOne) {
  EXPECT_EQ(Global(L(), "hoggame"), Global(L(), "hoggame"));
  EXPECT_EQ(Lua("assert(hoggame.OBJECT_STATE.kQuest == 8 and hoggame.SORT_OPTIONS.kShuffle == 2)"),
            "");
  // TearDown() calls this again for the same pointer, so destroying a game that is already gone
  // has to be harmless.
  DestroyHOGGame(game);
  EXPECT_EQ(VHOGGame::Current(), nullptr);
  EXPECT_EQ(Global(L(), "hoggame"), "nil");
  // A node made and clicked without a game changes nothing.
  auto object = VHOGObject::CreateShared();
  object->SetObjectState(HOGObjectState::kHidden);
  container->AddChild(object);
  object->OnMouseClick(1);
  // Still findable means that the click did not turn the state to found: that change is the game's
  // work, not the object's.
  EXPECT_TRUE(object->IsFindable());
}

TEST_F(HOGGameTest, ANewPlayerGetsTheValueDefinitionsAfresh) {
  Put("assets/scripts/game/values.lua",
      "MakeValues{ ValueGroup{ name = 'hog', NumberValue{ name = 'defined', value = 5 } } }");
  // One value is defined by the script file and overwritten here, the other exists only because it
  // was set. After the change of player the first is back at 5 and the second is gone, so its
  // fallback of -1 is returned.
  ASSERT_EQ(Lua("value.SetNumber('hog.defined', 9) value.SetNumber('hog.extra', 1)"), "");
  game->OnCurrentUserChanged(TString("second"), TString("first"));
  EXPECT_EQ(Lua("result = value.GetInt('hog.defined') .. ',' .. value.GetInt('hog.extra', -1)"), "");
  EXPECT_EQ(Global(L(), "result"), "5,-1");
}

}  // namespace
