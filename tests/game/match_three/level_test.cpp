// Level files, the level table of the scripts and the package's calls.
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "match_three_fixture.h"
#include "support/largest_allocation.h"
#include "support/zxml_block_builder.h"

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

  // The scripts' table; "time" and "minpieces" are their 32 bits read as
  // unsigned: -1 is 4294967295, a level without a limit.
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
            "level.xml|boards/test.txt|3|3|stone|4294967295|0.25|4294967295|bg.png|true|3|blue442");
}

// A level whose every element is repeated reads each as the last says,
// its goals one each, and its board once: each <boardname> names the board
// in place of the one before, and a board read again for each (a level of
// thousands, a board of megabytes) held the game for minutes. The repeat
// of the board is said at the last. Empty elements read as their defaults.
TEST_F(R3LevelTest, ALevelWhoseEveryElementIsRepeatedReadsTheLastAndItsBoardOnce) {
  Put("assets/boards/test.txt", Rectangle(3, 2));
  Put("assets/boards/other.txt", Rectangle(2, 2));
  std::string elements;
  for (int i = 0; i < 50; ++i)
    elements += "<boardname>other</boardname><gravity>up</gravity><mechanic>swap</mechanic>"
                "<tileback>a</tileback><goal object=\"g\" amount=\"1\"/><time>5</time>"
                "<wild_frequency>0.5</wild_frequency><min_pieces>2</min_pieces>"
                "<background>a.png</background>";
  elements += "<boardname/><gravity/><mechanic/><tileback/><time/><wild_frequency/>"
              "<min_pieces/><background/>\n"
              "<boardname>test</boardname><gravity>left</gravity><mechanic>flood</mechanic>"
              "<tileback>b</tileback><time>7</time><wild_frequency>0.25</wild_frequency>"
              "<min_pieces>3</min_pieces><background>b.png</background>";
  Put("assets/level.xml", "<level>" + elements + "</level>");
  // The board files' opens, as the system sees them (their closes
  // watched too, so that no two opens in a row are told as one).
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, (mRoot + "/assets/boards").c_str(), IN_OPEN | IN_CLOSE), 0);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(game->RegisterLevel("level.xml"));
  const std::string said = testing::internal::GetCapturedStderr();
  std::map<std::string, int> opens;
  alignas(inotify_event) char events[4096];
  for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && (event->mask & IN_OPEN) != 0) ++opens[event->name];
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  close(watch);
  EXPECT_EQ(opens, (std::map<std::string, int>{{"test.txt", 1}}));
  EXPECT_EQ(said,
            "level.xml:2:1: warning: the match-three level names its board 52 times; the last, "
            "here, is the one played\n");
  const R3Level* level = game->GetLevel();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->GetBoard(), nullptr);
  EXPECT_EQ(level->GetBoard()->ColumnCount(), 3);
  EXPECT_EQ(level->GetGravity(), R3Gravity::kRight);
  EXPECT_EQ(level->GetMechanic(), R3Mechanic::kFlood);
  EXPECT_EQ(level->TilebackTextureName("tiles/"), "tiles/b");
  EXPECT_EQ(level->GetTime(), 7);
  EXPECT_EQ(level->GetWildFrequency(), 0.25f);
  EXPECT_EQ(level->GetMinimumPieces(), 3);
  EXPECT_EQ(level->GetBackground(), "b.png");
  EXPECT_EQ(level->Goals().size(), 50u);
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

