#include "core/render/cursor/tcursor_slots.h"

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
    slots = std::make_unique<TCursorSlots>(*context);
  }
  void TearDown() override {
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
  uint32_t Shown(uint32_t x, uint32_t y) { return mPresenter->LastFrame().At(x, y) & 0xFFFFFF; }

  // Opaque colours come out of the blend one step darker.
  static constexpr uint32_t kBlue = 0x000080;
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
  EXPECT_EQ(Shown(kAtX + 2, kAtY + 2), kRed);
  EXPECT_EQ(Shown(kAtX + 3, kAtY + 3), kBlue);

  slots->SetCursor(nullptr, 0, 0, TCursorSlot::kNormal);
  PresentFrame();
  EXPECT_EQ(Shown(kAtX, kAtY), 0x000000u);
  EXPECT_EQ(Shown(kAtX + 2, kAtY + 8), kWhite);
}

TEST_F(CursorSlotsTest, AnAssetOfTheBuiltInNameReplacesTheBuiltInImage) {
  AddSolidPng(kSystemCursorFile, 3, 3, 0xFF00FF00u);
  RegisterSystemCursorImage();
  slots->SetCursor(nullptr, 0, 0, TCursorSlot::kNormal);
  ASSERT_NE(slots->ShownTexture(), nullptr);
  EXPECT_EQ(slots->ShownTexture()->GetWidth(), 3);
  PresentFrame();
  EXPECT_EQ(Shown(kAtX, kAtY), kGreen);
  EXPECT_EQ(Shown(kAtX + 2, kAtY + 8), kBlue);
}

TEST_F(CursorSlotsTest, RestoringSetsOnlyStoredCursorsAgainAndAHiddenCursorIsNotShown) {
  RegisterSystemCursorImage();
  TDXContext& display = renderer->Display().Context();
  slots->SetCursor(nullptr, 0, 0, TCursorSlot::kNormal);
  ASSERT_TRUE(display.HasMousePicture());
  display.ClearMousePicture();
  slots->RestoreCursors();
  EXPECT_FALSE(display.HasMousePicture()) << "an empty normal slot is not set again";

  AddSolidPng("game.png", 4, 4, 0xFFFF0000u);
  const auto game = TTexture::GetCursor(*context, TString("game.png"));
  slots->SetCursor(game, 0, 0, TCursorSlot::kNormal);
  display.ClearMousePicture();
  slots->RestoreCursors();
  EXPECT_TRUE(display.HasMousePicture());

  // Hidden: the slot takes the texture but the display is not changed.
  slots->ShowCursor(false);
  display.ClearMousePicture();
  slots->SetCursor(game, 0, 0, TCursorSlot::kNormal);
  EXPECT_FALSE(display.HasMousePicture());
  EXPECT_EQ(slots->CursorTexture(TCursorSlot::kNormal), game);
  // The second slot is stored, not shown as the mouse image.
  slots->ShowCursor(true);
  slots->SetCursor(game, 2, 3, TCursorSlot::kSecond);
  EXPECT_EQ(slots->CursorTexture(TCursorSlot::kSecond), game);
  EXPECT_FALSE(display.HasMousePicture());
}

}  // namespace
