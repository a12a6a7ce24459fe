// The first step of every open of an outside file (a file argument, a command file, an
// input, a companion, a mask file, a file of a pattern): only a regular file is opened,
// and never in a way that waits. Opening a FIFO that no one writes to, or some devices,
// blocks for ever; reading a directory or a device as a file gives nothing sensible.
#pragma once

#include <cstdio>
#include <string>

namespace gryvane {

struct RegularFile {
    int fd = -1;              // read-only, blocking reads, close-on-exec; -1 when refused
    bool notRegular = false;  // refused for what it is (a directory, a FIFO, a device ...)
    std::string fault;        // why it was refused: what it is, or the system's error text
};

// Opens `path` for reading when it is a regular file; the caller closes the descriptor.
RegularFile open_regular_file(const char *path);

// The check alone, before a library opens the file by its name: empty when `path` names a
// regular file that opens for reading, otherwise why not.
std::string regular_file_fault(const char *path, bool *notRegular = nullptr);

// The same as a stream for reading; null when refused.
FILE *open_regular_stream(const char *path, std::string *fault = nullptr);

}  // namespace gryvane
