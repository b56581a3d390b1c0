// A hidden-object scene drawn through the scene graph, against the reference
// frame drawn through the engine's renderer in the same run on the same
// memory display: a 1024 x 768 background, 150 sprites (a third of them
// animated by their frame scripts, some glowing, a few fading or turning
// under transform effects) and a line of text. Each scene frame runs the
// timed tasks (scripts, effects) and draws the tree. Frames are timed in the
// process's processor time, which the other programs of a shared machine
// disturb far less than the wall clock. Prints the medians and their ratio:
//   scene frame: <ms> ms, reference frame <ms> ms, ratio <r>
// and, to tell the scene graph's own cost from the pixels it draws, the
// scene frame against the same draw calls (quads and text) replayed straight
// into the renderer, without tasks or traversal:
//   scene graph: scene frame <ms> ms, its draws replayed without it <ms> ms, ratio <r>
// Then the scene's sprites alone (every one scaled, some turned, some fading)
// on one core against the same draws through SDL2's software renderer with
// linear scaling, timed alike in processor time:
//   scaled sprites: renderer <ms> ms (one core), SDL2 software <ms> ms (linear filtering), ratio <r>
// and the scene's draws on several threads against one core, on the wall
// clock (the threads' processor time adds up):
//   frame on <n> threads: <ms> ms, one core <ms> ms, ratio <r>
// with what the frame would take on free cores, and, when the ratio misses
// its aim of 0.4, a NOTE and this run's profile of the threaded frame (see
// FreeCoresLine).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/assets/asset_manager.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/tasks/platform_time.h"
#include "core/render/anim/animated_texture.h"
#include "core/render/display/render_modes.h"
#include "core/render/sprites/sprite_context.h"
#include "core/render/sprites/text_sprite.h"
#include "core/render/text/default_font.h"
#include "core/render/text/font_cache.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/framework_platform.h"
#include "framework/scene/drawing/scene_quads.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/effects/scene_fade.h"
#include "framework/scene/effects/scene_glow.h"
#include "framework/scene/effects/scene_transform.h"
#include "framework/scene/sprites/animated_sprite.h"
#include "host/display/memory/memory_presenter.h"
#include "core/render/display/directx.h"
#include "host/display/raster/raster_device.h"
#include "host/display/surface.h"
#include "imagefixtures/png_fixture_writer.h"
#include "lua/lua.h"
#include "lua/lualib.h"
#include "median.h"
#include "renderer_reference_frame.h"

namespace {

using namespace reference_frame;

constexpr int kSprites = 150;
constexpr int kObjectSide = 96;
constexpr int kFrameSide = 64;
constexpr int kObjectKinds = 6;

// The platform of the scene's scripts and effects: the task list and the
// platform time, nothing else.
class BenchPlatform : public IFrameworkPlatform {
 public:
  TTaskList& GetTaskList() override { return tasks; }
  uint32_t GetTime() override { return GetPlatformTime(); }
  void Exit(int32_t) override {}
  DisplayMode GetDisplayMode() override { return {kWidth, kHeight, false}; }
  void SetDisplay(int32_t, int32_t, bool) override {}
  void ShowCursor(bool) override {}
  void SetWindowTitle(const TString&) override {}
  bool SetCursor(const TString&, const VPoint&) override { return false; }
  void ToggleDebugOverlay() override {}

  TTaskList tasks;
};

// A node that draws an engine text sprite at its place; the draw is kept
// for the replay.
class TextLineNode : public V2DNode {
 public:
  explicit TextLineNode(std::shared_ptr<TTextSprite> text) : mText(std::move(text)) {}
  void OnEvent(const VSceneEvent& event, const VDrawSpec& state) override {
    if (!event.Is(SceneEventType::kDraw)) return;
    mParams.matrix =
        TMatrix3(1, 0, 0, 0, 1, 0, state.transform.m[3][0], state.transform.m[3][1], 1);
    mParams.alpha = state.tint.a;
    Draw();
  }
  void Draw() { mText->Draw(mParams, -1); }

 private:
  std::shared_ptr<TTextSprite> mText;
  TSpriteDrawParams mParams;
};

// The scene's renderer, keeping the quads of a frame when asked to.
class RecordingAdapter : public VSceneRendererAdapter {
 public:
  struct Draw {
    VSceneQuadDraw quad;
    std::shared_ptr<TTexture> texture;
  };
  using VSceneRendererAdapter::VSceneRendererAdapter;
  void DrawQuad(const VSceneQuadDraw& quad, const std::shared_ptr<TTexture>& texture) override {
    if (recording) draws.push_back({quad, texture});
    VSceneRendererAdapter::DrawQuad(quad, texture);
  }

