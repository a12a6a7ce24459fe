// Output files written under a temporary name beside the target and renamed over it once
// complete, so that a failed export leaves an existing file as it was and a stop leaves
// nothing behind.
#pragma once

#include <string>

namespace gryvane::exportio {

struct TempOutput {
    std::string tmp;     // temporary path; empty when none is open
    std::string target;  // the file it becomes
    int fd = -1;
    int stopSlot = -1;  // its entry in the list a stop by signal removes
};

// Creates the temporary file in the target's directory, with the mode a plain creation
// would give; false (reported) when it cannot.
bool open_beside(const std::string &path, TempOutput &t);
// Renames the temporary over the target; false (reported, the temporary removed) on
// failure. Inside a group the rename waits for end_group.
bool commit(TempOutput &t, const std::string &path);
// Removes the temporary; a reason reports the target as not written.
void discard(TempOutput &t, const char *reason = nullptr);

// A product made of several files (an image and its ".met" header) is written whole or
// not at all: commits between begin_group and end_group are held; end_group renames them
// all when every file of the group completed and the image named was among them, else
// removes them and reports the image once. Returns whether the product was written.
void begin_group(const std::string &image);
bool end_group();
// Marks the open group (or, outside one, the named file) as failed for a reason.
void fail(const std::string &path, const char *reason);

}  // namespace gryvane::exportio
