// Surface-reflectance composites of the gridded and swath products: window, preview,
// export image and mosaic files.
#include <fcntl.h>
#include <hdf/mfhdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/column_filler.h"
#include "app/journal.h"
#include "app/numeric.h"
#include "app/staged_update.h"
#include "hdf/hdf.h"
#include "hdf/slice_read.h"
#include "modis/composites.h"
#include "modis/export_rebuild.h"
#include "modis/hooks.h"
#include "modis/modis.h"
#include "modis/mosaic.h"
#include "modis/rgb.h"
#include "modis/sr_read.h"
#include "modis/swath_engine.h"
#include "proj/proj.h"

using gryvane::call_hook;
using gryvane::MODIS_HOOKS;

namespace {

// One gridded product: its red, green and blue data sets and its resampler.
struct GridProduct {
    // Handed on to grid_index_maps when the index maps are built. The fixed products carry 3, 8 or
    // 5; the swath carries whatever ATMCOR.productType holds when its entry is made.
    int type;
    // The position is the channel number used throughout: 0 red, 1 green, 2 blue. Code that stores
    // or converts a colour counts from 1 instead, hence the channel + 1 at those calls.
    const char *bands[3];
    bool bilinear;    // resampled bilinearly when the switch is on
    bool inputLine;   // the byte mosaic's log names the input file and it fills holes
                      // and merges overlays also without a projection
    bool sharpened;   // the 250 m swath: channels read at the output size
};

const GridProduct kCoarse = {3,
                             {"Coarse Resolution Surface Reflectance Band 1",
                              "Coarse Resolution Surface Reflectance Band 4",
                              "Coarse Resolution Surface Reflectance Band 3"},
                             false, false, false};
const GridProduct kIds = {8,
                          {"IDS Surface Reflectance Band 1", "IDS Surface Reflectance Band 4",
                           "IDS Surface Reflectance Band 3"},
                          false, false, false};
const GridProduct kMod09A1 = {5, {"sur_refl_b01", "sur_refl_b04", "sur_refl_b03"}, true, true,
                              false};

constexpr double kGridWindowPixel = 0.04496605;
// A tenth of the gridded window pixel, and the 250 m value below is half of this one. window_build
// writes the chosen value into paramsTO before it sizes the output.
constexpr double kSwathWindowPixel = 0.004496605;
constexpr double kSwath250WindowPixel = 0.0022483025;

// The swath product at resolution code 0 (500 m), 3 (1 km) or 250.
GridProduct swath_product(int code) {
    // Names 3 to 5 serve code 3, names 0 to 2 every other code. For 250 the names are not
    // consulted: sharpened makes store_source_bands go to store_250_bands, which reads by channel
    // number. productType is copied here, so set_1km500mMOD09 has to run first.
    const int k = code == 3 ? 3 : 0;
    return {ATMCOR.productType,
            {RGBSLICENAME[k], RGBSLICENAME[k + 1], RGBSLICENAME[k + 2]},
            false,
            true,
            code == 250};
}

// Decides whether index maps exist at all. Code that built them through grid_index_maps repeats
// this test before clear_IMAREFI, so building and clearing stay paired.
bool no_projection() { return paramsTO.code == 30; }

// Index maps of the output grid; none without a projection.
int grid_index_maps(int type) {
    // Callers treat 0 as failure, so having no maps to build must count as success.
    if (no_projection()) return 1;
    return paramsTO.code == 28 ? coarselinearprojection(0, type) : coarsestdprojection(0, type);
}

// sizeCode goes with the cell type: the callers pass 0 with the 16-bit values of a Band and 1 with
// byte planes. The result is left as the output plane in TOWOMOD.
void grid_resample(const GridProduct &p, int sizeCode, const void *source, int numberType) {
    if (p.bilinear) samereprojectionnoshiftcrop(sizeCode, source, 0, numberType);
    else samereprojectionnoshift(sizeCode, source, 0, numberType);
}

// One whole 16-bit band of the product, fill values through the pixel filter.
struct Band {
    // Owned by the Band and freed by the next read or the destructor. A Band must not be copied,
    // since both copies would free the same memory; the builders keep one and capture it by
    // reference.
    void *values = nullptr;
    int32_t width = 0, height = 0, numberType = 0, valueSize = 0;
    ~Band() { std::free(values); }
    bool read(int32_t sd, const char *name) {
        // The old band is dropped before the new one is read, so no more than one source band is
        // held at a time. Clearing the pointer also lets the check after the call tell a missing
        // result from a leftover of the previous channel.
        std::free(values);
        values = nullptr;
        if (!get_sdsslicebyname(sd, name, nullptr, &width, &height, &numberType, &valueSize,
                                &values, 1) ||
            !values)
            return false;
        // cells() views the memory as int16_t, so a data set with any other cell size counts as
        // unread. An empty width or height is refused too, because the resizing code divides by or
        // walks over these sizes.
        return valueSize == 2 && width > 0 && height > 0;
    }
    const int16_t *cells() const { return static_cast<const int16_t *>(values); }
};

int16_t **kept_slot(int channel) {
    WindowRangeTrack &k = WINDOWKEEPTRACK;
    int16_t **slots[3] = {&k.red, &k.green, &k.blue};
    return slots[channel];
}

// take_output_plane hands its plane over to the caller, who must free it; a null result is
// harmless to free.
void free_output_plane() { std::free(gryvane::take_output_plane()); }

// Reads channel 0-2 and resamples it into TOWOMOD's output plane; false when unread.
using ChannelResampler = std::function<bool(int channel)>;

// Window builder: output sized at the window pixel size, index maps, channels blue, red,
// green resampled, stored and handed to WINDOWKEEPTRACK, then converted.
int window_build(double pixel, int type, const char *fileName, unsigned char **red,
                 unsigned char **green, unsigned char **blue, int width, int height,
                 const ChannelResampler &resample) {
    // Set before the sizing call, which works out the requested width and height from the settings
    // in force.
    paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = pixel;
    if (!compute_image_dimension_set_towomod(1, fileName, width, height, nullptr, nullptr))
        return 0;
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1 || !grid_index_maps(type)) return 0;
    clear_SPEC_FILTER();
    const int W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
    bool ok = true;
    // Blue must stay first: its turn sets up WINDOWKEEPTRACK, into which all three planes are then
    // put. Moving another channel ahead would fill a slot before the setup call.
    for (int channel : {2, 0, 1}) {
        int16_t *out = nullptr;
        // The resampler leaves its result in TOWOMOD and the plane is taken out at once, so the
        // next channel starts without it. A channel that failed or left no plane ends the loop.
        if (resample(channel)) out = static_cast<int16_t *>(gryvane::take_output_plane());
        if (!out) {
            ok = false;
            break;
        }
        STORE_FINAL_IMAGE(channel + 1, W, H, out, 0);
        // The plane is not freed here: its pointer goes into the slot for this colour, and
        // WINDOWKEEPTRACK holds it from then on.
        if (channel == 2) setup_WINDOWKEEPTRACK(W, H, DFNT_INT16, 2);
        *kept_slot(channel) = out;
    }
    // The caller's three planes are computed only when every channel was stored. After a failure
    // they are not touched here, though channels finished earlier remain in WINDOWKEEPTRACK.
    if (ok) COMPUTE_FINAL_BANDS(red, green, blue);
    SDEND(sd);
    // Runs after failed channels as well, since the maps were built before the loop.
    if (!no_projection()) clear_IMAREFI();
    // Sizing puts the product's own pixel size there; the window keeps its own.
    paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = pixel;
    return ok ? 1 : 0;
}

