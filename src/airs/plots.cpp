// AIRS plots of the zoom window: the plot kinds, the pixel spectrum, transects,
// histograms and scatter diagrams, and footprints marked from the scatter plot.
#include "airs/airs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/numeric.h"
#include "content/content.h"
#include "content/plot_dialogs.h"
#include "hdf/read_memory.h"
#include "imageview/image_plots.h"
#include "modis/modis.h"
#include "plot/plot.h"
#include "plot/xplot.h"

namespace {

// Makes the plots of the zoom window, each kind in its own plot window, whose number also selects
// its style in CURVE_PARAM. Plot_AIRS stores the kind and shows its controls; selecting or
// redrawing an area then leads by that kind to the transect, histogram or scatter code. The area
// and curve numbers are kept in AIRS_PLOT, so a plot can be repeated without asking again, and add
// mode lays a new curve over the old ones instead of starting from curve 0. The scatter plot also
// works backwards: a box drawn in it marks footprints, which the zoom picture then shows.
constexpr int kSpectrumWindow = 2, kTransectWindow = 3, kHistogramWindow = 4,
              kScatterWindow = 5;

// Can be null; the helpers below then report false or do nothing, so the plot code needs no tests
// of its own for toggles, labels and fields.
AirsZoomView *view() { return gryvane::airs_zoom_view(); }
bool toggle(const char *name) { return view() && view()->toggle(name); }
bool add_mode() { return toggle("toggleButton63"); }
void set_label(const char *name, const char *text) {
    if (view()) view()->set_label(name, text);
}
void map(const char *name, bool on) {
    if (view()) view()->set_mapped(name, on);
}
bool read_double(const char *name, double *out) {
    // When the text holds no number, sscanf leaves *out alone, so callers set a default
    // beforehand.
    return view() && std::sscanf(view()->text(name), "%lg", out) == 1;
}
bool read_int(const char *name, int *out) {
    return view() && std::sscanf(view()->text(name), "%d", out) == 1;
}

// Meant for values from get_direct_AIRS_data; raw cube values carry AIRS_MISSING instead.
bool present(double v) { return v != AIRS_MISSING_READ; }

float cube_at(int x, int y, int k) {
    // Does no range check and returns the raw missing mark, so callers limit the position first
    // and test the value afterwards.
    return AIRS.cube[(long(y) * AIRS.columns + x) * AIRS.channels + k];
}

void clear_window(int n) {
    if (mainplotwindow[n].drawing) Clear_all_drawing(mainplotwindow[n].drawing);
    else clear_all_all(n);
}

void send_curve(int n, int curve, std::vector<float> &xs, std::vector<float> &ys, int count) {
    // The style is read at the moment of sending, so callers reset the colour before this call and
    // advance it after.
    const CurveParamRecord &p = CURVE_PARAM[n];
    send_plot3(n, curve, xs.data(), ys.data(), count, p.colour, p.lineType, p.mark, 1);
}

// A box limited to the cube: 0 below, the cube's size above.
void clamp_box(int *x1, int *y1, int *x2, int *y2) {
    *x1 = std::clamp(*x1, 0, AIRS.columns);
    *x2 = std::clamp(*x2, 0, AIRS.columns);
    *y1 = std::clamp(*y1, 0, AIRS.rows);
    *y2 = std::clamp(*y2, 0, AIRS.rows);
}

// The stored box (whole granule while it is empty), a new one when asked, outlined on
// the zoom window.
void area_box(int select, int *xMin, int *xMax, int *yMin, int *yMax) {
    // A box without width or height counts as not yet chosen.
    if (*xMax - *xMin == 0 || *yMax - *yMin == 0) {
        *xMin = 0, *xMax = AIRS.columns;
        *yMin = 0, *yMax = AIRS.rows;
    }
    if (select) {
        unsigned long window = 0;
        get_AIRS_box(&window, xMin, yMin, xMax, yMax);
        clamp_box(xMin, yMin, xMax, yMax);
    }
    if (AIRS.zoom_window) ze_draw_box(AIRS.zoom_window, *xMin, *yMin, *xMax, *yMax, 4, 4);
}

// The footprint under a map-window pixel; false (the nearest corner given) outside.
bool footprint_of(int px, int py, int *x, int *y) {
    double lon = 0, lat = 0;
    screen_to_image_latlon(px, py, &lon, &lat);
    // The argument order changes between the two calls: the first gives longitude before latitude,
    // while this one takes latitude first and returns the row before the column.
    return get_MODIS_indexNS(lat, lon, y, x) != 0;
}

}  // namespace

// ---- Plot kinds

void set_plotype(int kind) {
    if (view()) view()->set_option(kind >= -1 && kind <= 3 ? kind : -1);
}

