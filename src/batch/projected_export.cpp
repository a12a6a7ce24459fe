// Projected data-set exports and the index-map file: the selected data set reprojected
// onto the output grid as plane files, workspace planes or an HDF file, and the two
// source-index maps of the reprojection for other tools.
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app.h"
#include "batch/batch.h"
#include "batch/handler_text.h"
#include "export/export.h"
#include "export/temp_output.h"
#include "hdf/direct_read.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"

using gryvane::handler::has_text;
using gryvane::handler::text_of;
using gryvane::handler::word;

namespace {

// Writes the selected data set, reprojected onto the output grid, to plane files, a workspace
// plane or an HDF file, and separately saves the source-index maps of a reprojection. Both
// data-set commands share run_projected_export, which resets and parses options, settles size and
// box in globals, prepares the index and picks a writer. The index-map command settles its grid in
// a similar way, then builds the projection and writes its rows through a temporary file. Since
// all of them work on the same globals, resets must precede parsing, and the grid must be settled
// before anything is written.
const char *kIndent = "                  ";

// Prints USERGEOMETRY rather than the option words, so the echo shows the box and size as
// resolved, not as typed.
void echo_box() {
    const UserGeometry &u = USERGEOMETRY;
    std::printf("                      width= %d height= %d \\ \n%sLatitudeMin= %f LatitudeMax= %f "
                "\\ \n%sLongitudeMin=  %f LongitudeMax= %f\n",
                u.width, u.height, kIndent, u.latMin, u.latMax, kIndent, u.lonMin, u.lonMax);
}

void run_projected_export(bool hdf, char *rest) {
    for (const char *key : {"Width=", "Height=", "LatitudeMin=", "LatitudeMax=", "LongitudeMin=",
                            "LongitudeMax="})
        Set_Word(key, 0);
    if (hdf) {
        Set_Word("SplitSDS=", 0);
    } else {
        // Values below 1 mean output to files, and 1 or more names a workspace plane. The default
        // of -1 therefore selects files.
        Set_Word("Plane=", -1);
        Set_Word("X=", 0);
        Set_Word("Y=", 0);
    }
    clear_strings();
    // A projected export writes whole planes: its header names no sub-area of an earlier
    // raw export.
    clear_EXPORT_SELECT();
    MODIS_file_set(HDFFileName);
    SDS_SELECTION();
    if (hdf) STRINGS.OUTPUTSDSname.reset();
    gryvane::handler::parse_line(rest);
    if (!hdf) set_last_dravost_geometry(0, 1);
    // The HDF export has no Plane= option, so it is pinned to -1; the failure message below then
    // names the file instead of a workspace plane.
    const int plane = hdf ? -1 : word("Plane=");
    // The HDF export fills in only a missing name. The plane export needs a name only when writing
    // files: without FileName=, Plane=-1 gets the default while Plane=2 leaves the name empty.
    // When no input file is in force, the default replaces even a given name.
    if (hdf) gryvane::handler::default_text(STRINGS.FileName, "PROJECTEDSDS.hdf");
    else if (HDFFileName[0] == '\0' || (!has_text(STRINGS.FileName) && plane <= 0))
        STRINGS.FileName = "PROJECTEDSDS";
    // Ensures the slot is filled, because INIT_ALL_INDEX below dereferences it without a test.
    if (!has_text(STRINGS.Index)) STRINGS.Index = "-1";
    int width = 0, height = 0;
    gryvane::command_output_size(&width, &height);
    TOWOMOD.requestedWidth = width;
    TOWOMOD.requestedHeight = height;
    build_1km_latlon_resolution(HDFFileName, 0, -1);
    compute_ideal_size_and_shift(&paramsTO);
    set_user_geometry();
    if (!gryvane::user_box_holds_data()) return;
    const std::string fileName = text_of(STRINGS.FileName);
    const std::string localtext = OUTPUTDIRECT + fileName;
    if (!compute_image_dimension_set_towomod(0, HDFFileName, width, height, nullptr, nullptr)) {
        gryvane::report_output_failure(plane >= 1 ? "the workspace plane" : localtext,
                                       "the output size could not be set");
        return;
    }
    // Must follow the dimension call, which settles the grid, and precede the index and the
    // writers, which work on it.
    gryvane::refuse_large_grid();
    INIT_ALL_INDEX(HDFFILE.current, STRINGS.Index->c_str());
    // Once INIT_ALL_INDEX has run, every way out of this function goes through clear_IMAREFI(); a
    // new early return has to do the same.
    if (!gryvane::user_box_holds_valid_data()) {
        clear_IMAREFI();
        return;
    }
    SET_SCALING();
    if (HDFVERBOSE) {
        const char *index = text_of(STRINGS.Index), *scaling = text_of(STRINGS.Scaling);
        if (hdf)
            std::printf("export_MODIS_projected_SDS_to_HDF     FileName=%s OUTPUTSDSname=\"%s\" "
                        "Index= %s SplitSDS=%s Scaling=%s\\\n",
                        fileName.c_str(), text_of(STRINGS.OUTPUTSDSname), index,
                        get_TF(word("SplitSDS=") != 0 ? 1 : 0), scaling);
        else if (plane < 1)
            std::printf("export_MODIS_projected_SDS     FileName=%s Index= %s Scaling=%s\\\n",
                        fileName.c_str(), index, scaling);
        else
            std::printf("export_MODIS_projected_SDS     Plane=%d =%d Y=%d Index= %s Scaling=%s\\\n",
                        plane, word("X="), word("Y="), index, scaling);
        echo_box();
    }
    // The writers build the data set's name with its slice suffixes in here.
    std::string work;
    // Owns the characters sdsName points to, so it must stay alive until the writer returns. An
    // empty name is handed over as a null pointer.
    const std::string outputName = text_of(STRINGS.OUTPUTSDSname);
    const char *sdsName = outputName.empty() ? nullptr : outputName.c_str();
    // A nonzero result selects the SPEC writers, which take no plane, position or split argument;
    // those options reach only the FILE writers.
    if (HDFgetimagesimple3(HDFFileName, HDFFILE.current)) {
        if (hdf) HDF_filewriteRAWprojectionSPECdoitHDF(localtext, work, sdsName);
        else HDF_filewriteRAWprojectionSPECdoit(localtext, work);
    } else if (hdf) {
        HDF_filewriteRAWprojectionFILEdoitHDF(localtext, work, word("SplitSDS="), sdsName);
    } else {
        HDF_filewriteRAWprojectionFILEdoit(localtext, work, plane, word("X="), word("Y="));
    }
    clear_IMAREFI();
}

// Writes the high byte first whatever the machine's own byte order: 258 becomes 00 00 01 02. Going
// through unsigned keeps the shifts well defined for negative values, so -1 becomes four FF bytes.
void put_word(std::string &out, int32_t value) {
    const uint32_t u = uint32_t(value);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((u >> shift) & 0xFF));
}

