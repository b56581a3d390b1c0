#pragma once

#include <cstdint>
#include <memory>

#include "base/math/vec2.h"
#include "framework/widgets/text/text_renderable.h"
#include "framework/widgets/drawing/ui_sprite.h"

class VLuaFunction;

// The text label of scenes ("SpriteText"): a UI sprite that shows one piece
// of marked-up text and nothing else (it reads the background and border
// keys but draws neither). Its text box follows the node's size; it can size
// the node to its text ("autosize", "autoheight"), draws the text at an
// "offset" from the node, and can show a polled value ("monitor"): the
// result of a Lua function or the display text of a named game value,
// refreshed every "delay" milliseconds.
class VSpriteText : public VUISprite, public ITextRenderable {
 public:
  static constexpr const char* kTypeName = "SpriteText";
  static constexpr const char* kMonitorUpdate = "monitor";
  static constexpr uint32_t kDefaultMonitorDelay = 100;
  // Shown when the monitor has nothing usable to show.
  static constexpr const char* kNoValueText = "#####";

  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(VSpriteText, VUISprite, Create)
  static std::shared_ptr<VSpriteText> CastFrom(const NodePtr& node);

  std::shared_ptr<VSceneContext> GetTextContext() const override { return GetSceneContext(); }

  void ReadDescription(const VLuaTable& table) override;
  void OnAddedToScene(const VLuaTable& table) override;
  void ApplyStateDescription(const std::shared_ptr<VLuaTable>& state) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // The node's size and the text box together.
  void SetSize(int32_t width, int32_t height) override;
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override;
  void OnDraw(const VDrawSpec& state) override;

  // Autosize: the node follows the text's bounds (the text box stays).
  void OnTextChanged() override;
  // The bounds under the node's own drawing state too (its scale counts).
  TRect GetTextBounds(const VDrawSpec& drawState) override;
  // Also places the node's registration point by the alignment.
  void SetFlags(int32_t flags) override;

  // Polls a Lua function (the value name is forgotten) or a game value by
  // name (the function is forgotten) every `periodMs`.
  void SetMonitorFunction(std::shared_ptr<VLuaFunction> function, uint32_t periodMs);
  void SetMonitorValue(const TString& name, uint32_t periodMs);
  void StopMonitor() { StopUpdate(kMonitorUpdate); }
  bool IsMonitoring() const { return IsUpdating(kMonitorUpdate); }

  TVec2 GetOffset() const { return mOffset; }
  bool IsAutoSize() const { return mAutoSize; }
  bool IsAutoHeight() const { return mAutoHeight; }

 private:
  // One poll of the monitor; false when it has nothing to show any more.
  bool PollMonitor();
  // Lua "SetMonitor".
  int SetMonitor(lua_State* L);

  bool mAutoHeight = false;
  bool mAutoSize = false;
  TString mMonitorValue;
  std::shared_ptr<VLuaFunction> mMonitorFunction;
  TVec2 mOffset;
};
