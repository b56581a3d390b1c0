// Writes a sine tone as an Ogg Vorbis file, for test data and seeds:
//   oggtone <file> <rate> <channels> <seconds> [hz]
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tool_command_line.h"
#include "tool_output.h"
#include "ogg_tone.h"

namespace {
// A tone longer than this is no test data: ten minutes.
constexpr double kLongestSeconds = 600;

// Reads a decimal number between low and high (both kept), saying what is
// wrong with it otherwise.
bool ReadNumber(const char* what, const char* text, double low, double high, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value)) {
    std::fprintf(stderr, "oggtone: the %s '%s' is not a number\n", what, text);
    return false;
  }
  if (value < low || value > high) {
    std::fprintf(stderr, "oggtone: the %s %s is not between %g and %g\n", what, text, low, high);
    return false;
  }
  return true;
}
}  // namespace

const tool_command_line::ToolDescription kTool{"oggtone", "<file> <rate> <channels> <seconds> [hz]",
    "Writes a sine tone as an Ogg Vorbis file (test data and fuzz seeds): rate 8000 to\n192000 Hz, 1 or 2 channels, at most 600 seconds, hz below half the rate (440 when left out).\n", 4, 5};

int main(int argc, char** argv) {
  if (const auto status = tool_command_line::Check(kTool, argc, argv)) return *status;
  OggTone tone;
  double rate = 0;
  double channels = 0;
  if (!ReadNumber("rate", argv[2], 8000, 192000, rate) || !ReadNumber("channels", argv[3], 1, 8, channels) ||
      !ReadNumber("seconds", argv[4], 0, kLongestSeconds, tone.seconds) ||
      (argc > 5 && !ReadNumber("hz", argv[5], 0, rate / 2, tone.hz))) {
    return 2;
  }
  if (rate != static_cast<uint32_t>(rate) || channels != static_cast<uint32_t>(channels)) {
    std::fprintf(stderr, "oggtone: the rate and the channels are whole numbers\n");
    return 2;
  }
  tone.rate = static_cast<uint32_t>(rate);
  tone.channels = static_cast<uint32_t>(channels);
  const std::vector<uint8_t> bytes = EncodeOggTone(tone);
  if (bytes.empty()) {
    std::fprintf(stderr, "oggtone: the encoder refused the format\n");
    return 1;
  }
  return tool_output::WriteWhole(argv[1], std::string(bytes.begin(), bytes.end())) ? 0 : 1;
}
