#pragma once

#include <cstdint>

// A cell of the match-three grid: x the column (0 the leftmost), y the row
// (0 the top row; rows grow downwards on screen). Positions order by row,
// then by column, which is the board order of the game's position maps.
struct R3GridPos {
  int32_t x = -1;
  int32_t y = -1;

  bool operator==(const R3GridPos&) const = default;
  bool operator<(const R3GridPos& other) const { return y != other.y ? y < other.y : x < other.x; }
  R3GridPos operator+(const R3GridPos& step) const { return {x + step.x, y + step.y}; }
};

// The position of a piece that is on no cell (the held piece, a new piece).
inline constexpr R3GridPos kR3NoPos{-1, -1};
