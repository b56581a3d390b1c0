/*
 * Draws a rail from up to three images and moves a child image, the thumb, along it. The value
 * from 0 to 1 is the state behind the thumb: dragging turns the pointer's position into a value,
 * SetValue clamps it, PositionThumb turns it into pixels and Tell informs the parent. Rail images
 * are vertical strips in both orientations, so their width counts towards the thickness and their
 * height is length along the rail. Images and scale must be in place before the thickness is
 * worked out and the thumb placed.
 */
#include "core/windows/kinds/slider.h"

#include <cmath>
#include <cstdlib>

#include "core/platform/script/window_style.h"
#include "core/render/display/vertex_set.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "core/windows/kinds/image.h"
#include "core/windows/kinds/window_kind_services.h"
#include "core/windows/message_dispatch.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_message.h"

TSlider::TSlider(TWindowManager& manager)
    : TWindow(manager), mDetachedThumb(std::make_unique<TImage>(manager)) {
  // mThumb points to the same object before and after it joins the children; only the ownership
  // moves, in SetThumbImages.
  mThumb = mDetachedThumb.get();
}

TSlider::~TSlider() = default;

std::unique_ptr<TWindow> TSlider::Create(TWindowManager& manager) { return std::make_unique<TSlider>(manager); }

void TSlider::Init(TWindowStyle& style) {
  TWindow::Init(style);
  // A repeated Init applies only the base settings, so the value and images survive it.
  if (mInitialised) return;
  mInitialised = true;
  const auto w = static_cast<int32_t>(style.GetNumber("w", 0));
  const auto h = static_cast<int32_t>(style.GetNumber("h", 0));
  // A negative answer, such as the default, means the shape decides: 200 by 20 is horizontal,
  // while 20 by 20 is vertical.
  mHorizontal = style.GetNumber("hslider", -1) >= 0 ? style.GetBool("hslider", false) : w > h;
  const TString railTop = style.GetString("railtop", "");
  const TString railMiddle = style.GetString("railmid", "");
  const TString railBottom = style.GetString("railbot", "");
  const TString thumb = style.GetString("sliderimage", "");
  const TString rollover = style.GetString("sliderrollimage", "");
  const auto scale = static_cast<float>(style.GetNumber("scale", 1.0));
  mCrossOffset = static_cast<int32_t>(style.GetNumber("yoffset", 0));
  // Silent, so that the parent gets no change message for the starting value.
  SetValue(static_cast<float>(style.GetNumber("value", 0)), true);
  TWindowKindServices* services = TWindowKindServices::Of(*this);
  auto load = [services](const TString& name) {
    return services != nullptr ? services->GetTexture(name, 0) : std::shared_ptr<TTexture>();
  };
  std::shared_ptr<TTexture> thumbImage = load(thumb);
  std::shared_ptr<TTexture> thumbRollover = load(rollover);
  // Set before the images, because both setters below use it for sizes.
  mScale = scale;
  SetRailImages(load(railTop), load(railMiddle), load(railBottom));
  SetThumbImages(std::move(thumbImage), std::move(thumbRollover));
  // The thumb has its image's size only now, and its position depends on that size.
  PositionThumb();
  UpdateThickness();
}

void TSlider::SetValue(float value, bool silent) {
  if (std::isnan(value)) value = 0.0f;  // a thumb cannot be placed at no position
  // NaN fails both comparisons, which is why it is replaced before the clamping.
  if (value < 0.0f) value = 0.0f;
  if (value > 1.0f) value = 1.0f;
  mValue = value;
  if (mThumb == nullptr) return;
  PositionThumb();
  if (!silent) Tell(kSliderValChanged);
}

// The message carries the slider's name, by which a parent can tell several sliders apart. Without
// a parent nothing is sent.
void TSlider::Tell(uint32_t type) {
  if (GetParent() == nullptr) return;
  DispatchMessage(GetParent(), std::make_unique<TWindowMessage>(type, GetName(), nullptr));
}

void TSlider::PositionThumb() {
  if (mThumb == nullptr) return;
  if (mHorizontal) {
    // The travel is the slider's length less the thumb's, so the thumb stays inside: with 200 and
    // 20, value 0.5 gives 90 and value 1 gives 180.
    mThumb->MoveTo(static_cast<int32_t>(static_cast<float>(GetWidth() - mThumb->GetWidth()) * mValue), mCrossOffset);
  } else {
    mThumb->MoveTo(mCrossOffset, static_cast<int32_t>(static_cast<float>(GetHeight() - mThumb->GetHeight()) * mValue));
  }
}

