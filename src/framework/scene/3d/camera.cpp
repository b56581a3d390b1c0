/*
 * Holds a camera's vectors with the view matrix derived from them; descriptions and direct calls
 * both go through SetLookAt, which replaces vectors and matrix together.
 */
#include "framework/scene/3d/camera.h"

#include "framework/core/binding/lua_table.h"
#include "framework/scene/effects/table_numbers.h"

namespace {

// A table that is present replaces the whole vector: with (1, 2, 3) current, {5} gives (5, 0, 0).
TVec3 ReadVector(const VLuaTable& table, const char* key, const TVec3& current) {
  const std::shared_ptr<VLuaTable> vector = table.GetTable(key, false);
  if (!vector || !vector->IsTable()) return current;
  return TableVector3(*vector, {0.0f, 0.0f, 0.0f});
}

}  // namespace

VCamera::VCamera(const TVec3& position, const TVec3& target, const TVec3& up) { SetLookAt(position, target, up); }

std::shared_ptr<VCamera> VCamera::CreateShared(const TVec3& position, const TVec3& target, const TVec3& up) {
  return std::make_shared<VCamera>(position, target, up);
}

void VCamera::ReadDescription(const VLuaTable& table) {
  const TVec3 up = ReadVector(table, "up", mUp);
  const TVec3 target = ReadVector(table, "at", mTarget);
  const TVec3 position = ReadVector(table, "pos", mPosition);
  // One rebuild after all three reads, so giving only "pos" still aims at the kept target.
  SetLookAt(position, target, up);
}

void VCamera::SetLookAt(const TVec3& position, const TVec3& target, const TVec3& up) {
  mPosition = position;
  mTarget = target;
  mUp = up;
  mView = TMatrix4::LookAt(mPosition, mTarget, mUp);
}
