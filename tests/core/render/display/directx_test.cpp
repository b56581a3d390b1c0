/*
 * Checks how a drawing context picks, refuses and remembers a display setup, and what it logs
 * about the hardware. A test shapes the simulated machine through OpenWith, creates the context in
 * a window or full screen, and reads the device, the flags and the log. Order matters: the machine
 * is opened before the context is made, and settings and placement are given before the creation
 * they should affect. A context keeps what it learned from a failed creation, so several tests
 * create twice on one context, or take a new context to start without that knowledge.
 */
#include "core/render/display/directx.h"

#include "core/platform/settings/settings_keys.h"
#include "display_fixture.h"
#include "host/display/caps.h"
#include "host/display/raster/thread_count.h"
#include "support/scoped_env.h"

using host::display::AdapterConfig;
using host::display::DeviceCall;
using host::display::DisplayConfig;
using host::display::FaultPlan;
using host::display::Result;

namespace {

class TDXContextTest : public DisplayFixture {
 protected:
  std::unique_ptr<TDXContext> MakeContext() {
    return std::make_unique<TDXContext>(*mSystem, *mWindows, mErrors, mSettings);
  }
  // A machine of one adapter that `change` adjusts.
  template <typename Change>
  void OpenWith(Change change) {
    // The callback gets both the first adapter and the whole configuration, because the desktop is
    // described outside the adapter. Changes count only once Open has run.
    DisplayConfig config = DefaultMachine();
    change(config.adapters[0], config);
    Open(config);
  }
  bool Windowed(TDXContext& context, uint32_t width = 640, uint32_t height = 480) {
    return context.Create(mWindow, false, width, height, 32, TDXContext::kCreateAlways);
  }
  bool FullScreen(TDXContext& context, uint32_t bitsPerPixel = 32) {
    return context.Create(mWindow, true, 1024, 768, bitsPerPixel, TDXContext::kCreateAlways);
  }

