// The overflow mask of level-1B granules and the solar-zenith mask.
#include "mask_fixtures.h"

namespace {

using namespace mask_test;

// Checks the masks that load_over_mask() and load_solar_mask() leave in PIXELFILTER, by writing
// small HDF files with chosen pixels, pointing HDFFileName at them and comparing the mask bits as
// text rows. ATMCOR.productType and the overflow_on and solar_on switches decide whether a build
// happens, so a test sets them before the call. A mask that exists is kept by later calls, which
// is why the table-driven tests clear the filter between cases. FAULT makes a chosen read or
// description fail, and the captured output tells which read site reported it. The constant below
// is the smallest count that marks a pixel: 29000 leaves it unmarked.
constexpr uint16_t SAT = 29001;

// clear_filter() in the base SetUp() turns the overflow switch off, so this fixture turns it on
// afterwards. The product type stays -1, for which no mask is built, until a test chooses one.
class OverflowMask : public MaskTest {
protected:
    void SetUp() override {
        MaskTest::SetUp();
        PIXELFILTER.overflow_on = 1;
    }

    // A 1 km or 500 m granule, 5 rows x 6 columns: the first data set keeps band 1 for the
    // substitutes, the second has bands 0 and 1 marked and band 2 ignored.
    void write_granule(const std::string &file, const char *first, const char *second) {
        // The (2,0) pixel sits in the first column so that a block spilling to column -1 would
        // show up at the end of the row before. The one at (4,5) does the same for the last column
        // and also reaches the spare row below the image.
        BandCube aggr(2, 5, 6);
        aggr.set(0, 2, 0, SAT)        // first column, not the first row
            .set(0, 0, 5, 29000)      // not above the limit
            .set(0, 4, 5, 65533)      // a flag code in the last row and column
            .set(1, 1, 3, SAT);       // band 2 of the 250 m group is not read
        // 40000 at (3,2) is well past the limit without being a flag code. The band 2 pixel at
        // (1,1) would mark column 0 of row 0, which the expected rows leave clear.
        BandCube half(3, 5, 6);
        half.set(1, 0, 3, SAT).set(2, 1, 1, SAT).set(0, 3, 2, 40000);
        write_sds_file(file, {aggr.data_set_named(first), half.data_set_named(second)});
        open_file(file);
    }

    // Reads `spare` rows past over_height, where blocks around the last image row spill. The mask
    // must exist and be allocated that far, since rows_of() does no checking.
    std::vector<std::string> mask_rows(int spare) const {
        const PixelFilter &f = PIXELFILTER;
        return rows_of(f.over_mask, f.over_width, f.over_height + spare);
    }

