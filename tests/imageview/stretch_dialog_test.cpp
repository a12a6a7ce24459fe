// The contrast-stretch dialog: mask-list words and colours, the values it shows, the
// histogram picture and scale, Apply's changes, and the form itself.
#include "pixel_report_fixture.h"

#include "app/display.h"
#include "app/forms.h"
#include "app/journal.h"
#include "imageview/stretch_logic.h"
#include "overlay/overlay.h"
#include "support/motif_readback.h"
#include "support/xvfb.h"

#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <algorithm>
#include <cstdio>

namespace {

using namespace imageview_test;

class StretchDialog : public TypedImage {
protected:
    void SetUp() override {
        TypedImage::SetUp();
        make_image(hdf_nt::UINT16, 300, 200, 0);
        IMAGE.zoomX0 = IMAGE.zoomY0 = 0;
        IMAGE.displayWidth = 300;
        IMAGE.displayHeight = 200;
        IMAGE.scaleX = IMAGE.scaleY = 1.0f;
        IMAGE.magnified = 0;
        init_HISTO_STR();
        HISTO.converted = 1;
        CONVERT.min = CONVERT.max = -1;
    }
};

TEST_F(StretchDialog, ColourWordsArePrefixesInAnyCase) {
    struct Case {
        const char *word;
        int colour;
    } cases[] = {{"red", 3},     {"RED", 3},   {"Reddish", 3}, {"magenta", 0}, {"Black", 13},
                 {"Blueish", 10}, {"blu", -1}, {"7", -1},      {"", -1},       {"turquoise2", 9}};
    for (const Case &c : cases) EXPECT_EQ(getcolnameindex(c.word), c.colour) << c.word;
}

TEST_F(StretchDialog, MaskListWordsAndColours) {
    struct Case {
        const char *text;
        std::vector<std::pair<double, int>> masks;  // value, final colour
    } cases[] = {
        {"7 Blue 9", {{7, 10}, {9, 0}}},
        {"Green 65535 Magenta 12.50%\n4 Yellow 0.50%", {{65535, 0}, {4, 1}}},
        {"7 Magenta 9", {{7, 0}, {9, 0}}},  // a typed colour for no slot is not taken
        {"xyz -8421 3e2\t\t1.5red", {{300, 0}, {1.5, 1}}},
        {"", {}},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5},
                                                   {7, 6}, {8, 7}, {9, 8}, {10, 9}, {11, 10},
                                                   {12, 11}, {13, 12}, {14, 13}}},
    };
    for (const Case &c : cases) {
        std::vector<gryvane::TypedMask> masks = gryvane::parse_mask_list(c.text);
        gryvane::assign_mask_colours(&masks);
        std::vector<std::pair<double, int>> got;
        for (const auto &m : masks) got.push_back({m.value, m.colour});
        EXPECT_EQ(got, c.masks) << c.text;
    }
    // A value already masked keeps its slot's colour, which is then taken.
    CONVERT.mask_on[0] = 1;
    CONVERT.mask_value[0] = 9;
    CONVERT.mask_color[0] = 5;
    CONVERT.mask_on[1] = 1;
    CONVERT.mask_value[1] = 7;
    CONVERT.mask_color[1] = 0;
    std::vector<gryvane::TypedMask> masks = gryvane::parse_mask_list("7 Blue 9 11");
    gryvane::assign_mask_colours(&masks);
    ASSERT_EQ(masks.size(), 3u);
    EXPECT_EQ(masks[0].colour, 10);  // typed colour wins and is taken
    EXPECT_EQ(masks[1].colour, 5);   // the slot's colour
    EXPECT_EQ(masks[2].colour, 0);   // first free
}