void TSlider::SetRailImages(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle,
                            std::shared_ptr<TTexture> bottom) {
  mRailTop = std::move(top);
  mRailMiddle = std::move(middle);
  mRailBottom = std::move(bottom);
  UpdateThickness();
}

void TSlider::SetThumbImages(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover) {
  mThumbImage = std::move(normal);
  mThumbRollover = std::move(rollover);
  mThumb->SetTexture(mThumbImage, mScale);
  // The move empties mDetachedThumb, so later calls change the images without adding the thumb
  // again.
  if (mDetachedThumb) AddChild(std::move(mDetachedThumb), true);
  UpdateThickness();
}

void TSlider::UpdateThickness() {
  int32_t thickness = 0;
  for (const std::shared_ptr<TTexture>* piece : {&mRailTop, &mRailMiddle, &mRailBottom}) {
    if (!*piece) continue;
    const float width = static_cast<float>((*piece)->GetWidth()) * mScale;
    if (width > static_cast<float>(thickness)) thickness = static_cast<int32_t>(width);
  }
  // The thumb is not turned with the rail, so its size across a horizontal rail is its height.
  // Example: a rail 16 wide at scale 1.5 gives 24, a thumb of 20 with offset -6 gives 26, and the
  // thickness becomes 26.
  const int32_t thumb = mThumb != nullptr ? (mHorizontal ? mThumb->GetHeight() : mThumb->GetWidth()) : 0;
  thickness = std::max(thickness, std::abs(mCrossOffset) + thumb);
  mThickness = thickness;
  if (mHorizontal) {
    SetSize(GetWidth(), thickness);
  } else {
    SetSize(thickness, GetHeight());
  }
}

void TSlider::Draw() {
  TWindowKindServices* services = TWindowKindServices::Of(*this);
  if (services == nullptr || services->Renderer() == nullptr) return;
  TRenderer& renderer = *services->Renderer();
  bool begun = !renderer.IsIn2d() && renderer.Begin2d();
  renderer.SetBlendMode(static_cast<int32_t>(0));
  renderer.SetCullMode(static_cast<TCullMode>(1));
  // Each piece starts where the one before it ended. A missing piece adds nothing, so the next one
  // moves up.
  int32_t offset = 0;
  if (mRailTop) offset += DrawRailPiece(mRailTop, offset, false);
  if (mRailMiddle) offset += DrawRailPiece(mRailMiddle, offset, true);
  if (mRailBottom) DrawRailPiece(mRailBottom, offset, false);
  renderer.End2dIfBegun(begun);
}

// Relies on Draw having checked the image, the services and the renderer.
int32_t TSlider::DrawRailPiece(const std::shared_ptr<TTexture>& image, int32_t offset, bool stretch) {
  TWindowKindServices* services = TWindowKindServices::Of(*this);
  float width = static_cast<float>(image->GetWidth());
  float height = static_cast<float>(image->GetHeight());
  int32_t paddedWidth = 0;
  int32_t paddedHeight = 0;
  image->GetPaddedSize(paddedWidth, paddedHeight);
  // A texture may be padded to a larger size, and only the picture's part may be sampled: 100
  // pixels padded to 128 give 1.28, so u ends at about 0.78.
  const float uScale = paddedWidth != image->GetWidth() && image->GetWidth() != 0
                           ? static_cast<float>(paddedWidth) / width
                           : 1.0f;
  const float vScale = paddedHeight != image->GetHeight() && image->GetHeight() != 0
                           ? static_cast<float>(paddedHeight) / height
                           : 1.0f;
  const int32_t across = mHorizontal ? GetHeight() : GetWidth();
  const int32_t axisLength = mHorizontal ? GetWidth() : GetHeight();
  const auto centred = static_cast<float>((across - image->GetWidth()) / 2);
  if (stretch) {
    // The middle fills what the end pieces leave: 200 less two ends of 10 is 180. A missing end
    // counts as 0.
    const int32_t top = mRailTop ? mRailTop->GetHeight() : 0;
    const int32_t bottom = mRailBottom ? mRailBottom->GetHeight() : 0;
    height = static_cast<float>(axisLength - top - bottom);
  }
  // When the ends leave no room the middle is skipped, and the 0 lets the bottom piece follow the
  // top directly.
  if (height <= 0.0f) return 0;
  // Two triangles that share a diagonal make up the rectangle, in units of its width and height.
  static constexpr float kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
  TColoredVertex vertices[6];
  const float ox = services->origin.x;
  const float oy = services->origin.y;
  const auto alpha = static_cast<uint32_t>(std::lround(mRailAlpha * 255.0f));
  for (int i = 0; i < 6; ++i) {
    const float cx = kCorners[i][0];
    const float cy = kCorners[i][1];
    TColoredVertex& v = vertices[i];
    // Only the positions swap axes. The texture coordinates below keep following cx and cy, which
    // lays the vertical strip along x with its top at the left.
    if (mHorizontal) {
      v.x = ox + static_cast<float>(offset) + cy * height;
      v.y = oy + centred + cx * width;
    } else {
      v.x = ox + centred + cx * width;
      v.y = oy + static_cast<float>(offset) + cy * height;
    }
    v.z = 0.1f;
    v.reserved = 0.5f;
    v.diffuse = (alpha << 24) | 0x00FFFFFFu;
    v.specular = 0xFF000000u;
    v.u = cx / uScale;
    v.v = cy / vScale;
  }
  TRenderer& renderer = *services->Renderer();
  renderer.SetTexture(image);
  renderer.DrawVertices(host::display::raster::PrimitiveType::TRIANGLELIST, TVertexSet::CreateFormat2(vertices, 6));
  return static_cast<int32_t>(height);
}

