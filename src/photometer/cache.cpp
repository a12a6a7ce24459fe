// The cache of photometer server replies under "~/.Qimo/CACHE": names, lookups that answer
// a request in place of the server, the writers, and the clearing of old files.
#include "photometer/settings.h"

#include "app/app.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "photometer/browser.h"
#include "photometer/sites.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

// Keeps server replies as files and plays them back in place of a new request. On the way in,
// create_cache_Photometers and create_cache_data work out a file name and store() checks the size,
// frees space and writes. On the way out, get_cache_Photometers and get_cache_data build the name
// from the request, read the file and pass its text to the routines that load and show it. Both
// directions must format names identically, so they share cache_list_name and cache_data_name. The
// limit here bounds the total size of the cache, while clear_cache bounds the number of files.
int64_t gryvane::CACHE_LIMIT_BYTES = int64_t(256) << 20;

namespace {

// One reply may take up to a quarter of the default limit, 64 MiB of 256 MiB. The bound is applied
// again on reading, so a larger file is not loaded into memory.
constexpr int64_t kLargestCacheFile = int64_t(64) << 20;

std::string cache_path(const char *name) {
    return std::string(COMPUTER.user_dir) + "/CACHE/" + name;
}

// The whole content of a valid cache file, or false.
bool read_cache_file(const std::string &path, std::string *out) {
    int64_t size = 0;
    int fd = -1;
    // From here the descriptor belongs to this function, so the paths below must reach the close.
    if (!is_a_cache_file(path.c_str(), &size, &fd)) return false;
    bool ok = size <= kLargestCacheFile;
    if (ok) {
        out->assign(size_t(size), '\0');
        int64_t done = 0;
        // read() may deliver less than was asked for, so it is repeated. End of file or an error
        // ends the loop, the text is cut to what arrived, and fewer than 10 bytes count as
        // failure.
        while (done < size) {
            const ssize_t r = read(fd, &(*out)[size_t(done)], size_t(size - done));
            if (r <= 0) break;
            done += r;
        }
        out->resize(size_t(done));
        ok = done >= 10;
    }
    close(fd);
    return ok;
}

// Removes the cache files written longest ago until `bytes` more fit under the cache's
// limit (the file about to be replaced, `keep`, counts as gone).
void make_room(int64_t bytes, const std::string &keep) {
    const std::string dir = cache_path("");
    DIR *d = opendir(dir.c_str());
    if (!d) return;
    struct Entry {
        time_t written;
        int64_t size;
        std::string name;
    };
    std::vector<Entry> files;
    int64_t total = 0;
    while (struct dirent *e = readdir(d)) {
        struct stat st;
        // A symbolic link is not followed and so fails the S_ISREG test, which keeps its target's
        // size out of the total.
        if (std::strncmp(e->d_name, "CA", 2) != 0 || keep == e->d_name ||
            fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        files.push_back({st.st_mtime, int64_t(st.st_size), e->d_name});
        total += st.st_size;
    }
    closedir(d);
    std::sort(files.begin(), files.end(),
              [](const Entry &a, const Entry &b) { return a.written < b.written; });
    // With 250 MiB stored, a 10 MiB reply and the 256 MiB limit, files go until at most 246 MiB
    // remain. One that cannot be removed stays in the total and the next is tried.
    for (const Entry &f : files) {
        if (total + bytes <= gryvane::CACHE_LIMIT_BYTES) break;
        if (unlink((dir + f.name).c_str()) == 0) total -= f.size;
    }
}

// Stores a reply unless a valid file is there and "Check DB" is off; a reply larger than
// the cache may keep is not stored, and older files make room for the others.
void store(const char *name, const char *text, int bytes) {
    const std::string path = cache_path(name);
    int64_t size = 0;
    int fd = -1;
    if (!PARAM.force_check && is_a_cache_file(path.c_str(), &size, &fd)) {
        close(fd);
        return;
    }
    // Tested before make_room, so that a reply too large to keep does not push out older files.
    if (bytes < 0 || int64_t(bytes) > std::min(kLargestCacheFile, gryvane::CACHE_LIMIT_BYTES)) {
        std::printf("Reply of %d bytes not kept in the cache (over %lld bytes): %s\n", bytes,
                    (long long)std::min(kLargestCacheFile, gryvane::CACHE_LIMIT_BYTES), name);
        std::fflush(stdout);
        return;
    }
    make_room(bytes, name);
    gryvane::write_settings_file(path.c_str(), text, size_t(bytes), 0660);
}

// Lookup and storage of site lists both pick the field here, so a list is sought under the date it
// was filed under.
BrowserField date_field() { return INPUT.mode == 0 ? BrowserField::text3 : BrowserField::text9; }

// Gives 0 when the text does not start with a number; for the hour field get_cache_data then takes
// that as the whole day.
int read_leading_int(const std::string &text) {
    int value = 0;
    std::sscanf(text.c_str(), "%d", &value);
    return value;
}

}  // namespace

// Site names become part of a path, hence the ban on slashes and a leading dot. Bytes are compared
// as unsigned, so accented letters above 127 are not mistaken for control characters.
bool gryvane::safe_cache_name(const char *name) {
    if (!name || !name[0] || name[0] == '.' || std::strlen(name) > 63) return false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p)
        if (*p == '/' || *p < 32 || *p == 127) return false;
    return true;
}

