// The photometer browser window: opening and closing, Download, the site list, the
// toggles and option menus, and the fields of the window as the browser's logic sees them.
#include "photometer/browser.h"
#include "photometer/browser_windows.h"
#include "photometer/connection.h"
#include "photometer/frame.h"
#include "photometer/photometer.h"
#include "photometer/qimo_look.h"
#include "photometer/results.h"
#include "photometer/settings.h"
#include "photometer/site_map.h"
#include "photometer/sites.h"

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/state_file.h"
#include "app/updater.h"
#include "modis/modis.h"
#include "plot/plot.h"

#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstring>
#include <string>

// Opens and closes the photometer browser window and turns its buttons, toggles and menus into
// requests. The first QIMOcreate_main_panel installs windowFields as the view through which other
// code reaches the widgets, and Qimo_destroy withdraws it. The actions read the fields, have
// load_INPUT or load_date check them into INPUT, and then use cached data or a server connection
// recorded in SERVER. Unless PARAM.force_check is set, the cache is tried before the network.
// ISRUNING guards the data request and ISRUNINGLOC the site-list request against being started
// again before they finish.
int ISRUNING = 0;
int ISRUNINGLOC = 0;

namespace {

const char kCacheWarning[] = "  WARNING: DATA FROM LOCAL CACHE MEMORY!!                       ";
const char kServerDown[] = "    Server is down!! Try later...                            ";
// Written over the status line to remove an earlier warning.
const std::string kBlankStatus(64, ' ');

// Looks the window up at the time of the call, so no widget pointer is kept after the window is
// gone. Callers get null both for a missing window and for an unset member, and need one test.
Widget member(Widget Qimo_lookContext::*m) {
    Qimo_lookContext *c = qimo_look();
    return c ? c->*m : nullptr;
}

// An unrealized widget has no X window to map, so a request made that early is dropped, not
// remembered.
void map(Widget w, bool on) {
    if (!w || !XtIsRealized(w)) return;
    if (on) XtMapWidget(w);
    else XtUnmapWidget(w);
}

// The widget hands out a copy of its compound string, and unparsing allocates a second buffer.
// Both are released here once out holds its own copy of the text.
std::string label_text(Widget w) {
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    char *t = nullptr;
    if (s) t = static_cast<char *>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                                   nullptr, 0, XmOUTPUT_ALL));
    std::string out(t ? t : "");
    XtFree(t);
    XmStringFree(s);
    return out;
}

// The fields of the browser window while it exists.
class WindowFields : public gryvane::BrowserFields {
  public:
    std::string get(BrowserField f) override {
        Widget w = widget(f);
        if (!w) return "";
        // Some fields are editable text widgets and others plain labels, which keep their text in
        // different resources; set makes the same distinction.
        return XmIsText(w) ? gryvane::text_of(w) : label_text(w);
    }
    void set(BrowserField f, const std::string &v) override {
        Widget w = widget(f);
        if (!w) return;
        if (XmIsText(w)) gryvane::set_text_of(w, v.c_str());
        else zel_set_label(w, v.c_str());
    }
    void show_result(const std::string &text) override {
        if (Widget w = member(&Qimo_lookContext::UxscrolledText1)) XmTextSetString(w, const_cast<char *>(text.c_str()));
    }
    int result_height() override {
        Widget w = member(&Qimo_lookContext::UxscrolledText1);
        if (!w) return 0;
        // Has to be a Dimension: Xt writes the resource through this pointer in its own size,
        // which an int would not match.
        Dimension h = 0;
        XtVaGetValues(w, XmNheight, &h, nullptr);
        return h;
    }
    void set_result_top(long at) override {
        if (Widget w = member(&Qimo_lookContext::UxscrolledText1)) XmTextSetTopCharacter(w, XmTextPosition(at));
    }
    bool toggle(BrowserToggle t) override {
        Widget w = toggle_widget(t);
        return w && XmToggleButtonGetState(w);
    }
    void set_toggle(BrowserToggle t, bool on) override {
        // False suppresses the value-changed callback, so a toggle set from code does not start
        // the action tied to it.
        if (Widget w = toggle_widget(t)) XmToggleButtonSetState(w, on, False);
    }
    void map_warning(int panel, bool on) override {
        // Panel 0 has a warning label of its own, while the other panel's warning takes the place
        // of two ordinary labels.
        if (panel == 0) {
            map(member(&Qimo_lookContext::Uxlabel14), on);
        } else if (on) {
            MAPlabel15();
        } else {
            UNMAPlabel15();
        }
    }

