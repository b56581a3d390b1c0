// Draws the engine's built-in cursor, a 16 x 24 white arrow with a black
// outline on a transparent ground (hot spot at the tip, (0, 0)), encodes it
// as PNG and writes the bytes as a C++ source defining
// kSystemCursorPng / kSystemCursorPngSize.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tool_command_line.h"
#include "tool_output.h"

namespace {
constexpr int kWidth = 16;
constexpr int kHeight = 24;

// Inside the arrow: a triangle from the tip and a slanted stem.
bool InArrow(int x, int y) {
  if (x < 0 || y < 0) return false;
  if (y < 17 && x <= y * 0.65) return true;
  return y >= 12 && y < 23 && x >= 4 + (y - 12) / 3 && x <= 7 + (y - 12) / 3;
}

bool OnOutline(int x, int y) {
  if (!InArrow(x, y)) return false;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (!InArrow(x + dx, y + dy)) return true;
  return false;
}
}  // namespace

const tool_command_line::ToolDescription kTool{"cursormaker", "<output.cpp>",
    "Draws the engine's built-in cursor and writes it as a C++ source of its PNG bytes.\n", 1, 1};

int main(int argc, char** argv) {
  if (const auto status = tool_command_line::Check(kTool, argc, argv)) return *status;
  std::vector<std::uint8_t> rgba(kWidth * kHeight * 4, 0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &rgba[(y * kWidth + x) * 4];
      if (OnOutline(x, y)) {
        p[0] = 0, p[1] = 0, p[2] = 0, p[3] = 255;
      } else if (InArrow(x, y)) {
        p[0] = 255, p[1] = 255, p[2] = 255, p[3] = 255;
      }
    }
  }
  std::string png, why;
  if (!tool_output::EncodePng(rgba.data(), kWidth, kHeight, png, why)) {
    std::fprintf(stderr, "cursormaker: %s\n", why.c_str());
    return 1;
  }
  const std::size_t size = png.size();
  std::string source =
      "// Made by cursormaker: the built-in cursor image as PNG bytes.\n"
      "#include \"core/render/cursor/system_cursor_image.h\"\n\n"
      "const unsigned char kSystemCursorPng[] = {";
  char byte[16];
  for (png_alloc_size_t i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, "%s0x%02x,", i % 16 == 0 ? "\n  " : " ",
                  static_cast<unsigned char>(png[i]));
    source += byte;
  }
  source += "\n};\nconst unsigned kSystemCursorPngSize = " + std::to_string(size) + ";\n";
  return tool_output::WriteWhole(argv[1], source) ? 0 : 1;
}
