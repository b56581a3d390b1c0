/*
 * Checks which picture stands for the pointer: a texture shown by the engine's cursor slots, or a
 * cursor set on the window backend. Cursors are set through the platform, and the tests then look
 * at the slots' shown texture, the backend's current cursor, or both. The fixture opens a small
 * windowed display before each test, because the slots and the texture context are used from the
 * start. Where a pointer move matters, a set-cursor message goes through the window procedure,
 * which may replace the backend's cursor.
 */
#include <gtest/gtest.h>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/settings/platform_config.h"
#include "core/platform/tasks/task_list.h"
#include "core/render/cursor/system_cursor.h"
#include "core/render/cursor/cursor_slots.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "host/window/key_param.h"
#include "pump_fixture.h"

namespace {

using host::window::CursorHandle;
using host::window::HitTest;
using host::window::MessageId;

// The platform's cursors on the memory backends: the engine draws its own
// cursor, so over the client area the system shows none.
class PlatformCursorTest : public PumpTest {
 protected:
  void SetUp() override {
    PumpTest::SetUp();
    // The image has to be registered before the display is made, since the first test expects the
    // built-in arrow without setting any cursor.
    RegisterSystemCursorImage();
    mPlatform->StartRenderer(mRestoreTasks);
    mPlatform->SetDisplay(64, 48, false);
  }
  void TearDown() override {
    // Without this reset the inherited mPlatform would outlive mRestoreTasks, the list given to
    // StartRenderer: a derived class's members are destroyed before its base's.
    mPlatform.reset();
    RegisterMemoryFileAs(TString(kSystemCursorFile), nullptr, 0);
  }
  // What the window procedure answers when the pointer is over the client area.
  std::intptr_t PointerOverClient() {
    return mPlatform->Windows().SendMessage(mWindow, MessageId::kSetCursor, static_cast<std::uintptr_t>(mWindow),
                                            static_cast<std::intptr_t>(HitTest::kClient));
  }
  // A 4x4 texture of one colour.
  std::shared_ptr<TTexture> Image(uint32_t argb) {
    auto texture = TTexture::CreateRenderTarget(*mPlatform->TextureContext(), 4, 4, true);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    // A null result covers both a failed creation and a failed lock, so callers assert on it
    // before use.
    if (!texture || !texture->Lock(&pixels, &pitch)) return nullptr;
    // The pitch counts pixels, not bytes, because it indexes a 32-bit pointer: row 2, column 1 is
    // pixels[2 * pitch + 1].
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) pixels[y * pitch + x] = argb;
    texture->Unlock();
    return texture;
  }
  TTaskList mRestoreTasks;
};

TEST_F(PlatformCursorTest, TheFirstDisplayShowsTheBuiltInCursorAndTheSystemShowsNone) {
  TCursorSlots* slots = mPlatform->CursorSlots();
  ASSERT_NE(slots, nullptr);
  ASSERT_NE(slots->ShownTexture(), nullptr);
  EXPECT_EQ(slots->ShownTexture()->GetWidth(), 16) << "the built-in arrow";
  EXPECT_EQ(slots->CursorTexture(TCursorSlot::kNormal), nullptr) << "the slot itself stays empty";
  // Starting from the arrow makes the check below meaningful: kNone can then only come from
  // handling the message.
  mBackend->SetCursor(mBackend->ArrowCursor());
  EXPECT_EQ(PointerOverClient(), 1);
  EXPECT_EQ(mBackend->CurrentCursor(), CursorHandle::kNone);
}

TEST_F(PlatformCursorTest, AGameCursorIsDrawnAndSurvivesADisplayChange) {
  const auto game = Image(0xFFFF0000u);
  ASSERT_NE(game, nullptr);
  mPlatform->SetCursor(game, 1, 1, false);
  EXPECT_EQ(mPlatform->CursorSlots()->ShownTexture(), game);
  mPlatform->SetDisplay(80, 60, false);
  EXPECT_EQ(mPlatform->CursorSlots()->ShownTexture(), game);
  EXPECT_TRUE(mPlatform->Renderer()->Display().Context().HasMousePicture());
}

TEST_F(PlatformCursorTest, AHostPauseShowsTheArrowUntilTheGameResumes) {
  mPlatform->ShowSystemArrow(true);
  EXPECT_FALSE(mPlatform->IsCursorVisible());
  EXPECT_EQ(mBackend->CurrentCursor(), mBackend->ArrowCursor());
  // Moving over the window keeps the arrow.
  PointerOverClient();
  EXPECT_EQ(mBackend->CurrentCursor(), mBackend->ArrowCursor());
  mPlatform->ShowSystemArrow(false);
  EXPECT_TRUE(mPlatform->IsCursorVisible());
  EXPECT_EQ(mBackend->CurrentCursor(), CursorHandle::kNone);
  // The same message kept the arrow during the pause, so its effect depends on the pause state.
  PointerOverClient();
  EXPECT_EQ(mBackend->CurrentCursor(), CursorHandle::kNone);
}

TEST_F(PlatformCursorTest, AnEmbeddedGamesSecondCursorIsASystemCursor) {
  const auto busy = Image(0xFF00FF00u);
  ASSERT_NE(busy, nullptr);
  // Outside a host the second cursor is drawn like the first.
  mPlatform->SetCursor(busy, 0, 0, true);
  EXPECT_EQ(mPlatform->CursorSlots()->ShownTexture(), busy);
  EXPECT_EQ(mBackend->CurrentCursor(), CursorHandle::kNone);
  // Clears the second cursor, so what is found below comes from the call made with the setting on.
  mPlatform->SetCursor(nullptr, 0, 0, true);

  TPlatformConfig::SetConfig("activex", "1");
  mPlatform->SetCursor(busy, 2, 3, true);
  const CursorHandle system = mBackend->CurrentCursor();
  ASSERT_NE(system, CursorHandle::kNone);
  const auto* image = mBackend->CursorImageOf(system);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 32);
  EXPECT_EQ(image->hotX, 2);
  EXPECT_EQ(image->hotY, 3);
  // Index 31 is the last pixel of row 0 in the 32-wide image, while the texture fills only columns
  // 0 to 3.
  EXPECT_EQ(image->argb[0], 0xFF00FF00u);
  EXPECT_EQ(image->argb[31], 0u) << "outside the texture the cursor is clear";
  EXPECT_EQ(PointerOverClient(), 1);
  EXPECT_EQ(mBackend->CurrentCursor(), system);
  TPlatformConfig::SetConfig("activex", "0");
}

}  // namespace
