// Raw data-set export commands: the stored values of the selected data set, whole, sampled
// or cut to a latitude/longitude box, as plane files, workspace planes or an HDF file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <strings.h>

#include "app/app.h"
#include "batch/batch.h"
#include "batch/handler_text.h"
#include "content/content.h"
#include "export/data_output.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "modis/modis.h"
#include "modis/pixel_dump.h"

using gryvane::handler::word;

namespace {

// Four commands share one path: the option words are reset, the command line is parsed into them,
// the selected data set is checked, and a window of lines and columns goes to one of four writers.
// The window comes either from a latitude/longitude box, which compute_geolocation turns into
// cells, or from the start and step words. Options travel in the word table and STRINGS, the
// selection in HDFFILE and INDEX, and the expansion in OUTFILE.expansionKind, so is_an_expand_SDS
// has to run before the window is computed. An unreadable data set or a box without data ends the
// command before a writer is called.
struct RawExport {
    bool modis;  // records the export selection and may expand the geolocation
    // True takes the HDF writers and the OUTPUTSDSname option; false gives plane files, or
    // workspace planes when Plane= is 1 or more.
    bool hdf;
    const char *echoName;
};

// Both pairs must differ, so the zeros set before parsing mean no box: latitudes 10 and 20 with
// both longitudes left at 0 still select the line and column mode. Only inequality is tested, so a
// minimum above its maximum also counts as a box.
bool box_mode() {
    return Get_Word("LatitudeMin=") != Get_Word("LatitudeMax=") &&
           Get_Word("LongitudeMin=") != Get_Word("LongitudeMax=");
}

// Width and height of the selected data set's slice; 0 without a selection.
void slice_size(int32_t *width, int32_t *height) {
    *width = *height = 0;
    const int entry = HDFFILE.current;
    // The entry indexes tables of CONTENT_SLOTS elements; outside them the sizes stay 0, which
    // refuse_start_beyond_slice takes as nothing to compare with.
    if (entry < 0 || entry >= CONTENT_SLOTS) return;
    int32_t type = 0, size = 0;
    char name[256] = "";
    get_sdssliceinfo(HDFFileName, HDFFILE.index[entry], width, height, &type, &size, nullptr,
                     name);
}

// Sizes of the width and height dimensions of the selection.
int dimension_size(int dim) { return dim >= 0 && dim < 16 ? INDEX.dimSize[dim] : 0; }

// The selected data set gives its values: false, said with the line, when it holds no
// records or its first value cannot be read (a coding the library cannot undo), so that no
// product is begun for it. Data sets that are not SD ones are left to their writers.
bool selected_data_set_readable() {
    const int entry = HDFFILE.current;
    if (entry < 0 || entry >= CONTENT_SLOTS || HDFFILE.kind[entry] != KIND_SDS) return true;
    // The open-file table's handle, which the export's readers take next: each opening of
    // a damaged file by the library can cost seconds.
    const int32 sd = SDSTART(HDFFileName, DFACC_READ);
    // A file that cannot be opened passes as readable here; this check only reports findings about
    // the data set itself.
    if (sd == -1) return true;
    hdf_sd::Description d;
    const int32 sds = hdf_sd::describe(sd, HDFFILE.index[entry], &d);
    std::string fault;
    if (sds == FAIL) {
        fault = "cannot be described";
    } else {
        // With every start at 0 and every edge at 1, the read below asks for the single value at
        // the origin, whatever the rank.
        int32 start[H4_MAX_VAR_DIMS] = {0}, edges[H4_MAX_VAR_DIMS];
        bool empty = false;
        for (int32 k = 0; k < d.rank; ++k) {
            edges[k] = 1;
            // One dimension below 1 leaves no element at all, so the read is not tried: its edge
            // of 1 would lie outside the data set.
            if (d.dims[k] < 1) empty = true;
        }
        double first[4];  // one value of any type
        if (empty)
            fault = "holds no records";
        else if (hdf_sd::calls.readdata(sds, start, nullptr, edges, first) == FAIL)
            fault = "cannot be read (its coding is not available)";
        // Access to the data set is ended here, where the handle is known to be good, and before
        // the file handle is given back by SDEND.
        hdf_sd::calls.endaccess(sds);
    }
    SDEND(sd);
    if (fault.empty()) return true;
    // When the description failed, the name in d is not relied on and the data set's index is
    // printed in its place.
    std::printf("%sdata set %s of %s %s: nothing written!!\n", gryvane::command_label().c_str(),
                sds == FAIL ? std::to_string(HDFFILE.index[entry]).c_str() : d.name, HDFFileName,
                fault.c_str());
    gryvane::note_output_failure();
    return false;
}

// A first line or column of the sampling beyond the slice would write the whole data set
// instead: the line is refused, naming the size the slice has.
void refuse_start_beyond_slice() {
    int32_t width = 0, height = 0;
    slice_size(&width, &height);
    // The starts count in expanded lines and columns, so the limit grows with the expansion: a
    // slice 1354 columns wide with kind 2 accepts ColumnStart= up to 5416. This needs the kind
    // already set by is_an_expand_SDS.
    const int factor = OUTFILE.expansionKind == 1 ? 2 : OUTFILE.expansionKind == 2 ? 4 : 1;
    const struct {
        const char *key;
        int32_t size;
        const char *unit;
    } starts[] = {{"LineStart=", height * factor, "lines"}, {"ColumnStart=", width * factor, "columns"}};
    for (const auto &s : starts) {
        // Lines and columns count from 1, so a start equal to the size is still accepted. The -1
        // of a word not given passes as well, and a size of 0 is unknown and skips the test.
        if (s.size <= 0 || word(s.key) <= s.size) continue;
        std::printf("%s%s%d is beyond the %d %s of the data set!!\n",
                    gryvane::command_label().c_str(), s.key, word(s.key), int(s.size), s.unit);
        gryvane::refuse_command_line();
    }
}

// Prints the command back in one of three layouts: box, whole data set, or sampled lines and
// columns. It reads the word table and STRINGS, so it has to run after the parse and after the
// default name and index are filled in.
void echo(const RawExport &c, const std::string &fileName, bool box) {
    using gryvane::handler::text_of;
    const char *index = text_of(STRINGS.Index), *scaling = text_of(STRINGS.Scaling);
    const int plane = word("Plane=");
    // The HDF commands do not reset Plane=, so a value left there by another command must not
    // select the workspace layout.
    const bool workspace = !c.hdf && plane >= 1;
    const char *split = get_TF(word("SplitSDS=") != 0 ? 1 : 0);
    const char *indent = "             ";
    if (c.hdf)
        std::printf("%s     FileName=%s OUTPUTSDSname=\"%s\" Index= %s ", c.echoName,
                    fileName.c_str(), text_of(STRINGS.OUTPUTSDSname), index);
    else if (workspace)
        std::printf("%s     Plane= %d X= %d Y= %d ", c.echoName, plane, word("X="), word("Y="));
    else
        std::printf("%s     FileName=%s ", c.echoName, fileName.c_str());
    if (box) {
        if (!c.hdf) std::printf("%sIndex= %s ", workspace ? " " : "", index);
        std::printf("Scaling=%s\\\n%sLatitudeMin=%.4f LatitudeMax=%.4f  LongitudeMin=%.4f  "
                    "LongitudeMax=%.4f",
                    scaling, indent, Get_Word("LatitudeMin="), Get_Word("LatitudeMax="),
                    Get_Word("LongitudeMin="), Get_Word("LongitudeMax="));
        if (c.hdf) std::printf("  SplitSDS=%s", split);
        std::printf("\n");
        return;
    }
    // The preset of -1 marks ColumnStart= as not given, and this word alone decides between the
    // short form and the sampled one.
    if (word("ColumnStart=") < 0) {
        if (c.hdf) std::printf("SplitSDS=%s Scaling=%s\n", split, scaling);
        else std::printf("Index= %s Scaling=%s\n", index, scaling);
        return;
    }
    if (!c.hdf) std::printf("%sIndex= %s ", workspace ? " " : "", index);
    std::printf("Scaling=%s\\\n%sLineStart=%d LineStep=%d  ColumnStart=%d  ColumnStep=%d", scaling,
                indent, word("LineStart="), word("LineStep="), word("ColumnStart="),
                word("ColumnStep="));
    if (c.hdf) std::printf("  SplitSDS=%s", split);
    std::printf("\n");
}

// Body shared by the four commands. It runs in a fixed order, since each step reads what the
// earlier ones left in the globals, and it ends with one writer call or with an early return that
// has written nothing.
void run_raw_export(const RawExport &c, char *rest) {
    // Reset before the parse, so that values of an earlier command do not carry over; -1 stands
    // for not given and reaches the writers unchanged.
    for (const char *key : {"LineStart=", "LineStep=", "ColumnStart=", "ColumnStep="})
        Set_Word(key, -1);
    // Equal minimum and maximum keep box_mode false until the line itself gives a box.
    for (const char *key :
         {"SplitSDS=", "LatitudeMin=", "LatitudeMax=", "LongitudeMin=", "LongitudeMax="})
        Set_Word(key, 0);
    if (!c.hdf) {
        Set_Word("Plane=", -1);
        Set_Word("X=", 0);
        Set_Word("Y=", 0);
    }
    clear_strings();
    MODIS_file_set(HDFFileName);
    SDS_SELECTION();
    if (c.modis) clear_EXPORT_SELECT();
    if (c.hdf) STRINGS.OUTPUTSDSname.reset();
    gryvane::handler::parse_line(rest);
    if (!c.hdf) set_last_dravost_geometry(0, 1);
    const int plane = c.hdf ? -1 : word("Plane=");
    if (c.hdf) gryvane::handler::default_text(STRINGS.FileName, "RAWSDS.hdf");
    else if (plane < 1) gryvane::handler::default_text(STRINGS.FileName, "RAWSDS");
    // The slot is filled before the next line dereferences it, which needs a string to be there.
    if (!gryvane::handler::has_text(STRINGS.Index)) STRINGS.Index = "-1";
    INIT_ALL_INDEX(HDFFILE.current, STRINGS.Index->c_str());
    if (!selected_data_set_readable()) return;
    SET_SCALING();
    // Sets the expansion kind that the start check, the box computation and the choice of writer
    // below all read.
    is_an_expand_SDS();
    build_1km_latlon_resolution(HDFFileName, 0, -1);
    const bool box = box_mode();
    // A box replaces the start words, so they are only checked without one.
    if (!box) refuse_start_beyond_slice();
    int firstColumn = -1, lastColumn = -1, firstLine = -1, lastLine = -1;
    const std::string fileName = gryvane::handler::text_of(STRINGS.FileName);
    // Nothing is put between the two parts, so OUTPUTDIRECT has to bring its own separator.
    const std::string localtext = OUTPUTDIRECT + fileName;
    // The box is this command's alone: no later export may rewrite its metadata for it.
    struct BoxOfThisCommand {
        // The destructor runs on each return below, refusals included, so the flag that
        // compute_geolocation sets for a grid lasts until the writer is done and no longer.
        ~BoxOfThisCommand() { EXPORT_GEOLOCATION.flag = 0; }
    } boxOfThisCommand;
    // Without a box this call only fills EXPORT_GEOLOCATION and leaves the four values at -1; the
    // option words replace them further down. It returns false only for a box.
    if (!compute_geolocation(&firstColumn, &lastColumn, &firstLine, &lastLine)) {
        gryvane::say_box_without_data(Get_Word("LatitudeMin="), Get_Word("LatitudeMax="),
                                      Get_Word("LongitudeMin="), Get_Word("LongitudeMax="));
        return;
    }
    gryvane::exportio::BinnedAsPlain plain;
    int columnStep = -1, lineStep = -1;
    // An expanded geolocation plane is made, not read: it holds no fill of its own.
    if (box && !(c.modis && OUTFILE.expansionKind != 0) &&
        !gryvane::window_holds_valid_data(firstColumn, lastColumn, firstLine, lastLine))
        return;
    if (box) {
        if (c.modis && INDEX.rank > 1)
            set_EXPORT_SELECT(Get_Word("LongitudeMin="), Get_Word("LongitudeMax="),
                              Get_Word("LatitudeMin="), Get_Word("LatitudeMax="),
                              dimension_size(INDEX.widthDim), dimension_size(INDEX.heightDim));
        if (HDFVERBOSE) {
            echo(c, fileName, true);
            std::printf(" ( line: (start %d end %d) column: (start %d end %d)\n", firstLine,
                        lastLine, firstColumn, lastColumn);
        }
    } else {
        firstColumn = word("ColumnStart="), columnStep = word("ColumnStep=");
        firstLine = word("LineStart="), lineStep = word("LineStep=");
        // The sampled mode gives no ends: the writers receive starts and steps, with -1 for the
        // last line and column. In box mode it is the steps that stay at -1.
        lastColumn = lastLine = -1;
        if (c.modis && INDEX.rank > 1)
            set_EXPORT_SELECTSIMP(firstColumn, columnStep, firstLine, lineStep,
                                  dimension_size(INDEX.widthDim), dimension_size(INDEX.heightDim));
        if (HDFVERBOSE) echo(c, fileName, false);
    }
    const std::string outputName = gryvane::handler::text_of(STRINGS.OUTPUTSDSname);
    // An empty name is passed as a null pointer, so the HDF writers can tell that none was given.
    const char *sdsName = outputName.empty() ? nullptr : outputName.c_str();
    const int split = word("SplitSDS=");
    // Only the MODIS commands take the expanding writers. The plain commands ignore the kind here,
    // although is_an_expand_SDS ran for them too.
    if (c.modis && OUTFILE.expansionKind != 0) {
        if (c.hdf)
            HDF_readfiledumpRAWvaluesHDFMOD250(localtext, firstColumn, lastColumn, columnStep,
                                               firstLine, lastLine, lineStep, 0, sdsName);
        else
            HDF_readfiledumpRAWvaluesMOD250(localtext, firstColumn, lastColumn, columnStep,
                                            firstLine, lastLine, lineStep, 0);
    } else if (c.hdf) {
        HDF_readfiledumpRAWvaluesHDFdoit(localtext, firstColumn, lastColumn, columnStep,
                                         firstLine, lastLine, lineStep, split, sdsName);
    } else {
        HDF_readfiledumpRAWvaluesdoit(localtext, firstColumn, lastColumn, columnStep, firstLine,
                                      lastLine, lineStep, split, plane, word("X="), word("Y="));
    }
}

}  // namespace

