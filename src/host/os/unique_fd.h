#pragma once

namespace host::os {

// Owns a file descriptor and closes it when it goes; -1 stands for none.
// Movable, not copyable.
class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes over `fd` (-1: none).
  explicit UniqueFd(int fd) : mFd(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : mFd(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  // The descriptor, still owned; -1 for none.
  int Get() const { return mFd; }
  // Whether a descriptor is held.
  bool IsValid() const { return mFd >= 0; }
  explicit operator bool() const { return IsValid(); }
  // Gives the descriptor up without closing it; the object then holds none.
  int Release();
  // Closes the held descriptor, if any, and takes over `fd`.
  void Reset(int fd = -1);

 private:
  int mFd = -1;
};

// Makes a pipe whose ends close on exec; false (both ends empty) on failure.
bool MakePipe(UniqueFd& readEnd, UniqueFd& writeEnd);

}  // namespace host::os
