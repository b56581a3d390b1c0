#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_store.h"
#include "host/os/folders.h"
#include "support/platform_test.h"

// The file layer's tests run in a fresh current folder with the platform's
// process-wide state reset and the log written inside the folder.
class FileLayerTest : public test_support::PlatformTest {};
