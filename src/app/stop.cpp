// The one clean-up of every orderly stop, the routing of fatal signals into it and the
// private working directory of the run.
#include "app/app.h"
#include "app/child_process.h"
#include "app/hook.h"
#include "app/hooks.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace gryvane {

namespace {

int wakePipe[2] = {-1, -1};
char runTmpDir[600] = "";  // filled once, read by the signal handler

// Output files in progress; a slot's path is complete before its flag is set, so the
// handler reads only whole names.
struct StopFile {
    volatile sig_atomic_t used = 0;
    char path[4096] = "";
};
StopFile stopFiles[32];
bool outputFailed = false;

// Directories where this run makes working copies of outputs, each named before a copy is
// made in it: a stop removes every copy of this run there, one made but not yet held too.
StopFile copyDirs[16];
char copyPrefix[400] = "";  // ".gryvane-out.<pid>@<host>.", set before the first directory

void remove_copies(const StopFile &dir);

void remove_stop_files() {
    for (StopFile &f : stopFiles)
        if (f.used) unlink(f.path);
    for (const StopFile &d : copyDirs)
        if (d.used) remove_copies(d);
}

void remove_tmp_files_all() { call_hook(APP_HOOKS.remove_working_files); }
void remove_atm_files() { call_hook(APP_HOOKS.remove_atm_files); }
void close_photometer() { call_hook(APP_HOOKS.close_photometer); }

// Async-signal-safe write of a whole text.
void write_all(int fd, const char *s) {
    size_t n = strlen(s);
    while (n > 0) {
        ssize_t w = write(fd, s, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        s += w;
        n -= size_t(w);
    }
}

// Removes the entries of the open directory `fd` (links as links, never followed) whose
// names start with `prefix` (every entry without one), with system calls only, so that the
// signal handler may use it too.
void empty_dir_fd(int fd, const char *prefix = nullptr) {
    alignas(8) char buf[4096];
    for (;;) {
        long n = syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n <= 0) break;
        for (long off = 0; off < n;) {
            struct Entry {
                unsigned long long ino;
                long long off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const Entry *e = reinterpret_cast<const Entry *>(buf + off);
            const char *name = buf + off + offsetof(Entry, name);
            const bool taken = prefix ? strncmp(name, prefix, strlen(prefix)) == 0
                                      : strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
            if (taken) unlinkat(fd, name, 0);
            off += e->reclen;
        }
    }
}

void remove_copies(const StopFile &dir) {
    if (!copyPrefix[0]) return;
    const int fd = open(dir.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    empty_dir_fd(fd, copyPrefix);
    close(fd);
}

// The start of this run's copies' names: set once, again only in a forked child, whose
// copies carry its own mark.
void note_copy_prefix(const std::string &prefix) {
    if (prefix.size() < sizeof copyPrefix && prefix != copyPrefix)
        memcpy(copyPrefix, prefix.c_str(), prefix.size() + 1);
}

// Names `dir` among the directories of working copies, before the first copy in it.
void note_copy_dir(const std::string &dir) {
    if (dir.size() >= sizeof copyDirs[0].path) return;
    for (StopFile &d : copyDirs)
        if (!d.used) {
            memcpy(d.path, dir.c_str(), dir.size() + 1);
            std::atomic_signal_fence(std::memory_order_seq_cst);  // the name before the flag
            d.used = 1;
            return;
        }
}

// Empties and removes the run directory with system calls only.
void remove_dir_entries(const char *dir) {
    if (!dir[0]) return;
    const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        empty_dir_fd(fd);
        close(fd);
    }
    rmdir(dir);
}

const int kRoutedSignals[] = {SIGHUP, SIGINT,  SIGQUIT, SIGABRT, SIGFPE,
                              SIGBUS, SIGSEGV, SIGILL,  SIGTERM};

volatile sig_atomic_t probeChild = 0;
volatile sig_atomic_t pendingStop = 0;      // the signal the main loop was woken for
volatile sig_atomic_t stopLineWritten = 0;  // by the orderly stop, before its clean-up

// Time the main loop has to take a stop before the signal's own stop ends the run: the
// loop does not come round while a long computation or a library loop holds the run.
constexpr long kOrderlyStopMicroseconds = 600000;

}  // namespace

const CleanupSteps kCleanupSteps = {remove_tmp_files_all, remove_atm_files, Plot_Get_file_write,
                                    close_photometer};

void run_cleanup(const CleanupSteps &steps) {
    steps.removeTmpFiles();
    steps.removeAtmFiles();
    remove_run_tmp_dir();
    steps.writeDefaults();
    steps.closePhotometer();
}

const char *signal_text(int sig) {
    switch (sig) {
    case SIGHUP: return "(SIGHUP) hangup, generated when terminal disconnects\n";
    case SIGINT: return "(SIGINT) interrupt, generated from term special char\n";
    case SIGQUIT: return "(SIGQUIT) quit, generated from terminal special char\n";
    case SIGABRT: return "(SIGABRT) abort process\n";
    case SIGFPE: return "(SIGFPE) floating point exception\n";
    case SIGBUS: return "(SIGBUS) bus error \n";
    case SIGSEGV: return "(SIGSEGV) segmentation violation\n";
    case SIGILL: return "On (SIGILL)  Illegal instruction\n";
    case SIGTERM: return "(SIGTERM) termination request\n";
    default: return "On unknown signal \n";
    }
}

int signal_wake_fd() { return wakePipe[0]; }

void handle_signal_wake() {
    unsigned char sig = 0;
    if (read(wakePipe[0], &sig, 1) != 1) return;
    // The line names the status the run ends with.
    ExitSignal(signal_text(sig), 255);
}

namespace {

// "<pid>@<host>": the mark of this run in the names of its working files.
std::string run_mark() {
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return std::to_string(long(getpid())) + "@" + host;
}

// What a dead run left: nothing of one, a regular file, or a directory (held open in `fd`,
// its run's lock taken, so that it is emptied through what was checked).
enum class Leftover { none, file, directory };

// Whether `name` (prefix, then a mark, then ".") is the working file of a run of this host
// that no longer lives; a directory must also be free of the lock its run holds.
Leftover left_by_dead_run(int dirFd, const char *name, const std::string &prefix, int *fd) {
    *fd = -1;
    if (strncmp(name, prefix.c_str(), prefix.size()) != 0) return Leftover::none;
    const char *p = name + prefix.size();
    char *end = nullptr;
    const long pid = strtol(p, &end, 10);
    if (end == p || pid <= 0 || *end != '@') return Leftover::none;
    const std::string mark = run_mark();
    const std::string host = mark.substr(mark.find('@') + 1);
    if (strncmp(end + 1, host.c_str(), host.size()) != 0 || end[1 + host.size()] != '.')
        return Leftover::none;
    if (pid == long(getpid()) || kill(pid_t(pid), 0) == 0 || errno != ESRCH) return Leftover::none;
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Leftover::none;
    if (S_ISREG(st.st_mode)) return Leftover::file;
    if (!S_ISDIR(st.st_mode)) return Leftover::none;
    const int d = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat held;
    // Still the directory that was looked at, and no run holds it.
    if (d < 0 || fstat(d, &held) != 0 || held.st_dev != st.st_dev || held.st_ino != st.st_ino ||
        flock(d, LOCK_EX | LOCK_NB) != 0) {
        if (d >= 0) close(d);
        return Leftover::none;
    }
    *fd = d;
    return Leftover::directory;
}

// Removes from `dir` what dead runs of this host left under `prefix`, saying so. Entries are
// removed through the directory's descriptor (unlinkat never follows a link) and a
// directory is emptied through the descriptor that was checked: an entry swapped for a link
// meanwhile leads nowhere outside.
void remove_leftovers(const std::string &dir, const std::string &prefix) {
    DIR *d = dir.empty() ? nullptr : opendir(dir.c_str());
    if (!d) return;
    const int dirFd = dirfd(d);
    std::vector<std::pair<std::string, int>> dead;  // name, held directory or -1
    while (struct dirent *e = readdir(d)) {
        int held = -1;
        if (left_by_dead_run(dirFd, e->d_name, prefix, &held) != Leftover::none)
            dead.emplace_back(e->d_name, held);
    }
    for (const auto &[name, held] : dead) {
        if (held >= 0) {
            empty_dir_fd(held);
            close(held);
            unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dirFd, name.c_str(), 0);
        }
        // On the error stream: what a run prints on its output stays its own.
        fprintf(stderr, "Removed what a run that was killed left: %s%s%s\n", dir.c_str(),
                dir.back() == '/' ? "" : "/", name.c_str());
    }
    closedir(d);
}

int runTmpLock = -1;  // held while the run lives

}  // namespace