// The kind ends as 1 or 2 (twice or four times the lines and columns) only when ExpandGeolocation=
// is set, an entry is selected, the product type is 1 or 2 and the data set is a latitude or
// longitude one. In all other cases it is 0, so a kind from an earlier command does not survive.
void is_an_expand_SDS() {
    OUTFILE.expansionKind = 0;
    const int entry = HDFFILE.current;
    if (word("ExpandGeolocation=") == 0 || entry < 0 || entry >= CONTENT_SLOTS) return;
    const int product = ATMCOR.productType;
    if (product == 1 || product == 2) OUTFILE.expansionKind = product;
    if (OUTFILE.expansionKind == 0) return;
    int32_t w = 0, h = 0, type = 0, size = 0;
    char name[256] = "";
    get_sdssliceinfo(HDFFileName, HDFFILE.index[entry], &w, &h, &type, &size, nullptr, name);
    const bool longitude = strncasecmp(name, "LONGITUDE", 9) == 0;
    // Only the beginning of the name is compared, in any letter case, so a name with a suffix
    // after LATITUDE still keeps the expansion.
    if (!longitude && strncasecmp(name, "LATITUDE", 8) != 0) OUTFILE.expansionKind = 0;
    // The early returns above leave longitudePlane as it was, so it has a meaning only beside a
    // non-zero kind.
    OUTFILE.longitudePlane = longitude ? 1 : 0;
}

