#include "core/render/text/font_cache.h"

#include <vector>

#include "core/platform/files/whole_file.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"

TFontCache::TFontCache(std::span<const uint8_t> builtIn) : mBuiltIn(builtIn) {}

TFontCache::~TFontCache() = default;

TVecFont* TFontCache::GetFont(const TString& name) {
  const auto found = mFonts.find(name);
  if (found != mFonts.end()) return found->second.get();
  std::unique_ptr<TVecFont> font = Load(name);
  if (!font) Log("Font not found: %s", name.CStr());
  TVecFont* result = font.get();
  mFonts.emplace(name, std::move(font));
  return result;
}

namespace {

// Reads a font file whole; one too large to be a font is named once and
// taken as missing.
bool ReadFontFile(const TString& name, std::vector<uint8_t>& bytes) {
  const WholeFileRead read = ReadWholeFile(name, bytes, TFontCache::kMaxFontFileBytes);
  if (read == WholeFileRead::kTooLarge)
    ReportFileTooLarge(name, "font file", TFontCache::kMaxFontFileBytes);
  return read == WholeFileRead::kRead;
}

}  // namespace

std::unique_ptr<TVecFont> TFontCache::Load(const TString& name) const {
  std::vector<uint8_t> bytes;
  const bool fromFile = !(name == kBuiltInName) &&
                        (ReadFontFile(name, bytes) || ReadFontFile(kDefaultFontFile, bytes));
  if (!fromFile) {
    if (mBuiltIn.empty()) return nullptr;
    bytes.assign(mBuiltIn.begin(), mBuiltIn.end());
  }
  return std::make_unique<TVecFont>(std::move(bytes));
}

void TFontCache::Clear() { mFonts.clear(); }
