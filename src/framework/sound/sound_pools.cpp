#include "framework/sound/sound_pools.h"

#include <utility>
#include <vector>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/content_error.h"
#include "core/platform/xml/xml_located_document.h"

namespace {

// Whether the sound name finds a file, as the sound loader looks it up (the
// name itself, or the name with the Ogg extension), ignoring a query part.
bool SoundFileExists(const TString& name) {
  TString base = name;
  const int query = name.FindChar('?');
  if (query >= 0) base = name.Substr(0, static_cast<unsigned>(query));
  return FileExists(base) || FileExists(base + ".ogg");
}

}  // namespace

void VSoundPools::Load(const TString& path) {
  if (path.IsEmpty()) return;
  TXmlLocatedDocument document;
  // A game without a pools file has no pools.
  if (!document.LoadFile(path.CStr(), kMaxFileBytes)) return;
  ContentErrorList report(ContentErrorList::Order::kByPlace, ContentErrorList::Errors::kEachNamed);
  const auto addFault = [&](TXmlPosition at, const TString& reason) {
    report.Add({path, at.line, at.column, reason});
  };
  // The root is the document's first element, whatever its tag. A file
  // that gives none is named once, by its damage, or else by its first
  // departure from well-formed XML, where it has one.
  const TXmlNode* root = document.Root();
  if (root == nullptr) {
    if (const auto& damage = document.Damage()) {
      addFault(damage->at, damage->reason + "; there are no sound pools");
    } else if (!document.Departures().empty()) {
      const TXmlFault& first = document.Departures().front();
      addFault(first.at, first.reason + "; there are no sound pools");
    } else {
      addFault({}, "no element in the file: there are no sound pools");
    }
    return;
  }
  document.AddFaultsTo(report, path);
  std::map<TString, int> poolLines;
  for (size_t i = 0; i < root->GetChildCount(); ++i) {
    const TXmlNode* pool = root->GetChild(i);
    if (!TXmlLocatedDocument::IsElement(pool)) continue;
    const TXmlPosition poolAt = document.PositionOf(pool);
    if (!AddPool(pool->GetName())) {
      addFault(poolAt,
               TString::Format("Pool %s is declared again (first at line %d); this one is left out",
                               pool->GetName().CStr(), poolLines[pool->GetName()]));
      continue;
    }
    poolLines[pool->GetName()] = poolAt.line;
    for (size_t j = 0; j < pool->GetChildCount(); ++j) {
      const TXmlNode* sound = pool->GetChild(j);
      if (!TXmlLocatedDocument::IsElement(sound)) continue;
      const TXmlPosition soundAt = document.PositionOf(sound);
      if (!(sound->GetName() == "sound")) {
        addFault(soundAt, TString::Format("Pool %s holds <%s>, not <sound>; it is left out",
                                          pool->GetName().CStr(), sound->GetName().CStr()));
        continue;
      }
      // The name is the text as the reader gives it: the blanks between
      // its words, and those a quoted name keeps at its ends, are part of
      // it. An empty <sound/> adds an empty name, as any other text does: a
      // script that plays it gets the missing-asset line and no sound.
      const TString name = sound->GetText();
      if (!AddSoundToPool(pool->GetName(), name)) continue;
      if (name.IsEmpty()) {
        report.AddApart({path, soundAt.line, soundAt.column,
                         TString::Format("Pool %s has a <sound> that names no file; it is listed "
                                         "as an empty name, which plays nothing",
                                         pool->GetName().CStr()),
                         ContentSeverity::kWarning});
      } else if (!SoundFileExists(name))
        addFault(soundAt, TString::Format("VSoundManager: Pool %s lists a missing sound (%s)",
                                          pool->GetName().CStr(), name.CStr()));
    }
  }
}

bool VSoundPools::AddPool(const TString& name) { return mPools.emplace(name, Pool{}).second; }

bool VSoundPools::AddSoundToPool(const TString& pool, const TString& sound) {
  const auto it = mPools.find(pool);
  // A set of the names, not a search of the list, so that a pool of many
  // sounds reads in time proportional to them.
  if (it == mPools.end() || !it->second.names.insert(sound).second) return false;
  it->second.sounds.push_back(sound);
  return true;
}

bool VSoundPools::HasPool(const TString& name) const { return mPools.count(name) != 0; }

bool VSoundPools::PoolHasSound(const TString& pool, const TString& sound) const {
  const auto it = mPools.find(pool);
  return it != mPools.end() && it->second.names.count(sound) != 0;
}

std::vector<TString> VSoundPools::GetSounds(const TString& pool) const {
  const auto it = mPools.find(pool);
  return it == mPools.end() ? std::vector<TString>{} : it->second.sounds;
}
