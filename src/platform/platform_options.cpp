#include "platform/platform_options.h"

PlatformOptions platformOptions;
