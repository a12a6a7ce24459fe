// CERES footprint state, placement of footprints on the output grid, the image builders
// and writers of CERES files, and CERES Julian times.
#include "modis/ceres.h"

#include <hdf/mfhdf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/forms.h"
#include "app/numeric.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "modis/hooks.h"
#include "modis/modis.h"
#include "proj/proj.h"

using gryvane::call_hook;
using gryvane::MODIS_HOOKS;

// Element 0 is the footprint step in degrees, element 1 a companion length handed to
// set_up_final_MODIS_image_param. The two change together in set_CERES_FOV.
double CRESPIXEL[2] = {0.094428705, 10000.0};

// The pair follows CERES.large_footprint, not the argument, so the flag has to be set before the
// call. clear_CERES resets the flag but leaves the pair as it was.
void set_CERES_FOV(int) {
    if (CERES.large_footprint) {
        CRESPIXEL[0] = 0.18885741, CRESPIXEL[1] = 20000.0;
    } else {
        CRESPIXEL[0] = 0.094428705, CRESPIXEL[1] = 10000.0;
    }
}

void clear_CERES() {
    CERES.valid_min = CERES.valid_max = 8421.0;
    CERES.range_min = CERES.range_max = 8421.0;
    CERES.large_footprint = 0;
}

namespace {

using gryvane::float_to_int;

// Adding 0.5 first makes halves go up: 2.5 becomes 3.0 and gives 3.
int round_int(double v) { return float_to_int<int>(v + 0.5); }

// Block painted around each footprint: half sizes, or 0 for single pixels.
struct Block {
    // A block covers 2 * hx + 1 by 2 * hy + 1 pixels, centred on the footprint.
    int hx = 0, hy = 0;
    bool used = false;
};

// Takes the image pixels that one footprint spans each way. Once either count exceeds 1, both half
// sizes are at least 1. For 3.5 by 0.5 the counts are 4 and 1, so hx is 2 and hy is 1, and 5 by 3
// pixels get painted.
Block footprint_block(double perFootprintX, double perFootprintY) {
    Block b;
    const int nx = round_int(perFootprintX), ny = round_int(perFootprintY);
    if (nx > 1 || ny > 1) {
        b.used = true;
        b.hx = std::max(1, float_to_int<int>(0.5 * nx));
        b.hy = std::max(1, float_to_int<int>(0.5 * ny));
    }
    return b;
}

// Writes footprint value i at (row, col) of an image `width` wide and `rows` high.
void paint(unsigned char *image, const unsigned char *values, int i, int valueSize, int row,
           int col, int width, int rows, const Block &b) {
    // The size_t casts here and below keep the byte offsets of large images from overflowing int.
    const unsigned char *v = values + size_t(i) * valueSize;
    // The single-pixel path does no bounds check, so callers must clamp row and col into the image
    // first.
    if (!b.used) {
        std::memcpy(image + (size_t(row) * width + col) * valueSize, v, valueSize);
        return;
    }
    // Blocks are clipped at the image edges: with hx 2 at column 0, columns 0 to 2 are painted.
    // Neighbouring blocks may overlap, and the later footprint then overwrites the earlier one.
    for (int r = std::max(0, row - b.hy); r <= std::min(rows - 1, row + b.hy); r++)
        for (int c = std::max(0, col - b.hx); c <= std::min(width - 1, col + b.hx); c++)
            std::memcpy(image + (size_t(r) * width + c) * valueSize, v, valueSize);
}

// Footprints that have both a value and a location.
int footprint_count(int count) {
    // With either coordinate array null the count is 0, so the placement loops never index a null
    // array. The product is taken in long to avoid int overflow.
    const long geo = ATMCOR.fileLat && ATMCOR.fileLon
                         ? long(ATMCOR.fileGeoWidth) * ATMCOR.fileGeoHeight
                         : 0;
    return int(std::max(0L, std::min(long(count), geo)));
}

// Pixels that no footprint reaches keep the value 0. The caller owns the buffer and releases it
// with free.
unsigned char *zeroed_image(int width, int height, int valueSize) {
    if (width < 1 || height < 1 || valueSize < 1) return nullptr;
    return static_cast<unsigned char *>(std::calloc(size_t(width) * height, valueSize));
}

// Content entry of the selected data set, or -1 ("Select a sds to show!!").
int selected_sds(bool report) {
    // The slot's kind is checked before its index is used, because only for KIND_SDS is the index
    // passed on as a data set number.
    const int e = HDFFILE.current;
    if (e >= 0 && e < CONTENT_SLOTS && HDFFILE.kind[e] == KIND_SDS) return HDFFILE.index[e];
    if (report) hdf_message("Select a sds to show!!");
    return -1;
}

// The slice editors are valid (always without a display); refreshed when not.
bool editors_valid() {
    // A refresh still ends in false, so the current build is given up and the next call tests the
    // refreshed editors.
    if (NODISPLAY) return true;
    if (get_sizeeditors()) return true;
    refresh_sizeeditors();
    return false;
}

// Steps 2 to 4 of every builder: proportional switch, requested box and size.
void set_up_request(int proportional) {
    // The requested box is ordered longitude min, max, then latitude min, max. Equal user limits
    // mean no limit was given, and that half of the box keeps its earlier values. The size is
    // taken from the user only when both sides are positive.
    ReprojectionState &t = TOWOMOD;
    const UserGeometry &u = USERGEOMETRY;
    t.squarePixel = proportional;
    if (u.latMin != u.latMax) t.requestedBox[2] = u.latMin, t.requestedBox[3] = u.latMax;
    if (u.lonMin != u.lonMax) t.requestedBox[0] = u.lonMin, t.requestedBox[1] = u.lonMax;
    if (u.width > 0 && u.height > 0) {
        t.requestedWidth = u.width, t.requestedHeight = u.height;
    } else {
        t.requestedWidth = GEOMETRY.idealWidth, t.requestedHeight = GEOMETRY.idealHeight;
    }
}

// Slice of the selected data set; null when it cannot be read.
struct Slice {
    void *data = nullptr;
    int32_t width = 0, height = 0, numberType = 0, valueSize = 0;
    // The slice owns its buffer, so an early return frees it. Pass slices by pointer: a copy would
    // free the same buffer twice.
    ~Slice() { std::free(data); }
    int count() const { return int(std::min(long(width) * height, long(INT32_MAX))); }
};

bool read_slice(int sdsIndex, Slice *s) {
    const int32_t sd = SDSTART(HDFFileName, DFACC_READ);
    if (sd == -1) return false;
    const int ok = get_sdsslicebyno(sd, sdsIndex, nullptr, &s->width, &s->height,
                                    &s->numberType, &s->valueSize, &s->data);
    // The file is closed before the result is looked at, so a failed read does not leave it open.
    SDEND(sd);
    return ok && s->data && s->valueSize > 0;
}

// Step 6: placement by the output code.
void place(void *values, unsigned char **image, int count, int valueSize) {
    // Code 30 leaves *image untouched, and both projections return 0 whether or not they made an
    // image. The only sign of success is *image being set, so callers should start it at null.
    const int code = paramsTO.code;
    if (code == 30) return;
    if (code == 28)
        CERESlinearprojection(values, image, count, valueSize);
    else
        CERESstdprojection(values, image, count, valueSize);
}

// Forgets the picture of the generic image window before a writer reads its slice.
void drop_window_image() {
    std::free(IMAGE.data);
    IMAGE.data = nullptr;
    clear_zoom(0);
    init_CONVERT();
    if (!NODISPLAY && Drawing_window[SLOT_IMAGE].shown) gryvane::close_slot(SLOT_IMAGE);
    Zelmar_helpexit();
    HDFFILE.lastShown = -1;
}

// Type code of conv_gener3 for an HDF number type; false for types painted as stored.
bool conversion_code(int32_t numberType, int *code) {
    // The codes do not follow the size of the type, and -1 is a real code, which is why success is
    // reported by the return value and not by a special code.
    switch (numberType) {
    case DFNT_FLOAT32: *code = 4; return true;
    case DFNT_FLOAT64: *code = 6; return true;
    case DFNT_INT8: *code = -1; return true;
    case DFNT_UINT8: *code = 0; return true;
    case DFNT_INT16: *code = 2; return true;
    case DFNT_UINT16: *code = 1; return true;
    case DFNT_INT32: *code = 3; return true;
    case DFNT_UINT32: *code = 5; return true;
    default: return false;
    }
}

// Common start of the three builders: 2 with the slice read, else their result (0 for
// invalid slice editors).
int begin_build(Slice *s) {
    // The range and the requested geometry are left alone until a data set is selected and the
    // editors are valid.
    const int sds = selected_sds(true);
    if (sds < 0) return 1;
    if (!editors_valid()) return 0;
    CERES.range_min = CERES.valid_min, CERES.range_max = CERES.valid_max;
    set_up_request(1);
    // A failed read yields 1, the same value a finished build returns, so a caller of the builders
    // has to look at the image pointer too.
    return read_slice(sds, s) ? 2 : 1;
}

// Raw-value image shared by the SDS and RAW builders.
int build_raw(unsigned char **image, int *valueSize, int *numberType) {
    Slice s;
    const int status = begin_build(&s);
    if (status != 2) return status;
    // Size and type are stored before placement, so they are set even if no image results.
    if (valueSize) *valueSize = s.valueSize;
    if (numberType) *numberType = s.numberType;
    place(s.data, image, footprint_count(s.count()), s.valueSize);
    return 1;
}

}  // namespace

