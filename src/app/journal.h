// A journal of calls into services whose windows are not built yet, so that the order in
// which the file-opening sequences call them can be followed by tests. It records only
// while a test has turned it on; the program itself never does, so nothing grows in a run.
#pragma once

#include <string>
#include <vector>

namespace gryvane {

// Appends "name" or "name(argument)" to the journal while recording is on.
void note_call(const char *name, const std::string &argument = std::string());
// The arguments of a call as printf would format them, for note_call.
std::string call_args(const char *format, ...) __attribute__((format(printf, 1, 2)));
const std::vector<std::string> &noted_calls();
void clear_noted_calls();
// Turns recording on or off (off at start).
void record_calls(bool on);

}  // namespace gryvane
