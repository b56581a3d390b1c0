/*
 * Encodes pictures into complete PNG files held in memory, and assembles single chunks byte by
 * byte. EncodePng drives libpng through a write callback that appends each piece of output to one
 * local vector, returned after the end of the file is written. Errors do not come back to the
 * caller: they print a message and end the process. MakePngChunk works apart from libpng and needs
 * only zlib's CRC.
 */
#include "png_fixture_writer.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// libpng requires that an error handler does not return. Exiting here is why EncodePng sets no
// setjmp recovery point.
[[noreturn]] void StopOnPngError(png_structp, png_const_charp message) {
  std::fprintf(stderr, "imagefixtures: libpng: %s\n", message);
  std::exit(1);
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

}  // namespace

std::vector<std::uint8_t> EncodePng(const PngPicture& picture) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopOnPngError, nullptr);
  png_infop info = png_create_info_struct(png);
  if (png == nullptr || info == nullptr) {
    std::fprintf(stderr, "imagefixtures: libpng could not start\n");
    std::exit(1);
  }
  // The address of out is what png_get_io_ptr gives back in AppendToVector, so out must outlive
  // all writing.
  png_set_write_fn(png, &out, AppendToVector, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), picture.bitDepth, picture.colorType,
               picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // The bound drops an incomplete last entry: 7 palette bytes give two colours and the seventh is
  // ignored.
  for (size_t i = 0; i + 2 < picture.palette.size(); i += 3) {
    palette.push_back(png_color{picture.palette[i], picture.palette[i + 1], picture.palette[i + 2]});
  }
  if (!palette.empty()) {
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  }
  if (!picture.transparency.empty()) {
    png_set_tRNS(png, info, picture.transparency.data(),
                 static_cast<int>(picture.transparency.size()), nullptr);
  }
  if (picture.fileGamma > 0) {
    png_set_gAMA(png, info, picture.fileGamma);
  }
  // Writes the chunks that precede the image data, so palette, transparency and gamma must be set
  // by now.
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  for (const auto& row : picture.rows) {
    rows.push_back(const_cast<png_bytep>(row.data()));
  }
  // Runs all Adam7 passes itself when interlacing is on; it reads picture.height row pointers, so
  // rows must hold that many.
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::uint8_t> MakePngChunk(const char* type, const std::vector<std::uint8_t>& data) {
  // length (4), type (4), data, CRC of type and data (4); numbers big-endian
  std::vector<std::uint8_t> chunk(12 + data.size());
  auto putBigEndian = [&chunk](size_t at, std::uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
      // Highest byte first: a length of 13 is stored as 0, 0, 0, 13.
      chunk[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
  };
  putBigEndian(0, static_cast<std::uint32_t>(data.size()));
  for (size_t i = 0; i < 4; ++i) {
    chunk[4 + i] = static_cast<std::uint8_t>(type[i]);
  }
  for (size_t i = 0; i < data.size(); ++i) {
    chunk[8 + i] = data[i];
  }
  // Starts at offset 4 because a PNG CRC covers the type and data but not the length.
  const uLong crc = crc32(0L, chunk.data() + 4, static_cast<uInt>(4 + data.size()));
  putBigEndian(8 + data.size(), static_cast<std::uint32_t>(crc));
  return chunk;
}
