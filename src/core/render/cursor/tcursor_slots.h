#pragma once

#include <cstdint>
#include <memory>

class TTexture;
class TTextureContext;

// Which cursor a call is about.
enum class TCursorSlot { kNormal, kSecond };

// The game's cursors held as textures with their hot spots. The normal
// cursor is shown as the display's software mouse image; with no texture set
// the built-in cursor ("__systemcursor__.png", loaded on first need) is shown
// in its place while the slot itself stays empty. The second cursor is kept
// and set again with the first.
class TCursorSlots {
 public:
  explicit TCursorSlots(TTextureContext& textures) : mTextures(textures) {}

  // Stores the slot's texture and hot spot, then shows the normal cursor
  // when the cursor is visible.
  void SetCursor(std::shared_ptr<TTexture> texture, int32_t hotX, int32_t hotY, TCursorSlot slot);
  // Shows the stored cursors again (after the display changed); an empty
  // slot is left alone.
  void RestoreCursors();
  void ShowCursor(bool visible);
  bool IsCursorVisible() const { return mVisible; }

  const std::shared_ptr<TTexture>& CursorTexture(TCursorSlot slot) const { return Slot(slot).texture; }
  // The texture shown for the normal cursor: its own or the built-in one.
  const std::shared_ptr<TTexture>& ShownTexture() const { return mShown; }

 private:
  struct Cursor {
    std::shared_ptr<TTexture> texture;
    int32_t hotX = 0;
    int32_t hotY = 0;
  };
  Cursor& Slot(TCursorSlot slot) { return slot == TCursorSlot::kNormal ? mNormal : mSecond; }
  const Cursor& Slot(TCursorSlot slot) const { return slot == TCursorSlot::kNormal ? mNormal : mSecond; }
  void Show(const std::shared_ptr<TTexture>& texture, int32_t hotX, int32_t hotY);

  TTextureContext& mTextures;
  Cursor mNormal;
  Cursor mSecond;
  std::shared_ptr<TTexture> mDefaultCursor;
  std::shared_ptr<TTexture> mShown;
  bool mVisible = true;
};
