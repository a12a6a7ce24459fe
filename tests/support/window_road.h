// The read-files window's road for one file, as a user takes it: the program started on
// the file under the test display opens it at start-up; once the opening is over (the run
// sleeps with no child of its own) an interrupt stops it. Every file must get an answer
// there: the window (with a message dialog when the file is refused), then the stop line
// of the interrupt from the main loop, status 255.
#pragma once

#include <string>
#include <vector>

#include "support/child.h"

namespace gryvane_test {

struct WindowRoad {
    ForkResult run;
    bool windowSeen = false;   // the read-files window came up
    bool messageSeen = false;  // a message dialog was up when the opening was over
    bool loopStopped = false;  // the main loop took the stop (it rewrote the defaults file)
};

// `probeSeconds`: the open probe's bound in the run; `bound`: the whole run's.
WindowRoad open_in_window(const std::string &file, int probeSeconds = 2, double bound = 40);

// Files the window must refuse with a message dialog, made in `dir` (which exists) from the
// bytes of a sound HDF file: a FIFO, a text file, an empty file, the file cut short, a
// directory.
std::vector<std::string> files_the_window_refuses(const std::string &dir, const std::string &sound);

// What went wrong on the road, "" when nothing did. With `refused` the file must also have
// got a message dialog.
std::string window_road_failure(const WindowRoad &road, bool refused);

}  // namespace gryvane_test
