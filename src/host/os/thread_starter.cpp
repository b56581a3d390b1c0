/*
 * Catches a failed thread start and hands back its reason as text; exceptions of other types pass
 * through, and success leaves `refusal` untouched.
 */
#include "host/os/thread_starter.h"

#include <new>
#include <system_error>
#include <utility>

namespace host::os {

std::thread StartThreadOrSayWhyNot(const ThreadStarter& start, std::function<void()> body,
                                   std::string& refusal) {
  try {
    return StartThread(start, std::move(body));
  } catch (const std::system_error& refused) {
    refusal = refused.what();
  } catch (const std::bad_alloc&) {
    refusal = "out of memory";
  }
  return {};
}

}  // namespace host::os
