// Random primitives and states drawn by the display device's rasteriser: a
// render target, depth buffer and texture of fuzzed small sizes and formats,
// fuzzed render and texture-stage states, transforms and lights, and raw
// vertex bytes (NaN, infinities and huge values included) in any vertex
// format, drawn as any primitive type with or without an index list.
// A refused call is fine; a crash, a sanitizer report or a write outside a
// surface (caught by AddressSanitizer, every surface is its own allocation)
// is a finding.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/display/caps.h"
#include "host/display/display_system.h"
#include "host/display/raster/raster_device.h"

namespace {

using namespace host::display;
using namespace host::display::raster;

// Deals out the fuzzer's bytes from front to back. Once they run out Byte gives 0, so numbers and
// floats can be read without a check, whereas Take relies on its caller.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  // The lowest byte comes first: 01 02 00 00 gives 513. Bytes missing at the end count as 0.
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return v;
  }
  uint8_t Byte() { return mPos < mSize ? mData[mPos++] : 0; }
  // The bits are copied unchanged, so NaN and infinity can come out as well as ordinary numbers.
  float Float() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  bool Empty() const { return mPos >= mSize; }
  size_t Left() const { return mSize - mPos; }
  // Doesn't check n, which must be at most Left(); a larger one would move mPos past the end and
  // make Left() wrap round.
  const uint8_t* Take(size_t n) {
    const uint8_t* p = mData + mPos;
    mPos += n;
    return p;
  }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

const PixelFormat kColourFormats[] = {PixelFormat::kX8R8G8B8, PixelFormat::kA8R8G8B8, PixelFormat::kR5G6B5,
                                      PixelFormat::kA4R4G4B4};
const uint32_t kRenderStates[] = {2, 7, 8, 9, 14, 15, 19, 20, 22, 23, 24, 25, 27, 29, 60, 136, 137, 139, 141, 143, 145};
const uint32_t kStageStates[] = {1, 2, 3, 4, 5, 6, 12, 13, 14, 15, 16, 17};
const uint32_t kFormats[] = {fvf::kVertex, fvf::kLVertex, fvf::kTLVertex};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  // Locals are destroyed in reverse order, so the 3D device goes first, then the surfaces, the
  // display and last the system.
  DisplaySystem system(DefaultDisplayConfig(), nullptr);
  std::unique_ptr<DisplayDevice> display;
  if (system.CreateDevice(0, display) != Result::DD_OK) return 0;
  // Sizes run from 1 to 48 and are never 0: a byte of 47 gives 48, and 48 gives 1 again.
  const uint32_t w = 1 + in.Byte() % 48, h = 1 + in.Byte() % 48;
  std::shared_ptr<Surface> target, depth, texture;
  display->CreateSurface({w, h, kColourFormats[in.Byte() % 4], surface_caps::k3DDevice}, target);
  if (!target) return 0;
  if (in.Byte() & 1) {
    display->CreateSurface({w, h, (in.Byte() & 1) ? PixelFormat::kZ16 : PixelFormat::kZ32, surface_caps::kZBuffer},
                           depth);
    if (depth) target->AddAttachedSurface(depth);
  }
  std::unique_ptr<RasterDevice> device;
  if (display->Create3DDevice(0, target, device) != Result::DD_OK) return 0;
  device->SetThreadCount(1 + in.Byte() % 3);
  if (in.Byte() & 1) {
    const uint32_t tw = 1 + in.Byte() % 16, th = 1 + in.Byte() % 16;
    display->CreateSurface({tw, th, kColourFormats[in.Byte() % 4], surface_caps::kTexture}, texture);
    if (texture) {
      LockedArea area;
      if (texture->Lock(nullptr, area) == Result::DD_OK) {
        for (uint32_t y = 0; y < th; ++y) {
          // Only the pixels' bytes of a row are filled, while rows start a pitch apart, since the
          // pitch may be larger than the row.
          for (uint32_t x = 0; x < tw * BytesPerPixel(texture->Format()); ++x) area.bits[y * area.pitch + x] = in.Byte();
        }
        texture->Unlock();
      }
      device->SetTexture(0, texture);
    }
  }
  const int states = in.Byte() % 16;
  for (int i = 0; i < states; ++i) {
    // The state comes from the table, but its value is any number from 0 to 299, whether or not it
    // suits that state.
    device->SetRenderState(static_cast<RenderState>(kRenderStates[in.Byte() % std::size(kRenderStates)]), in.U32() % 300);
    device->SetTextureStageState(0, static_cast<TextureStageState>(kStageStates[in.Byte() % std::size(kStageStates)]),
                                 in.Byte() % 64);
  }
  if (in.Byte() & 1) {
    TMatrix4 m;
    for (auto& row : m.m) {
      for (float& v : row) v = in.Float();
    }
    device->SetTransform(static_cast<TransformType>(1 + in.Byte() % 3), m);
  }
  if (in.Byte() & 1) {
    Light light;
    light.type = static_cast<LightType>(1 + in.Byte() % 3);
    light.diffuse = {in.Float(), in.Float(), in.Float(), 1};
    light.position = {in.Float(), in.Float(), in.Float()};
    light.direction = {in.Float(), in.Float(), in.Float()};
    light.range = in.Float();
    light.attenuation0 = in.Float();
    light.theta = in.Float();
    light.phi = in.Float();
    // The light may be stored at any index from 0 to 255 while one of 0 to 3 is enabled, so a
    // light that was never set can be switched on.
    device->SetLight(in.Byte(), light);
    device->LightEnable(in.Byte() % 4, true);
  }
  if (in.Byte() & 1) {
    // The corner lies inside the target but the size is chosen apart from it, so the viewport can
    // reach beyond the edge: with w = 10, x = 9 and a width of 10 end at 19.
    Viewport vp{in.Byte() % w, in.Byte() % h, 1 + in.Byte() % w, 1 + in.Byte() % h, 0.0f, 1.0f};
    device->SetViewport(vp);
  }
  device->BeginScene();
  // Each round reads at least the byte that made the condition true, so the loop ends. Later reads
  // in the round may already be giving zeros.
  while (!in.Empty()) {
    const PrimitiveType type = static_cast<PrimitiveType>(in.Byte() % 8);
    // About one draw in eight takes a raw 32-bit format, the others one of the three in the table.
    const uint32_t format = (in.Byte() % 8 == 0) ? in.U32() : kFormats[in.Byte() % 3];
    const uint32_t count = in.Byte() % 24;
    // Every vertex is given 32 bytes. Too little input is padded with zeros by the resize: 3
    // vertices need 96 bytes, so with 40 left the last 56 are zero.
    const size_t bytes = std::min<size_t>(in.Left(), static_cast<size_t>(count) * 32);
    const uint8_t* begin = in.Take(bytes);
    std::vector<uint8_t> vertices(begin, begin + bytes);
    vertices.resize(static_cast<size_t>(count) * 32);
    // Sometimes a count larger than the buffer, which must be refused.
    const uint32_t claimed = (in.Byte() % 16 == 0) ? count + 1 : count;
    if (in.Byte() & 1) {
      std::vector<uint16_t> indices(in.Byte() % 24);
      // Indices run from 0 to count + 1, so the two highest lie past the last vertex. Adding 2
      // also keeps the divisor above zero when count is 0.
      for (uint16_t& i : indices) i = in.Byte() % (count + 2);
      device->DrawIndexedPrimitive(type, format, {vertices.data(), vertices.size()}, claimed, indices);
    } else {
      device->DrawPrimitive(type, format, {vertices.data(), vertices.size()}, claimed);
    }
  }
  device->EndScene();
  return 0;
}
