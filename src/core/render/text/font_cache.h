#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "core/platform/text/string.h"
#include "core/render/text/vec_font.h"

// The vector fonts of the process, loaded once per name and kept until the
// cache goes. A name finds its font file; a missing or unreadable file gives
// "fonts/default.mvec" in its place, and when that is missing or damaged
// too (named once), the built-in font. The name "__DEFAULT" is the built-in
// font. Each name with a font file of its own keeps its own copy of that
// font; the names without one share the font that stands in for them.
// Main thread only.
class TFontCache {
 public:
  static constexpr const char* kBuiltInName = "__DEFAULT";
  static constexpr const char* kDefaultFontFile = "fonts/default.mvec";
  // Font files larger than this are refused unread (named once) and taken as
  // missing: far above a font of every 16-bit character.
  static constexpr size_t kMaxFontFileBytes = size_t{16} << 20;

  // `builtIn` is the image of the built-in font; the caller keeps it alive
  // as long as the cache.
  explicit TFontCache(std::span<const uint8_t> builtIn);
  ~TFontCache();
  TFontCache(const TFontCache&) = delete;
  TFontCache& operator=(const TFontCache&) = delete;

  // The font of a name, loaded on first use; null only when no font at all
  // could be made (logged once, and the name keeps that answer).
  TVecFont* GetFont(const TString& name);
  // Deletes every font.
  void Clear();
  size_t Size() const { return mFonts.size(); }

 private:
  std::shared_ptr<TVecFont> Load(const TString& name);
  // The game's default font file; null where it is missing, or damaged
  // (named once).
  std::unique_ptr<TVecFont> LoadDefaultFile() const;
  // A copy of the built-in font; null without one.
  std::unique_ptr<TVecFont> BuiltIn() const;

  std::span<const uint8_t> mBuiltIn;
  std::map<TString, std::shared_ptr<TVecFont>> mFonts;
  // The font of the names without a font file of their own, loaded with
  // the first of them; null until then.
  std::shared_ptr<TVecFont> mStandIn;
};
