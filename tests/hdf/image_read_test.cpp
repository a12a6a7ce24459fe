/*
 * Writes small HDF files, reads them through HDFgetimage and compares the picture record, banner,
 * labels and printed messages with values worked out separately. The usual path is to write a
 * file, list it with entry_of, set the global selection with select, optionally lower
 * HDF_MEMORY_LIMITS, and then call HDFgetimage, which leaves its result in IMAGE, BANDEAU and
 * ANNOT. All of these are globals, so a check must come before the next read, and a limit set in a
 * test stays in force until it is changed.
 */
#include <hdf/mfhdf.h>

#include <cstring>

#include "app/app.h"
#include "hdf/slices.h"
#include "hdf_test_support.h"
#include "imageview/imageview.h"

using namespace gryvane_test;
using hdf_test::HdfTest;

namespace {

class ImageRead : public HdfTest {};

// Picks the content-list entry of a data set and sets the slice selection.
void select(int entry, int32_t rank, const std::vector<int32_t> &dims, int32_t wd, int32_t hd,
            int32_t ld, const std::vector<int32_t> &index) {
    HDFFILE.current = entry;
    // Start from an empty selection: only the first dims.size() and index.size() places are filled
    // below, so values of a previous data set of higher rank would otherwise remain behind them.
    INDEX = SliceSelection{};
    INDEX.rank = rank;
    INDEX.widthDim = wd;
    INDEX.heightDim = hd;
    INDEX.layerDim = ld;
    for (size_t d = 0; d < dims.size(); d++) INDEX.dimSize[d] = dims[d];
    for (size_t d = 0; d < index.size(); d++) INDEX.dimIndex[d] = index[d];
}

// The picture every read path must give, from a naive full read.
std::vector<unsigned char> expected_picture(const HdfArray &a, int32_t wd, int32_t hd,
                                            int32_t ld, const std::vector<int32_t> &index,
                                            int32_t step, int32_t columns) {
    const int32_t vs = a.valueSize();
    const int32_t chosen = index[ld];
    // A positive layer index means that one layer; zero and negative both mean all layers of the
    // dimension.
    const int32_t n = chosen > 0 ? 1 : a.dims[ld];
    // Integer division drops the incomplete last step: a width of 30 sampled by 4 gives 7 columns,
    // not 8.
    const int32_t tw = a.dims[wd] / step, th = a.dims[hd] / step;
    // Sized from IMAGE, so this helper may only run after a successful read. Pixels that no tile
    // covers stay zero here and must be zero in the picture too.
    std::vector<unsigned char> out((size_t)IMAGE.width * IMAGE.height * vs, 0);
    std::vector<int32_t> at(a.dims.size());
    for (int32_t k = 0; k < n; k++)
        for (int32_t y = 0; y < th; y++)
            for (int32_t x = 0; x < tw; x++) {
                // Chosen indexes count from 1 and the array from 0; zero or negative falls back to
                // the first position. The three assignments after the loop then replace the layer,
                // width and height places, so what the selection holds there does not matter.
                for (size_t d = 0; d < at.size(); d++)
                    at[d] = index[d] > 0 ? index[d] - 1 : 0;
                at[ld] = chosen > 0 ? chosen - 1 : k;
                at[wd] = step * x;
                at[hd] = step * y;
                // Tiles fill the mosaic row by row. With 3 columns, layer k = 4 goes to tile
                // column 1 of tile row 1, so its first pixel is at (tw, th).
                size_t px = (size_t)(k % columns) * tw + x, py = (size_t)(k / columns) * th + y;
                std::memcpy(out.data() + (py * IMAGE.width + px) * vs, a.at(at), (size_t)vs);
            }
    return out;
}

struct Shape {
    const char *name;
    int32_t type;
    std::vector<int32_t> dims;
};

struct Choice {
    int32_t wd, hd, ld;
    std::vector<int32_t> index;  // 1-based chosen indexes; the layer's: -size all, 0 all, k
};

// Runs each shape through its own list of axis choices, at three sampling steps and with a roomy
// and a tiny read buffer. The memory limits alone steer the reader onto its different paths; the
// picture must be the same bytes as the naive one whichever path was taken.
TEST_F(ImageRead, EveryMosaicPathGivesTheReferencePicture) {
    const Shape shapes[] = {
        {"layers_first", DFNT_UINT16, {7, 20, 30}},
        {"layers_last", DFNT_FLOAT32, {20, 30, 7}},
        {"layers_middle", DFNT_INT8, {18, 3, 22}},
        {"rank4", DFNT_FLOAT64, {2, 3, 17, 21}},
        {"rank4_mixed", DFNT_INT32, {9, 4, 2, 13}},
    };
    std::vector<HdfDataSet> sets;
    for (const auto &s : shapes) sets.push_back(data_set(s.name, s.type, s.dims));
    std::string f = path("cubes.hdf");
    write_sds_file(f, sets);

    // One inner list for each entry of shapes, in the same order; the two are walked with the same
    // index, so a new shape needs its list at the same place.
    const std::vector<std::vector<Choice>> choices = {
        {{2, 1, 0, {-7, 20, 30}}, {1, 2, 0, {-7, 20, 30}}, {2, 1, 0, {0, 20, 30}},
         {2, 1, 0, {5, 20, 30}}, {2, 0, 1, {7, -20, 30}}, {0, 2, 1, {7, -20, 30}},
         {1, 0, 2, {20, 30, -30}}},
        {{1, 0, 2, {20, 30, -7}}, {0, 1, 2, {20, 30, -7}}, {1, 0, 2, {20, 30, 5}},
         {0, 1, 2, {20, 30, 3}}, {2, 0, 1, {20, 0, 7}}, {2, 1, 0, {0, 30, 7}}},
        {{2, 0, 1, {18, -3, 22}}, {0, 2, 1, {18, 0, 22}}, {2, 0, 1, {18, 2, 22}},
         {1, 2, 0, {-18, 3, 22}}},
        {{3, 2, 1, {2, -3, 17, 21}}, {3, 2, 1, {0, 3, 17, 21}}, {2, 3, 0, {-2, 3, 17, 21}},
         {3, 0, 1, {2, 0, 17, 21}}, {0, 3, 2, {9, 2, -2, 13}}, {3, 2, 1, {1, 2, 17, 21}}},
        {{3, 0, 1, {9, -4, 2, 13}}, {0, 3, 1, {9, -4, 2, 13}}, {3, 0, 2, {9, 3, 0, 13}},
         {3, 1, 0, {0, 4, 2, 13}}, {3, 1, 2, {4, 4, 1, 13}}},
    };
    const int32_t steps[] = {1, 2, 4};
    for (size_t s = 0; s < std::size(shapes); s++) {
        const Shape &shape = shapes[s];
        int entry = hdf_test::entry_of(f, shape.name);
        ASSERT_GE(entry, 0);
        HdfArray a = read_sds(f, shape.name);
        const int32_t vs = a.valueSize();
        for (const Choice &c : choices[s]) {
            std::vector<int32_t> index = c.index;
            const int32_t rank = (int32_t)shape.dims.size();
            const int32_t n = index[c.ld] > 0 ? 1 : shape.dims[c.ld];
            const int32_t W = shape.dims[c.wd], H = shape.dims[c.hd];
            int32_t rows = 1, columns = 1;
            // A screen of 0 by 0 gives a single row of tiles, so seven layers of 30 by 20 make a
            // picture 210 wide and 20 high.
            mosaic_tile_grid(n, W, H, 0, 0, &rows, &columns);
            // Byte sizes of the picture at full size and sampled by 2. For uint16 layers_first
            // with width 30 and height 20 they are 210 * 20 * 2 = 8400 and 105 * 10 * 2 = 2100.
            const size_t full = (size_t)W * columns * H * rows * vs;
            const size_t half = (size_t)(W * columns / 2) * (H * rows / 2) * vs;
            const bool mosaic3 = rank == 3 && index[c.ld] < 0;
            for (int32_t step : steps) {
                // The tiny-buffer run is left out for a rank 3 set whose layer index is negative;
                // an index of 0 also shows all layers but does get both runs.
                for (int tiny = 0; tiny < (mosaic3 ? 1 : 2); tiny++) {
                    select(entry, rank, shape.dims, c.wd, c.hd, c.ld, index);
                    // A limit one byte below a size forces the next step. In the example above
                    // 8399 bytes lead to sampling by 2 and 2099 to sampling by 4, while 0 leaves
                    // the picture at full size.
                    HDF_MEMORY_LIMITS.picture = step == 1 ? 0 : step == 2 ? full - 1 : half - 1;
                    // The tiny buffer holds exactly one sampled tile: 15 * 10 * 2 = 300 bytes for
                    // a 30 by 20 uint16 layer at step 2.
                    HDF_MEMORY_LIMITS.buffer =
                        tiny ? (size_t)(W / step) * (H / step) * vs : 0;
                    testing::internal::CaptureStdout();
                    int ok = HDFgetimage(f.c_str(), entry);
                    std::string out = testing::internal::GetCapturedStdout();
                    std::string what = std::string(shape.name) + " w" + std::to_string(c.wd) +
                                       " h" + std::to_string(c.hd) + " l" +
                                       std::to_string(c.ld) + " idx" +
                                       std::to_string(index[c.ld]) + " step" +
                                       std::to_string(step) + (tiny ? " tiny" : "");
                    ASSERT_EQ(ok, 1) << what << "\n" << out;
                    EXPECT_EQ(IMAGE.tileWidth, W / step) << what;
                    EXPECT_EQ(IMAGE.tileHeight, H / step) << what;
                    // Searching backwards from position 0 can only match at the very start, so
                    // this tests the prefix of the banner.
                    EXPECT_EQ(std::string(BANDEAU).rfind(step == 1 ? "(" : "[Sampled](", 0), 0u)
                        << what << " " << BANDEAU;
                    // Taken from INDEX after the read, not from the table, because the reader may
                    // rewrite an index, as it does for a layer dimension of one.
                    std::vector<int32_t> used(16);
                    for (int d = 0; d < 16; d++) used[d] = INDEX.dimIndex[d];
                    auto expected = expected_picture(a, c.wd, c.hd, c.ld, used, step, columns);
                    ASSERT_EQ(std::memcmp(IMAGE.data, expected.data(), expected.size()), 0)
                        << what;
                    ASSERT_NE(ANNOT[0].label, nullptr);
                    EXPECT_STREQ(ANNOT[0].label,
                                 std::to_string(index[c.ld] > 0 ? index[c.ld] : 1).c_str())
                        << what;
                }
            }
        }
    }
}

// Checks the grid for a given number of tiles, tile size and screen size. The cells may outnumber
// the tiles: seven squares get 3 by 3, leaving two empty. Thirty-six tiles of 1354 by 100 get 18
// rows of 2, a mosaic of 2708 by 1800, where one column would be 1354 by 3600.
TEST_F(ImageRead, TileGridFitsTheScreen) {
    int32_t rows = 0, columns = 0;
    mosaic_tile_grid(7, 100, 100, 1280, 1024, &rows, &columns);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 3);
    mosaic_tile_grid(1, 100, 100, 1280, 1024, &rows, &columns);
    EXPECT_EQ(rows * columns, 1);
    mosaic_tile_grid(2, 1354, 2030, 1280, 1024, &rows, &columns);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 2);
    mosaic_tile_grid(36, 1354, 100, 1280, 1024, &rows, &columns);
    EXPECT_EQ(rows, 18);
    EXPECT_EQ(columns, 2);
    mosaic_tile_grid(3, 10, 10, 0, 0, &rows, &columns);
    EXPECT_EQ(rows, 1) << "no screen: one row";
    EXPECT_EQ(columns, 3);
}

