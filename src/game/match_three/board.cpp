#include "game/match_three/board.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/files/whole_file.h"
#include "core/platform/log/log.h"
#include "game/match_three/value_text.h"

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
const Keyword* Find(const std::array<Keyword, N>& words, const TString& text) {
  for (const Keyword& word : words)
    if (text == word.text) return &word;
  return nullptr;
}

template <size_t N>
int32_t LookUp(const std::array<Keyword, N>& words, const TString& text) {
  const Keyword* word = Find(words, text);
  return word != nullptr ? word->code : 0;
}

// A count as a cell keeps it: the low 8 bits of the number, in a signed
// byte (300 keeps 44, 200 keeps -56, -1 keeps -1).
int8_t LowByte(int32_t count) {
  return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(count) & 0xFFu));
}

// A fault of the board text at a byte offset.
struct ParseFault {
  size_t offset = 0;
  TString reason;
};

// The forms the board text may take that are read as their authors meant,
// each said once as a warning at its first place.
struct ParseWarnings {
  std::vector<ParseFault> faults;
  bool emptyField = false;
  bool notInteger = false;
  bool outside = false;

  void Add(size_t offset, TString reason) { faults.push_back({offset, std::move(reason)}); }
};

// How a message names an entry: 0 the header, then the entries from 2.
TString EntryName(size_t entry) {
  return entry == 0 ? TString("the header") : TString::Format("entry %zu", entry);
}

// One field of an entry, read as the engine string's integer reading reads
// it: blanks skipped, then the leading decimal integer (saturated at the
// int range), so that an empty or non-numeric field gives 0 and "1.0"
// gives 1. A field written otherwise than as a plain integer is said once
// as a warning.
int32_t ReadField(std::string_view text, size_t begin, size_t end, ParseWarnings& warnings,
                  size_t entry, size_t number) {
  // Named only when said: a board of many entries reads without a text made
  // for each field.
  const auto what = [&] {
    return TString::Format("field %zu of %s", number, EntryName(entry).CStr());
  };
  const std::string_view field = text.substr(begin, end - begin);
  size_t start = begin;
  while (start < end && IsNumberBlank(text[start])) ++start;
  if (start == end) {
    if (!warnings.emptyField)
      warnings.Add(start, TString::Format("%s is empty and reads as 0", what().CStr()));
    warnings.emptyField = true;
    return 0;
  }
  const int32_t value = TString(field.data(), static_cast<int>(field.size())).ToInt();
  if (!IsPlainInteger(field) && !warnings.notInteger) {
    warnings.notInteger = true;
    warnings.Add(start,
                 TString::Format("%s, %s, is not an integer; it is read as %d", what().CStr(),
                                 QuotedForMessage(text.substr(start, end - start)).CStr(),
                                 static_cast<int>(value)));
  }
  return value;
}

// The four fields of the entry text[begin, end); false unless there are
// exactly four. `entry` names the entry in a message (EntryName).
bool ReadEntry(std::string_view text, size_t begin, size_t end, size_t entry,
               std::array<int32_t, 4>& fields, std::array<size_t, 4>& starts, ParseFault& fault,
               ParseWarnings& warnings) {
  size_t first = begin;
  while (first < end && IsNumberBlank(text[first])) ++first;
  if (first == end) {
    fault = {first, EntryName(entry) + " is empty"};
    return false;
  }
  size_t count = 1;
  for (size_t i = begin; i < end; ++i) count += text[i] == ':' ? 1 : 0;
  if (count != fields.size()) {
    fault = {first, TString::Format("%s has %zu fields where four numbers are needed: %s",
                                    EntryName(entry).CStr(), count,
                                    QuotedForMessage(text.substr(first, end - first)).CStr())};
    return false;
  }
  size_t at = begin;
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t colon = i + 1 < fields.size() ? text.find(':', at) : end;
    starts[i] = at;
    while (starts[i] < colon && IsNumberBlank(text[starts[i]])) ++starts[i];
    fields[i] = ReadField(text, at, colon, warnings, entry, i + 1);
    at = colon + 1;
  }
  return true;
}

}  // namespace

R3Gravity R3Board::ParseGravity(const TString& text) {
  return static_cast<R3Gravity>(LookUp(kGravityWords, text));
}

R3Mechanic R3Board::ParseMechanic(const TString& text) {
  return static_cast<R3Mechanic>(LookUp(kMechanicWords, text));
}

bool R3Board::IsGravityWord(const TString& text) { return Find(kGravityWords, text) != nullptr; }