const char *run_tmp_dir() {
    if (runTmpDir[0]) return runTmpDir;
    const char *base = MISCFILES.tmpDir && MISCFILES.tmpDir[0] ? MISCFILES.tmpDir : "/tmp";
    remove_leftovers(base, "Gryvane");
    char name[sizeof runTmpDir];
    int n = snprintf(name, sizeof name, "%s/Gryvane%s.XXXXXX", base, run_mark().c_str());
    if (n < 0 || size_t(n) >= sizeof name || !mkdtemp(name)) return nullptr;
    runTmpLock = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (runTmpLock >= 0) flock(runTmpLock, LOCK_EX);
    memcpy(runTmpDir, name, sizeof runTmpDir);
    return runTmpDir;
}

int make_output_copy(const std::string &output, std::string &tmp) {
    static std::vector<std::string> cleaned;
    const size_t slash = output.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : output.substr(0, slash + 1);
    const std::string prefix = ".gryvane-out.", mine = prefix + run_mark() + ".";
    note_copy_prefix(mine);
    if (std::find(cleaned.begin(), cleaned.end(), dir) == cleaned.end()) {
        cleaned.push_back(dir);
        remove_leftovers(dir.empty() ? "." : dir, prefix);
        note_copy_dir(dir.empty() ? "." : dir);
    }
    tmp = dir + mine + "XXXXXX";
    const int fd = mkstemp(&tmp[0]);
    if (fd < 0) return -1;
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return fd;
}

