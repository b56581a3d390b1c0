#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "base/math/rect.h"
#include "base/rtti/type_token.h"
#include "core/platform/text/string.h"

class IWindowButton;
class IWindowImage;
class IWindowLayers;
class IWindowText;
class TMessage;
class TModalWindow;
class TWindow;
class TWindowAnim;
class TWindowManager;
class TWindowSpider;
class TWindowStyle;

// Window flags: the low byte is fixed by the class, the second byte can be
// changed with SetFlags.
enum TWindowFlag : uint32_t {
  kWindowModal = 0x1,
  kWindowBeginGroup = 0x8,
  kWindowEnabled = 0x100,
  kWindowCovers = 0x800,
};

// A point in a window's own coordinates.
struct TWindowPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// Makes a window of a registered type for the manager. The function's
// address is also the type token of the class it makes.
using TWindowCreator = std::unique_ptr<TWindow> (*)(TWindowManager& manager);

// The axes of a layout.
enum class TLayoutAxis { kHorizontal, kVertical };

// The base of the engine's window toolkit: a rectangle inside a parent, a
// name, child windows (newest first) that it owns, a word of flags and the
// hooks that concrete windows override.
//
// Positions and sizes in descriptions use an integer coding in which large
// values mean centred (around kCenter) or measured from the far edge (from
// kMax); see ReadLayout.
class TWindow {
  DECLARE_ROOT_KIND_MADE_BY(TWindow, Create)

  using TypeToken = ::base::TypeToken;

  explicit TWindow(TWindowManager& manager);
  virtual ~TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  // Makes a plain window; the window library registers it as "Window".
  static std::unique_ptr<TWindow> Create(TWindowManager& manager);

  // Asked when the window becomes active; false refuses.
  virtual bool Activate();
  // First stage of initialisation from the description: the name and the
  // layout.
  virtual void Init(TWindowStyle& style);
  // Second stage, once the children exist: fits to them when the
  // description's "fit" is true, then lays out again.
  virtual void InitFit(TWindowStyle& style);
  virtual void Draw();
  // Takes the child in at the front of the list. With `activate` the child
  // is asked to Activate; a refusal takes it out again and destroys it.
  // A child that is already here stays where it is.
  virtual bool AddChild(std::unique_ptr<TWindow> child, bool activate);
  // Takes the child out (no longer covering, no parent) and hands it back;
  // null when it was not a child of this window.
  virtual std::unique_ptr<TWindow> RemoveChild(TWindow* child);
  // Told to every descendant of a modal window that is popped.
  virtual void OnModalPopped();
  virtual void SetScrollFraction(float fraction, uint32_t unused);
  // Offered a message that bubbles up the tree; true when handled.
  virtual bool HandleMessage(TMessage* message);
  // Run by the window's timer; false ends the timer.
  virtual bool OnTimer();
  virtual bool OnMouseDown(TWindowPoint point);
  virtual bool OnMouseUp(TWindowPoint point);
  virtual bool OnMouseMove(TWindowPoint point);
  virtual bool OnMouseLeave();
  virtual bool OnChar(int32_t code);
  virtual bool OnText(const TString& text);
  // Modifier bits: TKeyModifier.
  virtual bool OnKeyDown(int32_t key, uint32_t modifiers);
  // The window has just become the focus window.
  virtual void OnFocus(TWindow* previous);

  // The widget faces of this window (window_kinds.h); null for a window that
  // does not have that face.
  virtual IWindowButton* AsButton() { return nullptr; }
  virtual IWindowText* AsText() { return nullptr; }
  virtual IWindowImage* AsImage() { return nullptr; }
  virtual IWindowLayers* AsLayers() { return nullptr; }

  const TString& GetName() const { return mName; }
  void SetName(const TString& name) { mName = name; }
  TWindow* GetParent() const { return mParent; }
  // Sets the parent pointer only; answers the previous parent.
  TWindow* SetParent(TWindow* parent);
  // The nearest ancestor marked modal, when it is a modal window.
  TModalWindow* GetModalParent() const;
  const TRect& GetRect() const { return mRect; }
  int32_t GetWidth() const { return mRect.Width(); }
  int32_t GetHeight() const { return mRect.Height(); }
  uint32_t GetFlags() const { return mFlags; }
  uint32_t GetId() const { return mId; }
  TWindowManager& GetManager() const { return mManager; }
  const std::list<std::unique_ptr<TWindow>>& GetChildren() const { return mChildren; }

  // The rectangle in screen coordinates.
  void GetScreenRect(TRect& rect) const;
  // {0, 0, width, height}.
  void GetLocalRect(TRect& rect) const;
  void ScreenToLocal(TWindowPoint& point) const;
  void LocalToParent(TWindowPoint& point) const;
  void MoveTo(int32_t x, int32_t y);
  // Resizes, then tells the modal parent whether the window now covers the
  // screen.
  void SetSize(int32_t width, int32_t height);
  // Takes the second byte of `flags`, keeps the low byte and clears the rest.
  void SetFlags(uint32_t flags);
  // Whether this window and every window up to its modal window are enabled.
  bool IsEnabledInModal() const;
  // This window or a descendant of that name, newest first, `depth` levels
  // down (-1: no limit); null when none.
  TWindow* FindChild(const TString& name, int depth);
  // Runs the spider over the direct children until a visit answers false.
  void VisitChildren(TWindowSpider& spider, bool oldestFirst = false);
  // Grows (never shrinks) to the children's right and bottom edges.
  void FitToChildren();
  // Takes every child out and hands it to the manager for deletion.
  void DeleteChildren();
  // The id as "%8x".
  TString GetIdString() const;
  // The window's timer task, made on first use in its modal window's task
  // list and on that window's clock.
  TWindowAnim* GetTimer();
  void StartTimer(int32_t delay, bool repeat, bool restartFromNow, bool catchUp);
  // Separates the timer task from the window and hands it to the caller.
  TWindowAnim* DetachTimer();
  // One axis of the layout: the alignment, then, with a parent, the coded
  // position and size resolved against the parent's extent.
  void LayoutAxis(int32_t& position, int32_t& size, TLayoutAxis axis, bool alignCentre, bool alignFar,
                  bool hasAlign) const;
  // Places and sizes the window from "x", "y", "w", "h" and "align".
  void ReadLayout(TWindowStyle& style);

  // Called by the timer task when it goes away.
  void ForgetTimer() { mTimer = nullptr; }

 protected:
  // Sets flags outside the changeable byte (the class's own bits).
  void AddClassFlags(uint32_t flags) { mFlags |= flags; }
  // Reports to the modal parent whether this window covers an area of the
  // given size.
  void ReportCovering(int32_t width, int32_t height);

 private:
  TWindowManager& mManager;
  TWindow* mParent = nullptr;
  std::list<std::unique_ptr<TWindow>> mChildren;
  TRect mRect;
  TString mName;
  uint32_t mFlags = kWindowEnabled;
  uint32_t mId;
  TWindowAnim* mTimer = nullptr;  // owned by a task list, or by mOrphanTimer
  std::unique_ptr<TWindowAnim> mOrphanTimer;  // the timer of a window outside any modal window
};
