#include "framework/scene/scene_renderer.h"

#include "core/render/renderer/trenderer.h"

bool VSceneRendererAdapter::BeginDraw() { return mRenderer.BeginDraw(false); }
void VSceneRendererAdapter::EndDraw() { mRenderer.EndDraw(true); }
bool VSceneRendererAdapter::Begin2d() { return mRenderer.Begin2d(); }
void VSceneRendererAdapter::End2d() { mRenderer.End2d(); }
bool VSceneRendererAdapter::Begin3d() { return mRenderer.Begin3d(); }
void VSceneRendererAdapter::End3d() { mRenderer.End3d(); }
void VSceneRendererAdapter::PushDisplayViewport(const TRect& rect) { mRenderer.PushViewport(rect); }
void VSceneRendererAdapter::PopDisplayViewport() { mRenderer.PopViewport(); }
