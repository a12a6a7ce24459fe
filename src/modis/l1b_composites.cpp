// Level-1B true-colour composites: channel planes read band by band, corrected, reprojected
// or kept on the swath grid, stored and converted for the window, the preview and export.
#include <hdf/mfhdf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "app/app.h"
#include "hdf/hdf.h"
#include "hdf/slice_read.h"
#include "modis/composites.h"
#include "modis/export_rebuild.h"
#include "modis/l1b.h"
#include "modis/l1b_read.h"
#include "modis/modis.h"
#include "modis/rgb.h"
#include "proj/proj.h"

namespace {

// Channel tables by channel index 0 red, 1 green, 2 blue.
const ChannelBand &band_row(int channel, int type) {
    // Rows follow the product type: 0 is the 1 km data set, 1 the 500 m one, 2 the 250 m one. The
    // caller gets a reference into the global tables, so scales filled in later by the geometry
    // build are seen here without copying.
    static const ChannelBand *const tables[3] = {RedData, GreenData, BlueData};
    return tables[channel][type];
}

// Scale handed to the plane store: at 250 m green and blue take their 500 m row.
float plane_scale(int channel, int type) {
    // Row 2 of green and blue has the name * and is not filled by the calibration, because a 250 m
    // file holds red but not these two. For type 2 and channel 1 the scale thus comes from
    // GreenData[1], EV_500_RefSB.
    return band_row(channel, type == 2 && channel > 0 ? 1 : type).scale;
}

bool level1b_type(int type) { return type >= 0 && type <= 2; }

bool simple_log() { return RGBSHIFT.mode == 2; }

// Open-step item 1: a granule with geolocation and, outside simple log, correction terms.
bool granule_ready() {
    return (ATMCOR.fileLat || ATMCOR.srcLat) && check_ATMCOR() && level1b_type(ATMCOR.productType);
}

// A 250 m composite takes its green and blue bands from the 500 m file of the granule:
// without that file nothing can be built, and the user is told why.
bool colour_bands_at_hand(const char *fileName) {
    if (ATMCOR.productType != 2 || check_file_for250m(2, fileName) != -1) return true;
    hdf_message("No 500 m companion (MOD02HKM) of the 250 m granule: no colour composite!!");
    return false;
}

// Both callers first run compute_image_dimension_set_towomod and read channels only after this
// succeeded; one set of maps then serves all three channels.
int build_index_maps(int type) {
    return paramsTO.code == 28 ? coarselinearprojection(0, type) : coarsestdprojection(0, type);
}

int16_t *take_output() { return static_cast<int16_t *>(gryvane::take_output_plane()); }

// One channel read on the swath grid into RAW's plane at width x height; false when the
// reader failed or left no plane.
bool read_swath_channel(int channel, const char *fileName, int32_t sd, int width, int height,
                        float **A, float **B) {
    const int type = ATMCOR.productType;
    int ok = 0;
    // At 250 m the reader gets the granule's name instead of the open sd, since green and blue
    // come from a second file, and RAW.plane by address so that it can set the array.
    if (type == 2) {
        ok = simple_log() ? get_RAW16b250m(channel, fileName, &RAW.plane, width, height)
                          : get_szacorsliceRAW16b250m(channel, fileName, &RAW.plane, width, height);
    } else {
        const ChannelBand &row = band_row(channel, type);
        if (simple_log()) {
            ok = get_RAW16b(sd, row.name, row.band, width, height);
        } else {
            // Kinds 1 to 3 of the correction planes are red, green and blue, hence channel + 1. A
            // and B belong to the caller: null at the first channel, they are allocated, and
            // afterwards the same two arrays are refilled for the next one.
            get_atmcorfile(channel + 1, A, B);
            ok = get_szacorsliceRAW16b(channel, sd, row.name, row.band, row.scale, row.offset,
                                       *A, *B, width, height);
        }
    }
    return ok && RAW.plane;
}

// The channels of a swath-grid build in the order blue, red, green, each stored; with
// keep the planes move into WINDOWKEEPTRACK. False at the first channel that failed.
bool store_swath_channels(const char *fileName, int32_t sd, int width, int height, bool keep) {
    const int type = ATMCOR.productType;
    float *A = nullptr, *B = nullptr;
    bool ok = true;
    if (keep) setup_WINDOWKEEPTRACK(width, height, DFNT_INT16, 2);
    for (int channel : {2, 0, 1}) {
        if (!read_swath_channel(channel, fileName, sd, width, height, &A, &B)) {
            ok = false;
            break;
        }
        STORE_FINAL_IMAGE(channel + 1, width, height, RAW.plane, plane_scale(channel, type));
        if (keep) {
            int16_t **slot[3] = {&WINDOWKEEPTRACK.red, &WINDOWKEEPTRACK.green,
                                 &WINDOWKEEPTRACK.blue};
            *slot[channel] = RAW.plane;
            // WINDOWKEEPTRACK owns the array from here on. RAW has to forget both pointer and
            // capacity, or the clean-up after the loop would free a plane that is still in use.
            RAW.plane = nullptr;
            RAW.capacity = 0;
        }
    }
    // Reached after success and failure alike. A and B stay null in simple log and at 250 m, and
    // freeing null does nothing; a last plane that was not kept goes here too.
    std::free(A);
    std::free(B);
    std::free(RAW.plane);
    RAW.plane = nullptr;
    RAW.capacity = 0;
    return ok;
}

bool allocate_image(unsigned char **image, int width, int height) {
    return gryvane::allocate_export_image(image, width, height);
}

// One converted channel into byte 0, 1 or 2 of every pixel triple.
void interleave(int choose, int channel, unsigned char *image, long pixels) {
    // Channels count from 1, so channel 2 of pixel 5 lands in byte 5 * 3 + 2 - 1 = 16. When the
    // conversion gives no plane, those bytes keep the zeros they were allocated with.
    uint8_t *plane = nullptr;
    COMPUTE_FINAL_BAND(choose, channel, &plane);
    if (plane)
        for (long i = 0; i < pixels; i++) image[i * 3 + channel - 1] = plane[i];
    std::free(plane);
}

// The stored channels converted in `order` (the first computing the automatic stretch)
// into the interleaved image; without the channels the image is released.
void finish_export(bool ok, std::initializer_list<int> order, unsigned char **image, int W,
                   int H, int *width, int *height) {
    if (!ok) {
        std::free(*image);
        *image = nullptr;
        return;
    }
    // Only the first channel in the list runs with choose at 1, so the order decides which one
    // sets the stretch: red for the reprojected export with {1, 2, 3}, blue for the swath export
    // with {3, 1, 2}.
    int choose = 1;
    for (int channel : order) {
        interleave(choose, channel, *image, long(W) * H);
        choose = 0;
    }
    *width = W, *height = H;
}

}  // namespace

