// The input probe of command-file runs: a child process makes the walk the run makes on a
// new input (open, content list, global attributes, the whole geolocation arrays, the first
// value of every other data set) within a time bound. Only a child that ends by itself with
// status 0 lets the run go on with the input.
#include "hdf/input_probe.h"

#include <hdf/mfhdf.h>

#include "app/app.h"
#include "app/child_process.h"
#include "hdf/attributes.h"
#include "hdf/hdf.h"
#include "hdf/latlon_read.h"
#include "app/probe_heap.h"
#include "hdf/read_memory.h"
#include "hdf/regular_file.h"
#include "hdf/sd_calls.h"
#include "hdf/slice_read.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gryvane {

// Generous for large real granules, whose listing takes well under a second; the loops of
// damaged files never end.
int OPEN_PROBE_SECONDS = 10;

namespace {

// Gives this process its own open file description, at the same offset, for every regular
// file it holds open for reading: the child's reads then never move the offset of the run
// it was forked from, which the library trusts between its reads. (The library finds a
// file it has open by its name, so the child reads through the run's descriptors.)
void own_read_descriptors() {
    DIR *d = opendir("/proc/self/fd");
    if (!d) return;
    const int listing = dirfd(d);
    std::vector<int> fds;
    while (const dirent *e = readdir(d))
        if (e->d_name[0] >= '0' && e->d_name[0] <= '9' && std::atoi(e->d_name) != listing)
            fds.push_back(std::atoi(e->d_name));
    closedir(d);
    for (const int fd : fds) {
        struct stat st;
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY || fstat(fd, &st) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        char link[64], target[PATH_MAX];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, target, sizeof target - 1);
        const off_t at = lseek(fd, 0, SEEK_CUR);
        const int fresh = n > 0 ? (target[n] = '\0', open(target, O_RDONLY | O_CLOEXEC | O_NONBLOCK)) : -1;
        struct stat again;
        if (fresh >= 0 && fstat(fresh, &again) == 0 && again.st_dev == st.st_dev &&
            again.st_ino == st.st_ino && at >= 0 && lseek(fresh, at, SEEK_SET) == at) {
            const int fdFlags = fcntl(fd, F_GETFD);
            if (dup2(fresh, fd) == fd && fdFlags >= 0) fcntl(fd, F_SETFD, fdFlags);
        } else {
            // Not to be had privately (the file was replaced or removed): closed here, a
            // read of it then fails in the child instead of moving the run's offset.
            close(fd);
        }
        if (fresh >= 0) close(fresh);
    }
}

bool inProbeChild = false;  // the walk's own opens are not probed again

// The data set whose values the walk reads, in a page the child shares with the run: a
// walk that fails there names it. Empty while the walk opens and lists.
char *valuesOf = nullptr;
constexpr size_t kValuesOfRoom = 256;
// The page holds one name for each of the two children of a walk, the guarded one's second.
char *sharedValuesOf = nullptr;

// The values the walk reads: the library meets some damage (a chunk header's sizes) only
// when it reads them. The geolocation arrays, which the opening reads whole, are read
// whole; of every other data set only its first value, which brings in its chunk header
// and its first chunk (or the start of a compressed element): a whole read of every data
// set of a large granule takes seconds, the first values milliseconds.
void read_values(const char *path) {
    using namespace latlon;
    const int32 sd = SDstart(path, DFACC_READ);
    if (sd == FAIL) return;
    const int32 count = hdf_sd::dataset_count(sd);
    for (int32 k = 0; k < count; k++) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, k, &d);
        if (sds == FAIL) continue;
        std::snprintf(valuesOf, kValuesOfRoom, "%.*s", int(kValuesOfRoom - 1), d.name);
        if ((d.rank == 2 && (is_any(d.name, kLatitudeNames) || is_any(d.name, kLongitudeNames))) ||
            (d.rank == 1 && (is_named(d.name, kCeresColatitude) || is_named(d.name, kCeresLongitude)))) {
            std::free(read_whole(sds, d));
        } else if (std::all_of(d.dims, d.dims + d.rank, [](int32 n) { return n > 0; })) {
            const int32 valueBytes = DFKNTsize(d.type | DFNT_NATIVE);
            int32 start[H4_MAX_VAR_DIMS] = {}, one[H4_MAX_VAR_DIMS];
            std::fill(one, one + d.rank, 1);
            double value[4];
            if (valueBytes >= 1 && size_t(valueBytes) <= sizeof value)
                hdf_sd::calls.readdata(sds, start, nullptr, one, value);
        }
        hdf_sd::calls.endaccess(sds);
    }
    valuesOf[0] = '\0';
    SDend(sd);
}

