#include "sound_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>

#include "core/platform/log/content_error.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/settings_store.h"
#include "core/sound/mem_data_source.h"
#include "core/sound/stream_spooler.h"
#include "core/sound/ogg_data_source.h"
#include "support/address_space_limit.h"
#include "support/largest_allocation.h"
#include "support/ogg_page_bytes.h"

namespace {

// A source of `size` bytes counting 0, 1, 2, ... (mod 256).
class CountingSource : public TSoundDataSource {
 public:
  explicit CountingSource(uint32_t size) : mSize(size) {}
  uint32_t Read(void* destination, uint32_t position, uint32_t count) override {
    const uint32_t n = position >= mSize ? 0 : std::min(count, mSize - position);
    for (uint32_t i = 0; i < n; ++i) {
      static_cast<uint8_t*>(destination)[i] = static_cast<uint8_t>(position + i);
    }
    return n;
  }
  uint64_t GetSize() const override { return mSize; }
  uint32_t GetSampleRate() const override { return 22050; }
  uint32_t GetChannels() const override { return 1; }
  double GetLength() const override { return mSize / 44100.0; }

 private:
  uint32_t mSize;
};

TEST(StreamSpoolerTest, FillWrapsForLoopsAndPadsWithSilenceOtherwise) {
  const struct {
    const char* name;
    uint32_t size;
    bool loop;
    bool expectResult;
    uint32_t expectWritten;
  } cases[] = {{"looping wraps", 1000, true, true, 1500},
               {"once ends", 1000, false, false, 1000},
               {"empty looping source ends", 0, true, false, 0},
               {"fits", 2000, false, true, 1500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TStreamSpooler spooler(std::make_shared<CountingSource>(c.size));
    std::vector<uint8_t> out(1500, 0xEE);
    uint32_t written = 99;
    EXPECT_EQ(spooler.Fill(1500, out.data(), &written, c.loop), c.expectResult);
    EXPECT_EQ(written, c.expectWritten);
    for (uint32_t i = 0; i < 1500; ++i) {
      const uint8_t expected = i < c.expectWritten ? static_cast<uint8_t>(i % std::max(c.size, 1u)) : 0;
      ASSERT_EQ(out[i], expected) << "byte " << i;
    }
  }
}

TEST(StreamSpoolerTest, SeekGoesToWholeFrames) {
  TStreamSpooler spooler(std::make_shared<CountingSource>(100000));
  spooler.Seek(0.5f);
  EXPECT_EQ(spooler.GetPosition(), 22050u);
  spooler.Rewind();
  EXPECT_EQ(spooler.GetPosition(), 0u);
}

TEST_F(SoundTest, SourcesAreChosenByExtensionAndPreloading) {
  PutTone("short.ogg", 22050, 1, 1.5);
  PutTone("long.ogg", 22050, 1, 10.0);
  PutTone("noext.ogg", 22050, 1, 1.0);
  auto isMemory = [](const std::shared_ptr<TSoundDataSource>& s) {
    return dynamic_cast<TMemDataSource*>(s.get()) != nullptr;
  };
  auto ogg = [](const std::shared_ptr<TSoundDataSource>& s) { return dynamic_cast<TOggDataSource*>(s.get()); };

  auto shortPreloaded = TSoundDataSource::CreateForFile("short.ogg", false, nullptr);
  EXPECT_TRUE(isMemory(shortPreloaded)) << "decoded at load";
  auto longPreloaded = TSoundDataSource::CreateForFile("long.ogg", false, nullptr);
  ASSERT_TRUE(ogg(longPreloaded));
  EXPECT_TRUE(ogg(longPreloaded)->ReadsFromMemory());
  auto streamed = TSoundDataSource::CreateForFile("short.ogg", true, nullptr);
  ASSERT_TRUE(ogg(streamed));
  EXPECT_FALSE(ogg(streamed)->ReadsFromMemory());
  auto bare = TSoundDataSource::CreateForFile("noext", true, nullptr);
  ASSERT_TRUE(bare) << "found as noext.ogg";
  EXPECT_NEAR(bare->GetLength(), 1.0, 0.01);
  EXPECT_FALSE(TSoundDataSource::CreateForFile("short.wav", true, nullptr)) << "no builder, no short.wav.ogg";
  EXPECT_FALSE(TSoundDataSource::CreateForFile("missing.ogg", true, nullptr));
  EXPECT_EQ(LogLinesWith("OGG file could not be opened"), 0) << "a missing file fails silently";

  TSettingsStore::Global().SetConfig(kSettingKeepOggUncompressed, "1");
  EXPECT_TRUE(isMemory(TSoundDataSource::CreateForFile("long.ogg", false, nullptr)));
}

TEST_F(SoundTest, SourcesDeliverTheDecodedSamples) {
  const std::vector<uint8_t> bytes = PutTone("tone.ogg", 22050, 2, 1.0);
  const std::vector<int16_t> pcm = Decode(bytes);
  EXPECT_EQ(pcm.size(), 22050u * 2);
  for (bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "streamed" : "preloaded");
    auto source = TSoundDataSource::CreateForFile("tone.ogg", stream, nullptr);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetSize(), pcm.size() * 2);
    EXPECT_EQ(source->GetSampleRate(), 22050u);
    EXPECT_EQ(source->GetChannels(), 2u);
    // Two readers taking turns each get their own continuous samples.
    std::vector<int16_t> a(pcm.size());
    std::vector<int16_t> b(pcm.size());
    const uint32_t chunk = 4000;
    for (uint32_t at = 0; at < pcm.size() * 2; at += chunk) {
      source->Read(reinterpret_cast<uint8_t*>(a.data()) + at, at, std::min<uint32_t>(chunk, pcm.size() * 2 - at));
      source->Read(reinterpret_cast<uint8_t*>(b.data()) + at, at, std::min<uint32_t>(chunk, pcm.size() * 2 - at));
    }
    EXPECT_EQ(a, pcm);
    EXPECT_EQ(b, pcm);
    int16_t past = 0;
    EXPECT_EQ(source->Read(&past, static_cast<uint32_t>(pcm.size() * 2), 2), 0u) << "nothing past the end";
  }
}

