// Surface and contour maps: loaders that fill a surface slot from a regular-grid or
// scattered-point text file, a raw binary grid or an image file.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "plot/plot.h"

namespace gryvane {
namespace surface {

// Loads go into the surface slot that setpointer selects, so a caller picks the slot and its
// missing_value first. Text loads pull numbers through NumberReader, check their range, scale x
// and y to 0..1 and store malloc'd arrays in the slot's mesh before triangulate_and_finish builds
// the triangles. Binary and image loads build a flat float grid and pass it to read_cont_from_net,
// which fills the mesh and triangulates it itself. The size helpers only inspect a file and leave
// the slots alone. The counters here are shared state that both text readers reset when they
// start.
int STAR = 0, SKIP = 0, CARA = 0, OVER = 0, BUFL = 0;
unsigned char FIRST_LINE = 0;
char *inter_mess = nullptr;

namespace {

constexpr double FLOAT_MAX = 3.4028234663852886e38;
constexpr double FLOAT_MIN = 1.1754943508222875e-38;

void clear_reader_state() {
    STAR = SKIP = CARA = OVER = BUFL = 0;
    FIRST_LINE = 0;
}

// True for a value that a float cannot hold in normal form: NaN, the infinities, and numbers too
// large or too small. Zero passes, but 1e-40 counts as outside although a float could store it as
// a subnormal.
bool outside_float(double v) {
    if (std::isnan(v)) return true;
    if (v > 0) return v > FLOAT_MAX || v < FLOAT_MIN;
    return v < -FLOAT_MAX || (v != 0 && v > -FLOAT_MIN);
}

// The numbers of a text file in order, line by line through the line filter.
class NumberReader {
public:
    explicit NumberReader(FILE *f) : file_(f) { line_[0] = '\0'; }
    // False when the numbers have run out.
    bool next(double *v) {
        // Each turn tries the current line first and fetches another only when no number starts at
        // pos_. Text that is not a number therefore ends its line: "1 x 3" yields 1, then reading
        // goes on with the next line.
        for (;;) {
            if (have_) {
                int used = 0;
                // After a hit pos_ moves on to the next blank, not just past the digits, so "12abc
                // 7" gives 12 and then 7.
                if (std::sscanf(pos_, "%lg%n", v, &used) == 1) {
                    while (*pos_ == ' ') ++pos_;
                    while (*pos_ && *pos_ != ' ') ++pos_;
                    return true;
                }
            }
            // Tested only after parsing, because a last line without a newline arrives together
            // with the end mark and may still hold numbers.
            if (end_) return false;
            int a, b, c, d;
            unsigned char e;
            Plot_filterline(file_, line_, &a, &b, &c, &d, &e, &end_, 0);
            if (end_ && line_[0] == '\0') return false;
            have_ = true;
            pos_ = line_;
        }
    }

private:
    FILE *file_;
    char line_[LINE_BUFFER];
    char *pos_ = line_;
    bool have_ = false;
    int end_ = 0;
};

// Opens a text file and skips its leading lines; null (with the message where one is due)
// when it cannot be opened or ends first.
FILE *open_skipped(const char *path, int skip) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        Plot_message("COULD NOT OPEN READ FILE");
        return nullptr;
    }
    if (!jumplines(f, skip)) return nullptr;  // jumplines closed it
    return f;
}

// (z - min) * factor + low for the values that are not missing; the range becomes low..high.
void rescale(float *z, long count, float missing, float *z_min, float *z_max, float low,
             float high) {
    // Equal bounds ask for unscaled values; the measured range then stays as it is.
    if (low == high) return;
    // A flat array would divide by zero, so it takes factor 1 and its values all become low. With
    // a range of 10..20 mapped to 0..1 the factor is 0.1 and 15 becomes 0.5.
    float factor = *z_min == *z_max ? 1.0f : (high - low) / (*z_max - *z_min);
    for (long k = 0; k < count; ++k)
        if (z[k] != missing && !cell_missing(z[k])) z[k] = (z[k] - *z_min) * factor + low;
    *z_min = low;
    *z_max = high;
}

// Gives all three arrays or none: a partial success is undone and the pointers nulled, so nothing
// is left to free after false. At least one float is requested, since malloc(0) may return null
// and look like a failure.
bool take_arrays(long count, float **x, float **y, float **z) {
    size_t bytes = size_t(count > 0 ? count : 1) * sizeof(float);
    *x = static_cast<float *>(std::malloc(bytes));
    *y = static_cast<float *>(std::malloc(bytes));
    *z = static_cast<float *>(std::malloc(bytes));
    if (*x && *y && *z) return true;
    std::free(*x);
    std::free(*y);
    std::free(*z);
    *x = *y = *z = nullptr;
    return false;
}

// Callers must test for -1 before they index Tria or Gfx with the result.
int slot_now() { return setpointer >= 0 && setpointer < SLOTS ? setpointer : -1; }

}  // namespace

