#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "../../core/render/texture/texture_fixture.h"
#include "../core/hadex_fixture.h"
#include "core/platform/tasks/platform_time.h"
#include "core/render/sprites/sprite_context.h"
#include "core/render/text/default_font.h"
#include "core/render/text/font_cache.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/manager/scene_input.h"
#include "framework/scene/nodes/scene_context.h"
#include "framework/scene/nodes/v2d_node.h"
#include "host/display/memory/png_file.h"

// A memory display with its renderer and texture context, the built-in font
// drawn through the display's rasteriser, a recording platform whose task
// list the test runs, a restore list, a string table of fixed texts, and a
// scene context over all of them.
class WidgetTest : public TextureFixture {
 protected:
  void SetUp() override {
    TextureFixture::SetUp();
    OpenDisplay(320, 240);
    sprites = TSpriteContext::Create(*renderer, fonts, settings, context);
    scene = std::make_shared<VSceneContext>();
    scene->platform = &platform;
    scene->textures = context;
    scene->sprites = sprites.get();
    scene->strings = &strings;
    scene->restoreTasks = &restoreTasks;
    scene->input = &input;
    SetPlatformTimeSource([this] { return now; });
    renderer->SetViewport(TRect(0, 0, 320, 240));
    renderer->SetTextureFilter(TTextureFilter::kPoint);
    root = VSceneNode::CreateFromFactory(&V2DNode::Create);
    root->SetSceneContext(scene);
  }
  void TearDown() override {
    root.reset();
    tasks.Clear();
    SetPlatformTimeSource({});
    restoreTasks.Clear();
    scene.reset();
    sprites.reset();
    TextureFixture::TearDown();
  }

  void RunTasks() { tasks.Run(TTaskPass::kOrdinary); }
  // Moves the platform time on, then runs one pass of the task list.
  void Step(uint32_t ms) {
    now += ms;
    RunTasks();
  }
  // The table the Lua text evaluates to, in `L`.
  static std::shared_ptr<VLuaTable> Table(lua_State* L, const std::string& text) {
    const std::string chunk = "return " + text;
    EXPECT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "table"), 0);
    lua_call(L, 0, 1);
    return VLuaTable::FromStack(L);
  }
  // Publishes a node's proxy as a global of L.
  static void Publish(lua_State* L, const char* name, VSceneNode& node) {
    lua_pushstring(L, name);
    node.PushToLua(L);
    lua_settable(L, LUA_GLOBALSINDEX);
  }
  // Draws the tree under the root in one frame on the back buffer.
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
  // Compares the colours of the back buffer with the reference picture
  // tests/framework/widgets/data/<name>, channel by channel within the
  // tolerance; the drawn picture is written as actual_<name> in the test's
  // folder when it differs (or the reference is missing), to look at.
  void ExpectPicture(const std::string& name, int tolerance = 2) {
    host::display::memory::Picture actual;
    const auto& back = renderer->Display().Context().GetBackBuffer();
    actual.width = back->Width();
    actual.height = back->Height();
    actual.pixels = back->ReadArgb();
    for (uint32_t& pixel : actual.pixels) pixel |= 0xFF000000u;
    host::display::memory::Picture expected;
    const std::string path = std::string(ENGINE_SOURCE_DIR) + "/tests/framework/widgets/data/" + name;
    const bool read = host::display::memory::ReadPng(path, expected);
    EXPECT_TRUE(read) << path;
    int worst = read && expected.width == actual.width && expected.height == actual.height ? 0 : 256;
    uint32_t wx = 0, wy = 0;
    for (uint32_t y = 0; worst < 256 && y < actual.height; ++y) {
      for (uint32_t x = 0; x < actual.width; ++x) {
        for (int shift : {16, 8, 0}) {
          const int d = std::abs(static_cast<int>((actual.At(x, y) >> shift) & 0xFF) -
                                 static_cast<int>((expected.At(x, y) >> shift) & 0xFF));
          if (d > worst) {
            worst = d;
            wx = x;
            wy = y;
          }
        }
      }
    }
    EXPECT_LE(worst, tolerance) << name << ": worst at " << wx << "," << wy;
    if (worst > tolerance) host::display::memory::WritePng("actual_" + name, actual, false);
  }
  // The back buffer's pixel without its alpha.
  uint32_t Rgb(uint32_t x, uint32_t y) { return BackBufferPixel(x, y) & 0xFFFFFFu; }
  void RunRestoreTasks() { restoreTasks.Run(TTaskPass::kOrdinary); }

  // The number of pixels of the texture whose alpha is not 0.
  static int InkedPixels(TTexture& texture) {
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!texture.Lock(&pixels, &pitch)) return -1;
    int inked = 0;
    for (int32_t y = 0; y < texture.GetHeight(); ++y)
      for (int32_t x = 0; x < texture.GetWidth(); ++x)
        if ((pixels[static_cast<size_t>(y) * pitch + x] >> 24) != 0) ++inked;
    texture.Unlock();
    return inked;
  }

  // Runs Lua text; answers "" or the error text.
  static std::string RunLua(lua_State* L, const std::string& text) { return FrameworkTest::Run(L, text); }
  // The global's tostring form ("nil" for nil).
  static std::string LuaGlobal(lua_State* L, const char* name) { return FrameworkTest::Global(L, name); }

  TTaskList tasks;
  TTaskList restoreTasks;
  RecordingPlatform platform{tasks};
  FixedStrings strings;
  TFontCache fonts{DefaultFontImage()};
  std::unique_ptr<TSpriteContext> sprites;
  std::shared_ptr<VSceneContext> scene;
  uint32_t now = 50000;
  // Input with no layers: the tests use it for the keyboard focus only.
  class NoLayers : public ISceneInputLayers {
   public:
    std::shared_ptr<VSceneNode> GetOverlayRoot() override { return {}; }
    std::shared_ptr<VSceneNode> GetTopModalRoot() override { return {}; }
    std::shared_ptr<VSceneNode> GetTopModalFocus() override { return {}; }
  } layers;
  VSceneInput input{layers};
  VSceneNode::NodePtr root;
};