// Fills the shared EXPORT_GEOLOCATION and, for a box, the four outputs with a window counted from
// 1. Without a box the outputs are not touched, so the caller has to set them beforehand. False
// means that the box holds no data.
bool compute_geolocation(int *firstColumnOut, int *lastColumnOut, int *firstLineOut,
                         int *lastLineOut) {
    ExportGeolocation &g = EXPORT_GEOLOCATION;
    g.lonMin = g.lonMax = g.latMin = g.latMax = 0;
    g.flag = 0;
    int32_t width = 0, height = 0;
    if (!box_mode()) {
        slice_size(&width, &height);
        const int firstColumn = word("ColumnStart="), firstLine = word("LineStart=");
        const int columnStep = word("ColumnStep="), lineStep = word("LineStep=");
        g.firstColumn = firstColumn;
        g.firstLine = firstLine;
        // A step of 0 is refused later by the writer; nothing is divided here.
        g.lastColumn = columnStep == 0 ? -1 : (width - firstColumn + 1) / columnStep + firstColumn;
        // The number of whole steps is added to the first line, so this is not a line of the data
        // set: height 100 with LineStart=11 and LineStep=10 gives 90 / 10 + 11 = 20.
        g.lastLine = lineStep == 0 ? -1 : (height - firstLine + 1) / lineStep + firstLine;
        return true;
    }
    const int expansion = OUTFILE.expansionKind;
    // Here 0 means no expansion; for a swath the factor is then worked out from the sizes further
    // down.
    int factor = expansion == 1 ? 2 : expansion == 2 ? 4 : 0;
    build_1km_latlon_resolution(HDFFileName, 0, -1);
    const double latMin = Get_Word("LatitudeMin="), latMax = Get_Word("LatitudeMax=");
    const double lonMin = Get_Word("LongitudeMin="), lonMax = Get_Word("LongitudeMax=");
    int row1 = 0, column1 = 0, row2 = 0, column2 = 0;
    // Both corners are looked up even when the first one fails, because the cells of either one
    // may still widen the window below.
    const bool low = get_MODIS_indexNS(latMin, lonMin, &row1, &column1) != 0;
    const bool high = get_MODIS_indexNS(latMax, lonMax, &row2, &column2) != 0;
    // A swath's box takes every line and column holding a pixel inside it (its corners'
    // cells leave out the pixels of a box cut slantwise across the scans); a box holding
    // no pixel centre, the cells of its corners.
    int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
    if (GEOMETRY.gridParams.code == -1) gryvane::read_fill_geolocation(HDFFileName);
    if (GEOMETRY.gridParams.code == -1 && gryvane::box_cells(latMin, latMax, lonMin, lonMax, &r0, &r1, &c0, &c1)) {
        row1 = r0, row2 = r1, column1 = c0, column2 = c1;
    } else if (!(low && high) && GEOMETRY.gridParams.code != 77) {
        // A corner outside the data: the cells inside the box, with the corner that was found.
        if (!gryvane::box_cells(latMin, latMax, lonMin, lonMax, &r0, &r1, &c0, &c1)) return false;
        // Widens the window to take in one more cell: rows 10 to 20 with a corner found at row 8
        // become 8 to 20.
        auto take = [&](int r, int c) {
            r0 = std::min(r0, r), r1 = std::max(r1, r), c0 = std::min(c0, c), c1 = std::max(c1, c);
        };
        if (low) take(row1, column1);
        if (high) take(row2, column2);
        row1 = r0, row2 = r1, column1 = c0, column2 = c1;
    }
    int firstColumn = std::min(column1, column2) + 1, lastColumn = std::max(column1, column2) + 1;
    int firstLine = std::min(row1, row2) + 1, lastLine = std::max(row1, row2) + 1;
    const bool swath = GEOMETRY.gridParams.code == -1;
    if (swath) {
        slice_size(&width, &height);
        if (factor == 0) {
            int32_t geoWidth = 0, geoHeight = 0;
            set_geometry_arrays(&geoWidth, &geoHeight, nullptr, nullptr);
            // The box was found in geolocation cells, so the window is scaled by the ratio of
            // widths: 2708 / 1354 = 2. The division drops the remainder, and 0 leaves the window
            // unscaled.
            factor = geoWidth > 0 ? width / geoWidth : 0;
        }
        if (factor != 0) {
            // A first column or line of 1 stays at the edge and is not moved inwards. With factor
            // 4, columns 3 to 5 become 12 to 20 while columns 1 to 5 become 1 to 20.
            if (firstColumn > 1) firstColumn *= factor;
            if (firstLine > 1) firstLine *= factor;
            lastColumn *= factor;
            lastLine *= factor;
        }
        // The last line and column are cut to the plane being written, which is factor times the
        // slice when it is expanded. Lines use the factor taken from the widths, so they can
        // overshoot the height.
        const long long columnLimit = expansion ? (long long)width * factor : width;
        const long long lineLimit = expansion ? (long long)height * factor : height;
        if (lastColumn > columnLimit) lastColumn = int(columnLimit);
        if (lastLine > lineLimit) lastLine = int(lineLimit);
    }
    *firstColumnOut = g.firstColumn = firstColumn;
    *lastColumnOut = g.lastColumn = lastColumn;
    *firstLineOut = g.firstLine = firstLine;
    *lastLineOut = g.lastLine = lastLine;
    g.latMin = latMin, g.latMax = latMax, g.lonMin = lonMin, g.lonMax = lonMax;
    // Only a grid's box raises the flag; a swath's window is recorded with the flag at 0.
    g.flag = swath ? 0 : 1;
    return true;
}

// The braces fill modis, hdf and the echoed name in that order; the four entry points differ in
// nothing else.
void Ftrdec_export_MODIS_raw_sds(char *rest) {
    run_raw_export({true, false, "export_MODIS_raw_SDS"}, rest);
}

void Ftrdec_export_raw_sds(char *rest) { run_raw_export({false, false, "export_raw_SDS"}, rest); }

void Ftrdec_export_MODIS_raw_sds_to_hdf(char *rest) {
    run_raw_export({true, true, "export_MODIS_raw_SDS_to_HDF"}, rest);
}

void Ftrdec_export_raw_sds_to_hdf(char *rest) {
    run_raw_export({false, true, "export_raw_SDS_to_HDF"}, rest);
}