  private:
    static Widget widget(BrowserField f) {
        using C = Qimo_lookContext;
        // Indexed by the enumerator's value, so the order must follow BrowserField: label5 has
        // value 10 and finds the eleventh entry, Uxlabel5. A new field needs its entry at the same
        // position.
        static Widget C::*const members[] = {
            &C::Uxtext1, &C::Uxtext2, &C::Uxtext3, &C::Uxtext4,  &C::Uxtext5,  &C::Uxtext6, &C::Uxtext7,
            &C::Uxtext8, &C::Uxtext9, &C::Uxtext10, &C::Uxlabel5, &C::Uxlabel14, &C::Uxlabel15};
        const int i = int(f);
        return i >= 0 && i < int(BrowserField::count) ? member(members[i]) : nullptr;
    }
    static Widget toggle_widget(BrowserToggle t) {
        using C = Qimo_lookContext;
        // Same rule for BrowserToggle: check_db has value 4 and finds UxtoggleButton5.
        static Widget C::*const members[] = {&C::UxtoggleButton1, &C::UxtoggleButton2,
                                              &C::UxtoggleButton3, &C::UxtoggleButton4,
                                              &C::UxtoggleButton5};
        const int i = int(t);
        return i >= 0 && i < int(BrowserToggle::count) ? member(members[i]) : nullptr;
    }
};

// Holds no widgets itself, and its static lifetime lets set_browser_fields keep a plain pointer to
// it.
WindowFields windowFields;

void status(const char *text) { gryvane::qimo_status(text); }

// A failed scan leaves v untouched, so an empty or non-numeric field yields none. Trailing text is
// ignored: "12h" gives 12.
int scan_int(BrowserField f, int none) {
    int v = none;
    std::sscanf(gryvane::browser_fields().get(f).c_str(), "%d", &v);
    return v;
}

float scan_float(BrowserField f, float none) {
    float v = none;
    std::sscanf(gryvane::browser_fields().get(f).c_str(), "%g", &v);
    return v;
}

// A non-negative SERVER.connected counts as a live connection and is reused; otherwise one attempt
// is made, and its failure is shown on the status line.
bool logged_in_or_say() {
    if (SERVER.connected >= 0) return true;
    if (connect_to_daemon(109) == 1) return true;
    status(kServerDown);
    return false;
}

void red(Widget Qimo_lookContext::*m, int slot, int on) {
    if (Widget w = member(m)) set_red_button(w, slot, on);
}

// Setting the menu history changes the entry shown but runs no callback, so whatever the entry
// stands for must be applied separately.
void set_history(Widget Qimo_lookContext::*menu, Widget Qimo_lookContext::*entry) {
    Widget m = member(menu), e = member(entry);
    if (m && e) XtVaSetValues(m, XmNmenuHistory, e, nullptr);
}

}  // namespace

void create_QIMO_main_panel() {
    if (!UxTopLevel || qimo::NODISPLAY) return;
    QIMOcreate_main_panel();
    QIMOcreate_main_photometers(0);
}