// Returns 1 with f placed just after the last counted line end. On 0 the file is already closed,
// so the caller must not close it again.
int jumplines(FILE *f, int count) {
    if (count <= 0) return 1;
    int ends = 0, c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\r' || c == '\n')
            if (++ends >= count) return 1;
    }
    std::fclose(f);
    return 0;
}

// Accepts zero and normal floats. frexp returns a fraction from 0.5 up to 1, so the smallest
// normal float, 2^-126, has exponent -125 and the largest has 128; subnormals fall below and are
// refused.
int Krv_finite(double v) {
    if (v == 0.0) return 1;
    if (!std::isfinite(v)) return 0;
    int e = 0;
    std::frexp(v, &e);
    return e >= -125 && e <= 128 ? 1 : 0;
}

// Expects W * H numbers row by row, the top row first, and leaves surplus numbers unread. When it
// fails, count is 0 and x, y and z have not been allocated.
void read_contour_data_reg(const char *path, int W, int H, float missing, int skip, float **x,
                           float **y, float **z, int *count, float *x_min, float *x_max,
                           float *y_min, float *y_max, float *z_min, float *z_max, float low,
                           float high) {
    clear_reader_state();
    *count = 0;
    FILE *f = open_skipped(path, skip);
    if (!f) return;
    long wanted = W > 0 && H > 0 ? long(W) * long(H) : 0;
    std::vector<float> values;
    {
        NumberReader reader(f);
        double v;
        while (long(values.size()) < wanted && reader.next(&v)) {
            // An out-of-range number still takes up its cell, as a missing one; dropping it would
            // shift all later cells by one.
            if (outside_float(v)) {
                ++OVER;
                values.push_back(missing);
            } else {
                values.push_back(float(v));
            }
        }
    }
    std::fclose(f);
    if (wanted == 0 || long(values.size()) < wanted) {
        Plot_message("Incorrect size or Binary file");
        return;
    }
    if (!take_arrays(wanted, x, y, z)) return;
    *z_min = PLOT_FLT_MAX;
    *z_max = -PLOT_FLT_MAX;
    // A single row or column divides by 1 instead of 0. In a 3 x 2 grid, k = 4 is row 1, column 1,
    // which gives x = 0.5 and y = 0.
    double dx = W > 1 ? W - 1 : 1, dy = H > 1 ? H - 1 : 1;
    // Every cell keeps its place, a missing one as PLOT_NO_VALUE: the grid stays regular.
    for (long k = 0; k < wanted; ++k) {
        float v = values[size_t(k)];
        long row = k / W, col = k % W;
        (*x)[k] = float(double(col) / dx);
        (*y)[k] = float(double(H - 1 - row) / dy);
        // Skips the range update below, so the placeholder cannot enter z_min or z_max.
        if (v == missing || cell_missing(v)) {
            (*z)[k] = PLOT_NO_VALUE;
            continue;
        }
        (*z)[k] = v;
        if (v < *z_min) *z_min = v;
        if (v > *z_max) *z_max = v;
    }
    *x_min = 0;
    *x_max = float(W - 1);
    *y_min = 0;
    *y_max = float(H - 1);
    *count = int(wanted);
    rescale(*z, wanted, PLOT_NO_VALUE, z_min, z_max, low, high);
}

