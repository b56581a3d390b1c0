#include "core/app/event_pump.h"

#include "core/app/engine_services.h"
#include "core/app/main_window.h"
#include "core/app/platform_impl.h"
#include "core/platform/events/engine_keys.h"
#include "core/windows/window_script.h"
#include "host/window/key_param.h"

using host::window::Message;
using host::window::MessageId;
using host::window::MouseKeyFlag;
using host::window::VirtualKey;
using host::window::WindowHandle;

namespace {
constexpr std::uint32_t kClickGuardMs = 400;
constexpr std::uint32_t kFirstCallPauseMs = 500;
// The extended-key bit of a key event's data, beside the modifier bits.
constexpr std::uint32_t kExtendedKey = 8;

// A fresh Alt+Enter press on the window (not the repeat of a held one).
bool IsAltEnterPress(const Message& message, WindowHandle window) {
  if (message.id != MessageId::kSysKeyDown || message.window != window) return false;
  const auto bits = host::window::KeyParam::Unpack(message.lParam);
  return bits.altDown != 0 && bits.previousDown == 0 &&
         static_cast<VirtualKey>(message.wParam & 0xFF) == VirtualKey::kReturn;
}

bool IsButtonUp(MessageId id) {
  return id == MessageId::kLeftButtonUp || id == MessageId::kRightButtonUp ||
         id == MessageId::kMiddleButtonUp;
}

bool IsButtonOrWheel(MessageId id) {
  switch (id) {
    case MessageId::kLeftButtonDown:
    case MessageId::kRightButtonDown:
    case MessageId::kMiddleButtonDown:
    case MessageId::kExtraButtonDown:
    case MessageId::kLeftButtonUp:
    case MessageId::kRightButtonUp:
    case MessageId::kMiddleButtonUp:
    case MessageId::kMouseWheel: return true;
    default: return false;
  }
}
}  // namespace

TEventPump::TEventPump(TPlatformImpl& platform)
    : mPlatform(platform), mWindows(platform.Windows()) {}

bool TEventPump::DeviceReady() {
  IPlatformDisplay* display = mPlatform.Services().DisplayPort();
  return display == nullptr || display->IsDeviceReady();
}

void TEventPump::MousePosition(int& x, int& y) {
  const std::intptr_t position = mPlatform.Window().Notes().mousePosition;
  x = host::window::LowHalf(position);
  y = host::window::HighHalf(position);
  if (IPlatformDisplay* display = mPlatform.Services().DisplayPort())
    display->TrackMousePosition(x, y);
}

std::uint32_t TEventPump::KeyModifiers() const {
  return (mWindows.IsKeyDown(VirtualKey::kControl) ? kModifierCtrl : 0u) +
         (mWindows.IsKeyDown(VirtualKey::kShift) ? kModifierShift : 0u);
}

