// The ".met" text headers of raw planes, JPEG and GeoTIFF images, and the HDF raster report.
#include <cerrno>
#include <clocale>
#include <cstring>
#include <cstdio>
#include <string>
#include "export/export.h"
#include "export/temp_output.h"
#include "hdf/attributes.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"

namespace {

// The rule carries its own line break, so formats put the next text straight after its %s.
const char *kRule = "==========================================================\n";

// Numbers in headers always use "." as decimal point.
struct CNumericLocale {
    // Declared before `previous`, which needs it: members are initialised in this order. uselocale
    // changes the calling thread only, and if newlocale fails `c` is null and the locale stays as
    // it was.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
    locale_t previous = c ? uselocale(c) : (locale_t)0;
    ~CNumericLocale() {
        if (!c) return;
        // The old locale must be back in use before `c` is freed, since a locale still in use may
        // not be freed. Nested guards unwind in reverse order, so an inner one hands back the
        // outer one's locale.
        uselocale(previous);
        freelocale(c);
    }
};

// Each text ends with a line break, so callers add none. Codes not listed are reported as unknown,
// not refused.
const char *type_text(int numberType) {
    switch (numberType) {
        case 4: return " 8 bit unsigned (text)\n";
        case 5: return " 32 bit float\n";
        case 6: return " 64 bit float\n";
        case 20: return " 8 bit signed\n";
        case 21: return " 8 bit unsigned\n";
        case 22: return " 16 bit signed\n";
        case 23: return " 16 bit unsigned\n";
        case 24: return " 32 bit integer signed\n";
        case 25: return " 32 bit integer unsigned\n";
        default: return " data type unknown\n";
    }
}

// The raw-plane header open between mode 0 and mode 1: written under a temporary name.
struct OpenHeader {
    // Null means no raw header is open; filecom_header tests this and clears it after closing.
    FILE *file = nullptr;
    gryvane::exportio::TempOutput tmp;
    // Final name, kept from mode 0 because the rename happens only in mode 1.
    std::string target;
};
// There is one slot, so only one raw header can be open under a temporary name at a time.
OpenHeader rawHeader;

// Opens a stream on a temporary file beside the target; null when it cannot.
FILE *open_text(const std::string &target, gryvane::exportio::TempOutput &tmp) {
    if (!gryvane::exportio::open_beside(target, tmp)) return nullptr;
    FILE *f = fdopen(tmp.fd, "w");
    if (!f) {
        // The stream was not made, so the descriptor still belongs to `tmp`, which is discarded
        // with the reason fdopen left in errno.
        gryvane::exportio::discard(tmp, std::strerror(errno));
        return nullptr;
    }
    // The stream owns the descriptor from here and fclose will close it; -1 keeps `tmp` from
    // holding a second claim to it.
    tmp.fd = -1;
    return f;
}

void close_text(FILE *f, gryvane::exportio::TempOutput &tmp, const std::string &target) {
    // Read before fclose, after which the stream may not be touched.
    const bool written = !std::ferror(f);
    // fclose comes first in the condition so that the stream is closed even after an earlier write
    // error. It also flushes the last buffer, so a full disk may show up only here. EIO stands in
    // when errno holds no reason.
    if (std::fclose(f) != 0 || !written) gryvane::exportio::discard(tmp, std::strerror(errno ? errno : EIO));
    else gryvane::exportio::commit(tmp, target);
}

}  // namespace

void filecom_latlon(FILE *header, int width, int height) {
    const GranuleGeometry &g = GEOMETRY;
    // Equal latitude bounds count as no known geometry, and then the selection is left out too.
    if (g.latMin == g.latMax) return;
    std::fprintf(header,
                 "        (Input SDS) Latitude range:  %f , %f \n"
                 "                    Longitude range: %f , %f\n",
                 g.latMin, g.latMax, g.lonMin, g.lonMax);
    ExportSelection &s = EXPORT_SELECT;
    // Equal first and last columns mean that there is no selection to describe.
    if (s.firstColumn == s.lastColumn) return;
    // A negative last column marks an end not yet worked out. First column 11, step 2 and width
    // 100 give 211. The result is stored in the shared EXPORT_SELECT, so later calls reuse it.
    if (s.lastColumn < 0) {
        s.lastColumn = s.firstColumn + s.columnStep * width;
        s.lastLine = s.firstLine + s.lineStep * height;
    }
    // Equal longitudes mean the bounds are still to be looked up. They are filled in place, so a
    // later header with differing bounds skips this. The lookup takes each index less one: columns
    // 11 and 211 go in as 10 and 210.
    if (s.lonMin == s.lonMax)
        get_MODIS_rawindex2(s.firstColumn - 1, s.lastColumn - 1, s.firstLine - 1, s.lastLine - 1,
                            &s.lonMin, &s.lonMax, &s.latMin, &s.latMax, s.fullWidth, s.fullHeight);
    std::fprintf(header,
                 "        (Selection) Latitude range:  %f , %f \n"
                 "                    Longitude range: %f , %f\n",
                 s.latMin, s.latMax, s.lonMin, s.lonMax);
}

