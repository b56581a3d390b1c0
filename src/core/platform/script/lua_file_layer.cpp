#include "core/platform/script/lua_file_layer.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/file.h"
#include "core/platform/log/content_error.h"
#include "host/os/file_io.h"
#include "host/os/path_case.h"
#include "lua/lauxlib.h"

namespace {

TFile* AsFile(void* file) { return static_cast<TFile*>(file); }

void* Open(void*, const char* name, int mode) {
  TFile* file = FileOpen(name, static_cast<TFileMode>(mode));  // the loader uses the same numbers
  // The loader reports the C library's text for errno; a name that does not
  // resolve leaves errno untouched, so say what happened: a folder standing
  // in the script's place is no missing file.
  if (file == nullptr && (errno == 0 || errno == ENOENT)) {
    // (a bare name is the assets folder's, which the index holds files of)
    const TString path = ResolvePath(TString(name), false);
    const bool folder = (!path.IsEmpty() && host::os::FolderExists(path.CStr())) ||
                        host::os::FolderExists(host::os::ResolvePathCase(std::string("assets/") + name));
    errno = folder ? EISDIR : ENOENT;
  }
  if (file != nullptr && !AcceptScriptFileSize(name, file->GetSize())) {
    FileClose(file);
    errno = EFBIG;
    return nullptr;
  }
  return file;
}

int GetChar(void*, void* file) { return FileGetChar(AsFile(file)); }

void StepBack(void*, void* file) { FileStepBack(AsFile(file)); }

std::size_t Read(void*, void* file, void* buffer, std::size_t count) {
  const int wanted = count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
  const int got = FileRead(AsFile(file), buffer, wanted);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

int Eof(void*, void* file) { return FileEOF(AsFile(file)); }

int Failed(void*, void* file) { return FileFailed(AsFile(file)); }

void Close(void*, void* file) { FileClose(AsFile(file)); }

const luaL_FileOps kEngineFileOps = {Open, GetChar, StepBack, Read, Eof, Failed, Close, nullptr};

}  // namespace

void InstallLuaFileLayer() { luaL_setfileopener(&kEngineFileOps); }

bool AcceptScriptFileSize(const TString& name, long long size) {
  if (size <= static_cast<long long>(kMaxScriptFileBytes)) return true;
  ReportContentError(name, 0, 0,
                     TString::Format("the script file is larger than %zu bytes and is not read",
                                     kMaxScriptFileBytes));
  return false;
}
