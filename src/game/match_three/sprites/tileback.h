#pragma once

#include <memory>

#include "framework/scene/sprites/sprite_object.h"
#include "game/match_three/grid_pos.h"

class R3Board;

// The tile back of one cell: a sprite object drawn with the level's
// tile-back animation, whose frame shows the cell's marks, or beside the
// board the border piece for the present neighbours. It ignores the mouse.
class R3Tileback : public VSpriteObject {
 public:
  static VSceneNode* Create();
  DECLARE_KIND_MADE_BY(R3Tileback, VSpriteObject, Create)
  static std::shared_ptr<R3Tileback> CastFrom(const NodePtr& node);
  // A tile back with the name on the layer (the second text is unused).
  static std::shared_ptr<R3Tileback> CreateShared(const TString& name, const TString& unused,
                                                  float layer);


  void SetGridPos(R3GridPos pos) { mGridPos = pos; }
  R3GridPos GetGridPos() const { return mGridPos; }
  // Shows the frame the board gives the tile back's cell (nothing without
  // a board, or beside no present cell).
  void UpdateFrame(const R3Board* board);
  // Shows the frame; a negative one keeps the current frame.
  void ShowFrame(int32_t frame) {
    if (frame >= 0) SetFrame(frame);
  }
  // The board sets a tile back's frame: taking an animation without a
  // frame script of its own makes no script (a Lua state of some 45 KB for
  // every cell of the board); one something asks for later (DoThread, Play)
  // is made then, and runs the animation's default script, which only
  // defines DoAnim. An animation that carries a frame script of its own
  // runs it in the tile back's script, made for it, as every sprite does,
  // unless the board turned that off (SetRunsFrameScript).
  void SetTexture(const std::shared_ptr<TTexture>& texture) override;
  // Whether taking an animation runs its frame script (on unless a deal too
  // large for a script state a tile back turned it off); a script made
  // later runs it either way.
  void SetRunsFrameScript(bool run) { mRunsFrameScript = run; }
  // Whether the texture is an animation that carries a frame script of its
  // own.
  static bool HasFrameScript(const std::shared_ptr<TTexture>& texture);

 protected:
  bool MakesScriptWhenAsked() const override { return true; }

 private:
  R3GridPos mGridPos = kR3NoPos;
  bool mRunsFrameScript = true;
};