// A record is W consecutive numbers, of which columns xc, yc and zc, counted from 0, are used. The
// numbers come as one stream, so a record may run over a line end.
void read_contour_data_xyz(const char *path, int W, float missing, int skip, float **x,
                           float **y, float **z, int *count, float *x_min, float *x_max,
                           float *y_min, float *y_max, float *z_min, float *z_max, int xc,
                           int yc, int zc, float low, float high) {
    clear_reader_state();
    *count = 0;
    if (W < 1 || xc < 0 || yc < 0 || zc < 0 || xc >= W || yc >= W || zc >= W) return;
    FILE *f = open_skipped(path, skip);
    if (!f) return;
    std::vector<float> px, py, pz;
    size_t room = 5000;
    px.reserve(room);
    py.reserve(room);
    pz.reserve(room);
    // Lowest and highest of x, y and z in pairs, started reversed so that the first point sets
    // both.
    float ex[6] = {PLOT_FLT_MAX, -PLOT_FLT_MAX, PLOT_FLT_MAX, -PLOT_FLT_MAX, PLOT_FLT_MAX, -PLOT_FLT_MAX};
    {
        NumberReader reader(f);
        std::vector<double> record(static_cast<size_t>(W));
        for (;;) {
            int got = 0;
            double v;
            while (got < W && reader.next(&v)) record[size_t(got++)] = outside_float(v) ? missing : v;
            if (got < W) break;  // a partial last record is dropped
            float vx = float(record[size_t(xc)]), vy = float(record[size_t(yc)]),
                  vz = float(record[size_t(zc)]);
            // Scattered points have no fixed place to keep, so one without a usable x, y or z is
            // left out, unlike a grid cell.
            if (vx == missing || vy == missing || vz == missing) continue;
            if (px.size() == room) {
                room *= 2;
                px.reserve(room);
                py.reserve(room);
                pz.reserve(room);
            }
            px.push_back(vx);
            py.push_back(vy);
            pz.push_back(vz);
            const float p[3] = {vx, vy, vz};
            for (int c = 0; c < 3; ++c) {
                if (p[c] < ex[2 * c]) ex[2 * c] = p[c];
                if (p[c] > ex[2 * c + 1]) ex[2 * c + 1] = p[c];
            }
        }
    }
    std::fclose(f);
    long n = long(px.size());
    // Points that share one x or one y value cannot be normalised.
    if (n == 0 || !(ex[1] > ex[0]) || !(ex[3] > ex[2])) return;
    if (!take_arrays(n, x, y, z)) return;
    // The check above guarantees non-zero spans. With x from 10 to 30, rx is 0.05 and 20 maps to
    // 0.5; the bounds in file units are kept in x_min to y_max.
    double rx = 1.0 / (double(ex[1]) - ex[0]), ry = 1.0 / (double(ex[3]) - ex[2]);
    for (long k = 0; k < n; ++k) {
        (*x)[k] = float((double(px[size_t(k)]) - ex[0]) * rx);
        (*y)[k] = float((double(py[size_t(k)]) - ex[2]) * ry);
        (*z)[k] = pz[size_t(k)];
    }
    *x_min = ex[0];
    *x_max = ex[1];
    *y_min = ex[2];
    *y_max = ex[3];
    *z_min = ex[4];
    *z_max = ex[5];
    *count = int(n);
    rescale(*z, n, missing, z_min, z_max, low, high);
}

