#pragma once

// Says on standard error, and in the log (at once, or as soon as it starts),
// that one of the engine's environment variables holds a value the engine
// does not understand: the value as given, what the variable takes, and
// what is done instead. A misspelt word is passed over, never silently.
void SayEnvironmentValueNotUnderstood(const char* variable, const char* value, const char* takes,
                                      const char* instead);
