#pragma once

#include <cstdint>

// One cell of a match-three board: whether it belongs to the board, and the
// marks and locks still on it beside the counts the board file gave it. A
// new cell is all zero.
struct R3Cell {
  uint8_t present = 0;
  // Shown as the tile back's frame, removed one at a time by hits.
  int8_t marks = 0;
  // A locked cell's piece cannot be pressed, does not fall, feeds no other
  // cell and is not removed by a run; each hit takes one lock off.
  int8_t locks = 0;
  int8_t initialMarks = 0;
  int8_t initialLocks = 0;
};