// What the roads read of every entry of the content list besides a data set's values:
// its attributes (a selection, the attribute window, the exports' headers, the granule's
// set-up), a raster image's pixels and a Vdata field's values (the window's views).
void read_entries(const char *path) {
    for (int e = 0; e < CONTENT_LINES && HDFFILE.line[e]; e++) {
        READ_ANCILIARY(path, e, 0);
        if (HDFFILE.kind[e] == KIND_RASTER8 || HDFFILE.kind[e] == KIND_RASTER24 ||
            HDFFILE.kind[e] == KIND_VDATA)
            HDFgetimage(path, e);
    }
}

// The child's status when the library refuses to read values the file declares: the
// readers of the run would fail on them too.
constexpr int kUnreadStatus = 3;

// Every value of data set `index` of `path`, in blocks of at most kBandBytes (a block of
// one value when a single value is larger): the library meets some damage (a length past
// its element, a chunk table) only on the values it concerns. A data set the file holds no
// values of is read as its fill by the library, without a look at the file.
void read_all_values(const char *path, int32 index) {
    // The run's own handle, as the run's readers take it: the library's opening of some
    // damaged files costs seconds.
    const int32 sd = SDSTART(path, DFACC_READ);
    if (sd == -1) return;
    hdf_sd::Description d;
    const int32 sds = hdf_sd::describe(sd, index, &d);
    if (sds == FAIL) return;
    std::snprintf(valuesOf, kValuesOfRoom, "%.*s", int(kValuesOfRoom - 1), d.name);
    const int32 valueBytes = DFKNTsize(d.type | DFNT_NATIVE);
    intn empty = 0;
    bool read = true;
    if (valueBytes >= 1 && std::all_of(d.dims, d.dims + d.rank, [](int32 n) { return n > 0; }) &&
        SDcheckempty(sds, &empty) != FAIL && !empty) {
        // The dimensions from `split` on make one block; those before it are walked.
        int split = d.rank - 1;
        size_t inner = size_t(valueBytes);
        while (split > 0 && inner * size_t(d.dims[split]) <= hdf_sd::kBandBytes)
            inner *= size_t(d.dims[split--]);
        const int32 band = int32(std::max<size_t>(
            1, std::min<size_t>(size_t(d.dims[split]), hdf_sd::kBandBytes / inner)));
        std::vector<char> block(inner * size_t(band));
        int32 start[H4_MAX_VAR_DIMS] = {}, count[H4_MAX_VAR_DIMS];
        for (int i = 0; i < d.rank; i++) count[i] = i < split ? 1 : d.dims[i];
        for (bool more = true; more && read;) {
            for (int32 k = 0; k < d.dims[split] && read; k += band) {
                start[split] = k;
                count[split] = std::min(band, d.dims[split] - k);
                read = hdf_sd::calls.readdata(sds, start, nullptr, count, block.data()) != FAIL;
            }
            start[split] = 0;
            // The next index of the walked dimensions, the last one fastest.
            more = false;
            for (int i = split - 1; i >= 0 && !more; i--) {
                more = ++start[i] < d.dims[i];
                if (!more) start[i] = 0;
            }
        }
    }
    hdf_sd::calls.endaccess(sds);
    if (!read) _exit(kUnreadStatus);
    valuesOf[0] = '\0';
}

// Damage the library met without a word can leave the heap broken where the allocator
// looks only on later calls (its lists of freed blocks): the child asks for blocks of every
// small size and gives them back, so that such damage ends the child, not the run that
// would make the same calls after it.
void exercise_heap() {
    clear_HDFinfo();
    void *held[12];
    for (size_t size = 8; size <= 4096; size += 8) {
        for (void *&p : held) p = std::malloc(size);
        for (void *p : held) std::free(p);
    }
    malloc_trim(0);
}

