#include "lua/core/lsmallblocks.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lua {

// (Under AddressSanitizer free blocks and uncut page space are poisoned, so
// that reads of freed objects are still caught.)

SmallBlockAllocator::~SmallBlockAllocator() {
    while (pages_ != nullptr) {
        Page* next = pages_->next;
        ASAN_UNPOISON_MEMORY_REGION(pages_, kPageSize);
        std::free(pages_);
        pages_ = next;
    }
}

bool SmallBlockAllocator::addPage() {
    void* memory = std::malloc(kPageSize);
    if (memory == nullptr) return false;
    Page* page = static_cast<Page*>(memory);
    page->next = pages_;
    pages_ = page;
    // the page's link takes the first granule
    unused_ = static_cast<char*>(memory) + kGranule;
    unusedEnd_ = static_cast<char*>(memory) + kPageSize;
    ASAN_POISON_MEMORY_REGION(unused_, unusedEnd_ - unused_);
    return true;
}

void* SmallBlockAllocator::take(size_t size) {
    size_t sizeClass = classOf(size);
    FreeBlock* block = freeBlocks_[sizeClass];
    if (block != nullptr) {
        ASAN_UNPOISON_MEMORY_REGION(block, sizeof(FreeBlock));
        freeBlocks_[sizeClass] = block->next;
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        return block;
    }
    size_t bytes = classSize(sizeClass);
    if (unusedEnd_ - unused_ < static_cast<std::ptrdiff_t>(bytes)) {
        // The rest of the page (less than a large block) becomes free blocks
        // of the size that fits, so nothing is lost.
        size_t rest = static_cast<size_t>(unusedEnd_ - unused_);
        if (rest >= kGranule) give(unused_, rest);
        if (!addPage()) return nullptr;
    }
    void* fresh = unused_;
    unused_ += bytes;
    ASAN_UNPOISON_MEMORY_REGION(fresh, size);
    return fresh;
}

void SmallBlockAllocator::give(void* block, size_t size) {
    size_t sizeClass = classOf(size);
    ASAN_UNPOISON_MEMORY_REGION(block, sizeof(FreeBlock));
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = freeBlocks_[sizeClass];
    freeBlocks_[sizeClass] = freed;
    ASAN_POISON_MEMORY_REGION(block, classSize(sizeClass));
}

void* SmallBlockAllocator::reallocate(void* block, size_t oldsize, size_t newsize) {
    bool oldSmall = block != nullptr && oldsize <= kLargestSmallBlock;
    if (newsize == 0) {
        if (oldSmall) give(block, oldsize);
        else std::free(block);
        return nullptr;
    }
    if (newsize > kLargestSmallBlock) {
        if (!oldSmall) return std::realloc(block, newsize);  // large to large (or new)
        void* grown = std::malloc(newsize);
        if (grown == nullptr) return nullptr;
        std::memcpy(grown, block, oldsize);
        give(block, oldsize);
        return grown;
    }
    if (oldSmall && classOf(oldsize) == classOf(newsize)) {
        // same class: the block already has the room
        ASAN_POISON_MEMORY_REGION(block, classSize(classOf(oldsize)));
        ASAN_UNPOISON_MEMORY_REGION(block, newsize);
        return block;
    }
    void* moved = take(newsize);
    if (moved == nullptr) return nullptr;
    if (block != nullptr) {
        std::memcpy(moved, block, std::min(oldsize, newsize));
        if (oldSmall) give(block, oldsize);
        else std::free(block);
    }
    return moved;
}

void* SmallBlockAllocator::allocate(void* ud, void* block, size_t oldsize, size_t newsize, int reserved,
                                    int kind) {
    (void)reserved;
    (void)kind;
    return static_cast<SmallBlockAllocator*>(ud)->reallocate(block, oldsize, newsize);
}

}  // namespace lua
