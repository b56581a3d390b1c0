/*
 * Holds the application's saved state: named value blocks for the current player, display, sound
 * and language, kept in a preferences store that also lists the players. Create builds the object,
 * publishes it to Lua and loads the blocks; the first set-up then passes their values on to the
 * platform. Changing the player saves the new index, makes and loads the blocks again and tells
 * the monitors. Setting a block does not by itself touch the platform, so methods that change
 * sound or language apply the values afterwards.
 */
#include "framework/core/values/app_state.h"

#include <cerrno>
#include <utility>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_store.h"

// The application blocks, in the order they are made and loaded: the current
// user must load before the per-user blocks, which resolve it.
// X(key, maker, default, global)
#define APP_STATE_BLOCKS(X)                                   \
  X("app_curuser", MakeIntBlock, -1, true)                    \
  X("app_gamemode", MakeIntBlock, 0, true)                    \
  X("app_username", MakeStringBlock, TString(), false)        \
  X("app_fullscreen", MakeBoolBlock, true, false)             \
  X("app_soundoff", MakeBoolBlock, false, false)              \
  X("app_soundlevel", MakeIntBlock, kDefaultSoundLevel, false) \
  X("app_musiclevel", MakeIntBlock, kDefaultSoundLevel, false) \
  X("app_language", MakeStringBlock, DefaultLanguage(), true)

namespace {

// In thousandths, so 750 is a volume of 0.75. The block list above can name it before this point
// because the macro is expanded only in MakeAndLoadBlocks.
constexpr int32_t kDefaultSoundLevel = 750;
constexpr int32_t kEffectsGroup = 1000;
constexpr int32_t kMusicGroup = 1001;

// Called anew whenever the blocks are made, so the default follows the "locale" setting of that
// moment.
TString DefaultLanguage() { return TSettingsStore::Global().GetConfig("locale", "en"); }

}  // namespace

// A monitor signs itself up as it is made and off as it is destroyed. It keeps only a weak
// reference, so it does not hold the state alive.
IStateMonitor::IStateMonitor(const std::shared_ptr<RState>& state) : mState(state) {
  if (state) state->AddMonitor(this);
}

IStateMonitor::~IStateMonitor() {
  // If the state went first, the lock gives nothing and there is no list left to leave.
  if (const std::shared_ptr<RState> state = mState.lock()) state->RemoveMonitor(this);
}

RState::RState(PrivateTag, IFrameworkPlatform* platform, IMainSceneManager* scenes,
               lua_State* mainState)
    : ILuaPackage(mainState, "state"), mPlatform(platform), mScenes(scenes), mMainState(mainState) {
  // The constructor only reads the preferences. The blocks must wait for Create, since AddBlock
  // hands out weak_from_this(), which is empty until a shared_ptr owns the object.
  mPrefs = std::make_unique<TPrefs>(true);
  LeaveOutAPlayerWhoseNameTheDamageTook();
}

void RState::LeaveOutAPlayerWhoseNameTheDamageTook() {
  // A player's name is the last of its keys in the file: a file cut short
  // or damaged anywhere among them keeps the player without it.
  const int left = mPrefs->RemoveLastUserReadWithout("app_username");
  // A negative index means that no player had to be left out.
  if (left < 0) return;
  const int32_t kept = GetNumUsers();
  LogError("The saved preferences and progress \"%s\" break off among the keys of the player at "
           "index %d, before its name: the damage took 1 player, which is left out; the game keeps "
           "the %d player%s before it, and the file, kept aside at the next save, holds the rest",
           mPrefs->DisplayName().CStr(), left, kept, kept == 1 ? "" : "s");
}

// The way to make a state: own it by a shared_ptr, publish it to Lua, then restore the blocks, in
// that order. `setUpDone` belongs to the caller; while it is false, display, sound and language
// are set up and it becomes true.
std::shared_ptr<RState> RState::Create(IFrameworkPlatform* platform, IMainSceneManager* scenes,
                                       lua_State* mainState, bool& setUpDone) {
  auto state = std::make_shared<RState>(PrivateTag{}, platform, scenes, mainState);
  state->Register(mainState, TString());
  state->Restore(setUpDone);
  return state;
}

