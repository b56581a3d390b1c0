/*
 * Follows a TTexture from request to screen. Tests register image files in memory, ask for them by
 * name through Get or GetMasked, and check the key, the surface size, the pixels seen through
 * Lock, or the back buffer after drawing. Textures are shared through the fixture's cache, which
 * does not keep them alive, so whether a test still holds a pointer decides if the next request
 * reuses a texture or loads the file again. Refused images give a null pointer and a log line.
 */
#include "core/render/texture/texture.h"

#include "core/platform/settings/settings_keys.h"
#include "core/render/texture/dx_texture_data.h"
#include "host/display/caps.h"
#include "host/display/surface.h"
#include "support/largest_allocation.h"
#include "texture_fixture.h"

namespace {

constexpr uint32_t kTextureRed = 0xFFFF0000u;
constexpr uint32_t kTextureGreen = 0xFF00FF00u;

// Opens a display before each test. A test that switches to another machine has to call Open,
// MakeRenderer and OpenDisplay again, in that order.
class TTextureTest : public TextureFixture {
 protected:
  void SetUp() override {
    TextureFixture::SetUp();
    OpenDisplay();
  }
  // Gives null when the image cannot be loaded.
  std::shared_ptr<TTexture> Get(const char* name, uint32_t flags = 0) {
    return TTexture::Get(*context, name, flags);
  }
};

// A key is the name, then a mark for each option that is on, then ":tex". MakeKey turns
// backslashes into slashes, so both spellings of a path share one texture, while MakeMaskedKey
// leaves its two names as given. A render target has no file, so its address in hex stands in for
// the name.
TEST_F(TTextureTest, KeysNameTheFileAndTheOptions) {
  struct Case {
    const char* label;
    TString key;
    const char* expected;
  } cases[] = {
      {"alpha and mipmaps", TTexture::MakeKey("images\\bg.png", true, true, false),
       "images/bg.png:a:m:tex"},
      {"cursor", TTexture::MakeKey("cursors/hand.png", false, false, true),
       "cursors/hand.png:s:tex"},
      {"plain", TTexture::MakeKey("a/b.png", false, false, false), "a/b.png:tex"},
      {"masked, names as given", TTexture::MakeMaskedKey("a\\b.jpg", "a\\m.png", true, false),
       "a\\b.jpg:a\\m.png:m:tex"},
      {"render target", TTexture::MakeRenderTargetKey(reinterpret_cast<void*>(0xBEEF)),
       "beef:tex:r"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.key.CStr(), c.expected) << c.label;
}

TEST_F(TTextureTest, RequestsShareOneTextureByKeyAndItDiesWithItsLastUser) {
  AddSolidPng("a/b.png", 4, 4, kTextureRed);
  std::shared_ptr<TTexture> first = Get("a\\b.png");
  ASSERT_TRUE(first);
  // The pointer returned here is a temporary and is gone at the end of the statement, so it does
  // not count as a user later on.
  EXPECT_EQ(Get("a/b.png"), first);
  EXPECT_EQ(Get("a/b.png", TTexture::kTextureNoAlpha), first)
      << "no-alpha shares the key of no flags";
  std::shared_ptr<TTexture> alpha = Get("a/b.png", TTexture::kTextureAlpha);
  EXPECT_NE(alpha, first);
  EXPECT_EQ(cache.Find("a/b.png:a:tex"), alpha);

  // A weak pointer watches the texture without keeping it alive, so the reset below drops the last
  // user. The alpha texture has its own key and is not affected.
  std::weak_ptr<TTexture> watch = first;
  first.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(cache.Find("a/b.png:tex")) << "the cache holds no texture alive";
}

// With no flags the file decides: RGBA gives alpha, RGB does not. The alpha flag adds it to an RGB
// image, and "?alpha" in the name wins over the no-alpha flag.
TEST_F(TTextureTest, TheFirstRequestOfAKeyDecidesItsAlpha) {
  AddSolidPng("rgba.png", 4, 4, 0x80FF0000u, true);
  AddSolidPng("rgb.png", 4, 4, kTextureRed, false);
  struct Case {
    const char* name;
    uint32_t flags;
    bool alpha;
  } cases[] = {
      {"rgba.png", 0, true},
      {"rgb.png", 0, false},
      {"rgb.png", TTexture::kTextureAlpha, true},
      {"rgba.png?alpha", TTexture::kTextureNoAlpha, true},
  };
  // Keeps the textures alive after their loop pass, so that the request after the loop finds the
  // first "rgba.png" in the cache. Without it that request would load the file anew.
  std::vector<std::shared_ptr<TTexture>> held;
  for (const Case& c : cases) {
    std::shared_ptr<TTexture> texture = Get(c.name, c.flags);
    ASSERT_TRUE(texture) << c.name;
    EXPECT_EQ(texture->HasAlpha(), c.alpha) << c.name << " flags " << c.flags;
    held.push_back(texture);
  }
  // The no-alpha flag leaves no mark in the key, so this matches the texture that was made with no
  // flags.
  std::shared_ptr<TTexture> noAlpha = Get("rgba.png", TTexture::kTextureNoAlpha);
  EXPECT_TRUE(noAlpha->HasAlpha()) << "the cached texture is returned unchanged";
}

// A name without an extension finds the .jpg or .png file, and options after "?" stay part of the
// file name. A name that has an extension is taken as it is: "images/bg.bmp" fails although
// "images/bg.jpg" exists.
TEST_F(TTextureTest, NamesFindTheirFilesAndKeepTheirOptions) {
  AddJpeg("images/bg.jpg", 8, 8, 200);
  AddSolidPng("plain.png", 8, 8, kTextureRed);
  struct Case {
    const char* request;
    const char* fileName;  // null: the load fails
    bool mipmap;
  } cases[] = {
      {"images/bg", "images/bg.jpg.", false},
      {"plain.png?mipmap", "plain.png?mipmap.", true},
      {"plain?alpha,mipmap", "plain.png?alpha,mipmap.", true},
      {"missing.png", nullptr, false},
      {"missing", nullptr, false},
      {"images/bg.bmp", nullptr, false},
  };
  for (const Case& c : cases) {
    std::shared_ptr<TTexture> texture = Get(c.request);
    if (!c.fileName) {
      EXPECT_FALSE(texture) << c.request;
      continue;
    }
    ASSERT_TRUE(texture) << c.request;
    // The file name is the image and the mask joined by a dot; with no mask the dot stays at the
    // end.
    EXPECT_STREQ(texture->GetFileName().CStr(), c.fileName) << c.request;
    EXPECT_EQ(texture->Data()->HasFlag(TTextureData::kTexMipmap), c.mipmap) << c.request;
  }
}

// The sides round up from 300 to 512 and from 200 to 256, and the image is centred in the padding:
// (512 - 300) / 2 = 106 and (256 - 200) / 2 = 28. On a square-only device the shorter side grows
// to 512 as well.
TEST_F(TTextureTest, SurfacesArePowersOfTwoAndSquareWhereTheDeviceNeedsIt) {
  AddSolidPng("wide.png", 300, 200, kTextureRed);
  std::shared_ptr<TTexture> texture = Get("wide.png");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->GetWidth(), 300);
  EXPECT_EQ(texture->GetHeight(), 200);
  EXPECT_EQ(texture->Data()->SurfaceWidth(), 512u);
  EXPECT_EQ(texture->Data()->SurfaceHeight(), 256u);
  EXPECT_EQ(texture->Data()->PaddingX(), 106);
  EXPECT_EQ(texture->Data()->PaddingY(), 28);

  // The cache outlives the renderer and the key stays the same, so a texture still held here would
  // be returned again below with its old 512 x 256 surface.
  texture.reset();
  host::display::DisplayConfig machine = DefaultMachine();
  machine.adapters[0].devices3d[0].triTextureCaps |= host::display::texture_caps::kSquareOnly;
  Open(machine);
  MakeRenderer();
  OpenDisplay();
  ASSERT_TRUE(renderer->RequiresSquareTextures());
  texture = Get("wide.png");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->GetWidth(), 300);
  EXPECT_EQ(texture->Data()->SurfaceWidth(), 512u);
  EXPECT_EQ(texture->Data()->SurfaceHeight(), 512u);
}

