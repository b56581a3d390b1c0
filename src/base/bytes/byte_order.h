#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace base {

// Reading and writing unsigned integers stored as bytes in a fixed order, the
// same on every machine: file formats, chunks and packed strings.

enum class ByteOrder { kLittleEndian, kBigEndian };

// The unsigned integer held in `bytes` (at most 8 of them) in the given order.
constexpr std::uint64_t LoadUnsigned(std::span<const std::uint8_t> bytes, ByteOrder order) {
  std::uint64_t value = 0;
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t shift = order == ByteOrder::kBigEndian ? 8 * (size - 1 - i) : 8 * i;
    value |= std::uint64_t{bytes[i]} << shift;
  }
  return value;
}

// Stores the low bytes of `value` into `bytes` (at most 8) in the given order.
constexpr void StoreUnsigned(std::span<std::uint8_t> bytes, std::uint64_t value, ByteOrder order) {
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t shift = order == ByteOrder::kBigEndian ? 8 * (size - 1 - i) : 8 * i;
    bytes[i] = static_cast<std::uint8_t>(value >> shift);
  }
}

// Fixed widths at a byte pointer; the caller guarantees the bytes are there.
constexpr std::uint16_t LoadLittleEndian16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(LoadUnsigned({bytes, 2}, ByteOrder::kLittleEndian));
}
constexpr std::uint32_t LoadLittleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(LoadUnsigned({bytes, 4}, ByteOrder::kLittleEndian));
}
constexpr std::uint64_t LoadLittleEndian64(const std::uint8_t* bytes) {
  return LoadUnsigned({bytes, 8}, ByteOrder::kLittleEndian);
}
constexpr std::uint32_t LoadBigEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(LoadUnsigned({bytes, 4}, ByteOrder::kBigEndian));
}
constexpr void StoreLittleEndian16(std::uint8_t* bytes, std::uint16_t value) {
  StoreUnsigned({bytes, 2}, value, ByteOrder::kLittleEndian);
}
constexpr void StoreLittleEndian32(std::uint8_t* bytes, std::uint32_t value) {
  StoreUnsigned({bytes, 4}, value, ByteOrder::kLittleEndian);
}
constexpr void StoreLittleEndian64(std::uint8_t* bytes, std::uint64_t value) {
  StoreUnsigned({bytes, 8}, value, ByteOrder::kLittleEndian);
}
constexpr void StoreBigEndian32(std::uint8_t* bytes, std::uint32_t value) {
  StoreUnsigned({bytes, 4}, value, ByteOrder::kBigEndian);
}

// Appends the `size` low bytes of `value` (at most 8) in the given order.
inline void AppendUnsigned(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t size,
                           ByteOrder order) {
  const std::size_t at = out.size();
  out.resize(at + size);
  StoreUnsigned({out.data() + at, size}, value, order);
}

}  // namespace base
