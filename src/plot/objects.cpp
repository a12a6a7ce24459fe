// Graphic objects of the plot windows (texts, boxes, lines, symbols, arrows, extra
// axes), page annotations, and the curve-attribute services of the curve analyses.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/numeric.h"
#include "plot/plot.h"

namespace {

// The value is the units digit of an object's stored type: object_of_kind compares it with type %
// 10, so a stored 13 and a stored 23 both count as symbols. Renumbering breaks that test.
enum ObjectKind { OBJ_TEXT = 0, OBJ_BOX = 1, OBJ_LINE = 2, OBJ_SYMBOL = 3, OBJ_ARROW = 4, OBJ_AXIS = 5 };
// Since 120 % 10 is 0, a legend text would pass for OBJ_TEXT; object_of_kind therefore refuses
// types of 100 and above.
constexpr unsigned char LEGEND_TEXT = 120;

// Keeps the low eight bits without clamping: 256 becomes 0 and -1 becomes 255.
unsigned char byte_of(int v) { return (unsigned char)(v & 0xff); }

// Null text yields an allocated empty string, so a null result means only that malloc failed. The
// caller owns the copy and releases it with std::free.
char *copy_of(const char *text) {
    const char *t = text ? text : "";
    size_t n = std::strlen(t);
    char *c = static_cast<char *>(std::malloc(n + 1));
    if (c) std::memcpy(c, t, n + 1);
    return c;
}

// The first free object of the current window, or null when all 100 are in use.
GraphicObject *free_object() {
    // The search runs over the current window, so the adders below place their object there and
    // store their argument n only as its owner. Finding a slot does not reserve it: it stays free
    // until the caller sets its type.
    for (GraphicObject &o : GRWIN->objects)
        if (o.type == PLOT_FREE) return &o;
    return nullptr;
}

// Shared by lines, boxes and arrows, which differ only in kind. With no free object the request is
// dropped without a message.
void add_segment(int kind, int n, int color, int width, int style, int symbol, int size, float x1,
                 float y1, float x2, float y2, int mode) {
    GraphicObject *o = free_object();
    if (!o) return;
    o->type = byte_of(get_draw_type(kind, mode));
    o->owner = byte_of(n);
    // The sign goes before the narrowing: -3 is stored as 3, where byte_of alone would give 253.
    o->color = byte_of(std::abs(color));
    o->lineStyle = byte_of(style);
    o->width = byte_of(width);
    o->symbol = byte_of(symbol);
    o->size = byte_of(size);
    o->text = nullptr;
    o->x1 = x1;
    o->y1 = y1;
    o->x2 = x2;
    o->y2 = y2;
}

// The object of slot `slot` of window n when it has kind `kind`, else null after the message.
GraphicObject *object_of_kind(int n, int slot, int kind, const char *message) {
    // Both indexes are checked before GRAPH is touched, so callers may pass a slot straight from
    // outside.
    if (n < 0 || n >= PLOT_WINDOWS || slot < 0 || slot >= PLOT_OBJECTS) {
        Plot_message(message);
        return nullptr;
    }
    GraphicObject &o = GRAPH[n].objects[slot];
    if (o.type == PLOT_FREE || o.type >= 100 || o.type % 10 != kind) {
        Plot_message(message);
        return nullptr;
    }
    return &o;
}

// Changes only the attributes; the type and both end points stay as the adder stored them. Nothing
// is drawn here.
void segment_redraw(int kind, const char *message, int n, int color, int width, int style,
                    int symbol, int size, int slot) {
    GraphicObject *o = object_of_kind(n, slot, kind, message);
    if (!o) return;
    o->owner = byte_of(n);
    o->color = byte_of(std::abs(color));
    o->width = byte_of(width);
    o->lineStyle = byte_of(style);
    o->symbol = byte_of(symbol);
    o->size = byte_of(size);
}

// Copies the scalar settings and the two strings but leaves the annotation list fields alone,
// which lets gra_axis_redraw keep an existing list.
void fill_patch(AxisPatch &p, const AxisPatchSettings &s) {
    p.kind = byte_of(s.kind);
    p.type = s.type;
    p.low = s.low;
    p.high = s.high;
    p.reference = s.reference;
    p.tickStep = s.tickStep;
    p.labelStep = s.labelStep;
    p.noLabel = int8_t(s.noLabel);
    // The stored text serves later as a number format, so one that Format_valid refuses is
    // replaced by a fixed one.
    const char *format = Format_valid(s.labelFormat) ? s.labelFormat : "%.1f";
    // Passing the format as an argument of "%s" copies its percent signs literally; a text too
    // long for the field is cut and still terminated.
    std::snprintf(p.labelFormat, sizeof p.labelFormat, "%s", format);
    std::snprintf(p.formula, sizeof p.formula, "%s", s.formula ? s.formula : "");
    p.labelAngle = s.labelAngle;
    p.tickFactor = s.tickFactor;
    p.titleFactor = s.titleFactor;
}

// Works in two passes over the text: the first counts the entries to size the three arrays, the
// second fills them. The old array pointers are overwritten, not freed, so both callers run
// clear_one_axis_patch beforehand.
void fill_patch_list(AxisPatch &p, char *text) {
    int count = 0;
    frst_anal_list_values(text, &count);
    p.annotCount = 0;
    p.annotAxis = p.annotValues = nullptr;
    p.annotTexts = nullptr;
    if (count <= 0) return;
    p.annotAxis = static_cast<float *>(std::calloc(size_t(count), sizeof(float)));
    p.annotValues = static_cast<float *>(std::calloc(size_t(count), sizeof(float)));
    p.annotTexts = static_cast<char **>(std::calloc(size_t(count), sizeof(char *)));
    int stored = 0;
    // If one of the three allocations fails, the second pass is skipped and stored stays 0.
    if (p.annotAxis && p.annotValues && p.annotTexts)
        anal_list_values(text, p.annotAxis, p.annotValues, p.annotTexts, &stored, count);
    // Records the entries actually filled, which may be fewer than the first pass counted.
    p.annotCount = stored;
    if (stored == 0) clear_one_axis_patch(&p);
}

// A negative *slot asks for a new entry: the first free index is written back, so the caller can
// pass the same variable again to replace that annotation. With entries 0 and 1 taken, -1 becomes
// 2. The entry is not taken until the caller sets its kind. Null means the table is full or the
// index is past its end.
PageAnnotation *page_slot(int *slot) {
    if (*slot < 0) {
        for (int k = 0; k < PAGE_ANNOTATIONS; ++k) {
            if (page_patch[k].kind == PLOT_FREE) {
                *slot = k;
                return &page_patch[k];
            }
        }
        return nullptr;
    }
    if (*slot >= PAGE_ANNOTATIONS) return nullptr;
    PageAnnotation &p = page_patch[*slot];
    // A reused entry gives up its old text here, because the callers then overwrite the pointer.
    std::free(p.text);
    p.text = nullptr;
    return &p;
}

// Page kinds have their own numbering: 0 text, 1 box, 2 line, 3 arrow. The arrow thus differs from
// OBJ_ARROW, which is 4. The size field carries the line width.
void page_segment(int kind, int *slot, int color, int dash, float width, float x1, float y1,
                  float x2, float y2) {
    PageAnnotation *p = page_slot(slot);
    if (!p) return;
    p->kind = byte_of(kind);
    p->color = byte_of(color);
    p->dash = dash;
    p->size = width;
    p->font = 0;
    p->text = nullptr;
    p->x1 = x1;
    p->y1 = y1;
    p->x2 = x2;
    p->y2 = y2;
    p->angle = 0.0f;
}

}  // namespace

