// Form of a plot window: a main window with the menus "Files", "Settings", "Math", "Misc"
// and "Drawing_area", its drawing area and the hidden read-out field. Every call builds a
// new form with a context record of its own.
#include <Xm/DrawingA.h>
#include <Xm/MainW.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "plot/plot.h"

// Builds the plot window's widget tree and connects its menu entries and drawing area to the plot
// operations. _Ux_create_drawing makes a context record, the build fills it through keep, and each
// kept widget is tied to that record. Menu callbacks find their form through UxDrawingContext,
// while drawing_form_widgets looks the record up from a widget. The two file-level pointers are
// valid for one build at a time, so forms have to be built one after another.
DrawingForm *UxDrawingContext = nullptr;

namespace {

// Set only while _Ux_create_drawing runs and null otherwise, so keep and push must not be called
// outside a build.
DrawingForm *building = nullptr;

Widget keep(Widget w) {
    // Widgets beyond the array's capacity are not listed in the record, but they still get their
    // context below.
    if (building->count < int(sizeof building->widgets / sizeof building->widgets[0]))
        building->widgets[building->count++] = w;
    UxPutContext(w, building);
    return w;
}

const gryvane::ContextBinder on(gryvane::context_slot<DrawingForm, &UxDrawingContext>());

// Each menu entry runs its operation with the form's drawing area.
template <void (*Op)(Widget)>
void with_drawing() {
    // Op is a template argument, so each instance is a plain function without captures that push
    // can take as a pointer. Without a current form the entry does nothing.
    if (UxDrawingContext) Op(UxDrawingContext->drawingArea1);
}

// Written out instead of using with_drawing because the window number has to be set from the
// drawing area's X window before the statistics run. XtWindow needs a real widget, hence the
// second test.
void statistics_of_window() {
    if (!UxDrawingContext || !UxDrawingContext->drawingArea1) return;
    set_windownum(XtWindow(UxDrawingContext->drawingArea1));
    Statisctics(UxDrawingContext->drawingArea1);
}

void push(Widget pane, const char *name, const char *label, void (*op)()) {
    Widget w = keep(gryvane::create_push(pane, name, label));
    on.activate(w, gryvane::act(op));
}

// Resizing finds the drawing area through the context, whereas the two handlers below use the
// widget that the callback delivers.
void resized(Widget, XtPointer) { with_drawing<Resize_mainwindow>(); }
void exposed(Widget w, XtPointer call) { Expose_drawing_plot(w, nullptr, call); }
void destroyed(Widget w, XtPointer) { Destroy_drawing_plot(w); }

}  // namespace

