/*
 * Runs the program on one file through run_forked while a second process watches its windows, then
 * turns the outcome into flags and a failure text. The watcher waits for the read-files window,
 * lets the run fall idle and interrupts it, reporting through a shared memory page. A defaults
 * file deleted beforehand and present afterwards shows that the main loop took the stop.
 */
#include "support/window_road.h"

#include "hdf/input_probe.h"
#include "startup/startup.h"
#include "support/test_env.h"
#include "support/xwindows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gryvane_test {

namespace {

// Whether process `run` sleeps and has no child but the caller.
bool waits_alone(pid_t run) {
    // A main thread's id equals its process id, hence the same number twice.
    const std::string proc = "/proc/" + std::to_string(run) + "/task/" + std::to_string(run);
    std::istringstream children(read_file(proc + "/children"));
    for (long child; children >> child;)
        if (child != long(getpid())) return false;
    const std::string stat = read_file(proc + "/stat");
    // The command name may itself hold spaces or parentheses, so the search starts from the last
    // ')'. In "42 (gryvane) S 1" the state letter stands two characters after it.
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

}  // namespace

WindowRoad open_in_window(const std::string &file, int probeSeconds, double bound) {
    // What the watcher saw, in a page it shares with the test.
    struct Seen {
        volatile int window, message;
    };
    // Mapped as shared before any fork; in a private mapping the watcher's writes would stay in
    // its own copy.
    void *page = mmap(nullptr, sizeof(Seen), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return {};
    Seen *seen = new (page) Seen{0, 0};
    const std::string defaults = home_dir() + "/.Gryvane/GryvaneDefaults";
    unlink(defaults.c_str());
    WindowRoad road;
    road.run = run_forked(
        [&] {
            gryvane::OPEN_PROBE_SECONDS = probeSeconds;
            const pid_t run = getpid();
            // The watcher is the child and the program runs in the parent, so the status and
            // signal collected are the program's own. This is why waits_alone leaves its caller
            // out of the child count.
            if (fork() == 0) {
                close(1);
                seen->window = wait_for_mapped_window("HDF_read_files", run, nullptr, bound / 2);
                // One idle look could fall between two steps of the opening, so three in a row are
                // needed, 50 ms apart. The 400 looks cap the wait at roughly 20 s of sleeping,
                // after which the interrupt is sent anyway.
                for (int quiet = 0, n = 0; seen->window && quiet < 3 && n < 400; n++) {
                    usleep(50000);
                    quiet = waits_alone(run) ? quiet + 1 : 0;
                }
                seen->message = seen->window && window_is_mapped("HDF_message", run);
                kill(run, seen->window ? SIGINT : SIGKILL);
                // _exit skips the exit handlers and stdio buffers inherited through the fork.
                _exit(0);
            }
            static char program[] = "gryvane";
            std::string arg = file;
            char *argv[] = {program, &arg[0], nullptr};
            gryvane_main(2, argv);
        },
        bound);
    road.windowSeen = seen->window;
    road.messageSeen = seen->message;
    road.loopStopped = file_exists(defaults);
    munmap(page, sizeof(Seen));
    return road;
}

std::vector<std::string> files_the_window_refuses(const std::string &dir, const std::string &sound) {
    const std::string fifo = dir + "/fifo.hdf", folder = dir + "/dir.hdf";
    write_file(dir + "/text.hdf", "just some words\n");
    write_file(dir + "/empty.hdf", "");
    write_file(dir + "/cut.hdf", sound.substr(0, 12));
    make_dirs(folder);
    // ADD_FAILURE marks the test as failed without leaving the function, so the full list is still
    // returned.
    if (mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "no FIFO " << fifo;
    return {fifo, dir + "/text.hdf", dir + "/empty.hdf", dir + "/cut.hdf", folder};
}

std::string window_road_failure(const WindowRoad &road, bool refused) {
    std::string failure;
    if (road.run.timedOut) failure += " timed out;";
    if (road.run.termSignal) failure += " signal " + std::to_string(road.run.termSignal) + ";";
    if (!road.windowSeen) failure += " no read-files window;";
    if (road.run.status != 255) failure += " status " + std::to_string(road.run.status) + ";";
    if (road.run.out.find("Gryvane : EXIT 255 - (SIGINT)") == std::string::npos)
        failure += " no stop line;";
    if (!road.loopStopped) failure += " the main loop did not take the stop;";
    if (refused && !road.messageSeen) failure += " no message dialog;";
    return failure.empty() ? "" : "read-files window:" + failure + "\n" + road.run.out;
}

}  // namespace gryvane_test
