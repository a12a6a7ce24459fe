// The photometer browser window "Qimo_look" (X side): its context record, one widget per
// member in creation order, and its builder.
#pragma once

#include <X11/Intrinsic.h>

struct Qimo_lookContext {
    Widget UxQimo_look;
    Widget UxpushButton1;
    Widget UxpushButton2;
    Widget UxbulletinBoard2;
    Widget UxtoggleButton1;
    Widget UxpushButton4;
    Widget UxpushButton3;
    Widget Uxmenu4_p1;
    Widget Uxmenu4_p1_b1;
    Widget Uxmenu4_p1_b7;
    Widget Uxmenu4_p1_b8;
    Widget Uxmenu4_p1_b9;
    Widget Uxmenu4_p1_b10;
    Widget Uxmenu4_p1_b11;
    Widget Uxmenu4;
    Widget UxtoggleButton2;
    Widget Uxmenu4_p3;
    Widget Uxmenu4_p1_b5;
    Widget Uxmenu4_p1_b6;
    Widget Uxmenu2;
    Widget UxtoggleButton3;
    Widget Uxlabel16;
    Widget Uxlabel17;
    Widget UxtoggleButton4;
    Widget UxtoggleButton5;
    Widget Uxmenu4_p5;
    Widget Uxmenu4_p1_b13;
    Widget Uxmenu4_p1_b14;
    Widget Uxmenu5;
    Widget UxbulletinBoard1;
    Widget Uxtext1;
    Widget Uxtext2;
    Widget Uxtext3;
    Widget Uxlabel2;
    Widget Uxlabel3;
    Widget Uxtext4;
    Widget Uxlabel4;
    Widget Uxlabel1;
    Widget Uxlabel14;
    Widget Uxmenu4_p2;
    Widget Uxmenu4_p1_b3;
    Widget Uxmenu4_p1_b4;
    Widget Uxmenu4_p2_b3;
    Widget Uxmenu1;
    Widget UxbulletinBoard3;
    Widget Uxlabel6;
    Widget Uxlabel7;
    Widget Uxtext5;
    Widget Uxtext6;
    Widget Uxtext7;
    Widget Uxtext8;
    Widget Uxlabel8;
    Widget Uxlabel9;
    Widget Uxlabel10;
    Widget Uxlabel11;
    Widget Uxtext9;
    Widget Uxtext10;
    Widget Uxlabel12;
    Widget Uxlabel13;
    Widget Uxlabel15;
    Widget Uxmenu4_p4;
    Widget Uxmenu4_p1_b2;
    Widget Uxmenu4_p1_b12;
    Widget Uxmenu3;
    Widget Uxlabel5;
    Widget UxpushButton7;
    Widget UxpushButton8;
    Widget Uxlabel18;
    Widget UxdrawingArea1;
    Widget UxscrolledWindow1;
    Widget UxscrolledText1;
    Widget UxpushButton10;
    Widget UxpushButton9;
    Widget UxscrolledWindow3;
    Widget UxscrolledText2;
};
extern Qimo_lookContext *UxQimo_lookContext;

Widget create_Qimo_look();
Widget _Ux_create_Qimo_look();
Widget _Uxbuild_Qimo_look();
// The browser window's record: the current one inside its callbacks, else the one of the
// window in slot 0; null while the window does not exist.
Qimo_lookContext *qimo_look();
