/*
 * Builds the window, services and pump, takes them down in a fixed order, and holds the platform
 * calls that need more than forwarding. The clock runs on the replaceable tick, less the pause the
 * services' bridge reports. Clipboard and quit calls go to the window system, while opening an
 * address combines the start options, the window state and the replaceable opener.
 */
#include "core/app/platform_impl.h"

#include <algorithm>

#include "core/platform/log/log.h"
#include "host/os/clock.h"
#include "host/os/url.h"

TPlatformImpl::TPlatformImpl(std::unique_ptr<host::window::WindowSystem> windows, Options options)
    : mWindows(std::move(windows)),
      mOptions(std::move(options)),
      mTick([] { return host::os::TimeMs(); }),
      mSleep([](std::uint32_t ms) { host::os::SleepMs(ms); }),
      mOpenUrl([this](const std::string& address, const std::string& program) {
        std::string refusal;
        const bool started = host::os::OpenUrl(address, program, {}, &refusal);
        if (!refusal.empty() && !mUrlCollectingSaid) {
          mUrlCollectingSaid = true;
          LogError("A program that opens a web address is collected only when the next one "
                   "opens: the system refused the thread that waits for it (%s)",
                   refusal.c_str());
        }
        return started;
      }) {
  host::os::BeginTimerResolution(1);
  mStartTime = mTick();
  mWindow = std::make_unique<TMainWindow>(*this);
  mServices = std::make_unique<TEngineServices>(*this);
  mPump = std::make_unique<TEventPump>(*this);
}

TPlatformImpl::~TPlatformImpl() {
  host::os::EndTimerResolution(1);
  // The cursor thread stops before the renderer does, because it may be drawing the mouse image
  // through it.
  mServices->StopCursorThread();
  mServices->DestroyWindowManager();
  mTasks.Clear();
  mServices->StopSound();
  mServices->StopRenderer();
  mServices->DestroyGameState();
  mServices->ReleaseTextsAndAssets();
  // The window goes before what the services still hold (the window
  // host, the bridge): its procedure reaches them.
  mPump.reset();
  mWindow.reset();
  mServices.reset();
}

std::uint32_t TPlatformImpl::GetTime() const {
  // Until the constructor has made the services, or when there is no bridge, no pause is taken
  // off. The unsigned subtraction survives a wrap of the tick: start 4294967290, tick 10 and no
  // pause give 16 ms.
  const WebHostBridge* bridge = mServices ? mServices->Bridge() : nullptr;
  const std::uint32_t paused = bridge != nullptr ? bridge->PausedTime() : 0;
  return mTick() - mStartTime - paused;
}

bool TPlatformImpl::SetClipboardText(const std::string& text) {
  return mWindows->SetClipboardText(text);
}

std::string TPlatformImpl::GetClipboardText() {
  return mWindows->HasClipboardText() ? mWindows->GetClipboardText() : std::string();
}

void TPlatformImpl::OpenURL(const std::string& address) {
  std::string program;
  if (mOptions.embedded) {
    const auto at = mOptions.commandLine.find("-host=");
    if (at != std::string::npos) {
      const auto start = at + 6;
      // In "-host=abc -x" start is 6 and end is 9, giving "abc". With no blank after the name, end
      // is npos and the difference is huge, so 259 is asked for and substr stops where the text
      // ends.
      const auto end = mOptions.commandLine.find_first_of(" \t\r\n", start);
      program = mOptions.commandLine.substr(start, std::min<std::size_t>(end - start, 259));
    }
  }
  // The browser would open behind a full-screen game.
  if (!mOptions.hostedByProgram && IsFullScreen())
    mWindows->Show(mWindow->MainWindow(), host::window::ShowCommand::kMinimize);
  if (mOpenUrl(address, program)) return;
  if (!host::os::IsWebAddress(address)) {
    Log("Not opening %s: not a web address", address.c_str());
  } else {
    Log("Not opening %s: no launcher was found (\"%s\" cannot be started)", address.c_str(),
        program.empty() ? host::os::kDefaultUrlLauncher : program.c_str());
  }
}

void TPlatformImpl::Exit(int exitCode) { mWindows->PostQuitMessage(exitCode); }
