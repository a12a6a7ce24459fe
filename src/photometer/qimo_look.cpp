// The photometer browser window "Qimo_look": the widget tree of the browser layout and the
// data-use notice layout, and the callbacks that run the browser's routines.
#include "photometer/qimo_look.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "photometer/browser.h"
#include "photometer/browser_windows.h"
#include "photometer/results.h"
#include "photometer/site_map.h"

#include <Xm/BulletinB.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <string>

// Builds one Motif window that holds two layouts on the same form: the data browser and a notice
// with ACCEPT and EXIT. _Ux_create_Qimo_look allocates a context record, stores it in this global
// and calls the builder, whose helpers create a widget, save it in its record member and attach
// the record to it. The global must therefore be set before the first helper runs. Widgets are
// created in dependency order, because form attachments name neighbours that must already exist,
// and the callbacks are bound last, once the members they read are filled. Code outside a callback
// finds the record through qimo_look().
Qimo_lookContext *UxQimo_lookContext = nullptr;

namespace {

using gryvane::act;
using gryvane::colour;
using gryvane::Resources;

// The binder is given the address of the global and not its value: the pointer is still null when
// this constant is initialised and changes with each window created.
const gryvane::ContextBinder on(gryvane::context_slot<Qimo_lookContext, &UxQimo_lookContext>());

// Records a new widget twice: in its member, so that later code can name it, and as the widget's
// context, so that UxGetContext leads from the widget back to the record. The context comes from
// the global and not from a parameter, so the member passed in must belong to the record the
// global points to.
Widget put(Widget *member, Widget w) {
    *member = w;
    UxPutContext(w, UxQimo_lookContext);
    return w;
}

const Resources kToggle = {{XmNborderWidth, 1}, colour(XmNborderColor, "green"),
                           colour(XmNselectColor, "red")};
// XmRESIZE_NONE keeps a board from growing or shrinking by itself when its children change or are
// hidden.
const Resources kBoard = {{XmNborderWidth, 1}, colour(XmNborderColor, "green"),
                          {XmNresizePolicy, XmRESIZE_NONE}};

// The first list is taken by value, so a shared constant such as kBoard is extended in a copy and
// stays unchanged. Entries are appended without a check for duplicates: for label14 the foreground
// colour is in the result twice.
Resources plus(Resources a, const Resources &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Widget toggle(Widget *m, const char *name, Widget parent, int x, int y, int w, int h, const char *text) {
    return put(m, gryvane::create_toggle(name, parent, x, y, w, h, text, kToggle));
}

Widget text(Widget *m, const char *name, Widget parent, int x, int y, int w, int h) {
    return put(m, gryvane::create_text(name, parent, x, y, w, h,
                                       {{XmNborderWidth, 1}, colour(XmNborderColor, "red"),
                                        {XmNmarginWidth, WIDGET_MARGIN},
                                        {XmNmarginHeight, WIDGET_MARGIN}}));
}

Widget label(Widget *m, const char *name, Widget parent, int x, int y, int w, int h, const char *t,
             unsigned char alignment, Resources more = {}) {
    Resources r = {colour(XmNforeground, "black"), {XmNalignment, alignment}};
    return put(m, gryvane::create_label(name, parent, x, y, w, h, t, plus(r, more)));
}

Widget button(Widget *m, const char *name, Widget parent, int x, int y, int w, int h, const char *t,
              Resources more = {}) {
    return put(m, gryvane::create_push_button(name, parent, x, y, w, h, t, more));
}

// A pane and its items: the menu shell and pane first, the option menu after the items.
Widget pane(Widget *m, Widget parent, const char *name) {
    // The size is set on the pane's parent, the menu shell, and not on the pane itself. The
    // closing nullptr is needed because XtVaSetValues reads its arguments until it meets one.
    Widget p = gryvane::create_pane(parent, name);
    XtVaSetValues(XtParent(p), XmNwidth, gryvane::form_width(1), XmNheight, gryvane::form_height(1),
                  nullptr);
    return put(m, p);
}

Widget item(Widget *m, Widget p, const char *name, const char *t) {
    return put(m, gryvane::create_push(p, name, t, false));
}

// The member receives the option menu; its pane has a member of its own, such as Uxmenu4_p1. Pane
// and option menu are created with the same parent.
Widget option(Widget *m, Widget parent, const char *name, Widget p, int x, int y) {
    return put(m, gryvane::create_option_menu(parent, name, p, x, y));
}

// With XmAPPLICATION_DEFINED the scrolled window leaves the scrolling to its work window, here the
// text widget. Motif pairs this policy with a variable visual and static scroll bars.
const Resources kScrolled = {{XmNshadowThickness, 0},
                             {XmNscrollingPolicy, XmAPPLICATION_DEFINED},
                             {XmNvisualPolicy, XmVARIABLE},
                             {XmNscrollBarDisplayPolicy, XmSTATIC}};

// Initial text of label14 and label15, 7 + 93 = 100 characters long.
const std::string kWarningLine = "label14" + std::string(93, '.');

// Fills the settings board, so bulletinBoard2 must already be in the record. The children are
// placed by x and y inside the board and not by attachments. The variable p serves three menus in
// turn; each pane gets its items and its option menu before p moves on to the next.
void build_settings_panel(Qimo_lookContext *c) {
    Widget b = c->UxbulletinBoard2;
    toggle(&c->UxtoggleButton1, "toggleButton1", b, 364, 7, 111, 21, "Save on disk");
    button(&c->UxpushButton4, "pushButton4", b, 242, 60, 150, 23, "Show Photometers list",
           {colour(XmNforeground, "black")});
    button(&c->UxpushButton3, "pushButton3", b, 243, 84, 119, 23, "Clear text",
           {colour(XmNforeground, "black")});
    Widget p = pane(&c->Uxmenu4_p1, b, "menu4_p1");
    item(&c->Uxmenu4_p1_b1, p, "menu4_p1_b1", "Optical thickness");
    item(&c->Uxmenu4_p1_b7, p, "menu4_p1_b7", "Size distribution");
    item(&c->Uxmenu4_p1_b8, p, "menu4_p1_b8", "Refraction index");
    item(&c->Uxmenu4_p1_b9, p, "menu4_p1_b9", "Polarization");
    // A separator cannot be activated, so this member has no entry in add_callbacks.
    put(&c->Uxmenu4_p1_b10, gryvane::create_separator(p, "menu4_p1_b10", false));
    item(&c->Uxmenu4_p1_b11, p, "menu4_p1_b11", "All data");
    option(&c->Uxmenu4, b, "menu4", p, 12, 81);
    toggle(&c->UxtoggleButton2, "toggleButton2", b, 246, 3, 111, 21, "Show map");
    // The member names do not tell which pane an item is in: Uxmenu4_p1_b5 belongs to menu4_p3 and
    // Uxmenu4_p1_b13 to menu4_p5. The p argument decides.
    p = pane(&c->Uxmenu4_p3, b, "menu4_p3");
    item(&c->Uxmenu4_p1_b5, p, "menu4_p1_b5", "Photometer selection");
    item(&c->Uxmenu4_p1_b6, p, "menu4_p1_b6", "Area selection");
    option(&c->Uxmenu2, b, "menu2", p, 6, 28);
    toggle(&c->UxtoggleButton3, "toggleButton3", b, 364, 36, 111, 21, "Kurvex prints");
    label(&c->Uxlabel16, "label16", b, 9, 5, 144, 18, "Extraction type", XmALIGNMENT_CENTER);
    label(&c->Uxlabel17, "label17", b, 11, 59, 144, 18, "Data type", XmALIGNMENT_CENTER);
    toggle(&c->UxtoggleButton4, "toggleButton4", b, 246, 36, 111, 21, "Kurvex plots");
    toggle(&c->UxtoggleButton5, "toggleButton5", b, 397, 61, 81, 21, "Check DB");
    p = pane(&c->Uxmenu4_p5, b, "menu4_p5");
    item(&c->Uxmenu4_p1_b13, p, "menu4_p1_b13", "Update Qimo");
    item(&c->Uxmenu4_p1_b14, p, "menu4_p1_b14", "About Qimo");
    option(&c->Uxmenu5, b, "menu5", p, 376, 85);
}

void build_site_panel(Qimo_lookContext *c) {
    Widget b = c->UxbulletinBoard1;
    text(&c->Uxtext1, "text1", b, 11, 45, 89, 25);
    text(&c->Uxtext2, "text2", b, 109, 45, 129, 25);
    text(&c->Uxtext3, "text3", b, 249, 45, 110, 25);
    label(&c->Uxlabel2, "label2", b, 109, 24, 131, 18, "Location name:", XmALIGNMENT_CENTER);
    label(&c->Uxlabel3, "label3", b, 249, 24, 110, 19, "Date: dd/mm/yyyy", XmALIGNMENT_BEGINNING);
    text(&c->Uxtext4, "text4", b, 370, 45, 97, 25);
    label(&c->Uxlabel4, "label4", b, 369, 24, 89, 19, "Time: hh", XmALIGNMENT_CENTER);
    label(&c->Uxlabel1, "label1", b, 6, 24, 92, 18, "Photometer nb:", XmALIGNMENT_BEGINNING);
    // Sits below the input fields: they end at 45 + 25 = 70, and the label runs from 80 to 102 in
    // a board 111 high.
    label(&c->Uxlabel14, "label14", b, 9, 80, 455, 22, kWarningLine.c_str(), XmALIGNMENT_BEGINNING,
          {{XmNborderWidth, 2}, colour(XmNborderColor, "red"), colour(XmNforeground, "Black")});
}

// Fills the area board, which has its own date and time fields, text9 and text10, separate from
// text3 and text4 on the site board. The latitude limits go into text5 and text6, the longitude
// limits into text7 and text8. The ranges in the captions are not checked here.
void build_area_panel(Qimo_lookContext *c) {
    Widget b = c->UxbulletinBoard3;
    label(&c->Uxlabel6, "label6", b, 18, 42, 205, 18, "Latitude (-90,90)", XmALIGNMENT_CENTER);
    label(&c->Uxlabel7, "label7", b, 261, 41, 170, 18, "Longitude (-180,180)", XmALIGNMENT_CENTER);
    text(&c->Uxtext5, "text5", b, 2, 80, 105, 25);
    text(&c->Uxtext6, "text6", b, 119, 80, 105, 25);
    text(&c->Uxtext7, "text7", b, 248, 80, 105, 25);
    text(&c->Uxtext8, "text8", b, 358, 80, 105, 25);
    label(&c->Uxlabel8, "label8", b, 17, 59, 89, 16, "From:", XmALIGNMENT_CENTER);
    label(&c->Uxlabel9, "label9", b, 239, 59, 89, 16, "From:", XmALIGNMENT_CENTER);
    label(&c->Uxlabel10, "label10", b, 124, 62, 89, 16, "To:", XmALIGNMENT_CENTER);
    label(&c->Uxlabel11, "label11", b, 357, 60, 89, 16, "To:", XmALIGNMENT_CENTER);
    text(&c->Uxtext9, "text9", b, 126, 8, 110, 25);
    text(&c->Uxtext10, "text10", b, 356, 7, 80, 25);
    label(&c->Uxlabel12, "label12", b, 264, 12, 89, 19, "Time: hh", XmALIGNMENT_CENTER);
    label(&c->Uxlabel13, "label13", b, 10, 12, 110, 19, "Date: dd/mm/yyyy", XmALIGNMENT_BEGINNING);
    // Covers y 39 to 61 across the board and so overlaps the latitude and longitude captions,
    // which lie between 41 and 60. Both cannot be read at the same time.
    label(&c->Uxlabel15, "label15", b, 6, 39, 455, 22, kWarningLine.c_str(), XmALIGNMENT_BEGINNING,
          {{XmNborderWidth, 2}, colour(XmNborderColor, "red"), colour(XmNforeground, "Black")});
}

// Reads the widgets from the record, so it has to run after the last one is created. The number in
// act() tells a shared routine which menu item was chosen; it must stay in step with that routine,
// whatever the order of the items.
void add_callbacks(Qimo_lookContext *c) {
    on.destroy(c->UxQimo_look, c, act(Qimo_destroy));
    on.activate(c->UxpushButton1, act(QIMO_readexit));
    on.activate(c->UxpushButton2, act(QIMO_ApplyAction));
    on.value_changed(c->UxtoggleButton1, act(QIMO_DisckAction));
    on.activate(c->UxpushButton4, act(QIMO_ShowPhotAction2));
    on.activate(c->UxpushButton3, act(QIMO_ClearAction));
    // The first four data types send their position, 0 to 3, but "All data" sends 10, so the code
    // cannot be worked out from the place in the menu.
    on.activate(c->Uxmenu4_p1_b1, act(QIMOdata_selection, 0));
    on.activate(c->Uxmenu4_p1_b7, act(QIMOdata_selection, 1));
    on.activate(c->Uxmenu4_p1_b8, act(QIMOdata_selection, 2));
    on.activate(c->Uxmenu4_p1_b9, act(QIMOdata_selection, 3));
    on.activate(c->Uxmenu4_p1_b11, act(QIMOdata_selection, 10));
    on.value_changed(c->UxtoggleButton2, act(QIMO_MapAction));
    on.activate(c->Uxmenu4_p1_b5, act(QIMOdata_browse, 0));
    on.activate(c->Uxmenu4_p1_b6, act(QIMOdata_browse, 1));
    on.value_changed(c->UxtoggleButton3, act(QIMO_KurvexOutputs));
    on.value_changed(c->UxtoggleButton4, act(QIMO_Kurvexplots));
    on.value_changed(c->UxtoggleButton5, act(QIMOForce_check));
    on.activate(c->Uxmenu4_p1_b13, act(QIMO_Update));
    on.activate(c->Uxmenu4_p1_b14, act(QIMO_WarningAction));
    // The three data levels share one routine: 0 stands for level 1.0, 1 for level 1.5 and 2 for
    // level 2.0.
    on.activate(c->Uxmenu4_p1_b3, act(realtimedata, 0));
    on.activate(c->Uxmenu4_p1_b4, act(realtimedata, 1));
    on.activate(c->Uxmenu4_p2_b3, act(realtimedata, 2));
    on.activate(c->Uxmenu4_p1_b2, act(qimo_connect_to, 0));
    on.activate(c->Uxmenu4_p1_b12, act(qimo_connect_to, 1));
    on.activate(c->UxpushButton7, act(Qimo_area_zoom));
    on.activate(c->UxpushButton8, act(Qimo_area_unzoom));
    // X does not promise to keep the contents of a drawing area, so the picture has to be redrawn
    // on expose; a resize changes the space it has to fill.
    on.resize(c->UxdrawingArea1, act(Resize_drawing1));
    on.expose(c->UxdrawingArea1, act(Expose_drawing1));
    on.activate(c->UxpushButton10, act(EXIT_QIMO));
    on.activate(c->UxpushButton9, act(ACCEPT_QIMO));
}

}  // namespace

// Lays out the form from both ends. Exit, Download, the settings board and the board above it are
// stacked upwards from the bottom edge; menu3, label5, the zoom buttons and label18 hang down from
// the top. The drawing area and the scrolled text stretch between the two chains. The record is
// taken from the global, which must already point to a new one.
Widget _Uxbuild_Qimo_look() {
    Qimo_lookContext *c = UxQimo_lookContext;
    Widget form = put(&c->UxQimo_look, gryvane::create_form_top("Qimo_look", xmFormWidgetClass, 137, 6,
                                                                 484, 660, c));
    // Title and icon name belong to the shell, which is the parent of the form.
    XtVaSetValues(XtParent(form), XmNtitle, "Qimo_look", XmNiconName, "Qimo_look", nullptr);
    // Attached on the left, right and bottom, so the form works out x, y and width; of the
    // geometry passed here the height still counts.
    button(&c->UxpushButton1, "pushButton1", form, 0, 240, 513, 23, "Exit",
           {colour(XmNforeground, "black"), {XmNleftAttachment, XmATTACH_FORM}, {XmNleftOffset, 3},
            {XmNrightAttachment, XmATTACH_FORM}, {XmNrightOffset, 3},
            {XmNbottomAttachment, XmATTACH_FORM}});
    // The neighbour is read from the record at this moment, so pushButton1 has to exist already.
    // Changing the order of creation would pass on an unset widget.
    button(&c->UxpushButton2, "pushButton2", form, 0, 210, 513, 23, "Download",
           {colour(XmNforeground, "black"), {XmNleftAttachment, XmATTACH_FORM}, {XmNleftOffset, 3},
            {XmNrightAttachment, XmATTACH_FORM}, {XmNrightOffset, 3},
            {XmNbottomAttachment, XmATTACH_WIDGET}, {XmNbottomWidget, c->UxpushButton1},
            {XmNbottomOffset, 3}});
    // Common to the three boards. The bottom neighbour is left out because it differs, so each
    // board has to add its own XmNbottomWidget.
    const Resources aboveSettings = {{XmNleftAttachment, XmATTACH_FORM}, {XmNleftOffset, 3},
                                     {XmNrightAttachment, XmATTACH_FORM}, {XmNrightOffset, 3},
                                     {XmNbottomAttachment, XmATTACH_WIDGET}};
    put(&c->UxbulletinBoard2,
        gryvane::create_bulletin_board("bulletinBoard2", form, 0, 390, 723, 110,
                                       plus(plus(kBoard, aboveSettings),
                                            {{XmNbottomWidget, c->UxpushButton2}, {XmNbottomOffset, 3}})));
    build_settings_panel(c);
    put(&c->UxbulletinBoard1,
        gryvane::create_bulletin_board("bulletinBoard1", form, 3, 282, 474, 111,
                                       plus(plus(kBoard, aboveSettings),
                                            {{XmNbottomWidget, c->UxbulletinBoard2}, {XmNbottomOffset, 3}})));
    build_site_panel(c);
    Widget p = pane(&c->Uxmenu4_p2, form, "menu4_p2");
    item(&c->Uxmenu4_p1_b3, p, "menu4_p1_b3", "(1.0) Real time data");
    item(&c->Uxmenu4_p1_b4, p, "menu4_p1_b4", "(1.5) Real time cloud screened data");
    item(&c->Uxmenu4_p2_b3, p, "menu4_p2_b3", "(2.0) Quality Assured");
    option(&c->Uxmenu1, form, "menu1", p, 225, 7);
    // Attached just like bulletinBoard1, 3 units above the settings board, so the two boards take
    // the same place and one must be hidden for the other to be used.
    put(&c->UxbulletinBoard3,
        gryvane::create_bulletin_board("bulletinBoard3", form, 14, 150, 453, 109,
                                       plus(plus(kBoard, aboveSettings),
                                            {{XmNbottomWidget, c->UxbulletinBoard2}, {XmNbottomOffset, 3}})));
    build_area_panel(c);
    p = pane(&c->Uxmenu4_p4, form, "menu4_p4");
    item(&c->Uxmenu4_p1_b2, p, "menu4_p1_b2", "(VXN) FRANCE");
    item(&c->Uxmenu4_p1_b12, p, "menu4_p1_b12", "(PELKARN)USA");
    option(&c->Uxmenu3, form, "menu3", p, 8, 8);
    put(&c->Uxlabel5, gryvane::create_label("label5", form, 4, 37, 500, 20,
                                            ("AERONET " + std::string(58, 'a')).c_str(),
                                            {{XmNalignment, XmALIGNMENT_BEGINNING},
                                             {XmNtopAttachment, XmATTACH_WIDGET},
                                             {XmNtopWidget, c->Uxmenu3},
                                             {XmNleftAttachment, XmATTACH_FORM},
                                             {XmNleftOffset, 4}}));
    button(&c->UxpushButton7, "pushButton7", form, 5, 89, 40, 20, "Zoom",
           {{XmNtopAttachment, XmATTACH_WIDGET}, {XmNtopWidget, c->Uxlabel5}});
    button(&c->UxpushButton8, "pushButton8", form, 53, 87, 40, 20, "Unzoom",
           {{XmNtopAttachment, XmATTACH_WIDGET}, {XmNtopWidget, c->Uxlabel5},
            {XmNleftAttachment, XmATTACH_WIDGET}, {XmNleftWidget, c->UxpushButton7}});
    put(&c->Uxlabel18, gryvane::create_label("label18", form, 86, 90, 133, 18,
                                             ("label18" + std::string(125, '.')).c_str(),
                                             {{XmNalignment, XmALIGNMENT_BEGINNING},
                                              {XmNtopAttachment, XmATTACH_WIDGET},
                                              {XmNtopWidget, c->Uxlabel5},
                                              {XmNtopOffset, 3},
                                              {XmNleftAttachment, XmATTACH_WIDGET},
                                              {XmNleftWidget, c->UxpushButton8},
                                              {XmNrightAttachment, XmATTACH_FORM}}));
    // Attached on all four sides, so it takes up changes in the window height while the boards and
    // buttons below keep theirs. The lower limit is bulletinBoard1 even when the area board is in
    // its place; their heights are close, 111 and 109.
    put(&c->UxdrawingArea1,
        gryvane::create_drawing_area("drawingArea1", form, 0, 270, 482, 125,
                                     {{XmNborderWidth, 1}, colour(XmNborderColor, "green"),
                                      {XmNleftAttachment, XmATTACH_FORM},
                                      {XmNrightAttachment, XmATTACH_FORM},
                                      {XmNtopAttachment, XmATTACH_WIDGET},
                                      {XmNtopWidget, c->Uxlabel18},
                                      {XmNbottomAttachment, XmATTACH_WIDGET},
                                      {XmNbottomWidget, c->UxbulletinBoard1}}));
    // Has the same upper and lower neighbours as the drawing area and therefore covers the same
    // region.
    Widget t = gryvane::create_scrolled_text(
        "scrolledWindow1", "scrolledText1", form, 0, 40, gryvane::UNPLACED, gryvane::UNPLACED, 490,
        100,
        plus(kScrolled, {{XmNleftAttachment, XmATTACH_FORM}, {XmNleftOffset, 3},
                         {XmNrightAttachment, XmATTACH_FORM}, {XmNrightOffset, 3},
                         {XmNtopAttachment, XmATTACH_WIDGET}, {XmNtopWidget, c->Uxlabel18},
                         {XmNtopOffset, 3}, {XmNbottomAttachment, XmATTACH_WIDGET},
                         {XmNbottomWidget, c->UxbulletinBoard1}, {XmNbottomOffset, 3}}));
    // The helper returns the inner text widget, whose parent is the scrolled window. Both are
    // recorded: showing or hiding concerns the window, reading or writing concerns the text.
    put(&c->UxscrolledWindow1, XtParent(t));
    put(&c->UxscrolledText1, t);
    // The notice layout starts here, again from the bottom: EXIT, then ACCEPT 10 units above it,
    // then the text in the space that is left. No container separates it from the browser widgets
    // it overlaps, so changing layout means managing one set and unmanaging the other.
    button(&c->UxpushButton10, "pushButton10", form, 70, 53, 348, 100, "EXIT",
           {colour(XmNarmColor, "red"), {XmNleftAttachment, XmATTACH_FORM},
            {XmNrightAttachment, XmATTACH_FORM}, {XmNbottomAttachment, XmATTACH_FORM}});
    button(&c->UxpushButton9, "pushButton9", form, 42, 105, 348, 100, "ACCEPT",
           {colour(XmNarmColor, "Green"), {XmNleftAttachment, XmATTACH_FORM},
            {XmNrightAttachment, XmATTACH_FORM}, {XmNbottomAttachment, XmATTACH_WIDGET},
            {XmNbottomWidget, c->UxpushButton10}, {XmNbottomOffset, 10}});
    t = gryvane::create_scrolled_text(
        "scrolledWindow3", "scrolledText2", form, 83, 32, gryvane::UNPLACED, gryvane::UNPLACED, 305,
        238,
        plus(kScrolled, {{XmNtopAttachment, XmATTACH_FORM}, {XmNleftAttachment, XmATTACH_FORM},
                         {XmNrightAttachment, XmATTACH_FORM}, {XmNbottomAttachment, XmATTACH_WIDGET},
                         {XmNbottomWidget, c->UxpushButton9}, {XmNbottomOffset, 10}}));
    put(&c->UxscrolledWindow3, XtParent(t));
    put(&c->UxscrolledText2, t);
    add_callbacks(c);
    return form;
}

// The record has to be in the global before the build, since the builder and put() read it there.
// A second call replaces the pointer without freeing the earlier record.
Widget _Ux_create_Qimo_look() {
    UxQimo_lookContext = gryvane::new_context_record<Qimo_lookContext>();
    return _Uxbuild_Qimo_look();
}

Widget create_Qimo_look() { return _Ux_create_Qimo_look(); }

// The global is preferred when it is set. Otherwise the record is recovered from the widget in
// slot 0, which works for a widget that went through put(), such as the form. Callers must be
// ready for null, which is returned when the slot is not marked as created or has no widget.
Qimo_lookContext *qimo_look() {
    if (UxQimo_lookContext) return UxQimo_lookContext;
    const WindowSlot &slot = W_zelmarstate[0];
    if (!slot.created || !slot.widget) return nullptr;
    return static_cast<Qimo_lookContext *>(UxGetContext(slot.widget));
}
