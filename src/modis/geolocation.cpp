// Geolocation of the selected data set: the choice of the data set, the working
// geolocation at its resolution (resampled, extended by a line and a column of pixel
// corners and shifted), the per-set cache files, and the accessors of the current arrays.
#include "modis/modis.h"

#include <fcntl.h>
#include <hdf/mfhdf.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
namespace {

constexpr int32_t kMaxMapIndex = 32767;  // source indexes must fit the 16-bit maps
constexpr int kCandidates = 256;

void close_data_set_size(int32_t geoWidth, int32_t geoHeight, int32_t *width, int32_t *height);

bool is_entry(int32_t entry) {
    return entry >= 0 && entry < CONTENT_SLOTS && HDFFILE.line[entry] != nullptr;
}

// Geolocation set of the selected data set's content entry; set 0 without one.
int wanted_set() {
    const int32_t entry = GEOMETRY.selectedSds;
    if (!is_entry(entry)) return 0;
    const int set = HDFFILE.geoRecord[entry];
    return set >= 0 && set < GRID_SWATH_SIZE ? set : 0;
}

void box_and_ideal_size() {
    get_unzoom_image_location();
    GEOMETRY.lonMin = TOWOMOD.workBox[0], GEOMETRY.lonMax = TOWOMOD.workBox[1];
    GEOMETRY.latMin = TOWOMOD.workBox[2], GEOMETRY.latMax = TOWOMOD.workBox[3];
    compute_ideal_size_and_shift(&paramsTO);
}

// Slice size of the selected entry; selectedSds stays as it is.
bool selected_slice_size(const char *fileName, int32_t *w, int32_t *h) {
    const int32_t entry = GEOMETRY.selectedSds;
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    const int32_t index = is_entry(entry) ? HDFFILE.index[entry] : entry;
    const int ok = get_sdsslicesizebyindex(fileName, entry, sd, index, w, h);
    GEOMETRY.selectedSds = entry;
    return ok == 1;
}

// What contradicts the selected data set's dimensions in the file, said; "" for nothing.
// The working geolocation is built at that size: a damaged record would fill millions of
// positions for values the file does not hold.
std::string selected_size_fault(const char *fileName) {
    const int32_t entry = GEOMETRY.selectedSds;
    if (!is_entry(entry) || HDFFILE.kind[entry] != KIND_SDS) return "";
    const std::string fault =
        hdf_sd::data_set_size_fault(fileName, HDFFILE.index[entry], false, false);
    return fault.empty() ? fault : std::string("Damaged data set in ") + fileName + ": " + fault;
}

// Name of the data set a window content reads first; null for none.
const char *window_data_set() {
    switch (MAINWINDOWTYPE) {
    case 2: case 3: case 4: case 5: return "EV_1KM_Emissive";
    case 0: break;
    default: return nullptr;
    }
    return gryvane::default_data_set(ATMCOR.productType);
}

float *read_floats(int fd, long count) {
    float *v = (float *)std::malloc(sizeof(float) * (size_t)count);
    if (v && !gryvane::read_fully(fd, v, sizeof(float) * (size_t)count)) {
        std::free(v);
        v = nullptr;
    }
    return v;
}

}  // namespace

bool own_pixel_positions(const float *lat, int32_t W, int32_t H, const float **ownLat, const float **ownLon) {
    const SatelliteFileState &a = ATMCOR;
    if (!lat || lat != a.workLat || a.srcGeoWidth < 1 || W != a.srcGeoWidth + 1 || H != a.srcGeoHeight + 1)
        return false;
    if (a.srcLat && a.srcLon) {
        *ownLat = a.srcLat, *ownLon = a.srcLon;
        return true;
    }
    if (a.fileLat && a.fileLon && a.fileGeoWidth == a.srcGeoWidth && a.fileGeoHeight == a.srcGeoHeight) {
        *ownLat = a.fileLat, *ownLon = a.fileLon;
        return true;
    }
    return false;
}

