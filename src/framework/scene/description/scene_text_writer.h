#pragma once

#include <string>

#include "framework/scene/description/scene_description.h"

// Writes a node description as Lua declaration text, in the shape scene files
// use: TypeName{key=value,...,Child{...},}; Every string is written as an
// escaped Lua literal and every key that is not a plain name is bracketed, so
// the text reads back as the same values and never runs code of its own.
class SceneTextWriter {
 public:
  struct Options {
    bool pretty = false;  // one entry per line, indented by one tab per level
    int precision = -1;   // decimals of fractional numbers; negative: six
  };

  // The text; empty when it would be longer than kMaxTableTextBytes with
  // the text of a table in the description (one held at many places is
  // written whole at each).
  static std::string Write(const VSceneDescription& description, const Options& options);

  // The pieces, also used by other writers of Lua text.
  static std::string FormatNumber(double value, int precision);
};
