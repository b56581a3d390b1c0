/*
 * Loads the input as string table text, collects the flash labels and expands every label the
 * table lists with argument counts from zero to five.
 */
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/platform/settings/settings_store.h"
#include "core/render/text/string_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TSettingsStore settings;
  TStringTable table(settings);
  table.LoadText(reinterpret_cast<const char*>(data), size);
  // Every stored text expanded with arguments that are escapes themselves.
  const TString arguments[] = {"%%", "%a%", "%", "1", ""};
  std::vector<TString> flash;
  table.GetFlashLabels(flash);
  // Five is the array's length, so no count exceeds it.
  for (int count = 0; count <= 5; ++count) {
    for (const TString& label : table.Labels()) (void)table.Expand(label, count, arguments);
  }
  return 0;
}
