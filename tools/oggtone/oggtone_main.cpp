// Writes a sine tone as an Ogg Vorbis file, for test data and seeds:
//   oggtone <file> <rate> <channels> <seconds> [hz]
#include <cstdio>
#include <cstdlib>

#include "ogg_tone.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: oggtone <file> <rate> <channels> <seconds> [hz]\n");
    return 2;
  }
  OggTone tone;
  tone.rate = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  tone.channels = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  tone.seconds = std::strtod(argv[4], nullptr);
  if (argc > 5) {
    tone.hz = std::strtod(argv[5], nullptr);
  }
  const std::vector<uint8_t> bytes = EncodeOggTone(tone);
  if (bytes.empty()) {
    std::fprintf(stderr, "oggtone: the encoder refused the format\n");
    return 1;
  }
  FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::fprintf(stderr, "oggtone: cannot write %s\n", argv[1]);
    return 1;
  }
  std::fclose(file);
  return 0;
}
