// The program's own attributes: written on a data set, read back by HDF4 and hdp, and
// installed again as the grid projection when the data set is selected.
#include <hdf/mfhdf.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "content/content.h"
#include "granule_fixture.h"
#include "hdf/attributes.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "support/child.h"

using modis_test::GranuleTest;

namespace {

// Checks both directions of the program's own attributes. On the way out, output globals such as
// paramsTO, TOWOMOD and CALIBR are set, an empty data set gets its attributes, and the texts are
// compared as HDF4 and hdp return them. On the way back, get_Gryvane_comments turns the text in
// ANCIL.sds_text, with the slice size in INDEX, into the grid and box in GEOMETRY. That text comes
// from a written file or straight from a test, and the slice must be set before the reader runs.
constexpr double kRadius = 6371007.181;
// Projected extent of the exported image: x min, x max, y min, y max.
constexpr double kX0 = 0.0, kX1 = 1111950.519667, kY0 = 3335851.559, kY1 = 4447802.078667;
// Sample counts, one more row than columns, so that swapping width and height shows up in the grid
// size and in the pixel size.
constexpr int kWidth = 240, kHeight = 241;

class OwnAttributes : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        // The calibration state is global, so each test starts with it off and has to switch it on
        // itself.
        CALIBR.apply = 0;
        CALIBR.mode = 0;
        CALIBR.reflectance_scales = CALIBR.radiance_scales = nullptr;
    }
    void TearDown() override {
        CALIBR.apply = CALIBR.mode = 0;
        // The pointers are dropped and not freed, because a test may aim them at an array on its
        // own stack, which is gone by the time the next test runs.
        CALIBR.reflectance_scales = CALIBR.radiance_scales = nullptr;
        GranuleTest::TearDown();
    }

    // An export in the output projection of paramsTO, the box 30..40 x 0..11.547.
    static void set_export_state(int code) {
        paramsTO.code = code;
        // The writer is expected to print 8421 as 999.000000, while ordinary centres, 0 included,
        // are printed as they stand.
        paramsTO.centreLon = paramsTO.centreLat = 8421;
        paramsTO.majorAxis = kRadius;
        paramsTO.minorAxis = 0;
        // The zone count and the flag share one number: 864001 is written as NZone 86400 and RFlag
        // 1, and the reader must join them again as 86400 * 10 + 1.
        paramsTO.rowsJustify = 864001;
        const double box[4] = {0.0, 11.547, 30.0, 40.0};
        std::memcpy(TOWOMOD.requestedBox, box, sizeof box);
        // The global holds y before x, while the attribute text lists x min, x max, y min, y max.
        // Filling this array in text order would swap the axes.
        const double extents[4] = {kY0, kY1, kX0, kX1};
        std::memcpy(TOWOMOD.extents, extents, sizeof extents);
    }

    // Writes one 16-bit data set with the attributes; the file's path.
    static std::string write_export(int withCalibration) {
        const std::string file = path("export.hdf");
        int32 sd = SDstart(file.c_str(), DFACC_CREATE);
        // Rows come first, which is why select_slice names dimension 0 as the height. No pixel
        // values are written, since the tests look only at the attributes and the dimensions.
        int32 dims[2] = {kHeight, kWidth};
        char name[] = "exported";
        int32 sds = SDcreate(sd, name, DFNT_INT16, 2, dims);
        set_attr_projection_parameters(sds, withCalibration);
        // The data set is released before its file is closed; the file must be closed before the
        // tests reopen it by path.
        SDendaccess(sds);
        SDend(sd);
        return file;
    }

    static std::string read_text_attribute(const std::string &file, const char *name) {
        int32 sd = SDstart(file.c_str(), DFACC_READ);
        int32 sds = SDselect(sd, 0);
        std::string text = "<none>";
        const int32 index = SDfindattr(sds, name);
        if (index != -1) {
            char attr[H4_MAX_NC_NAME];
            int32 type = 0, count = 0;
            SDattrinfo(sds, index, attr, &type, &count);
            // The string has exactly the stored length, so a terminating zero written as part of
            // the attribute would make the comparison with a literal fail.
            std::string value((size_t)count, '\0');
            SDreadattr(sds, index, &value[0]);
            text = type == DFNT_CHAR8 ? value : "<type>";
        }
        SDendaccess(sds);
        SDend(sd);
        return text;
    }

    // Selects the data set as the content window does: its attribute text and slice.
    static void select(const std::string &file) {
        HDFinfo(file.c_str());
        int entry = -1;
        // The list ends at the first empty line. If several entries had kind 2 the last would be
        // taken, but the exported file holds a single data set.
        for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++)
            if (HDFFILE.kind[i] == 2) entry = i;
        ASSERT_GE(entry, 0);
        ASSERT_EQ(READ_ANCILIARY(file.c_str(), entry, 0), 1);
        select_slice(kWidth, kHeight);
    }

    // Sets the sample counts from which the reader derives the pixel size, by dividing the extent
    // by one less than the count on each axis.
    static void select_slice(int width, int height) {
        INDEX.rank = 2;
        INDEX.heightDim = 0;
        INDEX.widthDim = 1;
        INDEX.dimSize[0] = height;
        INDEX.dimSize[1] = width;
    }

    static void set_sds_text(const std::string &text) {
        // The text is owned by the global and lives on the C heap, so the old one goes through
        // free and the new one comes from strdup. Freeing a null pointer is harmless.
        std::free(ANCIL.sds_text);
        ANCIL.sds_text = strdup(text.c_str());
    }
};

