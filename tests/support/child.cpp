/*
 * Runs a program or a function in a forked child, collects its output through pipes and reports
 * how it ended. Both launchers fork, close the pipe ends they do not use and hand the rest to
 * pump, which reads until the outputs close or the deadline passes. They then kill a child that
 * ran out of time, reap it if pump has not done so, and decode the status. run_function is a thin
 * layer over run_forked that turns the body's return value into the exit status.
 */
#include "support/child.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace gryvane_test {

std::string gryvane_exe() { return GRYVANE_EXE; }

namespace {

// Keeps the other flags of the descriptor and adds O_NONBLOCK, so that one full or empty pipe
// cannot block the loop that serves all three.
void set_nonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Drains the pipes into the result until both are closed or the deadline passes.
void pump(int outFd, int errFd, int inFd, const std::string &input, ChildResult &r,
          std::chrono::steady_clock::time_point deadline, pid_t pid, bool &exited, int &status) {
    size_t written = 0;
    bool outOpen = true, errOpen = true, inOpen = inFd >= 0;
    char buf[65536];
    while (outOpen || errOpen) {
        pollfd fds[3];
        int n = 0;
        if (outOpen) fds[n++] = {outFd, POLLIN, 0};
        if (errOpen) fds[n++] = {errFd, POLLIN, 0};
        if (inOpen) fds[n++] = {inFd, POLLOUT, 0};
        // The 50 ms limit lets the loop reach the exit and deadline checks below even while the
        // child is silent.
        int rc = poll(fds, n, 50);
        if (rc < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            // A closed pipe may report only a hang-up without POLLIN, so any event leads to the
            // read, which then returns 0 and marks the stream closed.
            if (!fds[i].revents) continue;
            if (fds[i].fd == inFd) {
                ssize_t w = write(inFd, input.data() + written, input.size() - written);
                // A pipe may take only part of the input; written remembers where the next round
                // continues.
                if (w > 0) written += size_t(w);
                if (w < 0 || written >= input.size()) {
                    // Closing the write end is what gives the child end of file on its standard
                    // input.
                    close(inFd);
                    inOpen = false;
                }
                continue;
            }
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                (fds[i].fd == outFd ? r.out : r.err).append(buf, size_t(got));
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                if (fds[i].fd == outFd) outOpen = false; else errOpen = false;
            }
        }
        // A child can be reaped only once, so exited records that status is already filled in. The
        // loop still goes on, because output may be left in the pipes.
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
        if (std::chrono::steady_clock::now() > deadline) {
            r.timedOut = true;
            break;
        }
    }
    if (inOpen) close(inFd);
}

}  // namespace

ChildResult run_child(const std::string &program, const ChildOptions &options) {
    std::string exe = program.empty() ? gryvane_exe() : program;
    int outPipe[2], errPipe[2], inPipe[2];
    if (pipe(outPipe) || pipe(errPipe) || pipe(inPipe)) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // The child must drop its copy of the input pipe's write end too, or it would never see
        // end of file on standard input.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
        for (const auto &name : options.unsetEnv) unsetenv(name.c_str());
        for (const auto &kv : options.setEnv) setenv(kv.first.c_str(), kv.second.c_str(), 1);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(exe.c_str()));
        for (const auto &a : options.args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // Reached only when execv fails; the caller then sees exit status 127.
        _exit(127);
    }
    // While the parent held the write ends of the output pipes, its reads would never reach end of
    // file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    set_nonblock(outPipe[0]);
    set_nonblock(errPipe[0]);
    set_nonblock(inPipe[1]);
    if (options.input.empty()) {
        close(inPipe[1]);
        // A negative descriptor tells pump that there is no input to write.
        inPipe[1] = -1;
    }

    ChildResult r;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(long(options.timeoutSeconds * 1000));
    bool exited = false;
    int status = 0;
    if (options.whileRunning) {
        // The callback may wait on the child (a window, a file); output is collected after.
        std::thread drain([&] { pump(outPipe[0], errPipe[0], inPipe[1], options.input, r, deadline, pid, exited, status); });
        options.whileRunning(pid);
        // The drain thread fills r, exited and status, so it must have ended before they are read
        // below.
        drain.join();
    } else {
        pump(outPipe[0], errPipe[0], inPipe[1], options.input, r, deadline, pid, exited, status);
    }
    if (r.timedOut && !exited) {
        kill(pid, SIGKILL);
    }
    if (!exited) waitpid(pid, &status, 0);
    close(outPipe[0]);
    close(errPipe[0]);
    if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.termSignal = WTERMSIG(status);
    return r;
}

ForkResult run_forked(const std::function<void()> &body, double timeoutSeconds) {
    ForkResult result;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return result;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    // Text still buffered here would be copied into the child and flushed a second time, into the
    // captured output.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        close(errPipe[1]);
        dup2(outPipe[1], 1);
        close(outPipe[1]);
        body();
        // _exit does not flush stdio, so this must come first. Leaving through _exit keeps the
        // child from running the test process's exit handlers.
        std::fflush(stdout);
        _exit(0);
    }
    close(outPipe[1]);
    close(errPipe[1]);  // standard error is not taken: this end closes at once
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    ChildResult r;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(long(timeoutSeconds * 1000));
    bool exited = false;
    int status = 0;
    pump(outPipe[0], errPipe[0], -1, std::string(), r, deadline, pid, exited, status);
    if (r.timedOut && !exited) kill(pid, SIGKILL);
    if (!exited) waitpid(pid, &status, 0);
    close(outPipe[0]);
    close(errPipe[0]);
    result.out = r.out;
    result.timedOut = r.timedOut;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.termSignal = WTERMSIG(status);
    return result;
}

ChildResult run_function(const std::function<int()> &body, double timeoutSeconds) {
    const ForkResult f = run_forked(
        [&] {
            const int status = body();
            std::fflush(stdout);
            // Ends the child before run_forked reaches its own _exit(0), so the body's value is
            // the status reported.
            _exit(status);
        },
        timeoutSeconds);
    ChildResult r;
    r.out = f.out;
    r.exitStatus = f.status;
    r.termSignal = f.termSignal;
    r.timedOut = f.timedOut;
    return r;
}

int sanitized_sample_step() {
#if defined(__SANITIZE_ADDRESS__)
    return 8;
#else
    return 1;
#endif
}

void limit_address_space(size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes;
#else
    // Soft and hard limit are equal, so an unprivileged process cannot raise the bound again.
    const struct rlimit as = {rlim_t(bytes), rlim_t(bytes)};
    setrlimit(RLIMIT_AS, &as);
#endif
}

}  // namespace gryvane_test
