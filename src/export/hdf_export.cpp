// HDF data-set export of the selected data set: data sets added to a new or existing HDF
// file, with the input's attributes.
#include <hdf/mfhdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "content/content.h"
#include "export/data_output.h"
#include "export/export.h"
#include "hdf/direct_read.h"
#include "hdf/hdf.h"
#include "modis/modis.h"

namespace io = gryvane::exportio;

namespace {

// Ends the export of data sets of rank 3 and above. The flag of EXPORT_GEOLOCATION decides whether
// the input's global attributes are copied with changes or as they are.
void copy_globals(int32_t sd, const std::string &path) {
    if (EXPORT_GEOLOCATION.flag)
        CopyGlobalAttrChange(sd, HDFFileName, path.c_str());
    else
        CopyGlobalAttr(sd, HDFFileName, path.c_str());
}

// Calibrated, the reading turns fill into the background and values into physical ones:
// the copied fill value and valid range of an output data set say what became of them.
void name_written_missing(int32 sds, int32_t sourceType, int layer, bool masked = true) {
    // Two mappings from a stored value to the written one are passed, the second without masking.
    // That one is an empty function when calibration is off. Both capture this function's
    // parameters by reference and must not outlive the call.
    io::name_written_missing(
        sds,
        [&](double v) { return export_written_value(HDFFileName, v, sourceType, layer, masked); },
        !export_calibration_on() ? std::function<double(double)>() : [&](double v) {
            return export_written_value(HDFFileName, v, sourceType, layer, false);
        });
}

// The input data set's attributes onto an output data set, less the scaling of values
// written calibrated.
void copy_local(int32_t sd, int32 sds, int32_t sdsIndex) {
    CopyLocalAttr(sd, sds, HDFFileName, sdsIndex, export_values_calibrated());
}

// Returns an empty string for a negative dimension or a failed query, and attach_grid_field then
// leaves the output dimension's name alone.
std::string dimension_name(int32 sds, int32_t dim) {
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 size = 0, type = 0, attributes = 0;
    const int32 id = dim >= 0 ? SDgetdimid(sds, dim) : FAIL;
    if (id == FAIL || SDdiminfo(id, name, &size, &type, &attributes) == FAIL) return "";
    return name;
}

// The global attributes of a two-dimensional export, and the output data set made a field
// of its grid when the source is a grid field: the grid's metadata then describe the
// exported cells.
void copy_globals_of_plane(int32_t sd, int32 sds, const std::string &path,
                           const std::string &field, const std::string &written,
                           int32_t sdsIndex, int w, int h, const io::SubArea &sub, int nw,
                           int nh) {
    GridCut cut;
    cut.field = field;
    cut.outputName = written;
    int32 count = 0, globals = 0;
    // Collects the names of the data sets now in the output, the one just created among them, so
    // the data set has to exist before this function is called.
    if (SDfileinfo(sd, &count, &globals) != FAIL)
        for (int32 i = 0; i < count; i++) {
            const int32 s = SDselect(sd, i);
            char name[H4_MAX_NC_NAME + 1] = "";
            int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
            if (s != FAIL && SDgetinfo(s, name, &rank, dims, &type, &attributes) != FAIL)
                cut.present.push_back(name);
            if (s != FAIL) SDendaccess(s);
        }
    cut.sourceWidth = w, cut.sourceHeight = h;
    cut.columns = nw, cut.lines = nh;
    if (sub.active()) {
        // The sub-area counts columns and lines from 1, the cut from 0: first column 1 becomes 0.
        cut.firstColumn = sub.firstColumn - 1, cut.firstLine = sub.firstLine - 1;
        if (!sub.window()) cut.columnStep = sub.columnStep, cut.lineStep = sub.lineStep;
    }
    CopyGlobalAttrGrid(sd, HDFFileName, path.c_str(), EXPORT_GEOLOCATION.flag != 0, &cut);
    // The attribute copy fills in gridName through the pointer. Still empty, it means there is no
    // grid to attach the field to.
    if (cut.gridName.empty()) return;
    std::string rows, columns;
    const int32_t in = SDSTART(HDFFileName, DFACC_READ);
    const int32 source = in == -1 ? FAIL : SDselect(in, sdsIndex);
    if (source != FAIL) {
        // Rows go first because the output is written as height by width, whichever way round the
        // input stores the two.
        rows = dimension_name(source, INDEX.heightDim);
        columns = dimension_name(source, INDEX.widthDim);
        SDendaccess(source);
    }
    // Needs sds still open, as its reference is looked up from it. The result is not checked: a
    // field that cannot be attached does not fail the export.
    attach_grid_field(path, sds, cut.gridName, rows, columns);
}

void set_info(int32 sds, const std::string &info) {
    SDsetattr(sds, "GryvaneInfoA", DFNT_CHAR8, int32(info.size()), info.data());
}

// Reads the table's name through the H and V interfaces. Vstart has to come before VSattach, and
// what was opened is released in reverse order. A failure on the way gives an empty string, for
// which the caller has a default.
std::string vdata_name(int32_t ref) {
    std::string name;
    const int32 f = Hopen(HDFFileName, DFACC_READ, 0);
    if (f == FAIL) return name;
    if (Vstart(f) != FAIL) {
        const int32 vs = VSattach(f, ref, "r");
        if (vs != FAIL) {
            char buf[VSNAMELENMAX + 1] = "";
            if (VSgetname(vs, buf) != FAIL) name.assign(buf, strnlen(buf, VSNAMELENMAX));
            VSdetach(vs);
        }
        Vend(f);
    }
    Hclose(f);
    return name;
}

}  // namespace

