/*
 * Turns failure reports into log lines, putting an empty string for null text because "%s" needs a
 * valid pointer.
 */
#include "core/platform/log/failure.h"

#include "core/platform/log/log.h"

namespace {
TFailure gDefaultFailure;
}

TFailure* gFailure = &gDefaultFailure;

void TFailure::Report(const char* message, int line, const char* file) {
  Log("%s(%d): %s", file ? file : "", line, message ? message : "");
}

void TFailure::ReportMessage(const char* message) { Log("%s", message ? message : ""); }
