// Colour-scale legend records, label lists and the legend dialog's operations, driven
// through a fake dialog view.
#include <cmath>

#include "legend_fixture.h"

#include "app/journal.h"

using namespace legend_test;

namespace {

const char kDefaultList[] =
    "0      0.00\n51      51.20\n102      102.40\n154      153.60\n205      204.80\n"
    "256      256.00\n";

struct Parsed {
    int n;
    float levels[COLORSCALE_LABELS];
    float values[COLORSCALE_LABELS];
    LabelStrings texts = LabelStrings(COLORSCALE_LABELS);
    LabelStrings tokens = LabelStrings(COLORSCALE_LABELS);
};

Parsed parse(const std::string &text) {
    Parsed p;
    int32_t count = -1;
    p.n = anal_label_list_values(text, p.levels, p.values, p.texts, p.tokens, &count,
                                 COLORSCALE_LABELS);
    EXPECT_EQ(count, p.n);
    return p;
}

}  // namespace

TEST_F(LegendTest, ResetGivesTheDefaultRecords) {
    COLORSCALE[3].on = 1;
    COLORSCALE[3].label_format = "%d";
    COLORSCALE[3].label_levels.assign(128, 1.0f);
    COLORSCALE[3].lut_red.assign(256, 0);
    init_colorscale_structure();
    for (const ColorScaleLegend &r : COLORSCALE) {
        EXPECT_EQ(r.on, 0);
        EXPECT_EQ(r.tick_color, 2);
        EXPECT_EQ(r.text_color, 0);
        EXPECT_EQ(r.text_background, 1);
        EXPECT_EQ(r.size_factor, 2.0f);
        EXPECT_EQ(r.label_format, "%.2f");
        EXPECT_EQ(r.font_name, "Courb.ttf");
        EXPECT_TRUE(r.label_texts.empty() && r.label_levels.empty() && r.level_tokens.empty());
        EXPECT_TRUE(r.lut_red.empty());
        EXPECT_EQ(r.level_max, 0.0f);
        EXPECT_EQ(r.label_count, 0);
    }
}

TEST_F(LegendTest, ParserEntriesTable) {
    struct Row {
        const char *list;
        int n;
        float level0, value0;
        const char *text0;  // null: no text
    };
    const Row rows[] = {
        {"x 12 3", 1, 12, 3, nullptr},               // a first word that is no number is skipped
        {"12abc 4", 1, 12, 4, nullptr},              // number read from the token's start
        {"8421 5 7 8", 1, 5, 7, nullptr},            // 8421 is not a number
        {"30 Clouds", 1, 30, 0, "Clouds"},
        {"30 8421", 1, 30, 0, "8421"},               // a second token of 8421 is a text
        {"30 +-", 1, 30, 0, "+-"},                   // number characters that read as none
        {"40 \"Thin clouds\"", 1, 40, 0, "Thin clouds"},
        {"40 \"open to the end", 1, 40, 0, "open to the end"},
        {"5", 0, 0, 0, nullptr},                     // a last first token is not an entry
        {"", 0, 0, 0, nullptr},
        {"1\t2\n3\x01 4", 2, 1, 2, nullptr},         // control characters are blanks
        {"computedlog2 7", 1, 8421, 7, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.list);
        const Parsed p = parse(row.list);
        ASSERT_EQ(p.n, row.n);
        if (!row.n) continue;
        EXPECT_EQ(p.levels[0], row.level0);
        EXPECT_EQ(p.values[0], row.value0);
        if (row.text0) {
            ASSERT_TRUE(p.texts[0].has_value());
            EXPECT_EQ(*p.texts[0], row.text0);
        } else {
            EXPECT_FALSE(p.texts[0].has_value());
        }
    }
}

