// The display object's drawing inside a frame: the render states of 2-D and
// 3-D blocks, the 2-D pixel projection, selecting a texture, drawing vertex
// sets plainly or through index lists, and filling rectangles.
#include <algorithm>
#include <cmath>

#include "core/platform/log/log.h"
#include "core/platform/settings/settings_keys.h"
#include "core/render/display/platform_data.h"
#include "host/display/caps.h"
#include "host/display/raster/d3dx.h"

using host::display::Result;
using host::display::raster::PrimitiveType;
using host::display::raster::RenderState;

namespace {

constexpr const char* kDrawingSource = "dxdrawing";
// The largest index list a draw can take.
constexpr uint32_t kMaxIndices = 65535;

}  // namespace

// World and view become identity so that vertex positions reach the pixel projection unchanged.
// The projection itself is not set here: Setup2dProjection builds it at each draw, because it
// depends on the viewport and the vertex format.
bool TPlatformData::Begin2d() {
  SetRenderState(RenderState::SPECULARENABLE, 0, __LINE__);
  SetRenderState(RenderState::CLIPPING, 0, __LINE__);
  SetTextureAddressMode(TAddressMode::kClamp, TAddressMode::kClamp);
  SetBlendMode(TBlendMode::kBlendNormal);
  SetTextureFilter(TTextureFilter::kLinear);
  SetZBuffer(false);
  SetZWrite(false);
  SetCullMode(TCullMode::kNone);
  const TMatrix4 identity = IdentityMatrix();
  SetWorldTransform(identity);
  SetViewTransform(identity);
  return true;
}

// The texture is dropped through mBlocks when there is one, the same object DrawColouredQuad asks
// for the current texture; otherwise the device's texture stage is cleared directly.
void TPlatformData::End2d() {
  if (mBlocks) {
    mBlocks->SetTexture(nullptr);
  } else {
    SelectTextureSurface(nullptr);
  }
  const TMatrix4 identity = IdentityMatrix();
  SetWorldTransform(identity);
  SetViewTransform(identity);
}

// Reverses what Begin2d set for depth, clipping, addressing and culling. World, view and
// projection are not touched, so a 3-D block starts with whatever matrices were set last, such as
// the identities left by End2d.
bool TPlatformData::Begin3d() {
  SetRenderState(RenderState::SPECULARENABLE, mNoSpecularGouraud ? 0 : 1, __LINE__);
  SetRenderState(RenderState::CLIPPING, 1, __LINE__);
  SetZBuffer(true);
  SetZWrite(true);
  SetBlendMode(TBlendMode::kBlendNormal);
  SetTextureFilter(TTextureFilter::kLinear);
  SetTextureAddressMode(TAddressMode::kWrap, TAddressMode::kWrap);
  SetCullMode(TCullMode::kCounterClockwise);
  return true;
}

