// Rendering of PostScript files with ghostscript for the plot tests: exit status and
// error text, and the pixels of a page rendered at 72 dpi (kept as a PNG artefact).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "support/child.h"
#include "support/test_env.h"

namespace plot_test {

// A picture rendered by ghostscript at 72 dpi.
struct Raster {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char *at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
    bool is(int x, int y, int r, int g, int b) const {
        const unsigned char *p = at(x, y);
        return p[0] == r && p[1] == g && p[2] == b;
    }
};

// Renders with ghostscript; fails the test on a non-zero status or an error text.
inline gryvane_test::ChildResult gs(const std::vector<std::string> &args) {
    gryvane_test::ChildOptions o;
    o.args = {"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH"};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.timeoutSeconds = 120;
    return gryvane_test::run_child("/usr/bin/gs", o);
}
// The ink of a PostScript file as ghostscript's bbox device measures it, on a large page
// moved by a margin first, so that ink left of or below the origin is seen too (the
// device clips at the page). False when no box was reported.
struct InkBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline bool ink_box(const std::string &path, InkBox *box, std::string *report = nullptr) {
    const int margin = 1000;
    auto r = gs({"-sDEVICE=bbox", "-dDEVICEWIDTHPOINTS=4000", "-dDEVICEHEIGHTPOINTS=4000",
                 "-dFIXEDMEDIA", "-c", "<< /BeginPage { 1000 1000 translate } >> setpagedevice",
                 "-f", path});
    if (report) *report = r.err;
    const size_t at = r.err.find("%%BoundingBox: ");
    if (at == std::string::npos) return false;
    if (std::sscanf(r.err.c_str() + at, "%%%%BoundingBox: %d %d %d %d", &box->x0, &box->y0,
                    &box->x1, &box->y1) != 4)
        return false;
    box->x0 -= margin, box->y0 -= margin, box->x1 -= margin, box->y1 -= margin;
    return true;
}
// The box a PostScript file declares.
inline bool declared_box(const std::string &text, InkBox *box) {
    const size_t at = text.find("%%BoundingBox: ");
    return at != std::string::npos &&
           std::sscanf(text.c_str() + at, "%%%%BoundingBox: %d %d %d %d", &box->x0, &box->y0,
                       &box->x1, &box->y1) == 4;
}
inline void renders_cleanly(const std::string &path) {
    auto r = gs({"-sDEVICE=nullpage", path});
    EXPECT_EQ(r.exitStatus, 0) << path << "\n" << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("Error"), std::string::npos) << r.out << r.err;
}
// Renders on an A4 page at 72 dpi, keeps the PNG beside the build, returns the pixels.
inline Raster raster(const std::string &path, const std::string &artefact) {
    std::string dir = std::string(GRYVANE_BINARY_DIR) + "/test_artefacts";
    gryvane_test::make_dirs(dir);
    const std::vector<std::string> page = {"-sPAPERSIZE=a4", "-dFIXEDMEDIA", "-r72"};
    std::vector<std::string> png = page;
    png.insert(png.end(), {"-sDEVICE=png16m", "-sOutputFile=" + dir + "/" + artefact, path});
    auto r1 = gs(png);
    EXPECT_EQ(r1.exitStatus, 0) << r1.err;
    std::string ppm = path + ".ppm";
    std::vector<std::string> raw = page;
    raw.insert(raw.end(), {"-sDEVICE=ppmraw", "-sOutputFile=" + ppm, path});
    auto r2 = gs(raw);
    EXPECT_EQ(r2.exitStatus, 0) << r2.err;
    std::string data = gryvane_test::read_file(ppm);
    Raster out;
    // Header: P6, width, height, maximum, each field possibly after comment lines.
    size_t pos = 0;
    auto field = [&]() {
        while (pos < data.size()) {
            if (data[pos] == '#') {
                while (pos < data.size() && data[pos] != '\n') ++pos;
            } else if (std::isspace((unsigned char)data[pos])) {
                ++pos;
            } else {
                break;
            }
        }
        size_t start = pos;
        while (pos < data.size() && !std::isspace((unsigned char)data[pos])) ++pos;
        return data.substr(start, pos - start);
    };
    EXPECT_EQ(field(), "P6");
    out.width = std::atoi(field().c_str());
    out.height = std::atoi(field().c_str());
    field();
    ++pos;
    out.rgb.assign(data.begin() + long(std::min(pos, data.size())), data.end());
    // Copies give further pages after the first.
    EXPECT_GE(out.rgb.size(), size_t(out.width) * out.height * 3);
    out.rgb.resize(size_t(out.width) * out.height * 3);
    return out;
}
}  // namespace plot_test
