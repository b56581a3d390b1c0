#include "core/sound/ogg_cut_tail.h"

#include <algorithm>
#include <cstring>

#include <ogg/ogg.h>

#include "base/bytes/byte_order.h"

namespace {

constexpr size_t kHeaderBytes = 27;
constexpr uint8_t kBeginningOfStream = 0x02;
constexpr uint8_t kEndOfStream = 0x04;
// A Vorbis stream's headers: its first three packets.
constexpr size_t kVorbisHeaderPackets = 3;
// Pages whose checksum is wrong that the look is ready to weigh: each costs
// a pass over up to 64 KiB, and a file of such pages is no cut file.
constexpr int kMaxFalsePages = 64;

// The page's checksum, made over its bytes with the checksum field as zero
// (the header is copied for that; the body is only read).
uint32_t PageChecksum(const uint8_t* page, size_t headerBytes, size_t bodyBytes) {
  std::vector<uint8_t> header(page, page + headerBytes);
  std::memset(header.data() + 22, 0, 4);
  ogg_page og{header.data(), static_cast<long>(headerBytes),
              const_cast<uint8_t*>(page + headerBytes), static_cast<long>(bodyBytes)};
  ogg_page_checksum_set(&og);
  return base::LoadLittleEndian32(header.data() + 22);
}

enum class PageKind { kNone, kWhole, kPastEnd, kFalse };

struct PageCheck {
  PageKind kind = PageKind::kNone;
  size_t length = 0;
};

// What begins at `at`: no page, a whole page (its checksum right), a page
// that would run past the end of the bytes, or a false one.
PageCheck CheckPage(std::span<const uint8_t> bytes, size_t at) {
  const size_t left = bytes.size() - at;
  const uint8_t* page = bytes.data() + at;
  if (left < 4 || std::memcmp(page, "OggS", 4) != 0) return {};
  if (left < kHeaderBytes) return {PageKind::kPastEnd, 0};
  if (page[4] != 0) return {PageKind::kFalse, 0};
  const size_t segments = page[26];
  if (left < kHeaderBytes + segments) return {PageKind::kPastEnd, 0};
  size_t body = 0;
  for (size_t i = 0; i < segments; ++i) body += page[kHeaderBytes + i];
  const size_t length = kHeaderBytes + segments + body;
  if (left < length) return {PageKind::kPastEnd, length};
  if (PageChecksum(page, kHeaderBytes + segments, body) != base::LoadLittleEndian32(page + 22))
    return {PageKind::kFalse, length};
  return {PageKind::kWhole, length};
}

size_t NextCapture(std::span<const uint8_t> bytes, size_t from) {
  for (size_t at = from; at + 4 <= bytes.size(); ++at)
    if (bytes[at] == 'O' && std::memcmp(bytes.data() + at, "OggS", 4) == 0) return at;
  return bytes.size();
}

ogg_page PageOf(std::span<const uint8_t> bytes, size_t at) {
  const size_t header = kHeaderBytes + bytes[at + 26];
  auto* start = const_cast<uint8_t*>(bytes.data() + at);
  size_t body = 0;
  for (size_t i = kHeaderBytes; i < header; ++i) body += start[i];
  return ogg_page{start, static_cast<long>(header), start + header, static_cast<long>(body)};
}

}  // namespace

