/*
 * A fixed list decides; numbers outside it count as lasting.
 */
#include "host/os/passing_failure.h"

#include <cerrno>

namespace host::os {

bool IsPassingFailure(int errorNumber) {
  switch (errorNumber) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOBUFS:
    case EINTR:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Two case labels of one value would not compile.
    case EWOULDBLOCK:
#endif
    case EIO:
    case EBUSY:
    case ETIMEDOUT:
    case ESTALE:
      return true;
    default:
      return false;
  }
}

}  // namespace host::os