RState::~RState() {
  // The store writes its file as it goes.
  mPrefs.reset();
  // The preferences are already gone here; the null checks on mPrefs in the user methods cover
  // such calls.
  mBlocks.clear();
  Unregister(mMainState, TString());
  mMonitors.clear();
}

// Loads the values and corrects the current player before anything is applied, so that the
// display, sound and language come from the right player's blocks.
void RState::Restore(bool& setUpDone) {
  MakeAndLoadBlocks();
  KeepCurrentUserAmongTheUsers();
  if (!setUpDone) {
    setUpDone = true;
    ApplyDisplayMode();
    InitializeSound();
    InitializeLanguage();
  }
}

void RState::MakeAndLoadBlocks() {
  // The old blocks are dropped, not reused: a pointer obtained earlier through FindBlock no longer
  // belongs to the state after a restore.
  mBlocks.clear();
#define APP_STATE_ADD_BLOCK(key, maker, defaultValue, global) \
  AddBlock(maker(key, defaultValue, global));
  APP_STATE_BLOCKS(APP_STATE_ADD_BLOCK)
#undef APP_STATE_ADD_BLOCK
  LoadAll();
}

// Repairs a saved index that names no player. With 2 players and a saved 3, player 0 becomes
// current; with no players it is -1, which is valid and means none.
void RState::KeepCurrentUserAmongTheUsers() {
  const int32_t current = GetCurrentUser();
  const int32_t count = GetNumUsers();
  if (current == -1 || (current >= 0 && current < count)) return;
  const int32_t first = count > 0 ? 0 : -1;
  const TString now =
      first == 0 ? TString::Format("the first player, \"%s\", is current", GetUserName(0).CStr())
                 : TString("no player is current");
  LogError("The saved preferences and progress name the player at index %d as the current one, "
           "but hold %d player%s: %s",
           current, count, count == 1 ? "" : "s", now.CStr());
  // Kept, so that the file says so too. The per-user blocks took the player
  // that was current as they loaded: they are made again for this one.
  SetInt("app_curuser", first, true);
  MakeAndLoadBlocks();
}

// Blocks.

void RState::AddBlock(const std::shared_ptr<RBlock>& block) {
  if (!block) return;
  mBlocks.push_back(block);
  // The block gets a weak reference, so state and blocks do not keep each other alive.
  block->SetState(weak_from_this());
}

void RState::RemoveBlock(const std::shared_ptr<RBlock>& block) { std::erase(mBlocks, block); }

// Searches in the order of adding, so of two blocks with one name the earlier is found.
std::shared_ptr<RBlock> RState::FindBlock(const TString& name) const {
  if (name.IsEmpty()) return {};
  for (const auto& block : mBlocks) {
    if (block->GetName() == name) return block;
  }
  return {};
}

std::shared_ptr<RIntBlock> RState::GetIntBlock(const TString& name) const { return BlockCast<RIntBlock>(FindBlock(name)); }
std::shared_ptr<RBoolBlock> RState::GetBoolBlock(const TString& name) const { return BlockCast<RBoolBlock>(FindBlock(name)); }
std::shared_ptr<RStringBlock> RState::GetStringBlock(const TString& name) const {
  return BlockCast<RStringBlock>(FindBlock(name));
}

// The default is returned only when there is no such block; an existing block answers with its own
// value.
int32_t RState::GetInt(const TString& name, int32_t defaultValue) const {
  const auto block = GetIntBlock(name);
  return block ? block->GetValue() : defaultValue;
}
bool RState::GetBool(const TString& name, bool defaultValue) const {
  const auto block = GetBoolBlock(name);
  return block ? block->GetValue() : defaultValue;
}
TString RState::GetString(const TString& name, const TString& defaultValue) const {
  const auto block = GetStringBlock(name);
  return block ? block->GetValue() : defaultValue;
}