int grid_window(const GridProduct &p, const char *fileName, unsigned char **red,
                unsigned char **green, unsigned char **blue, int width, int height) {
    Band band;
    // Lives outside the lambda and is captured by reference, as is the band, so the first channel
    // opens the file and the next two reuse the identifier.
    int32_t sd = -1;
    return window_build(kGridWindowPixel, p.type, fileName, red, green, blue, width, height,
                        [&](int channel) {
                            if (sd == -1) sd = SDSTART(fileName, DFACC_READ);
                            if (!band.read(sd, p.bands[channel])) return false;
                            grid_resample(p, 0, band.values, band.numberType);
                            return true;
                        });
}

// Reads channel 0-2 of the zoomed source at TOWOMOD's output size into *buffer.
using PreviewReader = std::function<bool(int channel, void **buffer)>;

// Preview builder: the zoomed source (sizeName's extent) resized to the output, blue,
// red, green; with keep the planes go to WINDOWKEEPTRACK.
int preview_build(const char *sizeName, const char *fileName, unsigned char **red,
                  unsigned char **green, unsigned char **blue, int width, int height, int keep,
                  const PreviewReader &read) {
    if (!compute_image_dimension_set_towomod(1, fileName, width, height, nullptr, nullptr))
        return 0;
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) return 0;
    clear_SPEC_FILTER();
    ReprojectionState &t = TOWOMOD;
    int32_t Ws = 0, Hs = 0;
    if (!get_sdsslicesize(sd, sizeName, &Ws, &Hs)) return 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    shift_zoom_index(&x0, &y0, &x1, &y1);
    // Equal y0 and y1 mean that no zoom box is set, and the full extent stays. With a box from
    // column 100 to 500 and row 200 to 500, the source becomes 400 by 300 cells.
    if (y0 != y1) Ws = x1 - x0, Hs = y1 - y0;
    const int W = t.requestedWidth, H = t.requestedHeight;
    if (W < 1 || H < 1 || Ws < 1 || Hs < 1) return 0;
    // Source cells per output pixel. A 7200 x 3600 source on a 720 x 720 output gives rx 10 and ry
    // 5. With square pixels both become 10, so the scales are 0.1 and the picture covers 720 x
    // 360; taking the smaller ratio would push the width beyond the output.
    double rx = double(Ws) / W, ry = double(Hs) / H;
    if (t.squarePixel) rx = ry = std::max(rx, ry);
    // The preview readers take their scales from TOWOMOD, so both must be in place before the
    // first read.
    t.xScale = 1 / rx;
    t.yScale = 1 / ry;
    // One pointer serves all three channels. Without keep the reader is given the previous
    // channel's buffer again, and what is left is freed after the loop.
    void *buffer = nullptr;
    bool ok = true;
    for (int channel : {2, 0, 1}) {
        if (!read(channel, &buffer) || !buffer) {
            ok = false;
            break;
        }
        STORE_FINAL_IMAGE(channel + 1, W, H, static_cast<int16_t *>(buffer), 0);
        if (keep) {
            if (channel == 2) setup_WINDOWKEEPTRACK(W, H, DFNT_INT16, 2);
            *kept_slot(channel) = static_cast<int16_t *>(buffer);
            // The plane now belongs to WINDOWKEEPTRACK. Forgetting it here keeps the next read
            // from writing over it and the free after the loop from releasing it.
            buffer = nullptr;
        }
    }
    // Covers both the last plane of a run without keep and whatever a failed read left behind;
    // after a complete run with keep the pointer is null.
    std::free(buffer);
    if (ok) COMPUTE_FINAL_BANDS(red, green, blue);
    SDEND(sd);
    return ok ? 1 : 0;
}

int grid_preview(const GridProduct &p, const char *fileName, unsigned char **red,
                 unsigned char **green, unsigned char **blue, int width, int height, int keep) {
    // The blue band's name gives the extent, so the scales worked out from it are applied to red
    // and green as well.
    return preview_build(p.bands[2], fileName, red, green, blue, width, height, keep,
                         [&](int channel, void **buffer) {
                             const int32_t sd = SDSTART(fileName, DFACC_READ);
                             int32_t w = 0, h = 0, nt = 0, vs = 0;
                             // The builder casts the buffer to int16_t, so a read that succeeds
                             // with another cell size still has to count as a failure.
                             return get_sdsslicesubsetbyname(sd, p.bands[channel], nullptr, &w,
                                                             &h, &nt, &vs, buffer,
                                                             TOWOMOD.xScale, TOWOMOD.yScale) &&
                                    vs == 2;
                         });
}

// The sharpened 250 m channels stored at the output size W x H: the zoomed swath without a
// projection, else resampled through the index maps.
bool store_250_bands(int32_t sd, int W, int H) {
    int32_t Ws = 0, Hs = 0;
    // The extent comes from name 6 of the table, the same entry that sizes the 250 m preview.
    if (!get_sdsslicesize(sd, RGBSLICENAME[6], &Ws, &Hs)) return false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    shift_zoom_index(&x0, &y0, &x1, &y1);
    // With a zoom box the exported part is the one the window shows.
    if (y0 != y1) Ws = x1 - x0, Hs = y1 - y0;
    if (Ws < 1 || Hs < 1) return false;
    for (int channel : {2, 0, 1}) {
        int32_t w = 0, h = 0, nt = 0, vs = 0;
        void *plane = nullptr;
        if (no_projection()) {
            // The scale is output over source: 1000 output columns for 4000 source columns give
            // 0.25. The call's own result is not used; a plane that is still null afterwards is
            // what marks the failure.
            get_sdsslicesubsetbyname250mod09(channel, sd, &w, &h, &nt, &vs, &plane,
                                             double(W) / Ws, double(H) / Hs);
        } else {
            int16_t *packed = nullptr;
            if (get_simpleszacorslice16b250crop(channel, sd, &packed, &w, &h)) {
                // Works through the index maps, so grid_index_maps must have succeeded before this
                // function is called with a projection.
                samereprojectioncrop(0, packed, 1, DFNT_INT16);
                plane = gryvane::take_output_plane();
            }
            std::free(packed);
        }
        // Channels stored before the failing one stay stored; the caller learns from the false
        // result that the set is incomplete.
        if (!plane) return false;
        STORE_FINAL_IMAGE(channel + 1, W, H, static_cast<int16_t *>(plane), 0);
        // Unlike the window builder, which keeps its planes for WINDOWKEEPTRACK, the export has no
        // further use for this one.
        std::free(plane);
    }
    return true;
}