TEST_F(LegendTest, ParserQuotesTokensAndLimits) {
    // An entry glued to the closing quote is lost with it; the next entry is read.
    Parsed p = parse("10 \"a b\"20 5 30 6");
    ASSERT_EQ(p.n, 2);
    EXPECT_EQ(*p.texts[0], "a b");
    EXPECT_EQ(p.levels[1], 5);
    EXPECT_EQ(p.values[1], 30);
    // A blank after the quote keeps the next entry.
    p = parse("10 \"a b\" 20 5");
    ASSERT_EQ(p.n, 2);
    EXPECT_EQ(p.levels[1], 20);
    EXPECT_EQ(*p.tokens[1], "20");
    // Tokens are at most 63 characters.
    p = parse("1 " + std::string(70, 'w'));
    ASSERT_GE(p.n, 1);
    EXPECT_EQ(p.texts[0]->size(), 63u);
    // 200 entries keep 128.
    std::string many;
    for (int i = 0; i < 200; i++) many += std::to_string(i) + " " + std::to_string(i * 2) + " ";
    p = parse(many);
    EXPECT_EQ(p.n, 128);
    EXPECT_EQ(p.levels[127], 127);
    EXPECT_EQ(p.values[127], 254);
    // Strings replaced by a new parse; an entry without text is cleared.
    p.texts[0] = "old";
    int32_t count;
    anal_label_list_values("3 4", p.levels, p.values, p.texts, p.tokens, &count, 128);
    EXPECT_FALSE(p.texts[0].has_value());
    EXPECT_EQ(*p.tokens[0], "3");
    // The caller's text is never changed.
    const std::string list = "1\t2";
    parse(list);
    EXPECT_EQ(list, "1\t2");
}

TEST_F(LegendTest, IsStringAndKeywords) {
    EXPECT_EQ(is_string(""), 0);
    EXPECT_EQ(is_string("1.5e+3"), 0);
    EXPECT_EQ(is_string("-.E"), 0);
    EXPECT_EQ(is_string("1x"), 1);
    using gryvane::legend::computed_keyword;
    using K = gryvane::legend::Keyword;
    EXPECT_EQ(computed_keyword("computedlog2x"), K::ComputedLog2);
    EXPECT_EQ(computed_keyword("ComputedLog"), K::ComputedLog);
    EXPECT_EQ(computed_keyword("COMPUTED2"), K::Computed2);
    EXPECT_EQ(computed_keyword("Computedxyz"), K::Computed);
    EXPECT_EQ(computed_keyword("COMPUTE"), K::NoKeyword);
}

TEST_F(LegendTest, ComputedConversions) {
    PIXELFILTER.enhance_min = 1;
    PIXELFILTER.enhance_max = 100;
    struct Row {
        int direction;
        const char *keyword;
        double lo, hi, x, expected;
    };
    const Row rows[] = {
        {0, "COMPUTED", 0, 10, 2.5, 64},
        {1, "COMPUTED", 0, 10, 128, 5},
        {0, "COMPUTED2", 0, 10, 50.5, 128},            // the pixel filter's range
        {1, "computed2", 0, 10, 256, 100},
        {0, "COMPUTEDLOG", 1, std::exp(2.0), std::exp(1.0), 128},
        {1, "COMPUTEDLOG", 1, std::exp(2.0), 128, std::exp(1.0)},
        {0, "COMPUTEDLOG2", 0, 0, 10, 128},            // ln 10 is half of ln 100
        {0, "COMPUTEDLOG", 0, 5, 0, 0},                // L(0) is 0
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.keyword);
        EXPECT_NEAR(COMPUTE_LABEL_VALUE(r.direction, r.keyword, r.lo, r.hi, r.x), r.expected,
                    1e-9);
    }
    // Empty ranges give no level; LOG values need positive ends.
    EXPECT_TRUE(std::isnan(COMPUTE_LABEL_VALUE(0, "COMPUTED", 3, 3, 3)));
    EXPECT_TRUE(std::isnan(COMPUTE_LABEL_VALUE(0, "COMPUTEDLOG", 0, 1, 3)));
    EXPECT_TRUE(std::isnan(COMPUTE_LABEL_VALUE(1, "COMPUTEDLOG", 0, 10, 3)));
}

