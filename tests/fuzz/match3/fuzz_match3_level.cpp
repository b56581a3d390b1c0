#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/platform/files/asset_lookup.h"
#include "framework/core/values/value_manager.h"
#include "game/match_three/level.h"
#include "support/zxml_block_builder.h"

namespace {

int gNamedErrors = 0;    // different errors said on standard error
int gLevelErrors = 0;    // errors of the level file, anywhere
ContentError gReported;  // the last error said on standard error

// The sink takes repeats too, which the reporter writes once: a board that
// leaves the level without one is named as its file's fault and as the
// level's refusal, one line.
void Count(const ContentError& error, ContentErrorOutput output) {
  if (error.severity != ContentSeverity::kError) return;
  if (error.file == "fuzz/level.xml") ++gLevelErrors;
  if (output != ContentErrorOutput::kNamed) return;
  if (gNamedErrors > 0 && error.Describe() == gReported.Describe()) return;
  ++gNamedErrors;
  gReported = error;
}

}  // namespace

// The input is a level file, then after the first NUL byte the text of the
// board file "fuzz/board.txt" that a level names with <boardname>board</boardname>.
// A first byte of 'Z' makes the level a compressed block of the rest.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static VValueManager* values = [] {
    auto* made = new VValueManager(nullptr, nullptr, nullptr);
    made->SetString("r3.boards_root", "fuzz/", false);
    made->SetString("r3.boards_extension", ".txt", false);
    SetContentErrorSink(&Count);
    return made;
  }();
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string board;
  if (const size_t split = input.find('\0'); split != std::string::npos) {
    board = input.substr(split + 1);
    input.resize(split);
  }
  if (!input.empty() && input[0] == 'Z')
    input = test_support::ZxmlBlock(test_support::Deflate(input.substr(1)),
                                    static_cast<uint32_t>(input.size() - 1));
  RegisterMemoryFileAs("fuzz/level.xml", input.data(), static_cast<unsigned>(input.size()));
  RegisterMemoryFileAs("fuzz/board.txt", board.data(), static_cast<unsigned>(board.size()));

  gNamedErrors = gLevelErrors = 0;
  R3Level level;
  const bool playable = level.LoadFromFile("fuzz/level.xml", values);
  // A refusal is named exactly once, and it is the level's fault; a level
  // that plays has no error (warnings aside) but one for each goal that
  // names no piece, which plays with pieces nobody sees.
  if (gNamedErrors > 1) std::abort();
  if (playable) {
    if (level.GetBoard() == nullptr || level.Goals().empty() || level.GetError().IsSet())
      std::abort();
    int goalsWithoutPiece = 0;
    for (const R3Goal& goal : level.Goals()) goalsWithoutPiece += goal.object.IsEmpty() ? 1 : 0;
    if (gLevelErrors != goalsWithoutPiece) std::abort();
    if (gNamedErrors != (goalsWithoutPiece > 0 ? 1 : 0)) std::abort();
  } else {
    if (gNamedErrors != 1) std::abort();
    const ContentError& error = level.GetError();
    if (!error.IsSet() || error.Describe() != gReported.Describe()) std::abort();
    if (error.line < 0 || error.column < 0 || (error.line == 0 && error.column != 0)) std::abort();
  }

  RegisterMemoryFileAs("fuzz/level.xml", nullptr, 0);
  RegisterMemoryFileAs("fuzz/board.txt", nullptr, 0);
  return 0;
}