TEST_F(OwnAttributes, ModisExportWritesTheFiveTexts) {
    set_export_state(29);
    CALIBR.apply = 1;
    CALIBR.mode = 2;  // no reflectance scales
    const std::string file = write_export(1);
    EXPECT_EQ(read_text_attribute(file, "GryvaneInfoA"), "Projection MODIS");
    EXPECT_EQ(read_text_attribute(file, "GryvaneInfoB"), "Latitudes from 30.000000 to 40.000000");
    EXPECT_EQ(read_text_attribute(file, "GryvaneInfoC"),
              "Longitudes from 0.000000 to 11.547000\n");
    EXPECT_EQ(read_text_attribute(file, "GryvaneInfoD"),
              "CenterLongitude 999.000000 CenterLatitude 999.000000 SphereRadius 6371007.181 "
              "MinorAxis 0 NZone 86400 RFlag 1 ( 0.000000 1111950.519667 3335851.559000 "
              "4447802.078667)");
    EXPECT_EQ(read_text_attribute(file, "GryvaneInfoE"), "Scale (Factor,Offset)");

    // hdp reads the file in a separate process, which shows that the attributes are ordinary HDF4
    // ones that do not depend on this program's reader.
    gryvane_test::ChildOptions o;
    o.args = {"dumpsds", "-a", file};
    const gryvane_test::ChildResult r = gryvane_test::run_child("/usr/bin/hdp", o);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    for (const char *name : {"GryvaneInfoA", "GryvaneInfoB", "GryvaneInfoC", "GryvaneInfoD",
                             "GryvaneInfoE"})
        EXPECT_NE(r.out.find(std::string("Name = ") + name), std::string::npos) << name;
    EXPECT_NE(r.out.find("Value = Projection MODIS"), std::string::npos) << r.out;
}

