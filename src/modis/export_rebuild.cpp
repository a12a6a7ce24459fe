// The MODIS window's content rebuilt at the export size or into mosaic files, the
// reprojection context kept around such a rebuild, the full-image context of the window's
// unzoom, and data-set slices projected onto the output grid.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "hdf/hdf.h"
#include "modis/composites.h"
#include "modis/hooks.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "modis/slice_projector.h"
#include "proj/proj.h"

using gryvane::call_hook;
using gryvane::MODIS_HOOKS;

namespace {

// The TOWOMOD fields that a rebuild at another size overwrites.
struct ImageContext {
    int32_t imageHeight, imageWidth;
    double requestedBox[4];
    double xScale, yScale;
    int32_t fullDataWidth, fullDataHeight;
    int32_t requestedWidth, requestedHeight;
};

ImageContext take_image_context() {
    const ReprojectionState &t = TOWOMOD;
    // The values go in by member order, so a change to the fields of ImageContext must be repeated
    // here and in put_image_context. The empty braces hold the place of requestedBox, which is an
    // array and is copied next.
    ImageContext c{t.imageHeight, t.imageWidth, {}, t.xScale, t.yScale, t.fullDataWidth,
                   t.fullDataHeight, t.requestedWidth, t.requestedHeight};
    std::memcpy(c.requestedBox, t.requestedBox, sizeof c.requestedBox);
    return c;
}

// Writes back only the fields of ImageContext; extents, placement, the grid size and the output
// buffer of TOWOMOD keep what the rebuild left in them.
void put_image_context(const ImageContext &c) {
    ReprojectionState &t = TOWOMOD;
    t.imageHeight = c.imageHeight, t.imageWidth = c.imageWidth;
    std::memcpy(t.requestedBox, c.requestedBox, sizeof c.requestedBox);
    t.xScale = c.xScale, t.yScale = c.yScale;
    t.fullDataWidth = c.fullDataWidth, t.fullDataHeight = c.fullDataHeight;
    t.requestedWidth = c.requestedWidth, t.requestedHeight = c.requestedHeight;
}

// There is one such snapshot, so a second save before the restore replaces the first and
// save/restore pairs cannot be nested.
struct SavedContext {
    ImageContext image;
    int32_t swathBox[6];  // first and last row, first and last column, width, height
} g_context{};

// The output grid of the last composite rebuild, as it was sampled.
ImageContext g_built{};

struct SavedFullContext {
    // False until the first full save, which keeps a restore from writing the zeros of an unfilled
    // snapshot.
    bool saved;
    int windowType;
    ImageContext image;
    double dataExtents[4];  // data y min, max, x min, max
} g_full{};

bool surface_reflectance_swath(int product) { return product == 4 || product == 6 || product == 7; }

// The export builder of the window content; null when the content has none.
CompositeBuilder composite_builder(int product, bool raw) {
    // The product decides first; raw matters only for products without a builder of their own, in
    // the default case.
    switch (product) {
    case 3: return build_modis_RGBSPECFORMATCOARSE;
    case 5: return build_modis_RGBSPECFORMATMOD09A1;
    case 8: return build_modis_RGBSPECFORMATIDS;
    case 4:
    case 6:
    case 7: return build_modis_RGBSPECFORMATMOD09VRIK;
    default: return raw ? build_modis_RGBSPECFORMATRAW : build_modis_RGBSPECFORMATSTD;
    }
}


// A width x height slice of the number type resized to w x h into dst; false when the
// type has no resizer.
bool resize_slice(int numberType, const void *src, void *dst, int width, int height, int w,
                  int h) {
    // The buffers come untyped, so the number type alone picks the element type: 22 reads int16_t
    // values and 5 reads float. A wrong number type would step through the slice with the wrong
    // value size.
    switch (numberType) {
    case 5: resizeflt((const float *)src, (float *)dst, width, height, w, h); return true;
    case 6: resizedbl((const double *)src, (double *)dst, width, height, w, h); return true;
    case 20: resizeSC((const int8_t *)src, (int8_t *)dst, width, height, w, h); return true;
    case 21: resizeUSC((const uint8_t *)src, (uint8_t *)dst, width, height, w, h); return true;
    case 22: resizeSSH((const int16_t *)src, (int16_t *)dst, width, height, w, h); return true;
    case 23:
        resizeUSSH((const uint16_t *)src, (uint16_t *)dst, width, height, w, h);
        return true;
    case 24: resizeSIN((const int32_t *)src, (int32_t *)dst, width, height, w, h); return true;
    case 25:
        resizeUSIN((const uint32_t *)src, (uint32_t *)dst, width, height, w, h);
        return true;
    default: return false;
    }
}

void resize_refused(int numberType) {
    std::printf("RESIZE MODE UNKNOWN!! %d\n", numberType);
    std::fflush(stdout);
}

// First half of the built-in slice projection: settles the output box and size, records the data
// size that project_slice will rely on, then has the index maps built for the current projection.
int prepare_slice_projection(int numberType, int width, int height, int *outWidth,
                             int *outHeight, int squarePixel) {
    (void)numberType;
    ReprojectionState &t = TOWOMOD;
    const UserGeometry &u = USERGEOMETRY;
    t.squarePixel = 1;
    // Equal limits mean that the user set none for this axis, and the box keeps the values it
    // already has. Latitude and longitude are decided separately.
    if (u.latMin != u.latMax) t.requestedBox[2] = u.latMin, t.requestedBox[3] = u.latMax;
    if (u.lonMin != u.lonMax) t.requestedBox[0] = u.lonMin, t.requestedBox[1] = u.lonMax;
    // A user size counts only when both sides are at least 1; a width alone falls back to the
    // ideal size for both. Taking the user's size also switches the square pixel rule off.
    if (u.width >= 1 && u.height >= 1) {
        t.requestedWidth = u.width, t.requestedHeight = u.height;
        t.squarePixel = 0;
    } else {
        t.requestedWidth = GEOMETRY.idealWidth, t.requestedHeight = GEOMETRY.idealHeight;
    }
    // Comes after the rule above so that a caller's 0 or 1 wins over it; a negative value leaves
    // the rule's choice.
    if (squarePixel >= 0) t.squarePixel = squarePixel;
    // These are the sizes before the projection step has run; project_slice reports the requested
    // size again after resampling.
    if (outWidth) *outWidth = t.requestedWidth;
    if (outHeight) *outHeight = t.requestedHeight;
    int32_t w = width, h = height;
    // A slice as wide as the file's geolocation takes its height from there too. With geolocation
    // 100 x 200 and a slice of 100 x 180, the data size becomes 100 x 200 and project_slice later
    // stretches the slice to it.
    if (width == ATMCOR.fileGeoWidth) w = ATMCOR.fileGeoWidth, h = ATMCOR.fileGeoHeight;
    t.dataWidth = t.fullDataWidth = w;
    t.dataHeight = t.fullDataHeight = h;
    if (w == 0) return 0;
    switch (paramsTO.code) {
    case 28: return coarselinearprojection(0, ATMCOR.productType) ? 1 : 0;
    case 30: return 0;  // the swath grid has no index maps to build
    default: return coarsestdprojection(0, ATMCOR.productType) ? 1 : 0;
    }
}

// Second half, valid only after a successful prepare: it reads the data size from TOWOMOD and
// resamples with the state set up there. The result is the resampler's own output buffer, handed
// over to the caller.
int project_slice(int numberType, void **slice, int width, int height, int valueSize,
                  void **output, int *outWidth, int *outHeight) {
    // Cleared before any check, so each failing return leaves the caller with a null output and
    // not an old pointer.
    if (output) *output = nullptr;
    if (!slice || !*slice || !output) return 0;
    ReprojectionState &t = TOWOMOD;
    int32_t typeSize = 0;
    getimagedeep(&typeSize, numberType);
    const int code = gryvane::resample_size_code(valueSize);
    // The resizers and the resampler read values of the type's size: a slice of another
    // value size would be read past its end.
    if (code < 0 || typeSize != valueSize) {
        resize_refused(numberType);
        return 0;
    }
    const int32_t w = t.dataWidth, h = t.dataHeight;
    if (w < 1 || h < 1 || width < 1 || height < 1) return 0;
    // The prepare step worked with the data size w x h, so a slice of any other size is brought to
    // it before resampling.
    if (width != w || height != h) {
        void *resized = std::malloc(size_t(w) * size_t(h) * size_t(valueSize));
        if (!resized) return 0;
        if (!resize_slice(numberType, *slice, resized, width, height, w, h)) {
            std::free(resized);
            resize_refused(numberType);
            return 0;
        }
        // The old slice is given up only once the resize has succeeded; on failure the caller
        // still holds it unchanged. It must come from malloc, because it is released with
        // std::free here.
        std::free(*slice);
        *slice = resized;
    }
    // The resampling runs with background 0 and the window's own value is put back right after, so
    // later drawing finds it unchanged.
    const int32_t background = t.background;
    t.background = 0;
    samereprojectionnoshift(code, *slice, 0, numberType);
    t.background = background;
    if (outWidth) *outWidth = t.requestedWidth;
    if (outHeight) *outHeight = t.requestedHeight;
    *output = t.outputBuffer;
    // Ownership has passed to the caller, so TOWOMOD must forget the buffer; otherwise a later
    // rebuild could reuse or free it while the caller still holds it.
    t.outputBuffer = nullptr;
    t.outputBytes = 0;
    return *output ? 1 : 0;
}

}  // namespace

