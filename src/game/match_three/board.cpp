#include "game/match_three/board.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

#include "core/platform/files/whole_file.h"
#include "core/platform/log/log.h"
#include "framework/core/binding/lua_utilities.h"

namespace {

struct Keyword {
  const char* text;
  int32_t code;
};

constexpr std::array<Keyword, 12> kGravityWords{{
    {"0", 0},
    {"down", 0},
    {"edown", 0},
    {"1", 1},
    {"up", 1},
    {"eup", 1},
    {"2", 3},
    {"right", 3},
    {"eright", 3},
    {"3", 2},
    {"left", 2},
    {"eleft", 2},
}};

constexpr std::array<Keyword, 12> kMechanicWords{{
    {"0", 0},
    {"normal", 0},
    {"enormal", 0},
    {"1", 1},
    {"diagonal", 1},
    {"ediagonal", 1},
    {"2", 2},
    {"swap", 2},
    {"eswap", 2},
    {"3", 3},
    {"flood", 3},
    {"eflood", 3},
}};

template <size_t N>
int32_t LookUp(const std::array<Keyword, N>& words, const TString& text) {
  for (const Keyword& word : words)
    if (text == word.text) return word.code;
  return 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One field of an entry: blanks, an optional sign, decimal digits, blanks.
// Anything else (letters, an empty field, a number past the int range)
// makes the entry malformed.
bool ReadField(const TString& field, int32_t& out) {
  const char* p = field.CStr();
  while (IsBlank(*p)) ++p;
  const char* start = p;
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') ++p;
  const char* end = p;
  while (IsBlank(*p)) ++p;
  if (*p != '\0') return false;
  char* parsedEnd = nullptr;
  const long long value = std::strtoll(start, &parsedEnd, 10);
  if (parsedEnd != end || value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

// The four fields of an entry; false unless there are exactly four numbers.
bool ReadEntry(const TString& entry, std::array<int32_t, 4>& fields) {
  const std::vector<TString> parts = SplitStringAtChar(entry, ':');
  if (parts.size() != fields.size()) return false;
  for (size_t i = 0; i < fields.size(); ++i)
    if (!ReadField(parts[i], fields[i])) return false;
  return true;
}

}  // namespace

R3Gravity R3Board::ParseGravity(const TString& text) {
  return static_cast<R3Gravity>(LookUp(kGravityWords, text));
}

R3Mechanic R3Board::ParseMechanic(const TString& text) {
  return static_cast<R3Mechanic>(LookUp(kMechanicWords, text));
}

bool R3Board::LoadFile(const TString& path) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) {
    Log("Match-three board '%s' could not be read", path.CStr());
    return false;
  }
  if (bytes.size() > kMaxFileBytes) {
    Log("Match-three board '%s' is refused: larger than %zu bytes", path.CStr(), kMaxFileBytes);
    return false;
  }
  const TString text(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
  TString error;
  if (!Parse(text, &error)) {
    Log("Match-three board '%s' is refused: %s", path.CStr(), error.CStr());
    return false;
  }
  return true;
}

bool R3Board::Parse(const TString& text, TString* error) {
  const auto fail = [error](const TString& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  const std::vector<TString> entries = SplitStringAtChar(text, ',');
  if (entries.empty()) return fail("the board is empty");

  // The whole text is read into a new board first: a fault anywhere leaves
  // this board as it was.
  R3Board board;
  std::array<int32_t, 4> header{};
  if (!ReadEntry(entries[0], header)) return fail("the header is not four integers");
  board.mCellWidth = header[0];
  board.mCellHeight = header[1];
  board.mPixelWidth = header[2];
  board.mPixelHeight = header[3];
  if (board.mCellWidth <= 0 || board.mCellHeight <= 0) return fail("the cell size is not positive");
  if (board.mPixelWidth < 0 || board.mPixelHeight < 0) return fail("the pixel size is negative");
  const int32_t columns = board.mPixelWidth / board.mCellWidth;
  const int32_t rows = board.mPixelHeight / board.mCellHeight;
  if (columns > kMaxSide || rows > kMaxSide)
    return fail(TString::Format("more than %d columns or rows", kMaxSide));
  board.mColumns.assign(static_cast<size_t>(columns),
                        std::vector<R3Cell>(static_cast<size_t>(rows)));

  int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = 0, maxY = 0;
  for (size_t i = 1; i < entries.size(); ++i) {
    std::array<int32_t, 4> cell{};
    if (!ReadEntry(entries[i], cell))
      return fail(TString::Format("entry %zu is not four integers", i + 1));
    const auto [x, y, marks, locks] = cell;
    if (marks < 0 || marks > kMaxCellCount || locks < 0 || locks > kMaxCellCount)
      return fail(
          TString::Format("entry %zu has marks or locks outside 0 to %d", i + 1, kMaxCellCount));
    R3Cell* target = board.CellAt({x, y});
    if (target == nullptr) continue;
    target->present = 1;
    target->marks = target->initialMarks = static_cast<int8_t>(marks);
    target->locks = target->initialLocks = static_cast<int8_t>(locks);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  board.mCentre = {static_cast<float>(minX + (static_cast<double>(maxX) - minX) * 0.5),
                   static_cast<float>(minY + (static_cast<double>(maxY) - minY) * 0.5)};
  board.ComputeTotals();
  *this = std::move(board);
  return true;
}

void R3Board::ComputeTotals() {
  mTotalMarks = SumMarks();
  mTotalLocks = SumLocks();
}

void R3Board::ResetCells() {
  for (auto& column : mColumns) {
    for (R3Cell& cell : column) {
      cell.marks = cell.initialMarks;
      cell.locks = cell.initialLocks;
    }
  }
  ComputeTotals();
}

void R3Board::ResetCell(R3GridPos pos) {
  if (R3Cell* cell = CellAt(pos)) {
    cell->marks = cell->initialMarks;
    cell->locks = cell->initialLocks;
  }
}

int32_t R3Board::SumMarks() const {
  int32_t sum = 0;
  for (const auto& column : mColumns)
    for (const R3Cell& cell : column) sum += cell.marks;
  return sum;
}

int32_t R3Board::SumLocks() const {
  int32_t sum = 0;
  for (const auto& column : mColumns)
    for (const R3Cell& cell : column) sum += cell.locks;
  return sum;
}

const R3Cell* R3Board::CellAt(R3GridPos pos) const {
  if (!Contains(pos)) return nullptr;
  const auto& column = mColumns[static_cast<size_t>(pos.x)];
  return static_cast<size_t>(pos.y) < column.size() ? &column[static_cast<size_t>(pos.y)] : nullptr;
}

R3Cell* R3Board::CellAt(R3GridPos pos) {
  return const_cast<R3Cell*>(static_cast<const R3Board&>(*this).CellAt(pos));
}

int32_t R3Board::TilebackFrame(R3GridPos pos) const {
  if (const R3Cell* cell = CellAt(pos); cell != nullptr && cell->present != 0) return cell->marks;
  // Indexed by up, right, down and left present as bits 3, 2, 1 and 0.
  static constexpr std::array<int32_t, 16> kBorderFrames{-1, 17, 16, 12, 15, 9, 11, 6,
                                                         14, 13, 8,  7,  10, 4, 5,  3};
  const unsigned up = IsPresent({pos.x, pos.y - 1}) ? 8u : 0u;
  const unsigned right = IsPresent({pos.x + 1, pos.y}) ? 4u : 0u;
  const unsigned down = IsPresent({pos.x, pos.y + 1}) ? 2u : 0u;
  const unsigned left = IsPresent({pos.x - 1, pos.y}) ? 1u : 0u;
  return kBorderFrames[up | right | down | left];
}