namespace {

// Returns whether the block exists, not whether a save succeeded. It never makes a block, so
// setting an unknown name changes nothing.
template <typename Block, typename T>
bool SetBlockValue(const std::shared_ptr<Block>& block, const T& value, bool save) {
  if (!block) return false;
  block->SetValue(value);
  if (save) block->Save();
  return true;
}

}  // namespace

bool RState::SetInt(const TString& name, int32_t value, bool save) { return SetBlockValue(GetIntBlock(name), value, save); }
bool RState::SetBool(const TString& name, bool value, bool save) { return SetBlockValue(GetBoolBlock(name), value, save); }
bool RState::SetString(const TString& name, const TString& value, bool save) {
  return SetBlockValue(GetStringBlock(name), value, save);
}

void RState::ResetAll(bool save) {
  for (const auto& block : mBlocks) block->Reset();
  if (save) SaveAll();
}

void RState::SaveAll() {
  const auto blocks = mBlocks;  // a save never changes the list, but stay safe
  for (const auto& block : blocks) block->Save();
}

void RState::LoadAll() {
  // Resets before loading, so a block whose load sets nothing has its default and not a value left
  // over from before.
  ResetAll(false);
  const auto blocks = mBlocks;
  // Goes in list order, which loads app_curuser ahead of the blocks kept per player.
  for (const auto& block : blocks) block->Load();
}

// Users.

template <typename Notify>
void RState::TellMonitors(Notify notify) {
  // Monitors may sign on or off, or be destroyed, while being told. The copy keeps the loop valid,
  // and the check against the live set skips those that have left meanwhile. One that joins during
  // the round is not told this time. The order is that of a set of pointers, so nothing may depend
  // on it.
  const std::set<IStateMonitor*> monitors = mMonitors;
  for (IStateMonitor* monitor : monitors) {
    if (mMonitors.count(monitor)) notify(*monitor);
  }
}

int32_t RState::GetNumUsers() const { return mPrefs ? mPrefs->GetUserCount() : 0; }

TString RState::GetUserName(int32_t index) const {
  return mPrefs ? mPrefs->GetPref("app_username", TString(), index) : TString();
}

// Renames a player or, at the index just past the last, adds one. With 3 players, index 3 adds and
// 4 is refused. Refusals are only logged, so a caller that needs to know must compare GetNumUsers
// before and after, as CreateNewUser does.
void RState::SetUserName(const TString& name, int32_t index) {
  if (!mPrefs) return;
  // A name for a player past the one just after the last would make the
  // players in between, without names.
  if (index > GetNumUsers() || index < -1) {
    // exchange returns the old flag and sets it, so its negation is true for the first refusal
    // only.
    LogErrorFirstTime(
        !std::exchange(mSaidNoSuchUser, true),
        TString::Format("The name \"%.64s\" is not kept: there is no player at index %d "
                        "(%d players; the index just past the last adds one)",
                        name.CStr(), index, GetNumUsers()));
    return;
  }
  // The preferences keep a bounded number of players: one past them is
  // not made.
  if (index >= TPrefs::kMaxSlot) {
    LogErrorFirstTime(!std::exchange(mSaidTooManyUsers, true),
                      TString::Format("The player \"%.64s\" is not made: the preferences keep at "
                                      "most %d players",
                                      name.CStr(), TPrefs::kMaxSlot));
    return;
  }
  mPrefs->SetPref("app_username", name, index, true);
}

bool RState::IsNameInUse(const TString& name) const {
  const int32_t count = GetNumUsers();
  for (int32_t index = 0; index < count; ++index) {
    if (GetUserName(index) == name) return true;
  }
  return false;
}

int32_t RState::GetCurrentUser() const { return GetInt("app_curuser", -1); }

TString RState::GetCurrentUserName() const { return GetUserName(GetCurrentUser()); }

