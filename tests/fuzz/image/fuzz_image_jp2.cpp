// The JPEG-2000 loader on arbitrary bytes (JP2 files and bare code streams),
// with the size check that textures use: the size it is shown, read from
// the stream before the decoder sees it, must be the size of the image that
// decodes.
#include <cstdint>

#include "core/platform/image/jp2_image_loader.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RegisterJpeg2000Formats();
  FuzzInputFile input(data, size);
  TDecodedImage seen;
  TDecodedImage image;
  const bool loaded = LoadJp2Image(input.Name(), image, [&](const TDecodedImage& header) {
    seen.width = header.width;
    seen.height = header.height;
    return header.width <= 2048 && header.height <= 2048;
  });
  if (loaded && (image.width != seen.width || image.height != seen.height)) {
    __builtin_trap();
  }
  return 0;
}
