// Pieces the swath benchmarks share: the clock, figure lines, the machine's load and peak
// RSS, a synthetic granule's geolocation, the private working directory and one process
// per resolution.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/app.h"
#include "modis/modis.h"

extern char **environ;

namespace bench {

inline double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

inline void figure(const std::string &name, double value, const char *unit) {
    std::printf("%s: %.6g %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

inline long peak_rss_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A new high-water mark of resident memory from what the process holds now (Linux), so
// that one stage's peak can be told from an earlier stage's; false where it cannot.
inline bool restart_peak_rss() {
    FILE *f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// The high-water mark since the last restart_peak_rss (kB), or -1.
inline long stage_peak_rss_kb() {
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// User and system CPU seconds of every thread so far.
inline double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The machine's load: timings taken beside other work are noisy.
inline void load_figure(const std::string &label, const char *when) {
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) figure(label + "_load_average_" + when, load[0], "");
}

// Installs a w x h geolocation lattice from point(row, col, &lat, &lon) as the working
// geolocation of a swath granule of dataWidth x dataHeight and the given product type.
template <typename Point>
void set_swath_geolocation(int w, int h, int productType, int dataWidth, int dataHeight,
                           Point point) {
    release_geolocation_stages();
    clear_FOV();
    clear_BILINPIXEL();
    float *la = (float *)std::malloc(sizeof(float) * (size_t)w * h);
    float *lo = (float *)std::malloc(sizeof(float) * (size_t)w * h);
    double box[4] = {1e9, -1e9, 1e9, -1e9};
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            const size_t i = (size_t)r * w + c;
            point(r, c, &la[i], &lo[i]);
            box[0] = std::min(box[0], (double)lo[i]), box[1] = std::max(box[1], (double)lo[i]);
            box[2] = std::min(box[2], (double)la[i]), box[3] = std::max(box[3], (double)la[i]);
        }
    ATMCOR.workLat = la, ATMCOR.workLon = lo;
    ATMCOR.workGeoWidth = w, ATMCOR.workGeoHeight = h;
    ATMCOR.productType = productType;
    GEOMETRY.gridParams.code = -1;
    GEOMETRY.lonMin = box[0], GEOMETRY.lonMax = box[1];
    GEOMETRY.latMin = box[2], GEOMETRY.latMax = box[3];
    TOWOMOD.dataWidth = dataWidth, TOWOMOD.dataHeight = dataHeight;
    std::copy(box, box + 4, TOWOMOD.workBox);
}

// A private directory under $TMPDIR (or /tmp) named from prefix, made the run's
// temporary directory; empty when it cannot be made.
inline std::string make_work_dir(const char *prefix) {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return std::string();
    MISCFILES.tmpDir = strdup(buffer.data());
    return buffer.data();
}

// Writes `text` to `path`; false when it could not.
inline bool write_text(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const bool ok = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// The name by which GDAL opens data set `index` of an HDF4 file, escaped for a VRT.
inline std::string hdf4_sds(const std::string &file, int index) {
    return "HDF4_SDS:UNKNOWN:&quot;" + file + "&quot;:" + std::to_string(index);
}

// Runs this program again once per list of arguments, one after the other, so that each
// peak RSS is its own; 1 when any run failed.
inline int run_each_args(char *self, std::initializer_list<std::vector<const char *>> runs) {
    int rc = 0;
    for (const std::vector<const char *> &args : runs) {
        std::vector<char *> argv = {self};
        for (const char *a : args) argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        pid_t pid;
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return 1;
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) rc = 1;
    }
    return rc;
}

// The same with one argument per run.
inline int run_each(char *self, std::initializer_list<const char *> args) {
    int rc = 0;
    for (const char *arg : args) rc |= run_each_args(self, {{arg}});
    return rc;
}

// Exit status of a program run with argv (output to /dev/null unless `quiet` is false, or
// its standard output to the file `out`; `setting`, NAME=VALUE, in its environment) and
// its wall time.
struct Run {
    bool ok = false;
    double seconds = 0;
};
inline Run spawn(const std::vector<std::string> &args, bool quiet = true, const char *out = nullptr,
                 const char *setting = nullptr) {
    std::vector<std::string> all = args;
    std::vector<char *> argv;
    for (std::string &a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (quiet || out) {
        posix_spawn_file_actions_addopen(&fa, 1, out ? out : "/dev/null",
                                         out ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    }
    // No display: the batch road only.
    const size_t name = setting ? std::strcspn(setting, "=") + 1 : 0;
    std::vector<char *> env;
    for (char **e = environ; *e; e++)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && !(setting && !std::strncmp(*e, setting, name)))
            env.push_back(*e);
    std::string own = setting ? setting : "";
    if (setting) env.push_back(&own[0]);
    env.push_back(nullptr);
    pid_t pid;
    const double t0 = now();
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&fa);
    Run r;
    if (rc != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.seconds = now() - t0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

}  // namespace bench