// Moves the result of the last reprojection out of the shared state. Pointer and byte count are
// cleared together, so TOWOMOD no longer refers to an array the caller may free.
void *gryvane::take_output_plane() {
    ReprojectionState &t = TOWOMOD;
    void *p = t.outputBuffer;
    t.outputBuffer = nullptr;
    t.outputBytes = 0;
    return p;
}

bool gryvane::allocate_export_image(unsigned char **image, int width, int height) {
    std::free(*image);
    *image = nullptr;
    // Computed in 64 bits because int would overflow: 40000 x 40000 x 3 is 4,800,000,000. Negative
    // sides count as 0, and a product of 0 allocates nothing and ends in the error path below.
    const uint64_t bytes = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * 3u;
    if (bytes > 0 && bytes <= SIZE_MAX)
        *image = static_cast<unsigned char *>(std::calloc(size_t(bytes), 1));
    if (*image) return true;
    std::printf("(image) Unable to get memory! %dx%dx3\n", width, height);
    std::fflush(stdout);
    hdf_message("No memory space!!");
    return false;
}

// ---- reprojected builds

int build_modis_rgb1Hkm_open(int32_t *sd, const char *fileName, int width, int height) {
    // The checks come before the granule is opened, and the output size is settled before the
    // index maps are built. *sd is set only on full success, and the caller then has to close it.
    if (!granule_ready() || !colour_bands_at_hand(fileName)) return 0;
    if (!compute_image_dimension_set_towomod(1, fileName, width, height, nullptr, nullptr))
        return 0;
    const int32_t id = SDSTART(fileName, DFACC_READ);
    if (id == -1) return 0;
    if (!build_index_maps(ATMCOR.productType)) return 0;
    *sd = id;
    return 1;
}

