// The output projection command: projection names, parameters, centre, size and echo.
#include "batch_fixture.h"
#include "batch/option_table.h"

#include "modis/modis.h"
#include "support/modis_fixtures.h"

using namespace gryvane_test;

namespace {

// A continued echo line ends in a backslash and starts the next with sixteen spaces. The tests
// compare whole strings, so one space more or less here fails them.
const std::string kIndent = "\\\n                ";

// The command writes its results into globals that outlive a line. These tests dispatch lines in
// their own process and read the globals back, so the fixture has to isolate one test from the
// next.
class ProjectionCommand : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        // Saved before a test runs because the centre test overwrites four of its bounds; TearDown
        // puts the whole structure back.
        savedGeometry_ = GEOMETRY;
        // A projection name stays in force until another is given, so without this reset the first
        // line of a test could start from the code an earlier test chose.
        paramsTO = default_projection_params();
        TOWOMOD = ReprojectionState{};
        USERGEOMETRY = UserGeometry{};
    }
    void TearDown() override {
        GEOMETRY = savedGeometry_;
        paramsTO = default_projection_params();
        BatchTest::TearDown();
    }
    GranuleGeometry savedGeometry_;
};

}  // namespace

// Runs whole command files through run_file, which returns output and exit status, so a refused
// line can be checked by its 255 as well as by its message.
TEST_F(BatchChild, ProjectionCommandEchoesWhatItUses) {
    const std::string sinusoidal =
        "SET_PROJECTION_TO_GEOMETRY ProjectionTo=SINUSOIDAL LatitudeMinTo=40 LatitudeMaxTo=50 "
        "LongitudeMinTo=0 LongitudeMaxTo=10 WidthTo=800 HeightTo=600\n";
    // Bounds are echoed with four decimals, latitudes first. The automatic centre expected below
    // is their middle: (40 + 50) / 2 = 45 and (0 + 10) / 2 = 5.
    const std::string box = "LatitudeMinTo=40.0000 LatitudeMaxTo=50.0000 " + kIndent +
                            "LongitudeMinTo=0.0000 LongitudeMaxTo=10.0000";
    // The input lines give neither key: the echo shows the defaults, 86400 rows and justification
    // 1.
    const std::string rows = " " + kIndent + "RowsTo=86400   " + kIndent + "RightJustifyTo=1  \n";
    struct Case {
        std::string file, out;
        // 255 where a size comes without all four bounds. Two latitudes alone do not suffice, and
        // the VERBOSE after a refused line adds nothing to the expected output.
        int status;
    } cases[] = {
        {"VERBOSE\n" + sinusoidal,
         verbose_banner() + "\nset_projection_to_geometry  WidthTo=800 HeightTo=600" + kIndent +
             "ProjectionTo=\"SINUSOIDAL\" " + kIndent + box + " " + kIndent +
             "CenterLatitudeTo=45.0000   " + kIndent + "CenterLongitudeTo=5.0000  " + rows,
         0},
        // The second line reuses the name; the pixel sizes are echoed under one label.
        {"VERBOSE\n" + sinusoidal +
             "SET_PROJECTION_TO_GEOMETRY PixelSizeXTo=500 PixelSizeYTo=250 WidthTo=8 HeightTo=6 "
             "LatitudeMinTo=40 LatitudeMaxTo=50 LongitudeMinTo=0 LongitudeMaxTo=10 "
             "CenterLongitudeTo=-3\n",
         verbose_banner() + "\nset_projection_to_geometry  WidthTo=800 HeightTo=600" + kIndent +
             "ProjectionTo=\"SINUSOIDAL\" " + kIndent + box + " " + kIndent +
             "CenterLatitudeTo=45.0000   " + kIndent + "CenterLongitudeTo=5.0000  " + rows +
             "\nset_projection_to_geometry  WidthTo=8 HeightTo=6  PixelSizeXTo=500.000000 "
             "PixelSizeXTo= 250.000000 " + kIndent + "ProjectionTo=\"SINUSOIDAL\" " + kIndent + box +
             " " + kIndent + "CenterLatitudeTo=45.0000   " + kIndent + "CenterLongitudeTo=-3.0000  " + rows,
         0},
        // The linear grid keeps its centre automatic and does not print it.
        {"VERBOSE\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=linear LatitudeMinTo=40 LatitudeMaxTo=50 "
         "LongitudeMinTo=0 LongitudeMaxTo=10 WidthTo=800 HeightTo=600\n",
         verbose_banner() + "\nset_projection_to_geometry  WidthTo=800 HeightTo=600" + kIndent +
             "ProjectionTo=\"LINEAR\" " + kIndent + box + rows,
         0},
        {"VERBOSE\nSET_PROJECTION_TO_GEOMETRY WidthTo=800\nVERBOSE\n",
         verbose_banner() + "You have to define a (latitude,longitude) space if you define an output file size!!\n",
         255},
        {"SET_PROJECTION_TO_GEOMETRY HeightTo=600 LatitudeMinTo=40 LatitudeMaxTo=50\n",
         "You have to define a (latitude,longitude) space if you define an output file size!!\n", 255},
    };
    for (const Case &c : cases) {
        ChildResult r = run_file(c.file);
        EXPECT_EQ(r.out, c.out) << c.file;
        EXPECT_EQ(r.exitStatus, c.status) << c.file << r.err;
    }
}