bool R3Board::IsMechanicWord(const TString& text) { return Find(kMechanicWords, text) != nullptr; }

bool R3Board::LoadFile(const TString& path, ContentError* error) {
  ContentError fault;
  std::vector<ContentError> warnings;
  const bool read = ReadFile(path, fault, &warnings);
  ContentErrorList report(ContentErrorList::Order::kByPlace);
  // What ended the list is named whatever warnings come before it: the
  // author learns where the board stops.
  if (fault.IsSet()) report.AddNamed(fault);
  for (ContentError& warning : warnings) report.Add(std::move(warning));
  if (error != nullptr) *error = fault;
  return read;
}

bool R3Board::ReadFile(const TString& path, ContentError& fault,
                       std::vector<ContentError>* warnings) {
  fault = ContentError();
  fault.file = path;
  std::vector<uint8_t> bytes;
  switch (ReadWholeFile(path, bytes, kMaxFileBytes)) {
    case WholeFileRead::kCannotOpen:
    case WholeFileRead::kCannotRead:
      fault.reason = "the match-three board cannot be read";
      return false;
    case WholeFileRead::kTooLarge:
      fault.reason =
          TString::Format("the match-three board is larger than %zu bytes", kMaxFileBytes);
      return false;
    case WholeFileRead::kRead: break;
  }
  // The text is read whole: a NUL byte ends the field it stands in (the
  // integer reading stops there), not the text.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const size_t firstWarning = warnings != nullptr ? warnings->size() : 0;
  const bool parsed = Parse(text, &fault, warnings);
  fault.file = path;
  if (warnings != nullptr)
    for (size_t i = firstWarning; i < warnings->size(); ++i) (*warnings)[i].file = path;
  // An entry that ends the list leaves the cells before it, which are
  // played (a warning); a header that cannot be read refuses the board.
  if (fault.IsSet() && fault.severity == ContentSeverity::kError)
    fault.reason = "the match-three board is refused: " + fault.reason;
  return parsed;
}