// Reads one channel, lets the reprojection leave its result in TOWOMOD, takes that result over and
// stores it. It relies on the dimensions and index maps prepared beforehand by its caller.
int build_one_rgb_plane(int channel, const char *fileName, int32_t sd, int16_t **keep,
                        bool fill) {
    const int type = ATMCOR.productType;
    if (channel < 0 || channel > 2 || !level1b_type(type)) return 0;
    void *values = nullptr;
    int16_t *plane = nullptr;
    float *A = nullptr, *B = nullptr;
    int32_t width = 0, height = 0, numberType = 0, valueSize = 0;
    bool read = false;
    // The raw bands keep 8421 (no data) where the swath does not reach, as the corrected
    // ones do: the conversion leaves those cells at the background.
    const float background = PIXELFILTER.background_value;
    if (simple_log()) PIXELFILTER.background_value = 8421;
    if (type == 2 && simple_log()) {
        int32_t w = 0, h = 0, nt = 0, vs = 0;
        read = get_sdsslicebyname250m(channel, fileName, &w, &h, &nt, &vs, &plane) && plane;
        numberType = nt, valueSize = vs;
        // Reprojection needs a code for the bytes per value; a size without one is skipped, so no
        // new output arises and the null check further down ends the build.
        if (read && gryvane::resample_size_code(vs) >= 0)
            samereprojectionnoshift(gryvane::resample_size_code(vs), plane, 0, nt);
    } else if (type == 2) {
        int32_t w = 0, h = 0, nt = 0;
        get_szacorslice16b250mcrop(channel, fileName, &plane, &w, &h, &nt);
        read = plane != nullptr;
        if (read) samereprojectioncrop(0, plane, 1, DFNT_INT16);
    } else if (simple_log()) {
        const ChannelBand &row = band_row(channel, type);
        const int32_t chosen[6] = {row.band, 0, 0, 0, 0, 0};
        read = get_sdsslicebyname(sd, row.name, chosen, &width, &height, &numberType,
                                  &valueSize, &values, 1) &&
               values;
        if (read && gryvane::resample_size_code(valueSize) >= 0)
            samereprojectionnoshift(gryvane::resample_size_code(valueSize), values, 0, numberType);
    } else {
        const ChannelBand &row = band_row(channel, type);
        get_atmcorfile(channel + 1, &A, &B);
        int32_t w = 0, h = 0, nt = 0;
        get_szacorslice16bcrop(channel, sd, row.name, row.band, &plane, &w, &h, row.scale,
                               row.offset, A, B, &nt);
        read = plane != nullptr;
        if (read) samereprojectioncrop(0, plane, 1, DFNT_INT16);
    }
    // PIXELFILTER is shared state. No return lies between the change above and this line, so the
    // old background comes back after a failed read as well.
    PIXELFILTER.background_value = background;
    std::free(values);
    std::free(plane);
    std::free(A);
    std::free(B);
    if (read && fill) fill_one_extra_pixel(0);
    // Taken even when the read failed, so that a leftover buffer is freed here and cannot pass for
    // the next channel's output.
    int16_t *out = take_output();
    if (!read || !out) {
        std::free(out);
        return 0;
    }
    STORE_FINAL_IMAGE(channel + 1, TOWOMOD.requestedWidth, TOWOMOD.requestedHeight, out,
                      plane_scale(channel, type));
    if (keep)
        *keep = out;
    else
        std::free(out);
    return 1;
}

int build_modis_rgb1Hkm(const char *fileName, unsigned char **red, unsigned char **green,
                        unsigned char **blue, int width, int height) {
    int32_t sd = -1;
    if (!build_modis_rgb1Hkm_open(&sd, fileName, width, height)) return 0;
    clear_SPEC_FILTER();
    WindowRangeTrack &k = WINDOWKEEPTRACK;
    setup_WINDOWKEEPTRACK(TOWOMOD.requestedWidth, TOWOMOD.requestedHeight, DFNT_INT16, 2);
    const bool ok = build_one_rgb_plane(2, fileName, sd, &k.blue) &&
                    build_one_rgb_plane(0, fileName, sd, &k.red) &&
                    build_one_rgb_plane(1, fileName, sd, &k.green);
    // The conversion works on what STORE_FINAL_IMAGE has put away, so it needs all three channels;
    // after a failure red, green and blue are left as they came.
    if (ok) COMPUTE_FINAL_BANDS(red, green, blue);
    SDEND(sd);
    clear_IMAREFI();
    clear_BILINPIXEL();
    return ok ? 1 : 0;
}

