// The Lua functions a particle system gives its script. Each is a C closure
// whose upvalues are the services and the system's number, so a function
// left in the shared state by a system that is gone raises an error
// instead of reaching it:
//   SetRendererOption1..4(name, x[, y, z, w])  the renderer's options
//   SetNumParticles(n)    the record count (members are allocated first)
//   _SetTexture(name)     the renderer's texture
//   CreateParticles(n)    adds n to the particles still to be made
//   Allocate(n)           a member of n floats (a member word userdata)
//   CompileParam(value)   compiles a value into the compile list: its width
//   GetParticleMemberParts(member)  its base and size
//   GetParticleCount()    the live particles
//   AccumulateInitStream(), AccumulateAnimStream()  move the compile list
//   Done()                marks the system done
// and, bound to the shared generator, RandomRange(lo, hi) and RandomFloat().
#include <cmath>
#include <vector>

#include "core/particles/lua_particle_system.h"
#include "core/particles/particle_functions.h"
#include "core/particles/particle_renderer.h"
#include "core/particles/particle_services.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/script_error_log.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_values.h"
#include "core/platform/script/script.h"
#include "lua/lauxlib.h"

namespace {

constexpr const char* kMemberMetatable = "ParticleMemberMT";

TParticleServices& ServicesOf(lua_State* L) {
  return *static_cast<TParticleServices*>(lua_touserdata(L, lua_upvalueindex(1)));
}

TLuaParticleSystem& SystemOf(lua_State* L) {
  const auto serial = static_cast<uint32_t>(lua_tonumber(L, lua_upvalueindex(2)));
  TLuaParticleSystem* system = ServicesOf(L).FindSystem(serial);
  if (system == nullptr) luaL_error(L, "the particle system this function belongs to is gone");
  return *system;
}

int32_t ToInt(lua_State* L, int index) { return LuaToInt(L, index); }

void PushMember(lua_State* L, uint32_t word) {
  lua_pushboxeduserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(word)));
  LuaGetGlobal(L, kMemberMetatable);
  lua_setmetatable(L, -2);
}

// The member word of a member userdata at the index; false for any other
// value.
bool ToMember(lua_State* L, int index, TParticleMember& member) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return false;
  LuaGetGlobal(L, kMemberMetatable);
  const bool isMember = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  if (!isMember) return false;
  member = TParticleMember::FromWord(
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lua_touserdata(L, index))));
  return true;
}

int SetRendererOption(lua_State* L, int count) {
  TLuaParticleSystem& system = SystemOf(L);
  const char* name = lua_tostring(L, 1);
  float values[4] = {0, 0, 0, 0};
  for (int i = 0; i < count; ++i) values[i] = static_cast<float>(lua_tonumber(L, 2 + i));
  system.Renderer().SetOption(name != nullptr ? TString(name) : TString(), values);
  return 0;
}
int SetRendererOption1(lua_State* L) { return SetRendererOption(L, 1); }
int SetRendererOption2(lua_State* L) { return SetRendererOption(L, 2); }
int SetRendererOption3(lua_State* L) { return SetRendererOption(L, 3); }
int SetRendererOption4(lua_State* L) { return SetRendererOption(L, 4); }

int SetNumParticles(lua_State* L) {
  SystemOf(L).SetNumParticles(ToInt(L, 1));
  return 0;
}

int SetTexture(lua_State* L) {
  TLuaParticleSystem& system = SystemOf(L);
  const char* name = lua_tostring(L, 1);
  if (name != nullptr) system.SetTexture(TString::FromBytes(name, lua_strlen(L, 1)));
  return 0;
}

int CreateParticles(lua_State* L) {
  SystemOf(L).CreateParticles(static_cast<float>(lua_tonumber(L, 1)));
  return 0;
}

int Allocate(lua_State* L) {
  TLuaParticleSystem& system = SystemOf(L);
  const int32_t floats = ToInt(L, 1);
  PushMember(L, system.Allocate(floats < 0 ? 256u : static_cast<uint32_t>(floats)));
  return 1;
}

int GetParticleMemberParts(lua_State* L) {
  TParticleMember member;
  if (!ToMember(L, 1, member)) return 0;
  lua_pushnumber(L, member.base);
  lua_pushnumber(L, member.size);
  return 2;
}

int GetParticleCount(lua_State* L) {
  lua_pushnumber(L, SystemOf(L).GetParticleCount());
  return 1;
}

int AccumulateInitStream(lua_State* L) {
  SystemOf(L).AccumulateInitStream();
  return 0;
}

