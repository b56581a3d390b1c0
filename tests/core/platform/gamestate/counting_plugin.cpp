// A plug-in that counts the messages it sees and asks for a restart once it
// has seen "level".
#include <cstdio>
#include <cstring>

#include "core/platform/gamestate/game_state_handler.h"

namespace {
class CountingHandler : public TGameStateHandler {
 public:
  bool OnMessage(const char* name, const char*) override {
    ++mCount;
    if (std::strcmp(name, "level") == 0) mRestart = true;
    return false;
  }
  const char* OnQuery(const char* name, const char* value) override {
    if (std::strcmp(name, "plugincount") != 0) return value;
    std::snprintf(mText, sizeof mText, "%d", mCount);
    return mText;
  }
  bool QueryRestartMode() override { return mRestart; }

 private:
  int mCount = 0;
  bool mRestart = false;
  char mText[16] = {};
};
}  // namespace

extern "C" TGameStateHandler* CreateHandler() { return new CountingHandler(); }
extern "C" void DestroyHandler(TGameStateHandler* handler) { delete handler; }
