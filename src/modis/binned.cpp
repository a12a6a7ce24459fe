// Binned grids: equal-area bin layout, the record table and the unpacking readers.
#include "modis/binned.h"

#include <hdf/mfhdf.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "content/content.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "modis/modis.h"
#include "proj/proj.h"

// Turns data stored as equal-area bins into ordinary images. check_BINNED_DATA prepares the
// granule: compute_BINNEDSIZE finds the ring count whose bin total matches the file, and the grid
// geometry follows from it. build_binned_latlon_geometry then reads the bin numbers and notes, for
// each bin of each ring, where its value lies in the file. The slice readers and
// get_MODIS_indexNSBINNED look values up in that table and return 0 until it exists. All of them
// share BINNED, and clear_binned releases its table.
BinnedGrid BINNED = {};

namespace {

const char kUnknown[] = "Binned geometry unknown!!";
// Ring counts tried, and the one layout taken when none of them matches.
constexpr int32_t kFirstRows = 2000;
constexpr int32_t kLastRows = 8999;
constexpr int32_t kFallbackRows = 9000;
// Sphere radius in metres; the grid extents and both Isin initialisers must use the same one.
const double kRadius = 6370997.0;

bool is_int32_type(int32 type) { return type == DFNT_INT32 || type == DFNT_UINT32; }

// Index of the first data set whose name begins with "bin_number"; -1 none, -2 after a
// failing query (reported with `tag`).
int32_t find_bin_number(int32_t sd, const char *fileName, int tag, int32 *rank, int32 *dims,
                        int32 *type) {
    int32 count = 0, globals = 0;
    // A failing query counts as a file without data sets, so the result is -1 and not the reported
    // -2.
    if (SDfileinfo(sd, &count, &globals) == FAIL) count = 0;
    for (int32 i = 0; i < count; i++) {
        const int32 sds = SDselect(sd, i);
        char name[H4_MAX_NC_NAME + 1] = "";
        int32 attributes = 0;
        if (sds == FAIL || SDgetinfo(sds, name, rank, dims, type, &attributes) == FAIL) {
            if (sds != FAIL) SDendaccess(sds);
            std::printf("%d)HDF read error %d:%s\n", tag, int(i), fileName);
            char message[32];
            std::snprintf(message, sizeof message, "%d)HDF read error!!", tag);
            hdf_message(message);
            return -2;
        }
        SDendaccess(sds);
        // Compares ten characters without regard to case, so longer names match too. rank, dims
        // and type still describe this data set, and the caller relies on them.
        if (strncasecmp(name, "bin_number", 10) == 0) return i;
    }
    return -1;
}

// Integer after the next '=' from `from`; the position after it in *end. False when there
// is no such number.
bool integer_after_equal(const char *from, long *value, const char **end) {
    const char *eq = std::strchr(from, '=');
    if (!eq) return false;
    char *stop = nullptr;
    *value = std::strtol(eq + 1, &stop, 10);
    // strtol leaves stop at its starting point when no number follows the sign.
    if (stop == eq + 1) return false;
    *end = stop;
    return true;
}

// Reads binFirst and binTotal from the attributes of the "bin_number" data set.
bool read_bin_total(int32_t sds) {
    char *text = nullptr;
    READ_FAST_ANCILIARY(sds, &text);
    bool found = false;
    if (const char *key = text ? strcasestr(text, "Equal area bin number") : nullptr) {
        long first = 0, total = 0;
        const char *at = key;
        // Two numbers are taken in order after the key: "... = 1 ... = 500" gives first bin 1 and
        // total 500. The total must be positive and fit 32 bits, while the first bin is merely
        // limited to that range.
        if (integer_after_equal(at, &first, &at) && integer_after_equal(at, &total, &at) &&
            total > 0 && total <= INT32_MAX) {
            BINNED.binFirst = int32_t(std::max(std::min(first, long(INT32_MAX)), long(INT32_MIN)));
            BINNED.binTotal = int32_t(total);
            found = true;
        }
    }
    // The key pointer lies inside text, so the buffer can go only after both numbers are parsed.
    std::free(text);
    return found;
}

// Opens the file and finds its 32-bit "bin_number" data set; its index, or -1 after a
// report.
int32_t open_bin_number(const char *fileName, int tag, int32_t *sd, int32 *rank, int32 *dims) {
    *sd = SDSTART(fileName, DFACC_READ);
    if (*sd == -1) {
        std::printf("Error on open file_id %d ) %s\n", int(*sd), fileName);
        hdf_message(kUnknown);
        return -1;
    }
    int32 type = 0;
    const int32_t index = find_bin_number(*sd, fileName, tag, rank, dims, &type);
    // -2 was already reported by find_bin_number, so no second message is shown.
    if (index == -2) return -1;
    if (index < 0 || !is_int32_type(type)) {
        hdf_message(kUnknown);
        return -1;
    }
    return index;
}

void report_memory(int step) {
    hdf_message("BINNED DATA unable to get memory!!");
    std::printf("(%d)BINNED DATA unable to get memory!!\n", step);
}

// Row-major count of a read, or -1 when it does not fit an allocation.
long long value_count(const int32 *extent, int32 rank, int32_t valueSize) {
    long long n = 1;
    for (int32 d = 0; d < rank; d++) {
        if (extent[d] < 0) return -1;
        n *= extent[d];
        // Checked after each factor: both factors then stay below 2^31, and the 64-bit product
        // cannot overflow.
        if (n > (long long)INT32_MAX) return -1;
    }
    if (n * valueSize > (long long)INT32_MAX * 2) return -1;
    return n;
}

// May change *type, so a caller has to report the number type after this call, not before.
int32_t value_size_of(int32 *type) {
    // 8-bit characters unpack as unsigned bytes.
    if (*type == DFNT_CHAR8 || *type == DFNT_UCHAR8) *type = DFNT_UINT8;
    int32_t size = 0;
    getimagedeep(&size, *type);
    return size;
}

// Reads a block of `records` values and ends the access; null on failure.
void *read_records(int32 sds, int32 *first, int32 *extent, int32 rank, int32_t valueSize,
                   long long *records) {
    *records = value_count(extent, rank, valueSize);
    // An empty block, an oversized one (-1) or an unknown value size all end as null without a
    // read.
    void *values = *records > 0 && valueSize > 0 ? std::malloc(size_t(*records) * valueSize)
                                                 : nullptr;
    if (values && SDreaddata(sds, first, nullptr, extent, values) == FAIL) {
        std::free(values);
        values = nullptr;
    }
    // Access ends on success and failure alike, so the caller must not use sds again; it owns the
    // returned buffer.
    SDendaccess(sds);
    return values;
}

// New north-up image of bin rows [lower, upper): the highest ring on top, each bin at
// its ring's start column plus its index; records beyond the values read are skipped.
// Takes `values`; false when the image cannot be had.
bool unpack(void *values, long long records, int32_t valueSize, int32_t lower, int32_t upper,
            void **image) {
    const int32_t rows = upper - lower;
    const size_t stride = size_t(BINNED.binImageWidth) * valueSize;
    *image = rows > 0 ? std::calloc(size_t(rows), stride) : nullptr;
    // The image was cleared by calloc, so pixels outside a ring and bins without data stay 0.
    unsigned char *out = static_cast<unsigned char *>(*image);
    const unsigned char *in = static_cast<const unsigned char *>(values);
    for (int32_t i = lower; out && i < upper; i++) {
        const int32_t *entry = BINNED.binRecord[i];
        if (!entry) continue;
        // Ring 0 is the southernmost, so the order is turned over: for rings 0 to 1999, ring 1999
        // fills image row 0.
        unsigned char *row = out + size_t(upper - 1 - i) * stride;
        for (int32_t j = 0; j < BINNED.binsPerRow[i]; j++) {
            const int32_t k = entry[j];
            // Records are numbered from 1 and 0 means no data. A slice can hold fewer values than
            // the table has records, hence the upper test.
            if (k <= 0 || k > records) continue;
            std::memcpy(row + size_t(BINNED.rowStart[i] + j) * valueSize,
                        in + size_t(k - 1) * valueSize, valueSize);
        }
    }
    // Released even when the image could not be allocated, so callers never free values after this
    // call.
    std::free(values);
    return out != nullptr;
}

}  // namespace

