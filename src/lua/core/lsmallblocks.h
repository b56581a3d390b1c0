// The allocator of states made by lua_open: small blocks come from pages kept
// by the allocator, larger ones from the C library.
//
// A script allocates and drops small objects (tables, strings, closures) by the
// million. Every block's size is known when it is freed (the allocator
// interface passes it), so small blocks carry no header: each size class keeps
// a list of its free blocks, and new ones are cut from 64 KiB pages. Pages go
// back to the C library when the allocator is destroyed, after the state.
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

    // Blocks up to this size come from the pages.
    static constexpr size_t kLargestSmallBlock = 256;

private:
    static constexpr size_t kGranule = 16;  // block sizes and alignment
    static constexpr size_t kClassCount = kLargestSmallBlock / kGranule;
    static constexpr size_t kPageSize = 64 * 1024;

    struct FreeBlock {
        FreeBlock* next;
    };
    struct Page {
        Page* next;
    };

    static size_t classOf(size_t size) { return (size - 1) / kGranule; }
    static size_t classSize(size_t sizeClass) { return (sizeClass + 1) * kGranule; }

    void* take(size_t size);
    void give(void* block, size_t size);
    bool addPage();

    FreeBlock* freeBlocks_[kClassCount] = {};
    Page* pages_ = nullptr;
    char* unused_ = nullptr;  // the part of the newest page not cut yet
    char* unusedEnd_ = nullptr;
};

}  // namespace lua

#endif
