#pragma once

#include <cstdint>
#include <memory>

#include "base/math/rect.h"
#include "base/math/vec2.h"
#include "framework/scene/window/scene_window.h"

// The editor's heads-up display: a 2-D scene window among the scene
// manager's overlay windows that holds the HUD's own nodes, the grabber
// container and the pending placement node. Presses on free space in it
// place a node, start a rubber band (drawn as a green outline), clear the
// selection or climb to the parent node. Key input reaches the editor
// through its hook in the core (every key while editing under the lock,
// whatever has the focus); the window's key operations pass on to the
// editor's for callers that route keys through the window.
class VEditorWindow : public VSceneWindow {
 public:
  VEditorWindow();
  ~VEditorWindow() override;

  static std::shared_ptr<VEditorWindow> Create();
  static std::shared_ptr<VEditorWindow> CastFrom(const NodePtr& node);
  // Its own token, then the window's; the class factory it answers is the
  // window's.
  static ::base::TypeToken TypeId() { return ::base::TypeToken::Of(&VEditorWindow::TypeId); }
  ::base::TypeToken GetClassTypeId() const override { return VSceneWindow::TypeId(); }
  const char* GetClassName() const override { return "VEditorWindow"; }
  bool IsKindOf(::base::TypeToken token) const override {
    return token == TypeId() || VSceneWindow::IsKindOf(token);
  }

  // Inside a modal scene: the modal's size and its default focus; then at
  // the origin, with the keyboard focus.
  void OnAddedToScene(const VLuaTable& table) override;

  void OnMouseDown(TVec2& pos, uint32_t buttons) override;
  void OnMouseUp(TVec2& pos, uint32_t buttons) override;
  void OnMouseDrag(TVec2& pos, uint32_t held) override;
  // The window's handling; after the window's content is drawn, the band's
  // outline while banding.
  void OnEvent(const VSceneEvent& event, const VDrawSpec& parentState) override;

  // Pass on to the editor; false without one.
  virtual bool OnKeyDown(int8_t key, uint32_t modifiers);
  virtual bool OnKeyUp(int8_t key);
  virtual bool OnChar(uint8_t character);

  bool IsBanding() const { return mBanding; }
  const TRect& GetBandRect() const { return mBandRect; }

 private:
  bool mBanding = false;
  TRect mBandRect{0, 0, 0, 0};
  TVec2 mBandStart;
};
