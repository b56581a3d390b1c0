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

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A board that cannot be read leaves the level without one; its fault is
// named once, on standard error and in the log, with its file and place,
// and RegisterLevel answers it to the scripts.
TEST_F(R3LevelTest, ABadBoardIsNamedOnceWithItsPlaceAndLeavesNoBoard) {
  const char* const expected =
      "boards/test.txt:2:1: the match-three board is refused: entry 3 has 2 fields where four "
      "numbers are needed: \"1:0\"";
  Put("assets/boards/test.txt", "10:10:30:30,0:0:0:0,\n1:0");
  Put("assets/level.xml",
      "<level><boardname>test</boardname><goal object=\"a\" amount=\"1\"/></level>");
  testing::internal::CaptureStderr();
  ASSERT_EQ(Run(lua.get(), "ok, why = r3.RegisterLevel('level.xml')"), "");
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(game->GetBoard(), nullptr);
  EXPECT_EQ(Occurrences(printed, expected), 1u) << printed;
  EXPECT_EQ(Occurrences(LogText(), expected), 1u) << LogText();
  EXPECT_EQ(Global(lua.get(), "ok"), "false");
  EXPECT_EQ(Global(lua.get(), "why"), expected);

  game->RegisterLevel("missing.xml");
  EXPECT_EQ(game->GetLevel()->GetFilename(), "missing.xml");
  EXPECT_EQ(game->GetBoard(), nullptr);
  EXPECT_TRUE(game->GetLevel()->Goals().empty());
  EXPECT_EQ(game->GetLevel()->GetError().Describe(),
            "missing.xml: the match-three level cannot be read");
  // Without a board nothing is built, but both timed updates run.
  game->InitGame({});
  EXPECT_TRUE(view->made.empty());
  EXPECT_TRUE(game->IsUpdating("removematches"));
  EXPECT_TRUE(game->IsUpdating("mousemove"));

  Put("assets/boards/test.txt", Rectangle(2, 2));
  ASSERT_EQ(Run(lua.get(), "ok, why = r3.RegisterLevel('level.xml')"), "");
  EXPECT_EQ(Global(lua.get(), "ok"), "true");
  EXPECT_EQ(Global(lua.get(), "why"), "nil");
  EXPECT_FALSE(game->GetLevel()->GetError().IsSet());
}

// A level file that is not well-formed is refused whole, at its first
// fault: the level keeps its defaults (no board, no goals), whatever part
// of the file the forgiving XML reader could have used.
TEST_F(R3LevelTest, ADamagedLevelIsRefusedAtItsFirstFault) {
  Put("assets/boards/test.txt", Rectangle(3, 3));
  const std::string head =
      "<?xml version=\"1.0\"?>\n<!-- a level -->\n<level>\n  <boardname>test</boardname>\n";
  const std::string goal = "  <goal object=\"a\" amount=\"3\"/>\n";
  const struct {
    const char* label;
    std::string text;
    const char* place;  // line:column
    const char* reason;
  } cases[] = {
      {"garbage bytes", head + "  \x8f\x02zq" + goal + "</level>", "5:3",
       "a byte that is not UTF-8 text (0x8F)"},
      {"a control byte", head + goal + "\x01</level>", "6:1", "a control character (byte 0x01)"},
      {"cut short", head + "  <goal object=\"a\" amo", "5:3", "the tag <goal> is not closed"},
      {"unclosed root", head + goal, "6:1", "the file ends before <level> is closed"},
      {"crossed tags", head + "  <time>3</gravity>" + goal + "</level>", "5:10",
       "the end tag </gravity> where </time> is expected"},
      {"a bare ampersand", head + "  <background>a & b</background>" + goal + "</level>", "5:17",
       "an '&' that begins no known entity"},
      {"an unquoted value", head + "  <goal object=a amount=\"3\"/>\n</level>", "5:16",
       "the value of the attribute object is not quoted"},
      {"an attribute twice", head + "  <goal object=\"a\" object=\"b\"/>\n</level>", "5:20",
       "the attribute object appears twice"},
      {"text after the root", head + goal + "</level>\nzz", "7:1", "text outside the root element"},
      {"a second root", head + goal + "</level><level/>", "6:9", "a second root element <level>"},
      {"no element", "<?xml version=\"1.0\"?>\n", "2:1", "the file holds no element"},
  };
  for (const auto& c : cases) {
    Put("assets/level.xml", c.text);
    EXPECT_FALSE(game->RegisterLevel("level.xml")) << c.label;
    const R3Level& level = *game->GetLevel();
    EXPECT_EQ(std::string(level.GetError().Describe().CStr()),
              std::string("level.xml:") + c.place +
                  ": the match-three level is not well-formed XML: " + c.reason)
        << c.label;
    EXPECT_EQ(level.GetBoard(), nullptr) << c.label;
    EXPECT_TRUE(level.Goals().empty()) << c.label;
  }
  // Entities, character references, comments and single quotes are fine.
  Put("assets/level.xml",
      head + "  <background>a &amp; b&#33; \xC3\xA9</background>\n" +
          "  <!-- a goal -->\n  <goal object='a' amount = \"3\" />\n</level>\n");
  EXPECT_TRUE(game->RegisterLevel("level.xml")) << game->GetLevel()->GetError().Describe().CStr();
  ASSERT_NE(game->GetBoard(), nullptr);
  EXPECT_EQ(game->GetLevel()->GetBackground(), "a & b! \xC3\xA9");
  EXPECT_EQ(game->GetLevel()->Goals().size(), 1u);
}

