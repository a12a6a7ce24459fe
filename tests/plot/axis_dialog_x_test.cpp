// The axis-setting dialog on the display: opened only on windows with something to draw,
// the editors' range rules at Apply, the axis chooser storing the axis it leaves, the
// scale and default entries, and the annotation list text.
#include "plot_window_x_fixture.h"
#include "ps_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/form_menus.h"
#include "plot/axis_dialog.h"
#include "plot/plot_dialog_view.h"
#include "support/motif_readback.h"
#include "support/on_screen.h"
#include "support/test_env.h"

namespace {

using plot_x_test::PlotWindowX;

class AxisDialogX : public PlotWindowX {
protected:
    void SetUp() override {
        PlotWindowX::SetUp();
        vexa_init_plot_stack();
        for (PlotDialogState &d : W_vexatateplot) d = PlotDialogState{};
        AXIS_TYPE = 0;
    }
    static void open_from(int n) {
        Plot_axis_settings(mainplotwindow[n].drawing);
        settle();
    }
    static Widget find(const char *name) {
        std::string path = std::string("*") + name;
        return XtNameToWidget(W_vexatateplot[5].top, path.c_str());
    }
    static void type(const char *name, const char *text) { gryvane::set_text_of(find(name), text); }
    static std::string field(const char *name) { return gryvane::text_of(find(name)); }
    static void press(const char *name) {
        Widget w = find(name);
        ASSERT_NE(w, nullptr) << name;
        XtCallCallbacks(w, XmNactivateCallback, nullptr);
        settle();
    }
    static void curve(int n) {
        float x[] = {1, 2, 3}, y[] = {2, 4, 8};
        send_plot2(n, 0, x, y, 3, 0, 1, 0, 1);
        send_draw(n);
        settle();
    }
};

// On a display of its own, so that the real pointer can click and no other test's window
// lies over the dialog.
class AxisDialogSeenX : public AxisDialogX {
protected:
    void SetUp() override {
        server_ = std::make_unique<gryvane_test::XvfbServer>(24);
        ASSERT_TRUE(server_->ok());
        // Contexts and pictures an earlier test made on its own display mean nothing here.
        imageGc = graphGC = nullptr;
        for (PlotWindowSlot &s : mainplotwindow) s.pixmap = 0;
        for (XImage *&i : localimage) i = nullptr;
        start(server_->name());
        vexa_init_plot_stack();
        for (PlotDialogState &d : W_vexatateplot) d = PlotDialogState{};
        AXIS_TYPE = 0;
    }
    std::unique_ptr<gryvane_test::XvfbServer> server_;
};

// Every editor with its label lies on the screen uncovered by the annotation panel, and
// "Default" takes a click of the pointer.
TEST_F(AxisDialogSeenX, EditorsLieAboveTheAnnotationPanelAndTakeClicks) {
    show(1, 400, 300);
    curve(1);
    open_from(1);
    ASSERT_EQ(W_vexatateplot[5].shown, 1);
    const char *fields[] = {"text66", "text78", "text59", "text60", "text22",
                            "text65", "text83", "text63", "text64", "text67"};
    for (const char *f : fields) EXPECT_EQ(gryvane_test::hidden_reason(find(f)), "") << f;
    for (int k = 90; k <= 100; ++k) {
        if (k == 97) continue;
        const std::string label = "label" + std::to_string(k);
        EXPECT_EQ(gryvane_test::hidden_reason(find(label.c_str())), "") << label;
        EXPECT_GT(gryvane_test::ink_pixels(find(label.c_str())), 20) << label;
    }
    EXPECT_EQ(gryvane_test::hidden_reason(find("pushButton70")), "");
    type("text63", "5");
    gryvane_test::click_widget(find("pushButton70"));  // "Default"
    EXPECT_EQ(field("text63"), "-1");
}

TEST_F(AxisDialogX, EditorsKeepTheirRangesAndTheChooserStoresTheAxisLeft) {
    show(1, 400, 300);
    open_from(1);  // nothing to draw yet
    EXPECT_EQ(W_vexatateplot[5].created, 0);
    curve(1);
    open_from(1);
    ASSERT_EQ(W_vexatateplot[5].shown, 1);
    EXPECT_EQ(gryvane_test::title_of(XtParent(W_vexatateplot[5].top)), "drawing_X_axis");
    EXPECT_EQ(field("text17"), "1");
    EXPECT_EQ(field("text66"), "X");

    const std::string longFormat = "%" + std::string(55, 'f');
    const struct {
        const char *thickness, *rotation, *format;
        int storedThickness;
        float storedRotation;
        const char *storedFormat;
    } rows[] = {{"0", "400", "%5.2f", 1, 0.0f, "%5.2f"},
                {"31", "-360", "plain", 1, -360.0f, ""},
                {"x", "word", longFormat.c_str(), 1, 0.0f, ""},
                {"30", "12.5", "%d", 30, 12.5f, "%d"}};
    for (const auto &r : rows) {
        type("text17", r.thickness);
        type("text22", r.rotation);
        type("text65", r.format);
        press("pushButton71");
        const AxisRecord &x = GRAPH[1].axis[0];
        EXPECT_EQ(x.thickness, r.storedThickness) << r.thickness;
        EXPECT_EQ(x.labelAngle, r.storedRotation) << r.rotation;
        EXPECT_STREQ(x.labelFormat, r.storedFormat);
        EXPECT_EQ(field("text65"), r.storedFormat);
    }

    // The chooser stores the X editors without Apply, then shows Y.
    type("text66", "line one\nline two");
    type("text59", "0.5");
    type("text60", "2.5");
    press("menu10_p18_b4");
    EXPECT_EQ(AXIS_TYPE, 1);
    EXPECT_STREQ(GRAPH[1].xUnits, "line one\\nline two");
    EXPECT_EQ(GRAPH[1].limits[0], 0.5f);
    EXPECT_EQ(GRAPH[1].limits[3], 2.5f);
    EXPECT_EQ(gryvane_test::title_of(XtParent(W_vexatateplot[5].top)), "drawing_Y_axis");
    EXPECT_EQ(field("text66"), "Y");

    // An empty title is stored as one blank; the dialog reopens on Y.
    type("text66", "");
    press("pushButton71");
    EXPECT_STREQ(GRAPH[1].yUnits, " ");
    press("pushButton72");
    EXPECT_EQ(W_vexatateplot[5].shown, 0);
    open_from(1);
    EXPECT_EQ(gryvane_test::title_of(XtParent(W_vexatateplot[5].top)), "drawing_Y_axis");
}

// Reopened on limits that need more than four digits, the editors show them so that the
// next Apply (made for any other setting) keeps them: 901900000 .. 901905000 once came
// back as 9.019e+08 twice and the axis fell back to the data box.
TEST_F(AxisDialogX, ReopenedEditorsKeepTheLimitsAndReferenceAtApply) {
    show(1, 400, 300);
    curve(1);
    open_from(1);
    press("menu10_p18_b4");  // ".... Y axis ...."
    const struct {
        const char *lo, *hi, *reference;
    } rows[] = {{"901900000", "901905000", "901900500"},
                {"0.1", "202", "-1"},
                {"-0.000123457", "1.00001", "0.5"},
                {"-3.5e-07", "4.25e+12", "12345.7"}};
    for (const auto &r : rows) {
        type("text59", r.lo);
        type("text60", r.hi);
        type("text67", r.reference);
        press("pushButton71");
        const float lo = GRAPH[1].limits[1], hi = GRAPH[1].limits[4], ref = GRAPH[1].axis[1].reference;
        open_from(1);  // the editors filled again from the record
        const std::string shownLo = field("text59");
        EXPECT_EQ(std::strtof(shownLo.c_str(), nullptr), lo) << shownLo;
        EXPECT_EQ(std::strtof(field("text67").c_str(), nullptr), ref) << field("text67");
        EXPECT_LE(shownLo.size(), std::strlen(r.lo) + 4) << "no needless digits";
        type("text66", "Seconds");  // another setting changed, then Apply
        press("pushButton71");
        EXPECT_EQ(GRAPH[1].limits[1], lo) << r.lo;
        EXPECT_EQ(GRAPH[1].limits[4], hi) << r.hi;
        EXPECT_EQ(GRAPH[1].axis[1].reference, ref) << r.reference;
    }
    // Short values keep their short text; the unset limits their usual one.
    type("text59", "0.5");
    type("text60", "202");
    press("pushButton71");
    open_from(1);
    EXPECT_EQ(field("text59"), "0.5");
    EXPECT_EQ(field("text60"), "202");
    GRAPH[1].limits[1] = 3.402823466e+38f;
    GRAPH[1].limits[4] = -3.402823466e+38f;
    open_from(1);
    EXPECT_EQ(field("text59"), "3.403e+38");
    EXPECT_EQ(field("text60"), "-3.403e+38");
}

TEST_F(AxisDialogX, LogarithmicScaleDefaultsAndGrid) {
    show(1, 400, 300);
    curve(1);
    AXIS_TYPE = 1;
    open_from(1);
    GRAPH[1].limits[1] = -5.0f;
    GRAPH[1].limits[4] = -1.0f;
    press("menu10_p1_b19");  // Apply logarithmics
    EXPECT_EQ(GRAPH[1].axis[1].type, 1);
    EXPECT_FLOAT_EQ(GRAPH[1].limits[1], 0.1f);
    EXPECT_FLOAT_EQ(GRAPH[1].limits[4], 0.2f);
    EXPECT_EQ(gryvane_test::label_of(find("label98")), "Minor tick number");
    press("menu10_p1_b18");
    EXPECT_EQ(GRAPH[1].axis[1].type, 0);
    EXPECT_EQ(gryvane_test::label_of(find("label98")), "Label step (ticks)");

    // Default with equal default limits takes the data box; Apply stores the defaults.
    xmiDef[1] = ymiDef[1] = xmaDef[1] = ymaDef[1] = 0.0f;
    press("pushButton70");
    EXPECT_EQ(GRAPH[1].limits[1], Bound_box[1]);
    EXPECT_EQ(GRAPH[1].limits[4], Bound_box[3]);
    EXPECT_EQ(field("text63"), "-1");
    EXPECT_EQ(field("text83"), "0.00");
    press("pushButton71");
    EXPECT_EQ(GRAPH[1].axis[1].labelStep, -1);
    EXPECT_EQ(GRAPH[1].axis[1].tickStep, -1.0f);
    EXPECT_EQ(GRAPH[1].textSize[5], 0.0f);
    open_from(1);
    EXPECT_EQ(field("text83"), "1.00");

    press("menu10_p7_b1");  // No grid
    EXPECT_EQ(GRAPH[1].axis[1].gridStyle, 12);
    press("menu6_p1_b112");  // Black
    EXPECT_EQ(GRAPH[1].axis[1].color, 3);
}

TEST_F(AxisDialogX, AnnotationListTextAndTitleExpansion) {
    AxisRecord axis{};
    float positions[] = {2.5f, 3.0f};
    float values[] = {0.0f, 3.0f};
    char dry[] = "dry", none[] = "";
    char *texts[] = {dry, none};
    axis.annotCount = 2;
    axis.annotAxis = positions;
    axis.annotValues = values;
    axis.annotTexts = texts;
    std::strcpy(axis.labelFormat, "%.2f");
    EXPECT_EQ(gryvane::axis_annotation_text(axis), "2.5 \t \"dry\"\n3 \t 3.00\n");
    std::strcpy(axis.labelFormat, "none");
    EXPECT_EQ(gryvane::axis_annotation_text(axis), "2.5 \t \"dry\"\n3 3.0\n");
    axis.annotCount = 0;
    EXPECT_EQ(gryvane::axis_annotation_text(axis), "");

    char title[512] = "a\nb";
    Plot_flitLF(title);
    EXPECT_STREQ(title, "a\\nb");
    std::string many(400, '\n');
    std::snprintf(title, sizeof title, "%s", many.c_str());
    Plot_flitLF(title);
    EXPECT_EQ(std::strlen(title), 510u);  // whole pairs only, within the field
}

}  // namespace