// A sound named with its extension in capitals plays: the file layer finds
// the file whatever its case, and the extension finds its reader too. A
// sound file not found is the log's line each time it is asked for; of a
// file that is there with an extension no reader takes, standard error
// says why, once.
TEST_F(SoundTest, AnExtensionFindsItsReaderWhateverItsCase) {
  StartManager();
  PutTone("loud.ogg", 22050, 1, 0.5);
  PutTone("SHOUT.OGG", 22050, 1, 0.5);
  PutAsset("beep.wav", {'R', 'I', 'F', 'F'});
  testing::internal::CaptureStderr();
  for (const char* name : {"loud.OGG", "LOUD.OGG", "SHOUT.OGG", "shout.ogg", "Shout"}) {
    SCOPED_TRACE(name);
    for (bool preload : {false, true}) {
      const auto sound = TSound::Get(mManager, name, preload, 1000);
      ASSERT_TRUE(sound);
      CountingCallBack callback;
      sound->Play(false)->SetCallBack(&callback, nullptr);
      StepUntilEnd(callback, 2000);
      EXPECT_EQ(callback.ends, 1);
    }
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    mAssets.Remove("beep.wav;1;1000");
    mAssets.Remove("gone.ogg;1;1000");
    EXPECT_FALSE(TSound::Get(mManager, "beep.wav", true, 1000));
    EXPECT_FALSE(TSound::Get(mManager, "gone.ogg", true, 1000));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "beep.wav: TSound::Get: No valid sound file found: no sound reader takes a file of "
            "this extension (Ogg Vorbis files, \".ogg\", play)\n");
  EXPECT_EQ(LogLinesWith("TSound::Get: No valid sound file found: gone.ogg"), 2);
  EXPECT_EQ(LogLinesWith("TSound::Get: No valid sound file found: beep.wav"), 2);
  EXPECT_EQ(LogLinesWith("No valid sound file found"), 4) << LogText();
}

