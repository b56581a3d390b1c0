/*
 * Hands out fonts by name, loading one at its first request and keeping it until Clear. GetFont
 * looks in the map first; Load then tries the named file, the default font file and the built-in
 * bytes in that order. The map owns the fonts, so returned pointers end with Clear or the cache.
 */
#include "core/render/text/tfont_cache.h"

#include <vector>

#include "core/platform/files/tfile.h"
#include "core/platform/log/log.h"

namespace {

// The whole content of a file, or false when it cannot be opened. A file
// that reads short keeps what was read: the font checks its own sizes.
bool ReadWholeFile(const TString& name, std::vector<uint8_t>& bytes) {
  TFile file;
  if (!file.Open(name, kFileReadBinary)) return false;
  file.Seek(0, kSeekEnd);
  const int size = file.Tell();
  if (size < 0) return false;
  file.Seek(0, kSeekStart);
  bytes.resize(static_cast<size_t>(size));
  const int got = size > 0 ? file.Read(bytes.data(), size) : 0;
  bytes.resize(static_cast<size_t>(got < 0 ? 0 : got));
  return true;
}

}  // namespace

TFontCache::TFontCache(std::span<const uint8_t> builtIn) : mBuiltIn(builtIn) {}

TFontCache::~TFontCache() = default;

TVecFont* TFontCache::GetFont(const TString& name) {
  const auto found = mFonts.find(name);
  if (found != mFonts.end()) return found->second.get();
  std::unique_ptr<TVecFont> font = Load(name);
  if (!font) Log("Font not found: %s", name.CStr());
  TVecFont* result = font.get();
  // A failed load is stored as null, so the name is neither tried nor logged again before Clear.
  mFonts.emplace(name, std::move(font));
  return result;
}

std::unique_ptr<TVecFont> TFontCache::Load(const TString& name) const {
  std::vector<uint8_t> bytes;
  const bool fromFile = !(name == kBuiltInName) &&
                        (ReadWholeFile(name, bytes) || ReadWholeFile(kDefaultFontFile, bytes));
  if (!fromFile) {
    if (mBuiltIn.empty()) return nullptr;
    bytes.assign(mBuiltIn.begin(), mBuiltIn.end());
  }
  return std::make_unique<TVecFont>(std::move(bytes));
}

void TFontCache::Clear() { mFonts.clear(); }
