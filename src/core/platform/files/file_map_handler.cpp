/*
 * Records the path and passes the mapping work to the shared data object.
 */
#include "core/platform/files/file_map_handler.h"

TFileMapHandler::TFileMapHandler() : mData(std::make_shared<TFileMapData>()) {}

bool TFileMapHandler::Open(TString path) {
  mName = path;
  return mData->Open(path);
}

void TFileMapHandler::CloseMapping() { mData->Close(); }
