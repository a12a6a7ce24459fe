// Integerized sinusoidal grid: rows of equal height, each cut into a whole number of
// columns. Two instances with identical code: the output map and the input file's grid.
#include "proj/proj.h"

#include "app/numeric.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kInvTwoPi = 0.15915494309189535;
constexpr int kStatusOutside = 164;
// Row tables are sized from the row count, which may come from a file: beyond this the
// count cannot be a real grid (about 10 m rows) and is refused.
constexpr int kMaxRows = 2000000;

// Tables of one transform. The vectors hold halfRows entries for the northern rows, from the pole
// at index 0 to the equator at the last; the southern rows share them.
struct IsinState {
    double sphere = 0.0;
    double falseEast = 0.0;
    double falseNorth = 0.0;
    double rowsPerRadian = 0.0;
    double refLon = 0.0;
    double colSpacing = 0.0;
    double invColSpacing = 0.0;
    int halfRows = 0;  // 0 while the state holds no tables
    int rows = 0;
    std::vector<double> centreColumn;
    std::vector<double> invColumnCount;
    std::vector<int> columnCount;
};

IsinState Isinfwd, Isininv, IsinfwdFR, IsininvFR;

// Swapping with an empty vector gives the memory back, which clear() need not do. halfRows = 0
// then makes the transforms refuse points.
void isin_free(IsinState &s) {
    std::vector<double>().swap(s.centreColumn);
    std::vector<double>().swap(s.invColumnCount);
    std::vector<int>().swap(s.columnCount);
    s.halfRows = 0;
    s.rows = 0;
}

// Starts by emptying the state, so after a failure the transforms refuse points rather than use
// old tables. Returns 1 for an unusable row count, 2 when memory runs out.
int isin_init(IsinState &s, double sphere, double centreLon, double falseEast,
              double falseNorth, int rows, int justify) {
    isin_free(s);
    // The row lookup mirrors the southern half onto the northern tables: the count must
    // be even and at least 2 or it falls outside them.
    if (rows < 2 || rows % 2 != 0 || rows > kMaxRows) return 1;

    if (centreLon < kPi) centreLon += kTwoPi;
    if (centreLon >= kPi) centreLon -= kTwoPi;
    s.sphere = sphere;
    s.falseEast = falseEast;
    s.falseNorth = falseNorth;
    s.rowsPerRadian = rows / kPi;
    // refLon is the western edge of the map, half a turn from the centre: centre 0 gives -pi.
    s.refLon = centreLon - kPi;
    if (s.refLon < -kPi) s.refLon += kTwoPi;

    const int half = rows / 2;
    try {
        s.centreColumn.resize(half);
        s.invColumnCount.resize(half);
        s.columnCount.resize(half);
    } catch (const std::bad_alloc &) {
        isin_free(s);
        return 2;
    }
    for (int i = 0; i < half; ++i) {
        double centralLat = (1.0 - (i + 0.5) / half) * kHalfPi;
        int columns;
        if (justify > 1)
            columns = 2 * gryvane::float_to_int<int>(std::cos(centralLat) * rows + 0.5);
        else
            columns = gryvane::float_to_int<int>(2.0 * std::cos(centralLat) * rows + 0.5);
        if (columns <= 0) columns = 1;
        s.columnCount[i] = columns;
        s.invColumnCount[i] = 1.0 / columns;
        // Columns west of the central meridian. The choice matters for odd counts: of 5 columns,
        // justify 1 puts 3 to the west, otherwise 2; with 4 both give 2.
        s.centreColumn[i] = justify == 1 ? double((columns + 1) / 2) : double(columns / 2);
    }
    // The row next to the equator sets one column width for the whole grid, so rows nearer the
    // poles with fewer columns come out shorter.
    const double n = s.columnCount[half - 1];
    s.colSpacing = kTwoPi * sphere / n;
    s.invColSpacing = n / (kTwoPi * sphere);
    s.halfRows = half;
    s.rows = rows;
    return 0;
}

