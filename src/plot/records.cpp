// Plot-window records: the global records, their start-up and global reset, window
// numbers, and the moves of plot state between windows.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plot/plot.h"

// Keeps parallel arrays indexed by one window number and takes them through start-up, reset and
// hand-over. xplotsets_records empties the per-window state, then runs xplotsets_display_settings
// for pixels and dash styles and xplot_plot for axes, limits and attributes. An entry of
// xplot_windows tells whether a number is taken: zero is free, anything else is the X window using
// it. Copy_GRAPH hands a plot over by plain struct assignment and then clears pointers in the
// source. The start-up and reset functions overwrite pointers without freeing them, so whatever
// the records own has to be released first.
static_assert(sizeof(SurfaceDisplay) == 6468, "surface display record size");

PlotWindowRecord GRAPH[PLOT_WINDOWS];
// Has to move together with windownum: the page drawing reads its record through GRWIN but picks
// images and the 3-D view by windownum.
PlotWindowRecord *GRWIN = &GRAPH[1];
int windownum = 1;
PlotLayout *gra_win_info = nullptr;
// Inverted on purpose: with the minimum above the maximum the box is empty, and any ordinary point
// lies below the one and above the other.
float Bound_box[4] = {PLOT_FLT_MAX, PLOT_FLT_MAX, -PLOT_FLT_MAX, -PLOT_FLT_MAX};
PageAnnotation page_patch[PAGE_ANNOTATIONS];

unsigned long xplot_windows[PLOT_WINDOWS];
PlotWindowSlot mainplotwindow[PLOT_WINDOWS];
struct _XImage *localimage[PLOT_WINDOWS];
struct _XImage *localimageMap[PLOT_WINDOWS];
FunctDomainSave funct_domain_save[PLOT_WINDOWS];
SameSurfaceCache SAMESURF[PLOT_WINDOWS];
ComputedSurface RealComputedSurface[PLOT_WINDOWS];
View3DRecord VIEW3D[PLOT_WINDOWS];
Widget mainplotwindow3D[PLOT_WINDOWS][5];

