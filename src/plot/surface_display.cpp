// Surface and contour maps, display half: a grid loaded into a slot, its contour levels
// drawn as curves of the current plot window and the mesh handed to the window's image map.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "app/numeric.h"
#include "plot/hooks.h"
#include "plot/plot.h"
#include "plot/xplot.h"

namespace gryvane {
namespace surface {

namespace {

bool valid(int n) { return n >= 0 && n < PLOT_WINDOWS; }

// A setpointer outside the slots falls back to slot 0, so the result can index Gfx and Tria
// directly.
int slot_now() { return setpointer >= 0 && setpointer < SLOTS ? setpointer : 0; }

// v + 0.5 truncated toward zero.
int rounded(float v) { return float_to_int<int>(std::trunc(double(v) + 0.5)); }

}  // namespace

// Loads a grid into a slot, draws its levels as curves and hands the slot to the current window's
// image map. keep_extent preserves the axis and value ranges shown so far, keep_curves the curves
// already in the window.
void Plot_Contour_Valuesnet(float **data, int nx, int ny, float missing_value, float map_factor,
                            int nb_levels, float x_min, float x_max, float y_min, float y_max,
                            const float *level_values, const int32_t *colours,
                            const int32_t *line_styles, const int32_t *line_widths,
                            const int32_t *label_switches, const int32_t *overlays,
                            const float *stretch, int lut, const uint16_t *red,
                            const uint16_t *green, const uint16_t *blue, int keep_extent,
                            int near_pixel, char **label_format, int keep_curves) {
    // A call that arrives while another is running does nothing. The flag is plain state, so each
    // way out after it is set has to clear it.
    if (Plot_Contour_ValuesnetRUN) return;
    Plot_Contour_ValuesnetRUN = 1;
    const int n = windownum;
    if (!valid(n)) {
        Plot_Contour_ValuesnetRUN = 0;
        return;
    }
    PlotWindowRecord &r = GRAPH[n];
    const SurfaceDisplay &shown = r.map.gfx;
    // An empty extent is taken to mean that the window has no map yet, so it moves on to the next
    // of slots 0 to 4, with 0 following 4. There is then nothing to keep, hence keep_extent is
    // dropped. Otherwise the current slot is loaded again.
    bool fresh = shown.x_min == shown.x_max || shown.y_min == shown.y_max;
    if (fresh) ++setpointer;
    if (setpointer > 4 || setpointer < 0) setpointer = 0;
    if (fresh) keep_extent = 0;
    const int s = setpointer;
    SurfaceDisplay &g = Gfx[s];
    SurfaceMesh &m = Tria[s];

    float keptExtent[4] = {0, 0, 0, 0}, keptRange[2] = {0, 0};
    if (!keep_extent && !keep_curves) {
        clear_all_all(n);
    } else if (!keep_extent) {
        r.currentCurve = -1;
        clear_pmima(n);
        destroy_mapping(n);
        clear_rainbow(n);
    } else {
        // shown refers to the window's live record and g to the slot that is cleared a few lines
        // down, so the kept values have to be copied out before the clearing starts.
        keptExtent[0] = shown.x_min;
        keptExtent[1] = shown.x_max;
        keptExtent[2] = shown.y_min;
        keptExtent[3] = shown.y_max;
        keptRange[0] = g.value_min;
        keptRange[1] = g.value_max;
        if (!keep_curves) {
            clear_data(n);
            clear_contourlabel(n);
        }
        destroy_mapping(n);
    }
    clear_DataStructure(s);
    clear_GfxStructure(s);
    m.in_use = 1;
    for (int16_t &d : DOPL) d = 0;
    for (int32_t &c : g.level_curves) c = -1;

    if (nb_levels < 0) nb_levels = 0;
    if (nb_levels > MAX_LEVELS) nb_levels = MAX_LEVELS;
    if (nb_levels > 0 && !level_values) nb_levels = 0;
    g.nb_levels = NbContours = nb_levels;
    bool anyLabel = false;
    for (int i = 0; i < nb_levels; ++i) {
        ContourLevel &l = g.levels[i];
        l.from = l.to = level_values[i];
        l.step = 1.0f;
        l.colour = colours ? colours[i] : 0;
        l.line_style = line_styles ? line_styles[i] : 0;
        l.line_width = line_widths ? line_widths[i] : 0;
        l.label = label_switches ? label_switches[i] : 0;
        if (l.label) anyLabel = true;
    }
    g.reserved_codes[0] = g.reserved_codes[1] = g.reserved_codes[2] = 98;
    g.reserved_codes[3] = 99;
    for (float &f : g.reserved_factors) f = 1.0f;
    g.missing_value = missing_value;
    r.sampling[0] = r.sampling[1] = map_factor > 0.1f ? map_factor : 1.0f;

    read_cont_from_net(data, nx, ny, missing_value, x_min, x_max, y_min, y_max);

    if (!keep_extent) {
        display_from_mesh(&g, m);
        xplot_limit_map(n, g.x_min, g.x_max, g.y_min, g.y_max);
        xplot_limit(n, g.x_min, g.x_max, g.y_min, g.y_max);
    } else {
        g.x_min = keptExtent[0];
        g.x_max = keptExtent[1];
        g.y_min = keptExtent[2];
        g.y_max = keptExtent[3];
        g.value_min = keptRange[0];
        g.value_max = keptRange[1];
    }
    g.window = n;
    if (WINDOW_WIDTH < 0 || WINDOW_HEIGHT < 0) xplot_set_proportion(n, nx, ny);
    // The window gets its own copy, and the old text is freed once that copy exists, so a failed
    // strdup leaves the old format in use.
    if (label_format && *label_format && Format_valid(*label_format)) {
        char *copy = strdup(*label_format);
        if (copy) {
            std::free(r.contourLabelFormat);
            r.contourLabelFormat = copy;
        }
    }
    // lut 256 stands for the caller's own tables; if one of them is missing, the colours stay as
    // they are. Another number goes to conv_drop_lut.
    if (lut == 256 && red && green && blue) {
        set_mapping_color(n, red, green, blue, 2);
        load_lut_on_window_sht(n, red, green, blue);
    } else if (lut != 256) {
        conv_drop_lut(lut);
    }
    xplot_do_nearpix(n, near_pixel);
    NEAR_PIXEL[s] = near_pixel;

    // Curves come before the hand-over because drawing writes the curve numbers into
    // g.level_curves, and hand_over_slot sends a copy of that record.
    draw_contour_levels(&m, g, 0, nullptr);
    Plot_contoursendimageback();
    if (stretch)
        set_mapping_strech(n, stretch[0], stretch[1], rounded(stretch[2]), rounded(stretch[3]));
    if (keep_extent) {
        xplot_limit_map(n, keptExtent[0], keptExtent[1], keptExtent[2], keptExtent[3]);
        xplot_limit(n, keptExtent[0], keptExtent[1], keptExtent[2], keptExtent[3]);
    }
    if (overlays) {
        if (overlays[0]) {
            xplot_do_mapping(n, 1);
            contour_adding[n][1] = 1;
            SEND_DONE[s] = 1;
        }
        if (overlays[1]) Plot_contoursendtriangles(n);
        if (overlays[2]) Plot_contoursenddots(n);
        if (overlays[3]) Plot_contoursendregion(n);
    }
    if (anyLabel) set_DRAWcontour_label(n, 1);
    surfacestretch_print(n);
    xplot_redrawindow(n);
    Plot_Contour_ValuesnetRUN = 0;
}

void draw_contour_levels(SurfaceMesh *m, SurfaceDisplay &g, int first,
                         const std::function<void(int)> &drawn) {
    std::vector<float> levels;
    // The traced list starts at first, so index k in the callback is level first + k of the
    // record: with first = 3, k = 0 is g.levels[3].
    for (int i = first; i < g.nb_levels; ++i) levels.push_back(g.levels[i].from);
    // All levels traced in one pass; each level's line drawn as its own curve, as a call of
    // computecontours for that level alone leaves it.
    trace_levels(m, levels.data(), int(levels.size()),
                 [&](int k, const float *x, const float *y, int got) {
                     // This leaves the level's points in the mesh, and Contour_Draw_data below
                     // uses them up before the next level arrives. A level without points gets no
                     // curve and no call of drawn.
                     if (!contour_level_points(m, levels[size_t(k)], x, y, got)) return false;
                     if (m->nb_contour_points <= 0) return true;
                     const ContourLevel &l = g.levels[first + k];
                     Contour_Draw_data(m, l.colour, l.line_style, l.line_width, l.label,
                                       &g.level_curves[first + k]);
                     if (drawn) drawn(first + k);
                     return true;
                 });
}

// Turns the contour points held by the mesh into a curve of the current window, then frees them.
// Scaling uses the current slot's record, so m has to be the mesh of that slot. When no curve is
// to be had (c below 0), that number is still reported through curve and the points are dropped
// undrawn.
void Contour_Draw_data(SurfaceMesh *m, int colour, int line_style, int line_width, int label,
                       int32_t *curve) {
    if (setpointer < 0 || !m || m->nb_contour_points < 2 || !m->contour_x || !m->contour_y) return;
    int c = get_plot_stack();
    if (curve) *curve = c;
    const SurfaceDisplay &g = Gfx[slot_now()];
    if (c >= 0) {
        contour_load_labels(m, c, label);
        Update_curve_settings(colour, line_style, line_width, label, c);
        int count = m->nb_contour_points;
        float *xs = static_cast<float *>(std::malloc(size_t(count) * sizeof(float)));
        float *ys = static_cast<float *>(std::malloc(size_t(count) * sizeof(float)));
        if (xs && ys) {
            for (int k = 0; k < count; ++k) {
                float x = m->contour_x[k], y = m->contour_y[k];
                // A SEPARATOR pair divides pieces of the line and must pass unscaled to stay
                // recognisable. Other points go from the 0 to 1 range to axis units: with x from
                // -180 to 180, 0.25 becomes -90.
                if (x == SEPARATOR && y == SEPARATOR) {
                    xs[k] = ys[k] = SEPARATOR;
                } else {
                    xs[k] = x * (g.x_max - g.x_min) + g.x_min;
                    ys[k] = y * (g.y_max - g.y_min) + g.y_min;
                }
            }
            // The hook gets the addresses of both arrays and of count, so it may exchange or
            // resize them; what it leaves must be releasable with free.
            if (SMOOTH) gryvane::call_hook(gryvane::PLOT_HOOKS.smooth_polyline, &xs, &ys, &count);
            fill_data(windownum, xs, ys, count, c, 1);
        }
        std::free(xs);
        std::free(ys);
    }
    std::free(m->contour_x);
    std::free(m->contour_y);
    m->contour_x = m->contour_y = nullptr;
    m->nb_contour_points = 0;
    if (c >= 0) xplot_limit(windownum, g.x_min, g.x_max, g.y_min, g.y_max);
}

void Plot_contoursendimageback() { hand_over_slot(windownum, slot_now()); }

// The order of the ten values matters: entries 8 and 9 are z_min and z_max, which send_surface2
// later takes from tenWords as the ends of its scale bar. The mesh arrays must still be present at
// this call; show_points frees them right after it.
void hand_over_slot(int n, int s) {
    if (s < 0 || s >= SLOTS) return;
    const SurfaceMesh &m = Tria[s];
    // The mesh's words after the point count, in the order the image map keeps them.
    const float ten[10] = {float(m.nb_labels), m.x_scale, m.aspect_factor, m.smoothing_factor,
                           m.x_min, m.x_max, m.y_min, m.y_max, m.z_min, m.z_max};
    SurfaceDisplay g = Gfx[s];
    xplot_update_mapping(n, m.in_use, m.nx, m.ny, m.nb_outline, m.nb_contour_points,
                         m.nb_triangles, m.nb_points, ten, m.x, m.y, m.z, m.triangles,
                         m.neighbours, m.marks, &g);
}

// Adds up to eight levels behind those present and draws just the new ones. Seven equal steps
// include both ends: values from 0 to 14 give 0, 2, 4 and so on up to 14. text must hold a
// terminated string, since the levels are appended to it.
void draw_isocontours(int window, char *text, size_t capacity) {
    const int s = slot_now();
    SurfaceDisplay &g = Gfx[s];
    SurfaceMesh &m = Tria[s];
    float step = (g.value_max - g.value_min) / 7.0f;
    const int first = g.nb_levels;
    for (int i = 0; i < 8; ++i) {
        float level = g.value_min + float(i) * step;
        if (g.nb_levels >= MAX_LEVELS) break;
        int k = g.nb_levels++;
        ContourLevel &l = g.levels[k];
        l.from = l.to = level;
        l.step = 1.0f;
        l.colour = i % 13;
        l.line_style = l.line_width = l.label = 0;
    }
    draw_contour_levels(&m, g, first, [&](int k) {
        if (!text || capacity == 0) return;
        const double level = g.levels[k].from;
        // The level is written twice because Plot_annalzlvalues reads pairs, a position and a
        // value. Text beyond the capacity is cut off.
        size_t used = std::strlen(text);
        if (used < capacity) std::snprintf(text + used, capacity - used, " %g %g ", level, level);
    });
    SurfaceDisplay copy = g;
    xplot_updatecontourGfx(window, &copy);
    xplot_redrawindow(window);
}

// Rebuilds the first scale bar of GRWIN from a text of number pairs. Old labels are freed and the
// count set to 0 before the text is looked at, so a null text leaves an empty bar.
void Plot_annalzlvalues(char *text) {
    if (!GRWIN) return;
    ColorScaleBar &b = GRWIN->scale[0];
    if (!b.positions || !b.values) {
        std::free(b.positions);
        std::free(b.values);
        b.positions = static_cast<float *>(std::calloc(256, sizeof(float)));
        b.values = static_cast<float *>(std::calloc(256, sizeof(float)));
    }
    if (!b.texts) b.texts = static_cast<char **>(std::calloc(256, sizeof(char *)));
    if (b.texts)
        for (int k = 0; k < 256; ++k) {
            std::free(b.texts[k]);
            b.texts[k] = nullptr;
        }
    b.count = 0;
    if (!text || !b.positions || !b.values || !b.texts) return;
    // Tabs, line ends and, where the signed comparison makes them negative, bytes from 128 up
    // become blanks. The caller's text itself is changed.
    for (char *p = text; *p; ++p)
        if (static_cast<signed char>(*p) < 32) *p = ' ';
    // The next word of at most 63 characters; longer words are skipped whole.
    char *p = text;
    auto next_number = [&](double *out) -> int {  // 1 number, 0 not a number, -1 end
        while (*p == ' ') ++p;
        if (!*p) return -1;
        char *start = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        size_t len = size_t(p - start);
        if (*p) ++p;
        if (len > 63) return 0;
        char word[64];
        std::memcpy(word, start, len);
        word[len] = '\0';
        // 8421 doubles as the no-value mark, so a word that reads as 8421 is refused like one that
        // is no number.
        double v = 8421.0;
        if (std::sscanf(word, "%lg", &v) != 1 || v == 8421.0) return 0;
        *out = v;
        return 1;
    };
    int n = 0;
    for (;;) {
        double a = 0, bv = 0;
        int got = next_number(&a);
        if (got < 0) break;
        if (got == 0) continue;
        got = next_number(&bv);
        if (got < 0) break;
        // A bad second word drops the first with it, and reading goes on behind both: "1 x 2 3"
        // yields the one pair 2 and 3.
        if (got == 0) continue;
        char *label = static_cast<char *>(std::malloc(20));
        if (label) std::snprintf(label, 20, "%.3f", bv);
        b.positions[n] = float(a);
        b.values[n] = float(bv);
        b.texts[n] = label;
        // The three arrays have 256 places, so further pairs are ignored.
        if (++n >= 256) break;
    }
    b.count = n;
}

}  // namespace surface
}  // namespace gryvane
