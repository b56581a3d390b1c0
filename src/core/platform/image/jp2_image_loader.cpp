#include "core/platform/image/jp2_image_loader.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/platform/image/engine_file.h"
#include "core/platform/image/jp2_file_stream.h"
#include "core/platform/image/jp2_stream_size.h"
#include "core/platform/log/log.h"

namespace {

// What decoding an image costs is bounded by the memory it takes, not by
// its grid or its components as such. OpenJPEG keeps every decoded sample
// as a 32-bit integer (a 8192 x 8192 colour image takes 768 MiB), and sets
// up coding parameters for every tile, and for every component of every
// tile, while it reads the header (measured: about 9 KiB and 1 KiB of them;
// 190 MiB for a 1024 x 1024 colour image in 16,384 tiles of 8 x 8). A
// stream whose decoding would take more than the budget is refused unread:
// 8192 x 8192 with four components is taken, a claim of thousands of
// components is not.
constexpr std::uint64_t kJp2BytesPerSample = 4;
constexpr std::uint64_t kJp2BytesPerTile = 10u << 10;
constexpr std::uint64_t kJp2BytesPerTileComponent = 1536;
constexpr std::uint64_t kJp2DecodeBudget = std::uint64_t{3} << 29;  // 1.5 GiB

// What decoding a stream of this grid and these components takes.
std::uint64_t Jp2DecodeBytes(std::uint64_t width, std::uint64_t height, std::uint64_t tiles,
                             std::uint64_t components) {
  return tiles * (kJp2BytesPerTile + kJp2BytesPerTileComponent * components) +
         width * height * components * kJp2BytesPerSample;
}

// The refusal's words: what decoding would take, and of what.
std::string Jp2DecodeCostReason(std::uint64_t bytes, std::uint64_t width, std::uint64_t height,
                                std::uint64_t tiles, std::uint64_t components) {
  return "decoding it would take " + std::to_string((bytes + (1u << 20) - 1) >> 20) +
         " MiB of memory (" + std::to_string(width) + " x " + std::to_string(height) +
         " pixels of " + std::to_string(components) + " components in " + std::to_string(tiles) +
         " tiles), more than the " + std::to_string(kJp2DecodeBudget >> 20) +
         " MiB an image may take";
}

struct KnownFormat {
  TJpeg2000Format format;
  OPJ_CODEC_FORMAT codec;
  const unsigned char* signature;
  int signatureLength;
};

constexpr unsigned char kJp2Signature[] = {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr unsigned char kCodestreamSignature[] = {0xFF, 0x4F, 0xFF, 0x51};

constexpr KnownFormat kKnownFormats[] = {
    {{0, "jp2", "jp2", "JPEG-2000 JP2 File Format Syntax (ISO/IEC 15444-1)"},
     OPJ_CODEC_JP2, kJp2Signature, sizeof kJp2Signature},
    {{1, "jpc", "jpc", "JPEG-2000 Code Stream Syntax (ISO/IEC 15444-1)"},
     OPJ_CODEC_J2K, kCodestreamSignature, sizeof kCodestreamSignature},
};

std::vector<TJpeg2000Format>& RegisteredFormats() {
  static std::vector<TJpeg2000Format> formats;
  return formats;
}

// The registered format whose signature starts `head`, or null.
const KnownFormat* IdentifyFormat(const unsigned char* head, int length) {
  for (const TJpeg2000Format& registered : RegisteredFormats()) {
    const KnownFormat& known = kKnownFormats[registered.id];
    if (length >= known.signatureLength && std::memcmp(head, known.signature, static_cast<std::size_t>(known.signatureLength)) == 0) {
      return &known;
    }
  }
  return nullptr;
}

struct StreamDeleter {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct CodecDeleter {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct ImageDeleter {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// Keeps the first error OpenJPEG reports, without its line end.
void RecordError(const char* message, void* user) {
  auto* first = static_cast<std::string*>(user);
  if (first->empty()) {
    *first = message;
    while (!first->empty() && (first->back() == '\n' || first->back() == '\r')) {
      first->pop_back();
    }
  }
}

void IgnoreMessage(const char*, void*) {}

std::uint8_t ScaleSample(OPJ_INT32 sample, OPJ_UINT32 precision, bool isSigned) {
  std::int64_t value = sample;
  if (isSigned) {
    value += std::int64_t{1} << (precision - 1);
  }
  if (precision <= 8) {
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) << (8 - precision));
  }
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(value >> (precision - 8), 0, 255));
}

// The square buffer and the image area inside it.
struct PixelArea {
  std::uint8_t* pixels;
  int edge;
  int width;
  int height;

  std::uint8_t* Row(int y) const { return pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(edge) * 4; }
};

// A component that covers the image sample for sample.
bool IsReadable(const opj_image_comp_t* component, const PixelArea& area) {
  return component != nullptr && component->data != nullptr && component->dx == 1 && component->dy == 1 &&
         component->w == static_cast<OPJ_UINT32>(area.width) &&
         component->h == static_cast<OPJ_UINT32>(area.height) && component->prec >= 1 && component->prec <= 31;
}

// Byte `channel` of each image pixel from the component's samples; the
// row's last value repeats to the right edge, the last row's values repeat
// down to the bottom edge.
void WriteChannel(const PixelArea& area, int channel, const opj_image_comp_t& component) {
  const bool isSigned = component.sgnd != 0;
  for (int y = 0; y < area.height; ++y) {
    std::uint8_t* row = area.Row(y);
    const OPJ_INT32* samples = component.data + static_cast<std::size_t>(y) * component.w;
    for (int x = 0; x < area.width; ++x) {
      row[4 * x + channel] = ScaleSample(samples[x], component.prec, isSigned);
    }
    const std::uint8_t last = row[4 * (area.width - 1) + channel];
    for (int x = area.width; x < area.edge; ++x) {
      row[4 * x + channel] = last;
    }
  }
  const std::uint8_t* lastRow = area.Row(area.height - 1);
  for (int y = area.height; y < area.edge; ++y) {
    std::uint8_t* row = area.Row(y);
    for (int x = 0; x < area.edge; ++x) {
      row[4 * x + channel] = lastRow[4 * x + channel];
    }
  }
}

void FillChannel(const PixelArea& area, int channel, std::uint8_t value) {
  const std::size_t count = static_cast<std::size_t>(area.edge) * static_cast<std::size_t>(area.edge);
  for (std::size_t i = 0; i < count; ++i) {
    area.pixels[4 * i + static_cast<std::size_t>(channel)] = value;
  }
}

// Colour channel `index` (0 red or grey, 1 green, 2 blue) after OpenJPEG has
// put the channels in their association order, or null.
const opj_image_comp_t* ColourComponent(const opj_image_t& image, OPJ_UINT32 index) {
  if (index >= image.numcomps || image.comps[index].alpha != 0) {
    return nullptr;
  }
  return &image.comps[index];
}

const opj_image_comp_t* OpacityComponent(const opj_image_t& image) {
  for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
    if (image.comps[i].alpha != 0) {
      return &image.comps[i];
    }
  }
  return nullptr;
}

bool IsGreyImage(const opj_image_t& image) {
  if (image.color_space == OPJ_CLRSPC_GRAY) {
    return true;
  }
  if (image.color_space != OPJ_CLRSPC_UNSPECIFIED && image.color_space != OPJ_CLRSPC_UNKNOWN) {
    return false;
  }
  // A bare code stream says nothing: fewer than three colour channels is grey.
  return ColourComponent(image, 2) == nullptr;
}

// Fills the whole square buffer from the decoded components; true when an
// opacity component was used.
bool ConvertComponents(const opj_image_t& image, const PixelArea& area) {
  bool hasAlpha = false;
  const opj_image_comp_t* opacity = OpacityComponent(image);
  if (!IsGreyImage(image)) {
    const opj_image_comp_t* sources[4] = {ColourComponent(image, 2), ColourComponent(image, 1),
                                          ColourComponent(image, 0), opacity};
    for (int channel = 0; channel < 4; ++channel) {
      if (IsReadable(sources[channel], area)) {
        WriteChannel(area, channel, *sources[channel]);
        hasAlpha = hasAlpha || channel == 3;
      } else {
        FillChannel(area, channel, channel == 3 ? 255 : 0);
      }
    }
    return hasAlpha;
  }

  const opj_image_comp_t* grey = ColourComponent(image, 0);
  const std::size_t count = static_cast<std::size_t>(area.edge) * static_cast<std::size_t>(area.edge);
  if (IsReadable(grey, area)) {
    WriteChannel(area, 0, *grey);
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t* pixel = area.pixels + 4 * i;
      pixel[1] = pixel[0];
      pixel[2] = pixel[0];
      pixel[3] = 255;
    }
  } else {
    std::memset(area.pixels, 0, count * 4);
  }
  if (IsReadable(opacity, area)) {
    WriteChannel(area, 3, *opacity);
    hasAlpha = true;
  }
  return hasAlpha;
}