// Mode 0 reads a full grid and mode 1 scattered points. Returns 1 only when triangulation has been
// run on the new data.
int Contour_Read_and_Compute(const char *path, int W, int H, int skip, int xc, int yc, int zc,
                             float low, float high) {
    const int s = slot_now();
    if (s < 0) return 0;
    SurfaceMesh &m = Tria[s];
    SurfaceDisplay &g = Gfx[s];
    std::free(m.x);
    std::free(m.y);
    std::free(m.z);
    // The readers assign these only on success, so without the nulls a failed load would leave
    // freed pointers in the slot.
    m.x = m.y = m.z = nullptr;
    m.nb_points = 0;
    int count = 0;
    if (g.grid_mode == 0) {
        read_contour_data_reg(path, W, H, g.missing_value, skip, &m.x, &m.y, &m.z, &count,
                              &m.x_min, &m.x_max, &m.y_min, &m.y_max, &m.z_min, &m.z_max, low, high);
    } else if (g.grid_mode == 1) {
        read_contour_data_xyz(path, W, g.missing_value, skip, &m.x, &m.y, &m.z, &count, &m.x_min,
                              &m.x_max, &m.y_min, &m.y_max, &m.z_min, &m.z_max, xc, yc, zc, low, high);
    } else {
        return 0;  // no reader for a grid with missing cells
    }
    m.nb_points = count;
    long present = count;
    // Only the grid reader stores PLOT_NO_VALUE cells; the point reader has already dropped its
    // missing points, so count needs no correction there.
    if (g.grid_mode == 0 && m.z) present = std::count_if(m.z, m.z + count, [](float v) { return !cell_missing(v); });
    if (present < 4) return 0;
    if (g.grid_mode == 0) {
        // Mode 2 makes triangulate_and_finish keep the regular layout but mark the triangles that
        // touch a missing cell, so that the tracing passes over them.
        if (present != long(W) * long(H)) g.grid_mode = 2;
        m.nx = W;
        m.ny = H;
    } else {
        // Scattered points have no rows, so a square of about the same size stands in: 100 points
        // give 10 x 10. set_mesh_factors derives the smoothing factor from it.
        m.nx = m.ny = int(std::sqrt(double(count)));
    }
    // Has to come last, since it reads the grid_mode, nx, ny and nb_points set above.
    triangulate_and_finish();
    return 1;
}

// Works out whichever of nx and ny is not positive from the file size and the other one; when
// neither is known both stay unchanged.
int Bin_Calculate_xy(const char *path, int *nx, int *ny, int type) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 0;
    int64_t size = FSTAT(fileno(f));
    std::fclose(f);
    if (size < 0) return 0;
    int64_t b = type == 2 ? 1 : type == 3 ? 2 : 4;
    // A file of 20000 bytes with nx = 100 and type 3, two bytes a value, gives (20000 / 100) / 2 =
    // 100 rows. Integer division drops an incomplete row.
    if (*nx > 0 && *ny <= 0) *ny = int((size / *nx) / b);
    if (*ny > 0 && *nx <= 0) *nx = int((size / *ny) / b);
    return 1;
}

