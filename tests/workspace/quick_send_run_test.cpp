// Quick-send runs of raw slices and raster images, seen through the hook tap.
#include "quick_send_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace workspace_test {
namespace {

// Runs start from the panel in raw mode.
class QuickSendRun : public QuickSendTest {
  public:
    void SetUp() override {
        QuickSendTest::SetUp();
        // Set after the base class so that its own setup cannot replace the mode.
        WHATTOSEND = 0;
    }
};

// A slice made of tilesX x tilesY layers of 4 x 3 values, each layer holding its number.
void show_layers(QuickSendRun *t, int tilesX, int tilesY) {
    // The value tells which layer a pixel belongs to. With 2x2 tiles, column 5 and row 4 give 1 +
    // 1 + 2 * 1 = 4, the lower right layer.
    t->show_slice<uint16_t>(4 * tilesX, 3 * tilesY, 23,
                            [&](int c, int r) { return 1 + c / 4 + tilesX * (r / 3); });
    // The tile size is what divides the one wide picture into layers; without it the slice would
    // be a single layer.
    IMAGE.tileWidth = 4, IMAGE.tileHeight = 3;
}

TEST_F(QuickSendRun, LayersGoToPlaneCodesInSequence) {
    // Three layers fit on red, green and blue; four layers, or several on one colour, switch to
    // numbered planes from 1. A start of 4094 sends 4094 and 4095 and is refused at 4096, and 5000
    // is refused at once. A refused number stays in the field as typed, while 0 is raised to 1.
    struct Case {
        int tilesX, tilesY, choice;
        const char *number;
        std::vector<int> planes;
        int choiceAfter;
        const char *numberAfter;
        bool refused;
    } cases[] = {
        {3, 1, 0, "", {-1, -2, -3}, 0, "", false},
        {2, 2, 0, "", {1, 2, 3, 4}, 5, "1", false},  // more than three layers
        {2, 1, 1, "", {1, 2}, 5, "1", false},        // several layers, one colour plane
        {3, 1, 5, "7", {7, 8, 9}, 5, "7", false},
        {3, 1, 5, "0", {1, 2, 3}, 5, "1", false},
        {3, 1, 5, "4094", {4094, 4095}, 5, "4094", true},
        {3, 1, 5, "5000", {}, 5, "5000", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.tilesX) + "x" + std::to_string(c.tilesY) + " choice " +
                     std::to_string(c.choice) + " number " + c.number);
        hooks.calls.clear();
        hooks.lines.clear();
        // Each case installs a new slice, so the one before is released first; free accepts a null
        // pointer.
        std::free(IMAGE.data);
        show_layers(this, c.tilesX, c.tilesY);
        Send.planeChoice = c.choice;
        Send.byLayers = 1;
        form.texts["text214"] = c.number;
        place(form, "0", "0", "4", "3");
        testing::internal::CaptureStdout();
        hdf_sendzelapplyapply();
        const std::string out = testing::internal::GetCapturedStdout();
        // Comparing the two truth values also fails a case that prints the message without being
        // refused.
        EXPECT_EQ(out.find("HDF READ Wrong plane no!!\n") != std::string::npos, c.refused);
        const auto d = drops();
        ASSERT_EQ(d.size(), c.planes.size());
        for (size_t k = 0; k < d.size(); k++) {
            EXPECT_EQ(d[k].plane, c.planes[k]);
            EXPECT_EQ(d[k].width, 4);
            EXPECT_EQ(d[k].height, 3);
            char name[64];
            std::snprintf(name, sizeof name, "(%3d)[2] temperature 300x100 granule.hdf",
                          int(k + 1));
            EXPECT_EQ(d[k].name, name);
            // Every value of a hand-over is its own layer's.
            for (uint16_t v : values_of<uint16_t>(d[k].values)) EXPECT_EQ(v, k + 1);
        }
        EXPECT_EQ(Send.planeChoice, c.choiceAfter);
        EXPECT_EQ(form.text("text214"), c.numberAfter);
        // This holds for refused runs too, as does the balance of the busy cursor below: an early
        // end must still unlock the panel.
        EXPECT_EQ(workspace::quicksend::APPLYRUN, 0);
        EXPECT_TRUE(busy_balanced(form));
    }
}