void HDF_readfiledumpRAWvaluesHDF(const std::string &path) {
    int x1, x2, xs, y1, y2, ys, split;
    if (!io::panel_sub_area(-1, true, &x1, &x2, &xs, &y1, &y2, &ys, &split)) return;
    // Stays alive until the function returns, so it spans the export call below.
    io::BinnedAsPlain plain;
    // The panel has no latitude/longitude box of a command file: the extent metadata are
    // copied as they are, whatever an earlier command left.
    EXPORT_GEOLOCATION.flag = 0;
    // The null name makes the output data set keep the name of the source.
    HDF_readfiledumpRAWvaluesHDFdoit(path, x1, x2, xs, y1, y2, ys, split, nullptr);
}

// Exports the selected entry, with one branch each for rank 1, rank 2 and higher ranks. sd stays
// open across a branch, and its attributes must be copied before SDend. An error returns before
// fresh.keep(), which is the mark of success.
void HDF_readfiledumpRAWvaluesHDFdoit(const std::string &path, int firstColumn, int lastColumn,
                                      int columnStep, int firstLine, int lastLine, int lineStep,
                                      int split, const char *sdsName) {
    const io::SubArea sub =
        io::make_sub_area(firstColumn, lastColumn, columnStep, firstLine, lastLine, lineStep);
    io::drop_shown_image();
    const int entry = HDFFILE.current;
    if (entry < 0 || entry >= CONTENT_SLOTS) return;
    const int32_t sdsIndex = HDFFILE.index[entry];
    int32_t w = 0, h = 0, numberType = 0, valueSize = 0;
    char name[256] = "";
    get_sdssliceinfo(HDFFileName, sdsIndex, &w, &h, &numberType, &valueSize, nullptr, name);
    // Stored values are written as stored, fill included: the copied attributes stay true.
    const io::MissingValueScope storedFill(sdsIndex, numberType, true);
    const bool named = sdsName && sdsName[0];
    const std::string outName = named ? sdsName : name;

    io::NewOutput fresh(path);
    const int32_t sd = io::open_hdf_output(path);
    if (sd == -1) return;
    // Entries read as an image take another route: the function called here writes them and, on
    // success, also closes sd.
    if (HDFgetimagesimple3(HDFFileName, entry)) {
        if (HDF_readfiledumpRAWvaluesHDFSPECdoit(path, sd)) fresh.keep();
        return;
    }
    const int rank = INDEX.rank;
    if (rank < 1) {
        hdf_message("HDF read error!!");
        SDend(sd);
        gryvane::note_output_failure();
        return;
    }
    // Kept apart because the readers below overwrite numberType with the type they deliver, while
    // the fill value has to be interpreted in the input's type.
    const int32_t sourceType = numberType;
    std::string size;
    if (rank == 1) {
        int32_t n = 0;
        void *values = io::read_whole_line(sdsIndex, &n, &numberType, &valueSize);
        if (!values) {
            SDend(sd);
            gryvane::report_output_failure(path, "the data set cannot be read");
            return;
        }
        // A line has no columns: 0 goes with n lines, and w and h are likewise zeroed for the size
        // line further down.
        EXPORT_GEOLOCATION.outColumns = 0;
        EXPORT_GEOLOCATION.outLines = n;
        int32 dims[1] = {n};
        const int32 sds = io::create_and_write(sd, path, outName, numberType, 1, dims, values);
        std::free(values);
        if (sds == FAIL) return;
        copy_local(sd, sds, sdsIndex);
        name_written_missing(sds, sourceType, 0, false);
        SDendaccess(sds);
        CopyGlobalAttr(sd, HDFFileName, path.c_str());
        SDend(sd);
        w = h = 0;
        size = io::dump_size_line(0, false, w, h);
    } else if (rank == 2) {
        void *data = nullptr;
        if (!HDFgetSDSdirectimage(HDFFileName, &w, &h, &numberType, &valueSize, &data, entry,
                                  nullptr, INDEX.widthDim, INDEX.heightDim, 1, -1)) {
            SDend(sd);
            gryvane::report_output_failure(path, "the data set cannot be read");
            return;
        }
        int nw = w, nh = h;
        // On success nw and nh hold the reduced size. w and h keep the source size, which the grid
        // metadata and the size line still need.
        if (sub.active() && !io::cut_plane(path, data, valueSize, w, h, sub, &nw, &nh)) {
            std::free(data);
            SDend(sd);
            return;
        }
        EXPORT_GEOLOCATION.outColumns = nw;
        EXPORT_GEOLOCATION.outLines = nh;
        int32 dims[2] = {nh, nw};
        const int32 sds = io::create_and_write(sd, path, outName, numberType, 2, dims, data);
        std::free(data);
        if (sds == FAIL) return;
        copy_local(sd, sds, sdsIndex);
        name_written_missing(sds, sourceType, 0);
        // Must run before SDendaccess, since attaching the field to its grid uses the open data
        // set.
        copy_globals_of_plane(sd, sds, path, name, outName, sdsIndex, w, h, sub, nw, nh);
        SDendaccess(sds);
        SDend(sd);
        size = io::dump_size_line(0, false, w, h);
    } else {
        const io::SliceWalk walk = io::slice_walk(rank);
        w = walk.width, h = walk.height;
        const int32_t count = walk.count;
        const int32_t *strides = walk.strides;
        // Split, every slice becomes a two-dimensional data set of its own. Otherwise the slices
        // are planes of one data set of the input's rank, held in whole.
        const bool splitting = split || walk.forceSplit;
        if (HDFVERBOSE)
            std::printf("HDFDUMP:(%d) %s : %d %d  w:%d h:%d\n", count, path.c_str(), entry,
                        entry, w, h);
        const std::string info = sub.active() ? io::sampling_text(sub) : std::string();
        int32 whole = FAIL;  // the one data set of the input's rank
        bool ended = false;
        for (int32_t k = 0; k < count; k++) {
            io::ExportSlice slice;
            if (!io::read_export_slice(path, entry, rank, strides, k, &slice)) {
                if (whole != FAIL) SDendaccess(whole);
                SDend(sd);
                // The loop is left with a flag, not a return, so that HDFgetSDSdirectimageClear
                // below runs after a failure too.
                ended = true;
                break;
            }
            const std::string &label = slice.label;
            const int32_t *starts = slice.starts;
            void *data = slice.data;
            const int32_t sw = slice.width, sh = slice.height;
            numberType = slice.numberType, valueSize = slice.valueSize;
            int nw = sw, nh = sh;
            if (sub.active() && !io::cut_plane(path, data, valueSize, sw, sh, sub, &nw, &nh)) {
                std::free(data);
                if (whole != FAIL) SDendaccess(whole);
                SDend(sd);
                ended = true;
                break;
            }
            int32 sds = FAIL;
            if (splitting) {
                int32 dims[2] = {nh, nw};
                EXPORT_GEOLOCATION.outColumns = nw;
                EXPORT_GEOLOCATION.outLines = nh;
                sds = io::create_and_write(sd, path, named ? outName : io::split_sds_name(name, label),
                                       numberType, 2, dims, data);
            } else {
                // whole is FAIL on the first pass and goes in by address, so the data set made for
                // the first plane is reused for the later ones.
                const bool ok = io::write_cube_plane(sd, &whole, outName, numberType, rank,
                                                     starts, &data, valueSize, nw, nh);
                if (!ok) {
                    if (whole != FAIL) SDendaccess(whole);
                    io::sds_failed(sd, path);
                    std::free(data);
                    ended = true;
                    break;
                }
                sds = whole;
            }
            std::free(data);
            if (sds == FAIL) {
                ended = true;
                break;
            }
            if (sub.active()) set_info(sds, info);
            // Local attributes are copied with the first slice; for an unsplit output that one
            // copy covers the whole data set.
            if (k == 0) {
                copy_local(sd, sds, sdsIndex);
                if (splitting) name_written_missing(sds, sourceType, 0);
            }
            // A split data set is finished after its slice, whereas whole stays open until the
            // loop is over.
            if (splitting) SDendaccess(sds);
        }
        HDFgetSDSdirectimageClear();
        if (ended) return;
        if (whole != FAIL) {
            name_written_missing(whole, sourceType, 0);
            SDendaccess(whole);
        }
        copy_globals(sd, path);
        SDend(sd);
        size = io::dump_size_line(count, true, w, h);
    }
    // The summary lines are shown only once the output has been kept.
    if (!fresh.keep()) return;
    io::show_dump_lines(path, size);
}

