/*
 * Adapts an engine file to OpenJPEG's stream callbacks, with the file itself as the user data each
 * callback receives. The callbacks share no state but the file's position, which reads, skips and
 * seeks all move.
 */
#include "core/platform/image/jp2_file_stream.h"

#include <algorithm>
#include <climits>

#include "core/platform/image/engine_file.h"

namespace {

constexpr OPJ_SIZE_T kStreamBufferBytes = 4096;

TFile* FileOf(void* user) { return static_cast<TFile*>(user); }

OPJ_SIZE_T ReadFromFile(void* buffer, OPJ_SIZE_T count, void* user) {
  // The file read takes an int, so a larger request is cut to INT_MAX and answered with fewer
  // bytes.
  const int wanted = static_cast<int>(std::min<OPJ_SIZE_T>(count, INT_MAX));
  const int got = FileRead(FileOf(user), buffer, wanted);
  // OpenJPEG takes -1, not 0, as the end of the data.
  return got > 0 ? static_cast<OPJ_SIZE_T>(got) : static_cast<OPJ_SIZE_T>(-1);
}

OPJ_OFF_T SkipInFile(OPJ_OFF_T count, void* user) {
  TFile* file = FileOf(user);
  const OPJ_OFF_T position = FileTell(file);
  const OPJ_OFF_T size = file->GetSize();
  const OPJ_OFF_T target = position + count;
  if (target < 0 || target > size) {
    // A skip out of range in either direction leaves the file at its end.
    FileSeek(file, static_cast<int>(size), kSeekStart);
    return -1;
  }
  FileSeek(file, static_cast<int>(target), kSeekStart);
  return count;
}

OPJ_BOOL SeekInFile(OPJ_OFF_T offset, void* user) {
  TFile* file = FileOf(user);
  if (offset < 0 || offset > file->GetSize()) {
    return OPJ_FALSE;
  }
  FileSeek(file, static_cast<int>(offset), kSeekStart);
  return OPJ_TRUE;
}

void CloseFile(void* user) { FileClose(FileOf(user)); }

}  // namespace

opj_stream_t* CreateJp2FileStream(TFile* file) {
  opj_stream_t* stream = opj_stream_create(kStreamBufferBytes, OPJ_TRUE);
  if (stream == nullptr) {
    // No stream exists yet to run CloseFile, so the file is closed here.
    FileClose(file);
    return nullptr;
  }
  opj_stream_set_user_data(stream, file, CloseFile);
  // A negative size would become a huge unsigned length without the max.
  opj_stream_set_user_data_length(stream, static_cast<OPJ_UINT64>(std::max(file->GetSize(), 0)));
  opj_stream_set_read_function(stream, ReadFromFile);
  opj_stream_set_skip_function(stream, SkipInFile);
  opj_stream_set_seek_function(stream, SeekInFile);
  return stream;
}