TEST_F(QuickSendRun, ScalingEquationConvertsEachLayerWithItsCoefficients) {
    show_layers(this, 3, 1);
    // Each layer has its own slope, so using the first one throughout would pass for layer 1 only.
    scaling({2.0f, 3.0f, 4.0f}, {0.5f, 0.5f, 0.5f});
    Send.byLayers = 1;
    place(form, "0", "0", "4", "3");
    hdf_sendzelapplyapply();
    const auto d = drops();
    ASSERT_EQ(d.size(), 3u);
    // The result is slope times value plus offset; the second layer holds 2, giving 3 * 2 + 0.5 =
    // 6.5.
    const float expected[3] = {2.0f * 1 + 0.5f, 3.0f * 2 + 0.5f, 4.0f * 3 + 0.5f};
    for (size_t k = 0; k < 3; k++) {
        // The 16-bit values have become four-byte floats, and the type code handed over changes
        // with them.
        EXPECT_EQ(d[k].bytes, 4);
        EXPECT_EQ(d[k].type, 5);
        const auto v = values_of<float>(d[k].values);
        ASSERT_EQ(v.size(), 12u);
        for (float x : v) EXPECT_FLOAT_EQ(x, expected[k]);
    }
    // The data set's own calibration is in force again after the run.
    EXPECT_EQ(CALIBR.apply, 0);
    // The run used 3 as the second slope, so finding 1 here shows that the export coefficients are
    // gone.
    EXPECT_EQ(CALIBR.slopes[1], 1.0);
    // The image record's data is only read.
    EXPECT_EQ(static_cast<uint16_t *>(IMAGE.data)[4], 2);
}

