/*
 * Checks loads, stores and appends of unsigned integers in both byte orders. Values are spelled in
 * hex, so a wrong order shows up as swapped digit pairs.
 */
#include "base/bytes/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using base::ByteOrder;

TEST(ByteOrderTest, ReadsEveryWidthInBothOrders) {
  const std::uint8_t bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xF8};
  EXPECT_EQ(base::LoadLittleEndian16(bytes), 0x0201u);
  EXPECT_EQ(base::LoadLittleEndian32(bytes), 0x04030201u);
  EXPECT_EQ(base::LoadLittleEndian64(bytes), 0xF807060504030201u);
  EXPECT_EQ(base::LoadBigEndian32(bytes), 0x01020304u);
  // The span's length sets the width: three bytes give a 24-bit value, and an empty span gives 0.
  EXPECT_EQ(base::LoadUnsigned({bytes, 3}, ByteOrder::kBigEndian), 0x010203u);
  EXPECT_EQ(base::LoadUnsigned({bytes + 7, 1}, ByteOrder::kLittleEndian), 0xF8u);
  EXPECT_EQ(base::LoadUnsigned({bytes, 0}, ByteOrder::kLittleEndian), 0u);
}

TEST(ByteOrderTest, WritesWhatItReadsAndOnlyTheLowBytes) {
  std::uint8_t bytes[8] = {};
  base::StoreLittleEndian32(bytes, 0xA1B2C3D4u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4),
            (std::vector<std::uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
  base::StoreBigEndian32(bytes, 0xA1B2C3D4u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4),
            (std::vector<std::uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));
  base::StoreLittleEndian64(bytes, 0x1122334455667788u);
  EXPECT_EQ(base::LoadLittleEndian64(bytes), 0x1122334455667788u);

  std::vector<std::uint8_t> out{0xEE};
  // Appending keeps the 0xEE already there. At width 2, 0x123456 is cut to 0x3456 and written as
  // 34 56.
  base::AppendUnsigned(out, 0x123456u, 2, ByteOrder::kBigEndian);  // the 0x12 does not fit
  base::AppendUnsigned(out, 0xBEEFu, 2, ByteOrder::kLittleEndian);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0xEE, 0x34, 0x56, 0xEF, 0xBE}));
}

// Evaluated by the compiler, so this load must stay constexpr.
static_assert(base::LoadLittleEndian16(std::array<std::uint8_t, 2>{0x34, 0x12}.data()) == 0x1234);

}  // namespace
