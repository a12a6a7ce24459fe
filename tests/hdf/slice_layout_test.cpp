/*
 * Checks how get_slice_index_position shares out the dimensions of a data set as layer, width and
 * height, by the default rule and by a user's selection. The result depends on the globals ATMCOR,
 * HDFFILE and INDEX as well as on the arguments, so the tests set those before calling.
 */
#include "hdf_test_support.h"
#include "modis/modis.h"

using hdf_test::HdfTest;

namespace {

class SliceLayout : public HdfTest {};

struct LayoutCase {
    std::vector<int32_t> dims;
    int ceres;  // product type 20 when set
    int16_t layers, layer, width, height;
};

TEST_F(SliceLayout, DefaultRules) {
    // Without ceres, the layer in 3-D is the smallest dimension, the first one on a tie ({5, 5,
    // 100} gives 0), and the later of the other two is the width. In 4-D the two largest form the
    // image: {400, 2, 500, 3} leaves 2 and 3, and the 3 becomes the layer.
    const LayoutCase cases[] = {
        {{7, 2030, 1354}, 0, 7, 0, 2, 1},
        {{2030, 1354, 7}, 0, 7, 2, 1, 0},
        {{5, 5, 100}, 0, 5, 0, 2, 1},
        {{2, 3, 400, 500}, 0, 3, 1, 3, 2},
        {{400, 2, 500, 3}, 0, 3, 3, 2, 0},
        {{9, 9, 9, 9, 9}, 0, 9, 1, 4, 2},
        {{100, 200}, 0, 1, -1, 1, 0},
        {{100}, 0, 1, -1, 1, 0},
        {{100}, 1, 1, -1, 0, 0},
        {{100, 40}, 1, 40, 1, 1, 0},
        {{100, 40, 3}, 1, 40, 1, 1, 0},
        {{2, 3, 400, 500}, 1, 3, 1, 3, 2},
    };
    for (const auto &c : cases) {
        ATMCOR.productType = c.ceres ? 20 : -1;
        // No case expects -7, so an output that the call leaves unwritten fails its comparison.
        int16_t layers = -7, layer = -7, width = -7, height = -7;
        get_slice_index_position(-9999, (int32_t)c.dims.size(), c.dims.data(), &layers, &layer,
                                 &width, &height);
        EXPECT_EQ(layers, c.layers) << c.dims.size() << " ceres " << c.ceres;
        EXPECT_EQ(layer, c.layer) << c.dims.size() << " ceres " << c.ceres;
        EXPECT_EQ(width, c.width) << c.dims.size() << " ceres " << c.ceres;
        EXPECT_EQ(height, c.height) << c.dims.size() << " ceres " << c.ceres;
    }
    ATMCOR.productType = 0;
}

TEST_F(SliceLayout, SelectedDataSetTakesTheUserChoice) {
    HDFFILE.line[0] = strdup(" 5: (  200 x   30 x  400 ) Cube");
    HDFFILE.kind[0] = KIND_SDS;
    HDFFILE.index[0] = 4;
    HDFFILE.current = 0;
    // The reverse of the default rule, which gives width 2 and height 0 for these sizes; the
    // dimension of 30 is the layer either way.
    INDEX.widthDim = 0;
    INDEX.heightDim = 2;
    const int32_t dims[] = {200, 30, 400};
    int16_t layers, layer, width, height;
    get_slice_index_position(4, 3, dims, &layers, &layer, &width, &height);
    EXPECT_EQ(layer, 1);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(layers, 30);
    // Another data set, the default request, or equal choices keep the default rule.
    for (int32_t sds : {3, -9999}) {
        get_slice_index_position(sds, 3, dims, &layers, &layer, &width, &height);
        EXPECT_EQ(layer, 1);
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 0);
    }
    INDEX.heightDim = 0;
    get_slice_index_position(4, 3, dims, &layers, &layer, &width, &height);
    EXPECT_EQ(width, 2);
    INDEX.widthDim = 2;
    INDEX.heightDim = 1;
    get_slice_index_position(4, 3, dims, &layers, &layer, &width, &height);
    EXPECT_EQ(layer, 0) << "the first dimension that is neither width nor height";
    EXPECT_EQ(layers, 200);
}

}  // namespace
