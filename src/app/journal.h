// A journal of calls into services whose windows are not built yet, so that the order in
// which the file-opening sequences call them can be followed (and checked by tests).
#pragma once

#include <string>
#include <vector>

namespace gryvane {

// Appends "name" or "name(argument)" to the journal.
void note_call(const char *name, const std::string &argument = std::string());
const std::vector<std::string> &noted_calls();
void clear_noted_calls();

}  // namespace gryvane
