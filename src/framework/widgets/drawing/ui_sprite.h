#pragma once

#include <cstdint>
#include <memory>

#include "base/math/color_f.h"
#include "framework/scene/nodes/node_input_interfaces.h"
#include "framework/scene/sprites/sprite_object.h"
#include "framework/widgets/drawing/split9_expander.h"

class ISceneRenderer;
class TRenderer;
class TTexture;
class VLuaFunction;
class VNodeUpdates;

// The base of every user-interface widget, and the plain panel "UISprite" of
// scene descriptions: a sprite with an explicit size (which is also its
// local rectangle), a background colour and a border, nine-slice drawing of
// its image to its size, clipping of its drawing, its children's and hit
// tests to its rectangle, keyboard focus, a periodic Lua "onupdate", and the
// routing of every scene event it receives to the Lua callbacks of its
// description ("onclick", "onmousedown" ... "onuserevent").
//
// Widgets read their description after VUISprite::ReadDescription, their
// states after VUISprite::ApplyStateDescription, and draw more after
// VUISprite::OnDraw. Main thread only.
class VUISprite : public VSpriteObject,
                  public VSplit9Expander,
                  public IKeyHandler,
                  public ISceneEventDispatcher {
 public:
  static constexpr const char* kTypeName = "UISprite";
  static constexpr const char* kUpdateName = "onupdate";
  static constexpr uint32_t kDefaultUpdateDelay = 1000;

  VUISprite();
  ~VUISprite() override;
  // The updates the node runs itself take its clock.
  void OnUpdateClockSet(TClock* clock) override;

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VUISprite, VSpriteObject, Create)

  void ReadDescription(const VLuaTable& table) override;
  // Applies a sprite state: the sprite object's keys, then this sprite's
  // (no focus, layout modes or update).
  void ApplyStateDescription(const std::shared_ptr<VLuaTable>& state) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  NodePtr HitTest(VScenePoint point, const VDrawSpec& parentState, VDrawSpec* hitState) override;
  TRect GetLocalRect() const override;
  void OnEvent(const VSceneEvent& event, const VDrawSpec& state) override;

  // Stores the size and fires "onsizechanged" (also when nothing changed).
  virtual void SetSize(int32_t width, int32_t height);
  virtual void SetDoSplit9(bool on) { mDoSplit9 = on; }

  void OnDraw(const VDrawSpec& state) override;
  void OnKillFocus() override { mFocused = false; }
  void OnSetFocus() override { mFocused = true; }
  // The object script's play thread ended: fires "onanimcomplete".
  void OnPlayComplete(const TString& name) override;
  // The named timed updates: "onupdate" calls the description's function.
  virtual bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart);

  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }
  bool HasFocus() const { return mFocused; }
  // Takes the keyboard focus (nothing while the sprite has it).
  void GetFocus();
  void SetClipping(bool on) { mClip = on; }
  bool IsClipping() const { return mClip; }
  bool IsSplit9() const { return mDoSplit9; }
  void SetBGColor(const TColorF& colour) { mBackground = colour; }
  TColorF GetBGColor() const { return mBackground; }
  void SetBorder(int32_t width, const TColorF& colour, bool inside);
  int32_t GetBorderWidth() const { return mBorderWidth; }
  TColorF GetBorderColor() const { return mBorderColour; }
  bool IsBorderInside() const { return mBorderInside; }
  bool IsUpdating(const TString& name) const;

 protected:
  // The keys a description and a state share.
  void ReadAppearance(const VLuaTable& table);
  // Resolves the description's "w"/"h" layout modes before the size is
  // read; a widget whose own keys share those names reads them its way.
  virtual void ReadWidgetSizeLayout(const VLuaTable& table) { ReadSizeLayout(table); }
  void StartUpdate(const TString& name, uint32_t intervalMs, bool frameMode);
  void StopUpdate(const TString& name);

 private:
  // Whether the sprite clips and the point lies outside its rectangle: apart
  // from the hit test, which recurses, so that its locals leave the stack
  // before the children are asked.
  [[gnu::noinline]] bool ClipsOut(VScenePoint point, const VDrawSpec& parentState) const;
  TRenderer* ClipRenderer() const;
  void PushClip(const VDrawSpec& state);
  void PopClip();
  // The size rectangle moved by the registration point.
  TRect SizeRect() const;

  bool mFocused = false;
  bool mDoSplit9 = false;
  bool mClip = false;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  TColorF mBackground;
  TColorF mBorderColour;
  int32_t mBorderWidth = 0;
  bool mBorderInside = true;
  std::shared_ptr<VLuaFunction> mUpdateFunction;
  std::unique_ptr<VNodeUpdates> mUpdates;
  // The renderer a clip was pushed on, so that the pop matches it.
  TRenderer* mClipPushed = nullptr;
};
