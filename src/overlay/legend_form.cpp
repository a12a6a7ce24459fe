// The colour-scale legend dialog's form.
#include "overlay/legend_form.h"

// Stand-in: the dialog has no form yet, so no window opens.
Widget create_HDF_color_scale_label() { return nullptr; }

void HDF_color_scale_label_first_shown(Widget) {}