namespace {

// The rows of the label column left of the frame that carry ink, as runs [first, last] with
// the ink of each run: one run per label drawn.
struct LabelRun {
    int first, last, ink;
};
std::vector<LabelRun> label_runs(Widget area, const PlotLayout &L) {
    std::vector<LabelRun> runs;
    Dimension height = 0;
    XtVaGetValues(area, XmNheight, &height, nullptr);
    // The labels end a few pixels left of the frame; the upright title lies further left,
    // past a blank gap.
    std::string columns;
    for (int x = 0; x < L.left - 1; ++x)
        columns += gryvane_test::ink_pixels(area, x, 0, 1, height) > 0 ? '#' : '.';
    const size_t last = columns.rfind('#');
    if (last == std::string::npos) return runs;
    const size_t gap = columns.rfind("....", last);
    const int x0 = gap == std::string::npos ? 0 : int(gap) + 4;
    const int width = int(last) + 1 - x0;
    for (int y = 0; y < int(height); ++y) {
        const int ink = gryvane_test::ink_pixels(area, x0, y, width, 1);
        if (ink == 0) continue;
        if (!runs.empty() && runs.back().last == y - 1) {
            runs.back().last = y;
            runs.back().ink += ink;
        } else {
            runs.push_back({y, y, ink});
        }
    }
    return runs;
}

}  // namespace

