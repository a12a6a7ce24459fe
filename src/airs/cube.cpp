// The AIRS radiance cube: recognition of the selected data set, loading it as floats,
// and the accessors of single values.
#include "airs/airs.h"

#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/app.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "hdf/latlon.h"
#include "hdf/number_types.h"
#include "hdf/read_memory.h"
#include "hdf/sd_calls.h"
#include "modis/modis.h"

namespace {

// Recognises the selected data set by name and rank, reads it whole into one float array and
// serves single values from it. The three dimensions are rows, columns and channels, and the
// channels of one footprint lie next to each other. Recognition records only the sizes;
// load_airs_data opens the file again, reads the values and sets the sizes together with the cube.
// The accessors turn the cube's missing mark, a bad position or an absent cube into
// AIRS_MISSING_READ.
bool current_entry_ok() {
    return HDFFILE.current >= 0 && HDFFILE.current < CONTENT_SLOTS;
}

// Opens the current entry's data set; FAIL (nothing held) when it cannot be described.
int32 open_current(const char *path, int32 *sd, hdf_sd::Description *d) {
    *sd = SDSTART(path, DFACC_READ);
    if (*sd == FAIL) return FAIL;
    int32 sds = hdf_sd::describe_values(*sd, HDFFILE.index[HDFFILE.current], d);
    // The file is closed here on failure, so a caller that gets FAIL has nothing to release.
    if (sds == FAIL) SDEND(*sd);
    return sds;
}

long cube_index(int x, int y, int k) {
    // With 4 columns and 10 channels, x=1, y=2, k=5 gives (2*4+1)*10+5 = 95. Widening y first
    // makes the whole product long.
    return (long(y) * AIRS.columns + x) * AIRS.channels + k;
}

bool in_cube(int x, int y, int k) {
    return AIRS.cube && x >= 0 && x < AIRS.columns && y >= 0 && y < AIRS.rows && k >= 0 &&
           k < AIRS.channels;
}

}  // namespace

int is_direct_SDS_title(const char *path, const char *name, int rank, int, int32_t *dims) {
    if (!path || !name || !current_entry_ok()) return 0;
    const int32 index = HDFFILE.index[HDFFILE.current];
    int32 sd;
    hdf_sd::Description d;
    const int32 sds = open_current(path, &sd, &d);
    if (sds == FAIL) {
        // A vdata entry is not a scientific data set, so failing to open it as one is expected and
        // gives no message.
        if (get_datavtype(index) != KIND_VDATA) {
            std::printf("HDF is_this_SDS_title  read error %d:%s\n", int(index), path);
            hdf_message("HDF read error!!");
        }
        return 0;
    }
    hdf_sd::calls.endaccess(sds);
    SDEND(sd);
    // Only the length of the wanted name is compared, without regard to case, so longer names that
    // begin with it match too. The sizes are written only after this test.
    if (strncasecmp(d.name, name, std::strlen(name)) != 0 || d.rank != rank) return 0;
    for (int i = 0; i < 3 && i < d.rank; ++i) dims[i] = d.dims[i];
    return 1;
}

int is_AIRS_data(const char *path, int entry) {
    int32_t dims[3] = {0, 0, 0};
    if (!is_direct_SDS_title(path, AIRS_NAMES[0].name, AIRS_NAMES[0].rank, entry, dims))
        return 0;
    AIRS.is_airs = 1;
    AIRS.rows = dims[0];
    AIRS.columns = dims[1];
    AIRS.channels = dims[2];
    AIRS.cube_kind = AIRS_NAMES[0].kind;
    return 1;
}

int check_misc_satellites() {
    if (!is_AIRS_data(HDFFileName, HDFFILE.current)) {
        AIRS.cube_kind = -1;
        return 0;
    }
    // Width is taken from dimension 1 and height from dimension 0, in line with the columns and
    // rows stored by is_AIRS_data.
    INDEX.widthDim = 1;
    INDEX.heightDim = 0;
    INDEX.dimIndex[2] = -1;
    return 1;
}

void free_airs_data() {
    std::free(AIRS.cube);
    // The accessors test this pointer, while the sizes keep their old values, so it must not be
    // left dangling.
    AIRS.cube = nullptr;
}

