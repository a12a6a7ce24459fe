// Plot window forms by window number: the shell, its drawing area and read-out field,
// the expose callback and the choice of the current window.
#include <Xm/DrawingA.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "app/forms.h"
#include "plot/plot.h"
#include "plot/xplot.h"

static int window_of_widget(Widget w) {
    for (int n = 1; n < PLOT_WINDOWS; ++n)
        if (mainplotwindow[n].drawing == w) return n;
    return -1;
}

void Expose_drawing_plot(Widget w, XtPointer client, XtPointer call) {
    int n = window_of_widget(w);
    if (n < 0) return;
    bool curve = false;
    for (int i = 0; i < PLOT_CURVES && !curve; ++i) curve = GRAPH[n].present[i] == 1;
    if (curve || is_a_domap(n)) xplot_expose(w, client, call);
}

// Stand-in form: a shell "drawing" holding the drawing area and its hidden read-out.
int vexa_create_plot(int n) {
    if (n < 1 || n >= PLOT_WINDOWS || !display || !UxTopLevel) return n;
    PlotWindowSlot &s = mainplotwindow[n];
    if (s.shell) {
        XtPopup(s.shell, XtGrabNone);
        return n;
    }
    s.shell = XtVaCreatePopupShell("drawing", topLevelShellWidgetClass, UxTopLevel, XmNtitle, "drawing",
                                   XmNiconName, "drawing", XmNwidth, 474, XmNheight, 412, nullptr);
    s.drawing = XtVaCreateManagedWidget("drawingArea1", xmDrawingAreaWidgetClass, s.shell, XmNbackground,
                                        WhitePixel(display, screen), XmNresizePolicy, XmRESIZE_NONE,
                                        nullptr);
    XtAddCallback(s.drawing, XmNexposeCallback, Expose_drawing_plot, nullptr);
    s.readout = XtVaCreateManagedWidget("text1", xmTextWidgetClass, s.drawing, XmNx, 0, XmNy, 0,
                                        XmNwidth, 300, XmNmappedWhenManaged, False, nullptr);
    XtPopup(s.shell, XtGrabNone);
    xplot_windows[n] = XtWindow(s.drawing);
    return n;
}

int set_windownum_local(int n) {
    if (n <= 0) n = windownum;
    if (n < 0 || n >= PLOT_WINDOWS) return n;
    int result = n;
    if (!mainplotwindow[n].shell) result = vexa_create_plot(n);
    windownum = n;
    GRWIN = &GRAPH[n];
    return result;
}
