// Output files written under a temporary name beside the target and renamed over it once
// complete, so that a failed export leaves an existing file as it was.
#pragma once

#include <string>

namespace gryvane::exportio {

struct TempOutput {
    std::string tmp;  // temporary path; empty when none is open
    int fd = -1;
};

// Creates the temporary file in the target's directory, with the mode a plain creation
// would give; false when it cannot.
bool open_beside(const std::string &path, TempOutput &t);
// Renames the temporary over the target; false (and the temporary removed) on failure.
bool commit(TempOutput &t, const std::string &path);
// Removes the temporary.
void discard(TempOutput &t);

}  // namespace gryvane::exportio