void MODIS_save_context() {
    g_context.image = take_image_context();
    const UserGeometry &u = USERGEOMETRY;
    // MODIS_restore_context reads these back by index, so both lists must keep the same order.
    const int32_t box[6] = {u.zoomRow0, u.zoomRow1, u.zoomCol0, u.zoomCol1, u.zoomWidth,
                            u.zoomHeight};
    std::memcpy(g_context.swathBox, box, sizeof box);
}

// Puts back the latest save and does not use it up, so it can be called again. A save must have
// come first, as the snapshot starts out as zeros.
void MODIS_restore_context() {
    put_image_context(g_context.image);
    UserGeometry &u = USERGEOMETRY;
    const int32_t *b = g_context.swathBox;
    u.zoomRow0 = b[0], u.zoomRow1 = b[1], u.zoomCol0 = b[2], u.zoomCol1 = b[3];
    u.zoomWidth = b[4], u.zoomHeight = b[5];
}

// Without a full image the call does nothing, and an earlier snapshot stays valid.
void MODIS_save_full_context() {
    if (!CHECK_FULL()) return;
    g_full.saved = true;
    g_full.windowType = MAINWINDOWTYPE;
    g_full.image = take_image_context();
    // The second half of extents is not part of ImageContext, so it is kept separately.
    std::memcpy(g_full.dataExtents, TOWOMOD.extents + 4, sizeof g_full.dataExtents);
}

