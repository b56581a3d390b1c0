#pragma once

#include <cstdint>

namespace host::display {

// Every result the display device answers, with the numbers that callers
// test and write into their log lines. Declared once: the enum, the names
// and the lookups below all come from this list.
#define HOST_DISPLAY_RESULT_LIST(X)                      \
  X(DD_OK, 0x00000000u)                                   \
  X(DD_FALSE, 0x00000001u)                                \
  X(E_NOTIMPL, 0x80004001u)                               \
  X(E_POINTER, 0x80004003u)                               \
  X(E_FAIL, 0x80004005u)                                  \
  X(E_OUTOFMEMORY, 0x8007000Eu)                           \
  X(E_INVALIDARG, 0x80070057u)                            \
  X(DDERR_CURRENTLYNOTAVAIL, 0x88760028u)                 \
  X(DDERR_INVALIDCAPS, 0x88760064u)                       \
  X(DDERR_INVALIDMODE, 0x88760078u)                       \
  X(DDERR_INVALIDOBJECT, 0x88760082u)                     \
  X(DDERR_INVALIDPIXELFORMAT, 0x88760091u)                \
  X(DDERR_INVALIDRECT, 0x88760096u)                       \
  X(DDERR_NOCOOPERATIVELEVELSET, 0x887600D4u)             \
  X(DDERR_NOEXCLUSIVEMODE, 0x887600E1u)                   \
  X(DDERR_NOTFOUND, 0x887600FFu)                          \
  X(DDERR_OUTOFVIDEOMEMORY, 0x8876017Cu)                  \
  X(DDERR_SURFACEBUSY, 0x887601AEu)                       \
  X(DDERR_SURFACELOST, 0x887601C2u)                       \
  X(DDERR_WASSTILLDRAWING, 0x8876021Cu)                   \
  X(DDERR_PRIMARYSURFACEALREADYEXISTS, 0x88760234u)       \
  X(DDERR_NOPALETTEATTACHED, 0x8876023Cu)                 \
  X(DDERR_EXCLUSIVEMODEALREADYSET, 0x88760245u)           \
  X(DDERR_NOTFLIPPABLE, 0x88760246u)                      \
  X(DDERR_NOTLOCKED, 0x88760248u)                         \
  X(DDERR_WRONGMODE, 0x8876024Bu)                         \
  X(DDERR_UNSUPPORTEDMODE, 0x8876024Eu)                   \
  X(D3DERR_SURFACENOTINVIDMEM, 0x887602EBu)               \
  X(D3DERR_SCENE_IN_SCENE, 0x887602F8u)                   \
  X(D3DERR_SCENE_NOT_IN_SCENE, 0x887602F9u)               \
  X(D3DERR_SCENE_BEGIN_FAILED, 0x887602FAu)               \
  X(D3DERR_SCENE_END_FAILED, 0x887602FBu)                 \
  X(D3DERR_INVALIDVERTEXFORMAT, 0x88760812u)              \
  X(D3DERR_INVALIDPRIMITIVETYPE, 0x88760813u)             \
  X(D3DERR_VERTEXBUFFERLOCKED, 0x88760814u)

// The result of a device call. Negative (the top bit set) is a failure.
enum class Result : uint32_t {
#define HOST_DISPLAY_RESULT_ENUM(name, value) name = value,
  HOST_DISPLAY_RESULT_LIST(HOST_DISPLAY_RESULT_ENUM)
#undef HOST_DISPLAY_RESULT_ENUM
};

// True for a failure code (as a signed 32-bit number it is negative).
inline bool Failed(Result r) { return (static_cast<uint32_t>(r) & 0x80000000u) != 0; }
inline bool Succeeded(Result r) { return !Failed(r); }
inline uint32_t Code(Result r) { return static_cast<uint32_t>(r); }

// The symbolic name of a result ("DDERR_SURFACELOST"); "" for a code not
// in the list.
const char* ResultName(Result r);

}  // namespace host::display