// Rewrites the stream's identification header (channels at byte 11 of the
// packet, rate at 12) and fixes the first page's checksum.
std::vector<uint8_t> WithHeader(std::vector<uint8_t> bytes, int channels, uint32_t rate) {
  uint8_t* packet = bytes.data() + 27 + bytes[26];
  if (channels >= 0) {
    packet[11] = static_cast<uint8_t>(channels);
  }
  std::memcpy(packet + 12, &rate, 4);
  test_support::SealOggPage(bytes, 0);
  return bytes;
}

// A sound file that is there but cannot be played is named once, with the
// file and why, on standard error and in the log, however often it is asked
// for; it is not also said to be missing.
TEST_F(SoundTest, HostileOggFilesAreNamedOnceWithTheirReason) {
  OggTone tone;
  tone.rate = 22050;
  tone.channels = 1;
  const std::vector<uint8_t> good = EncodeOggTone(tone);
  ASSERT_GT(good.size(), 200u);
  std::vector<uint8_t> garbage(4000);
  for (size_t i = 0; i < garbage.size(); ++i) {
    garbage[i] = static_cast<uint8_t>(i * 131 + 7);
  }
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"not Ogg", garbage, "it holds no Ogg Vorbis stream"},
      {"empty", {}, ""},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 40), ""},
      {"zero channels", WithHeader(good, 0, 22050), ""},
      {"rate 0", WithHeader(good, -1, 0), ""},
      {"rate 10 MHz", WithHeader(good, -1, 10000000),
       "its sample rate of 10000000 Hz is outside 100 to 200000 Hz"},
      {"six channels", WithHeader(good, 6, 22050), "its stream has 6 channels (1 or 2 play)"},
      {"damaged checksum", [&] {
         auto b = good;
         b[22] ^= 0xFF;
         return b;
       }(), ""},
  };
  StartManager();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetContentErrors();  // each case is another file of the same name
    PutAsset("bad.ogg", c.bytes);
    testing::internal::CaptureStderr();
    const int before = LogLinesWith("bad.ogg: OGG file could not be opened: ");
    for (int attempt = 0; attempt < 3; ++attempt) {
      for (bool preload : {false, true}) {
        mAssets.Remove(TString::Format("bad.ogg;%d;1000", preload ? 1 : 0));
        EXPECT_FALSE(TSound::Get(mManager, "bad.ogg", preload, 1000));
      }
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.rfind("bad.ogg: OGG file could not be opened: ", 0), 0u) << errors;
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(LogLinesWith("bad.ogg: OGG file could not be opened: "), before + 1);
  }
  EXPECT_EQ(LogLinesWith("No valid sound file found"), 0) << "the file is there";
}

// A file too large for a sound read into memory is refused before it is
// read.
// Without memory for the decoder (which does not survive an allocation that
// fails) a sound is neither decoded nor named as a damaged file: opening it,
// or reading one opened before, fails for want of memory (std::bad_alloc),
// the game's failure.
TEST_F(SoundTest, ASoundWithoutMemoryForItsDecoderFailsForWantOfMemory) {
  const std::vector<uint8_t> bytes = PutTone("tone.ogg", 22050, 2, 1.0);
  TOggDataSource opened(nullptr);
  ASSERT_TRUE(opened.OpenMemory(bytes, "tone.ogg"));
  const int before = LogLinesWith("OGG file could not be opened");
  const int ended = test_support::RunInAddressSpaceLimit(test_support::kRuntimeRoomBytes, [&] {
    TOggDataSource source(nullptr);
    try {
      source.OpenMemory(bytes, "tone.ogg");
      return 1;
    } catch (const std::bad_alloc&) {
    }
    int16_t samples[64];
    try {
      opened.Read(samples, 22050, sizeof samples);  // from half-way
      return 2;
    } catch (const std::bad_alloc&) {
    }
    return 0;
  });
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(LogLinesWith("OGG file could not be opened"), before);
}

