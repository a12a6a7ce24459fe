// Output geometry from the settings: the requested box, size and parameters read from the
// settings window (through a stand-in view) and from USERGEOMETRY when it is closed.
#include "reprojection_fake_view.h"

#include <cmath>

namespace proj_test {
namespace {

using OutputGeometryTest = ReprojectionViewTest;

// Feeds get_user_reprojection_geometry with editor texts, a data box and pending parameters, then
// checks what it leaves in USERGEOMETRY, LASTPROJ, paramsTOBE and the editors. A read orders the
// typed values, fills missing ones from the data or geolocation, and writes results back, so a
// second read starts from the first one's output. LASTPROJ carries the kind of box from one read
// to the next. Later tests cover clearing the user box and refreshing editors and labels from the
// same globals.
TEST_F(OutputGeometryTest, ClosedWindowTakesTheDataBoxAndKeepsTheSize) {
    view.isShown = false;
    USERGEOMETRY.width = 640;
    USERGEOMETRY.height = 480;
    get_user_reprojection_geometry();
    // expect_box takes south, north, west, east, the order in which type_box takes its texts.
    expect_box(40, 50, 10, 30);
    // The closed window leaves 0 here, while an open one with the same data box leaves the pending
    // code 28.
    EXPECT_EQ(LASTPROJ, 0);
    EXPECT_EQ(USERGEOMETRY.width, 640);
    EXPECT_EQ(USERGEOMETRY.height, 480);
    EXPECT_TRUE(view.texts.empty());  // nothing of the window is touched

    // A box of its own stays.
    USERGEOMETRY.lonMin = 12, USERGEOMETRY.lonMax = 14;
    USERGEOMETRY.latMin = 41, USERGEOMETRY.latMax = 42;
    get_user_reprojection_geometry();
    expect_box(41, 42, 12, 14);
}

TEST_F(OutputGeometryTest, ClosedWindowTurnsADegreeBoxIntoPolderGridOnce) {
    view.isShown = false;
    paramsTOBE.code = 27;
    // The whole globe maps to the full index ranges, 1 to 6480 columns and 1 to 3240 rows.
    USERGEOMETRY.lonMin = -180, USERGEOMETRY.lonMax = 180;
    USERGEOMETRY.latMin = -90, USERGEOMETRY.latMax = 90;
    get_user_reprojection_geometry();
    expect_box(1, 3240, 1, 6480);
    EXPECT_EQ(LASTPROJ, 27);

    // A degree box is projected through the installed POLDER transform, once.
    ProjectionParams polder = paramsTO;
    polder.code = 27;
    // The conversion goes through the installed transform, so POLDER has to be installed before
    // the degree box is read.
    init_projection(polder);
    // LASTPROJ still says 27 from the read above; resetting it makes the new numbers count as
    // degrees again.
    LASTPROJ = -1;
    USERGEOMETRY.lonMin = 0, USERGEOMETRY.lonMax = 10;
    USERGEOMETRY.latMin = 40, USERGEOMETRY.latMax = 50;
    get_user_reprojection_geometry();
    double col0, row0, col1, row1;
    // Two points on the middle latitude give columns that the converted box has to enclose,
    // without repeating the conversion's own corner arithmetic.
    latlon_to_ij(rad(0), rad(45), &col0, &row0);
    latlon_to_ij(rad(10), rad(45), &col1, &row1);
    // The globe's 6480 columns over 360 degrees make 18 per degree at full width, so ten degrees
    // give well over 100 columns, while an unconverted box would span 10.
    EXPECT_GT(USERGEOMETRY.lonMax - USERGEOMETRY.lonMin, 100);  // grid columns, not degrees
    EXPECT_LE(USERGEOMETRY.lonMin, std::round(std::min(col0, col1)));
    EXPECT_GE(USERGEOMETRY.lonMax, std::round(std::max(col0, col1)));
    const UserGeometry once = USERGEOMETRY;
    // The numbers are now grid indices. Projecting them again as degrees would ruin the box, so a
    // repeat read must leave it alone.
    get_user_reprojection_geometry();
    expect_box(once.latMin, once.latMax, once.lonMin, once.lonMax);
}

TEST_F(OutputGeometryTest, EmptyEditorsGiveTheDataBoxAndStayEmpty) {
    get_user_reprojection_geometry();
    expect_box(40, 50, 10, 30);
    EXPECT_EQ(LASTPROJ, 28);
    // The data box goes into USERGEOMETRY but not into the editors; otherwise a default would look
    // like something the user typed.
    for (int e : {HP_text267, HP_text268, HP_text269, HP_text270}) EXPECT_EQ(view.texts[e], "") << e;
}

TEST_F(OutputGeometryTest, TypedBoxIsOrderedAndWrittenBack) {
    // Both pairs are typed the wrong way round; the read swaps them and writes the ordered values
    // back with five decimals.
    view.type_box("20", "10", "5.5", "-5");
    get_user_reprojection_geometry();
    expect_box(10, 20, -5, 5.5);
    EXPECT_EQ(view.texts[HP_text270], "10.00000");
    EXPECT_EQ(view.texts[HP_text269], "20.00000");
    EXPECT_EQ(view.texts[HP_text267], "-5.00000");
    EXPECT_EQ(view.texts[HP_text268], "5.50000");
}

TEST_F(OutputGeometryTest, OneBandDerivesTheOtherRangeFromTheGeolocation) {
    use_geolocation(true);
    view.type_box("10", "20", "", "");
    get_user_reprojection_geometry();
    // The points with latitudes from 10 to 20 run from longitude 101 to 121, which replaces the
    // data box's 10 to 30.
    expect_box(10, 20, 101, 121);

    // Longitudes only: the latitudes of the points in the band, bounds included.
    USERGEOMETRY = UserGeometry{};
    // The user box is reset before this so that the range derived above cannot fill the empty
    // latitudes.
    view.type_box("", "", "110", "121");
    get_user_reprojection_geometry();
    expect_box(5, 25, 110, 121);

    // A band no point reaches derives nothing: the data box applies, never 9999..-9999.
    USERGEOMETRY = UserGeometry{};
    // No point lies between 60 and 70 degrees, so the search for a minimum and maximum finds
    // nothing and the typed band is dropped as well.
    view.type_box("60", "70", "", "");
    get_user_reprojection_geometry();
    expect_box(40, 50, 10, 30);
    EXPECT_EQ(LASTPROJ, 28);

    // check_input_user_geometry itself leaves the unreached range inverted.
    double lonMin = 0, lonMax = 0, latMin = 70, latMax = 60;
    check_input_user_geometry(&lonMin, &lonMax, &latMin, &latMax);
    EXPECT_EQ(latMin, 60);
    // 9999 and -9999 are the search's starting values, left when no point matches. A caller has to
    // check for minimum above maximum before using the range.
    EXPECT_EQ(lonMin, 9999);
    EXPECT_EQ(lonMax, -9999);
    // Without geolocation the range stays as typed.
    use_geolocation(false);
    lonMin = lonMax = 0, latMin = 10, latMax = 20;
    check_input_user_geometry(&lonMin, &lonMax, &latMin, &latMax);
    EXPECT_EQ(lonMin, 0);
    EXPECT_EQ(lonMax, 0);
}

// Read, forget a data-only box, read again, as every window opening does. The first read
// empties a pair equal to the data's own, so the second read sees a band alone; without
// geolocation (a grid) it took the whole data box and lost the typed band.
TEST_F(OutputGeometryTest, TypedBoxOutlivesTheSecondReadOfAnOpening) {
    // Mind the two orders: the typed texts run south, north, west, east, while Box runs west,
    // east, south, north.
    struct Case {
        const char *name;
        Box data;
        bool geolocation;
        const char *latMin, *latMax, *lonMin, *lonMax;
        Box want;  // west, east, south, north
        const char *wantLonMin, *wantLatMin;
    };
    const Box polar{-180, 180, -90, 89.9183}, tile{-15.6, 0, 40, 50}, swath{100, 122, 5, 25};
    // Tile example: with 42, 44, -15.6 and 0 typed, the first read empties the longitude editors
    // because they equal the data's. The second read must keep 42 to 44 and fill in -15.6 to 0.
    const Case cases[] = {
        {"polar grid, band with the data's longitudes", polar, false, "-85", "-60", "-180", "180",
         {-180, 180, -85, -60}, "", "-85.00000"},
        {"polar grid, band with empty longitudes", polar, false, "-60", "-85", "", "",
         {-180, 180, -85, -60}, "", "-85.00000"},
        {"tile grid, band with the data's longitudes", tile, false, "42", "44", "-15.6", "0",
         {-15.6, 0, 42, 44}, "", "42.00000"},
        {"tile grid, longitudes with the data's latitudes", tile, false, "40", "50", "-10", "-5",
         {-10, -5, 40, 50}, "-10.00000", ""},
        {"grid, the data's own box", tile, false, "40", "50", "-15.6", "0", tile, "", ""},
        {"grid, every field empty", tile, false, "", "", "", "", tile, "", ""},
        {"grid, a box of its own", tile, false, "41", "43", "-12", "-3", {-12, -3, 41, 43},
         "-12.00000", "41.00000"},
        // A swath derives the emptied pair from the points inside the band.
        {"swath, band with the data's longitudes", swath, true, "10", "20", "100", "122",
         {101, 121, 10, 20}, "101.00000", "10.00000"},
        {"swath, every field empty", swath, true, "", "", "", "", swath, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        set_geometry(c.data);
        use_geolocation(c.geolocation);
        USERGEOMETRY = UserGeometry{};
        // LASTPROJ is reset along with the box, so no case inherits the previous one's kind of
        // box.
        LASTPROJ = -1;
        view.type_box(c.latMin, c.latMax, c.lonMin, c.lonMax);
        view.texts[HP_text218] = view.texts[HP_text261] = "400";
        get_user_reprojection_geometry();
        // Runs between the two reads, as on opening the window. It forgets the box and size when
        // they merely repeat the data, and must leave a typed band standing.
        clean_USERDEFAULTS();
        get_user_reprojection_geometry();
        expect_box(c.want.south, c.want.north, c.want.west, c.want.east);
        EXPECT_EQ(view.texts[HP_text267], c.wantLonMin);
        EXPECT_EQ(view.texts[HP_text270], c.wantLatMin);
        // The exact comparison works because both boxes come from the same literals. Where it
        // holds, the typed size of 400 is expected to be gone from both the editor and
        // USERGEOMETRY.
        const bool dataBox = c.want.west == c.data.west && c.want.east == c.data.east &&
                             c.want.south == c.data.south && c.want.north == c.data.north;
        EXPECT_EQ(view.texts[HP_text218], dataBox ? "" : "400");
        EXPECT_EQ(USERGEOMETRY.width, dataBox ? 0 : 400);
    }
}

TEST_F(OutputGeometryTest, BandBoundsCompareInSinglePrecision) {
    use_geolocation(true);
    kGeoLat[3] = 15.1f;  // 15.1 in float is not 15.1 in double
    // The float nearest 15.1 is about 15.10000038, above both bounds as doubles, so a double
    // comparison would miss the point. Rounded to float, both bounds equal it and the point at
    // longitude 101 is found.
    double lonMin = 0, lonMax = 0, latMin = 15.1, latMax = 15.1 + 1e-12;
    check_input_user_geometry(&lonMin, &lonMax, &latMin, &latMax);
    // Put back before the checks, because the geolocation array is shared with the other tests.
    kGeoLat[3] = 15;
    EXPECT_EQ(lonMin, 101);
    EXPECT_EQ(lonMax, 101);
}

TEST_F(OutputGeometryTest, OutputSizeRules) {
    struct Case {
        const char *width, *height;
        int32_t wantWidth, wantHeight;
    };
    // Box 10 degrees high, 20 wide; USERGEOMETRY's size starts at 7 x 9.
    const Case cases[] = {
        {"1000", "", 1000, 500},   {"", "300", 600, 300},   {"800", "600", 800, 600},
        {"1", "500", 7, 9},        {"", "", 7, 9},          {"500", "1", 7, 9},
        {"abc", "12x", 24, 12},    {"99999999999", "", 2147483647, 1073741824},
    };
    for (const Case &c : cases) {
        // Each case starts from the same 7 x 9, so a kept size can be told from a computed one.
        USERGEOMETRY = UserGeometry{};
        USERGEOMETRY.width = 7, USERGEOMETRY.height = 9;
        view.texts[HP_text218] = c.width;
        view.texts[HP_text261] = c.height;
        get_user_reprojection_geometry();
        EXPECT_EQ(USERGEOMETRY.width, c.wantWidth) << c.width << "," << c.height;
        EXPECT_EQ(USERGEOMETRY.height, c.wantHeight) << c.width << "," << c.height;
    }
}

TEST_F(OutputGeometryTest, NoSpanDerivesNoSide) {
    // With no longitude span there is no ratio to derive a height from, so the typed width is not
    // taken either and the old size stays.
    set_geometry(kUnsetBox);
    GEOMETRY.lonMin = GEOMETRY.lonMax = 0;
    USERGEOMETRY.width = 7, USERGEOMETRY.height = 9;
    view.texts[HP_text218] = "1000";
    get_user_reprojection_geometry();
    EXPECT_EQ(USERGEOMETRY.width, 7);
    EXPECT_EQ(USERGEOMETRY.height, 9);
}

TEST_F(OutputGeometryTest, PolderGlobeSwapsBothWays) {
    paramsTOBE.code = 27;
    view.type_box("-90", "90", "-180", "180");
    get_user_reprojection_geometry();
    // The editors now hold grid indices too, and they are the input of the next read.
    expect_box(1, 3240, 1, 6480);
    EXPECT_EQ(LASTPROJ, 27);
    EXPECT_EQ(view.texts[HP_text268], "6480.00000");

    paramsTOBE.code = 28;
    // The editors still say 1 to 6480 and 1 to 3240. Read as degrees these would be nonsense, so
    // the full grid has to be recognised and turned back into the globe.
    get_user_reprojection_geometry();
    expect_box(-90, 90, -180, 180);
    EXPECT_EQ(view.texts[HP_text268], "180.00000");
    EXPECT_EQ(LASTPROJ, 28);
}

TEST_F(OutputGeometryTest, PolderGridIndexBoxStaysAsTyped) {
    paramsTOBE.code = 27;
    // These numbers would also pass for degrees, yet with POLDER pending they are kept as indices
    // and not projected.
    view.type_box("10", "20", "100", "200");
    get_user_reprojection_geometry();
    expect_box(10, 20, 100, 200);

    // Leaving POLDER for another code gives the data box back.
    paramsTOBE.code = 21;
    view.type_box("", "", "", "");
    // The longitudes 100 to 200 are still there from the read above. LASTPROJ says the box was in
    // POLDER indices, so it is dropped rather than reused as degrees under code 21.
    USERGEOMETRY.latMin = 10, USERGEOMETRY.latMax = 20;
    get_user_reprojection_geometry();
    expect_box(40, 50, 10, 30);
}

TEST_F(OutputGeometryTest, SpecialProjectionBoxes) {
    struct Case {
        int code;
        double lonMin, lonMax, latMin, latMax;
        int want;
    };
    // A 1 means the numbers cannot be degrees under that code. The margin is narrow: latitude
    // 90.0009 still passes as degrees while 90.001 does not. Code 21 answers 0 even for the box of
    // metres that gives 1 under code 29.
    const Case cases[] = {
        {28, 1, 6480, 1, 3240, 0},        {27, 1, 6480, 1, 3240, 1},
        {27, -180, 180, -90, 90, 0},      {27, -180.001, 0, 0, 1, 1},
        {29, 0, 1, 90.001, 91, 1},        {29, 0, 1, 0, 90.0009, 0},
        {29, -2e7, 2e7, -1e7, 1e7, 1},    {21, -2e7, 2e7, -1e7, 1e7, 0},
    };
    for (const Case &c : cases) {
        paramsTOBE.code = c.code;
        EXPECT_EQ(is_spec_projection(c.lonMin, c.lonMax, c.latMin, c.latMax), c.want)
            << c.code << " " << c.lonMin << " " << c.latMax;
    }
}

TEST_F(OutputGeometryTest, UtmZoneEditor) {
    set_geometry(kUtmBox);
    paramsTOBE.code = 31;
    struct Case {
        const char *zone;
        int want;
        const char *label;
    };
    // An empty editor stores 8421, which stands for automatic: the record keeps 8421 and the label
    // shows the zone worked out from the box. Fractions are cut, 31.7 to 31, and 1e99 stops at the
    // largest int.
    const Case cases[] = {{"-33", -33, "-33"},
                          {"31.7", 31, "31"},
                          {"", 8421, "-18 (Computed)"},
                          {"8421", 8421, "-18 (Computed)"},
                          {"1e99", 2147483647, "2147483647"}};
    for (const Case &c : cases) {
        view.texts[HP_text390] = c.zone;
        get_user_reprojection_geometry();
        EXPECT_EQ(paramsTOBE.utmZone, c.want) << c.zone;
        EXPECT_EQ(view.labels[HP_label131], c.label) << c.zone;
    }
    view.texts[HP_text271] = "6378137";
    // 8421 in the minor axis editor counts as not given, so the 5 set below survives the read.
    view.texts[HP_text299] = "8421";
    view.texts[HP_text391] = "0.9";
    paramsTOBE.minorAxis = 5;
    get_user_reprojection_geometry();
    EXPECT_EQ(paramsTOBE.majorAxis, 6378137.0);
    EXPECT_EQ(paramsTOBE.minorAxis, 5.0);
    EXPECT_EQ(paramsTOBE.scaleFactor, 0.9);
}

TEST_F(OutputGeometryTest, IsinRowsAndJustify) {
    paramsTOBE.code = 29;
    // Code 29 packs two editors into one number, rows * 10 + justify: 43200 and 0 give 432000.
    view.texts[HP_text271] = "43200";
    view.texts[HP_text299] = "0";
    get_user_reprojection_geometry();
    EXPECT_EQ(paramsTOBE.rowsJustify, 432000);
    EXPECT_EQ(paramsTOBE.majorAxis, 6371007.181);  // empty sphere editor
    EXPECT_EQ(paramsTOBE.centreLat, 8421.0);       // automatic with the centre longitude

    // 86400 rows with justify 1. The empty rows editor keeps the 86400 while justify becomes 2,
    // giving 864002.
    paramsTOBE.rowsJustify = 864001;
    view.texts[HP_text271] = "";
    view.texts[HP_text299] = "2";
    view.texts[HP_text397] = "6370000";
    view.texts[HP_text398] = "12";
    // Repeated because the read unpacks and repacks its own earlier result; a slip there would
    // make the number drift with each read.
    for (int i = 0; i < 3; i++) {
        get_user_reprojection_geometry();
        EXPECT_EQ(paramsTOBE.rowsJustify, 864002);
    }
    EXPECT_EQ(paramsTOBE.majorAxis, 6370000.0);
    EXPECT_EQ(paramsTOBE.centreLon, 12.0);
    // A typed centre longitude takes back the automatic mark of 8421 that the first read left in
    // this field.
    EXPECT_EQ(paramsTOBE.centreLat, 0.0);

    // Negative numbers take the defaults; huge rows are cut so the record cannot overflow.
    struct Case {
        const char *rows, *justify;
        int32_t want;
    };
    // -5 and -1 fall back to 86400 and 1. The long row count is cut to 2000000, which times 10
    // gives 20000000, and an oversized justify stops at INT32_MAX instead of wrapping.
    const Case cases[] = {{"-5", "-1", 864001}, {"99999999999", "0", 20000000},
                          {"8421", "8421", 20000000}, {"36", "99999999999", INT32_MAX}};
    for (const Case &c : cases) {
        view.texts[HP_text271] = c.rows;
        view.texts[HP_text299] = c.justify;
        get_user_reprojection_geometry();
        EXPECT_EQ(paramsTOBE.rowsJustify, c.want) << c.rows << "," << c.justify;
    }
}

TEST_F(OutputGeometryTest, ParameterEditorsOfTheOtherCodes) {
    paramsTOBE.code = 17;
    view.texts[HP_text397] = "45";
    // Here 8421 is stored as the centre longitude itself, unlike in the axis editors, where it
    // means not given. The same two editors held sphere and centre longitude under code 29, so
    // their meaning follows the pending code.
    view.texts[HP_text398] = "8421";
    view.texts[HP_text392] = "30";
    // The text parses as a floating-point value but is not finite, so the earlier 7 has to
    // survive.
    view.texts[HP_text393] = "nan";
    paramsTOBE.stdParallel2 = 7;
    get_user_reprojection_geometry();
    EXPECT_EQ(paramsTOBE.centreLat, 45.0);
    EXPECT_EQ(paramsTOBE.centreLon, 8421.0);
    EXPECT_EQ(paramsTOBE.stdParallel1, 30.0);
    EXPECT_EQ(paramsTOBE.stdParallel2, 7.0);  // no finite number: not given

    // Mercator keeps a centre that is not given.
    paramsTOBE.code = 32;
    paramsTOBE.centreLat = 3;
    view.texts[HP_text397] = "";
    view.texts[HP_text398] = "20";
    get_user_reprojection_geometry();
    EXPECT_EQ(paramsTOBE.centreLat, 3.0);
    EXPECT_EQ(paramsTOBE.centreLon, 20.0);
}

TEST_F(OutputGeometryTest, CleanUserDefaultsOnlyForTheWholeDataBox) {
    USERGEOMETRY.latMin = 40, USERGEOMETRY.latMax = 50;
    // One side differs from the data's 30, which is enough to keep the box, the size and the
    // editor.
    USERGEOMETRY.lonMin = 10, USERGEOMETRY.lonMax = 31;
    USERGEOMETRY.width = 5;
    view.texts[HP_text218] = "5";
    clean_USERDEFAULTS();
    EXPECT_EQ(USERGEOMETRY.lonMax, 31);
    EXPECT_EQ(USERGEOMETRY.width, 5);
    EXPECT_EQ(view.texts[HP_text218], "5");

    USERGEOMETRY.lonMax = 30;
    // The box now equals the data's, but a closed window still blocks the clearing.
    view.isShown = false;
    clean_USERDEFAULTS();
    EXPECT_EQ(USERGEOMETRY.lonMax, 30);

    view.isShown = true;
    clean_USERDEFAULTS();
    expect_box(0, 0, 0, 0);
    EXPECT_EQ(USERGEOMETRY.width, 0);
    EXPECT_EQ(view.texts[HP_text218], "");
}

TEST_F(OutputGeometryTest, RefreshTextModes) {
    struct Case {
        const char *before;
        int mode;
        const char *after;
    };
    // Mode 0 replaces just an editor that holds a real number, leaving empty, 8421 and abc as they
    // are. Mode 2 writes even into an empty editor, while 1 and the unlisted 7 empty it.
    const Case cases[] = {{"", 0, ""},          {"8421", 0, "8421"}, {"abc", 0, "abc"},
                          {"12.5", 0, "1.00000"}, {"12.5", 1, ""},   {"", 2, "1.00000"},
                          {"abc", 7, ""}};
    for (const Case &c : cases) {
        view.texts[HP_text267] = c.before;
        refresh_text(HP_text267, "1.00000", c.mode);
        EXPECT_EQ(view.texts[HP_text267], c.after) << c.before << " mode " << c.mode;
    }
}

TEST_F(OutputGeometryTest, GeometryLabelsShowTheDataAndTheComputedSize) {
    GEOMETRY.idealWidth = 300, GEOMETRY.idealHeight = 200;
    GEOMETRY.centreLat = 45, GEOMETRY.centreLon = 20;
    set_geometry_labels(&paramsTO, 0);
    // The first number is the size in use and the bracketed one the ideal size. They agree because
    // no user box or size is set.
    EXPECT_EQ(view.labels[HP_label71], "300 (300)");
    EXPECT_EQ(view.labels[HP_label72], "200 (200)");
    EXPECT_EQ(BUILDCOM.width, 300);
    EXPECT_EQ(view.labels[HP_label73], "50.00000");
    EXPECT_EQ(view.labels[HP_label74], "40.00000");
    EXPECT_EQ(view.labels[HP_label76], "10.00000");
    EXPECT_EQ(view.labels[HP_label75], "30.00000");
    EXPECT_EQ(view.labels[HP_label69], "20.00000");
    // The data spans 20 degrees, so the plain label is shown in the toggle's place.
    EXPECT_FALSE(view.mapped[HP_toggleButton70]);
    EXPECT_TRUE(view.mapped[HP_label426]);

    // A user box is refreshed in the editors in the mode given.
    USERGEOMETRY.latMin = 41, USERGEOMETRY.latMax = 42;
    USERGEOMETRY.lonMin = 11, USERGEOMETRY.lonMax = 12;
    view.texts[HP_text270] = "41";
    // One filled and one empty editor separate the modes: 0 refreshes the filled one, 2 fills
    // both, and 1 empties them.
    view.texts[HP_text269] = "";
    set_geometry_labels(&paramsTO, 0);
    EXPECT_EQ(view.texts[HP_text270], "41.00000");
    EXPECT_EQ(view.texts[HP_text269], "");
    set_geometry_labels(&paramsTO, 2);
    EXPECT_EQ(view.texts[HP_text269], "42.00000");
    set_geometry_labels(&paramsTO, 1);
    EXPECT_EQ(view.texts[HP_text270], "");

    // The auto-crop toggle replaces the label over 180 degrees, set while adjusting is off.
    GEOMETRY.lonMin = -170, GEOMETRY.lonMax = 170;
    GEOMETRY.lonAdjust = 0;
    set_geometry_labels(&paramsTO, 0);
    EXPECT_TRUE(view.mapped[HP_toggleButton70]);
    EXPECT_FALSE(view.mapped[HP_label426]);
    EXPECT_TRUE(view.toggles[HP_toggleButton70]);

    view.isShown = false;
    // Cleared first, so an empty map afterwards proves that a closed window gets no label writes.
    view.labels.clear();
    set_geometry_labels(&paramsTO, 0);
    EXPECT_TRUE(view.labels.empty());
}

TEST_F(OutputGeometryTest, GeometryLabelsCompleteAnIsinRecord) {
    ProjectionParams record = default_projection_params();
    record.code = 29;
    // Zeros mark the record as incomplete; the call fills in 86400 rows with justify 1, packed as
    // 864001, plus the default sphere and the data's centre longitude.
    record.rowsJustify = 0;
    record.majorAxis = 0;
    GEOMETRY.centreLon = 20;
    GEOMETRY.gridParams.rowsJustify = 0;  // a swath: no grid rows
    set_geometry_labels(&record, 0);
    EXPECT_EQ(record.rowsJustify, 864001);
    EXPECT_EQ(record.majorAxis, 6371007.181);
    EXPECT_EQ(record.centreLon, 20.0);
    EXPECT_EQ(view.labels[HP_label129], "86400");
    EXPECT_EQ(view.labels[HP_label128], "1");
    EXPECT_EQ(view.labels[HP_label70], "6371007.18100");

    // From an ISIN grid: its rows, sphere and centre; projected bounds beside the degrees.
    GEOMETRY.gridParams.code = 29;
    // 43200 rows with justify 0, which must be taken over in place of the default 864001.
    GEOMETRY.gridParams.rowsJustify = 432000;
    GEOMETRY.gridParams.majorAxis = 6371007.181;
    GEOMETRY.gridParams.centreLon = 0;
    GEOMETRY.gridWidth = 1200, GEOMETRY.gridHeight = 1100;
    GEOMETRY.gridYMax = 5559752.5;
    // Back to 0 so the record counts as incomplete again and is filled from the grid this time.
    // The centre longitude then moves from 20 to the grid's 0.
    record.rowsJustify = 0;
    set_geometry_labels(&record, 0);
    EXPECT_EQ(record.rowsJustify, 432000);
    EXPECT_EQ(record.centreLon, 0.0);
    EXPECT_EQ(view.labels[HP_label71], "1200 (1200)");
    // Projected metres come first with six decimals, then the degrees in brackets with five.
    EXPECT_EQ(view.labels[HP_label73], "5559752.500000 (50.00000)");
}

TEST_F(OutputGeometryTest, GeometryLabelsOfUtmAndMercator) {
    set_geometry(kUtmBox);
    ProjectionParams record = default_projection_params();
    record.code = 31;
    record.utmZone = 8421;
    record.majorAxis = 6378137;
    set_geometry_labels(&record, 0);
    EXPECT_EQ(view.labels[HP_label131], "-18 (Computed)");
    EXPECT_EQ(view.labels[HP_label129], "6378137.000000");
    EXPECT_EQ(view.labels[HP_label130], "0.999600");
    // A zone set by hand is shown bare, without the computed mark.
    record.utmZone = 33;
    set_geometry_labels(&record, 0);
    EXPECT_EQ(view.labels[HP_label131], "33");
}

}  // namespace
}  // namespace proj_test
