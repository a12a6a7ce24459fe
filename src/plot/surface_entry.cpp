// Surface and contour maps: the four entry points that show a grid or scattered points in
// a plot window.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/display.h"
#include "app/forms.h"
#include "plot/plot.h"

namespace gryvane {
namespace surface {

namespace {

// Window 0 is refused here, unlike in the checks of the drawing code, which start at 0.
bool valid(int n) { return n >= 1 && n < PLOT_WINDOWS; }

// Creates window w when it has no form yet; a hidden one is popped up again.
void create_or_pop(int w) {
    PlotWindowSlot &s = mainplotwindow[w];
    if (!s.form) {
        vexa_create_plot(w);
    } else if (!s.shown) {
        UxPopupInterface(s.form, XtGrabNone);
        s.shown = 1;
    }
}

// Steps shared by the two grid calls up to the units.
void grid_window(int w, float x0, float x1, float y0, float y1, const char *title) {
    create_or_pop(w);
    set_windownum_local(w);
    // The window's stored limits widen with new grids and do not shrink here: 0 to 10 followed by
    // 5 to 20 leaves 0 to 20.
    if (x0 < x_min3[w]) x_min3[w] = x0;
    if (x1 > x_max3[w]) x_max3[w] = x1;
    if (y0 < y_min3[w]) y_min3[w] = y0;
    if (y1 > y_max3[w]) y_max3[w] = y1;
    xplot_limit(w, x_min3[w], x_max3[w], y_min3[w], y_max3[w]);
    xplot_title(w, title ? title : "");
    xplot_xunits(w, "");
    xplot_yunits(w, "");
    GRAPH[w].pad = 0;
    char format[] = "%.0f", none[] = "";
    // The comparison is exact, so these labels are set just for a grid whose edges are given as
    // precisely -180 and 180, or -90 and 90.
    if (x0 == -180.0f && x1 == 180.0f) send_xlabel(w, -1, 30.0, -180.0, 1.0, 0.0, format, none);
    if (y0 == -90.0f && y1 == 90.0f) send_ylabel(w, -1, 30.0, -90.0, 1.0, 0.0, format, none);
}

// Steps shared by the two grid calls from the automatic range on.
void grid_display(int w, float **grid, int nx, int ny, float x0, float x1, float y0, float y1,
                  int near_pixel, const int32_t *addings) {
    double low = 0, high = 0;
    long cells = long(nx) * long(ny);
    // *grid is read as one block of nx * ny values, so the rows must follow one another in memory.
    // A cell count that is not positive or does not fit an int is passed as 0. The range found
    // becomes the value part of stretch, paired with 0 to 255.
    anal_hist_sizCMG(5, cells > 0 && cells < 0x7fffffffL ? int(cells) : 0, *grid, &low, &high);
    const float stretch[4] = {float(low), float(high), 0.0f, 255.0f};
    char *format = nullptr;
    // With zero levels no contour is drawn, and the null format leaves the window's label format
    // alone.
    Plot_Contour_Valuesnet(grid, nx, ny, PLOT_MISSING, 10.0f, 0, x0, x1, y0, y1, nullptr, nullptr,
                           nullptr, nullptr, nullptr, addings, stretch, 2, nullptr, nullptr,
                           nullptr, 0, near_pixel, &format, 0);
    send_draw(w);
}

// Steps shared by the two point calls up to the triangulation; false (and nothing done)
// when the points cannot be placed.
bool load_points(int w, int n, const float *x, const float *y, const float *z, bool makeCurrent) {
    if (!valid(w) || n < 1 || !x || !y || !z) return false;
    // The extent is found before a slot is taken or a window made, so a single point, or points in
    // one row or column, are refused with both untouched. A NaN fails the comparisons and does not
    // enter the range.
    float ex[4] = {PLOT_FLT_MAX, -PLOT_FLT_MAX, PLOT_FLT_MAX, -PLOT_FLT_MAX};
    for (int k = 0; k < n; ++k) {
        if (x[k] < ex[0]) ex[0] = x[k];
        if (x[k] > ex[1]) ex[1] = x[k];
        if (y[k] < ex[2]) ex[2] = y[k];
        if (y[k] > ex[3]) ex[3] = y[k];
    }
    // A zero range in x or y leaves nothing to normalise by.
    if (!(ex[1] > ex[0]) || !(ex[3] > ex[2])) return false;
    if (makeCurrent) set_windownum_local(w);
    // After slot 4 comes slot 0 again, and what the chosen slot held is cleared below. The second
    // test catches a setpointer that was still negative after the step.
    if (++setpointer > 4) setpointer = 0;
    if (setpointer < 0) setpointer = 0;
    create_or_pop(w);
    if (!makeCurrent) set_windownum_local(w);
    clear_DataStructure(setpointer);  // a slot that the display engine left holding arrays
    clear_contour_structures(setpointer);
    SurfaceMesh &m = Tria[setpointer];
    size_t bytes = size_t(n) * sizeof(float);
    m.x = static_cast<float *>(std::malloc(bytes));
    m.y = static_cast<float *>(std::malloc(bytes));
    m.z = static_cast<float *>(std::malloc(bytes));
    if (!m.x || !m.y || !m.z) {
        std::free(m.x);
        std::free(m.y);
        std::free(m.z);
        m.x = m.y = m.z = nullptr;
        return false;
    }
    std::memcpy(m.x, x, bytes);
    std::memcpy(m.y, y, bytes);
    std::memcpy(m.z, z, bytes);
    m.nb_points = n;
    // Scattered points have no rows or columns, so both sides get the square root of the count,
    // cut to an integer: 1000 points give 31.
    m.nx = m.ny = int(std::sqrt(double(n)));
    m.x_min = m.y_min = m.z_min = PLOT_FLT_MAX;
    m.x_max = m.y_max = m.z_max = -PLOT_FLT_MAX;
    for (int k = 0; k < n; ++k) {
        if (m.x[k] < m.x_min) m.x_min = m.x[k];
        if (m.x[k] > m.x_max) m.x_max = m.x[k];
        if (m.y[k] < m.y_min) m.y_min = m.y[k];
        if (m.y[k] > m.y_max) m.y_max = m.y[k];
        if (m.z[k] < m.z_min) m.z_min = m.z[k];
        if (m.z[k] > m.z_max) m.z_max = m.z[k];
    }
    // x and y are brought to 0 to 1 before the triangulation, while x_min to y_max keep the
    // original units for scaling contours back. With x from 10 to 30, 15 becomes 0.25. z stays as
    // given, and the range test at the top keeps these divisors from being zero.
    double rx = 1.0 / (double(m.x_max) - m.x_min), ry = 1.0 / (double(m.y_max) - m.y_min);
    for (int k = 0; k < n; ++k) {
        m.x[k] = float((double(m.x[k]) - m.x_min) * rx);
        m.y[k] = float((double(m.y[k]) - m.y_min) * ry);
    }
    triangulate_points(&m);
    return true;
}

// Factors, display record, marks; the caller chooses x_scale.
void finish_points(int w, float x_scale) {
    SurfaceMesh &m = Tria[setpointer];
    // Set before set_mesh_factors, which works on the mesh and so can see it.
    m.x_scale = x_scale;
    set_mesh_factors(&m);
    SurfaceDisplay &g = Gfx[setpointer];
    g.grid_mode = 1;
    display_from_mesh(&g, m);
    g.window = w;
    x_min[w] = m.x_min;
    x_max[w] = m.x_max;
    y_min[w] = m.y_min;
    y_max[w] = m.y_max;
    std::free(m.marks);
    // Room for one bit per triangle with at least one to spare: 7 triangles take 1 byte, 8 take 2,
    // and none still take 1.
    m.marks = static_cast<unsigned char *>(std::calloc(size_t((m.nb_triangles + 8) / 8), 1));
}

// Hand-over, limits and the map switched on; `colours` loads the map's colour table.
void show_points(int w, void (*colours)(int w)) {
    SurfaceMesh &m = Tria[setpointer];
    // The hand-over has to come first, while the mesh still has its arrays. They are freed at the
    // end, and their pointers set to null so that a later clearing of this slot does not free them
    // again.
    hand_over_slot(w, setpointer);
    xplot_limit(w, m.x_min, m.x_max, m.y_min, m.y_max);
    xplot_limit_map(w, m.x_min, m.x_max, m.y_min, m.y_max);
    colours(w);
    xplot_do_mapping(w, 1);
    for (float **p : {&m.x, &m.y, &m.z, &m.outline_x, &m.outline_y, &m.contour_x, &m.contour_y}) {
        std::free(*p);
        *p = nullptr;
    }
    std::free(m.triangles);
    std::free(m.neighbours);
    std::free(m.marks);
    std::free(m.labels);
    m.triangles = m.neighbours = nullptr;
    m.marks = nullptr;
    m.labels = nullptr;
}

}  // namespace

void send_surface(int w, float **grid, int nx, int ny, float x0, float x1, float y0, float y1,
                  const char *title) {
    // The first entry switches the image map on; the zeros leave triangles, dots and region off.
    static const int32_t addings[5] = {1, 0, 0, 0, 0};
    if (!valid(w) || !grid || !*grid) return;
    grid_window(w, x0, x1, y0, y1, title);
    grid_display(w, grid, nx, ny, x0, x1, y0, y1, 1, addings);
}

void send_surface3(int w, float **grid, int nx, int ny, float x0, float x1, float y0, float y1,
                   const char *title, const char *x_units, const char *y_units, int near_pixel) {
    static const int32_t addings[5] = {1, 0, 0, 0, 0};
    if (!valid(w) || !grid || !*grid) return;
    grid_window(w, x0, x1, y0, y1, title);
    if (x_units) xplot_xunits(w, x_units);
    if (y_units) xplot_yunits(w, y_units);
    grid_display(w, grid, nx, ny, x0, x1, y0, y1, near_pixel, addings);
    color_label_init3(w);
}

void send_surface2(int w, int n, const float *x, const float *y, const float *z) {
    if (!load_points(w, n, x, y, z, false)) return;
    finish_points(w, 200.0f);
    constexpr size_t TEXT = 8192;
    char *text = static_cast<char *>(std::calloc(TEXT, 1));
    // Must run before show_points, which frees the points and triangles the levels are traced
    // from. If text could not be allocated, the contours are still drawn and the scale bar ends up
    // without labels.
    if (text) draw_isocontours(w, text, TEXT);
    show_points(w, [](int win) {
        set_mapping_color(win, COLORMAP.lutRed, COLORMAP.lutGreen, COLORMAP.lutBlue, 2);
    });
    xplot_rainbow_silent(w, -0.15f, 0.65f, -0.12f, 1.15f, 0, 255, 1);
    ColorScaleBar &b = GRAPH[w].scale[0];
    b.size = 1.0f;
    b.side = 0;
    b.labelColor = 0;
    b.noFrame = 0;
    char *format = static_cast<char *>(std::calloc(32, 1));
    if (format) {
        std::strcpy(format, "%.3f");
        // The old format goes once the new one exists. The new one is allocated rather than a
        // literal because the next call frees it here.
        std::free(b.format);
        b.format = format;
    }
    b.low = GRAPH[w].map.tenWords[8];
    b.high = GRAPH[w].map.tenWords[9];
    b.on = 1;
    Plot_annalzlvalues(text);
    std::free(text);
}

void send_surface4(int w, int n, const float *x, const float *y, const float *z,
                   const char *title, const char *x_units, const char *y_units, float x_scale) {
    // The last argument makes w current before its window is created or popped up; send_surface2
    // does so afterwards. No contour lines are drawn on this path, so the mesh goes straight to
    // the image map, with the caller's x_scale in place of a fixed one.
    if (!load_points(w, n, x, y, z, true)) return;
    finish_points(w, x_scale);
    show_points(w, [](int) { conv_drop_lut(2); });
    color_label_init4(w);
    xplot_title(w, title ? title : "");
    xplot_xunits(w, x_units ? x_units : "");
    xplot_yunits(w, y_units ? y_units : "");
    GRAPH[w].axis[0].gridStyle = GRAPH[w].axis[1].gridStyle = 12;
    xplot_redrawindow(w);
}

}  // namespace surface
}  // namespace gryvane