// Makes another player current, or none with -1; an index outside that range is ignored and nobody
// is told.
void RState::SetCurrentUser(int32_t index) {
  if (index >= GetNumUsers() || index < -1) return;
  // Must be read before the index changes, since the name is looked up through the current index.
  const TString previous = GetCurrentUserName();
  SetInt("app_curuser", index, true);
  // The per-player blocks still hold the previous player's values until this makes and loads them
  // again. It passes the member flag: while that is false, the set-up steps run here as well.
  Restore(mSetUpDone);
  const TString current = GetCurrentUserName();
  TellMonitors([&](IStateMonitor& monitor) { monitor.OnCurrentUserChanged(current, previous); });
}

void RState::SetCurrentUserName(const TString& name) {
  // Taken before the rename overwrites it, so that monitors get both names.
  const TString previous = GetCurrentUserName();
  SetUserName(name, GetCurrentUser());
  TellMonitors([&](IStateMonitor& monitor) { monitor.OnUserRenamed(name, previous); });
}

// Adds a player who starts with the sound settings in use. They are read first because
// SetCurrentUser reloads the blocks, after which the old values are gone. Monitors hear of the
// change of player before they hear of the creation.
void RState::CreateNewUser(const TString& name) {
  const int32_t soundLevel = GetInt("app_soundlevel", kDefaultSoundLevel);
  const int32_t musicLevel = GetInt("app_musiclevel", kDefaultSoundLevel);
  const bool soundOff = GetBool("app_soundoff", false);
  const int32_t index = GetNumUsers();
  SetUserName(name, index);
  // A player that could not be made (said where it was refused) is
  // neither current nor told of as made.
  if (GetNumUsers() <= index) return;
  SetCurrentUser(index);
  // Written and saved once the new player is current, so they go to that player's blocks.
  // InitializeSound then passes them to the platform, which setting a block does not do.
  SetInt("app_soundlevel", soundLevel, true);
  SetInt("app_musiclevel", musicLevel, true);
  SetBool("app_soundoff", soundOff, true);
  InitializeSound();
  // Records the mode the display is really in for the new player, in place of the loaded value.
  UpdateFullScreen();
  TellMonitors([&](IStateMonitor& monitor) { monitor.OnUserCreated(name); });
}

void RState::DeleteUser(int32_t index) {
  // The monitors need the name, which cannot be looked up once the player is removed.
  const TString name = GetUserName(index);
  if (mPrefs) mPrefs->RemoveUser(index);
  // The user before the deleted one, or the last one left (none: -1).
  int64_t next = static_cast<int64_t>(index) - 1;
  // With players 0, 1 and 2, deleting 1 makes 0 current; deleting 0 gives -1 and so picks the last
  // one left, now index 1. Deleting the only player leaves -1. The 64-bit type keeps the
  // subtraction from overflowing at the smallest index.
  if (next < 0) next = GetNumUsers() - 1;
  // An index well past the end gives a `next` that names no player, and the current one then
  // stays.
  if (next < GetNumUsers()) SetCurrentUser(static_cast<int32_t>(next));
  InitializeSound();
  TellMonitors([&](IStateMonitor& monitor) { monitor.OnUserDeleted(name); });
}

// Display, sound and language.

void RState::ApplyDisplayMode() {
  if (mPlatform) mPlatform->SetDisplay(kScreenWidth, kScreenHeight, GetBool("app_fullscreen", true));
}

bool RState::IsFullScreen() const { return mPlatform && mPlatform->IsFullScreen(); }

// Copies the platform's real mode into the saved setting, the reverse of ApplyDisplayMode.
void RState::UpdateFullScreen() {
  if (GetBoolBlock("app_fullscreen")) SetBool("app_fullscreen", IsFullScreen(), true);
}

bool RState::ToggleFullScreen() {
  // The setting is updated only after the platform has accepted the switch, so a refused one
  // leaves it as it was.
  if (!mPlatform || !mPlatform->SetFullScreen(!mPlatform->IsFullScreen())) return false;
  UpdateFullScreen();
  return true;
}

