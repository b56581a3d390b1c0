// Level files, the level table of the scripts and the package's calls.
#include "match_three_fixture.h"

namespace {

using R3LevelTest = MatchThreeTest;

TEST_F(R3LevelTest, ReadsEveryElementOfALevel) {
  Level("10:10:30:30,0:0:1:0,1:0:0:2",
        "<gravity>right</gravity><mechanic>flood</mechanic><tileback>stone</tileback>"
        "<goal object=\"red\" amount=\"3\"/><goal object=\"blue\" amount=\"4\" mastery=\"2\"/>"
        "<goal object=\"red\" amount=\"x\" mastery=\"-1\"/>"
        "<time>-1</time><wild_frequency>0.25</wild_frequency><min_pieces>-1</min_pieces>"
        "<background>bg.png</background><unknown>7</unknown>");
  const R3Level* level = game->GetLevel();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->GetBoardname(), "boards/test.txt");
  ASSERT_NE(level->GetBoard(), nullptr);
  EXPECT_EQ(level->GetBoard()->ColumnCount(), 3);
  EXPECT_EQ(level->GetGravity(), R3Gravity::kLeft);
  EXPECT_EQ(level->GetMechanic(), R3Mechanic::kFlood);
  EXPECT_TRUE(level->HasMastery());
  ASSERT_EQ(level->Goals().size(), 3u);
  EXPECT_EQ(level->Goals()[1].mastery, 2);
  EXPECT_EQ(level->Goals()[2].amount, 0);
  EXPECT_EQ(level->Goals()[2].mastery, 0);
  EXPECT_EQ(level->FindGoal("red"), 0);
  EXPECT_EQ(level->FindGoal("green"), -1);
  EXPECT_EQ(level->TilebackTextureName("tiles/"), "tiles/stone");

  // The scripts' table; "time" and "minpieces" of -1 stay -1.
  ASSERT_EQ(
      Run(lua.get(),
          "d = r3.GetLevelData()\n"
          "s = d.filename .. '|' .. d.boardname .. '|' .. d.gravity .. '|' .. d.mechanic .. '|' "
          "..\n"
          "  d.tileback .. '|' .. d.time .. '|' .. d.wildfreq .. '|' .. d.minpieces .. '|' ..\n"
          "  d.background .. '|' .. tostring(d.hasmastery) .. '|' .. table.getn(d.goals) .. '|' "
          "..\n"
          "  d.goals[2].object .. d.goals[2].needed .. d.goals[2].amount .. d.goals[2].mastery"),
      "");
  EXPECT_EQ(Global(lua.get(), "s"),
            "level.xml|boards/test.txt|3|3|stone|-1|0.25|-1|bg.png|true|3|blue442");
}

TEST_F(R3LevelTest, WildFrequencyIsLimitedToZeroToOne) {
  const struct {
    const char* element;
    float frequency;
  } cases[] = {{"<wild_frequency>-0.5</wild_frequency>", 0.0f},
               {"<wild_frequency>7</wild_frequency>", 1.0f},
               {"<wild_frequency>0.25</wild_frequency>", 0.25f},
               {"", 0.0f}};
  for (const auto& c : cases) {
    game->RegisterLevelText("inline.xml", TString("<l>") + c.element + "</l>");
    EXPECT_FLOAT_EQ(game->GetLevel()->GetWildFrequency(), c.frequency) << c.element;
  }
}

TEST_F(R3LevelTest, AMissingOrBadBoardLeavesTheLevelWithoutOneAndIsLogged) {
  Level("10:10:30:30,0:0:0:0,", "");
  EXPECT_EQ(game->GetBoard(), nullptr);
  EXPECT_NE(LogText().find("Match-three board 'boards/test.txt' is refused"), std::string::npos)
      << LogText();
  game->RegisterLevel("missing.xml");
  EXPECT_EQ(game->GetLevel()->GetFilename(), "missing.xml");
  EXPECT_EQ(game->GetBoard(), nullptr);
  EXPECT_TRUE(game->GetLevel()->Goals().empty());
  // Without a board nothing is built, but both timed updates run.
  game->InitGame({});
  EXPECT_TRUE(view->made.empty());
  EXPECT_TRUE(game->IsUpdating("removematches"));
  EXPECT_TRUE(game->IsUpdating("mousemove"));
}

TEST_F(R3LevelTest, LuaCallsWithoutALevelOrBoardNode) {
  // No level yet: GetLevelData answers no value at all.
  ASSERT_EQ(Run(lua.get(), "local function count(...) return arg.n end\n"
                           "n = count(r3.GetLevelData())\n"
                           "w = r3.IsWon()\n"
                           "p = r3.GetPieceAtPos('x')"),
            "");
  EXPECT_EQ(Global(lua.get(), "n"), "0");
  EXPECT_EQ(Global(lua.get(), "p"), "nil");
  // Without a board node InitGame starts no timed update.
  Level(Rectangle(3, 3), "<goal object=\"a\" amount=\"1\"/>");
  ASSERT_EQ(Run(lua.get(), "r3.RegisterBoard(nil); r3.InitGame({centerx = 5})"), "");
  EXPECT_FALSE(game->IsUpdating(""));
  EXPECT_TRUE(view->made.empty());
  ASSERT_EQ(Run(lua.get(), "r3.RegisterBoard(1); r3.InitGame({centerx = 100, centery = 50})\n"
                           "p = r3.GetPieceAtPos({1, 2}); q = r3.GetPieceAtPos({5, 5})"),
            "");
  EXPECT_EQ(Global(lua.get(), "p"), "a");
  EXPECT_EQ(Global(lua.get(), "q"), "nil");
  // The middle of the pieces (10, 10) lands on the centre.
  EXPECT_FLOAT_EQ(view->offset.x, 90.0f);
  EXPECT_FLOAT_EQ(view->offset.y, 40.0f);
}

}  // namespace

namespace {

std::string ReadSample(const std::string& relative) {
  std::ifstream in(std::string(ENGINE_SOURCE_DIR) + "/sample/assets/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sample game's level: an 8 x 8 board inside a ring of border tiles,
// five piece kinds, four locks and two marks.
TEST_F(R3LevelTest, TheSampleLevelReads) {
  Put("assets/boards/match3.txt", ReadSample("boards/match3.txt"));
  Put("assets/levels/match3.xml", ReadSample("levels/match3.xml"));
  game->RegisterLevel("levels/match3.xml");
  ASSERT_NE(game->GetBoard(), nullptr) << LogText();
  const R3Board& board = *game->GetBoard();
  EXPECT_EQ(board.ColumnCount(), 10);
  EXPECT_EQ(board.SumLocks(), 4);
  EXPECT_EQ(board.SumMarks(), 2);
  EXPECT_EQ(game->GetLevel()->Goals().size(), 5u);
  game->InitGame({400, 318});
  EXPECT_EQ(view->made.size(), 64u);
  EXPECT_EQ(view->frames.size(), 100u - 4u) << "the ring's corners have no present neighbour";
}

}  // namespace
