/*
 * Lets a test see what rendering code drew without opening a display. The test sets the public
 * transforms and screen rectangle, the code under test reads them through the getters and draws,
 * and the test then looks through the records. Indexed draws, plain draws and texture clears are
 * recorded apart, so the order between these kinds is lost.
 */
#pragma once

#include <vector>

#include "core/render/content/content_renderer.h"

// A renderer that holds settable transforms and records every draw.
class RecordingRenderer : public IContentRenderer {
 public:
  struct Draw {
    TPrimitiveType type;
    std::vector<TLitVertex> vertices;
    std::vector<uint16_t> indices;
  };

  TMatrix4 GetProjectionTransform() const override { return projection; }
  TMatrix4 GetViewTransform() const override { return view; }
  TMatrix4 GetWorldTransform() const override { return world; }
  TRect GetScreenRect() const override { return screen; }
  void DrawIndexedVertices(TPrimitiveType type, std::span<const TLitVertex> v,
                           std::span<const uint16_t> i) override {
    // Spans only borrow the caller's memory, so copies are kept.
    draws.push_back({type, {v.begin(), v.end()}, {i.begin(), i.end()}});
  }

  void DrawVertices(TPrimitiveType type, std::span<const TScreenVertex> v) override {
    lineDraws.push_back({type, {v.begin(), v.end()}});
  }
  void ClearTexture() override { ++textureClears; }

  struct LineDraw {
    TPrimitiveType type;
    std::vector<TScreenVertex> vertices;
  };

  TMatrix4 projection;
  TMatrix4 view;
  TMatrix4 world;
  TRect screen{0, 0, 100, 100};
  std::vector<Draw> draws;
  std::vector<LineDraw> lineDraws;
  int textureClears = 0;
};
