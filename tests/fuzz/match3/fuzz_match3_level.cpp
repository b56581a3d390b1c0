#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "core/platform/files/asset_lookup.h"
#include "framework/core/values/value_manager.h"
#include "game/match_three/level.h"
#include "support/zxml_block_builder.h"

namespace {

int gLevelErrors = 0;  // errors of the level file, anywhere
// The different errors said on standard error, by file: the reporter writes
// a repeat once (a board that leaves the level without one is named as its
// file's fault and as the level's refusal, one line), and the sink takes
// repeats too.
std::map<std::string, std::set<std::string>> gNamed;

void Count(const ContentError& error, ContentErrorOutput output) {
  if (error.severity != ContentSeverity::kError) return;
  if (error.file == "fuzz/level.xml") ++gLevelErrors;
  if (output != ContentErrorOutput::kNamed) return;
  gNamed[error.file.CStr()].insert(error.Describe().CStr());
}

size_t NamedErrors() {
  size_t count = 0;
  for (const auto& [file, errors] : gNamed) count += errors.size();
  return count;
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

  gLevelErrors = 0;
  gNamed.clear();
  R3Level level;
  const bool playable = level.LoadFromFile("fuzz/level.xml", values);
  // Each file names its first error alone. A refusal is named, the level's
  // or its board's; a level that plays has no error (warnings aside) but
  // one for each goal that names no piece, which plays with pieces nobody
  // sees, and one where an end tag of another name left elements unread.
  for (const auto& [file, errors] : gNamed)
    if (errors.size() > 1) std::abort();
  if (playable) {
    if (level.GetBoard() == nullptr || level.Goals().empty() || level.GetError().IsSet())
      std::abort();
    int goalsWithoutPiece = 0;
    for (const R3Goal& goal : level.Goals()) goalsWithoutPiece += goal.object.IsEmpty() ? 1 : 0;
    if (gLevelErrors < goalsWithoutPiece || gLevelErrors > goalsWithoutPiece + 1) std::abort();
    if (NamedErrors() != (gLevelErrors > 0 ? 1u : 0u)) std::abort();
  } else {
    const ContentError& error = level.GetError();
    if (!error.IsSet() || gNamed[error.file.CStr()].count(error.Describe().CStr()) == 0)
      std::abort();
    if (error.line < 0 || error.column < 0 || (error.line == 0 && error.column != 0)) std::abort();
  }

  RegisterMemoryFileAs("fuzz/level.xml", nullptr, 0);
  RegisterMemoryFileAs("fuzz/board.txt", nullptr, 0);
  return 0;
}
