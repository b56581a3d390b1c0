/*
 * Checks which cursor image ends up on screen as the slots are filled, cleared, hidden and
 * restored. Each test runs on a 64 x 64 memory display whose back buffer is painted blue, so a
 * blue pixel means that no cursor covers it. Tests set a slot, then either present a frame and
 * read pixels around the pointer, or compare the texture that the slots report as shown. The
 * slot's own texture and the shown one are checked separately, because they differ when the slot
 * is empty, the cursor is hidden or a second cursor is in front.
 */
#include "core/render/cursor/cursor_slots.h"

#include "../texture/texture_fixture.h"
#include "core/render/cursor/system_cursor.h"
#include "core/render/display/directx.h"

namespace {

// Cursor slots on a memory display: what the presented frame shows under the
// pointer.
class CursorSlotsTest : public TextureFixture {
 protected:
  void SetUp() override {
    TextureFixture::SetUp();
    OpenDisplay(64, 64);
    renderer->Display().Context().GetBackBuffer()->ColorFill(nullptr, kBlue);
    // The slots work on the fixture's context, so they are made only once the display is open.
    slots = std::make_unique<TCursorSlots>(*context);
  }
  void TearDown() override {
    // The slots go first because the context they were built on belongs to the base fixture.
    slots.reset();
    RegisterMemoryFileAs(TString(kSystemCursorFile), nullptr, 0);
    TextureFixture::TearDown();
  }
  // Presents a frame with the mouse image at (kAtX, kAtY).
  void PresentFrame() {
    renderer->Display().Context().SetMousePosition(kAtX, kAtY);
    ASSERT_TRUE(renderer->Display().BeginDraw(false));
    renderer->Display().EndDraw(true);
  }
  // The mask drops the top byte, so only the colour is compared: 0xFFFE0000 reads as 0xFE0000.
  uint32_t Shown(uint32_t x, uint32_t y) { return mPresenter->LastFrame().At(x, y) & 0xFFFFFF; }