// A board whose header cannot be read leaves the level without one: the
// fault is named once, on standard error and in the log, with its file and
// place, and answered to the scripts; marks and locks a byte keeps as
// negative are played. Fields are read as integers are (blanks skipped, the leading
// number, 0 without one); an entry of another number of fields ends the
// list, the cells before it played; an entry outside the board is left
// out: each named once as a warning. So is an empty last entry (a trailing
// comma, as a file cut just after a comma leaves): it ends the list, the
// cells before it played. Blanks after the last entry are nobody's fault.
TEST_F(R3LevelTest, ABadBoardIsNamedOnceWithItsPlace) {
  const struct {
    const char* label;
    const char* board;
    bool playable;
    int columns;  // 0: no board
    int present;
    const char* said;
  } cases[] = {
      {"a bad header", "10:10:30,0:0:0:0", false, 0, 0,
       "boards/test.txt:1:1: the match-three board is refused: the header has 3 fields where "
       "four numbers are needed: \"10:10:30\""},
      {"an entry of two fields", "10:10:30:30,0:0:0:0,\n1:0,1:1:0:0", true, 3, 1,
       "boards/test.txt:2:1: warning: entry 3 has 2 fields where four numbers are needed: "
       "\"1:0\"; the board's list ends there"},
      {"an empty entry inside", "10:10:30:30,0:0:1:0,,1:1:0:0", true, 3, 1,
       "boards/test.txt:1:21: warning: entry 3 is empty; the board's list ends there"},
      {"letters in a field", "10:10:50:50,3:3:a:0", true, 5, 1,
       "boards/test.txt:1:17: warning: field 3 of entry 2, \"a\", is not an integer; it is read "
       "as 0"},
      {"a decimal point in a field", "10:10:50:50,3:3:1.0:0", true, 5, 1,
       "boards/test.txt:1:17: warning: field 3 of entry 2, \"1.0\", is not an integer; it is "
       "read as 1"},
      {"a semicolon after the last field", "10:10:30:30,0:0:1:0;", true, 3, 1,
       "boards/test.txt:1:19: warning: field 4 of entry 2, \"0;\", is not an integer; it is "
       "read as 0"},
      {"an entry outside the board", "10:10:30:30,0:0:0:0,3:0:0:0,1:1:0:0", true, 3, 2,
       "boards/test.txt:1:21: warning: entry 3 (x 3, y 0) lies outside the board's 3 columns and "
       "3 rows, counted from 0; it is left out"},
      {"marks a byte keeps as negative", "10:10:30:30,0:0:0:0,\n1:1:200:-1", true, 3, 2, nullptr},
      {"a trailing comma", "60:60:480:420,0:0:1:0,7:6:0:2,", true, 8, 2,
       "boards/test.txt:1:30: warning: entry 4 is empty: nothing follows this comma; the board's "
       "list ends there"},
      {"a trailing blank", "60:60:480:420,0:0:1:0,7:6:0:2\n \n", true, 8, 2, nullptr},
      // Cells larger than the board leave none: refused as an empty board.
      {"a header that leaves no cell", "99999:99999:520:520,", false, 0, 0,
       "boards/test.txt:1:13: the match-three board is refused: the header leaves no cell (0 "
       "columns of 0 rows)"},
      {"a header that leaves no row", "10:10:30:5,0:0:0:0", false, 0, 0,
       "boards/test.txt:1:10: the match-three board is refused: the header leaves no cell (3 "
       "columns of 0 rows)"},
      // Forms read as the integer reading takes them, each said as a warning
      // at its place.
      {"trailing empty entries", "10:10:30:30,0:0:0:0,\n,,\n", true, 3, 1,
       "boards/test.txt:2:1: warning: entry 3 is empty; the board's list ends there"},
      // What ended the list is named whatever warnings come before it.
      {"letters in a field, then a trailing comma", "10:10:30:30,0:0:a:0,1:1:0:0,", true, 3, 2,
       "boards/test.txt:1:28: warning: entry 4 is empty: nothing follows this comma; the board's "
       "list ends there"},
      {"an empty field", "10:10:30:30,0:0:1:0,\n2:1::0", true, 3, 2,
       "boards/test.txt:2:5: warning: field 3 of entry 3 is empty and reads as 0"},
      {"a form feed", "10:10:30:30,0:0:0:0,\f\n1:1:0:0", true, 3, 2,
       "boards/test.txt:1:21: warning: a form feed is read as a blank"},
  };
  Put("assets/level.xml",
      "<level><boardname>test</boardname><goal object=\"a\" amount=\"1\"/></level>");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case is another file under the same name: its faults are new.
    ForgetContentErrors();
    Put("assets/boards/test.txt", c.board);
    const std::string logBefore = LogText();
    testing::internal::CaptureStderr();
    ASSERT_EQ(Run(lua.get(), "ok, why = r3.RegisterLevel('level.xml')"), "");
    const std::string printed = testing::internal::GetCapturedStderr();
    const std::string logged = LogText().substr(logBefore.size());
    EXPECT_EQ(Global(lua.get(), "ok"), c.playable ? "true" : "false");
    ASSERT_EQ(game->GetBoard() != nullptr, c.columns > 0);
    if (game->GetBoard() != nullptr) {
      const R3Board& board = *game->GetBoard();
      EXPECT_EQ(board.ColumnCount(), c.columns);
      int present = 0;
      for (int x = 0; x < board.ColumnCount(); ++x)
        for (int y = 0; y < board.RowCount(); ++y) present += board.IsPresent({x, y}) ? 1 : 0;
      EXPECT_EQ(present, c.present);
      EXPECT_EQ(board.GetTotalMarks(), board.SumMarks());
    }
    if (c.said == nullptr) {
      EXPECT_EQ(printed, "");
      continue;
    }
    EXPECT_EQ(printed, std::string(c.said) + "\n");
    EXPECT_EQ(Occurrences(logged, c.said), 1u) << logged;
    EXPECT_EQ(Global(lua.get(), "why"), c.playable ? "nil" : c.said);
  }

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
}