// Stores the product's three bands (blue, red, green): at their source size, whose size
// goes to *Ws x *Hs, or, sharpened, at the output size. False at the first band that
// cannot be read.
bool store_source_bands(const GridProduct &p, int32_t sd, int32_t *Ws, int32_t *Hs) {
    if (p.sharpened) {
        *Ws = TOWOMOD.requestedWidth, *Hs = TOWOMOD.requestedHeight;
        // Reporting the output size as the stored size is what lets bytes_to_output copy these
        // channels cell for cell.
        return store_250_bands(sd, *Ws, *Hs);
    }
    Band band;
    for (int channel : {2, 0, 1}) {
        if (!band.read(sd, p.bands[channel])) return false;
        // Blue is read first and fixes the size, so *Ws and *Hs hold nothing meaningful to compare
        // with until then. Red and green must match it exactly, because a single size describes
        // all three when the computed bytes are resized later.
        if (channel != 2 && (band.width != *Ws || band.height != *Hs)) return false;
        *Ws = band.width, *Hs = band.height;
        STORE_FINAL_IMAGE(channel + 1, band.width, band.height, band.cells(), 0);
    }
    return true;
}

// A byte plane of the stored size brought to the output: already there for the sharpened
// channels, resized without a projection, else resampled through the index maps. The
// output plane stays in TOWOMOD.
void bytes_to_output(const GridProduct &p, const uint8_t *bytes, int32_t Ws, int32_t Hs) {
    ReprojectionState &t = TOWOMOD;
    // Counted in output pixels, not source cells. It is also the byte count recorded in
    // outputBytes, against which callers check before they read the plane.
    const size_t cells = size_t(t.requestedWidth) * size_t(t.requestedHeight);
    if (p.sharpened) {
        // A copy is needed because the callers free bytes right after this call, while the plane
        // in TOWOMOD has to outlive it. Asking for at least one byte keeps an empty plane from
        // looking like a failed allocation.
        void *out = std::malloc(std::max<size_t>(cells, 1));
        if (out) std::memcpy(out, bytes, cells);
        // The old plane has to go before its pointer is overwritten, or nothing would be left to
        // free it by. If the new allocation failed, TOWOMOD ends up with a null plane of 0 bytes,
        // which the callers detect.
        free_output_plane();
        t.outputBuffer = out;
        t.outputBytes = out ? cells : 0;
    } else if (no_projection()) {
        void *out = nullptr;
        // The first argument is 1 for byte cells; grid_mosaic_shorts passes 0 for its 16-bit
        // cells.
        resize_raw_slice(1, bytes, &out, Ws, Hs);
        free_output_plane();
        t.outputBuffer = out;
        t.outputBytes = out ? cells : 0;
    } else {
        grid_resample(p, 1, bytes, DFNT_UINT8);
    }
}

int grid_export(const GridProduct &p, const char *fileName, unsigned char **image, int *width,
                int *height) {
    if (!image || !width || !height) return 0;
    ReprojectionState &t = TOWOMOD;
    // Shared state: the setting stays off after the export, as nothing in this function puts it
    // back. It is cleared ahead of the sizing call so that the call already sees it.
    t.squarePixel = 0;
    int32_t w = 0, h = 0;
    if (!compute_image_dimension_set_towomod(1, fileName, USERGEOMETRY.width,
                                             USERGEOMETRY.height, &w, &h))
        return 0;
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1 || !grid_index_maps(p.type)) return 0;
    const int W = t.requestedWidth, H = t.requestedHeight;
    // The index maps already exist at this point, so giving up here has to release them along with
    // any output plane.
    if (!gryvane::allocate_export_image(image, W, H)) {
        free_output_plane();
        if (!no_projection()) clear_IMAREFI();
        return 0;
    }
    clear_SPEC_FILTER();
    int32_t Ws = 0, Hs = 0;
    // All three source bands must be stored before the first colour is computed, since
    // COMPUTE_FINAL_BAND is given only a channel number and no pixels.
    bool ok = store_source_bands(p, sd, &Ws, &Hs);
    const size_t pixels = size_t(W) * size_t(H);
    // Passed as 1 with the first colour of an image and as 0 with the other two; the byte mosaic
    // does the same with its k == 0 test.
    int choose = 1;
    for (int channel : {3, 1, 2}) {
        if (!ok) break;
        uint8_t *bytes = nullptr;
        COMPUTE_FINAL_BAND(choose, channel, &bytes);
        choose = 0;
        if (bytes) bytes_to_output(p, bytes, Ws, Hs);
        std::free(bytes);
        const uint8_t *out = static_cast<const uint8_t *>(t.outputBuffer);
        // The loop below reads one byte per output pixel, so a plane shorter than that must stop
        // the export.
        if (!out || t.outputBytes < pixels) {
            ok = false;
            break;
        }
        // Pixels are interleaved red, green, blue while channels count from 1. Blue, channel 3,
        // lands at offset 2: for pixel 5 that is byte 3 * 5 + 2 = 17.
        for (size_t i = 0; i < pixels; i++) (*image)[3 * i + size_t(channel - 1)] = out[i];
    }
    free_output_plane();
    SDEND(sd);
    if (!no_projection()) clear_IMAREFI();
    // The caller's sizes change only when the whole image was written.
    if (ok) *width = W, *height = H;
    return ok ? 1 : 0;
}

// ---- mosaic files

// Plane number k of a workspace project at "Plane=" p; beyond int range it is left out of
// range, which the workspace writers ignore.
int plane_of(int plane, int k) {
    // The sum is formed in 64 bits because int would overflow near its limit. Plane 4 with k = 2
    // gives 6, while 2147483646 with k = 2 is held at 2147483647.
    return int(std::min<long long>((long long)plane + k, 0x7fffffffLL));
}

// Cuts the update's w x h cells out of a plane of the full W x H area. update_row turns an update
// row into a full-area row; a negative answer means the row lies outside, and its cells stay zero.
// Columns are not clipped here, so cx to cx + w must lie within W.
template <typename T>
std::vector<T> crop_rect(const T *full, const MosaicUpdate &u) {
    std::vector<T> out(size_t(std::max(u.w, 0)) * size_t(std::max(u.h, 0)));
    for (int i = 0; i < u.h; i++) {
        const int r = gryvane::update_row(u, i);
        if (r >= 0)
            std::memcpy(&out[size_t(i) * u.w], full + size_t(r) * u.W + u.cx,
                        size_t(u.w) * sizeof(T));
    }
    return out;
}

// Going through uint16_t keeps the bit pattern of negative values: -2 is 0xFFFE and is stored as
// 0xFF, then 0xFE. The result does not depend on the byte order of the machine.
void put_be16(uint8_t *at, int16_t v) {
    at[0] = uint8_t(uint16_t(v) >> 8);
    at[1] = uint8_t(uint16_t(v) & 0xff);
}