void MODIS_restore_full_context() {
    if (!CHECK_FULL() || !g_full.saved) return;
    // A snapshot taken for another window content makes the stored full image stale, so it is
    // cleared; the grid context is still put back.
    if (g_full.windowType != MAINWINDOWTYPE) CLEAR_FULLIMAGE();
    put_image_context(g_full.image);
    std::memcpy(TOWOMOD.extents + 4, g_full.dataExtents, sizeof g_full.dataExtents);
}

// A user-defined window counts as RGB whatever the product; without one, products 98 and 99 have
// no composite.
int is_rgb_image() {
    if (MAINUSERWINDOW[0] != 0) return 1;
    return ATMCOR.productType == 98 || ATMCOR.productType == 99 ? 0 : 1;
}

void insert_all_addings(unsigned char **red, unsigned char **green, unsigned char **blue,
                        int width, int height) {
    if (!red || !*red) return;
    // A non-null green selects separate planes, and then all three must exist or nothing is drawn.
    // The first argument of the calls below tells the two layouts apart: 0 for planes, 1 for
    // interleaved.
    if (green) {
        if (!*green || !blue || !*blue) return;
        insert_cities_annot(0, *red, *green, *blue, width, height);
        call_hook(MODIS_HOOKS.draw_map_overlays, 0, *red, *green, *blue, width, height);
        call_hook(MODIS_HOOKS.draw_grid_labels, 0, *red, *green, *blue, width, height);
        call_hook(MODIS_HOOKS.draw_annotations, 0, *red, *green, *blue, width, height);
        return;
    }
    insert_cities_annot(1, *red, nullptr, nullptr, width, height);
    call_hook(MODIS_HOOKS.draw_map_overlays, 1, *red, nullptr, nullptr, width, height);
    call_hook(MODIS_HOOKS.draw_grid_labels, 1, *red, nullptr, nullptr, width, height);
    // Stamped before the annotations, so these can lie on top of the icon.
    if (addings) gryvane::stamp_earth_icon(*red, width, height);
    call_hook(MODIS_HOOKS.draw_annotations, 1, *red, nullptr, nullptr, width, height);
}

