// Services of the AIRS viewer subsystem that other subsystems call.
#pragma once

// AIRS viewer state; the fields the rest of the system reads come first.
struct AirsRecord {
    int is_airs;               // the open file is an AIRS radiance granule
    int radiance_calibration;  // the selected data set's name ends in "radiances"
    int cube_kind;             // 1 radiance cube, -1 none found
    int spectrum_on;
    int plot_kind;
};
extern AirsRecord AIRS;
