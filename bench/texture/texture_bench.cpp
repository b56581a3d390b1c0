// Loading a 1024 x 1024 RGBA PNG as a texture (decoding through the engine's
// file layer, the surface made on the memory display, the pixels written into
// it) beside libpng decoding the same bytes from memory into 32-bit pixels,
// and the engine's own decoder alone, in the same run; prints the medians
// and the ratio of the load to libpng alone.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/image/decoded_image.h"
#include "core/platform/image/png_file_reader.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "host/display/display_system.h"
#include "host/display/memory/memory_presenter.h"
#include "host/window/memory/memory_window_backend.h"
#include "host/window/window_system.h"
#include "imagefixtures/png_fixture_writer.h"
#include "median.h"
#include "support/idle_display_host.h"
#include "figures_reporter.h"

namespace {

constexpr int kSide = 1024;
// Runs of each load or decode whose median is printed.
constexpr int kRuns = 9;
constexpr const char* kName = "bench/picture.png";

const std::vector<uint8_t>& PngBytes() {
  static const std::vector<uint8_t> bytes = [] {
    PngPicture picture;
    picture.width = kSide;
    picture.height = kSide;
    picture.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < kSide; ++y) {
      std::vector<uint8_t> row;
      row.reserve(kSide * 4);
      for (int x = 0; x < kSide; ++x) {
        row.push_back(static_cast<uint8_t>(x * 255 / kSide));
        row.push_back(static_cast<uint8_t>(y * 255 / kSide));
        row.push_back(static_cast<uint8_t>((x ^ y) & 0xFF));
        row.push_back(static_cast<uint8_t>(((x * 7 + y * 3) & 0x7F) + 128));
      }
      picture.rows.push_back(std::move(row));
    }
    return EncodePng(picture);
  }();
  return bytes;
}

// ---- libpng alone

struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t position;
};

size_t DecodeWithLibpng() {
  Reader reader{&PngBytes(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint32_t> pixels(static_cast<size_t>(kSide) * kSide);
  std::vector<png_bytep> rows(kSide);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
  }
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    const size_t n = std::min(length, r->bytes->size() - r->position);
    std::memcpy(out, r->bytes->data() + r->position, n);
    r->position += n;
    if (n < length) png_error(p, "Read Error");
  });
  png_read_info(png, info);
  png_set_bgr(png);  // blue, green, red, alpha in memory: 0xAARRGGBB words
  png_read_update_info(png, info);
  for (int y = 0; y < kSide; ++y)
    rows[y] = reinterpret_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * kSide);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return pixels.size();
}

// ---- the engine

// A memory display of 800 x 600 with a renderer and a texture context
// without a cache, so every request loads the file again.
class Engine {
 public:
  Engine() {
    mHost.hosted = true;  // no display settings file is looked for
    RegisterMemoryFileAs(kName, PngBytes().data(), static_cast<unsigned>(PngBytes().size()));
    mWindows = std::make_unique<host::window::WindowSystem>(
        std::make_unique<host::window::MemoryWindowBackend>());
    host::window::WindowDesc desc;
    desc.title = "bench";
    desc.placement = {0, 0, 800, 600};
    const host::window::WindowHandle window = mWindows->CreateWindow(desc);
    host::display::DisplayConfig config = host::display::DefaultDisplayConfig();
    config.desktop = {1920, 1080, 32, 60};
    mSystem = std::make_unique<host::display::DisplaySystem>(
        config, std::make_shared<host::display::memory::MemoryPresenter>());
    mRenderer = std::make_unique<TRenderer>(*mSystem, *mWindows, mHost, mSettings);
    mRenderer->Display().SetGameWindow(window);
    mRenderer->Display().SetDisplay(800, 600, false, false, false, false);
    mContext = TTextureContext::Create(*mRenderer, mSettings, nullptr);
  }
  ~Engine() { RegisterMemoryFileAs(kName, nullptr, 0); }
  bool Ready() const { return mRenderer->Display().IsDisplayReady(); }
  // The engine's decoder alone, through the file layer.
  size_t Decode() {
    TDecodedImage image;
    return LoadPngImage(kName, image) ? static_cast<size_t>(image.width) : 0;
  }
  size_t Load() {
    std::shared_ptr<TTexture> texture = TTexture::Get(*mContext, kName, 0);
    return texture && texture->GetSurface() ? static_cast<size_t>(texture->GetWidth()) : 0;
  }

 private:
  IdleDisplayHost mHost;
  TSettingsStore mSettings;
  std::unique_ptr<host::window::WindowSystem> mWindows;
  std::unique_ptr<host::display::DisplaySystem> mSystem;
  std::unique_ptr<TRenderer> mRenderer;
  std::shared_ptr<TTextureContext> mContext;
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

void BM_TextureLoad(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TheEngine().Load());
}
BENCHMARK(BM_TextureLoad)->Unit(benchmark::kMillisecond);

void BM_EngineDecode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TheEngine().Decode());
}
BENCHMARK(BM_EngineDecode)->Unit(benchmark::kMillisecond);

// A thin picture from a file of a few dozen bytes, 1529 x 1 grey: its
// decode costs its own row, not the 2048 x 2048 square it pads to.
size_t DecodeThinPicture() {
  static constexpr const char* kThinName = "bench/thin.png";
  static const std::vector<uint8_t> bytes = [] {
    PngPicture picture;
    picture.width = 1529;
    picture.height = 1;
    picture.colorType = PNG_COLOR_TYPE_GRAY;
    picture.bitDepth = 1;
    picture.rows.assign(1, std::vector<uint8_t>((1529 + 7) / 8, 0));
    return EncodePng(picture);
  }();
  static const bool registered = [] {
    RegisterMemoryFileAs(kThinName, bytes.data(), static_cast<unsigned>(bytes.size()));
    return true;
  }();
  (void)registered;
  TDecodedImage image;
  return LoadPngImage(kThinName, image) ? image.ByteCount() : 0;
}

void BM_EngineDecodeThinPicture(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DecodeThinPicture());
}
BENCHMARK(BM_EngineDecodeThinPicture)->Unit(benchmark::kMicrosecond);

void BM_LibpngDecode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DecodeWithLibpng());
}
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!TheEngine().Ready() || TheEngine().Load() != kSide || DecodeWithLibpng() == 0) {
    std::printf("texture bench: the display or the picture could not be made\n");
    return 1;
  }
  const auto median = [](auto work) {
    return bench::MedianTime(kRuns, [&] { benchmark::DoNotOptimize(work()); });
  };
  const double texture = median([] { return TheEngine().Load(); });
  const double decode = median([] { return TheEngine().Decode(); });
  const double libpng = median(DecodeWithLibpng);
  std::printf(
      "png texture %dx%d: load %.2f ms, engine decode %.2f ms, libpng decode alone %.2f ms, "
      "ratio %.2f\n",
      kSide, kSide, texture, decode, libpng, texture / libpng);
  std::fflush(stdout);
  return bench::RunBenchmarks(argc, argv);
}
