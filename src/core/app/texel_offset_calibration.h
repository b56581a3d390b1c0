#pragma once

class TRenderer;
class TTextureContext;

// Measures once how the device samples textures in 2-D drawing: a 16 x 16
// white texture with black top-left and bottom-right texels is drawn with
// point sampling at ten sub-pixel offsets (-0.5 to +0.4) side by side into a
// render target, and the first offset whose copy shows both black corners
// where they belong becomes the display's texel offset (-0.5 when none
// does). Runs through the ordinary texture drawing path. A second call does
// nothing, except after a refused render target, which leaves the display
// uncalibrated so that the next display change tries again.
void CalibrateTexelOffset(TRenderer& renderer, TTextureContext& context);