// A well-formed level that names no board or no goal cannot be played
// either: its pieces would have no cell or no kind.
TEST_F(R3LevelTest, ALevelWithoutBoardOrGoalsIsNamed) {
  Put("assets/boards/test.txt", Rectangle(3, 3));
  Put("assets/level.xml", "<level><goal object=\"a\" amount=\"3\"/></level>");
  EXPECT_FALSE(game->RegisterLevel("level.xml"));
  EXPECT_EQ(game->GetLevel()->GetError().Describe(),
            "level.xml: the match-three level names no board (no <boardname> element)");
  Put("assets/level.xml", "<level><boardname>test</boardname></level>");
  EXPECT_FALSE(game->RegisterLevel("level.xml"));
  EXPECT_EQ(game->GetLevel()->GetError().Describe(),
            "level.xml: the match-three level names no goal, so its pieces would have no kind");
  EXPECT_NE(game->GetBoard(), nullptr);
}

// Negative counts and times are refused and named as the other level
// faults are; zero is a value like any other.
TEST_F(R3LevelTest, NegativeAmountsAndTimesAreRefusedAndNamed) {
  Put("assets/boards/test.txt", Rectangle(3, 3));
  const std::string head = "<level><boardname>test</boardname>";
  const struct {
    const char* elements;
    const char* reason;
  } cases[] = {
      {"<goal object=\"rubies\" amount=\"-10\"/>",
       "the match-three level's amount of <goal object=\"rubies\"> is negative (-10)"},
      {"<goal object=\"a\" amount=\"3\"/><goal object=\"b\" amount=\"-2147483648\"/>",
       "the match-three level's amount of <goal object=\"b\"> is negative (-2147483648)"},
      {"<goal object=\"a\" amount=\"3\"/><time>-5</time>",
       "the match-three level's <time> is negative (-5)"},
      {"<goal object=\"a\" amount=\"3\"/><min_pieces>-1</min_pieces><time>-5</time>",
       "the match-three level's <min_pieces> is negative (-1)"},
  };
  for (const auto& c : cases) {
    Put("assets/level.xml", head + c.elements + "</level>");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(game->RegisterLevel("level.xml")) << c.elements;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("level.xml: ") + c.reason + "\n");
    EXPECT_EQ(std::string(game->GetLevel()->GetError().Describe().CStr()),
              std::string("level.xml: ") + c.reason);
    ForgetContentErrors();
  }
  Put("assets/level.xml", head + "<goal object=\"a\" amount=\"0\"/><time>0</time></level>");
  EXPECT_TRUE(game->RegisterLevel("level.xml")) << game->GetLevel()->GetError().Describe().CStr();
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
