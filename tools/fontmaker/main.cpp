// fontmaker: converts an outline font (anything FreeType reads) into a vector
// font image (".mvec").
//
//   fontmaker <font file> <out.mvec> [--embed <out.cpp>]
//
// The image holds the characters of a fixed set of ranges (kRanges); every
// character of the font outside them, and every one inside them whose glyph
// is no outline, is left out and named in the summary, so that an author
// learns which letters the game cannot show.
//
// Outlines are taken unhinted in the font's design units and scaled so that
// one em is kEmUnits font units (kEmUnits / 128 pixels at scale 1); y is
// flipped to grow downwards. Each glyph is one even-odd filled path: fill 1
// on the left, its contours as moves, lines and quadratic curves (cubic
// segments are split into quadratic ones). With --embed the image is also
// written as a C++ source defining DefaultFontImage().

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tool_command_line.h"
#include "tool_output.h"
#include "mvec_writer.h"

namespace {

constexpr double kEmUnits = 192.0 * 128.0;

// The character ranges of the image: Latin with its supplements, Greek,
// Cyrillic, general punctuation, currency signs and letter-like symbols.
// The usage text (kTool) says them too.
constexpr std::pair<uint32_t, uint32_t> kRanges[] = {
    {0x20, 0x7E},     {0xA0, 0x24F},    {0x370, 0x3FF},   {0x400, 0x45F},
    {0x2010, 0x205E}, {0x20A0, 0x20BF}, {0x2100, 0x2183},
};

bool InRanges(uint32_t code) {
  for (const auto& [first, last] : kRanges)
    if (code >= first && code <= last) return true;
  return false;
}

// The characters as code points, each run of consecutive ones as its first
// and last ("U+0250-U+036F"), joined by commas and wrapped into indented
// lines of at most about 100 columns.
std::string CodePointList(const std::vector<uint32_t>& codes) {
  std::string list = " ";
  size_t lineStart = 0;
  char item[32];
  for (size_t i = 0; i < codes.size();) {
    size_t end = i;
    while (end + 1 < codes.size() && codes[end + 1] == codes[end] + 1) ++end;
    if (end == i) {
      std::snprintf(item, sizeof item, "U+%04X", static_cast<unsigned>(codes[i]));
    } else {
      std::snprintf(item, sizeof item, "U+%04X-U+%04X", static_cast<unsigned>(codes[i]),
                    static_cast<unsigned>(codes[end]));
    }
    i = end + 1;
    const size_t width = std::strlen(item) + (i < codes.size() ? 1 : 0);
    if (list.size() - lineStart > 1 && list.size() - lineStart + 1 + width > 100) {
      list += "\n ";
      lineStart = list.size() - 1;
    }
    list += ' ';
    list += item;
    if (i < codes.size()) list += ',';
  }
  return list;
}

// The font's characters outside the ranges, in ascending order.
std::vector<uint32_t> CharactersOutsideRanges(FT_Face face) {
  std::vector<uint32_t> outside;
  FT_UInt index = 0;
  for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0; code = FT_Get_Next_Char(face, code, &index)) {
    if (!InRanges(static_cast<uint32_t>(code))) outside.push_back(static_cast<uint32_t>(code));
  }
  std::sort(outside.begin(), outside.end());
  outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
  return outside;
}

struct Converter {
  MvecPath* path;
  double scale;
  FT_Vector last{0, 0};

  int16_t X(FT_Pos x) const { return Clamp(std::lround(x * scale)); }
  int16_t Y(FT_Pos y) const { return Clamp(std::lround(-y * scale)); }
  static int16_t Clamp(long v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* c = static_cast<Converter*>(user);
  c->path->MoveTo(c->X(to->x), c->Y(to->y));
  c->last = *to;
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* c = static_cast<Converter*>(user);
  c->path->LineTo(c->X(to->x), c->Y(to->y));
  c->last = *to;
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* c = static_cast<Converter*>(user);
  c->path->CurveTo(c->X(control->x), c->Y(control->y), c->X(to->x), c->Y(to->y));
  c->last = *to;
  return 0;
}

// A cubic segment as two quadratic ones, split at its middle; each half's
// control point is the mean of the two estimates from its end tangents.
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* c = static_cast<Converter*>(user);
  const double p0x = c->last.x, p0y = c->last.y;
  auto mid = [](double a, double b) { return (a + b) / 2; };
  const double m01x = mid(p0x, c1->x), m01y = mid(p0y, c1->y);
  const double m12x = mid(c1->x, c2->x), m12y = mid(c1->y, c2->y);
  const double m23x = mid(c2->x, to->x), m23y = mid(c2->y, to->y);
  const double ax = mid(m01x, m12x), ay = mid(m01y, m12y);
  const double bx = mid(m12x, m23x), by = mid(m12y, m23y);
  const double sx = mid(ax, bx), sy = mid(ay, by);
  auto pos = [](double v) { return static_cast<FT_Pos>(std::lround(v)); };
  const FT_Vector k1{pos((3 * m01x - p0x + 3 * ax - sx) / 4), pos((3 * m01y - p0y + 3 * ay - sy) / 4)};
  const FT_Vector k2{pos((3 * bx - sx + 3 * m23x - to->x) / 4), pos((3 * by - sy + 3 * m23y - to->y) / 4)};
  const FT_Vector split{pos(sx), pos(sy)};
  ConicTo(&k1, &split, user);
  return ConicTo(&k2, to, user);
}

