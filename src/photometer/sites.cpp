// The photometer site table: parsing of site lists, ordering by distance from the open
// granule, and the choice of a site for the next request.
#include "photometer/sites.h"

#include "modis/modis.h"
#include "modis/modis_window.h"
#include "photometer/browser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Holds the photometer sites in a fixed table whose used entries form a prefix, ended by the first
// null name. load_location refills the table from text, and MODIS_sort_photometers then reorders
// it around the centre of the granule and loads the nearest site into INPUT. A chosen site goes to
// the browser fields and INPUT together, or waits in PENDING when the request's date is not the
// granule's. Names are heap copies, each owned by the table, PENDING or INPUT.
PhotometerSite photometers[PHOTOMETER_SITES] = {};
PendingSite PENDING = {0, nullptr};
int UNDOPHOTOLIST = 0;
int LASTPHO = -1;

const char gryvane::kPhotometerListHeader[] =
    " no          name         (Latitude , Longitude, Altitude) [waves_nb measures_nb alm_nb "
    "polar_nb]";

namespace {

// Replaces an owned copy of a site name.
void replace_name(char **slot, const char *name) {
    // The copy is taken before the old string is freed, so a caller may pass the slot's own string
    // as `name`.
    char *copy = name ? strdup(name) : nullptr;
    std::free(*slot);
    *slot = copy;
}

}  // namespace

void init_photo() {
    // Sets the names to null without freeing them, so it fits only a table that owns no names yet;
    // clear_photo is the one that releases them.
    for (PhotometerSite &s : photometers) {
        s.no = 0;
        s.name = nullptr;
    }
}

void clear_photo() {
    for (PhotometerSite &s : photometers) {
        std::free(s.name);
        s.name = nullptr;
        s.no = 0;
    }
}

int gryvane::photometer_count() {
    int n = 0;
    while (n < PHOTOMETER_SITES && photometers[n].name) ++n;
    return n;
}

// Returns the length of the text, not the number of sites; photometer_count gives that. Lines
// beyond the 512th entry are not read.
int load_location(const char *text) {
    clear_photo();
    const char *p = text;
    int index = 0;
    std::vector<char> name(4096);
    while (*p && index < PHOTOMETER_SITES) {
        // Fields run on across line ends, as scanf reads them; a line whose name does not
        // convert makes no entry.
        int no = -1, counts[4] = {0, 0, 0, 0}, v[24] = {};
        float lat = 0, lon = 0, alt = 0;
        name[0] = '\0';
        // A full record converts 33 fields: number, name, three floats, four counts and 24 values.
        // The width 4095 leaves one byte of `name` for the terminator.
        const int got = std::sscanf(
            p, "%d%4095s%g%g%g%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d", &no,
            name.data(), &lat, &lon, &alt, &counts[0], &counts[1], &counts[2], &counts[3], &v[0],
            &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12],
            &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20], &v[21], &v[22], &v[23]);
        // A short record keeps the name, position and counts it did convert but loses its number
        // and the 24 values. A last line "12 Site 50.6 3.1 60" gives got = 5, so its entry has no
        // = -1.
        if (got < 33) {
            no = -1;
            for (int &x : v) x = 0;
        }
        if (got >= 2) {
            PhotometerSite &s = photometers[index++];
            s.no = no;
            s.name = strdup(name.data());
            s.latitude = lat;
            s.longitude = lon;
            s.altitude = alt;
            // The text gives measures before waves, while the list line prints waves first.
            s.measures_nb = counts[0];
            s.waves_nb = counts[1];
            s.alm_nb = counts[2];
            s.polar_nb = counts[3];
            // Only the low byte is kept and read as signed, so 255 is stored as -1.
            for (int k = 0; k < 24; ++k) s.values24[k] = int8_t(uint8_t(v[k] & 0xFF));
        }
        const char *nl = std::strchr(p, '\n');
        if (!nl) break;
        p = nl + 1;
    }
    return int(std::strlen(text));
}

void gryvane::photometer_list_line(const PhotometerSite &s, char *out, int size) {
    int n;
    if (s.polar_nb == 0)
        n = std::snprintf(out, size_t(size),
                          "%4d  %17s   (%8.3f , %8.3f, %4.0fm)     [%8d %11d %6d]         ", s.no,
                          s.name, double(s.latitude), double(s.longitude), double(s.altitude),
                          s.waves_nb, s.measures_nb, s.alm_nb);
    else
        n = std::snprintf(out, size_t(size),
                          "%4d  %17s   (%8.3f , %8.3f, %4.0fm)     [%8d %11d %6d %8d]", s.no,
                          s.name, double(s.latitude), double(s.longitude), double(s.altitude),
                          s.waves_nb, s.measures_nb, s.alm_nb, s.polar_nb);
    // snprintf returns the length it wanted, not the length written, so n is cut to size - 1
    // before `out` is read back.
    std::string line(out, size_t(n < 0 ? 0 : n < size ? n : size - 1));
    line += " [";
    char value[8];
    for (int8_t x : s.values24) {
        std::snprintf(value, sizeof value, "%2d", int(x));
        line += value;
    }
    line += "]";
    std::snprintf(out, size_t(size), "%s", line.c_str());
}

