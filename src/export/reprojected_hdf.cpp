// Reprojected HDF export of the selected data set: each slice (or tile of a compact
// product) projected onto the output map and written as a data set of a new or existing
// HDF file, with the program's projection attributes and the input's attributes.
#include <hdf/mfhdf.h>

#include <algorithm>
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
#include "modis/ceres.h"
#include "modis/modis.h"

namespace io = gryvane::exportio;

namespace {

// Cells without data (beyond the swath, or fill in the input) hold the export's missing
// value in a projected data set: a copied fill value must name that value, in the data
// set's type, or every reader takes those cells for data; a data set with only a valid
// range gets that value, outside the range, as its fill value.
// A data set read through the calibration carries the copied valid range over by it.
void name_written_fill(int32_t sds, int32_t sourceType, bool calibrated) {
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
    if (SDgetinfo(sds, name, &rank, dims, &type, &attributes) == FAIL) return;
    if (!gryvane::is_mosaic_number_type(type)) return;
    std::vector<unsigned char> fill = gryvane::mosaic_background(type, DFKNTsize(type));
    double background = 0;
    io::typed_value(type, fill.data(), 0, &background);
    if (SDfindattr(sds, "_FillValue") == FAIL) {
        const int32 range = SDfindattr(sds, "valid_range");
        double bounds[2] = {0, 0};
        // Room for two values of up to 8 bytes. The tests on count and type stand before
        // SDreadattr in the same condition, so the read happens only for exactly two values of the
        // data set's own type.
        std::vector<unsigned char> bytes(16);
        int32 rangeType = 0, count = 0;
        char attr[H4_MAX_NC_NAME + 1] = "";
        // With calibrated values the copied range is not yet converted, so it cannot be compared
        // with background and no fill value is added.
        if (calibrated || range == FAIL || SDattrinfo(sds, range, attr, &rangeType, &count) == FAIL ||
            count != 2 || rangeType != type || SDreadattr(sds, range, bytes.data()) == FAIL)
            return;
        io::typed_value(type, bytes.data(), 0, &bounds[0]);
        io::typed_value(type, bytes.data(), 1, &bounds[1]);
        // The bounds may be stored in either order. A background inside them is also a legal data
        // value, and naming it as fill would hide real cells: with a range of 0 to 100, a
        // background of -1 would be named and one of 50 would not.
        if (background < std::min(bounds[0], bounds[1]) || background > std::max(bounds[0], bounds[1]))
            SDsetattr(sds, "_FillValue", type, 1, fill.data());
        return;
    }
    // Stays empty unless calibrated; then it converts a bound of the copied valid range the way
    // the written values were converted.
    std::function<double(double)> rangeOf;
    if (calibrated)
        rangeOf = [sourceType](double v) {
            return export_written_value(HDFFileName, v, sourceType, 0, false);
        };
    io::name_written_missing(sds, [background](double) { return background; }, rangeOf);
}

// The projection attributes and the input data set's own attributes (less the scaling of
// values written calibrated), then access ends.
void finish_data_set(int32_t sd, int32_t sds, int32_t sdsIndex, int32_t sourceType) {
    // The order matters: name_written_fill works on the attributes that the copy has just brought
    // over, and sds cannot be used after SDendaccess. sourceType is the input's type, which need
    // not be the type written.
    set_attr_projection_parameters(sds, 1);
    CopyLocalAttrNotAll(sd, sds, HDFFileName, sdsIndex, export_values_calibrated());
    name_written_fill(sds, sourceType, export_calibration_on());
    SDendaccess(sds);
}

std::vector<char> buffer_of(const std::string &text, size_t least) {
    std::vector<char> b(std::max(least, text.size() + 1), '\0');
    std::memcpy(b.data(), text.data(), text.size());
    return b;
}

}  // namespace