TEST_F(StretchDialog, ApplyStoresCutOffsAndMasks) {
    for (int x = 0; x < 300; ++x) set(x, 0, 65535);  // 0.5 % of the image
    CONVERT.user_masks = 1;
    CONVERT.masks_done = 1;
    gryvane::stretch_apply_values("10", "20", "65535 Magenta 0.50%\n7 Blue 9");
    EXPECT_EQ(CONVERT.user_min, 10);
    EXPECT_EQ(CONVERT.min, 10);
    EXPECT_EQ(CONVERT.user_max, 20);
    EXPECT_EQ(CONVERT.max, 20);
    EXPECT_EQ(CONVERT.masks_done, 0);
    EXPECT_EQ(CONVERT.user_masks, 0);
    EXPECT_EQ(CONVERT.mask_on[0] + CONVERT.mask_on[1] + CONVERT.mask_on[2], 3);
    EXPECT_EQ(CONVERT.mask_on[3], 0);
    EXPECT_EQ(CONVERT.mask_color[1], 10);
    EXPECT_EQ(CONVERT.mask_color[2], 0);  // a typed colour of an unmasked value is not taken
    EXPECT_FLOAT_EQ(CONVERT.mask_share[0], 0.5f);
    struct Case {
        const char *low, *high;
        double want_low, want_high;
    } cases[] = {{"5", "5", -1, -1}, {"abc", "20", -1, 20}, {"", "", -1, -1}, {"0.5", "2e3", 0.5, 2000}};
    for (const Case &c : cases) {
        gryvane::stretch_apply_values(c.low, c.high, "");
        EXPECT_EQ(CONVERT.user_min, c.want_low) << c.low;
        EXPECT_EQ(CONVERT.user_max, c.want_high) << c.high;
        EXPECT_EQ(CONVERT.mask_on[0], 0);
    }
}

// The area label speaks of image pixels: never past the image, whether the picture is
// fitted into a wider window or shown at full resolution in a larger one.
TEST_F(StretchDialog, AreaLabelIsInImageCoordinatesWithinTheImage) {
    const struct {
        const char *what;
        int magnified, zoomX0, zoomY0, displayWidth, displayHeight;
        float scale;
        const char *text;
    } cases[] = {
        // 300 x 200 fitted into 412 x 200 at 1.0: the drawing is wider than the image.
        {"fitted, wider window", 0, 0, 0, 412, 200, 1.0f, "From (    0,    0) to (  300,  200)"},
        // 2.0 source pixels per display pixel past the edge.
        {"fitted, zoomed out", 0, 0, 0, 200, 120, 2.0f, "From (    0,    0) to (  300,  200)"},
        // Full resolution: the buffer holds the zoom box one for one, the scale is below 1.
        {"full resolution", 1, 0, 0, 300, 200, 0.485f, "From (    0,    0) to (  300,  200)"},
        {"full resolution, box", 1, 20, 30, 100, 50, 0.25f, "From (   20,   30) to (  120,   80)"},
    };
    for (const auto &c : cases) {
        IMAGE.magnified = c.magnified;
        IMAGE.zoomX0 = c.zoomX0;
        IMAGE.zoomY0 = c.zoomY0;
        IMAGE.displayWidth = c.displayWidth;
        IMAGE.displayHeight = c.displayHeight;
        IMAGE.scaleX = IMAGE.scaleY = c.scale;
        EXPECT_EQ(gryvane::stretch_area_text(), c.text) << c.what;
    }
}

TEST_F(StretchDialog, ShownValuesAreaAndMaskLines) {
    EXPECT_EQ(gryvane::stretch_area_text(), "From (    0,    0) to (  300,  200)");
    IMAGE.zoomX0 = 10;
    IMAGE.scaleX = 0.5f;
    EXPECT_EQ(gryvane::stretch_area_text(), "From (   10,    0) to (  160,  200)");
    HISTO.x0 = 4;
    HISTO.x1 = 40;
    HISTO.y0 = 5;
    HISTO.y1 = 50;
    EXPECT_EQ(gryvane::stretch_area_text(), "From (    4,    5) to (   40,   50)");

    CONVERT.mask_on[0] = 1;
    CONVERT.mask_value[0] = 65535;
    CONVERT.mask_color[0] = 0;
    CONVERT.mask_share[0] = 12.5f;
    CONVERT.mask_on[2] = 1;
    CONVERT.mask_value[2] = 4;
    CONVERT.mask_color[2] = 10;
    CONVERT.mask_share[2] = 0.25f;
    EXPECT_EQ(gryvane::stretch_mask_list_text(), "65535 Magenta 12.50%\n4 Blue 0.25%\n");
    IMAGE.numberType = hdf_nt::UINT32;
    CONVERT.mask_value[0] = 3000000000.0;
    EXPECT_EQ(gryvane::stretch_mask_list_text(), "3000000000 Magenta 12.50%\n4 Blue 0.25%\n");

    struct Case {
        int type;
        double v;
        const char *text;
    } cases[] = {{hdf_nt::UINT16, 12.7, "12"},
                 {hdf_nt::INT16, -1, "-1"},
                 {hdf_nt::UINT32, 3000000000.0, "3000000000"},
                 {hdf_nt::FLOAT32, 0.1, "0.1"},
                 {hdf_nt::FLOAT64, -1, "-1"},
                 {hdf_nt::INT32, -2.9, "-2"}};
    for (const Case &c : cases) {
        IMAGE.numberType = c.type;
        EXPECT_EQ(gryvane::stretch_value_text(c.v), c.text) << c.type;
    }
}

