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
  std::shared_ptr<TVecFont> font = Load(name);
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

std::unique_ptr<TVecFont> TFontCache::LoadDefaultFile() const {
  std::vector<uint8_t> bytes;
  if (!ReadFontFile(kDefaultFontFile, bytes)) return nullptr;
  auto font = std::make_unique<TVecFont>(std::move(bytes));
  if (font->GetDamage().IsEmpty()) return font;
  // The font that stands in for every other must draw every text it is
  // given: a damaged one (empty, cut short, another kind of file) would
  // leave them blank, so the built-in font takes its place.
  ReportContentError(kDefaultFontFile, 0, 0,
                     font->GetDamage() + "; the built-in font draws the texts in its place");
  return nullptr;
}

std::shared_ptr<TVecFont> TFontCache::Load(const TString& name) {
  if (name == kBuiltInName) return BuiltIn();
  if (!(name == kDefaultFontFile)) {
    std::vector<uint8_t> bytes;
    if (ReadFontFile(name, bytes)) {
      auto font = std::make_shared<TVecFont>(std::move(bytes));
      // A damaged font file is named once, with what is wrong with it; the
      // glyphs it cannot draw come from the default font.
      if (!font->GetDamage().IsEmpty()) ReportContentError(name, 0, 0, font->GetDamage());
      return font;
    }
  }
  // Every name without a font file of its own shares the one font that
  // stands in for it: a script that asks for a thousand such names costs a
  // thousand entries, not a thousand copies of the font.
  if (!mStandIn) {
    if (std::unique_ptr<TVecFont> font = LoadDefaultFile()) {
      mStandIn = std::move(font);
    } else {
      mStandIn = BuiltIn();
    }
  }
  return mStandIn;
}

std::unique_ptr<TVecFont> TFontCache::BuiltIn() const {
  if (mBuiltIn.empty()) return nullptr;
  return std::make_unique<TVecFont>(std::vector<uint8_t>(mBuiltIn.begin(), mBuiltIn.end()));
}

void TFontCache::Clear() {
  mFonts.clear();
  mStandIn.reset();
}
