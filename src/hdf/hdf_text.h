// printf-style formatting into texts of any length, for list lines and descriptions
// built from names read out of files.
#pragma once

#include <string>

namespace hdf_text {

std::string string_format(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same in a heap block that the caller frees with free().
char *format(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace hdf_text