// Writes the current image, or its tiles one by one, as two-dimensional data sets and closes sd at
// the end. A false result keeps the caller from calling fresh.keep().
bool HDF_readfiledumpRAWvaluesHDFSPECdoit(const std::string &path, int32_t sd) {
    const int entry = HDFFILE.current;
    const ImageRecord &im = IMAGE;
    std::string base;
    int32_t numberType = im.numberType;
    if (entry >= 0 && entry < CONTENT_SLOTS && HDFFILE.kind[entry] == KIND_VDATA) {
        // A table is named after itself and keeps the type it was read with.
        base = vdata_name(HDFFILE.index[entry]);
        if (base.empty()) base = "Vdata";
    } else {
        int32_t w = 0, h = 0, valueSize = 0;
        char name[256] = "";
        if (entry >= 0 && entry < CONTENT_SLOTS)
            get_sdssliceinfo(HDFFileName, HDFFILE.index[entry], &w, &h, &numberType,
                             &valueSize, nullptr, name);
        base = name;
    }
    // Without both tile sizes the whole image counts as a single tile.
    const int tiles = im.tileWidth > 0 && im.tileHeight > 0 ? get_compact_tile_count() : 1;
    const int tw = im.tileWidth > 0 ? im.tileWidth : im.width;
    const int th = im.tileHeight > 0 ? im.tileHeight : im.height;
    for (int t = 0; t < tiles; t++) {
        void *tile = im.tileWidth > 0 && im.tileHeight > 0 ? get_compact_tile(t) : nullptr;
        // A tiled image never falls back to im.data: a tile that cannot be had ends the loop, and
        // the tiles already written stay in the file.
        const void *values = tile ? tile : (im.tileWidth > 0 ? nullptr : im.data);
        if (!values) break;
        int32 dims[2] = {th, tw};
        EXPORT_GEOLOCATION.outColumns = tw;
        EXPORT_GEOLOCATION.outLines = th;
        // Numbering starts at 1, so even a single image gets the suffix _1.
        const int32 sds = io::create_and_write(sd, path, base + "_" + std::to_string(t + 1),
                                           numberType, 2, dims, const_cast<void *>(values));
        // Frees the tile copy alone. For an untiled image tile is null, which free ignores, and
        // im.data stays with the record.
        std::free(tile);
        if (sds == FAIL) return false;
        SDendaccess(sds);
    }
    CopyGlobalAttr(sd, HDFFileName, path.c_str());
    // Closing also writes out what is still pending, so its result decides whether the export
    // succeeded.
    return SDend(sd) != FAIL;
}
