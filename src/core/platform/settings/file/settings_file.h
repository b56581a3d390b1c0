#pragma once

#include "core/platform/settings/settings_store.h"

// The settings file that start-up reads, relative to the current folder.
inline constexpr const char* kSettingsFileName = "::assets/settings.xml";

// Reads an XML settings file whose top element is "settings": every child
// element is one setting, its name the key and its text the value, written
// with SetConfig in document order. A missing file, or one without a
// "settings" element, writes nothing. False when nothing was read.
bool LoadSettingsFile(TSettingsStore& store, const char* name = kSettingsFileName);
