#include "core/platform/image/png_file_reader.h"

#include <png.h>

#include <climits>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/bytes/byte_order.h"
#include "core/platform/image/engine_file.h"
#include "core/platform/log/log.h"

// libpng reports errors by calling an error function that must not return.
// Ours jumps back to the guard of the step that was running (RunPngStep).
// Every libpng call that can fail runs inside such a step: a plain function
// whose locals are all trivially destructible, so the jump never skips a
// destructor. Buffers, files and messages are owned by the C++ code around
// the steps and handed in through the session.

namespace {

// Deflate never expands data by more than this factor, so a file of n bytes
// cannot hold more than this many times n bytes of image rows.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// libpng's own blocks that do not grow with the file (its state, two rows of
// the widest image, the inflate window, gamma and palette tables) stay well
// within this.
constexpr std::uint64_t kPngWorkingMemory = 1u << 20;

struct PngReadSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  TFile* file = nullptr;
  const char* path = nullptr;
  // The largest block libpng may have (see PngAllocate).
  std::uint64_t allocationLimit = 0;
  bool allocationRefused = false;
  // The file ended before libpng had what it asked for.
  bool cutShort = false;
  std::jmp_buf resume;
  char message[200] = {};

  // Header, filled by StepReadInfo.
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;

  // Requests and results of the later steps.
  bool keepPalette = false;
  const std::uint8_t* replacementRgb = nullptr;  // red, green, blue per entry
  int replacementCount = 0;
  std::uint8_t* paletteOut = nullptr;  // 256 x 4 bytes when asked for
  bool transparencyBelowOpaque = false;
  int outputChannels = 0;
  bool outputHasAlpha = false;
  std::size_t outputRowBytes = 0;
  png_bytepp rows = nullptr;
};

[[noreturn]] void PngErrorHandler(png_structp png, png_const_charp message) {
  auto* session = static_cast<PngReadSession*>(png_get_error_ptr(png));
  std::snprintf(session->message, sizeof session->message, "%s", message);
  std::longjmp(session->resume, 1);
}

// Warnings (unknown chunks, benign damage libpng repairs) are not failures.
void PngWarningHandler(png_structp, png_const_charp) {}

// Reads exactly `length` bytes from the engine file; anything less is the
// libpng error "Read Error".
void PngReadCallback(png_structp png, png_bytep data, png_size_t length) {
  auto* session = static_cast<PngReadSession*>(png_get_io_ptr(png));
  if (length > static_cast<png_size_t>(INT_MAX) ||
      FileRead(session->file, data, static_cast<int>(length)) != static_cast<int>(length)) {
    session->cutShort = true;
    png_error(png, "Read Error");
  }
}

// libpng allocates a chunk's declared length before it reads the chunk, so
// a few bytes declaring gigabytes would have it allocate (and clear) them;
// its own chunk size limit only warns about such chunks. Every block it asks
// for goes through here and is refused when larger than the file could hold
// plus its working memory. A refused chunk is skipped by libpng or fails the
// file; either way nothing of that size is allocated.
png_voidp PngAllocate(png_structp png, png_alloc_size_t bytes) {
  auto* session = static_cast<PngReadSession*>(png_get_mem_ptr(png));
  if (bytes > session->allocationLimit) {
    if (!session->allocationRefused) {
      ReportImageFault(session->path,
                       TString::Format("the PNG file declares a block of %llu bytes, more than it "
                                       "can hold; the block is refused",
                                       static_cast<unsigned long long>(bytes)),
                       ContentErrorOutput::kLogOnly);
    }
    session->allocationRefused = true;
    return nullptr;
  }
  return std::malloc(bytes);
}

void PngFree(png_structp, png_voidp block) { std::free(block); }

bool RunPngStep(PngReadSession& session, void (*step)(PngReadSession&)) {
  if (setjmp(session.resume) != 0) {
    return false;
  }
  step(session);
  return true;
}

