// The quick-send panel's placement grid (drawing and picking a cell) and the target
// rectangle of a send.
#include "workspace/quick_send.h"

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"
#include "app/numeric.h"
#include "export/export.h"
#include "workspace/HDF_Export_Data.h"

#include <Xm/Xm.h>

#include <cstdio>
#include <string>

namespace {

// Text that does not start with a number gives -1, the same as a typed -1, and Zel_geteditor3
// treats negative values as not given. Trailing text is ignored: "12abc" reads as 12.
int read_field(QuickSendView &v, const char *name) {
    int n = 0;
    return std::sscanf(v.text(name).c_str(), "%d", &n) == 1 ? n : -1;
}

void write_field(QuickSendView &v, const char *name, int value) {
    v.set_text(name, std::to_string(value));
}

bool panel_shown() { return Drawing_window[SLOT_EXPORT].shown != 0; }

int truncated(float v) { return gryvane::float_to_int<int>(v); }

}  // namespace

namespace workspace {
namespace quicksend {

// Edges count as inside, so a point on a shared edge lies in several cells and the nearest corner
// decides. On a tie the lower index stays: with 512 cells, point (512, 10) is 100 in squared
// distance from corner (512, 0) of both cell 0 and cell 1, and cell 0 is chosen. A point in no
// cell gives -1.
int pick_cell(const WorkspaceDisplay &grid, int px, int py) {
    long long best = 99999999;
    int chosen = -1;
    // nb_cell is the last index, hence the inclusive bound. A null cell array ends the loop before
    // its first pass.
    for (int k = 0; k <= grid.nb_cell && grid.cells; k++) {
        const WorkspaceCell &c = grid.cells[k];
        if (px < c.x || px > c.x + c.width || py < c.y || py > c.y + c.height) continue;
        // Squared distances cannot be negative, so -1 means that no corner has been measured yet.
        long long nearest = -1;
        for (int cx : {c.x, c.x + c.width}) {
            for (int cy : {c.y, c.y + c.height}) {
                const long long dx = px - cx, dy = py - cy, d = dx * dx + dy * dy;
                if (nearest < 0 || d < nearest) nearest = d;
            }
        }
        if (nearest < best) {
            best = nearest;
            chosen = k;
        }
    }
    return chosen;
}

}  // namespace quicksend
}  // namespace workspace

// The smaller ratio shows the whole display without distorting it: 1024 by 512 in a 256 by 256
// area gives 0.25 and 0.5, so 0.25 is used. An empty display gives 1, which avoids dividing by
// zero.
float HDF_gridGetScale(int areaWidth, int areaHeight) {
    workspace::quicksend::init_gridsetting();
    if (displ.width <= 0 || displ.height <= 0) return 1.0f;
    const float sx = float(areaWidth) / float(displ.width);
    const float sy = float(areaHeight) / float(displ.height);
    return sx < sy ? sx : sy;
}

// The outputs are cleared first, so an index out of range gives a 0 by 0 rectangle. Zel_geteditor3
// then treats that as no size given.
void grid_cell_geom_simple(int cell, int *x, int *y, int *width, int *height) {
    workspace::quicksend::init_gridsetting();
    *x = *y = *width = *height = 0;
    if (cell < 0 || cell > displ.nb_cell || !displ.cells) return;
    const WorkspaceCell &c = displ.cells[cell];
    *x = c.x, *y = c.y, *width = c.width, *height = c.height;
}

void Grid_draw_cells_simple(Widget area, int selected) {
    workspace::quicksend::init_gridsetting();
    // An unrealized widget has no window to draw in yet.
    if (!area || !XtIsRealized(area) || !display) return;
    Display *d = XtDisplay(area);
    Window w = XtWindow(area);
    Dimension aw = 0, ah = 0;
    XtVaGetValues(area, XmNwidth, &aw, XmNheight, &ah, nullptr);
    // The foreground and line settings made below stay on this context after the drawing.
    GC gc = INITC.imageGc ? INITC.imageGc : DefaultGC(d, DefaultScreen(d));
    XClearWindow(d, w);
    XSetForeground(d, gc, graphic_colors[0].pixel);
    XSetLineAttributes(d, gc, 1, LineSolid, CapButt, JoinMiter);
    // HDF_gridsetpos_simple uses the same scale, which keeps a click in step with the cells as
    // drawn.
    const float s = HDF_gridGetScale(aw, ah);
    // The frame starts one pixel in and is two smaller, so its far side stays visible. Sizes are
    // held at 0 because a negative one would become huge as unsigned.
    XDrawRectangle(d, w, gc, 1, 1, unsigned(std::max(0, truncated(displ.width * s) - 2)),
                   unsigned(std::max(0, truncated(displ.height * s) - 2)));
    for (int k = 0; k <= displ.nb_cell; k++) {
        const WorkspaceCell &c = displ.cells[k];
        const int x = truncated(c.x * s), y = truncated(c.y * s);
        const int cw = truncated(c.width * s), ch = truncated(c.height * s);
        XDrawRectangle(d, w, gc, x, y, unsigned(std::max(0, cw)), unsigned(std::max(0, ch)));
        // The selected cell is marked by its two diagonals; an index outside the grid, such as -1,
        // marks none.
        if (k == selected) {
            XDrawLine(d, w, gc, x, y, x + cw, y + ch);
            XDrawLine(d, w, gc, x + cw, y, x, y + ch);
        }
    }
    XFlush(d);
}