// Times in seconds (about 9 x 10^8) shown over a few thousand seconds through the axis
// dialog: the labels stop at the axis end, on the screen and on the page. A tolerance taken
// from the magnitude of the end (9000 seconds here) once ran them past it, every one of
// those pinned to the frame's top edge and printed over the others there.
TEST_F(AxisDialogSeenX, LabelsOfAnAxisFarFromZeroStopAtItsEnd) {
    show(1, 500, 400);
    std::vector<float> x, y;
    for (int k = 0; k < 40; ++k) {
        x.push_back(float(k));
        y.push_back(k < 8 ? 0.0f : 901900000.0f + 125.0f * float(k));
    }
    send_plot2(1, 0, x.data(), y.data(), int(x.size()), 0, 1, 0, 1);
    send_draw(1);
    settle();
    open_from(1);
    ASSERT_EQ(W_vexatateplot[5].shown, 1);
    press("menu10_p18_b4");  // ".... Y axis ...."
    ASSERT_EQ(AXIS_TYPE, 1);
    type("text59", "901900000");
    type("text60", "901905000");
    press("pushButton71");  // "Apply"
    Widget area = mainplotwindow[1].drawing;
    XRaiseWindow(display, XtWindow(XtParent(mainplotwindow[1].form)));
    settle();
    ASSERT_EQ(gryvane_test::hidden_reason(area), "");
    const PlotLayout *L = xplot_layout_of(XtWindow(area));
    ASSERT_NE(L, nullptr);
    const float hi = L->yHigh;
    ASSERT_GT(hi, 901905000.0f);
    ASSERT_LT(hi, 901906000.0f);

    // The page: every Y label (right-aligned, anchor 5) at or below the axis end, each at
    // a height of its own.
    const std::string page = gryvane_test::work_dir() + "/far.ps";
    gra_postcript(1, 0, 19.0, page.c_str(), 1, 0);
    std::ifstream in(page);
    std::string line;
    std::vector<int> heights;
    while (std::getline(in, line)) {
        double value = 0;
        int px = 0, py = 0, anchor = 0;
        if (std::sscanf(line.c_str(), "(%lf) %d %d %d just-string", &value, &px, &py, &anchor) != 4 ||
            anchor != 5)
            continue;
        EXPECT_LE(value * 1000.0, double(hi) + 64.0) << line;  // labels in thousands
        heights.push_back(py);
    }
    ASSERT_GE(heights.size(), 4u);
    std::vector<int> sorted = heights;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end())
        << "two labels at one height";

    // The screen: as many labels as on the page, none of them printed over another (the
    // ink of each is that of one nine-character label).
    const std::vector<LabelRun> runs = label_runs(area, *L);
    ASSERT_EQ(runs.size(), heights.size());
    std::vector<int> inks;
    for (const LabelRun &r : runs) inks.push_back(r.ink);
    std::sort(inks.begin(), inks.end());
    const int median = inks[inks.size() / 2];
    for (const LabelRun &r : runs)
        EXPECT_LE(r.ink, median * 3 / 2) << "label rows " << r.first << ".." << r.last;
}