void Plot_AIRS(int kind) {
    AIRS.plot_kind = kind;
    // The controls of all kinds are hidden first, so that none of the previous kind remains when
    // the new kind shows its own.
    for (const char *name : {"bulletinBoard28", "bulletinBoard30", "bulletinBoard31",
                             "pushButton55", "pushButton56", "label152"})
        map(name, false);
    map("pushButton49", true);
    map("toggleButton63", true);
    // Set again only for kind 0; while it is clear, AIRSPlotvaluessendplot draws no spectrum.
    AIRS.spectrum_on = 0;
    switch (kind) {
    case -1:
        map("pushButton49", false);
        map("toggleButton63", false);
        break;
    case 0:
        map("bulletinBoard28", true);
        AIRS.spectrum_on = 1;
        break;
    case 1:
    case 2:
    case 3:
        map("pushButton55", true);
        map("pushButton56", true);
        if (kind == 2) map("bulletinBoard31", true);
        if (kind == 3) map("bulletinBoard30", true);
        break;
    default:
        break;
    }
}

void AIRSClearPlots() {
    AirsPlotState &p = AIRS_PLOT;
    switch (AIRS.plot_kind) {
    case 0:
        clear_window(kSpectrumWindow);
        CURVE_PARAM[kSpectrumWindow].colour = 0;
        break;
    case 1:
        clear_window(kTransectWindow);
        CURVE_PARAM[kTransectWindow].colour = 0;
        p.transect_curve = 0;
        break;
    case 2:
        clear_window(kHistogramWindow);
        CURVE_PARAM[kHistogramWindow].colour = 0;
        p.histogram_curve = 0;
        // Equal limits tell plot_AIRS_histodoit that there are no earlier classes to share, so
        // even in add mode the next histogram finds its own range.
        p.histogram_last_min = p.histogram_last_max = 0.0;
        break;
    case 3:
        clear_window(kScatterWindow);
        CURVE_PARAM[kScatterWindow].colour = 0;
        p.scatter_curve = 0;
        std::free(p.pixel_x_values);
        std::free(p.pixel_y_values);
        // Null pointers make the next plot by pixel allocate fresh arrays and start counting from
        // 0.
        p.pixel_x_values = p.pixel_y_values = nullptr;
        p.pixel_count = 0;
        // The zoom picture is redrawn only if there were marks to take away.
        if (p.selection_mask) {
            std::free(p.selection_mask);
            p.selection_mask = nullptr;
            AIRSredrawzoom();
        }
        break;
    default:
        break;
    }
}

namespace {
void plot_area(int select) {
    switch (AIRS.plot_kind) {
    case 1: plot_AIRS_transect(select); break;
    case 2: plot_AIRS_histo(select); break;
    case 3: plot_AIRS_bidim(select, -1, -1); break;  // by pixel: redrawn, no point added
    default: break;
    }
}
}  // namespace

// The argument says whether the user draws a new area (1) or the stored one is plotted again (0).
void AIRSselectplotarea() { plot_area(1); }
void AIRSselectplotredraw() { plot_area(0); }

// ---- Pixel spectrum

void AIRSPlotvaluessendplot(int x, int y, int *count) {
    // Guards against being entered again while a spectrum is still being sent. It returns before
    // *count is touched, so the count of the call in progress is not disturbed.
    if (ISDOING) return;
    *count = 0;
    if (!AIRS.spectrum_on || !AIRS.cube || x < 0 || x >= AIRS.columns || y < 0 || y >= AIRS.rows)
        return;
    // Every path from here must reach the line that clears the flag, or no further spectrum would
    // be drawn; an early return must not be added in between.
    ISDOING = 1;
    const bool keep = add_mode();
    const bool calibrate = DO_CALIBRATION() != 0;
    const int n = AIRS.channels;
    std::vector<float> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const float v = cube_at(x, y, k);
        if (v == AIRS_MISSING) {
            // A missing channel keeps its place with the marker in both coordinates, so entry k
            // still belongs to channel k. Only usable channels are counted in *count.
            xs[size_t(k)] = ys[size_t(k)] = float(AIRS_MISSING_READ);
            continue;
        }
        xs[size_t(k)] = airs_wavenumber(k);
        ys[size_t(k)] = calibrate ? airs_planck_temperature(airs_wavenumber(k), v) : v;
        ++*count;
    }
    if (n > 2) {
        CurveParamRecord &style = CURVE_PARAM[kSpectrumWindow];
        AirsPlotState &p = AIRS_PLOT;
        // The starting style here and the window size below are set for the first spectrum only,
        // so later changes to them last until airs_reset sets FIRSTPLOT again.
        if (FIRSTPLOT) {
            style.colour = 0;
            style.lineType = 0;
            style.mark = 9;
        }
        if (!keep) {
            p.spectrum_curve = 0;
            style.colour = 0;
        }
        send_plot2(kSpectrumWindow, p.spectrum_curve, xs.data(), ys.data(), n, style.colour,
                   style.lineType, style.mark, 1);
        ++style.colour;
        ++p.spectrum_curve;
        // The number has just been advanced, so 1 means that the first curve was sent; curves
        // added later keep its titles.
        if (p.spectrum_curve == 1) {
            if (calibrate)
                send_format_titles(kSpectrumWindow, "AIRS Brightness temperature", "Wavelength",
                                   "Brightness temperature", "%.0f", "%.0f", 0, 0, 0);
            else
                send_format_titles(kSpectrumWindow, "AIRS radiances", "Wavelength", "Radiance",
                                   "%.0f", "%.2f", 0, 0, 0);
        }
        const int w = kSpectrumWindow;
        // Limits are applied only when a range is held, that is, when its two ends differ.
        if (zx_min[w] != zx_max[w]) xplot_limit(w, zx_min[w], zx_max[w], zy_min[w], zy_max[w]);
        send_draw(w);
        if (FIRSTPLOT) {
            resize_main(w, 500, 300);
            FIRSTPLOT = 0;
        }
    }
    ISDOING = 0;
}