void QIMOcreate_main_panel() {
    WindowSlot &slot = W_zelmarstate[0];
    // Tells creation from a mere reopening; the widget setup below is done once per created
    // window.
    const bool first = !slot.created;
    if (first) slot.widget = create_Qimo_look();
    if (slot.shown) UxPopdownInterface(slot.widget);
    UxPopupInterface(slot.widget, XtGrabNone);
    slot.shown = 1;
    // This setup has to follow the popup: XSelectInput needs a real window, and map ignores
    // widgets that are not realized yet.
    if (first) {
        Qimo_lookContext *c = qimo_look();
        gryvane::set_browser_fields(&windowFields);
        // XSelectInput replaces this client's whole event mask for the window, so an event left
        // out of the list would no longer arrive.
        XSelectInput(XtDisplay(c->UxdrawingArea1), XtWindow(c->UxdrawingArea1),
                     ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                         ButtonMotionMask);
        setwindowcolormap(0, XtParent(slot.widget), c->UxdrawingArea1);
        slot.created = 1;
        // Hidden to begin with; set_menu2 below shows the panel that belongs to INPUT.mode.
        map(c->UxbulletinBoard3, false);
        map(c->UxdrawingArea1, false);
        map(c->Uxlabel14, false);
        UNMAPlabel15();
        photometer::reset_site_map();
        for (Widget t : {c->UxscrolledText1, c->UxscrolledText2})
            XtVaSetValues(t, XmNeditable, False, XmNscrollVertical, True, XmNscrollHorizontal, True,
                          XmNwordWrap, True, XmNeditMode, XmMULTI_LINE_EDIT,
                          XmNautoShowCursorPosition, True, nullptr);
        // Defaults for a start without loaded inputs: panel 0, 3 November 1999, hour 11, site 79.
        // Inputs that already name a site are kept.
        if (!INPUT.site_name) load_INPUT(0, 3, 11, 1999, 11, 0, 0, 0, 0, 79, "Vorlane");
        zel_set_label(c->Uxlabel5, std::string(62, ' ').c_str());
        // The buffer's absence marks a first opening, so the warning action runs once until
        // Qimo_destroy deletes the buffer.
        if (!SCROLLEDTEXT) {
            SCROLLEDTEXT = new std::string;
            QIMO_WarningAction();
        }
        // From here the option menus are brought in line with state that may have been set before
        // the window existed.
        photometer::set_menu1(DATABASETYPE);
        photometer::set_menu2(INPUT.mode);
        photometer::set_menu3(SERVER.choice);
        photometer::set_menu4(INPUT.data_type);
        XtSetSensitive(c->Uxmenu4_p1_b13, False);
        zel_set_label(c->Uxlabel18, std::string(96, '.').c_str());
        zel_set_label(c->UxpushButton1, "Cancel");
    }
    // Done on reopening as well, so both panels show the current inputs.
    fill_inputs(0);
    fill_inputs(1);
    accept_panel();
}

void QIMOcreate_main_photometers(int) {
    if (ACCEPTATION || GEOMETRY.year == -1) return;
    // Unlike set_toggle, this passes True for notify, so the toggle's callback runs as if the user
    // had pressed it.
    if (Widget t = member(&Qimo_lookContext::UxtoggleButton2)) XmToggleButtonSetState(t, True, True);
    char date[64];
    std::snprintf(date, sizeof date, "%2d/%2d/%4d", GEOMETRY.day, GEOMETRY.month, GEOMETRY.year);
    // The date goes into the field of the active panel first, because QIMO_ShowPhotometers reads
    // it back from there.
    gryvane::browser_fields().set(INPUT.mode == 1 ? BrowserField::text9 : BrowserField::text3, date);
    QIMO_ShowPhotAction();
}

// Clears the flag alone; taking the window down is left to the caller, as QIMO_readexit does
// beforehand.
void QIMOclose_main_panel() { W_zelmarstate[0].shown = 0; }

void QIMO_readexit() {
    if (W_zelmarstate[0].shown && W_zelmarstate[0].widget) UxPopdownInterface(W_zelmarstate[0].widget);
    QIMOclose_main_panel();
    Qimo_exitquit();
}

