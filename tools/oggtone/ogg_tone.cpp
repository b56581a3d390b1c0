/*
 * Synthesises a sine tone and encodes it as Ogg Vorbis in memory. Samples enter the Vorbis encoder
 * in chunks and come out as blocks, then packets; the Ogg stream gathers packets into pages, whose
 * bytes are appended to the result. The header packets must go in before any audio, and a write of
 * zero samples closes the input.
 */
#include "ogg_tone.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <numbers>

namespace {

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeOggTone(const OggTone& tone) {
  std::vector<uint8_t> out;
  vorbis_info info;
  vorbis_info_init(&info);
  // This is the only early return, and it leaves the result empty, which tells the caller that the
  // format was refused.
  if (vorbis_encode_init_vbr(&info, static_cast<long>(tone.channels), static_cast<long>(tone.rate), 0.2f) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);

  ogg_packet header;
  ogg_packet commentHeader;
  ogg_packet codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  ogg_page page;
  // Flushing forces the headers out even when a page is not full, so that audio starts on a fresh
  // page, as Vorbis in Ogg requires.
  while (ogg_stream_flush(&stream, &page) != 0) {
    AppendPage(out, page);
  }

  // Counted per channel: 0.5 seconds at 44100 give 22050, which is 21 chunks of 1024 and a last
  // one of 546.
  const auto total = static_cast<long>(std::llround(tone.seconds * tone.rate));
  constexpr long kChunk = 1024;
  long done = 0;
  bool ended = false;
  while (!ended) {
    const long n = std::min(kChunk, total - done);
    if (n > 0) {
      float** buffers = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (long i = 0; i < n; ++i) {
        // Time comes from the absolute sample index, so the wave runs on without a jump between
        // chunks.
        const double t = static_cast<double>(done + i) / tone.rate;
        for (uint32_t c = 0; c < tone.channels; ++c) {
          // Each channel a little higher, so channels can be told apart.
          buffers[c][i] = static_cast<float>(tone.amplitude * std::sin(2 * std::numbers::pi * tone.hz * (c + 1) * t));
        }
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    } else {
      // Zero samples tell the encoder that the input is over, so it releases what it still holds
      // and marks the last packet.
      vorbis_analysis_wrote(&dsp, 0);
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(out, page);
          ended = ended || ogg_page_eos(&page) != 0;
        }
      }
    }
    // If the closing page has not come out by itself, the remaining packets are forced out. The
    // loop then ends whether or not an end mark was seen.
    if (n <= 0 && !ended) {
      while (ogg_stream_flush(&stream, &page) != 0) {
        AppendPage(out, page);
        ended = ended || ogg_page_eos(&page) != 0;
      }
      ended = true;
    }
  }

  // Torn down in reverse order of setup, because the block refers to dsp and dsp refers to info.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}