// ---- Transect

void plot_AIRS_transect(int select) {
    if (!AIRS.cube) return;
    AirsPlotState &p = AIRS_PLOT;
    if (p.transect_x1 == p.transect_x2 || p.transect_y1 == p.transect_y2) select = 1;
    if (select) {
        Window window = 0;
        int x1, y1, x2, y2;
        // A click without a real drag is asked for again: (10,10) to (12,11) is refused, (10,10)
        // to (13,10) accepted.
        do {
            ze_get_line(&window, &x1, &y1, &x2, &y2);
        } while (std::abs(x2 - x1) < 3 && std::abs(y2 - y1) < 3);
        if (is_the_cursor_in_a_drawing(window) == 2) {
            // Drawn while the ends are still screen positions; the next two calls replace them
            // with footprints.
            ze_draw_line(window, x1, y1, x2, y2, 4, 4);
            footprint_of(x1, y1, &x1, &y1);
            footprint_of(x2, y2, &x2, &y2);
        }
        // An end may come out as AIRS.columns or AIRS.rows, one past the last footprint;
        // fill_AIRS_xvalues leaves such points out.
        clamp_box(&x1, &y1, &x2, &y2);
        p.transect_x1 = x1, p.transect_y1 = y1;
        p.transect_x2 = x2, p.transect_y2 = y2;
    }
    if (AIRS.zoom_window)
        ze_draw_line(AIRS.zoom_window, p.transect_x1, p.transect_y1, p.transect_x2,
                     p.transect_y2, 4, 4);
    plot_AIRS_radial(add_mode(), airs_wavenumber(AIRS.channel), p.transect_x1, p.transect_y1,
                     p.transect_x2, p.transect_y2, AIRS.channel);
}

void plot_AIRS_radial(int keep, double wavenumber, int x1, int y1, int x2, int y2, int k) {
    AirsPlotState &p = AIRS_PLOT;
    if (!keep || POSIT_CUR == -1) {
        // The horizontal axis follows the longer direction, rows on a tie: (10,20) to (15,60) has
        // 5 against 40 and gives 1, the row number. In add mode the earlier choice stays, so that
        // all curves share one axis.
        POSIT_CUR = std::abs(x2 - x1) <= std::abs(y2 - y1) ? 1 : 0;
        p.transect_curve = 0;
    }
    char title[160];
    std::snprintf(title, sizeof title, "[%.3f cm-1] From (x=%d,y=%d) to (x=%d,y=%d)", wavenumber,
                  x1, y1, x2, y2);
    const char *yTitle = DO_CALIBRATION() ? "Brightness temperature" : "Radiance";
    const char *xTitle = POSIT_CUR == 0 ? "Column number" : "Row number";
    int n = 0;
    radial_nbp(x1, y1, x2, y2, &n);
    if (n <= 1) return;
    // There must be room for one point per step along the longer direction, both ends included:
    // for (10,20) to (15,60) that is at least 41, and 2 more are added.
    const int capacity = std::max(n, std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1) + 2;
    std::vector<float> xs(static_cast<size_t>(capacity)), ys(static_cast<size_t>(capacity));
    // Goes in as the room in the arrays and comes back as the number of points taken.
    n = capacity;
    fill_AIRS_xvalues(k, x1, y1, x2, y2, xs.data(), ys.data(), &n);
    if (n < 2) return;
    CurveParamRecord &style = CURVE_PARAM[kTransectWindow];
    if (!keep) {
        p.transect_curve = 0;
        style.colour = 0;
    }
    send_curve(kTransectWindow, p.transect_curve, xs, ys, n);
    send_format_titles(kTransectWindow, title, xTitle, yTitle, "%.0f", "%.0f", 0, 0, 0);
    send_draw(kTransectWindow);
    ++style.colour;
    ++p.transect_curve;
}

