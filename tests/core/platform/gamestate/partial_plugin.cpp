// A plug-in that lacks DestroyHandler: the loader must refuse it.
#include "core/platform/gamestate/game_state_handler.h"

namespace {
class NullHandler : public TGameStateHandler {
 public:
  bool OnMessage(const char*, const char*) override { return false; }
};
}  // namespace

extern "C" TGameStateHandler* CreateHandler() { return new NullHandler(); }
