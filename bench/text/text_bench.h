#pragma once

// Summary lines printed before the detailed benchmarks.
void PrintGlyphRatios();
void PrintParagraphFigures();
void PrintExpansionFigures();
