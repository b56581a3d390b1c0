#pragma once

#include <cstddef>
#include <memory>

#include "core/platform/text/string.h"

namespace host::os {
class MappedFile;
}

// One read-only mapping of a whole file.
class TFileMapData {
 public:
  TFileMapData() = default;
  ~TFileMapData();
  TFileMapData(const TFileMapData&) = delete;
  TFileMapData& operator=(const TFileMapData&) = delete;

  // Maps the whole file; a leading "::" is dropped and the path made
  // absolute. False (and closed) when any step fails.
  bool Open(TString path);
  // Gives up this object's hold on the mapping.
  void Close();

  const unsigned char* GetBase() const;
  std::size_t GetSize() const;
  // The mapping itself, for readers that must keep it alive while they read.
  std::shared_ptr<const host::os::MappedFile> GetView() const { return mView; }

 private:
  std::shared_ptr<const host::os::MappedFile> mView;
};