void TEventPump::GetEvent(TPlatformEvent& event) {
  using T = PlatformEventType;
  FillPlatformEvent(event, T::kNothing, 0, 0, 0, 0);
  TEngineServices& services = mPlatform.Services();
  TMainWindow& window = mPlatform.Window();
  TWindowNotes& notes = window.Notes();
  TGameState* gameState = services.GameState();
  const WindowHandle hostWindow = window.HostWindow();

  // 1. A host that went away ends the game.
  if ((services.IsMorvaPortal() || mPlatform.GetOptions().hostedByProgram) &&
      hostWindow != WindowHandle::kNone && !mWindows.IsWindow(hostWindow)) {
    FillPlatformEvent(event, T::kQuit, 0, 0, 0, 0);
    return;
  }
  // 2. Once: the host learns that loading is done, then that the session is ready.
  if (mFirstCall) {
    if (gameState) gameState->SetStateInt("loadbroadcast", 0);
    mPlatform.Sleep(kFirstCallPauseMs);
    if (gameState) gameState->SetStateInt("sessionready", 0);
    mFirstCall = false;
  }
  // 3. A handler holds the game paused: only messages move.
  while (gameState && gameState->QueryPaused()) {
    mPlatform.Sleep(1);
    Message message;
    if (mWindows.PeekMessage(message, host::window::PeekMode::kRemove)) {
      if (message.id == MessageId::kQuit) {
        FillPlatformEvent(event, T::kQuit, 0, 0, 0, 0);
        return;
      }
      mWindows.DispatchMessage(message);
    }
  }
  // 4. to 11. The notes, one per call.
  IPlatformDisplay* display = services.DisplayPort();
  if (notes.activationPending) {
    notes.activationPending = false;
    if (!notes.active && display != nullptr) display->ClearPendingCount();
    FillPlatformEvent(event, T::kActivation, 0, 0, notes.active ? 1 : 0, 0);
    return;
  }
  if (!DeviceReady()) {
    Message quit;
    if (mWindows.PeekMessage(quit, host::window::PeekMode::kRemove,
                             {MessageId::kQuit, MessageId::kQuit})) {
      FillPlatformEvent(event, T::kQuit, 0, 0, 0, 0);
      return;
    }
    if (!notes.suspended && notes.active) {
      display->Restore();
      return;
    }
  }
  if (notes.displayChanged) {
    notes.displayChanged = false;
    FillPlatformEvent(event, T::kDisplayChanged, 0, 0, 0, 0);
    return;
  }
  if (notes.repaintPending) {
    notes.repaintPending = false;
    FillPlatformEvent(event, T::kRepaint, 0, 0, 0, 0);
    if (!DeviceReady() && !notes.suspended) display->Restore();
    return;
  }
  if (notes.appActivePending) {
    notes.appActivePending = false;
    FillPlatformEvent(event, T::kActivation, 0, 0, notes.appActive ? 1 : 0, 0);
    return;
  }
  if (notes.closeRequested) {
    notes.closeRequested = false;
    if (services.WindowManager() != nullptr && services.WindowScript() != nullptr)
      services.WindowScript()->RunQueuedCommands();
    FillPlatformEvent(event, T::kCloseRequest, 0, 0, 0, 0);
    return;
  }
  if (notes.leavePending) {
    notes.leavePending = false;
    int x = 0, y = 0;
    MousePosition(x, y);
    FillPlatformEvent(event, T::kMouseLeave, x, y, 0, 0);
    return;
  }
  // 12. One message, or the frame.
  Message message;
  if (!mWindows.PeekMessage(message, host::window::PeekMode::kRemove)) {
    // Full screen, the game's window is kept in front; one that is there
    // already is left be (raised again each frame, it would take the front
    // back from a window that came meanwhile, before the game hears that
    // it lost the focus).
    if (display != nullptr && display->IsFullScreen() && notes.active &&
        !notes.activationPending && mWindows.GetForegroundWindow() != window.MainWindow())
      mWindows.SetForegroundWindow(window.MainWindow());
    if (IPlatformSound* sound = services.SoundPort()) sound->DispatchNotifications();
    if (display != nullptr) display->PresentPending();
    mPlatform.Tasks().Run(TTaskPass::kOrdinary);
    FillPlatformEvent(event, T::kTick, 0, 0, 0, 0);
    mWindows.WaitMessage(1);
    return;
  }
  if (ConvertMessage(message, event)) return;
  const bool embeddedRightButton =
      mPlatform.GetOptions().embedded && message.window == window.MainWindow() &&
      (message.id == MessageId::kRightButtonDown || message.id == MessageId::kRightButtonUp);
  if (!embeddedRightButton) mWindows.DispatchMessage(message);
}