// A symbol needs a single point, so the second one is zeroed. Unlike the segments, the colour is
// narrowed with its sign: -1 is stored as 255.
void gra_draw_symb(int n, float x, float y, int color, int symbol, int size, int mode) {
    GraphicObject *o = free_object();
    if (!o) return;
    o->type = byte_of(get_draw_type(OBJ_SYMBOL, mode));
    o->owner = byte_of(n);
    o->color = byte_of(color);
    o->lineStyle = 0;
    o->width = 0;
    o->symbol = byte_of(symbol);
    o->size = byte_of(size);
    o->text = nullptr;
    o->x1 = x;
    o->y1 = y;
    o->x2 = o->y2 = 0.0f;
}

void gra_draw_line(int n, int color, int width, int style, int symbol, int size, float x1,
                   float y1, float x2, float y2, int mode) {
    add_segment(OBJ_LINE, n, color, width, style, symbol, size, x1, y1, x2, y2, mode);
}

void gra_draw_box(int n, int color, int width, int style, int symbol, int size, float x1,
                  float y1, float x2, float y2, int mode) {
    add_segment(OBJ_BOX, n, color, width, style, symbol, size, x1, y1, x2, y2, mode);
}

void gra_draw_arr(int n, int color, int width, int style, int symbol, int size, float x1,
                  float y1, float x2, float y2, int mode) {
    add_segment(OBJ_ARROW, n, color, width, style, symbol, size, x1, y1, x2, y2, mode);
}