TEST_F(LegendTest, ShortListGivesTheDefaultLabels) {
    for (const char *list : {"", "1 2 3 4"}) {
        SCOPED_TRACE(list);
        init_colorscale_structure();
        view.fields[LegendField::LabelList] = list;
        draw_labels_panel();
        EXPECT_EQ(view.fields[LegendField::LabelList], kDefaultList);
        const ColorScaleLegend &r = COLORSCALE[0];
        EXPECT_EQ(r.label_count, 6);
        EXPECT_FLOAT_EQ(r.label_levels[5], 256.0f);
        EXPECT_EQ(r.level_max, 255.0f);
        EXPECT_EQ(view.fields[LegendField::SizeFactor], "2.000000");
        EXPECT_EQ(view.fields[LegendField::LabelFormat], "%.2f");
    }
}

TEST_F(LegendTest, ListIsWrittenBackInNormalForm) {
    set_range(0, 10);
    view.fields[LegendField::LabelList] = "25 1.00 30 Clouds 130 COMPUTED";
    view.toggles[LegendToggle::NoTicks] = true;  // not read here: set from the record
    draw_labels_panel();
    EXPECT_EQ(view.fields[LegendField::LabelList],
              "25      1.00\n30.000000       \"Clouds\"\n130.000000       \"COMPUTED\"\n");
    EXPECT_FALSE(view.toggles[LegendToggle::NoTicks]);
    fill_scale_labels(0);
    EXPECT_FLOAT_EQ(COLORSCALE[0].label_values[2], float(10.0 * 130 / 256));
    EXPECT_FLOAT_EQ(COLORSCALE[0].label_values[0], 1.0f);

    // A COMPUTED first token is written with its keyword; its level follows the range.
    view.fields[LegendField::LabelList] = "COMPUTED 2.5    ";
    draw_labels_panel();
    EXPECT_EQ(view.fields[LegendField::LabelList], "COMPUTED     2.50\n");
    EXPECT_EQ(COLORSCALE[0].label_levels[0], 8421.0f);
    fill_scale_labels(0);
    EXPECT_FLOAT_EQ(COLORSCALE[0].label_levels[0], 64.0f);
    EXPECT_DOUBLE_EQ(get_value_COLORSCALE(0), 64.0);

    // An empty range stores no level, and the computed default list forgets old keywords.
    PIXELFILTER.enhance_min = PIXELFILTER.enhance_max = 3;
    view.fields[LegendField::LabelList] = "COMPUTED2 2.5   ";
    draw_labels_panel();
    fill_scale_labels(0);
    EXPECT_FALSE(std::isfinite(COLORSCALE[0].label_levels[0]));
    WINDOWKEEPTRACK.display_low = WINDOWKEEPTRACK.display_high = 0;
    Plot_acomputelabellist();
    EXPECT_EQ(view.fields[LegendField::LabelList], kDefaultList);
}

TEST_F(LegendTest, DialogSettingsAreChecked) {
    struct Row {
        const char *size, *format;
        float expectedSize;
        const char *sizeText, *expectedFormat;
    };
    const Row rows[] = {
        {"abc", "hello", 1.0f, "1.000000", "%.2f"},
        {"-2", "%s", 1.0f, "1.000000", "%.2f"},
        {"nan", "%n", 1.0f, "1.000000", "%.2f"},
        {"1.5", "%.1f rest", 1.5f, "1.500000", "%.1f"},
        {"0", "%d%%", 0.0f, "0.000000", "%d%%"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.size);
        view.fields[LegendField::SizeFactor] = row.size;
        view.fields[LegendField::LabelFormat] = row.format;
        view.toggles[LegendToggle::UpLeft] = true;
        COLORSCALE[4].text_color = 6;
        get_color_scale_options(4);
        EXPECT_EQ(COLORSCALE[4].size_factor, row.expectedSize);
        EXPECT_EQ(view.fields[LegendField::SizeFactor], row.sizeText);
        EXPECT_EQ(COLORSCALE[4].label_format, row.expectedFormat);
        EXPECT_EQ(view.fields[LegendField::LabelFormat], row.expectedFormat);
        EXPECT_EQ(COLORSCALE[4].labels_up_left, 1);
        EXPECT_EQ(COLORSCALE[4].text_color, 0);
    }
    // Not shown: the record keeps its settings.
    Drawing_window[SLOT_COLORSCALE].shown = 0;
    view.fields[LegendField::SizeFactor] = "7";
    get_color_scale_options(4);
    EXPECT_EQ(COLORSCALE[4].size_factor, 0.0f);
}

