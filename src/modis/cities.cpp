// City marks from the city files of the maps directory, the nearest-city line of the MODIS
// window, and the photometer-site table that the window's expose draws.
//
// The country and city names of the city files are stored combined by exclusive or with
// gryvane::CITY_NAME_KEY (0x5a); a city file written with another key reads as garbled
// names, nothing worse. Every length, count and offset of the files is checked before use.
#include <fcntl.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "proj/proj.h"

// Loads the cities inside the open granule's bounds from an index file and a data file, then
// paints them as small marks on pictures and names the one nearest to the pointer. The loader runs
// once: a non-null CITIES means the table is ready, even with no city in it, and the insert and
// label code works from that shared table. Since the bounds are applied while reading,
// clear_all_cities must run before another granule's cities can be loaded. The spot table at the
// end is independent of the cities and keeps up to ten positions for the expose code.
CityEntry *CITIES = nullptr;
int NBCITIES = 0;
// Indexed by CityEntry::place for values up to 255. Filled once and kept when the cities are
// cleared.
char *COUNTRIES[256] = {};
UsaState USASTATES[60] = {};
// 8421 lies outside any latitude or longitude, so a slot whose lat holds it is free.
PhotometerSpot ADDSPOT[10] = {{8421, 8421, 8421, 8421}, {8421, 8421, 8421, 8421},
                              {8421, 8421, 8421, 8421}, {8421, 8421, 8421, 8421},
                              {8421, 8421, 8421, 8421}, {8421, 8421, 8421, 8421},
                              {8421, 8421, 8421, 8421}, {8421, 8421, 8421, 8421},
                              {8421, 8421, 8421, 8421}, {8421, 8421, 8421, 8421}};
int LASTSPOT = 0;

namespace {

constexpr int kGrow = 50000;
constexpr int kChunkRecords = 500000;
// Bytes of one index record: latitude, longitude and data offset of 4 each, then a 2-byte length.
constexpr int kRecord = 14;
// Size of the stack buffer that receives a city record; longer records are skipped.
constexpr int kMaxCityRecord = 2048;

int g_capacity = 0;
bool g_statesLoaded = false;

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
uint16_t swap16(uint16_t v) { return __builtin_bswap16(v); }

// Copied with memcpy because the fields need not be aligned: the second 14-byte record starts at
// byte 14.
uint32_t get32(const uint8_t *p, int swap) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return swap ? swap32(v) : v;
}
uint16_t get16(const uint8_t *p, int swap) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return swap ? swap16(v) : v;
}

bool read_at(int fd, off_t offset, void *buffer, size_t n) {
    return lseek(fd, offset, SEEK_SET) == offset && gryvane::read_fully(fd, buffer, n);
}

// On success the table takes over e.name; on failure the caller still owns it. A failed realloc
// leaves the old block valid, so the cities already stored survive.
bool append_city(const CityEntry &e) {
    if (NBCITIES == g_capacity) {
        auto *bigger = static_cast<CityEntry *>(
            std::realloc(CITIES, sizeof(CityEntry) * (size_t)(g_capacity + kGrow)));
        if (!bigger) return false;
        CITIES = bigger;
        g_capacity += kGrow;
    }
    CITIES[NBCITIES++] = e;
    return true;
}

// Names follow one another, each ended by a raw zero byte, and a name's rank in the block is its
// country number. COUNTRIES[0] doubles as the "already loaded" flag.
void load_countries(const std::vector<uint8_t> &block, int highest) {
    if (COUNTRIES[0]) return;
    size_t pos = 0;
    for (int i = 0; i <= highest && i < 256 && pos < block.size(); i++) {
        std::string name;
        while (pos < block.size() && block[pos] != 0)
            name.push_back((char)(block[pos++] ^ gryvane::CITY_NAME_KEY));
        pos++;
        COUNTRIES[i] = strdup(name.c_str());
    }
}

