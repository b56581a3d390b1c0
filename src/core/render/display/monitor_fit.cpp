/*
 * Works out a window position against the nearest monitor's bounds or work area; the corner may
 * move, the size is kept.
 */
#include "core/render/display/monitor_fit.h"

#include <algorithm>

using host::window::Rect;

Rect FitRectToMonitor(host::window::WindowSystem& windows, const Rect& rect, uint32_t flags) {
  const int width = rect.Width();
  const int height = rect.Height();
  const host::window::Monitor monitor = windows.GetMonitorNearest(rect);
  const Rect& area = (flags & kFitWorkArea) ? monitor.workArea : monitor.bounds;
  if (area.Width() < width || area.Height() < height) {
    return rect;
  }
  Rect fitted = rect;
  if (flags & kFitCentre) {
    fitted.left = area.left + (area.Width() - width) / 2;
    fitted.top = area.top + (area.Height() - height) / 2;
  } else {
    // The inner min holds the far edge, the outer max the near one: on an area from 0 to 1920, a
    // rectangle 400 wide at 1700 moves to 1520.
    fitted.left = std::max(area.left, std::min(rect.left, area.right - width));
    fitted.top = std::max(area.top, std::min(rect.top, area.bottom - height));
  }
  fitted.right = fitted.left + width;
  fitted.bottom = fitted.top + height;
  return fitted;
}
