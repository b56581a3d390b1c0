/*
 * Runs the Lua side of the window system: descriptions become windows, and messages and commands
 * reach the script's coroutine. GenericCreate finds the type's creation function, adds the window
 * under the last entry of the window stack and pushes it, so windows created next become its
 * children until PopWindow. Delivery depends on the coroutine: a script that is not suspended gets
 * global queues filled, one waiting in HandleGetMessage is resumed with the values. Operations by
 * name search from the top modal window or from the current window, and most do nothing when the
 * name is not found.
 */
#include "core/windows/window_script.h"

#include <algorithm>
#include <cctype>

#include "core/platform/events/engine_keys.h"
#include "core/platform/log/log.h"
#include "core/platform/script/lua_function.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_stack_guard.h"
#include "core/platform/script/lua_table.h"
#include "core/platform/script/lua_values.h"
#include "core/platform/script/window_style.h"
#include "core/windows/flash_host.h"
#include "core/windows/lua_handles.h"
#include "core/windows/modal_window.h"
#include "core/windows/screen.h"
#include "core/windows/window_kinds.h"
#include "core/windows/window_library_scripts.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_message.h"
#include "core/windows/window_message_types.h"
#include "lua/lauxlib.h"
#include "lua/lualib.h"

namespace {

// True for a Lua name: a letter or "_", then letters, digits and "_".
bool IsLuaName(const TString& name) {
  const unsigned length = name.Length();
  if (length == 0) return false;
  for (unsigned i = 0; i < length; ++i) {
    // The character functions are undefined for negative values, which a plain char above 127 can
    // have.
    const unsigned char c = static_cast<unsigned char>(name.CharAt(i));
    const bool letter = std::isalpha(c) != 0 || c == '_';
    // A digit passes only after the first place: "Text2" is a name, "2Text" fails at i == 0.
    if (!letter && (i == 0 || std::isdigit(c) == 0)) return false;
  }
  return true;
}

void SetGlobalNumber(lua_State* state, const char* name, double value) {
  lua_pushnumber(state, value);
  LuaSetGlobal(state, name);
}

}  // namespace

TWindowScript::TWindowScript(TWindowManager& manager, TWindowHost& host, lua_State* state)
    : TScript(state), mManager(manager), mHost(host) {
  // luaopen_math leaves values on the stack, so it is cleared before the bindings start.
  luaopen_math(GetState());
  lua_settop(GetState(), 0);
  BindWindowScriptFunctions(*this);
  RegisterWindowType("Window", &TWindow::Create);
  RegisterMessageMetatable(GetState());
  PublishConstants();
  // Runs last, so the library's top-level code can already use the native functions, the Window
  // constructor and the constants.
  RunLibrary();
}

TWindowScript::~TWindowScript() {
  StopMovie();
  // A threshold of 0 is below the memory in use, which makes Lua collect garbage at once, while
  // the members of this object still exist.
  lua_setgcthreshold(GetState(), 0);
}

