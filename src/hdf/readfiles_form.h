// The generated forms of the read-files window and the attribute window: their context
// records and the routines their callbacks call.
#pragma once

#include <Xm/Xm.h>

struct HDF_read_filesContextRec {
    Widget UxHDF_read_files;
    Widget UxbulletinBoard61;
    Widget Uxlabel180;
    Widget Uxtext111;
    Widget UxpushButton133;
    Widget UxpushButton134;
    Widget UxpushButton135;
    Widget UxpushButton136;
    Widget Uxlabel181;
    Widget Uxtext112;
    Widget Uxlabel182;
    Widget Uxform1;
    Widget UxscrolledWindow23;
    Widget UxscrolledList10;
    Widget UxscrolledWindow9;
    Widget UxscrolledList3;
    Widget Uxtext29;
    Widget Uxlabel33;
    Widget UxdrawingArea9;
    Widget UxpushButton137;
    Widget UxpushButton138;
    Widget Uxtext117;
    Widget Uxlabel188;
    Widget Uxlabel1;
    Widget UxpushButton12;
    Widget UxpushButton14;
    Widget Uxform2;
    Widget UxscrolledWindow24;
    Widget UxscrolledList11;
    Widget Uxform5;
    Widget UxscrolledWindow4;
    Widget UxscrolledText4;
    Widget UxpushButton67;
};
// Current context of the form's callbacks.
extern HDF_read_filesContextRec *UxHDF_read_filesContext;
// Context of the read-files window that exists; null before it is built and after it
// was destroyed.
HDF_read_filesContextRec *read_files_form();

Widget create_HDF_read_files();

// Routines of the read-files window's callbacks.
void Zel_getfilelistHDF2C(Widget list, XtPointer clientData, XtPointer callData, Widget dirField,
                          Widget fileField, Widget rasterField, Widget windowA, Widget windowB,
                          Widget listA);
void Zel_analtext_fileHDF2C(Widget fileField, Widget listA, Widget dirField, Widget rasterList,
                            Widget rasterField, Widget listB);
void Zel_getoptlisthdf(Widget list, XtPointer clientData, XtPointer callData);
int Zel_readfileselectHDF(HDF_read_filesContextRec *context);
void Zel_readcloseHDF(HDF_read_filesContextRec *context);
void Zelmar_destroyreadwindowHDF(HDF_read_filesContextRec *context);

// Directory browsing on the window's lists (list A is scrolledList10, list B scrolledList3).
void Zel_Load_Dir(Widget list);
void Zel_reset_liste(Widget list);
void Zel_reset_liste2C(Widget listA, Widget listB);
void Zel_set_dirname(Widget dirField, const char *path);
void stack_new_dir(Widget list, const char *dir);
void stack_set_dir(Widget list, const char *dir);
void Zel_readselect(Widget list, Widget dirField);
void Zel_readselect2C(Widget listA, Widget listB, Widget dirField);
void Zel_readback2C(Widget listA, Widget listB, Widget dirField);
void Zel_readgethome2C(Widget listA, Widget listB, Widget dirField);
void Zel_readgetcurrent2C(Widget listA, Widget listB, Widget dirField);
void Zel_analtext_dir2C(Widget listA, Widget listB, Widget dirField);
void Plot_analtext_filestring2C(Widget filterField, Widget listA, Widget listB);

// The attribute window.
struct HDF_attributesContextRec {
    Widget UxHDF_attributes;
    Widget UxpushButton5;
    Widget UxpushButton45;
    Widget Uxtext61;
    Widget UxscrolledWindow2;
    Widget UxscrolledText1;
};
extern HDF_attributesContextRec *UxHDF_attributesContext;
extern Widget HDF_attributes_shell;
Widget create_HDF_attributes();
// Context of the attribute window that exists; null when none.
HDF_attributesContextRec *attributes_form();