bool TEventPump::ConvertMessage(const Message& message, TPlatformEvent& event) {
  using T = PlatformEventType;
  TMainWindow& window = mPlatform.Window();
  TWindowNotes& notes = window.Notes();
  const WindowHandle mainWindow = window.MainWindow();
  const auto keyBits = host::window::KeyParam::Unpack(message.lParam);
  int x = 0, y = 0;
  switch (message.id) {
    case MessageId::kPaint:
      mWindows.ValidateWindow(message.window);
      FillPlatformEvent(event, T::kRepaint, 0, 0, 0, 0);
      notes.hoverRequested = false;
      return false;
    case MessageId::kQuit: FillPlatformEvent(event, T::kQuit, 0, 0, 0, 0); return true;
    case MessageId::kKeyDown:
    case MessageId::kSysKeyDown: {
      const std::uint32_t extended = keyBits.extended ? kExtendedKey : 0u;
      if (message.id == MessageId::kKeyDown || !keyBits.altDown) {
        const std::uint32_t data = KeyModifiers() + extended;
        if (static_cast<VirtualKey>(message.wParam & 0xFF) == VirtualKey::kInsert &&
            (data & ~kExtendedKey) != kModifierShift)
          return false;
        FillPlatformEvent(event, T::kKeyDown, 0, 0,
                          static_cast<std::uint32_t>(TranslateVirtualKey(message.wParam & 0xFFFF)),
                          data);
        return false;
      }
      const auto key = static_cast<VirtualKey>(message.wParam & 0xFF);
      IPlatformDisplay* display = mPlatform.Services().DisplayPort();
      if (key == VirtualKey::kReturn) {
        // A held Alt+Enter repeats its key; one press is one switch, so the
        // display does not flip back and forth while the keys are down.
        if (keyBits.previousDown) return false;
        const bool hosted = mPlatform.GetOptions().hostedByProgram;
        if (mPlatform.GetOptions().embedded && !hosted) return false;
        // Presses that queued up behind this one while the game was busy
        // (a burst, taken while an earlier switch was made) are folded into
        // the last: the display is made once, in the mode they end in, and
        // not at all when they end in the mode it has.
        const std::size_t queuedPresses = mWindows.DropMessages(
            [&message](const Message& queued) { return IsAltEnterPress(queued, message.window); });
        const bool switches = queuedPresses % 2 == 0;  // an odd number of presses in all
        if (switches && hosted) {
          window.SetFullScreen(!window.IsFullScreen());
        } else if (switches && display != nullptr) {
          display->SetFullScreen(!display->IsFullScreen());
        }
        const bool fullScreen = display != nullptr && display->IsFullScreen();
        FillPlatformEvent(event, T::kFullScreenToggle, 0, 0, fullScreen ? 1 : 0, 0);
        return false;
      }
      if (key == VirtualKey::kF1) {
        if (display != nullptr) display->ToggleDebugOverlay();
        return false;
      }
      FillPlatformEvent(event, T::kKeyDown, 0, 0, static_cast<std::uint32_t>(message.wParam),
                        kModifierAlt + KeyModifiers() + extended);
      return false;
    }
    case MessageId::kKeyUp:
      FillPlatformEvent(event, T::kKeyUp, 0, 0,
                        static_cast<std::uint32_t>(TranslateVirtualKey(message.wParam & 0xFFFF)),
                        KeyModifiers());
      return false;
    case MessageId::kChar: {
      // UTF-16 units; a surrogate pair becomes one code point.
      const auto unit = static_cast<std::uint32_t>(message.wParam & 0xFFFF);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        mPendingSurrogate = static_cast<char16_t>(unit);
        return false;
      }
      std::uint32_t codePoint = unit;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (mPendingSurrogate == 0) return false;
        codePoint = 0x10000 + ((mPendingSurrogate - 0xD800u) << 10) + (unit - 0xDC00u);
        mPendingSurrogate = 0;
      }
      if (window.IsUtf8Mode()) {
        FillPlatformEvent(event, T::kUnicodeChar, 0, 0, codePoint, 0);
      } else {
        // Single-byte mode: the character as one byte, Latin-1 for the
        // first 256 code points; one that has no byte arrives as "?", as a
        // single-byte window receives it.
        const std::uint32_t byte = codePoint <= 0xFF ? codePoint : static_cast<std::uint32_t>('?');
        FillPlatformEvent(event, T::kCharacter, 0, 0, byte, KeyModifiers());
      }
      return false;
    }
    case MessageId::kMouseMove:
      notes.mousePosition = message.lParam;
      MousePosition(x, y);
      FillPlatformEvent(event, T::kMouseMove, x, y, 0, 0);
      if (!notes.hoverRequested)
        notes.hoverRequested = mWindows.TrackMouse(
            mainWindow, static_cast<std::uint32_t>(host::window::MouseTracking::kHover));
      if (!notes.leaveTracked)
        notes.leaveTracked = mWindows.TrackMouse(
            mainWindow, static_cast<std::uint32_t>(host::window::MouseTracking::kLeave));
      return false;
    case MessageId::kCaptureChanged:
      if (static_cast<WindowHandle>(message.lParam) != mainWindow)
        FillPlatformEvent(event, T::kMouseLeave, 0, 0, 0, 0);
      return false;
    case MessageId::kMouseHover:
      notes.hoverRequested = mWindows.TrackMouse(
          mainWindow, static_cast<std::uint32_t>(host::window::MouseTracking::kHover));
      MousePosition(x, y);
      FillPlatformEvent(event, T::kMouseHover, x, y, 0, 0);
      return false;
    default:
      if (IsButtonOrWheel(message.id)) return ConvertButton(message, event);
      return false;
  }
}