// Where the device takes textures of any proportions each side is padded on
// its own; an image with a side the device cannot take at all is refused
// while its size is read, even with the slow option (a 4097-pixel side
// once became an 8192 x 8192 buffer).
TEST_F(TTextureTest, EachSideIsPaddedOnItsOwnAndSidesTheDeviceCannotTakeAreRefused) {
  AddSolidPng("tall.png", 20, 600, kTextureRed);
  // 20 rounds up to 32 and 600 to 1024, without one side enlarging the other; the horizontal
  // padding is (32 - 20) / 2 = 6.
  std::shared_ptr<TTexture> tall = Get("tall.png");
  ASSERT_TRUE(tall);
  EXPECT_EQ(tall->Data()->SurfaceWidth(), 32u);
  EXPECT_EQ(tall->Data()->SurfaceHeight(), 1024u);
  EXPECT_EQ(tall->Data()->PaddingX(), 6);

  // One pixel above the device's largest side. The log names the file without its "?slow" option.
  AddSolidPng("huge.png", 4097, 1, kTextureRed);
  EXPECT_FALSE(Get("huge.png?slow"));
  EXPECT_NE(ReadLog().find("huge.png: the display cannot use an image of this size (4097 x 1): its "
                           "sides may be at most 4096 pixels"),
            std::string::npos)
      << ReadLog();
  // Without the slow option the limit is 1024, and the refusal names it.
  AddSolidPng("wide.png", 1025, 4, kTextureRed);
  EXPECT_FALSE(Get("wide.png"));
  EXPECT_NE(ReadLog().find("wide.png: the display cannot use an image of this size (1025 x 4): its "
                           "sides may be at most 1024 pixels"),
            std::string::npos)
      << ReadLog();
  // The device's largest side still loads slowly.
  AddSolidPng("edge.png", 4096, 2, kTextureRed);
  // The limit itself is allowed. Both sides are powers of two already, so the surface is exactly
  // the size of the image.
  std::shared_ptr<TTexture> edge = Get("edge.png?slow");
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->Data()->SurfaceWidth(), 4096u);
  EXPECT_EQ(edge->Data()->SurfaceHeight(), 2u);
}