// Y axes far from zero whose ticks lie a few float steps apart (times in seconds near
// 5 x 10^8 shown over a few hundred seconds): on the screen and on the page every label
// stands where its value lies, none beyond the axis end, none over another, and the
// upright title prints clear of the labels. Random axes are drawn from seeds; set
// GRYVANE_AXIS_SEEDS=first:count (and GRYVANE_AXIS_CASES) for a longer run.
namespace {

const char kTitle[] = "Footprint time (s since 1993-01-01, TAI)";

struct PageLabel {
    double value;
    int y;
};

// The Y labels of a page: right-aligned texts (anchor 5) of plain numbers.
std::vector<PageLabel> page_labels(const std::string &ps) {
    std::vector<PageLabel> out;
    std::istringstream in(ps);
    std::string line;
    while (std::getline(in, line)) {
        double value = 0;
        int px = 0, py = 0, anchor = 0;
        if (std::sscanf(line.c_str(), "(%lf) %d %d %d just-string", &value, &px, &py, &anchor) == 4 &&
            anchor == 5)
            out.push_back({value, py});
    }
    return out;
}

// The page without the lines that draw the given texts (their strings emptied).
std::string without(const std::string &ps, bool title, bool labels) {
    std::istringstream in(ps);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        double value;
        int a, b, anchor;
        const bool isLabel =
            std::sscanf(line.c_str(), "(%lf) %d %d %d just-string", &value, &a, &b, &anchor) == 4 &&
            anchor == 5;
        const bool isTitle = line.compare(0, 15, "(Footprint time") == 0 &&
                             line.find("just-string") != std::string::npos;
        if ((title && isTitle) || (labels && isLabel)) line = "()" + line.substr(line.rfind(')') + 1);
        out << line << '\n';
    }
    return out.str();
}

