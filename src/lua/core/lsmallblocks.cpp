#include "lua/core/lsmallblocks.h"

#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lua {

// (Under AddressSanitizer free blocks and uncut region space are poisoned, so
// that reads of freed objects are still caught, and mapped memory is shown to
// the leak checker, which otherwise would not look for pointers there.)

namespace {

void* mapForLeakChecker(void* block, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    if (block != nullptr) __lsan_register_root_region(block, size);
#else
    (void)size;
#endif
    return block;
}

// Moves a mapping to a new size, keeping its pages (extended where it is when
// the address space allows); null when it cannot.
void* remap(void* block, size_t oldsize, size_t newsize) {
    void* moved = mremap(block, oldsize, newsize, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return nullptr;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_unregister_root_region(block, oldsize);
    __lsan_register_root_region(moved, newsize);
#endif
    madvise(moved, newsize, MADV_HUGEPAGE);
    return moved;
}

void unmap(void* block, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_unregister_root_region(block, size);
#endif
    munmap(block, size);
}

}  // namespace

SmallBlockAllocator::~SmallBlockAllocator() {
    while (regions_ != nullptr) {
        Region* region = regions_;
        ASAN_UNPOISON_MEMORY_REGION(region, sizeof(Region));
        regions_ = region->next;
        size_t size = region->size;
        ASAN_UNPOISON_MEMORY_REGION(region, size);
        unmap(region, size);
    }
}

void* SmallBlockAllocator::mapAligned(size_t size) {
    // Map one region more than needed, then unmap what lies outside the
    // aligned part.
    size_t span = size + kRegionSize;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto start = reinterpret_cast<std::uintptr_t>(mapped);
    std::uintptr_t aligned = (start + kRegionSize - 1) / kRegionSize * kRegionSize;
    if (aligned > start) munmap(mapped, aligned - start);
    std::uintptr_t end = start + span;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    void* block = reinterpret_cast<void*>(aligned);
    madvise(block, size, MADV_HUGEPAGE);  // a hint: without huge pages all still works
    return mapForLeakChecker(block, size);
}

void* SmallBlockAllocator::mapPlain(size_t size) {
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    // Where the system gives huge pages to every mapping, the small regions
    // of many states, laid side by side, would otherwise be backed by them.
    madvise(mapped, size, MADV_NOHUGEPAGE);
    return mapForLeakChecker(mapped, size);
}

bool SmallBlockAllocator::addRegion() {
    static_assert(sizeof(Region) <= kGranule && kFirstRegionSize % 4096 == 0);
    size_t size = nextRegionSize_;
    void* memory = size == kRegionSize ? mapAligned(size) : mapPlain(size);
    if (memory == nullptr) return false;
    nextRegionSize_ = std::min(2 * size, kRegionSize);
    regionBytes_ += size;
    Region* region = static_cast<Region*>(memory);
    region->next = regions_;
    region->size = size;
    regions_ = region;
    // the region's head takes the first granule
    unused_ = static_cast<char*>(memory) + kGranule;
    unusedEnd_ = static_cast<char*>(memory) + size;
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
        // The rest of the region (less than a small block) becomes a free
        // block of the size that fits, so nothing is lost.
        size_t rest = static_cast<size_t>(unusedEnd_ - unused_);
        if (rest >= kGranule) give(unused_, rest);
        unused_ = unusedEnd_;
        if (!addRegion()) return nullptr;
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

void* SmallBlockAllocator::obtain(size_t size) {
    switch (kindOf(size)) {
        case Kind::Small:
            return take(size);
        case Kind::Medium:
            return std::malloc(size);
        case Kind::Huge:
            return mapAligned(mappedSize(size));
    }
    return nullptr;
}

void SmallBlockAllocator::release(void* block, size_t size) {
    switch (kindOf(size)) {
        case Kind::Small:
            give(block, size);
            break;
        case Kind::Medium:
            std::free(block);
            break;
        case Kind::Huge:
            unmap(block, mappedSize(size));
            break;
    }
}

void* SmallBlockAllocator::reallocate(void* block, size_t oldsize, size_t newsize) {
    if (block == nullptr) return newsize == 0 ? nullptr : obtain(newsize);
    if (newsize == 0) {
        release(block, oldsize);
        return nullptr;
    }
    Kind oldKind = kindOf(oldsize);
    if (oldKind == kindOf(newsize)) {
        switch (oldKind) {
            case Kind::Small:
                if (classOf(oldsize) != classOf(newsize)) break;
                // same class: the block already has the room
                ASAN_POISON_MEMORY_REGION(block, classSize(classOf(oldsize)));
                ASAN_UNPOISON_MEMORY_REGION(block, newsize);
                return block;
            case Kind::Medium:
                return std::realloc(block, newsize);
            case Kind::Huge:
                if (mappedSize(oldsize) == mappedSize(newsize)) return block;
                return remap(block, mappedSize(oldsize), mappedSize(newsize));
        }
    }
    void* moved = obtain(newsize);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, std::min(oldsize, newsize));
    release(block, oldsize);
    return moved;
}

void* SmallBlockAllocator::allocate(void* ud, void* block, size_t oldsize, size_t newsize, int reserved,
                                    int kind) {
    (void)reserved;
    (void)kind;
    return static_cast<SmallBlockAllocator*>(ud)->reallocate(block, oldsize, newsize);
}

}  // namespace lua