int build_modis_RGBSPECFORMATSTD(const char *fileName, unsigned char **image, int *width,
                                 int *height) {
    if (!level1b_type(ATMCOR.productType) || !colour_bands_at_hand(fileName)) return 0;
    TOWOMOD.squarePixel = 0;
    int32_t w = 0, h = 0;
    if (!compute_image_dimension_set_towomod(1, fileName, USERGEOMETRY.width,
                                             USERGEOMETRY.height, &w, &h))
        return 0;
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1 || !build_index_maps(ATMCOR.productType)) return 0;
    const int W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
    if (!allocate_image(image, W, H)) return 0;
    clear_SPEC_FILTER();
    bool ok = true;
    for (int channel : {2, 0, 1})
        if (ok) ok = build_one_rgb_plane(channel, fileName, sd, nullptr) != 0;
    finish_export(ok, {1, 2, 3}, image, W, H, width, height);
    SDEND(sd);
    clear_IMAREFI();
    return ok ? 1 : 0;
}

// ---- swath-grid builds

int build_modis_rgbRAW(const char *fileName, unsigned char **red, unsigned char **green,
                       unsigned char **blue, int width, int height, int keep) {
    if (!level1b_type(ATMCOR.productType) || !colour_bands_at_hand(fileName)) return 0;
    if (!compute_image_dimension_set_towomod(1, fileName, width, height, nullptr, nullptr))
        return 0;
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) return 0;
    clear_SPEC_FILTER();
    // No index maps are built here: the channels are read straight onto a width x height grid in
    // swath order.
    const bool ok = store_swath_channels(fileName, sd, width, height, keep != 0);
    if (ok) COMPUTE_FINAL_BANDS(red, green, blue);
    SDEND(sd);
    return ok ? 1 : 0;
}

int build_modis_RGBSPECFORMATRAW(const char *fileName, unsigned char **image, int *width,
                                 int *height) {
    if (!granule_ready() || !colour_bands_at_hand(fileName)) return 0;
    int32_t w = 0, h = 0;
    if (!compute_image_dimension_set_towomod(1, fileName, USERGEOMETRY.width,
                                             USERGEOMETRY.height, &w, &h))
        return 0;
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) return 0;
    const int W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
    if (!allocate_image(image, W, H)) return 0;
    clear_SPEC_FILTER();
    const bool ok = store_swath_channels(fileName, sd, W, H, false);
    finish_export(ok, {3, 1, 2}, image, W, H, width, height);
    SDEND(sd);
    return ok ? 1 : 0;
}

// Swath window of the requested box for output on the swath grid.
void set_user_geometry(int swathWidth, int swathHeight) {
    ReprojectionState &t = TOWOMOD;
    UserGeometry &u = USERGEOMETRY;
    t.squarePixel = 0;
    // Equal latitudes mean that no box was requested. The work box, kept as west, east, south,
    // north, becomes the box and the whole swath is the data window.
    if (u.latMin == u.latMax) {
        u.lonMin = t.workBox[0], u.lonMax = t.workBox[1];
        u.latMin = t.workBox[2], u.latMax = t.workBox[3];
        t.dataWidth = t.fullDataWidth = swathWidth;
        t.dataHeight = t.fullDataHeight = swathHeight;
    } else {
        int32_t gw = 0, gh = 0;
        float *lat = nullptr, *lon = nullptr;
        set_geometry_arrays(&gw, &gh, &lat, &lon);
        int r0 = 0, c0 = 0, r1 = 0, c1 = 0;
        get_MODIS_indexNS(u.latMin, u.lonMin, &r0, &c0);
        get_MODIS_indexNS(u.latMax, u.lonMax, &r1, &c1);
        // On a swath the southern corner can have the higher row and the western one the higher
        // column, so the indices are sorted before they serve as start and end.
        if (r0 > r1) std::swap(r0, r1);
        if (c0 > c1) std::swap(c0, c1);
        auto scale = [](int v, int swath, int grid) {
            // Geolocation indices become swath indices: row 100 of a 406-row grid in a 2030-row
            // swath gives 100 * 2030 / 406 = 500. The product is formed as long, and without a
            // grid size the index stays as it is.
            const long s = grid > 0 ? long(v) * swath / grid : v;
            return int(std::min<long>(s, swath));
        };
        u.zoomRow0 = scale(r0, swathHeight, gh), u.zoomRow1 = scale(r1, swathHeight, gh);
        u.zoomCol0 = scale(c0, swathWidth, gw), u.zoomCol1 = scale(c1, swathWidth, gw);
        u.zoomWidth = swathWidth, u.zoomHeight = swathHeight;
        t.dataWidth = swathWidth, t.dataHeight = swathHeight;
    }
    // The output is never enlarged beyond the swath; zero, negative or larger requests become the
    // full size.
    if (t.requestedWidth <= 0 || t.requestedWidth > swathWidth) t.requestedWidth = swathWidth;
    if (t.requestedHeight <= 0 || t.requestedHeight > swathHeight)
        t.requestedHeight = swathHeight;
}
