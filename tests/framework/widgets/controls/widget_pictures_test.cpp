// Buttons and sliders drawn through the scene manager on the memory
// display and compared with reference pictures.
#include <gtest/gtest.h>

#include "../controls_fixture.h"
#include "core/render/texture/texture.h"
#include "framework/widgets/controls/sprite_button.h"
#include "framework/widgets/controls/sprite_slider.h"

namespace {

// Both tests declare their widgets, bring them into the wanted state and only then draw, because a
// picture records just the state at the moment of Render().
class WidgetPictures : public ControlsTest {
 protected:
  void Render() {
    // Queued tasks run first, so work the widgets have deferred is done before the frame is drawn.
    RunTasks();
    manager->Render();
  }
};

// A button whose states are told apart by colour, with a white frame and
// label.
std::string Button(const std::string& name, int x, int y, const std::string& extra) {
  // The returned text ends with a comma, so several results can be joined straight into one window
  // declaration. A non-empty `extra` must end with a comma as well, since the StateBlock follows
  // it directly.
  return "SpriteButton{ name = '" + name + "', x = " + std::to_string(x) +
         ", y = " + std::to_string(y) +
         ", w = 60, h = 32, opacity = 0, border = {{1, 1, 1, 1}, 1}, font = {'', 16, {1, 1, 1, 1}},"
         " label = '#" +
         name + "', " + extra +
         " StateBlock{ { state = 'default', bgcolor = {0.2, 0.3, 0.6, 1} },"
         "   { state = 'over', bgcolor = {0.3, 0.5, 0.9, 1} },"
         "   { state = 'down', bgcolor = {0.1, 0.15, 0.35, 1}, textx = 1, texty = 1 },"
         "   { state = 'disabled', bgcolor = {0.4, 0.4, 0.4, 1}, font = {'', 16, {0.7, 0.7, 0.7, "
         "1}} },"
         "   { state = 'on', bgcolor = {0.2, 0.55, 0.25, 1} },"
         "   { state = 'on_over', bgcolor = {0.3, 0.75, 0.35, 1} } } },";
}

TEST_F(WidgetPictures, AButtonInItsStates) {
  Declare(Button("rest", 50, 40, "") + Button("over", 130, 40, "") + Button("down", 210, 40, "") +
          Button("off", 50, 100, "disabled = true,") +
          Button("on", 130, 100, "type = 1, toggled = true,") +
          Button("onover", 210, 100, "type = 1, toggled = true,"));
  // There is one pointer, and it is needed for the pressed button, so these two get their enter
  // event by a direct call.
  Find<VSpriteButton>("over")->OnMouseEnter();
  Find<VSpriteButton>("onover")->OnMouseEnter();
  Move(210, 40);
  // No Release() follows, which keeps "down" held while the picture is drawn.
  Press(210, 40);
  Render();
  ExpectPicture("button_states.png");
}

TEST_F(WidgetPictures, SlidersInBothModes) {
  AddPng("track.png", 12, 12, [](int x, int y) {
    // Distance in pixels to the nearest side, from 0 at the rim to 5 in the middle. Texel (1, 6)
    // gives 1 and belongs to the two-pixel rim; (2, 6) gives 2 and is filling.
    const int edge = std::min(std::min(x, y), std::min(11 - x, 11 - y));
    return edge < 2 ? 0xFF707888u : 0xFF262A33u;
  });
  scene->assets = nullptr;
  Declare("SpriteSlider{ name = 'plain', x = 40, y = 40, w = 240, h = 16, margin = 8, value = 0.3,"
          "  UISprite{ name = 'knob', w = 14, h = 24, bgcolor = {0.9, 0.7, 0.2, 1}, border = {{1, "
          "1, 1, 1}, 1} } },"
          "SpriteSlider{ name = 'bar', x = 280, y = 80, w = 18, h = 140, horizontal = false, "
          "scrollbar = true,"
          "  page = 0.3, value = 0.5, margin = 2, bgcolor = {0.15, 0.15, 0.2, 1},"
          "  UISprite{ name = 'knob', w = 14, h = 10, bgcolor = {0.4, 0.6, 0.9, 1}, border = {{1, "
          "1, 1, 1}, 1} } },"
          "SpriteSlider{ name = 'bare', x = 40, y = 120, w = 200, h = 20, margin1 = 10, margin2 = "
          "30, value = 1,"
          "  border = {{0.5, 0.5, 0.5, 1}, 1},"
          "  UISprite{ name = 'knob', w = 8, h = 20, bgcolor = {0.8, 0.3, 0.3, 1} } },");
  const auto track = TTexture::Get(*context, "track.png", 0);
  ASSERT_TRUE(track);
  // "bar" is left out and keeps its plain background colour, so the picture holds sliders with and
  // without an image.
  for (const char* name : {"plain", "bare"}) {
    auto slider = Find<VSpriteSlider>(name);
    // Margins of 4 enclose the track's two-pixel rim completely, so stretching to 240 or 200
    // pixels leaves the rim in the unstretched corners.
    slider->Apply(*Table(L(), "{split9 = {4, 4, 4, 4}}"));
    slider->SetTexture(track);
  }
  Render();
  ExpectPicture("sliders.png");
}

}  // namespace
