// Runs a program as a child process: arguments, extra environment, standard input,
// captured standard output and error, exit status or signal, with a time limit.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace gryvane_test {

struct ChildResult {
    std::string out;
    std::string err;
    int exitStatus = -1;  // 0-255 when the child exited, -1 otherwise
    int termSignal = 0;   // signal that ended the child, 0 when it exited
    bool timedOut = false;
};

struct ChildOptions {
    std::vector<std::string> args;                 // argv[1..]
    std::map<std::string, std::string> setEnv;     // added or replaced
    std::vector<std::string> unsetEnv;             // removed
    std::string input;                             // written to standard input
    double timeoutSeconds = 60;
    // Called in the parent once the child runs (for signals, window waits ...).
    std::function<void(pid_t)> whileRunning;
};

// Path of the gryvane executable under test.
std::string gryvane_exe();

// Starts `program` (the gryvane executable when empty) and waits for it.
ChildResult run_child(const std::string &program, const ChildOptions &options);
inline ChildResult run_gryvane(const ChildOptions &options) { return run_child("", options); }

// Runs `body` in a forked child of the test and waits at most `timeoutSeconds` for it:
// the child exits with what `body` returns; a crash gives termSignal, a hang timedOut
// (the child is then killed). Nothing is captured.
ChildResult run_function(const std::function<int()> &body, double timeoutSeconds = 20);

}  // namespace gryvane_test
