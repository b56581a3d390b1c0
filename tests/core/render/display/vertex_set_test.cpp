/*
 * Checks that a textured quad is built with transformed corners, packed colours and texture
 * coordinates spread over its four vertices.
 */
#include "core/render/display/vertex_set.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TVertexSet, TexturedQuadColoursCornersAndTextureCoordinates) {
  // Colours are clamped to 0..1, scaled by 255 and cut, not rounded: 0.999 gives 254.7 and so FE,
  // 0.5 gives 127.5 and so 7F. NaN must end as 0.
  struct Case {
    float alpha;
    float red;
    uint32_t diffuse;
  } cases[] = {{1.2f, 0.999f, 0xFFFE0000u}, {-0.1f, 1.0f, 0x00FF0000u}, {0.5f, 0.0f, 0x7F000000u},
               {NAN, NAN, 0x00000000u}};
  for (const Case& c : cases) {
    TColoredVertex vertices[4];
    TVec2 corners[4] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    const TVec2 texture[2] = {{0.25f, 0.5f}, {0.75f, 1.0f}};
    // Scale by 2 and move by (3, 4).
    const TMatrix3 matrix(2, 0, 0, 0, 2, 0, 3, 4, 1);
    const float colour[3] = {c.red, 0, 0};
    TVertexSet::BuildTexturedQuad(TVec2(100, 200), vertices, corners, texture, matrix, c.alpha, colour);
    EXPECT_EQ(vertices[0].diffuse, c.diffuse) << c.alpha;
    EXPECT_EQ(vertices[3].specular, 0xFF000000u);
    EXPECT_FLOAT_EQ(corners[2].x, 23.0f) << "the corners are written back";
    // Corner 2 is (10, 5): the matrix makes it (23, 14), and the offset (100, 200) is added for
    // the vertex but not for the corner written back.
    EXPECT_FLOAT_EQ(vertices[2].x, 123.0f);
    EXPECT_FLOAT_EQ(vertices[2].y, 214.0f);
    EXPECT_FLOAT_EQ(vertices[1].z, 0.1f);
    EXPECT_FLOAT_EQ(vertices[1].reserved, 0.5f);
    EXPECT_FLOAT_EQ(vertices[1].u, 0.75f);
    EXPECT_FLOAT_EQ(vertices[1].v, 0.5f);
    EXPECT_FLOAT_EQ(vertices[3].u, 0.25f);
    EXPECT_FLOAT_EQ(vertices[3].v, 1.0f);
  }
}

}  // namespace
