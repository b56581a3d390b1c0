// The PNG reader on arbitrary bytes, with 4-byte output and with palette
// indices kept and the palette asked for.
#include <cstdint>
#include <vector>

#include "core/platform/image/png_file_reader.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInputFile input(data, size);
  TDecodedImage image;
  LoadPngImage(input.Name(), image);
  std::vector<std::uint8_t> palette;
  ReadPngFile(input.Name(), image, TString(), &palette, true);
  return 0;
}