TRect TSlider::ThumbRect() const {
  if (mThumb == nullptr) return TRect();
  const TRect& rect = mThumb->GetRect();
  return rect;
}

void TSlider::ShowThumb(bool rollover) {
  if (mThumb == nullptr) return;
  const std::shared_ptr<TTexture>& image = rollover && mThumbRollover ? mThumbRollover : mThumbImage;
  // Setting a texture resizes the thumb and invalidates the windows, so mouse moves that change
  // nothing skip it.
  if (mThumb->GetTexture() != image) mThumb->SetTexture(image, mScale);
}

namespace {

bool Inside(const TRect& rect, TWindowPoint point) {
  // The right and bottom edges lie outside, so adjoining rectangles never both contain a point.
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

}  // namespace

bool TSlider::OnMouseDown(TWindowPoint point) {
  if (mThumb == nullptr) return false;
  const TRect thumb = ThumbRect();
  if (Inside(thumb, point)) {
    mDragging = true;
    GetManager().AddEngaged(this);
    return true;
  }
  // Only the position along the rail counts. With a vertical thumb from 90 to 110, a click at 50
  // asks for page up and one at 150 for page down, as does one beside the thumb at 100. The value
  // stays as it is; the parent decides on the step.
  const bool before = mHorizontal ? point.x < thumb.left : point.y < thumb.top;
  Tell(before ? kSliderPageUp : kSliderPageDown);
  return true;
}

bool TSlider::OnMouseMove(TWindowPoint point) {
  // A dragged thumb keeps its rollover image even when the pointer slips off it.
  ShowThumb(Inside(ThumbRect(), point) || mDragging);
  TRect local;
  GetLocalRect(local);
  if (!Inside(local, point) && !mDragging) {
    GetManager().RemoveEngaged(this);
    ShowThumb(false);
  } else {
    GetManager().AddEngaged(this);
  }
  if (!mDragging) return false;
  // The pointer is measured against the full length, at least 1 to avoid dividing by zero: 150 of
  // 200 gives 0.75, which puts a thumb of 20 at 135. Positions beyond the ends are clamped by
  // SetValue.
  const float fraction =
      mHorizontal ? static_cast<float>(point.x - local.left) / static_cast<float>(std::max(local.Width(), 1))
                  : static_cast<float>(point.y - local.top) / static_cast<float>(std::max(local.Height(), 1));
  SetValue(fraction, false);
  return true;
}

bool TSlider::OnMouseUp(TWindowPoint point) {
  if (!mDragging) return false;
  // Cleared before the parent is told, so IsDragging is already false when the message is
  // dispatched.
  mDragging = false;
  ShowThumb(Inside(ThumbRect(), point));
  TRect local;
  GetLocalRect(local);
  if (!Inside(local, point)) {
    GetManager().RemoveEngaged(this);
    ShowThumb(false);
  }
  Tell(kSliderMouseUp);
  return true;
}

bool TSlider::OnMouseLeave() {
  // Leaving during a drag changes nothing: the slider stays engaged until the button is released.
  if (mDragging) return true;
  ShowThumb(false);
  GetManager().RemoveEngaged(this);
  return true;
}
