// Reprojected raw export of the selected data set: each slice (or tile of a compact
// product) projected onto the output map and written as a big-endian plane file, with
// one ".met" header, or sent to planes of a workspace project.
#include <hdf/mfhdf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/hook.h"
#include "content/content.h"
#include "export/data_output.h"
#include "export/export.h"
#include "hdf/compact.h"
#include "hdf/direct_read.h"
#include "hdf/hdf.h"
#include "hdf/slice_read.h"
#include "imageview/pixel_filter.h"
#include "modis/ceres.h"
#include "modis/hooks.h"
#include "modis/modis.h"
#include "proj/proj.h"

namespace io = gryvane::exportio;
using io::read_slice;

namespace gryvane::exportio {

// Builds the title for the ".met" header: projection name, latitude and longitude bounds and, if
// asked, the projection parameters. Each part ends in a newline, and snprintf cuts the first one
// at 511 characters.
std::string projection_title(bool withParameters) {
    double latMin = 0, latMax = 0, lonMin = 0, lonMax = 0;
    get_image_geometry(&latMin, &latMax, &lonMin, &lonMax);
    char head[512];
    std::snprintf(head, sizeof head,
                  "Projection: %s\n\tLatitudes: from %f to %f \n\tLongitudes: from %f to %f\n",
                  projection_name(paramsTO.code), latMin, latMax, lonMin, lonMax);
    std::string title = head;
    if (withParameters) {
        char parameters[4096] = "";
        get_projection_paramters(parameters, sizeof parameters);
        title += parameters;
        title += "\n";
    }
    return title;
}

// Returns a new buffer that the caller frees, or null. The input slice stays with the caller, who
// frees it in either case. The projected size is not handed back: ow and oh are dropped, and
// callers use the size from the preparation step, which must therefore have run for the same slice
// size.
void *project_filtered_slice(void **slice, int32_t numberType, int32_t width, int32_t height,
                             int32_t valueSize, bool remask) {
    if (!slice || !*slice) return nullptr;
    // The mask goes in before the filter runs, which would otherwise work on unmasked cells.
    if (remask) apply_pixel_filter_mask(*slice, numberType, width, height);
    set_PIXELFILTER_resolution(width, height);
    filter_simple_image(*slice, numberType, width, height, PIXELFILTER.background_value);
    void *out = nullptr;
    int ow = 0, oh = 0;
    if (!MODISliceProjection(0, numberType, slice, width, height, valueSize, &out, &ow, &oh, -1)) {
        // out may already be allocated when the projection fails; if it is still null, free does
        // nothing.
        std::free(out);
        return nullptr;
    }
    return out;
}

// Fills p step by step, so after a false return some fields may be set and others not. The two
// numbers only mark the messages, telling which export failed at which step: 7 and 8 come from the
// HDF export, 4 and 5 from the raw one.
bool prepare_projected_data_set(int buildNumber, int initNumber, ProjectedDataSet *p) {
    drop_shown_image();
    p->entry = HDFFILE.current;
    if (p->entry < 0 || p->entry >= CONTENT_SLOTS) return false;
    p->sdsIndex = HDFFILE.index[p->entry];
    get_sdssliceinfo(HDFFileName, p->sdsIndex, &p->width, &p->height, &p->numberType,
                     &p->valueSize, nullptr, p->name);
    char message[128];
    if (p->width < 1) {
        std::snprintf(message, sizeof message, "(%d) Unable to build an image with this SDS!!",
                      buildNumber);
        hdf_message(message);
        gryvane::note_output_failure();
        return false;
    }
    // With 1 as first argument and no data, this call only works out the output size; the values
    // are projected later, in project_filtered_slice, with 0 as first argument.
    if (!MODISliceProjection(1, p->numberType, nullptr, p->width, p->height, p->valueSize,
                             nullptr, &p->outWidth, &p->outHeight, -1)) {
        std::snprintf(message, sizeof message,
                      "(%d) Unable to initialize the projection parameters!!", initNumber);
        hdf_message(message);
        gryvane::note_output_failure();
        return false;
    }
    check_sizes_versus_geometry(p->width, p->height);
    return true;
}

// Works on the picture already held in IMAGE, so that has to be loaded first. For an SDS the name
// and sdsIndex come from the data set; any other entry is named "Vdata" and leaves sdsIndex as it
// was.
bool prepare_projected_tiles(int buildNumber, int initNumber, ProjectedTiles *t) {
    HDFFILE.lastShown = -1;
    const int entry = HDFFILE.current;
    const ImageRecord &im = IMAGE;
    int32_t w = im.width, h = 0, numberType = 0, valueSize = 0;
    char name[256] = "Vdata";
    if (entry >= 0 && entry < CONTENT_SLOTS && HDFFILE.kind[entry] == KIND_SDS) {
        t->sdsIndex = HDFFILE.index[entry];
        get_sdssliceinfo(HDFFileName, t->sdsIndex, &w, &h, &numberType, &valueSize, nullptr,
                         name);
    }
    t->name = name;
    char message[128];
    if (w < 1 || !im.data) {
        std::snprintf(message, sizeof message, "(%d) Unable to build an image with this SDS!!",
                      buildNumber);
        hdf_message(message);
        gryvane::note_output_failure();
        return false;
    }
    // Both tile sizes must be positive, otherwise the whole image counts as a single tile.
    // project_tile makes the same test, and the two have to agree or the size in t would not fit
    // the buffer.
    const bool tiled = im.tileWidth > 0 && im.tileHeight > 0;
    t->count = tiled ? get_compact_tile_count() : 1;
    t->width = tiled ? im.tileWidth : im.width;
    t->height = tiled ? im.tileHeight : im.height;
    t->numberType = im.numberType, t->valueSize = im.bytesPerValue;
    if (!MODISliceProjection(1, t->numberType, nullptr, t->width, t->height, t->valueSize,
                             nullptr, &t->outWidth, &t->outHeight, -1)) {
        std::snprintf(message, sizeof message,
                      "(%d) Unable to initialize the projection parameters!!", initNumber);
        hdf_message(message);
        gryvane::note_output_failure();
        return false;
    }
    return true;
}

// Marks the export as failed but does not stop it: callers go on with the next slice or tile.
void unprojected_slice() {
    hdf_message("Unable to get memory!!");
    gryvane::note_output_failure();
}

// Returns a projected buffer for the caller to free, or null once the failure has been reported,
// so callers just skip the tile.
void *project_tile(const ProjectedTiles &t, int k) {
    const ImageRecord &im = IMAGE;
    void *tile = nullptr;
    if (im.tileWidth > 0 && im.tileHeight > 0) {
        tile = get_compact_tile(k);
    } else if (im.data) {
        // The casts come before the multiplication: 40000 by 40000 values of 4 bytes make 6.4
        // billion bytes, more than a 32-bit int holds.
        const size_t bytes = size_t(t.width) * size_t(t.height) * size_t(t.valueSize);
        // The buffer is handed to the filter and freed below, so the image is copied and im.data
        // stays with IMAGE. malloc(0) may return null, which would look like a failure, hence at
        // least one byte.
        tile = std::malloc(bytes ? bytes : 1);
        if (tile) std::memcpy(tile, im.data, bytes);
    }
    void *projected =
        tile ? project_filtered_slice(&tile, t.numberType, t.width, t.height, t.valueSize, false)
             : nullptr;
    std::free(tile);
    if (!projected) unprojected_slice();
    return projected;
}

}  // namespace gryvane::exportio

