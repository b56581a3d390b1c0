/*
 * Gives assets without display memory a reset cycle that does nothing.
 */
#include "core/platform/assets/tasset.h"

TAsset::~TAsset() = default;

void TAsset::Release() {}

void TAsset::Restore() {}
