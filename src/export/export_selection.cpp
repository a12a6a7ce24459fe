// The sub-area of a data export: the panel's four fields, the record the writers and the
// header read, and the two cuts of a plane in memory.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "content/content.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "modis/modis.h"

// Turns the four panel fields into a sub-area and cuts a plane in memory down to such an area.
// EXPORTEDITUNITS decides how get_split_sds_values reads the fields: 0 means start and step of
// lines and columns, 1 a latitude and longitude box that is converted to indexes. The outcome goes
// both to the caller's pointers and to EXPORT_SELECT. simple_image_sample cuts by start and step,
// simple_image_x1tox2 by first and last index; both count from 1 and pack the result at the start
// of the caller's buffer.
int EXPORTEDITUNITS = 0;

namespace {

// Fields in panel order: line start / lat. min, line step / lat. max, column start /
// long. min, column step / long. max.
const char *const kFields[4] = {"text43", "text44", "text47", "text48"};
const char *const kLabels[4] = {"label98", "label99", "label100", "label101"};

void empty_fields(ExportPanelView &v) {
    for (const char *f : kFields) v.set_text(f, "");
}

// Whole text parsed as one number; false for an empty or partly numeric field.
bool read_int(const std::string &text, int *value) {
    int n = 0;
    char rest = 0;
    // The %c catches trailing text: "12x" converts two items and is refused, "12 " converts one
    // and passes, and an empty field converts none.
    if (std::sscanf(text.c_str(), "%d %c", &n, &rest) != 1) return false;
    *value = n;
    return true;
}

bool read_degrees(const std::string &text, double *value) {
    double x = 0;
    char rest = 0;
    // %lg also accepts "inf" and "nan", which the finite test refuses before they reach the index
    // lookup.
    if (std::sscanf(text.c_str(), "%lg %c", &x, &rest) != 1 || !std::isfinite(x)) return false;
    *value = x;
    return true;
}

std::string format(const char *fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Copies rows of the plane to the start of the buffer: row r of the output is input line
// lines[r], its values the input columns first, first + step, ... (count of them).
template <typename T>
void pack(T *data, int width, int firstLine, int lineStep, int rows, int firstColumn,
          int columnStep, int count) {
    T *out = data;
    for (int r = 0; r < rows; r++) {
        const T *in = data + size_t(firstLine - 1 + r * lineStep) * size_t(width) +
                      size_t(firstColumn - 1);
        // Output never runs ahead of input: in-place copying stays correct.
        for (int c = 0; c < count; c++) *out++ = in[size_t(c) * size_t(columnStep)];
    }
}

bool pack_values(void *data, int valueSize, int width, int firstLine, int lineStep, int rows,
                 int firstColumn, int columnStep, int count) {
    // Values are moved as bits, so the unsigned type of the same size serves signed and float data
    // too; a size other than 1, 2 or 4 returns false with the buffer untouched.
    switch (valueSize) {
        case 1:
            pack(static_cast<uint8_t *>(data), width, firstLine, lineStep, rows, firstColumn,
                 columnStep, count);
            return true;
        case 2:
            pack(static_cast<uint16_t *>(data), width, firstLine, lineStep, rows, firstColumn,
                 columnStep, count);
            return true;
        case 4:
            pack(static_cast<uint32_t *>(data), width, firstLine, lineStep, rows, firstColumn,
                 columnStep, count);
            return true;
        default: return false;
    }
}

}  // namespace

void ExportEditUnits(int units) {
    EXPORTEDITUNITS = units;
    static const char *const names[2][4] = {
        {"Line start", "Line step", "Column start", "Column step"},
        {"Lat. min  ", "Lat. max ", "Long. min   ", "Long. max  "}};
    if (units != 0 && units != 1) return;
    ExportPanelView &v = export_panel_view();
    for (int i = 0; i < 4; i++) v.set_label(kLabels[i], names[units][i]);
}

// Indexes of -1 and steps of 0 mark that nothing is selected; fullWidth and fullHeight are left
// alone.
void clear_EXPORT_SELECT() {
    ExportSelection &s = EXPORT_SELECT;
    s.firstColumn = s.lastColumn = s.firstLine = s.lastLine = -1;
    s.columnStep = s.lineStep = 0;
    s.lonMin = s.lonMax = s.latMin = s.latMax = 0;
}

void set_EXPORT_SELECTSIMP(int firstColumn, int columnStep, int firstLine, int lineStep,
                           int width, int height) {
    ExportSelection &s = EXPORT_SELECT;
    s.firstColumn = firstColumn;
    s.columnStep = columnStep;
    s.firstLine = firstLine;
    s.lineStep = lineStep;
    s.lastColumn = s.lastLine = -1;
    s.fullWidth = width;
    s.fullHeight = height;
}

void set_EXPORT_SELECT(double lonA, double lonB, double latA, double latB, int width,
                       int height) {
    ExportSelection &s = EXPORT_SELECT;
    const double latMin = std::fmin(latA, latB), latMax = std::fmax(latA, latB);
    const double lonMin = std::fmin(lonA, lonB), lonMax = std::fmax(lonA, lonB);
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    // Two opposite corners of the box are looked up. Rows and columns may run in either direction
    // across the grid, so the indexes are sorted afterwards and raised by 1 to count from 1.
    get_MODIS_indexNS(latMin, lonMin, &r1, &c1);
    get_MODIS_indexNS(latMax, lonMax, &r2, &c2);
    s.firstColumn = std::min(c1, c2) + 1;
    s.lastColumn = std::max(c1, c2) + 1;
    s.firstLine = std::min(r1, r2) + 1;
    s.lastLine = std::max(r1, r2) + 1;
    s.columnStep = s.lineStep = 1;
    s.lonMin = lonMin, s.lonMax = lonMax, s.latMin = latMin, s.latMax = latMax;
    s.fullWidth = width;
    s.fullHeight = height;
}

void get_split_sds_values(int *firstColumn, int *lastColumn, int *columnStep, int *firstLine,
                          int *lastLine, int *lineStep, int *split, int factor) {
    ExportPanelView &v = export_panel_view();
    *split = v.toggle("toggleButton3") ? 1 : 0;
    clear_EXPORT_SELECT();
    int32_t width = 0, height = 0, type = 0, size = 0;
    char name[256] = "";
    const int32_t sds = HDFFILE.current >= 0 ? HDFFILE.index[HDFFILE.current] : -1;
    get_sdssliceinfo(HDFFileName, sds, &width, &height, &type, &size, nullptr, name);
    EXPORT_SELECT.fullWidth = width;
    EXPORT_SELECT.fullHeight = height;

    if (EXPORTEDITUNITS == 0) {
        int values[4] = {0, 0, 0, 0};
        bool ok = true;
        // The && chain stops at the first bad field, and one bad field voids all four: they are
        // emptied and the four values become -1.
        for (int i = 0; i < 4; i++)
            ok = ok && read_int(v.text(kFields[i]), &values[i]) && values[i] >= 1;
        if (!ok) {
            empty_fields(v);
            for (int &x : values) x = -1;
        } else {
            for (int i = 0; i < 4; i++) v.set_text(kFields[i], std::to_string(values[i]));
        }
        *firstLine = values[0], *lineStep = values[1];
        *firstColumn = values[2], *columnStep = values[3];
        *lastColumn = *lastLine = -1;
        set_EXPORT_SELECTSIMP(*firstColumn, *columnStep, *firstLine, *lineStep, width, height);
        return;
    }
    if (EXPORTEDITUNITS != 1) return;

    double deg[4] = {0, 0, 0, 0};
    bool ok = true;
    for (int i = 0; i < 4; i++) ok = ok && read_degrees(v.text(kFields[i]), &deg[i]);
    if (!ok) {
        // An unreadable box counts as no box: the whole plane.
        empty_fields(v);
        *firstColumn = *lastColumn = *columnStep = *firstLine = *lastLine = *lineStep = -1;
        set_EXPORT_SELECTSIMP(-1, -1, -1, -1, width, height);
        return;
    }
    set_EXPORT_SELECT(deg[2], deg[3], deg[0], deg[1], width, height);
    ExportSelection &s = EXPORT_SELECT;
    int x1 = s.firstColumn, x2 = s.lastColumn, y1 = s.firstLine, y2 = s.lastLine;
    if (GEOMETRY.gridParams.code == -1) {
        int coef = factor;
        if (factor == -1) {
            int32_t gw = 0, gh = 0;
            // With factor -1 the ratio comes from the widths: a plane 2708 wide over a geometry
            // grid 1354 wide gives 2. A grid width of 0 gives 0, which skips the scaling.
            set_geometry_arrays(&gw, &gh, nullptr, nullptr);
            coef = gw > 0 ? width / gw : 0;
        }
        if (HDFVERBOSE) {
            int32_t gw = 0, gh = 0;
            set_geometry_arrays(&gw, &gh, nullptr, nullptr);
            std::printf(" coef %d width %d wref %d x1 %d x2 %d y1 %d y2 %d\n", coef, width,
                        gw, x1, x2, y1, y2);
        }
        if (coef != 0) {
            // A start of 1 stays 1, so a box at the edge still begins there; with coef 2, columns
            // 1 to 677 become 1 to 1354.
            if (x1 > 1) x1 *= coef;
            x2 *= coef;
            if (y1 > 1) y1 *= coef;
            y2 *= coef;
        }
        const int maxW = factor == -1 ? width : width * factor;
        const int maxH = factor == -1 ? height : height * factor;
        // A ratio taken from the widths scales the lines too, so the ends are limited to the
        // plane, or to the plane enlarged by factor when one is given.
        if (x2 > maxW) x2 = maxW;
        if (y2 > maxH) y2 = maxH;
        s.firstColumn = x1, s.lastColumn = x2, s.firstLine = y1, s.lastLine = y2;
    }
    *firstColumn = x1, *lastColumn = x2, *firstLine = y1, *lastLine = y2;
    *columnStep = *lineStep = -1;
    // %g shows six significant digits, so 123.45678 appears as 123.457 and a later read of the
    // field starts from the rounded value.
    for (int i = 0; i < 4; i++) v.set_text(kFields[i], format("%g", deg[i]));
}

void simple_image_sample(void *data, int valueSize, int width, int height, int firstColumn,
                         int columnStep, int firstLine, int lineStep, int *outWidth,
                         int *outHeight) {
    *outWidth = *outHeight = 0;
    if (!data || firstColumn < 1 || firstLine < 1 || columnStep < 1 || lineStep < 1 ||
        firstColumn > width || columnStep > width || firstLine > height || lineStep > height)
        return;
    // Counts the start itself: width 10, first column 2 and step 3 give (10 - 2) / 3 + 1 = 3
    // columns, namely 2, 5 and 8.
    const int count = (width - firstColumn) / columnStep + 1;
    const int rows = (height - firstLine) / lineStep + 1;
    *outWidth = count;
    // A height of 0 tells the caller that nothing was packed, even where the width is already set.
    if (pack_values(data, valueSize, width, firstLine, lineStep, rows, firstColumn, columnStep,
                    count))
        *outHeight = rows;
}

void simple_image_x1tox2(void *data, int valueSize, int width, int height, int firstColumn,
                         int lastColumn, int firstLine, int lastLine, int *outWidth,
                         int *outHeight) {
    *outWidth = *outHeight = 0;
    if (!data || firstColumn < 1 || firstLine < 1 || firstColumn > width || firstLine > height)
        return;
    // An end past the plane is clipped, so columns 4 to 20 of a plane 10 wide give 7 columns; an
    // end before the start yields height 0 and an untouched buffer.
    if (lastLine > height) lastLine = height;
    if (lastColumn > width) lastColumn = width;
    *outWidth = lastColumn - firstColumn + 1;
    const int rows = lastLine - firstLine + 1;
    if (*outWidth < 1 || rows < 1) return;
    if (pack_values(data, valueSize, width, firstLine, 1, rows, firstColumn, 1, *outWidth))
        *outHeight = rows;
}
