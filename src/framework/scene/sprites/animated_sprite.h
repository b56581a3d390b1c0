#pragma once

#include <cstdint>
#include <memory>

#include "framework/scene/scripting/scriptable.h"
#include "framework/scene/sprites/sprite.h"

class TAnimatedTexture;

// The sprite whose texture may be an animation (a sheet of frames) and which
// carries a script of its own. It keeps the index of the frame it shows and
// selects it on the animation, which sprites share, every time it draws; it
// measures itself by that frame's rectangle. Its script defines "frames",
// "setframe" and "Self", with which a play thread steps through frames on
// the node's clock, and runs the animation's frame script.
//
// Frames are 0-based in SetFrame and GetCurrentFrame (and Lua
// "GetCurrentFrame"), 1-based in SetCurrentFrame, the description key
// "frame", Lua "SetCurrentFrame" and the script function "setframe".
class VAnimatedSprite : public VSprite, public IScriptable {
 public:
  VAnimatedSprite() : IScriptable(static_cast<VSceneNode&>(*this)) {}

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VAnimatedSprite, VSprite, Create)
  static std::shared_ptr<VAnimatedSprite> CastFrom(const NodePtr& node);

  void OnAddedToScene(const VLuaTable& table) override;
  void WriteDescription(VSceneDescription& out) const override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // The stored frame's rectangle with an animation (the zero rectangle for
  // an index outside its frames), else the sprite's.
  TRect GetLocalRect() const override;
  // Also runs the animation's frame script in the sprite's script.
  void SetTexture(const std::shared_ptr<TTexture>& texture) override;
  void OnDraw(const VDrawSpec& state) override;
  void OnUpdateClockSet(TClock* clock) override;
  void NewScript() override;

  // The 0-based frame, stored unchecked.
  virtual void SetFrame(int32_t frame) { mFrame = frame; }
  virtual int32_t GetCurrentFrame() const { return mFrame; }
  // The animation's frame count; 0 without one.
  virtual int32_t GetFrameCount() const;
  // A 1-based frame, kept within the frames that exist.
  virtual void SetCurrentFrame(int32_t frame);
  std::shared_ptr<TAnimatedTexture> GetAnimatedTexture() const;

 protected:
  // Selects the stored frame on the animation, which sprites share, for a
  // drawing of the sprite's texture that follows (nothing without one).
  void SelectStoredFrame() const;
  // The include, else the animation file, whose frame script defines the
  // functions a play thread runs.
  TString ScriptFileName() const override;

 private:
  // Runs the animation's frame script in the sprite's script; one that does
  // not compile is named by the animation file, once.
  void RunFrameScript(VScript& script, const TAnimatedTexture& animation);

  int32_t mFrame = 0;
};
