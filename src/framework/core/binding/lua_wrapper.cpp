/*
 * Keeps Lua values alive by storing each in the Lua registry under its handle's own address, and
 * fetches it from there for every push, conversion or call. Construction takes the value off the
 * stack and enlists the handle with its world; destruction undoes both. When the world goes it
 * detaches its handles, and their null state makes later operations return early.
 */
#include "framework/core/binding/lua_wrapper.h"

#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_value_copy.h"
#include "framework/core/binding/lua_world.h"

VLuaWrapper::VLuaWrapper(lua_State* L) {
  if (!L || lua_gettop(L) == 0) return;
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  mState = L;
  lua_State* root = LuaRootState(L);
  // A coroutine's value is moved to the root state, so the handle never depends on a thread that
  // may be collected first.
  if (root && root != L) {
    lua_xmove(L, root, 1);
    mState = root;
  }
  mType = lua_type(mState, -1);
  lua_pushlightuserdata(mState, this);
  // Puts the key below the value, the order lua_rawset needs.
  lua_insert(mState, -2);
  lua_rawset(mState, LUA_REGISTRYINDEX);
  mWorld = VLuaWorld::Of(mState);
  if (mWorld) {
    mWorld->AddHandle(this);
  } else {
    // The state is closing: its value goes with it, and so does the handle.
    Detach();
  }
}

VLuaWrapper::~VLuaWrapper() {
  // Detach nulls both pointers, so a handle outliving its world touches neither.
  if (mWorld) mWorld->RemoveHandle(this);
  if (mState) {
    mType = LUA_TNIL;
    lua_pushlightuserdata(mState, this);
    lua_pushnil(mState);
    lua_rawset(mState, LUA_REGISTRYINDEX);
  }
}

std::shared_ptr<VLuaWrapper> VLuaWrapper::FromStack(lua_State* L) { return std::make_shared<VLuaWrapper>(L); }

lua_State* VLuaWrapper::GetRootState() const { return mState ? LuaRootState(mState) : nullptr; }

void VLuaWrapper::PushOwn() const {
  lua_pushlightuserdata(mState, const_cast<VLuaWrapper*>(this));
  lua_rawget(mState, LUA_REGISTRYINDEX);
}

bool VLuaWrapper::Push(lua_State* target) const {
  if (!mState) return false;
  if (!target) target = mState;
  PushOwn();
  if (target == mState) return true;
  // This pops the value from mState even when it cannot cross, keeping that stack balanced.
  return LuaCopyTopValue(mState, target);
}

double VLuaWrapper::ToNumber() const {
  if (!mState) return 0;
  PushOwn();
  const double value = lua_tonumber(mState, -1);
  lua_pop(mState, 1);
  return value;
}

TString VLuaWrapper::ToString() const {
  if (!mState) return TString();
  PushOwn();
  TString value = LuaToText(mState, -1);
  lua_pop(mState, 1);
  return value;
}

bool VLuaWrapper::ToBool() const {
  if (!mState) return false;
  PushOwn();
  bool value = false;
  switch (mType) {
    case LUA_TBOOLEAN:
      value = lua_toboolean(mState, -1) != 0;
      break;
    case LUA_TNUMBER:
      value = !(lua_tonumber(mState, -1) == 0);
      break;
    case LUA_TSTRING: {
      TString text = LuaToText(mState, -1);
      text.MakeLower();
      value = text == "true";
      break;
    }
    default:
      break;
  }
  lua_pop(mState, 1);
  return value;
}

void VLuaWrapper::Detach() {
  mState = nullptr;
  mWorld = nullptr;
  mType = LUA_TNIL;
}

void VLuaWrapper::InvalidateRootState(lua_State* root) {
  // Find, unlike Of, makes no world just to empty it.
  if (VLuaWorld* world = VLuaWorld::Find(root)) world->InvalidateHandles();
}

std::shared_ptr<VLuaFunction> VLuaFunction::FromStack(lua_State* L) { return std::make_shared<VLuaFunction>(L); }

lua_State* VLuaFunction::Call(int nargs, int nresults, TString* errorOut) const {
  // For a handle made from a coroutine this is the root state, so the arguments must be pushed
  // there.
  lua_State* L = GetState();
  if (!L) return nullptr;
  Push(L);
  // Moves the function below its arguments: with nargs 2, a, b, f becomes f, a, b.
  if (nargs > 0) lua_insert(L, -(nargs + 1));
  if (LuaPCall(L, nargs, nresults, errorOut == nullptr) != 0) {
    if (errorOut != nullptr) {
      *errorOut = LuaErrorText(L, -1);
      if (errorOut->IsEmpty()) *errorOut = "(error object is an empty text)";
    }
    lua_pop(L, 1);
    return nullptr;
  }
  return L;
}
