// The extract dialog of the plot windows: the curves of the current window written as
// "NEW_SET" blocks of x y lines into a file that never replaces another.
#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "plot/plot.h"
#include "plot/plot_dialog_view.h"

// Writes the curves of the current window to a new text file and runs the small form that asks for
// its name. Extract_drawing picks the window, builds the form on first use and shows it; its
// buttons lead to Plot_extract, which creates and fills the file, and to Plot_extractexit, which
// only hides the form. The W_vexatateplot entry under EXTRACT_DIALOG remembers whether the form
// exists and is shown, and view() reaches its text field. Plot_destroyextract resets both, so the
// next opening builds the form afresh.
struct UxDrawing_extractContextRec {
    Widget Uxdrawing_extract, UxpushButton20, UxpushButton11, Uxtext42, Uxlabel11;
};
UxDrawing_extractContextRec *UxDrawing_extractContext = nullptr;

namespace {

constexpr int EXTRACT_DIALOG = 7;
constexpr size_t NAME_ROOM = 1024;

gryvane::PlotFormView *view() { return gryvane::plot_form_view(EXTRACT_DIALOG); }

// Creates the typed name, or the first of its numbered names, exclusively; -1 when none.
int create_extract_file(std::string *name) {
    // The cut leaves space for two digits and the terminator within NAME_ROOM.
    std::string typed = name->substr(0, NAME_ROOM - 3);
    for (int k = 0; k < 100; ++k) {
        std::string candidate = typed;
        if (k > 0) {
            char number[8];
            // A typed "data" is tried as data, then data01 up to data99.
            std::snprintf(number, sizeof number, "%2.2d", k);
            candidate += number;
        }
        // O_EXCL makes the existence test and the creation one step, so an existing file is
        // refused, not truncated; any other failure also just moves on to the next number.
        int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
    }
    return -1;
}

}  // namespace

namespace gryvane {

bool write_extract_blocks(FILE *out, int n) {
    if (n < 0 || n >= PLOT_WINDOWS) return false;
    const PlotWindowRecord &g = GRAPH[n];
    for (int i = 0; i < PLOT_CURVES; ++i) {
        if (!g.present[i]) continue;
        const CurveData &c = g.curves[i];
        // A present curve that lacks either array still gets its header, as "NEW_SET 0".
        int count = c.x && c.y ? c.count : 0;
        std::fprintf(out, "NEW_SET %d\n", count);
        for (int k = 0; k < count; ++k)
            std::fprintf(out, "%g %g\n", double(c.x[k]), double(c.y[k]));
    }
    return !std::ferror(out);
}

}  // namespace gryvane

void Extract_drawing(Widget drawing) {
    if (drawing && XtWindow(drawing)) set_windownum(XtWindow(drawing));
    if (nothing_to_draw(windownum)) return;
    PlotDialogState &s = W_vexatateplot[EXTRACT_DIALOG];
    bool first = !s.created;
    if (first) {
        s.top = create_drawing_extract();
        if (!s.top) return;
        s.shown = 0;
    }
    if (!s.shown) UxPopupInterface(s.top, XtGrabNone);
    s.shown = 1;
    if (first) {
        setwindowcolormap(0, XtParent(s.top), nullptr);
        s.created = 1;
    }
    // Also done when the form is already up, so a name typed there is replaced by Extract_Name.
    if (gryvane::PlotFormView *v = view()) v->set_text("text42", Extract_Name);
}

void Plot_extract() {
    gryvane::PlotFormView *v = view();
    std::string name = v ? v->text("text42") : std::string(Extract_Name);
    int fd = create_extract_file(&name);
    FILE *out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!out) {
        if (fd >= 0) {
            // Without a stream nothing else closes the descriptor, and the empty file just created
            // would stay behind.
            close(fd);
            unlink(name.c_str());
        }
        XXX_message("Unable to open file!");
        return;
    }
    bool ok = gryvane::write_extract_blocks(out, windownum);
    // fclose stands first so that it runs even after a failed write; it also flushes, so a full
    // disk may show only here.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        unlink(name.c_str());
        XXX_message("Unable to open file!");
        return;
    }
    std::string text = "Extract file name: " + name;
    XXX_message(text.c_str());
}

void Plot_extractexit() {
    PlotDialogState &s = W_vexatateplot[EXTRACT_DIALOG];
    if (s.top) UxPopdownInterface(s.top);
    s.shown = 0;
}

void Plot_destroyextract() {
    PlotDialogState &s = W_vexatateplot[EXTRACT_DIALOG];
    s.created = s.shown = 0;
    s.top = nullptr;
    gryvane::PlotFormView *v = view();
    // The slot is emptied before the delete, so view() cannot hand out a dangling pointer.
    gryvane::set_plot_form_view(EXTRACT_DIALOG, nullptr);
    delete dynamic_cast<gryvane::MotifPlotFormView *>(v);
}

namespace {
const gryvane::ContextBinder on(
    gryvane::context_slot<UxDrawing_extractContextRec, &UxDrawing_extractContext>());
}

Widget _Ux_create_drawing_extract() {
    UxDrawing_extractContext = gryvane::new_context_record<UxDrawing_extractContextRec>();
    return nullptr;
}

Widget _Uxbuild_drawing_extract() {
    using namespace gryvane;
    UxDrawing_extractContextRec *c = UxDrawing_extractContext;
    Widget top = c->Uxdrawing_extract = create_form_top(
        "drawing_extract", xmBulletinBoardWidgetClass, 607, 213, 315, 126, (XtPointer)c);
    c->UxpushButton20 = create_push_button("pushButton20", top, 5, 95, 305, 26, "Close");
    c->UxpushButton11 = create_push_button("pushButton11", top, 5, 65, 305, 26, "Create new file");
    // Extract_drawing and Plot_extract ask the view for "text42", so the name must match theirs.
    c->Uxtext42 = create_text_field("text42", top, 5, 28, 305, 34);
    c->Uxlabel11 = create_label("label11", top, 5, 5, 200, 22, "Data file name",
                                {{XmNalignment, XmALIGNMENT_BEGINNING}});
    for (Widget w : {c->UxpushButton20, c->UxpushButton11, c->Uxtext42, c->Uxlabel11})
        UxPutContext(w, (XtPointer)c);
    on.activate(c->UxpushButton20, act(Plot_extractexit));
    on.activate(c->UxpushButton11, act(Plot_extract));
    on.destroy(top, c, act(Plot_destroyextract));
    return top;
}

Widget create_drawing_extract() {
    // Has to come first: the build step dereferences the record allocated here.
    _Ux_create_drawing_extract();
    Widget top = _Uxbuild_drawing_extract();
    gryvane::set_plot_form_view(EXTRACT_DIALOG, new gryvane::MotifPlotFormView(top, 15));
    return top;
}
