#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "base/math/matrix4.h"
#include "base/math/rect.h"
#include "host/display/display_config.h"
#include "host/display/fault_plan.h"
#include "host/display/raster/raster_types.h"
#include "host/display/raster/render_states.h"
#include "host/display/result_codes.h"

namespace host::display {
class DeviceShared;
class Surface;
}  // namespace host::display

namespace host::display::raster {

class DrawQueue;
class PrimitiveDrawer;
struct DrawState;

// The vertices of one draw: the bytes and how many of them there are, so
// that a vertex count that does not fit the buffer is refused.
struct VertexData {
  const void* bytes = nullptr;
  size_t size = 0;
};

// The 3-D device: a state machine over render states, stage-0 texture-stage
// states, transforms, viewport, material and lights, drawing the six
// primitive types into its render target with the fixed-function pipeline
// (transform, lighting, clipping, rasterising with Direct3D 7's rules,
// texturing, alpha and depth tests, blending). Made by
// DisplayDevice::Create3DDevice.
class RasterDevice {
 public:
  static constexpr uint32_t kStages = 8;
  // Vertex stride of every format the device accepts is computed from the
  // format; more vertices than this in one draw are refused.
  static constexpr uint32_t kMaxVertices = 1u << 20;

  RasterDevice(std::shared_ptr<DeviceShared> shared, const Device3DDesc& desc, std::shared_ptr<Surface> target);
  ~RasterDevice();
  RasterDevice(const RasterDevice&) = delete;
  RasterDevice& operator=(const RasterDevice&) = delete;

  const Device3DDesc& Caps() const { return mDesc; }

  // A scene brackets drawing: drawing outside one is
  // D3DERR_SCENE_NOT_IN_SCENE, a second BeginScene D3DERR_SCENE_IN_SCENE.
  Result BeginScene();
  Result EndScene();
  bool InScene() const { return mInScene; }

  // Clears the viewport (or the given rectangles within it) of the render
  // target (clear_flags::kTarget) to `color` and of the depth buffer
  // (kZBuffer) to `z`.
  Result Clear(std::span<const TRect> rects, uint32_t flags, uint32_t color, float z, uint32_t stencil);

  // A state number that is not in the list is E_INVALIDARG; values are
  // checked where a wrong one could not be drawn (blend factors, compare
  // functions, texture operations).
  Result SetRenderState(RenderState state, uint32_t value);
  Result GetRenderState(RenderState state, uint32_t& value) const;
  uint32_t RenderStateValue(RenderState state) const;
  Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value);
  Result GetTextureStageState(uint32_t stage, TextureStageState state, uint32_t& value) const;
  // The texture of a stage (none: textures read as opaque white).
  Result SetTexture(uint32_t stage, std::shared_ptr<Surface> texture);
  std::shared_ptr<Surface> GetTexture(uint32_t stage) const;

  Result SetTransform(TransformType type, const TMatrix4& matrix);
  Result GetTransform(TransformType type, TMatrix4& out) const;
  // The viewport must lie inside the render target (E_INVALIDARG).
  Result SetViewport(const Viewport& viewport);
  Result GetViewport(Viewport& out) const;
  Result SetMaterial(const Material& material);
  Result GetMaterial(Material& out) const;
  Result SetLight(uint32_t index, const Light& light);
  Result GetLight(uint32_t index, Light& out) const;
  // Enabling a light that was never set enables a default white point
  // light at the origin; more active lights than the device's maximum is
  // E_INVALIDARG.
  Result LightEnable(uint32_t index, bool enable);
  bool IsLightEnabled(uint32_t index) const;

  // Switches the render target (the viewport becomes the whole target).
  Result SetRenderTarget(std::shared_ptr<Surface> target);
  std::shared_ptr<Surface> GetRenderTarget() const { return mTarget; }