void fill_AIRS_xvalues(int k, int x1, int y1, int x2, int y2, float *xs, float *ys, int *n) {
    const int capacity = *n;
    int taken = 0;
    auto take = [&](int col, int row) {
        // Points outside the granule are dropped without leaving a gap in the arrays. A missing
        // value inside it is kept as AIRS_MISSING_READ.
        if (taken >= capacity || col < 0 || col >= AIRS.columns || row < 0 || row >= AIRS.rows)
            return;
        xs[taken] = float(POSIT_CUR == 0 ? col : row);
        ys[taken] = float(get_direct_AIRS_data(col, row, k));
        ++taken;
    };
    const int dx = x2 - x1, dy = y2 - y1;
    // Ends this close have no points between them worth stepping through; just the two ends are
    // taken, even if they coincide.
    if (std::abs(dx) < 2 && std::abs(dy) < 2) {
        take(x1, y1);
        take(x2, y2);
    } else if (dx == 0) {
        // A vertical line is handled apart because its slope would divide by zero.
        const int s = dy > 0 ? 1 : -1;
        for (int y = y1;; y += s) {
            take(x1, y);
            if (y == y2) break;
        }
    } else {
        const float m = float(dy) / float(dx);
        // Stepping along the longer direction gives one point for each row or column, so no step
        // is skipped on a steep line.
        if (std::abs(dx) < std::abs(dy)) {
            const int s = dy > 0 ? 1 : -1;
            for (int y = y1;; y += s) {
                // For (10,20) to (15,60) the slope is 8, so row 36 gives column 16/8+10 = 12.
                take(gryvane::float_to_int<int>(float(y - y1) / m + float(x1)), y);
                if (y == y2) break;
            }
        } else {
            const int s = dx > 0 ? 1 : -1;
            // The loop ends on equality, after the last point is taken, so the step must point
            // from x1 towards x2.
            for (int x = x1;; x += s) {
                // For (0,5) to (8,9) the slope is 0.5, so column 4 gives row 2+5 = 7.
                take(x, gryvane::float_to_int<int>(float(x - x1) * m) + y1);
                if (x == x2) break;
            }
        }
    }
    *n = taken;
}

// ---- Boxes

void gryvane::airs_corner_box(const int found[4], const int rows[4], const int columns[4],
                              int *yMin, int *yMax, int *xMin, int *xMax) {
    // Each corner found sets one bit: 1, 2, 4 and 8 for corners 1 to 4. Corners 3 and 4 make 12,
    // whose rule keeps yMin and takes yMax from row 3, xMin from column 3 and xMax from column 4.
    const int pattern = (found[0] ? 1 : 0) | (found[1] ? 2 : 0) | (found[2] ? 4 : 0) |
                        (found[3] ? 8 : 0);
    // Corners by their number (1 to 4) in each bound; 0 keeps the bound.
    struct Rule {
        // A rule may name a corner that was not found, so rows and columns must be filled in for
        // all four corners.
        int pattern, yMin, yMax, xMin, xMax;
    };
    static const Rule kRules[] = {
        {8, 1, 4, 4, 1},   // 4 only
        {4, 1, 3, 1, 3},   // 3 only
        {2, 2, 3, 3, 2},   // 2 only
        {1, 1, 3, 1, 3},   // 1 only
        {12, 0, 3, 3, 4},  // 3 and 4
        {6, 2, 3, 0, 3},   // 2 and 3
        {3, 2, 0, 1, 2},   // 1 and 2
        {9, 1, 4, 1, 0},   // 1 and 4
        {7, 1, 3, 1, 2},   // 1, 2 and 3
        {11, 1, 4, 1, 2},  // 1, 2 and 4
        {13, 1, 4, 1, 3},  // 1, 3 and 4
        {14, 2, 3, 4, 3},  // 2, 3 and 4
    };
    // Patterns 0, 5, 10 and 15 (none, two opposite corners, or all four) have no rule and leave
    // the bounds as the caller set them.
    for (const Rule &r : kRules) {
        if (r.pattern != pattern) continue;
        if (r.yMin) *yMin = rows[r.yMin - 1];
        if (r.yMax) *yMax = rows[r.yMax - 1];
        if (r.xMin) *xMin = columns[r.xMin - 1];
        if (r.xMax) *xMax = columns[r.xMax - 1];
        return;
    }
}

