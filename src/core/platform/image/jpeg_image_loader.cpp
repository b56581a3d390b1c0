#include "core/platform/image/jpeg_image_loader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

#include "core/platform/image/engine_file.h"
#include "core/platform/image/jpeg_engine_source.h"
#include "core/platform/log/log.h"

#ifndef JCS_EXTENSIONS
#error "the JPEG decoder needs libjpeg-turbo's extended colour spaces (JCS_EXT_BGRA)"
#endif

// libjpeg reports a fatal error through error_exit, which must not return.
// Ours jumps back to the guard of the running step (RunJpegStep). Every
// libjpeg call that can fail runs inside such a step: a plain function whose
// locals are all trivially destructible, so the jump never skips a
// destructor. The pixel buffer and the file are owned by the code around the
// steps.

namespace {

// What libjpeg's memory manager may hand out for one image: the working
// buffers of any image (rows, tables, upsampling) fit in the margin; a file
// decoded from several scans (progressive, or multi-scan baseline) also keeps
// every coefficient block of the image, whose size follows from its header.
// Coefficient storage above the ceiling is refused, whatever the file says.
constexpr std::uint64_t kJpegWorkingMemory = 16u << 20;
constexpr std::uint64_t kJpegCoefficientCeiling = 256u << 20;

struct JpegErrorTrap {
  jpeg_error_mgr manager;  // first: libjpeg sees only this part
  std::jmp_buf resume;
  char message[JMSG_LENGTH_MAX];
  // The first warning, said once the image has decoded (a failure says
  // why instead).
  char warning[JMSG_LENGTH_MAX];
  int warningCode;
  const char* path;
};

struct JpegSession {
  jpeg_decompress_struct decompressor;
  JpegErrorTrap errors;
  bool created = false;
  TFile* file = nullptr;
  std::uint8_t* pixels = nullptr;
  std::size_t rowBytes = 0;
  bool multipleScans = false;  // the decoder keeps the whole image's coefficients
};

[[noreturn]] void JpegErrorExit(j_common_ptr common) {
  auto* trap = reinterpret_cast<JpegErrorTrap*>(common->err);
  (*common->err->format_message)(common, trap->message);
  std::longjmp(trap->resume, 1);
}

void JpegOutputMessage(j_common_ptr common) {
  auto* trap = reinterpret_cast<JpegErrorTrap*>(common->err);
  // A warning: the image may still decode (a file cut inside its data ends
  // with a made-up end marker). The first is kept for the log.
  if (trap->warning[0] == '\0') {
    (*common->err->format_message)(common, trap->warning);
    trap->warningCode = common->err->msg_code;
  }
}

bool RunJpegStep(JpegSession& session, void (*step)(JpegSession&)) {
  if (setjmp(session.errors.resume) != 0) {
    return false;
  }
  step(session);
  return true;
}

void StepReadHeader(JpegSession& s) {
  jpeg_create_decompress(&s.decompressor);
  s.created = true;
  s.decompressor.mem->max_memory_to_use = static_cast<long>(kJpegWorkingMemory);
  JpegSetEngineSource(&s.decompressor, s.file);
  jpeg_read_header(&s.decompressor, TRUE);
  s.decompressor.out_color_space = JCS_EXT_BGRA;
  jpeg_calc_output_dimensions(&s.decompressor);
  s.multipleScans = jpeg_has_multiple_scans(&s.decompressor) != 0;
}

void StepDecompress(JpegSession& s) {
  jpeg_start_decompress(&s.decompressor);
  if (s.decompressor.output_components != 4) {
    ERREXIT(&s.decompressor, JERR_CONVERSION_NOTIMPL);
  }
  while (s.decompressor.output_scanline < s.decompressor.output_height) {
    JSAMPROW row = s.pixels + static_cast<std::size_t>(s.decompressor.output_scanline) * s.rowBytes;
    jpeg_read_scanlines(&s.decompressor, &row, 1);
  }
  jpeg_finish_decompress(&s.decompressor);
}

// Pixels of one MCU, the unit a Huffman-coded scan spends at least one bit
// on.
std::uint64_t McuPixels(const jpeg_decompress_struct& d) {
  return std::uint64_t{8u * static_cast<unsigned>(d.max_h_samp_factor)} *
         (8u * static_cast<unsigned>(d.max_v_samp_factor));
}

// Every block of a Huffman-coded scan takes at least one bit, so a file
// needs at least one bit per MCU of the image to describe it.
std::uint64_t MinimumJpegBytes(const jpeg_decompress_struct& d) {
  const std::uint64_t mcuWidth = 8u * static_cast<unsigned>(d.max_h_samp_factor);
  const std::uint64_t mcuHeight = 8u * static_cast<unsigned>(d.max_v_samp_factor);
  const std::uint64_t mcus =
      ((d.image_width + mcuWidth - 1) / mcuWidth) * ((d.image_height + mcuHeight - 1) / mcuHeight);
  return mcus / 8;
}

// Bytes of coefficient blocks libjpeg keeps for the whole image when it
// decodes from several scans (0 for a single-scan file, decoded row by row).
// Each component's block rows and columns are rounded up to its sampling
// factors, as the decoder allocates them.
std::uint64_t WholeImageCoefficientBytes(const JpegSession& s) {
  if (!s.multipleScans) {
    return 0;
  }
  const jpeg_decompress_struct& d = s.decompressor;
  std::uint64_t bytes = 0;
  for (int c = 0; c < d.num_components; ++c) {
    const jpeg_component_info& component = d.comp_info[c];
    const std::uint64_t h = static_cast<unsigned>(component.h_samp_factor);
    const std::uint64_t v = static_cast<unsigned>(component.v_samp_factor);
    const std::uint64_t columns = (component.width_in_blocks + h - 1) / h * h;
    const std::uint64_t rows = (component.height_in_blocks + v - 1) / v * v;
    bytes += columns * rows * sizeof(JBLOCK);
  }
  return bytes;
}

class JpegLoader {
 public:
  JpegLoader(const TString& path, TDecodedImage& image, const TImageSizeCheck& acceptSize,
             std::uint32_t largestSide)
      : mPath(path), mImage(image), mAcceptSize(acceptSize), mLargestSide(largestSide) {
    mSession.decompressor.err = jpeg_std_error(&mSession.errors.manager);
    mSession.errors.manager.error_exit = JpegErrorExit;
    mSession.errors.manager.output_message = JpegOutputMessage;
    mSession.errors.path = mPath.CStr();
  }
  ~JpegLoader() {
    if (mSession.created) {
      jpeg_destroy_decompress(&mSession.decompressor);
    }
  }

