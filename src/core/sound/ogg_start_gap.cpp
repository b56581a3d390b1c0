#include "core/sound/ogg_start_gap.h"

#include <ogg/ogg.h>

#include "core/sound/ogg_pages.h"

OggStartGap OggStartGap::Find(std::span<const uint8_t> head, bool wholeFile) {
  OggStartGap result;
  const auto needMore = [&] {
    if (!wholeFile) result.verdict = Verdict::kMoreBytes;
    return result;
  };
  // The first stream's first page, at the start; anything else is the
  // decoder's to judge.
  const OggPageCheck first = CheckOggPage(head, 0);
  if (first.kind == OggPageKind::kPastEnd) return needMore();
  if (first.kind != OggPageKind::kWhole || (head[5] & kOggBeginningOfStream) == 0) return result;
  const uint32_t serial = OggPageSerial(head.data());
  uint32_t sequence = OggPageSequence(head.data());
  ogg_stream_state stream;
  ogg_stream_init(&stream, static_cast<int>(serial));
  ogg_packet packet;
  size_t headers = 0;
  const auto countHeaders = [&](size_t at) {
    ogg_page og = OggPageOf(head, at);
    if (ogg_stream_pagein(&stream, &og) != 0) return;
    while (headers < kVorbisHeaderPackets && ogg_stream_packetout(&stream, &packet) > 0) ++headers;
  };
  countHeaders(0);
  result.headersEnd = first.length;
  bool damaged = false;
  size_t at = first.length;
  for (;;) {
    if (at >= head.size()) {
      needMore();
      break;
    }
    const OggPageCheck check = CheckOggPage(head, at);
    if (check.kind == OggPageKind::kPastEnd) {
      needMore();
      break;
    }
    if (check.kind != OggPageKind::kWhole) {
      // Bytes that are no page, or a page the decoder drops.
      damaged = true;
      at = NextOggCapture(head, at + 1);
      continue;
    }
    const uint8_t* page = head.data() + at;
    // Another stream's page, multiplexed with this one.
    if (OggPageSerial(page) != serial) {
      at += check.length;
      continue;
    }
    const bool follows = !damaged && OggPageSequence(page) == sequence + 1;
    if (headers < kVorbisHeaderPackets) {
      // Damaged headers make the decoder refuse the file, with why.
      if (!follows) break;
      sequence = OggPageSequence(page);
      countHeaders(at);
      at += check.length;
      result.headersEnd = at;
      continue;
    }
    if (!follows) result.verdict = Verdict::kGap;
    break;
  }
  ogg_stream_clear(&stream);
  return result;
}