void set_geometry_arrays(int32_t *width, int32_t *height, float **lat, float **lon) {
    if (GEOMETRY.gridParams.code == 77) {
        *width = GEOMETRY.gridWidth;
        *height = GEOMETRY.gridHeight;
        return;
    }
    const SatelliteFileState &a = ATMCOR;
    struct Stage {
        float *lat, *lon;
        int32_t w, h;
    };
    const Stage stages[3] = {{a.workLat, a.workLon, a.workGeoWidth, a.workGeoHeight},
                             {a.srcLat, a.srcLon, a.srcGeoWidth, a.srcGeoHeight},
                             {a.fileLat, a.fileLon, a.fileGeoWidth, a.fileGeoHeight}};
    *width = *height = 0;
    for (const Stage &s : stages) {
        if (!s.lat) continue;
        *width = s.w;
        *height = s.h;
        if (lat) {
            *lat = s.lat;
            *lon = s.lon;
        }
        return;
    }
}

void set_onekm_geometry(int32_t *width, int32_t *height, double *pixelX, double *pixelY) {
    const GranuleGeometry &g = GEOMETRY;
    if (g.gridParams.code != -1) {
        *width = g.gridWidth;
        *height = g.gridHeight;
        *pixelX = g.gridParams.pixelSizeLon;
        *pixelY = g.gridParams.pixelSizeLat;
        return;
    }
    *pixelX = paramsTO.pixelSizeLon;
    *pixelY = paramsTO.pixelSizeLat;
    const SatelliteFileState &a = ATMCOR;
    if (paramsTO.code == 30 || !a.workLat) {
        *width = a.fileGeoWidth;
        *height = a.fileGeoHeight;
    } else {
        *width = a.workGeoWidth - 1;
        *height = a.workGeoHeight - 1;
    }
}

void get_onelignerange(float *lonMin, float *lonMax, float *latMin, float *latMax) {
    int32_t w = 0, h = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&w, &h, &lat, &lon);
    if (!lat || !lon || w < 1 || h < 1) {
        *lonMin = (float)GEOMETRY.lonMin, *lonMax = (float)GEOMETRY.lonMax;
        *latMin = (float)GEOMETRY.latMin, *latMax = (float)GEOMETRY.latMax;
        return;
    }
    *lonMin = *latMin = 99999.0f;
    *lonMax = *latMax = -99999.0f;
    for (long c = w / 2; c < w && *latMin == 99999.0f; c++)
        for (long r = 0; r < h; r++) {
            *latMin = std::min(*latMin, lat[r * w + c]);
            *latMax = std::max(*latMax, lat[r * w + c]);
        }
    for (long r = h / 2; r < h && *lonMin == 99999.0f; r++)
        for (long c = 0; c < w; c++) {
            *lonMin = std::min(*lonMin, lon[r * w + c]);
            *lonMax = std::max(*lonMax, lon[r * w + c]);
        }
}

void set_index_readselection(const char *fileName) {
    GranuleGeometry &g = GEOMETRY;
    if (MAINWINDOWTYPE == -1) {
        if (MAINUSERWINDOW[0] != 1) return;
        g.selectedSds = HDFFILE.current;
        if (g.selectedSds == 0 && URGBWIND >= 0 && URGBWIND < 10)
            g.selectedSds = UserRGB[URGBWIND].list_line[0];
        return;
    }
    const char *name = window_data_set();
    if (!name) return;
    g.selectedSds = data_set_entry(fileName, name);
}

int32_t data_set_entry(const char *fileName, const char *name) {
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1 || !name) return -1;
    const size_t length = std::strlen(name);
    const int32_t count = hdf_sd::dataset_count(sd);
    int32_t exact = -1, prefix = -1;
    for (int32_t k = 0; k < count && exact < 0; k++) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, k, &d);
        if (sds == FAIL) {
            std::printf("20)HDF read error %d:%s\n", (int)k, fileName);
            std::fflush(stdout);
            hdf_message("20)HDF read error!!");
            break;
        }
        hdf_sd::calls.endaccess(sds);
        if (strcasecmp(d.name, name) == 0) exact = k;
        else if (prefix < 0 && strncasecmp(d.name, name, length) == 0) prefix = k;
    }
    const int32_t index = exact >= 0 ? exact : prefix;
    if (index < 0) return -1;
    // The content list skips coordinate variables and lists rasters first: its entry of
    // the data set is the one that carries the data set's own geolocation set.
    for (int32_t i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++)
        if (HDFFILE.kind[i] == KIND_SDS && HDFFILE.index[i] == index) return i;
    return index;
}

