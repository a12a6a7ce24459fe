// Rayleigh and ozone correction terms of level-1B reflectances and the correction planes
// of a granule.
#include <cmath>
#include <cstdlib>

#include "app/numeric.h"
#include "modis/l1b.h"

// Computes a combined transmittance factor and a Rayleigh term for each cell of the granule's
// correction grid, band by band, and hands both planes to store_atmfiles.
// compute_correction_planes drives the work: vidvarsol gives one Sun distance factor, calcuoz the
// ozone amount in the first pass, and chand the Rayleigh reflectance in every pass. The first pass
// overwrites the two azimuth arrays with values the later passes read, so it has to come first.
const float TRR = 0.0468f, TRG = 0.08753f, TRB = 0.17739f, TR18 = 0.0114f, TR19 = 0.0112f;
const float TOZR = 0.0716f, TOZG = 0.0898f, TOZB = 0.0f, TOZ18 = 0.0f, TOZ19 = 0.0f;

const float xfd = 0.958726f, xbetafd = 0.479363f;
// Coefficients for x[10] in chand, a plain one and its log(tau) partner in turn; both arrays must
// keep the same order.
const float as0[10] = {0.33243832f,  -0.06777104f, 0.1628537f,  0.001577425f, -0.30924818f,
                       -0.01240906f, -0.10324388f, 0.03241678f, 0.11493334f,  -0.03503695f};
const float as1[2] = {0.19666292f, -0.05439061f};
const float as2[2] = {0.14545937f, -0.02910845f};

// Ozone amounts by month (rows, valid at mid-month) and latitude (17 columns, -80 to 80 in steps
// of 10 degrees, the equator in column 8). calcuoz blends four neighbouring entries.
const float oz[12][17] = {
    {0.315f, 0.32f, 0.315f, 0.305f, 0.3f, 0.28f, 0.26f, 0.24f, 0.24f, 0.24f, 0.25f, 0.28f, 0.32f, 0.35f, 0.375f, 0.38f, 0.38f},
    {0.28f, 0.3f, 0.3f, 0.3f, 0.28f, 0.27f, 0.26f, 0.24f, 0.24f, 0.24f, 0.26f, 0.3f, 0.34f, 0.38f, 0.4f, 0.42f, 0.42f},
    {0.28f, 0.28f, 0.28f, 0.28f, 0.28f, 0.26f, 0.25f, 0.24f, 0.25f, 0.25f, 0.27f, 0.3f, 0.34f, 0.4f, 0.42f, 0.44f, 0.44f},
    {0.28f, 0.28f, 0.28f, 0.28f, 0.28f, 0.26f, 0.25f, 0.25f, 0.25f, 0.26f, 0.28f, 0.3f, 0.34f, 0.38f, 0.42f, 0.43f, 0.43f},
    {0.28f, 0.29f, 0.3f, 0.3f, 0.28f, 0.27f, 0.26f, 0.25f, 0.25f, 0.26f, 0.27f, 0.3f, 0.32f, 0.36f, 0.38f, 0.4f, 0.4f},
    {0.28f, 0.3f, 0.3f, 0.305f, 0.3f, 0.28f, 0.26f, 0.25f, 0.25f, 0.26f, 0.26f, 0.28f, 0.31f, 0.33f, 0.36f, 0.37f, 0.37f},
    {0.29f, 0.3f, 0.315f, 0.32f, 0.305f, 0.28f, 0.26f, 0.25f, 0.24f, 0.24f, 0.26f, 0.27f, 0.29f, 0.31f, 0.32f, 0.32f, 0.32f},
    {0.3f, 0.31f, 0.32f, 0.325f, 0.32f, 0.3f, 0.27f, 0.26f, 0.24f, 0.24f, 0.25f, 0.26f, 0.28f, 0.29f, 0.3f, 0.3f, 0.29f},
    {0.3f, 0.32f, 0.325f, 0.335f, 0.32f, 0.3f, 0.28f, 0.26f, 0.24f, 0.24f, 0.24f, 0.26f, 0.27f, 0.28f, 0.28f, 0.28f, 0.28f},
    {0.32f, 0.34f, 0.35f, 0.345f, 0.33f, 0.3f, 0.28f, 0.26f, 0.24f, 0.24f, 0.24f, 0.26f, 0.26f, 0.28f, 0.28f, 0.28f, 0.28f},
    {0.36f, 0.36f, 0.36f, 0.34f, 0.32f, 0.3f, 0.28f, 0.26f, 0.24f, 0.24f, 0.24f, 0.26f, 0.28f, 0.3f, 0.31f, 0.31f, 0.3f},
    {0.34f, 0.35f, 0.34f, 0.32f, 0.31f, 0.28f, 0.26f, 0.25f, 0.24f, 0.24f, 0.24f, 0.26f, 0.3f, 0.32f, 0.33f, 0.34f, 0.33f},
};

