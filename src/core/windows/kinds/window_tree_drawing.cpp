/*
 * Draws windows by recursion, carrying a clip rectangle that shrinks to the part of each sized
 * window inside its parent's clip. The services' origin is shared and overwritten for each window,
 * so a window can rely on it only during its own Draw.
 */
#include "core/windows/kinds/window_tree_drawing.h"

#include "core/render/renderer/renderer.h"
#include "core/windows/kinds/window_kind_services.h"
#include "core/windows/screen.h"
#include "core/windows/window.h"
#include "core/windows/window_manager.h"

namespace {

void DrawWindow(TWindow& window, const TRect& clip, TWindowKindServices& services, TRenderer& renderer) {
  if ((window.GetFlags() & kWindowEnabled) == 0) return;
  TRect screen;
  window.GetScreenRect(screen);
  TRect visible;
  visible.Intersect(screen, clip);
  // A sized window wholly outside the clip is skipped together with its subtree.
  if (visible.IsEmpty() && window.GetWidth() != 0 && window.GetHeight() != 0) return;
  // A window without a size (a plain grouping window) clips nothing.
  const TRect& childClip = window.GetWidth() != 0 && window.GetHeight() != 0 ? visible : clip;
  renderer.PushViewport(childClip);
  services.origin = TVec2(static_cast<float>(screen.left), static_cast<float>(screen.top));
  window.Draw();
  // Popped before the children are drawn, since each pushes its own clip.
  renderer.PopViewport();
  const auto& children = window.GetChildren();
  // The list is walked from its back, where the older siblings are.
  for (auto it = children.rbegin(); it != children.rend(); ++it) DrawWindow(**it, childClip, services, renderer);
}

}  // namespace

void DrawWindowTree(TWindowManager& manager, TWindowKindServices& services) {
  TScreen* screen = manager.GetScreen();
  TRenderer* renderer = services.Renderer();
  if (screen == nullptr || renderer == nullptr) return;
  TRect display;
  renderer->GetScreenRect(display);
  const TRect clip(0, 0, display.Width(), display.Height());
  // The viewport stack's base stays as the frame set it.
  renderer->PushViewport(renderer->GetViewport());
  DrawWindow(*screen, clip, services, *renderer);
  renderer->PopViewport();
  // Reached only after the tree was drawn: the early return above leaves the redraw request
  // standing.
  manager.ClearRedraw();
}