bool ink(const plot_test::Raster &r, int x, int y) {
    const unsigned char *p = r.at(x, y);
    return p[0] < 160 || p[1] < 160 || p[2] < 160;
}

class FarAxisX : public AxisDialogSeenX {
protected:
    // A curve over lo..hi, nine-digit labels and the long title; the Y limits typed in the
    // axis dialog as a user does.
    void plot(double lo, double hi) {
        std::vector<float> x, y;
        for (int k = 0; k < 40; ++k) {
            x.push_back(float(k));
            y.push_back(float(lo + (hi - lo) * k / 39.0));
        }
        send_plot2(1, 0, x.data(), y.data(), int(x.size()), 0, 1, 0, 1);
        send_format_titles(1, "", "Footprint", kTitle, "%g", "%.0f", 0, 0, 0);
        send_draw(1);
        settle();
        open_from(1);
        ASSERT_EQ(W_vexatateplot[5].shown, 1);
        press("menu10_p18_b4");  // ".... Y axis ...."
        char text[64];
        std::snprintf(text, sizeof text, "%.0f", lo);
        type("text59", text);
        std::snprintf(text, sizeof text, "%.0f", hi);
        type("text60", text);
        press("pushButton71");  // "Apply"
        XRaiseWindow(display, XtWindow(XtParent(mainplotwindow[1].form)));
        settle();
    }
    // The page's axis font and the window's Y label and title factors.
    static void print_fonts(const char *font, float size, float labelFactor, float titleFactor) {
        std::snprintf(hard_devices[1].axisFont, sizeof hard_devices[1].axisFont, "%s", font);
        hard_devices[1].axisSize = size;
        GRAPH[1].textSize[5] = labelFactor;
        GRAPH[1].textSize[2] = titleFactor;
    }
    // Every check of one axis; `what` names the case in each message.
    void check(const std::string &what, double size, bool pageInk) {
        Widget area = mainplotwindow[1].drawing;
        ASSERT_EQ(gryvane_test::hidden_reason(area), "") << what;
        const PlotLayout *L = xplot_layout_of(XtWindow(area));
        ASSERT_NE(L, nullptr) << what;
        const double lo = L->yLow, hi = L->yHigh;

        // The page: each label at or below the end, at the height of its value.
        const std::string path = gryvane_test::work_dir() + "/far.ps";
        gra_postcript(1, 0, size, path.c_str(), 1, 0);
        const std::string ps = gryvane_test::read_file(path);
        std::vector<PageLabel> labels = page_labels(ps);
        ASSERT_GE(labels.size(), 2u) << what;
        std::sort(labels.begin(), labels.end(),
                  [](const PageLabel &a, const PageLabel &b) { return a.value < b.value; });
        for (const PageLabel &p : labels) {
            EXPECT_GE(p.value, lo) << what << ": label " << std::fixed << p.value;
            EXPECT_LE(p.value, hi) << what << ": label " << std::fixed << p.value << " past the end";
        }
        const double perUnit =
            double(labels.back().y - labels.front().y) / (labels.back().value - labels.front().value);
        for (size_t k = 1; k < labels.size(); ++k) {
            EXPECT_GT(labels[k].y, labels[k - 1].y) << what << ": two labels at one height";
            const double expected = labels.front().y + (labels[k].value - labels.front().value) * perUnit;
            EXPECT_NEAR(labels[k].y, expected, 2.0) << what << ": label " << std::fixed << labels[k].value;
        }

        // The screen: as many labels, each at its value's row, none printed over another.
        const std::vector<LabelRun> runs = label_runs(area, *L);
        ASSERT_EQ(runs.size(), labels.size()) << what;
        std::vector<int> inks;
        for (const LabelRun &r : runs) inks.push_back(r.ink);
        std::sort(inks.begin(), inks.end());
        const int median = inks[inks.size() / 2];
        for (size_t k = 0; k < runs.size(); ++k) {
            const LabelRun &r = runs[k];
            EXPECT_LE(r.ink, median * 3 / 2) << what << ": label rows " << r.first << ".." << r.last;
            const double v = labels[labels.size() - 1 - k].value;  // runs run downwards
            const double row = L->bottom - (v - lo) / (hi - lo) * (L->bottom - L->top);
            // The ink of digits centres a little above the anchor of larger fonts.
            const double slack = std::max(3.0, (r.last - r.first + 1) / 3.0);
            EXPECT_NEAR((r.first + r.last) / 2.0, row, slack) << what << ": label " << std::fixed << v;
        }

        // The rendered page: no pixel of the title's ink over a label's.
        if (!pageInk) return;
        // Rendered three times: without the labels, without the title, without either.
        const std::string noLabels = path + ".1.ps", noTitle = path + ".2.ps", neither = path + ".3.ps";
        ASSERT_NE(without(ps, true, false), ps) << what << ": no title line found";
        gryvane_test::write_file(noLabels, without(ps, false, true));
        gryvane_test::write_file(noTitle, without(ps, true, false));
        gryvane_test::write_file(neither, without(ps, true, true));
        const plot_test::Raster a = plot_test::raster(noLabels, "far_axis_title.png");
        const plot_test::Raster b = plot_test::raster(noTitle, "far_axis_labels.png");
        const plot_test::Raster c = plot_test::raster(neither, "far_axis_rest.png");
        ASSERT_EQ(a.width, c.width);
        ASSERT_EQ(b.width, c.width);
        int both = 0, titleInk = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                if (ink(c, x, y)) continue;
                const bool t = ink(a, x, y), l = ink(b, x, y);
                titleInk += t;
                both += t && l;
            }
        EXPECT_GT(titleInk, 0) << what;
        EXPECT_EQ(both, 0) << what << ": title ink over the labels";
    }
};

