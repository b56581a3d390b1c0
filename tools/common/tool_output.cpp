/*
 * Writes byte strings and pictures to files and puts failures into words. WritePngWhole encodes
 * the picture in memory first and only then passes it to WriteWhole, so a picture the encoder
 * refuses leaves the path untouched.
 */
#include "tool_output.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "host/os/durable_file.h"
#include "tool_command_line.h"

namespace tool_output {
void SayFailure(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "%s: %s: %s\n", tool_command_line::ProgramName(), path.c_str(),
               reason.c_str());
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::string why;
  if (host::os::WriteFileWhole(path, bytes, &why)) return true;
  SayFailure(path, why);
  return false;
}

bool EncodePng(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, std::string& png,
               std::string& whyNot) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  png.clear();
  // With no buffer, libpng only works out how many bytes the PNG needs. The second call fills a
  // buffer of that size and sets size to the bytes written, to which the string is then cut.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr)) {
    png.resize(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgba, 0, nullptr)) {
      png.resize(size);
      return true;
    }
  }
  png.clear();
  whyNot = image.message[0] != '\0' ? image.message : "the PNG encoder refused the picture";
  png_image_free(&image);
  return false;
}

bool WritePngWhole(const std::string& path, const std::uint8_t* rgba, std::uint32_t width,
                   std::uint32_t height) {
  std::string png, why;
  if (!EncodePng(rgba, width, height, png, why)) {
    SayFailure(path, why);
    return false;
  }
  return WriteWhole(path, png);
}

}  // namespace tool_output