// Fixed 22-byte records, a 2-byte code and a 20-byte name, stored in plain form right after the
// country block. A short read leaves the remaining names empty, and the table still counts as
// loaded.
void load_states(int fd, off_t at, int count) {
    if (g_statesLoaded) return;
    for (int i = 0; i < count && i < 60; i++) {
        uint8_t rec[22];
        if (!read_at(fd, at + 22 * i, rec, sizeof rec)) break;
        std::memcpy(USASTATES[i].code, rec, 2);
        USASTATES[i].code[2] = '\0';
        std::memcpy(USASTATES[i].name, rec + 2, 20);
        USASTATES[i].name[20] = '\0';
    }
    g_statesLoaded = true;
}

// index counts pixels, not bytes: with layout 2, pixel 10 writes bytes 30, 31 and 32.
void set_mark(int layout, uint8_t *a, uint8_t *b, uint8_t *c, uint16_t *picture, long index) {
    switch (layout) {
    case 0: picture[index] = 260; break;
    case 1:
        a[index] = (uint8_t)RGB[4].red, b[index] = (uint8_t)RGB[4].green;
        c[index] = (uint8_t)RGB[4].blue;
        break;
    default:
        a[3 * index] = (uint8_t)RGB[4].red, a[3 * index + 1] = (uint8_t)RGB[4].green;
        a[3 * index + 2] = (uint8_t)RGB[4].blue;
        break;
    }
}

// Layout 0 a 16-bit picture, 1 three planes, 2 one interleaved plane.
void draw_marks(int layout, uint8_t *a, uint8_t *b, uint8_t *c, uint16_t *picture, int width,
                int height) {
    if (!NBCITIES || !CITIES) return;
    const int size = compute_stepsize() ? 4 : 2;
    for (int i = 0; i < NBCITIES; i++) {
        // Starting from -1 makes a city fail the range test below if the projection leaves the
        // position unset.
        int x = -1, y = -1;
        if (paramsTO.code == 28) modimage_to_screen(CITIES[i].lon, CITIES[i].lat, &x, &y);
        else modimage_to_screen2(CITIES[i].lon, CITIES[i].lat, &x, &y);
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        // Small marks need one more pixel each way, large ones four: a mark that does
        // not fit is left out whole.
        const int reach = size == 4 ? 4 : 1;
        // With width 100 and a large mark, x = 95 is drawn on columns 95 to 98, while x = 96 is
        // skipped.
        if (x + reach >= width || y + reach >= height) continue;
        for (int dy = 0; dy < size; dy++)
            for (int dx = 0; dx < size; dx++)
                set_mark(layout, a, b, c, picture, (long)(y + dy) * width + x + dx);
    }
}

}  // namespace

// Hands out one index record per call from a buffer refilled in large reads. Start with *chunk
// null and both counters 0, the file standing on a record. The buffer is freed when 0 is returned;
// a caller that stops earlier must free it.
int get_next_human_index(int fd, int swap, uint8_t **chunk, int *count, int *position,
                         float *lat, float *lon, uint32_t *offset, uint16_t *length) {
    if (*position >= *count) {
        if (!*chunk) *chunk = static_cast<uint8_t *>(std::malloc((size_t)kChunkRecords * kRecord));
        ssize_t got = *chunk ? read(fd, *chunk, (size_t)kChunkRecords * kRecord) : -1;
        // End of file, a read error and a failed allocation all end the iteration here.
        if (got < kRecord) {
            std::free(*chunk);
            *chunk = nullptr;
            *count = *position = 0;
            return 0;
        }
        *count = (int)(got / kRecord);
        *position = 0;
        // Keep the file position on a whole record.
        if (got % kRecord) lseek(fd, -(off_t)(got % kRecord), SEEK_CUR);
    }
    // Coordinates are signed millionths of a degree: -33500000 becomes -33.5.
    const uint8_t *r = *chunk + (size_t)*position * kRecord;
    (*position)++;
    *lat = (float)((int32_t)get32(r, swap) / 1000000.0);
    *lon = (float)((int32_t)get32(r + 4, swap) / 1000000.0);
    *offset = get32(r + 8, swap);
    *length = get16(r + 12, swap);
    return 1;
}