// Passes the saved levels to the platform; call it after changing the sound blocks. If the
// platform or one of the three blocks is missing, nothing is applied, not even in part.
void RState::InitializeSound() {
  const auto sound = GetIntBlock("app_soundlevel");
  const auto music = GetIntBlock("app_musiclevel");
  const auto off = GetBoolBlock("app_soundoff");
  if (!mPlatform || !sound || !music || !off) return;
  // Levels are kept in thousandths: 750 becomes 0.75. No range is enforced here.
  const float soundLevel = static_cast<float>(sound->GetValue() / 1000.0);
  mPlatform->SetSoundGroupVolume(kEffectsGroup, soundLevel);
  mPlatform->SetSoundGroupVolume(0, soundLevel);
  mPlatform->SetSoundGroupVolume(kMusicGroup, static_cast<float>(music->GetValue() / 1000.0));
  // Sound off works through the master volume alone, so the group levels remain and return when it
  // is switched on again.
  mPlatform->SetMasterVolume(off->GetValue() ? 0.0f : 1.0f);
}

// Chooses the string table by falling back: for "fr" it tries strings/fr/strings.xml, then
// strings/en/strings.xml, then strings.xml. The English step is left out when the code is already
// "en", and the last name is passed on without a check.
void RState::InitializeLanguage() {
  const auto language = GetStringBlock("app_language");
  if (!mPlatform || !language) return;
  const TString code = language->GetValue();
  TString path = TString::Format("strings/%s/strings.xml", code.CStr());
  // A named pipe or a device is never read (it could hold the game for
  // ever): a language's table that is one is passed over as a missing one
  // is.
  const auto readable = [](const TString& name) {
    return FileExists(name) && SpecialFileKindOf(name) == nullptr;
  };
  if (!readable(path)) {
    const TString chosen = path;
    path = !(code == "en") && readable("strings/en/strings.xml") ? TString("strings/en/strings.xml")
                                                                 : TString("strings.xml");
    // A language's table that is a folder, a pipe or a device is no table
    // its author meant; one that is missing is the usual way to fall back.
    const char* kind = SpecialFileKindOf(chosen);
    // A folder is recognised by the error code of the failed lookup. `kind` stays null for a table
    // that is merely missing, which is then not reported.
    if (kind == nullptr && WhyNotFound(chosen) == EISDIR) kind = "a folder";
    if (kind != nullptr)
      ReportContentError(chosen, 0, 0,
                         TString::Format("the string table is %s, not a file, and is not "
                                         "read: the texts come from \"%s\"",
                                         kind, path.CStr()));
  }
  mPlatform->LoadStrings(path);
}

TString RState::GetLanguage() const { return GetString("app_language", "en"); }

// Saves the code and loads its texts first; only then are labels reset, so that they can pick up
// the new language. The code is not checked here, as InitializeLanguage falls back when it has no
// table.
void RState::SetLanguage(const TString& code, bool resetLabels) {
  SetString("app_language", code, true);
  InitializeLanguage();
  if (resetLabels && mScenes) mScenes->ResetLabels();
}

// Finds languages by the asset names under "strings", adding a code for each name that matches.
std::vector<TString> RState::GetAvailableLanguages() {
  // "strings/xx/strings.xml": the two letters at 8 and 9, "/" at 10.
  constexpr unsigned kMinLength = 22;
  std::vector<TString> codes;
  TString name;
  while (FindNextAssetFile("strings", name, true)) {
    const unsigned length = name.Length();
    // 22 is the length of the pattern itself: 8 for "strings/", 2 letters, a slash and 11 for the
    // file name. Testing it first keeps the accesses below within the name. "strings/strings.xml"
    // has 19 and drops out; "strings/eng/strings.xml" is long enough but has "g" at 10.
    if (length < kMinLength || name.CharAt(10) != '/') continue;
    if (!(name.Substr(length - 11) == "strings.xml")) continue;
    codes.push_back(name.Substr(8, 2));
  }
  return codes;
}

// When the display is restored its mode may differ from the saved one, so the setting is brought
// up to date. Returning false lets other receivers have the event too.
bool RState::OnMessage(const TPlatformEvent& event) {
  if (event.type == PlatformEventType::kDisplayRestored) UpdateFullScreen();
  return false;
}