// 5 March 2004 gives "CAPH05032004".
void gryvane::cache_list_name(char *out, int size, int day, int month, int year) {
    std::snprintf(out, size_t(size), "CAPH%2.2d%2.2d%4.4d", day, month, year);
}

// Site 12 named "Abc" on 5 March 2004 at hour 14 gives "CADA050320040012Abc14". Hour 99 marks a
// whole day.
void gryvane::cache_data_name(char *out, int size, int day, int month, int year, int site,
                              const char *name, int hour) {
    std::snprintf(out, size_t(size), "CADA%2.2d%2.2d%4.4d%4.4d%s%2.2d", day, month, year, site,
                  name, hour);
}

// Returns 1 for a regular file of at least 10 bytes and hands over its open descriptor, which the
// caller must close. After 0 there is nothing to close: *fd is -1 and *size is 0.
int is_a_cache_file(const char *path, int64_t *size, int *fd) {
    *size = 0;
    *fd = -1;
    // Only a regular file: a FIFO in its place would block the open and every read.
    const int f = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) return 0;
    struct stat st;
    const int64_t n = fstat(f, &st) == 0 && S_ISREG(st.st_mode) ? FSTAT(f) : 0;
    if (n < 10) {
        close(f);
        return 0;
    }
    *size = n;
    *fd = f;
    return 1;
}

// A day and month of -1 ask for the date in the browser. The result is 1 only when a stored list
// was found and loaded.
int get_cache_Photometers(int day, int month, int year) {
    if (day == -1 && month == -1) read_date(date_field(), &day, &month, &year);
    if (!load_date(INPUT.mode == 0 ? 0 : 1, day, month, year)) return 0;
    char name[64];
    gryvane::cache_list_name(name, sizeof name, day, month, year);
    std::string text;
    if (!read_cache_file(cache_path(name), &text)) return 0;
    // Without a display the fields and the list are left alone, but load_location still runs.
    if (!qimo::NODISPLAY) {
        std::snprintf(INPUT.date, sizeof INPUT.date, "%2.2d/%2.2d/%4.4d", day, month, year);
        gryvane::browser_fields().set(BrowserField::text3, INPUT.date);
        fill_inputs(0);
        fill_inputs(1);
    }
    load_location(text.c_str());
    if (!qimo::NODISPLAY) create_photometer_list();
    return 1;
}