namespace gryvane {

// Ring length is 2 * rows cells at the equator times the cosine of the ring's centre latitude,
// rounded. For 4 rows, ring 0 lies at 67.5 degrees and has 3 bins (3.06), ring 1 at 22.5 degrees
// has 7 (7.39). Fewer than 2 rows give 0.
int32_t binned_ring_bins(int32_t rows, int32_t m) {
    const int32_t h = rows / 2;
    if (h <= 0) return 0;
    const double phi = (M_PI / 2) * (1.0 - (m + 0.5) / h);
    return float_to_int<int32_t>(std::fabs(2.0 * rows * std::cos(phi)) + 0.5);
}

// Sum over all rings, in 64 bits; 4 rows give 3 + 7 + 7 + 3 = 20.
int64_t binned_total(int32_t rows) {
    int64_t total = 0;
    for (int32_t m = 0; m < rows; m++) total += std::max(0, binned_ring_bins(rows, m));
    return total;
}

}  // namespace gryvane

// Deduces the ring count from the bin total alone, as each candidate layout has its own total.
// binRows and binImageWidth are set only on success.
int compute_BINNEDSIZE(const char *fileName) {
    int32_t sd = -1;
    int32 rank = 0, dims[H4_MAX_VAR_DIMS] = {0};
    const int32_t index = open_bin_number(fileName, 17, &sd, &rank, dims);
    if (index < 0) return 0;
    const int32 sds = hdf_sd::select_values(sd, index);
    if (sds == FAIL) return 0;
    const bool found = read_bin_total(sds);
    SDendaccess(sds);
    if (!found) return 0;

    // The totals grow with the row count, so the search stops once they pass the total.
    int32_t rows = 0;
    for (int32_t r = kFirstRows; r <= kLastRows; r++) {
        const int64_t total = gryvane::binned_total(r);
        // Nothing but an exact match will do: with another layout, bin numbers would be assigned
        // to the wrong rings.
        if (total == BINNED.binTotal) {
            rows = r;
            break;
        }
        if (total > BINNED.binTotal) break;
    }
    if (rows == 0 && gryvane::binned_total(kFallbackRows) == BINNED.binTotal)
        rows = kFallbackRows;
    if (rows == 0) {
        hdf_message(kUnknown);
        return 0;
    }
    BINNED.binRows = rows;
    // Rounding never lifts a ring above 2 * rows bins, so every ring fits into one image row.
    BINNED.binImageWidth = 2 * rows;
    return 1;
}

