#pragma once

#include <array>
#include <cstdint>

#include "base/math/color_f.h"
#include "base/math/rect.h"
#include "core/platform/text/string.h"

class TTaskList;

// What the window system draws through: the renderer implements it. Every
// call is made inside the renderer's own frame handling; a canvas that cannot
// draw just does nothing.
class TWindowCanvas {
 public:
  virtual ~TWindowCanvas() = default;
  // Fills the rectangle (the whole viewport when null) with the colour.
  virtual void FillRect(const TRect* rect, const TColorF& color) = 0;
  // Limits drawing to the rectangle until the matching PopViewport.
  virtual void PushViewport(const TRect& rect) = 0;
  // Back to the previous viewport; the first one is never popped.
  virtual void PopViewport() = 0;
};

// The five argument strings of a string-table look-up.
using TStringArguments = std::array<TString, 5>;

// What the window system needs of the platform. Start-up implements it and
// passes it to the window manager and the window script; both keep a
// reference, so it outlives them.
class TWindowHost {
 public:
  virtual ~TWindowHost() = default;
  // The setting's text; empty for a key that is not set.
  virtual TString GetConfig(const TString& key) = 0;
  // The setting read as an integer is not 0.
  virtual bool IsEnabled(const TString& key) = 0;
  // Milliseconds since start.
  virtual uint32_t GetTime() = 0;
  // Puts the text on the clipboard; false when that failed.
  virtual bool StringToClipboard(const TString& text) = 0;
  // The clipboard's text; empty when it holds none.
  virtual TString GetClipboardText() = 0;
  // Opens the web address in the browser (only http and https addresses).
  virtual void OpenURL(const TString& address) = 0;
  // The string table's text of the label with its % escapes filled.
  virtual TString GetString(const TString& label, const TStringArguments& arguments) = 0;
  // The display's rectangle (the logical display size).
  virtual TRect GetScreenRect() = 0;
  // The per-frame task list that the window script and the message delivery
  // run on; null when there is none.
  virtual TTaskList* GetTaskList() = 0;
  // The renderer's drawing interface; null while there is no display.
  virtual TWindowCanvas* GetCanvas() = 0;
};
