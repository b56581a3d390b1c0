#pragma once

#include <memory>

#include "framework/scene/controller/scene_quads.h"

class ISceneRenderer;
class TTexture;

// What a texture's quad is cut from: the whole image, or for an animated
// texture its current frame placed around the frame's registration point.
// Nothing to draw (false) for an animation without a current frame.
bool SpriteQuadImage(const TTexture& texture, VQuadImage& out);

// Draws the texture's quad under the draw state through the renderer.
void DrawSpriteTexture(ISceneRenderer& renderer, const std::shared_ptr<TTexture>& texture, const VDrawSpec& state);
