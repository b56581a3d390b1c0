/*
 * Feeds libjpeg from an engine file through a source manager whose callbacks reach their state by
 * casting the decompressor's src pointer. Setting the source leaves the buffer empty, so libjpeg's
 * first demand for data runs the fill callback; skipping past the buffered bytes refills through
 * that callback too. Reading starts at the file's current position, and the file stays open.
 */
#include "core/platform/image/jpeg_engine_source.h"

#include <jerror.h>

#include "core/platform/image/engine_file.h"

namespace {

constexpr int kJpegSourceBufferBytes = 4096;

struct JpegEngineSource {
  jpeg_source_mgr manager;  // first: libjpeg sees only this part
  TFile* file;
  JOCTET* buffer;
  // Still TRUE when a read yields nothing means the file gave no data at all, which is fatal.
  boolean startOfFile;
};

JpegEngineSource* SourceOf(j_decompress_ptr decompressor) {
  return reinterpret_cast<JpegEngineSource*>(decompressor->src);
}

void JpegInitSource(j_decompress_ptr decompressor) { SourceOf(decompressor)->startOfFile = TRUE; }

boolean JpegFillInputBuffer(j_decompress_ptr decompressor) {
  JpegEngineSource* source = SourceOf(decompressor);
  int count = FileRead(source->file, source->buffer, kJpegSourceBufferBytes);
  if (count <= 0) {
    if (source->startOfFile) {
      ERREXIT(decompressor, JERR_INPUT_EMPTY);
    }
    WARNMS(decompressor, JWRN_JPEG_EOF);
    // Supplied anew on each read past the end, so the skip loop still finishes.
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    count = 2;
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = static_cast<size_t>(count);
  source->startOfFile = FALSE;
  return TRUE;
}

void JpegSkipInputData(j_decompress_ptr decompressor, long count) {
  if (count <= 0) {
    return;
  }
  JpegEngineSource* source = SourceOf(decompressor);
  auto remaining = static_cast<size_t>(count);
  // Skipping 5000 with 100 buffered drops 100, then a full 4096, and stops 804 bytes into the next
  // piece.
  while (remaining > source->manager.bytes_in_buffer) {
    remaining -= source->manager.bytes_in_buffer;
    JpegFillInputBuffer(decompressor);
  }
  source->manager.next_input_byte += remaining;
  source->manager.bytes_in_buffer -= remaining;
}

void JpegTermSource(j_decompress_ptr) {}

}  // namespace

void JpegSetEngineSource(j_decompress_ptr decompressor, TFile* file) {
  // A src already set must come from an earlier call here, or the cast misreads it.
  if (decompressor->src == nullptr) {
    auto* source = static_cast<JpegEngineSource*>((*decompressor->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, sizeof(JpegEngineSource)));
    source->buffer = static_cast<JOCTET*>((*decompressor->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, kJpegSourceBufferBytes));
    decompressor->src = &source->manager;
  }
  JpegEngineSource* source = SourceOf(decompressor);
  source->manager.init_source = JpegInitSource;
  source->manager.fill_input_buffer = JpegFillInputBuffer;
  source->manager.skip_input_data = JpegSkipInputData;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = JpegTermSource;
  source->manager.bytes_in_buffer = 0;
  source->manager.next_input_byte = nullptr;
  source->file = file;
}
