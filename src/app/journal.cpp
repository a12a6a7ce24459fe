// Journal of calls into services that only record them.
#include "app/journal.h"

#include <cstdarg>
#include <cstdio>

namespace gryvane {
namespace {
bool recording = false;

// Built on first use, so a call made during static initialisation still finds a constructed
// vector.
std::vector<std::string> &journal() {
    static std::vector<std::string> calls;
    return calls;
}
}  // namespace

void note_call(const char *name, const std::string &argument) {
    if (!recording) return;
    std::string entry(name);
    if (!argument.empty()) entry += "(" + argument + ")";
    journal().push_back(entry);
}

// Formats twice: the first pass only measures and uses up `ap`, so the second needs the copy
// `again`. For "%d,%d" with 12 and 7, n is 4 and 5 bytes are written, terminator included; a
// failed or empty format gives an empty string.
std::string call_args(const char *format, ...) {
    va_list ap, again;
    va_start(ap, format);
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    return text;
}

const std::vector<std::string> &noted_calls() { return journal(); }

void clear_noted_calls() { journal().clear(); }

void record_calls(bool on) { recording = on; }

}  // namespace gryvane
