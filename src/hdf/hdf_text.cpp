// printf-style formatting into texts of any length.
#include "hdf/hdf_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace hdf_text {
namespace {

// Both variadic functions pass their arguments to vformat, which measures with one vsnprintf call
// and writes with a second into a buffer one byte longer for the final zero. Measuring uses up its
// argument list, hence the copy. An error or a zero length gives an empty text.
std::string vformat(const char *format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::vector<char> buffer((size_t)n + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), (size_t)n);
}

}  // namespace

std::string string_format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vformat(format, args);
    va_end(args);
    return s;
}

char *format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vformat(format, args);
    va_end(args);
    return strdup(s.c_str());
}

}  // namespace hdf_text
