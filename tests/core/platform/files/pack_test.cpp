#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/platform/files/data_folders.h"
#include "core/platform/files/pack_files.h"
#include "core/platform/files/file.h"
#include "core/platform/files/whole_file.h"
#include "file_layer_fixture.h"
#include "pack_writer.h"

namespace {

std::string Int32(std::int64_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  return {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF), static_cast<char>((bits >> 16) & 0xFF),
          static_cast<char>(bits >> 24)};
}

std::string Entry(const std::string& name, std::int64_t offset, std::int64_t size) {
  return std::string(1, static_cast<char>(name.size())) + name + Int32(offset) + Int32(size);
}

std::string Header(std::int64_t count) { return "LVPK" + Int32(count); }

TEST(PackDirectory, HostileDirectoriesAreReadOnlyAsFarAsTheyHold) {
  const std::string good = Entry("a.txt", 0, 4);  // the first four bytes of the pack
  const struct {
    const char* what;
    std::string bytes;
    bool magic;
    std::size_t read;
    std::size_t refused;
    bool truncated;
  } cases[] = {
      {"empty", "", false, 0, 0, false},
      {"short magic", "LVP", false, 0, 0, false},
      {"wrong magic", "LVPX" + Int32(1) + good, false, 0, 0, false},
      {"no count", "LVPK", true, 0, 0, true},
      {"count 0", Header(0), true, 0, 0, false},
      {"negative count", Header(-5) + good, true, 0, 0, false},
      {"count far beyond the data", Header(0x7FFFFFFF) + good, true, 1, 0, true},
      {"cut inside a name", Header(2) + good + std::string(1, '\x20') + "abc", true, 1, 0, true},
      {"cut inside the numbers", Header(1) + Entry("a", 0, 1).substr(0, 5), true, 0, 0, true},
      {"offset beyond the file", Header(1) + Entry("a", 1000, 1), true, 0, 1, false},
      {"negative offset", Header(1) + Entry("a", -1, 1), true, 0, 1, false},
      {"negative size", Header(1) + Entry("a", 0, -1), true, 0, 1, false},
      {"offset and size overflow", Header(1) + Entry("a", 0x7FFFFFF0, 0x7FFFFFF0), true, 0, 1, false},
      {"empty name", Header(2) + Entry("", 0, 1) + good, true, 1, 1, false},
      {"name with a NUL", Header(1) + Entry(std::string("a\0b", 3), 0, 1), true, 0, 1, false},
      {"entry ending at the end", Header(1) + Entry("a", 0, 18), true, 1, 0, false},  // 18 bytes in all
      {"entry one past the end", Header(1) + Entry("a", 1, 18), true, 0, 1, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    const TPackDirectoryReport report = ReadPackDirectory(
        reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(),
        [&](std::string_view name, std::int32_t offset, std::int32_t size) {
          EXPECT_LE(static_cast<std::size_t>(offset) + static_cast<std::size_t>(size), c.bytes.size());
          names.emplace_back(name);
        });
    EXPECT_EQ(report.validMagic, c.magic) << c.what;
    EXPECT_EQ(report.entriesRead, c.read) << c.what;
    EXPECT_EQ(names.size(), c.read) << c.what;
    EXPECT_EQ(report.entriesRefused, c.refused) << c.what;
    EXPECT_EQ(report.truncated, c.truncated) << c.what;
  }
}

TEST_F(FileLayerTest, DamagedPackKeepsItsSoundEntriesAndSaysSo) {
  // The third entry's name is cut short by the end of the file.
  const std::string head = Header(3) + Entry("Data/Good.TXT", 0, 4) + Entry("evil.txt", 30, 1000);
  const std::string pack = Header(3) + Entry("Data/Good.TXT", static_cast<std::int64_t>(head.size()), 4) +
                           Entry("evil.txt", 30, 1000) + "good" + "\x20" + "ab";
  Put("assets/bad.lvp", pack);
  // Named once, on standard error and in the log, however often it is read.
  const char* said = "assets/bad.lvp: damaged pack file: 3 entries declared, 1 read, 1 refused, "
                     "directory cut short";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadPackDirectory(GetAssetIndex(), "::assets/bad.lvp"));
  EXPECT_FALSE(LoadPackDirectory(GetAssetIndex(), "::assets/bad.lvp"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(said) + "\n");
  const std::string log = LogText();
  EXPECT_NE(log.find(said), std::string::npos) << log;
  EXPECT_EQ(log.find(said), log.rfind(said)) << log;
  TFile file;
  ASSERT_TRUE(file.Open("data/good.txt", kFileReadBinary));
  char bytes[8] = {};
  EXPECT_EQ(file.Read(bytes, 8), 4);
  EXPECT_EQ(std::string(bytes), "good");
  EXPECT_FALSE(FileExists("evil.txt"));
}

// A file of no bytes or of another kind is no pack: it takes no slot and
// is named once, with the file; a missing one is nobody's business.
TEST_F(FileLayerTest, OnlyPacksWithTheMagicTakeASlot) {
  Put("assets/notes.lvp.txt", "just notes");
  Put("assets/zero.lvp", "");
  Put("assets/empty.lvp", Header(0));
  const std::size_t before = GetMountedPacks().size();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(LoadPackDirectory(GetAssetIndex(), "::assets/notes.lvp.txt"));
    EXPECT_FALSE(LoadPackDirectory(GetAssetIndex(), "::assets/zero.lvp"));
    EXPECT_FALSE(LoadPackDirectory(GetAssetIndex(), "::assets/missing.lvp"));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "assets/notes.lvp.txt: the pack does not begin with \"LVPK\"; none of it is read\n"
            "assets/zero.lvp: the pack is empty; none of it is read\n");
  EXPECT_EQ(GetMountedPacks().size(), before);
  EXPECT_TRUE(LoadPackDirectory(GetAssetIndex(), "::assets/empty.lvp"));
  ASSERT_EQ(GetMountedPacks().size(), before + 1);
  EXPECT_NE(GetMountedPacks().back().GetBase(), nullptr);
  EXPECT_EQ(GetAssetIndex().Size(), 0u);
}

