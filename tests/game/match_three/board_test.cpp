// Board files, the keyword tables and the tile-back frames.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/match_three/board.h"
#include "game/match_three/goal.h"

namespace {

TEST(R3BoardTest, ReadsHeaderCellsCentreAndTotals) {
  R3Board board;
  ASSERT_TRUE(board.Parse("60:60:480:420,\n0:0:1:0,\n 7:6:0:2"));
  EXPECT_EQ(board.ColumnCount(), 8);
  EXPECT_EQ(board.RowCount(), 7);
  EXPECT_EQ(board.GetCellWidth(), 60);
  EXPECT_EQ(board.GetPixelHeight(), 420);
  EXPECT_TRUE(board.IsPresent({0, 0}));
  EXPECT_EQ(board.CellAt({0, 0})->marks, 1);
  EXPECT_TRUE(board.IsPresent({7, 6}));
  EXPECT_EQ(board.CellAt({7, 6})->locks, 2);
  EXPECT_FALSE(board.IsPresent({1, 0}));
  EXPECT_FLOAT_EQ(board.GetCentre().x, 3.5f);
  EXPECT_FLOAT_EQ(board.GetCentre().y, 3.0f);
  EXPECT_EQ(board.GetTotalMarks(), 1);
  EXPECT_EQ(board.GetTotalLocks(), 2);

  // Hits and a reset.
  board.CellAt({7, 6})->locks = 0;
  EXPECT_FALSE(board.AnyLocks());
  board.ResetCells();
  EXPECT_EQ(board.SumLocks(), 2);
}

// What bounds a board is what dealing it costs: a well-formed 400 x 400
// board (160,000 cells, a file of some 1.6 MB) is read; one of 600 x 600
// (360,000 cells) would take more to deal than a board may, and is refused
// with its reason, at its header.
TEST(R3BoardTest, BoardsAreBoundedByWhatDealingThemCosts) {
  const auto text = [](int side) {
    std::string board =
        "52:52:" + std::to_string(side * 52) + ":" + std::to_string(side * 52) + ",\n";
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) board += std::to_string(x) + ":" + std::to_string(y) + ":0:0,";
    return board;
  };
  R3Board board;
  const std::string large = text(400);
  EXPECT_GT(large.size(), 1u << 20);
  ContentError error;
  ASSERT_TRUE(board.Parse(large, &error)) << error.reason.CStr();
  EXPECT_EQ(board.ColumnCount(), 400);
  EXPECT_TRUE(board.IsPresent({399, 399}));
  EXPECT_FALSE(board.Parse(text(600), &error));
  EXPECT_EQ(std::string(error.reason.CStr()), "the board's 360000 cells would take some 703 MiB to "
                                              "deal (2 KiB a cell), more than the 512 MiB a "
                                              "board may take");
  EXPECT_EQ(error.line, 1);
  EXPECT_EQ(board.ColumnCount(), 400) << "a board refused leaves the board as it was";
}

TEST(R3BoardTest, LaterEntriesWinAndEntriesOutsideAreIgnored) {
  R3Board board;
  ASSERT_TRUE(board.Parse("10:10:30:30,1:1:2:0,1:1:0:1,9:9:1:1,-1:0:0:0"));
  EXPECT_EQ(board.CellAt({1, 1})->marks, 0);
  EXPECT_EQ(board.CellAt({1, 1})->locks, 1);
  EXPECT_EQ(board.SumMarks(), 0);
  EXPECT_FLOAT_EQ(board.GetCentre().x, 1.0f);
}

TEST(R3BoardTest, ABoardWithoutCellsCentresOnTheBoxStart) {
  R3Board board;
  ASSERT_TRUE(board.Parse("10:10:30:30"));
  EXPECT_NEAR(board.GetCentre().x, 1073741823.5f, 1.0f);
  EXPECT_NEAR(board.GetCentre().y, 1073741823.5f, 1.0f);
}

