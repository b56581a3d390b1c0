#pragma once

// Reading and seeking shared by the back ends that read from memory (memory
// blocks and pack entries).
#include "core/platform/files/file_data.h"

namespace view_reading {

// The position after a seek: origin 0 adds the offset to the position, 1
// sets it, 2 adds it to the size, any other origin leaves the position.
// Positions are unsigned: one beyond the size (a position before the start
// counts as beyond) becomes the size. inside tells whether the target lay
// within the size.
unsigned SeekPosition(unsigned position, unsigned size, int offset, TFileSeekOrigin origin, bool* inside = nullptr);

// Reads up to count bytes from base + position, never past size, advancing
// the position. Binary modes copy; text mode (1) delivers every byte but CR.
// cutShort tells whether the read was cut at the end. The bytes delivered.
int Read(const unsigned char* base, unsigned size, unsigned& position, TFileMode mode, void* buffer, int count,
         bool& cutShort);

}  // namespace view_reading

// The part shared by the back ends that read a block of bytes in memory
// (memory files and pack entries): seeking, reading and the end flag over
// the block [base, base + size). Writing does nothing. Open and Close belong
// to each back end; they set or clear the block through SetView and
// ClearView.
class TByteViewFile : public TFileData {
 public:
  void StepBack() override;
  // A target inside the block clears the end flag; one beyond is held to the end.
  void Seek(int offset, TFileSeekOrigin origin) override;
  int GetSize() override { return static_cast<int>(mSize); }
  int Tell() override { return static_cast<int>(mPosition); }
  // Text mode (1) drops every CR byte; a read cut short at the end sets the end flag.
  int Read(void* buffer, int count) override;
  int Write(const void* data, int count) override { return 0; }
  // Set only after a read was cut short at the end (or with no block).
  bool IsEOF() override { return mEof; }

 protected:
  void SetView(const unsigned char* base, unsigned size, TFileMode mode);
  void ClearView();
  unsigned Position() const { return mPosition; }
  unsigned Size() const { return mSize; }

 private:
  const unsigned char* mBase = nullptr;
  unsigned mSize = 0;
  unsigned mPosition = 0;
  TFileMode mMode = kFileReadBinary;
  bool mEof = true;
};
