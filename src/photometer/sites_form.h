// The site-list window's form (X side).
#pragma once

#include <X11/Intrinsic.h>

struct Photometers_listContext {
    Widget UxPhotometers_list;
    Widget UxpushButton5;
    Widget UxscrolledWindow2;
    Widget UxscrolledList1;
};
extern Photometers_listContext *UxPhotometers_listContext;

Widget create_Photometers_list();
void Zel_get_photometer(Widget list, XtPointer clientData, XtPointer callData);
// The list of the site-list window; null while it is not built.
Widget photometer_list_widget();
