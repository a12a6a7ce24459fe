// The command file of the settings window: "DATA_COM" and "LAUNCH.com" against texts
// written by hand, blanks counted, and the refusal of names the command language cannot
// carry.
#include "proj_fixtures.h"

#include "batch/launch_files.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "support/xvfb.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

using namespace gryvane_test;

namespace {

// Fixes the globals that build_command_files turns into its two texts: granule name and date, user
// box, picture size, filter switch and directories. The tests then set a projection code or change
// some of these, build, and compare the text in data and launch.
class CommandFileTest : public proj_test::ProjectionTest {
  protected:
    void SetUp() override {
        ProjectionTest::SetUp();
        proj_test::set_geometry(proj_test::kTenByTwenty);
        // The title shows these as "January 1 2003 [12h5]": the minute gets no leading zero.
        GEOMETRY.year = 2003, GEOMETRY.month = 1, GEOMETRY.day = 1;
        GEOMETRY.hour = 12, GEOMETRY.minute = 5;
        std::snprintf(HDFFileName, sizeof HDFFileName, "/data/MOD021KM.A2003001.1205.005.hdf");
        USERGEOMETRY = UserGeometry{};
        USERGEOMETRY.latMin = 41, USERGEOMETRY.latMax = 45;
        USERGEOMETRY.lonMin = 12, USERGEOMETRY.lonMax = 18;
        BUILDCOM = {800, 600};
        PIXELFILTER.overflow_on = 0;
        set_dirs({"/d/a"});
    }
    void TearDown() override { set_dirs({}); }
    static void set_dirs(std::vector<const char *> dirs) {
        // The table owns its strings: each is freed and nulled before the new ones are copied in
        // with strdup, so a literal must never be stored directly. The null after the last one
        // ends the list.
        for (char *&e : ASSOCDIR) {
            std::free(e);
            e = nullptr;
        }
        for (size_t i = 0; i < dirs.size(); i++) ASSOCDIR[i] = strdup(dirs[i]);
    }
    void build() {
        std::string refused;
        ASSERT_TRUE(gryvane::build_command_files(&data, &launch, &refused)) << refused;
    }
    std::string data, launch;
};

const char kTitle[] = ". Gryvane project (VXN-PDRQ)  (MODIS January 1 2003 [12h5] (......)";

// dirs is a run of complete "set_input_directory" lines, each with its newline, or empty if the
// table has no entries.
std::string launch_head(const char *dirs) {
    return std::string("verbose\nclear_data\n") + dirs +
           "set_output_directory             ./\n"
           "\n\n"
           "#================================= Image control file setting =========================\n"
           "clear_data\n\n"
           "add_earth_icon                  x=10 y=10 width=100 height=100\n"
           "add_image_frame  Size=15 Red=220 Green=220 Blue=220 FontName=\"Courb.ttf\" \\\n"
           "                       TitleColor=\"Black\" TitleSizeFactor=1.0 \\\n"
           "                       TopTitle=\"" +
           kTitle +
           "\"\\\n"
           "                       BottomTitle=\"MOD021KM.A2003001.1205.005.hdf\"\n"
           "\n"
           "set_input_hdf_file              MOD021KM.A2003001.1205.005.hdf\n";
}

// The picture is named after the granule without ".005.hdf". BaseNameAndMonthEdges covers a short
// name, which is kept whole: "short.hdf.jpg".
const char kImage[] =
    "\nset_image_RGB_composite VISIBLE\n"
    "create_MODIS_JPEG_image         FileName=\"MOD021KM.A2003001.1205.jpg\"  RGBMode=\"LogStandard\"  \\\n"
    "                         minR=5.0 maxR=8.5 minG=5.0 maxG=8.5 minB=5.0 maxB=8.5 \\\n"
    "                         Quality=75\n"
    "\n";

TEST_F(CommandFileTest, SinusoidalCase) {
    paramsTOBE.code = 21;
    paramsTOBE.centreLon = 15;
    build();
    // Sizes at 111.11 km a degree: y is 4 * 111.11 = 444.4, and x is 6 * 111.11 * cos 43, the
    // middle latitude, = 487.6. Doubled and quadrupled, they give the 500m and 250m values, and
    // the first size line after them rounds the 250m pair to 1950 by 1778. The next ones keep that
    // ratio: 600 * 1777.8 / 1950.3 = 547.
    EXPECT_EQ(data,
              "MOD021KM.A2003001.1205.005.hdf\n"
              "Sinusoidal  CenterLongitudeTo= 15.000000\n"
              "#REALSIZE   width= 800  height= 600\n" +
                  std::string(kTitle) +
                  "\n"
                  "......\n"
                  "WidthTo= 800 HeightTo= 600\n"
                  "LatitudeMinTo=41.00000 LatitudeMaxTo=45.00000\n"
                  "LongitudeMinTo=12.00000 LongitudeMaxTo=18.00000\n"
                  "minR=5.0 maxR=8.5 minG=5.0 maxG=8.5 minB=5.0 maxB=8.5\n"
                  "set_MODIS_pixel_filter\n"
                  "*\n"
                  " x =  1km= 487.6 500m= 975.1 250m = 1950.3\n"
                  " y =  1km= 444.4 500m= 888.9 250m = 1777.8\n"
                  "WidthTo= 1950 HeightTo= 1778\n"
                  "WidthTo= 600 HeightTo= 547\n"
                  "WidthTo= 1536 HeightTo= 1400\n"
                  "WidthTo= 3000 HeightTo= 2735\n");
    EXPECT_EQ(launch,
              launch_head("set_input_directory              /d/a\n") +
                  "#REALSIZE   width= 800  height= 600\n"
                  "set_projection_to_geometry ProjectionTo=\"SINUSOIDAL\"  WidthTo= 800 HeightTo= 600 \\\n"
                  "                      LatitudeMinTo=41.00000 LatitudeMaxTo=45.00000 \\\n"
                  "                      LongitudeMinTo=12.00000 LongitudeMaxTo=18.00000 \\\n"
                  "                      CenterLongitudeTo= 15.000000 \n" +
                  kImage);
}

TEST_F(CommandFileTest, OrthographicCaseWithTheOverflowFilter) {
    paramsTOBE.code = 17;
    paramsTOBE.centreLon = 15;
    // This projection writes both centres, the sinusoidal one only the longitude.
    paramsTOBE.centreLat = 43;
    PIXELFILTER.overflow_on = 1;
    set_dirs({"/d/a", "/d/b"});
    build();
    EXPECT_NE(data.find("\nOrthographic  CenterLongitudeTo= 15.000000 CenterLatitudeTo= 43.000000\n"),
              std::string::npos);
    EXPECT_NE(data.find("\nset_MODIS_pixel_filter Level1bRGBOver\n*\n"), std::string::npos);
    // With the filter on, its command stands between the composite line and the image command.
    // kImage is therefore reused without its first line, which is written out above it.
    EXPECT_EQ(launch, launch_head("set_input_directory              /d/a\n"
                                  "set_input_directory              /d/b\n") +
                          "#REALSIZE   width= 800  height= 600\n"
                          "set_projection_to_geometry ProjectionTo=\"ORTHOGRAPHIC\"  WidthTo= 800 HeightTo= 600 \\\n"
                          "                      LatitudeMinTo=41.00000 LatitudeMaxTo=45.00000 \\\n"
                          "                      LongitudeMinTo=12.00000 LongitudeMaxTo=18.00000 \\\n"
                          "                      CenterLongitudeTo= 15.000000 CenterLatitudeTo= 43.000000 \n"
                          "\nset_image_RGB_composite VISIBLE\n"
                          "set_MODIS_pixel_filter Level1bRGBOver\n" +
                          std::string(kImage).substr(std::strlen("\nset_image_RGB_composite VISIBLE\n")));
}

TEST_F(CommandFileTest, LinearCaseFromTheGranuleBox) {
    paramsTOBE.code = 28;
    // Equal latitudes count as no user box. The granule's 10 by 20 degrees at a middle latitude of
    // 45 give y = 1111.1 and x = 20 * 111.11 * cos 45 = 1571.3.
    USERGEOMETRY.latMin = USERGEOMETRY.latMax = 0;  // the granule's box gives the extents
    set_dirs({});
    build();
    // Unlike the other two projections, LINEAR takes its WidthTo and HeightTo from the 250m
    // values, 6285 by 4444, and not from BUILDCOM, which still appears in the REALSIZE line.
    EXPECT_EQ(data,
              "MOD021KM.A2003001.1205.005.hdf\n"
              "LINEAR  \n"
              "#REALSIZE   width= 800  height= 600\n" +
                  std::string(kTitle) +
                  "\n"
                  "......\n"
                  "WidthTo= 6285 HeightTo= 4444\n"
                  "LatitudeMinTo=40.00000 LatitudeMaxTo=50.00000\n"
                  "LongitudeMinTo=12.00000 LongitudeMaxTo=18.00000\n"
                  "minR=5.0 maxR=8.5 minG=5.0 maxG=8.5 minB=5.0 maxB=8.5\n"
                  "set_MODIS_pixel_filter\n"
                  "*\n"
                  " x =  1km= 1571.3 500m= 3142.7 250m = 6285.4\n"
                  " y =  1km= 1111.1 500m= 2222.2 250m = 4444.4\n"
                  "WidthTo= 6285 HeightTo= 4444\n"
                  "WidthTo= 600 HeightTo= 424\n"
                  "WidthTo= 1536 HeightTo= 1086\n"
                  "WidthTo= 3000 HeightTo= 2121\n");
    EXPECT_EQ(launch,
              launch_head("") +
                  "#REALSIZE   width= 800  height= 600\n"
                  "set_projection_to_geometry ProjectionTo=\"LINEAR\"  WidthTo= 6285 HeightTo= 4444 \\\n"
                  "                      LatitudeMinTo=40.00000 LatitudeMaxTo=50.00000 \\\n"
                  "                      LongitudeMinTo=12.00000 LongitudeMaxTo=18.00000 \n" +
                  kImage);
}

TEST_F(CommandFileTest, ScaledSizeLines) {
    struct Case {
        double latMin, latMax, lonMin, lonMax;
        const char *lines;
    };
    // At the middle latitude 1.125, 9.0017 degrees shrink to almost exactly 9, four times the
    // height of 2.25. That gives 4000 by 1000 and then heights of a quarter: 150, 384 and 750.
    const Case cases[] = {
        {0, 2.25, 0, 9.0017,
         "WidthTo= 4000 HeightTo= 1000\nWidthTo= 600 HeightTo= 150\n"
         "WidthTo= 1536 HeightTo= 384\nWidthTo= 3000 HeightTo= 750\n"},
        // An empty box divides by nothing.
        {5, 5, 7, 7,
         "WidthTo= 0 HeightTo= 0\nWidthTo= 0 HeightTo= 0\n"
         "WidthTo= 0 HeightTo= 0\nWidthTo= 0 HeightTo= 0\n"},
    };
    for (const Case &c : cases) {
        // set_geometry takes the longitudes first, while Case lists the latitudes first.
        proj_test::set_geometry({c.lonMin, c.lonMax, c.latMin, c.latMax});
        // Zeroed latitudes are equal, so the granule's box set above is used.
        USERGEOMETRY = UserGeometry{};
        build();
        const size_t at = data.find(" y =  ");
        ASSERT_NE(at, std::string::npos);
        // The size lines are the last in the text, so comparing from the line after " y = " to the
        // end also rules out anything following them.
        EXPECT_EQ(data.substr(data.find('\n', at) + 1), c.lines);
    }
}

TEST_F(CommandFileTest, BaseNameAndMonthEdges) {
    std::snprintf(HDFFileName, sizeof HDFFileName, "short.hdf");
    // Month 0 has no name and shows as "?" in the title.
    GEOMETRY.month = 0;
    build();
    EXPECT_EQ(data.rfind("short.hdf\n", 0), 0u);
    EXPECT_NE(launch.find("FileName=\"short.hdf.jpg\""), std::string::npos);
    EXPECT_NE(data.find("(MODIS ? 1 2003 [12h5]"), std::string::npos);
}

TEST_F(CommandFileTest, ButtonWritesBothFilesOrRefusesTheName) {
    const std::string dir = work_dir() + "/out";
    make_dirs(dir);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The files are written to the current directory, so the test moves into its own output
    // directory and goes back at the end.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    paramsTOBE.code = 21;
    Zel_createbuildfile();
    std::string expectData, expectLaunch, refused;
    // The expected texts come from the same builder, so this part checks only the writing; the
    // tests above check the contents.
    ASSERT_TRUE(gryvane::build_command_files(&expectData, &expectLaunch, &refused));
    EXPECT_EQ(read_file(dir + "/DATA_COM"), expectData);
    EXPECT_EQ(read_file(dir + "/LAUNCH.com"), expectLaunch);

    // A quote in the granule's name: neither file is written.
    std::remove((dir + "/DATA_COM").c_str());
    // Both are removed first, so that finding them absent proves the refused call wrote nothing.
    std::remove((dir + "/LAUNCH.com").c_str());
    std::snprintf(HDFFileName, sizeof HDFFileName, "/data/a\"b.hdf");
    StdoutCapture out;
    Zel_createbuildfile();
    std::fflush(stdout);
    EXPECT_EQ(out.finish(), "Name not allowed in a command file: a\"b.hdf\n");
    EXPECT_FALSE(file_exists(dir + "/DATA_COM"));
    EXPECT_FALSE(file_exists(dir + "/LAUNCH.com"));
    // A good file name again, so only the backslash in the directory can cause the refusal. The
    // two backslashes in the source are one in the string, and refused returns the directory in
    // full.
    std::snprintf(HDFFileName, sizeof HDFFileName, "/data/ok.hdf");
    set_dirs({"/d/x\\y"});
    EXPECT_FALSE(gryvane::build_command_files(&expectData, &expectLaunch, &refused));
    EXPECT_EQ(refused, "/d/x\\y");
    ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