TEST_F(OwnAttributes, OtherProjectionsAndCalibrationTexts) {
    // Outside the MODIS projection the text must stop after RFlag and a blank, although the
    // extents in TOWOMOD are still set.
    set_export_state(21);
    paramsTO.centreLon = 10;
    paramsTO.centreLat = 0;
    char text[2048];
    get_projection_paramters(text, sizeof text);
    EXPECT_STREQ(text,
                 "CenterLongitude 10.000000 CenterLatitude 0.000000 SphereRadius 6371007.181 "
                 "MinorAxis 0 NZone 86400 RFlag 1 ");
    // Calibration off: no fifth attribute even when asked for.
    const std::string file = write_export(1);
    EXPECT_EQ(read_text_attribute(file, "GryvaneInfoA"), "Projection Sinusoidal");
    EXPECT_EQ(read_text_attribute(file, "GryvaneInfoE"), "<none>");

    // Only whether a table is present decides the text for modes 2 and 3; the value 1.0 appears in
    // no expected string.
    float scales[1] = {1.0f};
    struct Case {
        int mode;
        bool reflectance, radiance;
        const char *text;
    } cases[] = {
        {1, false, false, "Scale (Factor,Offset)"},
        {2, false, false, "Scale (Factor,Offset)"},
        {2, true, false, "Reflectance (Scale,Offet)"},
        {3, false, false, "Scale (Factor,Offset)"},
        {3, false, true, "Radiance (Scale,Offset)"},
        {4, false, false, "Invers auto (Scale,Offset)"},
        {5, false, false, "Scale 10**(Factor,Offset)"},
        {6, false, false, ""},
    };
    CALIBR.apply = 1;
    // Mode 2 names reflectance only when its table is set, and mode 3 does the same for radiance;
    // without the table both fall back to the general text. Mode 6 gives an empty one.
    for (const Case &c : cases) {
        CALIBR.mode = c.mode;
        CALIBR.reflectance_scales = c.reflectance ? scales : nullptr;
        CALIBR.radiance_scales = c.radiance ? scales : nullptr;
        EXPECT_STREQ(get_calibration_text(text, sizeof text), c.text) << c.mode;
    }
    CALIBR.apply = 0;
    EXPECT_STREQ(get_calibration_text(text, sizeof text), "");
}

TEST_F(OwnAttributes, ModisExportReadsBackAsItsGrid) {
    set_export_state(29);
    const std::string file = write_export(0);
    select(file);
    get_Gryvane_comments();
    const GranuleGeometry &g = GEOMETRY;
    EXPECT_EQ(g.gridParams.code, 29);
    EXPECT_STREQ(g.projName, "GCTP_ISINUS");
    EXPECT_EQ(g.gridParams.rowsJustify, 864001);
    EXPECT_DOUBLE_EQ(g.gridParams.majorAxis, kRadius);
    EXPECT_DOUBLE_EQ(g.gridParams.centreLon, 999.0);
    EXPECT_DOUBLE_EQ(g.gridParams.centreLat, 999.0);
    EXPECT_EQ(g.gridWidth, kWidth);
    EXPECT_EQ(g.gridHeight, kHeight);
    // The extents pass through text with six decimals, so they can only be expected back to about
    // 1e-6.
    EXPECT_NEAR(g.gridXMin, kX0, 1e-6);
    EXPECT_NEAR(g.gridXMax, kX1, 1e-6);
    EXPECT_NEAR(g.gridYMin, kY0, 1e-6);
    EXPECT_NEAR(g.gridYMax, kY1, 1e-6);
    // The extents are the centres of the outer samples, so 240 columns span 239 steps:
    // 1111950.519667 / 239 is about 4652.5 m. Dividing by 240 would give about 4633.1 m.
    EXPECT_NEAR(g.gridXPixel, (kX1 - kX0) / (kWidth - 1), 1e-6);
    EXPECT_NEAR(g.gridYPixel, (kY1 - kY0) / (kHeight - 1), 1e-6);
    // Metres become degrees of arc on the sphere: 4652.5 m is about 0.0418 degrees, the same as 10
    // / 239.
    EXPECT_NEAR(g.gridParams.pixelSizeLon, g.gridXPixel / kRadius / PI180, 1e-12);
    EXPECT_DOUBLE_EQ(g.latMin, 30.0);
    EXPECT_DOUBLE_EQ(g.lonMax, 11.547);
    EXPECT_DOUBLE_EQ(TOWOMOD.workBox[1], 11.547);
    EXPECT_EQ(ATMCOR.productType, 98);
    ASSERT_TRUE(g.gridForward && g.gridInverse);
    double x = 0, y = 0;
    // The installed functions take radians and return 0 on success. On the central meridian y is
    // the radius times the latitude, so 40 degrees must land on the upper extent.
    ASSERT_EQ(g.gridForward(0.0, 40.0 * PI180, &x, &y, g.gridName), 0);
    EXPECT_NEAR(y, kY1, 1.0);
}