// Texts reuse the common record: size holds the style, x2 the angle and y2 the character size.
// Code that reads these fields must look at the type first.
void gra_draw_text(int n, float x, float y, float angle, float size, int color, int style,
                   const char *text, int mode) {
    GraphicObject *o = free_object();
    if (!o) return;
    // The copy is made before the type is set, so a failed allocation leaves the slot free.
    char *copy = copy_of(text);
    if (!copy) return;
    o->type = byte_of(get_draw_type(OBJ_TEXT, mode));
    o->owner = byte_of(n);
    o->color = byte_of(std::abs(color));
    o->lineStyle = o->width = o->symbol = 0;
    o->size = byte_of(style);
    o->text = copy;
    o->x1 = x;
    o->y1 = y;
    o->x2 = angle;
    o->y2 = size;
}

// A legend text belongs to a curve and has no position of its own. An empty text is stored as null
// rather than as an empty string.
void gra_text_legend(int n, int curve, float angle, float size, int color, int style,
                     const char *text) {
    GraphicObject *o = free_object();
    if (!o) return;
    o->type = LEGEND_TEXT;
    o->owner = byte_of(n);
    o->color = byte_of(color);
    o->lineStyle = o->width = o->symbol = 0;
    o->size = byte_of(style);
    o->text = text && text[0] ? copy_of(text) : nullptr;
    // The curve number travels in the x1 coordinate; NotMaskLegend converts it back to an integer
    // to find the curve's entry.
    o->x1 = float(curve);
    o->y1 = 0.0f;
    o->x2 = angle;
    o->y2 = size;
}

// An extra axis takes two records, a graphic object for its ends and look and an axis patch for
// its scale and labels. The object's size field holds the patch index that joins them.
void gra_draw_axis(int n, int color, int width, int symbol, int mode, float x1, float y1,
                   float x2, float y2, const char *text, const AxisPatchSettings &settings,
                   int annotFlag, char *annotText) {
    int patch = PLOT_AXIS_PATCHES - 1;  // all in use: the last one is taken over
    for (int k = 0; k < PLOT_AXIS_PATCHES; ++k) {
        if (GRWIN->patches[k].kind == PLOT_FREE) {
            patch = k;
            break;
        }
    }
    GraphicObject *o = free_object();
    // Leaves before the chosen patch is modified, so a window full of objects keeps its patches
    // unchanged.
    if (!o) return;
    o->type = byte_of(get_draw_type(OBJ_AXIS, mode));
    o->owner = byte_of(n);
    o->color = byte_of(std::abs(color));
    o->width = byte_of(std::abs(width));
    o->lineStyle = 0;
    o->symbol = byte_of(std::abs(symbol));
    o->size = byte_of(patch);
    o->text = blk_chain(text) ? copy_of(text) : nullptr;
    o->x1 = x1;
    o->y1 = y1;
    o->x2 = x2;
    o->y2 = y2;
    AxisPatch &p = GRWIN->patches[patch];
    // Clearing comes before filling because the patch may be one taken over from another axis,
    // with its own annotation list.
    clear_one_axis_patch(&p);
    fill_patch(p, settings);
    if (annotFlag && annotText) fill_patch_list(p, annotText);
}

// Position and type are kept; only the look changes.
void gra_symb_redraw(int n, int slot, int color, int symbol, int size) {
    GraphicObject *o = object_of_kind(n, slot, OBJ_SYMBOL, "Not a symbol to redraw!");
    if (!o) return;
    o->owner = byte_of(n);
    o->color = byte_of(color);
    o->symbol = byte_of(symbol);
    o->size = byte_of(size);
}

