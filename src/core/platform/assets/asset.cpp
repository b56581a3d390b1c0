/*
 * Supplies do-nothing defaults, so an asset without display memory overrides neither.
 */
#include "core/platform/assets/asset.h"

TAsset::~TAsset() = default;

void TAsset::Release() {}

void TAsset::Restore() {}
