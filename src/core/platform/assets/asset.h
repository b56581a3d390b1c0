#pragma once

#include <memory>

#include "base/rtti/type_token.h"

// An engine asset: a shared resource (texture, animated texture, sound, mesh,
// compiled script chunk) that the asset manager caches by name and that may
// hold display memory. Assets live in shared pointers; the only state of the
// base is the weak self reference that turns a raw pointer back into a shared
// one. The asset carries no name: the cache and the creator keep it.
//
// Kind test: every asset class declares its kind with DECLARE_KIND (see
// base/rtti/type_token.h), which gives it GetClassName ("TAsset" here) and an
// IsKindOf chained to its base.
class TAsset : public std::enable_shared_from_this<TAsset> {
  DECLARE_ROOT_KIND(TAsset)

  using TypeToken = ::base::TypeToken;

  TAsset() = default;
  TAsset(const TAsset&) = delete;
  TAsset& operator=(const TAsset&) = delete;
  virtual ~TAsset();

  // Gives up what the asset holds in display memory before the display is
  // reset. Nothing for the base.
  virtual void Release();
  // Rebuilds what Release gave up once the display is back. Nothing for the
  // base.
  virtual void Restore();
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
