// Working files that killed runs left (the private directory under the temporary directory,
// hidden copies beside outputs): removed by the next run when their run no longer lives on
// this host; those of live runs, of other hosts and of unknown names are kept.
#include <gtest/gtest.h>

#include "app/app.h"
#include "support/test_env.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>
#include <sys/syscall.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace gryvane_test;

namespace {

std::string host() {
    char name[256] = "";
    gethostname(name, sizeof name - 1);
    return name;
}

// A process id no process holds: a child that has ended and been waited for.
long dead_pid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return long(pid);
}

std::string mark(long pid, const std::string &on = host()) {
    return std::to_string(pid) + "@" + on + ".";
}

bool exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Runs `body` in a child with its error stream in a file; gives that text.
std::string in_child(const std::function<void()> &body) {
    const std::string err = tmp_dir() + "/child.err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 2) < 0) _exit(3);
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return read_file(err);
}

TEST(Leftovers, OutputCopiesOfDeadRunsGoTheOthersStay) {
    const std::string out = tmp_dir() + "/out";
    make_dirs(out);
    const long dead = dead_pid();
    const std::string gone = out + "/.gryvane-out." + mark(dead) + "a1b2c3";
    const std::vector<std::string> kept = {
        out + "/.gryvane-out." + mark(long(getppid())) + "d4e5f6",  // a live run
        out + "/.gryvane-out." + mark(dead, host() + "x") + "g7h8i9",  // another host
        out + "/.gryvane-out.Zq81kP",  // an earlier form of the name: its run is not known
        out + "/result.hdf"};
    write_file(gone, std::string(4096, 'x'));
    for (const std::string &f : kept) write_file(f, "keep");
    std::string made;
    const std::string err = in_child([&] {
        std::string tmp;
        const int fd = gryvane::make_output_copy(out + "/result.hdf", tmp);
        if (fd < 0) _exit(7);
        close(fd);
        // The run's own copy carries its mark.
        if (tmp.rfind(out + "/.gryvane-out." + mark(long(getpid())), 0) != 0) _exit(8);
        unlink(tmp.c_str());
    });
    EXPECT_EQ(err, "Removed what a run that was killed left: " + gone + "\n");
    EXPECT_FALSE(exists(gone));
    for (const std::string &f : kept) EXPECT_EQ(read_file(f), "keep") << f;
}

// A stop by signal removes the run's own copies beside outputs, a copy made but not yet
// handed to the stop's list (the signal came between the two) too; other runs' stay.
TEST(Leftovers, StopRemovesTheRunsOwnCopiesHeldOrNot) {
    const std::string out = tmp_dir() + "/stopped";
    make_dirs(out);
    const std::string other = out + "/.gryvane-out." + mark(long(getppid())) + "a1b2c3";
    write_file(other, "keep");
    for (bool held : {false, true}) {
        const pid_t pid = fork();
        if (pid == 0) {
            NODISPLAY = 1;
            CollectSignals();
            std::string tmp;
            const int fd = gryvane::make_output_copy(out + "/result.hdf", tmp);
            if (fd < 0) _exit(7);
            if (held) gryvane::hold_stop_file(tmp.c_str());
            raise(SIGTERM);
            _exit(8);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << held;
        for (const auto &e : std::filesystem::directory_iterator(out))
            EXPECT_EQ(e.path().string().find(mark(long(pid))), std::string::npos) << held << " " << e.path();
    }
    EXPECT_EQ(read_file(other), "keep");
}

TEST(Leftovers, WorkingDirectoriesOfDeadRunsGoTheLockedOneStays) {
    const std::string base = tmp_dir() + "/tmp";
    make_dirs(base);
    const long dead = dead_pid();
    const std::string gone = base + "/Gryvane" + mark(dead) + "Ab12Cd";
    make_dirs(gone);
    write_file(gone + "/geo1", std::string(8192, 'g'));
    // A directory whose lock is held lives on, whatever its process id says.
    const std::string locked = base + "/Gryvane" + mark(dead_pid()) + "Ef34Gh";
    make_dirs(locked);
    write_file(locked + "/geo1", "keep");
    const int lockFd = open(locked.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(flock(lockFd, LOCK_EX), 0);
    const std::string other = base + "/GryvaneXyZ123";  // an earlier form of the name
    make_dirs(other);

    std::string runDir;
    const std::string err = in_child([&] {
        MISCFILES.tmpDir = strdup(base.c_str());
        const char *run = gryvane::run_tmp_dir();
        if (!run) _exit(7);
        // The run's own directory is locked while it lives: a second run leaves it.
        const int fd = open(run, O_RDONLY | O_DIRECTORY);
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) == 0) _exit(8);
        write_file(tmp_dir() + "/run.dir", run);
        // The child ends without any stop, as a killed run: the directory stays.
    });
    runDir = read_file(tmp_dir() + "/run.dir");
    EXPECT_EQ(err, "Removed what a run that was killed left: " + gone + "\n");
    EXPECT_FALSE(exists(gone));
    EXPECT_EQ(read_file(locked + "/geo1"), "keep");
    EXPECT_TRUE(exists(other));
    ASSERT_TRUE(exists(runDir)) << runDir;

    // The next run removes what the killed one left.
    const std::string next = in_child([&] {
        MISCFILES.tmpDir = strdup(base.c_str());
        if (!gryvane::run_tmp_dir()) _exit(7);
        gryvane::remove_run_tmp_dir();
    });
    EXPECT_EQ(next, "Removed what a run that was killed left: " + runDir + "\n");
    EXPECT_FALSE(exists(runDir));
    EXPECT_TRUE(exists(locked));
    close(lockFd);
}

// A dead run's directory swapped for a link to another directory while the clean-up runs
// (the two names exchanged over and over): whatever the clean-up checked is what it
// removes, so the directory the link leads to keeps its files.
TEST(Leftovers, DirectorySwappedForALinkDuringTheCleanUpIsNotFollowed) {
    const std::string base = tmp_dir() + "/swap", outside = tmp_dir() + "/precious";
    for (int round = 0; round < 40; round++) {
        std::filesystem::remove_all(base);
        make_dirs(base);
        make_dirs(outside);
        write_file(outside + "/data", "keep");
        const std::string gone = base + "/Gryvane" + mark(dead_pid()) + "Sw" + std::to_string(round);
        make_dirs(gone);
        write_file(gone + "/geo1", "g");
        const std::string aside = base + "/aside";
        ASSERT_EQ(symlink(outside.c_str(), aside.c_str()), 0);
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop) syscall(SYS_renameat2, AT_FDCWD, gone.c_str(), AT_FDCWD, aside.c_str(), 2 /* exchange */);
        });
        in_child([&] {
            MISCFILES.tmpDir = strdup(base.c_str());
            if (!gryvane::run_tmp_dir()) _exit(7);
            gryvane::remove_run_tmp_dir();
        });
        stop = true;
        swapper.join();
        ASSERT_EQ(read_file(outside + "/data"), "keep") << "round " << round;
    }
}

}  // namespace
