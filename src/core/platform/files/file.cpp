/*
 * Opens a name by resolving it and attaching the back end that the first character of the resolved
 * form picks: "@" a pack entry, "&" a memory file, anything else a disk file. After that the
 * methods only forward to the back end, with a fixed answer when there is none. The C-style
 * functions wrap the same object and add a null check, so a null handle counts as both ended and
 * failed.
 */
#include "core/platform/files/file.h"

#include <cerrno>

#include "base/path/path_components.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/disk_file_data.h"
#include "core/platform/files/flat_file_map.h"
#include "core/platform/files/memory_file.h"
#include "core/platform/log/content_error.h"
#include "host/os/file_io.h"

namespace {

// Makes the folders that a disk path for writing needs. Inside the user or
// common data folder only the levels below it are walked.
void MakeFoldersFor(const TString& path) {
  const std::string_view folder = base::ParentFolder({path.CStr(), path.Length()});
  // A path with no folder part, or one directly under the root, needs no folder made.
  if (folder.empty() || folder == "/") return;
  host::os::CreateFolders(std::string(folder));
}

}  // namespace

TFile::TFile() = default;

TFile::~TFile() = default;

bool TFile::Open(TString name, TFileMode mode) {
  Close();
  const TString resolved = ResolvePath(name, mode < kFileWriteBinary);
  if (resolved.Length() == 0) {
    errno = WhyNotFound(name);
    return false;
  }

  std::unique_ptr<TFileData> data;
  const char kind = resolved.CharAt(0);
  if (kind == '@') {
    // The entry's name, for what the pack says when it is cut.
    auto entry = std::make_unique<TFlatFileMap>();
    entry->SetEntryName(name);
    data = std::move(entry);
  } else if (kind == '&') {
    data = std::make_unique<TMemoryFile>();
  } else {
    if (mode >= kFileWriteBinary) {
      MakeFoldersFor(resolved);
    } else if (const char* kind = host::os::SpecialFileKind(resolved.CStr())) {
      // A named pipe nobody writes would hold the game at its open, a
      // device may never end: neither is read. Said once for the name.
      ReportContentError(name, 0, 0,
                         TString::Format("the file is %s, not a file, and is not read", kind));
      errno = ENXIO;
      return false;
    }
    data = std::make_unique<TDiskFileData>();
  }
  // mData is set only after a successful open. On failure the new back end is dropped here and, as
  // the old one was closed at the start, the handle stays closed.
  if (!data->Open(resolved, mode)) return false;
  mData = std::move(data);
  return true;
}

void TFile::Close() { mData.reset(); }

bool TFile::IsEOF() { return !mData || mData->IsEOF(); }

bool TFile::ReadFailed() { return mData && mData->ReadFailed(); }

void TFile::Seek(int offset, TFileSeekOrigin origin) {
  if (mData) mData->Seek(offset, origin);
}

int TFile::GetSize() { return mData ? mData->GetSize() : 0; }

int TFile::Tell() { return mData ? mData->Tell() : -1; }

int TFile::Read(void* buffer, int count) { return mData ? mData->Read(buffer, count) : 0; }

int TFile::Write(const void* data, int count) { return mData ? mData->Write(data, count) : 0; }

void TFile::StepBack() {
  if (mData) mData->StepBack();
}

TFile* FileOpen(const char* name, TFileMode mode) {
  auto file = std::make_unique<TFile>();
  if (!file->Open(name, mode)) return nullptr;
  // Ownership passes to the caller, who ends it through FileClose.
  return file.release();
}

void FileClose(TFile* file) { delete file; }

void FileSeek(TFile* file, int offset, TFileSeekOrigin origin) {
  if (file != nullptr) file->Seek(offset, origin);
}

int FileTell(TFile* file) { return file != nullptr ? file->Tell() : -1; }

int FileRead(TFile* file, void* buffer, int count) { return file != nullptr ? file->Read(buffer, count) : 0; }

int FileWrite(TFile* file, const void* data, int count) { return file != nullptr ? file->Write(data, count) : 0; }

int FileEOF(TFile* file) { return file == nullptr || file->IsEOF() ? 1 : 0; }

int FileGetChar(TFile* file) {
  if (file == nullptr || file->IsEOF()) return -1;
  unsigned char byte = 0;
  // A disk stream's end flag is set only by a read that runs past the end, so after the last byte
  // the check above still passes and it is this read, delivering 0 bytes, that gives the -1.
  if (file->Read(&byte, 1) != 1) return -1;
  return byte;
}

void FileStepBack(TFile* file) {
  if (file != nullptr) file->StepBack();
}

int FileFailed(TFile* file) {
  // ReadFailed alone is false on a closed handle, so IsOpen is asked as well.
  return file == nullptr || !file->IsOpen() || file->ReadFailed() ? 1 : 0;
}