// JPEG textures are refused the same way, while their header is read.
TEST_F(TTextureTest, JpegSidesTheSurfaceCannotHaveAreRefusedBeforeDecoding) {
  AddJpeg("huge.jpg", 4097, 8, 90);
  AddJpeg("long.jpg", 1025, 8, 90);
  for (const char* name : {"huge.jpg?slow", "long.jpg"}) {
    SCOPED_TRACE(name);
    // Has to exist before the load so that the load's allocations are seen.
    test_support::LargestAllocation largest;
    EXPECT_FALSE(Get(name));
    // Where allocations cannot be measured, the refusal alone is checked. The bound is 1 MiB; an
    // 8192 x 8192 buffer of four-byte pixels would take 256 MiB.
    if (test_support::LargestAllocation::Supported()) {
      EXPECT_LT(largest.Bytes(), 1u << 20) << "no buffer for the image was made";
    }
  }
  const std::string log = ReadLog();
  EXPECT_NE(log.find("huge.jpg: the display cannot use an image of this size (4097 x 8): its "
                     "sides may be at most 4096 pixels"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("long.jpg: the display cannot use an image of this size (1025 x 8): its "
                     "sides may be at most 1024 pixels"),
            std::string::npos)
      << log;
  // The same file that was refused above loads once the slow option lifts the limit from 1024 to
  // 4096.
  std::shared_ptr<TTexture> slow = Get("long.jpg?slow");
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->GetWidth(), 1025);
}

