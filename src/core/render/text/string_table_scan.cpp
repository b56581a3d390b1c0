#include "core/render/text/string_table_scan.h"

#include <algorithm>

#include "core/platform/xml/xml_escape.h"

namespace {

constexpr std::string_view kRowStart = "<Row";
constexpr std::string_view kCellStart = "<Data";
constexpr std::string_view kCommentStart = "<!--";
constexpr std::string_view kCommentEnd = "-->";

std::string Quoted(const TString& text) {
  return "'" + std::string(text.CStr(), text.Length()) + "'";
}

}  // namespace

TStringTableScan::TStringTableScan(std::string_view text) : mText(text) {
  for (size_t at = text.find(kCommentStart); at != std::string_view::npos;) {
    const size_t end = text.find(kCommentEnd, at + kCommentStart.size());
    // A comment that is not closed runs to the end of the text.
    mComments.emplace_back(at, end == std::string_view::npos ? text.size()
                                                             : end + kCommentEnd.size());
    if (end == std::string_view::npos) break;
    at = text.find(kCommentStart, end + kCommentEnd.size());
  }
}

size_t TStringTableScan::ReadRows(const RowSink& row) {
  // A table ends with the end tags of its elements: a text that does not
  // end at a ">" is cut short, and its last row may have lost its text. A
  // DOS end-of-file byte (0x1A) after the last ">" cuts nothing.
  const size_t last = mText.find_last_not_of(std::string_view(" \t\r\n\x1A", 5));
  const bool cut = last != std::string_view::npos && mText[last] != '>';
  if (cut) AddFault(last + 1, "the file ends inside a tag or a text: it is cut short");
  size_t rows = 0;
  bool commentedRowSaid = false;
  std::optional<size_t> next;
  for (std::optional<size_t> start = Find(kRowStart, 0, mText.size()); start; start = next) {
    next = Find(kRowStart, *start + kRowStart.size(), mText.size());
    // A row commented out is read like any other: the comment is text to
    // the scan. Its author may have meant to take it away, so it is said.
    if (!commentedRowSaid && CommentAt(*start) != nullptr) {
      commentedRowSaid = true;
      AddFault(*start, "this row is inside a comment (<!--) and is read all the same");
    }
    const Cell label = FindCell(next, *start);
    if (label.state == CellState::kUnclosed) {
      AddFault(label.data, "the first cell of the row is not closed; the row is left out");
      continue;
    }
    if (label.state == CellState::kNone) continue;
    CheckEnd(label, "the label " + Quoted(label.content));
    const Cell text = FindCell(next, label.close + 1);
    if (text.state == CellState::kUnclosed) {
      AddFault(text.data,
               "the text of " + Quoted(label.content) + " is not closed; the row is left out");
      continue;
    }
    // The last row of a cut file without its text lost it to the cut.
    if (text.state == CellState::kNone && cut && !next) continue;
    if (text.state == CellState::kRead) CheckEnd(text, "the text of " + Quoted(label.content));
    row(label.content, text.state == CellState::kRead ? text.content : TString(""));
    ++rows;
  }
  std::stable_sort(mFaults.begin(), mFaults.end(),
                   [](const Fault& a, const Fault& b) { return a.offset < b.offset; });
  return rows;
}

std::optional<size_t> TStringTableScan::ReadCell(std::optional<size_t> rowEnd, size_t position,
                                                 TString& cell) const {
  Cell found = FindCell(rowEnd, position);
  switch (found.state) {
    case CellState::kRead: cell = found.content; return found.close + 1;
    case CellState::kNone:
      if (!rowEnd) cell = "";
      return std::nullopt;
    case CellState::kUnclosed: break;
  }
  return std::nullopt;
}

TStringTableScan::Cell TStringTableScan::FindCell(std::optional<size_t> rowEnd,
                                                  size_t position) const {
  Cell cell;
  const size_t limit = rowEnd.value_or(mText.size());
  const std::optional<size_t> data = Find(kCellStart, position, limit);
  if (!data) return cell;
  cell.data = *data;
  cell.state = CellState::kUnclosed;
  const std::optional<size_t> open = Find(">", *data + kCellStart.size(), limit);
  if (!open) return cell;
  // The "<" that begins the next row ends a cell as well.
  const std::optional<size_t> close = Find("<", *open + 1, rowEnd ? limit + 1 : limit);
  if (!close) return cell;
  cell.state = CellState::kRead;
  cell.close = *close;
  std::string bytes(mText.substr(*open + 1, *close - *open - 1));
  const size_t length = XmlUnescapeBytes(bytes.data(), bytes.size(), nullptr);
  cell.content = TString(bytes.data(), static_cast<int>(length));
  return cell;
}

std::optional<size_t> TStringTableScan::Find(std::string_view needle, size_t from,
                                             size_t limit) const {
  if (from >= limit) return std::nullopt;
  // Only as far as an occurrence that begins before the limit reaches.
  const std::string_view window =
      mText.substr(0, std::min(limit - 1 + needle.size(), mText.size()));
  const size_t at = window.find(needle, from);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

const std::pair<size_t, size_t>* TStringTableScan::CommentAt(size_t offset) const {
  auto after = std::upper_bound(
      mComments.begin(), mComments.end(), offset,
      [](size_t at, const std::pair<size_t, size_t>& comment) { return at < comment.first; });
  if (after == mComments.begin()) return nullptr;
  const auto& comment = *(after - 1);
  return offset < comment.second ? &comment : nullptr;
}

void TStringTableScan::CheckEnd(const Cell& cell, const std::string& what) {
  // A cell ends at its "</Data>", or at an end tag of another spelling.
  if (mText.substr(cell.close, 2) == "</") return;
  AddFault(cell.close, what + " ends at a '<' that begins no end tag; it is read up to there");
}

void TStringTableScan::AddFault(size_t offset, std::string reason) {
  // A text of garbage may hold a fault in every row: the first few say it.
  if (mFaults.size() < kKeptFaults) {
    mFaults.push_back({offset, std::move(reason)});
  } else {
    ++mMoreFaults;
  }
}