TEST_F(OwnAttributes, LinearExportAndMissingExtentsUseTheBox) {
    set_export_state(28);
    select(write_export(0));
    get_Gryvane_comments();
    // A reference, so after the second call to the reader the checks below see the new grid
    // without fetching it again.
    const GranuleGeometry &g = GEOMETRY;
    EXPECT_EQ(g.gridParams.code, 28);
    EXPECT_STREQ(g.projName, "GCTP_GEO");
    EXPECT_NEAR(g.gridXMin, 0.0, 1e-9);
    EXPECT_NEAR(g.gridXMax, 11.547, 1e-9);
    EXPECT_NEAR(g.gridYMin, 30.0, 1e-9);
    EXPECT_NEAR(g.gridYMax, 40.0, 1e-9);
    // A linear grid is already in degrees, so its step is used unchanged, without the division by
    // the radius that the MODIS grid needs.
    EXPECT_DOUBLE_EQ(g.gridParams.pixelSizeLon, g.gridXPixel);
    EXPECT_DOUBLE_EQ(g.gridParams.pixelSizeLat, g.gridYPixel);

    // "MODIS" without the parenthesised extent: the projected box.
    set_sds_text("GryvaneInfoA:\tProjection MODIS\nGryvaneInfoB:\tLatitudes from 30 to 40\n"
                 "GryvaneInfoC:\tLongitudes from 0 to 10\n"
                 "GryvaneInfoD:\tCenterLongitude 0 CenterLatitude 0 SphereRadius 6371007.181 "
                 "MinorAxis 0 NZone 86400 RFlag 1 \n");
    get_Gryvane_comments();
    EXPECT_EQ(g.gridParams.code, 29);
    EXPECT_NEAR(g.gridYMax, kY1, 1.0);
    EXPECT_NEAR(g.gridYMin, kY0, 1.0);
    // The integerized columns put the sampled west edge within a column of 0.
    EXPECT_NEAR(g.gridXMin, 0.0, 500.0);
    // The box now ends at 10 degrees east. Its edge lies near 962977 m at latitude 30 but only
    // near 851804 m at latitude 40, so passing 900000 requires the wide southern rows to be
    // counted.
    EXPECT_GT(g.gridXMax, 900000.0);
}