// Two bytes per cell, high byte first, so 300 becomes 01 2C. A null row is written as 65535 in
// each cell, which keeps the line at its full length.
void put_row(std::string &out, const uint16_t *row, int width) {
    for (int i = 0; i < width; i++) {
        const uint16_t v = row ? row[i] : 65535;
        out.push_back(char(v >> 8));
        out.push_back(char(v & 0xFF));
    }
}

// write() may take fewer bytes than offered, so the loop resumes where it stopped: if 60 of 100
// bytes are taken, the next call starts at offset 60. A zero or negative result counts as failure.
bool write_all(int fd, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The index-map file: written under a temporary name and renamed once complete, so no
// tail of an older, larger file stays behind.
void write_index_maps(const std::string &path) {
    const ReprojectionState &t = TOWOMOD;
    const int w = t.gridWidth, h = t.gridHeight;
    std::string header;
    // The header is 15 words, 60 bytes, and readers depend on this order. Note that imageHeight
    // comes before imageWidth, unlike the other pairs. With 4 bytes per cell after it, a 1000 by
    // 500 grid makes a file of 2000060 bytes.
    for (int32_t v : {w, h, t.dataWidth, t.dataHeight, t.fullDataWidth, t.fullDataHeight,
                      t.requestedWidth, t.requestedHeight, t.imageHeight, t.imageWidth,
                      t.placement[0], t.placement[1], t.placement[2], t.placement[3],
                      int32_t(paramsTO.code)})
        put_word(header, v);
    namespace io = gryvane::exportio;
    io::TempOutput out;
    if (!io::open_beside(path, out)) {
        hdf_message("Unable to write Output files!!");
        return;
    }
    // The call with 0 is made once, before the per-line calls with 1, and is skipped if the header
    // could not be written.
    bool ok = write_all(out.fd, header) && get_IMAGEREFI(0, 0);
    std::string row;
    for (int line = 0; ok && line < h; line++) {
        // Loads curREFJ and curREFI for this line. If it fails, the row is still assembled but the
        // test on ok keeps it from being written, and the loop ends.
        ok = get_IMAGEREFI(1, line) != 0;
        row.clear();
        put_row(row, TOWOMOD.curREFJ, w);  // source columns
        put_row(row, TOWOMOD.curREFI, w);  // source lines
        ok = ok && write_all(out.fd, row);
    }
    if (!ok) {
        hdf_message("Unable to write Output files!!");
        // An opened temporary output ends in either discard or commit. On this path nothing is
        // renamed, so a file already at path keeps its contents.
        io::discard(out, "the index maps could not be written");
        return;
    }
    if (!io::commit(out, path)) hdf_message("Unable to write Output files!!");
}

}  // namespace

