// Pixel-filter masks of command files: the mask file of each granule and its slice.
#include "batch_fixture.h"

#include "imageview/pixel_filter.h"

using namespace gryvane_test;

namespace {

// Fixture for tests that fill the global PIXELFILTER and HDFFileName. The helpers point the
// program at an input granule and return the mask name resolved for it, while TearDown releases
// what a test or the code under test left in PIXELFILTER.
class MaskFiles : public BatchTest {
protected:
    void TearDown() override {
        // Every slot is freed, so a test must set these strings with strdup or leave them null,
        // never point them at literals. Resetting the slot drops the freed pointers, which the
        // next TearDown would otherwise free again.
        for (PixelFilterCondition &c : PIXELFILTER.conditions) {
            free(c.input_file);
            free(c.sds_name);
            free(c.index_text);
            c = PixelFilterCondition{};
        }
        free(PIXELFILTER.filter_mask);
        PIXELFILTER.filter_mask = nullptr;
        SDEND_ALL();
        BatchTest::TearDown();
    }
    static void set_input(const std::string &path) {
        snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
    }
    // The mask file name that INIT_INDEX_FILENAME makes of `written`.
    static std::string resolved(int length, const std::string &written) {
        char *name = strdup(written.c_str());
        INIT_INDEX_FILENAME(length, name);
        std::string out = name;
        free(name);
        return out;
    }
};

struct Resolved {
    // The -1 defaults make a call that resolves nothing visible as rank -1. Six elements match the
    // highest rank accepted; rank 7 is refused below.
    int32_t rank = -1, sizes[6] = {}, entries[6] = {}, width = -1, height = -1, layer = -1;
};

}  // namespace

TEST_F(MaskFiles, MaskFileOfTheGranuleByItsAcquisitionKey) {
    const std::string dir = test_root() + "/masks";
    make_dirs(dir);
    // The files are empty, so only their names can decide. One decoy has the right prefix but the
    // wrong time (1205), another the right time but the wrong prefix (MOD03).
    for (const char *name : {"MOD35_L2.A2003001.1205.005.hdf", "MOD35_L2.A2003001.1200.005.hdf",
                             "MOD03.A2003001.1200.005.hdf", "mod35_l2.A2003002.0000.005.hdf",
                             "MOD35_L2_2003003.1200.005.hdf"})
        write_file(dir + "/" + name, "");
    // A directory with the wanted prefix, day and time: the expected result shows that it is not
    // taken in place of the file.
    make_dirs(dir + "/MOD35_L2.A2003001.1200.dir");

    set_input(dir + "/MOD021KM.A2003001.1200.005.x.hdf");
    // 8 is the length of "MOD35_L2", the part before the star that a candidate must share.
    const std::string first = resolved(8, dir + "/MOD35_L2*");
    EXPECT_EQ(first, dir + "/MOD35_L2.A2003001.1200.005.hdf");
    // The next granule is resolved from the file found for the one before.
    set_input(dir + "/MOD021KM.A2003001.1205.005.x.hdf");
    // Only the first 8 characters of the old name count, so its 1200 does not keep the 1205 file
    // from being found.
    EXPECT_EQ(resolved(8, first), dir + "/MOD35_L2.A2003001.1205.005.hdf");
    // The prefix is compared without regard to case; shorter tails of the key count.
    set_input(dir + "/MYD021KM.A2003002.0000.005.x.hdf");
    EXPECT_EQ(resolved(8, first), dir + "/mod35_l2.A2003002.0000.005.hdf");
    set_input(dir + "/MOD021KM.A2003003.1200.005.x.hdf");
    // This file has "_" where the key has ".A", so "A2003003.1200" is not in its name but the tail
    // "2003003.1200" is.
    EXPECT_EQ(resolved(8, first), dir + "/MOD35_L2_2003003.1200.005.hdf");
    // Nothing holds even half of the key: the name stays; so with no match length.
    set_input(dir + "/MOD021KM.A1999999.9999.999.hdf");
    EXPECT_EQ(resolved(8, first), first);
    set_input(dir + "/MOD021KM.A2003001.1200.005.x.hdf");
    EXPECT_EQ(resolved(0, dir + "/MOD35_L2*"), dir + "/MOD35_L2*");
    // Without a directory in the name the working directory is listed.
    EXPECT_EQ(resolved(8, "MOD35_L2*"), "MOD35_L2*");
}