namespace {

using gryvane::as_float;

constexpr double kRad = M_PI / 180.0;

// One-way transmittance: direct part plus diffuse part.
float transmittance(float mu, float tau) {
    const float twoThirds = 2.0f / 3.0f, fourThirds = 4.0f / 3.0f;
    const float e = as_float(std::exp(-(double)(tau / mu)));
    // The direct part e is taken off here and added back on return. With tau = 0, e is 1, diffuse
    // is (4/3) / (4/3) - 1 = 0 and the result is 1.
    const float diffuse = ((twoThirds + mu) + (twoThirds - mu) * e) / (fourThirds + tau) - e;
    return diffuse + e;
}

// Relative azimuth kept within 0..360.
float relative_azimuth(float solar, float view) {
    float phi = solar - view;
    // One turn is enough when both azimuths use the same 360-degree range: 10 - 350 = -340 becomes
    // 20.
    if (phi < 0) phi += 360.0f;
    if (phi > 360.0f) phi -= 360.0f;
    return phi;
}

// What changes from pass to pass: the plane kind for store_atmfiles, the Rayleigh optical depth at
// height 0 and the ozone absorption coefficient.
struct BandTerms {
    int kind;
    float tau0;
    float ozone;
};

}  // namespace

namespace gryvane {

float two_way_transmittance(float muv, float mus, float tau) {
    return transmittance(muv, tau) * transmittance(mus, tau);
}

// Scales a term to 16 bits and limits it to +-31000, counting each limited value when clamped is
// given. With a factor of 10000, 0.25 becomes 2500, while 4 would be 40000 and is held at 31000.
int16_t stored_term(float value, float factor, int *clamped) {
    int32_t v = float_to_int<int32_t>(as_float(value * factor));
    if (v > 31000 || v < -31000) {
        v = v > 0 ? 31000 : -31000;
        if (clamped) ++*clamped;
    }
    return (int16_t)v;
}

// viewAz and solarAz are work space as well as input: after the first pass they hold the slant
// ozone amount M and the relative azimuth. A and B are reused by each band. All arrays need ATMW *
// ATMH elements.
void compute_correction_planes(const float *h, float *viewAz, float *solarAz, const float *muv,
                               const float *mus, float *A, float *B, int productType) {
    const int32_t W = ATMCOR.ATMW, H = ATMCOR.ATMH;
    if (W < 1 || H < 1) return;
    const long n = (long)W * H;
    float f = 1;
    vidvarsol(ATMCOR.l1bDayOfYear, 0, 0, &f);
    // Has to happen before the loop, whose first pass overwrites both azimuth arrays.
    if (EXTRABANDS.polarMode) {
        store_atmfiles(6, solarAz, nullptr, n * 2);
        store_atmfiles(7, viewAz, nullptr, n * 2);
    }
    int32_t lw = 0, lh = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&lw, &lh, &lat, &lon);
    const long latCount = lat && lw > 0 && lh > 0 ? (long)lw * lh : 0;
    const float rowStep = as_float((float)lh / (float)H), colStep = as_float((float)lw / (float)W);

    const BandTerms bands[5] = {{1, TRR, TOZR}, {2, TRG, TOZG}, {3, TRB, TOZB},
                                {4, TR18, TOZ18}, {5, TR19, TOZ19}};
    const int passes = productType == 0 ? 5 : 3;
    for (int b = 0; b < passes; b++) {
        const BandTerms &t = bands[b];
        const bool first = b == 0;
        for (int32_t i = 0; i < H; i++) {
            const int32_t latRow = float_to_int<int32_t>(as_float((float)i * rowStep));
            for (int32_t j = 0; j < W; j++) {
                const long p = (long)i * W + j;
                // Optical depth falls with height: at h = 8000 it is tau0 / e, so 0.0468 drops to
                // about 0.0172.
                const float tau = as_float(t.tau0 * as_float(std::exp(-(double)(h[p] / 8000.0f))));
                const float T = two_way_transmittance(muv[p], mus[p], tau);
                float phi, M;
                if (first) {
                    phi = relative_azimuth(solarAz[p], viewAz[p]);
                    solarAz[p] = phi;
                    float ozone = 0.24f;
                    if (latCount) {
                        // Picks a cell of the latitude array, which may be coarser than the grid.
                        // With lw = 50 and both steps 0.5, row 10 and column 20 give 50 * 5 + 10 =
                        // 260. The clamp on the next line catches rounding past the ends.
                        const long q = float_to_int<int32_t>(
                            as_float((float)lw * (float)latRow + (float)j * colStep));
                        calcuoz(16, lat[q < 0 ? 0 : q >= latCount ? latCount - 1 : q], &ozone);
                    }
                    M = ozone * (1.0f / muv[p] + 1.0f / mus[p]);
                    viewAz[p] = M;
                } else {
                    phi = solarAz[p];
                    M = viewAz[p];
                }
                float rhoR = 0;
                chand(phi, muv[p], mus[p], tau, &rhoR);
                // For a signal mus * f * ozone transmittance * (rhoR + T * rho), signal / A - B
                // gives rho back.
                A[p] = mus[p] * f * as_float(std::exp(-(double)(t.ozone * M))) * T;
                B[p] = rhoR / T;
            }
        }
        store_atmfiles(t.kind, A, B, n * 2);
    }
}

}  // namespace gryvane

