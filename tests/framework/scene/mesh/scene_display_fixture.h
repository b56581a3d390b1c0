#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "../../../core/render/texture/texture_fixture.h"
#include "../../core/framework_fixture.h"
#include "core/render/content/model.h"
#include "fixture_scenes.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/services/asset_manager.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/nodes/scene_context.h"
#include "framework/scene/nodes/scene_event.h"
#include "host/display/memory/png_file.h"
#include "support/reference_picture.h"

// The engine's loaders over the fixture's texture context: images and
// models from files the test made.
class SceneTestLoaders : public IAssetLoaders {
 public:
  explicit SceneTestLoaders(TTextureContext& context) : mContext(context) {}
  std::shared_ptr<TAsset> LoadTexture(const TString& image, const TString& mask, uint32_t flags) override {
    if (image.IsEmpty()) return nullptr;
    return mask.IsEmpty() ? TTexture::Get(mContext, image, flags) : TTexture::GetMasked(mContext, image, mask, flags);
  }
  std::shared_ptr<TAsset> LoadModel(const TString& name) override { return TModel::Get(name); }

 private:
  TTextureContext& mContext;
};

// Scene nodes drawn with the engine renderer on a 24 x 24 memory display:
// the scene context with an asset manager that loads the test's files, the
// renderer as the drawing events carry it, a Lua world for descriptions,
// and the comparison with the scene graph's reference pictures.
class SceneDisplayFixture : public TextureFixture {
 protected:
  static constexpr uint32_t kSide = 24;

  void SetUp() override {
    TextureFixture::SetUp();
    OpenDisplay(kSide, kSide);
    renderer->SetViewport(TRect(0, 0, kSide, kSide));
    renderer->SetRenderHint("new_subtractive", "1");
    renderer->SetRenderHint("new_render_blend", "1");
    loaders = std::make_unique<SceneTestLoaders>(*context);
    assets = std::make_unique<VAssetManager>(nullptr, *loaders);
    sceneContext = std::make_shared<VSceneContext>();
    sceneContext->assets = assets.get();
    sceneContext->textures = context;
    sceneRenderer = std::make_unique<VSceneRendererAdapter>(*renderer);
  }
  void TearDown() override {
    sceneContext.reset();
    assets.reset();
    TextureFixture::TearDown();
  }

  // Runs Lua text; answers "" or the error text.
  std::string Eval(const std::string& text) {
    TString error;
    return LuaRunString(lua.get(), TString(text.c_str()), &error) ? "" : error.CStr();
  }
  // A handle on the table that the Lua text evaluates to.
  std::shared_ptr<VLuaTable> Table(const std::string& text) {
    EXPECT_EQ(Eval("desc = " + text), "");
    lua_getglobal(lua.get(), "desc");
    return VLuaTable::FromStack(lua.get());
  }

  // The back buffer filled with the reference pictures' background.
  void FillBackground() {
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < kSide; ++y)
      for (uint32_t x = 0; x < kSide; ++x) pixels.push_back(displayfixtures::BackgroundPixel(x, y));
    const auto& back = renderer->Display().Context().GetBackBuffer();
    host::display::LockedArea area;
    ASSERT_EQ(back->Lock(nullptr, area), host::display::Result::DD_OK);
    for (uint32_t y = 0; y < kSide; ++y)
      host::display::RowFromArgb(back->Format(), pixels.data() + static_cast<size_t>(y) * kSide,
                                 area.bits + static_cast<size_t>(y) * area.pitch, static_cast<int>(kSide));
    back->Unlock();
  }

  // The drawing event of a scene window with this fixture's renderer.
  VSceneEvent DrawEvent() {
    VSceneEvent event(SceneEventType::kDraw);
    event.renderer = sceneRenderer.get();
    return event;
  }

  host::display::raster::RasterDevice& Device() { return *renderer->Display().Context().GetDevice(); }
  uint32_t RenderState(host::display::raster::RenderState state) { return Device().RenderStateValue(state); }

  host::display::memory::Picture BackBuffer() {
    host::display::memory::Picture out;
    out.width = out.height = kSide;
    out.pixels = renderer->Display().Context().GetBackBuffer()->ReadArgb();
    return out;
  }

  // Compares the back buffer with the reference picture of that name; the
  // drawn picture is written beside the test when it differs.
  void ExpectPicture(const std::string& name, int tolerance) {
    const std::string path = std::string(ENGINE_SOURCE_DIR) + "/tests/framework/scene/data/" + name;
    test_support::ExpectMatchesReference(BackBuffer(), path, tolerance);
  }

  LuaWorld lua;
  std::unique_ptr<SceneTestLoaders> loaders;
  std::unique_ptr<VAssetManager> assets;
  std::shared_ptr<VSceneContext> sceneContext;
  std::unique_ptr<VSceneRendererAdapter> sceneRenderer;
};