void StepReadInfo(PngReadSession& s) {
  s.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &s, PngErrorHandler, PngWarningHandler, &s, PngAllocate,
                                   PngFree);
  if (s.png == nullptr) {
    std::snprintf(s.message, sizeof s.message, "Visual PNG: out of memory");
    std::longjmp(s.resume, 1);
  }
  s.info = png_create_info_struct(s.png);
  if (s.info == nullptr) {
    png_error(s.png, "Visual PNG: out of memory");
  }
  png_set_read_fn(s.png, &s, PngReadCallback);
  png_set_sig_bytes(s.png, 8);
  png_set_user_limits(s.png, kMaxImageSide, kMaxImageSide);
#ifdef ENGINE_FUZZING
  // Mutated files almost never keep valid chunk checksums; the fuzz build
  // ignores them so that mutations reach the chunk readers and the decoder.
  png_set_crc_action(s.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#endif
  png_read_info(s.png, s.info);
  int interlace = 0;
  png_get_IHDR(s.png, s.info, &s.width, &s.height, &s.bitDepth, &s.colorType, &interlace, nullptr, nullptr);
}

void StepReplacePalette(PngReadSession& s) {
  png_colorp filePalette = nullptr;
  int count = 0;
  if (!png_get_PLTE(s.png, s.info, &filePalette, &count)) {
    return;
  }
  png_color palette[PNG_MAX_PALETTE_LENGTH];
  std::memcpy(palette, filePalette, sizeof(png_color) * static_cast<std::size_t>(count));
  for (int i = 0; i < s.replacementCount && i < count; ++i) {
    palette[i].red = s.replacementRgb[3 * i];
    palette[i].green = s.replacementRgb[3 * i + 1];
    palette[i].blue = s.replacementRgb[3 * i + 2];
  }
  png_set_PLTE(s.png, s.info, palette, count);
}

void StepReadPalette(PngReadSession& s) {
  png_colorp filePalette = nullptr;
  int count = 0;
  png_get_PLTE(s.png, s.info, &filePalette, &count);
  png_bytep alpha = nullptr;
  int alphaCount = 0;
  if (png_get_tRNS(s.png, s.info, &alpha, &alphaCount, nullptr) == 0) {
    alphaCount = 0;
  }
  for (int i = 0; i < alphaCount; ++i) {
    if (alpha[i] != 255) {
      s.transparencyBelowOpaque = true;
    }
  }
  if (s.paletteOut == nullptr) {
    return;
  }
  std::memset(s.paletteOut, 0, 256 * 4);
  for (int i = 0; i < 256; ++i) {
    std::uint8_t* entry = s.paletteOut + 4 * i;
    if (i < count) {
      entry[0] = filePalette[i].blue;
      entry[1] = filePalette[i].green;
      entry[2] = filePalette[i].red;
    }
    entry[3] = i < alphaCount ? alpha[i] : 255;
  }
}

void StepSetTransforms(PngReadSession& s) {
  const bool paletted = s.colorType == PNG_COLOR_TYPE_PALETTE;
  const bool indices = paletted && s.keepPalette;
  const bool hasTransparency = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;

  if (s.bitDepth == 16) {
    png_set_strip_16(s.png);
  }
  if (paletted && !indices) {
    png_set_palette_to_rgb(s.png);
  }
  if (s.bitDepth < 8) {
    if (indices) {
      png_set_packing(s.png);
    } else if (!paletted) {
      png_set_expand_gray_1_2_4_to_8(s.png);
    }
  }
  if (hasTransparency && !indices) {
    png_set_tRNS_to_alpha(s.png);
  }
  if (s.colorType == PNG_COLOR_TYPE_GRAY || s.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(s.png);
  }
  if (!indices) {
    png_set_bgr(s.png);
    if ((s.colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency) {
      png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    }
  }
  double fileGamma = 0;
  if (png_get_gAMA(s.png, s.info, &fileGamma) != 0 && fileGamma > 0) {
    png_set_gamma(s.png, 2.2, fileGamma);
  }
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);

  s.outputChannels = png_get_channels(s.png, s.info);
  s.outputRowBytes = png_get_rowbytes(s.png, s.info);
  if (indices) {
    s.outputHasAlpha = s.paletteOut != nullptr && s.transparencyBelowOpaque;
  } else {
    s.outputHasAlpha = (png_get_color_type(s.png, s.info) & PNG_COLOR_MASK_ALPHA) != 0;
  }
}