TEST_F(MaskFiles, MaskSliceBesideTheInputOrAsWritten) {
    const std::string dir = test_root() + "/granules";
    make_dirs(dir);
    write_selection_fixture(dir + "/in.hdf");
    // "Deep" has seven dimensions of size 1, one more than the limit, for the rank error below.
    write_sds_file(dir + "/mask.hdf", {data_set("Cloud_Mask", DFNT_INT8, {6, 20, 30}),
                                       data_set("Deep", DFNT_UINT8, std::vector<int32_t>(7, 1))});
    set_input(dir + "/in.hdf");

    // With sizes 6, 20, 30, "1,h,w" puts height in dimension 1 and width in dimension 2; dimension
    // 0 is the layer, fixed at index 1, giving entries 1, 20, 30. In "w,h,*" no dimension is
    // fixed, so the layer is -1, and the star's entry is its size negated, -30. A null file takes
    // the data set from the input file itself.
    struct Case {
        const char *file, *dataset, *expression;
        int32_t rank, width, height, layer, entries[3];
    } cases[] = {
        {"mask.hdf", "cloud_mask", "1,h,w", 3, 2, 1, 0, {1, 20, 30}},
        {nullptr, "Cube", "w,h,*", 3, 0, 1, -1, {7, 20, -30}},
        {"mask.hdf", "missing", "1", -1, -1, -1, -1, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        Resolved r;
        INIT_INDEX_PIXELFILTER(c.file, c.dataset, c.expression, &r.rank, r.sizes, r.entries, &r.width,
                               &r.height, &r.layer);
        EXPECT_EQ(r.rank, c.rank) << c.dataset;
        // A data set that is not found is judged by its rank alone.
        if (c.rank < 0) continue;
        EXPECT_EQ(r.width, c.width) << c.dataset;
        EXPECT_EQ(r.height, c.height) << c.dataset;
        EXPECT_EQ(r.layer, c.layer) << c.dataset;
        EXPECT_EQ(std::vector<int32_t>(r.entries, r.entries + 3),
                  std::vector<int32_t>(c.entries, c.entries + 3))
            << c.dataset;
    }
    // A name beginning with "/" is opened as written.
    Resolved r;
    const std::string absolute = dir + "/mask.hdf";
    INIT_INDEX_PIXELFILTER(absolute.c_str(), "Cloud_Mask", "2", &r.rank, r.sizes, r.entries, &r.width,
                           &r.height, &r.layer);
    EXPECT_EQ(r.rank, 3);
    EXPECT_EQ(r.entries[0], 2);

    // The rank error ends the process, so the call runs in a child and the parent checks its
    // output and exit status.
    ForkResult f = run_forked([] {
        Resolved r;
        INIT_INDEX_PIXELFILTER("mask.hdf", "Deep", "1", &r.rank, r.sizes, r.entries, &r.width,
                               &r.height, &r.layer);
    });
    EXPECT_EQ(f.out, "SDS rank error 7 > 6!!\n");
    EXPECT_EQ(f.status, 255);
    f = run_forked([] {
        Resolved r;
        INIT_INDEX_PIXELFILTER("nothere.hdf", "Deep", "1", &r.rank, r.sizes, r.entries, &r.width,
                               &r.height, &r.layer);
    });
    EXPECT_EQ(f.out, "select_sds_name  error unable to read input file!! (" + dir + "/in.hdf)\n");
    EXPECT_EQ(f.status, 255);
}

TEST_F(MaskFiles, EveryConditionIsResolvedWhenAGranuleOpens) {
    const std::string dir = test_root() + "/set";
    make_dirs(dir);
    // The granule's name must carry the same day and time as the mask file written next, or the
    // starred name below would find no match.
    write_selection_fixture(dir + "/MOD021KM.A2003001.1200.005.hdf");
    write_sds_file(dir + "/MOD35_L2.A2003001.1200.005.hdf", {data_set("Cloud_Mask", DFNT_INT8, {6, 20, 30})});
    set_input(dir + "/MOD021KM.A2003001.1200.005.hdf");
    PixelFilterCondition &c0 = PIXELFILTER.conditions[0];
    c0.input_file = strdup((dir + "/MOD35_L2*").c_str());
    // Plays the part of the match length in the test above: the star's place counted within the
    // file name, not in the whole path.
    c0.star_position = 8;
    c0.sds_name = strdup("Cloud_Mask");
    c0.index_text = strdup("3,h,w");
    PixelFilterCondition &c1 = PIXELFILTER.conditions[1];
    c1.sds_name = strdup("Band_1");
    c1.index_text = strdup("w");  // one character: not resolved
    // A preset other than -1, so that the -1 expected later proves the slot was visited and reset.
    c1.rank = 5;
    PIXELFILTER.conditions[2].rank = 7;  // the unnamed slot that ends the list
    PIXELFILTER.conditions[3].rank = 7;  // past the end: untouched

    // Resolves the file name first and then the slice: "3,h,w" on sizes 6, 20, 30 fixes dimension
    // 0 at index 3 and leaves a grid 30 wide and 20 high.
    INIT_MASK_INDEX();
    EXPECT_STREQ(c0.input_file, (dir + "/MOD35_L2.A2003001.1200.005.hdf").c_str());
    EXPECT_EQ(c0.rank, 3);
    EXPECT_EQ(c0.layer_dim, 0);
    EXPECT_EQ(c0.index[0], 3);
    EXPECT_EQ(c1.rank, -1);
    EXPECT_EQ(PIXELFILTER.conditions[2].rank, -1);
    EXPECT_EQ(PIXELFILTER.conditions[3].rank, 7);
    // The mask was built on the grid of the first condition.
    EXPECT_EQ(PIXELFILTER.filter_width, 30);
    EXPECT_EQ(PIXELFILTER.filter_height, 20);
}
