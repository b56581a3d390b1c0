#include "core/sound/ogg_data_source.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "core/platform/log/content_error.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/settings_store.h"
#include "core/sound/mem_data_source.h"
#include "core/sound/ogg_start_gap.h"
#include "host/os/memory_room.h"

namespace {

// Consecutive damaged stretches the reader skips before it gives up.
constexpr int kMaxDecodeErrors = 16;
// Preloaded sounds shorter than this are decoded into memory at load time.
constexpr double kDecodeAtLoadSeconds = 2.0;
// The memory the decoder is sure of before each call into it: it allocates
// without looking whether it got the memory (a few hundred KiB for a
// stream's tables), and would crash where it did not.
constexpr size_t kDecoderRoomBytes = size_t{2} << 20;

// Memory for the decoder's next call, or std::bad_alloc: a sound that cannot
// be decoded for want of memory is the game out of memory, not a damaged
// file.
void EnsureDecoderRoom() {
  if (!host::os::HasMemoryFor(kDecoderRoomBytes)) throw std::bad_alloc();
}

// Why vorbisfile refuses a stream, from its result.
const char* OpenFailure(int result) {
  switch (result) {
    case OV_EREAD: return "the file cannot be read";
    case OV_ENOTVORBIS: return "it holds no Ogg Vorbis stream";
    case OV_EVERSION: return "its Vorbis version is not known";
    case OV_EBADHEADER: return "its Vorbis header is damaged";
    default: return "its stream is damaged";
  }
}

// Reads `count` bytes of the input from `offset` into `destination`;
// answers how many it got (fewer only where the input ends).
size_t ReadInputAt(void* input, const ov_callbacks& callbacks, size_t offset, uint8_t* destination,
                   size_t count) {
  callbacks.seek_func(input, static_cast<ogg_int64_t>(offset), SEEK_SET);
  size_t got = 0;
  while (got < count) {
    const size_t read = callbacks.read_func(destination + got, 1, count - got, input);
    if (read == 0) break;
    got += read;
  }
  return got;
}

// What is wrong with a file that ends in a cut or damage, and what of it
// plays.
TString DamageOf(const OggCutTail& cut, double seconds) {
  const auto at = [](uint64_t byte) { return static_cast<unsigned long long>(byte); };
  switch (cut.kind) {
    case OggCutTail::Kind::kDamagedEnd:
      return TString::Format("its end is damaged, from byte %llu on; the %.2f seconds before the "
                             "damage play",
                             at(cut.wholeBytes), seconds);
    case OggCutTail::Kind::kCutInChainedHeaders:
      return TString::Format("it is cut short at byte %llu, in the headers of a stream chained "
                             "after byte %llu; the %.2f seconds before that stream play",
                             at(cut.fileBytes), at(cut.wholeBytes), seconds);
    case OggCutTail::Kind::kNoEndPosition:
      if (cut.page.empty())
        return TString::Format("its last page, at byte %llu, gives no position (where its sound "
                               "ends) and ends no packet; the %.2f seconds before it play",
                               at(cut.wholeBytes), seconds);
      return TString::Format("its last page, at byte %llu, gives no position (where its sound "
                             "ends); its end is counted from its packets, and the %.2f seconds "
                             "play",
                             at(cut.wholeBytes), seconds);
    case OggCutTail::Kind::kCutInPage:
      break;
  }
  return TString::Format("it is cut short inside a page, at byte %llu; the %.2f seconds before "
                         "the cut play",
                         at(cut.fileBytes), seconds);
}

}  // namespace

TOggDataSource::TOggDataSource(TSoundMutex mutex)
    : mMutex(std::move(mutex)), mDecoder(std::make_unique<OggVorbis_File>()) {}

TOggDataSource::~TOggDataSource() {
  if (mDecoderOpen) {
    ov_clear(mDecoder.get());
  }
}

bool TOggDataSource::Open(const TString& name, bool streamFromFile) {
  auto file = std::make_unique<TFile>();
  TString opened = name;
  if (!file->Open(name, kFileReadBinary)) {
    opened = name + ".ogg";
    if (!file->Open(opened, kFileReadBinary)) return false;
  }
  if (streamFromFile) {
    mFileInput = std::make_unique<OggFileInput>();
    mFileInput->file = std::move(file);
    return OpenDecoder(mFileInput.get(), OggFileCallbacks(), opened);
  }
  file->Seek(0, kSeekEnd);
  const int size = file->Tell();
  file->Seek(0, kSeekStart);
  if (static_cast<uint64_t>(std::max(size, 0)) > kOggMaxMemoryCopyBytes) {
    return Refuse(opened,
                  TString::Format("the file holds %d bytes, more than the %llu a sound "
                                  "read into memory may hold",
                                  size, static_cast<unsigned long long>(kOggMaxMemoryCopyBytes)));
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max(size, 0)));
  const int got = bytes.empty() ? 0 : file->Read(bytes.data(), size);
  bytes.resize(static_cast<size_t>(std::max(got, 0)));
  file.reset();
  return OpenMemory(std::move(bytes), opened);
}