  bool recording = false;
  std::vector<Draw> draws;
};

// The engine's file layer serves the scene's images from memory.
class MemoryFiles {
 public:
  ~MemoryFiles() {
    for (const auto& [name, bytes] : mFiles) RegisterMemoryFileAs(TString(name.c_str()), nullptr, 0);
  }
  template <typename Pixel>
  void AddPng(const std::string& name, int width, int height, Pixel pixel) {
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = 6;  // RGBA
    for (int y = 0; y < height; ++y) {
      std::vector<uint8_t> row;
      for (int x = 0; x < width; ++x) {
        const uint32_t p = pixel(x, y);
        row.insert(row.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                               static_cast<uint8_t>(p >> 24)});
      }
      picture.rows.push_back(std::move(row));
    }
    const std::vector<uint8_t> bytes = EncodePng(picture);
    Add(name, std::string(bytes.begin(), bytes.end()));
  }
  void Add(const std::string& name, std::string bytes) {
    std::string& kept = mFiles[name] = std::move(bytes);
    RegisterMemoryFileAs(TString(name.c_str()), kept.data(), static_cast<unsigned>(kept.size()));
  }

 private:
  std::map<std::string, std::string> mFiles;
};

// A round object of one hue with a soft, transparent edge.
uint32_t ObjectPixel(int kind, int x, int y) {
  const float dx = x - kObjectSide / 2.0f, dy = y - kObjectSide / 2.0f;
  const float edge = kObjectSide / 2.0f - std::sqrt(dx * dx + dy * dy);
  const uint32_t alpha = static_cast<uint32_t>(std::clamp(edge * 64.0f, 0.0f, 255.0f));
  const uint32_t hue = 0x402010u * static_cast<uint32_t>(kind + 1);
  return alpha << 24 | ((hue + static_cast<uint32_t>(x * 2)) & 0xFFFFFFu);
}

// The recorded quads of a frame drawn by SDL2's software renderer on a
// memory surface of the frame's size: each sprite's source rectangle copied
// to its place, scaled and turned about its centre (read back from its four
// corners), its vertex colour and alpha as colour and alpha modulation,
// filtered linearly, with the same blend.
class SdlReplay {
 public:
  explicit SdlReplay(const std::vector<RecordingAdapter::Draw>& draws) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
    for (const RecordingAdapter::Draw& d : draws) {
      if (d.quad.lit || d.quad.primitive != VSceneQuadDraw::Primitive::kTriangleStrip || d.quad.vertexCount != 4 ||
          !d.texture || !d.texture->GetSurface()) {
        continue;
      }
      const std::shared_ptr<host::display::Surface>& image = d.texture->GetSurface();
      SDL_Texture*& texture = mTextures[image.get()];
      if (texture == nullptr) {
        std::vector<uint32_t> pixels = image->ReadArgb();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(image->Width()),
                                                            static_cast<int>(image->Height()), 32,
                                                            static_cast<int>(image->Width() * 4),
                                                            SDL_PIXELFORMAT_ARGB8888);
        texture = SDL_CreateTextureFromSurface(renderer, s);
        SDL_FreeSurface(s);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
      }
      const auto& v = d.quad.screenVertices;  // top-left, top-right, bottom-left, bottom-right
      Copy c;
      c.texture = texture;
      const float w = std::hypot(v[1].x - v[0].x, v[1].y - v[0].y);
      const float h = std::hypot(v[2].x - v[0].x, v[2].y - v[0].y);
      const float cx = (v[0].x + v[3].x) / 2 + 0.5f, cy = (v[0].y + v[3].y) / 2 + 0.5f;
      c.dst = {cx - w / 2, cy - h / 2, w, h};
      c.angle = std::atan2(v[1].y - v[0].y, v[1].x - v[0].x) * 180.0 / 3.14159265358979;
      const float iw = static_cast<float>(image->Width()), ih = static_cast<float>(image->Height());
      c.src = {static_cast<int>(std::lround(std::min(v[0].u, v[3].u) * iw)),
               static_cast<int>(std::lround(std::min(v[0].v, v[3].v) * ih)),
               static_cast<int>(std::lround(std::fabs(v[3].u - v[0].u) * iw)),
               static_cast<int>(std::lround(std::fabs(v[3].v - v[0].v) * ih))};
      const uint32_t colour = v[0].diffuse;
      c.alpha = static_cast<uint8_t>(colour >> 24);
      c.r = static_cast<uint8_t>(colour >> 16);
      c.g = static_cast<uint8_t>(colour >> 8);
      c.b = static_cast<uint8_t>(colour);
      c.blend = d.quad.blend == static_cast<int8_t>(TBlendMode::kBlendAdditiveAlpha) ? SDL_BLENDMODE_ADD
                : d.quad.blend == static_cast<int8_t>(TBlendMode::kBlendOpaque)      ? SDL_BLENDMODE_NONE
                                                                                      : SDL_BLENDMODE_BLEND;
      if (c.angle != 0.0) ++turned;
      mCopies.push_back(c);
    }
  }
  ~SdlReplay() {
    for (auto& [image, texture] : mTextures) SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  SdlReplay(const SdlReplay&) = delete;
  SdlReplay& operator=(const SdlReplay&) = delete;

  void Draw() {
    for (const Copy& c : mCopies) {
      SDL_SetTextureBlendMode(c.texture, c.blend);
      SDL_SetTextureAlphaMod(c.texture, c.alpha);
      SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
      if (c.angle == 0.0) {
        SDL_RenderCopyF(renderer, c.texture, &c.src, &c.dst);
      } else {
        SDL_RenderCopyExF(renderer, c.texture, &c.src, &c.dst, c.angle, nullptr, SDL_FLIP_NONE);
      }
    }
    SDL_RenderFlush(renderer);
  }
  size_t Copies() const { return mCopies.size(); }

  int turned = 0;

 private:
  struct Copy {
    SDL_Texture* texture = nullptr;
    SDL_Rect src{};
    SDL_FRect dst{};
    double angle = 0;
    uint8_t alpha = 255, r = 255, g = 255, b = 255;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  };
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::map<const host::display::Surface*, SDL_Texture*> mTextures;
  std::vector<Copy> mCopies;
};

