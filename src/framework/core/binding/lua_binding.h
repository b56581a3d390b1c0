#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/platform/text/string.h"
#include "lua/lua.h"

// A point of two integers; in Lua the table {x = x, y = y} (read from its
// array entries {x, y}).
struct VPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const VPoint&) const = default;
};

// The record a bound method keeps as the one upvalue of its C closure: a C++
// callable held in a full userdata (destroyed by the userdata's collector),
// the name it was bound under and the id of the object it belongs to (0 for
// functions that belong to no object). Before every call the adapter checks
// that the object still lives, so a closure kept by a script after its
// object died raises the "LuaMapper Error" instead of reaching it.
//
// A record may also keep a token alive (`reachToken`, shared by every method
// of one proxy): the token goes when the last of those closures is
// collected, which tells the object that no script can reach it through
// that proxy any more.
struct VLuaMethodBinding {
  std::function<int(lua_State*)> call;
  uint32_t ownerId = 0;
  TString name;
  std::shared_ptr<const void> reachToken;
};

// Typed conversions of the call adapters. There are no type checks: an
// integer takes a number (or a string that reads as one) truncated toward
// zero and clamped to its range (else 0; LuaToInt), a bool the argument's
// truthiness, a text the string (a number converted, else "").
namespace lua_binding {

int32_t ReadInt(lua_State* L, int index);
// An optional integer: ReadInt's where the argument is a number (or a
// string that reads as one), else `fallback`.
int32_t ReadIntOr(lua_State* L, int index, int32_t fallback);
TString ReadText(lua_State* L, int index);

// Raises the argument error of a bound function in the language's own
// frame, with the function's own words inside it: "bad argument #1 to
// `Init' (bad argument. expected 'table'.)". The function is named by its
// binding record (the name it was bound under, also when called through
// pcall or a local), else by the calling code, else "?".
int ArgError(lua_State* L, int narg, const char* message);
// The name the running bound function was registered under, or null when
// the running function is no bound closure.
const char* RunningBindingName(lua_State* L);
VPoint ReadPoint(lua_State* L, int index);
void PushPoint(lua_State* L, const VPoint& point);

template <typename T>
struct Arg;
template <>
struct Arg<int32_t> {
  static int32_t Read(lua_State* L, int i) { return ReadInt(L, i); }
};
template <>
struct Arg<uint32_t> {
  static uint32_t Read(lua_State* L, int i) { return static_cast<uint32_t>(ReadInt(L, i)); }
};
template <>
struct Arg<bool> {
  static bool Read(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
};
template <>
struct Arg<double> {
  static double Read(lua_State* L, int i) { return lua_tonumber(L, i); }
};
template <>
struct Arg<TString> {
  static TString Read(lua_State* L, int i) { return ReadText(L, i); }
};
template <>
struct Arg<VPoint> {
  static VPoint Read(lua_State* L, int i) { return ReadPoint(L, i); }
};

// The Lua type an argument is read as, for the script reference.
template <typename T>
constexpr const char* kParameterWord = "value";
template <>
inline constexpr const char* kParameterWord<int32_t> = "integer";
template <>
inline constexpr const char* kParameterWord<uint32_t> = "integer";
template <>
inline constexpr const char* kParameterWord<double> = "number";
template <>
inline constexpr const char* kParameterWord<bool> = "boolean";
template <>
inline constexpr const char* kParameterWord<TString> = "string";
template <>
inline constexpr const char* kParameterWord<VPoint> = "point";

// The parameters as the script reference shows them: "(integer, string)".
template <typename... A>
std::string ParameterList() {
  std::string list = "(";
  ((list += (list.size() > 1 ? ", " : ""), list += kParameterWord<std::decay_t<A>>), ...);
  return list + ")";
}

inline void Push(lua_State* L, int32_t v) { lua_pushnumber(L, v); }
inline void Push(lua_State* L, uint32_t v) { lua_pushnumber(L, v); }
inline void Push(lua_State* L, double v) { lua_pushnumber(L, v); }
inline void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
inline void Push(lua_State* L, const TString& v) { lua_pushlstring(L, v.CStr(), v.Length()); }
inline void Push(lua_State* L, const VPoint& v) { PushPoint(L, v); }

// Reads the arguments from stack index 1 on, calls, pushes the result.
template <typename R, typename... A, typename F, size_t... I>
int Invoke(lua_State* L, F& function, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    function(Arg<std::decay_t<A>>::Read(L, static_cast<int>(I) + 1)...);
    return 0;
  } else {
    Push(L, function(Arg<std::decay_t<A>>::Read(L, static_cast<int>(I) + 1)...));
    return 1;
  }
}

}  // namespace lua_binding

// One entry of the script reference (docs/script-reference.md), kept beside
// the registration of what it describes: the name a script uses, what it
// passes and gets back ("(x: integer, y: integer) -> nothing"; ": integer"
// for a number field) and one line of what it does.
struct VLuaDoc {
  const char* name;
  const char* signature;
  const char* summary;
};
using VLuaDocs = std::span<const VLuaDoc>;