// A board whose header cannot be read is refused: the board keeps what it
// had. Fields are read as integers are read: blanks skipped, the leading
// decimal number (saturated at the int range), 0 without one, each such
// form said once as a warning. Blanks after the last entry end the list of
// entries; an entry of another number of fields or an empty one (a trailing
// comma, as a file cut after a comma leaves) ends it too, the cells before
// it kept, the centre and totals counted over them, and the entry named
// with its line and column (in characters) as a warning; so is a header
// that no entry follows. Marks and locks
// keep the low 8 bits of their number, also where the byte holds them as
// negative.
TEST(R3BoardTest, TheListEndsAtATrailingCommaOrABadEntry) {
  const struct {
    const char* label;
    std::string_view text;
    int columns;  // 0: refused
    const char* kept;  // the present cells, "x:y" each
    int line, column;  // of the fault; 0 for none
    const char* reason;
    const char* warning;  // the first warning, "line:column reason", or ""
  } cases[] = {
      {"every entry", "60:60:480:420,0:0:1:0,7:6:0:2", 8, "0:0 7:6", 0, 0, "", ""},
      {"a blank after the last entry", "60:60:480:420,\n0:0:1:0,\n7:6:0:2\n\t \r\n", 8, "0:0 7:6",
       0, 0, "", ""},
      {"a trailing comma", "60:60:480:420,0:0:1:0,7:6:0:2,", 8, "0:0 7:6", 1, 30,
       "entry 4 is empty: nothing follows this comma; the board's list ends there", ""},
      {"a trailing comma and blanks", "60:60:480:420,\n0:0:1:0,\n7:6:0:2,\n\t \r\n", 8, "0:0 7:6",
       3, 8, "entry 4 is empty: nothing follows this comma; the board's list ends there", ""},
      {"trailing commas", "60:60:480:420,0:0:1:0,\n,,", 8, "0:0", 2, 1,
       "entry 3 is empty; the board's list ends there", ""},
      {"a header and a comma", "10:10:30:30,", 3, "", 1, 12,
       "entry 2 is empty: nothing follows this comma; the board's list ends there", ""},
      {"a header alone", "10:10:30:30\n", 3, "", 1, 12,
       "the board lists no cell after its header, so nothing is dealt", ""},
      {"cut inside an entry", "52:52:520:520,\n1:1:0:0,2:1:0:0,\n1:2:0", 10, "1:1 2:1", 3, 1,
       "entry 4 has 3 fields where four numbers are needed: \"1:2:0\"; the board's list ends there",
       ""},
      {"an entry with five fields", "10:10:30:30,0:0:0:0:0,1:1:0:0", 3, "", 1, 13,
       "entry 2 has 5 fields where four numbers are needed: \"0:0:0:0:0\"; the board's list ends "
       "there",
       ""},
      {"an empty entry inside", "10:10:30:30,0:0:0:0,,1:1:0:0", 3, "0:0", 1, 21,
       "entry 3 is empty; the board's list ends there", ""},
      {"letters in a field", "10:10:30:30,1:1:0:0,\n 0:zz:0:0", 3, "0:0 1:1", 0, 0, "",
       "2:4 field 2 of entry 3, \"zz\", is not an integer; it is read as 0"},
      {"letters after digits", "10:10:30:30,1x:0:0:0", 3, "1:0", 0, 0, "",
       "1:13 field 1 of entry 2, \"1x\", is not an integer; it is read as 1"},
      {"after a wide character", "10:10:30:30,\n\xC3\xA9:0:0:0", 3, "0:0", 0, 0, "",
       "2:1 field 1 of entry 2, \"\\xC3\\xA9\", is not an integer; it is read as 0"},
      {"a sign alone", "10:10:30:30,-:1:0:0", 3, "0:1", 0, 0, "",
       "1:13 field 1 of entry 2, \"-\", is not an integer; it is read as 0"},
      {"an empty field", "10:10:30:30,2: :0:0", 3, "2:0", 0, 0, "",
       "1:16 field 2 of entry 2 is empty and reads as 0"},
      {"out of the int range", "10:10:30:30,0:0:0:99999999999", 3, "0:0", 0, 0, "",
       "1:19 field 4 of entry 2, \"99999999999\", is not an integer; it is read as 2147483647"},
      {"locks a byte keeps as negative", "10:10:30:30,2:2:0:0,\n0:0:0:200", 3, "0:0 2:2", 0, 0, "",
       ""},
      {"negative locks", "10:10:30:30,0:0:0:-1", 3, "0:0", 0, 0, "", ""},
      {"a count past a byte keeps its low 8 bits", "10:10:30:30,2:2:0:0,0:0:300:0", 3, "0:0 2:2", 0,
       0, "", ""},
      {"marks of an entry outside", "10:10:30:30,5:0:300:0,1:1:0:0", 3, "1:1", 0, 0, "",
       "1:13 entry 2 (x 5, y 0) lies outside the board's 3 columns and 3 rows, counted from 0; "
       "it is left out"},
      // A NUL byte ends the integer it stands in, not the text.
      {"a NUL byte", std::string_view("10:10:30:30,\n0:0:0:0\0zz,1:1:0:0", 31), 3, "0:0 1:1", 0, 0,
       "", "2:7 field 4 of entry 2, \"0\\x00zz\", is not an integer; it is read as 0"},
      {"empty", "", 0, "", 0, 0, "the board is empty", ""},
      // A UTF-8 byte-order mark (Windows editors write one) is read past;
      // it takes no column of the places named.
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "10:10:30:30,\n1:1:0:0,x:0:0:0",
       3, "0:0 1:1", 0, 0, "", "2:9 field 1 of entry 3, \"x\", is not an integer; it is read as 0"},
      {"a byte-order mark before a bad header",
       "\xEF\xBB\xBF"
       "0:10:30:30",
       0, "", 1, 1, "the header's cell size is not positive", ""},
      {"a byte-order mark alone", "\xEF\xBB\xBF", 0, "", 0, 0, "the board is empty", ""},
      {"header fields", "10:10:30", 0, "", 1, 1,
       "the header has 3 fields where four numbers are needed: \"10:10:30\"", ""},
      {"zero cell width", "0:10:30:30,0:0:0:0", 0, "", 1, 1,
       "the header's cell size is not positive", ""},
      {"letters for the cell width", "x:10:30:30,0:0:0:0", 0, "", 1, 1,
       "the header's cell size is not positive",
       "1:1 field 1 of the header, \"x\", is not an integer; it is read as 0"},
      {"negative cell height", "10:-10:30:30,0:0:0:0", 0, "", 1, 4,
       "the header's cell size is not positive", ""},
      {"negative pixel width", "10:10:-30:30", 0, "", 1, 7, "the header's pixel size is negative",
       ""},
      // Any board whose cells memory holds is read: 65 columns of 8-pixel
      // cells, or 5,000 of one pixel. Cells no memory could hold are refused.
      {"65 columns", "8:8:520:16,64:1:0:0,0:0:0:0", 65, "0:0 64:1", 0, 0, "", ""},
      {"5000 columns", "1:1:5000:2,4999:1:0:0", 5000, "4999:1", 0, 0, "", ""},
      {"cells no memory holds", "1:1:2147483647:2147483647,0:0:0:0", 0, "", 1, 5,
       "the header asks for 2147483647 by 2147483647 cells (columns by rows), more than 16777216 "
       "bytes hold",
       ""},
      {"one column too tall", "1:1:1:4000000", 0, "", 1, 5,
       "the header asks for 1 by 4000000 cells (columns by rows), more than 16777216 bytes hold",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    R3Board board;
    ASSERT_TRUE(board.Parse("10:10:20:20,1:1:1:1"));
    ContentError error;
    std::vector<ContentError> warnings;
    EXPECT_EQ(board.Parse(c.text, &error, &warnings), c.columns > 0);
    EXPECT_EQ(error.reason, c.reason);
    EXPECT_EQ(error.line, c.line);
    EXPECT_EQ(error.column, c.column);
    EXPECT_EQ(warnings.empty() ? std::string()
                               : std::to_string(warnings[0].line) + ":" +
                                     std::to_string(warnings[0].column) + " " +
                                     warnings[0].reason.CStr(),
              c.warning);
    if (c.columns == 0) {
      // Refused: the board read before stays.
      EXPECT_EQ(board.ColumnCount(), 2);
      EXPECT_TRUE(board.IsPresent({1, 1}));
      EXPECT_EQ(board.GetTotalLocks(), 1);
      continue;
    }
    EXPECT_EQ(board.ColumnCount(), c.columns);
    std::string kept;
    for (int x = 0; x < board.ColumnCount(); ++x)
      for (int y = 0; y < board.RowCount(); ++y)
        if (board.IsPresent({x, y}))
          kept += (kept.empty() ? "" : " ") + std::to_string(x) + ":" + std::to_string(y);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(board.GetTotalMarks(), board.SumMarks());
    EXPECT_EQ(board.GetTotalLocks(), board.SumLocks());
  }
  // The centre and totals of a board cut by a bad entry are those of the
  // cells kept.
  R3Board cut;
  ContentError error;
  // A count keeps the low 8 bits of its number, as its byte stores them:
  // 300 marks play as 44, 200 as -56, 2147483647 locks as -1.
  R3Board wide;
  ASSERT_TRUE(wide.Parse("10:10:30:30,0:0:300:0,1:0:200:0,2:0:0:99999999999", &error));
  EXPECT_FALSE(error.IsSet());
  EXPECT_EQ(wide.CellAt({0, 0})->marks, 44);
  EXPECT_EQ(wide.CellAt({1, 0})->initialMarks, -56);
  EXPECT_EQ(wide.CellAt({2, 0})->locks, -1);
  EXPECT_EQ(wide.GetTotalMarks(), -12);
  ASSERT_TRUE(cut.Parse("60:60:480:420,0:0:1:0,7:6:0:2,4:4:0", &error));
  EXPECT_FLOAT_EQ(cut.GetCentre().x, 3.5f);
  EXPECT_FLOAT_EQ(cut.GetCentre().y, 3.0f);
  EXPECT_EQ(cut.GetTotalMarks(), 1);
  EXPECT_EQ(cut.GetTotalLocks(), 2);

  // The entry that ended the list is a warning: the cells before it play.
  EXPECT_EQ(error.severity, ContentSeverity::kWarning);
  error.severity = ContentSeverity::kError;
  error.file = "boards/b.txt";
  error.reason = "why";
  error.line = error.column = 0;
  EXPECT_EQ(error.Describe(), "boards/b.txt: why");
  error.line = 3;
  EXPECT_EQ(error.Describe(), "boards/b.txt:3: why");
  error.column = 7;
  EXPECT_EQ(error.Describe(), "boards/b.txt:3:7: why");
  error.severity = ContentSeverity::kWarning;
  EXPECT_EQ(error.Describe(), "boards/b.txt:3:7: warning: why");
}