TEST_F(FileLayerTest, MountingAgainKeepsTheSlotAndOpenEntriesKeepReading) {
  packmaker::PackWriter first;
  first.AddData("x.png", "first");
  std::filesystem::create_directories(Path("assets"));
  ASSERT_TRUE(first.Write(Path("assets/again.lvp")));
  ASSERT_TRUE(LoadPackDirectory(GetAssetIndex(), "::assets/again.lvp"));
  const std::size_t packs = GetMountedPacks().size();
  const std::string value = GetAssetIndex().Find("x.png")->CStr();

  TFile open;
  ASSERT_TRUE(open.Open("x.png", kFileReadBinary));
  // A new file in place of the old one, so the old mapping stays what it was.
  std::filesystem::remove(Path("assets/again.lvp"));
  packmaker::PackWriter second;
  second.AddData("x.png", "other");
  ASSERT_TRUE(second.Write(Path("assets/again.lvp")));
  ASSERT_TRUE(LoadPackDirectory(GetAssetIndex(), "::assets/again.lvp"));
  EXPECT_EQ(GetMountedPacks().size(), packs);
  EXPECT_EQ(GetAssetIndex().Find("x.png")->CStr(), value);  // same slot, same place

  char bytes[6] = {};
  EXPECT_EQ(open.Read(bytes, 5), 5);
  EXPECT_EQ(std::string(bytes), "first");
  TFile reopened;
  ASSERT_TRUE(reopened.Open("x.png", kFileReadBinary));
  EXPECT_EQ(reopened.Read(bytes, 5), 5);
  EXPECT_EQ(std::string(bytes), "other");
}

// Where an entry's bytes begin in its pack, as the index names them.
long EntryOffset(const char* name) {
  int slot = 0;
  long offset = 0;
  long size = 0;
  const TString* value = GetAssetIndex().Find(name);
  return value != nullptr && std::sscanf(value->CStr(), "@%d:%ld,%ld", &slot, &offset, &size) == 3 ? offset : -1;
}

