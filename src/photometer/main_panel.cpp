// The photometer browser's request inputs, switches and the checks of typed inputs.
#include "photometer/browser.h"
#include "photometer/browser_windows.h"
#include "photometer/photometer.h"

#include "app/journal.h"

#include <cstdlib>
#include <cstring>

// site_name starts null and later owns a strdup copy that load_INPUT frees, so store nothing but
// malloc memory or null there.
RequestInputs INPUT = {0, 0, 10, 0, 0, 0, 0, 79, "", nullptr};
BrowserSwitches PARAM = {};
int FROMLANDSAT = 0;
int qimo::NODISPLAY = 0;
WindowSlot W_zelmarstate[3] = {};

namespace {

// February counts 29 days whatever the year, so load_date accepts 29/02/1999.
const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Plain texts standing for the fields until the window holds them.
class PlainFields : public gryvane::BrowserFields {
  public:
    std::string get(BrowserField f) override { return values_[int(f)]; }
    void set(BrowserField f, const std::string &v) override { values_[int(f)] = v; }
    bool toggle(BrowserToggle t) override { return toggles_[int(t)]; }
    void set_toggle(BrowserToggle t, bool on) override { toggles_[int(t)] = on; }

  private:
    // Both arrays are indexed by enumerator value, so `count` has to stay the last enumerator.
    std::string values_[int(BrowserField::count)];
    bool toggles_[int(BrowserToggle::count)] = {};
};

PlainFields plainFields;
gryvane::BrowserFields *currentFields = nullptr;

}  // namespace

gryvane::BrowserFields &gryvane::browser_fields() {
    return currentFields ? *currentFields : plainFields;
}

// Null brings plainFields back. The pointer is borrowed and no values move between the two
// holders, so reset it before the given object dies.
void gryvane::set_browser_fields(BrowserFields *fields) { currentFields = fields; }

void gryvane::qimo_status(const char *text) {
    if (!qimo::NODISPLAY) browser_fields().set(BrowserField::label5, text);
}

bool gryvane::browser_slot_shown(int slot) {
    return slot >= 0 && slot < 3 && W_zelmarstate[slot].shown;
}

void zel_set_label(Widget label, const char *text) {
    if (!qimo::NODISPLAY && label) hdf_setlabel(label, text);
}

// Rewrites the text as ten characters, dd/mm/yyyy, plus the terminator, so the buffer needs at
// least 11 bytes even for a shorter input. "3 11 99" becomes "3/11/99/" and then "03/11/1999".
void filter_date(char *text) {
    const char *p = text;
    while (*p == ' ') ++p;
    // Blanks become "/", runs of "/" one, and one "/" closes the text.
    char work[40];
    size_t n = 0;
    // At most 31 characters are taken; with the closing "/" and the terminator that is 33 of the
    // 40 bytes.
    for (size_t i = 0; p[i] && i < 31; ++i) {
        const char c = p[i] == ' ' ? '/' : p[i];
        if (c == '/' && n > 0 && work[n - 1] == '/') continue;
        work[n++] = c;
    }
    if (n == 0 || work[n - 1] != '/') work[n++] = '/';
    work[n] = '\0';
    auto digit = [&](size_t i) { return i < n && work[i] >= '0' && work[i] <= '9'; };

    // Parts that cannot be read stay blank: "3/11" gives "03/11/" and four blanks.
    char result[11];
    std::memset(result, ' ', 10);
    result[10] = '\0';
    size_t out = 0;
    auto put = [&](char a, char b) {
        result[out++] = a;
        result[out++] = b;
        result[out++] = '/';
    };
    do {
        if (!digit(0)) break;
        // Index of the month's first digit: 2 after a one-digit day, 3 after a two-digit one.
        size_t month = 2;
        if (digit(1)) {
            put(work[0], work[1]);
            month = 3;
        } else {
            put('0', work[0]);
        }
        if (!digit(month)) break;
        size_t year = month + 2;
        if (digit(month + 1)) {
            put(work[month], work[month + 1]);
            year = month + 3;
        } else {
            put('0', work[month]);
        }
        if (!digit(year) || !digit(year + 1)) break;
        if (digit(year + 2) && digit(year + 3)) {
            std::memcpy(result + out, work + year, 4);
        } else {
            // Two-digit years below 80 fall in the 2000s, the rest in the 1900s: 79 gives 2079 and
            // 80 gives 1980.
            const int twoDigits = (work[year] - '0') * 10 + (work[year + 1] - '0');
            char four[8];
            std::snprintf(four, sizeof four, "%4d", twoDigits < 80 ? 2000 + twoDigits : 1900 + twoDigits);
            std::memcpy(result + out, four, 4);
        }
    } while (false);
    std::memcpy(text, result, 11);
}

