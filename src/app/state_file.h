// State files read back (per-user settings, project and cache files): only a regular file
// is opened, without waiting on a pipe or a device, and no more of it is read than its
// format can hold.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace gryvane {

// At most `limit` bytes of the regular file at `path` into `out`. False when it cannot be
// opened or is not a regular file (a FIFO, a device, a directory): said in a message, so
// that the program goes on as without the file. `openFlags` adds to the flags of the open
// (O_NOFOLLOW).
bool read_state_file(const char *path, size_t limit, std::string &out, int openFlags = 0);
// The same bytes as a stream to read with stdio (fclose frees it); null as above.
FILE *open_state_file(const char *path, size_t limit, int openFlags = 0);
// The regular file at `path` opened for appending (created when missing), never through a
// link and without waiting on a FIFO; null otherwise, errno telling why (ELOOP for a link,
// EINVAL for a file that is not regular).
FILE *open_regular_append(const char *path);

}  // namespace gryvane
