#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/sound/ogg_cut_tail.h"
#include "core/sound/ogg_input.h"
#include "core/sound/sound_data_source.h"

// Limits on what an Ogg Vorbis stream may claim before it is accepted:
// formats the sound device plays, and decoded sizes that 32-bit byte
// positions address.
inline constexpr uint32_t kOggMinSampleRate = 100;
inline constexpr uint32_t kOggMaxSampleRate = 200000;
inline constexpr uint32_t kOggMaxChannels = 2;
inline constexpr uint64_t kOggMaxDecodedBytes = 0xFFFFFFFFu;
// The largest Ogg file copied whole into memory (a preloaded sound): far
// above any sound of a game (an hour of music is about 60 MB), and a bound
// on what a stray file in a sound's place makes the reader allocate.
inline constexpr uint64_t kOggMaxMemoryCopyBytes = uint64_t{128} << 20;

// An Ogg Vorbis file decoded on demand, reading either straight from the
// engine's file layer or from a copy of the compressed file in memory.
//
// Hostile input: a stream that the decoder refuses, or whose header claims
// no channels, more than two, a rate outside [100, 200000] Hz or a decoded
// size past 4 GiB, is refused and named once per file (ReportContentError:
// "<file>: OGG file could not be opened: <why>"), as is a file too large to
// copy into memory (kOggMaxMemoryCopyBytes), before it is read. A damaged
// file plays what can be decoded, and the damage is named once ("<file>:
// OGG file is damaged: <what>"): a file cut short inside a page plays up to
// the last packet whole before the cut (see OggCutTail), and a last page
// that gives no position is given the one its packets count; a damaged or
// missing page, the first page of sound after the headers too (see
// OggStartGap), is skipped, and damage that goes on ends the data early.
// Opening and reading throw std::bad_alloc when memory runs short: the
// decoder is not called without room for it (it does not survive an
// allocation that fails).
class TOggDataSource : public TSoundDataSource {
 public:
  explicit TOggDataSource(TSoundMutex mutex);
  ~TOggDataSource() override;

  uint32_t Read(void* destination, uint32_t position, uint32_t count) override;
  uint64_t GetSize() const override { return mSize; }
  uint32_t GetSampleRate() const override { return mSampleRate; }
  uint32_t GetChannels() const override { return mChannels; }
  double GetLength() const override { return mLength; }

  // Opens `name` (or, failing that, name + ".ogg") from the file layer:
  // decoding from the file as it plays, or from a memory copy of it. False
  // when no file opens (silently) or the stream is refused (named).
  bool Open(const TString& name, bool streamFromFile);
  // True when the compressed bytes are kept in memory.
  bool ReadsFromMemory() const { return mMemoryInput != nullptr; }

  // Opens a stream held in memory (the fuzz target's and tests' way in);
  // `file` names it in a report.
  bool OpenMemory(std::vector<uint8_t> bytes, const TString& file = TString("(memory)"));

 private:
  bool OpenDecoder(void* input, ov_callbacks callbacks, const TString& file);
  // Where the input's first page of sound is damaged or missing (the end
  // of its headers), if it is; the input is left at its start.
  static std::optional<uint64_t> FindStartGap(void* input, const ov_callbacks& callbacks);
  // Whether the input ends inside a page (and what of that page can be
  // kept); the input is left at its start.
  static std::optional<OggCutTail> FindCut(void* input, const ov_callbacks& callbacks);
  // Names the file's damage, the first time only (reads run on the sound
  // service thread).
  void NameDamage(const TString& what);
  // Names the file and why its stream is refused; false.
  bool Refuse(const TString& file, const TString& why);

  TSoundMutex mMutex;
  uint32_t mSampleRate = 0;
  uint32_t mChannels = 0;
  double mLength = 0.0;
  uint64_t mSize = 0;
  std::unique_ptr<OggVorbis_File> mDecoder;
  bool mDecoderOpen = false;
  uint32_t mPosition = 0;
  std::unique_ptr<OggFileInput> mFileInput;
  std::unique_ptr<OggMemoryInput> mMemoryInput;
  // Over one of the two, for a file cut short.
  std::unique_ptr<OggMendedInput> mMendedInput;
  TString mFile;
  std::atomic<bool> mDamageNamed{false};
};

// Builds Ogg sources: streamed sounds decode from their file; preloaded ones
// shorter than two seconds (or all of them with "keepogguncompressed") are
// decoded once into memory; longer preloaded ones decode from a memory copy.
class TOggDataSourceBuilder : public TSoundDataSourceBuilder {
 public:
  std::shared_ptr<TSoundDataSource> Build(const TString& name, bool streamFromFile,
                                          const TSoundMutex& mutex) override;
};

// Registers the "ogg" builder (start-up, before any sound is loaded).
void RegisterOggDataSource();
