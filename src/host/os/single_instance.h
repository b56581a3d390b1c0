#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/os/thread_starter.h"
#include "host/os/unique_fd.h"

namespace host::os {

// Keeps one running copy per installation. The first copy holds an advisory
// lock on a file in the runtime folder ($XDG_RUNTIME_DIR, else /tmp) and
// listens on a local socket beside it; a later copy asks it, through the
// socket, to raise its window.
class SingleInstance {
 public:
  // The name picks the lock and socket files (one name per installation).
  explicit SingleInstance(const std::string& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock. True for the first copy, which from then on calls
  // onRaiseRequest (on a listener thread, started through `start`) whenever
  // a later copy asks. When the system refuses the listener its thread, the
  // lock is kept without listening (a later copy then ends without raising
  // this one) and ListenerRefusal says why.
  bool Acquire(std::function<void()> onRaiseRequest, const ThreadStarter& start = {});

  // Asks the copy that holds the lock to raise its window; true when it
  // answered within the time-out.
  bool RequestRaise() const;

  // Releases the lock and stops listening.
  void Release();

  bool IsHeld() const;
  // Why the last Acquire could not listen for raise requests, in the
  // system's words; empty when it listens or never needed to.
  const std::string& ListenerRefusal() const { return mListenerRefusal; }
  const std::string& LockPath() const { return mLockPath; }
  const std::string& SocketPath() const { return mSocketPath; }

 private:
  class Listener;
  std::string mLockPath;
  std::string mSocketPath;
  UniqueFd mLockFd;
  std::unique_ptr<Listener> mListener;
  std::string mListenerRefusal;
};

// Start-up's rule: when another copy runs, ask it to raise its window, say so
// on standard error and end this process with code 0 (through ExitProcess);
// otherwise keep the lock.
void EnsureSingleInstance(SingleInstance& instance, std::function<void()> onRaiseRequest,
                          const ThreadStarter& start = {});

}  // namespace host::os