// The arguments are unused, which lets HDF_gridsetpos_simple call this directly for a redraw after
// a new choice.
void HDF_gridexpose(Widget, XtPointer, XtPointer) {
    if (!panel_shown()) return;
    Grid_draw_cells_simple(gryvane::export_data_widget(ED_drawingArea20), Send.cell);
}

void HDF_gridsetpos_simple(int x, int y, Widget area, int32_t *selected) {
    workspace::quicksend::init_gridsetting();
    if (displ.nb_cell < 0) return;
    Dimension aw = 0, ah = 0;
    // Without a widget the area stays 0 by 0, the scale of a non-empty display becomes 0, and the
    // test below stops before the division.
    if (area) XtVaGetValues(area, XmNwidth, &aw, XmNheight, &ah, nullptr);
    const float s = HDF_gridGetScale(aw, ah);
    if (s <= 0) return;
    // Window pixels go back to display units: at scale 0.25 a click at 100 means 400.
    const int px = truncated(x / s), py = truncated(y / s);
    const int cell = workspace::quicksend::pick_cell(displ, px, py);
    // A click outside the cells keeps the earlier choice.
    if (cell < 0) return;
    *selected = cell;
    HDF_gridexpose(area, nullptr, nullptr);
}

void HDF_sendzelexpose(XEvent *event) {
    if (!event || event->type != ButtonRelease || !panel_shown()) return;
    Widget area = gryvane::export_data_widget(ED_drawingArea20);
    if (!area || !XtIsRealized(area) || event->xbutton.window != XtWindow(area)) return;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, x = 0, y = 0;
    unsigned mask = 0;
    // The position is the pointer's when the release is handled, not the one stored in the event.
    QUERYPointer(XtWindow(area), &root, &child, &rx, &ry, &x, &y, &mask, 0);
    HDF_gridsetpos_simple(x, y, area, &Send.cell);
}

int Zel_geteditor3(int placement, int cell, int32_t *x, int32_t *y, int32_t *width,
                   int32_t *height, const char *fieldX, const char *fieldY,
                   const char *fieldWidth, const char *fieldHeight) {
    workspace::quicksend::init_gridsetting();
    QuickSendView &v = export_panel_view();
    const int W = displ.width, H = displ.height;
    int tx = 0, ty = 0, tw = 0, th = 0;
    // Placement 2 takes the rectangle of a grid cell; other values read the four text fields.
    if (placement == 2) {
        grid_cell_geom_simple(cell, &tx, &ty, &tw, &th);
    } else {
        tx = read_field(v, fieldX);
        ty = read_field(v, fieldY);
        tw = read_field(v, fieldWidth);
        th = read_field(v, fieldHeight);
        // One bad coordinate resets both: x of -1 with y of 200 becomes (0, 0).
        if (tx < 0 || ty < 0) tx = ty = 0;
    }
    write_field(v, fieldX, tx);
    write_field(v, fieldY, ty);
    // A size is written back only when both parts are positive, so an unreadable field keeps its
    // text.
    if (tw > 0 && th > 0) {
        write_field(v, fieldWidth, tw);
        write_field(v, fieldHeight, th);
    }
    // A missing size, or one equal to the whole display, is replaced by the one from
    // set_real_size. The limits below come after it because they must hold for that size too.
    if (tw <= 0 || th <= 0 || (tw == W && th == H)) set_real_size(&tw, &th);
    if (tw > W) {
        tw = W;
        write_field(v, fieldWidth, tw);
    }
    if (th > H) {
        th = H;
        write_field(v, fieldHeight, th);
    }
    // Only the start is brought back inside. Start and size are not checked together: start 900
    // with width 300 passes in a 1000 wide display.
    if (tx >= W) tx = 0;
    if (ty >= H) ty = 0;
    *x = tx, *y = ty, *width = tw, *height = th;
    return 1;
}