void Qimo_destroy() {
    W_zelmarstate[0].shown = 0;
    W_zelmarstate[0].created = 0;
    W_zelmarstate[0].widget = nullptr;
    delete SCROLLEDTEXT;
    SCROLLEDTEXT = nullptr;
    // Returns field access to the plain text store, so code that still reads or writes fields has
    // somewhere to do so without a window.
    gryvane::set_browser_fields(nullptr);
    Qimo_exitquit();
}

void QIMO_ApplyAction() {
    // A single-site request can be answered from the cache without a connection. Area requests
    // skip this step, since they consult the cache site by site later.
    if (INPUT.mode == 0 && !PARAM.force_check) {
        if (get_cache_data(-1, 0, nullptr, nullptr)) {
            status(kCacheWarning);
            return;
        }
        status(kBlankStatus.c_str());
    }
    if (!logged_in_or_say()) return;
    if (ISRUNING) return;
    // No return may be added between here and the reset at the end, or later Apply presses would
    // be ignored.
    ISRUNING = 1;
    red(&Qimo_lookContext::UxpushButton2, 1, 1);
    QIMO_MapAction2(0);
    save_file_defaults();
    if (INPUT.mode == 0) QIMO_ApplyAction2();
    else QIMO_ShowPhotActionArea();
    send_close_extract();
    red(&Qimo_lookContext::UxpushButton2, 1, 0);
    ISRUNING = 0;
}

void QIMO_ApplyAction2() {
    gryvane::BrowserFields &f = gryvane::browser_fields();
    const int site = scan_int(BrowserField::text1, -1);
    char name[64] = "";
    // Takes one blank-delimited word of at most 63 characters, leaving room for the terminator.
    std::sscanf(f.get(BrowserField::text2).c_str(), "%63s", name);
    const int hour = scan_int(BrowserField::text4, 0);
    int day, month, year;
    read_date(BrowserField::text3, &day, &month, &year);
    if (!load_INPUT(INPUT.mode, day, month, year, hour, 0, 0, 0, 0, site, name)) return;
    // Writes the accepted inputs back, so the panel shows what is actually requested.
    fill_inputs(0);
    get_data_from_network(INPUT.site_number, INPUT.hour, INPUT.date, INPUT.site_name ? INPUT.site_name : "");
}

void QIMO_ShowPhotActionArea() {
    int day, month, year;
    read_date(BrowserField::text9, &day, &month, &year);
    const int hour = scan_int(BrowserField::text10, 0);
    const float latFrom = scan_float(BrowserField::text5, -1), latTo = scan_float(BrowserField::text6, -1);
    const float lonFrom = scan_float(BrowserField::text7, -1), lonTo = scan_float(BrowserField::text8, -1);
    if (!load_INPUT(1, day, month, year, hour, latFrom, latTo, lonFrom, lonTo, -1, nullptr)) return;
    fill_inputs(1);
    draw_area();
    QIMO_ShowPhotActionAreaSTART(hour, day, month, year, latFrom, latTo, lonFrom, lonTo, 1);
}

void QIMO_ShowPhotActionAreaSTART(int hour, int day, int month, int year, float latFrom,
                                  float latTo, float lonFrom, float lonTo, int cache) {
    // One deadline for the whole area, each site's request within it: servers that drip
    // their replies cannot hold the program for the sum of every site's wait.
    gryvane::RequestDeadline deadline(gryvane::NET_WAITS.areaDeadlineMs);
    // The cache argument governs the site list here and the data of each site in the loop below.
    if (cache) get_photometer_cache_or_net(day, month, year);
    else get_photometer_list_network(day, month, year);
    int matched = 0, late = 0;
    // The table ends at the first entry without a name, or at its full size.
    for (int k = 0; k < PHOTOMETER_SITES && photometers[k].name; ++k) {
        const PhotometerSite &s = photometers[k];
        // Limits are inclusive: a range of 40 to 50 keeps a site at exactly 50.
        if (s.latitude < latFrom || s.latitude > latTo || s.longitude < lonFrom || s.longitude > lonTo)
            continue;
        ++matched;
        // The loop goes on after the deadline so that matched stays complete: with 10 matches and
        // time for 7, the message reports 3 of 10.
        if (gryvane::request_deadline_passed()) {
            ++late;
            continue;
        }
        // The name is copied: a cached site list read during the request may replace the table.
        const std::string name = s.name;
        if (cache) get_data_cache_or_net(s.no, hour, INPUT.date, name.c_str());
        else get_data_from_network(s.no, hour, INPUT.date, name.c_str());
    }
    if (!matched) set_up_label(1, " Warning no photometers  matching!!  ");
    if (late) {
        std::printf("The area request ran out of time (%d s): %d of its %d sites not asked\n",
                    gryvane::NET_WAITS.areaDeadlineMs / 1000, late, matched);
        std::fflush(stdout);
    }
}