  // One store serves the contexts of a test. A context reads it at each creation, so a test can
  // change a setting between two creations, and creation can also write to it.
  TSettingsStore mSettings;
};

TEST_F(TDXContextTest, ADeviceIsMadeWithItsDepthBufferAndItsIdentifierLogged) {
  auto context = MakeContext();
  ASSERT_TRUE(Windowed(*context));
  ASSERT_NE(context->GetDevice(), nullptr);
  EXPECT_TRUE(context->HasDirect3D());
  EXPECT_TRUE(context->IsHardwareDevice());
  ASSERT_NE(context->GetBackBuffer()->AttachedZBuffer(), nullptr);
  // The depth buffer has to match the back buffer's width, here the 640 that Windowed asks for by
  // default.
  EXPECT_EQ(context->GetBackBuffer()->AttachedZBuffer()->Width(), 640u);
  EXPECT_NE(ReadLog().find(": Device identifier:"), std::string::npos) << ReadLog();
  EXPECT_NE(ReadLog().find("Driver: 'hadex-soft'"), std::string::npos);
  EXPECT_NE(context->DeviceText().find("Description: 'Hadex Software Display'"), std::string::npos);

  context->ReleaseDevice();
  EXPECT_EQ(context->GetDevice(), nullptr);
  EXPECT_EQ(context->GetDirectDraw(), nullptr);
}

TEST_F(TDXContextTest, WeakHardwareIsRefused) {
  // Both texture dimensions must reach 1024, so 1024 x 512 fails like 512 x 512. Missing hardware
  // rasterisation is refused too, except in a host window, where creation succeeds.
  struct Case {
    const char* label;
    uint32_t maxWidth, maxHeight, deviceCaps;
    bool hostWindow;
    bool created;
    const char* line;
  } cases[] = {
      {"512 textures", 512, 512, host::display::device_caps::kHwRasterization, false, false,
       "TDXContext::Create - context does not support 1024x1024 textures! Failing!"},
      {"1024 x 512 textures", 1024, 512, host::display::device_caps::kHwRasterization, false, false,
       "TDXContext::Create - context does not support 1024x1024 textures! Failing!"},
      {"software rasteriser", 4096, 4096, 0, false, false,
       "TDXContext::Create failed! Could not find a hardware renderer."},
      {"software rasteriser in a host window", 4096, 4096, 0, true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OpenWith([&](AdapterConfig& adapter, DisplayConfig&) {
      adapter.devices3d[0].maxTextureWidth = c.maxWidth;
      adapter.devices3d[0].maxTextureHeight = c.maxHeight;
      adapter.devices3d[0].deviceCaps = c.deviceCaps;
    });
    auto context = MakeContext();
    // The first field says whether the context sits in a host window. It is set before creation,
    // which decides on it.
    context->SetPlacement({c.hostWindow, false, 1.0f});
    EXPECT_EQ(Windowed(*context), c.created);
    if (c.line) {
      EXPECT_TRUE(Logged(c.line)) << ReadLog();
    }
    // A refused creation must leave no device behind.
    EXPECT_EQ(context->GetDevice() != nullptr, c.created);
  }
}

TEST_F(TDXContextTest, TheDesktopDecidesWhetherAWindowCanBeUsed) {
  // A colour count of -1 stands for true colour. With 256 colours only the window is refused, with
  // 16 both ways are, and only then is the few-colours flag set. On the 800 x 600 desktop a window
  // of that same size is refused, because its frame and caption need room as well.
  struct Case {
    const char* label;
    int32_t colours;
    uint32_t desktopWidth, desktopHeight;
    bool windowed, fullScreen, fewColours;
  } cases[] = {
      {"true colour", -1, 1024, 768, true, true, false},
      {"256 colours", 256, 1024, 768, false, true, false},
      {"16 colours", 16, 1024, 768, false, false, true},
      {"an 800 x 600 desktop", -1, 800, 600, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OpenWith([&](AdapterConfig&, DisplayConfig& config) {
      config.desktopColours = c.colours;
      config.desktop = {c.desktopWidth, c.desktopHeight, 32, 60};
    });
    auto context = MakeContext();
    // The same context tries the window first and full screen second, so a refused window must not
    // block full screen.
    EXPECT_EQ(Windowed(*context, 800, 600), c.windowed);
    EXPECT_EQ(FullScreen(*context), c.fullScreen);
    EXPECT_EQ(context->DesktopFewColours(), c.fewColours);
  }
}

// "fpuprecision" keeps the floating-point precision as the screen is taken,
// in a window and full screen, as the setting stands at each creation.
TEST_F(TDXContextTest, TheFpuPrecisionSettingKeepsThePrecisionAsTheScreenIsTaken) {
  const struct {
    const char* value;
    bool fullScreen;
    bool kept;
  } cases[] = {
      {"1", false, true},
      {"1", true, true},
      {"0", false, false},
      {"", true, false},
  };
  // One context runs through the cases, so a precision flag kept from an earlier creation would
  // show up in the later ones. An empty value counts as off.
  auto context = MakeContext();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "\"" << c.value << "\"" << (c.fullScreen ? " full screen" : " windowed"));
    mSettings.SetConfig(kSettingFpuPrecision, c.value);
    ASSERT_TRUE(c.fullScreen ? FullScreen(*context) : Windowed(*context));
    const uint32_t level = context->GetDirectDraw()->CooperativeLevel();
    EXPECT_EQ((level & host::display::cooperative::kFpuPreserve) != 0, c.kept);
    EXPECT_EQ((level & host::display::cooperative::kExclusive) != 0, c.fullScreen);
  }
}

TEST_F(TDXContextTest, WindowTooLargeCountsTheFrameAndCaption) {
  OpenWith([](AdapterConfig&, DisplayConfig& config) { config.desktop = {800, 600, 32, 60}; });
  auto context = MakeContext();
  // The last checks give the room needed: 794 wide and 575 high just fit into 800 x 600, which
  // leaves 6 pixels for the frame across and 25 for frame and caption down. 576 high needs 601,
  // and 795 wide needs 801.
  EXPECT_TRUE(context->IsWindowTooLarge(800, 600));
  EXPECT_TRUE(context->IsWindowTooLarge(640, 576));
  EXPECT_FALSE(context->IsWindowTooLarge(794, 575));
  EXPECT_TRUE(context->IsWindowTooLarge(795, 575));
}

TEST_F(TDXContextTest, FailuresOfTheBuffersSteerTheNextAttempts) {
  auto context = MakeContext();
  // The windowed back buffer runs out of video memory: windows are not tried again.
  mSystem->Faults().Inject(DeviceCall::CreateSurface, Result::DDERR_OUTOFVIDEOMEMORY, 1, 1);
  EXPECT_FALSE(Windowed(*context));
  EXPECT_TRUE(context->WindowOutOfVideoMemory());
  // The fault was used up by the first attempt, so this refusal comes from what the context
  // remembers.
  EXPECT_FALSE(Windowed(*context));
  EXPECT_TRUE(FullScreen(*context));

  // A 3-D device that wants its target in video memory: the next windowed
  // back buffer is put there.
  auto other = MakeContext();
  mSystem->Faults().Inject(DeviceCall::Create3DDevice, Result::D3DERR_SURFACENOTINVIDMEM);
  EXPECT_FALSE(Windowed(*other));
  EXPECT_TRUE(other->BackBufferInVideoMemory());
  ASSERT_TRUE(Windowed(*other));
  // The first windowed attempt fails but records the demand, and this second one acts on it.
  EXPECT_TRUE(other->GetBackBuffer()->Desc().caps & host::display::surface_caps::kVideoMemory);

  mSystem->Faults().Inject(DeviceCall::Create3DDevice, Result::DDERR_NOPALETTEATTACHED);
  EXPECT_FALSE(FullScreen(*other));
  EXPECT_EQ(other->DesktopColours(), 32);
}

// Spaces and neighbouring characters count: "Intel(R) 965 Express" matches, but "Intel(R)
// 965Express" and "Intel(R) G965 Express" do not. A listed number without the Intel name, as in
// "Radeon 82945", does not match either.
TEST_F(TDXContextTest, TheChipListIsPlainSubstringTests) {
  struct Case {
    const char* description;
    bool broken;
  } cases[] = {
      {"Intel(R) 82945G Express Chipset Family", true},
      {"Intel(R) 82810E Graphics Controller", true},
      {"Mobile Intel(R) 915GM/GMS,910GML Express", true},
      {"Intel(R)915GM", false},
      {"Intel(R) G965 Express", false},
      {"Intel(R) 965 Express", true},
      {"Intel(R) 965Express", false},
      {"Radeon 82945", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TDXContext::HasBrokenIndexedVertices(c.description), c.broken) << c.description;
  }

  OpenWith([](AdapterConfig& adapter, DisplayConfig&) {
    adapter.identifier.description = "Intel(R) 82845G/GL/GE/PE/GV Graphics Controller";
  });
  auto context = MakeContext();
  ASSERT_TRUE(Windowed(*context));
  // Creation itself turns the setting on when the adapter's description is on the list.
  EXPECT_TRUE(mSettings.IsEnabled(kSettingBrokenIndexedVerts));
}

TEST_F(TDXContextTest, TheExpandingAdapterWithLargeVideoMemoryUseFallsTo16Bits) {
  // The two descriptions differ only by a trailing space. The adapter is recognised by its exact
  // text, so the second one is treated as an ordinary adapter.
  for (const char* description : {"SiS Mirage 3 Graphics", "SiS Mirage 3 Graphics "}) {
    SCOPED_TRACE(description);
    OpenWith([&](AdapterConfig& adapter, DisplayConfig&) {
      adapter.identifier.description = description;
      // The fall to 16 bits needs a mode of that depth at the full screen size.
      adapter.modes.push_back({1024, 768, 16, 60});
    });
    mSettings.SetConfig(kSettingLargeVramUsage, "1");
    auto context = MakeContext();
    ASSERT_TRUE(FullScreen(*context));
    const bool exact = std::string(description) == "SiS Mirage 3 Graphics";
    EXPECT_EQ(context->ExpandIndexedVertices(), exact);
    EXPECT_EQ(context->RequestedLowMemoryVideo(), exact);
    EXPECT_EQ(context->GetDirectDraw()->CurrentMode().bitsPerPixel, exact ? 16u : 32u);
  }
}

TEST_F(TDXContextTest, IdentifierTextFollowsItsLayout) {
  host::display::DeviceIdentifier id;
  id.driver = "drv";
  id.description = "desc";
  // The version prints as two hexadecimal halves without leading zeros: 0x0006000E becomes 6000e
  // and 0x000A1234 becomes a1234. The ids below print in hexadecimal and then in decimal, so
  // 0x10DE gives 10de (4318).
  id.driverVersion = 0x0006000E000A1234ull;
  id.vendorId = 0x10DE;
  id.deviceId = 0x20;
  id.subSysId = 0;
  id.revision = 0xA1;
  id.guid = {0x1, 0x2, 0xDEADBEEF, 0x4};
  EXPECT_EQ(TDXContext::FormatDeviceIdentifier(id),
            "Device identifier:  \n  Driver: 'drv'\n  Description: 'desc'\n  Version: 6000e:a1234\n"
            "  Vendor ID: 10de (4318)\n  Device ID: 20 (32)\n  SubSys:  : 0 (0)\n  Revision:  a1 (161)\n"
            "  GUID:      1:2:deadbeef:4\n");
}

TEST_F(TDXContextTest, EachCreationAppendsItsCapabilityDumpsToTheDeviceText) {
  OpenWith([](AdapterConfig& adapter, DisplayConfig&) {
    adapter.videoMemoryTotal = 0x12345678;
    adapter.devices3d[0].maxTextureWidth = 2048;
  });
  auto context = MakeContext();
  ASSERT_TRUE(Windowed(*context));
  const std::string text = context->DeviceText();
  const size_t display = text.find("DDCAPS: ");
  const size_t device = text.find("D3DDESC: ");
  ASSERT_NE(display, std::string::npos) << text;
  ASSERT_NE(device, std::string::npos) << text;
  EXPECT_GT(display, text.find("Device identifier:"));
  // Two hexadecimal digits per byte: a 380-byte and a 236-byte record, each
  // a line of its own, led by its size and (here) the total video memory and
  // the largest texture width, least significant byte first.
  const std::string displayHex = text.substr(display + 8, 760);
  const std::string deviceHex = text.substr(device + 9, 472);
  EXPECT_EQ(text.substr(display + 8 + 760, 1), "\n");
  // Taking the rest of the text also proves that the device dump comes last and ends with a single
  // newline.
  EXPECT_EQ(text.substr(device + 9 + 472), "\n");
  // The size 380 is 0x17C, so its bytes read 7C 01 00 00, and the memory 0x12345678 reads 78 56 34
  // 12.
  EXPECT_EQ(displayHex.substr(0, 16), "7C01000078563412");
  EXPECT_EQ(deviceHex.substr(0, 8), "EC000000");
  // Each 32-bit field takes eight digits, so this is the seventh field. The width 2048 is 0x800,
  // which reads 00 08 00 00.
  EXPECT_EQ(deviceHex.substr(6 * 8, 8), "00080000");
  EXPECT_EQ(displayHex.find_first_not_of("0123456789ABCDEF"), std::string::npos);

  // The text is never cleared: a second creation adds its own lines.
  ASSERT_TRUE(Windowed(*context));
  // The search starts at the old text's end, so only a newly appended dump can satisfy it.
  EXPECT_NE(context->DeviceText().find("DDCAPS: ", text.size()), std::string::npos);
}

// Drawing threads the system refuses are done without: the device draws on
// those it got, and the log says so once for the context, however often the
// device is made again. A setting that is no count is named once as well.
TEST_F(TDXContextTest, RefusedDrawingThreadsAreLoggedOnce) {
  test_support::ScopedEnv threads(host::display::raster::kDisplayThreadsVariable, "4");
  // One thread start is let through and the later ones are refused. Together with the calling
  // thread that makes 2 drawing threads instead of 4.
  mSystem->Faults().Inject(DeviceCall::StartThread, Result::E_OUTOFMEMORY, FaultPlan::kAlways, 1);
  auto context = MakeContext();
  ASSERT_TRUE(Windowed(*context));
  EXPECT_EQ(context->GetDevice()->ThreadCount(), 2u);
  ASSERT_TRUE(Windowed(*context));
  const std::string line =
      "The system refused the display a drawing thread: it draws on 2 threads instead of 4";
  EXPECT_TRUE(Logged(line)) << ReadLog();
  const std::string log = ReadLog();
  // The first and last finds are at the same place only if the line occurs once, although the
  // device was made twice.
  EXPECT_EQ(log.find(line), log.rfind(line)) << log;

  // Every thread refused: the calling thread draws alone.
  mSystem->Faults().Inject(DeviceCall::StartThread, Result::E_OUTOFMEMORY, FaultPlan::kAlways);
  // The line is logged once per context, so a new context is needed to get the wording for a
  // single thread.
  auto alone = MakeContext();
  ASSERT_TRUE(Windowed(*alone));
  EXPECT_EQ(alone->GetDevice()->ThreadCount(), 1u);
  EXPECT_TRUE(Logged("The system refused the display a drawing thread: "
                     "it draws on the calling thread alone instead of 4 threads"))
      << ReadLog();
  // The refusals end here, so that the next context is tested on its setting alone.
  mSystem->Faults().ClearAll();

  test_support::ScopedEnv wrong(host::display::raster::kDisplayThreadsVariable, "many");
  auto unset = MakeContext();
  ASSERT_TRUE(Windowed(*unset));
  ASSERT_TRUE(Windowed(*unset));
  // The text stops before the number of threads, which this test does not fix.
  const std::string named =
      "ENGINE_DISPLAY_THREADS=\"many\" is not a thread count (a whole number from 1): "
      "the display draws on";
  const std::string after = ReadLog();
  EXPECT_NE(after.find(named), std::string::npos) << after;
  EXPECT_EQ(after.find(named), after.rfind(named)) << after;
}

// Pairs follow the byte order and keep leading zeros, so 0x0A gives "0A" and 0x00 gives "00". A
// count of zero or below gives an empty string.
TEST(FormatHexBytesTest, BytesBecomeUpperCaseDigitPairs) {
  const uint8_t bytes[] = {0x0A, 0xFF, 0x00, 0x7C};
  EXPECT_EQ(FormatHexBytes(bytes, 4), "0AFF007C");
  EXPECT_EQ(FormatHexBytes(bytes, 0), "");
  EXPECT_EQ(FormatHexBytes(bytes, -1), "");
}

}  // namespace
