// Form "HDF_print": the image print dialog, its context record and the view its logic
// works through.
#pragma once

#include <X11/Intrinsic.h>

#include "plot/plot_dialog_view.h"

struct _UxCHDF_print {
    Widget HDF_print, bulletinBoard35, text77, label110, menu3_p1, menu3_p1_b3, menu3_p1_b2,
        menu3, label123, text34, label61, bulletinBoard36, text79, text80, label112, label113,
        menu3_p3, menu3_p1_b7, menu3_p2_b1, menu3_p1_b8, menu18, pushButton60, label114,
        menu3_p2, menu3_p1_b4, menu3_p2_b5, menu3_p1_b5, menu3_p1_b6, menu3_p2_b4, menu11,
        label139, pushButton61, toggleButton39, text42, label88;
};
extern _UxCHDF_print *UxHDF_printContext;

Widget _Ux_create_HDF_print();
Widget _Uxbuild_HDF_print();
Widget create_HDF_print();

namespace gryvane {
// What the print logic does to the dialog's controls, by widget name.
using PrintDialogView = PlotFormView;
// The dialog's view; null while it has no form (and no test view).
PrintDialogView *print_dialog_view();
// Installs a view (a test's, or the form's own); the previous one is not deleted.
void set_print_dialog_view(PrintDialogView *view);
}  // namespace gryvane
