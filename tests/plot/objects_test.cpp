// Graphic objects, page annotations, curve attributes and the contour-label list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plot_fixture.h"

namespace {

using GraphicObjects = PlotRecords;

TEST_F(GraphicObjects, AddersFillSlotsUntilTheListIsFull) {
    gra_draw_symb(1, 0.5f, 0.5f, 3, 7, 4, 1);
    gra_draw_line(1, -4, 2, 3, 9, 1, 0, 0, 1, 1, 2);
    gra_draw_text(1, 0.2f, 0.3f, 45, -2, 5, 1, nullptr, 0);
    // The record is held by reference, so objects added further down show up in it without
    // fetching it again.
    const PlotWindowRecord &r = GRAPH[1];
    EXPECT_EQ(r.objects[0].type, 23);  // symbol in data coordinates that follow the data
    EXPECT_EQ(r.objects[0].lineStyle, 0);
    EXPECT_EQ(r.objects[1].type, 12);
    EXPECT_EQ(r.objects[1].color, 4);  // absolute value
    EXPECT_EQ(r.objects[2].type, 0);
    ASSERT_NE(r.objects[2].text, nullptr);
    EXPECT_STREQ(r.objects[2].text, "");
    // A text has a single position, so the second x field is free to carry the value 45 given
    // after the coordinates.
    EXPECT_EQ(r.objects[2].x2, 45);
    for (int k = 3; k < PLOT_OBJECTS; ++k) gra_draw_box(1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0);
    EXPECT_EQ(r.objects[99].type, 1);
    gra_draw_text(1, 0, 0, 0, 1, 1, 0, "dropped", 0);  // the 101st object
    // The whole table is searched because a refused object must not overwrite some other slot
    // either.
    for (const GraphicObject &o : r.objects) {
        if (o.text) {
            EXPECT_STRNE(o.text, "dropped");
        }
    }
    // With the table full, freeing one slot leaves a single place for the next object, so the
    // arrow has to land in slot 40.
    GRAPH[1].objects[40].type = PLOT_FREE;
    gra_draw_arr(1, 2, 1, 0, 0, 0, 0, 0, 1, 1, 0);
    EXPECT_EQ(r.objects[40].type, 4);
}

TEST_F(GraphicObjects, RedrawChecksTheKind) {
    gra_draw_symb(1, 0.5f, 0.5f, 3, 7, 4, 0);
    gra_draw_text(1, 0.1f, 0.1f, 0, 1, 2, 0, "old", 0);
    testing::internal::CaptureStdout();
    // Each call names a slot of the wrong kind: slot 0 holds a symbol, slot 1 a text and slot 50
    // nothing. Comparing the complete output also proves that each refusal prints exactly one
    // message.
    gra_text_redraw(1, 0, 10, 2, 3, 1, "new");
    gra_line_redraw(1, 1, 1, 1, 1, 1, 1);
    gra_symb_redraw(1, 50, 1, 1, 1);  // a free slot
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Not a text to redraw!\nNot a line to redraw!\nNot a symbol to redraw!\n");
    EXPECT_EQ(GRAPH[1].objects[0].symbol, 7);
    // A redraw on the right kind replaces the text and the x2 value but keeps the position, so x1
    // is still the 0.1 given when the text was added.
    gra_text_redraw(1, 1, 10, 2, 3, 1, "new");
    EXPECT_STREQ(GRAPH[1].objects[1].text, "new");
    EXPECT_EQ(GRAPH[1].objects[1].x1, 0.1f);
    EXPECT_EQ(GRAPH[1].objects[1].x2, 10);
}

TEST_F(GraphicObjects, AxisObjectsUsePatches) {
    AxisPatchSettings s{4, 0, 0, 10, -1, -1, -1, 0, "%s", "", 0, 1, 1};
    char list[] = "1 \"one\" 2 2";
    gra_draw_axis(1, 3, 2, 0, 0, 0, 0.9f, 1, 0.9f, "  ", s, 1, list);
    // An axis object keeps its settings in a separate patch table, and its size field holds the
    // index of its patch. Code that copies or frees such an object has to follow that index.
    const GraphicObject &o = GRAPH[1].objects[0];
    EXPECT_EQ(o.type, 5);
    EXPECT_EQ(o.text, nullptr);  // a blank title is not kept
    const AxisPatch &p = GRAPH[1].patches[o.size];
    EXPECT_EQ(p.kind, 4);
    EXPECT_STREQ(p.labelFormat, "%.1f");  // unusable format replaced
    EXPECT_EQ(p.annotCount, 2);
    EXPECT_STREQ(p.annotTexts[0], "one");
    s.labelFormat = "%.2f";
    // The redraw writes into the same patch. A null list empties the annotations instead of
    // keeping the two old ones, and a usable format is stored as given.
    gra_axis_redraw(1, 5, 1, 0, 0, "Depth", s, 1, nullptr);
    EXPECT_STREQ(GRAPH[1].patches[o.size].labelFormat, "%.2f");
    EXPECT_EQ(GRAPH[1].patches[o.size].annotCount, 0);
    EXPECT_STREQ(o.text, "Depth");
    clear_append(1);
    EXPECT_EQ(GRAPH[1].patches[0].kind, PLOT_FREE);
}

TEST_F(GraphicObjects, PageAnnotations) {
    // The slot argument works both ways: -1 asks for a free slot and receives its number, while a
    // valid number overwrites that slot.
    int slot = -1;
    gra_text_page(&slot, 1, 2, 0.5f, 30, 2, 1, "Title");
    EXPECT_EQ(slot, 0);
    EXPECT_STREQ(page_patch[0].text, "Title");
    int reuse = 0;
    // Reusing slot 0 for a line must also drop the title and the angle of 30 left by the text, or
    // the new annotation would carry stale values.
    gra_line_page(&reuse, 3, 2, 0.1f, 0, 0, 5, 5);
    EXPECT_EQ(page_patch[0].kind, 2);
    EXPECT_EQ(page_patch[0].text, nullptr);
    EXPECT_EQ(page_patch[0].angle, 0);
    int empty = -1;
    gra_text_page(&empty, 1, 2, 0.5f, 0, 2, 1, "");
    EXPECT_EQ(empty, -1);
    // The count starts at 1 because slot 0 is still in use. Each box must get the next slot in
    // order, and once the table is full the number stays -1.
    for (int k = 1; k < PAGE_ANNOTATIONS; ++k) {
        int s = -1;
        gra_box_page(&s, 1, 0, 0.1f, 0, 0, 1, 1);
        EXPECT_EQ(s, k);
    }
    int full = -1;
    gra_arr_page(&full, 1, 0, 0.1f, 0, 0, 1, 1);
    EXPECT_EQ(full, -1);
    int outside = 64;
    gra_arr_page(&outside, 1, 0, 0.1f, 0, 0, 1, 1);  // ignored, not written past the table
}

TEST(ArrowHead, Points) {
    int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    // The line runs from (0, 0) to (100, 0), so the head's base lies 10 back from the tip, at x =
    // 90, with 5 to each side. The sides become -4.5 and 5.5 before truncation, hence -4 and 5.
    xplot_draw_arrow(10, 10, 0, 0, 100, 0, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 90);
    EXPECT_EQ(x2, 90);
    EXPECT_EQ(y1, -4);  // rounded by adding 0.5 and truncating
    EXPECT_EQ(y2, 5);
    // A line of zero length has no direction, so the outputs keep the marker value -7 and callers
    // must set them beforehand.
    x1 = y1 = x2 = y2 = -7;
    xplot_draw_arrow(10, 10, 5, 5, 5, 5, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, -7);
    EXPECT_EQ(y2, -7);
}

TEST_F(GraphicObjects, CurveAttributesRoundTrip) {
    // Line style 8 means no line: it sets the lineOff flag and reads back as 8. Style 3 further
    // down is an ordinary line style and makes the same round trip.
    cur_out_att(1, 2, 8, 0, 5, 3, 2);
    int style = 0, marker = 0, color = 0, step = 0, size = 0;
    cur_in_att(1, 2, &style, &marker, &color, &step, &size);
    EXPECT_EQ(style, 8);
    EXPECT_EQ(marker, 0);
    EXPECT_EQ(color, 5);
    EXPECT_EQ(step, 3);
    EXPECT_EQ(GRAPH[1].lineOff[2], 1);
    cur_out_att(1, 2, 3, 15, 1, 1, 4);
    cur_in_att(1, 2, &style, &marker, &color, &step, &size);
    EXPECT_EQ(style, 3);
    EXPECT_EQ(marker, 8);  // marker style 0 is reported as 8
    EXPECT_EQ(size, 4);
}

TEST_F(GraphicObjects, ClearThisCurveAndLegendMasks) {
    add_curve(1, 3);
    // Labels are added for curve 3, which exists, and for curve 6, which does not, so the two
    // clean-ups can be told apart by the label count.
    set_contourlabel(1, 3, 0, 1, "a", 1);
    set_contourlabel(1, 6, 0, 1, "b", 1);
    clear_this_curve(600);
    EXPECT_EQ(get_plotwin_no(1), 1);
    clear_this_curve(3);
    EXPECT_EQ(get_plotwin_no(1), 0);
    EXPECT_EQ(GRAPH[1].labelCount, 1);
    clear_this_curve(6);  // a free slot still loses its labels
    EXPECT_EQ(GRAPH[1].labelCount, 0);

    EXPECT_EQ(NotMaskLegend(2), 1);
    gra_text_legend(1, 2, 0, 1, 1, 0, "");
    EXPECT_EQ(GRAPH[1].objects[0].text, nullptr);
    EXPECT_EQ(NotMaskLegend(2), 1);
    // The legend object alone does not hide the entry of curve 2; its line-style byte has to be 1
    // as well.
    GRAPH[1].objects[0].lineStyle = 1;
    EXPECT_EQ(NotMaskLegend(2), 0);
    EXPECT_EQ(nothing_to_draw(1), 0);  // a legend text alone is something to draw
    EXPECT_EQ(nothing_to_draw(2), 1);
    GRAPH[2].circ.on = 1;
    EXPECT_EQ(nothing_to_draw(2), 0);
}

using ContourLabels = PlotRecords;

TEST_F(ContourLabels, GrowsByStepsOf64) {
    // The 65th label forces the second step, from 64 to 128 entries. Entry 63 must survive the
    // move, and the unused entries up to 127 have to read as empty.
    for (int k = 0; k < 65; ++k) set_contourlabel(2, k % 4, k, k + 1, std::to_string(k).c_str(), 1);
    EXPECT_EQ(GRAPH[2].labelCapacity, 128);
    EXPECT_EQ(GRAPH[2].labelCount, 65);
    EXPECT_STREQ(GRAPH[2].labels[63].text, "63");
    EXPECT_EQ(GRAPH[2].labels[63].firstPoint, 63);
    EXPECT_STREQ(GRAPH[2].labels[100].text, "");
    // A label text keeps its first 11 characters, so the 20 digits are cut after the second 0.
    set_contourlabel(2, 1, 0, 1, "01234567890123456789", 1);
    EXPECT_STREQ(GRAPH[2].labels[65].text, "01234567890");
    clear_contourlabel(2);
    EXPECT_EQ(GRAPH[2].labels, nullptr);
    EXPECT_EQ(GRAPH[2].labelCapacity, 0);
}

TEST_F(ContourLabels, RemovingLabelsOfACurve) {
    // The labels of curve 3 sit in the middle and at the end, so removal has to close a gap while
    // keeping the order of curves 1 and 2. The vacated entries get an empty text.
    for (int curve : {1, 3, 2, 3}) set_contourlabel(2, curve, 0, 1, "t", 1);
    clear_one_contourlabel(2, 3);
    ASSERT_EQ(GRAPH[2].labelCount, 2);
    EXPECT_EQ(GRAPH[2].labels[0].curve, 1);
    EXPECT_EQ(GRAPH[2].labels[1].curve, 2);
    EXPECT_EQ(GRAPH[2].labels[2].text[0], '\0');
    // This marks the label of curve 1 with -1. The next clearing call then sweeps it out, although
    // it names curve 9, which has no labels.
    xplot_dolabelcont(2, 1, -1);
    clear_one_contourlabel(2, 9);  // removes every label marked -1 too
    ASSERT_EQ(GRAPH[2].labelCount, 1);
    EXPECT_EQ(GRAPH[2].labels[0].curve, 2);
    // Without a list nothing happens.
    clear_one_contourlabel(4, 1);
    xplot_dolabelcont(4, 1, 1);
    add_space_contourlabel(4);
    EXPECT_EQ(GRAPH[4].labelCount, 0);
}

}  // namespace