bool TOggDataSource::OpenMemory(std::vector<uint8_t> bytes, const TString& file) {
  mMemoryInput = std::make_unique<OggMemoryInput>();
  mMemoryInput->bytes = std::move(bytes);
  return OpenDecoder(mMemoryInput.get(), OggMemoryCallbacks(), file);
}

std::optional<uint64_t> TOggDataSource::FindStartGap(void* input, const ov_callbacks& callbacks) {
  // The first bytes, a little more at a time until the look can tell: the
  // headers and the page after them are a few KiB in most files.
  std::vector<uint8_t> head;
  OggStartGap gap;
  for (size_t wanted = size_t{16} << 10;; wanted *= 2) {
    wanted = std::min(wanted, OggStartGap::kWindowBytes);
    const size_t had = head.size();
    head.resize(wanted);
    const size_t got = had + ReadInputAt(input, callbacks, had, head.data() + had, wanted - had);
    head.resize(got);
    gap = OggStartGap::Find(head, got < wanted);
    if (gap.verdict != OggStartGap::Verdict::kMoreBytes || got < wanted ||
        wanted == OggStartGap::kWindowBytes)
      break;
  }
  callbacks.seek_func(input, 0, SEEK_SET);
  if (gap.verdict != OggStartGap::Verdict::kGap) return std::nullopt;
  return gap.headersEnd;
}

std::optional<OggCutTail> TOggDataSource::FindCut(void* input, const ov_callbacks& callbacks) {
  // The file's size, then its last bytes; the decoder starts at the start.
  callbacks.seek_func(input, 0, SEEK_END);
  const long size = callbacks.tell_func(input);
  std::optional<OggCutTail> cut;
  if (size > 0) {
    const size_t windowBytes = std::min<size_t>(static_cast<size_t>(size), OggCutTail::kWindowBytes);
    std::vector<uint8_t> window(windowBytes);
    const size_t got = ReadInputAt(input, callbacks, static_cast<size_t>(size) - windowBytes,
                                   window.data(), windowBytes);
    if (got == windowBytes) cut = OggCutTail::Find(window, static_cast<uint64_t>(size));
  }
  callbacks.seek_func(input, 0, SEEK_SET);
  return cut;
}

bool TOggDataSource::OpenDecoder(void* input, ov_callbacks callbacks, const TString& file) {
  EnsureDecoderRoom();
  mFile = file;
  // The first page of sound damaged or missing, which the decoder passes
  // over without a word, is looked for first. A file cut short inside a
  // page is read up to its last whole page, and that page rebuilt from the
  // packets whole in it (as is a last page that gives no position): what
  // can be decoded plays, and the damage is named once.
  const std::optional<uint64_t> startGap = FindStartGap(input, callbacks);
  const std::optional<OggCutTail> found = FindCut(input, callbacks);
  if (found) {
    OggCutTail cut = *found;
    mMendedInput = std::make_unique<OggMendedInput>();
    mMendedInput->inner = input;
    mMendedInput->innerCallbacks = callbacks;
    mMendedInput->wholeBytes = cut.wholeBytes;
    input = mMendedInput.get();
    callbacks = OggMendedCallbacks();
    // The rebuilt page's position is counted with the stream's block sizes,
    // which its headers (in the whole pages) give.
    if (!cut.page.empty()) {
      *mDecoder = OggVorbis_File{};
      if (ov_open_callbacks(input, mDecoder.get(), nullptr, 0, callbacks) >= 0) {
        const vorbis_info* info = ov_info(mDecoder.get(), -1);
        if (info != nullptr && cut.Finish(*info)) mMendedInput->tail = std::move(cut.page);
        ov_clear(mDecoder.get());
      }
      EnsureDecoderRoom();
      callbacks.seek_func(input, 0, SEEK_SET);
    }
  }
  *mDecoder = OggVorbis_File{};
  const int opened = ov_open_callbacks(input, mDecoder.get(), nullptr, 0, callbacks);
  mDecoderOpen = opened >= 0;
  if (!mDecoderOpen) {
    if (found)
      return Refuse(file, TString::Format(found->kind == OggCutTail::Kind::kDamagedEnd
                                              ? "it is damaged before its sound begins (from "
                                                "byte %llu on)"
                                              : "it is cut short before its sound begins (it ends "
                                                "inside a page, at byte %llu)",
                                          static_cast<unsigned long long>(
                                              found->kind == OggCutTail::Kind::kDamagedEnd
                                                  ? found->wholeBytes
                                                  : found->fileBytes)));
    return Refuse(file, OpenFailure(opened));
  }
  const vorbis_info* info = ov_info(mDecoder.get(), -1);
  const ogg_int64_t frames = ov_pcm_total(mDecoder.get(), -1);
  const double length = ov_time_total(mDecoder.get(), -1);
  if (info == nullptr || info->channels < 1 ||
      static_cast<uint32_t>(info->channels) > kOggMaxChannels)
    return Refuse(file, TString::Format("its stream has %d channels (1 or 2 play)",
                                        info != nullptr ? info->channels : 0));
  if (info->rate < static_cast<long>(kOggMinSampleRate) ||
      info->rate > static_cast<long>(kOggMaxSampleRate))
    return Refuse(file, TString::Format("its sample rate of %ld Hz is outside %u to %u Hz",
                                        info->rate, kOggMinSampleRate, kOggMaxSampleRate));
  if (frames < 0 || length < 0.0) return Refuse(file, "its length cannot be found");
  if (static_cast<uint64_t>(frames) >
      kOggMaxDecodedBytes / (2 * static_cast<uint64_t>(info->channels)))
    return Refuse(file, "it decodes to more than 4 GiB");
  mSampleRate = static_cast<uint32_t>(info->rate);
  mChannels = static_cast<uint32_t>(info->channels);
  mLength = length;
  mSize = static_cast<uint64_t>(frames) * mChannels * 2;
  mPosition = 0;
  // Back to the start without refusing: a stream whose start cannot be
  // found again by its samples (one without a whole page of sound) is
  // read from its first byte.
  if (ov_pcm_seek(mDecoder.get(), 0) != 0) ov_raw_seek(mDecoder.get(), 0);
  // Both faults found at the start, in one line: the file is named once.
  TString damage;
  if (startGap)
    damage = TString::Format("the first page of its sound (at byte %llu, after its headers) is "
                             "damaged or missing; the sound skips it",
                             static_cast<unsigned long long>(*startGap));
  if (found) damage += (damage.IsEmpty() ? "" : "; and ") + DamageOf(*found, mLength);
  if (!damage.IsEmpty()) NameDamage(damage);
  return true;
}

