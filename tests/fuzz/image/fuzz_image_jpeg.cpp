// The JPEG loader on arbitrary bytes, with the size check that textures
// use: the size it is shown must be the size of the image that decodes.
#include <cstdint>

#include "core/platform/image/jpeg_image_loader.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInputFile input(data, size);
  TDecodedImage seen;
  TDecodedImage image;
  const bool loaded = LoadJpegImage(input.Name(), image, [&](const TDecodedImage& header) {
    seen.width = header.width;
    seen.height = header.height;
    return header.width <= 2048 && header.height <= 2048;
  });
  if (loaded && (image.width != seen.width || image.height != seen.height)) {
    __builtin_trap();
  }
  return 0;
}