class HiddenObjectScene {
 public:
  HiddenObjectScene(TRenderer& renderer, TSettingsStore& settings)
      : mRenderer(renderer), mAdapter(renderer), mFonts(DefaultFontImage()) {
    mTextures = TTextureContext::Create(renderer, settings, &mCache);
    mSprites = TSpriteContext::Create(renderer, mFonts, settings, mTextures);
    mContext = std::make_shared<VSceneContext>();
    mContext->platform = &mPlatform;
    mContext->textures = mTextures;
    mContext->sprites = mSprites.get();
    mLua = lua_open();
    luaopen_base(mLua);
    lua_pushlightuserdata(mLua, mLua);
    lua_rawseti(mLua, LUA_REGISTRYINDEX, 1);
    MakeFiles();
    Build();
  }
  ~HiddenObjectScene() {
    mRoot.reset();
    mPlatform.tasks.Clear();
    lua_close(mLua);
  }

  // One frame: the timed tasks, then the tree drawn.
  void Frame() {
    mPlatform.tasks.Run(TTaskPass::kOrdinary);
    mPlatform.tasks.Run(TTaskPass::kBeforeDraw);
    mRenderer.BeginDraw(false);
    mRenderer.Begin2d();
    VSceneEvent draw(SceneEventType::kDraw);
    draw.renderer = &mAdapter;
    mRoot->HandleEvent(draw, VDrawSpec(), true);
    mRenderer.End2d();
    mRenderer.EndDraw(false);
    Finish();
  }

  // A scene frame whose draw calls are kept for Replay.
  void RecordFrame() {
    mAdapter.draws.clear();
    mAdapter.recording = true;
    Frame();
    mAdapter.recording = false;
  }

  // The recorded frame's quads and (unless left out) text drawn straight
  // into the renderer.
  void Replay(bool withText = true) {
    mRenderer.BeginDraw(false);
    mRenderer.Begin2d();
    for (const RecordingAdapter::Draw& d : mAdapter.draws)
      mAdapter.VSceneRendererAdapter::DrawQuad(d.quad, d.texture);
    if (withText) mTextLine->Draw();
    mRenderer.End2d();
    mRenderer.EndDraw(false);
    Finish();
  }

  int SpriteCount() const { return mSpriteCount; }
  // Draws what the display device has queued, so that a frame is timed
  // whole.
  void Finish() { mRenderer.Display().Context().GetDevice()->Finish(); }
  const std::vector<RecordingAdapter::Draw>& Draws() const { return mAdapter.draws; }