void remove_run_tmp_dir() {
    remove_dir_entries(runTmpDir);
    runTmpDir[0] = '\0';
    if (runTmpLock >= 0) close(runTmpLock);
    runTmpLock = -1;
}

int hold_stop_file(const char *path) {
    const size_t n = strlen(path);
    for (int i = 0; i < int(sizeof stopFiles / sizeof stopFiles[0]); ++i) {
        StopFile &f = stopFiles[i];
        if (f.used || n >= sizeof f.path) continue;
        memcpy(f.path, path, n + 1);
        f.used = 1;
        return i;
    }
    return -1;
}

void release_stop_file(int slot) {
    if (slot >= 0 && slot < int(sizeof stopFiles / sizeof stopFiles[0])) stopFiles[slot].used = 0;
}

void note_output_failure() { outputFailed = true; }

void report_output_failure(const std::string &path, const char *reason) {
    note_output_failure();
    const std::string text = "Unable to write " + path + ": " +
                             (reason && reason[0] ? reason : "unknown error");
    hdf_message(text.c_str());
    fflush(stdout);
}

bool output_failure_seen() { return outputFailed; }

void clear_output_failures() { outputFailed = false; }

int batch_end_status() { return outputFailed ? 1 : 0; }

}  // namespace gryvane

[[noreturn]] static void exit_through_cleanup(int status) {
    gryvane::remove_stop_files();
    gryvane::run_cleanup(gryvane::kCleanupSteps);
    fflush(stdout);
    exit(status);
}

