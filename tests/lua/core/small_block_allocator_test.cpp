#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "lua/core/lsmallblocks.h"

using lua::SmallBlockAllocator;

namespace {

void fill(void* block, size_t size, unsigned char seed) {
    auto* bytes = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; i++) bytes[i] = static_cast<unsigned char>(seed + i);
}

bool holds(const void* block, size_t size, unsigned char seed) {
    auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; i++) {
        if (bytes[i] != static_cast<unsigned char>(seed + i)) return false;
    }
    return true;
}

}  // namespace

TEST(SmallBlockAllocator, ResizingKeepsTheContentsAcrossSizeClassesAndKinds) {
    constexpr size_t kLargest = SmallBlockAllocator::kLargestSmallBlock;
    constexpr size_t kHuge = SmallBlockAllocator::kSmallestHugeBlock;
    struct Step {
        size_t from;
        size_t to;
    };
    const Step steps[] = {
        {8, 16},  // same class
        {16, 40},  // small to small
        {200, 24},  // shrinking small
        {kLargest, kLargest + 1},  // small to large
        {kLargest + 1, kLargest},  // large to small
        {1000, 5000},  // large to large
        {3000, 100},  // large to small
        {kHuge - 1, kHuge},  // large to huge
        {kHuge, 3 * kHuge},  // huge to huger
        {5 * kHuge, 5 * kHuge + 7},  // huge, same mapping
        {3 * kHuge, 200},  // huge to small
    };
    SmallBlockAllocator allocator;
    for (const Step& s : steps) {
        void* block = allocator.reallocate(nullptr, 0, s.from);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << s.from;
        fill(block, s.from, 7);
        void* resized = allocator.reallocate(block, s.from, s.to);
        ASSERT_NE(resized, nullptr);
        EXPECT_TRUE(holds(resized, s.from < s.to ? s.from : s.to, 7)) << s.from << " -> " << s.to;
        fill(resized, s.to, 9);
        EXPECT_EQ(allocator.reallocate(resized, s.to, 0), nullptr);
    }
}

TEST(SmallBlockAllocator, LiveBlocksNeverOverlapAndFreedOnesAreReused) {
    SmallBlockAllocator allocator;
    // Enough blocks of mixed sizes to span many pages.
    std::vector<std::pair<void*, size_t>> blocks;
    for (size_t i = 0; i < 20000; i++) {
        size_t size = 1 + (i * 37) % 256;
        void* block = allocator.reallocate(nullptr, 0, size);
        ASSERT_NE(block, nullptr);
        fill(block, size, static_cast<unsigned char>(i));
        blocks.emplace_back(block, size);
    }
    for (size_t i = 0; i < blocks.size(); i++) {
        ASSERT_TRUE(holds(blocks[i].first, blocks[i].second, static_cast<unsigned char>(i))) << i;
    }
    // A freed block is the next one handed out for its size class.
    void* freed = blocks[100].first;
    size_t size = blocks[100].second;
    allocator.reallocate(freed, size, 0);
    EXPECT_EQ(allocator.reallocate(nullptr, 0, size), freed);
    blocks[100].first = freed;
    for (auto& [block, blockSize] : blocks) allocator.reallocate(block, blockSize, 0);
}