// A damaged image that a dozen sprites ask for is named once, with why;
// so is one refused for its size.
TEST_F(TTextureTest, AnImageThatCannotLoadIsNamedOncePerFile) {
  PngPicture picture;
  picture.width = 40;
  picture.height = 30;
  picture.colorType = 2;  // RGB
  for (int y = 0; y < picture.height; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < picture.width; ++x)
      row.insert(row.end(), {static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 8), 7});
    picture.rows.push_back(row);
  }
  const std::vector<uint8_t> whole = EncodePng(picture);
  // The first half of a valid PNG: its header can be read, but the image data breaks off.
  AddFile("cut.png",
          std::string(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
  AddSolidPng("huge.png", 4097, 1, kTextureRed);
  AddSolidPng("pic.png", 4, 4, kTextureRed);
  AddFile("picture.bmp", "BM not read here");
  testing::internal::CaptureStderr();
  // Sixty failing requests must leave four lines. "cut.png" is asked for with and without mipmaps,
  // which are two keys, and is still named once, because faults are remembered by file and not by
  // key.
  for (int sprite = 0; sprite < 12; ++sprite) {
    EXPECT_FALSE(Get("cut.png"));
    EXPECT_FALSE(Get("cut.png", TTexture::kTextureMipmap));
    EXPECT_FALSE(Get("huge.png?slow"));
    // The picture itself is good, so the line names the mask that is missing.
    EXPECT_FALSE(TTexture::GetMasked(*context, "pic.png", "nomask", 0));
    EXPECT_FALSE(Get("picture.bmp"));
  }
  const std::string errors = testing::internal::GetCapturedStderr();
  // The whole output is compared, so an extra line, a repeated one or a change in the order of
  // first failure breaks the test.
  EXPECT_EQ(errors,
            "cut.png: the PNG file ends before its image does (Read Error)\n"
            "huge.png: the display cannot use an image of this size (4097 x 1): its sides may be "
            "at most 4096 pixels\n"
            "nomask: the mask image file is not there\n"
            "picture.bmp: the file is no image the engine reads (PNG, JPEG or JPEG-2000)\n");
  const std::string log = ReadLog();
  for (const char* file : {"cut.png", "huge.png", "nomask", "picture.bmp"}) {
    // In the log a file's name stands between ": " and ": ". The second search starts one
    // character after the first hit and must find nothing.
    const std::string named = std::string(": ") + file + ": ";
    ASSERT_NE(log.find(named), std::string::npos) << log;
    EXPECT_EQ(log.find(named, log.find(named) + 1), std::string::npos) << log;
  }
}

// Above 1024 pixels the slow option is needed, and the texture it gives reports IsSimple. Such a
// texture can be asked for its size but puts nothing on the screen.
TEST_F(TTextureTest, ImagesAboveTheLimitLoadOnlySlowAndThenNeverDraw) {
  AddSolidPng("long.png", 1025, 10, kTextureRed);
  EXPECT_FALSE(Get("long.png"));
  std::shared_ptr<TTexture> slow = Get("long.png?slow");
  ASSERT_TRUE(slow);
  EXPECT_TRUE(slow->IsSimple());
  EXPECT_EQ(slow->GetWidth(), 1025);

  ASSERT_TRUE(renderer->BeginDraw(false));
  ASSERT_TRUE(renderer->Begin2d());
  // The draw is inside a proper 2D block, and the image centred here would cover the pixel read
  // below, so a missing red comes from the texture and not from the drawing state.
  slow->Draw(TDrawParams(TVec2(600, 10), 1.0f, 1.0f, 0));
  renderer->End2d();
  renderer->EndDraw(false);
  EXPECT_NE(BackBufferPixel(600, 10), kTextureRed);
}

// The mask's red value becomes the alpha and the picture keeps its colour: red 0x40 over green
// gives 0x4000FF00. A mask that is missing fails the request, while one of another size is passed
// over.
TEST_F(TTextureTest, MasksGiveTheirRedChannelAsAlpha) {
  AddSolidPng("pic.png", 4, 4, kTextureGreen, false);
  AddPng(
      "mask.png", 4, 4, [](int x, int) { return x < 2 ? 0xFF400000u : 0xFFFF0000u; }, false);
  // Black would make every pixel transparent if this mask were applied, so the 0xFF alpha below
  // shows that it was not.
  AddSolidPng("bigmask.png", 16, 16, 0xFF000000u, false);

  // The mask is found without its extension, just as an image is, and its full name then appears
  // in the file name.
  std::shared_ptr<TTexture> masked = TTexture::GetMasked(*context, "pic.png", "mask", 0);
  ASSERT_TRUE(masked);
  EXPECT_TRUE(masked->HasAlpha());
  EXPECT_STREQ(masked->GetFileName().CStr(), "pic.png.mask.png");
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  ASSERT_TRUE(masked->Lock(&pixels, &pitch));
  EXPECT_EQ(pixels[0], 0x4000FF00u);
  EXPECT_EQ(pixels[3], 0xFF00FF00u);
  masked->Unlock();

  std::shared_ptr<TTexture> other = TTexture::GetMasked(*context, "pic.png", "bigmask.png", 0);
  ASSERT_TRUE(other) << "a mask of another size is ignored";
  ASSERT_TRUE(other->Lock(&pixels, &pitch));
  EXPECT_EQ(pixels[0], 0xFF00FF00u);
  other->Unlock();

  EXPECT_FALSE(TTexture::GetMasked(*context, "pic.png", "nomask.png", 0));
}

TEST_F(TTextureTest, AJpegTakesItsMaskFileOnlyWhenAutomaticMasksAreOn) {
  AddJpeg("x.jpg", 4, 4, 255);
  AddSolidPng("x.mask.png", 4, 4, 0xFF000000u, false);
  // The texture is released at the end of each pass, so the second Get loads the file again under
  // the new setting instead of finding the first texture in the cache.
  for (bool merge : {false, true}) {
    settings.SetConfig(kSettingAutoMergeMask, merge ? "1" : "0");
    std::shared_ptr<TTexture> texture = Get("x.jpg");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->HasAlpha(), merge);
    uint32_t* pixels = nullptr;
    // The pitch may be null when the caller does not need it; pixel 0 is the same for any pitch.
    ASSERT_TRUE(texture->Lock(&pixels, nullptr));
    // The black mask gives alpha 0; without it a JPEG, which carries no alpha, is opaque.
    EXPECT_EQ(pixels[0] >> 24, merge ? 0u : 255u);
    texture->Unlock();
  }
}

