#include "core/render/anim/animation_data.h"

#include <string>

void TAnimationData::Measure(const TAnimationFrame& frame) {
  if (frame.w > largestFrameWidth) largestFrameWidth = frame.w;
  if (frame.h > largestFrameHeight) largestFrameHeight = frame.h;
}

void TAnimationData::MakeDefaultScript() {
  // Built whole, then taken as the script once: the time grows with the
  // frames, however many there are.
  std::string text = "function DoAnim()\n    delay(60);\n";
  if (!frames.empty()) {
    text += "    frames{";
    for (int32_t i = 1; i <= FrameCount(); ++i) {
      if (i > 1) text += ',';
      text += std::to_string(i);
    }
    text += "};\n";
  }
  text += "end\n";
  script = TString(text.c_str(), static_cast<int>(text.size()));
  defaultScript = true;
}