void MODIS_sort_photometers() {
    const int n = gryvane::photometer_count();
    // With latMin at -8421 or an empty table, neither the order nor INPUT changes.
    if (GEOMETRY.latMin == -8421 || n == 0) return;
    const float clat = float((GEOMETRY.latMin + GEOMETRY.latMax) / 2.0);
    const float clon = float((GEOMETRY.lonMin + GEOMETRY.lonMax) / 2.0);
    std::vector<float> d(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const float dx = photometers[k].longitude - clon;
        const float dy = photometers[k].latitude - clat;
        // Squared degrees are enough for ordering: a site 3 degrees east and 4 north of the centre
        // gets 25.
        d[size_t(k)] = dx * dx + dy * dy;
    }
    for (int j = 0; j < n - 1; ++j)
        for (int k = j + 1; k < n; ++k)
            if (d[size_t(j)] > d[size_t(k)]) {
                std::swap(d[size_t(j)], d[size_t(k)]);
                // Swapping whole entries moves the name pointers too, so each name keeps a single
                // owner. The distances must be swapped in step.
                std::swap(photometers[j], photometers[k]);
            }
    if (load_INPUT(0, GEOMETRY.day, GEOMETRY.month, GEOMETRY.year, GEOMETRY.hour, 0, 0, 0, 0,
                   photometers[0].no, photometers[0].name) &&
        FROMLANDSAT)
        INPUT.hour = 0;
    fill_inputs(0);
    draw_MODIS_spot(1, 0, photometers[0].latitude, photometers[0].longitude);
}

void load_photo_editors(int siteNumber, const char *siteName) {
    // With the browser closed nothing is stored, not even in INPUT.
    if (!gryvane::browser_slot_shown(0)) return;
    char number[32];
    std::snprintf(number, sizeof number, "%d ", siteNumber);
    gryvane::browser_fields().set(BrowserField::text1, number);
    gryvane::browser_fields().set(BrowserField::text2, siteName ? siteName : "");
    INPUT.site_number = siteNumber;
    replace_name(&INPUT.site_name, siteName);
}

void load_photo_editors2(int siteNumber, const char *siteName) {
    // While one choice is pending, later ones are dropped.
    if (!gryvane::browser_slot_shown(0) || PENDING.name) return;
    char date[sizeof INPUT.date];
    std::snprintf(date, sizeof date, "%s", INPUT.date);
    filter_date(date);
    int day = -1, month = -1, year = -1;
    // "05/03/2004" gives 5, 3 and 2004, with any single character as separator; a part that does
    // not convert stays -1.
    std::sscanf(date, "%2d%*c%2d%*c%4d", &day, &month, &year);
    if (day == GEOMETRY.day && month == GEOMETRY.month && year == GEOMETRY.year) {
        load_photo_editors(siteNumber, siteName);
        return;
    }
    PENDING.site_number = siteNumber;
    // A null name is stored as an empty string, because a non-null PENDING.name is what marks a
    // choice as pending.
    replace_name(&PENDING.name, siteName ? siteName : "");
    QIMOcreate_main_photometers(0);
}

// Applies a pending choice; true when there was one.
bool gryvane::apply_pending_site() {
    if (!PENDING.name) return false;
    char number[32];
    std::snprintf(number, sizeof number, "%d ", PENDING.site_number);
    gryvane::browser_fields().set(BrowserField::text1, number);
    gryvane::browser_fields().set(BrowserField::text2, PENDING.name);
    INPUT.site_number = PENDING.site_number;
    replace_name(&INPUT.site_name, PENDING.name);
    std::free(PENDING.name);
    PENDING.name = nullptr;
    return true;
}

void gryvane::choose_listed_photometer(int position) {
    // Row 1 is the header, so row 2 is table entry 0; a click on the header gives -1 and is
    // ignored.
    const int k = position - 2;
    if (k < 0 || k >= PHOTOMETER_SITES || !photometers[k].name) return;
    load_photo_editors(photometers[k].no, photometers[k].name);
    Expose_drawing1();
    draw_MODIS_spot(1, 1, photometers[k].latitude, photometers[k].longitude);
}