TEST_F(SoundTest, AFileTooLargeToCopyIntoMemoryIsRefusedUnread) {
  PutTone("huge.ogg", 22050, 1, 1.0);
  // Its tail is a hole: nothing of that size is written.
  std::filesystem::resize_file("assets/huge.ogg", kOggMaxMemoryCopyBytes + 1);
  testing::internal::CaptureStderr();
  test_support::LargestAllocation largest;
  EXPECT_FALSE(TSoundDataSource::CreateForFile("huge.ogg", false, nullptr));
  if (test_support::LargestAllocation::Supported()) {
    EXPECT_LT(largest.Bytes(), 1u << 20);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            TString::Format("huge.ogg: OGG file could not be opened: the file holds %llu bytes, more "
                            "than the %llu a sound read into memory may hold\n",
                            static_cast<unsigned long long>(kOggMaxMemoryCopyBytes + 1),
                            static_cast<unsigned long long>(kOggMaxMemoryCopyBytes))
                .CStr());
}

// A file cut short inside a page plays what can be decoded of it, streamed
// or read into memory: the samples of the whole file up to the last packet
// whole before the cut (the whole pages alone hold none of this short
// tone's sound), and the damage is named once. A file cut inside its
// headers has no sound, and is refused with why.
TEST_F(SoundTest, AFileCutShortPlaysWhatCanBeDecodedAndIsNamedOnce) {
  StartManager();
  OggTone tone;
  tone.rate = 22050;
  tone.channels = 1;
  tone.seconds = 4.0;
  const std::vector<uint8_t> whole = EncodeOggTone(tone);
  const std::vector<int16_t> pcm = Decode(whole);
  size_t shorter = 0;
  for (const double kept : {0.5, 0.75, 0.9}) {
    SCOPED_TRACE(kept);
    const size_t size = static_cast<size_t>(static_cast<double>(whole.size()) * kept);
    PutAsset("cut.ogg", std::vector<uint8_t>(whole.begin(), whole.begin() + size));
    ForgetContentErrors();
    testing::internal::CaptureStderr();
    double seconds = 0.0;
    size_t samples = 0;
    for (bool stream : {true, false}) {
      SCOPED_TRACE(stream ? "streamed" : "preloaded");
      const auto source = TSoundDataSource::CreateForFile("cut.ogg", stream, nullptr);
      ASSERT_TRUE(source);
      std::vector<int16_t> got(source->GetSize() / 2);
      ASSERT_EQ(source->Read(got.data(), 0, static_cast<uint32_t>(got.size() * 2)),
                source->GetSize());
      ASSERT_GT(got.size(), shorter) << "more of the file kept, more of it plays";
      ASSERT_LT(got.size(), pcm.size());
      EXPECT_TRUE(std::equal(got.begin(), got.end(), pcm.begin()));
      EXPECT_NEAR(source->GetLength(), static_cast<double>(got.size()) / 22050, 1e-6);
      seconds = source->GetLength();
      samples = got.size();
    }
    // Played through an asset, it ends as any sound does.
    auto sound = TSound::Get(mManager, "cut.ogg", false, 1000);
    ASSERT_TRUE(sound);
    CountingCallBack callback;
    sound->Play(false)->SetCallBack(&callback, nullptr);
    StepUntilEnd(callback, 8000);
    EXPECT_EQ(callback.ends, 1);
    mAssets.Remove("cut.ogg;0;1000");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, TString::Format("cut.ogg: OGG file is damaged: it is cut short inside a "
                                      "page, at byte %zu; the %.2f seconds before the cut play\n",
                                      size, seconds)
                          .CStr());
    shorter = samples;
  }

  // Cut inside the headers: nothing to play.
  const size_t size = whole.size() / 4;
  PutAsset("cut.ogg", std::vector<uint8_t>(whole.begin(), whole.begin() + size));
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(TSoundDataSource::CreateForFile("cut.ogg", true, nullptr));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            TString::Format("cut.ogg: OGG file could not be opened: it is cut short before its "
                            "sound begins (it ends inside a page, at byte %zu)\n",
                            size)
                .CStr());
}

