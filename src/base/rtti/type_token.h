#pragma once

#include <cstdint>

// The engine's own kind test, beside the language's run-time type
// information. Every class of a family (assets, messages, windows, scene
// nodes, widgets) has a type token: the address of a static function that
// belongs to that class alone. A class answers yes to IsKindOf for its own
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

 private:
  constexpr explicit TypeToken(std::uintptr_t address) : mAddress(address) {}

  std::uintptr_t mAddress = 0;
};

static_assert(sizeof(TypeToken) == sizeof(void*), "a type token is one address");

}  // namespace base

// Declares, at the top of the body of the family's root class, the static
// token function TypeId (whose own address is the token), the class name and
// the kind test. Leaves the access public.
#define DECLARE_ROOT_KIND(Class)                                                         \
 public:                                                                                 \
  static ::base::TypeToken TypeId() { return ::base::TypeToken::Of(&Class::TypeId); }    \
  /* The class's name. */                                                                \
  virtual const char* GetClassName() const { return #Class; }                            \
  /* True for the token of this object's class or of one of its bases. */               \
  virtual bool IsKindOf(::base::TypeToken token) const { return token == Class::TypeId(); }

// The same for a class derived from `Base`: its own token answers yes, any
// other is asked of the base. Leaves the access public.
#define DECLARE_KIND(Class, Base)                                                         \
 public:                                                                                  \
  static ::base::TypeToken TypeId() { return ::base::TypeToken::Of(&Class::TypeId); }     \
  const char* GetClassName() const override { return #Class; }                            \
  bool IsKindOf(::base::TypeToken token) const override {                                 \
    return token == Class::TypeId() || Base::IsKindOf(token);                             \
  }
