#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/platform/xml/xml_located_document.h"
#include "core/render/anim/animation_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  TAnimationData animation;
  animation.assetName = "fuzz";
  if (data[0] % 2 == 0) {
    // A refused file says why: a reason for every refusal, none otherwise.
    std::string why;
    const bool read = ReadAnimationAnm(rest, animation, &why);
    if (read != why.empty()) __builtin_trap();
  } else {
    TXmlLocatedDocument document(AnimationXmlRules());
    document.LoadText(reinterpret_cast<const char*>(rest.data()), rest.size());
    ReadAnimationXml(document, animation);
  }
  // The frames read must be usable: walk them as drawing does.
  int64_t area = 0;
  for (const TAnimationFrame& frame : animation.frames) {
    area += static_cast<int64_t>(frame.w) * frame.h + static_cast<int64_t>(frame.anchors.size());
  }
  return area == -1 ? 1 : 0;
}