void QIMO_ShowPhotAction2() {
    UNDOPHOTOLIST = 0;
    QIMO_ShowPhotAction();
}

void QIMO_ShowPhotAction() {
    if (!PARAM.force_check) {
        // A cached list ends the action here, before any connection is needed.
        if (get_cache_Photometers(-1, -1, -1)) {
            status(kCacheWarning);
            return;
        }
        status(kBlankStatus.c_str());
    }
    if (!logged_in_or_say()) return;
    red(&Qimo_lookContext::UxpushButton4, 2, 1);
    QIMO_ShowPhotometers();
    red(&Qimo_lookContext::UxpushButton4, 2, 0);
}

void QIMO_ShowPhotometers() {
    int day, month, year;
    read_date(INPUT.mode == 1 ? BrowserField::text9 : BrowserField::text3, &day, &month, &year);
    if (!load_date(INPUT.mode, day, month, year)) return;
    // Zero-padded to a fixed width: 3, 11, 1999 becomes "03/11/1999".
    std::snprintf(INPUT.date, sizeof INPUT.date, "%2.2d/%2.2d/%4.4d", day, month, year);
    gryvane::browser_fields().set(BrowserField::text3, INPUT.date);
    fill_inputs(0);
    fill_inputs(1);
    // Checked after the date is stored, so a request dropped here still leaves the new date in
    // INPUT and in the fields.
    if (ISRUNINGLOC) return;
    ISRUNINGLOC = 1;
    get_photometer_list_network(day, month, year);
    create_photometer_list();
    send_close_extract();
    ISRUNINGLOC = 0;
}

void QIMO_ClearAction() {
    // The buffer and the text widget hold separate copies, so both are emptied; a result file
    // already open keeps its contents.
    if (SCROLLEDTEXT) SCROLLEDTEXT->clear();
    gryvane::BrowserFields &f = gryvane::browser_fields();
    f.set_result_top(0);
    f.show_result("");
}

void QIMO_DisckAction() {
    gryvane::BrowserFields &f = gryvane::browser_fields();
    // Closing comes first whichever way the toggle went: switching off ends the file, and
    // switching on starts from a fresh handle.
    if (PARAM.result_file) {
        std::fclose(PARAM.result_file);
        PARAM.result_file = nullptr;
    }
    if (!f.toggle(BrowserToggle::save_on_disk)) return;
    char path[300];
    // snprintf returns the length it needed, so 300 or more means the path was cut; that counts as
    // a failure to open.
    const int n = std::snprintf(path, sizeof path, "%s/QimoResult", OUTPUTDIR);
    // Only a regular file is appended to: a link there is not followed, a FIFO not waited on.
    FILE *file = n > 0 && size_t(n) < sizeof path ? gryvane::open_regular_append(path) : nullptr;
    if (!file) {
        std::printf("Unable to open output file!! %s\n", path);
        std::fflush(stdout);
        f.set_toggle(BrowserToggle::save_on_disk, false);
        return;
    }
    // Results gathered before saving was switched on go into the file first.
    if (SCROLLEDTEXT) std::fputs(SCROLLEDTEXT->c_str(), file);
    std::fflush(file);
    // The open handle now belongs to PARAM, until the next run of this action closes it.
    PARAM.result_file = file;
}