int CERESlinearprojection(void *values, unsigned char **image, int count, int valueSize) {
    ReprojectionState &t = TOWOMOD;
    double *req = t.requestedBox;
    // An empty longitude range means no request: all four limits, latitude included, are then
    // taken from the work box.
    if (req[0] == req[1]) std::copy(t.workBox, t.workBox + 4, req);
    // The data box inside the requested box.
    double data[4] = {std::max(t.workBox[0], req[0]), std::min(t.workBox[1], req[1]),
                      std::max(t.workBox[2], req[2]), std::min(t.workBox[3], req[3])};
    const double W = req[1] - req[0], H = req[3] - req[2];
    const int rw = t.requestedWidth, rh = t.requestedHeight;
    if (rw < 1 || rh < 1 || W <= 0 || H <= 0 || valueSize < 1) return 0;

    // The larger step lets the whole box fit at one scale. For 360 by 90 degrees on 720 by 360
    // pixels the steps are 0.5 and 0.25. With 0.5 the picture fills 720 by 180 pixels and the
    // remaining rows stay zero.
    const double step = std::max(W / rw, H / rh);
    t.dataWidth = std::max(1, float_to_int<int>(W / CRESPIXEL[0]));
    t.dataHeight = std::max(1, float_to_int<int>(H / CRESPIXEL[0]));
    const Block block =
        footprint_block(double(rw) / t.dataWidth, double(rh) / t.dataHeight);

    double xStep = 0, yStep = 0;
    if (!t.squarePixel) {
        // Dividing by one less than the size puts the far edge on the last pixel: 360 degrees over
        // 361 columns gives a step of 1, and the east edge lands on column 360.
        xStep = W / std::max(rw - 1, 1), yStep = H / std::max(rh - 1, 1);
        t.imageHeight = rh, t.imageWidth = rw;
    } else {
        xStep = yStep = step;
        t.imageHeight = std::min(rh, round_int(H / step));
        t.imageWidth = std::min(rw, round_int(W / step));
    }
    // In this projection the scales hold degrees per pixel and are divided by; CERESstdprojection
    // multiplies by the same two fields.
    t.xScale = xStep, t.yScale = yStep;
    t.gridWidth = round_int((data[1] - data[0]) / xStep);
    t.gridHeight = round_int((data[3] - data[2]) / yStep);
    // Placement is in pixels from the west and south edges of the requested box, in the order
    // west, east, south, north.
    t.placement[0] = round_int((data[0] - req[0]) / xStep);
    t.placement[1] = round_int((data[1] - req[0]) / xStep);
    t.placement[2] = round_int((data[2] - req[2]) / yStep);
    t.placement[3] = round_int((data[3] - req[2]) / yStep);
    // A data box that misses the requested box has a negative extent and ends here, before
    // anything is allocated.
    if (t.gridWidth < 1 || t.gridHeight < 1 || t.imageHeight < 1) return 0;

    // The buffer has the full requested size even when the picture uses fewer rows, because the
    // writers output requestedWidth by requestedHeight values.
    unsigned char *out = zeroed_image(rw, rh, valueSize);
    if (!out) return 0;
    const unsigned char *v = static_cast<const unsigned char *>(values);
    const int rows = t.imageHeight;
    for (int i = 0; i < count; i++) {
        const double lat = ATMCOR.fileLat[i], lon = ATMCOR.fileLon[i];
        // Written as a negated test so that NaN coordinates are skipped as well.
        if (!(lat >= req[2] && lat <= req[3] && lon >= req[0] && lon <= req[1])) continue;
        // Rows run from north to south. With 180 rows and a step of 0.5, a point 10 degrees above
        // the south edge goes to 180 - 20 - 1 = 159. The north edge itself gives -1 and is clamped
        // to 0.
        const int row = std::clamp(rows - round_int((lat - req[2]) / yStep) - 1, 0, rows - 1);
        const int col = std::clamp(round_int((lon - req[0]) / xStep), 0, rw - 1);
        paint(out, v, i, valueSize, row, col, rw, rows, block);
    }
    *image = out;
    return 0;
}