// Sets the lighting and, in 2-D, the projection for one draw, and returns the vertex format code
// the device needs. The draw methods call it for each draw, so a changed viewport or screen
// rectangle takes effect with the next one.
uint32_t TPlatformData::Setup2dProjection(VertexFormat format) {
  namespace fvf = host::display::raster::fvf;
  // These formats bring their own vertex colours and are drawn unlit; for the others the device
  // computes the colour from its lights and material.
  const bool coloured =
      format == VertexFormat::kGrid || format == VertexFormat::kQuad || format == VertexFormat::kTransformed;
  SetRenderState(RenderState::LIGHTING, coloured ? 0 : 1, __LINE__);
  // Transformed vertices are already in screen coordinates and bypass the device's matrices, so
  // they need no projection.
  if (format == VertexFormat::kTransformed) {
    return fvf::kTLVertex;
  }
  if (RendererIn2d()) {
    // Pixels from the screen rectangle's top-left corner, y downwards,
    // shifted by the texel offset so that whole-pixel corners cover whole
    // pixels; the device viewport clips, and depth passes through.
    const int32_t ox = std::max(mViewport.left - mScreenRect.left, 0);
    // With the screen rectangle starting at 100 and the viewport at 150 the origin is 50. A
    // viewport that starts before the screen rectangle gives 0, never a negative origin.
    const int32_t oy = std::max(mViewport.top - mScreenRect.top, 0);
    TRect visible;
    visible.Intersect(mScreenRect, mDisplayRect);
    visible.Intersect(visible, mViewport);
    const auto left = static_cast<float>(ox);
    const auto top = static_cast<float>(oy);
    const auto w = static_cast<float>(visible.Width());
    const auto h = static_cast<float>(visible.Height());
    const float t = mTexelOffset;
    // Passing the larger y as the bottom edge makes y grow downwards. For a visible part of 640 by
    // 480 at origin 0 and a texel offset of 0.5, x runs from -0.5 to 639.5 and y from -0.5 to
    // 479.5.
    TMatrix4 projection = host::display::d3dx::MatrixOrthoOffCenterLH(left - t, left + w - t, top + h - t, top - t,
                                                                        mNearPlane, mFarPlane);
    // These entries undo the scaling by the near and far planes: a vertex at depth 0.3 stays at
    // 0.3 whatever the planes are.
    projection.m[2][2] = 1.0f;
    projection.m[2][3] = 0.0f;
    projection.m[3][2] = 0.0f;
    projection.m[3][3] = 1.0f;
    SetProjectionTransform(projection);
  }
  return coloured ? fvf::kLVertex : fvf::kVertex;
}

void TPlatformData::SelectTextureSurface(std::shared_ptr<host::display::Surface> surface) {
  if (!IsDeviceReady()) {
    return;
  }
  mErrors.Check(mContext->GetDevice()->SetTexture(0, std::move(surface)), kDrawingSource, __LINE__);
  // In the alpha pass the stage states depend on whether a texture is selected, so they are
  // rebuilt after each change of texture.
  ApplyBlendStates(mBlendMode);
}

void TPlatformData::DrawVertices(PrimitiveType type, const TVertexSet& set) {
  auto* device = mContext->GetDevice();
  if (mDirectXBroken || !device || mClippedAway) {
    return;
  }
  // With this setting on, a plain draw goes out as an index list that simply counts 0, 1, 2 and so
  // on, through DrawIndexedVertices. The count is capped so that each index fits 16 bits.
  if (mSettings.IsEnabled(kSettingBrokenIndexedVerts)) {
    const uint32_t count = std::min(set.Count(), kMaxIndices);
    // The counting list is kept between draws and only grows, by doubling: a first draw of 6
    // vertices makes 8 entries, one of 40000 doubles to 65536 and is cut to 65535. Smaller draws
    // use its front part.
    if (mIndexBuffer.size() < count) {
      uint32_t capacity = std::max<uint32_t>(static_cast<uint32_t>(mIndexBuffer.size()), 1);
      while (capacity < count) {
        capacity *= 2;
      }
      capacity = std::min(capacity, kMaxIndices);
      mIndexBuffer.resize(capacity);
      for (uint32_t i = 0; i < capacity; ++i) {
        mIndexBuffer[i] = static_cast<uint16_t>(i);
      }
    }
    DrawIndexedVertices(type, set, std::span<const uint16_t>(mIndexBuffer).first(count));
    return;
  }
  const uint32_t vertexFormat = Setup2dProjection(set.Format());
  const host::display::raster::VertexData data{set.Vertices(),
                                               static_cast<size_t>(set.Count()) * TVertexSet::kVertexBytes};
  const Result result = device->DrawPrimitive(type, vertexFormat, data, set.Count(), 0);
  // Lack of video memory has its own report; any other failure is recorded and goes on to
  // MarkDirectXBroken.
  if (result == Result::DDERR_OUTOFVIDEOMEMORY) {
    Log("DrawVertices out of video memory");
    ReportOutOfVideoMemory();
  } else if (result != Result::DD_OK) {
    mErrors.Check(result, kDrawingSource, __LINE__);
    MarkDirectXBroken();
  }
}

