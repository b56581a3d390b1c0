// The JPEG-2000 loader on arbitrary bytes (JP2 files and bare code streams).
#include <cstdint>

#include "core/platform/image/jp2_image_loader.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RegisterJpeg2000Formats();
  FuzzInputFile input(data, size);
  TDecodedImage image;
  LoadJp2Image(input.Name(), image);
  return 0;
}
