#include "gauge_images.h"

#include "picture.h"

using namespace samplescene;

namespace {

// A dark rounded trough with a light rim.
Picture Frame() {
  Picture p(32, 16);
  p.Fill([](double x, double y) { return Box(x, y, 16, 8, 15.5, 7.5, 7); }, Solid({0.85, 0.78, 0.50, 1}));
  p.Fill([](double x, double y) { return Box(x, y, 16, 8, 14, 6, 6); }, Solid({0.06, 0.07, 0.12, 0.95}));
  return p;
}

// A warm bar, lighter along its top.
Picture Meter() {
  Picture p(16, 10);
  p.Fill([](double x, double y) { return Box(x, y, 8, 5, 7.5, 4.5, 4); },
         [](double, double y) { return Mix({1.0, 0.86, 0.42, 1}, {0.86, 0.46, 0.12, 1}, y / 10); });
  return p;
}

}  // namespace

bool WriteGaugeImages(const std::string& folder) {
  return Frame().Save(folder + "/ui_gauge_frame.png") && Meter().Save(folder + "/ui_gauge_meter.png");
}