void StepReadImage(PngReadSession& s) {
  png_read_image(s.png, s.rows);
  png_read_end(s.png, nullptr);
}

// Bits per pixel of the file's image rows.
std::uint64_t FileBitsPerPixel(const PngReadSession& s) {
  int channels = 1;
  switch (s.colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: break;
  }
  return static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(std::max(s.bitDepth, 1));
}

// The least number of bytes of image rows that a file with this header must
// inflate to (pixels only; filter bytes and interlacing add to it).
std::uint64_t MinimumImageBytes(const PngReadSession& s) {
  const std::uint64_t bits = std::uint64_t{s.width} * s.height * FileBitsPerPixel(s);
  return (bits + 7) / 8;
}

// The most pixels that a file of `fileBytes` bytes can describe with this
// header: its data inflated as far as deflate goes.
std::uint64_t DescribablePixels(const PngReadSession& s, std::uint64_t fileBytes) {
  return fileBytes * kMaxInflateRatio * 8 / FileBitsPerPixel(s);
}

// Colours of a RIFF palette file ("RIFF", size, form and chunk name, chunk
// size C, version and count, then red, green, blue, flags per entry): the
// first (C - 8) / 4 entries, as many as the file holds. Empty when the file
// cannot be opened or does not start with "RIFF".
std::vector<std::uint8_t> ReadRiffPaletteColours(const TString& name) {
  std::vector<std::uint8_t> colours;
  FileHandle file(FileOpen(name.CStr(), kFileReadBinary));
  if (!file) {
    return colours;
  }
  std::uint8_t header[24];
  if (FileRead(file.get(), header, 24) != 24 || std::memcmp(header, "RIFF", 4) != 0) {
    return colours;
  }
  const std::int32_t chunkSize = static_cast<std::int32_t>(base::LoadLittleEndian32(header + 16));
  const std::int32_t entries = (chunkSize - 8) / 4;
  for (std::int32_t i = 0; i < entries && i < PNG_MAX_PALETTE_LENGTH; ++i) {
    std::uint8_t entry[4];
    if (FileRead(file.get(), entry, 4) != 4) {
      break;
    }
    colours.insert(colours.end(), entry, entry + 3);
  }
  return colours;
}

class PngReader {
 public:
  PngReader(const TString& path, TDecodedImage& image, const TPngRowTargetChooser* chooseTarget = nullptr)
      : mPath(path), mImage(image), mChooseTarget(chooseTarget) {}
  ~PngReader() {
    if (mSession.png != nullptr) {
      png_destroy_read_struct(&mSession.png, mSession.info != nullptr ? &mSession.info : nullptr, nullptr);
    }
  }

