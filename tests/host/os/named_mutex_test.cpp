/*
 * Checks that opening one name twice gives the same recursive mutex, using a second thread to see
 * when it is held or free.
 */
#include "host/os/named_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace host::os {
namespace {

TEST(NamedMutex, OneMutexPerNameRecursiveAndTimed) {
  auto first = OpenNamedMutex("TDXContextMouseMutex:1");
  auto again = OpenNamedMutex("TDXContextMouseMutex:1");
  auto other = OpenNamedMutex("TDXContextMouseMutex:2");
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);

  first->lock();
  first->lock();  // the owner may take it again
  // Starts true, so only a failed attempt can make the first check pass.
  std::atomic<bool> gotIt{true};
  std::thread([&] {
    gotIt = first->try_lock_for(std::chrono::milliseconds(5));
    if (gotIt) first->unlock();
  }).join();
  EXPECT_FALSE(gotIt);
  // Two locks need two unlocks before the other thread can get in.
  first->unlock();
  first->unlock();
  std::thread([&] {
    gotIt = first->try_lock_for(std::chrono::milliseconds(5));
    if (gotIt) first->unlock();
  }).join();
  EXPECT_TRUE(gotIt);
}

}  // namespace
}  // namespace host::os
