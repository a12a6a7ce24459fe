// Conversion of stored colour planes to bytes: the table path of the program against the
// literal per-pixel formula, in every RGB mode, and the automatic stretch selection.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "modis/modis.h"
#include "modis/rgb.h"
#include "startup/wiring.h"

namespace {

// Fills an n by n plane, for n of 2000 and 4000, with repeatable pseudo-random values and converts
// it twice per mode: through build_final_image, and cell by cell with rgb_formula_byte. The two
// byte planes are compared, and both times, the match and the time ratio are printed. The mode
// travels through the global RGBSHIFT, which is set before either conversion starts. The same
// plane then fills channels 1 to 3 to time COMPUTE_FINAL_BANDS_ALG1.
double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    gryvane::wire_subsystems();
    const int sizes[2] = {2000, 4000};
    const char *modes[5] = {"linear", "log", "simplelog", "thermal", "browse"};
    TOWOMOD.background = 0;
    for (int n : sizes) {
        const long pixels = (long)n * n;
        std::vector<int16_t> plane((size_t)pixels);
        uint32_t seed = 12345;
        for (long i = 0; i < pixels; i++) {
            seed = seed * 1103515245u + 12345u;
            // The shifted seed is unsigned, so the remainder is 0 to 11999 and the cell -500 to
            // 11499. The range takes in negative values and also 8421 (remainder 8921), which the
            // formula loop below maps to the background byte.
            plane[(size_t)i] = (int16_t)((seed >> 8) % 12000 - 500);
        }
        for (int mode = 0; mode < 5; mode++) {
            // Starting from the whole initial struct keeps settings of the previous mode out of
            // this one.
            RGBSHIFT = RGBSHIFT_START;
            RGBSHIFT.mode = mode;
            // Both outputs are allocated and touched before the clocks start.
            auto *fast = static_cast<uint8_t *>(std::malloc((size_t)pixels));
            std::memset(fast, 1, (size_t)pixels);
            std::vector<uint8_t> slow((size_t)pixels, 1);
            auto t0 = std::chrono::steady_clock::now();
            build_final_image(1, n, n, plane.data(), &fast, 0.0001f);
            const double tFast = seconds_since(t0);
            t0 = std::chrono::steady_clock::now();
            const gryvane::RgbConversion c = gryvane::rgb_conversion(1, 0.0001f);
            for (long i = 0; i < pixels; i++)
                slow[(size_t)i] = plane[(size_t)i] == 8421 ? c.background
                                                           : gryvane::rgb_formula_byte(c, plane[(size_t)i]);
            const double tSlow = seconds_since(t0);
            // build_final_image receives the address of the pointer and can change it, hence the
            // null test before memcmp.
            const bool same = fast && std::memcmp(fast, slow.data(), (size_t)pixels) == 0;
            std::printf("%s_%dx%d_table: %.4f s\n", modes[mode], n, n, tFast);
            std::printf("%s_%dx%d_formula: %.4f s\n", modes[mode], n, n, tSlow);
            std::printf("%s_%dx%d_identical: %d bool\n", modes[mode], n, n, same ? 1 : 0);
            std::printf("ratio_vs_formula_%s_%dx%d: %.2f\n", modes[mode], n, n, tSlow / tFast);
            std::free(fast);
        }
        for (int ch = 1; ch <= 3; ch++) STORE_BAND(ch, n, n, plane.data(), 1);
        int bounds[2];
        auto t0 = std::chrono::steady_clock::now();
        COMPUTE_FINAL_BANDS_ALG1(nullptr, nullptr, nullptr, bounds);
        std::printf("COMPUTE_FINAL_BANDS_ALG1_%dx%d: %.4f s\n", n, n, seconds_since(t0));
        gryvane::reset_rgb_planes();
    }
    return 0;
}