// A file cut short after a page that claims a position near the end of the
// 64-bit range is refused as the sound it claims to be, too long to play;
// the position of the page rebuilt at the cut is not counted past the range.
TEST_F(SoundTest, ACutFileClaimingAnEndlessSoundIsRefused) {
  OggTone tone;
  tone.rate = 22050;
  tone.channels = 1;
  tone.seconds = 30.0;
  std::vector<uint8_t> bytes = EncodeOggTone(tone);
  const std::vector<size_t> pages = test_support::OggPageStarts(bytes);
  ASSERT_GT(pages.size(), 4u);
  const size_t before = pages[pages.size() - 2];
  const int64_t far = INT64_MAX - 100;
  std::memcpy(bytes.data() + before + 6, &far, 8);
  test_support::SealOggPage(bytes, before);
  bytes.resize(bytes.size() - 5);
  testing::internal::CaptureStderr();
  TOggDataSource source(nullptr);
  EXPECT_FALSE(source.OpenMemory(bytes, "far.ogg"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "far.ogg: OGG file could not be opened: it decodes to more than 4 GiB\n");
}

// A file that ends otherwise than with the page that ends its stream plays
// what its whole pages hold, and is named once for what its end is: bytes
// after the end of the stream (a tag some tools append) are no damage; a
// damaged last page is named as damage, not as a cut; a stream chained
// after the first that is cut short in its headers has no sound, and the
// file plays up to it instead of being refused.
TEST_F(SoundTest, AFileIsNamedForWhatItsEndIs) {
  OggTone tone;
  tone.rate = 22050;
  tone.channels = 1;
  tone.seconds = 8.0;
  const std::vector<uint8_t> whole = EncodeOggTone(tone);
  const std::vector<int16_t> pcm = Decode(whole);
  const std::vector<size_t> pages = test_support::OggPageStarts(whole);
  ASSERT_GT(pages.size(), 4u);
  // The same tone as a stream of its own (another serial number).
  std::vector<uint8_t> other = whole;
  for (const size_t at : pages) {
    other[at + 14] ^= 0x55;
    test_support::SealOggPage(other, at);
  }
  const auto joined = [&](std::vector<uint8_t> front, size_t otherBytes) {
    front.insert(front.end(), other.begin(), other.begin() + static_cast<std::ptrdiff_t>(otherBytes));
    return front;
  };
  std::vector<uint8_t> tagged = whole;
  tagged.insert(tagged.end(), {'T', 'A', 'G'});
  tagged.resize(tagged.size() + 125, ' ');
  std::vector<uint8_t> damagedEnd = whole;
  damagedEnd[whole.size() - 10] ^= 0x5A;
  const unsigned long long lastPage = pages.back();
  const unsigned long long size = whole.size();
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t samples;  // that play, from the start of the tone
    std::string said;
  } cases[] = {
      {"bytes after the end", tagged, pcm.size(), ""},
      {"a damaged last page", damagedEnd, 0,
       "its end is damaged, from byte " + std::to_string(lastPage) + " on; the "},
      {"a chained stream cut in its headers", joined(whole, pages[1] + 100), pcm.size(),
       TString::Format("it is cut short at byte %llu, in the headers of a stream chained after "
                       "byte %llu; the 8.00 seconds before that stream play",
                       size + pages[1] + 100, size)
           .CStr()},
      {"a chained stream ending after its first page", joined(whole, pages[1]), pcm.size(),
       TString::Format("it is cut short at byte %llu, in the headers of a stream chained after "
                       "byte %llu; the 8.00 seconds before that stream play",
                       size + pages[1], size)
           .CStr()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PutAsset("end.ogg", c.bytes);
    ForgetContentErrors();
    testing::internal::CaptureStderr();
    for (bool stream : {true, false}) {
      SCOPED_TRACE(stream ? "streamed" : "preloaded");
      const auto source = TSoundDataSource::CreateForFile("end.ogg", stream, nullptr);
      ASSERT_TRUE(source);
      std::vector<int16_t> got(source->GetSize() / 2);
      ASSERT_EQ(source->Read(got.data(), 0, static_cast<uint32_t>(got.size() * 2)),
                source->GetSize());
      if (c.samples != 0) {
        EXPECT_EQ(got.size(), c.samples);
      } else {
        EXPECT_GT(got.size(), pcm.size() / 2);
        EXPECT_LT(got.size(), pcm.size());
      }
      EXPECT_TRUE(std::equal(got.begin(), got.end(), pcm.begin()));
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    if (c.said.empty()) {
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_EQ(errors.rfind("end.ogg: OGG file is damaged: " + c.said, 0), 0u) << errors;
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
  }
}

// A streamed file cut short or written over while it plays ends where its
// bytes end, and the early end is named once, however often the sound is
// read again.
TEST_F(SoundTest, AFileChangedWhileItPlaysEndsThereAndIsNamedOnce) {
  OggTone tone;
  tone.rate = 22050;
  tone.channels = 1;
  tone.seconds = 30.0;
  const std::vector<uint8_t> whole = EncodeOggTone(tone);
  const struct {
    const char* name;
    std::function<void(const std::string& path)> change;
  } cases[] = {
      {"cut", [](const std::string& path) { std::filesystem::resize_file(path, 1000); }},
      {"written over",
       [&](const std::string& path) {
         std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out)
             << std::string(whole.size(), 'x');
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PutAsset("live.ogg", whole);
    ForgetContentErrors();
    const auto source = TSoundDataSource::CreateForFile("live.ogg", true, nullptr);
    ASSERT_TRUE(source);
    std::vector<uint8_t> buffer(1 << 16);
    uint32_t position = 0;
    for (int i = 0; i < 4; ++i) position += source->Read(buffer.data(), position, 1 << 16);
    ASSERT_EQ(position, 4u << 16);
    c.change("assets/live.ogg");
    testing::internal::CaptureStderr();
    for (uint32_t got; (got = source->Read(buffer.data(), position, 1 << 16)) != 0;) position += got;
    EXPECT_LT(position, source->GetSize());
    source->Read(buffer.data(), 0, 1 << 16);
    source->Read(buffer.data(), 1 << 20, 1 << 16);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.rfind("live.ogg: OGG file is damaged: its sound ends at ", 0), 0u) << errors;
    EXPECT_NE(errors.find(", before the 30.00 it claims\n"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
}

// A page damaged in the middle of a file is skipped, the sound around it
// plays, and the damage is named once.
TEST_F(SoundTest, ADamagedPageInTheMiddleIsSkippedAndNamedOnce) {
  OggTone tone;
  tone.rate = 22050;
  tone.channels = 1;
  tone.seconds = 30.0;
  std::vector<uint8_t> bytes = EncodeOggTone(tone);
  const size_t whole = Decode(bytes).size();
  bytes[bytes.size() / 2] ^= 0x5A;
  PutAsset("hole.ogg", bytes);
  testing::internal::CaptureStderr();
  const auto source = TSoundDataSource::CreateForFile("hole.ogg", true, nullptr);
  ASSERT_TRUE(source);
  std::vector<int16_t> got(source->GetSize() / 2);
  const uint32_t read = source->Read(got.data(), 0, static_cast<uint32_t>(got.size() * 2));
  EXPECT_GT(read / 2, whole * 8 / 10) << "the sound after the damage plays too";
  EXPECT_LT(read / 2, whole);
  EXPECT_EQ(source->Read(got.data(), 0, 2000), 2000u) << "and again from the start";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "hole.ogg: OGG file is damaged: a page of it is damaged or missing; the sound skips "
            "it\n");
}

// Damage the decoder passes over without a word is named once, and what
// can be decoded plays, streamed or read into memory, effects and music
// alike: the first page of sound (the page after the headers) damaged or
// missing is skipped as a later one is; a last page that gives no position
// (-1) gets the one its packets count, and the whole sound plays instead of
// the little the page before it claims.
TEST_F(SoundTest, DamageAtTheStartAndAnEndWithoutPositionAreNamedOnceAndPlay) {
  OggTone tone;
  tone.rate = 44100;
  tone.channels = 2;
  tone.seconds = 10.0;
  tone.hz = 523.0;
  const std::vector<uint8_t> whole = EncodeOggTone(tone);
  const std::vector<int16_t> pcm = Decode(whole);
  const std::vector<size_t> pages = test_support::OggPageStarts(whole);
  ASSERT_GT(pages.size(), 6u);
  // Pages 0 and 1 hold the headers; page 2 is the first of sound.
  const size_t firstSound = pages[2];
  const size_t firstSoundBytes = pages[3] - pages[2];
  int64_t firstPosition = 0;
  std::memcpy(&firstPosition, whole.data() + firstSound + 6, 8);
  ASSERT_GT(firstPosition, 0) << "the page after the headers holds sound";
  std::vector<uint8_t> damagedStart = whole;
  damagedStart[firstSound + 60] ^= 0x5A;
  std::vector<uint8_t> missingStart = whole;
  missingStart.erase(
      missingStart.begin() + static_cast<std::ptrdiff_t>(firstSound),
      missingStart.begin() + static_cast<std::ptrdiff_t>(firstSound + firstSoundBytes));
  const auto withoutPositions = [&](size_t count, std::vector<uint8_t> bytes) {
    const int64_t none = -1;
    for (size_t i = pages.size() - count; i < pages.size(); ++i) {
      std::memcpy(bytes.data() + pages[i] + 6, &none, 8);
      test_support::SealOggPage(bytes, pages[i]);
    }
    return bytes;
  };
  const std::string skipped = TString::Format("the first page of its sound (at byte %zu, after its "
                                              "headers) is damaged or missing; the sound skips it",
                                              firstSound)
                                  .CStr();
  const std::string counted =
      TString::Format("its last page, at byte %zu, gives no position (where "
                      "its sound ends); its end is counted from its "
                      "packets, and the ",
                      pages.back())
          .CStr();
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool whole;  // the whole sound plays, else all but its first page
    std::string said;
  } cases[] = {
      {"the first page of sound damaged", damagedStart, false, skipped + "\n"},
      {"the first page of sound missing", missingStart, false, skipped + "\n"},
      {"the last page without a position", withoutPositions(1, whole), true, counted},
      {"the last two pages without a position", withoutPositions(2, whole), true, counted},
      // Both at once, in one line.
      {"both", withoutPositions(1, damagedStart), false, skipped + "; and " + counted},
  };
  StartManager();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PutAsset("damage.ogg", c.bytes);
    ForgetContentErrors();
    testing::internal::CaptureStderr();
    for (bool stream : {true, false}) {
      SCOPED_TRACE(stream ? "streamed" : "preloaded");
      const auto source = TSoundDataSource::CreateForFile("damage.ogg", stream, nullptr);
      ASSERT_TRUE(source);
      std::vector<int16_t> got(source->GetSize() / 2);
      ASSERT_EQ(source->Read(got.data(), 0, static_cast<uint32_t>(got.size() * 2)),
                source->GetSize());
      EXPECT_NEAR(source->GetLength(), static_cast<double>(got.size()) / 2 / 44100, 1e-6);
      if (c.whole) {
        // All of it, with the last block whole (the end the position gave
        // trimmed a few milliseconds of it).
        ASSERT_GE(got.size(), pcm.size());
        EXPECT_LT(got.size(), pcm.size() + 44100 / 10);
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), got.begin()));
      } else {
        EXPECT_GT(got.size(), pcm.size() * 8 / 10);
        EXPECT_LT(got.size(), pcm.size() * 95 / 100);
      }
    }
    // Played, it lasts as long as what plays.
    auto sound = TSound::Get(mManager, "damage.ogg", false, 1001);
    ASSERT_TRUE(sound);
    CountingCallBack callback;
    const uint32_t start = mNow;
    sound->Play(false)->SetCallBack(&callback, nullptr);
    StepUntilEnd(callback, 15000);
    EXPECT_EQ(callback.ends, 1);
    EXPECT_GT(callback.endTime - start, c.whole ? 10000u : 8000u);
    mAssets.Remove("damage.ogg;0;1001");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.rfind("damage.ogg: OGG file is damaged: " + c.said, 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
}

}  // namespace