// Works in two calls: mode 0 opens the header and writes its top part, mode 1 appends the
// attributes, closes it and nulls the caller's pointer. The planes can be written between the two.
// Other modes do nothing.
void filecom_header(int mode, FILE **header, int width, int height, int numberType,
                    const std::string &basePath, const char *title) {
    CNumericLocale c;
    if (mode == 0) {
        if (rawHeader.file) {
            // A header left open by an earlier export is finished first.
            FILE *previous = rawHeader.file;
            // The stream equals the slot's, so this call commits the file and empties the slot.
            // Without it the lines below would overwrite the slot and lose the open stream.
            filecom_header(1, &previous, 0, 0, 0, "", nullptr);
        }
        // A height of 0 drops the second size: base "a" gives "a_100.met" for width 100, and
        // "a_100X50.met" with height 50.
        const std::string name = height == 0
                                     ? basePath + "_" + std::to_string(width) + ".met"
                                     : basePath + "_" + std::to_string(width) + "X" +
                                           std::to_string(height) + ".met";
        *header = open_text(name, rawHeader.tmp);
        // The caller's pointer is null here and the slot stays empty, so a later mode 1 call
        // returns at its own check.
        if (!*header) return;
        rawHeader.file = *header;
        rawHeader.target = name;
        if (title) std::fprintf(*header, "\t%s", title);
        std::fprintf(*header, "\tImage Height %d Width: %d \n", height, width);
        std::fprintf(*header, "\tImage data type: ");
        // Calibrated output is described as floating point, whatever `numberType` says.
        if (CALIBR.apply && CALIBR.mode) {
            char calibration[1024] = "";
            get_calibration_text(calibration, sizeof calibration);
            std::fprintf(*header, "Calibration is done (Floating point file ): %s\n", calibration);
        } else {
            std::fprintf(*header, "%s", type_text(numberType));
        }
        filecom_latlon(*header, width, height);
        return;
    }
    if (mode != 1 || !*header) return;
    FILE *f = *header;
    std::fprintf(f, "\nTHE ATTRIBUTES OF THE ORIGINAL SDS THAT ARE USED IN THE CONVERSION "
                    "(RESAMPLING/GEOPHYSICAL)\n");
    READ_ANCILIARY(HDFFileName, HDFFILE.current, 0);
    const std::string dashes(88, '-');
    std::fprintf(f, "%s\n", dashes.c_str());
    std::fprintf(f, "----------------------------  Ancilliary data  "
                    "-----------------------------------------\n");
    std::fprintf(f, "%s\n", dashes.c_str());
    if (ANCIL.sds_text) std::fprintf(f, "%s\n", ANCIL.sds_text);
    if (ANCIL.global_text) std::fprintf(f, "%s\n", ANCIL.global_text);
    // Only the stream opened by mode 0 has a temporary name to be renamed; any other stream is
    // just closed.
    if (f == rawHeader.file) {
        close_text(f, rawHeader.tmp, rawHeader.target);
        rawHeader.file = nullptr;
    } else {
        std::fclose(f);
    }
    *header = nullptr;
}

void add_print_info(FILE *out, ProjectionParams params) {
    if (params.code != 29) return;
    CNumericLocale c;
    // One number packs both values: 864001 splits into 86400 zones and justify 1.
    const int zones = params.rowsJustify / 10, justify = params.rowsJustify % 10;
    const ReprojectionState &t = TOWOMOD;
    const char *last = out ? "  %f %f %d %d\n" : "  %f  %f %d %d\n";
    FILE *f = out ? out : stdout;
    // The extents are ordered bottom, top, left, right, hence the indices 2, 1 for the upper left
    // corner and 3, 0 for the lower right.
    std::fprintf(f, "UpperLeftPointMtrs=(%f %f)\n LowerRightMtrs=(%f %f)\nProjection=GCTP_ISINUS\n",
                 t.extents[2], t.extents[1], t.extents[3], t.extents[0]);
    std::fprintf(f, last, params.majorAxis, GEOMETRY.centreLon, zones, justify);
}

void create_jpegMET(const std::string &imagePath, int width, int height) {
    CNumericLocale c;
    double latMin, latMax, lonMin, lonMax;
    get_image_geometry(&latMin, &latMax, &lonMin, &lonMax);
    const std::string name = imagePath + ".met";
    gryvane::exportio::TempOutput tmp;
    FILE *f = open_text(name, tmp);
    if (!f) return;
    std::fprintf(f, "%s Create jpeg file:%s\n Sizes width: %d height: %d\n Latitudes: %f %f \n"
                    " Longitudes: %f %f\n Projection: %s\n%s",
                 kRule, imagePath.c_str(), width, height, latMin, latMax, lonMin, lonMax,
                 projection_name(paramsTO.code), kRule);
    add_print_info(f, paramsTO);
    close_text(f, tmp, name);
}

void create_geotiffMET(const std::string &imagePath, int width, int height, int samples,
                       int bytes) {
    CNumericLocale c;
    const std::string name = imagePath + ".met";
    gryvane::exportio::TempOutput tmp;
    FILE *f = open_text(name, tmp);
    if (!f) return;
    // The pixel size is per sample, not per pixel: three samples of 1 byte are reported as 8 bits.
    std::fprintf(f, "%s Create geotiff file:%s\n Sizes width: %d height: %d  (PixelSize: %d Bits)\n%s",
                 kRule, imagePath.c_str(), width, height, 8 * bytes, kRule);
    add_GeoTiff_info(f, samples, bytes);
    close_text(f, tmp, name);
}

void print_hdf_raster_report(const std::string &hdfPath, int width, int height) {
    CNumericLocale c;
    if (HDFVERBOSE) {
        double latMin, latMax, lonMin, lonMax;
        get_image_geometry(&latMin, &latMax, &lonMin, &lonMax);
        std::printf("\n%s Create HDF file:%s\n Sizes width: %d height: %d\n Latitudes: %f %f \n"
                    " Longitudes: %f %f\n Projection: %s\n%s",
                    kRule, hdfPath.c_str(), width, height, latMin, latMax, lonMin, lonMax,
                    projection_name(paramsTO.code), kRule);
    }
    // Outside the verbose test on purpose of output: the projection lines go to stdout even when
    // the report above is off, though only for projection code 29.
    add_print_info(nullptr, paramsTO);
}
