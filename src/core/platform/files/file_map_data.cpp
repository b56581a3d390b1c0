/*
 * Maps a file by its full path and hands out the mapping as a shared pointer, so a reader's copy
 * outlives Close.
 */
#include "core/platform/files/file_map_data.h"

#include "core/platform/files/path_utils.h"
#include "host/os/mapped_file.h"

TFileMapData::~TFileMapData() = default;

bool TFileMapData::Open(TString path) {
  Close();
  if (path.CharAt(0) == ':' && path.CharAt(1) == ':') path = path.Substr(2);
  const TString full = GetFullPath(path.CStr());
  if (full.Length() == 0) return false;
  auto view = std::make_shared<host::os::MappedFile>();
  if (!view->Open(full.CStr())) return false;
  // Stored only once mapped, so a failed open leaves the object closed.
  mView = std::move(view);
  return true;
}

void TFileMapData::Close() { mView.reset(); }

const unsigned char* TFileMapData::GetBase() const { return mView ? mView->Data() : nullptr; }

std::size_t TFileMapData::GetSize() const { return mView ? mView->Size() : 0; }