// The end tolerance was once four float steps (128 units at 4.68 x 10^8) while the ticks
// stood 32 to 64 apart: the ticks past the end were drawn pinned to the frame's top edge,
// their labels over each other there.
TEST_F(FarAxisX, TimesNearFiveHundredMillionSeconds) {
    show(1, 500, 400);
    plot(468029200.0, 468029400.0);
    check("468029200..468029400", 19.0, false);
}

// Printed in fonts whose digits are wider than the character estimate (larger label
// factors, Helvetica, Courier), the nine-digit labels once ran under the upright title.
TEST_F(FarAxisX, PrintedTitleClearsLongLabels) {
    show(1, 500, 400);
    plot(468020000.0, 468040000.0);
    const struct {
        const char *font;
        float size, labelFactor, titleFactor;
        double width;
    } prints[] = {
        {"Times-Roman-iso", 10.2f, 1.6f, 1.0f, 19.0}, {"Times-Roman-iso", 14.0f, 1.6f, 2.0f, 19.0},
        {"Helvetica", 14.0f, 1.6f, 1.0f, 19.0},       {"Courier", 14.0f, 1.0f, 1.0f, 19.0},
        {"Courier", 10.2f, 1.6f, 2.0f, 36.0},         {"Times-Roman-iso", 10.2f, 1.0f, 1.0f, 40.0},
    };
    const HardcopyDevice saved = hard_devices[1];
    for (const auto &p : prints) {
        print_fonts(p.font, p.size, p.labelFactor, p.titleFactor);
        char what[160];
        std::snprintf(what, sizeof what, "%s %.1f pt, label factor %.1f, title factor %.1f, %.0f cm",
                      p.font, p.size, p.labelFactor, p.titleFactor, p.width);
        check(what, p.width, true);
    }
    hard_devices[1] = saved;
}