void Ftrdec_export_MODIS_projected_sds(char *rest) { run_projected_export(false, rest); }

void Ftrdec_export_MODIS_projected_sds_to_hdf(char *rest) { run_projected_export(true, rest); }

void Ftrdec_export_projection(char *rest) {
    for (const char *key : {"Width=", "Height=", "LatitudeMin=", "LatitudeMax=", "LongitudeMin=",
                            "LongitudeMax="})
        Set_Word(key, 0);
    gryvane::handler::parse_line(rest);
    gryvane::refuse_large_size_options();
    // There is no default name here, unlike in the data-set exports. The dereference below relies
    // on HDF_exitquitNetERR() not returning.
    if (!has_text(STRINGS.FileName)) {
        std::printf("export_projection(1) filename error !!\n");
        HDF_exitquitNetERR();
    }
    const std::string fileName = *STRINGS.FileName;
    if (HDFVERBOSE) std::printf("export_projection    Filename=\"%s\"\n", fileName.c_str());
    MODIS_file_set(HDFFileName);
    get_extra_global_parameters(HDFFileName);
    // Zero marks the size as still open, which the fallback to the data set's own size tests for.
    // A size left by an earlier command would prevent that fallback.
    TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 0;
    // The maps address the cells of the data set in force, read through its own grid.
    if ((STRINGS.SDSName && STRINGS.SDSName->size() >= 2) || word("SDSno=") >= 1)
        SDS_SELECTION();
    build_1km_latlon_resolution(HDFFileName, 0, -1);
    compute_ideal_size_and_shift(&paramsTO);
    set_user_geometry();
    if (!gryvane::user_box_holds_data()) return;
    const std::string localtext = OUTPUTDIRECT + fileName;
    int width = 0, height = 0;
    gryvane::command_output_size(&width, &height);
    if (!compute_image_dimension_set_towomod(1, HDFFileName, width, height, nullptr, nullptr)) {
        gryvane::report_output_failure(localtext, "the output size could not be set");
        return;
    }
    gryvane::refuse_large_grid();
    // Both sides must be given to override the size: Width=800 alone leaves the dimension call's
    // result in place.
    if (width != 0 && height != 0) {
        TOWOMOD.requestedWidth = USERGEOMETRY.width = width;
        TOWOMOD.requestedHeight = USERGEOMETRY.height = height;
    }
    // Only the width is tested, but both sides are replaced together so that they come from the
    // same data set.
    if (TOWOMOD.requestedWidth == 0) {
        TOWOMOD.requestedWidth = USERGEOMETRY.width = GEOMETRY.sdsWidth;
        TOWOMOD.requestedHeight = USERGEOMETRY.height = GEOMETRY.sdsHeight;
    }
    const int product = ATMCOR.productType;
    int built = 0;
    // Code 30 is NOPROJECTION, so there are no maps to build. The command ends with a message but
    // reports no output failure.
    if (paramsTO.code == 30) {
        std::printf("export_projection (No projection!!)  \n");
        return;
    }
    // Code 28, LINEAR, has its own builder and the remaining codes share the other. Zero from
    // either means failure, and the output is not opened until this has succeeded.
    built = paramsTO.code == 28 ? coarselinearprojection(0, product)
                                : coarsestdprojection(0, product);
    if (!built) {
        std::printf("export_projection (Unable to build the projection!!)  \n");
        gryvane::report_output_failure(localtext, "the index maps could not be built");
        return;
    }
    write_index_maps(localtext);
}