TEST_F(ProjectionCommand, NamesSelectCodesAndTheLastNameStays) {
    // The entry just past 32, the highest code expected below. A name inserted into the table
    // would shift it, and the codes with it.
    EXPECT_STREQ(PROJECTION[33], "*");
    dispatch("SET_PROJECTION_TO_GEOMETRY");
    // With no name given on any line yet, the default code holds.
    EXPECT_EQ(paramsTO.code, 28);
    struct Case {
        const char *line;
        int code;
    } cases[] = {
        {"ProjectionTo=mollweideea", 2}, {"ProjectionTo=MOLLWEIDE", 16}, {"ProjectionTo=UTM", 31},
        {"ProjectionTo=Sinusoidal", 21}, {"ProjectionTo=NOPROJECTION", 30}, {"ProjectionTo=polder", 27},
        {"DatumTo=12", 27},              {"ProjectionTo=\"MERCATOR\"", 32}, {"ProjectionTo=MODIS", 29},
    };
    // The cases share state and their order matters: the DatumTo=12 line names no projection and
    // expects 27, the code the polder line before it left. Names match in any letter case, with or
    // without quotes, but in full: mollweideea gives 2 and MOLLWEIDE 16.
    for (const Case &c : cases) {
        dispatch(std::string("SET_PROJECTION_TO_GEOMETRY ") + c.line);
        EXPECT_EQ(paramsTO.code, c.code) << c.line;
    }
    // A name with letters added, one no projection has, or none at all gave a map all the
    // same: each is refused with its line.
    for (const char *line : {" ProjectionTo=UTM33", " ProjectionTo=NONE", " ProjectionTo=FOO", " ProjectionTo=",
                             " ProjectionTo=LINEARR"})
        EXPECT_EQ(gryvane::line_faults("SET_PROJECTION_TO_GEOMETRY", line).size(), 1u) << line;
}

// Unlike the projection name, the parameters do not carry over: a key absent from a line falls
// back to its default, whatever the line before it said.
TEST_F(ProjectionCommand, ParametersCountOnlyOnTheirLine) {
    dispatch("SET_PROJECTION_TO_GEOMETRY ProjectionTo=SINUSOIDAL RowsTo=36");
    // Rows and justification share one number, rows * 10 + justification: 36 rows with the default
    // 1 give 361, and RightJustifyTo=0 on the next line gives 360.
    EXPECT_EQ(paramsTO.rowsJustify, 361);
    // The line did not give this key; the default is readable as if it had.
    EXPECT_EQ(Get_Word("RightJustifyTo="), 1);
    dispatch("SET_PROJECTION_TO_GEOMETRY RowsTo=36 RightJustifyTo=0");
    EXPECT_EQ(paramsTO.rowsJustify, 360);
    dispatch("SET_PROJECTION_TO_GEOMETRY SphereRadiusTo=6371007.181 MajorAxisTo=1 MinorAxisTo=2");
    EXPECT_EQ(paramsTO.rowsJustify, 864001);  // no RowsTo=: the default rows, not the last line's
    EXPECT_EQ(paramsTO.majorAxis, 6371007.181);
    EXPECT_EQ(paramsTO.minorAxis, 0);  // the axis keys are only echoed
    dispatch("SET_PROJECTION_TO_GEOMETRY FirstStandardParallelTo=30 SecondStandardParallelTo=60 "
             "XOffsetInMetersTo=100 YOffsetInMetersTo=-200 ZoneTo=33 DatumTo=8 FactorTo=0.9996");
    EXPECT_EQ(paramsTO.majorAxis, 6370997.0);  // SphereRadiusTo= absent: the default sphere
    EXPECT_EQ(paramsTO.stdParallel1, 30);
    EXPECT_EQ(paramsTO.stdParallel2, 60);
    EXPECT_EQ(paramsTO.falseEasting, 100);
    EXPECT_EQ(paramsTO.falseNorthing, -200);
    EXPECT_EQ(paramsTO.utmZone, 33);
    EXPECT_EQ(paramsTO.datum, 8);
    EXPECT_EQ(paramsTO.scaleFactor, 0.9996);
    // The next line starts from the resets.
    dispatch("SET_PROJECTION_TO_GEOMETRY");
    EXPECT_EQ(paramsTO.stdParallel1, 0);
    // An absent zone is 8421, not 0 as for the parallels, the datum and the factor.
    EXPECT_EQ(paramsTO.utmZone, 8421);
    EXPECT_EQ(paramsTO.datum, 0);
    EXPECT_EQ(paramsTO.scaleFactor, 0);
}

