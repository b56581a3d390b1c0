#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/display/memory/memory_presenter.h"

// The presenter of headless runs that someone wants to look at: frames stay
// in memory as on the memory presenter, and every so often the presented
// frame is also written as a PNG file ("frame-0000.png", "frame-0001.png",
// ...) into a folder, up to a number of files. The first frame is written
// at once; when the last file is written the owner is told (the game then
// closes, so a headless run ends by itself). A file that cannot be written
// is said on standard error with the system's reason and ends the files as
// the last one does, the owner told that they failed: the run was for them
// (the game ends with a failure).
class TFrameFilesPresenter : public host::display::Presenter {
 public:
  // The environment variables of the switch: the folder, and how many files.
  static constexpr const char* kFolderVariable = "ENGINE_FRAMES_DIR";
  static constexpr const char* kCountVariable = "ENGINE_FRAMES_COUNT";
  static constexpr uint32_t kDefaultCount = 10;
  static constexpr uint32_t kDefaultIntervalMs = 1000;

  struct Settings {
    std::string folder;
    uint32_t count = kDefaultCount;
    uint32_t intervalMs = kDefaultIntervalMs;
  };
  // The switch as the environment sets it; none when no folder is named.
  // A relative folder is taken from `startFolder`, the folder the game was
  // started in (the current folder when empty), as the data folders the
  // environment names are. A count that is not a positive number gives the
  // default.
  static std::optional<Settings> FromEnvironment(const std::string& startFolder = {});
  // A count as the variable gives it: a whole number from 1, or nothing.
  static std::optional<uint32_t> ReadCount(const char* text);

  // `clock` gives milliseconds; `ended` runs once: with true after the last
  // file, with false after a file that could not be written.
  TFrameFilesPresenter(Settings settings, std::function<uint32_t()> clock, std::function<void(bool written)> ended);

  void Show(const host::display::Surface& front, const TRect& area, const TRect& whole) override;

  // The frames, as the memory presenter keeps them.
  const host::display::memory::MemoryPresenter& Frames() const { return mFrames; }
  uint32_t FilesWritten() const { return mWritten; }

 private:
  host::display::memory::MemoryPresenter mFrames;
  Settings mSettings;
  std::function<uint32_t()> mClock;
  std::function<void(bool written)> mEnded;
  uint32_t mWritten = 0;
  bool mStopped = false;  // a file could not be written
  uint32_t mLastWriteMs = 0;
};
