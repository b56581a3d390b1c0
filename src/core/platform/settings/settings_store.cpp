#include "core/platform/settings/settings_store.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/platform/log/computer_id.h"
#include "core/platform/settings/command_line_switch.h"
#include "core/platform/settings/cheat_code.h"
#include "core/platform/settings/settings_keys.h"

namespace {

// Keys with effects are recognised by their bytes.
bool Is(const TString& key, const char* name) { return std::strcmp(key.CStr(), name) == 0; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The text after the switch `name` (the first argument that begins with
// it), or null when it is absent.
const char* After(const char* commandLine, const char* name) {
  if (!commandLine) return nullptr;
  const std::size_t found = FindSwitch(commandLine, name);
  return found != std::string_view::npos ? commandLine + found + std::strlen(name) : nullptr;
}

// The text from `p` up to the first blank.
TString UpToBlank(const char* p) {
  const char* end = p;
  while (*end && !IsBlank(*end)) ++end;
  return TString(p, static_cast<int>(end - p));
}

}  // namespace

TSettingsStore::TSettingsStore() : mComputerId(&GetComputerId) {}

TSettingsStore& TSettingsStore::Global() {
  // Never destroyed: start-up code and static objects may use it at any time.
  static TSettingsStore* const store = new TSettingsStore;
  return *store;
}

TString TSettingsStore::GetConfig(const TString& key, const TString& defaultValue) const {
  const auto it = mValues.find(key);
  return it != mValues.end() ? it->second : defaultValue;
}

bool TSettingsStore::IsEnabled(const TString& key) const { return GetConfig(key).ToInt() != 0; }

bool TSettingsStore::HasConfig(const TString& key) const { return mValues.count(key) != 0; }

void TSettingsStore::Clear() { mValues.clear(); }

void TSettingsStore::Store(const TString& key, const TString& value) { mValues[key] = value; }

void TSettingsStore::SetConfig(const TString& key, const TString& value) {
  if (Is(key, kSettingCheatMode)) {
    // Only a valid cheat code turns the cheat mode on.
    Store(key, value.ToInt() != 0 && HasValidCheatCode() ? "1" : "0");
    return;
  }
  Store(key, value);
  if (Is(key, kSettingEncryptionKey) || Is(key, kSettingCheatCode)) UpdateCheatMode();
  if (Is(key, kSettingLegacyLineWrap)) mLegacyLineWrap = true;
  if (mEffects) {
    if (Is(key, kSettingVSync))
      mEffects->SetVSync(value.ToInt() != 0);
    else if (Is(key, kSettingViewportScale))
      mEffects->SetViewportScale(value.ToFloat());
  }
}

void TSettingsStore::SetComputerIdSource(std::function<TString()> source) {
  mComputerId = source ? std::move(source) : std::function<TString()>(&GetComputerId);
}

bool TSettingsStore::HasValidCheatCode() const {
  return IsCheatCodeValid(GetConfig(kSettingCheatCode), mComputerId(), GetConfig(kSettingEncryptionKey));
}

void TSettingsStore::UpdateCheatMode() {
  if (GetConfig(kSettingCheatCode).Length() == 0 || GetConfig(kSettingEncryptionKey).Length() == 0) return;
  Store(kSettingCheatMode, HasValidCheatCode() ? "1" : "0");
}

void TSettingsStore::ApplyOptions(const char* commandLine) {
  const char* rest = After(commandLine, "options=");
  if (!rest) return;
  if (*rest == '"') {
    ApplyQuotedOptions(rest + 1);
    return;
  }
  while (*rest && !IsBlank(*rest)) {
    const char* equals = std::strchr(rest, '=');
    if (!equals) break;
    const TString key(rest, static_cast<int>(equals - rest));
    const char* value = equals + 1;
    const char* end = std::strchr(value, '&');
    if (!end) {
      end = value;
      while (*end && !IsBlank(*end)) ++end;
    }
    SetConfig(key, TString(value, static_cast<int>(end - value)));
    if (!*end) break;
    rest = end + 1;  // after the separating "&" or blank
  }
}

void TSettingsStore::ApplyQuotedOptions(std::string_view list) {
  list = list.substr(0, list.find('"'));
  while (!list.empty()) {
    const std::size_t equals = list.find('=');
    if (equals == std::string_view::npos) break;
    const std::string_view key = list.substr(0, equals);
    list.remove_prefix(equals + 1);
    const std::size_t end = std::min(list.find('&'), list.size());
    SetConfig(TString(key.data(), static_cast<int>(key.size())),
              TString(list.data(), static_cast<int>(end)));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
}

void TSettingsStore::ApplyCheatSwitch(const char* commandLine) {
  const char* found = After(commandLine, "--cheat");
  if (!found) return;
  found -= std::strlen("--cheat");
  // The code starts one separator after the switch's seven characters.
  if (std::strlen(found) < 8) return;
  SetConfig(kSettingCheatCode, UpToBlank(found + 8));
}

void TSettingsStore::ApplyUrlSwitch(const char* commandLine) {
  const char* url = After(commandLine, "-url=");
  if (!url) return;
  TString address = UpToBlank(url);
  // A quoted address holding a blank is cut at the blank like any other;
  // the quote that opened it, which nothing closes now, is no part of it.
  const std::string_view text(address.CStr(), static_cast<size_t>(address.Length()));
  if (!text.empty() && text.front() == '"' && text.find('"', 1) == std::string_view::npos)
    address = TString(text.data() + 1, static_cast<int>(text.size() - 1));
  SetConfig(kSettingDownloadUrl, address);
}

void TSettingsStore::ApplyStringTestSwitch(const char* commandLine) {
  if (After(commandLine, "--stringtest")) SetConfig(kSettingStringTest, "1");
}

void TSettingsStore::ApplyWindowSwitch(const char* commandLine) {
  if (After(commandLine, "-wnd=")) SetConfig(kSettingActiveX, "1");
}

void TSettingsStore::ApplyActiveXTestSwitch(const char* commandLine) {
  if (After(commandLine, "--axtest")) SetConfig(kSettingActiveX, "1");
}