TEST(R3BoardTest, GravityAndMechanicWords) {
  const struct {
    const char* text;
    R3Gravity gravity;
  } gravities[] = {
      {"0", R3Gravity::kDown},
      {"down", R3Gravity::kDown},
      {"edown", R3Gravity::kDown},
      {"1", R3Gravity::kUp},
      {"up", R3Gravity::kUp},
      {"eup", R3Gravity::kUp},
      // "right" travels towards decreasing x, "left" towards increasing x.
      {"2", R3Gravity::kLeft},
      {"right", R3Gravity::kLeft},
      {"eright", R3Gravity::kLeft},
      {"3", R3Gravity::kRight},
      {"left", R3Gravity::kRight},
      {"eleft", R3Gravity::kRight},
      {"sideways", R3Gravity::kDown},
      {"Down", R3Gravity::kDown},
      {"", R3Gravity::kDown},
  };
  for (const auto& c : gravities) EXPECT_EQ(R3Board::ParseGravity(c.text), c.gravity) << c.text;
  const struct {
    const char* text;
    R3Mechanic mechanic;
  } mechanics[] = {
      {"0", R3Mechanic::kNormal},
      {"normal", R3Mechanic::kNormal},
      {"enormal", R3Mechanic::kNormal},
      {"1", R3Mechanic::kDiagonal},
      {"diagonal", R3Mechanic::kDiagonal},
      {"ediagonal", R3Mechanic::kDiagonal},
      {"2", R3Mechanic::kSwap},
      {"swap", R3Mechanic::kSwap},
      {"eswap", R3Mechanic::kSwap},
      {"3", R3Mechanic::kFlood},
      {"flood", R3Mechanic::kFlood},
      {"eflood", R3Mechanic::kFlood},
      {"4", R3Mechanic::kNormal},
  };
  for (const auto& c : mechanics) EXPECT_EQ(R3Board::ParseMechanic(c.text), c.mechanic) << c.text;
}