int build_modis_RGBSPECFORMAT(int type, const char *fileName, unsigned char **image,
                              int *width, int *height) {
    if (!image || !width || !height) return 0;
    if (!build_1km_latlon_resolution(fileName, 1, -1)) return 0;
    // Saved after the geolocation step, so whatever that step sets stays in force; only what the
    // builders change afterwards is undone.
    MODIS_save_context();
    const int product = ATMCOR.productType;
    const bool raw = paramsTO.code == 30;
    int result = 0;
    // Any window number from 1 up gives a type of at least 100 and goes to the user hook; 0 is the
    // plain composite. Other values look for a derived product, and without a builder for it the
    // result stays 0.
    if (type > 90) {
        result = call_hook(MODIS_HOOKS.build_user_rgb, fileName, image, nullptr, nullptr, width,
                           height, 0, 0);
    } else if (type == 0) {
        result = composite_builder(product, raw)(fileName, image, width, height);
    } else if (ProductBuilder b = gryvane::derived_product_builder(type, product, raw)) {
        result = b(fileName, image, nullptr, nullptr, width, height, 0, 0);
    }
    // Drawn before the context is restored, since the overlays must match the grid on which the
    // image was just sampled.
    if (result) insert_all_addings(image, nullptr, nullptr, *width, *height);
    // Must stand between the build and the restore, as afterwards TOWOMOD holds the caller's grid
    // again. It is replaced on a failed build as well.
    g_built = take_image_context();
    MODIS_restore_context();
    return result;
}

// Useful only after a build_modis_RGBSPECFORMAT call, which fills g_built. Changes that write
// makes to the fields of ImageContext are dropped on return.
void gryvane::with_built_grid(const std::function<void()> &write) {
    const ImageContext current = take_image_context();
    put_image_context(g_built);
    write();
    put_image_context(current);
}

void gryvane::with_mosaic_grid(int width, int height, const std::function<void()> &write) {
    ReprojectionState &t = TOWOMOD;
    const double *req = t.requestedBox, *e = t.extents;
    const int code = paramsTO.code;
    const bool linear = code == 28;
    // Codes 27 and 30 and extents without a positive range have no map grid to set; for those
    // write runs on the state as it stands.
    const bool map = code != 27 && code != 30 && e[2] < e[3] && e[0] < e[1];
    if ((!linear && !map) || width < 2 || height < 2 ||
        (linear && (req[0] >= req[1] || req[2] >= req[3]))) {
        write();
        return;
    }
    // A copy of the whole state, but only the fields listed after write are taken from it. A field
    // newly set in either branch must be added to that list.
    const ReprojectionState saved = t;
    if (linear) {
        std::copy(req, req + 4, t.workBox);
        // The box limits lie on the first and last cells, hence width - 1: a box from 10 to 20
        // over 11 columns gives a step of 1. This is why sizes below 2 are turned away above.
        t.xScale = (req[1] - req[0]) / (width - 1);
        t.yScale = (req[3] - req[2]) / (height - 1);
        t.requestedWidth = t.imageWidth = t.gridWidth = width;
        t.requestedHeight = t.imageHeight = t.gridHeight = height;
        t.placement[0] = t.placement[2] = 0;
        // LINEAR stores the last cell index here, 10 for 11 columns, while the map branch below
        // stores the cell count, 11.
        t.placement[1] = width - 1, t.placement[3] = height - 1;
    } else {
        // Each granule's cells start on the requested extent's grid (the data's extent is
        // put on its cells): the mosaic is that grid, the data's extent the whole of it.
        t.requestedWidth = width, t.requestedHeight = height;
        // Needs the mosaic's requested size in place, so it stays after the line that sets it.
        set_map_output_scales();
        std::copy(e, e + 4, t.extents + 4);
        t.gridWidth = width, t.gridHeight = height;
        t.placement[0] = t.placement[2] = 0;
        t.placement[1] = width, t.placement[3] = height;
    }
    write();
    // Only the fields above changed; buffers and maps stay as the writer left them.
    std::copy(saved.extents, saved.extents + 8, t.extents);
    std::copy(saved.workBox, saved.workBox + 4, t.workBox);
    t.xScale = saved.xScale, t.yScale = saved.yScale;
    t.requestedWidth = saved.requestedWidth, t.imageWidth = saved.imageWidth;
    t.gridWidth = saved.gridWidth;
    t.requestedHeight = saved.requestedHeight, t.imageHeight = saved.imageHeight;
    t.gridHeight = saved.gridHeight;
    std::copy(saved.placement, saved.placement + 4, t.placement);
}

