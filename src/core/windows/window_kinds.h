#pragma once

#include <cstdint>
#include <memory>

#include "core/platform/text/string.h"

class TLuaFunction;

// The faces that widget windows show to the window core. The core reaches a
// widget only through these (TWindow::AsButton and its siblings), so the
// widgets can live in their own files and be tested apart.

// A button: labels, the default and cancel roles of a dialog, toggling and
// its action.
class IWindowButton {
 public:
  virtual ~IWindowButton() = default;
  virtual TString GetLabelText() = 0;
  virtual void SetLabelText(const TString& text) = 0;
  // Marked as the dialog's default (Return) or cancel (Escape) button.
  virtual bool IsDefaultButton() const = 0;
  virtual bool IsCancelButton() const = 0;
  // Runs the button as a key press would; true when it acted.
  virtual bool Fire() = 0;
  // Runs the button as a click would; true when the button keeps its state.
  virtual bool Click() = 0;
  virtual bool GetToggleState() const = 0;
  virtual void SetToggleState(bool state) = 0;
  // Makes the Lua function the button's action.
  virtual void SetLuaCommand(std::unique_ptr<TLuaFunction> command) = 0;
};

// A text window.
class IWindowText {
 public:
  virtual ~IWindowText() = default;
  virtual TString GetLabel() = 0;
  virtual void SetLabel(const TString& text) = 0;
};

// An image window.
class IWindowImage {
 public:
  virtual ~IWindowImage() = default;
  // Shows the image of that name loaded with the texture flags.
  virtual void SetImage(const TString& name, uint32_t flags) = 0;
  // True when the window holds a texture.
  virtual bool HasTexture() const = 0;
};

// A window whose children are drawn in layers.
class IWindowLayers {
 public:
  virtual ~IWindowLayers() = default;
  virtual void SelectLayer(int layer) = 0;
};
