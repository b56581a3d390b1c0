/*
 * Registers the compiled-in cursor PNG as a memory file only after finding no file so named.
 */
#include "core/render/cursor/system_cursor.h"

#include "core/platform/files/asset_lookup.h"
#include "core/render/cursor/system_cursor_image.h"

void RegisterSystemCursorImage() {
  if (FileExists(TString(kSystemCursorFile))) return;
  RegisterMemoryFileAs(TString(kSystemCursorFile), kSystemCursorPng, kSystemCursorPngSize);
}
