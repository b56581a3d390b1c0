#pragma once

#include <cstdint>

// A vector path: a byte-coded list of commands that the rasteriser fills.
// Glyph outlines of font images are such paths, and so are the rectangles of
// underlines and carets. Coordinates are i16 pairs (x, y) in font units, 128
// to a pixel at scale 1, y growing downwards.
// The commands of a path, each followed by its operands (coordinates are
// i16 pairs).
#define ENGINE_VECTOR_PATH_COMMANDS(X)                                       \
  X(NewLayer, 1, 0)  /* later edges belong to the next layer */             \
  X(LeftFill, 2, 1)  /* fill index of the following edges' left side */     \
  X(RightFill, 3, 1) /* fill index of their right side */                   \
  X(MoveTo, 4, 4)    /* x, y */                                             \
  X(LineTo, 5, 4)    /* x, y */                                             \
  X(CurveTo, 6, 8)   /* control x, y, end x, y: a quadratic Bezier */       \
  X(DefineColor, 7, 3) /* red, green, blue: the next colour of the path */  \
  X(End, 8, 0)

enum class VectorPathCommand : uint8_t {
#define ENGINE_VECTOR_PATH_ENUM(name, code, operands) name = code,
  ENGINE_VECTOR_PATH_COMMANDS(ENGINE_VECTOR_PATH_ENUM)
#undef ENGINE_VECTOR_PATH_ENUM
};

// The operand bytes that follow a command; -1 for a byte that is no command.
inline int VectorPathOperandSize(uint8_t command) {
  switch (command) {
#define ENGINE_VECTOR_PATH_SIZE(name, code, operands) \
  case code:                                          \
    return operands;
    ENGINE_VECTOR_PATH_COMMANDS(ENGINE_VECTOR_PATH_SIZE)
#undef ENGINE_VECTOR_PATH_SIZE
    default:
      return -1;
  }
}
