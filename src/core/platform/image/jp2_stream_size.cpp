#include "core/platform/image/jp2_stream_size.h"

#include "base/bytes/byte_order.h"

namespace {

constexpr std::uint32_t kCodestreamBox = 0x6A703263;  // "jp2c"
// Start-of-codestream then size markers, the segment length, capabilities,
// and the eight 32-bit sizes and offsets of image and tiles, then Csiz.
constexpr int kSizeSegmentBytes = 2 + 2 + 2 + 2 + 8 * 4 + 2;

std::uint64_t BigEndian(const std::uint8_t* bytes, std::size_t count) {
  return base::LoadUnsigned({bytes, count}, base::ByteOrder::kBigEndian);
}

bool ReadExactly(TFile* file, void* buffer, int count) {
  return FileRead(file, buffer, count) == count;
}

// Leaves the file at the contents of the first top-level "jp2c" box.
bool SeekToCodestreamBox(TFile* file) {
  const std::int64_t fileSize = file->GetSize();
  std::int64_t position = 0;
  while (position + 8 <= fileSize) {
    FileSeek(file, static_cast<int>(position), kSeekStart);
    std::uint8_t header[16];
    if (!ReadExactly(file, header, 8)) {
      return false;
    }
    const std::uint32_t length = base::LoadBigEndian32(header);
    const std::uint32_t type = base::LoadBigEndian32(header + 4);
    std::int64_t headerBytes = 8;
    std::uint64_t boxBytes = length;
    if (length == 1) {
      if (!ReadExactly(file, header + 8, 8)) {
        return false;
      }
      headerBytes = 16;
      boxBytes = BigEndian(header + 8, 8);
    } else if (length == 0) {
      boxBytes = static_cast<std::uint64_t>(fileSize - position);  // the last box
    }
    if (boxBytes < static_cast<std::uint64_t>(headerBytes)) {
      return false;
    }
    if (type == kCodestreamBox) {
      FileSeek(file, static_cast<int>(position + headerBytes), kSeekStart);
      return true;
    }
    if (boxBytes > static_cast<std::uint64_t>(fileSize - position)) {
      return false;
    }
    position += static_cast<std::int64_t>(boxBytes);
  }
  return false;
}

// ceil((end - start) / step) for the tile grid along one axis.
std::uint64_t TileCount(std::uint32_t end, std::uint32_t start, std::uint32_t step) {
  return (std::uint64_t{end} - start + step - 1) / step;
}

}  // namespace

bool ReadJp2StreamSize(TFile* file, bool boxed, TJp2StreamSize& size) {
  if (boxed) {
    if (!SeekToCodestreamBox(file)) {
      return false;
    }
  } else {
    FileSeek(file, 0, kSeekStart);
  }
  std::uint8_t segment[kSizeSegmentBytes];
  if (!ReadExactly(file, segment, kSizeSegmentBytes) || BigEndian(segment, 2) != 0xFF4F ||
      BigEndian(segment + 2, 2) != 0xFF51) {
    return false;
  }
  const auto field = [&](int index) { return base::LoadBigEndian32(segment + 8 + 4 * index); };
  const std::uint32_t imageRight = field(0);
  const std::uint32_t imageBottom = field(1);
  const std::uint32_t imageLeft = field(2);
  const std::uint32_t imageTop = field(3);
  const std::uint32_t tileWidth = field(4);
  const std::uint32_t tileHeight = field(5);
  const std::uint32_t tileLeft = field(6);
  const std::uint32_t tileTop = field(7);
  size.components = static_cast<unsigned>(BigEndian(segment + 40, 2));
  size.width = std::int64_t{imageRight} - imageLeft;
  size.height = std::int64_t{imageBottom} - imageTop;
  // The first tile holds the image's top-left corner (the decoder refuses
  // any other grid), so each axis has at most one tile more than the side
  // has tile widths.
  if (tileWidth == 0 || tileHeight == 0 || size.components == 0 || tileLeft > imageLeft ||
      tileTop > imageTop || std::uint64_t{tileLeft} + tileWidth <= imageLeft ||
      std::uint64_t{tileTop} + tileHeight <= imageTop || imageRight < imageLeft ||
      imageBottom < imageTop) {
    return false;
  }
  size.tiles =
      TileCount(imageRight, tileLeft, tileWidth) * TileCount(imageBottom, tileTop, tileHeight);
  return true;
}