  // Draws `vertexCount` vertices of layout `vertexFormat` (fvf:: bits) as
  // the primitive type. Zero vertices draws nothing; a count that the
  // buffer cannot hold, a format the device cannot read or an unknown type
  // is a failure and draws nothing.
  Result DrawPrimitive(PrimitiveType type, uint32_t vertexFormat, VertexData vertices, uint32_t vertexCount,
                       uint32_t flags = 0);
  // The same through an index list; an index at or beyond vertexCount is
  // E_INVALIDARG and draws nothing.
  Result DrawIndexedPrimitive(PrimitiveType type, uint32_t vertexFormat, VertexData vertices, uint32_t vertexCount,
                              std::span<const uint16_t> indices, uint32_t flags = 0);

  // Bytes per vertex of a layout; 0 when the device cannot read it.
  static uint32_t VertexStride(uint32_t vertexFormat);

  // Rendering threads: 1 draws each primitive when it is drawn, on the
  // calling thread. More queue the draws, and draw the queue when anything
  // reads or changes a surface's pixels (locks, blits, flips, reads, clears),
  // when the render target changes, or when the queue is long: each draw is
  // set up once, then each thread draws bands of rows of the target through
  // the whole queue, in the order of the draws, so the picture is the same
  // (see DrawQueue). A new device takes ChooseDisplayThreadCount's number
  // (thread_count.h). Threads the system refuses are done without: the
  // device draws on those it got, or on the calling thread alone
  // (ThreadCount and RefusedThreads say how it went).
  void SetThreadCount(unsigned threads);
  // The threads the device draws on now, counting the calling thread.
  unsigned ThreadCount();
  // How many of the threads the last SetThreadCount asked for did not start
  // (once the system refuses one, no more are asked for).
  unsigned RefusedThreads();
  // Draws what is queued.
  void Finish();
  // The processor time (ms) of each piece of work the threads shared in the
  // last drawing of the queue (chunks of set-up, then bands of rows), in the
  // order they were taken: what the drawing takes on free cores follows from
  // them whatever else the machine runs. Empty when the calling thread drew
  // it alone.
  std::vector<double> LastFinishWorkTimes();
  // How long (ms, wall clock) each of the other threads took to start on
  // the last drawing of the queue after it was woken: time the drawing
  // waits that no processor time shows. Empty when none was woken.
  std::vector<double> LastFinishWakeDelays();
  // The thread count a new device takes (ChooseDisplayThreadCount).
  static unsigned DefaultThreadCount();

 private:
  friend class PrimitiveDrawer;
  Result Draw(PrimitiveType type, uint32_t vertexFormat, VertexData vertices, uint32_t vertexCount,
              const uint16_t* indices, uint32_t indexCount, DeviceCall call);

  std::shared_ptr<DeviceShared> mShared;
  Device3DDesc mDesc;
  std::shared_ptr<Surface> mTarget;
  bool mInScene = false;
  // The states by number (only the known numbers are ever set; the others
  // stay 0): a draw reads some forty of them.
  static constexpr uint32_t kRenderStateSlots = 149, kStageStateSlots = 22;
  std::array<uint32_t, kRenderStateSlots> mRenderStates{};
  std::array<std::array<uint32_t, kStageStateSlots>, kStages> mStageStates{};
  std::array<std::shared_ptr<Surface>, kStages> mTextures;
  TMatrix4 mWorld, mView, mProjection;
  // World times view, and that times projection, made again by the first
  // draw after a transform changes.
  TMatrix4 mWorldView, mWorldViewProjection;
  bool mTransformsChanged = true;
  Viewport mViewport;
  Material mMaterial;
  std::map<uint32_t, Light> mLights;
  std::map<uint32_t, bool> mLightEnabled;
  std::unique_ptr<PrimitiveDrawer> mDrawer;

  void Queue(const DrawState& state, PrimitiveType type, uint32_t vertexFormat, const uint8_t* vertices,
             uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
             std::shared_ptr<const std::vector<uint32_t>> texels);
  std::mutex mQueueMutex;  // the queue, and drawing it
  std::unique_ptr<DrawQueue> mQueue;  // with several threads
  std::vector<double> mFinishWorkTimes, mFinishWakeDelays;
  unsigned mRefusedThreads = 0;
};

}  // namespace host::display::raster