namespace {

// Frees whatever part of the table exists.
void release_table() {
    // binRows must still be the count the table was built with, as it says how many rings to free.
    // Rings not yet allocated are null, which free accepts.
    if (BINNED.binRecord)
        for (int32_t m = 0; m < BINNED.binRows; m++) std::free(BINNED.binRecord[m]);
    std::free(BINNED.binRecord);
    std::free(BINNED.rowStart);
    std::free(BINNED.binsPerRow);
    // Cleared pointers matter: a null binsPerRow tells the other functions that there is no table.
    BINNED.binRecord = nullptr;
    BINNED.rowStart = nullptr;
    BINNED.binsPerRow = nullptr;
}

}  // namespace

void clear_binned() {
    if (BINNED.binsPerRow) release_table();
}

namespace {

// Allocates the per-ring table; false (reported, nothing kept) when memory runs out.
bool build_table() {
    const int32_t rows = BINNED.binRows;
    // All three arrays start zeroed, so release_table can clean up after a failure at any point.
    BINNED.binsPerRow = static_cast<int32_t *>(std::calloc(rows, sizeof(int32_t)));
    BINNED.rowStart = static_cast<int32_t *>(std::calloc(rows, sizeof(int32_t)));
    BINNED.binRecord = static_cast<int32_t **>(std::calloc(rows, sizeof(int32_t *)));
    if (!BINNED.binsPerRow || !BINNED.rowStart || !BINNED.binRecord) {
        report_memory(1);
        release_table();
        return false;
    }
    for (int32_t m = 0; m < rows; m++) {
        const int32_t n = gryvane::binned_ring_bins(rows, m);
        // A ring without bins keeps a null record array, which the readers test for.
        if (n < 1) continue;
        // rowStart centres the ring in 2 * rows columns. For 4 rows, 3 bins start at 4 - 1 - 1 = 2
        // and fill columns 2 to 4 of 8; 7 bins start at 0.
        BINNED.binsPerRow[m] = n;
        // Rings of 2R bins start at column 0 like the image row they fill.
        BINNED.rowStart[m] = std::max(0, rows - n / 2 - 1);
        BINNED.binRecord[m] = static_cast<int32_t *>(std::calloc(n, sizeof(int32_t)));
        if (!BINNED.binRecord[m]) {
            report_memory(2);
            release_table();
            return false;
        }
    }
    return true;
}

}  // namespace

