// Shared fixtures of the projection tests: named granule boxes, a clean model state with
// its own HOME, the PROJ reference table and small helpers.
#pragma once

#include <gtest/gtest.h>

#include "app/app.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "support/test_env.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace proj_test {

constexpr double kPi = 3.141592653589793;
inline double rad(double deg) { return deg * PI180; }
inline double deg(double r) { return r / PI180; }

// A data box of the granule: west, east, south, north (degrees).
struct Box {
    double west, east, south, north;
};
constexpr Box kUtmBox{-75.0, -69.0, -10.0, 5.0};
constexpr Box kTenByTwenty{10.0, 30.0, 40.0, 50.0};
constexpr Box kUnsetBox{0.0, 0.0, -8421.0, 0.0};

inline void set_geometry(const Box &b) {
    GEOMETRY.lonMin = b.west;
    GEOMETRY.lonMax = b.east;
    GEOMETRY.latMin = b.south;
    GEOMETRY.latMax = b.north;
    GEOMETRY.centreLon = (b.west + b.east) / 2.0;
    GEOMETRY.centreLat = b.south == -8421.0 ? 0.0 : (b.south + b.north) / 2.0;
}

// Every test starts from the start-up records, an unset box, the per-test HOME with its
// settings directory, and no grid of its own.
class ProjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        paramsTO = default_projection_params();
        paramsTOBE = default_projection_params();
        set_geometry(kUnsetBox);
        GEOMETRY.gridParams = default_projection_params();
        GEOMETRY.gridParams.code = -1;
        std::snprintf(dirHome, sizeof dirHome, "%s/", gryvane_test::home_dir().c_str());
        gryvane_test::make_dirs(settings_dir());
    }
    static std::string settings_dir() { return gryvane_test::home_dir() + "/.Gryvane"; }

    // A record with the centre at 0, 0 unless the case sets it.
    static ProjectionParams record(int code) {
        ProjectionParams p = default_projection_params();
        p.code = code;
        p.centreLat = 0.0;
        p.centreLon = 0.0;
        return p;
    }
};

struct XY {
    int status;
    double x, y;
};
inline XY forward(ProjectionTransform f, double lonDeg, double latDeg) {
    XY r{0, 0.0, 0.0};
    r.status = f(rad(lonDeg), rad(latDeg), &r.x, &r.y);
    return r;
}
// Inverse result in degrees.
inline XY inverse_deg(ProjectionTransform f, double x, double y) {
    XY r{0, 0.0, 0.0};
    r.status = f(x, y, &r.x, &r.y);
    r.x = deg(r.x);
    r.y = deg(r.y);
    return r;
}

// Reference values of PROJ 9 for the records of the output model. Each row gives the
// command that produced it: echo "LON LAT" | proj -f "%.4f" <projArgs>
struct ReferenceCase {
    const char *name;
    int code;
    double majorAxis;  // record's major axis
    double centreLat;
    int datum;
    int utmZone;
    double lon, lat;
    double x, y;
    double tolX, tolY;
    const char *projArgs;
    double minorAxis = 0.0;
    double centreLon = 0.0;
    double stdParallel1 = 0.0;
    double stdParallel2 = 0.0;
};

constexpr double kCm = 0.01;
constexpr double kR = 6370997.0;

