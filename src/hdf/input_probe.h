// The walk a command-file run makes on a new input, made first in a child process with a
// time bound: damaged files can make the HDF library loop for ever or crash while it opens
// and lists them or reads their values.
#pragma once

#include <cstdint>
#include <string>

namespace gryvane {

// Seconds the child has to open and list one input.
extern int OPEN_PROBE_SECONDS;

// Empty when a child opened and listed `path` (content list, global attributes, the whole
// geolocation arrays, the first value of every other data set) within OPEN_PROBE_SECONDS and ended by itself with status 0, or when
// no child could be made; otherwise what happened ("the HDF library ..."). A file is walked
// once while it stays the same (device, inode, size, modification time): later calls give
// the first answer.
std::string input_probe_fault(const char *path);

// The guard of every read of a data set's values, made after the walk of its file: empty
// when the walk passed, the data set's dimensions declare no more values than the file
// holds, and a child read all its values within OPEN_PROBE_SECONDS and ended by itself;
// otherwise what happened. Each data set is read once while its file stays the same.
std::string values_read_fault(const char *path, int32_t index);

// values_read_fault said: "Unable to read <path>: <fault>" through hdf_message, once per
// data set, and false; in a command-file run, every refusal makes the run end with status 1.
bool values_read_passes(const char *path, int32_t index);

// The probe of a command file's input: prints "Skipped <path>: <fault>" and returns
// false when the probe fails.
bool input_probe_passes(const char *path);

// The probe of every other open of an outside file (the read-files window, "-LIST", the
// companions, the mask files): says "Unable to open <path>: <fault>" through hdf_message
// and returns false when the probe fails; without `everyTime` it says so once per file
// (the repeated opens of a companion).
bool open_probe_passes(const char *path, bool everyTime = true);

}  // namespace gryvane
