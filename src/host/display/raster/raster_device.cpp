/*
 * Holds a drawing device's render states, texture stages, transforms, lights, material and
 * viewport, and turns them into pixels when a draw call comes. Draw gathers the current settings
 * into a DrawState and hands it to the drawer at once or, when there is a queue with threads of
 * its own, adds it to that queue. Finish draws what is queued: when the queue is full, before the
 * target or the thread count changes, and when the shared object runs the function registered with
 * it. mQueueMutex guards the queue and its figures. Draws are accepted only between BeginScene and
 * EndScene.
 */
#include "host/display/raster/raster_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "host/display/caps.h"
#include "host/display/device_shared.h"
#include "host/display/raster/draw_queue.h"
#include "host/display/raster/primitive_drawer.h"
#include "host/display/raster/thread_count.h"
#include "host/display/surface.h"

namespace host::display::raster {

namespace {

// The list macro expands to one case label for each listed state. The constructor asserts that the
// listed numbers are below kRenderStateSlots, so a number accepted here can index mRenderStates
// without another check.
bool KnownRenderState(uint32_t state) {
  switch (state) {
#define HOST_RASTER_RENDER_STATE_CASE(name, number, value) case number:
    HOST_RASTER_RENDER_STATE_LIST(HOST_RASTER_RENDER_STATE_CASE)
#undef HOST_RASTER_RENDER_STATE_CASE
    return true;
  }
  return false;
}

// Works as KnownRenderState does, for the slots of one texture stage.
bool KnownStageState(uint32_t state) {
  switch (state) {
#define HOST_RASTER_STAGE_STATE_CASE(name, number, value) case number:
    HOST_RASTER_STAGE_STATE_LIST(HOST_RASTER_STAGE_STATE_CASE)
#undef HOST_RASTER_STAGE_STATE_CASE
    return true;
  }
  return false;
}

// Both ends belong to the range.
bool InRange(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

// Values that could not be drawn are refused when they are set.
bool ValidRenderStateValue(RenderState state, uint32_t v) {
  switch (state) {
    case RenderState::SRCBLEND:
    case RenderState::DESTBLEND: return InRange(v, 1, 13);
    case RenderState::ZFUNC:
    case RenderState::ALPHAFUNC: return InRange(v, 1, 8);
    case RenderState::CULLMODE:
    case RenderState::SHADEMODE:
    case RenderState::FILLMODE: return InRange(v, 1, 3);
    case RenderState::DIFFUSEMATERIALSOURCE:
    case RenderState::SPECULARMATERIALSOURCE:
    case RenderState::AMBIENTMATERIALSOURCE:
    case RenderState::EMISSIVEMATERIALSOURCE: return v <= 2;
    case RenderState::ZENABLE: return v <= 2;
    case RenderState::ANTIALIAS: return v <= 2;
    // States without a case here take any value, such as colours and on/off switches, which Draw
    // tests against zero.
    default: return true;
  }
}

// The listed operations are the ones accepted; a number that matches no case falls out of the
// switch and is refused.
bool ValidTextureOp(uint32_t v) {
  switch (static_cast<TextureOp>(v)) {
    case TextureOp::DISABLE:
    case TextureOp::SELECTARG1:
    case TextureOp::SELECTARG2:
    case TextureOp::MODULATE:
    case TextureOp::MODULATE2X:
    case TextureOp::MODULATE4X:
    case TextureOp::ADD:
    case TextureOp::ADDSIGNED:
    case TextureOp::SUBTRACT:
    case TextureOp::BLENDDIFFUSEALPHA:
    case TextureOp::BLENDTEXTUREALPHA:
    case TextureOp::BLENDFACTORALPHA: return true;
  }
  return false;
}

bool ValidStageStateValue(TextureStageState state, uint32_t v) {
  switch (state) {
    case TextureStageState::COLOROP:
    case TextureStageState::ALPHAOP: return ValidTextureOp(v);
    case TextureStageState::COLORARG1:
    case TextureStageState::COLORARG2:
    case TextureStageState::ALPHAARG1:
    case TextureStageState::ALPHAARG2:
      // An argument is a source in the select bits plus two optional flags, complement and alpha
      // replicate. The source must not lie beyond specular, and a bit outside these fields refuses
      // the value.
      return (v & texture_arg::kSelectMask) <= texture_arg::kSpecular &&
             (v & ~(texture_arg::kSelectMask | texture_arg::kComplement | texture_arg::kAlphaReplicate)) == 0;
    case TextureStageState::ADDRESS:
    case TextureStageState::ADDRESSU:
    case TextureStageState::ADDRESSV: return InRange(v, 1, 4);
    case TextureStageState::MAGFILTER: return InRange(v, 1, 5);
    case TextureStageState::MINFILTER: return InRange(v, 1, 3);
    case TextureStageState::MIPFILTER: return InRange(v, 1, 3);
    default: return true;
  }
}

// An infinity or NaN in a matrix would spread to every vertex it transforms, so SetTransform
// refuses the matrix as a whole.
bool FiniteMatrix(const TMatrix4& m) {
  for (const auto& row : m.m) {
    for (float v : row) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

bool FiniteColour(const TColorF& c) {
  return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// Bytes 0 to 255 become 0 to 1, so 0x80 gives 128 / 255, about 0.502. Alpha needs no mask, because
// the shift leaves only its eight bits.
TColorF ColourFromArgb(uint32_t c) {
  return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f};
}

}  // namespace

// The target must not be null, as its size gives the first viewport. Defaults come from the same
// lists that the Known checks use, so a state that can be read has a value from the start.
RasterDevice::RasterDevice(std::shared_ptr<DeviceShared> shared, const Device3DDesc& desc,
                           std::shared_ptr<Surface> target)
    : mShared(std::move(shared)), mDesc(desc), mTarget(std::move(target)), mDrawer(std::make_unique<PrimitiveDrawer>()) {
#define HOST_RASTER_RENDER_STATE_DEFAULT(name, number, value) \
  static_assert(number < kRenderStateSlots);                   \
  mRenderStates[number] = value;
  HOST_RASTER_RENDER_STATE_LIST(HOST_RASTER_RENDER_STATE_DEFAULT)
#undef HOST_RASTER_RENDER_STATE_DEFAULT
  for (uint32_t stage = 0; stage < kStages; ++stage) {
#define HOST_RASTER_STAGE_STATE_DEFAULT(name, number, value) \
  static_assert(number < kStageStateSlots);                   \
  mStageStates[stage][number] = value;
    HOST_RASTER_STAGE_STATE_LIST(HOST_RASTER_STAGE_STATE_DEFAULT)
#undef HOST_RASTER_STAGE_STATE_DEFAULT
    if (stage > 0) {
      // The list gives every stage the same defaults, so the stages after the first are switched
      // off separately.
      mStageStates[stage][static_cast<uint32_t>(TextureStageState::COLOROP)] = static_cast<uint32_t>(TextureOp::DISABLE);
      mStageStates[stage][static_cast<uint32_t>(TextureStageState::ALPHAOP)] = static_cast<uint32_t>(TextureOp::DISABLE);
    }
  }
  mViewport.width = mTarget->Width();
  mViewport.height = mTarget->Height();
  // Comes last because it may register Finish with the shared object, which can then call into
  // this device.
  SetThreadCount(DefaultThreadCount());
}

// Going down to one thread withdraws the registered function, which holds a plain pointer to this
// device, then draws what is still queued and destroys the queue. With no queue nothing is
// registered, and the early return is enough.
RasterDevice::~RasterDevice() { SetThreadCount(1); }

unsigned RasterDevice::DefaultThreadCount() { return ChooseDisplayThreadCount().threads; }

void RasterDevice::SetThreadCount(unsigned threads) {
  threads = std::max(threads, 1u);
  // The comparison is with the count the queue reports, not with the one last asked for. If some
  // threads were refused, asking for the same number again therefore builds a new queue and tries
  // once more.
  if (threads == ThreadCount()) {
    std::lock_guard lock(mQueueMutex);
    mRefusedThreads = 0;
    return;
  }
  // Taken away before the queue's lock (a surface operation on another
  // thread finishes the queue under the shared lock, then takes the
  // queue's); it waits for such a run to end.
  mShared->SetPendingWork(this, nullptr);
  // Draws what is waiting before the queue is destroyed below. Finish takes mQueueMutex itself, so
  // it is called before the lock in the next block.
  Finish();
  // Threads are started through the device's planned faults, so that tests
  // can have the system refuse them.
  const RowWorkers::ThreadStarter start = [shared = mShared](std::function<void()> body) {
    // The starter holds its own reference to the shared object, so it does not depend on this
    // device. A planned fault throws the error that std::thread itself throws when the system has
    // no thread to give.
    if (shared->Fault(DeviceCall::StartThread))
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  };
  bool queued = false;
  {
    std::lock_guard lock(mQueueMutex);
    // The old queue is destroyed before the new one starts its threads, so the two sets do not
    // exist together.
    mQueue.reset();
    mRefusedThreads = 0;
    if (threads > 1) {
      auto queue = std::make_unique<DrawQueue>(threads, start);
      mRefusedThreads = queue->Refused();
      // Without a thread of its own the queue would only delay the drawing.
      if (queue->Threads() > 1) mQueue = std::move(queue);
    }
    queued = mQueue != nullptr;
  }
  // Registered once mQueueMutex is free again, which keeps the order of locks described above.
  // Without a queue nothing is registered, since Draw has then finished its pixels by the time it
  // returns.
  if (queued) mShared->SetPendingWork(this, [this] { Finish(); });
}

// One means that there is no queue and draws run on the calling thread.
unsigned RasterDevice::ThreadCount() {
  std::lock_guard lock(mQueueMutex);
  return mQueue ? mQueue->Threads() : 1u;
}

unsigned RasterDevice::RefusedThreads() {
  std::lock_guard lock(mQueueMutex);
  return mRefusedThreads;
}

// Needs a queue, which Draw checks for. The entries of held are pointers to shared pointers, two
// of them this function's own depth and texels, so they are good only until it returns.
void RasterDevice::Queue(const DrawState& state, PrimitiveType type, uint32_t vertexFormat, const uint8_t* vertices,
                         uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                         std::shared_ptr<const std::vector<uint32_t>> texels) {
  std::shared_ptr<Surface> depth;
  DrawQueue::Held held;
  held.target = &mTarget;
  // The state has just a raw pointer to the z-buffer, so the shared pointer is fetched again for
  // the queue. It is left out when the draw does no depth test.
  if (state.depth != nullptr) {
    depth = mTarget->AttachedZBuffer();
    held.depth = &depth;
  }
  if (state.usesTexture) held.texture = &mTextures[0];
  held.texels = &texels;
  bool full;
  {
    std::lock_guard lock(mQueueMutex);
    // The shared object is told once when the queue goes from empty to filled, not for each draw.
    // Finish makes the matching RemovePendingQueue call after drawing, so the two stay in pairs.
    if (mQueue->Empty()) mShared->AddPendingQueue();
    full = mQueue->Add(state, held, type, vertexFormat, vertices, vertexCount, indices, indexCount);
  }
  // Finish locks mQueueMutex, so it waits until the block above has released it.
  if (full) Finish();
}

std::vector<double> RasterDevice::LastFinishWorkTimes() {
  std::lock_guard lock(mQueueMutex);
  return mFinishWorkTimes;
}

std::vector<double> RasterDevice::LastFinishWakeDelays() {
  std::lock_guard lock(mQueueMutex);
  return mFinishWakeDelays;
}

// Draws with the lock held, so a second caller waits until the pixels are done and then finds the
// queue empty. The timings are copied out here, and an empty queue leaves those of the last real
// run in place.
void RasterDevice::Finish() {
  std::lock_guard lock(mQueueMutex);
  if (!mQueue || mQueue->Empty()) return;
  mQueue->DrawAll();
  mFinishWorkTimes = mQueue->LastWorkTimes();
  mFinishWakeDelays = mQueue->LastWakeDelays();
  mShared->RemovePendingQueue();
}

Result RasterDevice::BeginScene() {
  // A planned fault is returned before anything changes, as in the setters below.
  if (auto fault = mShared->Fault(DeviceCall::BeginScene)) return *fault;
  if (mInScene) return Result::D3DERR_SCENE_IN_SCENE;
  if (mTarget->IsLost() != Result::DD_OK) return Result::DDERR_SURFACELOST;
  mInScene = true;
  return Result::DD_OK;
}

Result RasterDevice::EndScene() {
  if (auto fault = mShared->Fault(DeviceCall::EndScene)) {
    // Even a faulted end closes the scene; otherwise the next BeginScene would fail with
    // D3DERR_SCENE_IN_SCENE.
    mInScene = false;
    return *fault;
  }
  if (!mInScene) return Result::D3DERR_SCENE_NOT_IN_SCENE;
  mInScene = false;
  // Draws left out for want of memory make the scene's end fail as a
  // device out of memory: the frame lacks them, and the game goes on.
  std::lock_guard lock(mQueueMutex);
  // The scene is already closed at this point, so the error does not block the next BeginScene.
  // Finish is not called here, and draws may stay queued past the end of the scene.
  if (mQueue && mQueue->TakeOutOfMemory()) return Result::E_OUTOFMEMORY;
  return Result::DD_OK;
}

// Clears colour, depth or both within the viewport. The arguments and the target are checked
// before the first fill, so a refused call changes no pixels. The last parameter is ignored.
Result RasterDevice::Clear(std::span<const TRect> rects, uint32_t flags, uint32_t color, float z, uint32_t) {
  if (auto fault = mShared->Fault(DeviceCall::Clear)) return *fault;
  if ((flags & (clear_flags::kTarget | clear_flags::kZBuffer)) == 0) return Result::E_INVALIDARG;
  std::shared_ptr<Surface> depth = mTarget->AttachedZBuffer();
  if ((flags & clear_flags::kZBuffer) && !depth) return Result::E_INVALIDARG;
  if (!std::isfinite(z) || z < 0.0f || z > 1.0f) return Result::E_INVALIDARG;
  if (mTarget->IsLost() != Result::DD_OK) return Result::DDERR_SURFACELOST;
  const TRect view(static_cast<int32_t>(mViewport.x), static_cast<int32_t>(mViewport.y),
                   static_cast<int32_t>(mViewport.x + mViewport.width),
                   static_cast<int32_t>(mViewport.y + mViewport.height));
  std::vector<TRect> areas;
  // No rectangles means the whole viewport. Given ones are cut to it and dropped when nothing
  // remains, so a call whose rectangles all lie outside succeeds without clearing.
  if (rects.empty()) {
    areas.push_back(view);
  } else {
    for (const TRect& r : rects) {
      TRect cut;
      cut.Intersect(r, view);
      if (!cut.IsEmpty()) areas.push_back(cut);
    }
  }
  for (const TRect& area : areas) {
    if (flags & clear_flags::kTarget) {
      mTarget->ColorFill(&area, FromArgb(mTarget->Format(), color));
    }
    if ((flags & clear_flags::kZBuffer) && depth) {
      TRect depthArea;
      // The z-buffer may be smaller than the target, so the area is cut again to its bounds.
      depthArea.Intersect(area, depth->Bounds());
      if (depthArea.IsEmpty()) continue;
      const bool is16 = BytesPerPixel(depth->Format()) == 2;
      // Maps 0..1 to the full integer range, rounded: at 16 bits, 0.5 gives 32767.5 + 0.5 = 32768
      // and 1.0 gives 65535. The 32-bit case is worked out in double because a float would round
      // 4294967295 up to 4294967296, which does not fit.
      const uint32_t value = is16 ? static_cast<uint32_t>(z * 65535.0 + 0.5)
                                  : static_cast<uint32_t>(static_cast<double>(z) * 4294967295.0 + 0.5);
      depth->ColorFill(&depthArea, value);
    }
  }
  return Result::DD_OK;
}

// Only stores the value. Draw reads the states afresh for each call, so a change affects later
// draws and not those already queued.
Result RasterDevice::SetRenderState(RenderState state, uint32_t value) {
  if (auto fault = mShared->Fault(DeviceCall::SetRenderState)) return *fault;
  const uint32_t number = static_cast<uint32_t>(state);
  if (!KnownRenderState(number) || !ValidRenderStateValue(state, value)) return Result::E_INVALIDARG;
  mRenderStates[number] = value;
  return Result::DD_OK;
}

Result RasterDevice::GetRenderState(RenderState state, uint32_t& value) const {
  const uint32_t number = static_cast<uint32_t>(state);
  if (!KnownRenderState(number)) return Result::E_INVALIDARG;
  value = mRenderStates[number];
  return Result::DD_OK;
}

// Unlike GetRenderState this does not ask whether the state is listed; a number past the array
// gives 0.
uint32_t RasterDevice::RenderStateValue(RenderState state) const {
  const uint32_t number = static_cast<uint32_t>(state);
  return number < kRenderStateSlots ? mRenderStates[number] : 0;
}

Result RasterDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
  if (auto fault = mShared->Fault(DeviceCall::SetTextureStageState)) return *fault;
  const uint32_t number = static_cast<uint32_t>(state);
  if (stage >= kStages || !KnownStageState(number) || !ValidStageStateValue(state, value)) return Result::E_INVALIDARG;
  // ADDRESS sets both directions at once, and Draw reads just ADDRESSU and ADDRESSV. A later
  // ADDRESSU changes that direction alone, while ADDRESS still reads back the value last given to
  // it.
  if (state == TextureStageState::ADDRESS) {
    mStageStates[stage][static_cast<uint32_t>(TextureStageState::ADDRESSU)] = value;
    mStageStates[stage][static_cast<uint32_t>(TextureStageState::ADDRESSV)] = value;
  }
  mStageStates[stage][number] = value;
  return Result::DD_OK;
}

Result RasterDevice::GetTextureStageState(uint32_t stage, TextureStageState state, uint32_t& value) const {
  if (stage >= kStages) return Result::E_INVALIDARG;
  const uint32_t number = static_cast<uint32_t>(state);
  if (!KnownStageState(number)) return Result::E_INVALIDARG;
  value = mStageStates[stage][number];
  return Result::DD_OK;
}

// A null texture unbinds the stage. Textures are kept for all stages, but Draw samples the one in
// stage 0.
Result RasterDevice::SetTexture(uint32_t stage, std::shared_ptr<Surface> texture) {
  if (auto fault = mShared->Fault(DeviceCall::SetTexture)) return *fault;
  if (stage >= kStages) return Result::E_INVALIDARG;
  if (texture && IsDepthFormat(texture->Format())) return Result::DDERR_INVALIDPIXELFORMAT;
  mTextures[stage] = std::move(texture);
  return Result::DD_OK;
}

std::shared_ptr<Surface> RasterDevice::GetTexture(uint32_t stage) const {
  return stage < kStages ? mTextures[stage] : nullptr;
}

Result RasterDevice::SetTransform(TransformType type, const TMatrix4& matrix) {
  if (auto fault = mShared->Fault(DeviceCall::SetTransform)) return *fault;
  if (!FiniteMatrix(matrix)) return Result::E_INVALIDARG;
  switch (type) {
    case TransformType::WORLD: mWorld = matrix; break;
    case TransformType::VIEW: mView = matrix; break;
    case TransformType::PROJECTION: mProjection = matrix; break;
    default: return Result::E_INVALIDARG;
  }
  // The products of the matrices are worked out by the next draw that needs them, so several
  // changes in a row cost one multiplication pass. An unknown type returns earlier and leaves the
  // flag alone.
  mTransformsChanged = true;
  return Result::DD_OK;
}

Result RasterDevice::GetTransform(TransformType type, TMatrix4& out) const {
  if (auto fault = mShared->Fault(DeviceCall::GetTransform)) return *fault;
  switch (type) {
    case TransformType::WORLD: out = mWorld; return Result::DD_OK;
    case TransformType::VIEW: out = mView; return Result::DD_OK;
    case TransformType::PROJECTION: out = mProjection; return Result::DD_OK;
  }
  return Result::E_INVALIDARG;
}

Result RasterDevice::SetViewport(const Viewport& viewport) {
  if (auto fault = mShared->Fault(DeviceCall::SetViewport)) return *fault;
  // Added in 64 bits because 32 could wrap: x = 4294967295 with width 2 would come out as 1 and
  // pass the test against the target's width.
  const uint64_t right = static_cast<uint64_t>(viewport.x) + viewport.width;
  const uint64_t bottom = static_cast<uint64_t>(viewport.y) + viewport.height;
  // The viewport must have a size, lie wholly inside the target and keep 0 <= minZ <= maxZ <= 1;
  // equal depths are allowed. NaN is tested for explicitly, since comparisons with it are false
  // and would let it through.
  if (viewport.width == 0 || viewport.height == 0 || right > mTarget->Width() || bottom > mTarget->Height() ||
      !std::isfinite(viewport.minZ) || !std::isfinite(viewport.maxZ) || viewport.minZ < 0.0f ||
      viewport.maxZ > 1.0f || viewport.minZ > viewport.maxZ) {
    return Result::E_INVALIDARG;
  }
  mViewport = viewport;
  return Result::DD_OK;
}

Result RasterDevice::GetViewport(Viewport& out) const {
  out = mViewport;
  return Result::DD_OK;
}

Result RasterDevice::SetMaterial(const Material& material) {
  if (auto fault = mShared->Fault(DeviceCall::SetMaterial)) return *fault;
  // Non-finite colours or power are refused here, so lighting does not meet them later.
  if (!FiniteColour(material.diffuse) || !FiniteColour(material.ambient) || !FiniteColour(material.specular) ||
      !FiniteColour(material.emissive) || !std::isfinite(material.power)) {
    return Result::E_INVALIDARG;
  }
  mMaterial = material;
  return Result::DD_OK;
}

Result RasterDevice::GetMaterial(Material& out) const {
  out = mMaterial;
  return Result::DD_OK;
}

// Stores a light without enabling it. The index is a map key, so it may be any number, and setting
// it again replaces the light.
Result RasterDevice::SetLight(uint32_t index, const Light& light) {
  if (auto fault = mShared->Fault(DeviceCall::SetLight)) return *fault;
  const bool typeOk = light.type == LightType::POINT || light.type == LightType::SPOT ||
                      light.type == LightType::DIRECTIONAL;
  const float numbers[] = {light.position.x, light.position.y, light.position.z, light.direction.x,
                           light.direction.y, light.direction.z, light.range, light.falloff,
                           light.attenuation0, light.attenuation1, light.attenuation2, light.theta, light.phi};
  bool finite = FiniteColour(light.diffuse) && FiniteColour(light.specular) && FiniteColour(light.ambient);
  for (float v : numbers) finite = finite && std::isfinite(v);
  if (!typeOk || !finite || light.range < 0.0f) return Result::E_INVALIDARG;
  // A directional light has nothing but its direction to shine along, so a zero vector is refused.
  // The length is otherwise free and is not normalised here.
  if (light.type == LightType::DIRECTIONAL && light.direction.LengthSquared() == 0.0f) return Result::E_INVALIDARG;
  mLights[index] = light;
  return Result::DD_OK;
}

Result RasterDevice::GetLight(uint32_t index, Light& out) const {
  const auto it = mLights.find(index);
  if (it == mLights.end()) return Result::E_INVALIDARG;
  out = it->second;
  return Result::DD_OK;
}

Result RasterDevice::LightEnable(uint32_t index, bool enable) {
  if (auto fault = mShared->Fault(DeviceCall::LightEnable)) return *fault;
  // Disabling erases the entry instead of storing false, so the size of mLightEnabled is the
  // number of enabled lights, which the limit below relies on.
  if (!enable) {
    mLightEnabled.erase(index);
    return Result::DD_OK;
  }
  // An index that is already enabled passes even at the limit, because it adds no light.
  if (!mLightEnabled.count(index) && mLightEnabled.size() >= mDesc.maxActiveLights) return Result::E_INVALIDARG;
  // Enabling an index that was never set creates a white light for it. This keeps the rule that
  // every enabled index has an entry in mLights, which Draw's at() depends on.
  if (!mLights.count(index)) {
    Light light;
    light.diffuse = {1, 1, 1, 0};
    // The square root of the largest float, about 1.8e19, is the greatest range whose square still
    // fits in a float.
    light.range = std::sqrt(std::numeric_limits<float>::max());
    light.attenuation0 = 1.0f;
    mLights[index] = light;
  }
  mLightEnabled[index] = true;
  return Result::DD_OK;
}

bool RasterDevice::IsLightEnabled(uint32_t index) const { return mLightEnabled.count(index) != 0; }

Result RasterDevice::SetRenderTarget(std::shared_ptr<Surface> target) {
  if (auto fault = mShared->Fault(DeviceCall::SetRenderTarget)) return *fault;
  if (!target) return Result::E_INVALIDARG;
  // The target must be a 3D device surface or a back buffer, and must hold colour.
  if ((target->Desc().caps & (surface_caps::k3DDevice | surface_caps::kBackBuffer)) == 0 ||
      IsDepthFormat(target->Format())) {
    return Result::DDERR_INVALIDCAPS;
  }
  // Later draws may read the old target as a texture: its pixels are
  // finished first.
  Finish();
  mTarget = std::move(target);
  // The old viewport was checked against the old target and might reach outside the new one, so it
  // is reset to the whole surface and the full depth range.
  mViewport = Viewport{0, 0, mTarget->Width(), mTarget->Height(), 0.0f, 1.0f};
  return Result::DD_OK;
}

// Gives the bytes of one vertex, or 0 for a format that cannot be drawn. Transformed position,
// diffuse, specular and one texture set make 16 + 4 + 4 + 8 = 32.
uint32_t RasterDevice::VertexStride(uint32_t format) {
  constexpr uint32_t known = fvf::kPositionMask | fvf::kNormal | fvf::kReserved1 | fvf::kDiffuse | fvf::kSpecular |
                             fvf::kTexCountMask;
  if (format & ~known) return 0;
  const uint32_t position = format & fvf::kPositionMask;
  if (position != fvf::kXyz && position != fvf::kXyzRhw) return 0;
  // Vertices with rhw are already transformed and are not lit, so a normal makes no sense with
  // them.
  if (position == fvf::kXyzRhw && (format & fvf::kNormal)) return 0;
  // The number of texture sets is a field starting at bit 8; each set adds two floats, 8 bytes.
  const uint32_t texSets = (format & fvf::kTexCountMask) >> 8;
  if (texSets > 8) return 0;
  uint32_t stride = position == fvf::kXyz ? 12 : 16;
  if (format & fvf::kNormal) stride += 12;
  if (format & fvf::kReserved1) stride += 4;
  if (format & fvf::kDiffuse) stride += 4;
  if (format & fvf::kSpecular) stride += 4;
  return stride + texSets * 8;
}

Result RasterDevice::DrawPrimitive(PrimitiveType type, uint32_t vertexFormat, VertexData vertices,
                                   uint32_t vertexCount, uint32_t) {
  return Draw(type, vertexFormat, vertices, vertexCount, nullptr, 0, DeviceCall::DrawPrimitive);
}

// The indices are checked against the vertex count before the general checks, so the stages can
// look vertices up by index without a test. One bad index refuses the whole draw, even outside a
// scene.
Result RasterDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t vertexFormat, VertexData vertices,
                                          uint32_t vertexCount, std::span<const uint16_t> indices, uint32_t) {
  if (indices.size() > kMaxVertices) return Result::E_INVALIDARG;
  for (uint16_t i : indices) {
    if (i >= vertexCount) return Result::E_INVALIDARG;
  }
  return Draw(type, vertexFormat, vertices, vertexCount, indices.data(), static_cast<uint32_t>(indices.size()),
              DeviceCall::DrawIndexedPrimitive);
}

// Both draw calls end here; call says which of them a planned fault applies to. The settings are
// copied into a DrawState, so the drawer does not read the device's own states.
Result RasterDevice::Draw(PrimitiveType type, uint32_t vertexFormat, VertexData vertices, uint32_t vertexCount,
                          const uint16_t* indices, uint32_t indexCount, DeviceCall call) {
  if (auto fault = mShared->Fault(call)) return *fault;
  if (!mInScene) return Result::D3DERR_SCENE_NOT_IN_SCENE;
  const uint32_t t = static_cast<uint32_t>(type);
  if (t < 1 || t > 6) return Result::D3DERR_INVALIDPRIMITIVETYPE;
  const uint32_t stride = VertexStride(vertexFormat);
  if (stride == 0) return Result::D3DERR_INVALIDVERTEXFORMAT;
  if (vertexCount > kMaxVertices) return Result::E_INVALIDARG;
  // Dividing the size avoids the overflow that count times stride could have: 100 bytes at a
  // stride of 32 hold 3 whole vertices, so a count of 4 is refused. A null pointer is accepted
  // only with no vertices.
  if (vertexCount > 0 && (vertices.bytes == nullptr || vertices.size / stride < vertexCount)) {
    return Result::E_INVALIDARG;
  }
  if (mTarget->IsLocked()) return Result::DDERR_SURFACEBUSY;
  if (mTarget->IsLost() != Result::DD_OK) return Result::DDERR_SURFACELOST;
  if (vertexCount == 0 || (indices != nullptr && indexCount == 0)) return Result::DD_OK;

  DrawState s;
  s.target = mTarget.get();
  s.viewport = mViewport;
  TRect view(static_cast<int32_t>(mViewport.x), static_cast<int32_t>(mViewport.y),
             static_cast<int32_t>(mViewport.x + mViewport.width), static_cast<int32_t>(mViewport.y + mViewport.height));
  s.scissor.Intersect(view, mTarget->Bounds());
  // A scissor without pixels is not an error; there is just nothing to draw.
  if (s.scissor.IsEmpty()) return Result::DD_OK;
  auto rs = [this](RenderState st) { return RenderStateValue(st); };
  std::shared_ptr<Surface> depth = mTarget->AttachedZBuffer();
  // Depth testing turns itself off, without failing the draw, when the z-buffer is missing, lost
  // or smaller than the target in either direction. The size rule keeps every target pixel within
  // the z-buffer.
  s.depthTest = rs(RenderState::ZENABLE) != 0 && depth && depth->IsLost() == Result::DD_OK &&
                depth->Width() >= mTarget->Width() && depth->Height() >= mTarget->Height();
  s.depth = s.depthTest ? depth.get() : nullptr;
  // Depth is not written without the test, even if ZWRITEENABLE is set.
  s.depthWrite = s.depthTest && rs(RenderState::ZWRITEENABLE) != 0;
  s.depthFunc = static_cast<Compare>(rs(RenderState::ZFUNC));
  s.alphaTest = rs(RenderState::ALPHATESTENABLE) != 0;
  s.alphaFunc = static_cast<Compare>(rs(RenderState::ALPHAFUNC));
  s.alphaRef = rs(RenderState::ALPHAREF);
  s.blend = rs(RenderState::ALPHABLENDENABLE) != 0;
  s.srcBlend = static_cast<Blend>(rs(RenderState::SRCBLEND));
  s.dstBlend = static_cast<Blend>(rs(RenderState::DESTBLEND));
  s.cull = static_cast<Cull>(rs(RenderState::CULLMODE));
  s.shade = static_cast<Shade>(rs(RenderState::SHADEMODE));
  s.fill = static_cast<Fill>(rs(RenderState::FILLMODE));
  s.specular = rs(RenderState::SPECULARENABLE) != 0;
  s.textureFactor = rs(RenderState::TEXTUREFACTOR);

  // Only the first stage is drawn; the settings of later stages are stored but not read here.
  const auto& stage = mStageStates[0];
  auto ts = [&stage](TextureStageState st) { return stage[static_cast<uint32_t>(st)]; };
  s.colorOp = static_cast<TextureOp>(ts(TextureStageState::COLOROP));
  s.alphaOp = static_cast<TextureOp>(ts(TextureStageState::ALPHAOP));
  s.colorArg1 = ts(TextureStageState::COLORARG1);
  s.colorArg2 = ts(TextureStageState::COLORARG2);
  s.alphaArg1 = ts(TextureStageState::ALPHAARG1);
  s.alphaArg2 = ts(TextureStageState::ALPHAARG2);
  auto isTexture = [](uint32_t arg) { return (arg & texture_arg::kSelectMask) == texture_arg::kTexture; };
  // All four arguments count, even one that the chosen operation ignores. BLENDTEXTUREALPHA is
  // tested separately because it reads the texture's alpha without any argument naming it.
  s.usesTexture = isTexture(s.colorArg1) || isTexture(s.colorArg2) || isTexture(s.alphaArg1) ||
                  isTexture(s.alphaArg2) || s.colorOp == TextureOp::BLENDTEXTUREALPHA ||
                  s.alphaOp == TextureOp::BLENDTEXTUREALPHA;
  s.sampler.addressU = static_cast<TextureAddress>(ts(TextureStageState::ADDRESSU));
  s.sampler.addressV = static_cast<TextureAddress>(ts(TextureStageState::ADDRESSV));
  s.sampler.border = ts(TextureStageState::BORDERCOLOR);
  // Any filter other than POINT is drawn as linear.
  s.linearMagnify = ts(TextureStageState::MAGFILTER) != static_cast<uint32_t>(TextureFilter::POINT);
  s.linearMinify = ts(TextureStageState::MINFILTER) != static_cast<uint32_t>(TextureFilter::POINT);
  // Receives the converted texels when BindTexture had to make or reuse a copy, and stays null
  // when the surface is sampled in place. Passing it on keeps the sampler's pointer valid for a
  // draw that runs later.
  std::shared_ptr<const std::vector<uint32_t>> texels;
  if (s.usesTexture) mDrawer->BindTexture(mTextures[0], s.sampler, &texels);

  s.view = mView;
  if (mTransformsChanged) {
    mWorldView = TMatrix4::Multiply(mWorld, mView);
    mWorldViewProjection = TMatrix4::Multiply(mWorldView, mProjection);
    mTransformsChanged = false;
  }
  s.worldView = mWorldView;
  s.worldViewProjection = mWorldViewProjection;
  s.lighting = rs(RenderState::LIGHTING) != 0;
  s.normalize = rs(RenderState::NORMALIZENORMALS) != 0;
  s.localViewer = rs(RenderState::LOCALVIEWER) != 0;
  s.colorVertex = rs(RenderState::COLORVERTEX) != 0;
  s.diffuseSource = static_cast<MaterialSource>(rs(RenderState::DIFFUSEMATERIALSOURCE));
  s.specularSource = static_cast<MaterialSource>(rs(RenderState::SPECULARMATERIALSOURCE));
  s.ambientSource = static_cast<MaterialSource>(rs(RenderState::AMBIENTMATERIALSOURCE));
  s.emissiveSource = static_cast<MaterialSource>(rs(RenderState::EMISSIVEMATERIALSOURCE));
  s.ambient = ColourFromArgb(rs(RenderState::AMBIENT));
  s.material = mMaterial;
  if (s.lighting) {
    for (const auto& [index, enabled] : mLightEnabled) {
      // A copy is changed, so the stored light stays in world space and follows the view afresh at
      // each draw.
      Light light = mLights.at(index);
      light.position = TMatrix4::TransformPoint(light.position, mView);
      const TVec3 d = light.direction;
      // A direction takes the upper 3x3 part of the view and not its translation, so a camera that
      // only moves leaves it unchanged while the light's position shifts.
      light.direction = {d.x * mView.m[0][0] + d.y * mView.m[1][0] + d.z * mView.m[2][0],
                         d.x * mView.m[0][1] + d.y * mView.m[1][1] + d.z * mView.m[2][1],
                         d.x * mView.m[0][2] + d.y * mView.m[1][2] + d.z * mView.m[2][2]};
      s.lights.push_back(light);
    }
  }
  // With a queue the pixels may not be in the target yet when this call returns; without one, the
  // drawer has finished them.
  if (mQueue) {
    Queue(s, type, vertexFormat, static_cast<const uint8_t*>(vertices.bytes), vertexCount, indices, indexCount,
          std::move(texels));
  } else {
    mDrawer->Draw(s, type, vertexFormat, static_cast<const uint8_t*>(vertices.bytes), vertexCount, indices,
                  indexCount);
  }
  mTarget->Touch();
  return Result::DD_OK;
}

}  // namespace host::display::raster