// The 16-bit twin of the byte plane-file writer: cells big-endian, first granule wins.
bool write_on_file16(const std::string &path, const int16_t *plane, int clear, int background,
                     const MosaicUpdate &u) {
    // The staged name is opened, not the path itself. A file that does not exist is created empty,
    // which then passes only when clear is set.
    const int fd = open(gryvane::staged_name(path).c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0) return false;
    // Only the low 16 bits count, so a background of 65535 becomes the cell value -1.
    const int16_t bg = int16_t(uint16_t(background & 0xffff));
    const size_t rowBytes = size_t(u.W) * 2;
    std::vector<uint8_t> row(rowBytes);
    for (int c = 0; c < u.W; c++) put_be16(&row[size_t(c) * 2], bg);
    bool ok = true;
    if (clear) {
        // Every row of the area is laid down as background first. That gives the file its full
        // size, so the update below and later granules find complete rows to read. A short write
        // counts as failure.
        for (int r = 0; ok && r < u.H; r++)
            ok = pwrite(fd, row.data(), rowBytes, off_t(r) * off_t(rowBytes)) == ssize_t(rowBytes);
    } else {
        struct stat st {};
        // Without clear the file must already hold exactly W x H two-byte cells, for example
        // 12960000 bytes for 3600 x 1800. Any other size would shift the rows, so nothing is
        // written.
        ok = fstat(fd, &st) == 0 && (long long)st.st_size == (long long)u.W * u.H * 2;
        if (!ok)
            std::printf("Error:  in writing image bad dimensions: file %s size %lld must be %lld\n",
                        path.c_str(), (long long)st.st_size, (long long)u.W * u.H * 2);
    }
    uint8_t bgBytes[2];
    put_be16(bgBytes, bg);
    // Clips the update's columns to the area. With cx = -3 the first usable column is 3; with W =
    // 100, cx = 95 and w = 10 the loop stops before column 5.
    const int first = std::max(0, -u.cx), last = std::min(u.w, u.W - u.cx);
    for (int i = 0; ok && i < u.h; i++) {
        const int r = gryvane::update_row(u, i);
        if (r < 0) continue;
        const off_t at = off_t(r) * off_t(rowBytes);
        for (int c = 0; c < u.W; c++) std::memcpy(&row[size_t(c) * 2], bgBytes, 2);
        ok = gryvane::pread_fully(fd, row.data(), rowBytes, at);
        for (int j = first; ok && j < last; j++) {
            uint8_t *cell = &row[size_t(u.cx + j) * 2];
            // Both bytes must equal the background before a cell may be set, so data from an
            // earlier granule stays. An update cell that itself holds the background value leaves
            // the cell open for a later granule.
            if (cell[0] == bgBytes[0] && cell[1] == bgBytes[1])
                put_be16(cell, plane[size_t(i) * u.w + j]);
        }
        // The whole row goes back in one write, with the untouched cells as they were read.
        ok = ok && pwrite(fd, row.data(), rowBytes, at) == ssize_t(rowBytes);
    }
    // close stands first so that it also runs after a failure, and an error it reports makes the
    // whole write fail.
    ok = close(fd) == 0 && ok;
    return ok;
}

// Indexed by colour number, and used only when the mosaic goes to separate plane files.
constexpr const char *kSuffix[3] = {".R", ".G", ".B"};

}  // namespace

// One granule's composite into the outputs of a mosaic; shared by the gridded and the
// swath builders.
namespace gryvane {

// Carries one mosaic call from mosaic_call through prepare_mosaic, three calls of write and then
// finish. write and finish depend on the update u, which stays empty until prepare_mosaic has set
// it. fileName and label are borrowed pointers and must outlive the object, while base is its own
// copy.
struct SrMosaic {
    const char *fileName;
    std::string base;
    // May be raised by write while it handles the first colour, and then holds for the other two.
    int clear;
    int plane;
    int x, y;
    int hdfMode;
    const char *label;
    MosaicUpdate u;
    // 2 is the workspace, 1 the HDF file, 0 the three plane files. A plane of 1 or more wins over
    // hdfMode, so plane 5 with hdfMode set still goes to the workspace.
    int target() const { return plane >= 1 ? 2 : hdfMode ? 1 : 0; }
    // Compares sizes only and does not look at the update's offsets.
    bool full() const { return u.w == u.W && u.h == u.H; }

    // Colour k of the full-area plane (W x H cells of T, element type 21 or 22); false
    // when its file refused the update or could not be written.
    template <typename T>
    bool write(int k, const T *fullPlane, int elementType, int background) {
        // The file writers and the partial workspace update take just the covered rectangle; the
        // full workspace plane below is sent from fullPlane directly.
        const std::vector<T> update = crop_rect(fullPlane, u);
        if (target() == 2) {
            const int pk = plane_of(plane, k);
            if (full()) {
                call_hook(MODIS_HOOKS.send_plane, elementType, pk, x, y, fullPlane, u.W, u.H,
                          fileName);
            } else {
                // A partial update needs the plane of the full area to exist first; the next call
                // then places the rectangle in it by row and column.
                call_hook(MODIS_HOOKS.create_mosaic_plane, pk, elementType, x, y, u.W, u.H, clear,
                          background);
                call_hook(MODIS_HOOKS.send_mosaic_image, elementType, pk, update.data(), clear, u.w,
                          u.h, u.W, u.H, background, u.bottomUp, u.ry, u.cx);
            }
            // The hooks' results are not looked at, so a workspace colour counts as written.
            return true;
        }
        if (target() == 1) {
            // The HDF writer is compiled in for one-byte cells only. Wider cells are refused,
            // which grid_mosaic_shorts already does before it opens the granule.
            if constexpr (sizeof(T) == 1)
                return write_on_hdf_file(base.c_str(), k, label, update.data(), clear, background,
                                         u) != 0;
            return false;
        }
        const std::string path = base + kSuffix[k];
        // A missing red file means a new mosaic, so clear is switched on. This is decided at k = 0
        // only, and the member keeps the value, so green and blue are started afresh too. Without
        // it the 16-bit writer would reject the newly created, empty file for its size.
        if (k == 0 && !clear && access(path.c_str(), R_OK) != 0) clear = 1;
        if constexpr (sizeof(T) == 1)
            return write_on_fileSTD(path.c_str(), update.data(), clear, background, u, nullptr) != 0;
        else
            return write_on_file16(path, update.data(), clear, background, u);
    }

    // Log, attributes, project and earth icon once the three colours are written.
    void finish(bool bytes, bool inputLine) {
        if (target() == 2) {
            // The project spans the three planes that write filled: with plane 4 these are 4, 5
            // and 6.
            const int first = plane_of(plane, 0), last = plane_of(plane, 2);
            if (bytes)
                call_hook(MODIS_HOOKS.send_rgb_project, first, last, x, y, u.W, u.H);
            else
                call_hook(MODIS_HOOKS.send_data_project, first, last, x, y, u.W, u.H);
            return;
        }
        if (target() == 0)
            append_mosaic_log(base, mosaic_log_block(inputLine ? fileName : nullptr,
                                              (base + ".met").c_str(), u.W, u.H, u.w, u.h));
        else
            insert_hdf_file_comments(base.c_str(), label, 1);
        // The icon is put into byte mosaics only, and only when addings is on; 16-bit files end
        // with the log.
        if (!bytes || !addings) return;
        if (target() == 0) {
            // The icon routine is given a writable buffer, so the name is copied. The eight zero
            // bytes behind it terminate the string and leave spare room, while the length passed
            // is that of the name alone.
            std::vector<char> name(base.begin(), base.end());
            name.resize(base.size() + 8, '\0');
            insert_hearth_iconfile(name.data(), int(base.size()), u.W, u.H);
        } else {
            insert_hearth_hdf_iconfile(base.c_str(), label, int(base.size()), u.W, u.H);
        }
    }
};

}  // namespace gryvane

