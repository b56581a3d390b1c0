#include "core/platform/files/flat_file_map.h"

#include <cstdlib>

#include "core/platform/files/pack_files.h"
#include "core/platform/files/view_reading.h"
#include "core/platform/log/log.h"
#include "host/os/mapped_file.h"

bool TFlatFileMap::Open(TString name, TFileMode mode) {
  Close();
  const char* text = name.CStr();
  if (*text != '\0') ++text;  // the leading "@"
  char* end = nullptr;
  const long slot = std::strtol(text, &end, 10);
  const std::vector<TFileMapHandler>& packs = GetMountedPacks();
  if (slot < 0 || static_cast<unsigned long>(slot) >= packs.size()) return false;

  const TFileMapHandler& pack = packs[static_cast<std::size_t>(slot)];
  std::shared_ptr<const host::os::MappedFile> view = pack.GetView();
  if (!view || view->Data() == nullptr) {
    Log("error reading %s from flat file", name.CStr());
    return false;
  }
  if (*end != ':') {
    Close();
    return false;
  }
  const long long offset = std::strtoll(end + 1, &end, 10);
  if (*end != ',') {
    Close();
    return false;
  }
  const long long size = std::strtoll(end + 1, nullptr, 10);
  // Packs are checked when they are mounted; a name that still points
  // outside the view is refused rather than read.
  if (offset < 0 || size < 0 || static_cast<unsigned long long>(offset + size) > view->Size()) {
    Log("error reading %s from flat file", name.CStr());
    return false;
  }
  mView = std::move(view);
  SetView(mView->Data() + offset, static_cast<unsigned>(size), mode);
  return true;
}

void TFlatFileMap::Close() {
  mView.reset();
  ClearView();
}
