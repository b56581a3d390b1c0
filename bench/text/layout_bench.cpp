// A marked-up paragraph of 2,000 characters: laying it out (every time, and
// the kept layout when its text is set again unchanged), and drawing it into
// a locked-pixel target with a fresh rasteriser (every glyph rasterised) and
// with a warm one (glyphs replayed from its cache).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/render/content/lv_mini_vec_draw.h"
#include "core/render/text/default_font.h"
#include "core/render/text/font_cache.h"
#include "core/render/text/text_layout.h"
#include "text_bench.h"

namespace {

// Size in pixels of both the box the text is laid out in and the target it is drawn into.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// Repeats the pieces in turn and cuts the result to exactly 2000 characters, markup included, so
// fewer are visible. One round is 215 characters: nine rounds and two pieces make 2006, and the
// six cut off follow a closed italic tag, so no tag is left open. Changing a piece moves the cut.
std::string Paragraph() {
  static const std::string pieces[] = {
      "Lorem <b>ipsum</b> dolor sit amet, ",
      "<i>consectetur</i> adipiscing elit, ",
      "<font color='ff8000' size='20'>sed do</font> eiusmod tempor ",
      "<u>incididunt</u> ut labore et ",
      "<a id='more' color='00ff00'>dolore</a> magna aliqua. ",
  };
  std::string text;
  for (size_t i = 0; text.size() < 2000; ++i) text += pieces[i % 5];
  return text.substr(0, 2000);
}

// The member order matters: the layout is created from the fonts, and the target keeps a pointer
// into the pixels, so each must follow what it uses. A copied Scene would have a target still
// pointing at the first one's pixels.
struct Scene {
  Scene()
      : fonts(DefaultFontImage()),
        layout(TTextLayout::Create(fonts, {}, Paragraph().c_str(), kWidth, kHeight, 0, nullptr, 14,
                                   TColorF(1, 1, 1, 1))),
        pixels(static_cast<size_t>(kWidth) * kHeight * 4),
        target{pixels.data(), kWidth, kHeight, kWidth * 4} {}

  // The caller's drawer decides whether glyphs are rasterised or replayed. The pixels are not
  // cleared here between calls.
  void Draw(TLvMiniVecDraw& drawer) {
    TTextCanvas canvas{drawer, TRect(), std::nullopt};
    layout->Draw(canvas, TVec2(0, 0), kHeight, 1.0f, 0, 1.0f, &target);
  }

  TFontCache fonts;
  std::unique_ptr<TTextLayout> layout;
  std::vector<uint8_t> pixels;
  TPixelTarget target;
};

void BM_LayOut(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.layout->Layout();
  state.SetItemsProcessed(state.iterations() * 2000);
}

void BM_SetSameText(benchmark::State& state) {
  Scene scene;
  // Made before the loop so that building the string is not timed; it equals the text the scene
  // was created with.
  const TString text = Paragraph().c_str();
  for (auto _ : state) scene.layout->SetText(text);
}

void BM_DrawUncached(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    // A new drawer in each iteration starts with no cached glyphs; making and destroying it is
    // part of the time.
    TLvMiniVecDraw drawer(nullptr);
    scene.Draw(drawer);
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}

void BM_DrawCached(benchmark::State& state) {
  Scene scene;
  TLvMiniVecDraw drawer(nullptr);
  // This untimed draw fills the drawer's cache, so the loop measures replaying only.
  scene.Draw(drawer);
  for (auto _ : state) scene.Draw(drawer);
  state.SetItemsProcessed(state.iterations() * 2000);
}

}  // namespace

BENCHMARK(BM_LayOut);
BENCHMARK(BM_SetSameText);
BENCHMARK(BM_DrawUncached);
BENCHMARK(BM_DrawCached);

// Takes the four medians on one scene, warming the second drawer before its timing starts. A ratio
// below 1 means the cache helps: 100 us uncached and 40 us cached print 0.40.
void PrintParagraphFigures() {
  Scene scene;
  const TString text = Paragraph().c_str();
  const double layOut = MedianMicroseconds(21, [&] { scene.layout->Layout(); });
  const double kept = MedianMicroseconds(21, [&] { scene.layout->SetText(text); });
  const double uncached = MedianMicroseconds(21, [&] {
    TLvMiniVecDraw drawer(nullptr);
    scene.Draw(drawer);
  });
  TLvMiniVecDraw warm(nullptr);
  scene.Draw(warm);
  const double cached = MedianMicroseconds(21, [&] { scene.Draw(warm); });
  std::printf("2000-character paragraph (%d lines): layout %.1f us, kept layout %.2f us; drawing "
              "uncached %.1f us, "
              "cached %.1f us, ratio cached/uncached %.2f\n",
              scene.layout->GetLineCount(), layOut, kept, uncached, cached, cached / uncached);
}