void load_airs_data() {
    if (!current_entry_ok()) return;
    int32 sd;
    hdf_sd::Description d;
    const int32 sds = open_current(HDFFileName, &sd, &d);
    if (sds == FAIL) return;
    auto fail = [&](const char *message) {
        hdf_sd::calls.endaccess(sds);
        SDEND(sd);
        if (message) hdf_message(message);
    };
    // The old cube goes before the new one is allocated, so the two never take up memory together.
    // Any failure after this point leaves no cube.
    free_airs_data();
    AIRS.number_type = d.type;
    AIRS.bytes_per_value = hdf_nt::value_bytes(d.type);
    // Only the eight numeric types convert to floats; the cube must have three sizes.
    if (d.rank != 3 || !hdf_nt::is_drawn_type(d.type) || d.dims[0] < 1 || d.dims[1] < 1 ||
        d.dims[2] < 1) {
        fail("HDF read error!!");
        return;
    }
    const size_t count = hdf_memory::checked_size(size_t(d.dims[0]), size_t(d.dims[1]),
                                                  size_t(d.dims[2]));
    const size_t floatBytes = hdf_memory::checked_size(count, sizeof(float));
    const size_t storedBytes = hdf_memory::checked_size(count, size_t(AIRS.bytes_per_value));
    // The dimensions are at least 1 here, so a zero can only mean that checked_size refused the
    // product. Indexes are long, hence the upper limit.
    if (count == 0 || floatBytes == 0 || storedBytes == 0 || count > size_t(LONG_MAX)) {
        fail("Unable to get memory!!");
        return;
    }
    auto *cube = static_cast<float *>(hdf_memory::allocate_buffer(floatBytes));
    // 32-bit floats are read straight into the final array; other types need a buffer of their own
    // and are converted value by value.
    void *stored = d.type == DFNT_FLOAT32 ? cube : hdf_memory::allocate_buffer(storedBytes);
    if (!cube || !stored) {
        // Both pointers may name the same buffer, which must be freed only once.
        if (stored != cube) std::free(stored);
        std::free(cube);
        fail("Unable to get memory!!");
        return;
    }
    int32 start[3] = {0, 0, 0}, stride[3] = {1, 1, 1}, edges[3] = {d.dims[0], d.dims[1], d.dims[2]};
    if (hdf_sd::calls.readdata(sds, start, stride, edges, stored) == FAIL) {
        if (stored != cube) std::free(stored);
        std::free(cube);
        fail("HDF read error!!");
        return;
    }
    if (stored != cube) {
        for (size_t i = 0; i < count; ++i)
            cube[i] = float(hdf_nt::stored_value(stored, long(i), d.type));
        std::free(stored);
    }
    hdf_sd::calls.endaccess(sds);
    // The footprint read-out gives each footprint's position: the granule's own
    // geolocation replaces whatever an earlier file left.
    release_geolocation_stages();
    // Reads through sd, so it has to come before the file is closed.
    get_latitude_longitude(sd, &ATMCOR.fileGeoWidth, &ATMCOR.fileGeoHeight, &ATMCOR.fileLat,
                           &ATMCOR.fileLon);
    SDEND(sd);
    // The cube is published only when complete, together with the sizes that cube_index relies on.
    AIRS.cube = cube;
    AIRS.rows = d.dims[0];
    AIRS.columns = d.dims[1];
    AIRS.channels = d.dims[2];
}

double get_direct_AIRS_dataNC(int x, int y, int k) {
    if (!in_cube(x, y, k)) return AIRS_MISSING_READ;
    const float v = AIRS.cube[cube_index(x, y, k)];
    return v == AIRS_MISSING ? AIRS_MISSING_READ : double(v);
}

double get_direct_AIRS_data(int x, int y, int k) {
    if (!in_cube(x, y, k)) return AIRS_MISSING_READ;
    const float v = AIRS.cube[cube_index(x, y, k)];
    if (v == AIRS_MISSING) return AIRS_MISSING_READ;
    // The missing mark is tested first, since converting it would yield a number that looks like a
    // temperature.
    if (DO_CALIBRATION()) return airs_planck_temperature(airs_wavenumber(k), v);
    return v;
}

void Zel_get_AIRS_minmax_filterNC(int k, int x1, int y1, int x2, int y2, double *min,
                                  double *max) {
    *min = 1e200;
    *max = -1e200;
    if (!AIRS.cube || k < 0 || k >= AIRS.channels) return;
    // The end column and row are excluded: x1=-3, x2=2 covers columns 0 and 1. When nothing is
    // found, min stays above max.
    for (int y = y1 < 0 ? 0 : y1; y < y2 && y < AIRS.rows; ++y)
        for (int x = x1 < 0 ? 0 : x1; x < x2 && x < AIRS.columns; ++x) {
            const float v = AIRS.cube[cube_index(x, y, k)];
            if (v == AIRS_MISSING) continue;
            if (v < *min) *min = v;
            if (v > *max) *max = v;
        }
}
