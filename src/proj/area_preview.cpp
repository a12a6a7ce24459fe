// Area preview of the reprojection settings window.
#include "proj/proj.h"
#include "proj/reprojection_view.h"

// Stand-in: no preview is drawn; with the preview toggle off the preview is cleared.
int Zel_projectionShowT() {
    gryvane::ReprojectionView *v = gryvane::shown_reprojection_view();
    if (v && !v->toggle(HP_toggleButton34)) clear_reprojectiondrawingImage();
    return 0;
}
