// Level-1B geolocation expanded to 500 m or 250 m on export: the 1 km latitude or
// longitude plane densified to the file's resolution, as plane file or HDF data set.
#include <hdf/mfhdf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "content/content.h"
#include "export/data_output.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "modis/modis.h"

namespace io = gryvane::exportio;

namespace {

// The densified plane: factor x the 1 km size, 32-bit floats.
struct Expanded {
    // Freed with std::free, so the expansion must hand over malloc'd memory. The struct owns it:
    // pass it by pointer, since a copy would free the same buffer twice.
    float *values = nullptr;
    int32_t width = 0, height = 0;
    ~Expanded() { std::free(values); }
};

// The sub-area from the arguments or, from the dialog, from the panel in lines and
// columns of the densified plane; false when nothing is to be done.
bool sub_area(bool fromDialog, int factor, int x1, int x2, int xs, int y1, int y2, int ys,
              io::SubArea *sub) {
    // Required by panel_sub_area but not passed on: a latitude or longitude plane is
    // two-dimensional and has no slices to split.
    int split = 0;
    if (fromDialog && !io::panel_sub_area(factor, false, &x1, &x2, &xs, &y1, &y2, &ys, &split))
        return false;
    *sub = io::make_sub_area(x1, x2, xs, y1, y2, ys);
    return true;
}

// Success is judged by the buffer alone: e->values stays null when the interpolation yields
// nothing, and e then frees nothing.
bool expand(int factor, Expanded *e) {
    const SatelliteFileState &a = ATMCOR;
    const float *lat = a.fileLat, *lon = a.fileLon;
    int32_t w = a.fileGeoWidth, h = a.fileGeoHeight;
    // One missing array is enough to replace both. The size is passed by address along with them,
    // so latitude, longitude, width and height all come from the same source.
    if (!lat || !lon) {
        float *l = nullptr, *o = nullptr;
        set_geometry_arrays(&w, &h, &l, &o);
        lat = l, lon = o;
    }
    if (OUTFILE.longitudePlane == 1)
        compute_geometry_interpolation_longitude(lon, &e->values, factor, w, h, &e->width,
                                                 &e->height);
    else
        compute_geometry_interpolation_latitude(lat, &e->values, factor, w, h, &e->width,
                                                &e->height);
    if (e->values) return true;
    hdf_message("Unable to expand data (memory)!!");
    return false;
}

// Kind 2 means 250 m cells, 1000 / 250 = 4 per kilometre; every other kind, 0 included, gives 2,
// the 500 m factor.
int expansion_factor() { return OUTFILE.expansionKind == 2 ? 4 : 2; }

}  // namespace

void HDF_readfiledumpRAWvaluesMOD250(const std::string &path, int firstColumn, int lastColumn,
                                     int columnStep, int firstLine, int lastLine, int lineStep,
                                     int fromDialog) {
    const int factor = expansion_factor();
    io::SubArea sub;
    // Settled before the expansion, so a refused panel entry ends the export with nothing computed
    // or written.
    if (!sub_area(fromDialog != 0, factor, firstColumn, lastColumn, columnStep, firstLine,
                  lastLine, lineStep, &sub))
        return;
    Expanded e;
    if (!expand(factor, &e)) {
        gryvane::report_output_failure(path, "the geolocation cannot be expanded");
        return;
    }
    int w = e.width, h = e.height;
    // The cut works in place: e.values keeps its address while w and h take the reduced size, and
    // only these two may be used from here on.
    if (sub.active() && !io::cut_plane(path, e.values, 4, e.width, e.height, sub, &w, &h))
        return;
    if (HDFVERBOSE) std::printf(sub.active() ? "FILESAMPLING:%s\n" : "FILE:%s\n", path.c_str());
    FILE *header = nullptr;
    // The plane goes first, so a failed write leaves without producing a header. Widening w and h
    // before multiplying keeps the count out of int range limits.
    if (!io::write_plane_file(path, e.values, size_t(w) * size_t(h), 4)) {
        hdf_message("Unable to write Output files!!");
        return;
    }
    // Number type 5 is float32, matching the 4-byte values written above.
    filecom_header(0, &header, w, h, 5, path, nullptr);
    if (header) std::fprintf(header, "\tFILE:%s\n", path.c_str());
    filecom_header(1, &header, 0, 0, 0, "", nullptr);
}

void HDF_readfiledumpRAWvaluesHDFMOD250(const std::string &path, int firstColumn,
                                        int lastColumn, int columnStep, int firstLine,
                                        int lastLine, int lineStep, int fromDialog,
                                        const char *sdsName) {
    const int factor = expansion_factor();
    io::SubArea sub;
    if (!sub_area(fromDialog != 0, factor, firstColumn, lastColumn, columnStep, firstLine,
                  lastLine, lineStep, &sub))
        return;
    const int entry = HDFFILE.current;
    int32_t w0 = 0, h0 = 0, numberType = 0, valueSize = 0;
    char name[256] = "";
    // The entry is range-checked before it indexes the table; -1 stands for no data set.
    const int32_t sdsIndex = entry >= 0 && entry < CONTENT_SLOTS ? HDFFILE.index[entry] : -1;
    // Only the name is used afterwards: size and type describe the 1 km source, not the densified
    // plane.
    get_sdssliceinfo(HDFFileName, sdsIndex, &w0, &h0, &numberType, &valueSize, nullptr, name);
    Expanded e;
    if (!expand(factor, &e)) {
        gryvane::report_output_failure(path, "the geolocation cannot be expanded");
        return;
    }
    // Must exist before open_hdf_output, which opens its copy. Each return before keep() leaves an
    // existing file at the path unchanged.
    io::NewOutput fresh(path);
    const int32_t sd = io::open_hdf_output(path);
    if (sd == -1) return;
    int w = e.width, h = e.height;
    if (sub.active() && !io::cut_plane(path, e.values, 4, e.width, e.height, sub, &w, &h)) {
        SDend(sd);
        return;
    }
    // Recorded after the cut, so these are the dimensions really written.
    EXPORT_GEOLOCATION.outColumns = w;
    EXPORT_GEOLOCATION.outLines = h;
    std::string outName = sdsName && sdsName[0] ? sdsName : name;
    outName.push_back('\0');
    // HDF dimensions run slowest first, hence lines before columns. The same array serves as the
    // edge lengths, so one call writes the whole plane.
    int32 dims[2] = {h, w}, start[2] = {0, 0};
    // The values are float32 whatever the source's declared type.
    const int32 sds = SDcreate(sd, &outName[0], DFNT_FLOAT32, 2, dims);
    if (sds == FAIL || SDwritedata(sds, start, nullptr, dims, e.values) == FAIL) {
        // When SDcreate itself failed there is no data set identifier to end.
        if (sds != FAIL) SDendaccess(sds);
        hdf_message("Unable to create the SDS record!!");
        gryvane::report_output_failure(path, "the data set cannot be written");
        SDend(sd);
        return;
    }
    CopyLocalAttr(sd, sds, HDFFileName, sdsIndex);
    CopyGlobalAttr(sd, HDFFileName, path.c_str());
    // Data set access ends before the file, and keep() follows SDend because the copy must be
    // closed before it is checked and put in place.
    SDendaccess(sds);
    SDend(sd);
    fresh.keep();
}
