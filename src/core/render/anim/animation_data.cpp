#include "core/render/anim/animation_data.h"

void TAnimationData::Measure(const TAnimationFrame& frame) {
  if (frame.w > largestFrameWidth) largestFrameWidth = frame.w;
  if (frame.h > largestFrameHeight) largestFrameHeight = frame.h;
}

void TAnimationData::MakeDefaultScript() {
  script = "function DoAnim()\n";
  script += "    delay(60);\n";
  if (!frames.empty()) {
    script += "    frames{";
    for (int32_t i = 1; i <= FrameCount(); ++i) script += TString::Format(i == 1 ? "%d" : ",%d", i);
    script += "};\n";
  }
  script += "end\n";
}
