#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/math/vec2.h"
#include "core/platform/log/content_error.h"
#include "core/platform/text/string.h"
#include "game/match_three/cell.h"
#include "game/match_three/grid_pos.h"

// The direction pieces travel in, by the level's gravity code. New pieces
// enter from the upstream edge, the one opposite to the travel.
enum class R3Gravity : int32_t {
  kDown = 0,   // towards increasing y
  kUp = 1,     // towards decreasing y
  kRight = 2,  // towards increasing x
  kLeft = 3,   // towards decreasing x
};

// What a press on a piece does, by the level's mechanic code.
enum class R3Mechanic : int32_t {
  kNormal = 0,    // select a piece, then swap it with a neighbour
  kDiagonal = 1,  // as normal, diagonal neighbours count too
  kSwap = 2,      // a held piece is exchanged with a board piece
  kFlood = 3,     // a press removes the connected group of one type
};

// The grid of a match-three level, read from a board file: comma-separated
// entries of four colon-separated integers, first the header (cell width,
// cell height, pixel width, pixel height), then one entry per present cell
// (x, y, marks, locks). The grid is indexed by column, then row; every
// column has the height of column 0.
class R3Board {
 public:
  // The most memory a board's cells may take: a header asking for more
  // (a few million cells, thousands of columns and rows, far beyond any
  // board a player sees) is refused, so that no header makes the reader
  // claim memory the machine lacks.
  static constexpr size_t kMaxCellBytes = size_t{16} << 20;
  // The memory a grid of that many columns and rows takes.
  static uint64_t CellBytes(int32_t columns, int32_t rows);
  // Board files larger than this are refused unread: reading is linear in
  // the file, and what bounds a board is what dealing it costs (below).
  static constexpr size_t kMaxFileBytes = size_t{16} << 20;
  // What dealing a board costs a present cell (its piece and tile back as
  // scene nodes, measured by bench_match_three_deal: some 1.7 KB at 400 x 400
  // cells), and the most a deal may take: a board of more present cells
  // (some 262,000, a square of 512) is refused with its reason, so that no
  // board file makes the deal claim memory the machine lacks or hold the
  // game for many seconds.
  static constexpr size_t kDealBytesPerCell = 2048;
  static constexpr size_t kMaxDealBytes = size_t{512} << 20;
  // What a tile back holds beside that when its animation carries a frame
  // script of its own: the script state it runs it in (some 56 to 60 KB of
  // a release build, measured by dealing boards of 40 x 40 and 90 x 90). A
  // deal whose tile backs' scripts would take the board past kMaxDealBytes
  // makes none of them as it deals.
  static constexpr size_t kFrameScriptBytesPerTileback = size_t{60} << 10;

  // The keyword tables of the level file. Unknown words give code 0. Note
  // that "right" ("2") makes pieces travel towards decreasing x and "left"
  // ("3") towards increasing x: level files are written against that.
  static R3Gravity ParseGravity(const TString& text);
  static R3Mechanic ParseMechanic(const TString& text);
  // Whether the text is a word of those tables, as written (case and
  // blanks count).
  static bool IsGravityWord(const TString& text);
  static bool IsMechanicWord(const TString& text);

  // Reads the board file through the file layer. False when it cannot be
  // read or its header is malformed or leaves no cell: the board is left as
  // it was. Fields are read as the engine string's integer reading reads
  // them (blanks skipped, the leading decimal integer, 0 for a field
  // without one). An entry of another number of fields or an empty one (a
  // trailing comma, or a file cut just after a comma) ends the list of
  // entries (true), the cells before it kept, and is said as a warning at
  // its place; so is a header that no entry follows (nothing is dealt).
  // Blanks after the last entry end the list without a word. An entry
  // outside the board is left out. Marks and locks keep the low 8 bits of
  // their number in a signed byte (200 is kept as -56) and are played so.
  // Forms read as their authors meant are warnings: an empty or non-numeric
  // field, a form feed or vertical tab read as a blank, an entry outside
  // the board. The fault (the file, the line and column of the header or
  // entry, and why) is reported on standard error and in the log with the
  // warnings (what ended the list named whatever comes before it), and
  // written to `error` when given.
  bool LoadFile(const TString& path, ContentError* error = nullptr);
  // The same without the report: `error` says what was wrong (for a reader
  // that names only the first fault of several files), its severity
  // telling whether the board is refused; the warnings are added to
  // `warnings` when given.
  bool ReadFile(const TString& path, ContentError& error,
                std::vector<ContentError>* warnings = nullptr);
  // Parses board text, as above. False, the board unchanged, when there is
  // no usable header; `error` (when given) says where and what was wrong,
  // also for what ended a board's list of entries (a warning) or refused
  // the board (an error).
  bool Parse(std::string_view text, ContentError* error = nullptr,
             std::vector<ContentError>* warnings = nullptr);
  bool Parse(const char* text, ContentError* error = nullptr,
             std::vector<ContentError>* warnings = nullptr) {
    return Parse(std::string_view(text), error, warnings);
  }

  // Every cell's marks and locks back to those the file gave; totals again.
  void ResetCells();
  void ResetCell(R3GridPos pos);

  // Whether any cell has marks (locks) left, and their sums. A count kept
  // as negative is left too: a sum may be 0 while cells have some.
  bool AnyMarks() const;
  bool AnyLocks() const;
  int32_t SumMarks() const;
  int32_t SumLocks() const;
  int32_t GetTotalMarks() const { return mTotalMarks; }
  int32_t GetTotalLocks() const { return mTotalLocks; }

  int32_t ColumnCount() const { return static_cast<int32_t>(mColumns.size()); }
  // The height of column 0 (0 without columns).
  int32_t RowCount() const {
    return mColumns.empty() ? 0 : static_cast<int32_t>(mColumns.front().size());
  }
  bool Contains(R3GridPos pos) const {
    return pos.x >= 0 && pos.y >= 0 && pos.x < ColumnCount() && pos.y < RowCount();
  }
  // The cell at pos; null outside the grid.
  const R3Cell* CellAt(R3GridPos pos) const;
  R3Cell* CellAt(R3GridPos pos);
  bool IsPresent(R3GridPos pos) const {
    const R3Cell* cell = CellAt(pos);
    return cell != nullptr && cell->present != 0;
  }
  bool IsLocked(R3GridPos pos) const {
    const R3Cell* cell = CellAt(pos);
    return cell != nullptr && cell->locks != 0;
  }

  int32_t GetCellWidth() const { return mCellWidth; }
  int32_t GetCellHeight() const { return mCellHeight; }
  int32_t GetPixelWidth() const { return mPixelWidth; }
  int32_t GetPixelHeight() const { return mPixelHeight; }
  // The midpoint of the present cells' bounding box, in cell units.
  TVec2 GetCentre() const { return mCentre; }

  // The frame a tile back at pos shows: a present cell's marks, else the
  // border piece for the present neighbours (up, right, down, left); -1
  // (keep the frame) beside no present cell.
  int32_t TilebackFrame(R3GridPos pos) const;

 private:
  void ComputeTotals();

  std::vector<std::vector<R3Cell>> mColumns;
  int32_t mCellWidth = 0;
  int32_t mCellHeight = 0;
  int32_t mPixelWidth = 0;
  int32_t mPixelHeight = 0;
  int32_t mTotalMarks = 0;
  int32_t mTotalLocks = 0;
  TVec2 mCentre;
};
