#pragma once

#include <cstddef>
#include <memory>

#include "core/platform/files/file_map_data.h"
#include "core/platform/text/string.h"

// A mounted pack's mapping and the path it was opened with. Copies share one
// TFileMapData; the mapping goes with the last copy or with CloseMapping.
class TFileMapHandler {
 public:
  TFileMapHandler();
  TFileMapHandler(const TFileMapHandler& other) = default;
  TFileMapHandler& operator=(const TFileMapHandler& other) = default;
  virtual ~TFileMapHandler() = default;

  // Stores the path as the name and maps the file.
  bool Open(TString path);
  // Closes the shared mapping: every copy sees it closed.
  void CloseMapping();

  const unsigned char* GetBase() const { return mData->GetBase(); }
  std::size_t GetSize() const { return mData->GetSize(); }
  std::shared_ptr<const host::os::MappedFile> GetView() const { return mData->GetView(); }
  const TString& GetName() const { return mName; }

 private:
  std::shared_ptr<TFileMapData> mData;
  TString mName;
};