int CERESstdprojection(void *values, unsigned char **image, int count, int valueSize) {
    ReprojectionState &t = TOWOMOD;
    const int code = paramsTO.code;
    const double *req = t.requestedBox;
    double box[4] = {t.workBox[0], t.workBox[1], t.workBox[2], t.workBox[3]};
    // For code 27 the request goes through inv_get_prominmax with the inverse projection before it
    // narrows the work box. For the other codes the request narrows the work box directly, and
    // only if both of its ranges are non-empty.
    if (code == 27) {
        if (req[0] != req[1]) {
            double lo0, lo1, la0, la1;
            inv_get_prominmax(req[0], req[1], req[2], req[3], &lo0, &lo1, &la0, &la1,
                              TOINVPROJECT, code);
            box[0] = std::max(box[0], lo0), box[1] = std::min(box[1], lo1);
            box[2] = std::max(box[2], la0), box[3] = std::min(box[3], la1);
        }
    } else if (req[0] != req[1] && req[2] != req[3]) {
        box[0] = std::max(box[0], req[0]), box[1] = std::min(box[1], req[1]);
        box[2] = std::max(box[2], req[2]), box[3] = std::min(box[3], req[3]);
    }
    // This call must stay ahead of the reads of extents, scales and image size below.
    set_up_final_MODIS_image_param(box[0], box[1], box[2], box[3], CRESPIXEL[1]);
    if (!TOPROJECT || valueSize < 1) return 0;

    const double *e = t.extents;  // image y min, y max, x min, x max
    // Footprint step in metres: degrees to radians times the sphere radius, about 10500 for the
    // small footprint. An extent of 2100000 then holds about 200 footprints, and 800 pixels across
    // it give 4 pixels each, so hx is 2.
    const double d = CRESPIXEL[0] * PI180 * 6370997.0;
    const double spanX = (e[3] - e[2]) / d, spanY = (e[1] - e[0]) / d;
    const Block block = footprint_block(spanX > 0 ? t.imageWidth / spanX : 0,
                                        spanY > 0 ? t.imageHeight / spanY : 0);
    // The picture may be taller than the request, so rows are limited to what the buffer holds.
    const int rw = t.requestedWidth, rows = std::min(t.imageHeight, t.requestedHeight);
    unsigned char *out = zeroed_image(rw, t.requestedHeight, valueSize);
    if (!out) return 0;
    const unsigned char *v = static_cast<const unsigned char *>(values);
    for (int i = 0; i < count && rows > 0; i++) {
        double x = 0, y = 0;
        // The projection takes longitude first, in radians. A nonzero return means the point has
        // no position and is skipped.
        if (TOPROJECT(ATMCOR.fileLon[i] * PI180, ATMCOR.fileLat[i] * PI180, &x, &y) != 0)
            continue;
        if (!(y >= e[0] && y <= e[1] && x >= e[2] && x <= e[3])) continue;
        int row = round_int((y - e[0]) * t.yScale);
        // Rows are turned north up except for code 27, which keeps them counted from the lowest y.
        // The mosaic writer's flip argument depends on this.
        if (code != 27) row = t.imageHeight - row - 1;
        row = std::clamp(row, 0, rows - 1);
        const int col = std::clamp(round_int((x - e[2]) * t.xScale), 0, rw - 1);
        paint(out, v, i, valueSize, row, col, rw, rows, block);
    }
    *image = out;
    return 0;
}