    // The messages go to standard output, so the capture has to begin before the load. GoogleTest
    // allows one such capture at a time, and this one ends before returning.
    std::string load_output() {
        testing::internal::CaptureStdout();
        load_over_mask();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(OverflowMask, SaturatedPixelsMarkThreeByThreeBlocks) {
    struct Case {
        int product;
        const char *first, *second;
    };
    // The lower-case name in the second case shows that data set names match regardless of case.
    const Case cases[] = {{0, "EV_250_Aggr1km_RefSB", "EV_500_Aggr1km_RefSB"},
                          {1, "ev_250_aggr500_refsb", "EV_500_RefSB"}};
    for (const Case &c : cases) {
        // Without this the mask of the first product would be kept and the second never built. It
        // also sets overflow_on to 0, hence the next line.
        clear_filter();
        PIXELFILTER.overflow_on = 1;
        ATMCOR.productType = c.product;
        write_granule(path("l1b_" + std::to_string(c.product) + ".hdf"), c.first, c.second);
        load_over_mask();
        ASSERT_NE(PIXELFILTER.over_mask, nullptr) << c.product;
        EXPECT_EQ(PIXELFILTER.over_width, 6);
        EXPECT_EQ(PIXELFILTER.over_height, 5);
        // Rows 0-4 and the spare row 5.
        EXPECT_EQ(mask_rows(1), blocks(6, 6,
                                       {
                                           {1, 3, 0, 1},  // (2,0)
                                           {3, 5, 4, 5},  // (4,5) flag code
                                           {0, 1, 2, 4},  // band 1 of the second set (0,3)
                                           {2, 4, 1, 3},  // band 0 of the second set (3,2)
                                       }))
            << "product " << c.product;
        ASSERT_NE(PIXELFILTER.over_substitute, nullptr);
        // Substitutes are the raw counts of band 0 of the first data set, indexed row * width +
        // column, and are stored for unmarked pixels too, such as the 29000 at (0,5).
        EXPECT_EQ(PIXELFILTER.over_substitute[2 * 6 + 0], SAT);
        EXPECT_EQ(PIXELFILTER.over_substitute[0 * 6 + 5], 29000);
        EXPECT_EQ(PIXELFILTER.over_substitute[1 * 6 + 3], 100);  // band 0, not band 1
        EXPECT_EQ(PIXELFILTER.over_substitute[4 * 6 + 5], 65533);
    }
}

TEST_F(OverflowMask, MarksFeedThePixelTest) {
    ATMCOR.productType = 0;
    write_granule(path("l1b_1km.hdf"), "EV_250_Aggr1km_RefSB", "EV_500_Aggr1km_RefSB");
    load_over_mask();
    MAINWINDOWTYPE = 0;
    set_PIXELFILTER_resolution(6, 5);
    uint16_t first = 0, second = 0;
    // The arguments are row, then column. Swapped, (0,2) would be marked as well, by the block
    // around (0,3), but its substitute is the background 100, so the value check below tells the
    // two apart.
    EXPECT_NE(over_pixel(2, 0, &first, &second), 0);
    // The substitute is scaled linearly and rounded by adding 0.5 before truncation: 29001 *
    // 1.70845 + 1627.76 + 0.5 is about 51175.02, giving 51175.
    EXPECT_EQ(first, (uint16_t)(SAT * 1.70845 + 1627.76 + 0.5));
    EXPECT_EQ(over_pixel(2, 5, nullptr, nullptr), 0);
    // The fixture's SetUp() does not reset this global, so the test must not leave 0 behind for
    // later ones.
    MAINWINDOWTYPE = -1;
}

TEST_F(OverflowMask, BuiltOnlyForLevel1BWithTheSwitchOnAndOnce) {
    write_granule(path("l1b.hdf"), "EV_250_Aggr1km_RefSB", "EV_500_Aggr1km_RefSB");
    for (int product : {-1, 3, 5, 98, 99}) {
        ATMCOR.productType = product;
        load_over_mask();
        EXPECT_EQ(PIXELFILTER.over_mask, nullptr) << product;
    }
    ATMCOR.productType = 0;
    // The switched-off case has to come before the successful build, because a mask once built
    // would stay and hide the result.
    PIXELFILTER.overflow_on = 0;
    load_over_mask();
    EXPECT_EQ(PIXELFILTER.over_mask, nullptr);
    PIXELFILTER.overflow_on = 1;
    load_over_mask();
    ASSERT_NE(PIXELFILTER.over_mask, nullptr);
    const unsigned char *built = PIXELFILTER.over_mask;
    // The same pointer alone could come from a rebuild at the same address; a read count of zero
    // rules that out.
    FAULT.reads = 0;
    load_over_mask();
    EXPECT_EQ(PIXELFILTER.over_mask, built);
    EXPECT_EQ(FAULT.reads, 0);
}

TEST_F(OverflowMask, UnreadableDescriptionKeepsWhatWasBuilt) {
    ATMCOR.productType = 0;
    write_granule(path("l1b_1km.hdf"), "EV_250_Aggr1km_RefSB", "EV_500_Aggr1km_RefSB");
    // The first data set is described and marked before the second description fails. Its two
    // blocks remain and nothing is printed, unlike a failed read, which drops the mask.
    FAULT.nth_describe = 2;
    EXPECT_EQ(load_output(), "");
    ASSERT_NE(PIXELFILTER.over_mask, nullptr);
    EXPECT_EQ(mask_rows(1), blocks(6, 6, {{1, 3, 0, 1}, {3, 5, 4, 5}}));
}

// A 250 m granule of 8 x 10 pixels and its 500 m companion named by the product prefix.
class QuarterKm : public OverflowMask {
protected:
    const std::string granule = path("MOD02QKM.A2004123.1234.005.2004124000000.hdf");
    const std::string companion = path("MOD02HKM.A2004123.1234.005.2004124000000.hdf");

    void SetUp() override {
        OverflowMask::SetUp();
        ATMCOR.productType = 2;
        BandCube own(2, 8, 10);
        // The band 1 pixel at (0,0) must leave no mark. The test without a companion shows this,
        // since with one the block at rows 0-4, columns 0-4 covers that corner.
        own.set(0, 7, 9, SAT).set(1, 0, 0, SAT);
        // "Other" puts the wanted data set at index 1, the number its read error prints. The last
        // set shares the wanted name as a prefix and must not be taken for it.
        write_sds_file(granule, {data_set("Other", DFNT_UINT8, {2, 2}),
                                 own.data_set_named("EV_250_RefSB"),
                                 own.data_set_named("EV_250_RefSB_Uncert_Indexes")});
        open_file(granule);
    }

    // A companion pixel (i, j) is centred on (2i, 2j) of the 250 m image and reaches two pixels
    // each way, so (2,4) is centred on (4,8). In row 0 the block is narrower, one column each way.
    // The order of the two sets fixes the indexes in the error texts.
    void write_companion() {
        BandCube refsb(5, 5, 5);
        refsb.set(1, 0, 2, SAT)     // i = 0: rows 0-2, columns 3-5
            .set(1, 2, 4, SAT)      // rows 2-6, columns 6-10 cut at 9
            .set(1, 3, 0, SAT)      // rows 4-8, columns -2..2 cut at 0
            .set(1, 4, 1, SAT)      // 2i = 8 is not below the 250 m height: nothing
            .set(0, 1, 3, SAT);     // band 1 of the 500 m group is not read
        BandCube aggr(2, 5, 5);
        aggr.set(0, 1, 1, SAT);     // rows 0-4, columns 0-4
        write_sds_file(companion, {aggr.data_set_named("EV_250_Aggr500_RefSB"),
                                   refsb.data_set_named("EV_500_RefSB")});
    }
};

TEST_F(QuarterKm, CompanionMarksFiveByFiveBlocks) {
    write_companion();
    load_over_mask();
    ASSERT_NE(PIXELFILTER.over_mask, nullptr);
    // The size follows the granule's own 8 x 10 band, not the companion's 5 x 5.
    EXPECT_EQ(PIXELFILTER.over_width, 10);
    EXPECT_EQ(PIXELFILTER.over_height, 8);
    // Rows 0-7 and the two spare rows 8 and 9.
    EXPECT_EQ(mask_rows(2), blocks(10, 10,
                                   {
                                       {6, 8, 8, 9},  // own (7,9)
                                       {0, 2, 3, 5},
                                       {2, 6, 6, 9},
                                       {4, 8, 0, 2},
                                       {0, 4, 0, 4},
                                   }));
    EXPECT_EQ(PIXELFILTER.over_substitute[7 * 10 + 9], SAT);
}

TEST_F(QuarterKm, WithoutCompanionOnlyItsOwnMarks) {
    load_over_mask();
    ASSERT_NE(PIXELFILTER.over_mask, nullptr);
    EXPECT_EQ(mask_rows(2), blocks(10, 10, {{6, 8, 8, 9}}));
}

TEST_F(QuarterKm, WithoutItsOwnBandNoMaskAndNoCompanionRead) {
    write_companion();
    // The replacement name merely begins with the wanted one, so the granule has no usable band.
    // The companion holds marks, and the zero read count shows that its data is not touched
    // either.
    write_sds_file(granule, {data_set("EV_250_RefSB_Other", DFNT_UINT16, {2, 8, 10})});
    SDEND_ALL();
    FAULT.reads = 0;
    load_over_mask();
    EXPECT_EQ(PIXELFILTER.over_mask, nullptr);
    EXPECT_EQ(FAULT.reads, 0);
}

TEST_F(OverflowMask, ReadErrorsAreTaggedByReadSiteAndDropTheMask) {
    struct Case {
        int product;
        const char *name;
        int band;
        const char *expected;
    };
    // The letter names the read site and the number equals the data set's index in the file, not
    // the band: V and W differ by band yet both print 1. Faults in the second set strike after the
    // first has been read, and the mask and substitutes are still dropped.
    const Case cases[] = {
        {0, "EV_250_Aggr1km_RefSB", 0, "U)HDF read error 0\nU)HDF read error!!\n"},
        {0, "EV_500_Aggr1km_RefSB", 0, "V)HDF read error 1\nV)HDF read error!!\n"},
        {0, "EV_500_Aggr1km_RefSB", 1, "W)HDF read error 1\nW)HDF read error!!\n"},
        {1, "EV_250_Aggr500_RefSB", 0, "X)HDF read error 0\nX)HDF read error!!\n"},
        {1, "EV_500_RefSB", 0, "Y)HDF read error 1\nY)HDF read error!!\n"},
        {1, "EV_500_RefSB", 1, "Z)HDF read error 1\nZ)HDF read error!!\n"},
    };
    const char *names[2][2] = {{"EV_250_Aggr1km_RefSB", "EV_500_Aggr1km_RefSB"},
                               {"EV_250_Aggr500_RefSB", "EV_500_RefSB"}};
    for (const Case &c : cases) {
        clear_filter();
        // The same path is rewritten for each case, so files left open from the previous one are
        // closed first.
        SDEND_ALL();
        PIXELFILTER.overflow_on = 1;
        ATMCOR.productType = c.product;
        write_granule(path("err.hdf"), names[c.product][0], names[c.product][1]);
        FAULT = ReadFault{c.name, c.band};
        EXPECT_EQ(load_output(), c.expected);
        EXPECT_EQ(PIXELFILTER.over_mask, nullptr) << c.expected;
        EXPECT_EQ(PIXELFILTER.over_substitute, nullptr);
    }
}

TEST_F(QuarterKm, ReadErrorsOfBothFiles) {
    write_companion();
    struct Case {
        const char *name;
        int band;
        const char *expected;
    };
    const Case cases[] = {
        {"EV_250_RefSB", 0, "0)HDF read error 1\n0)HDF read error!!\n"},
        {"EV_500_RefSB", 1, "1)HDF read error 1\n1)HDF read error!!\n"},
        {"EV_250_Aggr500_RefSB", 0, "2)HDF read error 0\n2)HDF read error!!\n"},
    };
    // clear_filter() leaves productType and HDFFileName alone, so the granule from SetUp() stays
    // current. A fault in the companion discards the granule's own marks too.
    for (const Case &c : cases) {
        clear_filter();
        PIXELFILTER.overflow_on = 1;
        FAULT = ReadFault{c.name, c.band};
        EXPECT_EQ(load_output(), c.expected);
        EXPECT_EQ(PIXELFILTER.over_mask, nullptr) << c.expected;
    }
}

// ---------------------------------------------------------------------------------------

class SolarMask : public MaskTest {
protected:
    void SetUp() override {
        MaskTest::SetUp();
        PIXELFILTER.solar_on = 1;
    }

    std::string load_output() {
        testing::internal::CaptureStdout();
        load_solar_mask();
        return testing::internal::GetCapturedStdout();
    }

    std::vector<std::string> mask_rows() const {
        const PixelFilter &f = PIXELFILTER;
        return rows_of(f.solar_mask, f.solar_width, f.solar_height);
    }
};

TEST_F(SolarMask, MarksOneSideOf87Degrees) {
    HdfDataSet whole = data_set("SolarZenith", DFNT_INT16, {2, 3});
    // Integer angles are hundredths of a degree, so 8700 is the 87 degree limit itself. It counts
    // as the day side: unmarked when night is dropped, marked when day is.
    whole.values = bytes_of(std::vector<int16_t>{8700, 8701, -1, 0, 8699, 9000});
    HdfDataSet real = data_set("solzen", DFNT_FLOAT32, {2, 3});
    real.values = bytes_of(std::vector<float>{87.0f, 87.001f, 90.0f, 0.0f, -5.0f, 86.9f});
    HdfDataSet bytes = data_set("SOLARZENITH", DFNT_UINT8, {2, 3});
    write_sds_file(path("geo_int16.hdf"), {data_set("Other", DFNT_INT16, {2, 3}), whole});
    write_sds_file(path("geo_float.hdf"), {real});
    write_sds_file(path("geo_uint8.hdf"), {bytes});
    struct Case {
        const char *file;
        int drop_night;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"geo_int16.hdf", 1, {"011", "001"}},  // -1 reads as 65535
        {"geo_int16.hdf", 0, {"100", "110"}},
        {"geo_float.hdf", 1, {"011", "000"}},
        {"geo_float.hdf", 0, {"100", "111"}},
        {"geo_uint8.hdf", 1, {"000", "000"}},  // other types mark nothing
    };
    for (const Case &c : cases) {
        // CLEAR_PIXELFILTER() drops the previous solar mask but keeps solar_on, whereas
        // clear_filter() would switch it off and no mask would be built.
        CLEAR_PIXELFILTER();
        PIXELFILTER.solar_drop_night = c.drop_night;
        open_file(path(c.file));
        load_solar_mask();
        ASSERT_NE(PIXELFILTER.solar_mask, nullptr) << c.file;
        EXPECT_EQ(PIXELFILTER.solar_width, 3);
        EXPECT_EQ(PIXELFILTER.solar_height, 2);
        EXPECT_EQ(mask_rows(), c.rows) << c.file << " drop night " << c.drop_night;
    }
}

TEST_F(SolarMask, AnglesComeFromTheGeometryCompanion) {
    HdfDataSet angles = data_set("SolarZenith", DFNT_INT16, {1, 2});
    // The mask takes the 1 x 2 size of these angles rather than the granule's 4 x 8, and 9000 lies
    // on the night side while 100 does not.
    angles.values = bytes_of(std::vector<int16_t>{9000, 100});
    write_sds_file(path("MOD03.A2004123.1234.005.2004124222222.hdf"), {angles});
    write_sds_file(path("MOD02QKM.A2004123.1234.005.2004124222222.hdf"),
                   {data_set("EV_250_RefSB", DFNT_UINT16, {2, 4, 8})});
    open_file(path("MOD02QKM.A2004123.1234.005.2004124222222.hdf"));
    load_solar_mask();
    ASSERT_NE(PIXELFILTER.solar_mask, nullptr);
    EXPECT_EQ(mask_rows(), std::vector<std::string>{"10"});
    // Built once: a later call keeps it.
    const unsigned char *built = PIXELFILTER.solar_mask;
    load_solar_mask();
    EXPECT_EQ(PIXELFILTER.solar_mask, built);
}

TEST_F(SolarMask, NoAnglesNoMask) {
    write_sds_file(path("plain.hdf"), {data_set("Latitude", DFNT_FLOAT32, {2, 2})});
    HdfDataSet angles = data_set("SolarZenith", DFNT_INT16, {3, 2});
    write_sds_file(path("geo.hdf"), {angles});
    struct Case {
        const char *file;
        int solar_on;
        int fail_row;       // 0: none
        int fail_describe;  // 0: none
        const char *expected;
    };
    // A missing data set, a missing file and a failed description give the same single message; a
    // failed read puts its own two tagged lines before it. With the switch off nothing is tried or
    // printed.
    const Case cases[] = {
        {"plain.hdf", 1, 0, 0, "Unable to get solar zenith angles!!\n"},
        {"absent.hdf", 1, 0, 0, "Unable to get solar zenith angles!!\n"},
        {"geo.hdf", 1, 2, 0,
         "3)HDF read error 0\n3)HDF read error!!\nUnable to get solar zenith angles!!\n"},
        {"geo.hdf", 1, 0, 1, "Unable to get solar zenith angles!!\n"},
        {"plain.hdf", 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        CLEAR_PIXELFILTER();
        PIXELFILTER.solar_on = c.solar_on;
        // The read and description counters must restart at zero, or the nth call would be counted
        // from the previous case. With nth_read at 2, one read has already succeeded when the
        // failure comes.
        FAULT = ReadFault{};
        FAULT.nth_read = c.fail_row;
        FAULT.nth_describe = c.fail_describe;
        open_file(path(c.file));
        EXPECT_EQ(load_output(), c.expected) << c.file;
        EXPECT_EQ(PIXELFILTER.solar_mask, nullptr) << c.file;
    }
}

}  // namespace
