/*
 * Checks animated sprites end to end: small XML animations are written to test files, loaded as
 * textures, and given to sprites under the fixture's root. Frame scripts run as tasks against a
 * clock that the tests own, so playback moves on when Step advances the time and runs the task
 * list. The tests then look at the stored frame, the drawn pixels, the picked node, the written
 * description, the script's globals or the captured error text. Frame numbers are one-based in
 * SetCurrentFrame, in descriptions and in frame scripts, but zero-based in SetFrame and
 * GetCurrentFrame.
 */
#include <string>
#include <vector>

#include "../../core/hadex_fixture.h"
#include "core/platform/log/content_error.h"
#include "core/platform/tasks/platform_time.h"
#include "framework/scene/description/scene_description.h"
#include "framework/scene/sprites/animated_sprite.h"
#include "sprite_fixture.h"

namespace {

// The colour of frame i (0-based) of the test animation.
uint32_t FrameColour(int i) { return 0xFF000000u | static_cast<uint32_t>(40 * (i + 1)) << 16; }

// Animated sprites with a five-frame animation of 8 x 8 frames, each of one
// colour, registered at their centres, whose frame script plays frames 1, 3
// and 5 ten milliseconds apart; the sprites' scripts run on the test's task
// list and time.
class AnimatedSpriteTest : public SpriteFixture {
 protected:
  // The base fixture has to run first because it creates the scene context that receives the
  // platform here. The sheet is 40 pixels wide, so x / 8 gives columns 0 to 4, and the loop lays
  // one frame over each column: frame 3 starts at x = 24.
  void SetUp() override {
    SpriteFixture::SetUp();
    // The lambda reads the member on each call, so a later change to the clock is seen without
    // setting the source again.
    SetPlatformTimeSource([this] { return now; });
    sceneContext->platform = &platform;
    AddPng("anim/sheet.png", 40, 8, [](int x, int) { return FrameColour(x / 8); });
    std::string frames;
    for (int i = 0; i < 5; ++i)
      frames += "<frame x=\"" + std::to_string(8 * i) + "\" y=\"0\" w=\"8\" h=\"8\" regx=\"4\" regy=\"4\"/>";
    AddFile("anim/blink.xml", "<sequence name=\"blink\"><img name=\"sheet.png\"/><framelist>" + frames +
                                  "</framelist><script luascript=\"function DoAnim() delay(10); frames{1,3,5}; "
                                  "end\"/></sequence>");
    AddSolidPng("still.png", 8, 8, 0xFFFFFFFFu);
  }
  // The sprites go before the task list is cleared, and both go before the base closes its Lua
  // state. The time source captures this fixture, so it must be replaced before the fixture is
  // destroyed.
  void TearDown() override {
    root.reset();
    tasks.Clear();
    SetPlatformTimeSource({});
    SpriteFixture::TearDown();
  }

  // The sprite joins the root before it gets its texture. The animation is asked for by its path
  // without the .xml ending.
  std::shared_ptr<VAnimatedSprite> AddAnimated(float x, float y) {
    auto sprite = std::static_pointer_cast<VAnimatedSprite>(VSceneNode::CreateFromFactory(&VAnimatedSprite::Create));
    root->AddChild(sprite);
    sprite->SetTexture(TAnimatedTexture::Get(*context, "anim/blink", "", ""));
    sprite->SetPositionXY(x, y);
    return sprite;
  }
  // Time moves before the pass, so a script whose delay ends exactly at the new time resumes in
  // this same call.
  void Step(uint32_t ms) {
    now += ms;
    tasks.Run(TTaskPass::kOrdinary);
  }
  // Reads a global of the sprite's own script state, not of the fixture's. Numbers count as
  // strings in Lua and come back as text; a value that is neither string, number nor boolean reads
  // as "nil". The text is copied before the pop, since Lua may free a string that is no longer on
  // the stack.
  std::string ScriptGlobal(VAnimatedSprite& sprite, const char* name) {
    lua_State* L = sprite.GetScript()->GetState();
    lua_getglobal(L, name);
    const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : "nil";
    lua_pop(L, 1);
    return text;
  }