// Needs building to be set. The result is the main window, not the shell around it, and the shell
// is not passed through keep.
Widget _Uxbuild_drawing() {
    using namespace gryvane;
    Widget shell = create_form_shell("drawing", 478, 168, 474, 412);
    XtVaSetValues(shell, XmNtitle, "drawing", XmNiconName, "drawing", nullptr);
    Widget main = keep(create_widget(xmMainWindowWidgetClass, "drawing", shell, UNPLACED, UNPLACED,
                                     474, 412, {{XmNunitType, XmPIXELS}}));
    Widget bar = keep(create_widget(xmRowColumnWidgetClass, "menu2", main, UNPLACED, UNPLACED, UNPLACED,
                                    UNPLACED,
                                    {{XmNrowColumnType, XmMENU_BAR}, {XmNmenuAccelerator, "<KeyUp>F10"}}));

    // Each menu follows the same order: pane, entries, then the cascade button, which takes the
    // finished pane as its submenu.
    Widget files = keep(create_pane(bar, "menu1_p1"));
    push(files, "menu1_p1_b3", "Print...", with_drawing<Print_drawing>);
    push(files, "menu1_p1_b5", "Extract...", with_drawing<Extract_drawing>);
    push(files, "menu1_p1_b2", "Quit", with_drawing<Exit_drawing_plot>);
    keep(create_cascade(bar, "menu1_top_b1", "Files", files));

    Widget settings = keep(create_pane(bar, "menu2_p3"));
    push(settings, "menu2_p3_b1", "Title...", with_drawing<Title_drawing>);
    push(settings, "menu2_p3_b2", "Plot setting...", with_drawing<Plot_settings>);
    push(settings, "menu2_p3_b3", "Axis setting...", with_drawing<Plot_axis_settings>);
    keep(create_cascade(bar, "menu2_top_b3", "Settings", settings));

    Widget math = keep(create_pane(bar, "menu2_p4"));
    push(math, "menu2_p4_b1", "Statistics", statistics_of_window);
    push(math, "menu2_p4_b2", "Smooth & fit...", with_drawing<SmoothandFit>);
    keep(create_cascade(bar, "menu2_top_b4", "Math", math));

    Widget misc = keep(create_pane(bar, "menu2_p5"));
    push(misc, "menu2_p5_b1", "Clear window", with_drawing<Clear_all_drawing>);
    keep(create_cascade(bar, "menu2_top_b5", "Misc", misc));

    Widget area = keep(create_pane(bar, "menu1_p2"));
    push(area, "menu1_p2_b3", "Zoom", with_drawing<Zoom_drawing_plot>);
    push(area, "menu1_p2_b1", "Rescale", with_drawing<Rescale_drawing_plot>);
    push(area, "menu1_p2_b5", "Show values", with_drawing<Values_drawing_plot>);
    push(area, "menu1_p2_b4", "Clear area", with_drawing<Clear_drawing_plot>);
    keep(create_cascade(bar, "menu1_top_b2", "Drawing_area", area));

    // XmRESIZE_NONE stops the drawing area from changing its own size to suit its child, the text
    // field.
    Widget drawing = keep(create_widget(xmDrawingAreaWidgetClass, "drawingArea1", main, UNPLACED, UNPLACED,
                                        UNPLACED, UNPLACED,
                                        {{XmNresizePolicy, XmRESIZE_NONE}, colour(XmNbackground, "white")}));
    building->drawingArea1 = drawing;
    // Being a child of the drawing area, the field lies over the plot instead of taking space
    // beside it.
    Widget text = keep(create_text("text1", drawing, 240, 10, 230, 30,
                                     {{XmNborderWidth, 1},
                                      colour(XmNborderColor, "red"),
                                      colour(XmNforeground, "black"),
                                      {XmNmarginWidth, WIDGET_MARGIN},
                                      {XmNmarginHeight, WIDGET_MARGIN}}));
    building->text1 = text;

    // Registered on the main window, so destroyed receives that widget, while the resize and
    // expose handlers belong to the drawing area.
    on.destroy(main, building, act(destroyed));
    on.resize(drawing, act(resized));
    on.expose(drawing, act(exposed));
    // The null arguments are the command window and the two scroll bars, which this form does not
    // have.
    XmMainWindowSetAreas(main, bar, nullptr, nullptr, nullptr, drawing);
    return main;
}

Widget _Ux_create_drawing() {
    building = gryvane::new_context_record<DrawingForm>();
    // The previous context is put back after the build, so creating a form from another form's
    // callback leaves that callback with its own context.
    DrawingForm *previous = UxDrawingContext;
    UxDrawingContext = building;
    Widget top = _Uxbuild_drawing();
    UxDrawingContext = previous;
    building = nullptr;
    return top;
}

// The widget argument is ignored; each form gets a shell of its own.
Widget create_drawing(Widget) { return _Ux_create_drawing(); }

// Accepts any widget that went through keep, such as the main window returned by create_drawing.
// Both results are null when the widget has no context.
void drawing_form_widgets(Widget form, Widget *drawing, Widget *readout) {
    auto *f = static_cast<DrawingForm *>(UxGetContext(form));
    *drawing = f ? f->drawingArea1 : nullptr;
    *readout = f ? f->text1 : nullptr;
}