int AccumulateAnimStream(lua_State* L) {
  SystemOf(L).AccumulateAnimStream();
  return 0;
}

int Done(lua_State* L) {
  SystemOf(L).SetDone();
  return 0;
}

int RandomRange(lua_State* L) {
  TRandom* random = ServicesOf(L).Random();
  lua_pushnumber(L, random ? random->RandomInt(ToInt(L, 1), ToInt(L, 2)) : 0);
  return 1;
}

int RandomFloat(lua_State* L) {
  TRandom* random = ServicesOf(L).Random();
  lua_pushnumber(L, random ? random->NextFloat() : 0.0f);
  return 1;
}

template <uint8_t Width>
void AppendConstant(TLuaParticleSystem& system, const float* values) {
  TParticleInstruction step;
  step.function = std::make_shared<FPush<Width>>(values);
  system.Append(std::move(step));
}

// Compiles a value node: its parameters through the library's
// "CompileParameters", then its own instruction. Answers the result width,
// or -1 when nothing was compiled for it.
int CompileNode(lua_State* L, TLuaParticleSystem& system, const TString& typeName, int params) {
  const int count = lua_istable(L, params) ? lua_gettablesize(L, params) : 0;
  const size_t before = system.CompiledCount();
  LuaGetGlobal(L, "CompileParameters");
  if (lua_istable(L, params)) {
    lua_pushvalue(L, params);
  } else {
    lua_newtable(L);
  }
  lua_call(L, 1, 1);
  const int widthsIndex = lua_gettop(L);
  // An operation takes at most the entries a stack holds.
  if (count < 0 || count > static_cast<int>(kParticleStackEntries)) {
    system.TruncateCompiled(before);
    return -1;
  }
  std::shared_ptr<TParticleFunction> function = system.MakeFunction(typeName);
  if (!function) {
    // Without its operation, the arguments would be left on the stack.
    system.TruncateCompiled(before);
    return 0;
  }
  TParticleInstruction step;
  step.function = std::move(function);
  step.argc = static_cast<uint8_t>(count);
  step.argWidths.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    uint8_t width = 0;
    if (lua_istable(L, widthsIndex)) {
      lua_rawgeti(L, widthsIndex, i + 1);
      if (lua_type(L, -1) == LUA_TNUMBER) width = static_cast<uint8_t>(ToInt(L, -1) & 0xFF);
      lua_pop(L, 1);
    }
    step.argWidths[static_cast<size_t>(i)] = width;
  }
  const uint8_t result =
      step.function->Prepare(static_cast<uint32_t>(count), step.argWidths.data());
  system.Append(std::move(step));
  return result;
}

int CompileParam(lua_State* L) {
  TLuaParticleSystem& system = SystemOf(L);
  int result = -1;
  const int type = lua_type(L, 1);
  TParticleMember member;
  if (type == LUA_TTABLE) {
    const int n = lua_gettablesize(L, 1);
    bool numeric = true;
    float values[4] = {0, 0, 0, 0};
    for (int i = 1; i <= n && numeric; ++i) {
      lua_rawgeti(L, 1, i);
      numeric = lua_type(L, -1) == LUA_TNUMBER;
      if (numeric && i <= 4) values[i - 1] = static_cast<float>(lua_tonumber(L, -1));
      lua_pop(L, 1);
    }
    lua_pushstring(L, "cmd");
    lua_rawget(L, 1);
    const int cmdType = lua_type(L, -1);
    TString typeName;
    if (cmdType == LUA_TSTRING || cmdType == LUA_TNUMBER) typeName = TString(lua_tostring(L, -1));
    lua_pop(L, 1);
    if (cmdType == LUA_TNIL && numeric) {
      if (n == 2) AppendConstant<2>(system, values);
      if (n == 3) AppendConstant<3>(system, values);
      if (n == 4) AppendConstant<4>(system, values);
      if (n >= 2 && n <= 4) result = n;
    } else if (typeName.IsEmpty()) {
      result = CompileNode(L, system, "fVec", 1);
    } else {
      lua_pushstring(L, "params");
      lua_rawget(L, 1);
      result = CompileNode(L, system, typeName, lua_gettop(L));
    }
  } else if (type == LUA_TNUMBER || (type == LUA_TSTRING && lua_isnumber(L, 1))) {
    const float value = static_cast<float>(lua_tonumber(L, 1));
    TParticleInstruction step;
    step.function = std::make_shared<FPush<1>>(&value);
    system.Append(std::move(step));
    result = 1;
  } else if (ToMember(L, 1, member)) {
    TParticleInstruction step;
    step.function = std::make_shared<FGetParticleParam>(member);
    system.Append(std::move(step));
    result = member.size;
  } else {
    result = 0;
  }
  if (result < 0) return 0;
  lua_pushnumber(L, result);
  return 1;
}