// Latitude and longitude are settled separately. A centre on the line wins, then the middle of the
// line's bounds, then the middle of the file's; with none of these the value stays 8421. In the
// fourth case the line's -10..0 gives -5, while the longitude comes from the file: (100 + 120) / 2
// = 110. LINEAR keeps 8421 even when bounds are at hand.
TEST_F(ProjectionCommand, AutomaticCentreFromTheBoxOrTheFile) {
    struct Case {
        const char *line;
        double fileLatMin;  // -8421: no file geometry
        double lat, lon;
    } cases[] = {
        {"ProjectionTo=SINUSOIDAL LongitudeMinTo=0 LongitudeMaxTo=20", -8421, 8421, 10},
        {"ProjectionTo=SINUSOIDAL", -8421, 8421, 8421},
        {"ProjectionTo=SINUSOIDAL LongitudeMinTo=0 LongitudeMaxTo=20", 10, 15, 10},
        {"ProjectionTo=SINUSOIDAL LatitudeMinTo=-10 LatitudeMaxTo=0", 10, -5, 110},
        {"ProjectionTo=SINUSOIDAL CenterLatitudeTo=1 CenterLongitudeTo=2", 10, 1, 2},
        {"ProjectionTo=LINEAR LongitudeMinTo=0 LongitudeMaxTo=20", 10, 8421, 8421},
    };
    for (const Case &c : cases) {
        // This one field tells whether the file has a geometry. The other three are set in every
        // case, yet with -8421 here the second case expects longitude 8421 and not 110.
        GEOMETRY.latMin = c.fileLatMin;
        GEOMETRY.latMax = 20;
        GEOMETRY.lonMin = 100;
        GEOMETRY.lonMax = 120;
        dispatch(std::string("SET_PROJECTION_TO_GEOMETRY ") + c.line);
        EXPECT_EQ(paramsTO.centreLat, c.lat) << c.line << " " << c.fileLatMin;
        EXPECT_EQ(paramsTO.centreLon, c.lon) << c.line << " " << c.fileLatMin;
    }
}

TEST_F(ProjectionCommand, SizeAndBoxGoToTheReprojectionState) {
    dispatch("SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=40 LatitudeMaxTo=50 "
             "LongitudeMinTo=0 LongitudeMaxTo=10 WidthTo=800 HeightTo=600 PixelSizeXTo=5 PixelSizeYTo=6");
    EXPECT_EQ(TOWOMOD.requestedWidth, 800);
    EXPECT_EQ(TOWOMOD.requestedHeight, 600);
    // The box is stored longitudes first, then latitudes, the reverse of the order on the line.
    EXPECT_EQ(std::vector<double>(TOWOMOD.requestedBox, TOWOMOD.requestedBox + 4),
              (std::vector<double>{0, 10, 40, 50}));
    EXPECT_EQ(USERGEOMETRY.pixelX, 5);
    EXPECT_EQ(USERGEOMETRY.pixelY, 6);

    // No size: the ideal size of the box, echoed and left in WidthTo= and HeightTo=.
    dispatch("VERBOSE");
    const std::string out = dispatch("SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=40 "
                                     "LatitudeMaxTo=50 LongitudeMinTo=0 LongitudeMaxTo=10");
    int32_t width = -1, height = -1;
    // Uses the program's own function with the parameters the line has just set, so it must follow
    // the dispatch. What is tested is that the command stores and echoes this size, not the size
    // itself.
    compute_ideal_sizes(0, 10, 40, 50, &width, &height, paramsTO);
    EXPECT_EQ(Get_Word("WidthTo="), width);
    EXPECT_EQ(Get_Word("HeightTo="), height);
    EXPECT_EQ(TOWOMOD.requestedWidth, width);
    EXPECT_EQ(USERGEOMETRY.height, height);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The line break right after the height also shows that no pixel sizes are printed when none
    // are given.
    EXPECT_EQ(out.rfind("\nset_projection_to_geometry  WidthTo=" + std::to_string(width) +
                            " HeightTo=" + std::to_string(height) + kIndent,
                        0),
              0u)
        << out;
}