TEST_F(ImageRead, MosaicLabelsBannerAndSingleLayerDimension) {
    std::string f = path("seven.hdf");
    write_sds_file(f, {data_set("seven", DFNT_INT16, {7, 100, 100}),
                       data_set("one", DFNT_INT16, {1, 10, 12})});
    int e = hdf_test::entry_of(f, "seven");
    select(e, 3, {7, 100, 100}, 2, 1, 0, {-7, 100, 100});
    ASSERT_EQ(HDFgetimage(f.c_str(), e), 1);
    // The layer dimension appears as "Slice" and the others as their chosen index, in the order of
    // the file's dimensions.
    EXPECT_STREQ(BANDEAU, "( Slice,100,100 )");
    EXPECT_EQ(CONVERT.rank, 3);
    for (int k = 0; k < 7; k++) EXPECT_STREQ(ANNOT[k].label, std::to_string(k + 1).c_str());
    // The label after the last layer must be null, since that is what ends the labels in use.
    EXPECT_EQ(ANNOT[7].label, nullptr);

    int one = hdf_test::entry_of(f, "one");
    // With one layer, "all layers" given as -1 or as 0 must both turn into the plain choice of
    // slice 1, written back into INDEX.
    select(one, 3, {1, 10, 12}, 2, 1, 0, {-1, 10, 12});
    CONVERT.mask_detection = 1;
    ASSERT_EQ(HDFgetimage(f.c_str(), one), 1);
    EXPECT_EQ(INDEX.dimIndex[0], 1) << "all layers of one is the single slice 1";
    select(one, 3, {1, 10, 12}, 2, 1, 0, {0, 10, 12});
    ASSERT_EQ(HDFgetimage(f.c_str(), one), 1);
    EXPECT_EQ(INDEX.dimIndex[0], 1);
    EXPECT_STREQ(BANDEAU, "( Slice,10,12 )[mask_detection_on]");
    EXPECT_EQ(IMAGE.width, 12);
    EXPECT_STREQ(ANNOT[0].label, "1");
    CONVERT.mask_detection = 0;
    // A layer of a set stored rows x columns x bands, and a fixed dimension in the banner.
    std::string g = path("bands.hdf");
    write_sds_file(g, {data_set("bands", DFNT_INT16, {30, 20, 7}),
                       data_set("four", DFNT_INT16, {3, 4, 10, 12})});
    int b = hdf_test::entry_of(g, "bands");
    select(b, 3, {30, 20, 7}, 1, 0, 2, {30, 20, 5});
    ASSERT_EQ(HDFgetimage(g.c_str(), b), 1);
    EXPECT_STREQ(BANDEAU, "( 30,20,Slice )");
    EXPECT_STREQ(ANNOT[0].label, "5");
    // The label counts layers from 1 and the layer field from 0, so band 5 is stored as 4.
    EXPECT_EQ(ANNOT[0].layer, 4);
    int four = hdf_test::entry_of(g, "four");
    select(four, 4, {3, 4, 10, 12}, 3, 2, 1, {2, -4, 10, 12});
    ASSERT_EQ(HDFgetimage(g.c_str(), four), 1);
    EXPECT_STREQ(BANDEAU, "( 2,Slice,10,12 )");
    // Chosen indexes beyond a dimension, or a layer equal to the width, are refused.
    select(four, 4, {3, 4, 10, 12}, 3, 2, 1, {5, -4, 10, 12});
    testing::internal::CaptureStdout();
    EXPECT_EQ(HDFgetimage(g.c_str(), four), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "BAD image size?\n");
    select(four, 4, {3, 4, 10, 12}, 3, 2, 3, {2, 1, 10, 12});
    testing::internal::CaptureStdout();
    EXPECT_EQ(HDFgetimage(g.c_str(), four), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "BAD image size?\n");
}