void TPlatformData::DrawIndexedVertices(PrimitiveType type, const TVertexSet& set,
                                        std::span<const uint16_t> indices) {
  auto* device = mContext->GetDevice();
  if (mDirectXBroken || !device || mClippedAway) {
    return;
  }
  const uint32_t vertexFormat = Setup2dProjection(set.Format());
  const size_t setBytes = static_cast<size_t>(set.Count()) * TVertexSet::kVertexBytes;
  if (mContext->ExpandIndexedVertices()) {
    // The device draws index lists wrongly: copy the indexed vertices out
    // and draw them plainly. An index beyond the set is refused, not read.
    const auto* vertices = static_cast<const uint8_t*>(set.Vertices());
    // The buffer is a member, so its memory is reused from draw to draw. Indices 0, 2, 3 put those
    // vertices into slots 0, 1, 2, and keeping the list's order keeps fans and strips valid.
    mExpandedVertices.resize(indices.size() * TVertexSet::kVertexBytes);
    for (size_t i = 0; i < indices.size(); ++i) {
      // One bad index, or a set without vertex memory, abandons the whole draw; nothing has been
      // sent to be drawn by then.
      if (indices[i] >= set.Count() || !vertices) {
        mErrors.Check(Result::E_INVALIDARG, kDrawingSource, __LINE__);
        return;
      }
      std::copy_n(vertices + static_cast<size_t>(indices[i]) * TVertexSet::kVertexBytes, TVertexSet::kVertexBytes,
                  mExpandedVertices.data() + i * TVertexSet::kVertexBytes);
    }
    mErrors.Check(device->DrawPrimitive(type, vertexFormat,
                                        {mExpandedVertices.data(), mExpandedVertices.size()},
                                        static_cast<uint32_t>(indices.size()), 0),
                  kDrawingSource, __LINE__);
    return;
  }
  mErrors.Check(device->DrawIndexedPrimitive(type, vertexFormat, {set.Vertices(), setBytes},
                                             set.Count(), indices, 0),
                kDrawingSource, __LINE__);
}

void TPlatformData::DrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const TColorF& colour,
                             const TRenderTargetImage* target) {
  // While blocks are drawing, a fill into the frame is drawn as geometry; a fill into a given
  // target, or outside drawing, is a colour blit.
  if (!target && mBlocks && mBlocks->IsDrawing()) {
    DrawColouredQuad(left, top, right, bottom, colour);
    return;
  }
  FillSurface(left, top, right, bottom, colour, target);
}

void TPlatformData::DrawColouredQuad(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                     const TColorF& colour) {
  const bool was2d = mBlocks->IsIn2d();
  const bool was3d = mBlocks->IsIn3d();
  // An open 3-D block is closed before the 2-D one opens, and the two steps are undone in reverse
  // at the end, so the caller finds its block as it was.
  if (was3d) {
    mBlocks->End3d();
  }
  if (!was2d) {
    mBlocks->Begin2d();
  }
  TColoredVertex quad[4];
  // The corners go round the rectangle, so the fan's triangles 0-1-2 and 0-2-3 cover it without
  // overlapping.
  TVec2 corners[4] = {{static_cast<float>(left), static_cast<float>(top)},
                      {static_cast<float>(right), static_cast<float>(top)},
                      {static_cast<float>(right), static_cast<float>(bottom)},
                      {static_cast<float>(left), static_cast<float>(bottom)}};
  const TVec2 textureCorners[2] = {{0, 0}, {1, 1}};
  const float rgb[3] = {colour.r, colour.g, colour.b};
  // A fill into the frame is opaque; the alpha pass draws the colour's
  // alpha as its grey level.
  const float alpha = InAlphaPass() ? colour.a : 1.0f;
  // The offset is minus the screen rectangle's corner because the 2-D projection counts pixels
  // from that corner, while the rectangle comes in display coordinates.
  TVertexSet::BuildTexturedQuad(TVec2(static_cast<float>(-mScreenRect.left), static_cast<float>(-mScreenRect.top)),
                                quad, corners, textureCorners, TMatrix3(), alpha, rgb);
  // The shared pointer keeps the texture alive while it is deselected; the quad must be drawn
  // without it to show the plain colour.
  const std::shared_ptr<TTexture> kept = mBlocks->GetTexture();
  mBlocks->SetTexture(nullptr);
  SetBlendMode(TBlendMode::kBlendNormal);
  DrawVertices(PrimitiveType::TRIANGLEFAN, TVertexSet::CreateFormat2(quad, 4));
  mBlocks->SetTexture(kept);
  if (!was2d) {
    mBlocks->End2d();
  }
  if (was3d) {
    mBlocks->Begin3d();
  }
}

