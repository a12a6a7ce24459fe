// A fault inside the program (abort, an uncaught exception) stops through the fault path:
// the stop line, the private directory removed and status 255, in a window run as in a
// command-file run.
#include <gtest/gtest.h>

#include "app/app.h"
#include "support/test_env.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace gryvane_test;

namespace {

struct Stopped {
    int status = -1;  // exit status, -1 when ended by a signal
    int signal = 0;
    std::string out;
    std::string runDir;
};

// Forks a child that sets up its run directory and signal routing as the program does,
// then calls `fault`.
Stopped stop_after(void (*fault)(), int noDisplay) {
    const std::string outPath = tmp_dir() + "/child.out";
    const std::string dirPath = tmp_dir() + "/child.dir";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 1) < 0) _exit(3);
        MISCFILES.tmpDir = strdup(tmp_dir().c_str());
        const char *run = gryvane::run_tmp_dir();
        if (!run) _exit(4);
        FILE *f = std::fopen((std::string(run) + "/geo1").c_str(), "w");
        if (f) std::fclose(f);
        FILE *d = std::fopen(dirPath.c_str(), "w");
        if (!d) _exit(5);
        std::fputs(run, d);
        std::fclose(d);
        NODISPLAY = noDisplay;
        CollectSignals();
        fault();
        _exit(6);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Stopped s;
    if (WIFEXITED(status)) s.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) s.signal = WTERMSIG(status);
    s.out = read_file(outPath);
    s.runDir = read_file(dirPath);
    return s;
}

void call_abort() { std::abort(); }
// Thrown on a thread of its own, where nothing catches it (the test runner would).
void throw_bad_alloc() {
    std::thread([] { throw std::bad_alloc(); }).join();
}

TEST(FaultStop, AbortAndUncaughtBadAllocGoDownTheFaultPath) {
    const struct {
        const char *what;
        void (*fault)();
        int noDisplay;
    } cases[] = {
        {"abort in a window run", call_abort, 0},
        {"abort in a command-file run", call_abort, 1},
        {"uncaught bad_alloc", throw_bad_alloc, 0},
    };
    for (const auto &c : cases) {
        Stopped s = stop_after(c.fault, c.noDisplay);
        EXPECT_EQ(s.signal, 0) << c.what;
        EXPECT_EQ(s.status, 255) << c.what;
        EXPECT_NE(s.out.find("Gryvane : EXIT 255 - (SIGABRT) abort process\n\n"), std::string::npos)
            << c.what << ": " << s.out;
        ASSERT_FALSE(s.runDir.empty()) << c.what;
        EXPECT_FALSE(file_exists(s.runDir)) << c.what;
    }
}

}  // namespace
