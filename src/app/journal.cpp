// Journal of calls into services that only record them.
#include "app/journal.h"

namespace gryvane {
namespace {
bool recording = false;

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

const std::vector<std::string> &noted_calls() { return journal(); }

void clear_noted_calls() { journal().clear(); }

void record_calls(bool on) { recording = on; }

}  // namespace gryvane