TEST_F(TTextureTest, ABadImageFileGivesNoTextureAndALogLine) {
  // Both files open with the genuine signature of their format and have no valid data after it.
  AddFile("broken.png", "\x89PNG\r\n\x1a\nnot really");
  AddFile("broken.jpg", "\xFF\xD8 nothing");
  for (const char* name : {"broken.png", "broken.jpg"}) {
    EXPECT_FALSE(Get(name)) << name;
    EXPECT_NE(ReadLog().find(name), std::string::npos) << name;
  }
}

// The decoded pixels fill the surface's top-left corner and the rest of the
// image's square is zero, whether the rows went straight into the surface
// (plain PNG) or through a buffer (mipmaps); a PNG that breaks off after its
// header leaves no surface behind.
TEST_F(TTextureTest, PngPixelsFillTheSurfaceCornerAndNothingElse) {
  // Gives each position its own colour, so a shifted or swapped row shows up. No channel overflows
  // for a 5 x 3 image: the largest values are 4 * 40 = 160 and 2 * 70 = 140, and pixel (4, 2) is
  // 0x80A08C06.
  const auto pixel = [](int x, int y) {
    return static_cast<uint32_t>(0x80000000u | (x * 40) << 16 | (y * 70) << 8 | (x + y));
  };
  AddPng("corner.png", 5, 3, pixel);
  for (const char* name : {"corner.png", "corner.png?mipmap"}) {
    SCOPED_TRACE(name);
    std::shared_ptr<TTexture> texture = Get(name);
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->HasAlpha());
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(texture->Lock(&pixels, &pitch));
    // A 5 x 3 image lies in an 8 x 4 surface, and the loops cover all of it, padding included.
    // Rows are stepped by the pitch, which is counted in pixels and need not equal the width.
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) {
        const uint32_t expected = x < 5 && y < 3 ? pixel(x, y) : 0u;
        ASSERT_EQ(pixels[y * pitch + x], expected) << x << "," << y;
      }
    }
    texture->Unlock();
  }

  const std::vector<uint8_t> whole = [&] {
    PngPicture picture;
    picture.width = 64;
    picture.height = 64;
    picture.colorType = 6;
    for (int y = 0; y < 64; ++y) {
      std::vector<uint8_t> row;
      // Four bytes a pixel, since colour type 6 is RGBA.
      for (int x = 0; x < 64 * 4; ++x) row.push_back(static_cast<uint8_t>(x * 7 + y * 13));
      picture.rows.push_back(std::move(row));
    }
    return EncodePng(picture);
  }();
  AddFile("cut.png", std::string(whole.begin(), whole.begin() + whole.size() / 2));
  // Taken before the failing load, so the comparison below shows that whatever the load had
  // counted was given back.
  const uint64_t memory = context->TextureMemory();
  EXPECT_FALSE(Get("cut.png"));
  EXPECT_EQ(context->TextureMemory(), memory);
  EXPECT_NE(ReadLog().find("cut.png"), std::string::npos);
}

