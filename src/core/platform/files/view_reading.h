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

}  // namespace view_reading

// The part shared by the back ends that read a block of bytes (memory files
// and pack entries): seeking, reading and the end flag over a block of
// `size` bytes, copied out of memory at [base, base + size) unless the back
// end copies them itself (CopyOut). Writing does nothing. Open and Close
// belong to each back end; they set or clear the block through SetView and
// ClearView.
class TByteViewFile : public TFileData {
 public:
  void StepBack() override;
  // A target inside the block clears the end flag; one beyond is held to the end.
  void Seek(int offset, TFileSeekOrigin origin) override;
  int GetSize() override { return static_cast<int>(mSize); }
  int Tell() override { return static_cast<int>(mPosition); }
  // Reads up to `count` bytes, never past the block, advancing the
  // position. Text mode (1) drops every CR byte (each still advances the
  // position); a read cut short at the end sets the end flag.
  int Read(void* buffer, int count) override;
  int Write(const void* data, int count) override { return 0; }
  // Set only after a read was cut short at the end (or with no block).
  bool IsEOF() override { return mEof; }
  // Set once CopyOut gave fewer bytes than asked: the block's bytes went
  // away (a pack cut short), which is no end of the file but a failed read;
  // every read after it gives nothing.
  bool ReadFailed() override { return mFailed; }

 protected:
  // `base` is used by the default CopyOut only: null for a back end that
  // copies the bytes itself.
  void SetView(const unsigned char* base, unsigned size, TFileMode mode);
  void ClearView();
  // Copies `count` bytes of the block from `position` (inside it); answers
  // how many it could: a back end whose bytes may go away while it is open
  // answers fewer, and the read ends there, failed (errno EIO). The default
  // copies from memory.
  virtual unsigned CopyOut(unsigned position, unsigned char* destination, unsigned count);
  unsigned Position() const { return mPosition; }
  unsigned Size() const { return mSize; }

 private:
  const unsigned char* mBase = nullptr;
  unsigned mSize = 0;
  unsigned mPosition = 0;
  TFileMode mMode = kFileReadBinary;
  bool mEof = true;
  bool mFailed = false;
};
