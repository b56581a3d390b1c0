#pragma once

class TWindow;
class TWindowKindServices;
class TWindowManager;

// Draws the screen's window tree in the open frame: every enabled window at
// its screen position (the services' origin), parents before children and
// older siblings before newer ones, each clipped to its parent. A disabled
// window is not drawn, nor anything below it. Nothing without a screen or a
// renderer.
void DrawWindowTree(TWindowManager& manager, TWindowKindServices& services);