void TWindowScript::PublishConstants() {
  lua_State* state = GetState();
  TLuaStackGuard guard(state);
// Spells each global like its enumerator, so a type added to the list is published without a
// change here; kDefaultAction, third in the list, becomes 2.
#define ENGINE_PUBLISH_MESSAGE_TYPE(name) SetGlobalNumber(state, #name, name);
  ENGINE_WINDOW_MESSAGE_TYPES(ENGINE_PUBLISH_MESSAGE_TYPE)
#undef ENGINE_PUBLISH_MESSAGE_TYPE
  SetGlobalNumber(state, "kUserMessageBase", kUserMessageBase);
  lua_newtable(state);
// With key and value pushed the table sits at -3; lua_rawset pops both, which leaves the table on
// top for the next key.
#define ENGINE_PUBLISH_KEY(name, value) \
  lua_pushstring(state, #name);         \
  lua_pushnumber(state, value);         \
  lua_rawset(state, -3);
  ENGINE_KEY_CODES(ENGINE_PUBLISH_KEY)
#undef ENGINE_PUBLISH_KEY
  LuaSetGlobal(state, "KEYS");
}

void TWindowScript::RunLibrary() {
  const EmbeddedScript* library = WindowLibraryScripts().Find("lua/window_library.lua");
  if (library == nullptr) {
    Log("TWindowScript: the window library is missing");
    return;
  }
  LuaRunEngineChunk(GetState(), library->text, "gScreenInit");
}

void TWindowScript::RegisterWindowType(const TString& name, TWindowCreator creator) {
  // The name goes unescaped into Lua source below, where a quote or a space would break the chunk.
  if (!IsLuaName(name)) {
    Log("TWindowScript::RegisterWindowType: refused the type name '%s'", name.CStr());
    return;
  }
  // Calling the Lua constructor creates no window by itself: it stores the type name in the table
  // and returns a closure that calls DoWindow. GenericCreate later reads that typename to find the
  // creator recorded here. Registering a name again replaces both the constructor and the creator.
  const TString text = TString::Format(
      "function %s( table )\tCreating( '%s', table );\ttable.typename='%s';\n\treturn function() DoWindow( table ) "
      "end end;",
      name.CStr(), name.CStr(), name.CStr());
  DoEngineString(text.CStr());
  mWindowTypes[name] = creator;
}

TWindowCreator TWindowScript::FindWindowType(const TString& name) const {
  const auto entry = mWindowTypes.find(name);
  return entry != mWindowTypes.end() ? entry->second : nullptr;
}

void TWindowScript::ResetWindowStack(TWindow* window) {
  mWindowStack.clear();
  mWindowStack.push_back(window);
}

void TWindowScript::PopWindow() {
  if (mWindowStack.size() > 1) mWindowStack.pop_back();
}

void TWindowScript::ForgetWindow(TWindow* window) {
  // Entries are nulled, not erased, so the depth still matches later PopWindow calls: [A, B, C]
  // without B is [A, null, C], and after one pop CurrentWindow answers null, which callers must
  // check.
  std::replace(mWindowStack.begin(), mWindowStack.end(), window, static_cast<TWindow*>(nullptr));
}

// The message must not be null. DeliverMessage counts on one value being left on the stack.
void TWindowScript::PushMessageValue(std::unique_ptr<TMessage> message) {
  if (message->IsKindOf(TLuaWindowMessage::TypeId())) {
    // The Lua object is the message; the engine's stand-in goes.
    static_cast<TLuaWindowMessage*>(message.get())->PushLuaValue();
    return;
  }
  PushNewLuaMessage(GetState(), std::move(message));
}

void TWindowScript::RunQueuedCommands() {
  lua_State* state = GetState();
  if (state == nullptr) return;
  TLuaStackGuard keep(state);
  // Delivery comes first because it can append to gCommandQueue; those commands then run in this
  // same pass.
  mManager.DeliverQueuedMessages();
  LuaGetGlobal(state, "gCommandQueue");
  if (!lua_istable(state, -1)) return;
  const int queue = lua_gettop(state);
  // A fresh table takes the global's place before any command runs, so the loop walks a queue that
  // new commands no longer reach.
  lua_newtable(state);
  LuaSetGlobal(state, "gCommandQueue");
  const int count = luaL_getn(state, queue);
  for (int index = 1; index <= count; ++index) {
    lua_rawgeti(state, queue, index);
    if (lua_isfunction(state, -1)) {
      RunFunction(0, 0);
    }
    // Drops a non-function entry, or whatever a command left behind, so that each turn starts with
    // the queue table on top.
    lua_settop(state, queue);
  }
}

bool TWindowScript::DeliverMessage(std::unique_ptr<TMessage> message, const TLuaFunction* command) {
  lua_State* state = GetState();
  if (!IsYielded()) {
    if (message) {
      PushMessageValue(std::move(message));
      // Chunk text cannot name a stack value, so the message passes through a temporary global
      // that the chunk clears again.
      LuaSetGlobal(state, "gMessageToQueue");
      DoEngineString("table.insert(gMessageQueue,gMessageToQueue); gMessageToQueue=nil;");
    }
    if (command != nullptr) {
      command->PushValue();
      LuaSetGlobal(state, "gMessageCommand");
      DoEngineString("table.insert(gCommandQueue,gMessageCommand); gMessageCommand=nil;");
    }
    return true;
  }
  if (mWaitState != TScriptWaitState::kWaitingForMessage) {
    // The script is suspended for something other than a message, so resuming it here would hand
    // it values it did not ask for.
    if (command != nullptr) command->Call();
    return false;
  }
  // The waiting script receives the message first and the command second. A command without a
  // message therefore needs a placeholder of type kCommandOnly to keep its place.
  if (!message) message = std::make_unique<TWindowMessage>(kCommandOnly, TString(), nullptr);
  PushMessageValue(std::move(message));
  int count = 1;
  if (command != nullptr) {
    command->PushValue();
    ++count;
  }
  if (Resume(count) != 0) mWaitState = TScriptWaitState::kFailed;
  return true;
}

// Expects the call on top of the stack. The nil slipped beneath it takes the message's place,
// giving the same order of values as DeliverMessage.
bool TWindowScript::DeferCall() {
  lua_State* state = GetState();
  lua_pushnil(state);
  lua_insert(state, -2);
  return Resume(2) == 0;
}

int TWindowScript::HandleGetMessage(lua_State* state) {
  if (lua_gettop(state) == 1) {
    Schedule(LuaToInt(state, 1), true, true, false);
  } else {
    Stop();
  }
  // Must be set before the yield, since DeliverMessage resumes the script with a message only in
  // this state. The value of gYieldResult goes to whoever resumed the coroutine.
  mWaitState = TScriptWaitState::kWaitingForMessage;
  LuaGetGlobal(state, "gYieldResult");
  return lua_yield(state, 1);
}

bool TWindowScript::SetScriptFlag(bool on) {
  const bool previous = mScriptFlag;
  mScriptFlag = on;
  return previous;
}

bool TWindowScript::StartMovie(const TString& name, bool translate, bool allowInput) {
  if (name.IsEmpty()) return false;
  // The held movie stops before the new one is created, so a failed Create leaves no movie at all,
  // while an empty name returns earlier and leaves the held one running.
  StopMovie();
  auto movie = std::make_unique<TFlashHost>(mManager, name);
  if (!movie->Create(false, translate, allowInput)) return false;
  mMovie = std::move(movie);
  return true;
}

bool TWindowScript::IsMoviePlaying() const { return mMovie && mMovie->IsPlaying(); }

void TWindowScript::StopMovie() {
  if (!mMovie) return;
  mMovie->Destroy();
  mMovie.reset();
}

TWindow* TWindowScript::FindInTopModal(const TString& name) const {
  TModalWindow* top = mManager.TopModal();
  return top != nullptr ? top->FindChild(name, -1) : nullptr;
}

TWindow* TWindowScript::FindUpTheStack(const TString& name) const {
  // A pushed modal window is a child of the old top, so following parents walks down the modal
  // stack; the nearest match wins.
  for (TWindow* window = mManager.TopModal(); window != nullptr; window = window->GetParent()) {
    if (TWindow* found = window->FindChild(name, -1)) return found;
  }
  return nullptr;
}

void TWindowScript::GenericCreate(TLuaTable& description) {
  TWindowStyle style(&description);
  const TString typeName = style.GetString("typename", "");
  const TWindowCreator creator = FindWindowType(typeName);
  if (creator == nullptr) return;
  std::unique_ptr<TWindow> created = creator(mManager);
  TWindow* parent = CurrentWindow();
  // The new window is still owned by the local pointer here, so returning deletes it.
  if (!created || parent == nullptr) return;
  TWindow* window = created.get();
  // The window joins its parent before Init, so Init can already see the parent. A refused child
  // is neither initialised nor pushed.
  if (!parent->AddChild(std::move(created), true)) return;
  window->Init(style);
  PushWindow(window);
  lua_State* state = GetState();
  SetGlobalNumber(state, "gDialogWidth", window->GetWidth());
  SetGlobalNumber(state, "gDialogHeight", window->GetHeight());
}

// Works on the last entry of the window stack, so it has to run before PopWindow drops the
// finished window.
void TWindowScript::PostCreate(TLuaTable& description) {
  TWindow* window = CurrentWindow();
  if (window == nullptr) return;
  TWindowStyle style(&description);
  window->InitFit(style);
}

// Failures come back as text instead of an error: an unknown name "ok" gives "ok_is_not_found".
// Only a missing modal window gives an empty string.
TString TWindowScript::GetLabel(const TString& name) {
  if (mManager.TopModal() == nullptr) return TString();
  TWindow* window = FindInTopModal(name);
  if (window == nullptr) return name + "_is_not_found";
  if (IWindowText* text = window->AsText()) return text->GetLabel();
  if (IWindowButton* button = window->AsButton()) return button->GetLabelText();
  return name + "_is_not_a_TText_window_or_TButton";
}

void TWindowScript::SetLabel(const TString& name, const TString& text) {
  TWindow* window = FindInTopModal(name);
  if (window == nullptr) return;
  if (IWindowText* label = window->AsText()) {
    label->SetLabel(text);
  } else if (IWindowButton* button = window->AsButton()) {
    button->SetLabelText(text);
  }
}

void TWindowScript::RegisterHotkey(const TString& label, const TString& buttonName) {
  TModalWindow* top = mManager.TopModal();
  if (label.IsEmpty() || top == nullptr) return;
  top->RegisterHotkey(label, buttonName);
}

void TWindowScript::SetBitmap(const TString& name, const TString& image, uint32_t flags) {
  TWindow* window = FindInTopModal(name);
  if (IWindowImage* target = window != nullptr ? window->AsImage() : nullptr) target->SetImage(image, flags);
}

void TWindowScript::SetPosition(const TString& name, int32_t x, int32_t y) {
  TWindow* window = FindInTopModal(name);
  if (window == nullptr) return;
  // Width and height are local copies for LayoutAxis; they are not written back here, only the
  // position is applied.
  int32_t width = window->GetWidth();
  int32_t height = window->GetHeight();
  window->LayoutAxis(x, width, TLayoutAxis::kHorizontal, false, false, false);
  window->LayoutAxis(y, height, TLayoutAxis::kVertical, false, false, false);
  window->MoveTo(x, y);
}

void TWindowScript::SetCommand(const TString& name, lua_State* state, int functionIndex) {
  TWindow* window = FindInTopModal(name);
  IWindowButton* button = window != nullptr ? window->AsButton() : nullptr;
  if (button == nullptr) return;
  // Works on a copy, so the caller's value stays at its index.
  lua_pushvalue(state, functionIndex);
  button->SetLuaCommand(std::make_unique<TLuaFunction>(state));
}

void TWindowScript::SetWindowName(const TString& name) {
  if (TWindow* window = CurrentWindow()) window->SetName(name);
}

void TWindowScript::FillRect(const TRect& rect, const TColorF& color) {
  TWindowCanvas* canvas = mHost.GetCanvas();
  const TScreen* screen = mManager.GetScreen();
  if (canvas == nullptr || screen == nullptr) return;
  TRect clipped;
  clipped.Intersect(rect, screen->GetRect());
  // Returning before PushViewport keeps pushes and pops paired. On a screen 800 wide, a rectangle
  // from 700 to 900 is filled from 700 to 800.
  if (clipped.IsEmpty()) return;
  canvas->PushViewport(clipped);
  canvas->FillRect(&clipped, color);
  canvas->PopViewport();
}

void TWindowScript::SelectLayer(int layer) {
  TWindow* window = CurrentWindow();
  if (IWindowLayers* layers = window != nullptr ? window->AsLayers() : nullptr) layers->SelectLayer(layer);
}

bool TWindowScript::EnableWindow(const TString& name, bool enabled) {
  TWindow* window = FindUpTheStack(name);
  if (window == nullptr) return false;
  if (enabled) {
    window->SetFlags(window->GetFlags() | kWindowEnabled);
  } else {
    window->SetFlags(window->GetFlags() & ~kWindowEnabled);
    // A button disabled under the mouse is told that the mouse left, so it does not stay in its
    // hover state.
    if (window->AsButton() != nullptr) window->OnMouseLeave();
  }
  mManager.Invalidate();
  return true;
}

bool TWindowScript::GetButtonToggleState(const TString& name) {
  TWindow* window = FindUpTheStack(name);
  IWindowButton* button = window != nullptr ? window->AsButton() : nullptr;
  return button != nullptr && button->GetToggleState();
}

void TWindowScript::SetButtonToggleState(const TString& name, bool state) {
  // Unlike FindUpTheStack this does not stop at the first match: the button found from each level
  // of the parent chain gets the state.
  for (TWindow* window = mManager.TopModal(); window != nullptr; window = window->GetParent()) {
    TWindow* found = window->FindChild(name, -1);
    if (IWindowButton* button = found != nullptr ? found->AsButton() : nullptr) button->SetToggleState(state);
  }
}

void TWindowScript::RealSetFocus(const TString& name) {
  TWindow* current = CurrentWindow();
  mManager.SetFocus(current != nullptr ? current->FindChild(name, -1) : nullptr);
}

TString TWindowScript::PushModal(const TString& name) {
  auto modal = std::make_unique<TModalWindow>(mManager);
  modal->SetName(name);
  // Answers the id string, which DoPopModal accepts as well as the name.
  return mManager.PushModal(std::move(modal))->GetIdString();
}

// Empties the top modal window but keeps it on the stack. Its tasks go first, so none is left when
// the children are deleted.
void TWindowScript::ClearModalChildren() {
  TModalWindow* top = mManager.TopModal();
  if (top == nullptr) return;
  top->ClearTasks();
  top->DeleteChildren();
  top->SetSize(0, 0);
  top->MoveTo(0, 0);
}

int TWindowScript::GetWindowDepth() const {
  int depth = 0;
  // Counts the whole parent chain, the top included: two modal windows pushed above the screen
  // give 3, an empty stack gives 0.
  for (TWindow* window = mManager.TopModal(); window != nullptr; window = window->GetParent()) ++depth;
  return depth;
}

std::unique_ptr<TMessage> TWindowScript::CreateCloseMessage() const {
  TWindow* current = CurrentWindow();
  return std::make_unique<TWindowMessage>(kCloseWindow, current != nullptr ? current->GetIdString() : TString(),
                                          nullptr);
}

void TWindowScript::PostLuaMessage(lua_State* state, int index, bool toParent) {
  // The wrapper pops the value it takes, so a copy is pushed and the caller's stack stays as it
  // was.
  lua_pushvalue(state, index);
  auto message = std::make_unique<TLuaWindowMessage>(state);
  if (toParent) {
    TModalWindow* top = mManager.TopModal();
    // Replaces the target copied from the Lua message. Without a parent it becomes null, and the
    // message is then dispatched from the top modal window, if there is one.
    message->SetTarget(top != nullptr ? top->GetParent() : nullptr);
  }
  mManager.PostMessage(std::move(message));
}

TString TWindowScript::GetString(const TString& label, const TStringArguments& arguments) {
  // Literal text skips the string table, and the arguments are not used: "#Play" gives "Play".
  if (label.CharAt(0) == '#') return label.Substr(1);
  return mHost.GetString(label, arguments);
}

bool TWindowScript::ImageLoaded(const TString& name) {
  TWindow* window = FindInTopModal(name);
  IWindowImage* image = window != nullptr ? window->AsImage() : nullptr;
  return image != nullptr && image->HasTexture();
}

void TWindowScript::DestroyWindow(const TString& name) {
  TWindow* current = CurrentWindow();
  TWindow* window = current != nullptr ? current->FindChild(name, -1) : nullptr;
  if (window == nullptr || window->GetParent() == nullptr) return;
  std::unique_ptr<TWindow> removed = window->GetParent()->RemoveChild(window);
  // The manager owns the window from here and deletes it later, so code still running in it does
  // not lose its object.
  mManager.DeferDelete(std::move(removed));
}

void TWindowScript::DoFitToChildren() {
  if (TWindow* window = CurrentWindow()) window->FitToChildren();
}