void HDF_filewriteRAWprojectiondoitHDF(const std::string &path) {
    const int entry = HDFFILE.current;
    if (entry < 0) return;
    std::string name;
    if (!get_sizeeditors()) {
        refresh_sizeeditors();
        return;
    }
    const int split = export_panel_view().toggle("toggleButton3") ? 1 : 0;
    refresh_sizeeditors();
    // The tile export takes its pixels from IMAGE and reads none itself, so this call has to come
    // before it.
    if (HDFgetimagesimple3(HDFFileName, entry)) {
        HDF_filewriteRAWprojectionSPECdoitHDF(path, name, nullptr);
    } else if (is_CERESFORMAT()) {
        std::vector<char> p = buffer_of(path, 4096), sds(4096, '\0');
        HDF_filewriteRAWprojectionFILEdoitHDFCERES(p.data(), sds.data(), split, nullptr);
    } else {
        HDF_filewriteRAWprojectionFILEdoitHDF(path, name, split, nullptr);
    }
}

// Takes one slice at a time through reading, projection and writing. When splitting, a slice
// becomes a two-dimensional data set that is finished at once; otherwise the slices share one data
// set of the input's rank, which is finished after the loop.
void HDF_filewriteRAWprojectionFILEdoitHDF(const std::string &path, std::string &sdsName,
                                           int split, const char *outputName) {
    io::ProjectedDataSet d;
    const bool prepared = io::prepare_projected_data_set(7, 8, &d);
    // Set before the test, so the caller gets the name found so far even when the preparation
    // fails.
    sdsName = d.name;
    if (!prepared) return;
    const io::MissingValueScope missing(d.sdsIndex, d.numberType);
    const int entry = d.entry, outW = d.outWidth, outH = d.outHeight;
    const int32_t sdsIndex = d.sdsIndex;
    const std::string name = d.name;
    int32_t numberType = d.numberType, valueSize = d.valueSize;
    // Declared before the output is opened and confirmed by keep() only after SDend, so a return
    // in between leaves the output unconfirmed.
    io::NewOutput fresh(path);
    const int32_t sd = io::open_hdf_output(path);
    if (sd == -1) return;

    const int rank = INDEX.rank;
    const io::SliceWalk walk = io::slice_walk(rank);
    const int32_t count = rank >= 3 ? walk.count : 1;
    // Ranks 1 and 2 have a single slice and take the two-dimensional path whatever split says; for
    // higher ranks the split setting or the walk itself decides.
    const bool splitting = rank < 3 || split || walk.forceSplit;
    const bool named = outputName && outputName[0];
    if (HDFVERBOSE)
        std::printf("HDFDUMP: %s : %d %d  w:%d h:%d\n", path.c_str(), entry, entry, walk.width,
                    rank == 1 ? 1 : walk.height);
    int32 whole = FAIL;  // the one data set of the input's rank when not split
    for (int32_t k = 0; k < count; k++) {
        io::ExportSlice slice;
        if (!io::read_slice(path, entry, rank, walk, k, &slice)) {
            if (whole != FAIL) SDendaccess(whole);
            HDFgetSDSdirectimageClear();
            SDend(sd);
            return;
        }
        // The slice is skipped. In a shared data set the other planes keep their places, because
        // write_cube_plane gets each position from slice.starts.
        if (!slice.data) {
            hdf_message("Unable to get memory!!");
            continue;
        }
        numberType = slice.numberType, valueSize = slice.valueSize;
        // The call gets the address of slice.data and could exchange the pointer, so the free
        // below must go through slice.data and not through an older copy.
        void *projected = io::project_filtered_slice(&slice.data, numberType, slice.width,
                                                     slice.height, valueSize, false);
        std::free(slice.data);
        if (!projected) {
            io::unprojected_slice();
            continue;
        }
        if (splitting) {
            // A given outputName is used unchanged; without one, slices of rank 3 or higher are
            // told apart by their labels.
            const std::string outName =
                named ? std::string(outputName)
                      : (rank >= 3 ? io::split_sds_name(name, slice.label) : name);
            int32 dims[2] = {outH, outW};
            EXPORT_GEOLOCATION.outColumns = outW;
            EXPORT_GEOLOCATION.outLines = outH;
            const int32 sds = io::create_and_write(sd, path, outName, numberType, 2, dims, projected);
            std::free(projected);
            if (sds == FAIL) {
                HDFgetSDSdirectimageClear();
                return;
            }
            finish_data_set(sd, sds, sdsIndex, d.numberType);
            continue;
        }
        const std::string outName = named ? std::string(outputName) : name;
        // whole is FAIL until the first plane creates the data set and stores its id through the
        // pointer; later planes go into that same data set.
        const bool ok = io::write_cube_plane(sd, &whole, outName, numberType, rank, slice.starts,
                                             &projected, valueSize, outW, outH);
        std::free(projected);
        if (!ok) {
            if (whole != FAIL) SDendaccess(whole);
            HDFgetSDSdirectimageClear();
            io::sds_failed(sd, path);
            return;
        }
    }
    HDFgetSDSdirectimageClear();
    io::show_dump_lines(path, io::dump_size_line(int(count), rank >= 3, outW, outH));
    // The shared data set gets its attributes once, after its last plane, and its access must end
    // before SDend closes the file. whole is still FAIL if splitting or if no slice could be
    // projected.
    if (whole != FAIL) finish_data_set(sd, whole, sdsIndex, d.numberType);
    CopyGlobalAttr(sd, HDFFileName, path.c_str());
    SDend(sd);
    fresh.keep();
}

