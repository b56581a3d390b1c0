// Seeded: the values stand on the binding and the events, below the services.
#include "framework/core/events/command_handler.h"
#include "framework/core/services/asset_manager.h"
