// Pieces shared by the map and grid drawers of overlay/: colours, the map-file reader and
// the pen that joins consecutive points.
#pragma once

#include <cstdint>
#include <vector>

namespace gryvane::overlay {

// Graphic colour code in force for a drawn line: codes outside 0-15 are drawn as Black.
int drawable_color(int code);
// Red, green and blue of a colour code (after drawable_color).
void color_components(int code, int *red, int *green, int *blue);

// The points of one vector map file.
struct VectorMap {
    int32_t values = 0;            // values per record (N)
    int64_t records = 0;           // M
    std::vector<int32_t> divisors;
    std::vector<int32_t> data;     // records x values
};
// Reads a map file of the maps directory. 0: not usable (missing, foreign, damaged: the
// last with the corruption message); 1: usable, `map` holds its records (none for a file
// of another type).
int read_vector_map(const char *fileName, VectorMap &map);

// Joins consecutive points of a map line with a pen of the given limits.
struct Pen {
    int columnLimit;
    int rowLimit;
    bool down = false;
    int x = 0, y = 0;
    void lift() { down = false; }
    // One point of the line; returns true and the segment when one is to be drawn.
    bool step(int px, int py, int width, int height, int *x0, int *y0);
};

// The four-plane target of a drawer, as its callers pass it.
struct Target {
    int mode;
    unsigned char *plane1, *plane2, *plane3;
    int width, height;
    int index;
    int red, green, blue;
    void line(int x0, int y0, int x1, int y1, int thickness) const;
};
Target make_target(int mode, int colorCode, unsigned char *plane1, unsigned char *plane2,
                   unsigned char *plane3, int width, int height, int indexValue);

// Counts and limits made from doubles, through the saturating conversion.
int to_int(double v);

}  // namespace gryvane::overlay

namespace gryvane::overlay {
// Column and row limits of one drawn step on the output projection: a fifth of the image,
// cut to the pixels that 2 degrees (36 and 18 on the POLDER grid) of the output range
// span; on the POLDER grid a limit of 9 or less goes back to a fifth when `setBack`.
void long_jump_limits(int width, int height, bool setBack, int *columnLimit, int *rowLimit);
// Longitude and latitude of a point to an output pixel on the projection in force.
void project_point(int code, double lon, double lat, int *x, int *y);
}  // namespace gryvane::overlay

namespace gryvane::overlay {
// Row k of the map-file table (0 coast, 1-6 river slots 0-5, 7 boundaries): its switch,
// and its colour in *color.
bool map_row(int k, int *color);
}  // namespace gryvane::overlay

namespace gryvane::overlay {
// Grid bounds of one axis as the grid drawers take them (automatic when min == max).
void grid_axis(double *min, double *max, double *step, double userMin, double userMax,
               double granuleMin, double granuleMax);
int grid_line_count(double min, double max, double step, int cap);

// The grid's bounds and steps of ADDINGS, automatic ones filled in, clamped to +-lonLimit
// and +-latLimit.
struct GridBounds {
    double latMin, latMax, latStep, lonMin, lonMax, lonStep;
};
GridBounds grid_bounds(double lonLimit, double latLimit);

// Walks every chord of the grid: at most 1023 meridians, then at most 255 parallels, each
// sampled at `chords` chords (the last reaching one sample beyond the far end); calls
// chord(lonA, latA, lonB, latB, isParallel).
template <typename Chord>
void for_each_grid_chord(const GridBounds &b, int chords, Chord chord) {
    // One family: lines at `first` + k x step, sampled along [from, to].
    auto family = [&](double first, double last, double step, int cap, double from, double to,
                      bool parallel) {
        if (first == last) return;
        const int count = grid_line_count(first, last, step, cap);
        const double d = (to - from) / (chords - 1);
        for (int k = 0; k < count; k++) {
            const double line = first + k * step;
            for (int j = 0; j < chords; j++) {
                const double along = from + j * d;
                if (parallel)
                    chord(along, line, along + d, line, true);
                else
                    chord(line, along, line, along + d, false);
            }
        }
    };
    family(b.lonMin, b.lonMax, b.lonStep, 1023, b.latMin, b.latMax, false);
    family(b.latMin, b.latMax, b.latStep, 255, b.lonMin, b.lonMax, true);
}

// Calls lift() for each pen-lift record and point(lon, lat) for every other record of a map.
template <typename Lift, typename Point>
void for_each_map_point(const VectorMap &map, Lift lift, Point point) {
    for (int64_t r = 0; r < map.records; r++) {
        const int32_t *rec = map.data.data() + r * map.values;
        if (rec[0] == -8421)
            lift();
        else
            point(double(rec[0]) / double(map.divisors[0]), double(rec[1]) / double(map.divisors[1]));
    }
}

// Whether a grid chord between two pixels is drawn: both ends in the image (the far end
// off row and column 0), not the same pixel, and on parallels a step below the limits.
bool grid_chord_drawn(int xa, int ya, int xb, int yb, int width, int height, bool limited,
                      int columnLimit, int rowLimit);

// Draws the enabled map files in table order with `drawMap`, then the grid with `drawGrid`
// when it is on; index values are the colour code plus `indexOffset`.
using MapDrawer = int (*)(int, const char *, int, unsigned char *, unsigned char *,
                          unsigned char *, int, int, int);
using GridDrawer = void (*)(int, int, unsigned char *, unsigned char *, unsigned char *, int,
                            int, int);
void draw_overlays(MapDrawer drawMap, GridDrawer drawGrid, int mode, unsigned char *plane1,
                   unsigned char *plane2, unsigned char *plane3, int width, int height,
                   int indexOffset);
}  // namespace gryvane::overlay
