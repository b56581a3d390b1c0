/*
 * Measures described text by laying it out and subtracting opposite edges of its bounds.
 */
#include "framework/widgets/text/text_measure.h"

#include "framework/widgets/text/text_renderable.h"

VTextMeasure::Extent VTextMeasure::Measure(const VLuaTable& description, std::shared_ptr<VSceneContext> context) {
  ITextRenderable text(std::move(context));
  text.ReadTextDescription(description);
  // Set after reading, so that the description's own box does not limit the result.
  text.SetTextSize(kMeasureBox, kMeasureBox);
  const TRect bounds = text.GetTextBounds(VDrawSpec());
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}