void HDF_filewriteRAWprojectionSPECdoitHDF(const std::string &path, std::string &sdsName,
                                           const char *outputName) {
    io::ProjectedTiles t;
    const bool prepared = io::prepare_projected_tiles(10, 11, &t);
    sdsName = t.name;
    if (!prepared) return;
    const io::MissingValueScope missing(t.sdsIndex, t.numberType);
    io::NewOutput fresh(path);
    const int32_t sd = io::open_hdf_output(path);
    if (sd == -1) return;
    const std::string outName = outputName && outputName[0] ? std::string(outputName) : t.name;
    const int outW = t.outWidth, outH = t.outHeight;
    int32 out = FAIL;
    int written = 0;
    for (int k = 0; k < t.count; k++) {
        void *projected = io::project_tile(t, k);
        if (!projected) continue;
        bool ok = true;
        // Creation waits for the first tile that projects, so a run in which none does adds no
        // data set.
        if (out == FAIL) {
            int32 dims[3] = {t.count, outH, outW};
            std::vector<char> n(outName.begin(), outName.end());
            n.push_back('\0');
            out = SDcreate(sd, n.data(), t.numberType, 3, dims);
            EXPORT_GEOLOCATION.outColumns = outW;
            EXPORT_GEOLOCATION.outLines = outH;
            ok = out != FAIL;
        }
        // Tiles are placed by written and not by k, so they follow one another without gaps: if
        // the second of three tiles fails, the third lands at index 1.
        int32 start[3] = {written, 0, 0}, edges[3] = {1, outH, outW};
        // ok is tested first so that nothing is written to an id of FAIL.
        ok = ok && SDwritedata(out, start, nullptr, edges, projected) != FAIL;
        std::free(projected);
        if (!ok) {
            if (out != FAIL) SDendaccess(out);
            io::sds_failed(sd, path);
            return;
        }
        written++;
    }
    if (out != FAIL) {
        set_attr_projection_parameters(out, 1);
        // With a negative sdsIndex there is no input data set to copy attributes from.
        if (t.sdsIndex >= 0) CopyLocalAttrNotAll(sd, out, HDFFileName, t.sdsIndex);
        name_written_fill(out, t.numberType, false);
        SDendaccess(out);
    }
    CopyGlobalAttr(sd, HDFFileName, path.c_str());
    SDend(sd);
    fresh.keep();
}
