/*
 * Puts the global records that the reader tests share back to a known state and lets a test place
 * a fill value or a filter mask in them. The reset runs before and after each test body, with
 * NODISPLAY set to 1 in between. Buffers placed by the two setters belong to the global records
 * and are freed by the next reset.
 */
#include "reader_fixture.h"

#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "imageview/imageview.h"
#include "modis/modis.h"
#include "plot/plot.h"

namespace hdf_test {

namespace {

void reset_records() {
    std::free(PIXELFILTER.pixel_flags);
    std::free(PIXELFILTER.filter_mask);
    // The reset runs twice per test, so freed pointers must become null or the second run would
    // free them again.
    PIXELFILTER.pixel_flags = PIXELFILTER.filter_mask = nullptr;
    PIXELFILTER.flags_width = PIXELFILTER.flags_height = 0;
    PIXELFILTER.filter_width = PIXELFILTER.filter_height = 0;
    PIXELFILTER.background_value = 0;
    PIXELFILTER.solar_on = 0;
    std::free(CALIBR.fill_values);
    CALIBR.fill_values = nullptr;
    TOWOMOD = ReprojectionState{};
    BIGPREV.zoom_x0 = BIGPREV.zoom_x1 = BIGPREV.zoom_y0 = BIGPREV.zoom_y1 = 0;
    USERGEOMETRY = UserGeometry{};
    ATMCOR.productType = -1;
    clear_geometry_structure();
    for (GeoDataSet &g : GRID_SWATH) g.latSds = g.lonSds = 0;
    GEOMETRY.latMin = -8421, GEOMETRY.latMax = GEOMETRY.lonMin = GEOMETRY.lonMax = 0;
    GEOMETRY.lonShifted = 0;
    std::free(ANCIL.global_text);
    ANCIL.global_text = nullptr;
    UNSETATTRIB = 0;
    HDFgetSDSdirectimageClear();
    HDFFileName[0] = '\0';
}

}  // namespace

void ReaderTest::SetUp() {
    HdfTest::SetUp();
    NODISPLAY = 1;
    reset_records();
}

void ReaderTest::TearDown() {
    reset_records();
    NODISPLAY = 0;
    HdfTest::TearDown();
}

void ReaderTest::set_fill(float value, bool none) {
    std::free(CALIBR.fill_values);
    CALIBR.fill_values = nullptr;
    if (none) return;
    // Room for one layer only; a reader asked for a further layer would need a longer array.
    CALIBR.fill_values = static_cast<float *>(std::malloc(sizeof(float)));
    CALIBR.fill_values[0] = value;
}

void ReaderTest::set_filter_mask(int width, int height,
                                 const std::vector<std::pair<int, int>> &rejected) {
    std::free(PIXELFILTER.filter_mask);
    // One bit per pixel, zeroed, so nothing is rejected at first. For 10 x 4 this gives 5 * 18 / 8
    // + 1 = 12 bytes, enough for 40 bits.
    PIXELFILTER.filter_mask =
        static_cast<unsigned char *>(std::calloc((height + 1) * (width + 8) / 8 + 1, 1));
    PIXELFILTER.filter_width = width;
    PIXELFILTER.filter_height = height;
    // Bits are numbered row by row: row 2, column 3 of a mask 10 wide is bit 23.
    for (const auto &rc : rejected) bitset((long)rc.first * width + rc.second, PIXELFILTER.filter_mask);
}

}  // namespace hdf_test
