#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <vorbis/codec.h>

// Where an Ogg file that is cut short inside a page stops being whole, and
// what of that last page can still be decoded; or, for a file whose last
// page gives no position, that page rebuilt with the position its packets
// count.
//
// An Ogg page is taken whole or not at all (its checksum covers all of it),
// so the decoder drops the page a cut falls in, and with it every packet
// of sound that lies whole before the cut: a short file, whose sound is a
// single page, would play nothing. The mend keeps the file up to the last
// whole page and rebuilds the cut page from the packets whole in it, as the
// stream's last page: its position (the sample it ends at) counted from
// the packets' block sizes, its checksum made anew.
struct OggCutTail {
  // How the file ends.
  enum class Kind {
    // Inside a page: the page runs past the end of the file.
    kCutInPage,
    // In bytes that begin no page, or in a damaged page, after whole pages
    // that do not end the stream.
    kDamagedEnd,
    // Inside the headers of a stream chained after the first: that stream
    // has no sound, and the file is kept up to its start.
    kCutInChainedHeaders,
    // Whole, but its last page gives no position (-1): the decoder, which
    // takes the stream's length from that page, would play as little as
    // the page before says, or nothing. The page is rebuilt as a cut page
    // is, from all its whole packets.
    kNoEndPosition,
  };

  // The most bytes of a file's end that are looked at: a page is at most
  // 65307 bytes, and the cut page, the page before it (where the packet
  // before the cut ends) and one more fit.
  static constexpr size_t kWindowBytes = size_t{192} << 10;

  Kind kind = Kind::kCutInPage;
  // Where the whole pages end: the file is kept up to here.
  uint64_t wholeBytes = 0;
  // Where the file ends, inside the page after them.
  uint64_t fileBytes = 0;
  // The cut page rebuilt from its whole packets (header, lacing and body),
  // once Finish has given it its position; empty when none of its packets
  // is whole, or when its position cannot be told.
  std::vector<uint8_t> page;

  // Looks at the end of a file of `fileBytes` bytes, `window` being its last
  // bytes (all of them for a small file): nothing when the file ends with a
  // whole page that gives its position (or holds no page at all in the
  // window) or with bytes after the page that ends its stream (which the
  // decoder leaves alone), else where it is cut or damaged, or its last page
  // to rebuild. The rebuilt page still lacks its position: see Finish.
  static std::optional<OggCutTail> Find(std::span<const uint8_t> window, uint64_t fileBytes);

  // Gives the rebuilt page its position, from the stream's block sizes
  // (`info`, read from its headers), and its checksum. Without packets to
  // count from, the page is dropped. Answers whether a page is kept.
  bool Finish(const vorbis_info& info);

 private:
  // When the file ends in the headers of a stream chained after the first
  // (of `serial`, whose pages in the window are `pages`, with the packets
  // of the rebuilt page): keeps the file up to that stream's first page,
  // without a rebuilt page. Answers whether it did.
  bool CutBackToChainedHeaders(std::span<const uint8_t> window, const std::vector<size_t>& pages,
                               uint64_t base, uint32_t serial);

  // Rebuilds `page` (of which `presentBytes` are in the window) from the
  // segments of its packets that end in those bytes, as the stream's last
  // page, and reads the packets to count its position from, those of the
  // whole `pages` of its stream before it first. Leaves `page` empty when
  // no packet ends in it.
  void RebuildFrom(std::span<const uint8_t> window, const std::vector<size_t>& pages,
                   const uint8_t* page, size_t presentBytes);

  // The packets that end after the last whole page that gives a position,
  // those of the rebuilt page last (mRebuiltPackets of them), and the one
  // that ended before them (empty when not known), with the position of
  // the page that ended it (-1 when not known).
  std::vector<std::vector<uint8_t>> mPackets;
  size_t mRebuiltPackets = 0;
  std::vector<uint8_t> mPacketBefore;
  int64_t mGranuleBefore = -1;
};
