#pragma once

// What concrete windows need beyond the window core (textures, fonts, the
// renderer, sounds). The core only carries it: the window kinds define and
// install it on the manager (SetServices), and find it there again.
class TWindowServices {
 public:
  virtual ~TWindowServices() = default;
};
