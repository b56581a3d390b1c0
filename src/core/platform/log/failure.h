#pragma once

// The failure reporter: writes a source position and a message to the log.
// One process-wide instance is reached through gFailure; a subclass may take
// its place (for example to collect reports in a test).
class TFailure {
 public:
  virtual ~TFailure() = default;
  // Logs "<file>(<line>): <message>".
  virtual void Report(const char* message, int line, const char* file);
  // Logs the message alone.
  virtual void ReportMessage(const char* message);
};

extern TFailure* gFailure;
