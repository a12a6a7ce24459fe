// The photometer browser's mode without display: arguments, command files of requests, the
// who-is and statistics requests. Nothing in the program starts it.
#pragma once

#include <cstddef>

// Reads the arguments from the second on; 1.
int Qimo_analargs(int argc, char **argv);
// Runs the command file, then the who-is, then the statistics request, as set.
void NoDisplayMode();
void NoDisplayModeFile();
void NoDisplayModeWho();
void NoDisplayModeStat();
// The SELECT keyword: the database type named by the first word.
void select_base(const char *text);

namespace photometer {
// Tests argument `index` against `option` (case ignored): kind 1 a switch, 2 a text (into
// `text`), 3 an integer; the value is the rest of the argument or the next one, which is
// then consumed (*consumed 1).
void ParseArgs(int index, const char *option, char *text, size_t textSize, int kind, int *found, int *number,
               char **argv, int argc, int *consumed);
// The mode's signals: the first one prints its exit line and is acted on between requests.
void CollectSignals();
// Runs the exit sequence and ends the process (status 255) once a signal was caught.
void CheckSignal(int ignored);
// Prints `message` (when given) and ends the process: a negative status at once, any other
// after the exit sequence.
[[noreturn]] void ExitSignal(const char *message, int status);
// The X resource "zoom" of the name "Qimo"; the number of values read.
int get_more_defaults();
}  // namespace photometer