TEST_F(QuickSendRun, WideSliceIsFittedOrCroppedIntoTheTarget) {
    // The modulus keeps values below 251, so they fit a byte, and the two factors make
    // neighbouring rows and columns differ.
    auto value = [](int c, int r) { return (c * 7 + r * 13) % 251; };
    for (bool fit : {true, false}) {
        SCOPED_TRACE(fit ? "fit" : "crop");
        hooks.calls.clear();
        std::free(IMAGE.data);
        show_slice<uint8_t>(300, 100, 21, value);
        form.toggles["toggleButton2"] = fit;
        place(form, "0", "0", "100", "100");
        hdf_sendzelapplyapply();
        const auto d = drops();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].fit, fit ? 1 : 0);
        EXPECT_EQ(d[0].width, 100);
        EXPECT_EQ(d[0].height, 100);
        ASSERT_EQ(d[0].values.size(), 100u * 100u);
        int mismatches = 0;
        for (int i = 0; i < 100; i++) {
            for (int j = 0; j < 100; j++) {
                // Nearest source pixel of a 100 x 33 picture at the top of the target.
                int want = 0;
                // A crop takes the top left 100x100 pixels unscaled. A fit shrinks 300x100 by
                // three to 100x33, so row 32, column 10 reads source row 96, column 30, and the
                // rows from 33 on stay zero.
                if (!fit)
                    want = value(j, i);
                else if (i < 33)
                    want = value(int(j * (300.0 / 100.0)), int(i * (100.0 / 33.0)));
                if (uint8_t(d[0].values[i * 100 + j]) != want) mismatches++;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(QuickSendRun, ZoomBoxHandsOverOnlyTheBox) {
    // The raw pass comes first because nothing in the loop switches the scaling off again.
    for (bool scaled : {false, true}) {
        SCOPED_TRACE(scaled ? "scaled" : "raw");
        hooks.calls.clear();
        std::free(IMAGE.data);
        show_slice<int16_t>(8, 6, 22, [](int c, int r) { return c + 10 * r; });
        // The upper bounds are exclusive: columns 2 to 5 and rows 1 to 3 make a box of 4x3 values.
        IMAGE.zoomX0 = 2, IMAGE.zoomY0 = 1, IMAGE.zoomX1 = 6, IMAGE.zoomY1 = 4;
        if (scaled) scaling({2.0f}, {0.0f});
        place(form, "0", "0", "5", "5");
        hdf_sendzelapplyapply();
        const auto d = drops();
        ASSERT_EQ(d.size(), 1u);
        ASSERT_EQ(d[0].width, 5);
        ASSERT_EQ(d[0].height, 5);
        for (int r = 0; r < 5; r++) {
            for (int c = 0; c < 5; c++) {
                // The box lands in the top left corner of the 5x5 target and the rest is zero.
                // Target (0,0) reads column 2, row 1, so 12 arrives raw and 24 scaled.
                const double source = r < 3 && c < 4 ? (c + 2) + 10 * (r + 1) : 0;
                const double got = scaled ? values_of<float>(d[0].values)[r * 5 + c]
                                          : values_of<int16_t>(d[0].values)[r * 5 + c];
                EXPECT_EQ(got, scaled ? 2 * source : source) << r << "," << c;
            }
        }
    }
}

TEST_F(QuickSendRun, FrameRefusesSecondPressAndMissingSelection) {
    show_slice<uint8_t>(4, 4, 21, [](int, int) { return 1; });
    place(form, "0", "0", "4", "4");
    // Setting the flag by hand imitates a press while an earlier run is still going.
    workspace::quicksend::APPLYRUN = 1;
    testing::internal::CaptureStdout();
    hdf_sendzelapplyapply();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Please wait!!\n");
    // Without this the second press would stop at the same message and never reach the check for a
    // selection.
    workspace::quicksend::APPLYRUN = 0;
    HDFFILE.current = -1;
    testing::internal::CaptureStdout();
    hdf_sendzelapplyapply();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Select a SDS  first!!\n");
    EXPECT_TRUE(drops().empty());
    // Just one busy pair is recorded: the press during a run returns before touching the cursor,
    // while the one without a selection sets it and releases it.
    EXPECT_EQ(form.busy, std::vector<bool>({true, false}));
}

// A raster of 4 x 2 pixels 0..7 with a palette whose entries exceed 8 bits.
void show_raster(QuickSendRun *t, int paletteFlag) {
    t->show_slice<uint8_t>(4, 2, 21, [](int c, int r) { return c + 4 * r; });
    IMAGE.paletteFlag = paletteFlag;
    // The low byte of each red entry is k, so a plane built from eight bits shows the index, while
    // the palette itself must keep the 0x100.
    for (int k = 0; k < 256; k++) {
        IMAGE.paletteRed[k] = uint16_t(0x100 + k);
        IMAGE.paletteGreen[k] = uint16_t(2 * k);
        IMAGE.paletteBlue[k] = uint16_t(255 - k);
    }
    // A flag of -1 marks a 24-bit image, which also needs its colours as interleaved R, G, B
    // bytes. They start at 10, 20 and 30 so that the channels can be told apart.
    if (paletteFlag == -1) {
        IMAGE.rgbCopy = static_cast<unsigned char *>(std::malloc(4 * 2 * 3));
        for (int i = 0; i < 8; i++) {
            IMAGE.rgbCopy[3 * i] = uint8_t(10 + i);
            IMAGE.rgbCopy[3 * i + 1] = uint8_t(20 + i);
            IMAGE.rgbCopy[3 * i + 2] = uint8_t(30 + i);
        }
    }
    FROMIMAGE = 1;
}

TEST_F(QuickSendRun, RasterImagesArriveAsPalettePlanesOrThreeColourPlanes) {
    // One colour plane receives the index bytes together with the palette. On three planes no
    // palette goes along, and the pixels are the true colours, the palette colours, or the plain
    // bytes three times when there is no palette.
    struct Case {
        const char *what;
        int paletteFlag, choice;
        std::vector<int> planes;
        int withPalette;
        // Gives the expected byte for a plane code, which is negative: for 24-bit data on plane
        // -2, pixel 3 is 10 * 2 + 3 = 23.
        int (*pixel)(int plane, int i);
    } cases[] = {
        {"24-bit on green", -1, 2, {-2}, 1, [](int, int i) { return i; }},
        {"24-bit on R G B", -1, 0, {-1, -2, -3}, 0,
         [](int p, int i) { return 10 * -p + i; }},
        {"8-bit without palette on R G B", 0, 0, {-1, -2, -3}, 0, [](int, int i) { return i; }},
        {"8-bit with palette on R G B", 1, 0, {-1, -2, -3}, 0,
         [](int p, int i) { return p == -1 ? i : p == -2 ? 2 * i : 255 - i; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hooks.calls.clear();
        std::free(IMAGE.data);
        std::free(IMAGE.rgbCopy);
        // Only the 24-bit cases allocate this copy, so a stale pointer would be freed a second
        // time in the next case.
        IMAGE.rgbCopy = nullptr;
        show_raster(this, c.paletteFlag);
        Send.planeChoice = c.choice;
        place(form, "0", "0", "4", "2");
        hdf_sendzelapplyapply();
        std::vector<std::vector<std::string>> images;
        for (const auto &call : hooks.calls)
            if (call.first == "drop_image_to_zelmar") images.push_back(call.second);
        // Raster images go out through drop_image_to_zelmar, so the call used for raw slices must
        // not appear.
        EXPECT_TRUE(drops().empty());
        ASSERT_EQ(images.size(), c.planes.size());
        for (size_t k = 0; k < images.size(); k++) {
            const auto &a = images[k];
            EXPECT_EQ(std::stoi(a[0]), c.planes[k]);
            EXPECT_EQ(a[3] + "x" + a[4], "4x2");
            EXPECT_EQ(std::stoi(a[6]), c.withPalette);
            ASSERT_EQ(a[5].size(), 8u);
            for (int i = 0; i < 8; i++)
                EXPECT_EQ(uint8_t(a[5][i]), c.pixel(c.planes[k], i)) << i;
            if (c.withPalette) {
                // The palette has 256 entries of two bytes, hence 512 bytes.
                ASSERT_EQ(a[7].size(), 512u);
                // Entry 3 must arrive as 0x103, which shows that the palette is passed at its full
                // 16 bits and not cut to a byte.
                EXPECT_EQ(values_of<uint16_t>(a[7])[3], 0x103);
            } else {
                EXPECT_TRUE(a[7].empty());
            }
        }
    }
}

}  // namespace
}  // namespace workspace_test