// `index` below 0: the walk of the opening; else the read of that data set's values.
// With `guarded`, on the guarded heap.
[[noreturn]] void walk_in_child(const char *path, int32 index, int seconds, bool guarded, pid_t run) {
    default_signals_in_child();
    // Ends with the run (a stop signal kills only the child the run waits on), and even if
    // the run is gone.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != run) _exit(0);
    alarm(unsigned(seconds) + 5);
    if (guarded) {
        guard_heap();
        valuesOf = sharedValuesOf + kValuesOfRoom;
    }
    inProbeChild = true;
    // The run prints what the walk has to say when it makes the walk itself.
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0) dup2(quiet, 1);
    own_read_descriptors();
    // Messages go to the silenced output: the display connection stays the run's alone.
    JUSTALIST = 0;
    NODISPLAY = 1;
    if (index >= 0) {
        read_all_values(path, index);
    } else if (Hishdf(path) && HDFinfo(path)) {
        READ_GLOBALS(path);
        read_values(path);
        read_entries(path);
    }
    check_guarded_heap();
    // The guarded heap serves none of its blocks to the C library's lists: only the run's
    // heap is exercised.
    if (!guarded) exercise_heap();
    _exit(0);
}

enum class Ending { Sound, TimedOut, Failed, Unread };

Ending ending_of(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Ending::Sound;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kUnreadStatus) return Ending::Unread;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return Ending::TimedOut;
    return Ending::Failed;
}

// Waits for the child until `seconds` have passed; kills it then.
Ending wait_for(pid_t child, int seconds, int *status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Woken by the child's end itself: most walks end within a few milliseconds.
    if (const int watch = (int)syscall(SYS_pidfd_open, child, 0); watch >= 0) {
        int ready;
        do {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p = {watch, POLLIN, 0};
            ready = left.count() > 0 ? poll(&p, 1, (int)left.count()) : 0;
        } while (ready < 0 && errno == EINTR);
        close(watch);
        if (ready > 0) {
            pid_t done;
            while ((done = waitpid(child, status, 0)) < 0 && errno == EINTR) {
            }
            return done == child ? ending_of(*status) : Ending::Sound;
        }
        // Out of time, the loop below ends at once; a failed poll leaves it to look.
    }
    // Without a process descriptor: look often at first, then every 50 ms.
    for (useconds_t pause = 500; std::chrono::steady_clock::now() < deadline;
         pause = std::min<useconds_t>(2 * pause, 50000)) {
        const pid_t done = waitpid(child, status, WNOHANG);
        if (done == child) return ending_of(*status);
        if (done < 0 && errno != EINTR) return Ending::Sound;
        usleep(pause);
    }
    kill(child, SIGKILL);
    while (waitpid(child, status, 0) < 0 && errno == EINTR) {
    }
    return Ending::TimedOut;
}

// What the read of one data set's values said.
struct ValuesRead {
    int32_t index;
    std::string fault;
    bool said = false;
};

// What a file was when it was walked, and what the walk and the reads of its values said.
struct Walked {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime;
    std::string fault;
    bool said = false;  // by a quiet repeat (open_probe_passes)
    std::vector<ValuesRead> reads = {};
};
// A deque: records stay where they are while others are added.
std::deque<Walked> walked;

