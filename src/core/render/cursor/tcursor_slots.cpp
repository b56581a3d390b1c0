/*
 * Stores two cursors but uploads only the normal one, or the built-in image when its slot is
 * empty, to the display's mouse picture. SetCursor fills the slot and passes the chosen texture to
 * Show, which locks it, hands over the pixels and records it in mShown on success.
 */
#include "core/render/cursor/tcursor_slots.h"

#include "core/render/cursor/system_cursor.h"
#include "core/render/display/directx.h"
#include "core/render/display/tplatform_data.h"
#include "core/render/texture/ttexture.h"
#include "core/render/texture/ttexture_context.h"

void TCursorSlots::SetCursor(std::shared_ptr<TTexture> texture, int32_t hotX, int32_t hotY,
                             TCursorSlot slot) {
  Cursor& cursor = Slot(slot);
  cursor.texture = std::move(texture);
  cursor.hotX = hotX;
  cursor.hotY = hotY;
  // The second slot is only stored, and so is a normal cursor set while hidden.
  if (slot != TCursorSlot::kNormal || !mVisible) return;
  if (cursor.texture) {
    Show(cursor.texture, hotX, hotY);
    return;
  }
  if (!mDefaultCursor) mDefaultCursor = TTexture::GetCursor(mTextures, TString(kSystemCursorFile));
  Show(mDefaultCursor, hotX, hotY);
}

void TCursorSlots::RestoreCursors() {
  // The texture is passed by value, so SetCursor holds its own reference while it overwrites this
  // same slot.
  if (mNormal.texture) SetCursor(mNormal.texture, mNormal.hotX, mNormal.hotY, TCursorSlot::kNormal);
  if (mSecond.texture) SetCursor(mSecond.texture, mSecond.hotX, mSecond.hotY, TCursorSlot::kSecond);
}

void TCursorSlots::ShowCursor(bool visible) {
  if (visible == mVisible) return;
  mVisible = visible;
  mTextures.Display().ShowSystemCursor(visible);
}

void TCursorSlots::Show(const std::shared_ptr<TTexture>& texture, int32_t hotX, int32_t hotY) {
  TDXContext& display = mTextures.Display().Context();
  // Stays null unless the display accepts the picture.
  mShown.reset();
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (!texture || !texture->Lock(&pixels, &pitch)) {
    display.ClearMousePicture();
    return;
  }
  // The display copies the pixels into its own runs under its mouse mutex.
  const bool set = display.SetMousePicture(pixels, static_cast<uint32_t>(texture->GetWidth()),
                                           static_cast<uint32_t>(texture->GetHeight()),
                                           static_cast<uint32_t>(pitch), hotX, hotY, texture->HasAlpha());
  texture->Unlock();
  if (set) mShown = texture;
}
