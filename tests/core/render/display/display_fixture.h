/*
 * Gives a display test a running engine environment without real hardware: a window system and a
 * display system, both backed by memory, plus a log on disk that can be read back. SetUp points
 * the log at a fresh folder before it builds the window and the display. A test can then call Open
 * again to swap the adapters, modes or desktop while the window stays. What was shown is read from
 * mPresenter, and what was logged through Logged.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform/log/log.h"
#include "core/render/display/dx_error_report.h"
#include "host/display/display_system.h"
#include "host/display/memory/memory_presenter.h"
#include "host/window/memory/memory_window_backend.h"
#include "host/window/window_system.h"

// A memory display system with the adapters a test describes, a memory window
// system with one game window, and the engine log in a temporary folder.
class DisplayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "rendertest-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside pattern itself, so the folder's real name is known only
    // after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mFolder = pattern;
    SetLogFile(mFolder.c_str());
    auto backend = std::make_unique<host::window::MemoryWindowBackend>();
    // The raw pointer is taken before the move, because the window system owns the backend from
    // then on; it is valid as long as mWindows lives.
    mWindowBackend = backend.get();
    mWindows = std::make_unique<host::window::WindowSystem>(std::move(backend));
    host::window::WindowDesc desc;
    desc.title = "game";
    // The edges are left, top, right and bottom, so the window measures 640 x 480 (740 - 100 by
    // 530 - 50).
    desc.placement = {100, 50, 740, 530};
    mWindow = mWindows->CreateWindow(desc);
    Open(DefaultMachine());
  }
  void TearDown() override {
    // The log leaves the folder before the folder is deleted.
    SetLogFile(nullptr);
    std::filesystem::remove_all(mFolder);
  }

  static host::display::AdapterConfig Adapter(bool hasGuid, std::vector<host::display::DisplayMode> modes = {}) {
    host::display::AdapterConfig adapter = host::display::DefaultAdapter();
    adapter.hasGuid = hasGuid;
    // An empty list keeps the modes of DefaultAdapter.
    if (!modes.empty()) adapter.modes = std::move(modes);
    return adapter;
  }
  static host::display::DisplayConfig DefaultMachine() {
    host::display::DisplayConfig config;
    config.adapters = {Adapter(false)};
    config.desktop = {1024, 768, 32, 60};
    return config;
  }
  // Replaces the machine (the display system) with `config`.
  void Open(host::display::DisplayConfig config) {
    // Each machine gets a new presenter, so its frames start afresh; objects built on the earlier
    // mSystem must not be used afterwards.
    mPresenter = std::make_shared<host::display::memory::MemoryPresenter>();
    mSystem = std::make_unique<host::display::DisplaySystem>(std::move(config), mPresenter);
  }

  std::string ReadLog() const {
    // Binary mode keeps the \r\n endings that Logged searches for. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(mFolder / "logfile.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The text must follow ": " and run to the end of its line, so the tail of a longer message does
  // not match unless ": " stands before it.
  bool Logged(const std::string& line) const { return ReadLog().find(": " + line + "\r\n") != std::string::npos; }

  std::filesystem::path mFolder;
  host::window::MemoryWindowBackend* mWindowBackend = nullptr;
  std::unique_ptr<host::window::WindowSystem> mWindows;
  host::window::WindowHandle mWindow{};
  std::shared_ptr<host::display::memory::MemoryPresenter> mPresenter;
  std::unique_ptr<host::display::DisplaySystem> mSystem;
  DxErrorReport mErrors;
};
