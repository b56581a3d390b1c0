// The Lua side of the core object: the "hadex" methods and the timers.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_wrapper.h"
#include "framework/core/services/hadex.h"
#include "lua/lauxlib.h"

namespace {

// "SetDisplay" reads its own arguments: width and height must be numbers.
int SetDisplay(lua_State* L, IFrameworkPlatform& platform) {
  // lua_isnumber also accepts strings that convert, so "800" passes. The check precedes any change
  // to the display, and luaL_error does not return.
  if (!lua_isnumber(L, 1) || !lua_isnumber(L, 2))
    return luaL_error(L, "bad arguments to 'SetDisplay', expected 'width', 'height' [,'fullscreen'] [,'offsetX'] [,'offsetY']");
  const int32_t width = lua_binding::ReadInt(L, 1);
  const int32_t height = lua_binding::ReadInt(L, 2);
  // Only a real boolean true asks for full screen. lua_toboolean alone would take the number 1, or
  // even 0, as true; here SetDisplay(800, 600, 1) gives a window.
  const bool fullScreen = lua_isboolean(L, 3) && lua_toboolean(L, 3);
  // Read before the change, or the script would get the new mode back instead of the one it may
  // want to restore.
  const IFrameworkPlatform::DisplayMode previous = platform.GetDisplayMode();
  platform.SetDisplay(width, height, fullScreen);
  lua_pushnumber(L, previous.width);
  lua_pushnumber(L, previous.height);
  lua_pushboolean(L, previous.fullScreen);
  // Three results: the previous width, height and full screen flag, in the order that SetDisplay
  // takes them.
  return 3;
}

// For the script reference: the game's input, which callback tables get
// before the scenes, and the methods.
constexpr VLuaDoc kHadexInputDoc = {
    "RegisterCallbackTable", "(callbacks: table) -> nothing",
    "Adds a table whose functions get the game's input as it comes: "
    "onkeydown(key, shift, ctrl, alt) (key: a code of platform.KEYS or the key's own; the "
    "modifiers booleans), onkeyup(key), "
    "onchar(code) (the character typed), onmousedown(x, y), onmouseup(x, y), onmousemove(x, y), "
    "onmouseleave(); a function that answers false unregisters its table. Tables are called in "
    "the order they were first registered. A key held down gives onkeydown again at the "
    "desktop's repeat rate, with no onkeyup between: a key down again before its key up is a "
    "repeat (a key let go while Alt is held gives no onkeyup; a desktop repeats only the key "
    "pressed last). The tables get the keys typed into a text box too: a hot key leaves them "
    "alone while a text box has the keyboard (local focus = scene.GetFocusNode(); a text box has "
    "InsertText: if focus and focus.InsertText then return end)."};

constexpr VLuaDoc kHadexDocs[] = {
    {"SetConfig", "(key: string, value: string) -> nothing",
     "Stores a text in the framework's own settings (apart from the engine's: "
     "platform.SetConfig)."},
    {"GetConfig", "(key: string) -> string",
     "The framework setting's text; \"\" when it was never set."},
    {"IsEnabled", "(key: string) -> boolean",
     "Whether the framework setting reads as an integer above 0 (\"1\", \"2x\"); false for \"\", "
     "\"0\", a negative number or other text."},
    {"SetCursor", "(image: string, hotSpot: point, remember: boolean) -> nothing",
     "Shows the image as the mouse cursor with its hot spot; remember keeps it as the game's "
     "cursor "
     "that text boxes give back; an image that cannot load changes nothing."},
    {"SetPauseScript", "(scene: string) -> nothing",
     "Names the file the pause package opens with DoModal when the game pauses (the game names "
     "\"scripts/pause.lua\" as it starts; \"\" is ignored)."},
    {"ToggleHadexHUD", "() -> nothing", "Does nothing."},
    {"KillAllTimers", "() -> nothing", "Ends every timer of StartTimer."},
    {"FakeMouseMove", "() -> nothing",
     "Replays a mouse move at the pointer's last position on the next tick, so what lies under a "
     "still pointer learns it."},
    {"GetMousePosition", "() -> point", "The pointer's last position, in the game's coordinates."},
    {"StartTimer", "(interval: integer, callback: function) -> id: integer",
     "Calls callback(id, msSinceLast, msSinceStart, count) every interval ms for as long as it "
     "answers true (anything else ends the timer); a callback that raises an error ends its "
     "timer too, and the error is named with the ending: \"scripts/x.lua:5: <error> (timer 3 "
     "of hadex.StartTimer ended)\". Refuses a non-number interval or a missing function."},
    {"EndTimer", "(id: integer) -> nothing",
     "Ends the timer of that id; an id of no running timer does nothing."},
    {"GetTimer", "(id: integer) -> timer or nothing",
     "The running timer of that id as an object (Pause, SetDelay), or nothing."},
    {"SetDisplay",
     "(width: integer, height: integer, [fullScreen: boolean]) -> width: integer, height: integer, "
     "fullScreen: boolean",
     "Sets the display's size and mode (full screen only for true) and answers the mode before; "
     "refuses a width or height that is not a number. state.SCREEN_WIDTH and SCREEN_HEIGHT stay "
     "800 and 600."},
};

constexpr VLuaDoc kTimerDocs[] = {
    {"Pause", "() -> nothing", "Stops the timer's calls until SetDelay times it again."},
    {"SetDelay",
     "(delay: integer, repeating: boolean, fromNow: boolean, catchUp: boolean) -> nothing",
     "Times the next call one delay after the last (after now with fromNow or after Pause); "
     "repeating keeps that interval after it."},
};

}  // namespace

