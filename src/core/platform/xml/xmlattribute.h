#pragma once

#include "core/platform/text/string.h"

// One attribute of an XML element. `quoted` says whether the value was
// written in double quotes; the writer quotes only such values.
struct TXmlAttribute {
  TString name;
  TString value;
  bool quoted = false;
};
