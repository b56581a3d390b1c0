#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The engine's own kind test, beside the language's run-time type
// information. Every class of a family (assets, messages, windows, scene
// nodes, widgets) has a type token: the address of a static function that
// belongs to that class alone, its creation function where it has one and
// otherwise its token function. A class answers yes to IsKindOf for its own
// token and otherwise asks its base, so a deep hierarchy needs one line per
// class and never lists its ancestors.
//
//   class TAsset {
//     DECLARE_ROOT_KIND(TAsset)
//    ...
//   };
//   class TScriptCode : public TAsset {
//     DECLARE_KIND(TScriptCode, TAsset)
//    ...
//   };
//
//   asset->IsKindOf(TScriptCode::TypeId())
//
// Tokens are compared for equality only; they differ from run to run and are
// never written to files.

namespace base {

class TypeToken {
 public:
  // The null token, which belongs to no class.
  constexpr TypeToken() = default;

  // The token made from a class's static function.
  template <class Result, class... Args>
  static TypeToken Of(Result (*function)(Args...)) {
    return TypeToken(reinterpret_cast<std::uintptr_t>(function));
  }

  // Whether this is a class's token rather than the null one.
  constexpr explicit operator bool() const { return mAddress != 0; }
  friend constexpr bool operator==(TypeToken, TypeToken) = default;
  // An order for keeping tokens in sorted containers; it differs from run to
  // run like the tokens themselves.
  friend constexpr bool operator<(TypeToken a, TypeToken b) { return a.mAddress < b.mAddress; }
  std::size_t Hash() const { return std::hash<std::uintptr_t>{}(mAddress); }

 private:
  constexpr explicit TypeToken(std::uintptr_t address) : mAddress(address) {}

  std::uintptr_t mAddress = 0;
};

static_assert(sizeof(TypeToken) == sizeof(void*), "a type token is one address");

}  // namespace base

template <>
struct std::hash<base::TypeToken> {
  std::size_t operator()(base::TypeToken token) const { return token.Hash(); }
};

// Declares, at the top of the body of the family's root class, the static
// token function TypeId, the token of the object's own class (GetClassTypeId),
// the class name and the kind test. The token is the
// address of the class's static creation function `Creator` (a function of
// the class alone, such as the one a factory registers); a class without one
// names TypeId itself. Leaves the access public.
#define DECLARE_ROOT_KIND_MADE_BY(Class, Creator)                                        \
 public:                                                                                 \
  static ::base::TypeToken TypeId() { return ::base::TypeToken::Of(&Class::Creator); }   \
  /* The token of the object's own class. */                                             \
  virtual ::base::TypeToken GetClassTypeId() const { return Class::TypeId(); }           \
  /* The class's name. */                                                                \
  virtual const char* GetClassName() const { return #Class; }                            \
  /* True for the token of this object's class or of one of its bases. */               \
  virtual bool IsKindOf(::base::TypeToken token) const { return token == Class::TypeId(); }

#define DECLARE_ROOT_KIND(Class) DECLARE_ROOT_KIND_MADE_BY(Class, TypeId)

// The same for a class derived from `Base`: its own token answers yes, any
// other is asked of the base. `Name` is the text GetClassName answers.
// Leaves the access public.
#define DECLARE_KIND_NAMED_MADE_BY(Class, Base, Name, Creator)                           \
 public:                                                                                 \
  static ::base::TypeToken TypeId() { return ::base::TypeToken::Of(&Class::Creator); }   \
  ::base::TypeToken GetClassTypeId() const override { return Class::TypeId(); }          \
  const char* GetClassName() const override { return Name; }                             \
  bool IsKindOf(::base::TypeToken token) const override {                                \
    return token == Class::TypeId() || Base::IsKindOf(token);                            \
  }

#define DECLARE_KIND(Class, Base) DECLARE_KIND_NAMED_MADE_BY(Class, Base, #Class, TypeId)
#define DECLARE_KIND_MADE_BY(Class, Base, Creator) DECLARE_KIND_NAMED_MADE_BY(Class, Base, #Class, Creator)
#define DECLARE_KIND_NAMED(Class, Base, Name) DECLARE_KIND_NAMED_MADE_BY(Class, Base, Name, TypeId)