bool TEventPump::ConvertButton(const Message& message, TPlatformEvent& event) {
  using T = PlatformEventType;
  TMainWindow& window = mPlatform.Window();
  TWindowNotes& notes = window.Notes();
  const WindowHandle mainWindow = window.MainWindow();
  // Clicks right after the window was activated by the mouse are dropped;
  // the first release ends the guard (and is dropped too when it is early).
  if (notes.clickGuard) {
    if (IsButtonUp(message.id)) notes.clickGuard = false;
    if (mPlatform.GetTime() - notes.clickGuardStart < kClickGuardMs) return false;
  }
  if (message.id != MessageId::kMouseWheel) notes.mousePosition = message.lParam;
  int x = 0, y = 0;
  MousePosition(x, y);
  const std::uint32_t modifiers = GetMouseModifiers(message.wParam);
  auto other = [&](OtherButton code, std::uint32_t data) {
    FillPlatformEvent(event, T::kOtherButton, x, y, static_cast<std::uint32_t>(code), data);
  };
  auto press = [&] {
    if (window.HostWindow() != WindowHandle::kNone) mWindows.SetFocus(mainWindow);
    mWindows.SetCapture(mainWindow);
  };
  switch (message.id) {
    case MessageId::kLeftButtonDown:
      press();
      FillPlatformEvent(event, T::kLeftButtonDown, x, y, 0, modifiers);
      break;
    case MessageId::kRightButtonDown:
      press();
      other(OtherButton::kRightDown, modifiers);
      break;
    case MessageId::kMiddleButtonDown:
      press();
      other(OtherButton::kMiddleDown, modifiers);
      break;
    case MessageId::kExtraButtonDown:
      press();
      // The button is named by its held-button bit or by the high half.
      if (host::window::HasFlag(message.wParam, MouseKeyFlag::kExtraButton1) ||
          host::window::HighHalf(static_cast<std::intptr_t>(message.wParam)) == 1)
        other(OtherButton::kExtra1Down, 0);
      else if (host::window::HasFlag(message.wParam, MouseKeyFlag::kExtraButton2) ||
               host::window::HighHalf(static_cast<std::intptr_t>(message.wParam)) == 2)
        other(OtherButton::kExtra2Down, 0);
      break;
    case MessageId::kMouseWheel:
      other(host::window::HighHalf(static_cast<std::intptr_t>(message.wParam)) > 0
                ? OtherButton::kWheelForward
                : OtherButton::kWheelBackward,
            modifiers);
      break;
    case MessageId::kLeftButtonUp:
      mWindows.ReleaseCapture();
      FillPlatformEvent(event, T::kLeftButtonUp, x, y, 0, 0);
      break;
    case MessageId::kRightButtonUp:
      mWindows.ReleaseCapture();
      other(OtherButton::kRightUp, 0);
      break;
    case MessageId::kMiddleButtonUp:
      mWindows.ReleaseCapture();
      other(OtherButton::kMiddleUp, 0);
      break;
    default: break;
  }
  return false;
}
