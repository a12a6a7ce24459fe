// File set-up on open and the loading of one geolocation set.
#include <hdf/mfhdf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "support/xvfb.h"

using namespace gryvane_test;
using modis_test::GranuleTest;

namespace {

// Writes small HDF files and checks what opening and loading them leave in the global records.
// Opening fills the GRID_SWATH table and the GEOMETRY and ATMCOR records from the file's contents
// and its name; MOREREADS then takes one table entry by index and sets the current box, from a
// swath's geolocation or from the values of a grid entry. The table must therefore be filled
// before a load, either by an open or by hand. The records are global, so what one step leaves
// behind is visible to the next, and several tests plant values to see whether they survive or are
// replaced.
class SetUpOnOpen : public GranuleTest {};

const char kOneKm[] = "MOD021KM.A2004123.1234.005.2004124000000.hdf";

TEST_F(SetUpOnOpen, OneKilometreGranule) {
    const std::string f = path(kOneKm);
    write_level1b_1km(f);
    open_granule(f);
    EXPECT_EQ(ATMCOR.productType, 0);
    EXPECT_EQ(GRID_SWATH_NB, 1);
    EXPECT_EQ(GEOMETRY.year, 2004);
    EXPECT_EQ(GEOMETRY.dayOfYear, 123);
    // Month and day follow from the day of the year: in the leap year 2004 the first four months
    // hold 31 + 29 + 31 + 30 = 121 days, so day 123 is 2 May.
    EXPECT_EQ(GEOMETRY.month, 5);
    EXPECT_EQ(GEOMETRY.day, 2);
    EXPECT_EQ(GEOMETRY.hour, 12);
    EXPECT_EQ(GEOMETRY.minute, 34);
    EXPECT_EQ(GEOMETRY.dayNight, 0);
    EXPECT_EQ(GEOMETRY.gridParams.code, -1);
    EXPECT_DOUBLE_EQ(GEOMETRY.latMin, 40.0);
    EXPECT_DOUBLE_EQ(GEOMETRY.latMax, 41.0);
    EXPECT_DOUBLE_EQ(GEOMETRY.lonMin, 10.0);
    EXPECT_DOUBLE_EQ(GEOMETRY.lonMax, 11.5);
    EXPECT_EQ(daynight_label_text(), "(MODIS) (\"Day\"): 2004: 5: 2 (123) 12h34  ");
    EXPECT_EQ(box_label_text(), "(MODIS) (LINEAR) Lat(40.000,41.000) Lon(10.000,11.500)");
    // Any code other than -1 would do to represent a grid here; the label is built from the
    // current record, so the suffix appears without opening the file again. The code goes back to
    // -1 afterwards so that the rest of the test sees a swath.
    GEOMETRY.gridParams.code = 77;
    EXPECT_EQ(daynight_label_text(),
              "(MODIS) (\"Day\"): 2004: 5: 2 (123) 12h34   (BINNED FORMAT)");
    GEOMETRY.gridParams.code = -1;

    // The same name again keeps everything.
    ATMCOR.productType = 5;
    // These values differ from what the file gives (0, 2004 and 40), so a second set-up would
    // overwrite them and show up in the checks below.
    GEOMETRY.year = 1999;
    GEOMETRY.latMin = 1;
    open_granule(f);
    EXPECT_EQ(ATMCOR.productType, 5);
    EXPECT_EQ(GEOMETRY.year, 1999);
    EXPECT_DOUBLE_EQ(GEOMETRY.latMin, 1);
}

TEST_F(SetUpOnOpen, DateFromTheFileName) {
    // The set inside carries no date, so the values checked can only come from the name: A2004123
    // gives year and day, 1234 gives hour and minute. The upper-case extension must not get in the
    // way.
    const std::string f = path("MYD02QKM.A2004123.1234.005.2004124000000.HDF");
    write_named_set(f, "Something");
    open_granule(f);
    EXPECT_EQ(GEOMETRY.year, 2004);
    EXPECT_EQ(GEOMETRY.dayOfYear, 123);
    EXPECT_EQ(GEOMETRY.hour, 12);
    EXPECT_EQ(GEOMETRY.minute, 34);
    EXPECT_EQ(GEOMETRY.month, 5);
    EXPECT_EQ(GEOMETRY.day, 2);

    // Fewer than 30 characters before the end: nothing from the name.
    SDEND_ALL();
    // The open has to use the bare relative name of 9 characters. A full path would put the
    // directory's characters in front, and could bring the string up to the 30 that the name
    // parsing needs.
    ASSERT_EQ(chdir(work_dir().c_str()), 0);
    write_named_set("short.hdf", "Something");
    open_granule("short.hdf");
    EXPECT_EQ(GEOMETRY.year, -1);
    EXPECT_EQ(GEOMETRY.dayOfYear, -1);
    EXPECT_EQ(GEOMETRY.hour, -1);
}

TEST_F(SetUpOnOpen, FileWithoutDataSetsGetsDefaultEntries) {
    // Leftovers of an earlier file: a count and a filled entry that the open must clear. The name
    // is on the heap, as an entry's string may be released with free.
    GRID_SWATH_NB = 3;
    GRID_SWATH[1].projName = strdup("GCTP_ISINUS");
    GRID_SWATH[1].gridParams.code = 99;
    const std::string f = path("raster.hdf");
    HdfRaster8 r;
    r.width = 4, r.height = 3;
    append_raster8(f, r);
    open_granule(f);
    EXPECT_EQ(GRID_SWATH_NB, 0);
    EXPECT_EQ(GEOMETRY.selectedSds, -1);
    EXPECT_EQ(ATMCOR.productType, -1);
    // The loop runs over the whole table and not just the first GRID_SWATH_NB entries, since the
    // count is 0 here and the planted entry 1 would otherwise go unchecked.
    for (const GeoDataSet &g : GRID_SWATH) {
        EXPECT_EQ(g.projName, nullptr);
        EXPECT_EQ(g.gridName, nullptr);
        EXPECT_EQ(g.cacheFileName, nullptr);
        EXPECT_EQ(g.gridParams.code, 28);
        EXPECT_EQ(g.gridParams.rowsJustify, 864001);
        EXPECT_DOUBLE_EQ(g.gridParams.pixelSizeLon, 0.00899321);
        EXPECT_DOUBLE_EQ(g.gridParams.minorAxis, 6370997.0);
        EXPECT_DOUBLE_EQ(g.gridParams.sphereRadius, 6370997.0);
        EXPECT_EQ(g.gridParams.datum, 0);
    }
    // No data set supplied a box, so the low latitude holds a value that no real latitude can
    // have.
    EXPECT_DOUBLE_EQ(GEOMETRY.latMin, -8421);
}

TEST_F(SetUpOnOpen, ManyPairsKeepAHundredAndTwentySevenEntries) {
    std::vector<HdfDataSet> sets;
    for (int i = 0; i < 200; i++) {
        for (HdfDataSet s : latlon_pair(2, 2, (float)(i % 80), 1, 0, 1)) {
            // The number keeps the names of the 200 pairs apart; both sets of a pair get the same
            // suffix.
            s.name += "_" + std::to_string(i);
            sets.push_back(s);
        }
    }
    const std::string f = path("pairs.hdf");
    write_sds_file(f, sets);
    open_granule(f);
    // The table stops at 127 entries; the other 73 pairs get none, and the open still succeeds.
    EXPECT_EQ(GRID_SWATH_NB, 127);
}

// A swath of rows x columns whose longitudes run from lon0 by dlon, wrapped into
// -180..180.
std::string write_swath(const std::string &f, float lat0, float dlat, float lon0, float dlon) {
    // Dividing by 5 and 9, the last row and column indexes, makes the final row land on lat0 +
    // dlat and the final column on lon0 + dlon.
    std::vector<HdfDataSet> sets = {
        float_grid("Latitude", 6, 10, [=](int r, int) { return lat0 + dlat * r / 5; }),
        float_grid("Longitude", 6, 10, [=](int, int c) {
            // Only values above 180 are wrapped, so lon0 must not lie below -180. With lon0 = 168
            // and dlon = 20, column 5 holds about 179.1, column 6 is 181.3 stored as -178.7, and
            // column 9 is 188 stored as -172.
            float v = lon0 + dlon * c / 9;
            return v > 180 ? v - 360 : v;
        }),
        data_set("data", DFNT_INT16, {6, 10}),
    };
    write_sds_file(f, sets);
    return f;
}

TEST_F(SetUpOnOpen, SwathAcrossTheDateLineIsShifted) {
    const std::string f = write_swath(path("dateline.hdf"), 10, 10, 168, 20);
    open_granule(f);
    MOREREADS(0, f.c_str());
    EXPECT_EQ(GEOMETRY.loadedGeoSet, 1);
    EXPECT_EQ(GEOMETRY.lonShifted, 1);
    EXPECT_EQ(GEOMETRY.autoCrop, 0);
    // Taken as stored, the longitudes would span about 358 degrees, from -178.7 to 179.1. Adding
    // 360 to the negative ones gives 168 to 188, only 20 degrees wide.
    EXPECT_LT(GEOMETRY.lonMax - GEOMETRY.lonMin, 180);
    EXPECT_NEAR(GEOMETRY.lonMin, 168, 1e-4);
    EXPECT_NEAR(GEOMETRY.lonMax, 188, 1e-4);
    EXPECT_DOUBLE_EQ(GEOMETRY.lonShift, 360);
    EXPECT_NE(ATMCOR.srcLat, nullptr);
    // Index 9 is the last column of the first row, stored as -172. The shift must reach the array
    // itself and not only the box, or the points and the box would disagree.
    EXPECT_GT(ATMCOR.srcLon[9], 180.0f);
}

TEST_F(SetUpOnOpen, PolarSwathIsCroppedAndLeftUnshifted) {
    // The columns lie about 38.9 degrees apart, from -170 to 180. Moving the negative ones up by
    // 360 would still leave a span of about 321 degrees, so a shift cannot bring this swath under
    // 180 and the crop applies instead.
    const std::string f = write_swath(path("polar.hdf"), 70, 19, -170, 350);
    open_granule(f);
    MOREREADS(0, f.c_str());
    EXPECT_EQ(GEOMETRY.lonShifted, 0);
    EXPECT_EQ(GEOMETRY.autoCrop, 1);
    EXPECT_GT(GEOMETRY.lonMax - GEOMETRY.lonMin, 180);
    ASSERT_NE(ATMCOR.srcLon, nullptr);
    EXPECT_FLOAT_EQ(ATMCOR.srcLon[0], -170.0f);
    ASSERT_NE(ATMCOR.fileLon, nullptr);
    EXPECT_FLOAT_EQ(ATMCOR.fileLon[0], -170.0f);
}

// The box of a swath holds all of its geolocation: a pass over the pole, and one near the
// top of its orbit whose rows run east-west across the date line.
TEST_F(SetUpOnOpen, GranuleBoxHoldsAllTheGeolocation) {
    const GreatCircleSwath passes[] = {{86, -170, 90, 10, 135, 203}, {78, 175, 90, 10, 135, 203}};
    for (const GreatCircleSwath &m : passes) {
        std::vector<float> lat((size_t)m.columns * m.rows), lon(lat.size());
        // The extremes start at opposite ends so that the first point replaces both.
        double latMin = 90, latMax = -90;
        for (int r = 0; r < m.rows; r++)
            for (int c = 0; c < m.columns; c++) {
                double a, b;
                m.at(r, c, &a, &b);
                const size_t i = (size_t)r * m.columns + c;
                lat[i] = float(a), lon[i] = float(b);
                latMin = std::min(latMin, a), latMax = std::max(latMax, a);
            }
        auto grid = [&](const char *name, const std::vector<float> &v) {
            return float_grid(name, m.rows, m.columns, [&](int r, int c) { return v[(size_t)r * m.columns + c]; });
        };
        const std::string f = path("pass" + std::to_string(int(m.lat)) + ".hdf");
        write_sds_file(f, {grid("Latitude", lat), grid("Longitude", lon), grid("Value", lat)});
        // Without a reset the second pass would start from the box and loaded set of the first.
        modis_test::reset_granule_records();
        open_granule(f);
        MOREREADS(0, f.c_str());
        SCOPED_TRACE(m.lat);
        EXPECT_LE(GEOMETRY.latMin, latMin + 0.1);
        EXPECT_GE(GEOMETRY.latMax, latMax - 0.1);
        // The low side is bounded both ways: the box may not cut off data, nor reach more than a
        // degree below it. The high side has no such upper limit, because a box round the pole
        // ends at 90 even where the samples stop short of it.
        EXPECT_GE(GEOMETRY.latMin, latMin - 1);
        // The pass at 86 N reaches across the pole: its box holds the pole at every
        // longitude, as opened in the window (adjust switch on).
        if (m.lat > 85) {
            EXPECT_DOUBLE_EQ(GEOMETRY.latMax, 90.0);
            EXPECT_GE(GEOMETRY.lonMax - GEOMETRY.lonMin, 359.9);
        }
    }
}

// Without the adjust switch (as in command-file runs) a swath across the date line still
// runs on past 180 degrees, or half of it could not be placed; only the automatic crop of
// a swath that stays wider than 180 degrees is off.
TEST_F(SetUpOnOpen, WithoutTheAdjustSwitchOnlyTheAutomaticCropIsOff) {
    GEOMETRY.lonAdjust = 0;
    const std::string f = write_swath(path("noadjust.hdf"), 10, 10, 168, 20);
    open_granule(f);
    MOREREADS(0, f.c_str());
    EXPECT_EQ(GEOMETRY.lonShifted, 1);
    EXPECT_NEAR(GEOMETRY.lonMin, 168, 1e-4);
    EXPECT_NEAR(GEOMETRY.lonMax, 188, 1e-4);

    modis_test::reset_granule_records();
    // Set again after the reset, so that this half does not depend on what the reset leaves in the
    // switch. It has to be in place before the open and the load.
    GEOMETRY.lonAdjust = 0;
    const std::string polar = write_swath(path("noadjustpolar.hdf"), 70, 19, -170, 350);
    open_granule(polar);
    MOREREADS(0, polar.c_str());
    EXPECT_EQ(GEOMETRY.lonShifted, 0);
    EXPECT_EQ(GEOMETRY.autoCrop, 0);
    EXPECT_DOUBLE_EQ(GEOMETRY.lonShift, 0);
    EXPECT_GT(GEOMETRY.lonMax - GEOMETRY.lonMin, 180);
    ASSERT_NE(ATMCOR.srcLon, nullptr);
    EXPECT_FLOAT_EQ(ATMCOR.srcLon[0], -170.0f);
}

TEST_F(SetUpOnOpen, RequestedBoxFollowsTheDataBox) {
    const std::string f = write_swath(path("follow.hdf"), 10, 10, 20, 10);
    open_granule(f);
    USERGEOMETRY.latMin = 0, USERGEOMETRY.latMax = 1;
    // The requested longitudes equal those of the table entry while the latitudes do not, so
    // agreement in longitude alone is enough for the request to be replaced by the loaded box.
    USERGEOMETRY.lonMin = GRID_SWATH[0].lonMin, USERGEOMETRY.lonMax = GRID_SWATH[0].lonMax;
    MOREREADS(0, f.c_str());
    EXPECT_DOUBLE_EQ(USERGEOMETRY.latMin, GEOMETRY.latMin);
    EXPECT_DOUBLE_EQ(USERGEOMETRY.latMax, GEOMETRY.latMax);
    USERGEOMETRY.latMin = 0, USERGEOMETRY.latMax = 1;
    // Longitudes 0 to 5 differ from the entry's 20 to 30, which marks the box as the user's own,
    // and the load must leave it as it is.
    USERGEOMETRY.lonMin = 0, USERGEOMETRY.lonMax = 5;
    MOREREADS(0, f.c_str());
    EXPECT_DOUBLE_EQ(USERGEOMETRY.latMax, 1);
    EXPECT_DOUBLE_EQ(USERGEOMETRY.lonMax, 5);
}

TEST_F(SetUpOnOpen, GridEntryIsCopiedWithoutReading) {
    GRID_SWATH_NB = 1;
    GeoDataSet &g = GRID_SWATH[0];
    g.projName = strdup("GCTP_ISINUS");
    // Longer than the field it is copied into: the copy must stop at 63 characters plus the
    // terminator.
    g.gridName = strdup(std::string(100, 'n').c_str());
    g.gridParams.code = 29;
    g.gridParams.rowsJustify = 1800;
    g.latMin = 30, g.latMax = 40, g.lonMin = -10, g.lonMax = 5;
    g.gridXMin = -100, g.gridXMax = 100, g.gridYMin = -50, g.gridYMax = 50;
    g.gridXPixel = 2, g.gridYPixel = 3;
    std::strcpy(SATELLITE, "UNKNOWN");
    // The path names no file written by the test, so the values can only come from the table
    // entry; srcLat staying null confirms that no geolocation was loaded.
    MOREREADS(0, "/nowhere.hdf");
    EXPECT_EQ(GEOMETRY.gridParams.code, 29);
    EXPECT_EQ(GEOMETRY.gridParams.rowsJustify, 1800);
    EXPECT_STREQ(GEOMETRY.projName, "GCTP_ISINUS");
    EXPECT_EQ(std::strlen(GEOMETRY.gridName), 63u);
    EXPECT_DOUBLE_EQ(GEOMETRY.gridXPixel, 2);
    EXPECT_DOUBLE_EQ(GEOMETRY.lonMin, -10);
    EXPECT_DOUBLE_EQ(TOWOMOD.workBox[3], 40);
    EXPECT_STREQ(SATELLITE, "DEFAULT");
    EXPECT_EQ(ATMCOR.srcLat, nullptr);
}

TEST_F(SetUpOnOpen, SharedStagesAreReleasedOnce) {
    float *lat = (float *)std::malloc(16), *lon = (float *)std::malloc(16);
    // The three stages may point at the same block. Freeing each pointer in turn would release
    // that block three times, so the release has to compare them first.
    ATMCOR.fileLat = ATMCOR.srcLat = ATMCOR.workLat = lat;
    ATMCOR.fileLon = ATMCOR.srcLon = ATMCOR.workLon = lon;
    ATMCOR.fileGeoWidth = ATMCOR.workGeoWidth = 2;
    release_geolocation_stages();
    EXPECT_EQ(ATMCOR.fileLat, nullptr);
    EXPECT_EQ(ATMCOR.srcLon, nullptr);
    EXPECT_EQ(ATMCOR.workLat, nullptr);
    EXPECT_EQ(ATMCOR.fileGeoWidth, 0);
    // Distinct stages are each released.
    ATMCOR.fileLat = (float *)std::malloc(4), ATMCOR.fileLon = (float *)std::malloc(4);
    ATMCOR.srcLat = (float *)std::malloc(4), ATMCOR.srcLon = (float *)std::malloc(4);
    // Partly shared: the file stage has its own blocks while the work stage borrows those of the
    // source stage. A double free would abort the run or be caught by a memory checker rather than
    // by the check below.
    ATMCOR.workLat = ATMCOR.srcLat, ATMCOR.workLon = ATMCOR.srcLon;
    release_geolocation_stages();
    EXPECT_EQ(ATMCOR.srcLat, nullptr);
}

TEST_F(SetUpOnOpen, CeresInBatchWithoutProjectionStops) {
    const std::string f = path("ceres.hdf");
    auto footprints = [](const std::string &name, float first) {
        HdfDataSet s = data_set(name, DFNT_FLOAT32, {5});
        // Five footprints in steps of one degree. The first set is a colatitude, so 40 to 44
        // become latitudes 90 - 40 = 50 down to 90 - 44 = 46, which is the box expected at the
        // end.
        s.values = bytes_of(std::vector<float>{first, first + 1, first + 2, first + 3, first + 4});
        return s;
    };
    write_sds_file(f, {footprints("COLATITUDE OF CERES FOV AT SURFACE", 40),
                       footprints("LONGITUDE OF CERES FOV AT SURFACE", 10)});
    struct Arg {
        std::string file;
    } arg{f};
    // The open ends the process here, so it runs in a child; the batch settings made there do not
    // reach the parent, which opens the same file again below. The lambda captures nothing and
    // gets the file name through the pointer.
    ForkResult r = run_forked(
        [](void *p) {
            std::snprintf(dirHome, sizeof dirHome, "%s/", home_dir().c_str());
            paramsTO.code = 30;
            NODISPLAY = 1;
            open_granule(static_cast<Arg *>(p)->file);
        },
        &arg);
    // An exit code keeps only its low eight bits, so -1 is seen as 255.
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("(CERES) Switch NOPROJECTION TO ANY PROJECTION!!!\n"),
              std::string::npos);

    // With a projection the CERES road sets up the footprints' box.
    open_granule(f);
    EXPECT_EQ(ATMCOR.productType, 20);
    EXPECT_STREQ(SATELLITE, "CERES");
    // Footprints form a plain list and not a lattice: one column, with a row for each footprint.
    EXPECT_EQ(ATMCOR.fileGeoWidth, 1);
    EXPECT_EQ(ATMCOR.fileGeoHeight, 5);
    EXPECT_NEAR(GEOMETRY.latMin, 46, 1e-4);
    EXPECT_NEAR(GEOMETRY.latMax, 50, 1e-4);
    EXPECT_NEAR(GEOMETRY.lonMin, 10, 1e-4);
}

}  // namespace