TEST_F(LegendTest, IntegerFormatsGetTheSaturatedValue) {
    using gryvane::legend::format_value;
    EXPECT_EQ(format_value("%d", 12.9), "12");
    EXPECT_EQ(format_value("%d", 1e30), "2147483647");
    EXPECT_EQ(format_value("%x", 255.0), "ff");
    EXPECT_EQ(format_value("%s", 1.0), "1.00");
    EXPECT_EQ(format_value("%*d", 1.0), "1.00");
}

TEST_F(LegendTest, CreateScaleNeedsADataSet) {
    testing::internal::CaptureStdout();
    Plot_applycollab();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Select a SDS  first!!\n");
    EXPECT_EQ(COLORSCALE[0].on, 0);
    EXPECT_EQ(view.boxRequests, 0);
}

TEST_F(LegendTest, CreateScalePlacesRecordZeroInFractions) {
    HDFFILE.current = 0;
    BIGPREV.width = 400;
    BIGPREV.height = 300;
    view.fields[LegendField::SizeFactor] = "1";
    view.fields[LegendField::LabelFormat] = "%.1f";
    view.boxes.push_back({true, 40, 30, 80, 150});
    gryvane::clear_noted_calls();
    gryvane::record_calls(true);
    Plot_applycollab();
    gryvane::record_calls(false);
    const ColorScaleLegend &r = COLORSCALE[0];
    // The one-plane window was asked for.
    EXPECT_EQ(gryvane::noted_calls(),
              std::vector<std::string>{"HDF_MODIS_oneplane_createCom"});
    gryvane::clear_noted_calls();
    EXPECT_EQ(r.on, 1);
    EXPECT_FLOAT_EQ(r.x, 0.1f);
    EXPECT_FLOAT_EQ(r.y, 0.1f);
    EXPECT_FLOAT_EQ(r.width, 0.1f);
    EXPECT_FLOAT_EQ(r.height, 0.4f);
    EXPECT_EQ(r.label_format, "%.1f");
    EXPECT_EQ(r.label_count, 6);
    EXPECT_EQ(view.fields[LegendField::LabelList].substr(0, 12), "0      0.0\n5");

    // As the Part states it: a box over the whole window width gives width 1.0, which
    // later counts as one pixel.
    view.boxes.push_back({true, 0, 0, 400, 30});
    Plot_applycollab();
    EXPECT_EQ(r.width, 1.0f);
}

TEST_F(LegendTest, CreateScaleRefusals) {
    HDFFILE.current = 0;
    BIGPREV.width = 400;
    BIGPREV.height = 300;
    COLORSCALE[0].x = 0.5f;
    // Two failed box requests leave the record as it was.
    view.boxes = {{false, 0, 0, 0, 0}, {false, 0, 0, 0, 0}};
    Plot_applycollab();
    EXPECT_EQ(view.boxRequests, 2);
    EXPECT_EQ(COLORSCALE[0].on, 0);
    EXPECT_EQ(COLORSCALE[0].x, 0.5f);
    // A window of no size cannot place the legend.
    BIGPREV.width = 0;
    view.boxes = {{true, 1, 2, 3, 4}};
    Plot_applycollab();
    EXPECT_EQ(COLORSCALE[0].on, 0);
    EXPECT_EQ(COLORSCALE[0].x, 0.5f);
}