void get_AIRS_box(unsigned long *window, int *xMin, int *yMin, int *xMax, int *yMax) {
    Window w = 0;
    int x1, y1, x2, y2;
    do {
        ze_get_box(&w, &x1, &y1, &x2, &y2);
    } while (std::abs(x2 - x1) < 3 && std::abs(y2 - y1) < 3);
    *window = w;
    *xMin = std::min(x1, x2), *xMax = std::max(x1, x2);
    *yMin = std::min(y1, y2), *yMax = std::max(y1, y2);
    // Only a box drawn on a map window needs converting from screen positions to footprints; any
    // other is returned as drawn, with its corners in order.
    if (is_the_cursor_in_a_drawing(w) != 2) return;
    double lon1, lat1, lon2, lat2;
    screen_to_image_latlon(*xMin, *yMin, &lon1, &lat1);
    screen_to_image_latlon(*xMax, *yMax, &lon2, &lat2);
    // The screen bounds are overwritten here, but both latitudes and longitudes have already been
    // taken from them.
    const bool f1 = get_MODIS_indexNS(lat1, lon1, yMin, xMin) != 0;
    const bool f2 = get_MODIS_indexNS(lat2, lon2, yMax, xMax) != 0;
    if (!f1 || !f2) {
        // The corners go round the box, starting at the first one drawn, in the numbering that
        // airs_corner_box expects.
        const double lats[4] = {lat1, lat1, lat2, lat2}, lons[4] = {lon1, lon2, lon2, lon1};
        int found[4], rows[4], columns[4];
        for (int i = 0; i < 4; ++i)
            found[i] = get_MODIS_indexNS(lats[i], lons[i], &rows[i], &columns[i]);
        gryvane::airs_corner_box(found, rows, columns, yMin, yMax, xMin, xMax);
    }
    // Rows and columns of the granule may run against the screen's directions, so the order has to
    // be restored after the conversion.
    if (*xMin > *xMax) std::swap(*xMin, *xMax);
    if (*yMin > *yMax) std::swap(*yMin, *yMax);
    // Shows the box along the granule's own rows and columns, which can differ from the upright
    // box drawn by the user.
    redraw_projected_box(w, *xMin, *yMin, *xMax, *yMax, 4, 4);
}

void redraw_projected_box(unsigned long window, int x1, int y1, int x2, int y2, int colour,
                          int width) {
    const SatelliteFileState &a = ATMCOR;
    if (!a.fileLat || !a.fileLon || a.fileGeoWidth < 1) return;
    const int corners[4][2] = {{y1, x1}, {y2, x1}, {y2, x2}, {y1, x2}};
    int px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        // An end bound can equal the number of rows or columns, so it is brought back to the last
        // valid index before the position arrays are read.
        const int row = std::clamp(corners[i][0], 0, a.fileGeoHeight - 1);
        const int col = std::clamp(corners[i][1], 0, a.fileGeoWidth - 1);
        const long at = long(row) * a.fileGeoWidth + col;
        // All four corners are placed before the first line is drawn, so a corner without a
        // position leaves no partial outline.
        if (!gryvane::modis_window_position(a.fileLat[at], a.fileLon[at], &px[i], &py[i])) return;
    }
    for (int i = 0; i < 4; ++i) {
        // The remainder joins the last corner to the first and closes the outline.
        const int j = (i + 1) % 4;
        ze_draw_line_dir(window, px[i], py[i], px[j], py[j], colour, width);
    }
}

// ---- Histogram

void gryvane::airs_frozen_classes(double *step, double *min, double *max) {
    if (DO_CALIBRATION()) {
        // The limits typed are temperatures, while the classes are formed on radiances. The number
        // of classes is therefore taken before the limits are converted: 200 to 300 with step 5
        // makes 20 classes, spread evenly over the radiance range. A zero step asks for 50.
        int count = *step != 0.0 ? float_to_int<int>((*max - *min) / *step) : 50;
        // A class width wider than the range still makes one class.
        if (count < 1) count = 1;
        *min = airs_histo_convert(float(*min));
        *max = airs_histo_convert(float(*max));
        *step = (*max - *min) / count;
    }
    // A step still zero is filled in: 10 to 60 gives 50/50 = 1. Without a rising range the limits
    // become equal, which makes plot_AIRS_histodoit take them from the data.
    if (*step != 0.0) return;
    if (*min < *max) {
        *step = (*max - *min) / 50.0;
    } else {
        *step = 1.0;
        *min = *max = 0.0;
    }
}

void plot_AIRS_histo(int select) {
    if (!AIRS.cube) return;
    AirsPlotState &p = AIRS_PLOT;
    area_box(select, &p.histogram_x_min, &p.histogram_x_max, &p.histogram_y_min,
             &p.histogram_y_max);
    p.histogram_freeze = toggle("toggleButton62") ? 1 : 0;
    if (p.histogram_freeze) {
        // Cleared first, so that an unreadable step field leads to the default width. Unreadable
        // limits keep their previous values.
        p.histogram_step = 0.0;
        read_double("text72", &p.histogram_min);
        read_double("text73", &p.histogram_max);
        read_double("text74", &p.histogram_step);
        gryvane::airs_frozen_classes(&p.histogram_step, &p.histogram_min, &p.histogram_max);
    }
    plot_AIRS_histodoit(add_mode(), airs_wavenumber(AIRS.channel), p.histogram_x_min,
                        p.histogram_y_min, p.histogram_x_max, p.histogram_y_max, AIRS.channel);
}