// Values are taken row by row in the machine's own byte order: type 2 is one byte, 3 two bytes, 4
// a four-byte integer and 5 a float. They are clamped first, then rescaled, then handed over as a
// mesh.
int Contour_Read_and_Compute_Bin(const char *path, int nx, int ny, int type, int is_signed,
                                 float clamp_low, float clamp_high, float low, float high) {
    const int s = slot_now();
    if (s < 0 || nx <= 1 || ny <= 1) return 0;
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return 0;
    int64_t size = FSTAT(fileno(f));
    if (size < 0) {
        std::fclose(f);
        return 0;
    }
    const int bytes = type == 3 ? 2 : (type == 4 || type == 5) ? 4 : 1;
    const uint64_t cells = uint64_t(nx) * uint64_t(ny);
    // Checked before allocating, so that neither the byte count nor the size of the float array
    // can wrap around.
    if (cells > (UINT64_MAX / 8) / uint64_t(bytes) || cells > SIZE_MAX / sizeof(float)) {
        std::fclose(f);
        return 0;
    }
    const uint64_t dataBytes = cells * uint64_t(bytes);
    // Zeroed, so cells that a short file does not reach hold 0.
    float *grid = static_cast<float *>(std::calloc(size_t(cells), sizeof(float)));
    std::vector<unsigned char> raw;
    // The vector throws where calloc returns null; a null grid brings both failures to the same
    // exit, which closes the file.
    try {
        raw.resize(size_t(dataBytes));
    } catch (const std::bad_alloc &) {
        std::free(grid);
        grid = nullptr;
    }
    if (!grid) {
        std::fclose(f);
        return 0;
    }
    // A file exactly 8 bytes longer than the grid is read as having 4 extra bytes on each side.
    // For 100 x 100 floats that is 40008 bytes, with the values starting at offset 4.
    if (uint64_t(size) == dataBytes + 8) std::fseek(f, 4, SEEK_SET);
    // Counted in whole values, so one cut off by the end of the file is not converted.
    size_t got = std::fread(raw.data(), size_t(bytes), size_t(cells), f) ;
    std::fclose(f);
    const float missing = Gfx[s].missing_value;
    // Clamping is off unless clamp_low is below clamp_high. Missing cells pass unclamped, or they
    // would turn into ordinary values.
    const bool clamp = clamp_low < clamp_high;
    auto clamped = [&](float v) {
        if (!clamp || v == missing) return v;
        return v < clamp_low ? clamp_low : (v > clamp_high ? clamp_high : v);
    };
    bool notNumber = false;
    for (size_t k = 0; k < got; ++k) {
        const unsigned char *p = raw.data() + k * size_t(bytes);
        float v;
        if (type == 5) {
            std::memcpy(&v, p, 4);
            if (!Krv_finite(double(v))) {
                grid[k] = missing;
                notNumber = true;
                continue;
            }
            grid[k] = clamped(v);
        } else if (type == 2 && is_signed) {
            v = float(static_cast<signed char>(p[0]));
            grid[k] = missing != 0.0f ? clamped(v) : v;
        } else if (type == 2) {
            grid[k] = clamped(float(p[0]));
        } else if (type == 3) {
            uint16_t u;
            std::memcpy(&u, p, 2);
            grid[k] = clamped(is_signed ? float(int16_t(u)) : float(u));
        } else if (type == 4) {
            uint32_t u;
            std::memcpy(&u, p, 4);
            grid[k] = clamped(is_signed ? float(int32_t(u)) : float(u));
        } else {
            break;  // an unknown value type converts nothing
        }
    }
    if (low != high) {
        // Measured after clamping, so outliers already cut to the clamp bounds cannot squeeze the
        // remaining values together.
        float mn = PLOT_FLT_MAX, mx = -PLOT_FLT_MAX;
        for (size_t k = 0; k < cells; ++k)
            if (grid[k] != missing) {
                if (grid[k] < mn) mn = grid[k];
                if (grid[k] > mx) mx = grid[k];
            }
        rescale(grid, long(cells), missing, &mn, &mx, low, high);
    }
    if (notNumber) Plot_message("Not a numbers in file ????");
    // Takes the address of grid because shrinkImage replaces the array when it exceeds 600000
    // cells; the pointer freed below may be the smaller copy.
    read_cont_from_net(&grid, nx, ny, missing, 0.0f, float(nx - 1), 0.0f, float(ny - 1));
    std::free(grid);
    return 1;
}

// Counts the numbers after the skipped lines regardless of how they are split into lines: 1205
// numbers at 100 per row give 12 rows.
void Iso_Calculate_ny(const char *path, int per_row, int *ny, int skip) {
    *ny = 0;
    FILE *f = open_skipped(path, skip);
    if (!f) return;
    long numbers = 0;
    for (;;) {
        double v;
        int r = std::fscanf(f, "%lg", &v);
        if (r == 1) {
            ++numbers;
            continue;
        }
        if (r == EOF) break;
        // A failed conversion leaves its text unread, so it is skipped by hand to the next blank;
        // otherwise the loop would meet it again forever.
        int c;
        while ((c = std::fgetc(f)) != EOF && c != ' ') {
        }
        if (c == EOF) break;
    }
    std::fclose(f);
    *ny = per_row > 0 ? int(numbers / per_row) : 0;
}

// Takes nx from the first line after the skipped ones, then lets Iso_Calculate_ny reopen the file
// to count rows. Both stay 0 when that line holds fewer than two numbers.
void Iso_Calculate_nxny(const char *path, int *nx, int *ny, int skip) {
    *nx = *ny = 0;
    FILE *f = open_skipped(path, skip);
    if (!f) return;
    std::string line;
    int c;
    while (line.size() < 12000 && (c = std::fgetc(f)) != EOF && c != '\r' && c != '\n')
        line.push_back(char(c));
    std::fclose(f);
    int count = 0;
    const char *p = line.c_str();
    while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        double v;
        if (std::sscanf(p, "%lg", &v) == 1) ++count;
        while (*p && *p != ' ') ++p;
    }
    if (count > 1) {
        *nx = count;
        Iso_Calculate_ny(path, count, ny, skip);
    }
}

