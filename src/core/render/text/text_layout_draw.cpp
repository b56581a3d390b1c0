// Drawing laid-out text: glyph outlines filled by the vector rasteriser on
// the display or into a texture's pixels, with per-run outline, bold,
// slant, underline, caret and hovered-link colour.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/render/content/lv_mini_vec_draw.h"
#include "core/render/content/vector_path.h"
#include "core/render/text/text_layout.h"
#include "core/render/text/vec_font.h"

namespace {

// Colour slots of the drawer. FillRectPath writes kFillSlot into its path as the left fill, so
// that slot must hold the wanted colour before a caret or underline is filled.
constexpr int kOutlineSlot = 255;
constexpr int kBoldSlot = 254;
constexpr int kFillSlot = 1;

void AppendPathPoint(std::vector<uint8_t>& path, VectorPathCommand command, float x, float y) {
  path.push_back(static_cast<uint8_t>(command));
  for (const float value : {x, y}) {
    // The scaled value is cut toward zero and stored low byte first, so it has to fit 16 signed
    // bits.
    const auto word = static_cast<uint16_t>(static_cast<int16_t>(value * kVecFontUnitsPerPixel));
    path.push_back(static_cast<uint8_t>(word & 0xFF));
    path.push_back(static_cast<uint8_t>(word >> 8));
  }
}

// Fills the rectangle (x0, y0) to (x1, y1), in the units of the path scale,
// at a quarter-pixel position.
void FillRectPath(TLvMiniVecDraw& drawer, float x0, float x1, float y0, float y1, int x, int y) {
  std::vector<uint8_t> path;
  // The path takes 28 bytes: five points of 5 bytes, the fill command with its slot, and the end
  // command.
  path.reserve(32);
  AppendPathPoint(path, VectorPathCommand::MoveTo, x0, y0);
  path.push_back(static_cast<uint8_t>(VectorPathCommand::LeftFill));
  path.push_back(kFillSlot);
  AppendPathPoint(path, VectorPathCommand::LineTo, x1, y0);
  AppendPathPoint(path, VectorPathCommand::LineTo, x1, y1);
  AppendPathPoint(path, VectorPathCommand::LineTo, x0, y1);
  // Returns to the first corner, so the outline is closed.
  AppendPathPoint(path, VectorPathCommand::LineTo, x0, y0);
  path.push_back(static_cast<uint8_t>(VectorPathCommand::End));
  drawer.FillTransientPath(path, x, y);
}

int RoundHalfAway(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace

void TTextLayout::DrawInRect(TTextCanvas& canvas, const TRect& rect, float scale,
                             int32_t lineSpacing, float alpha, const TPixelTarget* target) const {
  // Only the rectangle's top left corner and height are used; its width limits nothing.
  Draw(canvas, TVec2(static_cast<float>(rect.left), static_cast<float>(rect.top)),
       static_cast<uint32_t>(rect.bottom - rect.top), scale, lineSpacing, alpha, target);
}

void TTextLayout::Draw(TTextCanvas& canvas, const TVec2& position, uint32_t clipHeight, float scale,
                       int32_t lineSpacing, float alpha, const TPixelTarget* target) const {
  // A scale of 0 passes this test, which is why the division further down checks for it.
  if (scale < 0.0f) return;
  TVec2 origin = position;
  // On the display the position counts from the canvas's screen rectangle; in a texture it is
  // already a pixel of the target.
  if (!target) {
    origin.x += static_cast<float>(canvas.screenRect.left);
    origin.y += static_cast<float>(canvas.screenRect.top);
  }
  TLvMiniVecDraw& drawer = canvas.drawer;
  // replaceWrite wins when both flags are set.
  drawer.writeMode = replaceWrite      ? TLvMiniVecDraw::WriteMode::Replace
                     : accumulateWrite ? TLvMiniVecDraw::WriteMode::Accumulate
                                       : TLvMiniVecDraw::WriteMode::Blend;
  drawer.cosine = mCos;
  drawer.sine = mSin;
  // The viewport scale applies on the display only.
  const bool scaled = !target && canvas.viewportScale.has_value();
  const float factor = scaled ? canvas.viewportScale.value() : 1.0f;
  const float drawScale = scale * factor;

  // For sprite text y0 is multiplied by the scale again when the run is placed, so the anchor is
  // divided by it here: anchor 30 at scale 2 is held as 15 and ends at 30.
  float y0 =
      mOptions.textSpriteRender
          ? (scale != 0.0f ? static_cast<float>(mVerticalAnchor) / scale : 0.0f) + mVerticalOffset
          : mVerticalOffset * scale + static_cast<float>(mVerticalAnchor);
  const float firstShown = firstShownLine > 0.0f ? firstShownLine : 0.0f;
  const auto firstLine = static_cast<size_t>(firstShown);
  origin.y -= (firstShown - static_cast<float>(firstLine)) * static_cast<float>(mFontSize) * scale;

  for (size_t index = firstLine; index < mLines.size(); ++index) {
    const TTextLine& line = *mLines[index];
    float penX = 0.0f;
    float penY = 0.0f;
    bool italicState = false;
    for (const TTextRun& run : line.runs) {
      // A line is dropped whole once its lower edge passes the clip height: height 20 at scale 1
      // with y0 90 gives 110, which does not fit in 100. Sprite text measures with the font size
      // instead of the line height.
      const float visible = mOptions.textSpriteRender
                                ? (static_cast<float>(mFontSize) + y0) * scale
                                : static_cast<float>(line.height) * scale + y0;
      // Leaves only this line. y0 still moves on below, so lines above the top are passed over
      // until one comes into view.
      if (visible > static_cast<float>(clipHeight) || visible < 0.0f) break;

      drawer.italic = run.italic;
      float outlineWidth = 0.0f;
      float boldWidth = 0.0f;
      if (run.outlineSize != 0.0f) {
        outlineWidth = run.outlineSize;
        drawer.SetColor(kOutlineSlot, run.outlineColor, alpha);
      }
      // The test for an empty hover id keeps runs without a link from matching when nothing is
      // hovered.
      const TColorF& fill =
          !mHoverLink.IsEmpty() && mHoverLink == run.linkId ? run.linkColor : run.color;
      if (run.font && (run.bold || run.font->GetFlag())) {
        // Bold is a stroke around the glyph in the fill colour. Size 16 at scale 1 and font scale
        // 1 gives a width of 0.2.
        const float width = static_cast<float>(run.size) * scale * 0.0125f * run.font->GetScale();
        if (run.outlineSize == 0.0f) {
          outlineWidth = width;
          drawer.SetColor(kOutlineSlot, fill, alpha);
        } else {
          boldWidth = width;
          drawer.SetColor(kBoldSlot, fill, alpha);
          // The outline grows by the bold width so that it still shows outside the bold stroke: 2
          // becomes 2.2 for a bold width of 0.2.
          outlineWidth += width;
        }
      }
      if (scaled) {
        outlineWidth *= factor;
        boldWidth *= factor;
      }
      // Set for each run, zeros included, so that no stroke carries over from the run before.
      drawer.outlineWidths = {outlineWidth, boldWidth};

      float x = static_cast<float>(line.anchorX) + line.offset * scale;
      float y = (static_cast<float>(line.ascent) / 4.0f + y0) * scale;
      // Turns the line's start about the layout's centre. The pen steps below use the same cosine
      // and sine, so the glyphs follow the turned line.
      if (mSin != 0.0f) {
        const float dx = x - static_cast<float>(mCentreX);
        const float dy = y - static_cast<float>(mCentreY);
        x = dx * mCos - dy * mSin + static_cast<float>(mCentreX);
        y = dx * mSin + dy * mCos + static_cast<float>(mCentreY);
      }
      if (scaled) {
        // Only the origin is rounded to a whole pixel; the offset inside the layout keeps its
        // fraction. Origin 11 at factor 1.5 gives 16.5 and becomes 17.
        x = std::trunc(factor * origin.x + 0.5f) + factor * x;
        y = std::trunc(factor * origin.y + 0.5f) + factor * y;
      } else {
        x += origin.x;
        y += origin.y;
      }
      if (!drawer.BeginTarget(x, y, target)) continue;
      drawer.SetColor(kFillSlot, fill, alpha);
      // A run without a font draws neither caret nor underline and leaves the pen where it is.
      if (!run.font) continue;
      const TVecFont& font = *run.font;

      // The pen moves only where the slant changes. The state starts upright on every line, so a
      // line that begins in italics takes the shift too.
      if (run.italic != italicState) {
        const float shift =
            run.scale * scale / 3.0f * (run.italic ? font.GetMaxHeight() : font.GetTopOffset());
        penX += mCos * shift;
        penY += mSin * shift;
        italicState = run.italic;
      }
      const float underlineX = penX;
      const float underlineY = penY;
      float advanceSum = 0.0f;

      const char* text = mText.CStr();
      const int length = static_cast<int>(mText.Length());
      const float pathScale = drawScale * run.scale;
      // run.end is inclusive.
      for (int i = run.start; i <= run.end && i < length; ++i) {
        uint32_t code = Utf8DecodeAt(text, length, i);
        // A backslash is dropped and the character after it drawn as it stands; one that ends the
        // text is drawn itself.
        if (code == '\\' && i + 1 < length) {
          ++i;
          code = Utf8DecodeAt(text, length, i);
        }
        const int glyph = font.FindGlyph(code);
        // A character the font lacks takes no width.
        if (glyph < 0) continue;
        drawer.scaleX = pathScale;
        // The fit scale shrinks the height alone, so widths and advances stay as they are.
        drawer.scaleY = font.GetGlyphScale(glyph) * pathScale;
        drawer.FillPath(font.GetGlyphData(glyph), RoundHalfAway(penX), static_cast<int>(penY));
        const float advance = font.GetAdvance(glyph) * run.scale * drawScale;
        penX += mCos * advance;
        penY += mSin * advance;
        // Kept without any scale, because the underline applies pathScale to the sum itself.
        advanceSum += font.GetAdvance(glyph);
      }
      // A tab sets the pen from the line's start instead of adding to it. It comes after the run's
      // glyphs, so it places the caret and the next run.
      if (run.tab != 0) {
        penX = mCos * static_cast<float>(run.tab);
        penY = mSin * static_cast<float>(run.tab);
      }
      if (run.caret) {
        // The caret's width ignores the text scale while its height follows it.
        drawer.scaleX = 1.0f;
        drawer.scaleY = pathScale;
        FillRectPath(drawer, 0.0f, 3.0f, static_cast<float>(RoundHalfAway(font.GetMaxHeight())),
                     static_cast<float>(RoundHalfAway(-font.GetTopOffset())), RoundHalfAway(penX),
                     static_cast<int>(penY));
      }
      if (run.underline) {
        drawer.italic = false;
        // The rectangle is 1 wide and stretched to the run's length: advances adding up to 20 at a
        // path scale of 1.5 give 30. Slant and strokes are switched off first; the next run sets
        // its own.
        drawer.scaleX = pathScale * advanceSum;
        drawer.scaleY = 1.0f;
        drawer.outlineWidths = {0.0f, 0.0f};
        FillRectPath(drawer, 0.0f, 1.0f, 8.0f, 11.0f, RoundHalfAway(underlineX),
                     static_cast<int>(underlineY));
      }
    }
    y0 += static_cast<float>(line.height + lineSpacing);
  }
  // Called once after all lines, even when no run was drawn.
  drawer.FinishTarget();
}
