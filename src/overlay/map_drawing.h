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
}  // namespace gryvane::overlay
