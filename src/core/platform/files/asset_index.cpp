#include "core/platform/files/asset_index.h"

#include <cstring>

namespace {

// The order of TString::operator<: the collation's result cut to a signed
// byte. Texts a collation calls equal are told apart by their bytes, so that
// different keys never share a place.
bool Before(const char* a, const char* b) {
  const auto order = static_cast<std::int8_t>(TString::CollateCompare(a, b));
  return order != 0 ? order < 0 : std::strcmp(a, b) < 0;
}

}  // namespace

bool TAssetIndex::KeyOrder::operator()(const std::string* a, const std::string* b) const {
  return Before(a->c_str(), b->c_str());
}

bool TAssetIndex::KeyOrder::operator()(const char* a, const std::string* b) const { return Before(a, b->c_str()); }

bool TAssetIndex::KeyOrder::operator()(const std::string* a, const char* b) const { return Before(a->c_str(), b); }

const TString* TAssetIndex::Find(std::string_view key) const {
  const auto found = mValues.find(key);
  return found == mValues.end() ? nullptr : &found->second;
}

void TAssetIndex::Set(const TString& key, const TString& value) {
  const auto [entry, inserted] = mValues.insert_or_assign(std::string(key.CStr()), value);
  if (inserted) mOrder.insert(&entry->first);
}

bool TAssetIndex::Erase(std::string_view key) {
  const auto found = mValues.find(key);
  if (found == mValues.end()) return false;
  mOrder.erase(&found->first);
  mValues.erase(found);
  return true;
}

void TAssetIndex::Clear() {
  mOrder.clear();
  mValues.clear();
}

const std::string* TAssetIndex::KeyAfter(const char* key) const {
  const auto next = mOrder.upper_bound(key);
  return next == mOrder.end() ? nullptr : *next;
}
