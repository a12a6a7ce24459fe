// Command file of the reprojection settings window: "DATA_COM", a summary of the settings
// with suggested sizes, and "LAUNCH.com", a command file that makes a true-colour JPEG of
// the open granule with the window's projection, box and size.
#include "batch/launch_files.h"

#include "app/app.h"
#include "app/numeric.h"
#include "batch/batch.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "modis/modis.h"
#include "proj/proj.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// Zero-based, so a month number from 1 to 12 is looked up at month - 1 after a range check.
const char *const MONTH[12] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

namespace {

// Returns printf-style text of at most 1023 characters; anything longer is cut. File and directory
// names are therefore appended as strings below and do not pass through here.
std::string format(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

// The command language has no escaping: these characters would change what a line says.
bool allowed_in_command_file(const char *s) {
    // Bytes are read as unsigned so that those from 0x80 up, as in UTF-8 names, pass; as negative
    // chars they would fall under the control-character test. An empty name is allowed.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p)
        if (*p == '"' || *p == '[' || *p == ']' || *p == '\\' || *p < 0x20 || *p == 0x7f) return false;
    return true;
}

// Writes through a temporary name in the working directory and a rename.
bool write_whole(const char *name, const std::string &content) {
    // mkstemp writes the chosen name over the X's, hence the modifiable string. Staying in the
    // target's directory lets rename replace the old file in one step, so a reader finds either
    // the old content or the new, not a half-written file.
    std::string temporary = std::string(name) + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) return false;
    size_t done = 0;
    // write may accept only part of the data, so the loop goes on from what was taken. An error or
    // a zero count ends it with done short of the size, which marks the failure below.
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    // close is reached only when all bytes were written, and its result counts because a delayed
    // write error can show up there.
    const bool written = done == content.size() && close(fd) == 0;
    if (!written || std::rename(temporary.c_str(), name) != 0) {
        // Only a short write leaves the descriptor open here; in the other failures it has already
        // been closed, and a second close could hit a descriptor reused elsewhere.
        if (done != content.size()) close(fd);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

namespace gryvane {

// Builds both texts from the shared settings without touching the disk. The two outputs are
// assigned only at the very end, so a refusal leaves them as they were and sets just the refused
// name.
bool build_command_files(std::string *dataCom, std::string *launchCom, std::string *refused) {
    const char *slash = std::strrchr(HDFFileName, '/');
    const std::string base = slash ? slash + 1 : HDFFileName;
    if (!allowed_in_command_file(base.c_str())) {
        *refused = base;
        return false;
    }
    // The directory list ends at its first null entry or at kAssocDirCount; the loop that writes
    // the directories below stops the same way, so each one written has been checked here.
    for (int i = 0; i < kAssocDirCount && ASSOCDIR[i]; i++)
        if (!allowed_in_command_file(ASSOCDIR[i])) {
            *refused = ASSOCDIR[i];
            return false;
        }
    // A shorter name is taken whole. With an eight-character product name such as MOD021KM, the 22
    // characters of a standard MODIS name cover product, acquisition day and time.
    const std::string image = base.substr(0, 22);
    const int code = paramsTOBE.code;
    const ProjectionParams &p = paramsTOBE;
    // Stays empty for projections other than codes 21 and 17; the end of the projection command
    // below depends on that.
    std::string centre;
    if (code == 21) centre = format("CenterLongitudeTo= %.6f", p.centreLon);
    if (code == 17)
        centre = format("CenterLongitudeTo= %.6f CenterLatitudeTo= %.6f", p.centreLon, p.centreLat);
    const std::string realSize =
        format("#REALSIZE   width= %d  height= %d", int(BUILDCOM.width), int(BUILDCOM.height));
    const GranuleGeometry &g = GEOMETRY;
    // The range check keeps a missing or bad month from indexing outside the table.
    const char *month = g.month >= 1 && g.month <= 12 ? MONTH[g.month - 1] : "?";
    const std::string title = format(". Gryvane project (VXN-PDRQ)  (MODIS %s %d %d [%dh%d] (......)",
                                     month, int(g.day), int(g.year), int(g.hour), int(g.minute));
    const UserGeometry &u = USERGEOMETRY;
    // Equal limits mean that no user limits were given, so 0 and 0 select the granule's own. The
    // two texts below decide this separately for latitude and longitude.
    const bool userLat = u.latMin != u.latMax, userLon = u.lonMin != u.lonMax;
    const std::string latText = format("LatitudeMinTo=%.5f LatitudeMaxTo=%.5f",
                                       userLat ? u.latMin : g.latMin, userLat ? u.latMax : g.latMax);
    const std::string lonText = format("LongitudeMinTo=%.5f LongitudeMaxTo=%.5f",
                                       userLon ? u.lonMin : g.lonMin, userLon ? u.lonMax : g.lonMax);
    const UserGeometry &span = u;
    const double latMin = userLat ? span.latMin : g.latMin, latMax = userLat ? span.latMax : g.latMax;
    const double lonMin = userLat ? span.lonMin : g.lonMin, lonMax = userLat ? span.lonMax : g.lonMax;
    // Kilometres, at 111.111 km per degree. A degree of longitude shrinks with the cosine of the
    // mean latitude: a box from 50 to 70 degrees north and 20 degrees wide is 2222.2 km high and
    // 1111.1 km wide.
    const double Y = (latMax - latMin) * 111.111;
    const double X = (lonMax - lonMin) * 111.111 * std::fabs(std::cos((latMin + latMax) / 2.0 * M_PI / 180.0));
    // Code 28 gets a size computed from the box at four pixels per kilometre, that is 250 m
    // pixels; the other projections keep the size set in the window.
    const std::string sizeText =
        code == 28 ? format("WidthTo= %d HeightTo= %d", float_to_int<int>(X * 4), float_to_int<int>(Y * 4))
                   : format("WidthTo= %d HeightTo= %d", int(BUILDCOM.width), int(BUILDCOM.height));
    // Six limits in the order minimum, maximum for red, then green, then blue.
    const float *c = RGBSHIFT.log;
    const std::string colourText = format("minR=%.1f maxR=%.1f minG=%.1f maxG=%.1f minB=%.1f maxB=%.1f",
                                          c[0], c[1], c[2], c[3], c[4], c[5]);
    const bool overflow = PIXELFILTER.overflow_on != 0;
    const std::string filter =
        overflow ? "set_MODIS_pixel_filter Level1bRGBOver" : "set_MODIS_pixel_filter";
    // Full size at 250 m per pixel, with half a pixel added before the conversion. Kept as long
    // long so that the products H * L and W * L below cannot overflow.
    const long long W = float_to_int<int>(X / 0.25 + 0.5), H = float_to_int<int>(Y / 0.25 + 0.5);

    std::string d;
    d += base + "\n";
    d += format("%s  %s\n", projection_name(code), centre.c_str());
    d += realSize + "\n" + title + "\n......\n" + sizeText + "\n" + latText + "\n" + lonText + "\n";
    d += colourText + "\n" + filter + "\n*\n";
    d += format(" x =  1km= %.1f 500m= %.1f 250m = %.1f\n", X, X / 0.5, X / 0.25);
    d += format(" y =  1km= %.1f 500m= %.1f 250m = %.1f\n", Y, Y / 0.5, Y / 0.25);
    d += format("WidthTo= %d HeightTo= %d\n", int(W), int(H));
    // Suggested sizes whose longer side is L and whose other side keeps the proportions, rounded
    // down. With W = 4444 and H = 8889, L = 600 gives 299 by 600. An empty box gives 0 by 0 and no
    // division by zero.
    for (long long L : {600LL, 1536LL, 3000LL}) {
        long long w = 0, h = 0;
        if (W > H) w = L, h = H * L / W;
        else if (H > 0) w = W * L / H, h = L;
        d += format("WidthTo= %lld HeightTo= %lld\n", w, h);
    }

    const std::string indent22(22, ' '), indent23(23, ' '), indent25(25, ' ');
    std::string l;
    l += "verbose\nclear_data\n";
    for (int i = 0; i < kAssocDirCount && ASSOCDIR[i]; i++)
        l += std::string("set_input_directory              ") + ASSOCDIR[i] + "\n";
    l += "set_output_directory             ./\n\n\n";
    l += "#" + std::string(33, '=') + " Image control file setting " + std::string(25, '=') + "\n";
    l += "clear_data\n\n";
    l += "add_earth_icon                  x=10 y=10 width=100 height=100\n";
    l += "add_image_frame  Size=15 Red=220 Green=220 Blue=220 FontName=\"Courb.ttf\" \\\n";
    l += indent23 + "TitleColor=\"Black\" TitleSizeFactor=1.0 \\\n";
    // The title holds an opening bracket, which starts a remark in the command language. Inside
    // the quotes Ftr_filter_line copies it unchanged; outside them the rest of the line would be
    // dropped.
    l += indent23 + "TopTitle=\"" + title + "\"\\\n";
    l += indent23 + "BottomTitle=\"" + base + "\"\n\n";
    l += "set_input_hdf_file              " + base + "\n";
    // Begins with '#', so the command reader skips it as a comment.
    l += realSize + "\n";
    l += std::string("set_projection_to_geometry ProjectionTo=\"") + command_projection_name(code) +
         "\"  " + sizeText + " \\\n";
    l += indent22 + latText + " \\\n";
    // A backslash at the end joins a line to the next one, so the longitude line carries it only
    // when a centre line follows.
    if (centre.empty()) {
        l += indent22 + lonText + " \n";
    } else {
        l += indent22 + lonText + " \\\n";
        l += indent22 + centre + " \n";
    }
    l += "\nset_image_RGB_composite VISIBLE\n";
    // DATA_COM names the filter in either case, but the command file sets it only for the overflow
    // variant.
    if (overflow) l += filter + "\n";
    l += "create_MODIS_JPEG_image" + std::string(9, ' ') + "FileName=\"" + image +
         ".jpg\"  RGBMode=\"LogStandard\"  \\\n";
    l += indent25 + colourText + " \\\n";
    l += indent25 + "Quality=75\n\n";
    *dataCom = d;
    *launchCom = l;
    return true;
}

}  // namespace gryvane

void Zel_createbuildfile() {
    // Comes first because the builder reads the settings from shared globals.
    get_user_reprojection_geometry();
    std::string dataCom, launchCom, refused;
    if (!gryvane::build_command_files(&dataCom, &launchCom, &refused)) {
        std::snprintf(text, sizeof text, "Name not allowed in a command file: %s", refused.c_str());
        hdf_message(text);
        return;
    }
    // The pairs only refer to the two strings, which outlive the loop. DATA_COM is written first,
    // so a failure on LAUNCH.com leaves the new DATA_COM in place.
    for (const auto &[name, content] : {std::pair<const char *, const std::string &>{"DATA_COM", dataCom},
                                        std::pair<const char *, const std::string &>{"LAUNCH.com", launchCom}}) {
        if (!write_whole(name, content)) {
            std::snprintf(text, sizeof text, "Unable to create %s", name);
            hdf_message(text);
            return;
        }
    }
}
