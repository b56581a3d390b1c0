#include "core/platform/assets/tasset.h"

TAsset::TypeToken TAsset::TypeId() { return TokenOf(&TAsset::TypeId); }

TAsset::~TAsset() = default;

const char* TAsset::GetClassName() const { return "TAsset"; }

bool TAsset::IsKindOf(TypeToken token) const { return token == TAsset::TypeId(); }

void TAsset::Release() {}

void TAsset::Restore() {}