namespace {

// The ".met" header of the planes, written once they all are.
void write_header(const std::string &base, int width, int height, int numberType,
                  const std::string &title, const char *fileFormat, const std::string &plane) {
    // filecom_header opens the file through this pointer when its first argument is 0 and ends it
    // when it is 1. If header is still null after the first call, nothing is written.
    FILE *header = nullptr;
    filecom_header(0, &header, width, height, numberType, base, title.c_str());
    if (!header) return;
    std::fprintf(header, fileFormat, plane.c_str());
    filecom_header(1, &header, width, height, numberType, base, nullptr);
}

}  // namespace

namespace gryvane::exportio {

// Below rank 3 the whole data set is one slice, so k and walk go unused and the label is left as
// it was. On success the caller owns slice->data.
bool read_slice(const std::string &path, int entry, int rank, const SliceWalk &walk, int32_t k,
                ExportSlice *slice) {
    if (rank >= 3) return read_export_slice(path, entry, rank, walk.strides, k, slice);
    if (HDFgetSDSdirectimage(HDFFileName, &slice->width, &slice->height, &slice->numberType,
                             &slice->valueSize, &slice->data, entry, nullptr, INDEX.widthDim,
                             INDEX.heightDim, 1, -1))
        return true;
    std::free(slice->data);
    // Nulling the pointer keeps a caller from freeing the buffer a second time.
    slice->data = nullptr;
    hdf_message("Wrong read!");
    gryvane::report_output_failure(path, "a slice cannot be read");
    return false;
}

}  // namespace gryvane::exportio

