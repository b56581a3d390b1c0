/*
 * Stands in for a real renderer when a scene window's pass is tested. The drawing and state calls
 * append words to one log, so a test can check their order by comparing a single string from
 * Log(). Some calls also keep their arguments: quads and fill rectangles pile up, while the
 * ambient colour, camera and fill colour hold only the last value given. Nothing here clears the
 * log, so a second pass on the same object adds to the first.
 */
#pragma once

#include <string>
#include <vector>

#include "framework/scene/drawing/scene_quads.h"
#include "framework/scene/drawing/scene_renderer.h"

// A scene renderer that writes each call as a short word into a log:
// "ambient", "viewport:l,t,r,b", "pop", "2d", "/2d", "3d", "/3d", "camera",
// "depth:0|1", "fill", "quad", "light:i:on|off".
class RecordingSceneRenderer : public ISceneRenderer {
 public:
  // The comma operator logs the word first and then yields true, so a caller that checks the
  // result goes on to draw.
  bool BeginDraw() override { return Note("frame"), true; }
  void EndDraw() override { Note("/frame"); }
  bool Begin2d() override { return Note("2d"), true; }
  void End2d() override { Note("/2d"); }
  bool Begin3d() override { return Note("3d"), true; }
  void End3d() override { Note("/3d"); }
  void PushDisplayViewport(const TRect& r) override {
    Note("viewport:" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom));
  }
  void PopDisplayViewport() override { Note("pop"); }
  void DrawQuad(const VSceneQuadDraw& quad, const std::shared_ptr<TTexture>& texture) override {
    quads.push_back(quad);
    Note(texture ? "texquad" : "quad");
  }
  TRenderer* EngineRenderer() override { return nullptr; }
  void SetAmbientLight(const TColorF& colour) override {
    ambient = colour;
    Note("ambient");
  }
  void SetLight(uint32_t index, const TLightDesc* light) override {
    Note("light:" + std::to_string(index) + (light ? ":on" : ":off"));
  }
  void SetCamera(const TMatrix4& v, float n, float f, float fov) override {
    view = v;
    // Near, far and field of view share one vector, so a test can compare all three at once.
    projection = {n, f, fov};
    Note("camera");
  }
  void SetDepthBuffer(bool on) override { Note(on ? "depth:1" : "depth:0"); }
  void FillViewportRect(const TRect& rect, const TColorF& colour) override {
    fills.push_back(rect);
    fillColour = colour;
    Note("fill");
  }

  void Note(const std::string& word) { log.push_back(word); }
  std::string Log() const {
    std::string out;
    // The space goes in only once something has been written: "3d" and "camera" give "3d camera",
    // with no blank at either end.
    for (const auto& w : log) out += (out.empty() ? "" : " ") + w;
    return out;
  }

  std::vector<std::string> log;
  std::vector<VSceneQuadDraw> quads;
  std::vector<TRect> fills;
  TColorF fillColour;
  TColorF ambient;
  TMatrix4 view;
  TVec3 projection;
};
