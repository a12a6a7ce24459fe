// A click in the real MODIS image window of a sinusoidal tile, as a person makes it: the
// "Cursor values" window, opened from the Window menu, shows the position of the cell under
// the pointer with that cell's values, and a batch dump of the printed position names the
// same cell. The cell is placed independently through PROJ.
#include <hdf/mfhdf.h>

#include "granule_fixture.h"
#include "modis_window_support.h"

#include <X11/Xlib.h>
#include <Xm/Text.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "modis/oneplane.h"
#include "modis/pixel_report.h"
#include "proj/proj.h"
#include "support/child.h"
#include "support/on_screen.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

using namespace gryvane_test;

namespace {

// h18v05 at 240 x 240 cells: about 4.6 km each.
constexpr double kUlx = 0, kUly = 4447802.078667, kLrx = 1111950.519667, kLry = 3335851.559;
constexpr int kCells = 240;
constexpr double kCell = (kLrx - kUlx) / kCells;

struct Place {
    double lon, lat;
};
struct MapPoint {
    double x, y;
};

ChildResult run_proj(const std::vector<std::string> &args, const std::string &in) {
    ChildOptions o;
    o.args = {"-f", "%.10f"};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.args.insert(o.args.end(), {"+proj=sinu", "+R=6371007.181"});
    o.input = in;
    return run_child("/usr/bin/proj", o);
}

// Sinusoidal map coordinates of the places, through PROJ.
std::vector<MapPoint> forward(const std::vector<Place> &places) {
    std::string in;
    char line[96];
    for (const Place &p : places) {
        snprintf(line, sizeof line, "%.10f %.10f\n", p.lon, p.lat);
        in += line;
    }
    const ChildResult r = run_proj({}, in);
    std::istringstream out(r.out);
    std::vector<MapPoint> xy;
    MapPoint m{};
    while (out >> m.x >> m.y) xy.push_back(m);
    EXPECT_EQ(xy.size(), places.size()) << r.err;
    return xy;
}

std::pair<int, int> cell_of(const MapPoint &m) {
    return {int(std::floor((kUly - m.y) / kCell)), int(std::floor((m.x - kUlx) / kCell))};
}

// Distance, in metres, from the point to the nearest edge of its cell.
double edge_distance(const MapPoint &m) {
    const double fx = std::fmod(m.x - kUlx, kCell), fy = std::fmod(kUly - m.y, kCell);
    return std::min(std::min(fx, kCell - fx), std::min(fy, kCell - fy));
}

struct Report {
    double lat = 0, lon = 0;
    int row = -1, column = -1, rowValue = -1, columnValue = -1;
};

bool parse_report(const std::string &text, Report *r) {
    if (sscanf(text.c_str(), "Latitude: %lf Longitude %lf (row %d column %d)", &r->lat, &r->lon, &r->row,
               &r->column) != 4)
        return false;
    const size_t rv = text.find("row_v: "), cv = text.find("col_v: ");
    return rv != std::string::npos && cv != std::string::npos &&
           sscanf(text.c_str() + rv, "row_v: %d", &r->rowValue) == 1 &&
           sscanf(text.c_str() + cv, "col_v: %d", &r->columnValue) == 1;
}

class PixelClick : public modis_test::ReportWindowTest {
protected:
    void SetUp() override {
        ReportWindowTest::SetUp();
        if (HasFatalFailure()) return;
        paramsTOBE = default_projection_params();
        paramsTOBE.code = 28;
        file_ = work_dir() + "/tile.hdf";
        ChildOptions o;
        o.args = {file_, "Tile", "SNSOID", std::to_string(kCells), std::to_string(kCells), "0", "4447802.078667",
                  "1111950.519667", "3335851.559", "6371007.181", "row_v,col_v"};
        ASSERT_EQ(run_child(GRYVANE_GRID_WRITER, o).exitStatus, 0);
        open_granule(file_);
    }
    static void run_events(double seconds) { modis_test::run_events(seconds); }
    static void place_shell(Widget shell, int x, int y) { modis_test::place_shell(shell, x, y); }
    static std::string text() { return modis_test::pixel_report_text(""); }
    std::string file_;
};

TEST_F(PixelClick, AClickReportsTheCellUnderThePointerAndItsDumpNamesTheSameCell) {
    // The tile's row field shown in the image window, as the content list shows a data set.
    const int32 sd = SDstart(file_.c_str(), DFACC_READ);
    ASSERT_NE(sd, -1);
    const int32 rowIndex = SDnametoindex(sd, "row_v");
    SDend(sd);
    int entry = -1;
    for (int e = 0; e < CONTENT_SLOTS && entry < 0; ++e)
        if (HDFFILE.kind[e] == KIND_SDS && HDFFILE.index[e] == rowIndex) entry = e;
    ASSERT_GE(entry, 0);
    HDFFILE.current = entry;
    HDF_MODIS_oneplane_create();
    run_events(0.2);
    ASSERT_TRUE(Drawing_window[SLOT_MODIS].shown);
    ASSERT_EQ(MAINWINDOWTYPE, 1);
    place_shell(HDF_MODIS_image_shell, 0, 0);
    // The stretch dialog that opens with the window is set aside, as a person would.
    Widget stretch = XtNameToWidget(UxTopLevel, "*HDF_set_stretch_MODIS_shell");
    if (stretch) place_shell(stretch, 700, 500);
    Widget drawing = modis_form_widget("drawingArea6");
    ASSERT_EQ(hidden_reason(drawing), "");

    // Cursor values... of the Window menu; the report window set beside the image.
    XtCallCallbacks(modis_form_widget("menu1_p2_b9"), XmNactivateCallback, nullptr);
    run_events(0.3);
    ASSERT_TRUE(Drawing_window[SLOT_MODIS_VALUES].shown);
    Widget reportText = gryvane::modis_pixel_value_text();
    ASSERT_NE(reportText, nullptr);
    Widget shell = reportText;
    while (shell && !XtIsShell(shell)) shell = XtParent(shell);
    place_shell(shell, 700, 0);
    ASSERT_EQ(hidden_reason(drawing), "");

    // Window pixels over the tile whose places lie well inside their cells (the pointer's
    // place is read through the window's own mapping only to choose them).
    const WindowRangeTrack &k = WINDOWKEEPTRACK;
    ASSERT_GT(k.width, 20);
    ASSERT_GT(k.height, 20);
    std::vector<std::pair<int, int>> candidates;
    for (double fy : {0.21, 0.47, 0.78})
        for (double fx : {0.13, 0.52, 0.86})
            for (int d = 0; d < 6; ++d) candidates.push_back({int(fx * k.width) + d, int(fy * k.height) + d});
    std::vector<Place> places;
    for (const auto &c : candidates) {
        double lon = 0, lat = 0;
        screen_to_image_latlon(c.first, c.second, &lon, &lat);
        places.push_back({lon, lat});
    }
    const std::vector<MapPoint> map = forward(places);
    ASSERT_EQ(map.size(), candidates.size());
    std::vector<std::pair<int, int>> clicks;
    for (size_t i = 0; i < candidates.size(); ++i)
        if (edge_distance(map[i]) > 200 && (clicks.empty() || clicks.back().first / 20 != candidates[i].first / 20 ||
                                             clicks.back().second / 20 != candidates[i].second / 20))
            clicks.push_back(candidates[i]);
    ASSERT_GE(clicks.size(), 6u);

    std::vector<Report> reports;
    for (const auto &c : clicks) {
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(display, XtWindow(drawing), DefaultRootWindow(display), c.first, c.second, &rx, &ry,
                              &child);
        XmTextSetString(reportText, const_cast<char *>(""));
        xtest_click(display, rx, ry);
        for (int i = 0; i < 100 && text().empty(); ++i) run_events(0.02);
        Report r;
        ASSERT_TRUE(parse_report(text(), &r)) << c.first << "," << c.second << ": " << text();
        // What a person reads: the text on the screen, with ink.
        EXPECT_EQ(hidden_reason(reportText), "");
        EXPECT_GT(ink_pixels(reportText), 0);
        // The values are those of the cell named, the cell the image shows under the pointer.
        EXPECT_EQ(r.rowValue, r.row);
        EXPECT_EQ(r.columnValue, r.column);
        const uint16_t drawn = reinterpret_cast<const uint16_t *>(k.red)[size_t(c.second) * k.width + c.first];
        EXPECT_NEAR(drawn, r.row, 1) << c.first << "," << c.second;
        reports.push_back(r);
    }
    // The printed place lies in the cell named.
    std::vector<Place> printed;
    for (const Report &r : reports) printed.push_back({r.lon, r.lat});
    const std::vector<MapPoint> printedMap = forward(printed);
    ASSERT_EQ(printedMap.size(), reports.size());
    for (size_t i = 0; i < reports.size(); ++i)
        EXPECT_EQ(cell_of(printedMap[i]), std::make_pair(reports[i].row, reports[i].column))
            << reports[i].lat << "," << reports[i].lon;

    // The batch dump of each printed place names the same cell, with the same values.
    std::string cmd = "SET_INPUT_HDF_FILE " + file_ +
                      "\nPIXEL_DUMP_SET SDSNAME=row_v SCALING=NONE SDSNAME=col_v SCALING=NONE\n";
    char line[160];
    for (size_t i = 0; i < reports.size(); ++i) {
        snprintf(line, sizeof line, "PIXEL_DUMP FileName=%s/d%zu.txt Point=%.4f,%.4f\n", work_dir().c_str(), i,
                 reports[i].lat, reports[i].lon);
        cmd += line;
    }
    write_file(work_dir() + "/dump.cmd", cmd);
    ChildOptions o;
    o.args = {work_dir() + "/dump.cmd"};
    o.unsetEnv = {"DISPLAY"};
    const ChildResult run = run_gryvane(o);
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    for (size_t i = 0; i < reports.size(); ++i) {
        std::istringstream dump(read_file(work_dir() + "/d" + std::to_string(i) + ".txt"));
        int lines = 0;
        for (std::string l; std::getline(dump, l);) {
            int count = 0, row = -1, column = -1, rowValue = -1, columnValue = -1;
            double lat = 0, lon = 0;
            if (sscanf(l.c_str(), "%d %d %d %lf %lf %d %d", &count, &row, &column, &lat, &lon, &rowValue,
                       &columnValue) != 7)
                continue;
            ++lines;
            EXPECT_EQ(std::make_pair(row, column), std::make_pair(reports[i].row, reports[i].column)) << l;
            EXPECT_EQ(std::make_pair(rowValue, columnValue), std::make_pair(row, column)) << l;
        }
        EXPECT_EQ(lines, 1) << i;
    }
}

}  // namespace
