/*
 * Turns a byte offset into a line and column, formats a fault as text, and hands it to the
 * installed sink or else to the log.
 */
#include "game/match_three/file_error.h"

#include "core/platform/log/log.h"

void MatchThreeFileError::SetPlace(std::string_view text, size_t offset) {
  if (offset > text.size()) offset = text.size();
  line = 1;
  column = 1;
  for (size_t i = 0; i < offset; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0u) != 0x80u) {
      // Continuation bytes of a UTF-8 sequence add no column.
      ++column;
    }
  }
}

TString MatchThreeFileError::Describe() const {
  TString text = file;
  if (line > 0) {
    text += TString::Format(":%d", line);
    if (column > 0) text += TString::Format(":%d", column);
  }
  return text + ": " + reason;
}

namespace {
MatchThreeFileErrorSink gSink = nullptr;
}  // namespace

void SetMatchThreeFileErrorSink(MatchThreeFileErrorSink sink) { gSink = sink; }

void ReportMatchThreeFileError(const MatchThreeFileError& error) {
  // A fault without a reason reaches neither the sink nor the log.
  if (!error.IsSet()) return;
  if (gSink != nullptr) {
    gSink(error);
    return;
  }
  LogError("%s", error.Describe().CStr());
}
