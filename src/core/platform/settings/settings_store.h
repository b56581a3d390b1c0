#pragma once

#include <functional>
#include <map>
#include <string_view>

#include "core/platform/settings/settings_effects.h"
#include "core/platform/text/string.h"

// The engine's table of named settings: text keys mapped to text values,
// ordered by TString comparison. It is filled during start-up (the game's
// defaults, the engine's defaults, "settings.xml", the command line) and
// written by scripts while the game runs. Writing "vsync", "viewportscale",
// "legacylinewrap", "cheatcode", "encryptionkey" and "cheatmode" has effects
// (see SetConfig). Nothing is saved. Main thread only.
class TSettingsStore {
 public:
  TSettingsStore();

  // The process-wide store; it exists before any engine object.
  static TSettingsStore& Global();

  // The stored value, or a copy of `defaultValue`; never inserts the key.
  TString GetConfig(const TString& key, const TString& defaultValue = TString()) const;
  // Stores the value, then applies the effects of the key:
  // "encryptionkey" and "cheatcode" update the developer cheat mode;
  // "legacylinewrap" switches the legacy line-wrap flag on (whatever the value);
  // "vsync" and "viewportscale" reach the installed effects;
  // "cheatmode" cannot turn the cheat mode on: a value that reads as on is
  // stored as "1" only while a valid cheat code is set, otherwise as "0".
  void SetConfig(const TString& key, const TString& value);
  // Whether the value read as an integer (atoi) is not 0: "1" and "2" are
  // on; "0", "", "yes" and "true" are off.
  bool IsEnabled(const TString& key) const;
  // Whether the key is stored at all.
  bool HasConfig(const TString& key) const;
  // Every stored pair, in key order.
  const std::map<TString, TString>& GetEntries() const { return mValues; }
  // Empties the store (the platform's shut-down). The line-wrap flag stays.
  void Clear();

  // The legacy line-wrap flag read by the text layout: false until the first
  // write of "legacylinewrap"; nothing switches it off.
  bool GetLegacyLineWrap() const { return mLegacyLineWrap; }

  // Installs the effects of "vsync" and "viewportscale" (null: none).
  void SetEffects(ISettingsEffects* effects) { mEffects = effects; }
  ISettingsEffects* GetEffects() const { return mEffects; }

  // Where the cheat check takes this computer's identity from: the
  // computer identity service unless replaced (tests).
  void SetComputerIdSource(std::function<TString()> source);
  // Recomputes "cheatmode" from "cheatcode" and "encryptionkey": nothing
  // when either is empty, otherwise "1" when the code belongs to this
  // computer and "0" when it does not.
  void UpdateCheatMode();

  // Command-line switches, found by plain, case-sensitive substring search
  // anywhere in the command line.
  // "options=": key=value pairs, each value ending at the next "&" or, when
  // none follows, at the first blank; reading stops when the rest is empty,
  // begins with a blank or holds no "=". A list in double quotes (as the
  // game joins an argument holding blanks: options="title=My Game&x=1") is
  // the text up to the closing quote, blanks belonging to the values; its
  // pairs are read alike, the closing quote ending the last value.
  void ApplyOptions(const char* commandLine);
  // "--cheat": the text from 8 characters after its start, cut at the first
  // blank, becomes "cheatcode" (nothing when the command line ends earlier).
  void ApplyCheatSwitch(const char* commandLine);
  // "-url=": the text after it, cut at the first blank, becomes "downloadurl"
  // (without a double quote that opened it and that the cut left unclosed).
  void ApplyUrlSwitch(const char* commandLine);
  // "--stringtest": "stringtest" = "1".
  void ApplyStringTestSwitch(const char* commandLine);
  // "-wnd=" (embedded in a host window): "activex" = "1".
  void ApplyWindowSwitch(const char* commandLine);
  // "--axtest": "activex" = "1".
  void ApplyActiveXTestSwitch(const char* commandLine);

 private:
  // Writes without effects.
  void Store(const TString& key, const TString& value);
  bool HasValidCheatCode() const;
  // The pairs of an "options=" list given in quotes, from after its quote.
  void ApplyQuotedOptions(std::string_view list);

  std::map<TString, TString> mValues;
  bool mLegacyLineWrap = false;
  ISettingsEffects* mEffects = nullptr;
  std::function<TString()> mComputerId;
};
