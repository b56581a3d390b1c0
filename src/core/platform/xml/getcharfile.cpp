/*
 * Serves a file's bytes one at a time from a block buffer that is refilled once the read position
 * reaches the end of what it holds. Reopening, rewinding and reading the whole file each move the
 * file itself, so they also zero mPosition and mEnd; bytes left over from the old place would
 * otherwise be served.
 */
#include "core/platform/xml/getcharfile.h"

#include <algorithm>
#include <cstring>

#include "core/platform/files/file.h"

void TGetCharFile::Closer::operator()(TFile* file) const { FileClose(file); }

TGetCharFile::TGetCharFile(const char* name)
    : mName(name), mBuffer(std::make_unique<char[]>(kHistory + kBlockSize)) {
  Reopen();
}

TGetCharFile::~TGetCharFile() = default;

bool TGetCharFile::Reopen() {
  mFile.reset();
  mPosition = mEnd = 0;
  if (mName.Length() == 0) return false;
  mFile.reset(FileOpen(mName.CStr(), kFileReadBinary));
  return mFile != nullptr;
}

bool TGetCharFile::Refill() {
  if (!mFile) return false;
  // The last 8 bytes move to the front so that steps back work across a refill: with mEnd at
  // 16384, bytes 16376 to 16383 land at 0 to 7 and reading goes on at 8. This holds at the end of
  // the file too.
  const size_t keep = std::min(kHistory, mEnd);
  std::memmove(mBuffer.get(), mBuffer.get() + mEnd - keep, keep);
  const int got = FileRead(mFile.get(), mBuffer.get() + keep, static_cast<int>(kBlockSize));
  mPosition = keep;
  mEnd = keep + static_cast<size_t>(std::max(got, 0));
  return got > 0;
}

int TGetCharFile::GetChar() {
  if (mPosition >= mEnd && !Refill()) return -1;
  return static_cast<unsigned char>(mBuffer[mPosition++]);
}

int TGetCharFile::UnGetChar(int c) {
  if (!mFile || mPosition == 0) return -1;
  --mPosition;
  return c;
}

void TGetCharFile::Rewind() {
  if (!mFile) return;
  FileSeek(mFile.get(), 0, kSeekStart);
  mPosition = mEnd = 0;
}

bool TGetCharFile::ReadWhole(std::string& out) {
  out.clear();
  if (!mFile) return false;
  FileSeek(mFile.get(), 0, kSeekEnd);
  const int size = FileTell(mFile.get());
  FileSeek(mFile.get(), 0, kSeekStart);
  // The file is left at its end, so GetChar needs a Rewind first.
  mPosition = mEnd = 0;
  if (size <= 0) return size == 0;
  out.resize(static_cast<size_t>(size));
  const int got = FileRead(mFile.get(), out.data(), size);
  out.resize(static_cast<size_t>(std::max(got, 0)));
  return true;
}