int read_all_cities() {
    if (!MAPDIRECT || !MAPDIRECT[0]) return 0;
    if (CITIES) return 1;
    const std::string dir = MAPDIRECT;
    const int fi = open((dir + "/HUMAN_INDEXV2").c_str(), O_RDONLY | O_CLOEXEC);
    const int fd = open((dir + "/HUMAN_DATAV2").c_str(), O_RDONLY | O_CLOEXEC);
    if (fi < 0 || fd < 0) {
        if (fi >= 0) close(fi);
        if (fd >= 0) close(fd);
        return 0;
    }
    uint8_t head[16];
    int swap = 0;
    const off_t dataSize = lseek(fd, 0, SEEK_END);
    bool ok = read_at(fi, 0, head, sizeof head);
    // The first header word is 1 in the writer's byte order, so another value means that every
    // number must be swapped.
    if (ok && get32(head, 0) != 1) swap = 1;
    const int highest = ok ? (int32_t)get32(head + 4, swap) : 0;
    const uint32_t blockSize = ok ? get32(head + 8, swap) : 0;
    const int states = ok ? (int32_t)get32(head + 12, swap) : 0;
    // The country block must lie inside the data file.
    ok = ok && dataSize >= 0 && (off_t)blockSize <= dataSize;
    if (ok) {
        std::vector<uint8_t> block(blockSize);
        if (!read_at(fd, 0, block.data(), blockSize)) ok = false;
        else load_countries(block, highest);
    }
    if (ok) load_states(fd, (off_t)blockSize, states);
    if (ok) {
        // Allocated before any city is found, so a granule without cities is not read again at
        // each call.
        CITIES = static_cast<CityEntry *>(std::malloc(sizeof(CityEntry) * kGrow));
        g_capacity = CITIES ? kGrow : 0;
        NBCITIES = 0;
        uint8_t *chunk = nullptr;
        int count = 0, position = 0;
        float lat = 0, lon = 0;
        uint32_t offset = 0;
        uint16_t length = 0;
        const GranuleGeometry &g = GEOMETRY;
        lseek(fi, 16, SEEK_SET);
        while (CITIES &&
               get_next_human_index(fi, swap, &chunk, &count, &position, &lat, &lon, &offset,
                                    &length)) {
            // The eastern limit is exclusive, the other three inclusive.
            if (!(lat >= g.latMin && lat <= g.latMax && lon >= g.lonMin && lon < g.lonMax))
                continue;
            // Ten bytes of fixed fields plus the name's final byte make 11 the shortest record,
            // one with an empty name.
            if (length < 11 || length > kMaxCityRecord) continue;
            uint8_t rec[kMaxCityRecord];
            // This moves only the data file's position; the index keeps its own descriptor, so the
            // sequential reading is undisturbed.
            if (!read_at(fd, (off_t)offset, rec, length)) continue;
            CityEntry e{};
            e.lat = lat, e.lon = lon;
            e.elevation = (int32_t)get32(rec, swap);
            e.population = (int32_t)get32(rec + 4, swap);
            e.place = get16(rec + 8, swap);
            std::string name;
            // The last byte is left out: a length of 16 gives the five name bytes 10 to 14.
            for (int i = 10; i < length - 1; i++)
                name.push_back((char)(rec[i] ^ gryvane::CITY_NAME_KEY));
            e.name = strdup(name.c_str());
            // When memory runs out, the cities read so far are kept and loading still succeeds.
            if (!append_city(e)) {
                std::free(e.name);
                break;
            }
        }
        // Needed after the break above; at a normal end the pointer is already null.
        std::free(chunk);
    }
    close(fi);
    close(fd);
    return CITIES ? 1 : 0;
}

// Country and state names stay loaded, as they do not depend on the granule.
void clear_all_cities() {
    for (int i = 0; i < NBCITIES; i++) std::free(CITIES[i].name);
    std::free(CITIES);
    CITIES = nullptr;
    NBCITIES = 0;
    g_capacity = 0;
}

// Returns 1, for large marks, when both spans of the user's area are under the limit. Equal
// longitude bounds give 0.
int compute_stepsize() {
    const UserGeometry &u = USERGEOMETRY;
    if (u.lonMin == u.lonMax) return 0;
    const double limit = paramsTO.code == 27 ? 80 : 4;
    return std::fabs(u.lonMax - u.lonMin) < limit && std::fabs(u.latMax - u.latMin) < limit
               ? 1
               : 0;
}