// A masked image is merged before it goes to the surface: its pixels fill
// the corner and the rest of the square is zero, whether they go straight
// into the surface (plain) or through a buffer (mipmaps).
TEST_F(TTextureTest, MaskedPixelsFillTheSurfaceCornerAndNothingElse) {
  // The same pattern as in the test above, but stored as RGB, so the alpha in the result can come
  // from the mask alone.
  const auto pixel = [](int x, int y) {
    return static_cast<uint32_t>(0xFF000000u | (x * 40) << 16 | (y * 70) << 8 | (x + y));
  };
  AddPng("odd.png", 5, 3, pixel, false);
  // The mask's red grows by 50 a column, from 0 to 200, so a mask shifted sideways against its
  // image would be noticed.
  AddPng(
      "odd.mask.png", 5, 3, [](int x, int) { return 0xFF000000u | (x * 50u) << 16; }, false);
  for (uint32_t flags : {0u, TTexture::kTextureMipmap}) {
    SCOPED_TRACE(flags);
    std::shared_ptr<TTexture> texture = TTexture::GetMasked(*context, "odd.png", "odd.mask", flags);
    ASSERT_TRUE(texture);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(texture->Lock(&pixels, &pitch));
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Colour from the image, alpha from the mask: at (4, 2) that is 0xA08C06 with 200, which
        // makes 0xC8A08C06.
        const uint32_t expected =
            x < 5 && y < 3 ? (pixel(x, y) & 0x00FFFFFFu) | static_cast<uint32_t>(x * 50) << 24 : 0u;
        ASSERT_EQ(pixels[y * pitch + x], expected) << x << "," << y;
      }
    }
    texture->Unlock();
  }
}

