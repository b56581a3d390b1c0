#include "framework/sound/sound_pools.h"

#include <algorithm>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/log.h"
#include "core/platform/xml/xmlnode.h"

namespace {

// The text without the blanks and line breaks that surround it in the file.
TString Trimmed(const TString& text) {
  const char* begin = text.CStr();
  const char* end = begin + text.Length();
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (begin < end && blank(*begin)) ++begin;
  while (end > begin && blank(end[-1])) --end;
  return TString(begin, static_cast<int>(end - begin));
}

// Whether the sound name finds a file, as the sound loader looks it up (the
// name itself, or the name with the Ogg extension), ignoring a query part.
bool SoundFileExists(const TString& name) {
  TString base = name;
  const int query = name.FindChar('?');
  if (query >= 0) base = name.Substr(0, static_cast<unsigned>(query));
  return FileExists(base) || FileExists(base + ".ogg");
}

// The reader keeps declarations ("?xml"), document types and comments
// ("!--") as nodes; they are not elements.
bool IsElement(const TXmlNode* node) {
  const char first = node != nullptr ? node->GetName().CharAt(0) : '\0';
  return first != '\0' && first != '?' && first != '!';
}

}  // namespace

void VSoundPools::Load(const TString& path) {
  if (path.IsEmpty()) return;
  TXmlNode document;
  if (!document.LoadFile(path.CStr())) return;
  // The root is the document's first element, whatever its tag.
  const TXmlNode* root = nullptr;
  for (size_t i = 0; i < document.GetChildCount() && root == nullptr; ++i)
    if (IsElement(document.GetChild(i))) root = document.GetChild(i);
  if (root == nullptr) return;
  for (size_t i = 0; i < root->GetChildCount(); ++i) {
    const TXmlNode* pool = root->GetChild(i);
    if (!IsElement(pool) || !AddPool(pool->GetName())) continue;
    for (size_t j = 0; j < pool->GetChildCount(); ++j) {
      const TXmlNode* sound = pool->GetChild(j);
      if (sound == nullptr || !(sound->GetName() == "sound")) continue;
      const TString name = Trimmed(sound->GetText());
      if (!AddSoundToPool(pool->GetName(), name)) continue;
      if (!SoundFileExists(name))
        Log("VSoundManager: Pool %s lists a missing sound (%s)", pool->GetName().CStr(),
            name.CStr());
    }
  }
}

bool VSoundPools::AddPool(const TString& name) {
  return mPools.emplace(name, std::vector<TString>{}).second;
}

bool VSoundPools::AddSoundToPool(const TString& pool, const TString& sound) {
  const auto it = mPools.find(pool);
  if (it == mPools.end()) return false;
  if (std::find(it->second.begin(), it->second.end(), sound) != it->second.end()) return false;
  it->second.push_back(sound);
  return true;
}

bool VSoundPools::HasPool(const TString& name) const { return mPools.count(name) != 0; }

bool VSoundPools::PoolHasSound(const TString& pool, const TString& sound) const {
  const auto it = mPools.find(pool);
  return it != mPools.end() &&
         std::find(it->second.begin(), it->second.end(), sound) != it->second.end();
}

std::vector<TString> VSoundPools::GetSounds(const TString& pool) const {
  const auto it = mPools.find(pool);
  return it == mPools.end() ? std::vector<TString>{} : it->second;
}
