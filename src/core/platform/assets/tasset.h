#pragma once

#include <cstdint>
#include <memory>

// An engine asset: a shared resource (texture, animated texture, sound, mesh,
// compiled script chunk) that the asset manager caches by name and that may
// hold display memory. Assets live in shared pointers; the only state of the
// base is the weak self reference that turns a raw pointer back into a shared
// one. The asset carries no name: the cache and the creator keep it.
//
// Kind test: every asset class has a static token function whose own address
// is the class's type token. A class answers true in IsKindOf for its own
// token and for the token of every base up to TAsset, written out in full:
//
//   TAsset::TypeToken TScriptCode::TypeId() { return TokenOf(&TScriptCode::TypeId); }
//   bool TScriptCode::IsKindOf(TypeToken token) const {
//     return token == TScriptCode::TypeId() || token == TAsset::TypeId();
//   }
//
// Tokens are compared for equality only and never stored in files.
class TAsset : public std::enable_shared_from_this<TAsset> {
 public:
  using TypeToken = std::uintptr_t;

  // The type token of TAsset.
  static TypeToken TypeId();

  TAsset() = default;
  TAsset(const TAsset&) = delete;
  TAsset& operator=(const TAsset&) = delete;
  virtual ~TAsset();

  // The class's name, "TAsset" here; each class returns its own.
  virtual const char* GetClassName() const;
  // True for the token of this object's class or of one of its bases.
  virtual bool IsKindOf(TypeToken token) const;
  // Gives up what the asset holds in display memory before the display is
  // reset. Nothing for the base.
  virtual void Release();
  // Rebuilds what Release gave up once the display is back. Nothing for the
  // base.
  virtual void Restore();

 protected:
  // The token of a class: the address of its token function.
  static TypeToken TokenOf(TypeToken (*tokenFunction)()) {
    return reinterpret_cast<TypeToken>(tokenFunction);
  }
};

// `asset` as a shared pointer to `T` when its kind test accepts `token`
// (T's own token unless another is given); empty for a null asset, an asset
// of another kind, or one that no shared pointer holds any more.
template <class T>
std::shared_ptr<T> AssetCast(TAsset* asset, TAsset::TypeToken token) {
  if (asset == nullptr || !asset->IsKindOf(token)) {
    return {};
  }
  std::shared_ptr<TAsset> self = asset->weak_from_this().lock();
  if (!self) {
    return {};
  }
  return std::shared_ptr<T>(std::move(self), static_cast<T*>(asset));
}

template <class T>
std::shared_ptr<T> AssetCast(TAsset* asset) {
  return AssetCast<T>(asset, T::TypeId());
}