void TOggDataSource::NameDamage(const TString& what) {
  if (mDamageNamed.exchange(true)) return;
  ReportContentError(mFile, 0, 0, "OGG file is damaged: " + what);
}

bool TOggDataSource::Refuse(const TString& file, const TString& why) {
  ReportContentError(file, 0, 0, "OGG file could not be opened: " + why);
  if (mDecoderOpen) {
    ov_clear(mDecoder.get());
    mDecoderOpen = false;
  }
  mSampleRate = 0;
  mChannels = 0;
  mLength = 0.0;
  mSize = 0;
  mMendedInput.reset();
  mFileInput.reset();
  mMemoryInput.reset();
  return false;
}

uint32_t TOggDataSource::Read(void* destination, uint32_t position, uint32_t count) {
  TSoundManagerLock lock(mMutex);
  if (!mDecoderOpen || mChannels == 0) {
    return 0;
  }
  EnsureDecoderRoom();
  const double bytesPerSecond = static_cast<double>(mSampleRate) * mChannels * 2;
  if (position != mPosition) {
    mPosition = position;
    if (ov_pcm_seek(mDecoder.get(), position / (mChannels * 2)) != 0) {
      // The file no longer holds what it held when it was opened (it was
      // cut or written over while it played), or its pages mislead.
      NameDamage(TString::Format("its sound cannot be found at %.2f seconds of the %.2f it "
                                 "claims; it ends there",
                                 position / bytesPerSecond, mLength));
      return 0;
    }
  }
  auto* out = static_cast<char*>(destination);
  uint32_t delivered = 0;
  int errors = 0;
  while (delivered < count) {
    int section = 0;
    const long got = ov_read(mDecoder.get(), out + delivered, static_cast<int>(std::min<uint32_t>(count - delivered, 1 << 20)),
                             0, 2, 1, &section);
    if (got == 0) {
      // An end before the length the stream claims: the file was cut or
      // written over while it played, or its pages claim more than they
      // hold.
      if (uint64_t{mPosition} + delivered < mSize)
        NameDamage(TString::Format("its sound ends at %.2f seconds, before the %.2f it claims",
                                   (uint64_t{mPosition} + delivered) / bytesPerSecond, mLength));
      break;
    }
    if (got < 0) {
      // A hole or a damaged page: skipped, unless the damage goes on;
      // named once either way.
      NameDamage(got == OV_HOLE ? TString("a page of it is damaged or missing; the sound skips it")
                                : TString("its sound cannot be decoded past a damaged page; it "
                                          "ends there"));
      if (got != OV_HOLE || ++errors > kMaxDecodeErrors) {
        break;
      }
      continue;
    }
    errors = 0;
    delivered += static_cast<uint32_t>(got);
  }
  mPosition += delivered;
  return delivered;
}

std::shared_ptr<TSoundDataSource> TOggDataSourceBuilder::Build(const TString& name, bool streamFromFile,
                                                               const TSoundMutex& mutex) {
  auto ogg = std::make_shared<TOggDataSource>(mutex);
  if (!ogg->Open(name, streamFromFile)) {
    return {};
  }
  if (streamFromFile) {
    return ogg;
  }
  const bool keepDecoded = TSettingsStore::Global().IsEnabled(kSettingKeepOggUncompressed);
  if (ogg->GetLength() < kDecodeAtLoadSeconds || keepDecoded) {
    return std::make_shared<TMemDataSource>(*ogg, mutex);
  }
  return ogg;
}

void RegisterOggDataSource() {
  static TOggDataSourceBuilder builder;
  TSoundDataSource::RegisterExtension("ogg", &builder);
}
