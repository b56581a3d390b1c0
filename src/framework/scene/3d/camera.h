#pragma once

#include <memory>

#include "base/math/matrix4.h"
#include "base/math/vec3.h"
#include "base/rtti/type_token.h"
#include "framework/core/binding/lua_mappable.h"

class VLuaTable;

// The look-at camera of a 3-D scene window: an eye position, a target and
// an up direction turned into a left-handed view matrix (a world point p is
// seen at p x view; the camera looks along its +z with +y up). It is no scene
// node; scripts set it through the "camera" table of a window's description.
class VCamera : public std::enable_shared_from_this<VCamera>, public ILuaMappable {
 public:
  // Everything zero: the defaults of a camera made by Create.
  VCamera() = default;
  VCamera(const TVec3& position, const TVec3& target, const TVec3& up);

  static VCamera* Create() { return new VCamera(); }
  static std::shared_ptr<VCamera> CreateShared(const TVec3& position, const TVec3& target, const TVec3& up);
  DECLARE_ROOT_KIND_MADE_BY(VCamera, Create)

  // Reads "up", "at" and "pos" (arrays {x, y, z}; a missing element reads 0,
  // an absent key keeps the vector) and rebuilds the view matrix.
  void ReadDescription(const VLuaTable& table);
  void SetLookAt(const TVec3& position, const TVec3& target, const TVec3& up);
  const TMatrix4& GetViewMatrix() const { return mView; }
  const TVec3& GetPosition() const { return mPosition; }
  const TVec3& GetTarget() const { return mTarget; }
  const TVec3& GetUp() const { return mUp; }

  // The camera has no Lua methods.
  void RegisterLuaMethods(VLuaMethodTable& methods) override { (void)methods; }

 private:
  TVec3 mTarget;
  TVec3 mUp;
  TVec3 mPosition;
  TMatrix4 mView;
};
