#include "game/hidden_object/hog_object.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/log/content_error.h"
#include "core/platform/script/script_code.h"
#include "framework/core/binding/lua_package.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/script.h"
#include "framework/core/services/asset_manager.h"
#include "framework/scene/description/scene_description.h"
#include "framework/scene/nodes/scene_declarer.h"
#include "game/hidden_object/hog_game.h"
#include "game/hidden_object/lua_value_glue.h"
#include "lua/lua.h"

namespace {

constexpr const char* kStateKey = "object_type";

// Whether `key` looks like `wanted` misspelt: the same but for case and
// separators, or at most two letters added, left out, changed or swapped.
bool LooksMisspelt(std::string_view key, std::string_view wanted) {
  if (key == wanted) return false;
  const auto folded = [](std::string_view text) {
    std::string out;
    for (const char c : text)
      if (c != '_' && c != '-' && c != ' ')
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  if (folded(key) == folded(wanted)) return true;
  // The optimal string alignment distance, for keys near the wanted length.
  constexpr size_t kMostEdits = 2;
  if (key.size() + kMostEdits < wanted.size() || key.size() > wanted.size() + kMostEdits)
    return false;
  std::string a(key.size(), ' ');
  std::transform(key.begin(), key.end(), a.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  const std::string_view b = wanted;
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()] <= kMostEdits;
}

// A key of the description's own that looks like a misspelt state key;
// empty when none does.
TString MisspeltStateKey(const VLuaTable& table) {
  lua_State* L = table.GetState();
  if (L == nullptr || !table.IsTable() || !table.Push(L)) return TString();
  TString found;
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    lua_pop(L, 1);
    if (lua_type(L, -1) != LUA_TSTRING) continue;
    const std::string_view key(lua_tostring(L, -1), lua_strlen(L, -1));
    if (LooksMisspelt(key, kStateKey)) {
      found = TString(key.data(), static_cast<int>(key.size()));
      lua_pop(L, 1);
      break;
    }
  }
  lua_pop(L, 1);
  return found;
}

// A hidden object whose state key is misspelt stays an ordinary object,
// none to find, and the level may have nothing to find: its declaration is
// named, once, as a warning at the place it was written.
void SayMisspeltStateKey(const VLuaTable& table, const TString& key) {
  TString place;
  if (const auto* declarer =
          dynamic_cast<const ISceneDeclarer*>(ILuaPackage::FindPackage(table.GetState(), "scene")))
    place = declarer->DeclarationPlace();
  ContentError warning = ParseLuaError(
      place + TString::Format("the HOGObject \"%s\" has the key \"%s\", which no hidden object "
                              "reads (\"%s\" is meant?): it stays an ordinary object, none to "
                              "find",
                              table.GetString("name", TString()).CStr(), key.CStr(), kStateKey));
  warning.severity = ContentSeverity::kWarning;
  ReportContentError(warning);
}

}  // namespace

VHOGObject::VHOGObject() {
  SetHitTest(true, true);
  SetHitTestAlpha(kAnyPixelHitAlpha);
}

VSceneNode* VHOGObject::Create() { return new VHOGObject(); }

std::shared_ptr<VHOGObject> VHOGObject::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VHOGObject>(node);
}

std::shared_ptr<VHOGObject> VHOGObject::CreateShared() {
  return std::static_pointer_cast<VHOGObject>(CreateFromFactory(&VHOGObject::Create));
}

uint8_t VHOGObject::HitAlphaFor(HOGObjectState state) {
  return state == HOGObjectState::kNormal || state == HOGObjectState::kDistractor
             ? kOpaqueHitAlpha
             : kAnyPixelHitAlpha;
}

void VHOGObject::SetObjectState(HOGObjectState state) {
  mState = state;
  SetHitTestAlpha(HitAlphaFor(state));
}

void VHOGObject::ReadDescription(const VLuaTable& table) {
  if (!table.HasField(kStateKey))
    if (const TString key = MisspeltStateKey(table); !key.IsEmpty())
      SayMisspeltStateKey(table, key);
  SetObjectState(
      static_cast<HOGObjectState>(LuaTableGetInt(table, kStateKey, HOGStateBits(mState))));
  mGroup = table.GetString("group", TString());
  mDifficulty = LuaTableGetInt(table, "rating", mDifficulty);
  Base::ReadDescription(table);
}

void VHOGObject::OnAddedToScene(const VLuaTable& table) {
  Base::OnAddedToScene(table);
  // The state read in the first stage decides; a script may change it later
  // without loading the effects.
  const bool findable = IsFindable();
  if (VHOGGame* game = VHOGGame::Current()) {
    if (ObjectPtr self = SharedFromNode(*this)) game->AddObject(self);
  }
  if (findable) LoadEffectScript();
}

void VHOGObject::LoadEffectScript() {
  const std::shared_ptr<VSceneContext> context = GetSceneContext();
  if (!context || !context->assets) return;
  int status = 0;
  const std::shared_ptr<TScriptCode> code = TScriptCode::FromAsset(
      context->assets->LoadScript(TString(kEffectScript), TString(), &status));
  if (!code) {
    // A file that does not compile was named as it was compiled: the object
    // has no effect functions, and a thread asked of it fails as for a
    // function the file lacks, without saying the fault again.
    if (status == LUA_ERRSYNTAX && GetScript()) NoteScriptDidNotCompile();
    return;
  }
  // A run that fails (an error at the file's top level) is named once for
  // its place, however many objects run the file.
  TString error;
  if (const std::shared_ptr<VScript> script = GetScript())
    if (!script->RunBuffer(code->GetChunk(), code->GetSize(), &error))
      ReportLuaError(error, TString(kEffectScript));
}

void VHOGObject::WriteDescription(VSceneDescription& out) const {
  Base::WriteDescription(out);
  if (mState != HOGObjectState::kNormal) out.SetNumber("object_type", HOGStateBits(mState));
  if (mDifficulty != 0) out.SetNumber("rating", mDifficulty);
  if (!mGroup.IsEmpty()) out.SetString("group", mGroup.CStr());
}

void VHOGObject::OnMouseClick(uint32_t buttons) {
  (void)buttons;
  VHOGGame* game = VHOGGame::Current();
  if (!game) return;
  // The game may drop the last other owner (a list) while it handles the
  // click: the node is held for the call.
  if (ObjectPtr self = SharedFromNode(*this)) game->OnObjectClicked(self);
}

std::shared_ptr<VHOGObject> VHOGObject::CreateCopy(const NodePtr& parent) const {
  if (!parent) return {};
  const std::shared_ptr<VHOGObject> copy = CreateShared();
  copy->mActive = mActive;
  copy->mGroup = mGroup;
  copy->mDifficulty = mDifficulty;
  // The state alone: the copy keeps the hit-test alpha it was made with.
  copy->mState = mState;
  copy->SetTexture(GetTexture());
  copy->SetFrame(GetCurrentFrame());
  copy->DrawSpec().Assign(DrawSpec());
  parent->AddChild(copy);
  if (copy->GetParent() != parent) return {};
  return copy;
}
