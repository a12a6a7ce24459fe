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

// Runs `body` in a forked child and gives back what it wrote to standard output and its
// exit status (255 for exit(-1)); the child ends with status 0 when body returns. After
// `timeoutSeconds` the child is killed (timedOut).
struct ForkResult {
    std::string out;
    int status = -1;     // 0-255 when the child exited, -1 otherwise
    int termSignal = 0;  // signal that ended the child, 0 when it exited
    bool timedOut = false;
};
ForkResult run_forked(const std::function<void()> &body, double timeoutSeconds = 60);
inline ForkResult run_forked(void (*body)(void *), void *arg, double timeoutSeconds = 60) {
    return run_forked([=] { body(arg); }, timeoutSeconds);
}

// Runs `body` in a forked child of the test and waits at most `timeoutSeconds` for it:
// the child exits with what `body` returns; a crash gives termSignal, a hang timedOut
// (the child is then killed). Nothing is captured.
ChildResult run_function(const std::function<int()> &body, double timeoutSeconds = 20);

// Bounds the calling process's address space (inside a forked child). AddressSanitizer
// reserves terabytes of shadow address space, so under it no bound is set: the time bound
// of the child still holds, and the plain build checks the memory.
void limit_address_space(size_t bytes);

// The program built with the sanitizers runs several times slower: checks made of thousands
// of runs take every this-many-th case there (1 otherwise).
int sanitized_sample_step();

}  // namespace gryvane_test