inline const std::vector<ReferenceCase> &reference_cases() {
    static const std::vector<ReferenceCase> cases = {
        // proj -f "%.4f" +proj=sinu +R=6370997
        {"Sinusoidal", 21, kR, 0, 5, 0, 10, 45, 786266.4964, 5003769.3428, kCm, kCm, "+proj=sinu +R=6370997"},
        // proj -f "%.4f" +proj=igh +R=6370997
        {"Goode", 1, kR, 0, 5, 0, 10, 45, 1722249.6250, 4997855.6645, kCm, kCm, "+proj=igh +R=6370997"},
        // proj -f "%.4f" +proj=hammer +R=6370997
        {"Hammer", 4, kR, 0, 5, 0, 100, -30, 9581613.7269, -3610722.1416, kCm, kCm, "+proj=hammer +R=6370997"},
        // proj -f "%.4f" +proj=aeqd +R=6370997 +lat_0=45
        {"AzimuthalEquidistant", 6, kR, 45, 5, 0, 10, 50, 713673.4090, 601410.4742, kCm, kCm,
         "+proj=aeqd +R=6370997 +lat_0=45"},
        // proj -f "%.4f" +proj=laea +R=6370997 +lat_0=45
        {"LambertAzimuthal", 11, kR, 45, 5, 0, 10, 50, 713035.4582, 600872.8749, kCm, kCm,
         "+proj=laea +R=6370997 +lat_0=45"},
        // proj -f "%.4f" +proj=mill +R=6370997
        {"Miller", 15, kR, 0, 5, 0, 10, 45, 1111948.7428, 5369758.8064, kCm, kCm, "+proj=mill +R=6370997"},
        // proj -f "%.4f" +proj=moll +R=6370997
        {"Mollweide", 16, kR, 0, 5, 0, 10, 45, 806798.3018, 5334266.7790, kCm, kCm, "+proj=moll +R=6370997"},
        // proj -f "%.4f" +proj=vandg +R=6370997
        {"VanDerGrinten", 24, kR, 0, 5, 0, 10, 45, 1032226.7626, 5366920.9075, kCm, kCm, "+proj=vandg +R=6370997"},
        // proj -f "%.4f" +proj=ortho +R=6370997 +lat_0=45
        {"Orthographic", 17, kR, 45, 5, 0, 10, 50, 711123.6582, 599261.8067, kCm, kCm,
         "+proj=ortho +R=6370997 +lat_0=45"},
        // proj -f "%.4f" +proj=merc +a=6378137 +b=6356752.314245
        {"Mercator", 32, kR, 0, 12, 0, 10, 45, 1113194.9079, 5591295.9186, kCm, kCm,
         "+proj=merc +a=6378137 +b=6356752.314245"},
        // proj -f "%.4f" +proj=utm +zone=18 +south +a=6378137 +b=6356752.314245
        {"Utm", 31, kR, 0, 12, 8421, -72, -5, 832713.7987, 9446576.0131, kCm, kCm,
         "+proj=utm +zone=18 +south +a=6378137 +b=6356752.314245"},
        // proj -f "%.4f" +proj=sinu +R=6371007.181; the grid snaps x to its row's columns
        {"IntegerizedSinusoidal", 29, 6371007.181, 0, 5, 0, 10, 45, 786267.7529, 5003777.3389, 231.66, 1e-4,
         "+proj=sinu +R=6371007.181"},
        // Codes reached only through a hand-edited LastProjection file; they check the
        // argument order of the longer initialisers.
        // proj -f "%.4f" +proj=aea +a=6378137 +b=6356752.314245 +lat_1=20 +lat_2=60 +lat_0=40 +lon_0=-96
        {"Albers", 5, 6378137.0, 40, 5, 0, -100, 45, -296505.3978, 596956.1278, kCm, kCm,
         "+proj=aea +a=6378137 +b=6356752.314245 +lat_1=20 +lat_2=60 +lat_0=40 +lon_0=-96",
         6356752.314245, -96, 20, 60},
        // proj -f "%.4f" +proj=lcc +a=6378137 +b=6356752.314245 +lat_1=33 +lat_2=45 +lat_0=23 +lon_0=-96
        {"LambertConic", 12, 6378137.0, 23, 5, 0, -100, 45, -315285.5069, 2457621.6115, kCm, kCm,
         "+proj=lcc +a=6378137 +b=6356752.314245 +lat_1=33 +lat_2=45 +lat_0=23 +lon_0=-96",
         6356752.314245, -96, 33, 45},
        // proj -f "%.4f" +proj=eqc +R=6370997 +lat_ts=30 (the first standard parallel)
        {"Equirectangular", 8, kR, 0, 5, 0, 10, 45, 962975.8590, 5003769.3428, kCm, kCm,
         "+proj=eqc +R=6370997 +lat_ts=30", 0, 0, 30, 0},
        // proj -f "%.4f" +proj=poly +a=6378137 +b=6356752.314245 +lat_0=30 +lon_0=-96
        {"Polyconic", 18, 6378137.0, 30, 5, 0, -100, 45, -315259.2593, 1672614.0050, kCm, kCm,
         "+proj=poly +a=6378137 +b=6356752.314245 +lat_0=30 +lon_0=-96", 6356752.314245, -96},
        // proj -f "%.4f" +proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=0 +a=6378137 +b=6356752.314245
        {"PolarStereographic", 19, 6378137.0, -71, 5, 0, -45, -75, -1158794.7408, 1158794.7408, kCm, kCm,
         "+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=0 +a=6378137 +b=6356752.314245", 6356752.314245},
        // proj -f "%.4f" +proj=stere +R=6370997 +lat_0=45 +lon_0=0
        {"Stereographic", 22, kR, 45, 5, 0, 10, 50, 714952.3978, 602488.2742, kCm, kCm,
         "+proj=stere +R=6370997 +lat_0=45 +lon_0=0"},
        // proj -f "%.4f" +proj=alsk +a=6378206.4 +b=6356583.8
        {"AlaskaConformal", 3, 6378206.4, 0, 5, 0, -150, 60, 111208.6752, -443009.4691, kCm, kCm,
         "+proj=alsk +a=6378206.4 +b=6356583.8", 6356583.8},
    };
    return cases;
}