// Row of the northern tables for a latitude inside [-pi/2, pi/2].
inline int isin_row(const IsinState &s, double lat) {
    // With 4 rows of 45 degrees, latitude -60 gives 150 / 45, cut to 3 and mirrored to 4 - 3 - 1 =
    // 0. At -90 the quotient can reach 4 and mirror to -1, which the last test lifts to 0.
    int r = static_cast<int>((kHalfPi - lat) * s.rowsPerRadian);
    if (r >= s.halfRows) r = s.rows - r - 1;
    if (r < 0) r = 0;
    return r;
}

int isin_fwd(const IsinState &s, double lon, double lat, double *x, double *y) {
    *x = 0.0;
    *y = 0.0;
    // Written so that NaN is refused too.
    if (s.halfRows == 0 || !(lon >= -kTwoPi && lon <= kTwoPi) ||
        !(lat >= -kHalfPi && lat <= kHalfPi))
        return kStatusOutside;
    *y = s.falseNorth + s.sphere * lat;
    const int r = isin_row(s, lat);
    // f is the fraction of a turn east of refLon, brought into 0 to 1: -0.25 becomes 0.75 and 1.25
    // becomes 0.25, while exactly 1 stays as the eastern edge.
    double f = (lon - s.refLon) * kInvTwoPi;
    if (f < 0.0) f += 1.0 - std::trunc(f);
    if (f > 1.0) f -= std::trunc(f);
    *x = s.falseEast + s.colSpacing * (s.columnCount[r] * f - s.centreColumn[r]);
    return 0;
}

int isin_inv(const IsinState &s, double x, double y, double *lon, double *lat) {
    *lon = 0.0;
    *lat = 0.0;
    if (s.halfRows == 0) return kStatusOutside;
    const double phi = (y - s.falseNorth) / s.sphere;
    if (!(phi >= -kHalfPi && phi <= kHalfPi)) return kStatusOutside;
    const int r = isin_row(s, phi);
    const double f = (s.centreColumn[r] + (x - s.falseEast) * s.invColSpacing) * s.invColumnCount[r];
    // Points past either end of the row have no image; without this test they would get a
    // longitude that belongs to another place.
    if (!(f >= 0.0 && f <= 1.0)) return kStatusOutside;
    double lambda = s.refLon + f * kTwoPi;
    if (lambda >= kPi) lambda -= kTwoPi;
    if (lambda < -kPi) lambda += kTwoPi;
    *lat = phi;
    *lon = lambda;
    return 0;
}

}  // namespace

// Fills the forward tables alone; Isin_inv needs its own call of Isin_inv_init, with the same
// values if the two are to undo one another.
int Isin_for_init(double sphere, double centre_lon, double false_east, double false_north,
                  int rows, int justify) {
    return isin_init(Isinfwd, sphere, centre_lon, false_east, false_north, rows, justify);
}
int Isin_inv_init(double sphere, double centre_lon, double false_east, double false_north,
                  int rows, int justify) {
    return isin_init(Isininv, sphere, centre_lon, false_east, false_north, rows, justify);
}
int Isin_fwd(double lon, double lat, double *x, double *y) { return isin_fwd(Isinfwd, lon, lat, x, y); }
int Isin_inv(double x, double y, double *lon, double *lat) { return isin_inv(Isininv, x, y, lon, lat); }
void Isin_fwd_free() { isin_free(Isinfwd); }
void Isin_inv_free() { isin_free(Isininv); }

int Isin_for_initFR(double sphere, double centre_lon, double false_east, double false_north,
                    int rows, int justify) {
    return isin_init(IsinfwdFR, sphere, centre_lon, false_east, false_north, rows, justify);
}
int Isin_inv_initFR(double sphere, double centre_lon, double false_east, double false_north,
                    int rows, int justify) {
    return isin_init(IsininvFR, sphere, centre_lon, false_east, false_north, rows, justify);
}
// The trailing string is ignored; it is there to fit the grid transforms' signature.
int Isin_fwdFR(double lon, double lat, double *x, double *y, const char *) {
    return isin_fwd(IsinfwdFR, lon, lat, x, y);
}
int Isin_invFR(double x, double y, double *lon, double *lat, int, const char *) {
    return isin_inv(IsininvFR, x, y, lon, lat);
}
void Isin_fwd_freeFR() { isin_free(IsinfwdFR); }
void Isin_inv_freeFR() { isin_free(IsininvFR); }