// Builds the table once; while it exists, further calls return 1 at once. binRows and binTotal
// must already be set by compute_BINNEDSIZE. A result of 1 can also follow a lack of memory, so
// the readers test binsPerRow themselves.
int build_binned_latlon_geometry(const char *fileName) {
    if (BINNED.binsPerRow) return 1;
    int32_t sd = -1;
    int32 rank = 0, dims[H4_MAX_VAR_DIMS] = {0};
    const int32_t index = open_bin_number(fileName, 15, &sd, &rank, dims);
    if (index < 0) return 0;
    if (rank < 1 || rank > 2 || BINNED.binRows < 1 || BINNED.binTotal < 1) {
        hdf_message(kUnknown);
        return 0;
    }
    // A one-dimensional data set is treated as a single row.
    const int32_t sdsRows = rank == 2 ? dims[0] : 1;
    const int32_t sdsColumns = rank == 2 ? dims[1] : dims[0];
    // Keeps the largest record number, rows * columns, within 32 bits.
    if (sdsRows < 1 || sdsColumns < 1 || (long long)sdsRows * sdsColumns >= INT32_MAX) {
        hdf_message(kUnknown);
        return 0;
    }
    BINNED.binSdsRows = sdsRows;
    BINNED.binSdsColumns = sdsColumns;

    if (!build_table()) return 1;

    // Ring and position within the ring of each bin number, by the first bin of each ring.
    std::vector<int64_t> firstBin(size_t(BINNED.binRows) + 1, 1);
    // Running sum of ring lengths, with bin numbers counted from 1: rings of 3, 7, 7 and 3 bins
    // start at 1, 4, 11 and 18, and the last element, 21, is one past the final bin.
    for (int32_t m = 0; m < BINNED.binRows; m++)
        firstBin[m + 1] = firstBin[m] + BINNED.binsPerRow[m];

    std::vector<int32_t> row;
    const int32 sds = hdf_sd::select_values(sd, index);
    bool ok = sds != FAIL;
    if (ok) {
        try {
            row.resize(size_t(sdsColumns));
        } catch (const std::bad_alloc &) {
            SDendaccess(sds);
            report_memory(1);
            clear_binned();
            return 1;
        }
    }
    for (int32_t r = 0; ok && r < sdsRows; r++) {
        int32 start[2] = {r, 0}, edges[2] = {1, sdsColumns};
        // With one dimension there is one pass, and its first edge has to cover all columns.
        if (rank == 1) start[0] = 0, edges[0] = sdsColumns;
        ok = SDreaddata(sds, start, nullptr, edges, row.data()) != FAIL;
        for (int32_t c = 0; ok && c < sdsColumns; c++) {
            const int64_t b = row[c];
            // Numbers outside the layout are skipped; bins never named keep record 0.
            if (b < 1 || b > BINNED.binTotal || b >= firstBin[BINNED.binRows]) continue;
            // Finds the last ring that starts at or before b: with starts 1, 4, 11 and 18, bin 12
            // is in ring 2 at position 1. An empty ring shares its start with the next one and is
            // passed over.
            const auto ring = std::upper_bound(firstBin.begin(), firstBin.end(), b) -
                              firstBin.begin() - 1;
            // Counts from 1 to leave 0 free for no data: row 2, column 5 of 100 columns is record
            // 206. If a bin number occurs twice, the later record stays.
            BINNED.binRecord[ring][b - firstBin[ring]] = r * sdsColumns + c + 1;
        }
    }
    if (sds != FAIL) SDendaccess(sds);
    if (!ok) {
        std::printf("16)HDF read error %d:%s\n", int(index), "bin_number");
        hdf_message("16)HDF read error!!");
        // A half-filled table would pass for a complete one, so it is dropped after a failed read.
        clear_binned();
        return 0;
    }
    return 1;
}

