#pragma once

#include <cstdint>
#include <vector>

#include "core/platform/text/string.h"

// A named point of a frame.
struct TAnimationAnchor {
  TString name;
  int32_t x = 0;
  int32_t y = 0;
};

// One frame of an animation: a rectangle of the frame sheet, the point of it
// that lands on the drawing position, an optional 2-D transform and alpha,
// and named anchor points.
struct TAnimationFrame {
  // The first transform value of a frame without a transform.
  static constexpr float kNoTransform = -10000000.0f;

  TString name;
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  int32_t registrationX = 0;
  int32_t registrationY = 0;
  std::vector<TAnimationAnchor> anchors;
  // a, b, c, d, tx, ty: rows (a, b), (c, d), (tx, ty).
  float transform[6] = {kNoTransform, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  float alpha = 1.0f;

  bool HasTransform() const { return transform[0] != kNoTransform; }
};

// What an animation file says: the sequence, the frame sheet's image (and
// mask), the frames and the frame script.
struct TAnimationData {
  TString sequenceName;
  TString source;
  TString assetName;
  TString imageFile;
  TString maskFile;
  TString folder;
  TString script;
  // The script is the default one (MakeDefaultScript), made because the
  // file gives none of its own.
  bool defaultScript = false;
  int32_t largestFrameWidth = 0;
  int32_t largestFrameHeight = 0;
  int32_t currentFrame = 0;
  int32_t imageRegistrationX = 0;
  int32_t imageRegistrationY = 0;
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  std::vector<TAnimationFrame> frames;

  int32_t FrameCount() const { return static_cast<int32_t>(frames.size()); }
  bool IsFrame(int32_t index) const { return index >= 0 && index < FrameCount(); }
  // Raises the largest frame size to the frame's.
  void Measure(const TAnimationFrame& frame);
  // The script that waits 60 ms between frames and shows frames 1 to N.
  void MakeDefaultScript();
};
