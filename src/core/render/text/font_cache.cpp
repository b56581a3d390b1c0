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
  TString file;
  if (!(name == kBuiltInName)) {
    if (ReadFontFile(name, bytes)) {
      file = name;
    } else if (ReadFontFile(kDefaultFontFile, bytes)) {
      file = kDefaultFontFile;
    }
  }
  if (file.IsEmpty()) {
    if (mBuiltIn.empty()) return nullptr;
    bytes.assign(mBuiltIn.begin(), mBuiltIn.end());
  }
  auto font = std::make_unique<TVecFont>(std::move(bytes));
  // A damaged font file is named once, with what is wrong with it.
  if (!file.IsEmpty() && !font->GetDamage().IsEmpty())
    ReportContentError(file, 0, 0, font->GetDamage());
  return font;
}

void TFontCache::Clear() { mFonts.clear(); }