// A render target is listed in the cache under its address. The entry has to go when the target
// dies, as a later object may be given the same address and so the same key.
TEST_F(TTextureTest, RenderTargetsAreClearedAndTakeTheirKeyOutOfTheCache) {
  std::shared_ptr<TTexture> target = TTexture::CreateRenderTarget(*context, 100, 60, true);
  ASSERT_TRUE(target);
  EXPECT_TRUE(target->GetSurface());
  EXPECT_EQ(target->GetWidth(), 100);
  EXPECT_EQ(target->Data()->SurfaceWidth(), 100u) << "this device takes any texture size";
  // The key is built from the pointer, so it has to be made before the reset below.
  const TString key = TTexture::MakeRenderTargetKey(target.get());
  EXPECT_EQ(cache.Find(key), target);
  target.reset();
  EXPECT_FALSE(cache.HasEntry(key));
  // A side of zero gives no texture.
  EXPECT_FALSE(TTexture::CreateRenderTarget(*context, 0, 10, false));
}

// An 8-pixel image centred on 100 covers 96 to 103, red up to 99 and green from 100. The flipped
// copy around 200 covers 196 to 203 with the colours swapped. The pixels read lie inside the
// halves, away from the seam and the edges.
TEST_F(TTextureTest, DrawingPutsTheImageCentredOnThePosition) {
  AddPng("quad.png", 8, 8, [](int x, int) { return x < 4 ? kTextureRed : kTextureGreen; });
  std::shared_ptr<TTexture> texture = Get("quad.png");
  ASSERT_TRUE(texture);
  ASSERT_TRUE(renderer->BeginDraw(false));
  ASSERT_TRUE(renderer->Begin2d());
  texture->DrawAt(100, 100, 1.0f, 1.0f, 0.0f, 0);
  TDrawParams flipped(TVec2(200, 100), 1.0f, 1.0f, TDrawParams::kFlipHorizontal);
  texture->Draw(flipped);
  renderer->End2d();
  renderer->EndDraw(false);
  EXPECT_EQ(BackBufferPixel(97, 100), kTextureRed);
  EXPECT_EQ(BackBufferPixel(102, 100), kTextureGreen);
  EXPECT_EQ(BackBufferPixel(197, 100), kTextureGreen);
  EXPECT_EQ(BackBufferPixel(202, 100), kTextureRed);
  EXPECT_NE(BackBufferPixel(110, 100), kTextureGreen);
}

// BeginDraw alone is not enough: without Begin2d the draw call is ignored and leaves the back
// buffer as it was.
TEST_F(TTextureTest, DrawingOutsideATwoDimensionalBlockDoesNothing) {
  AddSolidPng("red.png", 8, 8, kTextureRed);
  std::shared_ptr<TTexture> texture = Get("red.png");
  ASSERT_TRUE(renderer->BeginDraw(false));
  texture->DrawAt(50, 50, 1.0f, 1.0f, 0.0f, 0);
  renderer->EndDraw(false);
  EXPECT_NE(BackBufferPixel(50, 50), kTextureRed);
}

