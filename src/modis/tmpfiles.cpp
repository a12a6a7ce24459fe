// Temporary working files of the granule model: time-stamped names in the run's private
// directory, the densified geolocation pairs of the 500 m and 250 m resolutions, and the
// removal of every geolocation and index-map file; the atmospheric-correction planes of a
// level-1B granule, in memory or in files.
#include "modis/modis.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/app.h"
#include "hdf/hdf.h"
#include "modis/l1b.h"

namespace gryvane {

// Source of the number that get_filename puts at the end of a name. It counts whole seconds, so
// two names built from one prefix within the same second are equal, and the prefixes have to keep
// different files apart. As a function pointer it can be replaced to fix the names.
long (*FILENAME_CLOCK)() = [] { return (long)std::time(nullptr); };

// Creates the file for the owner alone (0600), or opens it when the exclusive create finds it
// there. The second open has no O_TRUNC, so earlier contents stay until they are written over.
// O_NOFOLLOW makes a symbolic link under that name fail. Returns -1 on failure or an empty name;
// the caller closes the descriptor.
int open_work_file(const char *name) {
    if (!name || !name[0]) return -1;
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(name, flags | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) fd = open(name, flags);
    return fd;
}

void report_tmp_failure(const char *name) {
    char message[700];
    // An empty name means the run never got its temporary directory.
    const char *what = name && *name ? name
                       : run_tmp_dir() ? "no file name given"
                                       : "no temporary directory: set GRYVANETMP";
    std::snprintf(message, sizeof message, "Unable to open temporary files!! (%s)", what);
    hdf_message(message);
}

// The pattern must hold one %s, which takes the run's directory. The result is a calloc'ed block
// that the caller owns and free_name releases; null without a directory, for a prefix that does
// not fit, or when memory runs out.
char *work_file_name(const char *pattern) {
    const char *dir = run_tmp_dir();
    if (!dir) return nullptr;
    char prefix[1024];
    const int n = std::snprintf(prefix, sizeof prefix, pattern, dir);
    // snprintf returns the length it needed, so a value of the buffer's size or more means the
    // path was cut.
    if (n < 0 || (size_t)n >= sizeof prefix) return nullptr;
    char *name = (char *)std::calloc(512, 1);
    if (!name) return nullptr;
    get_filename(prefix, name, 512);
    return name;
}

}  // namespace gryvane