TEST_F(ImageRead, TwoDimensionalSetsAndTheirFailures) {
    std::string f = path("planes.hdf");
    HdfDataSet big = data_set("big", DFNT_UINT16, {2030, 1354});
    write_sds_file(f, {data_set("column", DFNT_FLOAT32, {9}), data_set("plane", DFNT_INT16, {3, 4}),
                       data_set("chars", DFNT_CHAR8, {2, 5}), data_set("uchars", DFNT_UCHAR8, {2, 2}),
                       data_set("empty", DFNT_INT16, {0, 4}), big});
    HdfArray plane = read_sds(f, "plane");
    const auto *v = reinterpret_cast<const int16_t *>(plane.bytes.data());

    int e = hdf_test::entry_of(f, "column");
    // A set of rank 1 has dimension 0 as width and height and -1 for no layer; its nine values
    // become a picture one pixel wide.
    select(e, 1, {9}, 0, 0, -1, {});
    ASSERT_EQ(HDFgetimage(f.c_str(), e), 1);
    EXPECT_EQ(IMAGE.width, 1);
    EXPECT_EQ(IMAGE.height, 9);
    EXPECT_EQ(FROMIMAGE, 0);

    e = hdf_test::entry_of(f, "plane");
    select(e, 2, {3, 4}, 1, 0, -1, {});
    ASSERT_EQ(HDFgetimage(f.c_str(), e), 1);
    EXPECT_STREQ(BANDEAU, "( 3,4 )");
    // The 24 bytes are 3 * 4 values of 2 bytes, in file order because the width runs along the
    // last dimension.
    EXPECT_EQ(std::memcmp(IMAGE.data, v, 24), 0);
    // Width along dimension 0: transposed so that row i holds height index i.
    select(e, 2, {3, 4}, 0, 1, -1, {});
    ASSERT_EQ(HDFgetimage(f.c_str(), e), 1);
    EXPECT_EQ(IMAGE.width, 3);
    EXPECT_EQ(IMAGE.height, 4);
    const auto *p = static_cast<const int16_t *>(IMAGE.data);
    // The picture has 3 columns and the file 4, so p[1 * 3 + 2] must equal v[2 * 4 + 1].
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(p[i * 3 + j], v[j * 4 + i]);

    e = hdf_test::entry_of(f, "chars");
    select(e, 2, {2, 5}, 1, 0, -1, {});
    ASSERT_EQ(HDFgetimage(f.c_str(), e), 1);
    // A character set is recorded under number type 21, which getimagedeep counts as one byte.
    EXPECT_EQ(IMAGE.numberType, 21);
    EXPECT_EQ(IMAGE.bytesPerValue, 1);

    // Both sets are listed but cannot become a picture: one has a type whose depth is 0, as for
    // type 3 in SharedServices, and the other has a dimension of 0.
    struct Failure { const char *name; std::vector<int32_t> dims; const char *out; } failures[] = {
        {"uchars", {2, 2}, "BAD deep 0 3\n"},
        {"empty", {0, 4}, "BAD image size\n"},
    };
    for (const auto &c : failures) {
        e = hdf_test::entry_of(f, c.name);
        select(e, 2, c.dims, 1, 0, -1, {});
        testing::internal::CaptureStdout();
        EXPECT_EQ(HDFgetimage(f.c_str(), e), 0) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.name;
    }

    // Half the picture fits: sampled by 2 with the full size in the message.
    e = hdf_test::entry_of(f, "big");
    select(e, 2, {2030, 1354}, 1, 0, -1, {});
    // The full picture takes 2030 * 1354 * 2 = 5497240 bytes, shown as 5Mb in the message; one
    // byte less forces the sampling.
    HDF_MEMORY_LIMITS.picture = 2030u * 1354u * 2u - 1;
    testing::internal::CaptureStdout();
    ASSERT_EQ(HDFgetimage(f.c_str(), e), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Image is sampled: Memory space needed (5Mb): Check memory parameters\n");
    EXPECT_STREQ(BANDEAU, "[Sampled]( 1015,677 )");
    HdfArray a = read_sds(f, "big");
    const auto *full = reinterpret_cast<const uint16_t *>(a.bytes.data());
    const auto *s = static_cast<const uint16_t *>(IMAGE.data);
    EXPECT_EQ(s[0], full[0]);
    EXPECT_EQ(s[10 * 677 + 3], full[20 * 1354 + 6]);
    // The last sample comes from row 2028 and column 1352; the final odd row and column are
    // dropped by the step of 2.
    EXPECT_EQ(s[1014 * 677 + 676], full[2028 * 1354 + 1352]);
    // Not even a quarter fits.
    HDF_MEMORY_LIMITS.picture = 1000;
    testing::internal::CaptureStdout();
    EXPECT_EQ(HDFgetimage(f.c_str(), e), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Check memory parameters: No way to get space\n");
    // A failed read leaves no picture behind, not even the sampled one read just before.
    EXPECT_EQ(IMAGE.data, nullptr);
}

TEST_F(ImageRead, RastersIntoThePictureRecord) {
    std::string f = path("rasters.hdf");
    std::vector<unsigned char> palette(768);
    // The three colour bytes of an entry lie together, so i / 3 is the entry number and entry 1
    // gets 255 - 1 = 254 in all three colours.
    for (int i = 0; i < 768; i++) palette[i] = (unsigned char)(255 - i / 3);
    append_raster8(f, {4, 3, {}, palette, ""});
    append_raster8(f, {2, 2, {9, 8, 7, 6}, {}, ""});
    std::vector<unsigned char> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 100, 50, 1, 2, 3};
    append_raster24(f, {3, 2, rgb, ""});
    ASSERT_EQ(HDFinfo(f.c_str()), 1);

    ASSERT_EQ(HDFgetimage(f.c_str(), 0), 1);
    EXPECT_EQ(IMAGE.paletteFlag, 1);
    EXPECT_EQ(IMAGE.paletteRed[1], 254);
    EXPECT_EQ(FROMIMAGE, 1);
    // 4242 cannot come from a palette byte, so finding it after the next read proves that the
    // palette was left alone.
    IMAGE.paletteRed[1] = 4242;
    ASSERT_EQ(HDFgetimage(f.c_str(), 1), 1) << "the second image, from the first again";
    EXPECT_EQ(IMAGE.paletteFlag, 0);
    EXPECT_EQ(IMAGE.paletteRed[1], 4242) << "no palette: the old one stays";
    EXPECT_EQ(std::memcmp(IMAGE.data, "\x09\x08\x07\x06", 4), 0);
    ASSERT_EQ(HDFgetimage(f.c_str(), 1), 1) << "the interface was restarted";

    ASSERT_EQ(HDFgetimage(f.c_str(), 2), 1);
    EXPECT_EQ(IMAGE.numberType, 21);
    // The palette flag tells three cases apart: 1 for a raster with its own palette, 0 for one
    // without, -1 for a 24-bit raster. The latter also keeps its original colour bytes in rgbCopy,
    // which the next 8-bit read must clear.
    EXPECT_EQ(IMAGE.paletteFlag, -1);
    ASSERT_NE(IMAGE.rgbCopy, nullptr);
    EXPECT_EQ(std::memcmp(IMAGE.rgbCopy, rgb.data(), rgb.size()), 0);
    EXPECT_EQ(IMAGE.width, 3);
    EXPECT_EQ(IMAGE.height, 2);
    ASSERT_EQ(HDFgetimage(f.c_str(), 0), 1);
    EXPECT_EQ(IMAGE.rgbCopy, nullptr);
}

TEST_F(ImageRead, SharedServices) {
    const std::pair<int32_t, int32_t> deep[] = {{20, 1}, {21, 1}, {22, 2}, {23, 2}, {5, 4},
                                                {24, 4}, {25, 4}, {6, 8}, {4, 0}, {3, 0},
                                                {26, 0}, {99, 0}};
    for (auto [type, bytes] : deep) {
        // Starting at -1 shows that a depth of 0 was really written for the types without a size.
        int32_t b = -1;
        getimagedeep(&b, type);
        EXPECT_EQ(b, bytes) << type;
    }
    int16_t values[6];
    HDFUNDEF = -9999.0f;
    fillUNDEF(values, 6, 22, 2);
    for (int16_t v : values) EXPECT_EQ(v, -9999);
    uint32_t u[2];
    // This value is above the largest int32, 2147483647, and exact as a float, so a fill that went
    // through a signed integer would show.
    HDFUNDEF = 3000000000.0f;
    fillUNDEF(u, 2, 25, 4);
    EXPECT_EQ(u[1], 3000000000u);
    HDFUNDEF = HDF_NO_FILL;
    fillUNDEF(values, 6, 22, 2);
    for (int16_t v : values) EXPECT_EQ(v, 0);

    set_annot(300, 20, 0, 5, 4);
    // With 20 tiles to a row, index 255 = 12 * 20 + 15 lies in tile row 12, column 15; tiles of 5
    // by 4 put it at x 75, y 48. Label numbers start at 1, hence "256".
    EXPECT_STREQ(ANNOT[255].label, "256");
    EXPECT_EQ(ANNOT[255].x0, 15 * 5);
    EXPECT_EQ(ANNOT[255].y0, 12 * 4);
    clear_annot();
    EXPECT_EQ(ANNOT[0].label, nullptr);
}

}  // namespace