// Site -1 takes the whole request from the browser's fields and ignores the other arguments.
// Otherwise the arguments are used, with a date such as "05/03/2004" read as day 5, month 3.
int get_cache_data(int site, int hour, const char *date, const char *siteName) {
    int day = -1, month = -1, year = -1;
    std::string name;
    if (site == -1) {
        gryvane::BrowserFields &f = gryvane::browser_fields();
        site = read_leading_int(f.get(BrowserField::text1));
        char word[4096] = "";
        // Only the first word of the name field counts. A blank field becomes "UNK", since
        // safe_cache_name refuses an empty name.
        if (std::sscanf(f.get(BrowserField::text2).c_str(), "%4095s", word) != 1)
            std::snprintf(word, sizeof word, "UNK");
        name = word;
        hour = read_leading_int(f.get(BrowserField::text4));
        read_date(BrowserField::text3, &day, &month, &year);
        if (!load_date(0, day, month, year)) return 0;
        if (!load_INPUT(0, day, month, year, hour, 0, 0, 0, 0, site, name.c_str())) return 0;
    } else {
        name = siteName ? siteName : "";
        std::sscanf(date ? date : "", "%2d%*c%2d%*c%4d", &day, &month, &year);
    }
    // A name that could leave the cache directory is never looked up.
    if (!gryvane::safe_cache_name(name.c_str())) return 0;
    // Must match create_cache_data, which files a whole day under 99.
    if (hour == 0) hour = 99;
    char file[160];
    gryvane::cache_data_name(file, sizeof file, day, month, year, site, name.c_str(), hour);
    std::string text;
    if (!read_cache_file(cache_path(file), &text)) return 0;
    fill_inputs(INPUT.mode);
    dump_text(text.c_str());
    dump_file(text.c_str());
    QIMO_KurvexOutputsDo(text.c_str());
    return 1;
}

// The date comes from the browser and not from the reply, so the field must still show the
// requested date when this runs.
void create_cache_Photometers(const char *text, int bytes) {
    if (bytes < 100) return;
    int day = -1, month = -1, year = -1;
    read_date(date_field(), &day, &month, &year);
    if (day < 0 || month < 0 || year < 0) return;
    char name[64];
    gryvane::cache_list_name(name, sizeof name, day, month, year);
    store(name, text, bytes);
}

// Names the file from the reply's own "PHOTOMETER" line. A reply that is too short, or has no such
// line, site number or full date, is dropped.
void create_cache_data(const char *text, int bytes) {
    if (bytes < 300) return;
    int lines = 0, site = -1, hour = 0, day = -1, month = -1, year = -1;
    char name[128] = "";
    const char *p = text;
    const char *end = text + bytes;
    // Stops at the second "PHOTOMETER" line, because two are enough to tell a whole day from a
    // single hour. The first still supplies the site and date.
    while (p < end && *p && lines < 2) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *stop = nl ? nl : end;
        const std::string line(p, size_t(stop - p));
        p = nl ? nl + 1 : end;
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || strncasecmp(line.c_str() + first, "PHOTOMETER", 10) != 0)
            continue;
        if (++lines > 1) continue;
        // The fields follow the first four colons of the line.
        size_t colon[4];
        size_t at = 0;
        int found = 0;
        for (; found < 4; ++found) {
            at = line.find(':', at);
            if (at == std::string::npos) break;
            // Keeps the position just after the colon. "PHOTOMETER :12 :Abc :05/03/2004 :14" gives
            // site 12, name Abc, 5 March 2004 and hour 14; absent fields keep their defaults.
            colon[found] = ++at;
        }
        if (found > 0) std::sscanf(line.c_str() + colon[0], "%d", &site);
        if (found > 1) std::sscanf(line.c_str() + colon[1], "%127s", name);
        if (found > 2) std::sscanf(line.c_str() + colon[2], "%2d%*c%2d%*c%4d", &day, &month, &year);
        if (found > 3) std::sscanf(line.c_str() + colon[3], "%d", &hour);
    }
    if (lines == 0 || site == -1) return;
    if (!gryvane::safe_cache_name(name) || day < 0 || month < 0 || year < 0) return;
    if (lines >= 2) hour = 99;
    char file[160];
    gryvane::cache_data_name(file, sizeof file, day, month, year, site, name, hour);
    store(file, text, bytes);
}

