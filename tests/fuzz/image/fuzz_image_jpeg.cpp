// The JPEG loader on arbitrary bytes.
#include <cstdint>

#include "core/platform/image/jpeg_image_loader.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInputFile input(data, size);
  TDecodedImage image;
  LoadJpegImage(input.Name(), image);
  return 0;
}