  uint32_t now = 1000;
  // Must stay above the platform, which is constructed from it: members are initialised in order
  // of declaration.
  TTaskList tasks;
  RecordingPlatform platform{tasks};
};

TEST_F(AnimatedSpriteTest, CurrentFramesAreOneBasedAndKeptWithinTheFrames) {
  auto sprite = AddAnimated(20, 20);
  ASSERT_EQ(sprite->GetFrameCount(), 5);
  // Each pair is the one-based request and the zero-based result: 9 is held to the fifth frame and
  // stored as 4, while 0 and -3 are held to the first and stored as 0.
  const std::pair<int, int> cases[] = {{1, 0}, {5, 4}, {9, 4}, {0, 0}, {-3, 0}, {3, 2}};
  for (const auto& [asked, stored] : cases) {
    sprite->SetCurrentFrame(asked);
    EXPECT_EQ(sprite->GetCurrentFrame(), stored) << asked;
  }
  sprite->PushToLua(lua);
  lua_setglobal(lua, "sprite");
  // The Lua binding mixes the two bases in the same way: setting 4 reads back as 3.
  ASSERT_TRUE(LuaRunString(lua, "sprite.SetCurrentFrame(4); shown = sprite.GetCurrentFrame()"));
  lua_getglobal(lua, "shown");
  EXPECT_EQ(lua_tonumber(lua, -1), 3);
  lua_pop(lua, 1);

  // A plain texture has no frames, so the count drops to 0 and a request for frame 3 stores 0.
  sprite->SetTexture(TTexture::Get(*context, "still.png", 0));
  sprite->SetCurrentFrame(3);
  EXPECT_EQ(sprite->GetCurrentFrame(), 0);
  EXPECT_EQ(sprite->GetFrameCount(), 0);
  EXPECT_EQ(sprite->GetLocalRect(), TRect(-4, -4, 4, 4)) << "a still image measures as a sprite";
}

TEST_F(AnimatedSpriteTest, TheFrameScriptStepsThroughFramesOnePerYield) {
  auto sprite = AddAnimated(20, 20);
  ASSERT_TRUE(sprite->HasScript()) << "the animation's frame script made the sprite's script";
  // Starting the thread runs it up to its first yield, so frame 1 shows with no time passed. The
  // steps at 1010 and 1020 show frames 3 and 5, stored as 2 and 4; the one at 1030 lets the
  // function return, which ends play and leaves the last frame showing.
  sprite->StartPlayThread("DoAnim", 0);
  EXPECT_TRUE(sprite->IsPlaying());
  EXPECT_EQ(sprite->GetCurrentFrame(), 0);
  Step(10);
  EXPECT_EQ(sprite->GetCurrentFrame(), 2);
  Step(10);
  EXPECT_EQ(sprite->GetCurrentFrame(), 4);
  Step(10);
  EXPECT_FALSE(sprite->IsPlaying());
  EXPECT_EQ(sprite->GetCurrentFrame(), 4);
}

TEST_F(AnimatedSpriteTest, SpritesSharingAnAnimationEachDrawTheirOwnFrame) {
  auto first = AddAnimated(10, 10);
  auto second = AddAnimated(30, 10);
  // Both sprites use the same animation, so a frame kept with the texture instead of the sprite
  // would paint both pixels in one colour.
  first->SetFrame(1);
  second->SetFrame(3);
  DrawScene();
  EXPECT_EQ(BackBufferPixel(10, 10), FrameColour(1));
  EXPECT_EQ(BackBufferPixel(30, 10), FrameColour(3));

  first->SetHitTest(true, true);
  second->SetHitTest(true, true);
  EXPECT_EQ(Pick(10, 10), first) << "the probe draws the picked sprite's frame";
  EXPECT_EQ(Pick(30, 10), second);
}

TEST_F(AnimatedSpriteTest, AFrameOutsideTheAnimationIsStoredButCannotBePicked) {
  auto sprite = AddAnimated(20, 20);
  sprite->SetHitTest(true, true);
  // Unlike SetCurrentFrame, the description's frame is not held to the range: 7 is stored as 6,
  // past the last index 4, which leaves an empty rectangle and nothing to hit.
  sprite->OnAddedToScene(*Table("{ frame = 7 }"));
  EXPECT_EQ(sprite->GetCurrentFrame(), 6);
  EXPECT_EQ(sprite->GetLocalRect(), TRect());
  EXPECT_EQ(Pick(20, 20), nullptr);
  sprite->SetCurrentFrame(2);
  EXPECT_EQ(Pick(20, 20), sprite);
}

TEST_F(AnimatedSpriteTest, DescriptionsWriteTheFrameAndThePlayThread) {
  auto sprite = AddAnimated(20, 20);
  VSceneDescription still;
  sprite->WriteDescription(still);
  EXPECT_EQ(still.Find("frame"), nullptr) << "frame 0 is the default";
  EXPECT_EQ(still.Find("play"), nullptr);

  // The value makes a round trip: 3 is stored as 2 and written as 3 again.
  sprite->OnAddedToScene(*Table("{ frame = 3 }"));
  VSceneDescription third;
  sprite->WriteDescription(third);
  ASSERT_NE(third.Find("frame"), nullptr);
  EXPECT_EQ(std::get<double>(*third.Find("frame")), 3.0);

  sprite->OnAddedToScene(*Table("{ play = 'DoAnim' }"));
  VSceneDescription playing;
  sprite->WriteDescription(playing);
  EXPECT_EQ(playing.Find("frame"), nullptr) << "the play thread showed frame 1 at once";
  ASSERT_NE(playing.Find("play"), nullptr);
  EXPECT_EQ(std::get<std::string>(*playing.Find("play")), "DoAnim");
}

// A frame script that does not compile is named once by its animation
// file, with the compiler's line of the script, and the function it would
// have defined is not named again; a function an animation's script lacks
// is named with the animation file that should define it.
TEST_F(AnimatedSpriteTest, FrameScriptFaultsAreNamedWithTheAnimationFile) {
  ForgetContentErrors();
  AddFile("anim/broken.xml",
          "<sequence name=\"broken\"><img name=\"sheet.png\"/><framelist><frame x=\"0\" y=\"0\" "
          "w=\"8\" h=\"8\"/></framelist><script luascript=\"function Shake() x = = 1 "
          "end\"/></sequence>");
  // Capturing starts before the animation is loaded, so the compile message is caught whichever
  // call reports it.
  testing::internal::CaptureStderr();
  // Two sprites load the broken animation and both try to play it, yet the expected text holds a
  // single line for it.
  for (int i = 0; i < 2; ++i) {
    auto sprite = std::static_pointer_cast<VAnimatedSprite>(
        VSceneNode::CreateFromFactory(&VAnimatedSprite::Create));
    root->AddChild(sprite);
    sprite->SetTexture(TAnimatedTexture::Get(*context, "anim/broken", "", ""));
    sprite->StartPlayThread("Shake", 0);
    EXPECT_FALSE(sprite->IsPlaying());
  }
  AddAnimated(20, 20)->StartPlayThread("Wobble", 0);
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "anim/broken: its frame script does not compile: line 1 of the script: unexpected symbol "
      "near `='\n"
      "anim/blink: Function Wobble not found. The script of node '' does not define it.\n");
}