void plot_AIRS_histodoit(int keep, double, int x1, int y1, int x2, int y2, int k) {
    if (!AIRS.cube || k < 0 || k >= AIRS.channels) return;
    AirsPlotState &p = AIRS_PLOT;
    char title[96];
    std::snprintf(title, sizeof title, "st:%4d,%4d, end:%4d,%4d", x1, y1, x2, y2);
    const bool calibrate = DO_CALIBRATION() != 0;
    const char *xTitle = calibrate ? "Class (Brightness temperature)" : "Class (Radiance)";
    if (WINDOWNUM == kHistogramWindow) Get_freezeXstepnew();
    double min, max;
    float scale;
    if (!p.histogram_freeze) {
        // In add mode the previous limits and scale are used again, so that the curves can be
        // compared class by class; equal limits mean there are none yet.
        if (!keep || p.histogram_last_min == p.histogram_last_max) {
            Zel_get_AIRS_minmax_filterNC(k, x1, y1, x2, y2, &min, &max);
            // The scale is the number of classes per unit of radiance: a range of 10 to 40 gives
            // 50/30, about 1.67.
            scale = float(50.0 / (max - min));
        } else {
            min = p.histogram_last_min;
            max = p.histogram_last_max;
            scale = float(p.histogram_last_scale);
        }
    } else {
        min = p.histogram_min;
        max = p.histogram_max;
        scale = float(1.0 / p.histogram_step);
        // Equal limits come from airs_frozen_classes when no range was given; the data's range is
        // used, with the step kept.
        if (min == max) Zel_get_AIRS_minmax_filterNC(k, x1, y1, x2, y2, &min, &max);
    }
    // An empty or flat range makes a single class.
    if (!(max > min) || !std::isfinite(scale)) scale = 1.0f;
    p.histogram_min = min;
    p.histogram_max = max;
    p.histogram_step = 1.0 / scale;
    // Kept so that the next curve in add mode can use the same classes.
    p.histogram_last_min = min;
    p.histogram_last_max = max;
    p.histogram_last_scale = scale;
    const float wavenumber = airs_wavenumber(k);
    double shownMin = min, shownMax = max, shownStep = 1.0 / scale;
    if (calibrate) {
        shownMin = airs_planck_temperature(wavenumber, float(min));
        shownMax = airs_planck_temperature(wavenumber, float(max));
        // Rounds to the nearest number of classes: 10 to 60 at scale 1 gives int(50.5) = 50. The
        // step shown is an average, as equal steps in radiance are not equal in temperature.
        int classes = gryvane::float_to_int<int>((max - min) * scale + 0.5);
        if (classes < 1) classes = 1;
        shownStep = (shownMax - shownMin) / classes;
    }
    std::vector<float> counts(AIRS_HISTO_CLASSES, 0.0f);
    long total = 0;
    // Needed before the loops, because cube_at does not check its position.
    clamp_box(&x1, &y1, &x2, &y2);
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const float v = cube_at(x, y, k);
            if (v == AIRS_MISSING) continue;
            // With min 10 and scale 2, the value 12 falls in class (12-10)*2 = 4.
            const int c = gryvane::float_to_int<int>((double(v) - min) * scale);
            // Values beyond the classes are left out of the total as well, so the percentages
            // refer to the pixels counted, not to the whole box.
            if (c < 0 || c >= AIRS_HISTO_CLASSES) continue;
            counts[size_t(c)] += 1.0f;
            ++total;
        }
    const long counted = total;
    // Avoids a division by zero below, while counted keeps the true number for the axis title.
    if (total == 0) total = 1;
    int first = 0, last = 0;
    plot_histo_bound(counts.data(), &first, &last, AIRS_HISTO_CLASSES);
    std::vector<float> xs, ys;
    for (int i = first; i < last; ++i) {
        // Gives the lower edge of the class: class 4 with scale 2 and min 10 stands at 4/2+10 =
        // 12.
        float value = float(float(i) / scale) + float(min);
        if (calibrate) value = airs_planck_temperature(wavenumber, value);
        // The values rise with the class number, so nothing after the first one past the maximum
        // can belong in the plot.
        if (value > float(shownMax)) break;
        xs.push_back(value);
        ys.push_back(float(double(counts[size_t(i)]) * 100.0 / double(total)));
    }
    if (xs.empty()) return;
    CurveParamRecord &style = CURVE_PARAM[kHistogramWindow];
    if (!keep) {
        p.histogram_curve = 0;
        style.colour = 0;
    }
    char text[64];
    std::snprintf(text, sizeof text, "min : %.2f", shownMin);
    set_label("label145", text);
    std::snprintf(text, sizeof text, "max : %.2f", shownMax);
    set_label("label146", text);
    std::snprintf(text, sizeof text, "step: %.2f", shownStep);
    set_label("label147", text);
    send_curve(kHistogramWindow, p.histogram_curve, xs, ys, int(xs.size()));
    const std::string yTitle = "% (" + std::to_string(counted) + " pixels)";
    send_format_titles(kHistogramWindow, title, xTitle, yTitle.c_str(), "%.2f", "%.2f", 0, 0, 0);
    send_draw(kHistogramWindow);
    ++style.colour;
    ++p.histogram_curve;
}