TEST_F(OwnAttributes, ReaderTextRules) {
    select_slice(100, 50);
    struct Case {
        const char *text;
        int code;          // grid code afterwards
        const char *name;  // projName afterwards
        double latMax;     // box afterwards
    } cases[] = {
        // Blanks instead of the tab after the colon.
        {"GryvaneInfoA:   projection ROBINSON\nGryvaneInfoB:\tLatitudes from -10 to 20\n"
         "GryvaneInfoC:\tLongitudes from -30 to 40\n"
         "GryvaneInfoD:\tCenterLongitude 0 CenterLatitude 0 SphereRadius 0 MinorAxis 0 "
         "NZone 0 RFlag 0 \n",
         20, "ROBINSON", 20.0},
        // Table order: the interrupted Mollweide wins over the plain one.
        {"GryvaneInfoA:\tProjection MOLLWEIDE\nX:\tMOLLWEIDE Equal-Area\n"
         "GryvaneInfoB:\tLatitudes from 1 to 2\nGryvaneInfoC:\tLongitudes from 3 to 4\n",
         2, "MOLLWEIDE Equal-Area", 2.0},
        // UTM installs no grid but keeps the box.
        {"GryvaneInfoA:\tProjection UTM\nGryvaneInfoB:\tLatitudes from 5 to 6\n"
         "GryvaneInfoC:\tLongitudes from 7 to 8\n",
         -1, "", 6.0},
        // A question mark anywhere selects a placeholder: no grid.
        {"GryvaneInfoA:\tProjection ?\nGryvaneInfoB:\tLatitudes from 9 to 10\n", -1, "", 10.0},
        // Conic projections with zero standard parallels: refused, no grid.
        {"GryvaneInfoA:\tProjection LAMBER Conic\nGryvaneInfoB:\tLatitudes from 11 to 12\n",
         -1, "", 12.0},
        // An integerized sinusoidal grid with an odd zone count: no grid.
        {"GryvaneInfoA:\tProjection MODIS\nGryvaneInfoB:\tLatitudes from 13 to 14\n"
         "GryvaneInfoD:\tCenterLongitude 0 CenterLatitude 0 SphereRadius 1 MinorAxis 0 "
         "NZone 3 RFlag 0 ( 0 1 0 1)\n",
         -1, "", 14.0},
    };
    for (const Case &c : cases) {
        // A code that no case expects, so a result of -1 proves that the reader cleared the grid
        // and did not just leave it alone.
        GEOMETRY.gridParams.code = -7;
        set_sds_text(c.text);
        get_Gryvane_comments();
        EXPECT_EQ(GEOMETRY.gridParams.code, c.code) << c.text;
        EXPECT_STREQ(GEOMETRY.projName, c.name) << c.text;
        // The expected maximum latitude differs from case to case, so a box left over from the
        // previous text cannot pass.
        EXPECT_DOUBLE_EQ(GEOMETRY.latMax, c.latMax) << c.text;
        if (c.code == -1) {
            EXPECT_EQ(GEOMETRY.gridInverse, nullptr);
        }
    }
    // Radius 0 reads as the default sphere.
    set_sds_text(cases[0].text);
    get_Gryvane_comments();
    EXPECT_DOUBLE_EQ(GEOMETRY.gridParams.majorAxis, 6370997.0);
}

TEST_F(OwnAttributes, TextsThatChangeNothing) {
    select_slice(100, 50);
    // Values the reader would not produce from these texts; finding them afterwards shows that
    // neither the grid nor the box was touched.
    GEOMETRY.gridParams.code = -5;
    GEOMETRY.latMax = 77;
    // In turn: no attribute at all, a first attribute without a projection, one without its colon,
    // and a projection name that is not in the table.
    for (const char *text : {"nothing here\n", "GryvaneInfoA:\tLatitudes 5\n",
                             "GryvaneInfoA no colon Projection MODIS",
                             "GryvaneInfoA:\tProjection of nothing known\n"}) {
        set_sds_text(text);
        get_Gryvane_comments();
        EXPECT_EQ(GEOMETRY.gridParams.code, -5) << text;
        EXPECT_EQ(GEOMETRY.latMax, 77) << text;
    }
    std::free(ANCIL.sds_text);
    // The pointer is cleared after the free because the next set_sds_text frees it again.
    ANCIL.sds_text = nullptr;
    get_Gryvane_comments();
    EXPECT_EQ(GEOMETRY.gridParams.code, -5);

    // A slice of one row has no pixel size: no grid, the box kept.
    select_slice(100, 1);
    set_sds_text("GryvaneInfoA:\tProjection LINEAR\nGryvaneInfoB:\tLatitudes from 1 to 2\n");
    get_Gryvane_comments();
    EXPECT_EQ(GEOMETRY.gridParams.code, -1);
    EXPECT_EQ(GEOMETRY.latMax, 2);
}

}  // namespace