void insert_citiesshort(uint16_t *picture, int width, int height) {
    if (!MISC_OPTIONS.show_cities || !read_all_cities() || paramsTO.code == 30) return;
    draw_marks(0, nullptr, nullptr, nullptr, picture, width, height);
}

void insert_citiesRGB(uint8_t *red, uint8_t *green, uint8_t *blue, int width, int height) {
    if (!MISC_OPTIONS.show_cities || !read_all_cities() || paramsTO.code == 30) return;
    draw_marks(1, red, green, blue, nullptr, width, height);
}

// Unlike the other two inserters, this one never loads the files and draws only cities already in
// memory.
void insert_cities_annot(int interleaved, uint8_t *planes, uint8_t *green, uint8_t *blue,
                         int width, int height) {
    if (!MISC_OPTIONS.show_cities || !CITIES || paramsTO.code == 30) return;
    draw_marks(interleaved ? 2 : 1, planes, green, blue, nullptr, width, height);
}

// Compares squared distances in degrees, and the first city wins a tie. An empty table also gives
// 0, so callers must check for cities first.
int get_near_city(double lon, double lat) {
    int best = 0;
    float dist = 1e20f;
    for (int i = 0; i < NBCITIES; i++) {
        const float dx = float(CITIES[i].lon - lon), dy = float(CITIES[i].lat - lat);
        const float d = dx * dx + dy * dy;
        if (d < dist) dist = d, best = i;
    }
    return best;
}

std::string gryvane::city_label(double lat, double lon) {
    if (!NBCITIES) return "";
    const CityEntry &c = CITIES[get_near_city(lon, lat)];
    if (!c.name || !c.name[0]) return "";
    char text[1024];
    // Values from 256 up are states: 260 is USASTATES[4]. Lower values are country numbers.
    if (c.place > 255) {
        const int s = c.place - 256;
        std::snprintf(text, sizeof text, "[%.3f,%.3f] Population=%d (USA-%s) %s", lat, lon,
                      c.population, s < 60 && g_statesLoaded ? USASTATES[s].name : "?", c.name);
    } else {
        const char *country = COUNTRIES[c.place] ? COUNTRIES[c.place] : "?";
        std::snprintf(text, sizeof text, "[%.3f,%.3f] Altitude=%dm (%s) %s", lat, lon,
                      c.elevation * 33 / 100, country, c.name);
    }
    return text;
}

void Zel_pixelvaluecheckCITIES(XEvent *event) {
    if (!event || !MISC_OPTIONS.show_cities || !Drawing_window[SLOT_MODIS].shown || !CITIES ||
        paramsTO.code == 30)
        return;
    const Window w = event->xany.window;
    // Only a button release inside a known drawing updates the text.
    if (is_the_cursor_in_a_drawing(w) < 0 || event->type != ButtonRelease) return;
    Window root, child;
    int rx, ry, x, y;
    unsigned mask;
    QUERYPointer(w, &root, &child, &rx, &ry, &x, &y, &mask, 0);
    double lon = 0, lat = 0;
    screen_to_image_latlon(x, y, &lon, &lat);
    gryvane::set_text_of(modis_form_widget("text62"), gryvane::city_label(lat, lon).c_str());
}

void gryvane::clear_spots() {
    for (PhotometerSpot &s : ADDSPOT) s = {8421, 8421, 8421, 8421};
    LASTSPOT = 0;
}

// A position already in the table reuses its slot, compared exactly; otherwise the first free slot
// is taken. With keep at 0 the table is emptied first.
void draw_MODIS_spot(int redraw, int keep, double lat, double lon) {
    if (!keep) gryvane::clear_spots();
    int slot = -1;
    for (int i = 0; i < 10 && slot < 0; i++)
        if (ADDSPOT[i].lat == lat && ADDSPOT[i].lon == lon) slot = i;
    if (slot < 0) {
        // Stays 0 when all ten slots are taken, so the new spot replaces the first.
        slot = 0;
        for (int i = 0; i < 10; i++)
            if (ADDSPOT[i].lat == 8421) {
                slot = i;
                break;
            }
        ADDSPOT[slot] = {lat, lon, 8421, 8421};
    }
    LASTSPOT = slot;
    if (redraw == 1) Expose_drawingM(nullptr, 0, 0);
}