TEST_F(StretchDialog, HistogramPictureRangeAndBars) {
    make_image(hdf_nt::UINT8, 10, 10, 0);
    IMAGE.displayWidth = IMAGE.displayHeight = 10;
    for (int i = 0; i < 10; ++i) set(i, 0, 5);
    for (int i = 0; i < 5; ++i) set(i, 1, 10);
    set(9, 9, 20);  // the histogram high falls in bin H: not counted
    CONVERT.min = 0;
    CONVERT.max = 20;
    const int W = 40, H = 20;
    std::vector<uint16_t> p = gryvane::stretch_histogram_picture(W, H);
    ASSERT_EQ(p.size(), size_t(W * H));
    EXPECT_EQ(HISTO.low, 0);
    EXPECT_EQ(HISTO.high, 20);
    EXPECT_EQ(HISTO.class_width, 1);
    auto at = [&](int x, int y) { return p[size_t(y) * W + x]; };
    auto ramp = [&](int r) { return uint16_t(int(r * (-255.0) / H + 255.0)); };
    EXPECT_EQ(at(30, 0), 255);
    EXPECT_EQ(at(30, 19), ramp(19));
    // Bin 5 (row 14) holds the most: its bar reaches column 0.
    EXPECT_EQ(at(0, 14), 257);
    EXPECT_EQ(at(23, 14), 257);
    EXPECT_EQ(at(24, 14), ramp(14));
    // Bin 10 (row 9) holds half as many.
    EXPECT_EQ(at(11, 9), ramp(9));
    EXPECT_EQ(at(12, 9), 257);
    // Bin 0 (the zeros, bottom row) is never counted.
    EXPECT_EQ(at(0, 19), ramp(19));

    // Labels: eleven, the last above the drawing.
    const std::vector<gryvane::ScaleLabel> labels = gryvane::stretch_scale_labels();
    ASSERT_EQ(labels.size(), 11u);
    EXPECT_EQ(labels[0].y, 19);
    EXPECT_EQ(labels[0].text, "   0");
    EXPECT_EQ(labels[5].y, 9);
    EXPECT_EQ(labels[5].text, "  10");
    EXPECT_EQ(labels[10].y, -1);
    EXPECT_EQ(gryvane::stretch_row_value(14), 6);  // one class above the bin drawn there

    // Too narrow for bars: the ramp only.
    p = gryvane::stretch_histogram_picture(16, H);
    EXPECT_EQ(p[14 * 16], ramp(14));
}