  bool Load() {
    mImage.Reset();
    FileHandle file(FileOpen(mPath.CStr(), kFileReadBinary));
    if (!file) {
      return Fail("the file cannot be opened");
    }
    mSession.file = file.get();
    if (!RunJpegStep(mSession, StepReadHeader)) {
      return Fail(mSession.errors.message);
    }
    const jpeg_decompress_struct& d = mSession.decompressor;
    if (!IsDecodableSize(d.output_width, d.output_height)) {
      ReportImageTooLarge(mPath.CStr(), d.output_width, d.output_height);
      mImage.Reset();
      return false;
    }
    TDecodedImage header;
    header.width = static_cast<int>(d.output_width);
    header.height = static_cast<int>(d.output_height);
    header.edge = SquareEdge(header.width, header.height);
    header.HoldImageRows();
    header.channels = 4;
    if (mAcceptSize && !mAcceptSize(header)) {
      ReportImageRefused(mPath.CStr(), header.width, header.height, mLargestSide);
      mImage.Reset();
      return false;
    }
    const auto fileBytes = static_cast<std::uint64_t>(std::max(file->GetSize(), 0));
    if (MinimumJpegBytes(d) > fileBytes) {
      return Fail("image larger than its data");
    }
    // The texture made of the image is the square: a file must be able to
    // describe an image as large as a large square. Only the image's rows,
    // each written whole by the decoder, are allocated.
    if (!MayAllocateSquare(header, fileBytes * 8 * McuPixels(d))) {
      return Fail(SquareTooLargeReason(header));
    }
    const std::uint64_t coefficients = WholeImageCoefficientBytes(mSession);
    if (coefficients > kJpegCoefficientCeiling) {
      return Fail("image needs too much memory");
    }
    mSession.decompressor.mem->max_memory_to_use = static_cast<long>(kJpegWorkingMemory + coefficients);
    TDecodedImage decoded = std::move(header);
    decoded.pixels = AllocatePixels(decoded.ByteCount(), false);
    if (decoded.pixels == nullptr) {
      return Fail("out of memory");
    }
    mSession.pixels = decoded.pixels.get();
    mSession.rowBytes = decoded.RowBytes();
    if (!RunJpegStep(mSession, StepDecompress)) {
      return Fail(mSession.errors.message);
    }
    // A file cut short decodes what it has and is named, as a cut PNG is;
    // so is other damage the decoder got past (the picture may show it).
    // Either once for the file.
    if (mSession.errors.warningCode == JWRN_JPEG_EOF) {
      ReportImageFault(mPath.CStr(), TString("the JPEG file ends before its image does (") +
                                         mSession.errors.warning + ")");
    } else if (mSession.errors.warning[0] != '\0') {
      ReportImageFault(mPath.CStr(), TString("the JPEG image is damaged and decoded past the "
                                             "damage: ") +
                                         mSession.errors.warning);
    }
    mImage = std::move(decoded);
    return true;
  }

 private:
  bool Fail(const TString& reason) {
    ReportImageFault(mPath.CStr(), "the JPEG image cannot be read: " + reason);
    mImage.Reset();
    return false;
  }

  TString mPath;
  TDecodedImage& mImage;
  const TImageSizeCheck& mAcceptSize;
  std::uint32_t mLargestSide;
  JpegSession mSession{};
};

}  // namespace

bool LoadJpegImage(const TString& path, TDecodedImage& image, const TImageSizeCheck& acceptSize,
                   std::uint32_t largestSide) {
  JpegLoader loader(path, image, acceptSize, largestSide);
  return loader.Load();
}