// The board is a file of its own: its first fault is named on standard
// error whatever the level file's own faults are (a level read with a
// warning, one that names no goal), not left to the log behind them.
TEST_F(R3LevelTest, ABoardCutShortIsNamedBesideTheLevelsFaults) {
  Put("assets/boards/test.txt", "10:10:30:30,0:0:0:0,1:0:0:0,\n1:1:0");
  const std::string cut =
      "boards/test.txt:2:1: warning: entry 4 has 3 fields where four numbers are needed: "
      "\"1:1:0\"; the board's list ends there\n";
  const struct {
    const char* what;
    const char* level;
    const char* levelSaid;
  } cases[] = {
      {"a warning of the level",
       "<level><boardname>test</boardname><goal object=ruby amount=\"1\"/></level>",
       "level.xml:1:48: warning: the value of the attribute 'object' is not quoted; it is read as "
       "written\n"},
      {"a level without goals", "<level><boardname>test</boardname></level>",
       "level.xml: the match-three level names no goal, so its pieces would have no kind\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetContentErrors();
    Put("assets/level.xml", c.level);
    testing::internal::CaptureStderr();
    game->RegisterLevel("level.xml");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(printed, c.levelSaid), 1u) << printed;
    EXPECT_EQ(Occurrences(printed, cut), 1u) << printed;
    EXPECT_EQ(Occurrences(printed, "\n"), 2u) << printed;
    ASSERT_NE(game->GetBoard(), nullptr);
    EXPECT_TRUE(game->GetBoard()->IsPresent({1, 0}));
    EXPECT_FALSE(game->GetBoard()->IsPresent({1, 1}));
  }
}

