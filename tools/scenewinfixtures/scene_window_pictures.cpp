#include "scene_window_pictures.h"

namespace scenewinfixtures {

using displayfixtures::SceneVertex;

namespace {

// Two triangles of a rectangle with one colour and texture corners.
void AddQuad(std::vector<SceneVertex>& out, float l, float t, float r, float b, uint32_t colour, float u0 = 0,
             float v0 = 0, float u1 = 1, float v1 = 1) {
  const SceneVertex a{l, t, 0, 0, colour, 0, u0, v0}, bq{r, t, 0, 0, colour, 0, u1, v0},
      c{r, b, 0, 0, colour, 0, u1, v1}, d{l, b, 0, 0, colour, 0, u0, v1};
  out.insert(out.end(), {a, bq, c, a, c, d});
}

// The band between an outer and an inner rectangle, as four quads that do
// not overlap.
void AddBand(std::vector<SceneVertex>& out, float ol, float ot, float orr, float ob, float il, float it, float ir,
             float ib, uint32_t colour) {
  AddQuad(out, ol, ot, orr, it, colour);
  AddQuad(out, ol, ib, orr, ob, colour);
  AddQuad(out, ol, it, il, ib, colour);
  AddQuad(out, ir, it, orr, ib, colour);
}

displayfixtures::RendererScene Expected(const std::string& name, int32_t blend, bool textured) {
  displayfixtures::RendererScene s;
  s.name = name;
  s.blendMode = blend;
  s.filter = 1;  // a 2-D block samples linearly
  s.address = 0;
  s.textured = textured;
  return s;
}

}  // namespace

std::vector<SceneQuadPicture> SceneQuadPictures() {
  std::vector<SceneQuadPicture> pictures;
  {
    // (3, 4, 15, 12) moved by (2, 1); colour (1, .5, .25, 1) times tint
    // alpha .5 packs to 7F FF 7F 3F.
    SceneQuadPicture p;
    p.name = "fill_tinted";
    p.call = SceneQuadPicture::Call::kFillRect;
    p.rect[0] = 3, p.rect[1] = 4, p.rect[2] = 15, p.rect[3] = 12;
    p.colour[0] = 1, p.colour[1] = 0.5f, p.colour[2] = 0.25f, p.colour[3] = 1;
    p.tint[3] = 0.5f;
    p.translation[0] = 2, p.translation[1] = 1;
    p.expected = Expected(p.name, 0, false);
    AddQuad(p.expected.triangles, 5, 5, 17, 13, 0x7FFF7F3Fu);
    pictures.push_back(p);
  }
  {
    // A band 2 wide around (6, 6, 16, 14), added: it covers (4, 4, 18, 16)
    // and leaves the rectangle itself alone.
    SceneQuadPicture p;
    p.name = "frame_around_additive";
    p.call = SceneQuadPicture::Call::kFrameRect;
    p.rect[0] = 6, p.rect[1] = 6, p.rect[2] = 16, p.rect[3] = 14;
    p.colour[0] = 0, p.colour[1] = 0.6f, p.colour[2] = 1, p.colour[3] = 0.75f;
    p.thickness = 2;
    p.inside = false;
    p.blend = 2;
    p.expected = Expected(p.name, 2, false);
    AddBand(p.expected.triangles, 4, 4, 18, 16, 6, 6, 16, 14, 0xBF0099FFu);
    pictures.push_back(p);
  }
  {
    // A band 3 wide inside (2, 2, 22, 20) moved down by 1, tinted blue away.
    SceneQuadPicture p;
    p.name = "frame_inside_tinted";
    p.call = SceneQuadPicture::Call::kFrameRect;
    p.rect[0] = 2, p.rect[1] = 2, p.rect[2] = 22, p.rect[3] = 20;
    p.colour[0] = 1, p.colour[1] = 1, p.colour[2] = 1, p.colour[3] = 1;
    p.tint[2] = 0;
    p.translation[1] = 1;
    p.thickness = 3;
    p.inside = true;
    p.expected = Expected(p.name, 0, false);
    AddBand(p.expected.triangles, 2, 3, 22, 21, 5, 6, 19, 18, 0xFFFFFF00u);
    pictures.push_back(p);
  }
  {
    // The 4 x 4 image centred on the origin, scaled by 3 and placed at
    // (12, 12): (6, 6) to (18, 18); flipped left to right; tinted.
    SceneQuadPicture p;
    p.name = "texture_tint_hflip";
    p.call = SceneQuadPicture::Call::kTextureQuad;
    p.tint[0] = 1, p.tint[1] = 0.5f, p.tint[2] = 1, p.tint[3] = 0.8f;
    p.translation[0] = 12, p.translation[1] = 12;
    p.scale = 3;
    p.flipHorizontal = true;
    p.expected = Expected(p.name, 0, true);
    AddQuad(p.expected.triangles, 6, 6, 18, 18, 0xCCFF7FFFu, 1, 0, 0, 1);
    pictures.push_back(p);
  }
  {
    // Registration point (1, 1): the image spans (-1, -1) to (3, 3), scaled
    // by 2 and moved by (10, 4): (8, 2) to (16, 10); flipped top to bottom,
    // added.
    SceneQuadPicture p;
    p.name = "texture_centre_vflip_additive";
    p.call = SceneQuadPicture::Call::kTextureQuad;
    p.translation[0] = 10, p.translation[1] = 4;
    p.scale = 2;
    p.centreSet = true;
    p.centre[0] = 1, p.centre[1] = 1;
    p.flipVertical = true;
    p.blend = 2;
    p.expected = Expected(p.name, 2, true);
    AddQuad(p.expected.triangles, 8, 2, 16, 10, 0xFFFFFFFFu, 0, 1, 1, 0);
    pictures.push_back(p);
  }
  {
    // A 12 x 12 window at (4, 6) whose child fills (2, 2, 8, 10): frozen
    // into a texture and drawn, the fill lands at (6, 8) to (12, 16) and the
    // rest of the window, transparent, shows what lies under it.
    SceneQuadPicture p;
    p.name = "window_texture";
    p.call = SceneQuadPicture::Call::kWindowTexture;
    p.rect[0] = 4, p.rect[1] = 6, p.rect[2] = 12, p.rect[3] = 12;
    p.childRect[0] = 2, p.childRect[1] = 2, p.childRect[2] = 8, p.childRect[3] = 10;
    p.colour[0] = 0.2f, p.colour[1] = 0.4f, p.colour[2] = 1, p.colour[3] = 1;
    p.expected = Expected(p.name, 0, false);
    AddQuad(p.expected.triangles, 6, 8, 12, 16, 0xFF3366FFu);
    pictures.push_back(p);
  }
  return pictures;
}

}  // namespace scenewinfixtures
