#pragma once

#include <cstdint>
#include <memory>

#include "core/platform/text/string.h"
#include "core/sound/sound_manager.h"

class TSoundDataSourceBuilder;

// A sound's samples as 16-bit signed little-endian PCM, interleaved by
// channel, addressed by byte position. Shared by every playback of a sound;
// reads take the sound lock.
class TSoundDataSource {
 public:
  virtual ~TSoundDataSource();
  // Copies up to `count` bytes from `position` to `destination`; the bytes
  // delivered (fewer at the end, 0 past it).
  virtual uint32_t Read(void* destination, uint32_t position, uint32_t count) = 0;
  // Total decoded bytes.
  virtual uint64_t GetSize() const = 0;
  virtual uint32_t GetSampleRate() const = 0;
  virtual uint32_t GetChannels() const = 0;
  // Length in seconds.
  virtual double GetLength() const = 0;

  // Registers the builder for files ending in "." + extension (a later
  // registration replaces an earlier one). The builder must live as long as
  // the program.
  static void RegisterExtension(const TString& extension, TSoundDataSourceBuilder* builder);
  // A source for the file: by its extension when a builder is registered for
  // it (as written, else in lower case: "OGG" is "ogg"), else the first
  // registered extension under which name + "." + it exists. Empty when
  // nothing could be made. `streamFromFile` decodes from
  // the file as it plays instead of reading it into memory; `mutex` is the
  // sound lock the source takes (null: none).
  static std::shared_ptr<TSoundDataSource> CreateForFile(const TString& name, bool streamFromFile,
                                                         const TSoundMutex& mutex);
  // Whether CreateForFile hands the name to a builder that finds a file
  // for it: the name itself, or the name with a registered extension. Where
  // one is and no source comes of it, its reader named why. A file whose
  // extension no builder takes is not one.
  static bool HasFile(const TString& name);
};

// Makes the source for one file type.
class TSoundDataSourceBuilder {
 public:
  virtual ~TSoundDataSourceBuilder() = default;
  virtual std::shared_ptr<TSoundDataSource> Build(const TString& name, bool streamFromFile,
                                                  const TSoundMutex& mutex) = 0;
};
