// The parts of a stretch histogram that need no display, for the drawing and its checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gryvane {
namespace userrgb {

// W x H 16-bit index picture, top row first: the colour-table ramp (255 at the top) with
// the bars of `counts` (bins bins, bottom up) in index 257 growing left from column W - 2;
// the two end bins do not set the scale.
std::vector<uint16_t> histogram_picture(const int32_t *counts, int bins, int W, int H);

struct HistogramLabel {
    int y;  // baseline
    std::string text;
};
// The eleven value labels of lo..hi from the bottom up (none when lo equals hi); `real`
// formats them as fractions, otherwise as integers.
std::vector<HistogramLabel> histogram_labels(double lo, double hi, int H, bool real);

}  // namespace userrgb
}  // namespace gryvane
