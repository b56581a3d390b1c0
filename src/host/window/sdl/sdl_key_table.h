#pragma once

// How the keys SDL reports become virtual keys and keyboard scan codes. Each
// entry: the SDL scan code, the virtual key, the keyboard's set-1 scan code
// and whether the key is one of the extended ones (lParam bit 24).
//   KEY(SDL scan code suffix, VirtualKey name, set-1 scan code, extended)
// Letters are taken from the layout (the SDL key code) rather than from this
// table, so that a French keyboard's A key reports A.
#define HOST_WINDOW_SDL_KEYS(KEY)                                                          \
  KEY(ESCAPE, kEscape, 0x01, 0) KEY(1, k1, 0x02, 0) KEY(2, k2, 0x03, 0) KEY(3, k3, 0x04, 0)      \
  KEY(4, k4, 0x05, 0) KEY(5, k5, 0x06, 0) KEY(6, k6, 0x07, 0) KEY(7, k7, 0x08, 0)                \
  KEY(8, k8, 0x09, 0) KEY(9, k9, 0x0A, 0) KEY(0, k0, 0x0B, 0) KEY(MINUS, kOemMinus, 0x0C, 0)     \
  KEY(EQUALS, kOemPlus, 0x0D, 0) KEY(BACKSPACE, kBack, 0x0E, 0) KEY(TAB, kTab, 0x0F, 0)        \
  KEY(Q, kQ, 0x10, 0) KEY(W, kW, 0x11, 0) KEY(E, kE, 0x12, 0) KEY(R, kR, 0x13, 0)                \
  KEY(T, kT, 0x14, 0) KEY(Y, kY, 0x15, 0) KEY(U, kU, 0x16, 0) KEY(I, kI, 0x17, 0)                \
  KEY(O, kO, 0x18, 0) KEY(P, kP, 0x19, 0) KEY(LEFTBRACKET, kOem4, 0x1A, 0)                     \
  KEY(RIGHTBRACKET, kOem6, 0x1B, 0) KEY(RETURN, kReturn, 0x1C, 0)                            \
  KEY(LCTRL, kControl, 0x1D, 0) KEY(A, kA, 0x1E, 0) KEY(S, kS, 0x1F, 0) KEY(D, kD, 0x20, 0)      \
  KEY(F, kF, 0x21, 0) KEY(G, kG, 0x22, 0) KEY(H, kH, 0x23, 0) KEY(J, kJ, 0x24, 0)                \
  KEY(K, kK, 0x25, 0) KEY(L, kL, 0x26, 0) KEY(SEMICOLON, kOem1, 0x27, 0)                       \
  KEY(APOSTROPHE, kOem7, 0x28, 0) KEY(GRAVE, kOem3, 0x29, 0) KEY(LSHIFT, kShift, 0x2A, 0)      \
  KEY(BACKSLASH, kOem5, 0x2B, 0) KEY(Z, kZ, 0x2C, 0) KEY(X, kX, 0x2D, 0) KEY(C, kC, 0x2E, 0)     \
  KEY(V, kV, 0x2F, 0) KEY(B, kB, 0x30, 0) KEY(N, kN, 0x31, 0) KEY(M, kM, 0x32, 0)                \
  KEY(COMMA, kOemComma, 0x33, 0) KEY(PERIOD, kOemPeriod, 0x34, 0) KEY(SLASH, kOem2, 0x35, 0)   \
  KEY(RSHIFT, kShift, 0x36, 0) KEY(KP_MULTIPLY, kMultiply, 0x37, 0) KEY(LALT, kMenu, 0x38, 0)  \
  KEY(SPACE, kSpace, 0x39, 0) KEY(CAPSLOCK, kCapital, 0x3A, 0) KEY(F1, kF1, 0x3B, 0)           \
  KEY(F2, kF2, 0x3C, 0) KEY(F3, kF3, 0x3D, 0) KEY(F4, kF4, 0x3E, 0) KEY(F5, kF5, 0x3F, 0)        \
  KEY(F6, kF6, 0x40, 0) KEY(F7, kF7, 0x41, 0) KEY(F8, kF8, 0x42, 0) KEY(F9, kF9, 0x43, 0)        \
  KEY(F10, kF10, 0x44, 0) KEY(NUMLOCKCLEAR, kNumLock, 0x45, 1)                               \
  KEY(SCROLLLOCK, kScrollLock, 0x46, 0) KEY(KP_MINUS, kSubtract, 0x4A, 0)                    \
  KEY(KP_PLUS, kAdd, 0x4E, 0) KEY(NONUSBACKSLASH, kOem102, 0x56, 0) KEY(F11, kF11, 0x57, 0)    \
  KEY(F12, kF12, 0x58, 0) KEY(KP_ENTER, kReturn, 0x1C, 1) KEY(RCTRL, kControl, 0x1D, 1)        \
  KEY(KP_DIVIDE, kDivide, 0x35, 1) KEY(PRINTSCREEN, kSnapshot, 0x37, 1)                      \
  KEY(RALT, kMenu, 0x38, 1) KEY(PAUSE, kPause, 0x45, 0) KEY(HOME, kHome, 0x47, 1)              \
  KEY(UP, kUp, 0x48, 1) KEY(PAGEUP, kPrior, 0x49, 1) KEY(LEFT, kLeft, 0x4B, 1)                 \
  KEY(RIGHT, kRight, 0x4D, 1) KEY(END, kEnd, 0x4F, 1) KEY(DOWN, kDown, 0x50, 1)                \
  KEY(PAGEDOWN, kNext, 0x51, 1) KEY(INSERT, kInsert, 0x52, 1) KEY(DELETE, kDelete, 0x53, 1)    \
  KEY(LGUI, kLeftWindows, 0x5B, 1) KEY(RGUI, kRightWindows, 0x5C, 1)                         \
  KEY(APPLICATION, kApplications, 0x5D, 1)

// The keypad keys whose meaning follows Num Lock: a digit (or the decimal
// point) while it is on, a cursor key (not extended) while it is off.
//   KEY(SDL scan code suffix, key with Num Lock, key without, set-1 scan code)
#define HOST_WINDOW_SDL_KEYPAD(KEY)                                                  \
  KEY(KP_0, kNumpad0, kInsert, 0x52) KEY(KP_1, kNumpad1, kEnd, 0x4F)                   \
  KEY(KP_2, kNumpad2, kDown, 0x50) KEY(KP_3, kNumpad3, kNext, 0x51)                    \
  KEY(KP_4, kNumpad4, kLeft, 0x4B) KEY(KP_5, kNumpad5, kClear, 0x4C)                   \
  KEY(KP_6, kNumpad6, kRight, 0x4D) KEY(KP_7, kNumpad7, kHome, 0x47)                   \
  KEY(KP_8, kNumpad8, kUp, 0x48) KEY(KP_9, kNumpad9, kPrior, 0x49)                     \
  KEY(KP_PERIOD, kDecimal, kDelete, 0x53)