TEST_F(TTextureTest, SoftwareCullingSkipsQuadsWhollyOutsideTheViewport) {
  settings.SetConfig("softwaretextureculling", "1");
  AddSolidPng("red.png", 8, 8, kTextureRed);
  std::shared_ptr<TTexture> texture = Get("red.png");
  // The viewport starts at x = 100. An 8-pixel quad centred on 96 ends at 100 and still counts as
  // touching it; centred on 95 it ends at 99 and is skipped.
  renderer->SetViewport(TRect(100, 0, 640, 480));
  struct Case {
    float x;
    bool drawn;
  } cases[] = {{96.0f, true}, {95.0f, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    // Clears the current texture, so that GetTexture afterwards tells whether the draw got as far
    // as setting its own. Pixels could not tell, as the quad at 96 merely touches the viewport's
    // edge.
    renderer->SetTexture(nullptr);
    texture->DrawAt(c.x, 20, 1.0f, 1.0f, 0.0f, 0);
    EXPECT_EQ(renderer->GetTexture() == texture, c.drawn) << "right edge at " << c.x + 4;
    renderer->End2d();
    renderer->EndDraw(false);
  }
}

TEST_F(TTextureTest, DirectCopiesHappenOnlyOutsideAFrame) {
  AddSolidPng("red.png", 8, 8, kTextureRed);
  std::shared_ptr<TTexture> texture = Get("red.png");
  ASSERT_TRUE(renderer->BeginDraw(false));
  // Inside a frame the direct copy is ignored.
  texture->DrawDirect(10, 10, nullptr, nullptr);
  renderer->EndDraw(false);
  EXPECT_NE(BackBufferPixel(10, 10), kTextureRed);

  // Reaches outside the image on three sides and is cut to columns 0 to 3 and rows 0 to 7.
  // DrawDirect puts the top-left corner at the position, unlike DrawAt, which centres, so the copy
  // covers (10, 10) to (13, 17).
  const TRect part(-5, -5, 4, 100);
  texture->DrawDirect(10, 10, &part, nullptr);
  EXPECT_EQ(BackBufferPixel(10, 10), kTextureRed);
  EXPECT_EQ(BackBufferPixel(13, 17), kTextureRed);
  EXPECT_NE(BackBufferPixel(14, 10), kTextureRed) << "the source is clamped to the image";

  // Eight pixels from (636, 476) would end at 644 and 484; the 4 x 4 part that fits on the 640 x
  // 480 screen is still copied.
  texture->DrawDirect(636, 476, nullptr, nullptr);
  EXPECT_EQ(BackBufferPixel(639, 479), kTextureRed) << "a copy over the edge is cut, not dropped";
}

TEST_F(TTextureTest, TexturesComeBackAfterTheDisplayWasReset) {
  AddSolidPng("red.png", 8, 8, kTextureRed);
  std::shared_ptr<TTexture> texture = Get("red.png");
  std::shared_ptr<TTexture> target = TTexture::CreateRenderTarget(*context, 32, 32, false);
  // Releasing drops the surfaces and their memory count but leaves the texture objects valid, so
  // the pointers held here can be used again after RestoreAll.
  cache.ReleaseAll();
  EXPECT_FALSE(texture->GetSurface());
  EXPECT_FALSE(target->GetSurface());
  EXPECT_EQ(context->TextureMemory(), 0u);
  cache.RestoreAll();
  ASSERT_TRUE(texture->GetSurface());
  ASSERT_TRUE(target->GetSurface());
  uint32_t* pixels = nullptr;
  ASSERT_TRUE(texture->Lock(&pixels, nullptr));
  EXPECT_EQ(pixels[0], kTextureRed);
  texture->Unlock();

  texture->ReleaseSurface();
  // Puts bytes that are no image under the same name. Restore reads the file again, so it fails
  // now and logs the name.
  AddFile("red.png", "gone");
  texture->Restore();
  EXPECT_TRUE(Logged("TDxTextureData::Restore: Failed to restore from file red.png."));
}

// Texture coordinates are measured against the surface the image lies in:
// a render target of odd size on a device that keeps its size is not
// rounded up to an even one.
TEST_F(TTextureTest, ThePaddedSizeIsTheSurfacesSize) {
  AddSolidPng("wide.png", 300, 200, kTextureRed);
  // The table owns the textures, which keeps them alive until the loop is done.
  const struct {
    const char* name;
    std::shared_ptr<TTexture> texture;
    int32_t width, height;
  } cases[] = {
      {"odd render target", TTexture::CreateRenderTarget(*context, 10, 5, true), 10, 5},
      {"even render target", TTexture::CreateRenderTarget(*context, 8, 4, false), 8, 4},
      {"image from a file", Get("wide.png"), 512, 256},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.texture) << c.name;
    // The sizes come back through references; starting from zero, a call that sets nothing would
    // fail the checks.
    int32_t width = 0, height = 0;
    c.texture->GetPaddedSize(width, height);
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(height, c.height) << c.name;
  }
}

}  // namespace
