#pragma once

#include <cstddef>

// Whether this is a sanitized build (ForThisBuild).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCENE_WALK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SCENE_WALK_SANITIZED 1
#endif

// How deep a scene tree the thread that walks it can go. Drawing, hit tests,
// measuring, the searches and the tints walk a tree by native recursion, a
// few frames for each level, so the stack of the thread that walks a tree
// bounds how deep it may grow: what the stack holds beyond what runs above
// and below a walk, divided by what a level costs. AddChild refuses a tree
// deeper than that. Each walk also asks, before it goes a level down,
// whether the stack left still holds the reserve below walks: a walk started
// with little stack left (from a script deep in nested calls) leaves the
// levels below out instead of running off the stack's end. Everything here
// is about the calling thread; scene trees live on the main thread.
namespace scene_walk {

// Of a stack figure measured in each kind of build, this build's: sanitized
// (address and undefined-behaviour checks), unoptimized or optimized.
constexpr size_t ForThisBuild([[maybe_unused]] size_t sanitized,
                              [[maybe_unused]] size_t unoptimized,
                              [[maybe_unused]] size_t optimized) {
#if defined(SCENE_WALK_SANITIZED)
  return sanitized;
#elif !defined(__OPTIMIZE__)
  return unoptimized;
#else
  return optimized;
#endif
}
#undef SCENE_WALK_SANITIZED

// The stack one level of the deepest walk takes in this build (a sanitized
// build takes twice what an optimized one does): two thirds more than the
// most a level of any walk was measured to take, over every kind of node.
size_t LevelBytes();

// The stack kept free below the deepest level of a walk, for the work done
// at a node (its drawing through the renderer and the system's graphics
// library, a script's listener, which the interpreter lets call further
// only while an eighth of the stack, at least 256 KiB, is left) out of a
// stack of `stackSize` bytes: an eighth of it, at least 256 KiB, and 256
// KiB more.
size_t ReserveBelow(size_t stackSize);

// The stack counted for what runs above a walk (the frame loop inside the
// modal loops and the scripts that run them): an eighth of the stack, at
// least 128 KiB.
size_t ReserveAbove(size_t stackSize);

// How many levels below its root a tree may reach for a thread with a stack
// of `stackSize` bytes to walk it whole; 0 when the stack holds no more than
// the reserves.
int DeepestLevel(size_t stackSize);
// The same for the calling thread's stack.
int DeepestLevel();

// The stack left below the caller's frame beyond the reserve kept below
// walks: what nested work started here may use (0 when there is none).
size_t StackBeyondReserve();

// Whether a walk may go on to the level below the caller's: true while the
// stack left holds a level and the reserve below walks. A walk told no leaves
// the levels below out; the first time in a run, standard error and the log
// say so, with `level` (the caller's level below its root).
bool MayGoDeeper(int level);

}  // namespace scene_walk
