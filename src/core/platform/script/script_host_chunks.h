#pragma once

#include "core/platform/script/embedded_script.h"

// The Lua chunks that every script host runs (chunks/*.lua beside this file),
// embedded by the build: "chunks/dump_table.lua" defines DumpTable,
// "chunks/get_closure.lua" defines GetClosure.
const EmbeddedScripts& ScriptHostChunks();
