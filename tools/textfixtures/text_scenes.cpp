/*
 * Holds the list of text scenes and draws one of them straight into a pixel buffer in memory, with
 * no renderer or display. Each DrawTextScene call builds its own font cache, layout and canvas, so
 * no scene's result carries over into the next. Rotation, first shown line and hover are put on
 * the layout before the draw call, which comes last.
 */
#include "text_scenes.h"

#include <algorithm>
#include <cstdlib>

#include "core/render/content/lv_mini_vec_draw.h"
#include "core/render/text/default_font.h"
#include "core/render/text/font_cache.h"
#include "core/render/text/text_layout.h"

namespace textfixtures {

namespace {

constexpr uint32_t kBackground = 0xFF202830;

// Splits 0xAARRGGBB into red, green, blue, alpha order: 0xFF2040FF passes 0x20, 0x40, 0xFF, 0xFF.
// The top byte needs no mask because the shift leaves only eight bits.
TColorF ColorOf(uint32_t argb) {
  TColorF color;
  color.SetBytes((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
  return color;
}

}  // namespace

// Fields left out keep the defaults of TextScene. Names must stay distinct, since FixtureName
// builds the file name from them and a repeat would overwrite an earlier picture.
std::vector<TextScene> TextScenes() {
  std::vector<TextScene> scenes;
  const auto add = [&](TextScene scene) { scenes.push_back(std::move(scene)); };
  add({.name = "plain", .text = "Hello, text!"});
  add({.name = "styles", .text = "<b>Bold</b> <i>slant</i> <u>under</u>", .width = 200});
  add({.name = "outline",
       .text = "<outline color='ff0000' size='2'>Out<b>line</b></outline>",
       .fontSize = 20,
       .color = 0xFF2040FF});
  // clipHeight has its own default of 48 and does not follow height, so the 64-high scenes set
  // both.
  add({.name = "wrapped_centred",
       .text = "Centred lines wrap at blanks",
       .width = 100,
       .height = 64,
       .flags = 1 | 4,
       .clipHeight = 64});
  add({.name = "link_hovered",
       .text = "go <a id='on' color='00ff00'><u>on</u></a> now",
       .hover = true,
       .hoverX = 28,
       .hoverY = 8});
  add({.name = "caret_and_colours",
       .text = "ab<cursor>c <font color='ffff00' size='24'>big</font>",
       .color = 0xFF80C0FF});
  add({.name = "rotated",
       .text = "Down",
       .width = 48,
       .height = 64,
       .rotation = 90.0f,
       .x = 30.0f,
       .y = 4.0f,
       .clipHeight = 64});
  add({.name = "scrolled_scaled",
       .text = "one\ntwo\nthree\nfour",
       .width = 80,
       .height = 64,
       .firstShownLine = 1.5f,
       .scale = 1.5f,
       .clipHeight = 64});
  return scenes;
}

host::display::memory::Picture DrawTextScene(const TextScene& scene) {
  host::display::memory::Picture picture;
  picture.width = static_cast<uint32_t>(scene.width);
  picture.height = static_cast<uint32_t>(scene.height);
  picture.pixels.assign(picture.width * picture.height, kBackground);
  // The target points into picture.pixels, so the vector must not be resized until drawing is
  // done. The last value is in bytes: 480 for a scene 120 wide.
  TPixelTarget target{reinterpret_cast<uint8_t*>(picture.pixels.data()), scene.width, scene.height,
                      scene.width * 4};

  TFontCache fonts(DefaultFontImage());
  auto layout = TTextLayout::Create(fonts, {}, scene.text.c_str(), scene.width, scene.height,
                                    scene.flags, nullptr, scene.fontSize, ColorOf(scene.color));
  if (scene.rotation != 0.0f) layout->SetRotation(scene.rotation, scene.rotationX, scene.rotationY);
  layout->firstShownLine = scene.firstShownLine;
  if (scene.hover) {
    const int32_t point[] = {scene.hoverX, scene.hoverY};
    layout->UpdateHoverLink(point, 0);
  }
  TLvMiniVecDraw drawer(nullptr);
  TTextCanvas canvas{drawer, TRect(), std::nullopt};
  layout->Draw(canvas, TVec2(scene.x, scene.y), scene.clipHeight, scene.scale, 0, 1.0f, &target);
  return picture;
}

}  // namespace textfixtures
