// Services of the file-content window and data views subsystem that other subsystems call.
#pragma once

#include <cstdint>
#include <string>

#include "app/file_records.h"
#include "imageview/plot_settings.h"
#include "hdf/calibration.h"

// Fills the file-content window's data-set list from the content list.
int Hdf_load_listeOther();

// Reads the per-user plot parameters (PLOT_PARAMETERS) when the file exists.
void load_plot_parameters();

// Builds and draws the small location icon with the box of GEOMETRY.
void Small_icons_buildexpose();
// The box of every icon drawn so far.
struct SmallIconRecord {
    int drawn;
    double latMin, latMax, lonMin, lonMax;
};
extern SmallIconRecord SMALL_ICON_DRAWN;

// ---------------------------------------------------------------------------------
// Slice selection and its editors.

// The selection as it was at the last slice shown as an image.
struct SavedSliceSelection {
    int32_t rank;
    int32_t widthDim;
    int32_t heightDim;
    int32_t layerDim;
    int32_t dimSize[16];
    int32_t dimIndex[16];
};
extern SavedSliceSelection SAVEINDEX;
// Text of one editor, as set_indextex and set_indextexuser build it.
extern char TEX[128];

// Sizes from the selection text; on a change of sizes, default dimensions and editors.
void HDF_readfileselectplotsel();
void set_widtheight();
void set_togw(int d);
void set_togh(int d);
void set_toggle8();
void set_toggle9();
void set_toggle10();
void set_toggle11();
void set_toggle12();
void set_toggle13();
void set_toggle14();
void set_toggle15();
void set_toggle16();
void set_toggle17();
void set_toggle18();
void set_toggle19();
// Reads the editors into INDEX; returns 1.
int get_sizeeditors();
// One editor's text into the position of dimension d.
void get_decode(const char *editorText, int d);
void refresh_sizeeditors();
void set_togleswh();
const char *set_indextex(int d);
const char *set_indextexuser(int d);
// 1 when INDEX differs from SAVEINDEX; SAVEINDEX takes INDEX.
int testlastindex();

namespace gryvane {
// Steps of HDF_readfileselectplotsel on a selection text: false when the text has no
// "(...)"; true after INDEX took the sizes, with *changed telling whether they differ.
bool take_selection_sizes(const char *line, bool *changed);
// get_sizeeditors on given editor texts (rank of them) and compact-format texts.
void read_size_editors(const std::string *editors, const char *compactSelector,
                       const char *compactCount);
}  // namespace gryvane

// ---------------------------------------------------------------------------------
// Scaling equations, calibration toggles and display preferences.

extern int CALIBRSCALEREF;  // last level-1B choice: 2 reflectance, 3 radiance
void set_up_calib_togles();
void Plot_modislevel2b(int code);
void Unset_attrib_detection();
void Ze_maskdetection();
void set_pixel_interpolation();
void set_BILINTOGGLE();
void Brightness(double value);
void set_menu10();
void save_brightness();
void load_brightness();
void save_pixelinterpolation();
void load_pixelinterpolation();

// ---------------------------------------------------------------------------------
// The file-content window: list, selection and show as image.

extern int N_CBS;               // 1-based list position last selected; -1 none
extern int LASTACTION;          // 0 values, 1 image, 2 attributes, 3-9 MODIS windows
extern int runlecture;          // 1 while a read started from the window runs
extern int IS_ANY_PLOT_WINDOW;  // a plot of the entry was asked for

void Hdf_reset_listeOther();
int Hdf_load_init(int value);
void HDF_content_create();
void HDF_filecontentExit();
int HDF_file_contentDestroy(int value);
void HDF_popupcontent();
void SET_content_title(const char *path);
// Browse selection of list position `position` (1-based).
void Zel_getoptlisthdf1(int position);
void set_item_position_list1(int count);
void set_up_IMAGE_TITLE(int entry);
void filter_IMAGE_TITLE();
void HDF_readfileselectshow();
void send_zelmar_Button();
// Expose routine of the read-files window's location icon.
void Small_map_Expose2(void *context);

namespace gryvane {
// Title of the window for a file path: the last directory and the file name.
std::string content_title_of(const char *path);
}  // namespace gryvane

// Routines the window's controls reach in this subsystem.
void HDF_readfileselectvalues();
void HDF_readfileselectplot();
// Reads the values that PLOT_PARAM chooses and draws them in plot window 1.
void HDF_readfileselectplot2();
// Values of an HDF number type as floats, raw and calibrated; 0 (with a message) for a
// type that is not one of the eight number types.
int base_transform(int type, const void *data, float *raw, float *cal, int count);
// Reports constant X or Y values; 1 when the curve is not to be drawn.
int columlinenull(int count, const float *x, const float *y);
void HDF_showancill();
void Ze_setpreview();
void HDF_MODIS_image_enhance();
void HDF_MODIS_image_enhanceApply();
void HDF_MODIS_image_enhanceClose();
void Small_map_Expose();
void Small_prev_Expose();
// Small RGB preview of the file-content window.
struct SmallPreview {
    int on;                 // follows the toggle "Set preview on"
    uint16_t width, height; // of drawingArea7
    struct _XImage *image;  // or null
};
extern SmallPreview SMALLPREV;
void Plot_ApplyActionDCLICK();
void HDF_MODIS_image_createCom();
void HDF_MODIS_thermal_createCom();
void HDF_MODIS_oneplane_createCom();
void HDF_MODIS_THERMAL_createCom();
void HDF_MODIS_ICEWATER_createCom();
void HDF_USER_SLICE_createCom();
void modis_rgb_mode(int mode, int variant);
// Channel ranges of RGBSHIFT for its RGB mode and a variant (0 Standard, 1 Desert, 2 Pole);
// returns the variant. Mode 2 and unknown variants change nothing.
int HDF_MODIS_RGBdefaults(int variant);
void set_menu17();
void set_file_content_satellite_titles();
// Enables (by product type) or disables the MODIS widgets of the window.
void set_modis_widget();
void unset_modis_widget();
void Draw_SDS_indexes();
void Draw_set_plot_param(int kind);
void show_dump_values();
// The value viewer: closes it when shown and frees its page (before the image record is
// reused for another purpose); the number base of its page (0 Decimal, 1 Hexadecimal,
// 2 Binary, 3 Character) and the base shown in its menu.
void Zelmar_helpexit();
void show_values_binary(int base);
void set_menu2(int base);
// Shows six range values with "%.1f" in the RGB enhancement editors of the file-content
// window.
void set_enhance_editors(float redMin, float redMax, float greenMin, float greenMax,
                         float blueMin, float blueMax);
// Whether the automatic RGB stretch may take its ranges from a file: always, today.
int is_AUTOCOLORSTR_file();