// Finds the file row and column, both from 0, of the bin under a position. The window position is
// used when paramsTO.code is 30, latitude and longitude otherwise. Returns 0 with row and col at 0
// when no bin with data lies there.
int get_MODIS_indexNSBINNED(int windowX, int windowY, double lat, double lon, int *row,
                            int *col) {
    *row = *col = 0;
    if (!BINNED.binsPerRow) return 0;
    int x = 0, r = 0;
    if (paramsTO.code == 30) {
        screen_to_modimagenp(windowX, windowY, &x, &r);
    } else {
        const GranuleGeometry &g = GEOMETRY;
        if (!g.gridForward || g.gridXPixel == 0 || g.gridYPixel == 0) return 0;
        // Rows below are counted down from gridYMax, but rings count up from the south. Mirroring
        // the latitude, 30 to -30 for limits of +-90, makes the row equal to the ring number.
        const double mirrored = g.latMin + g.latMax - lat;
        double X = 0, Y = 0;
        if (g.gridForward(lon * PI180, mirrored * PI180, &X, &Y, g.gridName) != 0) return 0;
        x = gryvane::float_to_int<int>((X - g.gridXMin) / g.gridXPixel + 0.5);
        r = gryvane::float_to_int<int>((g.gridYMax - Y) / g.gridYPixel + 0.5);
    }
    if (r < 0 || r >= BINNED.binRows || !BINNED.binRecord[r]) return 0;
    const int first = BINNED.rowStart[r];
    // Left and right of the centred ring there are image columns without a bin.
    if (x < first || x >= first + BINNED.binsPerRow[r]) return 0;
    const int32_t entry = BINNED.binRecord[r][x - first];
    // The division and remainder below reverse the numbering: record 206 with 100 columns gives
    // 205 / 100 = 2 and 205 % 100 = 5.
    if (entry <= 0) return 0;
    *row = (entry - 1) / BINNED.binSdsColumns;
    *col = (entry - 1) % BINNED.binSdsColumns;
    return 1;
}

// Reads a data set and unpacks rings fromRow up to, not including, toRow; equal limits mean all
// rings. start is optional and counts from 1. On success the caller owns *image and frees it.
int get_sdsbinnedslicebynofromto(int32_t fileId, int32_t sdsIndex, const int32_t *start,
                                 int32_t *width, int32_t *height, int32_t *numberType,
                                 int32_t *bytesPerValue, void **image, int32_t fromRow,
                                 int32_t toRow) {
    if (!BINNED.binsPerRow) return 0;
    const int32 sds = hdf_sd::select_values(fileId, sdsIndex);
    if (sds == FAIL) return 0;
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
    if (SDgetinfo(sds, name, &rank, dims, &type, &attributes) == FAIL || rank < 1) {
        SDendaccess(sds);
        return 0;
    }
    const int32_t valueSize = value_size_of(&type);
    int32 first[H4_MAX_VAR_DIMS] = {0}, extent[H4_MAX_VAR_DIMS] = {0};
    for (int32 d = 0; d < rank; d++) {
        first[d] = 0, extent[d] = dims[d];
        // A position of 3 reads the single index 2, while 0 or a position past the end takes the
        // whole dimension.
        if (start && start[d] > 0 && start[d] <= dims[d]) first[d] = start[d] - 1, extent[d] = 1;
    }
    long long records = 0;
    void *values = read_records(sds, first, extent, rank, valueSize, &records);
    if (!values) return 0;

    int32_t lower = 0, upper = BINNED.binRows;
    // The limits may come in either order: 500 and 100 select rings 100 to 499.
    if (fromRow != toRow) {
        lower = std::max(0, std::min(fromRow, toRow));
        upper = std::min(BINNED.binRows, std::max(fromRow, toRow));
    }
    const int32_t rows = std::max(0, upper - lower);
    *numberType = type;
    *bytesPerValue = valueSize;
    if (!unpack(values, records, valueSize, lower, upper, image)) return 0;
    *width = BINNED.binImageWidth;
    *height = rows;
    return 1;
}

