// The walk a command-file run makes on a new input, made first in a child process with a
// time bound: damaged files can make the HDF library loop for ever or crash while it opens
// and lists them.
#pragma once

namespace gryvane {

// Seconds the child has to open and list one input.
extern int OPEN_PROBE_SECONDS;

// True when a child opened and listed `path` (content list, global attributes)
// within OPEN_PROBE_SECONDS and ended by itself with status 0, or when no child could be
// made. Otherwise prints "Skipped <path>: ..." with what happened and returns false.
bool input_probe_passes(const char *path);

}  // namespace gryvane