// Unsigned 32-bit values up to 3,600,000,009: every scale label reads its own value
// (those from 2.16e9 up once all read 2147483647).
TEST_F(StretchDialog, ScaleLabelsOfUnsigned32BitDataReachTheirMaximum) {
    make_image(hdf_nt::UINT32, 10, 10, 0);
    IMAGE.displayWidth = IMAGE.displayHeight = 10;
    for (int i = 0; i < 100; ++i) set(i % 10, i / 10, 9.0 + 36000000.0 * i);
    set(9, 9, 3600000009.0);
    CONVERT.min = 9;
    CONVERT.max = 3600000009.0;
    gryvane::stretch_histogram_picture(40, 200);
    ASSERT_EQ(HISTO.low, 9);
    ASSERT_EQ(HISTO.high, 3600000009.0);
    const std::vector<gryvane::ScaleLabel> labels = gryvane::stretch_scale_labels();
    ASSERT_EQ(labels.size(), 11u);
    // The values shown in single precision: a float step at 3.6e9 is 256.
    for (int i = 0; i <= 10; ++i) {
        long long shown = -1;
        ASSERT_EQ(std::sscanf(labels[size_t(i)].text.c_str(), "%lld", &shown), 1) << labels[size_t(i)].text;
        EXPECT_NEAR(double(shown), 9.0 + i * 360000000.0, 512.0) << "label " << i;
    }
    EXPECT_EQ(labels[10].text, "3600000009");
}

TEST_F(StretchDialog, HistogramRangeFallbacks) {
    struct Case {
        double user_min, user_max, min, max;
        std::vector<std::pair<double, int>> masks;  // value, on
        double low, high;
    } cases[] = {
        {2, 8, 0, 10, {}, 2, 8},
        {-1, -1, 0, 10, {}, 0, 10},
        {20, 30, 0, 10, {}, 0, 10},  // user range outside the data: reset to automatic
        {-1, -1, 5, 5, {{7, 1}, {3, 1}, {99, 0}}, 3, 7},
        {-1, -1, 5, 5, {}, 0, 255},
    };
    for (const Case &c : cases) {
        init_CONVERTS();
        CONVERT.user_min = c.user_min;
        CONVERT.user_max = c.user_max;
        CONVERT.min = c.min;
        CONVERT.max = c.max;
        for (size_t i = 0; i < c.masks.size(); ++i) {
            CONVERT.mask_value[i] = c.masks[i].first;
            CONVERT.mask_on[i] = c.masks[i].second;
        }
        gryvane::stretch_histogram_picture(30, 10);
        EXPECT_EQ(HISTO.low, c.low) << c.user_min << " " << c.min;
        EXPECT_EQ(HISTO.high, c.high);
    }
    EXPECT_EQ(CONVERT.user_min, -1);  // the last reset stays
    // A box outside the image is dropped.
    HISTO.x0 = 0;
    HISTO.x1 = 400;
    HISTO.y0 = 0;
    HISTO.y1 = 10;
    gryvane::stretch_histogram_picture(30, 10);
    EXPECT_EQ(HISTO.x1, 0);
}

TEST(VectorLine, EndsClampedAndTheEndPointLeftOut) {
    std::vector<uint16_t> p(8 * 4, 0);
    bytvec_short(1, 1, 5, 1, p.data(), 8, 4, 9, 0, 0);
    EXPECT_EQ(std::vector<uint16_t>(p.begin() + 8, p.begin() + 16),
              (std::vector<uint16_t>{0, 9, 9, 9, 9, 0, 0, 0}));
    std::fill(p.begin(), p.end(), 0);
    bytvec_short(-5, 3, -5, 3, p.data(), 8, 4, 7, 6, 1);  // one point, clamped, with its twin
    EXPECT_EQ(p[24], 7);
    EXPECT_EQ(p[25], 6);
    std::fill(p.begin(), p.end(), 0);
    bytvec_short(0, 0, 20, 20, p.data(), 8, 4, 1, 0, 0);  // clamped to (7, 3)
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[3 * 8 + 7], 1);  // a sloped line's passes reach its end
}

// The form on a display.
class StretchForm : public StretchDialog {
protected:
    void SetUp() override {
        StretchDialog::SetUp();
        ASSERT_TRUE(gryvane_test::open_shared_toolkit());
        gryvane_test::StdoutCapture quiet;
        StackWindowInit(1);
        create_SPEC();
        create_cmaps();
        quiet.finish();
        Drawing_window[SLOT_STRETCH] = WindowSlot{};
        HDFFILE.current = HDFFILE.lastShown = 3;
        HDFFILE.viewVariant = HDFFILE.lastShownVariant = 1;
        CONVERT.min = 0;
        CONVERT.max = 65535;
        CONVERT.user_min = CONVERT.user_max = -1;
        CONVERT.mask_on[0] = 1;
        CONVERT.mask_value[0] = 65535;
        CONVERT.mask_color[0] = 0;
        CONVERT.mask_share[0] = 12.5f;
        gryvane::clear_noted_calls();
    }
};

