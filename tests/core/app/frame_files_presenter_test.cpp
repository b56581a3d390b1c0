#include "core/app/frame_files_presenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/display/device_shared.h"
#include "host/display/surface.h"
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
    return TFrameFilesPresenter(settings, [this] { return mNow; }, [this] { ++mEnds; });
  }
  void Show(TFrameFilesPresenter& presenter, uint32_t at) {
    mNow = at;
    presenter.Show(mSurface, TRect(0, 0, 16, 8), TRect(0, 0, 16, 8));
  }

  test_support::TempFolder mFolder{"frame-files"};
  Surface mSurface;
  uint32_t mNow = 0;
  int mEnds = 0;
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
  EXPECT_EQ(mFolder.Read("frames/frame-0000.png").substr(1, 3), "PNG");
  EXPECT_TRUE(mFolder.Exists("frames/frame-0001.png"));
  EXPECT_FALSE(mFolder.Exists("frames/frame-0002.png"));
  EXPECT_EQ(presenter.Frames().FramesShown(), 4u);  // every frame is still kept in memory
}

TEST_F(FrameFilesPresenterTest, AFolderThatCannotBeWrittenStopsTheFilesButNotTheGame) {
  mFolder.Write("blocked", "a file, not a folder");
  TFrameFilesPresenter presenter = Make(3, mFolder / "blocked/frames");
  Show(presenter, 0);
  Show(presenter, 2000);
  EXPECT_EQ(mEnds, 0);
  EXPECT_EQ(presenter.Frames().FramesShown(), 2u);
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
