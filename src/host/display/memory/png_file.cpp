/*
 * Converts pictures to PNG and back through libpng. Writing encodes the whole file into a string
 * in memory and only then hands it to WriteFileWhole, so an encoding error never touches the disk.
 * Reading brings the accepted layouts to four bytes a pixel and packs them into 0xAARRGGBB. Both
 * row functions take their row buffer from the caller, because a libpng error jumps out of them
 * without running destructors.
 */
#include "host/display/memory/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host/os/durable_file.h"

namespace host::display::memory {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Bounds what a file's header can make ReadRows allocate: 16384 x 16384 pixels of 4 bytes are 1
// GiB.
constexpr uint32_t kMaxSide = 16384;

// Where libpng puts the bytes it writes.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// The bytes are already in the string, so there is nothing to flush.
void FlushNothing(png_structp) {}

// libpng reports errors by a long jump back into the function that set it
// up; nothing with a destructor is created between setjmp and the calls.
bool WriteRows(std::string& out, const Picture& picture, bool alpha, std::vector<uint8_t>& rowBytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp answers 0 when first called; a later libpng error returns here with a non-zero value,
  // and the structures are freed on the same path as a failed info allocation.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendToString, FlushNothing);
  png_set_IHDR(png, info, picture.width, picture.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const uint32_t channels = alpha ? 4 : 3;
  for (uint32_t y = 0; y < picture.height; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) {
      const uint32_t c = picture.At(x, y);
      uint8_t* p = rowBytes.data() + static_cast<size_t>(x) * channels;
      // PNG wants the bytes in the order R, G, B, A whatever the machine's byte order, hence the
      // shifts: 0xFF102030 becomes 10 20 30, followed by FF with alpha.
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
      if (alpha) p[3] = static_cast<uint8_t>(c >> 24);
    }
    png_write_row(png, rowBytes.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool ReadRows(FILE* file, Picture& out, std::vector<uint8_t>& rowBytes) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  // Checked before anything is sized from the header's width and height.
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Palettes, grey of fewer than 8 bits and transparency chunks become full channels, 16-bit
  // channels drop to 8, grey becomes RGB, and pictures without alpha get an opaque 0xFF after the
  // blue byte.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  // The row size after these conversions must be exactly four bytes a pixel, or png_read_row would
  // not match the buffer and the loop below.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  rowBytes.resize(static_cast<size_t>(width) * 4);
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    png_read_row(png, rowBytes.data(), nullptr);
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = rowBytes.data() + static_cast<size_t>(x) * 4;
      out.pixels[static_cast<size_t>(y) * width + x] =
          uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const Picture& picture, bool alpha, std::string* whyNot) {
  // The pixel count must match the sides too, since WriteRows reads width x height pixels without
  // further checks.
  if (picture.width == 0 || picture.height == 0 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) {
    if (whyNot != nullptr) *whyNot = "the picture is empty";
    return false;
  }
  // Room for four channels, which also covers the three of RGB.
  std::vector<uint8_t> rowBytes(static_cast<size_t>(picture.width) * 4);
  std::string bytes;
  if (!WriteRows(bytes, picture, alpha, rowBytes)) {
    if (whyNot != nullptr) *whyNot = "the PNG encoder refused the picture";
    return false;
  }
  return host::os::WriteFileWhole(path, bytes, whyNot);
}

bool ReadPng(const std::string& path, Picture& out) {
  out = {};
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::vector<uint8_t> rowBytes;
  if (!ReadRows(file.get(), out, rowBytes)) {
    // An error part way through the rows leaves the sides set and some pixels filled; the caller
    // gets an empty picture instead.
    out = {};
    return false;
  }
  return true;
}

}  // namespace host::display::memory