namespace {

// A path in a writable buffer of at least 512 bytes, for the writers that take one.
std::vector<char> path_buffer(const std::string &path, size_t least = 512) {
    std::vector<char> b(std::max(least, path.size() + 1), '\0');
    std::memcpy(b.data(), path.data(), path.size());
    return b;
}

}  // namespace

int check_sizes_versus_geometry(int, int) { return 1; }

void HDF_filewriteRAWprojectiondoit(const std::string &path) {
    const int entry = HDFFILE.current;
    if (entry < 0) return;
    if (!get_sizeeditors()) {
        refresh_sizeeditors();
        return;
    }
    refresh_sizeeditors();
    std::string base;
    if (HDFgetimagesimple3(HDFFileName, entry)) {
        HDF_filewriteRAWprojectionSPECdoit(path, base);
    } else if (is_CERESFORMAT()) {
        std::vector<char> p = path_buffer(path), header = path_buffer(path);
        HDF_filewriteRAWprojectionFILEdoitCERES(p.data(), header.data(), -1, 0, 0);
    } else {
        HDF_filewriteRAWprojectionFILEdoit(path, base, -1, 0, 0);
    }
}

// A plane of 0 or less writes files, and a positive one is the first workspace plane to fill.
// basePath is set only once the output has been accepted, so an earlier return leaves the caller's
// string alone.
void HDF_filewriteRAWprojectionFILEdoit(const std::string &path, std::string &basePath,
                                        int plane, int x, int y) {
    io::ProjectedDataSet d;
    if (!io::prepare_projected_data_set(4, 5, &d)) return;
    const io::MissingValueScope missing(d.sdsIndex, d.numberType);
    std::snprintf(text, sizeof text, "%s", d.name);
    const int entry = d.entry, outW = d.outWidth, outH = d.outHeight;
    int32_t numberType = d.numberType, valueSize = d.valueSize;
    const int rank = INDEX.rank;
    const io::SliceWalk walk = io::slice_walk(rank);
    const int32_t count = rank >= 3 ? walk.count : 1;
    const bool toFiles = plane <= 0;
    if (toFiles && !io::writable_or_report(path, rank == 1 ? 1 : 0, count, outW, outH)) return;
    if (HDFVERBOSE)
        std::printf("HDFDUMP: %s : %d %d  w:%d h:%d\n", path.c_str(), entry, entry, walk.width,
                    rank == 1 ? 1 : walk.height);
    basePath = path;
    const int firstPlane = plane;
    const std::string inputName = get_file_name(HDFFileName);
    for (int32_t k = 0; k < count; k++) {
        io::ExportSlice slice;
        // A failed read ends the export before the header is written; files of earlier slices are
        // not removed here.
        if (!read_slice(path, entry, rank, walk, k, &slice)) {
            HDFgetSDSdirectimageClear();
            return;
        }
        numberType = slice.numberType, valueSize = slice.valueSize;
        void *projected = io::project_filtered_slice(&slice.data, numberType, slice.width,
                                                     slice.height, valueSize, true);
        std::free(slice.data);
        // The slice is skipped without using up a plane number, while labels still count by k.
        // With four slices from plane 3, a failed second one leaves planes 3, 4 and 5 labelled
        // (1), (3) and (4).
        if (!projected) {
            io::unprojected_slice();
            continue;
        }
        bool written = true;
        if (toFiles) {
            const std::string file = path + slice.label;
            if (HDFVERBOSE) std::printf("FILE:%s\n", file.c_str());
            written = io::write_plane_or_report(file, projected, size_t(outW) * size_t(outH),
                                                valueSize);
        } else {
            char label[1024];
            std::snprintf(label, sizeof label, "(%d) %s %s\n", int(k) + 1,
                          HDFFILE.line[entry] ? HDFFILE.line[entry] : "", inputName.c_str());
            gryvane::call_hook(gryvane::MODIS_HOOKS.send_plane, numberType, plane, x, y,
                               projected, outW, outH, label);
            plane++;
        }
        std::free(projected);
        if (!written) {
            HDFgetSDSdirectimageClear();
            return;
        }
    }
    HDFgetSDSdirectimageClear();
    if (toFiles) {
        io::show_dump_lines(path, io::dump_size_line(int(count), rank >= 3, outW, outH));
        // Written after the loop, when each file write has succeeded; numberType is by then that
        // of the last slice read.
        write_header(basePath, outW, outH, numberType, io::projection_title(true), "\tFILE:%s\n",
                     path);
    } else {
        // plane is now one past the last plane filled: planes 3 to 5 are announced as 3 and 6.
        gryvane::call_hook(gryvane::MODIS_HOOKS.send_data_project, firstPlane, plane, x, y, outW,
                           outH);
    }
}

