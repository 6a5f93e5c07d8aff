// The standard descriptors at start-up.
#pragma once

namespace cp {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (a
// program started as a daemon), so that no file opened later becomes a
// standard stream and no error text lands inside it.
void OpenMissingStandardDescriptors();

}  // namespace cp