// ---- Scatter diagram

void plot_AIRS_bidim(int select, int x, int y) {
    if (!AIRS.cube) return;
    AirsPlotState &p = AIRS_PLOT;
    if (!p.scatter_by_pixel)
        area_box(select, &p.scatter_x_min, &p.scatter_x_max, &p.scatter_y_min, &p.scatter_y_max);
    int cx = 0, cy = 0;
    char text[32];
    // Before any channel pair was chosen, and with nothing readable in the first field, the
    // current channel and the next are proposed. Fields count from 1: channel index 4 writes 5 and
    // 6, and the last of 10 channels writes 10 and 9.
    if (p.scatter_channel_x < 0 && !read_int("text66", &cx) && view()) {
        const int next = AIRS.channel + 1 < AIRS.channels ? AIRS.channel + 2 : AIRS.channel;
        std::snprintf(text, sizeof text, "%4d", AIRS.channel + 1);
        view()->set_text("text66", text);
        std::snprintf(text, sizeof text, "%4d", next);
        view()->set_text("text67", text);
    }
    // The current channel is the default for both axes, as read_int changes a value only when its
    // field holds a number.
    cx = AIRS.channel + 1;
    cy = cx;
    read_int("text66", &cx);
    read_int("text67", &cy);
    // The numbers are limited to 1 up to the channel count and written back below, so the fields
    // show what is really plotted.
    cx = std::clamp(cx, 1, std::max(1, AIRS.channels));
    cy = std::clamp(cy, 1, std::max(1, AIRS.channels));
    if (view()) {
        std::snprintf(text, sizeof text, "%4d", cx);
        view()->set_text("text66", text);
        std::snprintf(text, sizeof text, "%4d", cy);
        view()->set_text("text67", text);
    }
    // The fields count from 1, the cube from 0.
    p.scatter_channel_x = cx - 1;
    p.scatter_channel_y = cy - 1;
    plot_AIRS_bidimdoit(add_mode(), airs_wavenumber(AIRS.channel), p.scatter_x_min,
                        p.scatter_y_min, p.scatter_x_max, p.scatter_y_max, p.scatter_channel_x,
                        p.scatter_channel_y, x, y);
}

