#pragma once

#include <map>
#include <memory>
#include <vector>

#include "base/math/color_f.h"
#include "base/math/rect.h"
#include "core/platform/script/script.h"
#include "core/platform/text/string.h"
#include "core/windows/window.h"
#include "core/windows/window_host.h"

class TFlashHost;
class TLuaFunction;
class TLuaTable;
class TMessage;
class TModalWindow;
class TWindowManager;

// Where the window script's coroutine stands with respect to messages.
enum class TScriptWaitState {
  kFailed = 0,            // a delivery's resumption failed
  kIdle = 1,              // not waiting for a message
  kWaitingForMessage = 3  // yielded in HandleGetMessage
};

// The engine's Lua host for windows: a script with its own Lua state that
// carries the window library (lua/window_library.lua) and its native
// functions (window_script_bindings.cpp), the registry of window types, the
// stack of windows under construction, the delivery of messages and commands
// to a waiting script, and the current movie.
//
// Dialogs are built by Lua descriptions: a type constructor (Window{...},
// Button{...}) returns a function that creates the window as a child of the
// current window (the last entry of the window stack) and builds its
// children.
//
// Windows and queued messages hold values of this script's Lua state: the
// window manager is destroyed (or given another script) before the script.
class TWindowScript : public TScript {
 public:
  // Binds the native functions, registers the "Window" type, the message
  // metatable, the message types and key codes, then runs the library under
  // the chunk name "gScreenInit". With a null state the script opens its own.
  TWindowScript(TWindowManager& manager, TWindowHost& host, lua_State* state = nullptr);
  ~TWindowScript() override;

  // Defines the Lua constructor of the type and records its creation
  // function. A name that is not a Lua name is refused (logged).
  void RegisterWindowType(const TString& name, TWindowCreator creator);
  // The creation function of the type; null when none is registered.
  TWindowCreator FindWindowType(const TString& name) const;

  void PushWindow(TWindow* window) { mWindowStack.push_back(window); }
  // Empties the window stack and puts the window (null allowed) on it.
  void ResetWindowStack(TWindow* window);
  // Drops the current window unless it is the only entry.
  void PopWindow();
  // The last entry of the window stack; null when it is empty.
  TWindow* CurrentWindow() const { return mWindowStack.empty() ? nullptr : mWindowStack.back(); }
  const std::vector<TWindow*>& GetWindowStack() const { return mWindowStack; }
  // Told when a window is destroyed: the stack forgets it.
  void ForgetWindow(TWindow* window);

  // Hands a message (may be null) and a command (may be null, not owned) to
  // the script: queued in gMessageQueue and gCommandQueue while the script is
  // not suspended, passed to HandleGetMessage when it waits there; when it is
  // suspended elsewhere the command runs at once and the message is dropped
  // (false).
  bool DeliverMessage(std::unique_ptr<TMessage> message, const TLuaFunction* command);
  // Before a close request is reported: the window manager's queued
  // messages are delivered, then every command waiting in gCommandQueue
  // runs, oldest first (the queue is emptied first, so commands that queue
  // more leave them for later). The Lua stack is left as it was.
  void RunQueuedCommands();
  // A call made while the script is suspended resumes it with (nil, call),
  // so the waiting library function runs the call.
  bool DeferCall() override;
  // The Lua HandleGetMessage: waits for a message, with a time-out in ms when
  // one argument is given. Yields.
  int HandleGetMessage(lua_State* state);
  TScriptWaitState GetWaitState() const { return mWaitState; }

  // The label-translation flag; answers the previous value.
  bool SetScriptFlag(bool on);
  bool GetScriptFlag() const { return mScriptFlag; }

  // The movie: a start replaces (and stops) any held movie; false when the
  // movie cannot be shown.
  bool StartMovie(const TString& name, bool translate, bool allowInput);
  bool IsMoviePlaying() const;
  void StopMovie();

  // The operations behind the library's native functions. A "name" is a
  // window searched under the top modal window unless said otherwise.
  void GenericCreate(TLuaTable& description);
  void PostCreate(TLuaTable& description);
  TString GetLabel(const TString& name);
  void SetLabel(const TString& name, const TString& text);
  void RegisterHotkey(const TString& label, const TString& buttonName);
  void SetBitmap(const TString& name, const TString& image, uint32_t flags);
  void SetPosition(const TString& name, int32_t x, int32_t y);
  void SetCommand(const TString& name, lua_State* state, int functionIndex);
  void SetWindowName(const TString& name);
  // Fills the rectangle, clipped to the screen, with the colour.
  void FillRect(const TRect& rect, const TColorF& color);
  void SelectLayer(int layer);
  bool EnableWindow(const TString& name, bool enabled);
  bool GetButtonToggleState(const TString& name);
  void SetButtonToggleState(const TString& name, bool state);
  // Focuses the window of that name under the current window (none: null).
  void RealSetFocus(const TString& name);
  TString PushModal(const TString& name);
  void ClearModalChildren();
  int GetWindowDepth() const;
  // A close message naming the current window.
  std::unique_ptr<TMessage> CreateCloseMessage() const;
  // Queues the Lua message at the index; to the parent of the top modal
  // window when `toParent`.
  void PostLuaMessage(lua_State* state, int index, bool toParent);
  // A label of the string table with its arguments; "#text" is literal text.
  TString GetString(const TString& label, const TStringArguments& arguments);
  bool ImageLoaded(const TString& name);
  // Removes the window of that name under the current window.
  void DestroyWindow(const TString& name);
  void DoFitToChildren();

  TWindowManager& GetManager() const { return mManager; }
  TWindowHost& GetHost() const { return mHost; }

 private:
  // The window of that name under the top modal window; null when none.
  TWindow* FindInTopModal(const TString& name) const;
  // The window of that name in the top modal window or the first of its
  // ancestors that has one.
  TWindow* FindUpTheStack(const TString& name) const;
  // Pushes the Lua value of a message; the script (Lua) owns it from then on.
  void PushMessageValue(std::unique_ptr<TMessage> message);
  // Publishes the message types and key codes.
  void PublishConstants();
  void RunLibrary();

  TWindowManager& mManager;
  TWindowHost& mHost;
  std::vector<TWindow*> mWindowStack;
  std::map<TString, TWindowCreator> mWindowTypes;
  TScriptWaitState mWaitState = TScriptWaitState::kIdle;
  bool mScriptFlag = false;
  std::unique_ptr<TFlashHost> mMovie;
};

// Binds the window library's native functions as globals of the script's
// state (window_script_bindings.cpp).
void BindWindowScriptFunctions(TWindowScript& script);