// Why FreeType cannot take the file as a font, in words: the system's
// reason for a file that cannot be opened or read, otherwise what is wrong
// with its contents.
std::string WhyNotAFont(const char* path, FT_Error error) {
  if (std::FILE* file = std::fopen(path, "rb")) {
    char byte = 0;
    const bool empty = std::fread(&byte, 1, 1, file) == 0;
    const int readError = std::ferror(file) != 0 ? errno : 0;
    std::fclose(file);
    if (readError != 0) return std::strerror(readError);
    if (empty) return "the file is empty, not a font";
  } else {
    return std::strerror(errno);
  }
  switch (error) {
    case FT_Err_Unknown_File_Format:
      return "not a font (a format FreeType does not read)";
    case FT_Err_Invalid_File_Format:
    case FT_Err_Invalid_Table:
    case FT_Err_Invalid_Offset:
    case FT_Err_Table_Missing:
      return "a damaged font";
    case FT_Err_Out_Of_Memory:
      return "not enough memory";
    default:
      return "a font FreeType cannot read (its error " + std::to_string(error) + ")";
  }
}

std::string EmbeddedSource(const std::string& image) {
  std::string out =
      "// Generated by fontmaker: the built-in default font image.\n"
      "#include \"core/render/text/default_font.h\"\n\n"
      "namespace {\nconst uint8_t kImage[] = {";
  char number[8];
  for (size_t i = 0; i < image.size(); ++i) {
    if (i % 20 == 0) out += "\n   ";
    std::snprintf(number, sizeof number, " %u,", static_cast<unsigned char>(image[i]));
    out += number;
  }
  out += "\n};\n}  // namespace\n\n"
         "std::span<const uint8_t> DefaultFontImage() { return kImage; }\n";
  return out;
}

}  // namespace

const tool_command_line::ToolDescription kTool{"fontmaker", "<font file> <out.mvec> [--embed <out.cpp>]",
    "Converts an outline font into the engine's vector font image; --embed also writes\n"
    "the image as a C++ source. The image holds the characters of these ranges:\n"
    "  U+0020-U+007E and U+00A0-U+024F  Latin with its supplements and extensions A and B\n"
    "  U+0370-U+03FF                    Greek and Coptic\n"
    "  U+0400-U+045F                    Cyrillic (the basic letters)\n"
    "  U+2010-U+205E                    general punctuation\n"
    "  U+20A0-U+20BF                    currency signs\n"
    "  U+2100-U+2183                    letter-like symbols and number forms\n"
    "The font's characters outside them (and any whose glyph is no outline) are left\n"
    "out, and the summary names each of them.\n",
    2, 3, {"--embed"}};

int main(int argc, char** argv) {
  if (const auto status = tool_command_line::Check(kTool, argc, argv)) return *status;
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--embed")) {
    tool_command_line::PrintUsage(kTool, stderr);
    return 2;
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "fontmaker: FreeType cannot start\n");
    return 1;
  }
  if (const FT_Error error = FT_New_Face(library, argv[1], 0, &face); error != 0) {
    std::fprintf(stderr, "fontmaker: %s: %s\n", argv[1], WhyNotAFont(argv[1], error).c_str());
    FT_Done_FreeType(library);
    return 1;
  }
  const double scale = kEmUnits / face->units_per_EM;
  MvecWriter writer;
  writer.SetHeaderValues(static_cast<uint16_t>(kEmUnits / 128),
                         static_cast<uint16_t>(std::lround(face->ascender * scale / 128)),
                         static_cast<uint16_t>(std::lround(-face->descender * scale / 128)));
  const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  int count = 0;
  const std::vector<uint32_t> outside = CharactersOutsideRanges(face);
  std::vector<uint32_t> notOutlines;
  for (const auto& [first, last] : kRanges) {
    for (uint32_t code = first; code <= last; ++code) {
      const FT_UInt index = FT_Get_Char_Index(face, code);
      if (index == 0) continue;
      if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
          face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        notOutlines.push_back(code);
        continue;
      }
      const FT_GlyphSlot slot = face->glyph;
      MvecGlyph glyph;
      glyph.code = code;
      Converter converter{&glyph.path, scale};
      FT_BBox box{0, 0, 0, 0};
      if (slot->outline.n_points > 0) {
        FT_Outline_Get_CBox(&slot->outline, &box);
        glyph.path.LeftFill(1);
        FT_Outline_Decompose(&slot->outline, &funcs, &converter);
      }
      glyph.path.End();
      glyph.left = converter.X(box.xMin);
      glyph.right = converter.X(box.xMax);
      glyph.top = converter.Y(box.yMax);
      glyph.bottom = converter.Y(box.yMin);
      glyph.advance = converter.X(slot->advance.x);
      writer.Add(std::move(glyph));
      ++count;
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  const std::string image = writer.Image();
  // Each output is written whole or not at all, and each failure named.
  bool written = tool_output::WriteWhole(argv[2], image);
  if (argc == 5) written = tool_output::WriteWhole(argv[4], EmbeddedSource(image)) && written;
  if (!written) return 1;
  std::printf("fontmaker: %d glyphs, %zu bytes\n", count, image.size());
  if (!outside.empty()) {
    std::printf("fontmaker: %zu characters of the font lie outside the image's ranges and are left out:\n%s\n",
                outside.size(), CodePointList(outside).c_str());
  }
  if (!notOutlines.empty()) {
    std::printf("fontmaker: %zu characters are left out because their glyphs are no outlines:\n%s\n",
                notOutlines.size(), CodePointList(notOutlines).c_str());
  }
  return 0;
}
