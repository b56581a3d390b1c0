#pragma once

#include <cstdint>
#include <memory>

class TSoundDataSource;

// Feeds one stream from a data source: reads on from where the last fill
// stopped and, for a looping sound, wraps to the start at the end of the
// data. Several spoolers may share one source.
class TStreamSpooler {
 public:
  explicit TStreamSpooler(std::shared_ptr<TSoundDataSource> source);
  virtual ~TStreamSpooler();

  // Writes `count` bytes to `destination`: the data from the read position,
  // silence after its end. False once the end was reached without wrapping
  // (the rest stays silent). A looping fill wraps to the start; when a pass
  // from the start yields nothing the fill ends as if not looping.
  virtual bool Fill(uint32_t count, uint8_t* destination, uint32_t* written, bool loop);
  // Moves the read position to `seconds` (whole frames).
  virtual void Seek(float seconds);
  // The source's length in seconds.
  virtual float GetLength() const;
  // Back to the start.
  void Rewind() { Seek(0.0f); }

  uint32_t GetPosition() const { return mPosition; }

 private:
  std::shared_ptr<TSoundDataSource> mSource;
  uint32_t mPosition = 0;
};