 private:
  void MakeFiles() {
    mFiles.AddPng("bench/background.png", kWidth, kHeight, [](int x, int y) {
      return 0xFF000000u | static_cast<uint32_t>(x * 255 / kWidth) << 16 | static_cast<uint32_t>(y * 255 / kHeight) << 8 |
             0x40u;
    });
    for (int kind = 0; kind < kObjectKinds; ++kind) {
      mFiles.AddPng("bench/object" + std::to_string(kind) + ".png", kObjectSide, kObjectSide,
                    [kind](int x, int y) { return ObjectPixel(kind, x, y); });
    }
    mFiles.AddPng("bench/sheet.png", kFrameSide * 4, kFrameSide, [](int x, int y) {
      return ObjectPixel(x / kFrameSide, (x % kFrameSide) * kObjectSide / kFrameSide, y * kObjectSide / kFrameSide);
    });
    std::string frames;
    for (int i = 0; i < 4; ++i) {
      frames += "<frame x=\"" + std::to_string(i * kFrameSide) + "\" y=\"0\" w=\"64\" h=\"64\" regx=\"32\" regy=\"32\"/>";
    }
    mFiles.Add("bench/sparkle.xml", "<sequence name=\"sparkle\"><img name=\"sheet.png\"/><framelist>" + frames +
                                        "</framelist><script luascript=\"function DoAnim() delay(50); "
                                        "while true do frames{1,2,3,4,3,2} end end\"/></sequence>");
  }

  std::shared_ptr<VLuaTable> Table(const char* text) {
    LuaRunString(mLua, TString("desc = ") + text);
    lua_getglobal(mLua, "desc");
    return VLuaTable::FromStack(mLua);
  }

  void Build() {
    mRoot = VSceneNode::CreateFromFactory(&V2DNode::Create);
    mRoot->SetSceneContext(mContext);
    auto background = VSprite::CreateShared();
    mRoot->AddChild(background);
    background->SetTexture(TTexture::Get(*mTextures, "bench/background.png", 0));
    background->SetPositionXY(kWidth / 2.0f, kHeight / 2.0f);

    const VEffectContext effects{mPlatform.tasks, {}};
    const std::shared_ptr<TAnimatedTexture> sparkle = TAnimatedTexture::Get(*mTextures, "bench/sparkle", "", "");
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % range;
    };
    for (int i = 0; i < kSprites; ++i) {
      std::shared_ptr<VSprite> sprite;
      if (i % 3 == 0) {
        auto animated = std::static_pointer_cast<VAnimatedSprite>(
            VSceneNode::CreateFromFactory(&VAnimatedSprite::Create));
        mRoot->AddChild(animated);
        animated->SetTexture(sparkle);
        animated->StartPlayThread("DoAnim", 0);
        sprite = animated;
      } else {
        sprite = VSprite::CreateShared();
        mRoot->AddChild(sprite);
        sprite->SetTexture(TTexture::Get(*mTextures, TString::Format("bench/object%d.png", i % kObjectKinds), 0));
      }
      const float scale = 0.6f + static_cast<float>(next(80)) / 100.0f;
      const float rotation = i % 4 == 0 ? static_cast<float>(next(628)) / 100.0f : 0.0f;
      sprite->SetMatrix(static_cast<float>(next(kWidth)), static_cast<float>(next(kHeight)), scale, scale, rotation);
      sprite->SetHitTest(true, true);
      if (i % 10 == 1) {
        auto glow = VSceneGlow::CreateForNode(effects, 1.0f, 500, "linear");
        sprite->AddSceneListener(glow);
      } else if (i % 30 == 2) {
        auto fade = std::make_shared<VSceneFade>(effects);
        fade->ReadDescription(*Table("{ init = 1, range = -0.7, time = 60000 }"));
        sprite->AddSceneListener(fade);
      } else if (i % 30 == 5) {
        auto turn = std::make_shared<VSceneTransform>(effects, 60000.0f, true);
        turn->ReadDescription(*Table("{ time = 60000, rot = 6.28, scalex = 0.5, scaley = 0.5 }"));
        sprite->AddSceneListener(turn);
      }
      ++mSpriteCount;
    }

    auto text = TTextSprite::Create(*mSprites, 900, 40, 0, nullptr, 28, TColorF(1, 1, 1, 1), 0);
    text->SetText("Find the hidden objects: key, lamp, feather, coin, shell");
    mTextLine = std::make_shared<TextLineNode>(text);
    mRoot->AddChild(mTextLine);
    mTextLine->SetPositionXY(60, 720);
  }

  TRenderer& mRenderer;
  RecordingAdapter mAdapter;
  TAssetManager mCache;
  std::shared_ptr<TTextureContext> mTextures;
  TFontCache mFonts;
  std::unique_ptr<TSpriteContext> mSprites;
  BenchPlatform mPlatform;
  MemoryFiles mFiles;
  std::shared_ptr<VSceneContext> mContext;
  VSceneNode::NodePtr mRoot;
  std::shared_ptr<TextLineNode> mTextLine;
  lua_State* mLua = nullptr;
  int mSpriteCount = 0;
};

}  // namespace

