#include "core/app/frame_files_presenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/display/device_shared.h"
#include "host/display/surface.h"
#include "support/file_size_limit.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace {

using host::display::DeviceShared;
using host::display::FaultPlan;
using host::display::Surface;

class FrameFilesPresenterTest : public testing::Test {
 protected:
  FrameFilesPresenterTest()
      : mSurface(std::make_shared<DeviceShared>(std::make_shared<FaultPlan>(), 64u << 20),
                 host::display::SurfaceDesc{16, 8}) {}

  TFrameFilesPresenter Make(uint32_t count, std::string folder = {}) {
    TFrameFilesPresenter::Settings settings;
    settings.folder = folder.empty() ? mFolder / "frames" : folder;
    settings.count = count;
    settings.intervalMs = 1000;
    return TFrameFilesPresenter(settings, [this] { return mNow; }, [this](bool written) {
      ++mEnds;
      mEndedWritten = written;
    });
  }
  void Show(TFrameFilesPresenter& presenter, uint32_t at) {
    mNow = at;
    presenter.Show(mSurface, TRect(0, 0, 16, 8), TRect(0, 0, 16, 8));
  }
  // A frame of noise, whose file is far larger than a line of words.
  void ShowLarge(TFrameFilesPresenter& presenter, uint32_t at) {
    mNow = at;
    Surface large(std::make_shared<DeviceShared>(std::make_shared<FaultPlan>(), 64u << 20),
                  host::display::SurfaceDesc{256, 256});
    uint32_t x = 12345;
    for (int32_t row = 0; row < 256; ++row)
      for (int32_t i = 0; i < 256 * 4; ++i) {
        x = x * 1103515245u + 12345u;
        large.Row(row)[i] = static_cast<uint8_t>(x >> 16);
      }
    presenter.Show(large, TRect(0, 0, 256, 256), TRect(0, 0, 256, 256));
  }

  test_support::TempFolder mFolder{"frame-files"};
  Surface mSurface;
  uint32_t mNow = 0;
  int mEnds = 0;
  bool mEndedWritten = false;  // what the last end told
};

// The first frame is written at once, later ones once an interval has
// passed, up to the count; then the owner is told once and writing stops.
TEST_F(FrameFilesPresenterTest, WritesEveryIntervalUpToTheCountThenEnds) {
  TFrameFilesPresenter presenter = Make(2);
  Show(presenter, 5000);
  Show(presenter, 5999);
  EXPECT_EQ(presenter.FilesWritten(), 1u);
  EXPECT_EQ(mEnds, 0);
  Show(presenter, 6000);
  Show(presenter, 9000);
  EXPECT_EQ(presenter.FilesWritten(), 2u);
  EXPECT_EQ(mEnds, 1);
  EXPECT_TRUE(mEndedWritten);
  EXPECT_EQ(mFolder.Read("frames/frame-0000.png").substr(1, 3), "PNG");
  EXPECT_TRUE(mFolder.Exists("frames/frame-0001.png"));
  EXPECT_FALSE(mFolder.Exists("frames/frame-0002.png"));
  EXPECT_EQ(presenter.Frames().FramesShown(), 4u);  // every frame is still kept in memory
}

// A run for its frames that cannot write them (a path through a file, a
// full disk) says so on standard error with the system's reason and ends as
// after its last frame, but told that the files failed (the game then ends
// with a failure), leaving no empty frame file; the game itself still
// keeps its frames in memory until it closes.
TEST_F(FrameFilesPresenterTest, AFrameThatCannotBeWrittenIsSaidAndEndsTheRun) {
  struct Case {
    const char* what;
    std::string folder;
    rlim_t fileSizeLimit;  // 0: none
    const char* reason;
  };
  mFolder.Write("blocked", "a file, not a folder");
  const Case cases[] = {
      {"a path through a file", mFolder / "blocked/frames", 0, "(Not a directory)"},
      // (larger than what standard error's capture takes)
      {"a full disk", mFolder / "full", 4096, "(File too large)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mEnds = 0;
    mEndedWritten = true;
    TFrameFilesPresenter presenter = Make(3, c.folder);
    testing::internal::CaptureStderr();
    {
      std::optional<test_support::FileSizeLimit> full;
      if (c.fileSizeLimit != 0) full.emplace(c.fileSizeLimit);
      ShowLarge(presenter, 0);
    }
    Show(presenter, 2000);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(mEnds, 1);
    EXPECT_FALSE(mEndedWritten);
    EXPECT_EQ(presenter.FilesWritten(), 0u);
    EXPECT_EQ(said, "Could not write the frame " + c.folder + "/frame-0000.png " + c.reason +
                        ": no further frames are written, and the game closes\n");
    EXPECT_FALSE(std::filesystem::exists(c.folder + "/frame-0000.png"));
    EXPECT_EQ(presenter.Frames().FramesShown(), 2u);
  }
  EXPECT_TRUE(std::filesystem::is_empty(mFolder / "full"));
}

TEST_F(FrameFilesPresenterTest, TheEnvironmentNamesTheFolderAndTheCount) {
  struct Case {
    const char* folder;
    const char* count;
    bool on;
    uint32_t expected;
  };
  for (const Case& c : {Case{nullptr, "4", false, 0}, Case{"", "4", false, 0}, Case{"/tmp/f", nullptr, true, 10},
                        Case{"/tmp/f", "4", true, 4}, Case{"/tmp/f", "0", true, 10}, Case{"/tmp/f", "-3", true, 10},
                        Case{"/tmp/f", "4x", true, 10}}) {
    test_support::ScopedEnv folder(TFrameFilesPresenter::kFolderVariable, c.folder);
    test_support::ScopedEnv count(TFrameFilesPresenter::kCountVariable, c.count);
    const auto settings = TFrameFilesPresenter::FromEnvironment();
    ASSERT_EQ(settings.has_value(), c.on) << (c.folder ? c.folder : "(none)");
    if (settings) {
      EXPECT_EQ(settings->count, c.expected) << c.count;
    }
  }
}

}  // namespace