// The Lua constructor of a function type: CreateValue(name, args), args
// holding the arguments and their count in "n".
int MakeValueNode(lua_State* L) {
  const int count = lua_gettop(L);
  lua_newtable(L);
  const int args = lua_gettop(L);
  for (int i = 1; i <= count; ++i) {
    lua_pushvalue(L, i);
    lua_rawseti(L, args, i);
  }
  lua_pushstring(L, "n");
  lua_pushnumber(L, count);
  lua_rawset(L, args);
  const int base = lua_gettop(L);
  LuaGetGlobal(L, "CreateValue");
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, args);
  lua_call(L, 2, LUA_MULTRET);
  return lua_gettop(L) - base;
}

void SetGlobalClosure(lua_State* L, const char* name, lua_CFunction function,
                      TParticleServices& services, uint32_t serial) {
  lua_pushlightuserdata(L, &services);
  lua_pushnumber(L, serial);
  lua_pushcclosure(L, function, 2);
  LuaSetGlobal(L, name);
}

struct BoundFunction {
  const char* name;
  lua_CFunction function;
};
// In the order they are registered.
constexpr BoundFunction kBoundFunctions[] = {
    {"SetRendererOption1", SetRendererOption1},
    {"SetRendererOption2", SetRendererOption2},
    {"SetRendererOption3", SetRendererOption3},
    {"SetRendererOption4", SetRendererOption4},
    {"SetNumParticles", SetNumParticles},
    {"_SetTexture", SetTexture},
    {"CreateParticles", CreateParticles},
    {"Allocate", Allocate},
    {"CompileParam", CompileParam},
    {"GetParticleMemberParts", GetParticleMemberParts},
    {"GetParticleCount", GetParticleCount},
    {"AccumulateInitStream", AccumulateInitStream},
    {"AccumulateAnimStream", AccumulateAnimStream},
    {"Done", Done},
};

// "_ALERT" of a particle state: each line reaches the log as "Lua error:
// <line>", the first of each fault also named on standard error
// (ScriptErrorLog), at the script's line when the text names none of its
// own (a line the script reports, the compiler's "Type not found"); an
// effect whose Update fails every frame writes its error once and then a
// count a second, also when its words carry a number that changes.
int ReportParticleScriptError(lua_State* L) {
  const TString text = LuaErrorMessageText(L, 1);
  ScriptErrorLog::Global().AddAlert(text.IsEmpty() && lua_type(L, 1) != LUA_TSTRING
                                        ? TString("(error object is not a string)")
                                        : LuaTextAtScriptPlace(L, text));
  return 0;
}

}  // namespace

void TLuaParticleSystem::RegisterGlobals() {
  lua_State* L = GetState();
  const int top = lua_gettop(L);
  LuaSetGlobalFunction(L, "_ALERT", ReportParticleScriptError);
  SetGlobalClosure(L, "RandomRange", RandomRange, *mServices, 0);
  SetGlobalClosure(L, "RandomFloat", RandomFloat, *mServices, 0);
  for (const BoundFunction& bound : kBoundFunctions)
    SetGlobalClosure(L, bound.name, bound.function, *mServices, mSerial);
  lua_settop(L, top);
}

void TLuaParticleSystem::BindGlobal(const char* name) {
  lua_State* L = GetState();
  const int top = lua_gettop(L);
  for (const BoundFunction& bound : kBoundFunctions) {
    if (std::string_view(bound.name) == name)
      SetGlobalClosure(L, bound.name, bound.function, *mServices, mSerial);
  }
  lua_settop(L, top);
}

void TLuaParticleSystem::RegisterFunctionType(const TString& name, TParticleFactory factory) {
  mTypeMap[name] = factory;
  lua_State* L = GetState();
  if (L == nullptr) return;
  const int top = lua_gettop(L);
  // The name is a value here, never Lua text.
  lua_pushlstring(L, name.CStr(), name.Length());
  lua_pushcclosure(L, MakeValueNode, 1);
  LuaSetGlobal(L, {name.CStr(), name.Length()});
  lua_settop(L, top);
}
