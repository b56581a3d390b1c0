#include <sys/stat.h>

#include <cstdint>
#include <memory>

#include "core/platform/files/pack_files.h"
#include "core/platform/files/file.h"
#include "core/platform/files/flat_file_map.h"
#include "core/platform/files/memory_file.h"
#include "file_layer_fixture.h"
#include "pack_writer.h"

namespace {

std::string Read(TFile& file, int count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  bytes.resize(static_cast<std::size_t>(file.Read(bytes.data(), count)));
  return bytes;
}

// The same content as a memory block, a pack entry and a disk file.
class BackEnds : public FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    RegisterMemoryFileAs("Block.BIN", mBlock, sizeof mBlock - 1);
    packmaker::PackWriter writer;
    writer.AddData("pad", "xyz");  // the entry does not start the data
    writer.AddData("entry.bin", std::string(mBlock, sizeof mBlock - 1));
    std::filesystem::create_directories(Path("assets"));
    ASSERT_TRUE(writer.Write(Path("assets/t.lvp")));
    ASSERT_TRUE(LoadPackDirectory(GetAssetIndex(), "::assets/t.lvp"));
    Put("assets/disk.bin", std::string(mBlock, sizeof mBlock - 1));
    IndexAssetFolder("assets", "");
  }
  const char mBlock[7] = "a\r\nb\rc";
};

TEST_F(BackEnds, TextModeDropsEveryCrFromMemoryAndPacks) {
  for (const char* name : {"block.bin", "entry.bin"}) {
    TFile file;
    ASSERT_TRUE(file.Open(name, kFileReadText)) << name;
    EXPECT_EQ(Read(file, 100), "a\nbc") << name;
  }
  TFile disk;  // disk files translate nothing
  ASSERT_TRUE(disk.Open("disk.bin", kFileReadText));
  EXPECT_EQ(Read(disk, 100), "a\r\nb\rc");
}

TEST_F(BackEnds, SeekingFollowsTheOriginsOfTheFileLayer) {
  for (const char* name : {"block.bin", "entry.bin", "disk.bin"}) {
    SCOPED_TRACE(name);
    TFile file;
    ASSERT_TRUE(file.Open(name, kFileReadBinary));
    EXPECT_EQ(file.GetSize(), 6);
    file.Seek(-1, kSeekEnd);
    EXPECT_EQ(file.Tell(), 5);
    EXPECT_EQ(Read(file, 1), "c");
    file.Seek(0, kSeekStart);
    EXPECT_EQ(file.Tell(), 0);
    file.Seek(2, kSeekCurrent);
    file.Seek(1, kSeekCurrent);  // 0 is the current position, not the start
    EXPECT_EQ(Read(file, 2), "b\r");
  }
  for (const char* name : {"block.bin", "entry.bin"}) {
    TFile file;
    ASSERT_TRUE(file.Open(name, kFileReadBinary));
    file.Seek(-1, kSeekCurrent);  // before the start counts as beyond the end
    EXPECT_EQ(file.Tell(), 6) << name;
    file.Seek(100, kSeekStart);
    EXPECT_EQ(file.Tell(), 6) << name;
  }
}

TEST_F(BackEnds, EndOfFileDiffersBetweenMemoryAndPackEntries) {
  TFile block;
  ASSERT_TRUE(block.Open("block.bin", kFileReadBinary));
  EXPECT_EQ(Read(block, 6), std::string(mBlock, 6));
  EXPECT_TRUE(block.IsEOF());  // memory: as soon as the position reaches the size

  TFile entry;
  ASSERT_TRUE(entry.Open("entry.bin", kFileReadBinary));
  EXPECT_EQ(Read(entry, 6).size(), 6u);
  EXPECT_FALSE(entry.IsEOF());  // a pack entry: only after a read is cut short
  EXPECT_EQ(Read(entry, 1), "");
  EXPECT_TRUE(entry.IsEOF());
  entry.StepBack();
  EXPECT_FALSE(entry.IsEOF());
  EXPECT_EQ(Read(entry, 10), "c");
  EXPECT_TRUE(entry.IsEOF());
}

TEST_F(BackEnds, GetCharAndStepBackOnDisk) {
  TFile* file = FileOpen("disk.bin", kFileReadBinary);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(FileGetChar(file), 'a');
  EXPECT_EQ(FileGetChar(file), '\r');
  FileStepBack(file);
  FileStepBack(file);  // a second step back in a row does nothing
  EXPECT_EQ(FileGetChar(file), '\r');
  FileSeek(file, 0, kSeekEnd);
  EXPECT_EQ(FileEOF(file), 0);  // the end flag waits for a read
  EXPECT_EQ(FileGetChar(file), -1);
  EXPECT_EQ(FileEOF(file), 1);
  EXPECT_EQ(FileFailed(file), 0);
  FileClose(file);
}

