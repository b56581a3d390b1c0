/*
 * Serves the input as a memory file, reads it as the window's game list and aborts when the list
 * exceeds kGameCount.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../stderr_quiet.h"
#include "core/platform/files/asset_lookup.h"
#include "core/windows/kinds/xsell_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterMemoryFileAs("xsell/xsell.xml", data, static_cast<unsigned>(size));
  {
    StderrQuiet quiet;
    const TXSellWindow::List list = TXSellWindow::ReadList("xsell/xsell.xml");
    // Exactly kGameCount games still pass.
    if (list.games.size() > static_cast<size_t>(TXSellWindow::kGameCount)) std::abort();
  }
  RegisterMemoryFileAs("xsell/xsell.xml", nullptr, 0);
  return 0;
}
