// Temporary working files of the granule model: time-stamped names in the run's private
// directory, the densified geolocation pairs of the 500 m and 250 m resolutions, and the
// removal of every geolocation and index-map file.
#include "modis/modis.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/app.h"
#include "hdf/hdf.h"

namespace gryvane {

long (*FILENAME_CLOCK)() = [] { return (long)std::time(nullptr); };

int open_work_file(const char *name) {
    if (!name || !name[0]) return -1;
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(name, flags | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) fd = open(name, flags);
    return fd;
}

bool write_fully(int fd, const void *data, size_t bytes) {
    const char *p = static_cast<const char *>(data);
    while (bytes > 0) {
        const ssize_t n = write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= (size_t)n;
    }
    return true;
}

bool read_fully(int fd, void *data, size_t bytes) {
    char *p = static_cast<char *>(data);
    while (bytes > 0) {
        const ssize_t n = read(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= (size_t)n;
    }
    return true;
}

void report_tmp_failure(const char *name) {
    char message[700];
    std::snprintf(message, sizeof message, "Unable to open temporary files!! (%s)",
                  name ? name : "");
    hdf_message(message);
}

char *work_file_name(const char *pattern) {
    const char *dir = run_tmp_dir();
    if (!dir) return nullptr;
    char prefix[1024];
    const int n = std::snprintf(prefix, sizeof prefix, pattern, dir);
    if (n < 0 || (size_t)n >= sizeof prefix) return nullptr;
    char *name = (char *)std::calloc(512, 1);
    if (!name) return nullptr;
    get_filename(prefix, name, 512);
    return name;
}

}  // namespace gryvane

namespace {

struct Pair {
    char **lat, **lon, **owner;
};

Pair pair_of(int productType) {
    TempFileNames &m = MISCFILES;
    if (productType == 1 || productType == 4) return {&m.halfLatFile, &m.halfLonFile, &m.halfForFile};
    if (productType == 2 || productType == 7)
        return {&m.quarterLatFile, &m.quarterLonFile, &m.quarterForFile};
    return {nullptr, nullptr, nullptr};
}

void free_name(char *&name, bool remove) {
    if (name && remove) unlink(name);
    std::free(name);
    name = nullptr;
}

void remove_pair(const Pair &p) {
    if (!p.lat) return;
    TempFileNames &m = MISCFILES;
    if (m.curLatFile == *p.lat) m.curLatFile = m.curLonFile = nullptr;
    free_name(*p.owner, false);
    free_name(*p.lat, true);
    free_name(*p.lon, true);
}

bool made_for_current_file(const Pair &p) {
    return *p.owner && std::strcmp(*p.owner, HDFFileName) == 0;
}

}  // namespace

void get_filename(const char *prefix, char *out, size_t outSize) {
    if (!out || outSize == 0) return;
    std::snprintf(out, outSize, "%s%ld", prefix ? prefix : "", gryvane::FILENAME_CLOCK());
}

int create_tmp_files(int productType) {
    TempFileNames &m = MISCFILES;
    if (m.renewTmpFiles) destroy_tmp_files(0, productType);
    m.renewTmpFiles = 0;
    const Pair p = pair_of(productType);
    if (!p.lat) return -1;
    if (*p.lat && made_for_current_file(p)) {
        m.curLatFile = *p.lat;
        m.curLonFile = *p.lon;
        return 0;
    }
    remove_pair(p);
    const bool half = productType == 1 || productType == 4;
    *p.owner = strdup(HDFFileName);
    *p.lat = gryvane::work_file_name(half ? "%s/GryvaneHLatitudes" : "%s/GryvaneQLatitudes");
    *p.lon = gryvane::work_file_name(half ? "%s/GryvaneHLongitudes" : "%s/GryvaneQLongitudes");
    const int fd = *p.lat && *p.lon && *p.owner ? gryvane::open_work_file(*p.lat) : -1;
    if (fd < 0) {
        gryvane::report_tmp_failure(*p.lat ? *p.lat : gryvane::run_tmp_dir());
        remove_pair(p);
        return -1;
    }
    close(fd);
    m.curLatFile = *p.lat;
    m.curLonFile = *p.lon;
    return 1;
}

void destroy_tmp_files(int all, int productType) {
    clear_geometry_files();
    TempFileNames &m = MISCFILES;
    for (int type : {1, 2}) {
        const Pair p = pair_of(type);
        const bool sameResolution = pair_of(productType).lat == p.lat;
        if (all || (sameResolution && !made_for_current_file(p))) remove_pair(p);
    }
    m.curLatFile = m.curLonFile = nullptr;
    if (m.refiFile) {
        destroy_REFIJ();
        free_name(m.refiFile, true);
        free_name(m.refjFile, true);
    }
}

// No such file is made yet.
void destroy_tmp_atmfiles(int, int) {}