// Builds a method table on the stack: the table at `tableIndex` of L
// receives one C closure per method. Closures made for an object (ownerId
// not 0) refuse calls once the object is gone.
// What the method tables are filled with while a catalogue is installed:
// the script reference is made from it. Main thread only; at most one.
class VLuaMethodCatalog {
 public:
  virtual ~VLuaMethodCatalog() = default;
  // A method of the object `ownerId` (0: a package function of no object):
  // `parameters` lists what a typed method reads ("(integer, string)"),
  // empty for a method that reads the stack itself.
  // `doc` is the entry of the documentation in force for it, or null.
  virtual void OnMethod(uint32_t ownerId, const char* name, const std::string& parameters,
                        const VLuaDoc* doc) = 0;
  // Documentation given for the methods added next to a method table
  // (`table` null), or for the globals of L (`table` "") or the fields of
  // its global table `table`.
  virtual void OnDocs(lua_State* L, const char* table, VLuaDocs docs) = 0;

  static VLuaMethodCatalog* Installed();
  // Installs `catalog` (null: none) and answers the one installed before.
  static VLuaMethodCatalog* Install(VLuaMethodCatalog* catalog);
};

class VLuaMethodTable {
 public:
  VLuaMethodTable(lua_State* L, int tableIndex, uint32_t ownerId) : mState(L), mTable(tableIndex), mOwner(ownerId) {}

  lua_State* GetState() const { return mState; }
  // The stack index of the table being filled.
  int GetTableIndex() const { return mTable; }

  // Documents the methods and numbers added while it lives: each finds its
  // entry by name; the documentation in force before comes back after it.
  class DocScope {
   public:
    DocScope(VLuaMethodTable& methods, VLuaDocs docs);
    ~DocScope();
    DocScope(const DocScope&) = delete;
    DocScope& operator=(const DocScope&) = delete;

   private:
    VLuaMethodTable& mMethods;
    VLuaDocs mBefore;
  };
  // `const auto docs = methods.Document(kDocs);` at the top of a
  // registration.
  [[nodiscard]] DocScope Document(VLuaDocs docs) { return DocScope(*this, docs); }

  // A method that reads the Lua stack itself and answers its result count.
  void AddRaw(const char* name, std::function<int(lua_State*)> call);
  // A plain Lua C function, pushed without upvalue.
  void AddFunction(const char* name, lua_CFunction function);
  // A constant number field beside the methods.
  void AddNumber(const char* name, double value);
  // Every method added from now on keeps `token` while a script can call
  // it (see VLuaMethodBinding): an object that needs to know whether
  // scripts still reach it gives the methods of each of its proxies one.
  void SetReachToken(std::shared_ptr<const void> token) { mReachToken = std::move(token); }
  // Tells the catalogue of a field that the caller sets in the table itself
  // (a table of constants).
  void NoteField(const char* name);

  // A free function with typed parameters.
  template <typename R, typename... A>
  void Bind(const char* name, R (*function)(A...)) {
    NoteTyped(name, lua_binding::ParameterList<A...>);
    AddUnnoted(name, [function](lua_State* L) {
      return lua_binding::Invoke<R, A...>(L, function, std::index_sequence_for<A...>{});
    });
  }
  // A member of `object` with typed parameters.
  template <typename C, typename R, typename... A>
  void Bind(const char* name, C* object, R (C::*member)(A...)) {
    NoteTyped(name, lua_binding::ParameterList<A...>);
    AddUnnoted(name, [object, member](lua_State* L) {
      auto call = [object, member](A... args) { return (object->*member)(args...); };
      return lua_binding::Invoke<R, A...>(L, call, std::index_sequence_for<A...>{});
    });
  }
  template <typename C, typename R, typename... A>
  void Bind(const char* name, C* object, R (C::*member)(A...) const) {
    NoteTyped(name, lua_binding::ParameterList<A...>);
    AddUnnoted(name, [object, member](lua_State* L) {
      auto call = [object, member](A... args) { return (object->*member)(args...); };
      return lua_binding::Invoke<R, A...>(L, call, std::index_sequence_for<A...>{});
    });
  }

 private:
  // Tells the installed catalogue of a typed method (the list is made only
  // when one is installed).
  void NoteTyped(const char* name, std::string (*parameters)()) {
    if (VLuaMethodCatalog* catalog = VLuaMethodCatalog::Installed())
      catalog->OnMethod(mOwner, name, parameters(), FindDoc(name));
  }
  // The entry of `name` in the documentation in force, or null.
  const VLuaDoc* FindDoc(const char* name) const;
  void AddUnnoted(const char* name, std::function<int(lua_State*)> call);

  lua_State* mState;
  int mTable;
  uint32_t mOwner;
  VLuaDocs mDocs;
  std::shared_ptr<const void> mReachToken;
};

// Tells the installed catalogue of the documentation of globals that L gets
// beside this call: global functions (`table` "") or the fields of the
// global table `table`. L null: globals that every state of the scene gets
// as it is made (the declaration functions of the node types).
void DocumentGlobals(lua_State* L, const char* table, VLuaDocs docs);

// Pushes a C closure over a binding record (ownerId 0: not tied to an object)
// that keeps `reachToken` (when given) while it can be called.
void PushBoundClosure(lua_State* L, const char* name, uint32_t ownerId,
                      std::function<int(lua_State*)> call,
                      std::shared_ptr<const void> reachToken = nullptr);