void QIMOForce_check() { PARAM.force_check = gryvane::browser_fields().toggle(BrowserToggle::check_db); }

void QIMOdata_selection(int dataType) { INPUT.data_type = dataType; }

void QIMOdata_browse(int mode) {
    INPUT.mode = mode;
    // Any other mode is stored but leaves the visible panel as it is.
    if (mode != 0 && mode != 1) return;
    map(member(&Qimo_lookContext::UxbulletinBoard1), mode == 0);
    map(member(&Qimo_lookContext::UxbulletinBoard3), mode == 1);
}

void realtimedata(int databaseType) {
    // Choosing the current type again avoids a needless save.
    if (databaseType == DATABASETYPE) return;
    DATABASETYPE = databaseType;
    gryvane::save_database_type();
}

int QIMOconnectTO(int server) {
    if (SERVER.connected == server) return 1;
    // The old connection is ended while SERVER still describes it, before the new choice is
    // entered.
    if (SERVER.connected >= 0) Send_killuserserver();
    SERVER.choice = server;
    // Marks the state as disconnected, so a failed attempt below leaves the next action to try
    // again.
    SERVER.connected = -1;
    create_file_server();
    if (connect_to_daemon(109) == 1) return 1;
    status(kServerDown);
    return 0;
}

void qimo_connect_to(int server) { QIMOconnectTO(server); }

void QIMO_Update() { run_updater("QIMO", argv0); }

void photometer::set_menu1(int value) {
    using C = Qimo_lookContext;
    // Values other than 1 and 2 fall back to the b3 entry of the first pane.
    set_history(&C::Uxmenu1, value == 1 ? &C::Uxmenu4_p1_b4 : value == 2 ? &C::Uxmenu4_p2_b3 : &C::Uxmenu4_p1_b3);
}

void photometer::set_menu2(int value) {
    using C = Qimo_lookContext;
    set_history(&C::Uxmenu2, value == 1 ? &C::Uxmenu4_p1_b6 : &C::Uxmenu4_p1_b5);
    // The history change triggers nothing by itself, so the mode and its panel are switched here.
    QIMOdata_browse(value);
}

void photometer::set_menu3(int value) {
    using C = Qimo_lookContext;
    set_history(&C::Uxmenu3, value == 1 ? &C::Uxmenu4_p1_b12 : &C::Uxmenu4_p1_b2);
}

void photometer::set_menu4(int value) {
    using C = Qimo_lookContext;
    // Shown for 0 and for any value without a case below.
    Widget C::*entry = &C::Uxmenu4_p1_b1;
    switch (value) {
    case 1: entry = &C::Uxmenu4_p1_b7; break;
    case 2: entry = &C::Uxmenu4_p1_b8; break;
    case 3: entry = &C::Uxmenu4_p1_b9; break;
    case 10: entry = &C::Uxmenu4_p1_b11; break;
    }
    set_history(&C::Uxmenu4, entry);
}

// Label15 and the pair label6 and label7 are swapped, never shown together by these two functions;
// UNMAPlabel15 is the exact reverse.
void MAPlabel15() {
    map(member(&Qimo_lookContext::Uxlabel15), true);
    map(member(&Qimo_lookContext::Uxlabel6), false);
    map(member(&Qimo_lookContext::Uxlabel7), false);
}

void UNMAPlabel15() {
    map(member(&Qimo_lookContext::Uxlabel15), false);
    map(member(&Qimo_lookContext::Uxlabel6), true);
    map(member(&Qimo_lookContext::Uxlabel7), true);
}

void photometer::init_plot_routines() {
    vexa_init_plot_stack();
    xplotsets();
    Plot_load_fonts();
}

void QIMOset_from_landsat() { FROMLANDSAT = 1; }