namespace {

// Preparation of every mosaic member: full area sized, file opened, index maps built;
// TOWOMOD's resamplers then fill the full area, of which the update is the covered part.
bool prepare_mosaic(gryvane::SrMosaic &m, int type, int32_t *sd) {
    ReprojectionState &t = TOWOMOD;
    t.squarePixel = 0;
    if (!compute_image_dimension_set_towomod(1, m.fileName, USERGEOMETRY.width,
                                             USERGEOMETRY.height, nullptr, nullptr))
        return false;
    *sd = SDSTART(m.fileName, DFACC_READ);
    // Sizing comes before this because the maps are made for the output grid that it sets in
    // TOWOMOD.
    if (*sd == -1 || !grid_index_maps(type)) return false;
    if (no_projection()) {
        // Without a projection the granule is the whole mosaic: the update has the full area's
        // size and default offsets, so full() holds and the rows run bottom up.
        m.u = MosaicUpdate{};
        m.u.W = m.u.w = t.requestedWidth;
        m.u.H = m.u.h = t.requestedHeight;
        m.u.bottomUp = 1;
    } else {
        m.u = gryvane::current_update();
    }
    // An empty area is refused here, so the writers can rely on a positive W and H.
    return m.u.W > 0 && m.u.H > 0;
}

gryvane::SrMosaic mosaic_call(const char *fileName, const char *baseName, int clearFile,
                              int plane, int x, int y, int hdfMode, const char *label) {
    // The values are matched to SrMosaic's fields by position, so a field added or moved there
    // must be moved here too. A null base name becomes an empty string, because std::string cannot
    // be built from a null pointer.
    return {fileName, baseName ? baseName : "", clearFile, plane, x, y, hdfMode, label, {}};
}

// The mosaic is taken by value: the changes that prepare_mosaic and write make to u and clear stay
// inside this call.
int grid_mosaic_bytes(const GridProduct &p, gryvane::SrMosaic m) {
    if (!m.fileName) return 0;
    int32_t sd = -1;
    if (!prepare_mosaic(m, p.type, &sd)) return 0;
    const int bg = TOWOMOD.background;
    clear_SPEC_FILTER();
    int32_t Ws = 0, Hs = 0;
    bool ok = store_source_bands(p, sd, &Ws, &Hs);
    // The granule can be closed already, since the colours are computed from the stored bands.
    SDEND(sd);
    const size_t cells = size_t(m.u.W) * size_t(m.u.H);
    // Red goes first here, unlike in the export, because write decides at k = 0 whether the plane
    // files have to be started.
    for (int k = 0; ok && k < 3; k++) {
        uint8_t *bytes = nullptr;
        COMPUTE_FINAL_BAND(k == 0 ? 1 : 0, k + 1, &bytes);
        if (bytes) bytes_to_output(p, bytes, Ws, Hs);
        std::free(bytes);
        uint8_t *out = static_cast<uint8_t *>(TOWOMOD.outputBuffer);
        // Both the filler and write go over W x H cells, so a missing or short plane must end the
        // loop before either runs.
        if (!out || TOWOMOD.outputBytes < cells) {
            ok = false;
            break;
        }
        if (!no_projection() || p.inputLine) {
            // Works in place on TOWOMOD's output plane, which out still points to, so the filled
            // cells are part of what is written below.
            fill_one_extra_pixel(1);
            // Overlays are merged only when the update has the size of the whole area, as the hook
            // receives a plane of W x H cells.
            if (m.full()) call_hook(MODIS_HOOKS.merge_map_overlays, k, out, m.u.W, m.u.H);
        }
        ok = m.write(k, out, DFNT_UINT8, bg);
    }
    free_output_plane();
    if (!no_projection()) clear_IMAREFI();
    // The log, project and icon describe a complete mosaic, so they are left out once any colour
    // has failed.
    if (ok) m.finish(true, p.inputLine);
    return ok ? 1 : 0;
}

int grid_mosaic_shorts(const GridProduct &p, gryvane::SrMosaic m) {
    if (!m.fileName) return 0;
    // Checked before anything is opened or sized. The test is on hdfMode itself, so it also
    // refuses a call that names a workspace plane.
    if (m.hdfMode) {
        hdf_message("16-bit planes cannot go into an HDF mosaic!!");
        return 0;
    }
    int32_t sd = -1;
    if (!prepare_mosaic(m, p.type, &sd)) return 0;
    const int bg = TOWOMOD.background;
    Band band;
    const size_t cells = size_t(m.u.W) * size_t(m.u.H);
    bool ok = true;
    // Each band goes straight from the file to the output and is written before the next is read.
    // The values are neither stored nor converted to colours, so the mosaic holds resampled data,
    // not image bytes.
    for (int k = 0; ok && k < 3; k++) {
        ok = band.read(sd, p.bands[k]);
        if (!ok) break;
        if (no_projection()) {
            void *out = nullptr;
            resize_raw_slice(0, band.values, &out, band.width, band.height);
            free_output_plane();
            TOWOMOD.outputBuffer = out;
            TOWOMOD.outputBytes = out ? cells * 2 : 0;
        } else {
            grid_resample(p, 0, band.values, band.numberType);
        }
        const int16_t *out = static_cast<const int16_t *>(TOWOMOD.outputBuffer);
        // Two bytes per cell, so the plane must be twice as long as in the byte mosaic.
        if (!out || TOWOMOD.outputBytes < cells * 2) {
            ok = false;
            break;
        }
        // Done for every 16-bit plane, whereas the byte mosaic fills only with a projection or for
        // products with inputLine set.
        fill_one_extra_pixel(0);
        ok = m.write(k, out, DFNT_INT16, bg);
    }
    SDEND(sd);
    free_output_plane();
    if (!no_projection()) clear_IMAREFI();
    // The false selects the data project and leaves out the icon; the true makes the log name the
    // input file for every product.
    if (ok) m.finish(false, true);
    return ok ? 1 : 0;
}

}  // namespace

int build_modis_rgbCOARSE(const char *fileName, unsigned char **red, unsigned char **green,
                          unsigned char **blue, int width, int height) {
    return grid_window(kCoarse, fileName, red, green, blue, width, height);
}
int build_modis_rgbIDS(const char *fileName, unsigned char **red, unsigned char **green,
                       unsigned char **blue, int width, int height) {
    return grid_window(kIds, fileName, red, green, blue, width, height);
}
int build_modis_rgbMOD09A1(const char *fileName, unsigned char **red, unsigned char **green,
                           unsigned char **blue, int width, int height) {
    return grid_window(kMod09A1, fileName, red, green, blue, width, height);
}
int build_modis_rgbRAWCOARSE(const char *fileName, unsigned char **red, unsigned char **green,
                             unsigned char **blue, int width, int height, int keep) {
    return grid_preview(kCoarse, fileName, red, green, blue, width, height, keep);
}
int build_modis_rgbRAWIDS(const char *fileName, unsigned char **red, unsigned char **green,
                          unsigned char **blue, int width, int height, int keep) {
    return grid_preview(kIds, fileName, red, green, blue, width, height, keep);
}
int build_modis_rgbRAWMOD09A1(const char *fileName, unsigned char **red, unsigned char **green,
                              unsigned char **blue, int width, int height, int keep) {
    return grid_preview(kMod09A1, fileName, red, green, blue, width, height, keep);
}
int build_modis_RGBSPECFORMATCOARSE(const char *fileName, unsigned char **image, int *width,
                                    int *height) {
    // The call is noted before any work, so failing calls are noted as well. A null name is
    // replaced because the note is built from text.
    gryvane::note_call("build_modis_RGBSPECFORMATCOARSE", fileName ? fileName : "");
    return grid_export(kCoarse, fileName, image, width, height);
}
int build_modis_RGBSPECFORMATIDS(const char *fileName, unsigned char **image, int *width,
                                 int *height) {
    gryvane::note_call("build_modis_RGBSPECFORMATIDS", fileName ? fileName : "");
    return grid_export(kIds, fileName, image, width, height);
}
int build_modis_RGBSPECFORMATMOD09A1(const char *fileName, unsigned char **image, int *width,
                                     int *height) {
    gryvane::note_call("build_modis_RGBSPECFORMATMOD09A1", fileName ? fileName : "");
    return grid_export(kMod09A1, fileName, image, width, height);
}