// Variant that opens the file by name and takes the data set from a content entry of kind 2. Here
// start counts from 0, the two named dimensions are read whole, and all rings are unpacked, so the
// image is binImageWidth by binRows.
int get_sdsbinnedsimple2(const char *fileName, int32_t *numberType, int32_t *bytesPerValue,
                         void **image, int32_t contentEntry, const int32_t *start,
                         int32_t xDimension, int32_t yDimension) {
    if (!BINNED.binsPerRow) return 0;
    if (contentEntry < 0 || contentEntry >= CONTENT_SLOTS || HDFFILE.kind[contentEntry] != 2)
        return 0;
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) return 0;
    const int32 sds = hdf_sd::select_values(sd, HDFFILE.index[contentEntry]);
    if (sds == FAIL) return 0;
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
    // Both dimensions must match the bin number data set, because the record numbers in the table
    // are positions in that layout.
    if (SDgetinfo(sds, name, &rank, dims, &type, &attributes) == FAIL || xDimension < 0 ||
        yDimension < 0 || xDimension >= rank || yDimension >= rank ||
        dims[xDimension] != BINNED.binSdsColumns || dims[yDimension] != BINNED.binSdsRows) {
        SDendaccess(sds);
        return 0;
    }
    const int32_t valueSize = value_size_of(&type);
    int32 first[H4_MAX_VAR_DIMS] = {0}, extent[H4_MAX_VAR_DIMS] = {0};
    for (int32 d = 0; d < rank; d++) {
        const bool whole = d == xDimension || d == yDimension;
        // Positions outside the dimension are moved to its nearest end, and a null start means 0.
        first[d] = whole || !start ? 0 : std::max(0, std::min(start[d], dims[d] - 1));
        extent[d] = whole ? dims[d] : 1;
    }
    long long records = 0;
    void *values = read_records(sds, first, extent, rank, valueSize, &records);
    if (!values) return 0;
    *numberType = type;
    *bytesPerValue = valueSize;
    return unpack(values, records, valueSize, 0, BINNED.binRows, image) ? 1 : 0;
}

// Prepares the global grid of a granule of product type 77; other types return 0 with nothing
// changed. The type becomes 98, or -1 when no ring count fits. The result is 1 in both cases, so a
// caller has to look at productType.
int check_BINNED_DATA(const char *name) {
    if (ATMCOR.productType != 77) return 0;
    GranuleGeometry &g = GEOMETRY;
    ATMCOR.productType = 98;
    g.gridParams.code = 77;
    g.latMin = -90, g.latMax = 90, g.lonMin = -180, g.lonMax = 180;
    TOWOMOD.workBox[0] = -180, TOWOMOD.workBox[1] = 180;
    TOWOMOD.workBox[2] = -90, TOWOMOD.workBox[3] = 90;
    // Extents in metres on the sphere: half the circumference, about 20015 km, either side of the
    // centre, and half of that north and south.
    g.gridXMin = -180 * kRadius * PI180, g.gridXMax = 180 * kRadius * PI180;
    g.gridYMin = -90 * kRadius * PI180, g.gridYMax = 90 * kRadius * PI180;

    // Cleared first, so that a failed search leaves 0 here and the size tests below give pixel
    // sizes of 0 instead of a division by 0 or -1.
    BINNED.binRows = BINNED.binImageWidth = 0;
    if (!compute_BINNEDSIZE(name)) ATMCOR.productType = -1;
    const int32_t columns = BINNED.binImageWidth, rows = BINNED.binRows;
    g.gridWidth = g.idealWidth = columns;
    g.gridHeight = g.idealHeight = rows;
    // Divided by one less than the count, as the outermost pixel centres lie on the limits: 4000
    // columns give 360 / 3999 degrees.
    g.gridParams.pixelSizeLon = columns > 1 ? 360.0 / (columns - 1) : 0;
    g.gridParams.pixelSizeLat = rows > 1 ? 180.0 / (rows - 1) : 0;
    g.gridXPixel = columns > 1 ? (g.gridXMax - g.gridXMin) / (columns - 1) : 0;
    g.gridYPixel = rows > 1 ? (g.gridYMax - g.gridYMin) / (rows - 1) : 0;

    ProjectionParams &p = g.gridParams;
    p.rowsJustify = rows * 10;
    p.falseEasting = p.falseNorthing = 0;
    p.majorAxis = kRadius;
    p.minorAxis = 0;
    p.centreLat = p.centreLon = 0;
    p.stdParallel1 = p.stdParallel2 = 0;
    // The projection is set up only with a known ring count, which both initialisers take as their
    // row count.
    if (rows > 0) {
        Isin_for_initFR(kRadius, 0, 0, 0, rows, 0);
        Isin_inv_initFR(kRadius, 0, 0, 0, rows, 0);
    }
    g.gridForward = Isin_fwdFR;
    g.gridInverse = Isin_invFR;

    set_DEFAULT_SATEL();
    set_BILINTOGGLE();
    if (!NODISPLAY) {
        clear_modis_widget();
        Small_icons_buildexpose();
        set_daynightlabel();
    }
    return 1;
}
