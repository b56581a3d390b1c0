// Draws the sample game's cursor: a 32 x 32 arrow with a dark outline and a
// soft amber fill on a transparent ground, hot spot at (0, 0).
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tool_command_line.h"
#include "tool_output.h"

namespace {
constexpr int kSide = 32;

// Inside the arrow: a triangle from the tip with a short stem.
bool InArrow(int x, int y) {
  if (y < 22 && x <= y / 1.4 + 0.5) return true;
  return y >= 14 && y < 30 && x >= 5 && x <= 9 && x >= (y - 14) / 2;
}

bool OnOutline(int x, int y) {
  if (!InArrow(x, y)) return false;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (x + dx < 0 || y + dy < 0 || !InArrow(x + dx, y + dy)) return true;
  return false;
}
}  // namespace

const tool_command_line::ToolDescription kTool{"samplecursor", "<output.png>",
    "Draws the sample game's cursor image and writes it as a PNG file.\n", 1, 1};

int main(int argc, char** argv) {
  if (const auto status = tool_command_line::Check(kTool, argc, argv)) return *status;
  std::vector<std::uint8_t> rgba(kSide * kSide * 4, 0);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      std::uint8_t* p = &rgba[(y * kSide + x) * 4];
      if (OnOutline(x, y)) {
        p[0] = 30, p[1] = 20, p[2] = 10, p[3] = 255;
      } else if (InArrow(x, y)) {
        p[0] = 250, p[1] = static_cast<std::uint8_t>(200 - y * 3), p[2] = 60, p[3] = 235;
      }
    }
  }
  return tool_output::WritePngWhole(argv[1], rgba.data(), kSide, kSide) ? 0 : 1;
}
