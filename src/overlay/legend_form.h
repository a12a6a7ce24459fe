// The colour-scale legend dialog's form.
#pragma once

#include <X11/Intrinsic.h>

// Builds the dialog and binds its widgets to the legend view; null while it cannot.
Widget create_HDF_color_scale_label();
// First showing: the label list becomes editable, multi-line and word-wrapping.
void HDF_color_scale_label_first_shown(Widget top);
