// Services of the command-file language subsystem that other subsystems call.
#pragma once

#include <cstdint>

// Stretch minimum and maximum set by command files, as raw values.
void get_minmax2(float *min, float *max);

// Pre-pass: reads the first readable text file among the arguments and runs only its
// home, map and temporary directory commands. Returns 1 when a file was read.
int main_command_file_nanalfirst(int argc, char **argv);
// Batch hand-off: runs the first argument that is a command file without a display and
// returns 1 after its end; 0 when no argument is a command file.
int main_command_file_nanal(int argc, char **argv);
// Hook of runs driven by the workspace program.
void NoDisplayMode(int argc, char **argv);

namespace gryvane {
// A file counts as text when at most 20 % of its first 2,000,000 bytes are outside
// printable ASCII, TAB, LF and CR.
bool is_text_file(const char *path);
// Some line of the file begins with a keyword that makes it a command file.
bool isfilecommand(const char *path);
}  // namespace gryvane

// SD identifier of the file of a pixel-filter condition: the open file `input` itself
// (shared, through SDSTART) when `maskfile` is null or empty; otherwise a handle of its own
// to `maskfile`, taken relative to the directory of `input` unless it begins with / or .
// -1 when it does not open.
int32_t open_filter_file(const char *input, const char *maskfile);