Walked *walked_before(const struct stat &st) {
    for (Walked &w : walked)
        if (w.dev == st.st_dev && w.ino == st.st_ino && w.size == st.st_size &&
            w.mtime.tv_sec == st.st_mtim.tv_sec && w.mtime.tv_nsec == st.st_mtim.tv_nsec)
            return &w;
    return nullptr;
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator is not made safe across fork: a child forked while
// another thread (a worker starting up) held its lock never runs. A walk out of time is
// made once more, when that thread is long done.
constexpr int kWalkTries = 2;
#else
constexpr int kWalkTries = 1;
#endif

// The page valuesOf names, shared with every child forked after it is made; a page of the
// run's own when none can be shared (a failing walk then names no data set).
void share_values_of() {
    if (sharedValuesOf) return;
    void *page = mmap(nullptr, 2 * kValuesOfRoom, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    static char own[2 * kValuesOfRoom];
    sharedValuesOf = page == MAP_FAILED ? own : static_cast<char *>(page);
    valuesOf = sharedValuesOf;
}

// Bytes of the values data set `index` of `path` declares, its name in `name`; 0 when it
// cannot be described.
size_t declared_bytes(const char *path, int32 index, std::string *name) {
    const int32_t sd = SDSTART(path, DFACC_READ);
    hdf_sd::Description d;
    const int32 sds = sd == -1 ? FAIL : hdf_sd::describe(sd, index, &d);
    if (sds == FAIL) return 0;
    hdf_sd::calls.endaccess(sds);
    *name = d.name;
    size_t bytes = size_t(std::max<int32>(0, DFKNTsize(d.type | DFNT_NATIVE)));
    for (int32 k = 0; k < d.rank; k++)
        bytes = hdf_memory::checked_size(bytes, size_t(std::max<int32>(0, d.dims[k])));
    return bytes;
}

// `index` below 0: the walk of the opening; else the read of that data set's values, whose
// bound grows by a second for every 16 MB they declare (a whole large grid, a loaded machine).
std::string walk_fault(const char *path, int32 index = -1) {
    wait_for_reads_ahead();
    std::string name;
    const size_t extra = index < 0 ? 0 : declared_bytes(path, index, &name) >> 24;
    const int seconds = std::max(1, OPEN_PROBE_SECONDS) + int(std::min<size_t>(extra, 600));
    share_values_of();
    int status = 0;
    Ending ending = Ending::TimedOut;
    for (int attempt = 0; attempt < kWalkTries && ending == Ending::TimedOut; attempt++) {
        valuesOf = sharedValuesOf;
        valuesOf[0] = valuesOf[kValuesOfRoom] = '\0';
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t run = getpid();
        const pid_t child = fork();
        if (child < 0) return "";  // no probe possible: opened as before
        if (child == 0) walk_in_child(path, index, seconds, false, run);
        // The same walk at the same time on the guarded heap. The first child's heap is the
        // run's, so that damage the run would meet later (a block freed twice, one used
        // after it was freed) ends it too; the second one's sees every write past a block
        // the library makes, which the run's heap may hide until long after.
        const pid_t guarded = fork();
        if (guarded == 0) walk_in_child(path, index, seconds, true, run);
        note_probe_child(child);
        ending = wait_for(child, seconds, &status);
        note_probe_child(0);
        if (guarded > 0 && ending == Ending::Sound) {
            ending = wait_for(guarded, seconds, &status);
            if (ending != Ending::Sound) valuesOf = sharedValuesOf + kValuesOfRoom;
        } else if (guarded > 0) {
            int ignored;
            kill(guarded, SIGKILL);
            while (waitpid(guarded, &ignored, 0) < 0 && errno == EINTR) {
            }
        }
    }
    if (ending == Ending::Sound) return "";
    valuesOf[kValuesOfRoom - 1] = '\0';
    // A read of values names its data set even when its child ended before it named it.
    if (valuesOf[0]) name = valuesOf;
    valuesOf = sharedValuesOf;
    const std::string dataSet = name.empty() ? "" : " the values of its " + name + " data set";
    if (ending == Ending::Unread) return "the HDF library cannot read" + dataSet;
    char said[96];
    if (ending == Ending::TimedOut) {
        std::snprintf(said, sizeof said, " within %d seconds", seconds);
        return "the HDF library did not " +
               (dataSet.empty() ? "open and list it" : "read" + dataSet) + said;
    }
    if (WIFSIGNALED(status))
        std::snprintf(said, sizeof said, " (signal %d, %s)", WTERMSIG(status),
                      strsignal(WTERMSIG(status)));
    else
        std::snprintf(said, sizeof said, " (status %d)", WEXITSTATUS(status));
    return "the HDF library failed while " +
           (dataSet.empty() ? "opening and listing it" : "reading" + dataSet) + said;
}

// The record of `path`'s walk, made now when the file was not walked as it is; null for
// what is not probed.
Walked *walk_of(const char *path) {
    if (inProbeChild || !path) return nullptr;
    struct stat st;
    // What is not there is left to the opening, which says so.
    if (stat(path, &st) != 0) return nullptr;
    if (Walked *w = walked_before(st)) return w;
    // Only a regular file is walked: the library would wait for ever in the open of a FIFO.
    bool notRegular = false;
    std::string fault = regular_file_fault(path, &notRegular);
    if (!notRegular) fault = walk_fault(path);
    walked.push_back({st.st_dev, st.st_ino, st.st_size, st.st_mtim, fault});
    return &walked.back();
}

// The library's own calls for the guard's work, whatever table the readers use: a failure
// a test stages for a reader is the reader's to report.
struct LibraryCalls {
    hdf_sd::Calls kept = hdf_sd::calls;
    LibraryCalls() { hdf_sd::calls = hdf_sd::library_calls(); }
    ~LibraryCalls() { hdf_sd::calls = kept; }
};

// What the read of data set `index` of `path` says, made now when it was not made on the
// file as it is; null for what is not probed.
ValuesRead *values_read_of(const char *path, int32_t index) {
    Walked *w = walk_of(path);
    if (!w || index < 0) return nullptr;
    for (ValuesRead &r : w->reads)
        if (r.index == index) return &r;
    const LibraryCalls own;
    // A data set that cannot be described is left to its reader, which says so itself.
    std::string name;
    if (w->fault.empty() && declared_bytes(path, index, &name) == 0 && name.empty())
        return nullptr;
    // A file the walk refused is refused here too, for every data set.
    std::string fault = w->fault;
    // More values than the file holds: the library would give fill or garbage for them.
    if (fault.empty()) fault = hdf_sd::data_set_size_fault(path, index, false, false);
    if (fault.empty()) fault = walk_fault(path, index);
    w->reads.push_back({index, fault});
    return &w->reads.back();
}

}  // namespace

std::string values_read_fault(const char *path, int32_t index) {
    const ValuesRead *r = values_read_of(path, index);
    return r ? r->fault : "";
}

bool values_read_passes(const char *path, int32_t index) {
    ValuesRead *r = values_read_of(path, index);
    if (!r || r->fault.empty()) return true;
    // Each command that reads the data set fails; the words are said once.
    if (NODISPLAY) note_output_failure();
    if (r->said) return false;
    r->said = true;
    const std::string said = std::string("Unable to read ") + path + ": " + r->fault;
    hdf_message(said.c_str());
    std::fflush(stdout);
    return false;
}

std::string input_probe_fault(const char *path) {
    const Walked *w = walk_of(path);
    return w ? w->fault : "";
}

bool input_probe_passes(const char *path) {
    const std::string fault = input_probe_fault(path);
    if (fault.empty()) return true;
    std::printf("Skipped %s: %s\n", path, fault.c_str());
    std::fflush(stdout);
    return false;
}

bool open_probe_passes(const char *path, bool everyTime) {
    Walked *w = walk_of(path);
    if (!w || w->fault.empty()) return true;
    if (!everyTime && w->said) return false;
    w->said = true;
    const std::string said = std::string("Unable to open ") + path + ": " + w->fault;
    hdf_message(said.c_str());
    std::fflush(stdout);
    return false;
}

}  // namespace gryvane

namespace hdf_sd {

bool values_pass(int32 sd, int32 index) {
    // No data set at that index (a Vdata's reference): the reader says so in its own words.
    if (sd == FAIL || index < 0 || index >= dataset_count(sd)) return true;
    for (const OpenFileEntry &e : OPENFILE)
        if (e.path && e.id == sd) return gryvane::values_read_passes(e.path, index);
    return true;  // a file of the run's own (an output), not an outside one
}

int32 select_values(int32 sd, int32 index) {
    return values_pass(sd, index) ? SDselect(sd, index) : FAIL;
}

int32 describe_values(int32 sd, int32 index, Description *out) {
    if (!values_pass(sd, index)) {
        std::memset(out, 0, sizeof *out);
        return FAIL;
    }
    return describe(sd, index, out);
}

}  // namespace hdf_sd
