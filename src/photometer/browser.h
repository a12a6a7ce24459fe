// The photometer browser's request inputs, switches and field access, shared by the
// network, cache and site-list code. The browser window reaches its fields through a small
// view, so that the logic runs and is tested without a display.
#pragma once

#include <cstdio>
#include <string>

// Inputs of the current request; "last_run" keeps them between runs.
struct RequestInputs {
    int mode;         // 0 photometer selection, 1 area selection
    int hour;         // 0 to 24; 0 asks for the whole day
    int data_type;    // 0, 1, 2, 3 or 10
    float lat_from;
    float lat_to;
    float lon_from;
    float lon_to;
    int site_number;
    char date[32];    // "%2.2d/%2.2d/%4.4d", day first
    char *site_name;  // owned copy, null when none
};
extern RequestInputs INPUT;

// The browser's switches, all off at start.
struct BrowserSwitches {
    int stat_mode;
    int whois_mode;
    int kurvex_prints;
    int kurvex_plots;
    int force_check;   // "Check DB": bypass the cache and rewrite it
    char *command_file;
    FILE *result_file;
};
extern BrowserSwitches PARAM;

extern int FROMLANDSAT;

namespace qimo {
// The browser's own no-display switch (its stand-alone command mode): label setters do
// nothing and results go to standard output.
extern int NODISPLAY;
}  // namespace qimo

// Fields of the browser window that the network, cache and site-list code read and write.
enum class BrowserField {
    text1, text2, text3, text4, text5, text6, text7, text8, text9, text10,
    label5, label14, label15,
    count
};

// Toggles of the browser window that its logic reads.
enum class BrowserToggle { save_on_disk, show_map, kurvex_prints, kurvex_plots, check_db, count };

namespace gryvane {

class BrowserFields {
  public:
    virtual ~BrowserFields() = default;
    virtual std::string get(BrowserField field) = 0;
    virtual void set(BrowserField field, const std::string &value) = 0;
    // The result text area: its whole text, its height in pixels and its top character.
    virtual void show_result(const std::string &) {}
    virtual int result_height() { return 0; }
    virtual void set_result_top(long) {}
    virtual bool toggle(BrowserToggle) { return false; }
    virtual void set_toggle(BrowserToggle, bool) {}
    // Shows or hides the warning line of a panel (0 label14, else label15).
    virtual void map_warning(int, bool) {}
};
// The fields in use: the window's once it exists, else a store of plain texts.
BrowserFields &browser_fields();
// Replaces the fields in use (null: back to the plain store).
void set_browser_fields(BrowserFields *fields);
// The status line (label5); nothing in the browser's no-display mode.
void qimo_status(const char *text);
// The shown flag of one of the browser's three window slots.
bool browser_slot_shown(int slot);

}  // namespace gryvane

// Day, month and year (-1 where none) of a date field.
void read_date(BrowserField field, int *day, int *month, int *year);
// Normalises a typed date in place.
void filter_date(char *text);
// 1 for a valid date, else 0 with the warning in the panel's warning line.
int load_date(int panel, int day, int month, int year);
int load_INPUT(int panel, int day, int month, int year, int hour, float latFrom, float latTo,
               float lonFrom, float lonTo, int siteNumber, const char *siteName);
void fill_inputs(int panel);
void set_up_label(int panel, const char *text);
void QIMOcreate_main_photometers(int ignored);
// Shows a text in the browser's message dialog.
void QIMO_message(const char *text);
// Every measurement text goes to the result area, the result file and the dispatch.
void dump_text(const char *text);
void dump_file(const char *text);
void QIMO_KurvexOutputsDo(const char *text);
// Redraws the site map.
void Expose_drawing1();
