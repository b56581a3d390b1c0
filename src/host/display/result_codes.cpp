/*
 * Expands the shared result list into one switch case per code; unlisted values drop out to the
 * empty string.
 */
#include "host/display/result_codes.h"

namespace host::display {

const char* ResultName(Result r) {
  switch (r) {
#define HOST_DISPLAY_RESULT_NAME(name, value) \
  case Result::name:                          \
    return #name;
    HOST_DISPLAY_RESULT_LIST(HOST_DISPLAY_RESULT_NAME)
#undef HOST_DISPLAY_RESULT_NAME
  }
  return "";
}

}  // namespace host::display
