#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "lua/core/lsmallblocks.h"
#include "lua/core/lstate.h"
#include "lua/lua.h"
#include "lua/lualib.h"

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

// A game makes a script state for every scripted sprite: a state that holds
// a few kilobytes must not reserve regions of megabytes. The regions grow
// with what they hold, the reserve never more than twice the blocks held
// and the first region together, and a state that goes on allocating reaches the
// largest regions.
TEST(SmallBlockAllocator, RegionsGrowWithTheBlocksHeld) {
    constexpr size_t kFirstRegion = 16 * 1024;
    SmallBlockAllocator allocator;
    EXPECT_EQ(allocator.regionBytes(), 0u);
    std::vector<void*> blocks;
    size_t held = 0;
    while (held < 6 * 1024 * 1024) {
        void* block = allocator.reallocate(nullptr, 0, 64);
        ASSERT_NE(block, nullptr);
        blocks.push_back(block);
        held += 64;
        ASSERT_LE(allocator.regionBytes(), 2 * (held + kFirstRegion)) << held;
        if (held == 6400) {
            EXPECT_EQ(allocator.regionBytes(), kFirstRegion);
        }
    }
    // The largest regions are 2 MiB: the reserve comes within one of them.
    EXPECT_LE(allocator.regionBytes(), held + 2 * 1024 * 1024);
    for (void* block : blocks) allocator.reallocate(block, 64, 0);
}

// A state with the standard libraries open holds a few tens of kilobytes,
// and that is about what its allocator reserves.
TEST(SmallBlockAllocator, AFreshStateReservesAboutWhatItHolds) {
    lua_State* L = lua_open();
    ASSERT_NE(L, nullptr);
    luaopen_base(L);
    luaopen_table(L);
    luaopen_string(L);
    luaopen_math(L);
    lua_settop(L, 0);
    const lua::SmallBlockAllocator* allocator = G(L)->ownallocator;
    ASSERT_NE(allocator, nullptr);
    EXPECT_LE(allocator->regionBytes(), 2 * static_cast<size_t>(G(L)->nblocks) + 16 * 1024);
    lua_close(L);
}
