#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../display/display_fixture.h"
#include "../display/recording_display_host.h"
#include "core/platform/assets/asset_manager.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/content_error.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "imagefixtures/jpeg_fixture_writer.h"
#include "imagefixtures/png_fixture_writer.h"

// A renderer on a memory display, an asset cache and a texture context over
// them, and image files made by the test, readable through the engine's file
// layer under the names the test gives while the fixture lives.
class TextureFixture : public DisplayFixture {
 protected:
  using PixelAt = std::function<uint32_t(int x, int y)>;

  void SetUp() override {
    DisplayFixture::SetUp();
    // Each test names the faults of its own files.
    ForgetContentErrors();
    MakeRenderer();
  }
  void TearDown() override {
    ForgetContentErrors();
    context.reset();
    renderer.reset();
    for (const auto& [name, bytes] : mFiles)
      RegisterMemoryFileAs(TString(name.c_str()), nullptr, 0);
    DisplayFixture::TearDown();
  }

  // A new renderer (and context) on the current display system.
  void MakeRenderer() {
    context.reset();
    renderer = std::make_unique<TRenderer>(*mSystem, *mWindows, host, settings);
    renderer->Display().SetGameWindow(mWindow);
    context = TTextureContext::Create(*renderer, settings, &cache);
  }
  void OpenDisplay(uint32_t width = 640, uint32_t height = 480) {
    renderer->Display().SetDisplay(width, height, false, false, false, false);
    ASSERT_TRUE(renderer->Display().IsDisplayReady());
  }

  // Makes a file readable under `name`.
  void AddFile(const std::string& name, std::string bytes) {
    std::string& kept = mFiles[name] = std::move(bytes);
    RegisterMemoryFileAs(TString(name.c_str()), kept.data(), static_cast<unsigned>(kept.size()));
  }
  // A PNG of 0xAARRGGBB pixels, RGBA or RGB.
  void AddPng(const std::string& name, int width, int height, const PixelAt& pixel,
              bool alpha = true) {
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colorType = alpha ? 6 : 2;  // RGBA, RGB
    for (int y = 0; y < height; ++y) {
      std::vector<uint8_t> row;
      for (int x = 0; x < width; ++x) {
        const uint32_t p = pixel(x, y);
        row.push_back(static_cast<uint8_t>(p >> 16));
        row.push_back(static_cast<uint8_t>(p >> 8));
        row.push_back(static_cast<uint8_t>(p));
        if (alpha) row.push_back(static_cast<uint8_t>(p >> 24));
      }
      picture.rows.push_back(std::move(row));
    }
    const std::vector<uint8_t> bytes = EncodePng(picture);
    AddFile(name, std::string(bytes.begin(), bytes.end()));
  }
  void AddSolidPng(const std::string& name, int width, int height, uint32_t argb,
                   bool alpha = true) {
    AddPng(
        name, width, height, [argb](int, int) { return argb; }, alpha);
  }
  // A grey JPEG of one value.
  void AddJpeg(const std::string& name, int width, int height, uint8_t grey) {
    JpegPicture picture;
    picture.width = width;
    picture.height = height;
    picture.components = 1;
    picture.samples.assign(static_cast<size_t>(width) * height, grey);
    const std::vector<uint8_t> bytes = EncodeJpeg(picture);
    AddFile(name, std::string(bytes.begin(), bytes.end()));
  }

  // The back buffer's pixel at (x, y) as 0xAARRGGBB.
  uint32_t BackBufferPixel(uint32_t x, uint32_t y) {
    const auto& back = renderer->Display().Context().GetBackBuffer();
    return back->ReadArgb()[static_cast<size_t>(y) * back->Width() + x];
  }

  RecordingHost host;
  TSettingsStore settings;
  TAssetManager cache;
  std::unique_ptr<TRenderer> renderer;
  std::shared_ptr<TTextureContext> context;

 private:
  std::map<std::string, std::string> mFiles;
};
