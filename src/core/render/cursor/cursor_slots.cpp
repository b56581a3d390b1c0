/*
 * Stores a normal and a second cursor and copies one of them into the display's mouse picture.
 * SetCursor fills a slot, TakeNormal settles what the normal cursor looks like in mNormalShown,
 * ShowActive chooses between that and the second cursor, and Show uploads the pixels. TakeNormal
 * must run before ShowActive when the normal slot changes, since ShowActive reads only the settled
 * copy.
 */
#include "core/render/cursor/cursor_slots.h"

#include "core/render/cursor/system_cursor.h"
#include "core/render/display/directx.h"
#include "core/render/display/platform_data.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"

void TCursorSlots::SetCursor(std::shared_ptr<TTexture> texture, int32_t hotX, int32_t hotY,
                             TCursorSlot slot) {
  Cursor& cursor = Slot(slot);
  cursor.texture = std::move(texture);
  cursor.hotX = hotX;
  cursor.hotY = hotY;
  if (slot == TCursorSlot::kNormal) {
    if (!mVisible) return;
    TakeNormal();
  } else {
    // A null texture ends the second cursor: both flags become false, the maker is not called, and
    // ShowActive falls back to mNormalShown.
    mSecondActive = cursor.texture != nullptr;
    mSystemSecond = mSecondActive && mSystemCursorMaker && mSystemCursorMaker(cursor.texture, hotX, hotY);
  }
  ShowActive();
}

void TCursorSlots::RestoreCursors() {
  if (mSystemSecond) mSystemCursorMaker(mSecond.texture, mSecond.hotX, mSecond.hotY);
  ShowActive();
}

void TCursorSlots::ShowCursor(bool visible) {
  if (visible == mVisible) return;
  mVisible = visible;
  if (visible) {
    TakeNormal();
    ShowActive();
  }
  mTextures.Display().ShowSystemCursor(visible);
}

void TCursorSlots::TakeNormal() {
  if (mNormal.texture) {
    mNormalShown = mNormal;
    return;
  }
  // Loaded once and then kept; the empty slot's own hot spot still applies to it.
  if (!mDefaultCursor) mDefaultCursor = TTexture::GetCursor(mTextures, TString(kSystemCursorFile));
  mNormalShown = {mDefaultCursor, mNormal.hotX, mNormal.hotY};
}

void TCursorSlots::ShowActive() {
  if (mSecondActive && !mSystemSecond) {
    Show(mSecond.texture, mSecond.hotX, mSecond.hotY);
  } else {
    Show(mNormalShown.texture, mNormalShown.hotX, mNormalShown.hotY);
  }
}

void TCursorSlots::Show(const std::shared_ptr<TTexture>& texture, int32_t hotX, int32_t hotY) {
  TDXContext& display = mTextures.Display().Context();
  // Cleared first, so a failed lock or a refused picture leaves ShownTexture null.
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
