#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "host/display/result_codes.h"

namespace host::display {

// Every device operation that can be made to fail on purpose. Declared once;
// the names are what a test names when it plans a fault.
#define HOST_DISPLAY_CALL_LIST(X) \
  X(CreateDevice)                 \
  X(SetCooperativeLevel)          \
  X(SetDisplayMode)               \
  X(RestoreDisplayMode)           \
  X(TestCooperativeLevel)         \
  X(RestoreAllSurfaces)           \
  X(CreateSurface)                \
  X(QueryDirect3D)                \
  X(Create3DDevice)               \
  X(GetDeviceIdentifier)          \
  X(FlipToGDISurface)             \
  X(WaitForVerticalBlank)         \
  X(Lock)                         \
  X(Unlock)                       \
  X(Blt)                          \
  X(BltFast)                      \
  X(Flip)                         \
  X(GetFlipStatus)                \
  X(IsLost)                       \
  X(Restore)                      \
  X(AddAttachedSurface)           \
  X(BeginScene)                   \
  X(EndScene)                     \
  X(Clear)                        \
  X(SetRenderState)               \
  X(SetTextureStageState)         \
  X(SetTexture)                   \
  X(SetTransform)                 \
  X(GetTransform)                 \
  X(SetViewport)                  \
  X(SetMaterial)                  \
  X(SetLight)                     \
  X(LightEnable)                  \
  X(SetRenderTarget)              \
  X(DrawPrimitive)                \
  X(DrawIndexedPrimitive)         \
  X(CreateTexture)                \
  X(LoadTextureFromMemory)        \
  X(StartThread)

enum class DeviceCall {
#define HOST_DISPLAY_CALL_ENUM(name) name,
  HOST_DISPLAY_CALL_LIST(HOST_DISPLAY_CALL_ENUM)
#undef HOST_DISPLAY_CALL_ENUM
};

const char* DeviceCallName(DeviceCall call);

// The faults planned for one display system: a call can be made to answer a
// chosen result, once, a number of times, or until cleared, optionally after
// letting a number of calls through first. Shared by the device, its
// surfaces and its 3-D device; safe to use from several threads.
class FaultPlan {
 public:
  static constexpr int kAlways = -1;

  // From now on `call` answers `result`: after `skip` calls have gone
  // through normally, for `times` calls (kAlways: until cleared).
  void Inject(DeviceCall call, Result result, int times = 1, int skip = 0);
  void Clear(DeviceCall call);
  void ClearAll();

  // Consumes one planned fault of the call: the result to answer, or none
  // when the call should do its normal work.
  std::optional<Result> Take(DeviceCall call);

  // How many times each call was made (faulted or not), for tests.
  uint32_t CallCount(DeviceCall call) const;

 private:
  struct Planned {
    Result result = Result::DD_OK;
    int times = 0;
    int skip = 0;
  };
  mutable std::mutex mMutex;
  std::map<DeviceCall, Planned> mPlanned;
  std::map<DeviceCall, uint32_t> mCounts;
};

}  // namespace host::display
