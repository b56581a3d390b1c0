#pragma once

#include <cstddef>

#include "core/platform/settings/settings_store.h"

// The settings file that start-up reads, relative to the current folder.
inline constexpr const char* kSettingsFileName = "::assets/settings.xml";
// Settings files larger than this are refused unread (named once; the game
// runs on its defaults): a game's settings are a few hundred bytes.
inline constexpr size_t kMaxSettingsFileBytes = size_t{1} << 20;

// Reads an XML settings file whose top element is "settings": every child
// element is one setting, its name the key and its text the value, written
// with SetConfig in document order. A missing file, or one without a
// "settings" element, writes nothing. False when nothing was read.
bool LoadSettingsFile(TSettingsStore& store, const char* name = kSettingsFileName);