void gra_line_redraw(int n, int color, int width, int style, int symbol, int size, int slot) {
    segment_redraw(OBJ_LINE, "Not a line to redraw!", n, color, width, style, symbol, size, slot);
}

void gra_box_redraw(int n, int color, int width, int style, int symbol, int size, int slot) {
    segment_redraw(OBJ_BOX, "Not a box to redraw!", n, color, width, style, symbol, size, slot);
}

void gra_arr_redraw(int n, int color, int width, int style, int symbol, int size, int slot) {
    segment_redraw(OBJ_ARROW, "Not an arrow to redraw!", n, color, width, style, symbol, size,
                   slot);
}

// The anchor point in x1 and y1 stays; text, angle, size, style and colour are replaced.
void gra_text_redraw(int n, int slot, float angle, float size, int color, int style,
                     const char *text) {
    GraphicObject *o = object_of_kind(n, slot, OBJ_TEXT, "Not a text to redraw!");
    if (!o) return;
    // Copying before the old text is freed keeps the old object whole when memory runs out, and
    // also allows the argument to be the object's own text.
    char *copy = copy_of(text);
    if (!copy) return;
    o->owner = byte_of(n);
    o->color = byte_of(std::abs(color));
    o->size = byte_of(style);
    std::free(o->text);
    o->text = copy;
    o->x2 = angle;
    o->y2 = size;
}

void gra_axis_redraw(int n, int color, int width, int symbol, int slot, const char *text,
                     const AxisPatchSettings &settings, int replaceList, char *annotText) {
    GraphicObject *o = object_of_kind(n, slot, OBJ_AXIS, "Not an axis to redraw!");
    // The size field is about to index the patches, so a value outside the table ends the call
    // before anything changes.
    if (!o || o->size >= PLOT_AXIS_PATCHES) return;
    o->owner = byte_of(n);
    o->color = byte_of(std::abs(color));
    o->width = byte_of(std::abs(width));
    o->symbol = byte_of(std::abs(symbol));
    std::free(o->text);
    o->text = blk_chain(text) ? copy_of(text) : nullptr;
    // The patch comes from window n, where the object was found, which need not be the current
    // window.
    AxisPatch &p = GRAPH[n].patches[o->size];
    fill_patch(p, settings);
    if (replaceList) {
        clear_one_axis_patch(&p);
        if (blk_chain(annotText)) fill_patch_list(p, annotText);
    }
}

void gra_text_page(int *slot, float x, float y, float size, float angle, int color, int font,
                   const char *text) {
    // An empty text is ignored: it neither creates an annotation nor erases the one in the slot.
    if (!slot || !text || !text[0]) return;
    PageAnnotation *p = page_slot(slot);
    if (!p) return;
    p->kind = 0;
    p->color = byte_of(color);
    p->dash = 0;
    p->size = size;
    p->font = byte_of(font);
    p->text = copy_of(text);
    p->x1 = x;
    p->y1 = y;
    p->x2 = p->y2 = 0.0f;
    p->angle = angle;
}

void gra_line_page(int *slot, int color, int dash, float width, float x1, float y1, float x2,
                   float y2) {
    if (slot) page_segment(2, slot, color, dash, width, x1, y1, x2, y2);
}

void gra_box_page(int *slot, int color, int dash, float width, float x1, float y1, float x2,
                  float y2) {
    if (slot) page_segment(1, slot, color, dash, width, x1, y1, x2, y2);
}

void gra_arr_page(int *slot, int color, int dash, float width, float x1, float y1, float x2,
                  float y2) {
    if (slot) page_segment(3, slot, color, dash, width, x1, y1, x2, y2);
}

