#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/text/string.h"

// Reads the rows of a string-table file's text (a spreadsheet export in XML
// form) by scanning it, not by parsing it as XML: each "<Row" begins a row
// that runs to the next one (the last to the end of the text); each
// "<Data" begins a cell whose content is the text from the next ">" to the
// next "<", XML-unescaped. A row's first cell is the label, its second the
// text. Whatever else the text holds (other elements, attributes, end tags
// of any case or none) is passed over, so that a table written by hand
// reads as its author meant it.
//
// Comments ("<!--" to "-->") are text like any other to the scan: a row
// commented out is read (said once as a warning, since its author may have
// meant to take it away), and a "<!--" inside a cell ends its content as
// any "<" does.
//
// Every search stays inside its row, so that a text of any shape is read
// in time proportional to its length.
class TStringTableScan {
 public:
  // What the scan met at a byte of the text: a row it cannot read whole, a
  // text cut at markup, a row inside a comment.
  struct Fault {
    size_t offset;
    std::string reason;
  };
  using RowSink = std::function<void(const TString& label, const TString& text)>;

  // `text` must outlive the scan.
  explicit TStringTableScan(std::string_view text);

  // Reads every row, handing each label and text to `row` in order; answers
  // how many rows were read. A row whose label or text is not closed is
  // left out; a row with a label and no second cell has an empty text,
  // unless it is the last row of a text cut short (one that does not end
  // at a ">", blanks and a DOS end-of-file byte after it aside): that row is
  // left out.
  size_t ReadRows(const RowSink& row);

  // Reads the next cell from `position` to the end of its row (`rowEnd`,
  // none for the last row). Returns the position just after the "<" that
  // ends it, or none: when the row holds no further cell (the cell is then
  // emptied for the last row and kept otherwise) or when the cell has no
  // ">" or no "<" after it in the row (the cell is kept).
  std::optional<size_t> ReadCell(std::optional<size_t> rowEnd, size_t position,
                                 TString& cell) const;

  // What the scan met, in the order of the text: the first kKeptFaults,
  // and how many more there were.
  static constexpr size_t kKeptFaults = 10;
  const std::vector<Fault>& Faults() const { return mFaults; }
  size_t MoreFaults() const { return mMoreFaults; }

 private:
  enum class CellState { kRead, kNone, kUnclosed };
  struct Cell {
    CellState state = CellState::kNone;
    size_t data = 0;   // where its "<Data" is
    size_t close = 0;  // where the "<" that ends it is
    TString content;
  };

  Cell FindCell(std::optional<size_t> rowEnd, size_t position) const;
  // The first `needle` from `from` that begins before `limit`.
  std::optional<size_t> Find(std::string_view needle, size_t from, size_t limit) const;
  // The comment that holds `offset`, as its [begin, end) range.
  const std::pair<size_t, size_t>* CommentAt(size_t offset) const;
  // Says when the cell `what` names ends at other markup than an end tag.
  void CheckEnd(const Cell& cell, const std::string& what);
  void AddFault(size_t offset, std::string reason);

  std::string_view mText;
  std::vector<std::pair<size_t, size_t>> mComments;  // in order, not overlapping
  std::vector<Fault> mFaults;
  size_t mMoreFaults = 0;
};
