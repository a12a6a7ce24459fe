// The plot-setting dialog of the plot windows: display switches and curve styles.
#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>

#include "plot/records.h"

// Style last applied to a curve slot, as "CurveSettings" records it.
struct CurveTypeEntry {
    uint16_t step;
    int16_t colour;
    int16_t lineStyle;
    int16_t lineWidth;
    int16_t mark;  // -1 after "No mark"
    int16_t markSize;
};
extern CurveTypeEntry CURVE_TYPE[PLOT_CURVES];
// Pending menu choices: an engine code, or 98 to keep each curve's own.
extern int color_def, line_def, mark_def;
extern int RUNNEXT;  // 1 while a step to another curve runs

Widget create_drawing_plot_setting();
void set_toggles_plotset();
void Plot_reset_over(int redraw);
void Plot_drawoverlap();
void Plot_drawnextcurve();
int get_noal(int slot);
void Plot_overlap();
void Plot_nextcurve(int direction);
void Plot_setmask();
void Plot_destroy();
void Plot_colorcurve(int code);
void Plot_typecurvedrawing(int code);
void Plot_symbcurvedrawing(int code);
void Plot_redrawover();
void Plot_redrawoverDO();
void write_curve_type_base();
void Plot_widget_create_solid(Widget menu, int code);
void Plot_widget_create_mark(Widget menu, int code);
void Plot_widget_create_color(Widget menu, int code);
void Plot_nolabxsetting(Widget toggle);
void Plot_nolabysetting(Widget toggle);
void Plot_gridx(Widget toggle);
void Plot_gridy(Widget toggle);
void Plot_showlegend();
void Plot_noFRAME(Widget toggle);
void Plot_noimageback();
void Plot_plotsetexit();
void Plot_plotsetdestroy();
