#pragma once

// The entry point of an optional test-harness library. A harness is a shared
// library named "lvHarness.so" placed in the game's installation (beside the
// executable or in its "assets" folder); a harness source file includes this
// header and defines TestHook, so its signature cannot drift from what the
// engine calls.

#include <cstdint>

extern "C" {

// Called once at start-up, on the main thread, before anything reads the
// command line. `commandLine` points at a pointer to the current command line
// (NUL-terminated UTF-8). The hook may set that pointer to a text of its own:
// start-up then runs with that text instead (a null pointer keeps the
// original). The text is copied as soon as the hook returns, so it only needs
// to live for the call.
//
// Answers the native id of the harness's own window (0 for none). After the
// game's main routine returns, that window is sent a quit message (0x12,
// wParam 0, lParam 0) so the harness learns the game is going down. The
// library stays loaded until start-up's caller gets control back.
std::uint64_t TestHook(const char** commandLine);

}  // extern "C"

// TestHook's type, for the loader.
using TestHarnessHook = std::uint64_t (*)(const char** commandLine);

// The name under which the library exports the hook.
inline constexpr const char* kTestHarnessHookName = "TestHook";
