/*
 * Shows a marked-up label in a window and turns clicks on its links into button presses. Init
 * reads the style, lets the base window settle its size, then has CreateLayout build the layout
 * that drawing, scrolling and link handling all depend on. A mouse press remembers the link under
 * it, and the release fires the button of that name if it lands on the same link. Text set later
 * passes through the virtual SetLabel, so a derived kind can change what is shown before ShowText
 * hands it to the layout.
 */
#include "core/windows/kinds/text.h"

#include "core/platform/log/log.h"
#include "core/platform/script/lua_table.h"
#include "core/platform/script/window_style.h"
#include "core/render/renderer/renderer.h"
#include "core/render/text/text_layout.h"
#include "core/windows/kinds/window_kind_services.h"
#include "core/windows/modal_window.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"
#include "core/windows/window_host.h"

namespace {

constexpr int32_t kFontSizeForZero = 12;

// True for a label made only of digits and points: shown as written.
bool IsNumberLabel(const TString& label) {
  // An empty label passes too, since no character fails the test; Init rules that case out before
  // it asks.
  for (unsigned i = 0; i < label.Length(); ++i) {
    const char c = label.CharAt(i);
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  return true;
}

}  // namespace

TText::TText(TWindowManager& manager) : TWindow(manager) {}

TText::~TText() = default;

std::unique_ptr<TWindow> TText::Create(TWindowManager& manager) { return std::make_unique<TText>(manager); }

void TText::Init(TWindowStyle& style) {
  TString fontName = TTextLayout::kDefaultFontName;
  int32_t fontSize = TTextLayout::kDefaultFontSize;
  TColorF colour(0.0f, 1.0f, 0.0f, 1.0f);
  if (std::unique_ptr<TLuaTable> font = style.GetTable("font")) {
    fontName = font->GetString(1, TTextLayout::kDefaultFontName);
    fontSize = static_cast<int32_t>(font->GetNumber(2, TTextLayout::kDefaultFontSize));
    colour = font->GetColor(3, colour);
    // The cast has already dropped the fraction, so a size of 0.5 arrives here as 0 and becomes
    // 12.
    if (fontSize == 0) fontSize = kFontSizeForZero;
  }
  const TString name = style.GetString("name", "");
  TString label = style.GetString("label", "");
  TWindowScript* script = GetManager().GetScript();
  // With the flag on, "#Save" shows "Save" without a lookup, "3.14" stays as it is, and "Save" is
  // looked up as a string key.
  if (script != nullptr && script->GetScriptFlag() && !label.IsEmpty()) {
    if (label.CharAt(0) == '#') {
      label = label.Substr(1);
    } else if (!IsNumberLabel(label)) {
      label = GetManager().GetHost().GetString(label, TStringArguments{});
    }
  }
  const auto defaultFlags = static_cast<int32_t>(style.GetNumber("defflags", 0));
  // The step through int32_t keeps negative numbers defined: -1 becomes 0xFFFFFFFF, whereas
  // casting a negative floating-point value straight to unsigned is undefined behaviour.
  const auto flags = static_cast<uint32_t>(static_cast<int32_t>(style.GetNumber("flags", defaultFlags)));
  const auto padding = static_cast<int32_t>(style.GetNumber("padding", 0));
  const auto rotation = static_cast<float>(style.GetNumber("rotation", 0));
  auto originX = static_cast<int32_t>(style.GetNumber("rotationOriginX", 0));
  auto originY = static_cast<int32_t>(style.GetNumber("rotationOriginY", 0));
  const auto align = static_cast<int32_t>(style.GetNumber("rotationAlign", 0));
  // The size is tested and handed to the layout right below, so the base class has to read the
  // style first.
  TWindow::Init(style);
  if (GetWidth() == 0 || GetHeight() == 0) {
    Log("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'", name.CStr(), label.CStr());
    return;
  }
  mPadding = padding;
  CreateLayout(label, GetWidth(), GetHeight(), flags, fontName, fontSize, colour);
  // CreateLayout can return without a layout when the window has no services, hence the second
  // test.
  if (rotation != 0.0f && mLayout) {
    int32_t width = GetWidth();
    int32_t height = GetHeight();
    // Bits 1 and 2 of the alignment steer the horizontal axis, bits 4 and 8 the vertical one. An
    // alignment of 5 thus sets the first switch on both axes. Width and height are local copies,
    // so the window keeps its own size.
    LayoutAxis(originX, width, TLayoutAxis::kHorizontal, (align & 1) != 0, (align & 2) != 0, true);
    LayoutAxis(originY, height, TLayoutAxis::kVertical, (align & 4) != 0, (align & 8) != 0, true);
    mLayout->SetRotation(rotation, originX, originY);
  }
}

bool TText::CreateLayout(const TString& label, int32_t width, int32_t height, uint32_t flags, const TString& fontName,
                         int32_t fontSize, const TColorF& colour) {
  if (width == 0 || height == 0) return false;
  TWindowKindServices* services = TWindowKindServices::Of(*this);
  if (services == nullptr) return false;
  // The layout starts with empty text and gets the label from SetLabel below. That call is
  // virtual, so TTextEdit takes the label as its content, and it needs mLayout in place to show
  // anything.
  mLayout = TTextLayout::Create(services->Fonts(), services->LayoutOptions(), TString(), width, height, flags,
                                fontName.CStr(), fontSize, colour);
  SetSize(width, height);
  SetLabel(label);
  return true;
}

void TText::ShowText(const TString& text) {
  if (!mLayout || mLayout->GetText() == text) return;
  // Only replacing non-empty text asks for a redraw here; going from empty to some text leaves
  // that request to the caller.
  if (!mLayout->GetText().IsEmpty()) GetManager().Invalidate();
  mLayout->SetText(text);
}

void TText::SetLabel(const TString& text) { ShowText(text); }

TString TText::GetLabel() { return mLayout ? mLayout->GetText() : TString(); }

void TText::Draw() {
  TWindowKindServices* services = TWindowKindServices::Of(*this);
  if (!mLayout || services == nullptr || services->Renderer() == nullptr) return;
  std::optional<TTextCanvas> canvas = services->TextCanvas();
  if (!canvas) return;
  TRenderer& renderer = *services->Renderer();
  // Begin2d runs only if the renderer is not in 2D mode yet. The flag makes the closing call end
  // just the pass that was begun here, not one that a caller still uses.
  bool begun = !renderer.IsIn2d() && renderer.Begin2d();
  const auto x = static_cast<int32_t>(services->origin.x);
  const auto y = static_cast<int32_t>(services->origin.y);
  mLayout->DrawInRect(*canvas, TRect(x, y, x + GetWidth(), y + GetHeight()), mLineScale, mPadding, mDrawFactor,
                      nullptr);
  renderer.End2dIfBegun(begun);
}

void TText::SetScrollFraction(float fraction, uint32_t) {
  if (!mLayout) return;
  const int first = mLayout->GetLastPageFirstLine(mLineScale, mPadding);
  const float position = (mScrollBias + static_cast<float>(first)) * fraction;
  if (position == static_cast<float>(mLayout->GetLineCount())) return;
  mLayout->firstShownLine = position;
  GetManager().Invalidate();
}

bool TText::OnMouseDown(TWindowPoint point) {
  if (!mLayout) return false;
  mPressedLink = mLayout->GetLinkAt(point.x, point.y, mPadding);
  // A press beside the links is not taken, so TWindowInput goes on to offer it to the parent
  // windows.
  return !mPressedLink.IsEmpty();
}

bool TText::OnMouseUp(TWindowPoint point) {
  if (mPressedLink.IsEmpty()) return false;
  const TString pressed = mPressedLink;
  // The press ends here whatever follows, so a release away from the link cannot leave it armed
  // for a later one. The local copy keeps the name for the lookup.
  mPressedLink = TString();
  if (!mLayout || mLayout->GetLinkAt(point.x, point.y, mPadding) != pressed) return true;
  TModalWindow* modal = GetModalParent();
  TWindow* target = modal != nullptr ? modal->FindChild(pressed, -1) : nullptr;
  if (target == nullptr) {
    Log("ERROR: Command window %s not found", pressed.CStr());
  } else if (IWindowButton* button = target->AsButton()) {
    button->Fire();
  } else {
    Log("ERROR: Command window %s not a derived class of TButton", pressed.CStr());
  }
  return true;
}

bool TText::OnMouseMove(TWindowPoint point) {
  if (!mLayout) return false;
  const int32_t at[2] = {point.x, point.y};
  if (!mLayout->UpdateHoverLink(at, mPadding)) return false;
  GetManager().Invalidate();
  // While engaged, the window also hears of mouse moves that land outside it, which lets it drop
  // the link highlight.
  GetManager().AddEngaged(this);
  return true;
}

bool TText::OnMouseLeave() {
  if (mLayout) {
    // A null position stands for no mouse at all, so no link stays highlighted.
    mLayout->UpdateHoverLink(nullptr, mPadding);
    GetManager().Invalidate();
  }
  GetManager().RemoveEngaged(this);
  return true;
}