// The base class adds its callback registration first, with the input text passed in as its
// documentation, and the object's own methods follow on the same table.
void Hadex::RegisterLuaMethods(VLuaMethodTable& methods) {
  ILuaEventDispatcher::RegisterLuaMethods(methods, &kHadexInputDoc);
  const auto docs = methods.Document(kHadexDocs);
  // These three are bound without an object, as they work on settings and not on this instance;
  // the ones after them need `this`.
  methods.Bind("SetConfig", &Hadex::SetConfig);
  methods.Bind("GetConfig", &Hadex::GetConfig);
  methods.Bind("IsEnabled", &Hadex::IsEnabled);
  methods.Bind("SetCursor", this, &Hadex::SetCursor);
  methods.Bind("SetPauseScript", this, &Hadex::SetPauseScript);
  methods.Bind("ToggleHadexHUD", this, &Hadex::ToggleHadexHUD);
  methods.Bind("KillAllTimers", this, &Hadex::KillAllTimers);
  methods.Bind("FakeMouseMove", this, &Hadex::FakeMouseMove);
  methods.Bind("GetMousePosition", this, &Hadex::GetMousePosition);
  // Raw methods get the Lua state itself. They check argument types with their own messages, take
  // a function as an argument, or answer a varying number of results. The lambdas hold `this`, so
  // the object must outlive calls to them.
  methods.AddRaw("StartTimer", [this](lua_State* L) { return StartTimer(L); });
  methods.AddRaw("EndTimer", [this](lua_State* L) { return EndTimer(L); });
  methods.AddRaw("GetTimer", [this](lua_State* L) { return GetTimer(L); });
  // The leading :: selects the free function at the top, which needs the platform handed to it.
  methods.AddRaw("SetDisplay", [this](lua_State* L) { return ::SetDisplay(L, mPlatform); });
}

// Makes a timer task, hands it to the platform's task list and answers its id. The list owns the
// task; mTimers keeps a plain pointer under the id, for EndTimer and GetTimer to look up.
int Hadex::StartTimer(lua_State* L) {
  if (!lua_isnumber(L, 1) || !lua_isfunction(L, 2))
    return luaL_error(L, "Invalid parameters to 'StartTimer'. Expected 'number, function'.");
  // FromStack is given no index, so a copy of the callback is put on top of the stack for it,
  // whatever further arguments the script passed.
  lua_pushvalue(L, 2);
  HadexTimer* timer = mPlatform.GetTaskList().Add(std::make_unique<HadexTimer>(*this, VLuaFunction::FromStack(L)));
  mTimers[timer->GetId()] = timer;
  // The flags are in SetDelay's order: repeating, counted from now, without catching up.
  // StartTimer(500, f) is thus first due 500 ms from now and then at that interval.
  timer->Schedule(lua_binding::ReadInt(L, 1), true, true, false);
  lua_pushnumber(L, timer->GetId());
  return 1;
}

// Ends a timer by id. An argument that is not a number is an error, but an id without a timer is
// passed over, so a script may end a timer that has already finished.
int Hadex::EndTimer(lua_State* L) {
  if (!lua_isnumber(L, 1))
    return luaL_error(L, "Invalid parameter to 'EndTimer'. Expected 'number'.");
  // The cast matches the map's key type; an id of -1 becomes 4294967295 and is simply looked up
  // like any other.
  const auto it = mTimers.find(static_cast<uint32_t>(lua_binding::ReadInt(L, 1)));
  if (it == mTimers.end()) return 0;
  // The pointer is copied out first because erasing the entry invalidates `it`. With the entry
  // gone before the timer is disposed of, no lookup can reach a timer that is going away.
  HadexTimer* timer = it->second;
  mTimers.erase(it);
  DisposeTimer(timer);
  return 0;
}

int Hadex::GetTimer(lua_State* L) {
  if (!lua_isnumber(L, 1))
    return luaL_error(L, "Invalid parameter to 'GetTimer'. Expected 'number'.");
  HadexTimer* timer = FindTimer(static_cast<uint32_t>(lua_binding::ReadInt(L, 1)));
  // No result at all, which a script's assignment receives as nil.
  if (!timer) return 0;
  // PushSelf's return value is passed on as the number of results.
  return timer->PushSelf(L);
}

// Methods of the timer object that GetTimer hands to scripts. Both lambdas act directly on this
// timer.
void Hadex::HadexTimer::RegisterLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kTimerDocs);
  methods.AddRaw("Pause", [this](lua_State*) {
    // The qualified name calls the base task's Stop itself, without virtual dispatch.
    TAnimTask::Stop();
    return 0;
  });
  methods.AddRaw("SetDelay", [this](lua_State* L) {
    // Missing flags read as false, so SetDelay(200) becomes Schedule(200, false, false, false):
    // one call, not repeating. Unlike in SetDisplay, anything but nil and false counts as true
    // here, the number 0 included.
    Schedule(lua_binding::ReadInt(L, 1), lua_toboolean(L, 2) != 0, lua_toboolean(L, 3) != 0,
             lua_toboolean(L, 4) != 0);
    return 0;
  });
}