TEST_F(BackEnds, ReadOnlyBackEndsRefuseWriting) {
  TFile entry;
  ASSERT_TRUE(entry.Open("entry.bin", kFileWriteBinary));  // accepted, writes nothing
  EXPECT_EQ(entry.Write("zz", 2), 0);
  TFile block;
  EXPECT_FALSE(block.Open("block.bin", kFileWriteBinary));
  EXPECT_FALSE(block.Open("block.bin", kFileAppendText));
}

// What stands in a disk file's place but is no file (a named pipe nobody
// writes, a link to a device) is refused for reading at once, and said once
// with what it is: opening or reading it could wait, or read, for ever.
TEST_F(BackEnds, APipeOrDeviceInAFilesPlaceIsRefusedForReadingAndSaidOnce) {
  ASSERT_EQ(mkfifo(Path("assets/piped.lua").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", Path("assets/zeros.bin"));
  IndexAssetFolder("assets", "");
  testing::internal::CaptureStderr();
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (const TFileMode mode : {kFileReadBinary, kFileReadText}) {
      TFile piped;
      EXPECT_FALSE(piped.Open("piped.lua", mode));
      TFile zeros;
      EXPECT_FALSE(zeros.Open("zeros.bin", mode));
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "piped.lua: the file is a named pipe, not a file, and is not read\n"
            "zeros.bin: the file is a device, not a file, and is not read\n");
}

TEST_F(BackEnds, ClosedHandlesAnswerAsClosed) {
  TFile file;
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(file.IsEOF());
  EXPECT_EQ(file.Tell(), -1);
  EXPECT_EQ(file.GetSize(), 0);
  char byte = 0;
  EXPECT_EQ(file.Read(&byte, 1), 0);
  EXPECT_EQ(file.Write("x", 1), 0);
  file.Seek(1, kSeekStart);
  file.StepBack();
  EXPECT_EQ(FileOpen("missing.bin", kFileReadBinary), nullptr);
  EXPECT_EQ(FileFailed(nullptr), 1);
  EXPECT_EQ(FileGetChar(nullptr), -1);
  FileClose(nullptr);
}

TEST_F(BackEnds, MalformedMemoryAndPackNamesFail) {
  const std::string address = std::to_string(reinterpret_cast<std::uintptr_t>(mBlock));
  const struct {
    std::string name;
    TFileMode mode;
  } memoryCases[] = {{"&" + address + ",6", kFileWriteBinary}, {"&123", kFileReadBinary}, {"&0,10", kFileReadBinary}};
  for (const auto& c : memoryCases) {
    TMemoryFile memory;
    EXPECT_FALSE(memory.Open(c.name.c_str(), c.mode)) << c.name;
  }
  TMemoryFile memory;
  ASSERT_TRUE(memory.Open(("&" + address + ",6").c_str(), kFileReadBinary));

  const std::size_t unmounted = GetMountedPacks().size() + 5;
  const std::string entry = GetAssetIndex().Find("entry.bin")->CStr();
  const std::string slot = entry.substr(1, entry.find(':') - 1);
  const std::string at = "@";
  for (const std::string& name : {at + std::to_string(unmounted) + ":0,10", at + "-1:0,1", at + slot, at + slot + ":12",
                                  at + slot + ":0,100000", at + slot + ":-5,2"}) {
    TFlatFileMap entry;
    EXPECT_FALSE(entry.Open(name.c_str(), kFileReadBinary)) << name;
    EXPECT_TRUE(entry.IsEOF());
  }
  // An unmounted slot fails silently; an entry outside its pack is logged.
  EXPECT_EQ(LogText().find(":0,10 from flat file"), std::string::npos);
  EXPECT_NE(LogText().find("error reading @" + slot + ":0,100000 from flat file"), std::string::npos);
}

TEST_F(BackEnds, MemoryFilesRegisterUnderTheirLowerCaseName) {
  const char image[] = "png";
  RegisterMemoryFileAs("Cursor.PNG", image, 3);
  const TString* value = GetAssetIndex().Find("cursor.png");
  ASSERT_NE(value, nullptr);
  const std::string expected = std::string("&").append(std::to_string(reinterpret_cast<std::uintptr_t>(image)));
  EXPECT_EQ(std::string(value->CStr()), expected + ",3");
  EXPECT_TRUE(FileExists("CURSOR.png"));
  RegisterMemoryFileAs("cursor.png", nullptr, 0);
  EXPECT_EQ(GetAssetIndex().Find("cursor.png"), nullptr);
}

}  // namespace