int build_modis_RGBSPECFORMATONFILECOARSE1B(const char *fileName, const char *baseName,
                                            int clearFile, int plane, int x, int y,
                                            int hdfMode, const char *label) {
    return grid_mosaic_bytes(kCoarse, mosaic_call(fileName, baseName, clearFile, plane, x, y,
                                                  hdfMode, label));
}
int build_modis_RGBSPECFORMATONFILECOARSE2B(const char *fileName, const char *baseName,
                                            int clearFile, int plane, int x, int y,
                                            int hdfMode, const char *label) {
    return grid_mosaic_shorts(kCoarse, mosaic_call(fileName, baseName, clearFile, plane, x, y,
                                                   hdfMode, label));
}
int build_modis_RGBSPECFORMATONFILEIDS1B(const char *fileName, const char *baseName,
                                         int clearFile, int plane, int x, int y, int hdfMode,
                                         const char *label) {
    return grid_mosaic_bytes(kIds, mosaic_call(fileName, baseName, clearFile, plane, x, y,
                                               hdfMode, label));
}
int build_modis_RGBSPECFORMATONFILEIDS2B(const char *fileName, const char *baseName,
                                         int clearFile, int plane, int x, int y, int hdfMode,
                                         const char *label) {
    return grid_mosaic_shorts(kIds, mosaic_call(fileName, baseName, clearFile, plane, x, y,
                                                hdfMode, label));
}
int build_modis_RGBSPECFORMATONFILECOARSE(const char *fileName, const char *baseName,
                                          int clearFile, int bytePlanes, int plane, int x,
                                          int y, int hdfMode, const char *label) {
    gryvane::note_call("build_modis_RGBSPECFORMATONFILECOARSE",
                       gryvane::mosaic_call_args(fileName, baseName, clearFile, bytePlanes,
                                                 plane, x, y, hdfMode, label));
    // Any non-zero bytePlanes selects finished colour bytes, and zero selects the 16-bit band
    // values.
    return bytePlanes ? build_modis_RGBSPECFORMATONFILECOARSE1B(fileName, baseName, clearFile,
                                                                plane, x, y, hdfMode, label)
                      : build_modis_RGBSPECFORMATONFILECOARSE2B(fileName, baseName, clearFile,
                                                                plane, x, y, hdfMode, label);
}
int build_modis_RGBSPECFORMATONFILEIDS(const char *fileName, const char *baseName,
                                       int clearFile, int bytePlanes, int plane, int x, int y,
                                       int hdfMode, const char *label) {
    gryvane::note_call("build_modis_RGBSPECFORMATONFILEIDS",
                       gryvane::mosaic_call_args(fileName, baseName, clearFile, bytePlanes,
                                                 plane, x, y, hdfMode, label));
    return bytePlanes ? build_modis_RGBSPECFORMATONFILEIDS1B(fileName, baseName, clearFile,
                                                             plane, x, y, hdfMode, label)
                      : build_modis_RGBSPECFORMATONFILEIDS2B(fileName, baseName, clearFile,
                                                             plane, x, y, hdfMode, label);
}
int build_modis_RGBSPECFORMATONFILEMOD09A1(const char *fileName, const char *baseName,
                                           int clearFile, int plane, int x, int y,
                                           int hdfMode, const char *label) {
    // This entry has no bytePlanes argument and writes bytes only; -1 fills that place in the
    // noted arguments.
    gryvane::note_call("build_modis_RGBSPECFORMATONFILEMOD09A1",
                       gryvane::mosaic_call_args(fileName, baseName, clearFile, -1, plane, x,
                                                 y, hdfMode, label));
    return grid_mosaic_bytes(kMod09A1, mosaic_call(fileName, baseName, clearFile, plane, x, y,
                                                   hdfMode, label));
}

namespace {

// Shared by all calls: it describes the latest fill only, so after a mosaic it tells about the
// last colour that was filled.
std::vector<uint8_t> lastFillerCells;

// fill_column_ends chooses the cells; the two callbacks only test a cell and copy one row's value
// to another within the same column. empty is a plain function pointer, so the tests passed in
// cannot capture, and the background reaches them as an argument.
template <typename T>
void fill_plane(T *p, long w, long h, T bg, bool (*empty)(T, T)) {
    gryvane::fill_column_ends(
        w, h, MISC_OPTIONS.bottom_pixel_filler,
        [&](long r, long c) { return empty(p[r * w + c], bg); },
        [&](long from, long to, long c) { p[to * w + c] = p[from * w + c]; }, &lastFillerCells);
}

}  // namespace

// This is a reference to the live list, whose contents change with the next call of
// fill_one_extra_pixel; copy it to keep it.
const std::vector<uint8_t> &gryvane::last_filler_cells() { return lastFillerCells; }

int fill_one_extra_pixel(int byteCells) {
    // Emptied ahead of the checks, so a call that fills nothing does not leave the previous
    // plane's cells on record.
    lastFillerCells.clear();
    ReprojectionState &t = TOWOMOD;
    const long w = t.requestedWidth, h = t.requestedHeight;
    // A negative filler option switches the filling off. The result is byteCells on every path and
    // therefore says nothing about whether cells were filled.
    if (MISC_OPTIONS.bottom_pixel_filler < 0 || !t.outputBuffer || w < 1 || h < 1) return byteCells;
    const size_t cells = size_t(w) * size_t(h);
    if (byteCells) {
        if (t.outputBytes < cells) return byteCells;
        // Only the low 8 bits of the background are compared, the width of a byte cell: 255 stays
        // 255, while 256 would become 0.
        fill_plane<uint8_t>(static_cast<uint8_t *>(t.outputBuffer), w, h,
                            uint8_t(t.background & 0xff),
                            [](uint8_t v, uint8_t bg) { return v == bg; });
    } else {
        if (t.outputBytes < cells * 2) return byteCells;
        // In 16-bit planes the value 8421 counts as empty next to the background, so such cells
        // can be filled too.
        fill_plane<int16_t>(static_cast<int16_t *>(t.outputBuffer), w, h,
                            int16_t(uint16_t(t.background & 0xffff)),
                            [](int16_t v, int16_t bg) { return v == bg || v == 8421; });
    }
    return byteCells;
}

// ---- the swath product