// A frame script written as the element's text, with strings that open and
// close beside blanks, is loaded from its file and runs as written.
TEST_F(AnimatedSpriteTest, AFrameScriptWithStringsBesideBlanksRunsAsWritten) {
  // The script stands before the frame list, so a reader that lost its place in the quotes would
  // also lose the frames. For n = 1, 2, 3 the loop shows frames 1, 3 and 5, and it sets the global
  // before the call that yields, so text and frame change together.
  AddFile("anim/count.xml",
          "<sequence name=\"count\"><img name=\"sheet.png\"/>\n<script>\n"
          "-- counts the frames it shows, \"quoted\"\n"
          "function DoAnim()\n"
          "  delay(10);\n"
          "  for n = 1, 3 do\n"
          "    said = \"Frame \" .. n .. \" of \" .. 'three' .. \" \\\"shown\\\"\"\n"
          "    frames{2 * n - 1};\n"
          "  end\n"
          "end\n"
          "</script>\n<framelist><frame x=\"0\" y=\"0\" w=\"8\" h=\"8\"/>"
          "<frame x=\"8\" y=\"0\" w=\"8\" h=\"8\"/><frame x=\"16\" y=\"0\" w=\"8\" h=\"8\"/>"
          "<frame x=\"24\" y=\"0\" w=\"8\" h=\"8\"/><frame x=\"32\" y=\"0\" w=\"8\" h=\"8\"/>"
          "</framelist></sequence>\n");
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  auto sprite = std::static_pointer_cast<VAnimatedSprite>(
      VSceneNode::CreateFromFactory(&VAnimatedSprite::Create));
  root->AddChild(sprite);
  sprite->SetTexture(TAnimatedTexture::Get(*context, "anim/count", "", ""));
  ASSERT_EQ(sprite->GetFrameCount(), 5) << "the frames after the script are read";
  sprite->StartPlayThread("DoAnim", 0);
  EXPECT_TRUE(sprite->IsPlaying());
  std::vector<std::pair<int, std::string>> seen;
  // The first reading needs no step, because starting the thread has already shown frame 1.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) Step(10);
    seen.emplace_back(sprite->GetCurrentFrame(), ScriptGlobal(*sprite, "said"));
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{{0, "Frame 1 of three \"shown\""},
                                                            {2, "Frame 2 of three \"shown\""},
                                                            {4, "Frame 3 of three \"shown\""}}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing to name";
}

TEST_F(AnimatedSpriteTest, SelfAnswersTheSpriteOnce) {
  auto sprite = AddAnimated(20, 20);
  std::shared_ptr<VScript> script = sprite->GetScript();
  // rawequal compares identity without metamethods, so two separate wrappers of one sprite would
  // fail here.
  ASSERT_TRUE(LuaRunString(script->GetState(), "a = Self(); b = Self(); same = rawequal(a, b) and a.GetCurrentFrame() == 0"));
  EXPECT_EQ(ScriptGlobal(*sprite, "same"), "true");
}

}  // namespace