// Random axes far from zero, 2 to 100 float steps per tick.
TEST_F(FarAxisX, RandomAxesFarFromZero) {
    unsigned first = 1, count = 3;
    if (const char *s = std::getenv("GRYVANE_AXIS_SEEDS")) std::sscanf(s, "%u:%u", &first, &count);
    int cases = 4;
    if (const char *c = std::getenv("GRYVANE_AXIS_CASES")) cases = std::max(1, std::atoi(c));
    show(1, 500, 400);
    const HardcopyDevice saved = hard_devices[1];
    for (unsigned seed = first; seed < first + count && !HasFailure(); ++seed) {
        std::mt19937 rng(seed);
        for (int k = 0; k < cases; ++k) {
            // Whole-number floats: magnitudes 2^24 to 2^31.
            const double magnitude = std::pow(2.0, std::uniform_real_distribution<double>(24.5, 31.0)(rng));
            const float lo = float(magnitude);
            const double ulp = double(std::nextafter(lo, HUGE_VALF) - lo);
            // Log-uniform: as many axes with 2 to 10 float steps per tick as with 10 to 100.
            const double stepsPerTick =
                std::pow(10.0, std::uniform_real_distribution<double>(std::log10(2.0), 2.0)(rng));
            const double ticks = std::uniform_real_distribution<double>(3.0, 12.0)(rng);
            const float hi = float(double(lo) + stepsPerTick * ticks * ulp);
            // Only axes whose tick step, as the axis chooses it, spans 2 to 100 float steps.
            float step = 0;
            int labelStep = -1;
            set_incr(0, lo, hi, -1, &step, &labelStep);
            if (double(step) < 2.0 * ulp || double(step) > 100.0 * ulp) {
                --k;
                continue;
            }
            // Prints that fit an A4 page, the title beside them included.
            const double size = std::uniform_int_distribution<int>(12, 22)(rng);
            const char *fonts[] = {"Times-Roman-iso", "Helvetica", "Courier"};
            const char *font = fonts[std::uniform_int_distribution<int>(0, 2)(rng)];
            // Fonts whose labels fit the plot's left margin on the page.
            const float points = std::uniform_real_distribution<float>(8.0f, 12.0f)(rng);
            const float labelFactor = std::uniform_real_distribution<float>(0.8f, 1.3f)(rng);
            const float titleFactor = std::uniform_real_distribution<float>(0.8f, 2.0f)(rng);
            char what[260];
            std::snprintf(what, sizeof what,
                          "seed %u case %d: Y limits %.0f %.0f; printed %.0f cm, %s %.1f pt, label "
                          "factor %.2f, title factor %.2f",
                          seed, k, double(lo), double(hi), size, font, double(points),
                          double(labelFactor), double(titleFactor));
            print_fonts(font, points, labelFactor, titleFactor);
            plot(lo, hi);
            check(what, size, k < 2);
            if (HasFailure()) break;
        }
    }
    hard_devices[1] = saved;
}

}  // namespace
