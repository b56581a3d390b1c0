#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TTexture;
class TTextureContext;

// Which cursor a call is about.
enum class TCursorSlot { kNormal, kSecond };

// The game's cursors held as textures with their hot spots, shown as the
// display's software mouse image. The normal cursor is the usual one; with
// no texture set the built-in cursor ("__systemcursor__.png", loaded on
// first need) is shown in its place while the slot itself stays empty.
// Setting a second cursor shows it instead of the normal one until the
// second slot is cleared again. A system-cursor maker, when installed, may
// take the second cursor as a system cursor instead (the embedded game).
class TCursorSlots {
 public:
  // Makes a system cursor from the texture with the hot spot and shows it;
  // false when it cannot (the cursor is then drawn like any other).
  using SystemCursorMaker = std::function<bool(const std::shared_ptr<TTexture>&, int32_t, int32_t)>;

  explicit TCursorSlots(TTextureContext& textures) : mTextures(textures) {}

  // Stores the slot's texture and hot spot and shows the active cursor. A
  // normal cursor set while the cursor is hidden is only stored.
  void SetCursor(std::shared_ptr<TTexture> texture, int32_t hotX, int32_t hotY, TCursorSlot slot);
  // Shows the active cursor again (after the display was rebuilt: the
  // mouse image is made anew for the new surfaces).
  void RestoreCursors();
  // Shows or hides the engine's cursor; showing it brings back the stored
  // normal cursor.
  void ShowCursor(bool visible);
  bool IsCursorVisible() const { return mVisible; }
  void SetSystemCursorMaker(SystemCursorMaker maker) { mSystemCursorMaker = std::move(maker); }
  // The second cursor is shown as a system cursor.
  bool HasSystemSecondCursor() const { return mSystemSecond; }

  const std::shared_ptr<TTexture>& CursorTexture(TCursorSlot slot) const { return Slot(slot).texture; }
  // The texture the mouse image shows: the active cursor's (the normal
  // cursor's own or the built-in one); null when none is shown.
  const std::shared_ptr<TTexture>& ShownTexture() const { return mShown; }

 private:
  struct Cursor {
    std::shared_ptr<TTexture> texture;
    int32_t hotX = 0;
    int32_t hotY = 0;
  };
  Cursor& Slot(TCursorSlot slot) { return slot == TCursorSlot::kNormal ? mNormal : mSecond; }
  const Cursor& Slot(TCursorSlot slot) const { return slot == TCursorSlot::kNormal ? mNormal : mSecond; }
  // The normal cursor as the display gets it: its own texture or the
  // built-in one.
  void TakeNormal();
  void ShowActive();
  void Show(const std::shared_ptr<TTexture>& texture, int32_t hotX, int32_t hotY);

  TTextureContext& mTextures;
  Cursor mNormal;
  Cursor mSecond;
  // What the display holds for the normal cursor.
  Cursor mNormalShown;
  bool mSecondActive = false;
  bool mSystemSecond = false;
  std::shared_ptr<TTexture> mDefaultCursor;
  std::shared_ptr<TTexture> mShown;
  SystemCursorMaker mSystemCursorMaker;
  bool mVisible = true;
};
