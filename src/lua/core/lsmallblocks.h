// The allocator of states made by lua_open: small blocks come from regions
// kept by the allocator, huge ones straight from the system, the rest from the
// C library.
//
// A script allocates and drops small objects (tables, strings, closures) by the
// million. Every block's size is known when it is freed (the allocator
// interface passes it), so small blocks carry no header: each size class keeps
// a list of its free blocks, and new ones are cut from regions. A game makes
// many small states (one for each scripted sprite), so the regions start small
// and each new one is twice the size of the one before, up to 2 MiB: a state
// costs about what it holds, and a busy one soon cuts its blocks from 2 MiB
// regions. Those, and huge blocks (large arrays, the string table), are mapped
// on 2 MiB boundaries and offered to the system as huge pages: a big script's
// objects are spread over many pages, and every address translation missed
// costs. The smaller regions are kept in small pages, since a huge page would
// make a whole 2 MiB resident for a state that holds a few kilobytes. The
// regions go back to the system when the allocator is destroyed, after the
// state.
#ifndef LUA_CORE_LSMALLBLOCKS_H
#define LUA_CORE_LSMALLBLOCKS_H

#include <cstddef>

namespace lua {

class SmallBlockAllocator {
public:
    SmallBlockAllocator() = default;
    ~SmallBlockAllocator();
    SmallBlockAllocator(const SmallBlockAllocator&) = delete;
    SmallBlockAllocator& operator=(const SmallBlockAllocator&) = delete;

    // realloc with the old size given: a new size of 0 frees the block and
    // answers null; null also when memory cannot be had (the block stays).
    void* reallocate(void* block, size_t oldsize, size_t newsize);

    // The lua_Allocator form; the user data is the allocator.
    static void* allocate(void* ud, void* block, size_t oldsize, size_t newsize, int reserved, int kind);

    // The bytes mapped for regions so far (small blocks live and free, and
    // the part of the newest region not cut yet).
    size_t regionBytes() const { return regionBytes_; }

    // Blocks up to this size come from the regions.
    static constexpr size_t kLargestSmallBlock = 256;
    // Blocks from this size on are mapped on their own.
    static constexpr size_t kSmallestHugeBlock = 1024 * 1024;

private:
    static constexpr size_t kGranule = 16;  // small block sizes and alignment
    static constexpr size_t kClassCount = kLargestSmallBlock / kGranule;
    static constexpr size_t kFirstRegionSize = 16 * 1024;
    // The largest region, and the alignment of those and of huge blocks: the
    // size of a huge page.
    static constexpr size_t kRegionSize = 2 * 1024 * 1024;

    enum class Kind { Small, Medium, Huge };

    struct FreeBlock {
        FreeBlock* next;
    };
    struct Region {  // the head of every region, in its first granule
        Region* next;
        size_t size;
    };

    static Kind kindOf(size_t size) {
        return size <= kLargestSmallBlock ? Kind::Small : size < kSmallestHugeBlock ? Kind::Medium : Kind::Huge;
    }
    static size_t classOf(size_t size) { return (size - 1) / kGranule; }
    static size_t classSize(size_t sizeClass) { return (sizeClass + 1) * kGranule; }
    static size_t mappedSize(size_t size) { return (size + kRegionSize - 1) / kRegionSize * kRegionSize; }

    // Maps `size' bytes (a multiple of the region size) on a region boundary,
    // offered as huge pages.
    static void* mapAligned(size_t size);
    // Maps `size' bytes (a multiple of the page size) anywhere, in small pages.
    static void* mapPlain(size_t size);

    void* take(size_t size);
    void give(void* block, size_t size);
    bool addRegion();
    void* obtain(size_t size);
    void release(void* block, size_t size);

    FreeBlock* freeBlocks_[kClassCount] = {};
    Region* regions_ = nullptr;
    size_t nextRegionSize_ = kFirstRegionSize;
    size_t regionBytes_ = 0;
    char* unused_ = nullptr;  // the part of the newest region not cut yet
    char* unusedEnd_ = nullptr;
};

}  // namespace lua

#endif
