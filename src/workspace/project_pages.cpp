// The workspace project pages of the Export Data form: page switches, the Motif side of the
// send list and map toggles, the project page's widgets as the project choice uses them,
// and the cell-mapping page (cells of the current display: stepping, proposing, creating,
// deleting, and the cell map).
#include "workspace/workspace.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/display.h"
#include "export/export.h"
#include "workspace/HDF_Export_Data.h"

#include <Xm/List.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Connects the Motif callbacks of the export form to the project list, the map toggles and an
// editor for the cells of the current display. A display's nb_cell is the index of its last cell,
// so -1 is an empty table and loops run up to and including it. Stepping goes through the stored
// cells and then through computed places kept in PROPOSEDCELL, which the map draws and
// HDFPRJ_createcell can turn into a stored cell. Changes to the table are saved when a project
// name is set. The project page's own widgets are driven through MotifProjectPageView, which
// bind_project_page_view installs.
void HDF_DRXPRdestroyPRDIR() { gryvane::forget_slot(SLOT_EXPORT); }


void Zel_gridselectList2(Widget, XtPointer, XtPointer call) {
    const XmListCallbackStruct *cbs = static_cast<const XmListCallbackStruct *>(call);
    if (!cbs || !cbs->item) return;
    // XmStringUnparse allocates the text, so it is released with XtFree once the click has been
    // handled.
    char *text = static_cast<char *>(XmStringUnparse(cbs->item, nullptr, XmCHARSET_TEXT,
                                                     XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    workspace::project_list_clicked(text ? text : "");
    XtFree(text);
}

namespace workspace {

// The last member, step, is -1 while stepping through stored cells; otherwise it is the
// propose_cell position, 0 to 2, that produced the cell.
CellProposal PROPOSEDCELL = {false, {0, 0, 0, 0}, -1};

WorkspaceDisplay *current_display() {
    WorkspaceDisplayTable &t = DisplayBase;
    // nb_displ is the index of the last display, so a current index equal to it is still valid.
    if (!t.displays || t.currentDisplay < 0 || t.currentDisplay > t.nb_displ) return nullptr;
    return &t.displays[t.currentDisplay];
}

namespace {

// Cells that only share an edge do not overlap: with one at x 0 of width 512 and another at x 512,
// the test 512 < 512 fails.
bool overlaps(const WorkspaceCell &a, const WorkspaceCell &b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Checks against the cells only, not the display's bounds; an empty table leaves every place free.
bool free_place(const WorkspaceDisplay &d, const WorkspaceCell &c) {
    for (int k = 0; d.cells && k <= d.nb_cell; k++)
        if (overlaps(c, d.cells[k])) return false;
    return true;
}

}  // namespace

bool propose_cell(const WorkspaceDisplay &d, int where, int width, int height,
                  WorkspaceCell *out) {
    // *out is written only on success. For a 512 x 512 cell on a 1024 x 1024 display, position 0
    // gives (1024, 0), right of the display, and position 1 gives (0, 1024), below it. Position 2
    // searches inside; with one cell of that size at (0, 0) it finds (512, 0).
    if (width < 1 || height < 1) return false;
    WorkspaceCell c{0, 0, width, height};
    if (where == 0 || where == 1) {
        if (where == 0) c.x = d.width;
        else c.y = d.height;
        // Stored cells may lie outside the display, so even these places can be taken.
        if (!free_place(d, c)) return false;
        *out = c;
        return true;
    }
    if (where != 2 || width > d.width || height > d.height) return false;
    // A free place starts at the display's edge or at an edge of a cell.
    std::vector<int> xs{0}, ys{0};
    for (int k = 0; d.cells && k <= d.nb_cell; k++) {
        xs.push_back(d.cells[k].x + d.cells[k].width);
        ys.push_back(d.cells[k].y + d.cells[k].height);
    }
    // Sorted edges make the search go from top to bottom and, within a row, from left to right.
    // Repeated edges only repeat a test.
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    for (int y : ys)
        for (int x : xs) {
            c.x = x, c.y = y;
            if (x + width <= d.width && y + height <= d.height && free_place(d, c)) {
                *out = c;
                return true;
            }
        }
    return false;
}

bool add_cell(WorkspaceDisplay &d, const WorkspaceCell &cell) {
    // A null table counts as empty whatever nb_cell says.
    const int count = d.cells ? d.nb_cell + 1 : 0;
    // Only an exact duplicate is refused; a cell that overlaps others is accepted.
    for (int k = 0; k < count; k++) {
        const WorkspaceCell &c = d.cells[k];
        if (c.x == cell.x && c.y == cell.y && c.width == cell.width && c.height == cell.height)
            return false;
    }
    // The cell index is 16-bit in the table and the files.
    if (count >= 32767) return false;
    // The new table is filled before the old one is deleted, so cell may refer to an element of
    // d.cells. The table must come from new[], as it is released with delete[].
    WorkspaceCell *cells = new WorkspaceCell[count + 1];
    if (count) std::copy(d.cells, d.cells + count, cells);
    cells[count] = cell;
    delete[] d.cells;
    d.cells = cells;
    // The old count is the index of the added cell: with three cells at 0 to 2, the fourth makes
    // nb_cell 3.
    d.nb_cell = int16_t(count);
    return true;
}

bool delete_cell(WorkspaceDisplay &d, int index) {
    if (!d.cells || index < 0 || index > d.nb_cell) return false;
    // Closes the gap by moving the later cells down one place; the array keeps its allocated size.
    std::copy(d.cells + index + 1, d.cells + d.nb_cell + 1, d.cells + index);
    d.nb_cell--;
    // Deleting the last of three cells while it is current moves the current index from 2 to 1. An
    // emptied table leaves it at 0 with nb_cell at -1, so users of currentCell must test it
    // against nb_cell.
    if (d.currentCell > d.nb_cell) d.currentCell = int16_t(std::max(d.nb_cell, int16_t(0)));
    return true;
}

}  // namespace workspace

namespace {

const char *const kCellPageFields[4] = {"text35", "text36", "text37", "text38"};

bool read_number(const std::string &text, int *value) {
    return std::sscanf(text.c_str(), "%d", value) == 1;
}

// The four fields of the cell page; false when one is not a number.
bool cell_page_fields(WorkspaceCell *c) {
    // *c is assigned only after all four fields have been read, so it is untouched on failure.
    ExportPanelView &v = export_panel_view();
    int values[4];
    for (int k = 0; k < 4; k++)
        if (!read_number(v.text(kCellPageFields[k]), &values[k])) return false;
    *c = {values[0], values[1], values[2], values[3]};
    return true;
}

void save_cells() {
    // Without a project name the change stays in memory.
    if (!PRO_filename.empty()) Zel_gridSaveonfile(DisplayBase.currentDisplay);
}

// The cell map: the display's cells scaled into the drawing area under two title lines,
// the current cell in red and the proposed one in yellow.
void draw_cell_map() {
    Widget area = gryvane::export_data_widget(ED_drawingArea3);
    // XtWindow gives a usable window only for a realized widget.
    if (!Drawing_window[SLOT_EXPORT].shown || !area || !XtIsRealized(area) || !display) return;
    Dimension aw = 0, ah = 0;
    XtVaGetValues(area, XmNwidth, &aw, XmNheight, &ah, nullptr);
    Window win = XtWindow(area);
    GC gc = XCreateGC(display, win, 0, nullptr);
    XSetForeground(display, gc, RGB[0].pixel);
    XFillRectangle(display, win, gc, 0, 0, aw, ah);
    const WorkspaceDisplay *d = workspace::current_display();
    const workspace::CellProposal &p = workspace::PROPOSEDCELL;
    char line[128];
    XSetForeground(display, gc, RGB[1].pixel);
    if (d) {
        std::snprintf(line, sizeof line, "Display %d: %d x %d, %d cells",
                      DisplayBase.currentDisplay, d->width, d->height, d->nb_cell + 1);
        XDrawString(display, win, gc, 4, 12, line, int(std::strlen(line)));
        // A proposal takes the place of the current cell in the title, as it does in the
        // highlighting below.
        const WorkspaceCell *c = p.set ? &p.cell
                                       : (d->cells && d->currentCell >= 0 &&
                                          d->currentCell <= d->nb_cell)
                                             ? &d->cells[d->currentCell]
                                             : nullptr;
        if (c) {
            std::snprintf(line, sizeof line, "%s %d %d %d %d", p.set ? "New cell:" : "Cell:", c->x,
                          c->y, c->width, c->height);
            XDrawString(display, win, gc, 4, 26, line, int(std::strlen(line)));
        }
    }
    const int top = 32;
    if (!d || aw < 4 || ah < top + 4) {
        XFreeGC(display, gc);
        return;
    }
    // The extent holds the display and a proposal outside it.
    double extentW = std::max(d->width, 1), extentH = std::max(d->height, 1);
    for (int k = 0; d->cells && k <= d->nb_cell; k++) {
        extentW = std::max(extentW, double(d->cells[k].x + d->cells[k].width));
        extentH = std::max(extentH, double(d->cells[k].y + d->cells[k].height));
    }
    if (p.set) {
        extentW = std::max(extentW, double(p.cell.x + p.cell.width));
        extentH = std::max(extentH, double(p.cell.y + p.cell.height));
    }
    // One scale for both axes keeps the proportions. With an area of 403 x 135 and an extent of
    // 2000 x 1000 the ratios are 400 / 2000 = 0.2 and 100 / 1000 = 0.1, so 0.1 is used; a 512 wide
    // cell then takes 51 pixels.
    const double scale = std::min((aw - 3) / extentW, (ah - top - 3) / extentH);
    auto box = [&](const WorkspaceCell &c, bool fill) {
        const int x = 1 + int(c.x * scale), y = top + 1 + int(c.y * scale);
        // At least one pixel each way keeps very small cells visible.
        const int w = std::max(1, int(c.width * scale)), h = std::max(1, int(c.height * scale));
        if (fill) XFillRectangle(display, win, gc, x + 1, y + 1, std::max(1, w - 1), std::max(1, h - 1));
        else XDrawRectangle(display, win, gc, x, y, w, h);
    };
    XSetForeground(display, gc, RGB[14].pixel);
    box({0, 0, d->width, d->height}, false);
    for (int k = 0; d->cells && k <= d->nb_cell; k++) {
        const bool current = !p.set && k == d->currentCell;
        XSetForeground(display, gc, current ? RGB[2].pixel : RGB[1].pixel);
        box(d->cells[k], current);
        // The outline is drawn again after the fill so that the current cell keeps its border.
        if (current) {
            XSetForeground(display, gc, RGB[1].pixel);
            box(d->cells[k], false);
        }
    }
    // Drawn last so that the proposal lies on top of any cell it covers.
    if (p.set) {
        XSetForeground(display, gc, RGB[10].pixel);
        box(p.cell, true);
    }
    XFreeGC(display, gc);
}

}  // namespace

void HDF_changezelmarcellmapping() {
    if (!Drawing_window[SLOT_EXPORT].shown) return;
    // The panel is opened first because the drawing is skipped while the area is not realized.
    gryvane::open_export_data_panel(EXPORT_PANEL_CELLS);
    draw_cell_map();
}

void HDF_gridexposeArea3(Widget, XtPointer, XtPointer) {
    WorkspaceCell c;
    // Numbers typed in the fields become the proposal on each exposure; if one of them is not a
    // number, the earlier proposal stays.
    if (cell_page_fields(&c)) {
        workspace::PROPOSEDCELL.set = true;
        workspace::PROPOSEDCELL.cell = c;
    }
    draw_cell_map();
}

void Drx_Pro_next_cell() {
    WorkspaceDisplay *d = workspace::current_display();
    if (!d || !d->cells || d->nb_cell < 0) return;
    workspace::CellProposal &p = workspace::PROPOSEDCELL;
    WorkspaceCell shown;
    // Stored cells come first. With two cells and the first current, successive calls show cell 1,
    // then the places right of, below and inside the display that are free, and then cell 0 again.
    if (p.step < 0 && d->currentCell < d->nb_cell) {
        d->currentCell++;
        p.set = false;
        shown = d->cells[d->currentCell];
    } else {
        // The proposal takes the size of the current cell. The clamp guards against a stale index,
        // and its upper bound is not negative because of the return above.
        const WorkspaceCell &last = d->cells[std::clamp<int>(d->currentCell, 0, d->nb_cell)];
        WorkspaceCell found{};
        // Resumes after the position shown last and passes over those where the cell does not fit.
        int step = p.step + 1;
        while (step <= 2 && !workspace::propose_cell(*d, step, last.width, last.height, &found))
            step++;
        if (step > 2) {
            p.step = -1;
            d->currentCell = 0;
            p.set = false;
            shown = d->cells[0];
        } else {
            p = {true, found, step};
            shown = found;
        }
    }
    draw_cell_map();
    // The final 0 only shows the numbers and leaves the geometry in INDEXIMA alone.
    set_celllabels(1, shown.x, shown.y, shown.width, shown.height, 0);
}

void HDFPRJ_createcell() {
    WorkspaceDisplay *d = workspace::current_display();
    if (!d) return;
    WorkspaceCell c;
    // Typed numbers win over the proposal, and 512 x 512 at the origin is the last resort.
    if (!cell_page_fields(&c))
        c = workspace::PROPOSEDCELL.set ? workspace::PROPOSEDCELL.cell : WorkspaceCell{0, 0, 512, 512};
    if (c.width < 1 || c.height < 1) return;
    if (workspace::add_cell(*d, c)) {
        // currentCell is left alone. If it was the last cell, the next step goes to the cell just
        // added.
        workspace::PROPOSEDCELL.step = -1;
        workspace::PROPOSEDCELL.set = false;
        save_cells();
    }
    draw_cell_map();
}

void HDFPRJ_deletecell() {
    WorkspaceDisplay *d = workspace::current_display();
    if (!d) return;
    // Removes the stored current cell, even while a proposal is being shown.
    if (workspace::delete_cell(*d, d->currentCell)) save_cells();
    ExportPanelView &v = export_panel_view();
    v.set_text("text35", "0");
    v.set_text("text36", "0");
    draw_cell_map();
}

void HDFPRJ_cancel() {
    // Leaving the page this way first adds the cell; a duplicate or a size below 1 is simply not
    // added.
    HDFPRJ_createcell();
    hdf_HDFPRJclose();
}

void Zel_gridselectList4(Widget, XtPointer, XtPointer call) {
    const XmListCallbackStruct *cbs = static_cast<const XmListCallbackStruct *>(call);
    if (cbs) select_send_list_row(cbs->item_position);
}

int HDFDRXEXPORT_Add(Widget toggle, int kind) {
    // A missing widget or one that is not a toggle counts as off, and that state is stored.
    const int on = toggle && XmIsToggleButton(toggle) && XmToggleButtonGetState(toggle) ? 1 : 0;
    workspace::store_map_toggle(kind, on);
    return on;
}

void set_toggle_addings(Widget coast, Widget rivers, Widget boundaries) {
    const int states[3] = {INDEXIMA.coastlines, INDEXIMA.riverRanks[0], INDEXIMA.boundaries};
    Widget toggles[3] = {coast, rivers, boundaries};
    // False suppresses the value-changed callbacks, so setting the toggles does not store their
    // states again.
    for (int k = 0; k < 3; k++)
        if (toggles[k] && XmIsToggleButton(toggles[k]))
            XmToggleButtonSetState(toggles[k], states[k] != 0, False);
}

namespace {

Widget ed(int entry) { return gryvane::export_data_widget(entry); }

// The project page on the real form; every call does nothing while the form is not built.
class MotifProjectPageView : public ProjectPageView {
  public:
    void show_project_page() override { gryvane::open_export_data_panel(EXPORT_PANEL_PROJECT); }
    void show_export_page() override {
        if (Drawing_window[SLOT_EXPORT].shown) gryvane::open_export_data_panel(EXPORT_PANEL_MAIN);
    }
    bool panel_shown() const override { return Drawing_window[SLOT_EXPORT].shown != 0; }
    void set_list_double_click_zero() override {
        if (Widget list = ed(ED_scrolledList2)) XtVaSetValues(list, XmNdoubleClickInterval, 0, nullptr);
    }
    void set_project_list(const std::vector<std::string> &items) override {
        Widget list = ed(ED_scrolledList2);
        if (!list) return;
        XmListDeleteAllItems(list);
        for (const std::string &item : items) {
            XmString s = XmStringCreateLocalized(const_cast<char *>(item.c_str()));
            // Position 0 appends, which keeps the order of items; the list makes its own copy, so
            // the string can be freed at once.
            XmListAddItemUnselected(list, s, 0);
            XmStringFree(s);
        }
    }
    void set_label62(const std::string &text) override {
        if (Widget w = ed(ED_label62)) hdf_setlabel(w, text.c_str());
    }
    std::string text45() const override { return gryvane::text_of(ed(ED_text45)); }
    std::string text46() const override { return gryvane::text_of(ed(ED_text46)); }
    void set_text45(const std::string &text) override {
        if (Widget w = ed(ED_text45)) gryvane::set_text_of(w, text.c_str());
    }
    void set_text46(const std::string &text) override {
        if (Widget w = ed(ED_text46)) gryvane::set_text_of(w, text.c_str());
    }
    void set_menu9(int choice) override {
        Widget menu = ed(ED_menu9);
        Widget item = ed(choice == 1 ? ED_menu1_p5_b4 : ED_menu1_p1_b10);
        // Changing the menu history shows the choice without running the button's callback.
        if (menu && item && (choice == 0 || choice == 1))
            XtVaSetValues(menu, XmNmenuHistory, item, nullptr);
    }
    void show_source_box(int choice) override {
        if (choice != 0 && choice != 1) return;
        // The choice maps one box and hides the other while both stay managed.
        if (Widget list = ed(ED_bulletinBoard14)) XtSetMappedWhenManaged(list, choice == 0);
        if (Widget typed = ed(ED_bulletinBoard19)) XtSetMappedWhenManaged(typed, choice == 1);
    }
};

// Static storage keeps the object alive for as long as the registered pointer may be used.
MotifProjectPageView motifView;

}  // namespace

namespace workspace {

void bind_project_page_view() { set_project_page_view(&motifView); }

}  // namespace workspace
