// CLEAR_DATA: everything earlier lines set goes back to the state a batch run starts in.
#include "batch/batch.h"
#include "batch/hooks.h"

#include <cstdio>
#include <cstdlib>

#include "app/hook.h"
#include "content/content.h"
#include "hdf/calibration.h"
#include "imageview/conversion.h"
#include "imageview/pixel_filter.h"
#include "modis/harmonisation.h"
#include "modis/modis.h"
#include "overlay/legend.h"
#include "overlay/overlay.h"
#include "proj/proj.h"

namespace {

template <typename T>
void release(T *&p) {
    std::free(p);
    p = nullptr;
}

}  // namespace

void Ftrdec_clear_data(char *) {
    // 1. Slice selection, file, flags, composite type, grey levels, pixel background.
    INDEX.rank = 0;
    for (int k = 0; k < 4; ++k) INDEX.dimIndex[k] = 0;
    LASTHDFFileName.clear();
    PixelFilter &f = PIXELFILTER;
    release(f.pixel_flags);
    f.flags_width = f.flags_height = 0;
    MAINWINDOWTYPE = -1;
    MAINUSERWINDOW[0] = 0;
    SAVEMAINWINDOWTYPE = 0;
    TOWOMOD.background = 0;
    TOWOMOD.backgroundSettings[0] = TOWOMOD.backgroundSettings[1] = 0;
    for (float &v : SETPIXELBACKGROUND) v = kNoPixelBackground;
    // 2. Overlays, icon box, requested geometry.
    ADDINGS.coast_on = 0;
    ADDINGS.boundaries_on = 0;
    for (int k = 0; k < 8; ++k) {
        ADDINGS.river_on[k] = 0;
        ADDINGS.river_color[k] = 6;
    }
    ADDINGS.grid_on = 0;
    for (float &v : SMALLICON.box) v = 0;
    UserGeometry &u = USERGEOMETRY;
    u.latMin = u.latMax = u.lonMin = u.lonMax = 0;
    u.width = u.height = 0;
    u.zoomRow0 = u.zoomRow1 = u.zoomCol0 = u.zoomCol1 = u.zoomWidth = u.zoomHeight = 0;
    // 3. Enhancement, display range, calibration, earth icon, common area.
    RGBSHIFT = RGBSHIFT_START;
    CONVERT.user_min = CONVERT.user_max = 0;
    CALIBR.apply = 0;
    CALIBR.mode = 0;
    addings = 0;
    for (double &v : COMMONZONE) v = 0;
    // 4. The cleared overlay choice goes to the workspace export.
    gryvane::call_hook(gryvane::BATCH_HOOKS.set_project_overlays, ADDINGS.coast_on, ADDINGS.river_on,
                       ADDINGS.boundaries_on, 3, ADDINGS.river_color, 4);
    // 5. Number options.
    gryvane::clear_data_words();
    // 6. Workspace geometry, harmonisation, ranges, processing switches, map shift.
    LASTDRXGEOMETRY = LastWorkspaceGeometry{};
    LIGHTNING.on = 0;
    WINDOWKEEPTRACK.display_low = WINDOWKEEPTRACK.display_high = 0;
    MISC_OPTIONS.bottom_pixel_filler = 0;
    MISC_OPTIONS.createJpeg = 0;
    MISC_OPTIONS.stretch_min = MISC_OPTIONS.stretch_max = 0;
    MISC_OPTIONS.switchImage = 0;
    GEOMETRY.lonShifted = 0;
    GEOMETRY.autoCrop = 0;
    // 7. Texts and the data-set mosaic outputs.
    clear_TEXTADDING();
    clear_dumpfilename();
    // 8. Pixel-filter tables and conditions; the switches and background stay.
    release(f.lut_red);
    release(f.lut_green);
    release(f.lut_blue);
    release(f.lut_marker);
    f.lut_on = 0;
    f.enhance_min = f.enhance_max = 0;
    for (PixelFilterCondition &c : f.conditions) {
        c.star_position = 0;
        release(c.input_file);
        release(c.sds_name);
        release(c.index_text);
    }
    // 9. Colour-scale legends.
    CURCOLSCA = -1;
    init_colorscale_structure();
    // 10.
    if (HDFVERBOSE) std::printf("clear_data\n");
}