int32_t build_geometry_of_data_set(const char *fileName, const char *name) {
    const int32_t entry = data_set_entry(fileName, name);
    if (entry < 0) return -1;
    build_1km_latlon_resolution(fileName, 0, entry);
    return entry;
}

void get_close_data_set_size(int32_t *width, int32_t *height) {
    close_data_set_size(ATMCOR.workGeoWidth, ATMCOR.workGeoHeight, width, height);
}

namespace {
// The size most data sets of the loaded geolocation set share, when they are no smaller
// than the geolocation's own size (given); else that size.
void close_data_set_size(int32_t geoWidth, int32_t geoHeight, int32_t *width, int32_t *height) {
    *width = geoWidth;
    *height = geoHeight;
    const int set = GEOMETRY.loadedGeoSet - 1;
    if (set < 0 || set >= GRID_SWATH_SIZE) return;
    const GeoDataSet &g = GRID_SWATH[set];
    int32_t cw[kCandidates], ch[kCandidates];
    int n = 0;
    for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i] && n < kCandidates; i++) {
        if (HDFFILE.geoRecord[i] != set) continue;
        if (HDFFILE.index[i] == g.latSds || HDFFILE.index[i] == g.lonSds) continue;
        int32_t rank2 = 0, dims[6] = {0, 0, 0, 0, 0, 0}, w = 0, h = 0;
        extract_hdffile_size(HDFFILE.rank[i], HDFFILE.line[i], &rank2, dims, &w, &h);
        cw[n] = w, ch[n] = h;
        n++;
    }
    if (n < 2) return;
    int best = 0, bestCount = -1;
    for (int i = 0; i < n; i++) {
        int count = 0;
        for (int j = 0; j < n; j++)
            if (j != i && cw[j] == cw[i] && ch[j] == ch[i]) count++;
        if (count > bestCount) best = i, bestCount = count;
    }
    if (cw[best] < *width && ch[best] < *height) return;
    *width = cw[best];
    *height = ch[best];
}
}  // namespace

namespace {
// The data-set size each set's cache was built for; the file itself keeps only the
// working size, so a cache is not offered to a data set of another size.
struct ServedSize {
    int32_t width = 0, height = 0;
};
ServedSize cacheServes[GRID_SWATH_SIZE];
}  // namespace

void clear_geometry_files() {
    for (ServedSize &s : cacheServes) s = ServedSize{};
    for (GeoDataSet &g : GRID_SWATH) {
        if (!g.cacheFileName) continue;
        unlink(g.cacheFileName);
        std::free(g.cacheFileName);
        g.cacheFileName = nullptr;
    }
    GRID_SWATH_NB = 0;
}

void save_geometry_files(int set) {
    if (set < 0 || set >= GRID_SWATH_SIZE) return;
    GeoDataSet &g = GRID_SWATH[set];
    if (g.cacheFileName) {
        unlink(g.cacheFileName);
        std::free(g.cacheFileName);
    }
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "%%s/GryvaneHLatitudes_%2.2d_", set + 1);
    g.cacheFileName = gryvane::work_file_name(pattern);
    const int fd = gryvane::open_work_file(g.cacheFileName);
    int32_t w = 0, h = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&w, &h, &lat, &lon);
    const size_t bytes = sizeof(float) * (size_t)std::max(w, 0) * (size_t)std::max(h, 0);
    const int32_t header[2] = {w, h};
    cacheServes[set] = ServedSize{GEOMETRY.sdsWidth, GEOMETRY.sdsHeight};
    const bool ok = fd >= 0 && lat && lon && gryvane::write_fully(fd, header, sizeof header) &&
                    gryvane::write_fully(fd, lat, bytes) && gryvane::write_fully(fd, lon, bytes);
    if (fd >= 0) close(fd);
    if (ok) return;
    // No cache for this set: it is read again from the files when asked for.
    if (g.cacheFileName && fd >= 0) unlink(g.cacheFileName);
    std::free(g.cacheFileName);
    g.cacheFileName = nullptr;
}