int main() {
  const unsigned asked = host::display::raster::RasterDevice::DefaultThreadCount();
  auto memory = std::make_shared<host::display::memory::MemoryPresenter>(2);
  RendererReferenceFrame reference(memory, asked);
  if (!reference.Ready()) {
    std::fprintf(stderr, "the display did not open\n");
    return 1;
  }
  const unsigned threads = reference.Threads();
  PrintDisplayThreads(threads, asked);
  HiddenObjectScene scene(reference.Renderer(), reference.Settings());
  scene.RecordFrame();
  const std::vector<uint32_t> scenePixels = reference.Pixels();
  scene.Replay();
  const bool samePicture = reference.Pixels() == scenePixels;
  reference.Draw(false);
  // The three take turns frame by frame, so that a busy machine slows them alike.
  std::vector<double> sceneMs, replayMs, referenceMs;
  for (int i = 0; i < kFrames; ++i) {
    sceneMs.push_back(bench::CpuTimeOf([&] { scene.Frame(); }));
    replayMs.push_back(bench::CpuTimeOf([&] { scene.Replay(); }));
    referenceMs.push_back(bench::CpuTimeOf([&] { reference.Draw(false); }));
  }
  const double sceneMedian = bench::Median(sceneMs), referenceMedian = bench::Median(referenceMs);
  const double replayMedian = bench::Median(replayMs);
  std::printf("scene frame: %.3f ms, reference frame %.3f ms, ratio %.2f\n", sceneMedian, referenceMedian,
              sceneMedian / referenceMedian);
  std::printf(
      "scene graph: scene frame %.3f ms, its draws replayed without it %.3f ms, ratio %.2f%s\n",
      sceneMedian, replayMedian, sceneMedian / replayMedian,
      samePicture ? "" : " (the replayed picture DIFFERS from the scene's)");

  // The sprites alone, on one core, against SDL2's software renderer.
  reference.SetThreads(1);
  SdlReplay sdl(scene.Draws());
  scene.Replay(false);
  sdl.Draw();
  std::vector<double> spritesMs, sdlMs;
  for (int i = 0; i < kFrames; ++i) {
    spritesMs.push_back(bench::CpuTimeOf([&] { scene.Replay(false); }));
    sdlMs.push_back(bench::CpuTimeOf([&] { sdl.Draw(); }));
  }
  const double spritesMedian = bench::Median(spritesMs), sdlMedian = bench::Median(sdlMs);
  std::printf("scaled sprites: renderer %.3f ms (one core), SDL2 software %.3f ms (linear filtering), ratio %.2f\n",
              spritesMedian, sdlMedian, spritesMedian / sdlMedian);
  std::printf("  (%zu copies, %d of them turned)\n", sdl.Copies(), sdl.turned);

  // The scene's draws on several threads against one core, taking turns.
  scene.Replay();
  const std::vector<uint32_t> onePixels = reference.Pixels();
  reference.SetThreads(threads);
  scene.Replay();
  const bool sameThreaded = reference.Pixels() == onePixels;
  std::vector<double> oneMs, manyMs, oneCpu, manyCpu;
  std::vector<std::vector<double>> manyThreads, manyWakes;
  for (int i = 0; i < kFrames; ++i) {
    reference.SetThreads(1);
    scene.Replay();
    oneMs.push_back(bench::TimeOf([&] { scene.Replay(); }));
    oneCpu.push_back(bench::CpuTimeOf([&] { scene.Replay(); }));
    reference.SetThreads(threads);
    scene.Replay();
    manyMs.push_back(bench::TimeOf([&] { scene.Replay(); }));
    manyCpu.push_back(bench::CpuTimeOf([&] { scene.Replay(); }));
    manyThreads.push_back(reference.WorkTimes());
    manyWakes.push_back(reference.WakeDelays());
  }
  const double oneMedian = bench::Median(oneMs), manyMedian = bench::Median(manyMs);
  std::printf("frame on %u threads: %.3f ms, one core %.3f ms, ratio %.2f (aim: at most %.2f; hidden-object scene%s)\n",
              threads, manyMedian, oneMedian, manyMedian / oneMedian, kThreadsAim,
              sameThreaded ? "" : "; the picture DIFFERS");
  FreeCoresLine(threads, manyCpu, manyThreads, oneCpu, manyWakes, manyMedian, manyMedian / oneMedian, "hidden-object scene");
  return samePicture && sameThreaded ? 0 : 1;
}