// Finds the two rear corners of an arrow head by working in axes turned along the shaft: r runs
// along it, u across it. Tail (0,10), tip (10,10), width 4 and length 3 give u = 10, r = 7 and v =
// 2, hence corners (7,8) and (7,12).
void xplot_draw_arrow(int headWidth, int headLength, int tailX, int tailY, int tipX, int tipY,
                      int *x1, int *y1, int *x2, int *y2) {
    double dx = double(tipX - tailX);
    // Device rows grow downwards, so the difference is reversed to measure dy upwards.
    double dy = double(tailY - tipY);
    double length = std::sqrt(dx * dx + dy * dy);
    // Without a direction there is no head: the four outputs keep their values, so the caller must
    // have set them.
    if (length == 0) return;
    double ex = dx / length, ey = dy / length;
    double u = ey * tipX + ex * tipY;
    double r = ex * tipX - ey * tipY - headLength;
    // Integer halving: widths 4 and 5 both give 2.
    int v = headWidth / 2;
    auto round = [](double a) { return gryvane::float_to_int<int>(a + 0.5); };
    *x1 = round(ey * (u - v) + ex * r);
    *y1 = round(ex * (u - v) - ey * r);
    *x2 = round(ey * (u + v) + ex * r);
    *y2 = round(ex * (u + v) - ey * r);
}

// Line style 8 and marker 0 are codes for "off". The one width argument serves both as line width
// and as marker size.
void cur_out_att(int n, int i, int lineStyle, int marker, int color, int step, int width) {
    if (n < 0 || n >= PLOT_WINDOWS || i < 0 || i >= PLOT_CURVES) return;
    // Only the off flag is set; the stored style and width survive.
    if (lineStyle == 8) GRAPH[n].lineOff[i] = 1;
    else xplot_line(n, i, 1, lineStyle, width);
    if (marker == 0) GRAPH[n].marker[i] = 0;
    else xplot_marker(n, i, 1, marker, width);
    GRAPH[n].color[i] = color;
    GRAPH[n].step[i] = step;
}

// The reading counterpart of cur_out_att. Null outputs are skipped, and an invalid window or curve
// leaves them all untouched. The size returned is the marker's, not the line width.
void cur_in_att(int n, int i, int *lineStyle, int *marker, int *color, int *step, int *size) {
    if (n < 0 || n >= PLOT_WINDOWS || i < 0 || i >= PLOT_CURVES) return;
    const PlotWindowRecord &r = GRAPH[n];
    if (lineStyle) *lineStyle = r.lineOff[i] ? 8 : r.lineStyle[i];
    // Because 0 means no marker here, a visible marker of style 0 is reported as 8; style 3 is
    // reported as 3.
    if (marker) *marker = !r.marker[i] ? 0 : (r.markerStyle[i] == 0 ? 8 : r.markerStyle[i]);
    if (color) *color = r.color[i];
    if (step) *step = r.step[i];
    if (size) *size = r.markerSize[i];
}

// Acts on the current window only.
void clear_this_curve(int i) {
    if (i < 0 || i >= PLOT_CURVES) return;
    PlotWindowRecord &r = *GRWIN;
    CurveData &c = r.curves[i];
    if (c.allocated != 0) {
        std::free(c.x);
        std::free(c.y);
        // Resetting the whole record drops the freed pointers and the allocated flag, so a second
        // call does not free them again.
        c = CurveData{};
        r.present[i] = r.shown[i] = r.savedShown[i] = 0;
        r.kind[i] = -1;
        xplot_mark_redraw(windownum);
    }
    // Stands outside the test above, so a label entry goes even when the curve holds no data.
    if (r.labels) clear_one_contourlabel(windownum, i);
}

// Returns 0 as soon as one legend text of the curve has lineStyle 1, else 1. gra_text_legend
// stores 0 there, so a new entry does not mask its curve.
int NotMaskLegend(int curve) {
    for (const GraphicObject &o : GRWIN->objects) {
        if (o.type > 100 && o.type != PLOT_FREE && gryvane::float_to_int<int>(o.x1) == curve &&
            o.lineStyle == 1)
            return 0;
    }
    return 1;
}

// An invalid window also counts as having nothing to draw. Curves are not examined directly here;
// a single object in use is enough for 0.
int nothing_to_draw(int n) {
    if (n < 0 || n >= PLOT_WINDOWS) return 1;
    if (get_emptywin(n) > 0 || is_rainbow_box(n) || GRAPH[n].circ.on) return 0;
    for (const GraphicObject &o : GRAPH[n].objects)
        if (o.type != PLOT_FREE) return 0;
    return 1;
}