std::optional<OggCutTail> OggCutTail::Find(std::span<const uint8_t> window, uint64_t fileBytes) {
  const uint64_t base = fileBytes - window.size();
  // The whole pages of the window, in order. The window may begin inside
  // a page: the look starts at the first page that is whole.
  std::vector<size_t> pages;
  size_t wholeEnd = 0;
  int falsePages = 0;
  for (size_t at = NextCapture(window, 0); at < window.size();) {
    const PageCheck check = CheckPage(window, at);
    if (check.kind == PageKind::kWhole) {
      pages.push_back(at);
      at += check.length;
      wholeEnd = at;
      continue;
    }
    if (check.kind == PageKind::kFalse && ++falsePages > kMaxFalsePages) return std::nullopt;
    at = NextCapture(window, at + 1);
  }
  OggCutTail tail;
  tail.wholeBytes = base + wholeEnd;
  tail.fileBytes = fileBytes;
  const size_t cut = wholeEnd;
  const PageCheck atCut = CheckPage(window, cut);
  const bool cutInPage = atCut.kind == PageKind::kPastEnd;
  if (pages.empty()) {
    // Only a file whose first page is cut is known to be cut here; a
    // window without a whole page is left to the decoder to judge.
    if (base != 0 || !cutInPage) return std::nullopt;
    return tail;
  }
  const uint8_t* last = window.data() + pages.back();
  const uint32_t lastSerial = base::LoadLittleEndian32(last + 14);
  if (!cutInPage) {
    // Bytes after the page that ends the stream are no part of it.
    if (wholeEnd == window.size() || (last[5] & kEndOfStream) != 0) {
      if (!tail.CutBackToChainedHeaders(window, pages, base, lastSerial)) return std::nullopt;
      return tail;
    }
    tail.kind = Kind::kDamagedEnd;
    tail.CutBackToChainedHeaders(window, pages, base, lastSerial);
    return tail;
  }

  // A cut inside "OggS" or the page's header leaves nothing to rebuild.
  if (window.size() - cut < kHeaderBytes || window.size() - cut < kHeaderBytes + window[cut + 26]) {
    tail.CutBackToChainedHeaders(window, pages, base, lastSerial);
    return tail;
  }
  const uint8_t* page = window.data() + cut;
  const uint32_t serial = base::LoadLittleEndian32(page + 14);
  const size_t segments = page[26];
  const size_t bodyPresent = window.size() - cut - kHeaderBytes - segments;
  // The segments up to the last packet that ends before the cut.
  size_t keptSegments = 0;
  size_t keptBody = 0;
  for (size_t i = 0, body = 0; i < segments; ++i) {
    body += page[kHeaderBytes + i];
    if (body > bodyPresent) break;
    if (page[kHeaderBytes + i] < 255) {
      keptSegments = i + 1;
      keptBody = body;
    }
  }
  if (keptSegments == 0) {
    tail.CutBackToChainedHeaders(window, pages, base, serial);
    return tail;
  }
  tail.page.assign(page, page + kHeaderBytes + keptSegments);
  tail.page[5] |= kEndOfStream;
  tail.page[26] = static_cast<uint8_t>(keptSegments);
  tail.page.insert(tail.page.end(), page + kHeaderBytes + segments,
                   page + kHeaderBytes + segments + keptBody);

  // The packets: those the whole pages of the stream end before the cut,
  // the last of them kept with the position of its page, then those of the
  // rebuilt page.
  ogg_stream_state stream;
  ogg_stream_init(&stream, static_cast<int>(serial));
  ogg_packet packet;
  for (const size_t at : pages) {
    ogg_page og = PageOf(window, at);
    if (ogg_stream_pagein(&stream, &og) != 0) continue;
    for (int got; (got = ogg_stream_packetout(&stream, &packet)) != 0;) {
      if (got < 0) {
        tail.mPacketBefore.clear();
        continue;
      }
      tail.mPacketBefore.assign(packet.packet, packet.packet + packet.bytes);
    }
    if (ogg_page_granulepos(&og) != -1) tail.mGranuleBefore = ogg_page_granulepos(&og);
  }
  ogg_page rebuilt = PageOf(tail.page, 0);
  if (ogg_stream_pagein(&stream, &rebuilt) == 0) {
    for (int got; (got = ogg_stream_packetout(&stream, &packet)) != 0;)
      if (got > 0) tail.mPackets.emplace_back(packet.packet, packet.packet + packet.bytes);
  }
  ogg_stream_clear(&stream);
  tail.CutBackToChainedHeaders(window, pages, base, serial);
  return tail;
}

bool OggCutTail::CutBackToChainedHeaders(std::span<const uint8_t> window,
                                         const std::vector<size_t>& pages, uint64_t base,
                                         uint32_t serial) {
  // The stream's pages from its first page (the last of that serial to
  // begin a stream), whose headers are its first packets.
  size_t first = pages.size();
  for (size_t i = pages.size(); i-- > 0;) {
    const uint8_t* page = window.data() + pages[i];
    if ((page[5] & kBeginningOfStream) != 0 && base::LoadLittleEndian32(page + 14) == serial) {
      first = i;
      break;
    }
  }
  // A stream that begins before the window, or the file's first stream
  // (whose headers cut short leave no sound at all), is left as it is.
  if (first == pages.size() || base + pages[first] == 0) return false;
  ogg_stream_state stream;
  ogg_stream_init(&stream, static_cast<int>(serial));
  ogg_packet packet;
  size_t packets = 0;
  for (size_t i = first; i < pages.size() && packets < kVorbisHeaderPackets; ++i) {
    ogg_page og = PageOf(window, pages[i]);
    if (ogg_stream_pagein(&stream, &og) != 0) continue;
    while (packets < kVorbisHeaderPackets && ogg_stream_packetout(&stream, &packet) > 0) ++packets;
  }
  ogg_stream_clear(&stream);
  if (packets + (page.empty() ? 0 : mPackets.size()) >= kVorbisHeaderPackets) return false;
  kind = Kind::kCutInChainedHeaders;
  wholeBytes = base + pages[first];
  page.clear();
  mPackets.clear();
  return true;
}

bool OggCutTail::Finish(const vorbis_info& info) {
  if (page.empty() || mPackets.empty() || mGranuleBefore < 0) {
    page.clear();
    return false;
  }
  auto* vi = const_cast<vorbis_info*>(&info);
  const auto blockSize = [vi](std::vector<uint8_t>& bytes) {
    ogg_packet packet{};
    packet.packet = bytes.data();
    packet.bytes = static_cast<long>(bytes.size());
    const long size = vorbis_packet_blocksize(vi, &packet);
    return size > 0 ? size : 0;
  };
  // Each sound packet gives the samples where its block overlaps the one
  // before: a quarter of each block; the first of a stream gives none.
  long before = mPacketBefore.empty() ? 0 : blockSize(mPacketBefore);
  int64_t samples = 0;
  for (std::vector<uint8_t>& packet : mPackets) {
    const long size = blockSize(packet);
    if (size == 0) continue;
    if (before > 0) samples += before / 4 + size / 4;
    before = size;
  }
  // A position past the 64-bit range (the page before claims one near its
  // end) is no position: the page is dropped, and the stream is what its
  // whole pages say.
  if (samples > INT64_MAX - mGranuleBefore) {
    page.clear();
    return false;
  }
  const int64_t granule = mGranuleBefore + samples;
  base::StoreUnsigned({page.data() + 6, 8}, static_cast<uint64_t>(granule),
                      base::ByteOrder::kLittleEndian);
  ogg_page og = PageOf(page, 0);
  std::memset(page.data() + 22, 0, 4);
  ogg_page_checksum_set(&og);
  return true;
}