namespace {

// Addresses of the name slots in MISCFILES, not the names, so that a copied Pair can still free
// and refill them. The owner slot holds the name of the granule the pair was made for.
struct Pair {
    char **lat, **lon, **owner;
};

// Other product types have no densified pair and get three nulls; callers test lat before
// following any of them.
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
    // curLatFile shares the pair's string instead of copying it, so it is compared by address and
    // dropped before the string is freed.
    if (m.curLatFile == *p.lat) m.curLatFile = m.curLonFile = nullptr;
    // The owner string names the input granule itself. It is freed without unlinking; passing true
    // here would delete the user's data file.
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

// Returns 0 when the pair already belongs to the open granule, 1 when new names were made, and -1
// for a type without a pair or on failure. In the first two cases curLatFile and curLonFile point
// at the pair.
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
    // Opening the latitude file proves that the directory can be written before the names are
    // handed out. The longitude file is named here but not created.
    const int fd = *p.lat && *p.lon && *p.owner ? gryvane::open_work_file(*p.lat) : -1;
    if (fd < 0) {
        // Without a latitude name the directory is reported instead; when that is null too, the
        // message asks for the temporary directory to be set.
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
    // Types 1 and 2 stand for the two resolutions. With all at 0 and product type 4, type 1 shares
    // its slots and its pair goes if another granule owns it, while the pair of type 2 stays.
    for (int type : {1, 2}) {
        const Pair p = pair_of(type);
        const bool sameResolution = pair_of(productType).lat == p.lat;
        if (all || (sameResolution && !made_for_current_file(p))) remove_pair(p);
    }
    // Cleared even when a pair was kept; create_tmp_files sets them again when it finds that pair.
    m.curLatFile = m.curLonFile = nullptr;
    if (m.refiFile) {
        destroy_REFIJ();
        free_name(m.refiFile, true);
        free_name(m.refjFile, true);
    }
}

namespace {

// Kind 1-5 planes are terms x 10000, kinds 6 and 7 azimuths x 100.
constexpr int kKinds = 7;
const char *const kAtmNames[kKinds] = {"%s/GryvaneATMR",  "%s/GryvaneATMG", "%s/GryvaneATMB",
                                       "%s/GryvaneATM18", "%s/GryvaneATM19", "%s/GryvanePHIS",
                                       "%s/GryvanePHIV"};
bool atmFailureReported = false;

long plane_size() {
    const SatelliteFileState &a = ATMCOR;
    return a.ATMW > 0 && a.ATMH > 0 ? (long)a.ATMW * a.ATMH : 0;
}

// In-memory buffers of a kind: A and B, or the one azimuth plane.
int16_t **kind_buffer(int kind, int part) {
    SatelliteFileState &a = ATMCOR;
    // A and B of a kind lie side by side: kind 3, part 1 is corrections[2 * 2 + 1], the sixth
    // plane.
    if (kind >= 1 && kind <= 5) return &a.corrections[2 * (kind - 1) + part];
    if (part != 0) return nullptr;
    if (kind == 6) return &a.solarAzimuth;
    if (kind == 7) return &a.viewAzimuth;
    return nullptr;
}

void report_atm_failure(const char *name) {
    if (atmFailureReported) return;
    atmFailureReported = true;
    gryvane::report_tmp_failure(name);
}

// The stored planes of a kind, from memory or from its file; false when there are none.
bool load_stored(int kind, long n, std::vector<int16_t> &a, std::vector<int16_t> &b) {
    const int parts = kind <= 5 ? 2 : 1;
    a.assign((size_t)n, 0);
    if (parts == 2) b.assign((size_t)n, 0);
    if (!ATMCOR.onDisk) {
        int16_t *sa = *kind_buffer(kind, 0);
        int16_t *sb = parts == 2 ? *kind_buffer(kind, 1) : nullptr;
        if (!sa || (parts == 2 && !sb)) return false;
        std::memcpy(a.data(), sa, sizeof(int16_t) * (size_t)n);
        if (sb) std::memcpy(b.data(), sb, sizeof(int16_t) * (size_t)n);
        return true;
    }
    const char *name = MISCFILES.atmFiles[kind - 1];
    // No O_CREAT here, so a kind whose file was never written yields false, not an empty file.
    const int fd = name ? open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (fd < 0) return false;
    // The second read goes on where the first ended, so B must follow A directly, as
    // store_atmfiles writes them.
    const bool ok = gryvane::read_fully(fd, a.data(), sizeof(int16_t) * (size_t)n) &&
                    (parts == 1 || gryvane::read_fully(fd, b.data(), sizeof(int16_t) * (size_t)n));
    close(fd);
    return ok;
}

}  // namespace

void create_tmp_atmfiles(int productType) {
    destroy_tmp_atmfiles(0, 0);
    atmFailureReported = false;
    SatelliteFileState &a = ATMCOR;
    // Has to come after destroy_tmp_atmfiles, which resets the flag to 0.
    a.onDisk = 1;
    const long n = plane_size();
    const bool polar = EXTRABANDS.polarMode != 0;
    if (productType == 0 || !MISC_OPTIONS.atmAccuracy) {
        a.onDisk = 0;
        bool ok = n > 0;
        for (int kind = polar ? 6 : 1; ok && kind <= (polar ? 7 : 5); kind++)
            ok = (*kind_buffer(kind, 0) = (int16_t *)std::calloc((size_t)n, 2)) != nullptr;
        for (int k = 0; ok && k < 10; k++)
            ok = (a.corrections[k] = (int16_t *)std::calloc((size_t)n, 2)) != nullptr;
        if (!ok) {
            destroy_tmp_atmfiles(0, 0);
            // Memory fell short or the plane size is 0, so the planes go to files; the clean-up
            // just before cleared the flag.
            a.onDisk = 1;
        }
    }
    if (MISC_OPTIONS.atmAccuracy) {
        int32_t w = 0, h = 0;
        set_geometry_arrays(&w, &h, nullptr, nullptr);
        std::printf("ATMAccuracy ::: ONDISK %d ATMCOR.ATMW %d ATMCOR.ATMH %d (%d %d)\n",
                    (int)a.onDisk, (int)a.ATMW, (int)a.ATMH, (int)w, (int)h);
        std::fflush(stdout);
    }
    if (!a.onDisk) return;
    for (int kind = 1; kind <= (polar ? 7 : 5); kind++) {
        MISCFILES.atmFiles[kind - 1] = gryvane::work_file_name(kAtmNames[kind - 1]);
        if (!MISCFILES.atmFiles[kind - 1]) report_atm_failure(gryvane::run_tmp_dir());
    }
}

// Plane size comes from ATMCOR, not from the unnamed last argument, so A, and B when given, must
// hold ATMW x ATMH values.
void store_atmfiles(int kind, const float *A, const float *B, long) {
    const long n = plane_size();
    if (kind < 1 || kind > kKinds || n <= 0 || !A) return;
    const float factor = kind <= 5 ? 10000.0f : 100.0f;
    int clamped = 0;
    std::vector<int16_t> sa((size_t)n), sb;
    for (long i = 0; i < n; i++) sa[(size_t)i] = gryvane::stored_term(A[i], factor, &clamped);
    if (B) {
        sb.resize((size_t)n);
        for (long i = 0; i < n; i++) sb[(size_t)i] = gryvane::stored_term(B[i], factor, &clamped);
    }
    if (MISC_OPTIONS.atmAccuracy) {
        std::printf("ISTORE_ATMFILES BAND: %d ERRORS: %d\n", kind, clamped);
        std::fflush(stdout);
    }
    if (!ATMCOR.onDisk) {
        int16_t *da = *kind_buffer(kind, 0);
        int16_t **db = kind_buffer(kind, 1);
        if (da) std::memcpy(da, sa.data(), sizeof(int16_t) * (size_t)n);
        if (B && db && *db) std::memcpy(*db, sb.data(), sizeof(int16_t) * (size_t)n);
        return;
    }
    const char *name = MISCFILES.atmFiles[kind - 1];
    if (!name) return;
    const int fd = gryvane::open_work_file(name);
    bool ok = fd >= 0 && lseek(fd, 0, SEEK_SET) == 0 &&
              gryvane::write_fully(fd, sa.data(), sizeof(int16_t) * (size_t)n) &&
              (!B || gryvane::write_fully(fd, sb.data(), sizeof(int16_t) * (size_t)n));
    // A write error may surface only at close, so a failed close counts as a failed store.
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (!ok) report_atm_failure(name);
}

// Fills the caller's buffers, or mallocs those passed as null, which the caller then frees. A
// stored 12500 comes back as 1.25.
void get_atmcorfile(int kind, float **A, float **B) {
    const long n = plane_size();
    if (kind < 1 || kind > 5 || n <= 0 || !A || !B) return;
    if (!*A) *A = (float *)std::malloc(sizeof(float) * (size_t)n);
    if (!*B) *B = (float *)std::malloc(sizeof(float) * (size_t)n);
    if (!*A || !*B) return;
    std::vector<int16_t> sa, sb;
    // Without stored terms the planes are neutral: the reflectances come out uncorrected.
    const bool stored = load_stored(kind, n, sa, sb);
    for (long i = 0; i < n; i++) {
        (*A)[i] = stored ? sa[(size_t)i] / 10000.0f : 1.0f;
        (*B)[i] = stored ? sb[(size_t)i] / 10000.0f : 0.0f;
    }
}

// Hands over a newly malloced plane, still in hundredths, that the caller frees; any pointer
// already in *azimuth is overwritten. Without a stored plane it is all zeros.
void get_atmcorfile(int kind, int16_t **azimuth) {
    const long n = plane_size();
    if ((kind != 6 && kind != 7) || n <= 0 || !azimuth) return;
    std::vector<int16_t> sa, sb;
    if (!load_stored(kind, n, sa, sb)) sa.assign((size_t)n, 0);
    *azimuth = (int16_t *)std::malloc(sizeof(int16_t) * (size_t)n);
    if (*azimuth) std::memcpy(*azimuth, sa.data(), sizeof(int16_t) * (size_t)n);
}

// Releases both forms of storage, whichever was in use. Every pointer is nulled, so a repeated
// call finds nothing to free; both arguments are ignored.
void destroy_tmp_atmfiles(int, int) {
    SatelliteFileState &a = ATMCOR;
    a.onDisk = 0;
    for (int k = 0; k < kKinds; k++) free_name(MISCFILES.atmFiles[k], true);
    for (int16_t *&p : a.corrections) {
        std::free(p);
        p = nullptr;
    }
    std::free(a.solarAzimuth);
    std::free(a.viewAzimuth);
    a.solarAzimuth = a.viewAzimuth = nullptr;
}
