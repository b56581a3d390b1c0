#pragma once

#include <memory>
#include <string>

#include "../../../core/render/texture/texture_fixture.h"
#include "core/render/anim/animated_texture.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_wrapper.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/nodes/scene_context.h"
#include "framework/scene/sprites/sprite.h"
#include "lua/lua.h"
#include "lua/lualib.h"

// Sprites on a memory display: a renderer with a texture context that the
// scene context hands to the nodes, a root 2-D node carrying that context,
// and a Lua state for description tables.
class SpriteFixture : public TextureFixture {
 protected:
  static constexpr uint32_t kDisplaySide = 64;

  void SetUp() override {
    TextureFixture::SetUp();
    OpenDisplay(kDisplaySide, kDisplaySide);
    renderer->SetViewport(TRect(0, 0, kDisplaySide, kDisplaySide));
    renderer->SetTextureFilter(TTextureFilter::kPoint);
    sceneContext = std::make_shared<VSceneContext>();
    sceneContext->textures = context;
    root = VSceneNode::CreateFromFactory(&V2DNode::Create);
    root->SetSceneContext(sceneContext);
    lua = lua_open();
    luaopen_base(lua);
    lua_settop(lua, 0);
    lua_pushlightuserdata(lua, lua);
    lua_rawseti(lua, LUA_REGISTRYINDEX, 1);
  }
  void TearDown() override {
    root.reset();
    sceneContext.reset();
    lua_close(lua);
    TextureFixture::TearDown();
  }

  // A sprite under the root.
  std::shared_ptr<VSprite> AddSprite(const std::shared_ptr<TTexture>& texture, float x, float y,
                                     const VSceneNode::NodePtr& parent = nullptr) {
    auto sprite = VSprite::CreateShared();
    (parent ? parent : root)->AddChild(sprite);
    sprite->SetTexture(texture);
    sprite->SetPositionXY(x, y);
    return sprite;
  }
  // The table the Lua text evaluates to.
  std::shared_ptr<VLuaTable> Table(const std::string& text) {
    EXPECT_TRUE(LuaRunString(lua, TString(("desc = " + text).c_str())));
    lua_getglobal(lua, "desc");
    return VLuaTable::FromStack(lua);
  }
  // Draws the scene in one frame on the back buffer.
  void DrawScene() {
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    VSceneRendererAdapter adapter(*renderer);
    VSceneEvent draw(SceneEventType::kDraw);
    draw.renderer = &adapter;
    root->HandleEvent(draw, VDrawSpec(), true);
    renderer->End2d();
    renderer->EndDraw(false);
  }
  VSceneNode::NodePtr Pick(int32_t x, int32_t y, VDrawSpec* hitState = nullptr, const VDrawSpec& state = {}) {
    return root->HitTest({x, y}, state, hitState);
  }

  std::shared_ptr<VSceneContext> sceneContext;
  VSceneNode::NodePtr root;
  lua_State* lua = nullptr;
};