// Installs the case's record the way the callers do (UTM and Mercator read paramsTO),
// with the false easting and northing given.
inline void init_reference_case(const ReferenceCase &c, double falseEasting = 0.0,
                                double falseNorthing = 0.0) {
    set_geometry(c.code == 31 ? kUtmBox : kUnsetBox);
    ProjectionParams p = default_projection_params();
    p.falseEasting = falseEasting;
    p.falseNorthing = falseNorthing;
    p.code = c.code;
    p.majorAxis = c.majorAxis;
    p.minorAxis = c.minorAxis;
    p.centreLat = c.centreLat;
    p.centreLon = c.centreLon;
    p.stdParallel1 = c.stdParallel1;
    p.stdParallel2 = c.stdParallel2;
    p.datum = c.datum;
    p.utmZone = c.utmZone;
    paramsTO = p;
    init_projection(paramsTO);
}

// EASE-Grid frames in metres: the left edge and top edge of the grid, one nominal cell.
constexpr double kEaseCellM = 25067.525;
inline void set_ease_frame(double x0, double y0, double dx, double dy) {
    GEOMETRY.gridXMin = x0;
    GEOMETRY.gridYMax = y0;
    GEOMETRY.gridXPixel = dx;
    GEOMETRY.gridYPixel = dy;
}
inline void set_ease_hemisphere_frame() { set_ease_frame(-9036842.762, 9036842.762, kEaseCellM, kEaseCellM); }
inline void set_ease_global_frame() { set_ease_frame(-691.5 * kEaseCellM, 293.0 * kEaseCellM, kEaseCellM, kEaseCellM); }

struct EaseReference {
    const char *grid;
    double lon, lat;
    double x, y;
    double tol;
    const char *projArgs;
};
// echo "LON LAT" | proj -f "%.4f" <projArgs>. The global grid rounds cos 30 degrees to
// 0.866025403, a few millimetres at the grid's edges: it is checked to 5 cm.
inline const std::vector<EaseReference> &ease_reference_cases() {
    static const std::vector<EaseReference> cases = {
        {"Nl", 30, 60, 1648995.1471, -2856143.3762, kCm, "+proj=laea +lat_0=90 +R=6371228"},
        {"Nl", -150, 75, -831612.1306, 1440394.4624, kCm, "+proj=laea +lat_0=90 +R=6371228"},
        {"Sl", 30, -60, 1648995.1471, 2856143.3762, kCm, "+proj=laea +lat_0=-90 +R=6371228"},
        {"Sl", -120, -70, -1916258.1032, -1106352.1317, kCm, "+proj=laea +lat_0=-90 +R=6371228"},
        {"Ml", 30, 60, 2889032.3239, 6371228.0000, 0.05, "+proj=cea +lat_ts=30 +R=6371228"},
        {"Ml", -170, -80, -16371183.1690, -7245093.1615, 0.05, "+proj=cea +lat_ts=30 +R=6371228"},
    };
    return cases;
}

}  // namespace proj_test