void read_date(BrowserField field, int *day, int *month, int *year) {
    char date[64];
    std::snprintf(date, sizeof date, "%s", gryvane::browser_fields().get(field).c_str());
    filter_date(date);
    *day = *month = *year = -1;
    // sscanf stops at the first blank part and leaves the rest at -1, which load_date refuses.
    std::sscanf(date, "%2d%*c%2d%*c%4d", day, month, year);
}

// Panel 0 writes to label14, any other number to label15.
void set_up_label(int panel, const char *text) {
    if (qimo::NODISPLAY) {
        std::printf("%s\n", text);
        return;
    }
    gryvane::BrowserFields &f = gryvane::browser_fields();
    f.map_warning(panel, true);
    f.set(panel == 0 ? BrowserField::label14 : BrowserField::label15, text);
}

int load_date(int panel, int day, int month, int year) {
    const char *warning = nullptr;
    // The month is checked first because it indexes `days`.
    if (month < 1 || month > 12) warning = " Warning date : Month error !!           ";
    else if (day < 1 || day > days[month - 1]) warning = " Warning date : Day error !!             ";
    else if (year < 1960 || year > 2100) warning = " Warning date : Year error !!            ";
    if (!warning) return 1;
    set_up_label(panel, warning);
    return 0;
}

// Checks date, hour and site number before the first write, so a return of 0 leaves INPUT as it
// was, with the reason given through set_up_label.
int load_INPUT(int panel, int day, int month, int year, int hour, float latFrom, float latTo,
               float lonFrom, float lonTo, int siteNumber, const char *siteName) {
    if (!load_date(panel, day, month, year)) return 0;
    if (hour < 0 || hour > 24) {
        set_up_label(panel, " Warning : Time error !!                 ");
        return 0;
    }
    if (siteNumber == -8421) {
        set_up_label(panel, " Warning  : Photometer number error !!   ");
        return 0;
    }
    std::snprintf(INPUT.date, sizeof INPUT.date, "%2.2d/%2.2d/%4.4d", day, month, year);
    INPUT.hour = hour;
    // A box with no height or no width keeps the previous one: 40 to 50 by -5 to -5 changes
    // nothing.
    if (latFrom != latTo && lonFrom != lonTo) {
        INPUT.lat_from = latFrom;
        INPUT.lat_to = latTo;
        INPUT.lon_from = lonFrom;
        INPUT.lon_to = lonTo;
    }
    // -1 means no site was given: the date, hour and box are stored, the old site stays.
    if (siteNumber == -1) return 1;
    INPUT.site_number = siteNumber;
    // Copied before the old name is freed, since the caller may pass INPUT.site_name itself.
    char *copy = siteName ? strdup(siteName) : nullptr;
    std::free(INPUT.site_name);
    INPUT.site_name = copy;
    return 1;
}

void fill_inputs(int panel) {
    gryvane::BrowserFields &f = gryvane::browser_fields();
    char number[32];
    if (panel == 0) {
        f.map_warning(0, false);
        std::snprintf(number, sizeof number, "%d", INPUT.site_number);
        f.set(BrowserField::text1, number);
        f.set(BrowserField::text2, INPUT.site_name ? INPUT.site_name : "");
        f.set(BrowserField::text3, INPUT.date);
        std::snprintf(number, sizeof number, "%d", INPUT.hour);
        f.set(BrowserField::text4, number);
    } else if (panel == 1) {
        f.map_warning(1, false);
        f.set(BrowserField::text9, INPUT.date);
        std::snprintf(number, sizeof number, "%d", INPUT.hour);
        f.set(BrowserField::text10, number);
        // The same test load_INPUT applies before storing a box; without a real box the four
        // fields are blanked instead of showing equal limits.
        const bool box = INPUT.lat_from != INPUT.lat_to && INPUT.lon_from != INPUT.lon_to;
        const float values[4] = {INPUT.lat_from, INPUT.lat_to, INPUT.lon_from, INPUT.lon_to};
        const BrowserField fields[4] = {BrowserField::text5, BrowserField::text6,
                                        BrowserField::text7, BrowserField::text8};
        for (int k = 0; k < 4; ++k) {
            std::snprintf(number, sizeof number, "%.2f", double(values[k]));
            f.set(fields[k], box ? number : "");
        }
    }
}