TEST_F(LegendTest, ApplyChangePlacesAnUnplacedLegendAgain) {
    HDFFILE.current = 0;
    BIGPREV.width = 100;
    BIGPREV.height = 100;
    COLORSCALE[0].on = 1;
    COLORSCALE[0].width = COLORSCALE[0].height = 0.2f;  // equal sides: not placed
    view.boxes.push_back({true, 10, 10, 20, 60});
    Plot_applycollabrep();
    EXPECT_EQ(view.boxRequests, 1);
    EXPECT_FLOAT_EQ(COLORSCALE[0].height, 0.5f);
    // Placed now: no new box.
    Plot_applycollabrep();
    EXPECT_EQ(view.boxRequests, 1);
}

TEST_F(LegendTest, ExportToggleAndColourMenu) {
    Set_colorflagmenu48(6);
    EXPECT_EQ(view.colorEntry, 1);
    Set_colorflagmenu48(5);  // no entry: unchanged
    Set_colorflagmenu48(16);
    EXPECT_EQ(view.colorEntry, 1);
    Set_colorflagmenu48(15);
    EXPECT_EQ(view.colorEntry, 13);

    // Placed with labels: the toggle switches it on; unset switches it off.
    ColorScaleLegend &r = COLORSCALE[0];
    gryvane::legend::create_label_arrays(r);
    r.width = 0.1f, r.height = 0.4f;
    r.tick_color = 4;
    HDF_addcolorscale(1);
    EXPECT_EQ(r.on, 1);
    EXPECT_EQ(view.colorEntry, 2);
    EXPECT_EQ(view.fields[LegendField::LabelList], kDefaultList);
    HDF_addcolorscale(0);
    EXPECT_EQ(r.on, 0);
    EXPECT_EQ(Drawing_window[SLOT_COLORSCALE].shown, 0);
    // Not placed: stays off.
    r.height = r.width;
    HDF_addcolorscale(1);
    EXPECT_EQ(r.on, 0);
}

TEST_F(LegendTest, WindowPreviewFrameAndTicks) {
    ColorScaleLegend &r = COLORSCALE[0];
    EXPECT_FALSE(gryvane::legend::color_box_preview(400, 300).drawn);
    r.on = 1;
    r.x = 0.1f, r.y = 0.1f, r.width = 0.1f, r.height = 0.5f;
    gryvane::legend::create_label_arrays(r);
    r.label_count = 2;
    r.label_levels[0] = 0, r.label_levels[1] = 255;
    r.level_min = 0, r.level_max = 255;
    auto p = gryvane::legend::color_box_preview(400, 300);
    ASSERT_TRUE(p.drawn);
    EXPECT_EQ(p.frame.x1, 40);
    EXPECT_EQ(p.frame.y1, 30);
    EXPECT_EQ(p.frame.x2, 80);
    EXPECT_EQ(p.frame.y2, 180);
    ASSERT_EQ(p.ticks.size(), 2u);
    // Vertical: rows y + (255 - level) / (255 / 150) + 1; ticks of 40 / 4 from the right.
    EXPECT_EQ(p.ticks[0].y1, 181);
    EXPECT_EQ(p.ticks[1].y1, 31);
    EXPECT_EQ(p.ticks[0].x1, 80);
    EXPECT_EQ(p.ticks[0].x2, 70);
    r.labels_up_left = 1;
    p = gryvane::legend::color_box_preview(400, 300);
    EXPECT_EQ(p.ticks[0].x1, 40);
    EXPECT_EQ(p.ticks[0].x2, 50);
    // Horizontal in pixels, short sides give ticks of at least 4.
    r.x = 10, r.y = 20, r.width = 200, r.height = 8;
    r.labels_up_left = 0;
    p = gryvane::legend::color_box_preview(400, 300);
    EXPECT_EQ(p.ticks[1].x1, 211);
    EXPECT_EQ(p.ticks[1].y1, 28);
    EXPECT_EQ(p.ticks[1].y2, 24);
    r.no_ticks = 1;
    EXPECT_TRUE(gryvane::legend::color_box_preview(400, 300).ticks.empty());
}