// Tile backs of present cells show the marks; the others the border piece
// for their present neighbours.
TEST(R3BoardTest, TilebackFramesFollowMarksAndNeighbours) {
  R3Board board;
  // A plus of five cells around (2, 2) in a 5 x 5 grid, the centre marked twice.
  ASSERT_TRUE(board.Parse("10:10:50:50,2:1:0:0,1:2:0:0,2:2:2:0,3:2:0:0,2:3:0:0"));
  EXPECT_EQ(board.TilebackFrame({2, 2}), 2);
  EXPECT_EQ(board.TilebackFrame({2, 1}), 0);
  EXPECT_EQ(board.TilebackFrame({0, 0}), -1) << "no present neighbour: unchanged";
  EXPECT_EQ(board.TilebackFrame({0, 2}), 15) << "present cell to the right";
  EXPECT_EQ(board.TilebackFrame({4, 2}), 17) << "to the left";
  EXPECT_EQ(board.TilebackFrame({2, 0}), 16) << "below";
  EXPECT_EQ(board.TilebackFrame({2, 4}), 14) << "above";
  EXPECT_EQ(board.TilebackFrame({1, 1}), 11) << "right and below";
  EXPECT_EQ(board.TilebackFrame({3, 3}), 13) << "above and left";
  R3Board ring;
  ASSERT_TRUE(ring.Parse("10:10:30:30,1:0:0:0,0:1:0:0,2:1:0:0,1:2:0:0"));
  EXPECT_EQ(ring.TilebackFrame({1, 1}), 3) << "all four sides";
  board.CellAt({2, 2})->marks = 1;
  EXPECT_EQ(board.TilebackFrame({2, 2}), 1);
}

TEST(R3GoalTest, MasteryKeepsCountingBelowZero) {
  R3Goal goal{"red", 3, 3, 2};
  std::vector<int32_t> remaining;
  for (int i = 0; i < 7; ++i) {
    goal.Decrement();
    remaining.push_back(goal.remaining);
  }
  EXPECT_EQ(remaining, (std::vector<int32_t>{2, 1, 0, -1, -2, -3, -4}));
  R3Goal plain{"red", 1, 1, 0};
  plain.Decrement();
  plain.Decrement();
  EXPECT_EQ(plain.remaining, 0);
  EXPECT_TRUE(plain.IsObtained());
  R3Goal mastered{"red", -2, 3, 2};
  EXPECT_TRUE(mastered.IsMastered());
  mastered.remaining = -1;
  EXPECT_FALSE(mastered.IsMastered());
  EXPECT_TRUE(mastered.IsObtained());
}

}  // namespace
