/*
 * Keeps the shown frames in memory and, at intervals, saves the current one as a numbered PNG
 * until the count is reached or a write fails. FromEnvironment builds the Settings, and Show does
 * the work on the caller's thread. mWritten serves as file number, first-frame test and limit at
 * once, while mStopped bars further writes after a failure.
 */
#include "core/app/frame_files_presenter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/platform/log/log.h"
#include "host/os/folders.h"

std::optional<TFrameFilesPresenter::Settings> TFrameFilesPresenter::FromEnvironment(
    const std::string& startFolder) {
  std::string folder = host::os::EnvironmentFolder(kFolderVariable, startFolder);
  if (folder.empty()) return std::nullopt;
  Settings settings;
  settings.folder = std::move(folder);
  if (const auto count = ReadCount(std::getenv(kCountVariable))) settings.count = *count;
  return settings;
}

std::optional<uint32_t> TFrameFilesPresenter::ReadCount(const char* text) {
  if (text == nullptr) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value <= 0 || value > static_cast<long>(UINT32_MAX))
    return std::nullopt;
  return static_cast<uint32_t>(value);
}

TFrameFilesPresenter::TFrameFilesPresenter(Settings settings, std::function<uint32_t()> clock,
                                           std::function<void(bool written)> ended)
    : mFrames(1), mSettings(std::move(settings)), mClock(std::move(clock)), mEnded(std::move(ended)) {
  std::error_code ignored;
  // A folder that cannot be made raises nothing here; Show reports the write that then fails.
  std::filesystem::create_directories(mSettings.folder, ignored);
}

void TFrameFilesPresenter::Show(const host::display::Surface& front, const TRect& area,
                                const TRect& whole) {
  mFrames.Show(front, area, whole);
  // Past the limit or a failure the frame is still kept in memory, but mEnded is not called again.
  if (mStopped || mWritten >= mSettings.count) return;
  const uint32_t now = mClock();
  // Unsigned subtraction survives the clock's wrap: from 4294967000 to 704 the difference is 1000,
  // so with the default interval a file is due.
  if (mWritten > 0 && now - mLastWriteMs < mSettings.intervalMs) return;
  char name[32];
  std::snprintf(name, sizeof name, "frame-%04u.png", static_cast<unsigned>(mWritten));
  const std::string path = (std::filesystem::path(mSettings.folder) / name).string();
  std::string why;
  if (!mFrames.SaveLastFrame(path, &why)) {
    // The run was for its frames: without them it ends, as after the last.
    LogError("Could not write the frame %s (%s): no further frames are written, and the game "
             "closes",
             path.c_str(), why.c_str());
    mStopped = true;
    if (mEnded) mEnded(false);
    return;
  }
  Log("Frame written: %s", path.c_str());
  mLastWriteMs = now;
  if (++mWritten == mSettings.count && mEnded) mEnded(true);
}