// Fills the structures by hand and calls the printing function directly, so combinations are
// tested without any command line.
TEST(ProjectionParameterEcho, OnlyWhatDiffersFromTheDefaults) {
    const std::string i16 = " " + kIndent;
    ProjectionParams utm = default_projection_params();
    utm.code = 31;
    utm.datum = 20;
    // Printed with datum 20 but left out with datum 8, although both structures hold the same
    // axes.
    utm.majorAxis = 6378137;
    utm.minorAxis = 6356752.3142;
    utm.centreLat = 0;
    utm.centreLon = 8421;
    utm.rowsJustify = 0;
    utm.utmZone = -33;
    utm.scaleFactor = 0;
    ProjectionParams utm8 = utm;
    utm8.datum = 8;
    ProjectionParams lambert = default_projection_params();
    lambert.code = 11;
    // One value, two labels: the echo gives it as MajorAxisTo and again as SphereRadiusTo.
    lambert.majorAxis = 6371000;
    lambert.centreLat = -45.5;
    lambert.stdParallel1 = 20;
    lambert.stdParallel2 = -10;
    // Offsets are printed with one decimal. 1000.25 is exact in binary, so the tie goes to the
    // even digit and 1000.2 is expected, not 1000.3.
    lambert.falseEasting = 1000.25;
    lambert.falseNorthing = -5;
    // Unpacked for the echo: 120 / 10 gives RowsTo=12 and the remainder gives RightJustifyTo=0.
    lambert.rowsJustify = 120;
    lambert.utmZone = 8421;
    lambert.datum = 0;
    lambert.scaleFactor = 0.5;
    struct Case {
        ProjectionParams p;
        std::string out;
    } cases[] = {
        {utm, i16 + "MajorAxisTo=6378137.0000  " + i16 + "MinorAxisTo=6356752.3142  " +
                  " \\\n              ZoneTo=-33  " + " \\\n             DatumTo=20  \n"},
        {utm8, " \\\n              ZoneTo=-33   \\\n             DatumTo=8  \n"},
        {lambert, i16 + "MajorAxisTo=6371000.0000  " + i16 + "CenterLatitudeTo=-45.5000  " + i16 +
                      "FirstStandardParallelTo=20.0000  " + i16 + "SecondStandardParallelTo=-10.0000  " +
                      i16 + "XOffsetTo=1000.2  " + i16 + "YOffsetTo=-5.0  " + i16 +
                      "SphereRadiusTo=6371000.0000  " + i16 + "RowsTo=12  " + i16 + "RightJustifyTo=0  " +
                      " \\\n            FactorTo=0.500000  \n"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        print_projection_param(c.p);
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.p.code;
    }
}

// A line without a size reads the geometry of the data set a SELECT_SDS line names; a name
// that only the previous file had is no error there: the run goes on to the next selection.
TEST_F(BatchChild, SizelessLineAfterASelectionTheFileLacks) {
    write_selection_fixture(work_dir() + "/a.hdf");
    std::vector<HdfDataSet> sets = latlon_pair(20, 30, 10, 1.9f, 20, 2.9f);
    // The second file gets Temp but no Band_1, so the name still selected when the input changes
    // finds nothing in it.
    sets.push_back(data_set("Temp", DFNT_INT16, {20, 30}));
    write_sds_file(work_dir() + "/b.hdf", sets);
    // The order makes the case: Band_1 is selected on a.hdf, the input switches to b.hdf, and the
    // line without a size comes before Temp is selected.
    const ChildResult r = run_file(
        "SET_OUTPUT_DIRECTORY " + work_dir() + "\nSET_INPUT_HDF_FILE a.hdf\nSELECT_SDS SDSName=\"Band_1\"\n"
        "SET_INPUT_HDF_FILE b.hdf\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=10.5 "
        "LatitudeMaxTo=11.5 LongitudeMinTo=20.5 LongitudeMaxTo=22.5\nSELECT_SDS SDSName=\"Temp\"\n"
        "EXPORT_MODIS_GEOTIFF_SDS FileName=t.tif\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    // Status 0 alone would not show that the run got as far as the export after the second
    // selection; the written file does.
    EXPECT_TRUE(file_exists(work_dir() + "/t.tif")) << r.out;
}