// Edits `directory` in place, so its buffer needs room for one more character. Old entries are
// freed first, so `items` must hold null or malloc'd pointers, and `size` must be at least 2.
void ListDirFiltre2(char *directory, char **items, int size, const char *prefix, int nonEmpty) {
    size_t n = std::strlen(directory);
    while (n > 0 && directory[n - 1] == ' ') directory[--n] = '\0';
    while (n > 1 && directory[n - 1] == '/' && directory[n - 2] == '/') directory[--n] = '\0';
    if (n == 0 || directory[n - 1] != '/') {
        directory[n] = '/';
        directory[n + 1] = '\0';
    }
    for (int k = 0; k < size; ++k) {
        std::free(items[k]);
        items[k] = nullptr;
    }
    DIR *d = opendir(directory);
    if (!d) {
        if (size > 0) items[0] = malloccpy("Directory Not Found");
        return;
    }
    const size_t prefixLength = std::strlen(prefix);
    int kept = 0;
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] == '.' || IsDirectory(directory, e->d_name)) continue;
        if (strncasecmp(e->d_name, prefix, prefixLength) != 0) continue;
        if (nonEmpty) {
            const std::string path = std::string(directory) + e->d_name;
            const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            struct stat st;
            const int64_t bytes = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? FSTAT(fd) : 0;
            if (fd >= 0) close(fd);
            if (bytes <= 0) continue;
        }
        // Two slots are held back: with size 10, eight names fit, items[8] takes the note and
        // items[9] stays null to end the list.
        if (kept >= size - 2) {
            items[kept] = malloccpy("*****  Too many files   *****");
            break;
        }
        items[kept++] = malloccpy(e->d_name);
    }
    closedir(d);
}

// Sorts indexes and leaves the values in place: 30, 10, 20 gives the order 1, 2, 0. The time grows
// with the square of `count`.
void tri_int(const unsigned *values, int *order, int count) {
    for (int i = 0; i < count; ++i) order[i] = i;
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (values[order[j]] < values[order[i]]) {
                const int t = order[i];
                order[i] = order[j];
                order[j] = t;
            }
}

void clear_cache() {
    // The listing normalises its directory in place: room for the added "/".
    std::vector<char> directory(sizeof COMPUTER.user_dir + 16);
    std::snprintf(directory.data(), directory.size() - 2, "%s/CACHE/", COMPUTER.user_dir);
    ListDirFiltre2(directory.data(), LDIRITEMS, LDIRITEMS_SIZE, "CA", 0);
    int n = 0;
    while (n < LDIRITEMS_SIZE && LDIRITEMS[n]) ++n;
    // Removing 256 at once leaves slack before the next clearing: 513 files drop to 257 if the
    // removals succeed.
    if (n > 512) {
        std::vector<unsigned> accessed(size_t(n), 0);
        std::vector<int> order(size_t(n), 0);
        for (int k = 0; k < n; ++k) {
            long when = 0;
            NSTAT((std::string(directory.data()) + LDIRITEMS[k]).c_str(), &when);
            accessed[size_t(k)] = unsigned(when);
        }
        tri_int(accessed.data(), order.data(), n);
        for (int k = 0; k < 256; ++k) {
            const char *item = LDIRITEMS[order[size_t(k)]];
            unlink((std::string(directory.data()) + item).c_str());
            std::printf("Clear CACHE: %d:%d:%s\n", k, order[size_t(k)], item);
        }
        std::fflush(stdout);
    }
    // The pointers must become null as well as freed, because ListDirFiltre2 frees whatever it
    // finds there on its next call.
    for (char *&item : LDIRITEMS) {
        std::free(item);
        item = nullptr;
    }
}
