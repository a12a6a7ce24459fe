// Colours, the vector map reader and the pen shared by the overlay drawers.
#include "overlay/map_drawing.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/app.h"
#include "app/display.h"
#include "app/numeric.h"
#include "overlay/overlay.h"

namespace gryvane::overlay {

int drawable_color(int code) { return code >= 0 && code < 16 ? code : 0; }

void color_components(int code, int *red, int *green, int *blue) {
    // The code is folded into 0 to 15 before it indexes the table, so 16 or -1 reads entry 0.
    const GraphicColor &c = RGB[drawable_color(code)];
    *red = c.red;
    *green = c.green;
    *blue = c.blue;
}

int to_int(double v) { return float_to_int<int>(v); }

namespace {

// Copies bytes instead of casting the pointer, because the header fields start at offsets 6 and
// 10, which need not be aligned for an int.
int32_t read_int32(const unsigned char *p, bool swap) {
    unsigned char b[4];
    std::memcpy(b, p, 4);
    if (swap) swap_integer(b);
    int32_t v;
    std::memcpy(&v, b, 4);
    return v;
}

// Closes the file on every return path of the reader, including the early ones.
struct File {
    FILE *f;
    ~File() {
        if (f) std::fclose(f);
    }
};

// Returns 0 so that the reader can report and fail in one statement.
int corrupted(const char *fileName) {
    std::printf("%s: Corrupted file!!!!\n", fileName);
    std::fflush(stdout);
    return 0;
}

}  // namespace

// Layout as read: "KRV", a type character at byte 3, a byte-order mark at byte 5, N at 6, M at 10,
// then N divisors and M records of N values. Every return of 0 leaves the map empty.
int read_vector_map(const char *fileName, VectorMap &map) {
    map = VectorMap();
    if (!MAPDIRECT) return 0;
    const std::string path = std::string(MAPDIRECT) + "/" + fileName;
    File file{std::fopen(path.c_str(), "rb")};
    if (!file.f) return 0;
    SWAPMAP = test_my_computer_data_type2();
    unsigned char header[14];
    if (std::fread(header, 1, 14, file.f) != 14) return 0;
    if (std::memcmp(header, "KRV", 3) != 0) return 0;
    const bool swap = header[5] != SWAPMAP;
    const int32_t n = read_int32(header + 6, swap);
    const int32_t m = read_int32(header + 10, swap);
    // Another type counts as success with no records, so the caller simply draws nothing.
    if (header[3] != '0') return 1;
    // The file is untrusted: its announced size must be there before anything is allocated.
    if (n < 2 || m < 0) return 0;
    struct stat st;
    if (fstat(fileno(file.f), &st) != 0) return 0;
    // With N = 2 and M = 1000 the file must hold at least 14 + 8 + 8000 = 8022 bytes; a longer
    // file is accepted.
    const int64_t need = 14 + 4 * int64_t(n) + 4 * int64_t(n) * int64_t(m);
    if (need > int64_t(st.st_size)) return corrupted(fileName);
    try {
        map.divisors.resize(size_t(n));
        map.data.resize(size_t(n) * size_t(m));
    } catch (const std::bad_alloc &) {
        map = VectorMap();
        return 0;
    }
    if (std::fread(map.divisors.data(), 4, size_t(n), file.f) != size_t(n)) {
        map = VectorMap();
        return corrupted(fileName);
    }
    if (std::fread(map.data.data(), 4, map.data.size(), file.f) != map.data.size()) {
        map = VectorMap();
        return corrupted(fileName);
    }
    if (swap) {
        for (int32_t &d : map.divisors) swap_integer(&d);
        for (int32_t &v : map.data) swap_integer(&v);
    }
    // These two divisors scale longitude and latitude for each point, so a zero would spoil every
    // coordinate.
    if (map.divisors[0] == 0 || map.divisors[1] == 0) {
        map = VectorMap();
        return 0;
    }
    // Counts are set last, so records stays 0 unless the data were read completely.
    map.values = n;
    map.records = m;
    return 1;
}

bool Pen::step(int px, int py, int width, int height, int *x0, int *y0) {
    if (px < 0 || px > width - 1 || py < 0 || py > height - 1) {
        // Leaving the image lifts the pen, so the line is not joined across the gap when it comes
        // back.
        down = false;
        return false;
    }
    if (!down) {
        down = true;
        x = px, y = py;
        return false;
    }
    const int dx = px > x ? px - x : x - px;
    const int dy = py > y ? py - y : y - py;
    // A repeated pixel draws nothing but keeps the pen down at the same place.
    if (dx == 0 && dy == 0) return false;
    // Both limits are exclusive: with a column limit of 10, a step of 9 columns is drawn and one
    // of 10 lifts the pen.
    if (dx < columnLimit && dy < rowLimit) {
        *x0 = x, *y0 = y;
        x = px, y = py;
        return true;
    }
    // The far point is not kept as a new start; the next point inside the image becomes it.
    down = false;
    return false;
}

Target make_target(int mode, int colorCode, unsigned char *plane1, unsigned char *plane2,
                   unsigned char *plane3, int width, int height, int indexValue) {
    // The three trailing zeros are the colour components, filled in by the next statement.
    Target t{mode, plane1, plane2, plane3, width, height, indexValue, 0, 0, 0};
    color_components(colorCode, &t.red, &t.green, &t.blue);
    return t;
}

void Target::line(int x0, int y0, int x1, int y1, int thickness) const {
    ze_draw_lineonmem_gryvane(x0, y0, x1, y1, mode, index, red, green, blue, plane1, plane2,
                              plane3, width, height, thickness);
}

}  // namespace gryvane::overlay
