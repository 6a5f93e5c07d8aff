// Marks the entry points that the modules export; everything else is hidden.
#pragma once

#define MMPM_EXPORT extern "C" __attribute__((visibility("default")))