[[noreturn]] void HDF_exitquit() { exit_through_cleanup(-1); }

[[noreturn]] void HDF_exitquitok() { exit_through_cleanup(0); }

[[noreturn]] void exit_batch_end() { exit_through_cleanup(gryvane::batch_end_status()); }

void ExitSignal(const char *message, int status) {
    // The stop line is out before the clean-up starts, so that the signal's own stop, should
    // it end the clean-up, does not print it again.
    sigset_t watchdog, before;
    sigemptyset(&watchdog);
    sigaddset(&watchdog, SIGALRM);
    sigprocmask(SIG_BLOCK, &watchdog, &before);
    printf("Gryvane : EXIT %d - %s\n", status, message);
    fflush(stdout);
    gryvane::stopLineWritten = 1;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (status < 0) exit(status);
    HDF_exitquit();
}

namespace gryvane {
namespace {

// The stop of a signal: a fault stops at once with what is safe inside the handler; any
// other signal wakes the main loop, which runs the orderly stop.
[[noreturn]] void stop_now(int sig) {
    if (const pid_t child = pid_t(probeChild); child > 0) kill(child, SIGKILL);
    if (!stopLineWritten) {
        gryvane::write_all(1, "Gryvane : EXIT 255 - ");
        gryvane::write_all(1, gryvane::signal_text(sig));
        gryvane::write_all(1, "\n");
    }
    gryvane::remove_stop_files();
    gryvane::remove_dir_entries(gryvane::runTmpDir);
    _exit(255);
}

void route_signal(int sig, bool fault) {
    int savedErrno = errno;
    if (!fault && !NODISPLAY && !pendingStop && gryvane::wakePipe[1] >= 0) {
        // The main loop runs the orderly stop; should it not come round in time, the
        // watchdog stops the run here.
        pendingStop = sig;
        unsigned char byte = (unsigned char)sig;
        if (write(gryvane::wakePipe[1], &byte, 1) < 0) {
        }
        itimerval t = {};
        t.it_value.tv_usec = kOrderlyStopMicroseconds;
        setitimer(ITIMER_REAL, &t, nullptr);
        errno = savedErrno;
        return;
    }
    stop_now(sig);
}

void watchdog_signal(int) {
    if (pendingStop) stop_now(pendingStop);
}

bool fault_signal(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE; }

// abort() inside the program (an uncaught exception too) raises SIGABRT on itself: after the
// handler returns, abort ends the process anyway, so it is a fault, not a request to stop.
void route_signal_info(int sig, siginfo_t *info, void *) {
    const bool self_abort = sig == SIGABRT && info && info->si_pid == getpid() &&
                            (info->si_code == SI_TKILL || info->si_code == SI_USER);
    route_signal(sig, fault_signal(sig) || self_abort);
}

}  // namespace
}  // namespace gryvane

void gryvane::default_signals_in_child() {
    for (int sig : kRoutedSignals) signal(sig, SIG_DFL);
    signal(SIGALRM, SIG_DFL);
}

void gryvane::note_probe_child(int pid) { probeChild = pid; }

void CheckSignal(int sig) { gryvane::route_signal(sig, gryvane::fault_signal(sig)); }

void CollectSignals() {
    if (gryvane::wakePipe[0] < 0 && pipe(gryvane::wakePipe) == 0) {
        for (int fd : gryvane::wakePipe) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = gryvane::route_signal_info;
    sigemptyset(&sa.sa_mask);
    for (int sig : gryvane::kRoutedSignals) sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART | SA_SIGINFO;
    sigaddset(&sa.sa_mask, SIGALRM);
    for (int sig : gryvane::kRoutedSignals) sigaction(sig, &sa, nullptr);
    struct sigaction watchdog;
    memset(&watchdog, 0, sizeof watchdog);
    watchdog.sa_handler = gryvane::watchdog_signal;
    sigfillset(&watchdog.sa_mask);
    watchdog.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &watchdog, nullptr);
}