void set_1km500mMOD09(int32_t sd, int *code) {
    SatelliteFileState &a = ATMCOR;
    // Other product types are left alone, and so is *code: the caller's starting value stands.
    if (a.productType != 4 && a.productType != 6 && a.productType != 7) return;
    const int32_t entry = HDFFILE.current;
    // With no valid data set selected there is no size to judge by. The code becomes 3, while
    // productType keeps its value.
    if (entry < 0 || entry >= CONTENT_SLOTS) {
        if (code) *code = 3;
        SET_image_title();
        return;
    }
    int32_t w = 0, h = 0;
    // A size that cannot be read becomes 0 x 0, which the rule below treats as the 1 km case.
    if (!get_sdsslicesizebyindex(HDFFileName, entry, sd, HDFFILE.index[entry], &w, &h))
        w = h = 0;
    int c = 0, type = 4;
    // Both sides must pass a test. 1354 x 2030 gives code 3 and type 6, 5416 x 8120 gives 250 and
    // type 7, and 2708 x 4060 meets neither test and keeps code 0 and type 4.
    if (w < 2000 && h < 3000) c = 3, type = 6;
    if (w > 5000 && h > 5000) c = 250, type = 7;
    a.productType = type;
    if (code) *code = c;
    SET_image_title();
}

namespace {

// Opens the file and chooses the resolution; -1 when the file cannot be opened.
int swath_resolution(const char *fileName) {
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) return -1;
    int code = 0;
    // Also updates ATMCOR.productType, which swath_product and the window builders read, so the
    // swath entries call this function before anything else that depends on the type.
    set_1km500mMOD09(sd, &code);
    return code;
}

}  // namespace

int build_modis_rgbMOD09VRIK250(const char *fileName, unsigned char **red,
                                unsigned char **green, unsigned char **blue, int width,
                                int height) {
    // Declared outside the lambda so that the three channels share one pointer, which is freed
    // once after the builder returns, whether or not it succeeded.
    int16_t *packed = nullptr;
    const int result = window_build(
        kSwath250WindowPixel, ATMCOR.productType, fileName, red, green, blue, width, height,
        [&](int channel) {
            int32_t w = 0, h = 0;
            if (!get_simpleszacorslice16b250crop(channel, SDSTART(fileName, DFACC_READ), &packed,
                                                 &w, &h))
                return false;
            samereprojectioncrop(0, packed, 1, DFNT_INT16);
            return true;
        });
    std::free(packed);
    return result;
}

int build_modis_rgbMOD09VRIK(const char *fileName, unsigned char **red, unsigned char **green,
                             unsigned char **blue, int width, int height) {
    const int code = swath_resolution(fileName);
    if (code < 0) return 0;
    // The 250 m swath has a reader and a window pixel of its own, so it leaves before a product is
    // made from the band names.
    if (code == 250) return build_modis_rgbMOD09VRIK250(fileName, red, green, blue, width, height);
    const GridProduct p = swath_product(code);
    int16_t *buffer = nullptr;
    const int result = window_build(
        kSwathWindowPixel, ATMCOR.productType, fileName, red, green, blue, width, height,
        [&](int channel) {
            int32_t w = 0, h = 0;
            if (!get_simpleszacorslice16bcrop(SDSTART(fileName, DFACC_READ), p.bands[channel], 1,
                                              &buffer, &w, &h))
                return false;
            samereprojectioncrop(0, buffer, 1, DFNT_INT16);
            return true;
        });
    std::free(buffer);
    return result;
}

int build_modis_rgbRAWMOD09VRIK250(const char *fileName, unsigned char **red,
                                   unsigned char **green, unsigned char **blue, int width,
                                   int height, int keep) {
    return preview_build(RGBSLICENAME[6], fileName, red, green, blue, width, height, keep,
                         [&](int channel, void **buffer) {
                             int32_t w = 0, h = 0, nt = 0, vs = 0;
                             // Only a result of exactly 1 counts as read.
                             return get_sdsslicesubsetbyname250mod09(
                                        channel, SDSTART(fileName, DFACC_READ), &w, &h, &nt,
                                        &vs, buffer, TOWOMOD.xScale, TOWOMOD.yScale) == 1;
                         });
}

int build_modis_rgbRAWMOD09VRIK(const char *fileName, unsigned char **red,
                                unsigned char **green, unsigned char **blue, int width,
                                int height, int keep) {
    const int code = swath_resolution(fileName);
    if (code < 0) return 0;
    if (code == 250)
        return build_modis_rgbRAWMOD09VRIK250(fileName, red, green, blue, width, height, keep);
    // At 500 m and 1 km the swath preview needs no index maps and differs from a gridded one only
    // in its band names.
    return grid_preview(swath_product(code), fileName, red, green, blue, width, height, keep);
}

int build_modis_RGBSPECFORMATMOD09VRIK(const char *fileName, unsigned char **image, int *width,
                                       int *height) {
    gryvane::note_call("build_modis_RGBSPECFORMATMOD09VRIK", fileName ? fileName : "");
    const int code = swath_resolution(fileName);
    if (code < 0) return 0;
    // Code 250 needs no separate path here: the sharpened flag of the product steers grid_export.
    return grid_export(swath_product(code), fileName, image, width, height);
}

int build_modis_RGBSPECFORMATONFILEMOD09VRIK(const char *fileName, const char *baseName,
                                             int clearFile, int plane, int x, int y,
                                             int hdfMode, const char *label) {
    gryvane::note_call("build_modis_RGBSPECFORMATONFILEMOD09VRIK",
                       gryvane::mosaic_call_args(fileName, baseName, clearFile, -1, plane, x,
                                                 y, hdfMode, label));
    const int code = swath_resolution(fileName);
    if (code < 0) return 0;
    return grid_mosaic_bytes(swath_product(code), mosaic_call(fileName, baseName, clearFile,
                                                              plane, x, y, hdfMode, label));
}

// ---- the thermal-anomaly composite

namespace {

// Both thermal builders read entries 3 + k, the 1 km names, and take the source size from entry 4.
const char *const RGBTHERMALSLICENAME[6] = {
    "BAND20ALBEDO", "500m Surface Reflectance Band 6", "500m Surface Reflectance Band 7",
    "BAND20ALBEDO", "1km Surface Reflectance Band 6",  "1km Surface Reflectance Band 7"};

// Fixed stretch of one channel over its thermal-anomaly range.
struct ChannelStretch {
    float low;
    double factor;
    // Truncates towards zero and then clamps. With low 0 and high 1024 the factor is 0.25: 500
    // becomes 125, 1024 becomes 256 and is held at 255, and -8 becomes -2 and is held at 0.
    uint8_t byte(int16_t v) const {
        const double b = std::trunc(double(float(v) - low) * factor);
        return uint8_t(std::clamp(gryvane::float_to_int<int>(b), 0, 255));
    }
};

ChannelStretch thermal_stretch(int channel) {
    // The ranges lie in pairs of low and high, so channel 2 uses entries 4 and 5. The two must
    // differ, as their difference is the divisor.
    const float low = RGBSHIFT.thermal_anomalies[2 * channel];
    const float high = RGBSHIFT.thermal_anomalies[2 * channel + 1];
    return {low, 256.0 / double(float(high - low))};
}

// Opening steps of both builders: resolution rule, 1 km sizes, output size; the sizes
// of the 1 km band 6 into *Ws x *Hs.
bool thermal_open(const char *fileName, int *widthCell, int *heightCell, int width, int height,
                  int32_t *Ws, int32_t *Hs) {
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) return false;
    int code = 0;
    // The code itself is not used, because the 1 km bands are read in any case. The call is made
    // for its effect on ATMCOR.productType and the image title.
    set_1km500mMOD09(sd, &code);
    if (!get_sdsslicesize(sd, RGBTHERMALSLICENAME[4], Ws, Hs) || *Ws < 1 || *Hs < 1)
        return false;
    ReprojectionState &t = TOWOMOD;
    t.dataWidth = t.fullDataWidth = *Ws;
    t.dataHeight = t.fullDataHeight = *Hs;
    // A positive width brings its height along unchecked; otherwise the size already in TOWOMOD
    // stands. The last line refuses the result if either side is not positive.
    if (width > 0) t.requestedWidth = width, t.requestedHeight = height;
    if (widthCell) *widthCell = t.requestedWidth;
    if (heightCell) *heightCell = t.requestedHeight;
    return t.requestedWidth > 0 && t.requestedHeight > 0;
}

