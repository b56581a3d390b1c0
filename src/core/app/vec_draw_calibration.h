#pragma once

class TLvMiniVecDraw;
class TRenderer;
class TTextureContext;

// Chooses the vector drawer's line-end offsets for the device: 128
// candidate offset sets each draw two one-pixel test spans into a render
// target through the renderer, and the candidate whose spans light exactly
// their own pixels (and none of their neighbours) keeps its offsets, the
// brightest winning. Without a match the offsets become start -0.75, end
// -0.75, y 0.25; when most candidates drew nothing at all, the device is
// taken to drop lines of long batches, and the measurement runs again with
// batches of 64 vertices. Without a render target nothing changes.
void CalibrateVectorDrawer(TLvMiniVecDraw& drawer, TRenderer& renderer, TTextureContext& context);