char Prog_Name[64] = "";
PaperSettings PAPER = {0, 21.0f, 29.7f, 100.0f, 30.0f};
LogoPlacement Main_Logo = {1, 1.0f, 2.7f, 0.14f, 0.14f};
char *Main_Logo_FILE = nullptr;
DashStyle lineStyle[8];
// Each hex digit is one dash length, so "C424" stands for the lengths 12, 4, 2, 4.
const char *const defStyle[8] = {"11", "22", "33", "66", "AA", "FF", "C424", "F313"};
int depth = 0;
unsigned long black_pixel = 0, white_pixel = 1;
unsigned long bdrPixel = 0, normPixel = 0, zeroPixel = 0, bgPixel = 1;
int zeroWidth = 1, axisWidth = 0;
int PLOT_SETTING = 0, ROTATE = 0, PLOT_SETTING_CLOSE = 0, DRAW_PAGE_ANNOT = 0;
int EPS = 0;
int SQUARE = 0;
int PLOT_SETTING_OPEN = 1;
float Paper_pos[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// Not reversible: codes 6 to 8 and 13 to 15 both lead to entries 9 to 11.
const int pixcolordef[PLOT_COLOR_CODES] = {2, 6, 7, 0, 3, 8, 9, 10, 11, 12, 13, 14, 15, 9, 10, 11, 1, 5};
int pixcolor[PLOT_COLOR_CODES] = {2, 6, 7, 0, 3, 8, 9, 10, 11, 12, 13, 14, 15, 9, 10, 11, 1, 5};
int TYPE_PS = 2;

// Accepts record 0 too, although the searches for window numbers below start at 1.
static bool valid_window(int n) { return n >= 0 && n < PLOT_WINDOWS; }

void xplot_mark_redraw(int n) {
    if (valid_window(n)) mainplotwindow[n].pixmapWidth = 1;
}

// The index is not checked, so i must lie in 0 to PLOT_CURVES - 1.
void xplot_reset_curve_attributes(PlotWindowRecord &r, int i) {
    r.lineOff[i] = 0;
    r.marker[i] = 0;
    r.color[i] = i % 16;
    // Styles 0 and 1 go to the first two curves only; later ones cycle through 2 to 14. Curve 14
    // gets 2 + 12 = 14, and curve 15 gets 2 + 13 % 13 = 2 again.
    r.markerStyle[i] = i < 2 ? i : 2 + (i - 2) % 13;
    r.markerSize[i] = 3;
    r.lineStyle[i] = i % 16;
    r.lineWidth[i] = 1;
    r.step[i] = 1;
    r.bar[i] = 0;
    r.barHist[i] = 0;
}

static void color_scale_startup(ColorScaleBar &bar) {
    bar = ColorScaleBar{};
    bar.labelColor = 3;
    bar.size = 1.0f;
    bar.lastColor = 255;
}

static void circular_grid_startup(CircularGridState &c) {
    c = CircularGridState{};
    c.circleColor = c.rayColor = 3;
    c.circleLabelStep = c.rayLabelStep = 1;
    c.rayFlags = 1;
    c.sineLabelMode = 1;
    c.circleLabelSize = c.rayLabelSize = 1.0f;
    c.circleLabelAngle = 45.0f;
    // PLOT_MISSING leaves centre and radius automatic; zero would be a real coordinate.
    c.centerX = c.centerY = c.radius = PLOT_MISSING;
    c.sineStep = c.circleStep = c.rayStep = PLOT_MISSING;
}

void image_map_startup(ImageMapState &m) {
    m = ImageMapState{};
    m.gfx.reserved_codes[0] = 2;
    m.gfx.missing_value = PLOT_MISSING;
    for (float &f : m.gfx.reserved_factors) f = 1.0f;
    for (int32_t &c : m.gfx.level_curves) c = -1;
    // Zero is a valid window number, so -1 has to stand for no window.
    m.gfx.window = -1;
    for (int k = 4; k < 8; ++k) m.contourAddings[k] = -1;
    for (int k = 0; k < 256; ++k) {
        // An identity ramp: entry k holds k in all three tables, for example 200 in red, green and
        // blue at index 200.
        m.red[k] = m.green[k] = m.blue[k] = uint16_t(k);
        m.pixel[k] = k;
    }
}

void same_surface_startup(SameSurfaceCache &c) {
    c = SameSurfaceCache{};
    c.unitsX = c.unitsY = 1.0;
    // No axis type is negative, so -1 cannot equal the type of a real axis.
    c.xType = c.yType = -1;
}

static void axis_reset(AxisRecord &a) {
    a.type = 0;
    a.tickStep = -1.0f;
    a.reference = -1.0f;
    a.labelStep = -1;
    a.noLabel = 0;
    a.color = 3;
    a.thickness = 1;
    a.noAxis = 0;
    a.labelAngle = 0.0f;
    a.annotCount = 0;
    a.annotAxis = nullptr;
    a.annotValues = nullptr;
    a.annotTexts = nullptr;
}

// Leaves curve arrays, titles, units and image maps as they are; only settings, limits, objects
// and annotations go back to their defaults.
void xplot_plot() {
    Bound_box[0] = Bound_box[1] = PLOT_FLT_MAX;
    Bound_box[2] = Bound_box[3] = -PLOT_FLT_MAX;
    bdrPixel = black_pixel;
    for (PlotWindowRecord &r : GRAPH) {
        for (float &f : r.textSize) f = 0.0f;
        // Sizes are fractions: 60/512 is about 0.117 and 8/512 about 0.016.
        r.legend = PlotLegend{0, 0.0f, -0.06f, 60.0f / 512.0f, 8.0f / 512.0f};
        r.frame = 1;
        for (AxisRecord &a : r.axis) {
            axis_reset(a);
            a.gridStyle = 10;
            a.formula[0] = '\0';
        }
        r.axis[0].labelFormat[0] = r.axis[1].labelFormat[0] = '\0';
        r.limits[0] = r.limits[1] = PLOT_FLT_MAX;
        r.limits[3] = r.limits[4] = -PLOT_FLT_MAX;
        for (int i = 0; i < PLOT_CURVES; ++i) xplot_reset_curve_attributes(r, i);
        r.miter = 0;
        r.pad = 1;
        for (GraphicObject &o : r.objects) {
            // Type 0 is a usable kind, so a free slot needs the explicit marker; zeroed memory
            // would count as occupied.
            o.type = PLOT_FREE;
            o.text = nullptr;
        }
        for (AxisPatch &p : r.patches) {
            p.kind = PLOT_FREE;
            p.annotCount = 0;
            p.annotAxis = p.annotValues = nullptr;
            p.annotTexts = nullptr;
        }
    }
    for (PageAnnotation &p : page_patch) {
        p.kind = PLOT_FREE;
        p.text = nullptr;
    }
    PLOT_SETTING = ROTATE = PLOT_SETTING_CLOSE = DRAW_PAGE_ANNOT = 0;
}

// Turns hex digits into byte lengths and returns how many were stored, at most capacity - 1 so
// that the terminator fits. Null pointers, a capacity below 1 or a character that is not a hex
// digit give 0; in the last case the digits already converted stay in the buffer without a
// terminator. A digit 0 is stored as a zero byte, so the returned count, not the terminator, gives
// the length.
int ProcessStyle(const char *hex, char *dashes, int capacity) {
    if (!hex || !dashes || capacity < 1) return 0;
    int n = 0;
    for (; hex[n] && n < capacity - 1; ++n) {
        char c = hex[n];
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else return 0;
        dashes[n] = char(v);
    }
    dashes[n] = '\0';
    return n;
}

void ReversePixel(unsigned long *pixel) {
    // The second test must be an else: run on its own, it would turn the fresh white straight back
    // to black. Pixels of other colours stay unchanged.
    if (*pixel == black_pixel) *pixel = white_pixel;
    else if (*pixel == white_pixel) *pixel = black_pixel;
}

void xplotsets_display_settings(int screenDepth) {
    std::snprintf(Prog_Name, sizeof Prog_Name, "%s", "Kurvex");
    PAPER.width = 21.0f;
    PAPER.height = 29.7f;
    Main_Logo_FILE = nullptr;
    Main_Logo = {1, 1.0f, 2.7f, 0.14f, 0.14f};
    bdrPixel = black_pixel;
    // The flag is inverted against its name: 1 means monochrome, for screens of fewer than 4 bits,
    // and a depth of 8 gives 0.
    depth = screenDepth < 4 ? 1 : 0;
    for (PlotWindowRecord &r : GRAPH) r.monochrome = depth;
    for (int k = 0; k < 8; ++k)
        lineStyle[k].length = ProcessStyle(defStyle[k], lineStyle[k].dashes, 11);
    bgPixel = white_pixel;
    zeroPixel = normPixel = black_pixel;
    zeroWidth = 1;
    axisWidth = 0;
    // Must follow the conversion loop, which would otherwise fill style 0 with the dashes of "11"
    // again. Any window would do for the test, as all were just given the same flag.
    if (!GRWIN->monochrome) {  // a solid line where the screen can show colours
        lineStyle[0].dashes[0] = '\0';
        lineStyle[0].length = 0;
    }
}

void xplotsets_records(int screenDepth) {
    for (PlotWindowRecord &r : GRAPH) {
        r.currentCurve = -1;
        std::snprintf(r.title, sizeof r.title, "%s", "ZELMAR");
        std::snprintf(r.xUnits, sizeof r.xUnits, "%s", "X");
        std::snprintf(r.yUnits, sizeof r.yUnits, "%s", "Y");
        std::snprintf(r.zUnits, sizeof r.zUnits, "%s", "Z");
        for (float &d : r.domain) d = PLOT_MISSING;
        r.labelCapacity = r.labelCount = r.labelSpare = 0;
        r.labels = nullptr;
        r.contourTextSize = 1.0f;
        r.contourLabelDraw = 0;
        r.contourLabelBackground = 10;
        color_scale_startup(r.scale[0]);
        color_scale_startup(r.scale[1]);
        circular_grid_startup(r.circ);
        // Drops the array pointers without freeing them, so this may run only while no curve slot
        // owns memory.
        for (CurveData &c : r.curves) c = CurveData{};
        for (int i = 0; i < PLOT_CURVES; ++i) {
            r.present[i] = r.shown[i] = r.savedShown[i] = 0;
            r.kind[i] = -1;
        }
    }
    for (FunctDomainSave &f : funct_domain_save)
        f = {0, {PLOT_MISSING, PLOT_MISSING, PLOT_MISSING, PLOT_MISSING}};
    for (int n = 0; n < PLOT_WINDOWS; ++n) {
        same_surface_startup(SAMESURF[n]);
        xplot_windows[n] = 0;
        // The readout widget is the one field that outlives the reset of the slot, so it is saved
        // around the assignment.
        Widget readout = mainplotwindow[n].readout;
        mainplotwindow[n] = PlotWindowSlot{};
        mainplotwindow[n].readout = readout;
        for (Widget &w : mainplotwindow3D[n]) w = nullptr;
        localimage[n] = localimageMap[n] = nullptr;
        image_map_startup(GRAPH[n].map);
        RealComputedSurface[n] = ComputedSurface{};
        VIEW3D[n].on = 0;
    }
    xplotsets_display_settings(screenDepth);
    xplot_plot();
}

int get_windownumNofind(unsigned long xwindow) {
    // Zero marks a free entry, so without this test a null window would match the first unused
    // number.
    if (xwindow == 0) return -1;
    for (int n = 1; n < PLOT_WINDOWS; ++n)
        if (xplot_windows[n] == xwindow) return n;
    return -1;
}

// Only finds the number and does not reserve it: until the caller stores an X window in
// xplot_windows, the next call returns the same one. -1 means that 1 to 11 are all taken.
int new_windownum() {
    for (int n = 1; n < PLOT_WINDOWS; ++n)
        if (xplot_windows[n] == 0) return n;
    return -1;
}

int nr_windownum() {
    int count = 0;
    for (int n = 1; n < PLOT_WINDOWS; ++n)
        if (xplot_windows[n] != 0) ++count;
    return count;
}

// Moves the plot rather than duplicating it: t takes over the arrays, and s stays usable with its
// titles, axis types and curve attributes. Bad numbers and s == t return at once; without the
// latter test the clearing of t would destroy the plot itself.
void Copy_GRAPH(int s, int t) {
    if (!valid_window(s) || !valid_window(t) || s == t) return;
    clear_all_all(t);
    // Read after the clearing and before the assignment overwrites it. The two windows swap format
    // pointers, so each string keeps exactly one holder.
    char *targetFormat = GRAPH[t].contourLabelFormat;
    GRAPH[t] = GRAPH[s];
    RealComputedSurface[t] = RealComputedSurface[s];
    funct_domain_save[t] = funct_domain_save[s];
    VIEW3D[t] = VIEW3D[s];

    PlotWindowRecord &r = GRAPH[s];
    // Everything t now owns is forgotten in s, so that nothing is freed twice.
    r.contourLabelFormat = targetFormat;
    RealComputedSurface[s].values = nullptr;
    funct_domain_save[s] = {0, {PLOT_MISSING, PLOT_MISSING, PLOT_MISSING, PLOT_MISSING}};
    VIEW3D[s].on = 0;
    VIEW3D[s].order = 0;
    for (int8_t &o : VIEW3D[s].options) o = 0;
    r.currentCurve = -1;
    xplot_mark_redraw(s);
    for (int i = 0; i < PLOT_CURVES; ++i) {
        // Slots without an allocation hold no arrays to hand over and are left as they are.
        if (r.curves[i].allocated != 0) {
            r.curves[i].count = r.curves[i].allocated = 0;
            r.curves[i].x = r.curves[i].y = nullptr;
            r.present[i] = r.shown[i] = r.savedShown[i] = 0;
            r.kind[i] = -1;
        }
    }
    for (GraphicObject &o : r.objects) {
        o.type = PLOT_FREE;
        o.text = nullptr;
    }
    // Objects name their window by number, so after a move from 3 to 5 those marked 3 become 5;
    // objects owned by another window keep their number.
    for (GraphicObject &o : GRAPH[t].objects)
        if (o.type != PLOT_FREE && o.owner == s) o.owner = (unsigned char)t;
    for (AxisPatch &p : r.patches) {
        p.kind = PLOT_FREE;
        p.annotCount = 0;
        p.annotAxis = p.annotValues = nullptr;
        p.annotTexts = nullptr;
    }
    for (AxisRecord &a : r.axis) {
        a.annotCount = 0;
        a.annotAxis = a.annotValues = nullptr;
        a.annotTexts = nullptr;
    }
    r.circ.on = 0;
    r.circ.sineList = r.circ.circleList = r.circ.rayList = nullptr;
    r.contourValues = nullptr;
    r.labelCapacity = r.labelCount = 0;
    r.labels = nullptr;
    // Equal stretch bounds mean automatic, so s falls back to automatic stretching.
    r.map.stretchLow = r.map.stretchHigh = 0.0f;
    r.map.stretchFirst = r.map.stretchLast = 0;
    r.map.shown = r.map.surfacePresent = 0;
    r.map.pointX = r.map.pointY = r.map.pointValue = nullptr;
    r.map.outlineX = r.map.outlineY = nullptr;
    r.map.triangles = r.map.neighbours = nullptr;
    r.map.rejected = nullptr;
    for (ColorScaleBar &b : r.scale) {
        b.on = 0;
        b.x1 = b.y1 = b.x2 = b.y2 = 0.0f;
        b.mode = 0;
    }
}

// Replaces the whole page table with deep copies; the caller keeps its own texts. The table needs
// PAGE_ANNOTATIONS entries and must not be page_patch itself, because each old text is freed
// before the new entry is read.
void cop_patch(const PageAnnotation *table) {
    if (!table) return;
    for (int i = 0; i < PAGE_ANNOTATIONS; ++i) {
        std::free(page_patch[i].text);
        page_patch[i] = table[i];
        // The struct assignment has just copied the caller's pointer; a private copy replaces it
        // so that the next call can free it.
        page_patch[i].text = table[i].text ? strdup(table[i].text) : nullptr;
    }
}

// Tries the pattern as given, then other sizes written over its first "18" (large) or "12" in
// place. The pattern must therefore be writable, and on success it names the font that loaded;
// after a failure it holds the last size tried.
int find_best_font_with(char *pattern, int large, const std::function<bool(const char *)> &load) {
    if (!pattern) return 0;
    if (load(pattern)) return 1;
    char *digits = std::strstr(pattern, large ? "18" : "12");
    if (!digits) return 0;
    static const int largeSizes[] = {19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                     33, 34, 17, 16, 15, 14, 13, 12, 11, 10};
    // Order is preference: from "12" the attempts go 11, 10, then 13 up to 24.
    static const int normalSizes[] = {11, 10, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    const int *sizes = large ? largeSizes : normalSizes;
    int count = large ? int(sizeof largeSizes / sizeof *largeSizes)
                      : int(sizeof normalSizes / sizeof *normalSizes);
    for (int k = 0; k < count; ++k) {
        char two[3];
        std::snprintf(two, sizeof two, "%.2d", sizes[k]);
        // Only the two digits are replaced, without the terminator, so the rest of the pattern
        // survives. This relies on each listed size having two digits.
        digits[0] = two[0];
        digits[1] = two[1];
        if (load(pattern)) return 1;
    }
    return 0;
}
