// Printing of images: the page writer, the page layout, the print job of the three image
// windows and of the command files, and the printer settings the image print keeps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// ---- print settings and the job (print.cpp)
// The print settings in force; lengths in centimetres.
struct PageSettings {
    int landscape = 0;
    int mode = 0;          // 0 printer, 1 PostScript file, 2 EPS file
    int colorPrinter = 0;  // chooses the spool command only
    int paper = 0;         // 0 A4, 1 A3, 2 B5, 3 US Letter, 4 US Legal
    int resolution = 100;
    float paperWidth = 0, paperHeight = 0;
    float leftMargin = 0, topMargin = 0, horizontalMargins = 0, verticalMargins = 0;
    std::string title;     // empty: no title
    bool hasTitle = false;
    std::string colorCommand;
    std::string greyCommand;
    std::string psFileName;
};
extern PageSettings PAGE_SET;

// The job being printed: size in pixels, depth 8 (palette indexes in planes[0]) or 24,
// place on the page (cm, y from the bottom after layout), copies, palette and planes.
struct PrintJob {
    int width = 0, height = 0, depth = 8;
    float x = 0, y = 0, w = 0, h = 0;
    int copies = 1;
    uint16_t red[256] = {}, green[256] = {}, blue[256] = {};
    unsigned char *planes[3] = {nullptr, nullptr, nullptr};
};
extern PrintJob Cell_to_prt;

// Window kind the dialog was last opened for: 0 image, 1 MODIS, 2 user RGB.
extern int RGBMODIS;
// Output of the current job: the spool file or the PostScript file.
extern std::string tmp_fname;

void HDF_start_print();
// Runs job 1 (image window), 2 (MODIS or user RGB window) or 3 (ready planes); 1 when the
// page was delivered.
int HDF_start_printdoit(int job);
// One output stage: 1 names, opens and heads the page, 2 writes Cell_to_prt's image,
// 3 ends and delivers it. 0 when the stage failed (the partial page is gone then).
int HDF_pr_dsk_or_spool(int mode, int stage, int paper, int landscape);
// A free numbered variant of name + extension, created empty (O_EXCL); false when none.
bool test_file_name(std::string &name, const char *extension, int create);
int hdf_blk_name(std::string &name);
void HDF_printexit();
void HDF_Printdestroy();

namespace gryvane {
// Runs a spool command on a finished page; tests put a fake in.
using SpoolRunner = std::function<bool(const std::string &command, const std::string &path)>;
void set_spool_runner(SpoolRunner runner);  // empty: the real one
}  // namespace gryvane

// ---- page writer (print_ps.cpp)
// Writer state of the page being written.
struct ImagePsState {
    FILE *fp = nullptr;
    int MODE = 0;
    int ROTATE = 0;
    float PAPERW = 0, PAPERH = 0;
    const char *unit = "cm";
    int current_style = -1;
    float current_sz = 0.1f;
    bool failed = false;  // a write went wrong
};
extern ImagePsState IMAGE_PS;

// Creates the file and writes the header; false when it cannot be created.
bool color_head(int mode, int landscape, float paperWidth, float paperHeight, int unitFlag,
                const char *path);
void color_ps(int *width, int *height, int *depth, float *x, float *y, float *w, float *h,
              const uint16_t *red, const uint16_t *green, const uint16_t *blue,
              const unsigned char *plane1, const unsigned char *plane2,
              const unsigned char *plane3);
void HDF_print_title(const char *title);
void HDF_texte_ps(float x, float y, float angle, int justification, float size,
                  const char *font, const char *text);
// Writes the trailer and closes the file; false when any write of the page failed.
bool color_trailer(int copies);
// Closes the page without its trailer (a failed job).
void color_abort();

// ---- page layout (print_layout.cpp)
void Set_paper();
void HDF_test(int landscape, float *x, float *y, float *width, float *height);
void HDF_test_dpi(float boxWidth, float boxHeight, int *width, int *height);
void HDF_test_dpi_reduc(unsigned char **p1, unsigned char **p2, unsigned char **p3,
                        float boxWidth, float boxHeight, int *width, int *height);
unsigned char *HDF_reduc(const unsigned char *plane, int width, int height, int newWidth,
                         int newHeight, float factor);
namespace gryvane {
// The image box of the page for the job's size: placed, centred and clipped into
// Cell_to_prt (y from the bottom).
void place_print_image(int width, int height);
// The resolution field's text as a resolution (below 3 or no number: 150).
int print_resolution_of(const std::string &field);
}  // namespace gryvane

// ---- reading images (print_read.cpp)
int HDF_read_and_print_ima();
int HDF_read_and_print_imaRGB();
// Builds ICONBUFFER's planes: the globe with the icon's area outlined.
void build_earth_icon_image();
int HDF_print_icon();
int HDF_start_printRGBdoitfromcom(int mode, int copies, int resolution, int landscape,
                                  int grey, int paper, const char *command, const char *file,
                                  const char *title, unsigned char *red, unsigned char *green,
                                  unsigned char *blue);

// ---- printer settings (print_settings.cpp)
void hdf_read_printers();
void hdf_write_printers();
void Print_paper(int n);
void HDF_printstyle(int s);
void HDF_printlands();
void HDF_mode_print(int m);
void widget_print_send(int m);
void widget_print_type(int t);
void widget_print_paper(int p);
