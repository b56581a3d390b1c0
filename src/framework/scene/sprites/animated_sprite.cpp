/*
 * Shows one frame of a shared animation and lets a Lua script choose it. The index lives in the
 * sprite, so sprites sharing an animation can show different frames, and drawing selects it just
 * beforehand. Setting a texture and making a script both lead to the animation's frame script
 * being run, so either may come first. The index is stored 0-based and converted in
 * SetCurrentFrame and in the description.
 */
#include "framework/scene/sprites/animated_sprite.h"

#include <algorithm>

#include "core/platform/log/content_error.h"
#include "core/platform/script/lua_globals.h"
#include "core/render/anim/animated_texture.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/script.h"
#include "framework/scene/description/scene_description.h"
#include "framework/scene/scripts/scene_scripts.h"

VSceneNode* VAnimatedSprite::Create() { return new VAnimatedSprite(); }

std::shared_ptr<VAnimatedSprite> VAnimatedSprite::CastFrom(const NodePtr& node) {
  if (!node || !node->IsKindOf(TypeId())) return {};
  return std::static_pointer_cast<VAnimatedSprite>(node);
}

std::shared_ptr<TAnimatedTexture> VAnimatedSprite::GetAnimatedTexture() const {
  const std::shared_ptr<TTexture> texture = GetTexture();
  if (!texture || !texture->IsKindOf(TAnimatedTexture::TypeId())) return {};
  return std::static_pointer_cast<TAnimatedTexture>(texture);
}

int32_t VAnimatedSprite::GetFrameCount() const {
  const std::shared_ptr<TAnimatedTexture> animation = GetAnimatedTexture();
  return animation ? animation->GetFrameCount() : 0;
}

// With 4 frames, 9 becomes index 3 and 0 becomes index 0. Without frames the upper bound is still
// 0, which keeps the clamp's range valid.
void VAnimatedSprite::SetCurrentFrame(int32_t frame) {
  // Counted from 1 by scripts; worked wide so that any number stays in range.
  const int64_t index =
      std::clamp<int64_t>(int64_t{frame} - 1, 0, std::max<int64_t>(GetFrameCount() - 1, 0));
  SetFrame(static_cast<int32_t>(index));
}

TRect VAnimatedSprite::GetLocalRect() const {
  if (const std::shared_ptr<TAnimatedTexture> animation = GetAnimatedTexture())
    return animation->GetFrameRect(mFrame);
  return VSprite::GetLocalRect();
}

void VAnimatedSprite::SetTexture(const std::shared_ptr<TTexture>& texture) {
  // Stored first, because GetAnimatedTexture and a script made below both read the new texture.
  VSprite::SetTexture(texture);
  const std::shared_ptr<TAnimatedTexture> animation = GetAnimatedTexture();
  if (!animation || animation->GetScript().IsEmpty()) return;
  // A script made here has run the frame script already; it runs again.
  if (const std::shared_ptr<VScript> script = GetScript()) RunFrameScript(*script, *animation);
}

void VAnimatedSprite::RunFrameScript(VScript& script, const TAnimatedTexture& animation) {
  bool compiled = true;
  // Returns on success and also when the script compiled but failed while running; only a compile
  // failure is reported below.
  if (script.RunString(animation.GetScript(), nullptr, &compiled) || compiled) return;
  // The language names the script by its text: the file it came from is
  // named instead, with the compiler's line of the script.
  NoteScriptDidNotCompile();
  const ContentError fault = ParseLuaError(script.GetLastError());
  ReportContentError(
      ContentError{animation.Animation().assetName, 0, 0,
                   TString::Format("its frame script does not compile: line %d of the script: %s",
                                   fault.line, fault.reason.CStr())});
}

TString VAnimatedSprite::ScriptFileName() const {
  if (!GetInclude().IsEmpty()) return GetInclude();
  const std::shared_ptr<TAnimatedTexture> animation = GetAnimatedTexture();
  return animation ? animation->Animation().assetName : TString();
}

// Const for the sprite only: the shared animation changes and keeps this frame until the next
// selection.
void VAnimatedSprite::SelectStoredFrame() const {
  if (const std::shared_ptr<TAnimatedTexture> animation = GetAnimatedTexture())
    animation->SetCurrentFrame(mFrame);
}

void VAnimatedSprite::OnDraw(const VDrawSpec& state) {
  // The animation is shared: each sprite selects its own frame as it draws.
  SelectStoredFrame();
  VSprite::OnDraw(state);
}

void VAnimatedSprite::OnUpdateClockSet(TClock* clock) {
  SetScriptClock(clock);
  VSprite::OnUpdateClockSet(clock);
}

void VAnimatedSprite::NewScript() {
  IScriptable::NewScript();
  // GetScript may make a script, so HasScript is asked first to avoid re-entering here when none
  // was made.
  const std::shared_ptr<VScript> script = HasScript() ? GetScript() : nullptr;
  if (!script) return;
  lua_State* L = script->GetState();
  // Hands its number to SetFrame unchanged, so it is 0-based, unlike the script function
  // "setframe".
  PushBoundClosure(L, "__vsprite_setframe", GetLuaId(), [this](lua_State* caller) {
    SetFrame(lua_binding::ReadInt(caller, 1));
    return 0;
  });
  LuaSetGlobal(L, "__vsprite_setframe");
  DefineGetSelf();
  LuaRunEngineText(L, SceneScript("scripts/animated_sprite.lua"));
  LuaRunEngineText(L, SelfFunctionChunk());
  // Runs after the engine texts so that the frame script can use what they define.
  if (const std::shared_ptr<TAnimatedTexture> animation = GetAnimatedTexture())
    RunFrameScript(*script, *animation);
  // Covers a clock set before the script existed; later changes arrive through OnUpdateClockSet.
  script->SetUpdateClock(GetUpdateClock());
}

void VAnimatedSprite::OnAddedToScene(const VLuaTable& table) {
  // A "frame" of 3 stores 2; an absent key keeps the current index.
  SetFrame(table.GetInt("frame", mFrame + 1) - 1);
  VSprite::OnAddedToScene(table);
  ReadScriptDescription(table);
}

void VAnimatedSprite::WriteDescription(VSceneDescription& out) const {
  if (mFrame != 0) out.SetNumber("frame", mFrame + 1);
  if (!GetInclude().IsEmpty()) out.SetString("include", GetInclude().CStr());
  if (const std::shared_ptr<VScript>& script = GetExistingScript(); script && HasThread(kPlayThread)) {
    lua_State* L = script->GetState();
    LuaGetGlobal(L, kPlayFunction);
    // Copied before the pop, since Lua may free the string once it leaves the stack.
    const TString play = lua_type(L, -1) == LUA_TSTRING ? TString(lua_tostring(L, -1)) : TString();
    lua_pop(L, 1);
    if (!play.IsEmpty()) out.SetString("play", play.CStr());
  }
  VSprite::WriteDescription(out);
}