bool R3Board::Parse(std::string_view view, ContentError* error,
                    std::vector<ContentError>* warningsOut) {
  const auto place = [&](const ParseFault& fault, ContentSeverity severity) {
    if (error != nullptr) {
      error->reason = fault.reason;
      error->severity = severity;
      error->SetPlace(view, fault.offset);
    }
  };
  ParseWarnings warnings;
  // Said once the text is read, whatever became of it.
  struct WarningsOut {
    ParseWarnings& warnings;
    std::string_view view;
    std::vector<ContentError>* out;
    ~WarningsOut() {
      if (out == nullptr) return;
      for (const ParseFault& fault : warnings.faults) {
        ContentError warning{TString(), 0, 0, fault.reason, ContentSeverity::kWarning};
        warning.SetPlace(view, fault.offset);
        out->push_back(std::move(warning));
      }
    }
  } said{warnings, view, warningsOut};
  if (const size_t odd = view.find_first_of("\f\v"); odd != std::string_view::npos)
    warnings.Add(odd, view[odd] == '\f' ? "a form feed is read as a blank"
                                        : "a vertical tab is read as a blank");
  const auto fail = [&](const ParseFault& fault) {
    place(fault, ContentSeverity::kError);
    return false;
  };
  // A text saved with a UTF-8 byte-order mark (as editors on Windows save
  // it) is read past the mark, as the XML reader reads past it; the places
  // named count from the file's first byte, the mark taking no column.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const size_t textStart = view.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  if (view.size() == textStart) {
    if (error != nullptr) *error = ContentError{TString(), 0, 0, "the board is empty"};
    return false;
  }

  // The text is read into a new board first: a header that cannot be read
  // leaves this board as it was.
  R3Board board;
  ParseFault fault;
  std::array<int32_t, 4> header{};
  std::array<size_t, 4> starts{};
  size_t end = std::min(view.find(','), view.size());
  if (!ReadEntry(view, textStart, end, 0, header, starts, fault, warnings)) return fail(fault);
  board.mCellWidth = header[0];
  board.mCellHeight = header[1];
  board.mPixelWidth = header[2];
  board.mPixelHeight = header[3];
  if (board.mCellWidth <= 0 || board.mCellHeight <= 0)
    return fail({starts[board.mCellWidth <= 0 ? 0 : 1], "the header's cell size is not positive"});
  if (board.mPixelWidth < 0 || board.mPixelHeight < 0)
    return fail({starts[board.mPixelWidth < 0 ? 2 : 3], "the header's pixel size is negative"});
  const int32_t columns = board.mPixelWidth / board.mCellWidth;
  const int32_t rows = board.mPixelHeight / board.mCellHeight;
  if (CellBytes(columns, rows) > kMaxCellBytes)
    return fail({starts[2], TString::Format("the header asks for %d by %d cells (columns by rows), "
                                            "more than %zu bytes hold",
                                            columns, rows, kMaxCellBytes)});
  // Cells larger than the board leave none to play: such a board is as
  // empty as an empty file.
  if (columns == 0 || rows == 0)
    return fail({starts[columns == 0 ? 2 : 3],
                 TString::Format("the header leaves no cell (%d columns of %d rows)", columns, rows)});
  board.mColumns.assign(static_cast<size_t>(columns),
                        std::vector<R3Cell>(static_cast<size_t>(rows)));

  // A header followed by no comma lists no cell: a file cut inside or just
  // after its header, which deals nothing. Named where the entries would
  // begin.
  if (end == view.size())
    fault = {view.find_last_not_of(" \t\r\n\f\v") + 1,
             "the board lists no cell after its header, so nothing is dealt"};
  // An entry of another number of fields ends the list, the cells before it
  // kept and played, the entry named as a warning. So does an empty entry:
  // one between two commas, or the last one, after a comma that nothing but
  // blanks follows. A file cut just after a comma and a trailing comma left
  // by hand look alike; either is named at that comma. A count is stored as
  // the low 8 bits of its number in a signed byte (300 keeps 44, 200 keeps
  // -56) and played as stored: each hit takes one off the byte, so -56
  // wraps round to 127 and reaches 0 after 200 hits.
  int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = 0, maxY = 0;
  size_t present = 0;
  for (size_t entry = 2; end < view.size(); ++entry) {
    const size_t begin = end + 1;
    const auto rest = view.substr(begin);
    if (std::all_of(rest.begin(), rest.end(), IsNumberBlank)) {
      fault = {end, TString::Format("%s is empty: nothing follows this comma; the board's list "
                                    "ends there",
                                    EntryName(entry).CStr())};
      break;
    }
    end = std::min(view.find(',', begin), view.size());
    std::array<int32_t, 4> cell{};
    if (!ReadEntry(view, begin, end, entry, cell, starts, fault, warnings)) {
      fault.reason += "; the board's list ends there";
      break;
    }
    const auto [x, y, marks, locks] = cell;
    R3Cell* target = board.CellAt({x, y});
    if (target == nullptr) {
      if (!warnings.outside)
        warnings.Add(starts[0],
                     TString::Format("entry %zu (x %d, y %d) lies outside the board's %d columns "
                                     "and %d rows, counted from 0; it is left out",
                                     entry, static_cast<int>(x), static_cast<int>(y), columns,
                                     rows));
      warnings.outside = true;
      continue;
    }
    present += target->present == 0 ? 1 : 0;
    target->present = 1;
    target->marks = target->initialMarks = LowByte(marks);
    target->locks = target->initialLocks = LowByte(locks);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  if (present * kDealBytesPerCell > kMaxDealBytes)
    return fail(
        {0, TString::Format("the board's %zu cells would take some %zu MiB to deal (%zu KiB a "
                            "cell), more than the %zu MiB a board may take",
                            present, (present * kDealBytesPerCell) >> 20, kDealBytesPerCell >> 10,
                            kMaxDealBytes >> 20)});
  board.mCentre = {static_cast<float>(minX + (static_cast<double>(maxX) - minX) * 0.5),
                   static_cast<float>(minY + (static_cast<double>(maxY) - minY) * 0.5)};
  board.ComputeTotals();
  *this = std::move(board);
  // The header was read without a fault: one set now is what ended the
  // list (an entry, or the header's own end).
  if (!fault.reason.IsEmpty()) place(fault, ContentSeverity::kWarning);
  return true;
}

uint64_t R3Board::CellBytes(int32_t columns, int32_t rows) {
  if (columns <= 0 || rows <= 0) return 0;
  // Both counts are below 2^31: the product fits 64 bits.
  return static_cast<uint64_t>(columns) *
         (sizeof(std::vector<R3Cell>) + static_cast<uint64_t>(rows) * sizeof(R3Cell));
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

bool R3Board::AnyMarks() const {
  for (const auto& column : mColumns)
    for (const R3Cell& cell : column)
      if (cell.marks != 0) return true;
  return false;
}

bool R3Board::AnyLocks() const {
  for (const auto& column : mColumns)
    for (const R3Cell& cell : column)
      if (cell.locks != 0) return true;
  return false;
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