int HDF_CERES_oneplane_createstddoit(int withHistogram, unsigned char **image) {
    Slice s;
    const int status = begin_build(&s);
    if (status != 2) return status;

    WindowRangeTrack &k = WINDOWKEEPTRACK;
    // Equal display limits mean that no range is kept, and the range is then computed from this
    // slice.
    const bool kept = k.display_low != k.display_high;
    double low = 0, high = 0;
    if (kept)
        low = k.display_low, high = k.display_high;
    else
        computeMINMAX(s.data, long(s.width) * s.height, s.numberType, &low, &high);
    // The histogram needs the values in their stored type, so it runs before conv_gener3 converts
    // them. Its limits are copied from CONVERT before the code below may overwrite them.
    if (withHistogram) {
        compute_HISTOM(s.data, s.width, s.height, s.numberType, 0, 0, 0, 0);
        k.data_low = float(CONVERT.min), k.data_high = float(CONVERT.max);
    }
    int code = 0;
    if (conversion_code(s.numberType, &code)) {
        // The buffer is passed by address, so the pointer may change; the slice frees whatever it
        // holds afterwards. Converted values take one byte each, hence the value size of 1 in the
        // placement.
        conv_gener3(&s.data, code, s.width, s.height, &low, &high);
        if (!s.data) return 1;
    }
    if (!kept) CONVERT.min = low, CONVERT.max = high;
    place(s.data, image, footprint_count(s.count()), 1);
    return 1;
}

