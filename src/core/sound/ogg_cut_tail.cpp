#include "core/sound/ogg_cut_tail.h"

#include <algorithm>
#include <cstring>

#include "base/bytes/byte_order.h"
#include "core/sound/ogg_pages.h"

namespace {

// Pages whose checksum is wrong that the look is ready to weigh: each costs
// a pass over up to 64 KiB, and a file of such pages is no cut file.
constexpr int kMaxFalsePages = 64;

}  // namespace

std::optional<OggCutTail> OggCutTail::Find(std::span<const uint8_t> window, uint64_t fileBytes) {
  const uint64_t base = fileBytes - window.size();
  // The whole pages of the window, in order. The window may begin inside
  // a page: the look starts at the first page that is whole.
  std::vector<size_t> pages;
  size_t wholeEnd = 0;
  int falsePages = 0;
  for (size_t at = NextOggCapture(window, 0); at < window.size();) {
    const OggPageCheck check = CheckOggPage(window, at);
    if (check.kind == OggPageKind::kWhole) {
      pages.push_back(at);
      at += check.length;
      wholeEnd = at;
      continue;
    }
    if (check.kind == OggPageKind::kFalse && ++falsePages > kMaxFalsePages) return std::nullopt;
    at = NextOggCapture(window, at + 1);
  }
  OggCutTail tail;
  tail.wholeBytes = base + wholeEnd;
  tail.fileBytes = fileBytes;
  const size_t cut = wholeEnd;
  const OggPageCheck atCut = CheckOggPage(window, cut);
  const bool cutInPage = atCut.kind == OggPageKind::kPastEnd;
  if (pages.empty()) {
    // Only a file whose first page is cut is known to be cut here; a
    // window without a whole page is left to the decoder to judge.
    if (base != 0 || !cutInPage) return std::nullopt;
    return tail;
  }
  const uint8_t* last = window.data() + pages.back();
  const uint32_t lastSerial = OggPageSerial(last);
  if (!cutInPage) {
    // Bytes after the page that ends the stream are no part of it.
    if (wholeEnd == window.size() || (last[5] & kOggEndOfStream) != 0) {
      if (tail.CutBackToChainedHeaders(window, pages, base, lastSerial)) return tail;
      // A last page without a position leaves the stream's end unknown (the
      // decoder takes the sound for as long as the page before says, or
      // for nothing): it is rebuilt with the position its packets count.
      if (base::LoadLittleEndian64(last + 6) != UINT64_MAX) return std::nullopt;
      tail.kind = Kind::kNoEndPosition;
      tail.wholeBytes = base + pages.back();
      const size_t length = CheckOggPage(window, pages.back()).length;
      pages.pop_back();
      tail.RebuildFrom(window, pages, last, length);
      return tail;
    }
    tail.kind = Kind::kDamagedEnd;
    tail.CutBackToChainedHeaders(window, pages, base, lastSerial);
    return tail;
  }

  // A cut inside "OggS" or the page's header leaves nothing to rebuild.
  if (window.size() - cut < kOggPageHeaderBytes ||
      window.size() - cut < kOggPageHeaderBytes + window[cut + 26]) {
    tail.CutBackToChainedHeaders(window, pages, base, lastSerial);
    return tail;
  }
  const uint8_t* page = window.data() + cut;
  tail.RebuildFrom(window, pages, page, window.size() - cut);
  tail.CutBackToChainedHeaders(window, pages, base, OggPageSerial(page));
  return tail;
}

void OggCutTail::RebuildFrom(std::span<const uint8_t> window, const std::vector<size_t>& pages,
                             const uint8_t* page, size_t presentBytes) {
  const uint32_t serial = OggPageSerial(page);
  const size_t segments = page[26];
  const size_t bodyPresent = presentBytes - kOggPageHeaderBytes - segments;
  // The segments up to the last packet that ends in the bytes present.
  size_t keptSegments = 0;
  size_t keptBody = 0;
  for (size_t i = 0, body = 0; i < segments; ++i) {
    body += page[kOggPageHeaderBytes + i];
    if (body > bodyPresent) break;
    if (page[kOggPageHeaderBytes + i] < 255) {
      keptSegments = i + 1;
      keptBody = body;
    }
  }
  if (keptSegments == 0) return;
  this->page.assign(page, page + kOggPageHeaderBytes + keptSegments);
  this->page[5] |= kOggEndOfStream;
  this->page[26] = static_cast<uint8_t>(keptSegments);
  this->page.insert(this->page.end(), page + kOggPageHeaderBytes + segments,
                    page + kOggPageHeaderBytes + segments + keptBody);

  // The packets that end after the last whole page of the stream with a
  // position (and the one that ended before them, with that position),
  // then those of the rebuilt page.
  ogg_stream_state stream;
  ogg_stream_init(&stream, static_cast<int>(serial));
  ogg_packet packet;
  for (const size_t at : pages) {
    ogg_page og = OggPageOf(window, at);
    if (ogg_stream_pagein(&stream, &og) != 0) continue;
    for (int got; (got = ogg_stream_packetout(&stream, &packet)) != 0;) {
      if (got < 0) {
        // A hole: what lies before it counts for nothing until a page
        // gives a position again.
        mPackets.clear();
        mPacketBefore.clear();
        mGranuleBefore = -1;
        continue;
      }
      mPackets.emplace_back(packet.packet, packet.packet + packet.bytes);
    }
    if (ogg_page_granulepos(&og) != -1 && !mPackets.empty()) {
      mGranuleBefore = ogg_page_granulepos(&og);
      mPacketBefore = std::move(mPackets.back());
      mPackets.clear();
    }
  }
  ogg_page rebuilt = OggPageOf(this->page, 0);
  if (ogg_stream_pagein(&stream, &rebuilt) == 0) {
    for (int got; (got = ogg_stream_packetout(&stream, &packet)) != 0;) {
      if (got <= 0) continue;
      mPackets.emplace_back(packet.packet, packet.packet + packet.bytes);
      ++mRebuiltPackets;
    }
  }
  ogg_stream_clear(&stream);
}

bool OggCutTail::CutBackToChainedHeaders(std::span<const uint8_t> window,
                                         const std::vector<size_t>& pages, uint64_t base,
                                         uint32_t serial) {
  // The stream's pages from its first page (the last of that serial to
  // begin a stream), whose headers are its first packets.
  size_t first = pages.size();
  for (size_t i = pages.size(); i-- > 0;) {
    const uint8_t* page = window.data() + pages[i];
    if ((page[5] & kOggBeginningOfStream) != 0 && OggPageSerial(page) == serial) {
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
    ogg_page og = OggPageOf(window, pages[i]);
    if (ogg_stream_pagein(&stream, &og) != 0) continue;
    while (packets < kVorbisHeaderPackets && ogg_stream_packetout(&stream, &packet) > 0) ++packets;
  }
  ogg_stream_clear(&stream);
  if (packets + (page.empty() ? 0 : mRebuiltPackets) >= kVorbisHeaderPackets) return false;
  kind = Kind::kCutInChainedHeaders;
  wholeBytes = base + pages[first];
  page.clear();
  mPackets.clear();
  mRebuiltPackets = 0;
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
  ogg_page og = OggPageOf(page, 0);
  std::memset(page.data() + 22, 0, 4);
  ogg_page_checksum_set(&og);
  return true;
}
