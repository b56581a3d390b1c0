#pragma once

// Walks over trees (scene nodes, value groups, windows, table parents) take a
// depth limit: 0 stops at the node itself, n goes n levels down and a
// negative limit goes all the way. The limit for the level below `depth`:
// one less, with every negative limit held at -1 so it never runs out.
constexpr int NextDepth(int depth) { return depth < 0 ? -1 : depth - 1; }
