#pragma once

#include <cstddef>

#include "core/platform/settings/settings_store.h"

// The settings file that start-up reads, relative to the current folder.
inline constexpr const char* kSettingsFileName = "::assets/settings.xml";
// Settings files larger than this are refused unread (named once; the game
// runs on its defaults). A game's settings are a few hundred bytes, but a
// long comment or many keys cost only their reading, which is linear (some
// 0.1 s a MiB, bench_content_readers): the bound is where reading would hold
// the start for seconds and the file's tree take hundreds of megabytes, as
// for the other content files.
inline constexpr size_t kMaxSettingsFileBytes = size_t{16} << 20;

// Reads an XML settings file whose top element is "settings": every child
// element is one setting, its name the key and its text the value, written
// with SetConfig in document order. A missing file, or one without a
// "settings" element, writes nothing. False when nothing was read.
bool LoadSettingsFile(TSettingsStore& store, const char* name = kSettingsFileName);
