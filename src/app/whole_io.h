// Reads and writes of a whole buffer through a file descriptor.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace gryvane {

// Whole writes and reads, again after an interrupted call; false on any shortfall.
bool write_fully(int fd, const void *data, size_t bytes);
bool read_fully(int fd, void *data, size_t bytes);
// The same at a file offset, leaving the file position alone.
bool pread_fully(int fd, void *data, size_t bytes, off_t at);
bool pwrite_fully(int fd, const void *data, size_t bytes, off_t at);

}  // namespace gryvane