class Jp2Loader {
 public:
  Jp2Loader(const TString& path, TDecodedImage& image, const TImageSizeCheck& acceptSize,
            std::uint32_t largestSide)
      : mPath(path), mImage(image), mAcceptSize(acceptSize), mLargestSide(largestSide) {}

  bool Load() {
    mImage.Reset();
    FileHandle file(FileOpen(mPath.CStr(), kFileReadBinary));
    if (!file) {
      return Fail("the file cannot be opened");
    }
    unsigned char head[12] = {};
    const int headLength = FileRead(file.get(), head, sizeof head);
    const KnownFormat* format = IdentifyFormat(head, headLength);
    if (format == nullptr) {
      return Fail("unknown image format");
    }
    TJp2StreamSize size;
    if (!ReadJp2StreamSize(file.get(), format->codec == OPJ_CODEC_JP2, size)) {
      return Fail("unreadable header");
    }
    if (!AcceptSize(size)) {
      return false;
    }
    FileSeek(file.get(), 0, kSeekStart);

    std::unique_ptr<opj_stream_t, StreamDeleter> stream(CreateJp2FileStream(file.release()));
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(format->codec));
    if (stream == nullptr || codec == nullptr) {
      return Fail("out of memory");
    }
    opj_set_error_handler(codec.get(), RecordError, &mMessage);
    opj_set_warning_handler(codec.get(), IgnoreMessage, nullptr);
    opj_set_info_handler(codec.get(), IgnoreMessage, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE)) {
      return Fail("decoder set-up failed");
    }

    opj_image_t* header = nullptr;
    const bool headerRead = opj_read_header(stream.get(), codec.get(), &header) != 0;
    std::unique_ptr<opj_image_t, ImageDeleter> decoded(header);
    if (!headerRead || decoded == nullptr) {
      return Fail("unreadable header");
    }
    if (decoded->x1 <= decoded->x0 || decoded->y1 <= decoded->y0 ||
        !IsDecodableSize(decoded->x1 - decoded->x0, decoded->y1 - decoded->y0)) {
      ReportImageTooLarge(mPath.CStr(), static_cast<long long>(decoded->x1) - decoded->x0,
                          static_cast<long long>(decoded->y1) - decoded->y0);
      mImage.Reset();
      return false;
    }
    // The header read agrees with the size segment checked before, but the
    // components the decoder will fill are counted again from it.
    const std::uint64_t width = decoded->x1 - decoded->x0;
    const std::uint64_t height = decoded->y1 - decoded->y0;
    if (const std::uint64_t bytes = Jp2DecodeBytes(width, height, mTiles, decoded->numcomps);
        bytes > kJp2DecodeBudget) {
      return Fail(Jp2DecodeCostReason(bytes, width, height, mTiles, decoded->numcomps).c_str());
    }
    if (!opj_decode(codec.get(), stream.get(), decoded.get()) || !opj_end_decompress(codec.get(), stream.get())) {
      return Fail("cannot decode the image");
    }

    TDecodedImage result = Header(decoded->x1 - decoded->x0, decoded->y1 - decoded->y0);
    result.pixels = AllocatePixels(result.ByteCount(), false);
    if (result.pixels == nullptr) {
      return Fail("out of memory");
    }
    result.hasAlpha = ConvertComponents(*decoded, PixelArea{result.pixels.get(), result.edge, result.width, result.height});
    mImage = std::move(result);
    return true;
  }

 private:
  bool Fail(const char* reason) {
    TString text = TString("the JPEG-2000 image cannot be read: ") + reason;
    if (!mMessage.empty()) text += TString::Format(" (%s)", mMessage.c_str());
    ReportImageFault(mPath.CStr(), text);
    mImage.Reset();
    return false;
  }

  static TDecodedImage Header(std::int64_t width, std::int64_t height) {
    TDecodedImage header;
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.edge = SquareEdge(header.width, header.height);
    header.HoldSquare();
    header.channels = 4;
    return header;
  }

  // The checks on the declared size that come before the decoder allocates
  // anything; each refusal is logged.
  bool AcceptSize(const TJp2StreamSize& size) {
    if (!IsDecodableSize(size.width, size.height)) {
      ReportImageTooLarge(mPath.CStr(), size.width, size.height);
      mImage.Reset();
      return false;
    }
    // Sides are at most kMaxImageSide, so tiles at most (kMaxImageSide + 1)
    // squared, and components at most 65535: no product here overflows.
    mTiles = size.tiles;
    const std::uint64_t bytes =
        Jp2DecodeBytes(size.width, size.height, size.tiles, size.components);
    if (bytes > kJp2DecodeBudget) {
      return Fail(
          Jp2DecodeCostReason(bytes, size.width, size.height, size.tiles, size.components).c_str());
    }
    if (mAcceptSize && !mAcceptSize(Header(size.width, size.height))) {
      ReportImageRefused(mPath.CStr(), size.width, size.height, mLargestSide);
      mImage.Reset();
      return false;
    }
    return true;
  }

  TString mPath;
  TDecodedImage& mImage;
  const TImageSizeCheck& mAcceptSize;
  std::uint32_t mLargestSide;
  // The tiles of the size segment.
  std::uint64_t mTiles = 1;
  std::string mMessage;
};

}  // namespace

void RegisterJpeg2000Formats() {
  std::vector<TJpeg2000Format>& formats = RegisteredFormats();
  if (!formats.empty()) {
    return;
  }
  for (const KnownFormat& known : kKnownFormats) {
    formats.push_back(known.format);
  }
}

void ClearJpeg2000Formats() { RegisteredFormats().clear(); }

const std::vector<TJpeg2000Format>& GetJpeg2000Formats() { return RegisteredFormats(); }

bool LoadJp2Image(const TString& path, TDecodedImage& image, const TImageSizeCheck& acceptSize,
                  std::uint32_t largestSide) {
  Jp2Loader loader(path, image, acceptSize, largestSide);
  return loader.Load();
}