// A level file written for the original is read as its reader reads it:
// bare values, an "&" that begins no entity, an attribute given twice (the
// first value counts), Latin-1 text (the bytes as written), an end tag of
// another name (it closes the innermost element) and a document type
// declaration. Each such form is named once, as a warning with its place,
// and the level is played.
TEST_F(R3LevelTest, ALevelIsReadAsTheReaderReadsIt) {
  Put("assets/boards/test.txt", Rectangle(3, 3));
  const std::string board = "<boardname>test</boardname>";
  const std::string goal = "<goal object=\"ruby\" amount=\"10\"/>";
  const struct {
    const char* label;
    std::string text;
    const char* goal;  // object/amount
    const char* background;
    const char* said;  // standard error; empty for none
  } cases[] = {
      {"bare values", "<level>" + board + "<goal object=ruby amount=10/></level>", "ruby/10", "",
       "level.xml:1:48: warning: the value of the attribute 'object' is not quoted; it is read as "
       "written\n"},
      {"a bare ampersand",
       "<level>" + board + goal + "<background>rock&roll.png</background></level>", "ruby/10",
       "rock&roll.png",
       "level.xml:1:84: warning: an '&' that begins no known entity; it is read as written\n"},
      {"an attribute twice",
       "<level>" + board + "<goal object=\"ruby\" amount=\"10\" object=\"pearl\"/></level>",
       "ruby/10", "",
       "level.xml:1:74: warning: the attribute 'object' of <goal> is given again; the first value "
       "is read\n"},
      {"Latin-1 text", "<level>" + board + goal + "<background>caf\xE9</background></level>",
       "ruby/10", "caf\xE9",
       "level.xml:1:83: warning: a byte that is not UTF-8 text (0xE9); it is read as written\n"},
      {"an end tag in capitals", "<level><boardname>test</BOARDNAME>" + goal + "</level>",
       "ruby/10", "", "level.xml:1:23: warning: </BOARDNAME> closes <boardname>\n"},
      {"a document type declaration",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE level [ <!ELEMENT level ANY> ]>\n<level>" + board +
           goal + "</level>\n",
       "ruby/10", "", ""},
      {"a form feed", "<level>\f" + board + goal + "</level>", "ruby/10", "",
       "level.xml:1:8: warning: a form feed (byte 0x0C) is read as a blank\n"},
      {"a reference to a character above 255",
       "<level>" + board + goal + "<background>&#8364;</background></level>", "ruby/10",
       "\xE2\x82\xAC",
       "level.xml:1:80: warning: the character reference '&#8364;' is read as its character in "
       "UTF-8\n"},
      {"Latin-1 text declared",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<level>" + board + goal +
           "<background>caf\xE9</background></level>",
       "ruby/10", "caf\xC3\xA9", ""},
      {"no </level>", "<level>" + board + goal + "\n", "ruby/10", "",
       "level.xml:2:1: warning: the file ends before <level> is closed; it is read as closed "
       "there\n"},
      {"a comment that ends at its '>'", "<level><!-- tuning >" + board + goal + "</level>",
       "ruby/10", "",
       "level.xml:1:20: warning: this '>' ends the comment (<!--) before it, without \"--\" before "
       "it; what follows is read as content\n"},
      {"markup in a value",
       "<level>" + board +
           "<goal object=\"ruby\" amount=\"10\" note=\"a <b>big</b> one\"/></level>",
       "ruby/10", "",
       "level.xml:1:72: warning: the value of the attribute 'note' holds markup; it is read as "
       "written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Put("assets/level.xml", c.text);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(game->RegisterLevel("level.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    const R3Level& level = *game->GetLevel();
    EXPECT_NE(level.GetBoard(), nullptr);
    ASSERT_EQ(level.Goals().size(), 1u);
    EXPECT_EQ(std::string(level.Goals()[0].object.CStr()) + "/" +
                  std::to_string(level.Goals()[0].amount),
              c.goal);
    EXPECT_EQ(level.GetBackground(), c.background);
  }
}

// A damaged level file is read as the reader reads it: whatever tree the
// reader builds is the level, and the damage is named once, as a warning
// with its place. End-of-file bytes after the level are nobody's fault. A
// level is refused only where it cannot be played (no goal left, here).
TEST_F(R3LevelTest, ADamagedLevelIsReadAsTheReaderReadsIt) {
  Put("assets/boards/test.txt", Rectangle(3, 3));
  const std::string head =
      "<?xml version=\"1.0\"?>\n<!-- a level -->\n<level>\n  <boardname>test</boardname>\n";
  const std::string goal = "  <goal object=\"a\" amount=\"3\"/>\n";
  const struct {
    const char* label;
    std::string text;
    bool playable;
    const char* goals;  // object/amount of each
    const char* background;
    const char* said;  // standard error
  } cases[] = {
      {"a NUL after the level", head + goal + std::string("</level>\0", 9), true, "a/3", "", ""},
      {"DOS end-of-file bytes after the level", head + goal + "</level>\r\n\x1A\x1A", true,
       "a/3", "", ""},
      {"the last goal without its '/'",
       head + "  <goal object=\"a\" amount=\"3\">\n</level>\n", true, "a/3", "",
       "level.xml:6:1: warning: </level> closes the <goal> inside <level>, which stays open: "
       "what follows is read inside it\n"},
      {"the last '>' missing", head + goal + "</level", true, "a/3", "",
       "level.xml:6:1: warning: the end tag </level> is not closed\n"},
      {"a control byte in a text", head + goal + "  <background>a\x01" "b</background>\n</level>",
       true, "a/3", "a\x01" "b",
       "level.xml:6:16: warning: a control character (byte 0x01); it is read as written\n"},
      {"garbage bytes", head + "  \x8f\x02zq" + goal + "</level>", true, "a/3", "",
       "level.xml:5:3: warning: a control character (byte 0x02); it is read as written\n"},
      {"cut short", head + "  <goal object=\"a\" amo", true, "a/0", "",
       "level.xml:5:3: warning: the tag <goal> is not closed\n"},
      {"a quote left open", head + "  <goal object=\"a amount=3/>\n</level>", true,
       "a amount=3/>\n</level>/0", "",
       "level.xml:5:16: warning: the value of the attribute 'object' is not closed\n"},
      // The section is an element the goal then stands in: no goal is left.
      {"a CDATA section", head + "  <background><![CDATA[a<b]]></background>" + goal + "</level>",
       false, "", "",
       "level.xml: the match-three level names no goal, so its pieces would have no kind (the "
       "file is damaged at line 5, column 15: a CDATA section, which the game's reader reads as "
       "an element, not as text)\n"},
      // A commented-out element holding markup: the comment ends at its
      // first '>', and the end tag of its markup ends the level, so that
      // the elements after it are lost; named at that end tag, with the
      // comment's place, whether the level is refused or plays.
      {"a goal commented out",
       head + "  <!-- <goal object=\"b\" amount=\"1\"></goal> -->\n" + goal + "</level>\n", false, "",
       "",
       "level.xml:5:36: the match-three level names no goal, so its pieces would have no kind: "
       "</goal> ends <level> here: the 1 element after it (goal) is not read; the comment before "
       "it ends at the '>' at 5:35, so that the markup it holds is read as the level's "
       "elements\n"},
      {"a time commented out",
       head + goal + "  <!-- <time>5</time> -->\n  <background>b.png</background>\n</level>\n",
       true, "a/3", "",
       "level.xml:6:15: </time> ends <level> here: the 1 element after it (background) is not "
       "read; the comment before it ends at the '>' at 6:13, so that the markup it holds is read "
       "as the level's elements\n"},
      {"single quotes",
       head + "  <background>a &amp; b&#33; \xC3\xA9</background>\n" +
           "  <!-- a goal -->\n  <goal object='90s amount = \"4\" /><time>7</time>\n</level>\n",
       true, "'90s/4", "a & b! \xC3\xA9",
       "level.xml:7:16: warning: the value of the attribute 'object' begins with a single quote, "
       "which is read as part of it (only double quotes enclose a value)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ForgetContentErrors();
    Put("assets/level.xml", c.text);
    testing::internal::CaptureStderr();
    EXPECT_EQ(game->RegisterLevel("level.xml"), c.playable);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    const R3Level& level = *game->GetLevel();
    EXPECT_NE(level.GetBoard(), nullptr);
    std::string goals;
    for (const R3Goal& g : level.Goals())
      goals += (goals.empty() ? "" : " ") + std::string(g.object.CStr()) + "/" +
               std::to_string(g.amount);
    EXPECT_EQ(goals, c.goals);
    EXPECT_EQ(level.GetBackground(), c.background);
  }
  // A file without an element has nothing to play.
  Put("assets/level.xml", "<?xml version=\"1.0\"?>\n");
  EXPECT_FALSE(game->RegisterLevel("level.xml"));
  EXPECT_EQ(game->GetLevel()->GetError().Describe(),
            "level.xml: the match-three level holds no element");
}

// A <boardname> without text (a CDATA section leaves it so) and a goal
// without a piece are the level file's faults, named once at their element:
// the first on standard error, the others in the log. A goal without a
// piece is read as it stands (its pieces have no kind), and the level plays.
TEST_F(R3LevelTest, ABoardNameOrGoalThatNamesNothingIsNamedInTheLevel) {
  Put("assets/boards/test.txt", Rectangle(3, 3));
  const struct {
    const char* label;
    const char* text;
    bool playable;
    const char* said;    // standard error
    const char* logged;  // in the log alone, or ""
  } cases[] = {
      {"a CDATA board name",
       "<level>\n  <boardname><![CDATA[test]]></boardname>\n  <goal object=\"a\" amount=\"3\"/>\n"
       "</level>\n",
       false,
       "level.xml:2:3: the match-three level's <boardname> holds no text, so it names no board "
       "(the path made of it, \"boards/.txt\", cannot be read) (the file is damaged at line 2, "
       "column 14: a CDATA section, which the game's reader reads as an element, not as text)\n",
       ""},
      {"a goal without its object",
       "<level>\n  <boardname>test</boardname>\n  <goal amount=\"3\"/>\n</level>\n", true,
       "level.xml:3:3: the match-three level's <goal> names no piece (its \"object\" attribute is "
       "missing or empty): its pieces are dealt with no kind and no image\n",
       ""},
      {"an empty object after a whole goal",
       "<level>\n  <boardname>test</boardname>\n  <goal object=\"a\" amount=\"3\"/>\n"
       "  <goal object=\"\" amount=\"3\"/>\n</level>\n",
       true,
       "level.xml:4:3: the match-three level's <goal> names no piece (its \"object\" attribute is "
       "missing or empty): its pieces are dealt with no kind and no image\n",
       ""},
      {"a goal without its object in a level without a board",
       "<level>\n  <goal amount=\"3\"/>\n</level>\n", false,
       "level.xml: the match-three level names no board (no <boardname> element)\n",
       "level.xml:2:3: the match-three level's <goal> names no piece"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ForgetContentErrors();
    Put("assets/level.xml", c.text);
    const std::string logBefore = LogText();
    testing::internal::CaptureStderr();
    EXPECT_EQ(game->RegisterLevel("level.xml"), c.playable);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    const std::string logged = LogText().substr(logBefore.size());
    EXPECT_EQ(Occurrences(logged, std::string(c.said).substr(0, std::string(c.said).size() - 1)),
              1u)
        << logged;
    if (*c.logged != '\0') {
      EXPECT_EQ(Occurrences(logged, c.logged), 1u) << logged;
    }
    // Read again, nothing is said again.
    testing::internal::CaptureStderr();
    game->RegisterLevel("level.xml");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// A level far larger than any real one (tens of thousands of goals) is
// read whole; only one larger than a reader should take is refused, unread.
TEST_F(R3LevelTest, ALargeLevelIsReadAndOnlyAHugeOneRefused) {
  Put("assets/boards/test.txt", Rectangle(3, 3));
  std::string text = "<level><boardname>test</boardname>\n";
  size_t goals = 0;
  for (; text.size() < (size_t{3} << 19); ++goals) text += "<goal object=\"a\" amount=\"1\"/>\n";
  Put("assets/level.xml", text + "</level>");
  EXPECT_TRUE(game->RegisterLevel("level.xml"));
  EXPECT_EQ(game->GetLevel()->Goals().size(), goals);

  // A sparse tail: nothing of that size is written or read.
  std::filesystem::resize_file(mRoot + "/assets/level.xml", R3Level::kMaxFileBytes + 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(game->RegisterLevel("level.xml"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "level.xml: the match-three level is larger than 16777216 bytes\n");

  // A compressed level is held to the bound by its text: a block of some
  // kilobytes that inflates past it is refused before it is inflated, as
  // reading such a text costs tens of times its size.
  ForgetContentErrors();
  std::string huge = "<level><boardname>test</boardname>";
  huge.resize(R3Level::kMaxFileBytes + 1, ' ');
  const std::string block = test_support::ZxmlOf(huge + "</level>");
  ASSERT_LT(block.size(), size_t{1} << 16);
  Put("assets/level.xml", block);
  testing::internal::CaptureStderr();
  test_support::LargestAllocation largest;
  EXPECT_FALSE(game->RegisterLevel("level.xml"));
  if (test_support::LargestAllocation::Supported()) {
    EXPECT_LT(largest.Bytes(), size_t{1} << 20);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "level.xml: the match-three level's compressed text is larger than 16777216 bytes\n");
}

// The values the game reads that a game did not declare are named when a
// level is read: with the board's path when the board cannot be found for
// them, else as one warning.
TEST_F(R3LevelTest, UndeclaredGameValuesAreNamed) {
  Put("assets/level.xml",
      "<level><boardname>lumen</boardname><goal object=\"a\" amount=\"1\"/></level>");
  VValueManager none(nullptr, nullptr, nullptr);
  const std::string logBefore = LogText();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(R3Level().LoadFromFile("level.xml", &none));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "lumen: the match-three board cannot be read (the values r3.boards_root and "
            "r3.boards_extension, which make its path, are not defined)\n");
  const std::string others =
      "level.xml: warning: the match-three game's values r3.boards_root, r3.boards_extension, "
      "r3.piece_root, r3.piece_extension, r3.tileback_root, r3.lock_path, r3.piece_speed and "
      "r3.min_match_size are not defined: they read as \"\" or 0";
  EXPECT_EQ(Occurrences(LogText().substr(logBefore.size()), others), 1u);

  none.SetString("r3.boards_root", "boards/", false);
  none.SetString("r3.boards_extension", ".txt", false);
  none.SetNumber("r3.piece_speed", 100, false);
  Put("assets/boards/lumen.txt", Rectangle(2, 2));
  ForgetContentErrors();  // the same file and place, named again
  testing::internal::CaptureStderr();
  EXPECT_TRUE(R3Level().LoadFromFile("level.xml", &none));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "level.xml: warning: the match-three game's values r3.piece_root, r3.piece_extension, "
            "r3.tileback_root, r3.lock_path and r3.min_match_size are not defined: they read as "
            "\"\" or 0\n");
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

// Negative counts and times are read as they are, each said as a warning
// at its element, and the level is played: time and the minimum of pieces
// go to the scripts as their bits read unsigned, and a goal amount below
// zero is reached
// from the start, as one of 0 is.
TEST_F(R3LevelTest, NegativeAmountsAndTimesAreReadWithAWarning) {
  Put("assets/boards/test.txt", Rectangle(3, 3));
  const std::string head = "<level><boardname>test</boardname>";
  const struct {
    const char* elements;
    const char* at;  // the element warned about first
    const char* reason;
    const char* read;  // goals' amounts, time, minimum of pieces
  } cases[] = {
      {"<goal object=\"rubies\" amount=\"-10\"/>", "<goal",
       "the match-three level's amount of <goal object=\"rubies\"> is negative (-10); the goal "
       "counts as reached from the start",
       "-10|0|0"},
      {"<goal object=\"a\" amount=\"3\"/><goal object=\"b\" amount=\"-2147483648\"/>",
       "<goal object=\"b\"",
       "the match-three level's amount of <goal object=\"b\"> is negative (-2147483648); the goal "
       "counts as reached from the start",
       "3 -2147483648|0|0"},
      {"<goal object=\"a\" amount=\"3\"/><time>-5</time>", "<time>",
       "the match-three level's <time> is negative (-5); the scripts get it as 4294967291",
       "3|-5|0"},
      {"<goal object=\"a\" amount=\"3\"/><min_pieces>-1</min_pieces><time>-5</time>",
       "<min_pieces>",
       "the match-three level's <min_pieces> is negative (-1); the scripts get it as 4294967295",
       "3|-5|-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    ForgetContentErrors();
    Put("assets/level.xml", head + c.elements + "</level>");
    const std::string logBefore = LogText();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(game->RegisterLevel("level.xml")) << game->GetLevel()->GetError().Describe().CStr();
    const size_t column = head.size() + std::string(c.elements).find(c.at) + 1;
    const std::string said =
        "level.xml:1:" + std::to_string(column) + ": warning: " + c.reason;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), said + "\n");
    EXPECT_EQ(Occurrences(LogText().substr(logBefore.size()), said), 1u);
    const R3Level& level = *game->GetLevel();
    std::string read;
    for (const R3Goal& goal : level.Goals())
      read += (read.empty() ? "" : " ") + std::to_string(goal.amount);
    read += "|" + std::to_string(level.GetTime()) + "|" + std::to_string(level.GetMinimumPieces());
    EXPECT_EQ(read, c.read);
  }
  // A goal below zero is reached before any piece goes, as one of 0 is.
  Put("assets/level.xml", head + "<goal object=\"a\" amount=\"-1\"/></level>");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(game->RegisterLevel("level.xml"));
  testing::internal::GetCapturedStderr();
  game->GetLevel()->ResetGoals();
  EXPECT_TRUE(game->GetLevel()->AllGoalsObtained());
  EXPECT_EQ(game->GetLevel()->DecrementGoal("a"), 0);
  EXPECT_EQ(game->GetLevel()->Goals()[0].remaining, -1);
  // Zero is a value like any other, said by nobody.
  Put("assets/level.xml", head + "<goal object=\"a\" amount=\"0\"/><time>0</time></level>");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(game->RegisterLevel("level.xml")) << game->GetLevel()->GetError().Describe().CStr();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A word or number the level reader does not know is read as the reader
// reads any text (code 0 for a word; the leading number, or 0, for a
// number) and named once at its element, with what it was read as. Blanks
// around a number are read right, and said by nobody; so is an element
// left empty, which reads as the default.
TEST_F(R3LevelTest, AWordOrNumberTheReaderDoesNotKnowIsNamedAtItsElement) {
  Put("assets/boards/test.txt", Rectangle(3, 3));
  const std::string head = "<level><boardname>test</boardname>";
  const std::string goal = "<goal object=\"a\" amount=\"3\"/>";
  const struct {
    const char* element;
    const char* read;  // gravity|mechanic|time|wild frequency|minimum|amount/mastery
    const char* said;  // after "level.xml:1:<column>: warning: the match-three level's "
  } cases[] = {
      {"<gravity>dwon</gravity>", "0|0|0|0|0|3/0",
       "<gravity>, \"dwon\", is not a gravity (down, up, right, left, or 0 to 3); it is read as "
       "down (0)"},
      {"<gravity>Up</gravity>", "0|0|0|0|0|3/0",
       "<gravity>, \"Up\", is not a gravity (down, up, right, left, or 0 to 3); it is read as down "
       "(0)"},
      {"<gravity>02</gravity>", "0|0|0|0|0|3/0",
       "<gravity>, \"02\", is not a gravity (down, up, right, left, or 0 to 3); it is read as down "
       "(0)"},
      {"<mechanic>swop</mechanic>", "0|0|0|0|0|3/0",
       "<mechanic>, \"swop\", is not a mechanic (normal, diagonal, swap, flood, or 0 to 3); it is "
       "read as normal (0)"},
      {"<time>abc</time>", "0|0|0|0|0|3/0", "<time>, \"abc\", is not an integer; it is read as 0"},
      {"<time>12abc</time>", "0|0|12|0|0|3/0",
       "<time>, \"12abc\", is not an integer; it is read as 12"},
      {"<time>1.5</time>", "0|0|1|0|0|3/0", "<time>, \"1.5\", is not an integer; it is read as 1"},
      {"<time>99999999999</time>", "0|0|2147483647|0|0|3/0",
       "<time>, \"99999999999\", is not an integer; it is read as 2147483647"},
      {"<min_pieces>ten</min_pieces>", "0|0|0|0|0|3/0",
       "<min_pieces>, \"ten\", is not an integer; it is read as 0"},
      {"<wild_frequency>0,25</wild_frequency>", "0|0|0|0|0|3/0",
       "<wild_frequency>, \"0,25\", is not a number; it is read as 0"},
      {"<wild_frequency>0.5x</wild_frequency>", "0|0|0|0.5|0|3/0",
       "<wild_frequency>, \"0.5x\", is not a number; it is read as 0.5"},
      {"<wild_frequency>nan</wild_frequency>", "0|0|0|0|0|3/0",
       "<wild_frequency>, \"nan\", is not a number; it is read as 0"},
      {"<goal object=\"b\" amount=\"10x\"/>", "0|0|0|0|0|3/0 10/0",
       "amount of <goal object=\"b\">, \"10x\", is not an integer; it is read as 10"},
      {"<goal object=\"b\" amount=\"1\" mastery=\"two\"/>", "0|0|0|0|0|3/0 1/0",
       "mastery of <goal object=\"b\">, \"two\", is not an integer; it is read as 0"},
      // Read right: nothing said.
      {"<gravity>eleft</gravity><mechanic>3</mechanic>", "2|3|0|0|0|3/0", ""},
      {"<gravity> up </gravity>", "1|0|0|0|0|3/0", ""},
      {"<time> 12 </time><min_pieces>\n 4\n</min_pieces>", "0|0|12|0|4|3/0", ""},
      {"<wild_frequency> .5 </wild_frequency>", "0|0|0|0.5|0|3/0", ""},
      {"<wild_frequency>1e-1</wild_frequency>", "0|0|0|0.1|0|3/0", ""},
      {"<time>+7</time><goal object=\"b\" amount=\"2\" mastery=\"-1\"/>", "0|0|7|0|0|3/0 2/0", ""},
      {"<gravity></gravity><time/><wild_frequency> </wild_frequency>", "0|0|0|0|0|3/0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    ForgetContentErrors();
    Put("assets/level.xml", head + goal + c.element + "</level>");
    const std::string logBefore = LogText();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(game->RegisterLevel("level.xml"));
    const std::string printed = testing::internal::GetCapturedStderr();
    const R3Level& level = *game->GetLevel();
    std::ostringstream read;
    read << static_cast<int>(level.GetGravity()) << "|" << static_cast<int>(level.GetMechanic())
         << "|" << level.GetTime() << "|" << level.GetWildFrequency() << "|"
         << level.GetMinimumPieces() << "|";
    for (size_t i = 0; i < level.Goals().size(); ++i)
      read << (i > 0 ? " " : "") << level.Goals()[i].amount << "/" << level.Goals()[i].mastery;
    EXPECT_EQ(read.str(), c.read);
    if (*c.said == '\0') {
      EXPECT_EQ(printed, "");
      continue;
    }
    const size_t column = head.size() + goal.size() + 1;
    const std::string said =
        "level.xml:1:" + std::to_string(column) + ": warning: the match-three level's " + c.said;
    EXPECT_EQ(printed, said + "\n");
    EXPECT_EQ(Occurrences(LogText().substr(logBefore.size()), said), 1u);
  }

  // Each different fault is said, once: two in one file both, again
  // nothing, and a value mended into another unknown one anew.
  ForgetContentErrors();
  Put("assets/level.xml", head + goal + "<gravity>dwon</gravity>\n<time>abc</time></level>");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(game->RegisterLevel("level.xml"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "level.xml:1:" + std::to_string(head.size() + goal.size() + 1) +
                ": warning: the match-three level's <gravity>, \"dwon\", is not a gravity (down, "
                "up, right, left, or 0 to 3); it is read as down (0)\n"
                "level.xml:2:1: warning: the match-three level's <time>, \"abc\", is not an "
                "integer; it is read as 0\n");
  testing::internal::CaptureStderr();
  game->RegisterLevel("level.xml");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  Put("assets/level.xml", head + goal + "<gravity>dwn</gravity>\n<time>abc</time></level>");
  testing::internal::CaptureStderr();
  game->RegisterLevel("level.xml");
  EXPECT_EQ(Occurrences(testing::internal::GetCapturedStderr(), "\"dwn\""), 1u);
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

// The sample's board cut at every byte, as a copy or a save that stopped
// short leaves it: each cut deals the whole board or is named once on
// standard error, with the board file and a place, and the level plays
// what was read. A cut just where an entry ends (before its comma) leaves
// a board as well-formed as one written with fewer cells: it deals those
// cells without a word, for nothing tells the two apart.
TEST_F(R3LevelTest, ASampleBoardCutAtAnyByteIsDealtWholeOrNamed) {
  const std::string board = ReadSample("boards/match3.txt");
  ASSERT_GT(board.size(), 500u);
  Put("assets/levels/match3.xml", ReadSample("levels/match3.xml"));
  const std::regex named(R"(boards/match3\.txt:[0-9]+:[0-9]+: (warning: )?[^\n]+\n)");
  size_t namedCuts = 0;
  for (size_t cut = 0; cut <= board.size(); ++cut) {
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    ForgetContentErrors();
    const std::string text = board.substr(0, cut);
    Put("assets/boards/match3.txt", text);
    testing::internal::CaptureStderr();
    const bool playable = game->RegisterLevel("levels/match3.xml");
    const std::string printed = testing::internal::GetCapturedStderr();
    const R3Board* read = game->GetBoard();
    EXPECT_EQ(playable, read != nullptr) << printed;
    int present = 0;
    for (int x = 0; read != nullptr && x < read->ColumnCount(); ++x)
      for (int y = 0; y < read->RowCount(); ++y) present += read->IsPresent({x, y}) ? 1 : 0;
    if (printed.empty()) {
      // Whole (the last line break may go), or whole entries up to a comma.
      const bool whole = text.find_last_not_of('\n') == board.find_last_not_of('\n');
      EXPECT_TRUE(whole || board[cut] == ',') << "a cut deals part of the board without a word";
      EXPECT_EQ(present, whole ? 64 : static_cast<int>(std::count(text.begin(), text.end(), ',')));
      continue;
    }
    ++namedCuts;
    if (cut == 0) {
      EXPECT_EQ(printed,
                "boards/match3.txt: the match-three board is refused: the board is empty\n");
    } else {
      EXPECT_TRUE(std::regex_match(printed, named)) << printed;
    }
    // Named once: read again, nothing more is said.
    testing::internal::CaptureStderr();
    game->RegisterLevel("levels/match3.xml");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  // Every cut but those at a cell entry's end (the header's end lists no
  // cell, and is named) and the whole file with or without its line break.
  const auto commas = static_cast<size_t>(std::count(board.begin(), board.end(), ','));
  EXPECT_EQ(namedCuts, board.size() + 1 - (commas - 1) - 2);

  // Cut just after a comma: the cells before it are dealt, the empty entry
  // named at that comma.
  size_t cut = 0;
  for (int comma = 0; comma < 18; ++comma) cut = board.find(',', cut) + 1;
  ForgetContentErrors();
  Put("assets/boards/match3.txt", board.substr(0, cut));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(game->RegisterLevel("levels/match3.xml"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "boards/match3.txt:4:8: warning: entry 19 is empty: nothing follows this comma; the "
            "board's list ends there\n");
  view->made.clear();
  game->InitGame({400, 318});
  EXPECT_EQ(view->made.size(), 17u);
}

}  // namespace
