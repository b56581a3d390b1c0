#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/match_three/board.h"

namespace {

// The line and column of a fault lie inside the text (or just past its end);
// an empty text (nothing, or a UTF-8 byte-order mark alone) has none.
void CheckPlace(const ContentError& error, const char* text, size_t size) {
  if (!error.IsSet() || error.line < 0 || error.column < 0) std::abort();
  const bool empty = size == 0 || std::string_view(text, size) == "\xEF\xBB\xBF";
  if (error.line == 0 && (error.column != 0 || !empty)) std::abort();
  int lines = 1;
  for (size_t i = 0; i < size; ++i) lines += text[i] == '\n' ? 1 : 0;
  if (error.line > lines || (error.line > 0 && error.column < 1)) std::abort();
}

// What every accepted board holds to: a grid within its bounds, columns of
// one height, totals that are the sums, border frames the tile-back
// animation has (a present cell shows its marks, as its byte keeps them).
void CheckBoard(const R3Board& board) {
  if (R3Board::CellBytes(board.ColumnCount(), board.RowCount()) > R3Board::kMaxCellBytes)
    std::abort();
  if (board.GetCellWidth() <= 0 || board.GetCellHeight() <= 0) std::abort();
  if (board.GetTotalMarks() != board.SumMarks() || board.GetTotalLocks() != board.SumLocks())
    std::abort();
  for (int32_t x = -1; x <= board.ColumnCount(); ++x) {
    for (int32_t y = -1; y <= board.RowCount(); ++y) {
      const R3Cell* cell = board.CellAt({x, y});
      if ((cell != nullptr) != board.Contains({x, y})) std::abort();
      const int32_t frame = board.TilebackFrame({x, y});
      if (board.IsPresent({x, y}) ? frame != cell->marks : frame < -1 || frame > 17) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  R3Board board;
  // A board read before: a refused text must leave it as it was.
  if (!board.Parse("10:10:20:20,1:1:2:1")) std::abort();
  ContentError error;
  if (board.Parse(std::string_view(text, size), &error)) {
    // A bad entry ends the list: it is named where it stands.
    if (error.IsSet()) CheckPlace(error, text, size);
    CheckBoard(board);
    board.ResetCells();
    CheckBoard(board);
  } else {
    CheckPlace(error, text, size);
    if (board.ColumnCount() != 2 || !board.IsPresent({1, 1}) || board.GetTotalMarks() != 2)
      std::abort();
  }
  return 0;
}
