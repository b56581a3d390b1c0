// Glyph rasterising: the printable ASCII glyphs of the default font, each
// filled once by a fresh rasteriser (no cache), then replayed from the cache,
// into a locked-pixel target; FreeType renders the same characters of the
// font the default font was made from at the same pixel size, as the plain
// reference: compare the glyphs per second of the three.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <vector>

#include "text_bench.h"

#include "core/render/content/lv_mini_vec_draw.h"
#include "core/render/text/default_font.h"
#include "core/render/text/vec_font.h"

namespace {

const TVecFont& Font() {
  static const TVecFont font({DefaultFontImage().begin(), DefaultFontImage().end()});
  return font;
}

// Quarter pixels per font unit for a size in pixels, as the text layout
// computes it.
float ScaleFor(int pixels) {
  const TVecFont& f = Font();
  return TVecFont::GetStyleFactor() * pixels * 4.0f / (f.GetTopOffset() + f.GetMaxHeight());
}

struct Target {
  Target() : pixels(256 * 256 * 4) { target = {pixels.data(), 256, 256, 256 * 4}; }
  std::vector<uint8_t> pixels;
  TPixelTarget target;
};

void DrawAscii(TLvMiniVecDraw& draw) {
  for (uint32_t code = 0x21; code < 0x7F; ++code) {
    draw.FillPath(Font().GetGlyphData(Font().FindGlyph(code)), 64, 512);
  }
}

void Prepare(TLvMiniVecDraw& draw, int pixels, Target& target) {
  draw.scaleX = draw.scaleY = ScaleFor(pixels);
  draw.SetColor(1, TColorF(1, 1, 1, 1), 1.0f);
  draw.BeginTarget(0, 0, &target.target);
}

void BM_Rasterise(benchmark::State& state) {
  Target target;
  for (auto _ : state) {
    TLvMiniVecDraw draw(nullptr);
    Prepare(draw, static_cast<int>(state.range(0)), target);
    DrawAscii(draw);
    draw.FinishTarget();
  }
  state.SetItemsProcessed(state.iterations() * 94);
}

void BM_Replay(benchmark::State& state) {
  Target target;
  TLvMiniVecDraw draw(nullptr);
  Prepare(draw, static_cast<int>(state.range(0)), target);
  DrawAscii(draw);
  for (auto _ : state) {
    DrawAscii(draw);
    draw.FlushLines();
  }
  draw.FinishTarget();
  state.SetItemsProcessed(state.iterations() * 94);
}

void BM_FreeType(benchmark::State& state) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, ENGINE_DEFAULT_FONT_SOURCE, 0, &face)) {
    state.SkipWithError("no FreeType font");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(state.range(0)));
  for (auto _ : state) {
    for (FT_ULong code = 0x21; code < 0x7F; ++code) {
      FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * 94);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

}  // namespace

BENCHMARK(BM_Rasterise)->Arg(16)->Arg(64);
BENCHMARK(BM_Replay)->Arg(16)->Arg(64);
BENCHMARK(BM_FreeType)->Arg(16)->Arg(64);

void PrintGlyphRatios() {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, ENGINE_DEFAULT_FONT_SOURCE, 0, &face)) {
    std::printf("glyphs: no FreeType font\n");
    return;
  }
  Target target;
  for (const int pixels : {16, 64}) {
    const double rasterise = MedianMicroseconds(31, [&] {
      TLvMiniVecDraw draw(nullptr);
      Prepare(draw, pixels, target);
      DrawAscii(draw);
      draw.FinishTarget();
    });
    TLvMiniVecDraw warm(nullptr);
    Prepare(warm, pixels, target);
    DrawAscii(warm);
    const double replay = MedianMicroseconds(31, [&] {
      DrawAscii(warm);
      warm.FlushLines();
    });
    warm.FinishTarget();
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    const double freetype = MedianMicroseconds(31, [&] {
      for (FT_ULong code = 0x21; code < 0x7F; ++code) {
        FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
        benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
      }
    });
    std::printf(
        "94 glyphs at %d px: rasterised %.1f us, replayed %.1f us, FreeType %.1f us; ratio rasterised/FreeType "
        "%.2f, replayed/FreeType %.2f\n",
        pixels, rasterise, replay, freetype, rasterise / freetype, replay / freetype);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
