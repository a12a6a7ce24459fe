// The axis-setting dialog of the plot windows and the toggles it shares with the
// plot-setting dialog.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

#include "plot/records.h"

extern int AXIS_TYPE;  // axis the dialog shows: 0 X, 1 Y, 2 Z
void Plot_flitLF(char *text);  // newlines become backslash-n, within a 512-byte title field
void Set_tickflag();
void Plot_widget_axis_title();
void Plot_axesettingsensitive();
void Plot_axesettingmap();
void Plot_axesettinginit();
void Plot_widget_axis();
void Plot_widget_menu30();
void Plot_gridaxix(int axis);
void Plot_axesapplyX();
void Plot_axesapplyread();
void Plot_axedefX2();
void Plot_linearX(Widget label);
void Plot_logarX(Widget label);
void Plot_gridstyX(int style);
void Plot_coloraxis(int entry);
void Plot_noaxisx(Widget toggle);
void Plot_unpad(Widget toggle);
void Plot_axesexitX();
void Plot_destroyaxesX();
Widget create_drawing_X_axis();
// Shared with the plot-setting dialog.
void Plot_nolabx(Widget toggle);
void Plot_redrawticktog(int axis);
namespace gryvane {
// The text with each newline written as backslash-n, cut to fit `room` bytes.
std::string flit_lf(const std::string &text, size_t room);
// An axis's annotation list as the annotation parser reads it.
std::string axis_annotation_text(const AxisRecord &axis);
}  // namespace gryvane