  // Opaque colours come out of the blend one step darker.
  static constexpr uint32_t kBlue = 0x000080;
  // A full channel of 0xFF reads back as 0xFE. The blue ground is written by ColorFill and not
  // blended, so it keeps its exact value.
  static constexpr uint32_t kWhite = 0xFEFEFE;
  static constexpr uint32_t kRed = 0xFE0000;
  static constexpr uint32_t kGreen = 0x00FE00;
  static constexpr int32_t kAtX = 20;
  static constexpr int32_t kAtY = 20;
  std::unique_ptr<TCursorSlots> slots;
};

TEST_F(CursorSlotsTest, WithoutAGameCursorTheBuiltInArrowIsDrawn) {
  RegisterSystemCursorImage();
  ASSERT_TRUE(FileExists(TString(kSystemCursorFile)));
  slots->SetCursor(nullptr, 0, 0, TCursorSlot::kNormal);
  EXPECT_EQ(slots->CursorTexture(TCursorSlot::kNormal), nullptr) << "the slot itself stays empty";
  ASSERT_NE(slots->ShownTexture(), nullptr);
  EXPECT_EQ(slots->ShownTexture()->GetWidth(), 16);
  EXPECT_EQ(slots->ShownTexture()->GetHeight(), 24);
  PresentFrame();
  // A black outline at the tip (the hot spot), a white body, and the
  // ground untouched beside the arrow.
  EXPECT_EQ(Shown(kAtX, kAtY), 0x000000u);
  EXPECT_EQ(Shown(kAtX + 2, kAtY + 8), kWhite);
  // This point lies inside the 16 x 24 image, so blue here shows that the image is transparent
  // beside the arrow. The next point lies left of the image, whose hot spot is (0, 0).
  EXPECT_EQ(Shown(kAtX + 12, kAtY + 2), kBlue);
  EXPECT_EQ(Shown(kAtX - 1, kAtY), kBlue);
}

TEST_F(CursorSlotsTest, AGameCursorReplacesTheBuiltInOneAndClearingItBringsItBack) {
  RegisterSystemCursorImage();
  AddSolidPng("game.png", 4, 4, 0xFFFF0000u);
  slots->SetCursor(nullptr, 0, 0, TCursorSlot::kNormal);
  const auto game = TTexture::GetCursor(*context, TString("game.png"));
  ASSERT_NE(game, nullptr);
  slots->SetCursor(game, 1, 1, TCursorSlot::kNormal);
  EXPECT_EQ(slots->CursorTexture(TCursorSlot::kNormal), game);
  PresentFrame();
  // The hot spot (1, 1) sits on the pointer.
  EXPECT_EQ(Shown(kAtX - 1, kAtY - 1), kRed);
  // With its hot spot at (1, 1) the 4 x 4 image covers 19 to 22 on both axes, so 22 is the last
  // red pixel and 23 is ground again.
  EXPECT_EQ(Shown(kAtX + 2, kAtY + 2), kRed);
  EXPECT_EQ(Shown(kAtX + 3, kAtY + 3), kBlue);

  slots->SetCursor(nullptr, 0, 0, TCursorSlot::kNormal);
  PresentFrame();
  EXPECT_EQ(Shown(kAtX, kAtY), 0x000000u);
  EXPECT_EQ(Shown(kAtX + 2, kAtY + 8), kWhite);
}

TEST_F(CursorSlotsTest, AnAssetOfTheBuiltInNameReplacesTheBuiltInImage) {
  // The asset is added before the built-in image is registered: the registration has to leave a
  // file that already has this name alone.
  AddSolidPng(kSystemCursorFile, 3, 3, 0xFF00FF00u);
  RegisterSystemCursorImage();
  slots->SetCursor(nullptr, 0, 0, TCursorSlot::kNormal);
  ASSERT_NE(slots->ShownTexture(), nullptr);
  EXPECT_EQ(slots->ShownTexture()->GetWidth(), 3);
  PresentFrame();
  EXPECT_EQ(Shown(kAtX, kAtY), kGreen);
  // The built-in arrow is white at this point, but the 3 x 3 asset ends at 22, so the ground
  // shows.
  EXPECT_EQ(Shown(kAtX + 2, kAtY + 8), kBlue);
}

TEST_F(CursorSlotsTest, RestoringShowsTheActiveCursorAgainAndAHiddenCursorIsNotShown) {
  RegisterSystemCursorImage();
  TDXContext& display = renderer->Display().Context();
  slots->RestoreCursors();
  EXPECT_FALSE(display.HasMousePicture()) << "nothing set, nothing shown";
  slots->SetCursor(nullptr, 0, 0, TCursorSlot::kNormal);
  // A rebuilt display starts without a mouse image: the built-in one comes back.
  display.ClearMousePicture();
  slots->RestoreCursors();
  EXPECT_TRUE(display.HasMousePicture());
  EXPECT_EQ(slots->ShownTexture()->GetWidth(), 16);

  AddSolidPng("game.png", 4, 4, 0xFFFF0000u);
  const auto game = TTexture::GetCursor(*context, TString("game.png"));
  slots->SetCursor(game, 0, 0, TCursorSlot::kNormal);
  display.ClearMousePicture();
  slots->RestoreCursors();
  EXPECT_EQ(slots->ShownTexture(), game);

  // Hidden: the slot takes the texture but the display is not changed;
  // showing the cursor again shows the stored one.
  AddSolidPng("other.png", 6, 6, 0xFF00FF00u);
  const auto other = TTexture::GetCursor(*context, TString("other.png"));
  slots->ShowCursor(false);
  slots->SetCursor(other, 0, 0, TCursorSlot::kNormal);
  EXPECT_EQ(slots->CursorTexture(TCursorSlot::kNormal), other);
  // The display still holds the earlier texture, although the slot already has the new one.
  EXPECT_EQ(slots->ShownTexture(), game);
  slots->ShowCursor(true);
  EXPECT_EQ(slots->ShownTexture(), other);
}

TEST_F(CursorSlotsTest, ASecondCursorIsShownUntilItIsCleared) {
  AddSolidPng("game.png", 4, 4, 0xFFFF0000u);
  AddSolidPng("busy.png", 4, 4, 0xFF00FF00u);
  const auto game = TTexture::GetCursor(*context, TString("game.png"));
  const auto busy = TTexture::GetCursor(*context, TString("busy.png"));
  slots->SetCursor(game, 0, 0, TCursorSlot::kNormal);
  slots->SetCursor(busy, 0, 0, TCursorSlot::kSecond);
  PresentFrame();
  EXPECT_EQ(Shown(kAtX + 1, kAtY + 1), kGreen);
  // A new normal cursor is stored while the second one stays in front.
  slots->SetCursor(game, 1, 1, TCursorSlot::kNormal);
  EXPECT_EQ(slots->ShownTexture(), busy);
  slots->SetCursor(nullptr, 0, 0, TCursorSlot::kSecond);
  PresentFrame();
  // The image stored with hot spot (1, 1) now covers 19 to 22, which includes the pointer's pixel.
  EXPECT_EQ(Shown(kAtX, kAtY), kRed);
  EXPECT_EQ(slots->ShownTexture(), game);
}

TEST_F(CursorSlotsTest, ASystemCursorMakerTakesTheSecondCursor) {
  AddSolidPng("game.png", 4, 4, 0xFFFF0000u);
  AddSolidPng("busy.png", 4, 4, 0xFF00FF00u);
  const auto game = TTexture::GetCursor(*context, TString("game.png"));
  const auto busy = TTexture::GetCursor(*context, TString("busy.png"));
  int made = 0;
  // Returning true tells the slots that the system cursor was made, so the second cursor is not
  // drawn as the mouse image. The checks inside run on each call, so the call made by the restore
  // must carry the same texture and hot spot.
  slots->SetSystemCursorMaker([&](const std::shared_ptr<TTexture>& texture, int32_t hotX, int32_t hotY) {
    EXPECT_EQ(texture, busy);
    EXPECT_EQ(hotX, 2);
    EXPECT_EQ(hotY, 3);
    ++made;
    return true;
  });
  slots->SetCursor(game, 0, 0, TCursorSlot::kNormal);
  slots->SetCursor(busy, 2, 3, TCursorSlot::kSecond);
  EXPECT_TRUE(slots->HasSystemSecondCursor());
  EXPECT_EQ(slots->ShownTexture(), game) << "the mouse image keeps the normal cursor";
  slots->RestoreCursors();
  // One call comes from SetCursor and one from RestoreCursors.
  EXPECT_EQ(made, 2) << "the system cursor is made again after a display rebuild";
}

}  // namespace