std::string ReadCount(TFile& file, int count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  const int got = file.Read(bytes.data(), count);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

// A pack cut short or written over while it is mounted (a game updated
// while it runs, a drive taken away): reads of what is gone come back short
// and failed (not at the entry's end, so that no reader takes them for the
// whole file), an entry now past the pack's end does not open, and the pack
// is named once as cut, with the entry that first met the cut; a pack
// written over in place is named once too. Nothing touches memory the pack
// no longer backs.
TEST_F(FileLayerTest, APackCutWhileMountedIsNamedOnceAndItsCutEntriesFailToRead) {
  std::string big(1 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  std::string notes;
  for (int i = 0; i < 4000; ++i) notes += "line\r\n";
  packmaker::PackWriter writer;
  writer.AddData("notes.txt", notes);
  writer.AddData("big.bin", big);
  writer.AddData("tail.bin", std::string(5000, 't'));
  std::filesystem::create_directories(Path("assets"));
  const std::string pack = Path("assets/cut.lvp");
  ASSERT_TRUE(writer.Write(pack));
  ASSERT_TRUE(LoadPackDirectory(GetAssetIndex(), "::assets/cut.lvp"));
  const long bigAt = EntryOffset("big.bin");
  const long notesAt = EntryOffset("notes.txt");
  ASSERT_GT(bigAt, 0);
  const auto packBytes = std::filesystem::file_size(pack);

  TFile bigFile;
  TFile text;
  ASSERT_TRUE(bigFile.Open("big.bin", kFileReadBinary));
  ASSERT_TRUE(text.Open("notes.txt", kFileReadText));
  EXPECT_EQ(ReadCount(bigFile, 100), big.substr(0, 100));

  // Cut inside the big entry: the read across the cut brings what is left,
  // and fails; so does every read after it.
  constexpr int kLeft = 300000;
  std::filesystem::resize_file(pack, static_cast<std::uintmax_t>(bigAt + kLeft));
  testing::internal::CaptureStderr();
  EXPECT_EQ(bigFile.GetSize(), 1 << 20);  // the size the directory gave
  bigFile.Seek(200000, kSeekStart);
  EXPECT_EQ(ReadCount(bigFile, 200000), big.substr(200000, kLeft - 200000));
  EXPECT_FALSE(bigFile.IsEOF());
  EXPECT_TRUE(bigFile.ReadFailed());
  EXPECT_EQ(ReadCount(bigFile, 1), "");
  EXPECT_EQ(FileGetChar(&bigFile), -1);
  EXPECT_EQ(FileFailed(&bigFile), 1);
  // Entries past the cut do not open; a whole-file read fails.
  TFile tail;
  errno = 0;
  EXPECT_FALSE(tail.Open("tail.bin", kFileReadBinary));
  EXPECT_EQ(errno, EIO);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadWholeFile("big.bin", bytes, 2u << 20), WholeFileRead::kCannotOpen);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said,
            "assets/cut.lvp: the pack is cut short: it holds " + std::to_string(bigAt + kLeft) +
                " bytes of the " + std::to_string(packBytes) +
                " it held when the game started, and big.bin, the first entry read past its end, "
                "cannot be read whole, nor can any entry past byte " +
                std::to_string(bigAt + kLeft) + "\n");

  // Cut inside the text entry: every line before the cut, without its CR,
  // and the read fails.
  std::filesystem::resize_file(pack, static_cast<std::uintmax_t>(notesAt + 600 + 3));
  testing::internal::CaptureStderr();
  std::string rest(30000, '\0');
  const int got = text.Read(rest.data(), static_cast<int>(rest.size()));
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += "line\n";
  EXPECT_EQ(rest.substr(0, static_cast<std::size_t>(got > 0 ? got : 0)), expected + "lin");
  EXPECT_FALSE(text.IsEOF());
  EXPECT_TRUE(text.ReadFailed());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the pack is named once";
}

// A pack written over in place with as many bytes or more is named once:
// its entries are read as the file is now.
TEST_F(FileLayerTest, APackWrittenOverWhileMountedIsNamedOnce) {
  packmaker::PackWriter writer;
  writer.AddData("a.txt", "first");
  std::filesystem::create_directories(Path("assets"));
  const std::string pack = Path("assets/over.lvp");
  ASSERT_TRUE(writer.Write(pack));
  ASSERT_TRUE(LoadPackDirectory(GetAssetIndex(), "::assets/over.lvp"));
  const long at = EntryOffset("a.txt");
  std::string bytes;
  {
    std::ifstream in(pack, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  bytes.replace(static_cast<std::size_t>(at), 5, "other");
  // Written in place (the same file), a moment later than the first write.
  std::filesystem::last_write_time(
      pack, std::filesystem::last_write_time(pack) - std::chrono::seconds(5));
  std::ofstream(pack, std::ios::binary | std::ios::in | std::ios::out) << bytes;
  testing::internal::CaptureStderr();
  TFile file;
  ASSERT_TRUE(file.Open("a.txt", kFileReadBinary));
  EXPECT_EQ(ReadCount(file, 5), "other");
  TFile again;
  ASSERT_TRUE(again.Open("a.txt", kFileReadBinary));
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "assets/over.lvp: the pack was written over while the game ran; its entries are read as the "
      "file is now, which may not be what its directory says (the first read since: a.txt)\n");
}

TEST_F(FileLayerTest, PacksMountInSortedOrderFromTheAssetsFolderOnly) {
  packmaker::PackWriter a;
  a.AddData("X.PNG", "a");
  packmaker::PackWriter b;
  b.AddData("x.png", "b");
  std::filesystem::create_directories(Path("assets/sub"));
  std::filesystem::create_directories(Path("user"));
  ASSERT_TRUE(b.Write(Path("assets/b.lvp")));
  ASSERT_TRUE(a.Write(Path("assets/a.lvp")));
  packmaker::PackWriter elsewhere;
  elsewhere.AddData("y.png", "y");
  ASSERT_TRUE(elsewhere.Write(Path("assets/sub/c.lvp")));
  ASSERT_TRUE(elsewhere.Write(Path("user/d.lvp")));
  SetDataFolders(Path("user").c_str(), "", "");
  BuildAssetIndex();

  TFile file;
  ASSERT_TRUE(file.Open("x.png", kFileReadBinary));
  char byte = 0;
  EXPECT_EQ(file.Read(&byte, 1), 1);
  EXPECT_EQ(byte, 'b');
  EXPECT_FALSE(FileExists("y.png"));
  EXPECT_TRUE(FileExists("sub/c.lvp"));  // an ordinary file
  EXPECT_TRUE(FileExists("user:d.lvp"));
}

}  // namespace