void HDF_filewriteRAWprojectionSPECdoit(const std::string &path, std::string &basePath) {
    io::ProjectedTiles t;
    if (!io::prepare_projected_tiles(1, 2, &t)) return;
    const io::MissingValueScope missing(t.sdsIndex, t.numberType);
    const int outW = t.outWidth, outH = t.outHeight;
    if (!io::writable_or_report(path, 0, t.count, outW, outH)) return;
    basePath = path;
    int number = SPEC_FORM.observation > 0 ? SPEC_FORM.observation : 1;
    int last = number;
    // number rises with k even when a tile is skipped, so a file keeps the number of its tile.
    // With observation 5 and an 800 by 600 output, the third tile gets the suffix "007_800X600"
    // whether or not the second one projected.
    for (int k = 0; k < t.count; k++, number++) {
        void *projected = io::project_tile(t, k);
        if (!projected) continue;
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, "%3.3d_%dX%d", number, outW, outH);
        const std::string file = path + suffix;
        if (HDFVERBOSE) std::printf("FILE:%s\n", file.c_str());
        const bool ok =
            io::write_plane_or_report(file, projected, size_t(outW) * size_t(outH), t.valueSize);
        std::free(projected);
        // A failed write ends the export with neither report nor header, unlike a tile that could
        // not be projected.
        if (!ok) return;
        // Set only after a successful write, so a skipped final tile does not count; with no tile
        // written, last keeps the starting number.
        last = number;
    }
    char report[1200];
    std::snprintf(report, sizeof report, "Dump files: %s (%3.3d) width %d height %d", path.c_str(),
                  last, t.width, t.height);
    hdf_message(report);
    write_header(basePath, outW, outH, t.numberType, io::projection_title(false),
                 "\tFILE:  %s\n", path);
}