// Channel k's output-size bytes into its plane cell, or into byte k of each pixel.
void deliver(int k, const uint8_t *bytes, size_t pixels, unsigned char **cells[3],
             bool interleaved) {
    if (interleaved) {
        // All channels share the first cell's image, which must already be allocated for three
        // bytes per pixel. Channel 1 of pixel 2 goes to byte 3 * 2 + 1 = 7.
        for (size_t i = 0; i < pixels; i++) (*cells[0])[3 * i + size_t(k)] = bytes[i];
    } else {
        // The caller's old plane is replaced, so each cell must hold null or memory from malloc
        // when it comes in.
        std::free(*cells[k]);
        *cells[k] = static_cast<unsigned char *>(std::malloc(std::max<size_t>(pixels, 1)));
        if (*cells[k]) std::memcpy(*cells[k], bytes, pixels);
    }
}

}  // namespace

int build_modis_rgbMOD09THERMALVRIK(const char *fileName, unsigned char **red,
                                    unsigned char **green, unsigned char **blue, int *width,
                                    int *height, int askedWidth, int askedHeight) {
    gryvane::note_call("build_modis_rgbMOD09THERMALVRIK", gryvane::product_call_args(fileName, red, green, blue,
                                                             askedWidth, askedHeight));
    if (!red || !fileName) return 0;
    std::free(*red);
    *red = nullptr;
    // A null green asks for a single interleaved image in *red; otherwise three separate planes
    // are delivered.
    const bool interleaved = !green;
    int32_t Ws = 0, Hs = 0;
    // The index maps address the 1 km bands read below, whichever data set is selected.
    if (build_geometry_of_data_set(fileName, RGBTHERMALSLICENAME[4]) < 0) return 0;
    // The export-time rebuild hands over no output grid (its box has no latitudes): the
    // settings in force give it, as they give the true colour's.
    if (interleaved && askedWidth <= 0 &&
        !compute_image_dimension_set_towomod(1, fileName, USERGEOMETRY.width,
                                             USERGEOMETRY.height, nullptr, nullptr))
        return 0;
    if (!thermal_open(fileName, width, height, askedWidth, askedHeight, &Ws, &Hs)) return 0;
    // Set after the sizes are settled and before the index maps are built.
    paramsTO.pixelSizeLon = paramsTO.pixelSizeLat = kSwathWindowPixel;
    // The type is read only now because thermal_open may have changed it.
    if (!grid_index_maps(ATMCOR.productType)) return 0;
    const int W = TOWOMOD.requestedWidth, H = TOWOMOD.requestedHeight;
    const size_t pixels = size_t(W) * size_t(H);
    if (interleaved && !gryvane::allocate_export_image(red, W, H)) {
        if (!no_projection()) clear_IMAREFI();
        return 0;
    }
    unsigned char **cells[3] = {red, green, blue};
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    bool ok = true;
    for (int k = 0; ok && k < 3; k++) {
        const ChannelStretch st = thermal_stretch(k);
        uint8_t *bytes = nullptr;
        int32_t w = 0, h = 0;
        // The reader gets the stretch and returns bytes, so scaling comes before the resampling
        // here. The preview below works the other way round: it resizes the 16-bit values and
        // stretches them afterwards.
        ok = get_simpleszacorsliceautoscalecrop(sd, 1, RGBTHERMALSLICENAME[3 + k], 1, &bytes, &w,
                                                &h, st.factor, st.low) == 1;
        if (ok) samereprojectioncrop_nearpix(1, bytes, 1, DFNT_UINT8);
        std::free(bytes);
        const uint8_t *out = static_cast<const uint8_t *>(TOWOMOD.outputBuffer);
        ok = ok && out && TOWOMOD.outputBytes >= pixels;
        if (ok) deliver(k, out, pixels, cells, interleaved);
        // Dropped after every channel, so the check in the next round cannot take this channel's
        // plane for its own.
        free_output_plane();
    }
    if (!no_projection()) clear_IMAREFI();
    // A half-filled interleaved image is withdrawn. Separate planes delivered before the failure
    // stay with the caller.
    if (!ok && interleaved) {
        std::free(*red);
        *red = nullptr;
    }
    return ok ? 1 : 0;
}

int build_modis_rgbRAWMOD09THERMALVRIK(const char *fileName, unsigned char **red,
                                       unsigned char **green, unsigned char **blue,
                                       int *width, int *height, int askedWidth,
                                       int askedHeight) {
    gryvane::note_call("build_modis_rgbRAWMOD09THERMALVRIK", gryvane::product_call_args(fileName, red, green, blue,
                                                             askedWidth, askedHeight));
    if (!red || !fileName) return 0;
    const bool interleaved = !green;
    int32_t Ws = 0, Hs = 0;
    if (!thermal_open(fileName, width, height, askedWidth, askedHeight, &Ws, &Hs)) return 0;
    ReprojectionState &t = TOWOMOD;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    shift_zoom_index(&x0, &y0, &x1, &y1);
    // As in preview_build, the box replaces the full 1 km extent before the scales are worked out;
    // no index maps are used in this builder.
    if (y0 != y1) Ws = x1 - x0, Hs = y1 - y0;
    const int W = t.requestedWidth, H = t.requestedHeight;
    if (Ws < 1 || Hs < 1) return 0;
    double rx = double(Ws) / W, ry = double(Hs) / H;
    if (t.squarePixel) rx = ry = std::max(rx, ry);
    t.xScale = 1 / rx;
    t.yScale = 1 / ry;
    const size_t pixels = size_t(W) * size_t(H);
    if (interleaved && !gryvane::allocate_export_image(red, W, H)) return 0;
    unsigned char **cells[3] = {red, green, blue};
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    void *values = nullptr;
    // One output-size buffer serves the three channels in turn, as deliver copies its contents out
    // before the next round.
    std::vector<uint8_t> bytes(pixels);
    bool ok = true;
    for (int k = 0; ok && k < 3; k++) {
        int32_t w = 0, h = 0, nt = 0, vs = 0;
        // The loop below reads the values as int16_t, so any other cell size ends the preview.
        ok = get_sdsslicesubsetbyname(sd, RGBTHERMALSLICENAME[3 + k], nullptr, &w, &h, &nt, &vs,
                                      &values, t.xScale, t.yScale) &&
             values && vs == 2;
        if (!ok) break;
        const ChannelStretch st = thermal_stretch(k);
        const int16_t *v = static_cast<const int16_t *>(values);
        for (size_t i = 0; i < pixels; i++) bytes[i] = st.byte(v[i]);
        deliver(k, bytes.data(), pixels, cells, interleaved);
    }
    std::free(values);
    if (!ok && interleaved) {
        std::free(*red);
        *red = nullptr;
    }
    return ok ? 1 : 0;
}
