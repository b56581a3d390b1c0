// Seeded: the binding may use the events, never the values above it.
#include "framework/core/events/updateable.h"
#include "framework/core/values/value.h"
