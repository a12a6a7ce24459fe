// Options of the SET_MISC_OPTIONS family that other subsystems read, and the computed
// labels of colour-scale legends.
#include "batch/batch.h"

#include <strings.h>

#include <algorithm>

#include "hdf/calibration.h"
#include "modis/modis.h"
#include "overlay/legend.h"

// Here last is an inclusive index, cut to the end of the table; a negative one does nothing.
void COMPUTED_LABEL_SCALE(int last, double min, double max) {
    last = std::min(last, COLORSCALE_COUNT - 1);
    for (int k = 0; k <= last; k++) {
        ColorScaleLegend &s = COLORSCALE[k];
        if (!s.on || s.label_count < 1) continue;
        s.level_min = 0;
        s.level_max = 255;
        // The four lists may differ in length, so only positions present in all of them are
        // visited.
        const size_t slots = std::min({s.label_texts.size(), s.level_tokens.size(),
                                       s.label_levels.size(), s.label_values.size(),
                                       size_t(COLORSCALE_LABELS)});
        for (size_t i = 0; i < slots; i++) {
            // The level comes first because a computed text is derived from label_levels[i], which
            // this step may just have changed. Only the first eight letters are compared, so a
            // token may carry more after COMPUTED.
            const auto &level = s.level_tokens[i];
            if (level && strncasecmp(level->c_str(), "COMPUTED", 8) == 0)
                s.label_levels[i] =
                    float(COMPUTE_LABEL_VALUE(0, level->c_str(), min, max, s.label_values[i]));
            const auto &text = s.label_texts[i];
            if (text && strncasecmp(text->c_str(), "COMPUTED", 8) == 0)
                s.label_values[i] =
                    float(COMPUTE_LABEL_VALUE(1, text->c_str(), min, max, s.label_levels[i]));
        }
    }
}
