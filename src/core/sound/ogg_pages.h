#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <ogg/ogg.h>

// Reading Ogg pages straight from a file's bytes, where the decoder's own
// reading would pass over what is looked for (a page it drops, the page a
// cut falls in).

// The bytes of a page's fixed header, before its lacing values.
inline constexpr size_t kOggPageHeaderBytes = 27;
// The header's flags: the page begins or ends its logical stream.
inline constexpr uint8_t kOggBeginningOfStream = 0x02;
inline constexpr uint8_t kOggEndOfStream = 0x04;
// A Vorbis stream's headers: its first three packets.
inline constexpr size_t kVorbisHeaderPackets = 3;

// What begins at a place of the bytes: no page ("OggS" is not there), a
// whole page whose checksum is right, a page that runs past the end of the
// bytes, or a false one (its version or checksum is wrong).
enum class OggPageKind { kNone, kWhole, kPastEnd, kFalse };

struct OggPageCheck {
  OggPageKind kind = OggPageKind::kNone;
  // The page's length, where its lacing values could be read (0 otherwise).
  size_t length = 0;
};

OggPageCheck CheckOggPage(std::span<const uint8_t> bytes, size_t at);

// Where the next "OggS" begins at or after `from`; the size of the bytes
// when there is none.
size_t NextOggCapture(std::span<const uint8_t> bytes, size_t from);

// The page at `at` (one CheckOggPage found whole) as the library takes it;
// it points into the bytes.
ogg_page OggPageOf(std::span<const uint8_t> bytes, size_t at);

// A page's fields.
uint32_t OggPageSerial(const uint8_t* page);
uint32_t OggPageSequence(const uint8_t* page);
