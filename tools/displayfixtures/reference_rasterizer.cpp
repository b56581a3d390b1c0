/*
 * Draws a Scene in double precision to give the picture that the device's output is compared with.
 * RenderReference fills the target with the background, then walks the triangle list in order; at
 * a covered pixel it interpolates the vertex values, samples the texture, applies the alpha test,
 * blends and stores. Colours stay on a 0 to 255 scale between Unpack and Pack, while weights and
 * blend factors run from 0 to 1. A later triangle blends over what earlier ones stored, already
 * rounded to the target's format, so list order matters.
 */
#include "reference_rasterizer.h"

#include <algorithm>
#include <cmath>

namespace displayfixtures {

using host::display::PixelFormat;
using host::display::raster::Blend;
using host::display::raster::TextureAddress;

namespace {

struct Colour {
  double a, r, g, b;
};

Colour Unpack(uint32_t c) {
  return {double(c >> 24), double((c >> 16) & 0xFF), double((c >> 8) & 0xFF), double(c & 0xFF)};
}

uint32_t Pack(const Colour& c) {
  // Clamped before the cast, since converting an out-of-range double to an unsigned integer is
  // undefined; halves round up, so 127.5 gives 128.
  auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The stored value of a colour in the target's format, read back.
uint32_t Quantise(PixelFormat f, uint32_t c) { return host::display::ToArgb(f, host::display::FromArgb(f, c)); }

// Maps a texel index, which may lie outside the texture, into 0 to size - 1. On false, out must
// not be used to read texels. The size must not be zero, as WRAP and MIRROR divide by it.
bool Addressed(const Scene& s, int64_t i, int64_t size, int64_t& out) {
  switch (s.address) {
    case TextureAddress::WRAP:
      // The remainder of a negative number is negative or zero in C++, hence the added size: with
      // size 4, index -1 gives -1 + 4 = 3.
      out = ((i % size) + size) % size;
      return true;
    case TextureAddress::MIRROR: {
      // One period is the texture followed by its mirror image: with size 4, index 4 gives m = 4
      // and texel 3, index -1 gives m = 7 and texel 0.
      const int64_t m = ((i % (2 * size)) + 2 * size) % (2 * size);
      out = m < size ? m : 2 * size - 1 - m;
      return true;
    }
    case TextureAddress::CLAMP:
      out = std::clamp<int64_t>(i, 0, size - 1);
      return true;
    case TextureAddress::BORDER:
      out = i;
      return i >= 0 && i < size;
  }
  return false;
}

Colour Texel(const Scene& s, int64_t x, int64_t y) {
  int64_t ax, ay;
  const bool inX = Addressed(s, x, s.textureWidth, ax);
  const bool inY = Addressed(s, y, s.textureHeight, ay);
  if (!inX || !inY) return Unpack(s.border);
  return Unpack(s.texels[static_cast<size_t>(ay * s.textureWidth + ax)]);
}

Colour Sample(const Scene& s, double u, double v) {
  if (!s.bilinear) {
    // Floor, because a plain cast would turn -0.3 into texel 0 instead of -1.
    return Texel(s, static_cast<int64_t>(std::floor(u * s.textureWidth)),
                 static_cast<int64_t>(std::floor(v * s.textureHeight)));
  }
  // With width 4, u = 0.5 gives fu = 1.5: texels 1 and 2 at half weight each.
  const double fu = u * s.textureWidth - 0.5, fv = v * s.textureHeight - 0.5;
  const int64_t x = static_cast<int64_t>(std::floor(fu)), y = static_cast<int64_t>(std::floor(fv));
  const double a = fu - std::floor(fu), b = fv - std::floor(fv);
  // Each neighbour is addressed on its own, so at an edge WRAP mixes in the opposite side and
  // BORDER the border colour.
  const Colour t00 = Texel(s, x, y), t10 = Texel(s, x + 1, y), t01 = Texel(s, x, y + 1), t11 = Texel(s, x + 1, y + 1);
  auto mix = [&](double Colour::*ch) {
    return (1 - a) * (1 - b) * t00.*ch + a * (1 - b) * t10.*ch + (1 - a) * b * t01.*ch + a * b * t11.*ch;
  };
  return {mix(&Colour::a), mix(&Colour::r), mix(&Colour::g), mix(&Colour::b)};
}

// The factor for one channel, from the unblended source s and the stored pixel d; source tells
// which side of the sum it multiplies, which matters only for the two BOTH modes.
double Factor(Blend f, double Colour::*ch, const Colour& s, const Colour& d, bool source) {
  const double as = s.a / 255, ad = d.a / 255;
  switch (f) {
    case Blend::ZERO: return 0;
    case Blend::ONE: return 1;
    case Blend::SRCCOLOR: return s.*ch / 255;
    case Blend::INVSRCCOLOR: return 1 - s.*ch / 255;
    case Blend::SRCALPHA: return as;
    case Blend::INVSRCALPHA: return 1 - as;
    case Blend::DESTALPHA: return ad;
    case Blend::INVDESTALPHA: return 1 - ad;
    case Blend::DESTCOLOR: return d.*ch / 255;
    case Blend::INVDESTCOLOR: return 1 - d.*ch / 255;
    case Blend::SRCALPHASAT: return ch == &Colour::a ? 1.0 : std::min(as, 1 - ad);
    case Blend::BOTHSRCALPHA: return source ? as : 1 - as;
    case Blend::BOTHINVSRCALPHA: return source ? 1 - as : as;
  }
  return 0;
}

// Twice the signed area of the triangle a, b, p: positive when they run clockwise on screen, with
// y down.
double Edge(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

}  // namespace

host::display::memory::Picture RenderReference(const Scene& scene) {
  host::display::memory::Picture out;
  out.width = scene.width;
  out.height = scene.height;
  out.pixels.resize(static_cast<size_t>(scene.width) * scene.height);
  for (uint32_t y = 0; y < scene.height; ++y) {
    for (uint32_t x = 0; x < scene.width; ++x) {
      out.pixels[y * scene.width + x] = Quantise(scene.target, BackgroundPixel(x, y));
    }
  }
  const bool targetAlpha = host::display::HasAlpha(scene.target);
  for (size_t i = 0; i + 2 < scene.triangles.size(); i += 3) {
    SceneVertex v[3] = {scene.triangles[i], scene.triangles[i + 1], scene.triangles[i + 2]};
    double area = Edge(v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y);
    if (area == 0) continue;
    if (area < 0) {
      // Swapping whole vertices makes the order clockwise while colours and texture coordinates
      // stay with their corners, so either winding is drawn.
      std::swap(v[1], v[2]);
      area = -area;
    }
    for (uint32_t py = 0; py < scene.height; ++py) {
      for (uint32_t px = 0; px < scene.width; ++px) {
        double e[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
          const SceneVertex& a = v[k];
          const SceneVertex& b = v[(k + 1) % 3];
          e[k] = Edge(a.x, a.y, b.x, b.y, px, py);
          const double dx = b.x - a.x, dy = b.y - a.y;
          // In clockwise order a top edge runs right and a left edge runs up. Pixels exactly on an
          // edge shared by two adjoining triangles thus go to one of them and are not blended
          // twice.
          const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
          inside = inside && (e[k] > 0 || (e[k] == 0 && topLeft));
        }
        if (!inside) continue;
        // e[1] is opposite vertex 0, e[2] opposite vertex 1.
        const double w0 = e[1] / area, w1 = e[2] / area, w2 = 1 - w0 - w1;
        auto attr = [&](auto get) { return w0 * get(v[0]) + w1 * get(v[1]) + w2 * get(v[2]); };
        auto channel = [&](int shift) {
          return attr([shift](const SceneVertex& q) { return double((q.diffuse >> shift) & 0xFF); });
        };
        Colour diffuse{channel(24), channel(16), channel(8), channel(0)};
        Colour src = diffuse;
        if (!scene.texels.empty()) {
          const Colour t = Sample(scene, attr([](const SceneVertex& q) { return double(q.u); }),
                                  attr([](const SceneVertex& q) { return double(q.v); }));
          src = {t.a * diffuse.a / 255, t.r * diffuse.r / 255, t.g * diffuse.g / 255, t.b * diffuse.b / 255};
        }
        if (scene.colourFromAlpha) {
          // Alpha becomes 255 here, so the alpha test below drops nothing in this case.
          src = {255, src.a, src.a, src.a};
        } else if (scene.alphaFromFactor) {
          src.a = 255;
        }
        // Tests the rounded alpha: 0.5 passes as 1, 0.4 is dropped.
        if (scene.alphaTest && std::floor(src.a + 0.5) < 1) continue;
        uint32_t& pixel = out.pixels[py * scene.width + px];
        Colour d = Unpack(pixel);
        if (!targetAlpha) d.a = 255;
        Colour result = src;
        if (scene.blend) {
          Blend dst = scene.dstBlend;
          // A BOTH mode as source factor sets both sides and overrides the scene's dstBlend.
          if (scene.srcBlend == Blend::BOTHSRCALPHA || scene.srcBlend == Blend::BOTHINVSRCALPHA) dst = scene.srcBlend;
          for (double Colour::*ch : {&Colour::a, &Colour::r, &Colour::g, &Colour::b}) {
            result.*ch = std::min(255.0, src.*ch * Factor(scene.srcBlend, ch, src, d, true) +
                                             d.*ch * Factor(dst, ch, src, d, false));
          }
        }
        pixel = Quantise(scene.target, Pack(result));
      }
    }
  }
  return out;
}

}  // namespace displayfixtures