void TPlatformData::FillSurface(int32_t left, int32_t top, int32_t right, int32_t bottom, const TColorF& colour,
                                const TRenderTargetImage* target) {
  std::shared_ptr<host::display::Surface> destination;
  TRect bounds;
  if (target) {
    destination = target->surface;
    bounds = TRect(0, 0, static_cast<int32_t>(target->width), static_cast<int32_t>(target->height));
  } else {
    destination = mContext->GetBackBuffer();
    bounds.Intersect(mBlocks ? mBlocks->GetViewport() : mViewport, mDisplayRect);
  }
  if (!destination) {
    return;
  }
  // The rectangle is cut to the bounds one side at a time. One lying outside returns early; one
  // that only touches an edge, or was passed with its sides swapped, is caught by the emptiness
  // test below.
  left = std::max(left, bounds.left);
  if (left > bounds.right || right < bounds.left) {
    return;
  }
  right = std::min(right, bounds.right);
  top = std::max(top, bounds.top);
  if (top > bounds.bottom || bottom < bounds.top) {
    return;
  }
  bottom = std::min(bottom, bounds.bottom);
  if (left >= right || top >= bottom) {
    return;
  }
  // Only the back buffer is scaled, and only after cutting, since the bounds are unscaled too. At
  // scale 1.5 the span 3 to 5 becomes 4 to 7; neighbouring rectangles round their shared edge
  // alike and leave no gap.
  if (!target) {
    const float scale = ActiveViewportScale();
    left = static_cast<int32_t>(static_cast<float>(left) * scale);
    top = static_cast<int32_t>(static_cast<float>(top) * scale);
    right = static_cast<int32_t>(static_cast<float>(right) * scale);
    bottom = static_cast<int32_t>(static_cast<float>(bottom) * scale);
  }
  const host::display::PixelFormatDesc format = destination->GetPixelFormat();
  // Components outside 0..1 (or not numbers) are held to the range rather
  // than converted out of it.
  auto channel = [](float component, uint32_t mask) {
    // Multiplying by the mask in place scales and shifts at once: 0.5 with mask 0xFF0000 gives
    // 0x7F8000, and masking leaves 0x7F0000. A channel the format lacks has mask 0 and adds
    // nothing.
    const double held = std::isnan(component) ? 0.0 : std::clamp(static_cast<double>(component), 0.0, 1.0);
    return static_cast<uint32_t>(held * mask) & mask;
  };
  const uint32_t value = channel(colour.r, format.redMask) + channel(colour.g, format.greenMask) +
                         channel(colour.b, format.blueMask) + channel(colour.a, format.alphaMask);
  // A rectangle reaching past a scaled surface is cut to it.
  TRect rect(left, top, right, bottom);
  rect.Intersect(rect, destination->Bounds());
  // Scaling down can empty a thin rectangle: at scale 0.5 the span 2 to 3 becomes 1 to 1.
  if (rect.IsEmpty()) {
    return;
  }
  mErrors.Check(
      destination->Blt(&rect, nullptr, nullptr, host::display::blit_flags::kColorFill, value),
      kDrawingSource, __LINE__);
}
