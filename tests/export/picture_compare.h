// Comparisons of two exported pictures: decoded pixels, the geometry their .met declares,
// the 24-bit raster of an HDF file and how far the picture reaches across its width.
#pragma once

#include <hdf/mfhdf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "export/export_fixture.h"
#include "support/child.h"
#include "support/modis_fixtures.h"
#include "support/test_env.h"

namespace export_test {

// Share of the width from the first to the last coloured pixel, in the row where it is
// widest.
inline double filled_share(const std::vector<unsigned char> &rgb, int width, int height) {
    if (width < 1 || height < 1 || rgb.size() < size_t(width) * height * 3) return -1;
    double widest = 0;
    for (int y = 0; y < height; y++) {
        int first = -1, last = -1;
        const size_t row = size_t(y) * width * 3;
        for (int x = 0; x < width; x++) {
            const unsigned char *p = &rgb[row + size_t(x) * 3];
            if (p[0] + p[1] + p[2] <= 30) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first >= 0) widest = std::max(widest, double(last - first + 1) / width);
    }
    return widest;
}

inline int met_number(const std::string &met, const char *key) {
    int v = -1;
    const size_t at = met.find(key);
    if (at != std::string::npos) std::sscanf(met.c_str() + at + std::strlen(key), "%d", &v);
    return v;
}

// Decoded pixels of two pictures of one size: how many differ, and the first that does.
inline std::string pixel_differences(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b, int width) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    long differ = 0, first = -1;
    for (size_t k = 0; k < a.size(); k += 3)
        if (a[k] != b[k] || a[k + 1] != b[k + 1] || a[k + 2] != b[k + 2]) {
            if (first < 0) first = long(k / 3);
            differ++;
        }
    if (!differ) return "";
    return std::to_string(differ) + " pixels differ, the first at column " + std::to_string(first % width) +
           " row " + std::to_string(first / width);
}

// The .met text without its first line, which names the file.
inline std::string met_geometry(const std::string &met) {
    const size_t rule = met.find('\n'), named = met.find('\n', rule + 1);
    return named == std::string::npos ? met : met.substr(0, rule + 1) + met.substr(named + 1);
}

// The 24-bit raster of an HDF file, empty when it cannot be read.
inline std::vector<unsigned char> hdf_raster(const std::string &file, int *width, int *height) {
    int32 w = 0, h = 0;
    intn interlace = 0;
    *width = *height = 0;
    if (DF24restart() != 0 || DF24getdims(file.c_str(), &w, &h, &interlace) != 0 || w < 1 || h < 1) return {};
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    if (DF24getimage(file.c_str(), rgb.data(), w, h) != 0) return {};
    *width = int(w), *height = int(h);
    return rgb;
}

// A level-1B granule at 72-75 N, 10-30 E, its 500 m and 250 m companions removed; counts
// that differ from pixel to pixel (the picture is coloured by their range).
inline gryvane_test::Level1BSet write_high_latitude_granule() {
    gryvane_test::Level1BSetOptions o;
    o.lat0 = 72, o.dlat = 3, o.lon0 = 10, o.dlon = 20;
    o.withHalfKm = false;
    o.dn = [](const std::string &, int, int r, int c) -> uint16_t { return uint16_t(2000 + 97 * std::abs(15 - r) + 13 * c); };
    const gryvane_test::Level1BSet set = gryvane_test::write_level1b_set(gryvane_test::work_dir(), o);
    std::remove(set.quarterKm.c_str());
    return set;
}

// How two JPEG exports differ in their declared geometry (the .met texts, the file names
// aside) and their pixels, and whether the first fills its width (a row from edge to edge);
// empty when they agree and it does. `width` and `height` receive the first one's size.
inline std::string jpeg_differences(const std::string &jpeg, const std::string &other, int *width, int *height) {
    const std::string met = gryvane_test::read_file(jpeg + ".met"), otherMet = gryvane_test::read_file(other + ".met");
    *width = met_number(met, "Sizes width: "), *height = met_number(met, "height: ");
    if (*width < 100 || *height < 10) return "no picture declared: " + met;
    if (met_geometry(met) != met_geometry(otherMet)) return "declared " + met + " and " + otherMet;
    const std::string decoded = decoded_rgb(jpeg), otherDecoded = decoded_rgb(other);
    const std::vector<unsigned char> rgb(decoded.begin(), decoded.end());
    if (rgb.size() != size_t(*width) * *height * 3) return "not the declared size";
    const double share = filled_share(rgb, *width, *height);
    if (!(share > 0.95)) return "the picture fills " + std::to_string(share) + " of its width";
    return pixel_differences(rgb, std::vector<unsigned char>(otherDecoded.begin(), otherDecoded.end()), *width);
}

// The command-file form of the data-set picture exports: layer 0 of `sds` in `file` on the
// projection line `projection`, after the lines `settings`, written to `dir` (ending in "/")
// as DefaultName.jpg, at the export window's JPEG quality, and DefaultName.hdf. The run's
// result.
inline gryvane_test::ChildResult command_file_pictures(const std::string &file, const std::string &sds,
                                                       const std::string &projection, const std::string &dir,
                                                       const std::string &settings = "") {
    const std::string options = " SDSName=\"" + sds + "\" Index=0";
    gryvane_test::write_file(dir + "run.cmd", "SET_OUTPUT_DIRECTORY " + dir + "\nSET_INPUT_HDF_FILE " + file +
                                                  "\nSET_PROJECTION_TO_GEOMETRY " + projection +
                                                  "\nSELECT_SDS SDSName=\"" + sds + "\"\n" + settings +
                                                  "CREATE_MODIS_SDS_JPEG_IMAGE FileName=DefaultName.jpg" +
                                                  options + " Quality=75\nCREATE_MODIS_SDS_HDF_IMAGE FileName=DefaultName.hdf" +
                                                  options + "\n");
    gryvane_test::ChildOptions run;
    run.args = {dir + "run.cmd"};
    run.unsetEnv = {"DISPLAY"};
    return gryvane_test::run_gryvane(run);
}

}  // namespace export_test