TEST_F(StretchForm, OpensFilledAndApplyRedraws) {
    HISTO.converted = 0;
    Set_mmz();
    EXPECT_FALSE(Drawing_window[SLOT_STRETCH].created);
    HISTO.converted = 1;
    Set_mmz();
    const gryvane::StretchWidgets w = gryvane::stretch_widgets();
    ASSERT_NE(w.apply, nullptr);
    char *title = nullptr;
    XtVaGetValues(w.shell, XmNtitle, &title, nullptr);
    EXPECT_STREQ(title, "HDF_set_stretch");
    EXPECT_EQ(gryvane_test::label_of(w.area_label), "From (    0,    0) to (  300,  200)");
    EXPECT_EQ(gryvane_test::label_of(w.min_label), "0");
    EXPECT_EQ(gryvane_test::label_of(w.max_label), "65535");
    EXPECT_EQ(gryvane_test::text_of(w.low), "-1");
    EXPECT_EQ(gryvane_test::text_of(w.high), "-1");
    EXPECT_EQ(gryvane_test::text_of(w.mask_list), "65535 Magenta 12.50%\n");
    EXPECT_NE(HISTO.pixmap, 0u);
    EXPECT_EQ(HISTO.height, 362);

    XmTextFieldSetString(w.low, const_cast<char *>("100"));
    XmTextFieldSetString(w.high, const_cast<char *>("200"));
    XmTextSetString(w.mask_list, const_cast<char *>("7 Blue 9"));
    XtCallCallbacks(w.apply, XmNactivateCallback, nullptr);
    EXPECT_EQ(CONVERT.user_min, 100);
    EXPECT_EQ(CONVERT.user_max, 200);
    EXPECT_EQ(CONVERT.min, 0);  // given back after the redraw
    EXPECT_EQ(CONVERT.max, 65535);
    EXPECT_EQ(CONVERT.user_masks, 1);
    EXPECT_EQ(CONVERT.mask_value[0], 7);
    EXPECT_EQ(CONVERT.mask_color[0], 10);
    EXPECT_EQ(CONVERT.mask_value[1], 9);
    EXPECT_EQ(CONVERT.mask_color[1], 0);
    EXPECT_EQ(IMAGE.displayWidth, 0);
    EXPECT_EQ(APPLYLECTURE, 0);
    const std::vector<std::string> &calls = gryvane::noted_calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "draw_image"), calls.end());
    EXPECT_EQ(gryvane_test::text_of(w.mask_list), "7 Blue 0.00%\n9 Magenta 0.00%\n");

    // Another entry selected: the message, the dialog closes and CONVERT stays.
    HDFFILE.current = 4;
    XmTextSetString(w.mask_list, const_cast<char *>(""));
    XtCallCallbacks(w.apply, XmNactivateCallback, nullptr);
    EXPECT_FALSE(Drawing_window[SLOT_STRETCH].shown);
    EXPECT_TRUE(Drawing_window[SLOT_MESSAGE].shown);
    EXPECT_EQ(CONVERT.mask_value[0], 7);
    HDFFILE.current = 3;
    XtDestroyWidget(w.shell);
    EXPECT_FALSE(Drawing_window[SLOT_STRETCH].created);
}

TEST_F(StretchForm, WithoutDetectionTheMaskListIsHidden) {
    CONVERT.mask_detection = 0;
    Set_mmz();
    const gryvane::StretchWidgets w = gryvane::stretch_widgets();
    XSync(display, False);
    XWindowAttributes a;
    XGetWindowAttributes(display, XtWindow(w.mask_window), &a);
    EXPECT_EQ(a.map_state, IsUnmapped);
    XGetWindowAttributes(display, XtWindow(w.reset_mask), &a);
    EXPECT_EQ(a.map_state, IsUnmapped);
}

}  // namespace