void plot_AIRS_bidimdoit(int keep, double, int x1, int y1, int x2, int y2, int kx, int ky,
                         int x, int y) {
    if (!AIRS.cube) return;
    AirsPlotState &p = AIRS_PLOT;
    const bool calibrate = DO_CALIBRATION() != 0;
    const char *format = calibrate ? "%.3f cm-1 (Brightness temperature)" : "%.3f cm-1 (Radiance)";
    char xTitle[96], yTitle[96], title[96];
    std::snprintf(xTitle, sizeof xTitle, format, double(airs_wavenumber(kx)));
    std::snprintf(yTitle, sizeof yTitle, format, double(airs_wavenumber(ky)));
    std::vector<float> xs, ys;
    const bool byPixel = p.scatter_by_pixel != 0;
    if (!byPixel) {
        std::snprintf(title, sizeof title, "st:%4d,%4d, end:%4d,%4d", x1, y1, x2, y2);
        clamp_box(&x1, &y1, &x2, &y2);
        xs.reserve(size_t(x2 - x1 + 1) * size_t(y2 - y1 + 1) + 2);
        ys.reserve(xs.capacity());
        for (int r = y1; r < y2; ++r)
            for (int c = x1; c < x2; ++c) {
                const double a = get_direct_AIRS_data(c, r, kx), b = get_direct_AIRS_data(c, r, ky);
                // A footprint needs both values; dropping it as a whole keeps xs and ys paired.
                if (!present(a) || !present(b)) continue;
                xs.push_back(float(a));
                ys.push_back(float(b));
            }
    } else {
        std::snprintf(title, sizeof title, "By pixels");
        // The two arrays are used as pairs, so if either is absent both are allocated again and
        // the count starts from 0.
        if (!p.pixel_x_values || !p.pixel_y_values) {
            std::free(p.pixel_x_values);
            std::free(p.pixel_y_values);
            p.pixel_x_values = static_cast<float *>(std::calloc(AIRS_PIXEL_POINTS, sizeof(float)));
            p.pixel_y_values = static_cast<float *>(std::calloc(AIRS_PIXEL_POINTS, sizeof(float)));
            p.pixel_count = 0;
            if (!p.pixel_x_values || !p.pixel_y_values) return;
        }
        // A plain redraw passes -1, -1, which fails this test, so the stored points are plotted
        // with none added.
        if (x >= 0 && x < AIRS.columns && y >= 0 && y < AIRS.rows) {
            const double a = get_direct_AIRS_data(x, y, kx), b = get_direct_AIRS_data(x, y, ky);
            if (present(a) && present(b)) {
                p.pixel_x_values[p.pixel_count] = float(a);
                p.pixel_y_values[p.pixel_count] = float(b);
                // The count stops one short of the arrays' size, so the two writes above always
                // have a valid place.
                if (p.pixel_count < AIRS_PIXEL_POINTS - 1) ++p.pixel_count;
            }
        }
        xs.assign(p.pixel_x_values, p.pixel_x_values + p.pixel_count);
        ys.assign(p.pixel_y_values, p.pixel_y_values + p.pixel_count);
    }
    if (xs.empty()) return;
    CurveParamRecord &style = CURVE_PARAM[kScatterWindow];
    if (!keep) {
        p.scatter_curve = 0;
        style.colour = 0;
    }
    send_curve(kScatterWindow, p.scatter_curve, xs, ys, int(xs.size()));
    send_format_titles(kScatterWindow, title, xTitle, yTitle, "%.2f", "%.2f", 0, 0, 0);
    send_draw(kScatterWindow);
    // By pixel, the whole set of points is sent again under the same curve number and colour, so
    // each click extends one curve instead of starting another.
    if (!byPixel) {
        ++style.colour;
        ++p.scatter_curve;
    }
}

void AIRSPlotvaluesbidim(int x, int y) {
    if (AIRS.plot_kind != 3) return;
    // The toggle is read at each click and remembered, since plot_AIRS_bidim follows this field on
    // later redraws too.
    AIRS_PLOT.scatter_by_pixel = toggle("toggleButton64") ? 1 : 0;
    if (AIRS_PLOT.scatter_by_pixel) plot_AIRS_bidim(0, x, y);
}

bool gryvane::airs_select_footprints(float x1, float y1, float x2, float y2) {
    AirsPlotState &p = AIRS_PLOT;
    if (!AIRS.cube || AIRS.rows < 1 || AIRS.columns < 1) return false;
    const int kx = p.scatter_channel_x, ky = p.scatter_channel_y;
    // The channels are those of the last scatter plot; a negative one means that none has been
    // plotted.
    if (kx < 0 || ky < 0 || kx >= AIRS.channels || ky >= AIRS.channels) return false;
    // The mask is allocated once and then used again; the loop writes each of its bytes, so a new
    // selection replaces the old one.
    if (!p.selection_mask) {
        p.selection_mask = static_cast<uint8_t *>(hdf_memory::allocate_buffer(
            hdf_memory::checked_size(size_t(AIRS.rows), size_t(AIRS.columns))));
        if (!p.selection_mask) return false;
    }
    for (int r = 0; r < AIRS.rows; ++r)
        for (int c = 0; c < AIRS.columns; ++c) {
            // Read through the same accessor as the plotted points, so with calibration on, the
            // box is compared with temperatures just as the axes show them.
            const double a = get_direct_AIRS_data(c, r, kx), b = get_direct_AIRS_data(c, r, ky);
            // The limits belong to the box, and a footprint with a missing value on either axis is
            // not marked.
            p.selection_mask[long(r) * AIRS.columns + c] =
                present(a) && present(b) && x1 <= a && a <= x2 && y1 <= b && b <= y2 ? 1 : 0;
        }
    return true;
}

void AIRSgetfromplot() {
    if (!is_mainplot_create(kScatterWindow)) return;
    pop_up_plot(kScatterWindow);
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    xplot_set_box(kScatterWindow, &x1, &y1, &x2, &y2, 0);
    convert_box_coordinates(kScatterWindow, &x1, &y1, &x2, &y2);
    // The selection tests x1 <= a <= x2, so a box drawn from right to left or upside down has to
    // be put in order first.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (!gryvane::airs_select_footprints(x1, y1, x2, y2)) return;
    // No real window has width 0, so the size held can no longer match it and the resize below
    // cannot take the window as unchanged.
    AIRS.zoom_width = 0;
    AIRS_zoomresize();
}