// Rayleigh reflectance as a cosine series in relative azimuth. Each order adds a part fitted in
// log(tau) (D with F0, F1 or F2) to the single-scattering part S. tau must be above 0 for the
// logarithm and mus above 0 for the final division.
void chand(float phi, float muv, float mus, float tau, float *rhoR) {
    const float phios = 180.0f - phi;
    const float w1 = as_float(std::cos(phios * kRad));
    const float w2 = as_float(std::cos(2.0f * phios * kRad));
    const float L = as_float(std::log((double)tau));
    const float sum = mus + muv, prod = mus * muv;
    const float sq = mus * mus + muv * muv, sqp = mus * mus * muv * muv;
    const float x[10] = {1.0f, L, sum, sum * L, prod, prod * L, sq, sq * L, sqp, sqp * L};
    const float P1 = 1.0f + (3.0f * mus * mus - 1.0f) * (3.0f * muv * muv - 1.0f) * xfd / 8.0f;
    const float sins = as_float(std::sqrt((double)(1.0f - mus * mus)));
    const float sinv = as_float(std::sqrt((double)(1.0f - muv * muv)));
    const float P2 = 1.5f * xbetafd * (-mus * muv * sins * sinv);
    const float P3 = 0.375f * xbetafd * (1.0f - mus * mus) * (1.0f - muv * muv);
    const float S = (1.0f - as_float(std::exp(-(double)(tau / mus + tau / muv)))) * mus /
                    (4.0f * (mus + muv));
    const float D = (1.0f - as_float(std::exp(-(double)(tau / mus)))) *
                    (1.0f - as_float(std::exp(-(double)(tau / muv))));
    float F0 = 0;
    for (int k = 0; k < 10; k++) F0 += x[k] * as0[k];
    const float F1 = as1[0] + as1[1] * L;
    const float F2 = as2[0] + as2[1] * L;
    const float I0 = P1 * D * F0 * mus + P1 * S;
    const float I1 = P2 * D * F1 * mus + P2 * S;
    const float I2 = P3 * D * F2 * mus + P3 * S;
    *rhoR = (I0 + 2.0f * I1 * w1 + 2.0f * I2 * w2) / mus;
}

// Interpolates oz in time and latitude; NaN counts as the equator and latitudes stop at +-80. Day
// 30 at latitude 23 gives t = 0.49 and u = 0.3 between rows 0 and 1 and columns 10 and 11.
int calcuoz(int day, float latitude, float *ozone) {
    float lat = latitude;
    if (std::isnan(lat)) lat = 0;
    if (lat >= 80.0f) lat = 80.0f;
    if (lat <= -80.0f) lat = -80.0f;
    int m = gryvane::float_to_int<int>((day - 15) / 30.5);
    // Days before mid-January belong between December and January: day 5 gives m = -1 and t = 20.5
    // / 30.5 = 0.67, and the modulo below turns -1 into row 11.
    if (day <= 14) m -= 1;
    int k = gryvane::float_to_int<int>(lat / 10.0f);
    // Keeps u within 0..1 south of the equator: -23 gives k = -3 and u = 0.7, between columns 5
    // and 6.
    if (lat < 0) k -= 1;
    const float t = as_float(((day - 15) - 30.5 * m) / 30.5);
    const float u = (lat - 10.0f * (float)k) / 10.0f;
    const int m1 = ((m % 12) + 12) % 12, m2 = (m1 + 1) % 12;
    const int j1 = k + 8, j2 = k + 9;
    // At +-80 one column lies outside the table with a weight of 0: its terms are left out.
    float sum = 0;
    if (j1 >= 0 && j1 < 17) sum += (1 - t) * (1 - u) * oz[m1][j1] + t * (1 - u) * oz[m2][j1];
    if (j2 >= 0 && j2 < 17) sum += t * u * oz[m2][j2] + (1 - t) * u * oz[m1][j2];
    *ozone = sum;
    return 0;
}

// Factor for the changing Earth-Sun distance. day and month count only when dayOfYear is 0, and
// February then has 28 days: 1 March gives 62 - 1 - 2 + 1 = 60. The split after August is there
// because July and August both have 31 days.
void vidvarsol(int dayOfYear, int day, int month, float *factor) {
    int j = dayOfYear;
    if (j == 0) {
        if (month <= 2)
            j = 31 * (month - 1) + day;
        else if (month <= 8)
            j = 31 * (month - 1) - (month - 1) / 2 - 2 + day;
        else
            j = 31 * (month - 1) - (month - 2) / 2 - 2 + day;
    }
    // The angle is near 0 in early January, when g is smallest (0.98327) and the factor largest,
    // about 1.034.
    const double om = (0.9856 * j - 4.0) * kRad;
    const double g = 1.0 - 0.01673 * std::cos(om);
    *factor = as_float(1.0 / (g * g));
}
