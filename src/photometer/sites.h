// The photometer site table filled from the server's site lists, its ordering by distance
// from the open granule, and the site-list window.
#pragma once

#include <cstdint>

struct PhotometerSite {
    int32_t no;
    char *name;        // owned; null marks an empty entry
    float latitude;
    float longitude;
    float altitude;
    int32_t measures_nb;
    int32_t waves_nb;
    int32_t alm_nb;
    int32_t polar_nb;  // non-zero: a polarized site
    int8_t values24[24];
};
constexpr int PHOTOMETER_SITES = 512;
extern PhotometerSite photometers[PHOTOMETER_SITES];

// A site choice waiting for the browser to be reopened on the granule's date.
struct PendingSite {
    int32_t site_number;
    char *name;  // owned; null when nothing is pending
};
extern PendingSite PENDING;
extern int UNDOPHOTOLIST;
extern int LASTPHO;

void init_photo();
void clear_photo();
int load_location(const char *text);
void create_photometer_list();
void dump_phometers();
void MODIS_sort_photometers();
void load_photo_editors(int siteNumber, const char *siteName);
void load_photo_editors2(int siteNumber, const char *siteName);
void QIMO_Photexit();
void Photo_destroy();

namespace gryvane {
// Used entries of the table (a prefix).
int photometer_count();
// The list line of one entry, as the site-list window shows it.
void photometer_list_line(const PhotometerSite &site, char *out, int size);
// The header line of the site-list window.
extern const char kPhotometerListHeader[];
// Takes the site at a 1-based position of the list (the header is position 1).
void choose_listed_photometer(int position);
// Applies a pending site choice to the request and the fields; true when one was pending.
bool apply_pending_site();
}  // namespace gryvane
