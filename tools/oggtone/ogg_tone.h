#pragma once

#include <cstdint>
#include <vector>

// A sine tone to encode as Ogg Vorbis.
struct OggTone {
  uint32_t rate = 44100;
  uint32_t channels = 2;
  double seconds = 1.0;
  double hz = 440.0;
  double amplitude = 0.5;  // of full scale
};

// The tone as the bytes of an Ogg Vorbis file (variable bit rate, quality
// 0.2); empty when the encoder refuses the format.
std::vector<uint8_t> EncodeOggTone(const OggTone& tone);