// Chooses the writer in order of precedence: the user window, then products with a writer of their
// own, then the swath grid, then the projected Level 1B writer. Only the user, coarse and IDS
// writers receive bytePlanes. Unlike the in-memory build it does not update g_built.
int build_modis_RGBSPECFORMATONFILE(const char *fileName, const char *baseName, int clearFile,
                                    int bytePlanes, int plane, int x, int y, int hdfMode,
                                    const char *label) {
    if (!build_1km_latlon_resolution(fileName, 1, -1)) {
        view_message(fileName);
        return 0;
    }
    MODIS_save_context();
    const int product = ATMCOR.productType;
    int result;
    if (MAINUSERWINDOW[0] != 0)
        result = call_hook(MODIS_HOOKS.write_user_rgb, fileName, baseName, clearFile, bytePlanes,
                           plane, x, y, hdfMode, label);
    else if (product == 3)
        result = build_modis_RGBSPECFORMATONFILECOARSE(fileName, baseName, clearFile, bytePlanes,
                                                       plane, x, y, hdfMode, label);
    else if (product == 8)
        result = build_modis_RGBSPECFORMATONFILEIDS(fileName, baseName, clearFile, bytePlanes,
                                                    plane, x, y, hdfMode, label);
    else if (product == 5)
        result = build_modis_RGBSPECFORMATONFILEMOD09A1(fileName, baseName, clearFile, plane, x,
                                                        y, hdfMode, label);
    else if (surface_reflectance_swath(product))
        result = build_modis_RGBSPECFORMATONFILEMOD09VRIK(fileName, baseName, clearFile, plane,
                                                          x, y, hdfMode, label);
    else if (paramsTO.code == 30)
        result = build_modis_RGB_RAW_Level1B_FILE(fileName, baseName, clearFile, plane, x, y,
                                                  hdfMode, label);
    else
        result = build_modis_RGB_Level1B_FILE(fileName, baseName, clearFile, plane, x, y,
                                              hdfMode, label);
    // All writers meet here, so the caller's grid comes back whether the chosen one succeeded or
    // failed.
    MODIS_restore_context();
    return result;
}

// Null selects the built-in steps. A projector set here takes over both the prepare and the
// resample call, so it should not be changed between the two.
gryvane::SliceProjector gryvane::SLICE_PROJECTOR = nullptr;

int MODISliceProjection(int prepare, int numberType, void **slice, int width, int height,
                        int valueSize, void **output, int *outWidth, int *outHeight,
                        int squarePixel) {
    if (gryvane::SLICE_PROJECTOR)
        return gryvane::SLICE_PROJECTOR(prepare, numberType, slice, width, height, valueSize,
                                        output, outWidth, outHeight, squarePixel);
    if (prepare)
        return prepare_slice_projection(numberType, width, height, outWidth, outHeight,
                                        squarePixel);
    return project_slice(numberType, slice, width, height, valueSize, output, outWidth,
                         outHeight);
}

// Value size in bytes to the resampler's size code; -1 for any other size.
int gryvane::resample_size_code(int valueSize) {
    // The codes do not follow the size order: 2-byte values have code 0 and single bytes code 1.
    // Project_slice refuses the slice on -1.
    switch (valueSize) {
    case 1: return 1;
    case 2: return 0;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
    }
}

// Returns null for a combination that has no builder, which the caller must test before calling
// it. Raw chooses between the swath and the projected version of the same product and never
// decides whether one exists.
ProductBuilder gryvane::derived_product_builder(int content, int product, bool raw) {
    switch (content) {
    case 2:
        if (product == 0) return raw ? thermal_anomalieslevel1bRAW : thermal_anomalieslevel1b;
        // The same products as in surface_reflectance_swath; a change to one list has to be made
        // in the other.
        if (product == 4 || product == 6 || product == 7)
            return raw ? build_modis_rgbRAWMOD09THERMALVRIK : build_modis_rgbMOD09THERMALVRIK;
        return nullptr;
    case 3:
        if (product == 0) return raw ? thermal_level1bRAW : thermal_level1b;
        return nullptr;
    case 4:
        if (product == 0 || product == 1) return raw ? icewater_level1bRAW : icewater_level1b;
        return nullptr;
    case 5:
        if (product == 0 || product == 1) return raw ? ndvi_level1bRAW : ndvi_level1b;
        return nullptr;
    default: return nullptr;
    }
}