  bool Read(const TString& paletteFile, std::vector<std::uint8_t>* palette, bool keepPalette) {
    mImage.Reset();
    if (palette != nullptr) {
      palette->clear();
    }
    FileHandle file(FileOpen(mPath.CStr(), kFileReadBinary));
    if (!file) {
      return Fail("the file cannot be opened");
    }
    png_byte signature[8];
    if (FileRead(file.get(), signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
      return Fail("not a PNG file");
    }
    mSession.file = file.get();
    mSession.path = mPath.CStr();
    const std::uint64_t fileBytes = static_cast<std::uint64_t>(std::max(file->GetSize(), 0));
    mSession.allocationLimit = fileBytes + kPngWorkingMemory;
    mSession.keepPalette = keepPalette;
    if (!RunPngStep(mSession, StepReadInfo)) {
      return Fail(mSession.message);
    }
    if (!IsDecodableSize(mSession.width, mSession.height)) {
      ReportImageTooLarge(mPath.CStr(), mSession.width, mSession.height);
      mImage.Reset();
      return false;
    }
    if (MinimumImageBytes(mSession) > fileBytes * kMaxInflateRatio) {
      return Fail("image larger than its data");
    }

    const bool paletted = mSession.colorType == PNG_COLOR_TYPE_PALETTE;
    std::vector<std::uint8_t> replacement;
    if (paletted && paletteFile.Length() > 0) {
      replacement = ReadRiffPaletteColours(paletteFile);
      mSession.replacementRgb = replacement.data();
      mSession.replacementCount = static_cast<int>(replacement.size() / 3);
      if (mSession.replacementCount > 0 && !RunPngStep(mSession, StepReplacePalette)) {
        return Fail(mSession.message);
      }
    }
    std::vector<std::uint8_t> paletteBytes;
    if (paletted) {
      if (palette != nullptr) {
        paletteBytes.resize(256 * 4);
        mSession.paletteOut = paletteBytes.data();
      }
      if (!RunPngStep(mSession, StepReadPalette)) {
        return Fail(mSession.message);
      }
    }
    if (!RunPngStep(mSession, StepSetTransforms)) {
      return Fail(mSession.message);
    }

    const int width = static_cast<int>(mSession.width);
    const int height = static_cast<int>(mSession.height);
    const int channels = mSession.outputChannels == 1 ? 1 : 4;
    if (mSession.outputRowBytes != static_cast<std::size_t>(width) * static_cast<std::size_t>(channels)) {
      return Fail("unexpected row layout");
    }
    TDecodedImage decoded;
    decoded.width = width;
    decoded.height = height;
    decoded.edge = SquareEdge(width, height);
    decoded.HoldImageRows();
    decoded.channels = channels;
    decoded.hasAlpha = mSession.outputHasAlpha;
    TPngRowTarget target;
    if (mChooseTarget != nullptr && channels == 4) {
      target = (*mChooseTarget)(decoded);
      if (target.refuse) {
        ReportImageRefused(mPath.CStr(), width, height, target.largestSide);
        mImage.Reset();
        return false;
      }
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    if (target.rows != nullptr) {
      for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = target.rows + y * target.pitch;
      }
    } else {
      // The texture made of the image is the square: a file must be able to
      // fill a large one.
      if (!MayAllocateSquare(decoded, DescribablePixels(mSession, fileBytes))) {
        return Fail(SquareTooLargeReason(decoded));
      }
      // Only the image's rows are allocated, and libpng writes every byte of
      // them: the padding of the square is nowhere allocated or cleared.
      decoded.pixels = AllocatePixels(decoded.ByteCount(), false);
      if (decoded.pixels == nullptr) {
        return Fail("Visual PNG: out of memory");
      }
      for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = decoded.pixels.get() + y * decoded.RowBytes();
      }
    }
    mSession.rows = rows.data();
    if (!RunPngStep(mSession, StepReadImage)) {
      return Fail(mSession.message);
    }
    mImage = std::move(decoded);
    if (palette != nullptr) {
      *palette = std::move(paletteBytes);
    }
    return true;
  }

 private:
  bool Fail(const TString& reason) {
    // A file cut short says so; libpng's own words for it are "Read Error".
    ReportImageFault(mPath.CStr(), mSession.cutShort
                                       ? "the PNG file ends before its image does (" + reason + ")"
                                       : "the PNG image cannot be read: " + reason);
    mImage.Reset();
    return false;
  }

  TString mPath;
  TDecodedImage& mImage;
  const TPngRowTargetChooser* mChooseTarget;
  PngReadSession mSession;
};

}  // namespace

bool ReadPngFile(const TString& path, TDecodedImage& image, const TString& paletteFile,
                 std::vector<std::uint8_t>* palette, bool keepPalette) {
  PngReader reader(path, image);
  return reader.Read(paletteFile, palette, keepPalette);
}

bool LoadPngImage(const TString& path, TDecodedImage& image) {
  return ReadPngFile(path, image, TString(), nullptr, false);
}

bool LoadPngImageInto(const TString& path, TDecodedImage& image, const TPngRowTargetChooser& chooseTarget) {
  PngReader reader(path, image, &chooseTarget);
  return reader.Read(TString(), nullptr, false);
}