int HDF_CERES_oneplane_createstdSDSdoit(unsigned char **image, int *valueSize,
                                        int *numberType) {
    return build_raw(image, valueSize, numberType);
}

int HDF_CERES_oneplane_createstddoitRAW(int, unsigned char **image) {
    return build_raw(image, nullptr, nullptr);
}

void MODISliceProjectionCERES(int, void **values, int width, int height, int valueSize,
                              unsigned char **image, int *outWidth, int *outHeight) {
    // Works on the caller's values, with no check of selection or editors. The output size is
    // reported even when no image is made.
    CERES.range_min = CERES.valid_min, CERES.range_max = CERES.valid_max;
    set_up_request(0);
    if (values && *values)
        place(*values, image, footprint_count(int(std::min(long(width) * height,
                                                           long(INT32_MAX)))),
              valueSize);
    *outWidth = TOWOMOD.requestedWidth;
    *outHeight = TOWOMOD.requestedHeight;
}

namespace {

// Writes the image to `path` through a temporary name in the same directory; false
// (nothing left behind) when it cannot be written whole.
bool write_raw_file(const char *path, const unsigned char *image, size_t bytes) {
    // A temporary in the same directory stays on the same file system, so rename can swap it in as
    // one step and an existing file survives a failed write.
    std::string temp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd == -1) return false;
    bool ok = image && gryvane::write_fully(fd, image, bytes);
    // close comes first in the expression so that the descriptor is released even after a failed
    // write. An error it reports also counts as failure.
    ok = close(fd) == 0 && ok;
    if (ok) {
        // mkstemp makes the file private; a data file is as readable as any other output.
        const mode_t mask = umask(0);
        // The mask can only be read by setting it, so the old value is put back at once. A mask of
        // 022 gives the file mode 0644.
        umask(mask);
        ok = chmod(temp.c_str(), 0666 & ~mask) == 0 && rename(temp.c_str(), path) == 0;
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace

void HDF_filewriteRAWprojectionFILEdoitCERES(char *path, char *headerName, int plane, int,
                                             int) {
    // This runs before the selection test, so the window picture is gone even when nothing gets
    // written.
    drop_window_image();
    const int sds = selected_sds(true);
    if (sds < 0 || !path) return;
    set_up_request(0);
    Slice s;
    if (!read_slice(sds, &s)) return;
    unsigned char *image = nullptr;
    place(s.data, &image, footprint_count(s.count()), s.valueSize);
    const int w = TOWOMOD.requestedWidth, h = TOWOMOD.requestedHeight;
    // Only a negative plane writes the data file; otherwise just the header steps below are run.
    if (plane < 0) {
        if (HDFVERBOSE) std::printf("FILE:%s\n", path);
        const bool written = image && write_raw_file(path, image, size_t(w) * h * s.valueSize);
        std::free(image);
        if (!written) {
            char message[1200];
            std::snprintf(message, sizeof message, "Unable to create the file %s!!", path);
            hdf_message(message);
            return;
        }
    } else {
        std::free(image);
    }
    // memmove allows the two strings to overlap. The headerName buffer must have room for the
    // whole path and its terminator.
    if (headerName && headerName != path) std::memmove(headerName, path, std::strlen(path) + 1);
    const std::string text = call_hook(MODIS_HOOKS.projection_title, true);
    FILE *header = nullptr;
    // The header hook is called twice around the FILE line, with 0 before it and 1 after it. The
    // handle may still be null after the first call, so the print is guarded.
    call_hook(MODIS_HOOKS.write_header, 0, &header, w, h, s.numberType,
              headerName ? headerName : path, text.c_str());
    if (header) std::fprintf(header, "\tFILE:%s\n", path);
    call_hook(MODIS_HOOKS.write_header, 1, &header, w, h, s.numberType,
              headerName ? headerName : path, nullptr);
}

void HDF_filewriteRAWprojectionFILEdoitHDFCERES(char *path, char *sdsName, int,
                                                char *outputName) {
    drop_window_image();
    const int sds = selected_sds(true);
    if (sds < 0 || !path) return;
    set_up_request(0);
    Slice s;
    if (!read_slice(sds, &s)) return;
    int32_t w0 = 0, h0 = 0, nt = 0, vs = 0, rank = 0;
    char name[H4_MAX_NC_NAME + 1] = "";
    call_hook(MODIS_HOOKS.slice_info, HDFFileName, sds, &w0, &h0, &nt, &vs, &rank, name);
    if (sdsName) std::strcpy(sdsName, name);
    unsigned char *image = nullptr;
    place(s.data, &image, footprint_count(s.count()), s.valueSize);
    if (!image) return;

    // Recorded before SDstart, which may create the file. It selects the open mode and later
    // decides whether a failed file may be deleted.
    const bool existed = access(path, F_OK) == 0;
    const int32 sd = SDstart(path, existed ? DFACC_RDWR : DFACC_CREATE);
    if (sd == FAIL) {
        std::free(image);
        hdf_message("Unable to create the HDF file!!");
        return;
    }
    char outName[H4_MAX_NC_NAME + 1];
    std::snprintf(outName, sizeof outName, "%s",
                  outputName && outputName[0] ? outputName : name);
    // HDF dimensions go slowest first, so height precedes width. They match the buffer, which
    // always has the requested size.
    int32 dims[2] = {TOWOMOD.requestedHeight, TOWOMOD.requestedWidth};
    int32 start[2] = {0, 0};
    const int32 out = SDcreate(sd, outName, s.numberType, 2, dims);
    const bool ok = out != FAIL && SDwritedata(out, start, nullptr, dims, image) != FAIL;
    std::free(image);
    if (!ok) {
        // The data set has to be released before its file is closed, on this path as on the normal
        // one.
        if (out != FAIL) SDendaccess(out);
        SDend(sd);
        // A file made by this call holds nothing usable.
        if (!existed) unlink(path);
        hdf_message("Unable to create the SDS record!!");
        return;
    }
    set_attr_projection_parameters(out, 1);
    if (existed) call_hook(MODIS_HOOKS.copy_sds_attributes, sd, out, HDFFileName, sds);
    SDendaccess(out);
    call_hook(MODIS_HOOKS.copy_global_attributes, sd, HDFFileName, path);
    SDend(sd);
}

void HDF_filewriteRAWprojectionFILEMOSAICdoitCERES(char *path, int clearFile, int plane, int x,
                                                   int y, int hdf, char *outputSdsName) {
    drop_window_image();
    // No message is asked for here, because the builder called below makes the same check and
    // reports it.
    const int sds = selected_sds(false);
    int32_t w0 = 0, h0 = 0, nt = 0, vs = 0, rank = 0;
    char name[H4_MAX_NC_NAME + 1] = "";
    if (sds >= 0)
        call_hook(MODIS_HOOKS.slice_info, HDFFileName, sds, &w0, &h0, &nt, &vs, &rank, name);
    unsigned char *image = nullptr;
    HDF_CERES_oneplane_createstddoitRAW(0, &image);
    ReprojectionState &t = TOWOMOD;
    // The size is read only after the builder has run, since the builder sets it from the user's
    // request.
    const int w = t.requestedWidth, h = t.requestedHeight;
    t.dataWidth = w, t.dataHeight = h;
    t.placement[0] = t.placement[2] = 0;
    if (!image) {
        hdf_message("Unable to get memory!!");
        return;
    }
    // Images for code 27 are stored with the lowest y first, all others north up; the flag passes
    // that on to the mosaic routines.
    const int flip = paramsTO.code == 27 ? 0 : 1;
    if (plane < 0 && !hdf) {
        if (HDFVERBOSE) std::printf("FILE:%s\n", path);
        call_hook(MODIS_HOOKS.merge_mosaic_file, path, image, clearFile, w, h, nt, vs, 0, 0, w, h,
                  flip);
    } else if (plane < 0) {
        if (HDFVERBOSE) std::printf("FILE:%s SDS %s\n", path, outputSdsName);
        overlap_mosaic_hdf_file(path, image, outputSdsName, clearFile, w, h, nt, 0, 0, w, h,
                                flip);
    } else {
        call_hook(MODIS_HOOKS.create_mosaic_plane, plane, nt, x, y, w, h, clearFile,
                  PIXELFILTER.background_value);
        char description[1024];
        std::snprintf(description, sizeof description, "(%d) %s %s\n", 1, name,
                      call_hook(MODIS_HOOKS.file_name, HDFFileName));
        call_hook(MODIS_HOOKS.send_mosaic_sds, nt, plane, image, w, h, w, h, description, flip, 0,
                  0);
        // The increment makes plane 0 pass the test for a positive plane below, while file output
        // keeps its negative value and goes on to the HDF comments if hdf is set.
        plane++;
    }
    std::free(image);
    if (plane > 0)
        call_hook(MODIS_HOOKS.send_data_project, plane, plane, x, y, w, h);
    else if (hdf)
        insert_hdf_file_comments(path, outputSdsName, 0);
}

void CERES_date(double julian, int *year, int *month, int *day, float *hour) {
    // Julian days change at noon but calendar days at midnight, at fraction 0.5. Moving the first
    // half back one day leaves f between 0.5 and 1.5, so f * 24 - 12 runs from 0 up to 24.
    int n = float_to_int<int>(julian);
    double f = julian - n;
    if (f < 0.5) n -= 1, f += 1;
    // Leaves day 1 for 1 January 1948. For 2451545.0, n becomes 2451544 with f 1, then 18994; 13
    // four-year cycles of 1461 days leave day 1 of 2000 at hour 12.
    n -= 2432550;
    int y = 1948;
    static const int kCycle[4] = {366, 365, 365, 365};
    // The day number starts at 1, so the test is strictly greater: day 366 of a leap year stays in
    // that year. The cycle begins with a leap year because 1948 was one, and the bound of 352
    // years ends the loop for very large input.
    for (int k = 0; k < 352 && n > kCycle[k % 4]; k++, y++) n -= kCycle[k % 4];
    *year = y;
    date_number(day, month, y, n);
    *hour = float(f * 24 - 12);
}