// Tells the image type from its signature: 0 for the TIFF byte-order marks, 1 for GIF, 2 for JFIF,
// and -1 when nothing matches or the file cannot be read.
void Zel_readfilecheckgif(const char *path, int *kind) {
    *kind = -1;
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    char message[4200];
    if (!f) {
        std::snprintf(message, sizeof message, "file not found or bad read access: %s", path ? path : "");
        Plot_message(message);
        return;
    }
    unsigned char h[256];
    size_t got = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    // The tests reach beyond offset 128, so a file shorter than 256 bytes is refused and kind
    // stays -1.
    if (got != sizeof h) {
        std::snprintf(message, sizeof message, "Data read failed: %s", path);
        Plot_message(message);
        return;
    }
    auto is = [&](int at, const char *sig) { return std::memcmp(h + at, sig, std::strlen(sig)) == 0; };
    // Signatures are sought at the start and again 128 bytes in, for images behind a leading
    // block. A later match overrides an earlier one.
    if (is(0, "MM") || is(0, "II") || is(128, "MM") || is(128, "II")) *kind = 0;
    if (is(0, "GIF87a") || is(128, "GIF87a") || is(0, "GIF89") || is(128, "GIF89")) *kind = 1;
    if (is(6, "JF") || is(134, "JF")) *kind = 2;
}

// Turns a TIFF or GIF image into a surface whose values are the raster bytes, and loads the
// image's colour table on the window. JFIF files are recognised but refused; lowest and highest
// may be null.
int Contour_Read_and_Compute_Tiff(int window, const char *path, const char *, int *lowest,
                                  int *highest) {
    const int s = slot_now();
    int kind = -1;
    Zel_readfilecheckgif(path, &kind);
    if (s < 0 || (kind != 0 && kind != 1)) return 0;
    std::vector<uint16_t> r(256, 0), g(256, 0), b(256, 0);
    std::vector<unsigned char> work(8192);
    // Emptied before decoding, so that a message printed below cannot stem from an earlier image.
    std::free(inter_mess);
    inter_mess = nullptr;
    unsigned char *raster = nullptr;
    int w = 0, h = 0;
    bool ok;
    if (kind == 1) {
        ok = gifread(1, r.data(), g.data(), b.data(), &w, &h, &raster, path) != 0 && w > 0;
    } else {
        ok = read_tiff_file(path, &raster, &w, &h, r.data(), g.data(), b.data(), work.data(), 0) != nullptr;
    }
    // A decoder that reports success without an image has loaded nothing.
    if (!raster || w <= 0 || h <= 0) ok = false;
    if (!ok) {
        // The raster belongs to this function once the decoder returns, so it is freed on failure
        // as well.
        std::free(raster);
        if (kind == 1 && inter_mess) std::printf("%s\n", inter_mess);
        std::free(inter_mess);
        inter_mess = nullptr;
        return 0;
    }
    size_t cells = size_t(w) * size_t(h);
    float *grid = static_cast<float *>(std::malloc(cells * sizeof(float) + 1));
    if (!grid) {
        std::free(raster);
        return 0;
    }
    int lo = 255, hi = 0;
    for (size_t k = 0; k < cells; ++k) {
        grid[k] = float(raster[k]);
        if (raster[k] < lo) lo = raster[k];
        if (raster[k] > hi) hi = raster[k];
    }
    std::free(raster);
    if (lowest) *lowest = lo;
    if (highest) *highest = hi;
    read_cont_from_net(&grid, w, h, Gfx[s].missing_value, 0.0f, float(w - 1), 0.0f, float(h - 1));
    std::free(grid);
    // Reached only after the mesh has been handed over, so an image that fails to load leaves the
    // colour table unchanged.
    USER_LUT.lut_number = 8421;
    load_lut_on_window_sht(window, r.data(), g.data(), b.data());
    return 1;
}

}  // namespace surface
}  // namespace gryvane