int load_geometry_files(int set) {
    if (set < 0 || set >= GRID_SWATH_SIZE || !GRID_SWATH[set].cacheFileName) return 0;
    const int fd = open(GRID_SWATH[set].cacheFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    int32_t header[2] = {0, 0};
    struct stat st;
    int32_t sw = 0, sh = 0;
    const bool sized = !GRID_SWATH[set].projName && GEOMETRY.selectedSds >= 0 &&
                       selected_slice_size(HDFFileName, &sw, &sh);
    const bool headerOk = fstat(fd, &st) == 0 && gryvane::read_fully(fd, header, sizeof header) &&
                          header[0] >= 1 && header[0] <= kMaxMapIndex && header[1] >= 1 &&
                          header[1] <= kMaxMapIndex &&
                          st.st_size == 8 + 8 * (off_t)header[0] * header[1] &&
                          (!sized || (cacheServes[set].width == sw && cacheServes[set].height == sh));
    if (!headerOk) {
        close(fd);
        return 0;
    }
    MOREREADS_CLEAR();
    const long count = (long)header[0] * header[1];
    float *lat = read_floats(fd, count);
    float *lon = lat ? read_floats(fd, count) : nullptr;
    close(fd);
    if (!lat || !lon) {
        std::free(lat);
        return 0;
    }
    SatelliteFileState &a = ATMCOR;
    a.workLat = lat, a.workLon = lon;
    a.workGeoWidth = header[0], a.workGeoHeight = header[1];
    GEOMETRY.sdsWidth = cacheServes[set].width, GEOMETRY.sdsHeight = cacheServes[set].height;
    GEOMETRY.loadedGeoSet = set + 1;
    SET_image_title();
    box_and_ideal_size();
    return 1;
}

void build_1km_latlon_geometry(const char *fileName) {
    const int set = wanted_set();
    GranuleGeometry &geo = GEOMETRY;
    // A swath's working geolocation is built at the size of the data set it serves: one
    // of another size in the same set (a 500 m set beside 10 km positions) is built anew.
    // Without a data set chosen it serves the size most data sets of the set have, not the
    // size of one an earlier line chose by name.
    int32_t wantedWidth = 0, wantedHeight = 0;
    bool sized = false;
    if (geo.loadedGeoSet == set + 1 && geo.gridParams.code == -1) {
        if (geo.selectedSds >= 0) {
            sized = selected_slice_size(fileName, &wantedWidth, &wantedHeight);
        } else {
            close_data_set_size(ATMCOR.srcGeoWidth, ATMCOR.srcGeoHeight, &wantedWidth, &wantedHeight);
            sized = true;
        }
    }
    const bool otherSize = sized && (wantedWidth != geo.sdsWidth || wantedHeight != geo.sdsHeight);
    if (geo.loadedGeoSet == set + 1 && !otherSize) {
        box_and_ideal_size();
        return;
    }
    if (load_geometry_files(set)) return;
    MOREREADS(set, fileName);
    SET_image_title();
    SatelliteFileState &a = ATMCOR;
    if (a.workLat || !a.srcLat) return;

    a.workGeoWidth = a.srcGeoWidth;
    a.workGeoHeight = a.srcGeoHeight;
    int32_t sw = 0, sh = 0;
    if (geo.selectedSds >= 0) {
        if (!selected_slice_size(fileName, &sw, &sh)) sw = sh = 0;
    } else {
        get_close_data_set_size(&sw, &sh);
    }
    if (!gryvane::fits_index_maps(sw, sh)) return;
    gryvane::companion_size_refusal.clear();
    if (sw > 0 && sh > 0) {
        gryvane::companion_size_refusal = selected_size_fault(fileName);
        if (!gryvane::companion_size_refusal.empty()) sw = sh = 0;  // no geolocation at its size
    }
    geo.sdsWidth = sw;
    geo.sdsHeight = sh;

    const int32_t w = a.srcGeoWidth, h = a.srcGeoHeight;
    if (gryvane::companion_size_refusal.empty() && !gryvane::geolocation_companion.empty() &&
        sw > 0 && sh > 0 && !gryvane::geolocation_fits_data(w, h, sw, sh))
        gryvane::companion_size_refusal = "Geolocation file " + gryvane::geolocation_companion +
                                          " is " + std::to_string(w) + " x " + std::to_string(h) +
                                          " for a data set of " + std::to_string(sw) + " x " +
                                          std::to_string(sh) + "!!";
    int32_t W = sw, H = sh;
    bool resized = true;
    const bool fine = gryvane::fine_on_1km(a.productType, w, h, sw, sh) != 0;
    if ((w != sw || h != sh) && w <= 999 && sw != 0 && sh != 0 && !fine) {
        coarseresizelonlat(a.srcLat, a.srcLon, &a.workLat, &a.workLon, w, h, &W, &H);
    } else if ((w == sw && h == sh) || (sw > w && sh > h)) {
        // The corner lattice of the geolocation's own pixels, also under finer data than a
        // wide geolocation: their densification takes the shift off and puts it back at the
        // finer step.
        W = w + 1, H = h + 1;
        coarseresizelonlat(a.srcLat, a.srcLon, &a.workLat, &a.workLon, w, h, &W, &H);
    } else {
        a.workLat = a.srcLat, a.workLon = a.srcLon;
        W = w, H = h;
        resized = false;
    }
    a.workGeoWidth = W;
    a.workGeoHeight = H;
    if (resized && a.workLat != a.srcLat) shift_all_halfpixel(a.workLat, a.workLon, W, H);
    // The finer pixels are densified from these centres: the corners give them back only
    // roughly where one scan gives way to the next.
    if (!fine || a.workLat == a.srcLat) {
        if (a.srcLat != a.workLat && a.srcLat != a.fileLat) std::free(a.srcLat);
        if (a.srcLon != a.workLon && a.srcLon != a.fileLon) std::free(a.srcLon);
        a.srcLat = a.srcLon = nullptr;
    }

    box_and_ideal_size();
    if (EXTRABANDS.polarMode) {
        int32_t cw = 0, ch = 0;
        float *lat = nullptr, *lon = nullptr;
        set_geometry_arrays(&cw, &ch, &lat, &lon);
        latitude_longitude_cutsize(&geo.cutLonMin, &geo.cutLonMax, lat, lon, cw, ch);
    }
    if (GRID_SWATH_NB > 1) save_geometry_files(set);
}

std::string gryvane::geolocation_companion, gryvane::companion_size_refusal;

int gryvane::fine_on_1km(int productType, int32_t w, int32_t h, int32_t sw, int32_t sh) {
    const int a = productType == 1 || productType == 4 ? 2 : productType == 2 || productType == 7 ? 4 : 0;
    return a > 0 && int64_t(w) * a == sw && int64_t(h) * a == sh ? a : 0;
}

bool gryvane::geolocation_fits_data(int32_t w, int32_t h, int32_t dataWidth, int32_t dataHeight) {
    if (w < 1 || h < 1 || dataWidth < 1 || dataHeight < 1) return false;
    // A tie point every k pixels: k points to a side when k divides it, one more when not.
    auto covers = [](int32_t points, int32_t pixels, int32_t k) {
        return int64_t(points) * k == pixels || (pixels + k - 1) / k == points;
    };
    for (int32_t k = 1; k <= dataHeight; k++)
        if (covers(w, dataWidth, k) && covers(h, dataHeight, k)) return true;
    return false;
}

int build_1km_latlon_resolution(const char *fileName, int mode, int sdsIndex) {
    GranuleGeometry &g = GEOMETRY;
    g.selectedSds = -1;
    if (g.gridParams.code == 77) return build_binned_latlon_geometry(fileName) ? 1 : 0;
    if (!is_DUMPSET()) {
        if (mode == 0) g.selectedSds = sdsIndex == -1 ? HDFFILE.current : sdsIndex;
        else if (mode == 1) set_index_readselection(HDFFileName);
        // An entry named by the caller is kept, entry 0 too: a user RGB channel is read
        // through its own grid, not through the red channel's.
        if (MAINUSERWINDOW[0] == 1 && !(mode == 0 && sdsIndex >= 0)) {
            if (g.selectedSds <= 0) set_index_readselection(HDFFileName);
            if (g.selectedSds <= 0) g.selectedSds = sdsIndex;
            if (g.selectedSds <= 0) g.selectedSds = HDFFILE.current;
        }
    } else if (mode == 0 && sdsIndex != -1) {
        g.selectedSds = sdsIndex;  // a dump through a named data set's own grid
    }
    build_1km_latlon_geometry(fileName);
    const int type = ATMCOR.productType;
    if (type >= 0 && type <= 2 && !build_MODIS1B_geometry(fileName) && RGBSHIFT.mode != 2)
        return 0;
    return 1;
}
