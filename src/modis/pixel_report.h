// The MODIS pixel value window and the text of its report.
#pragma once

#include <optional>
#include <string>

#include <X11/Intrinsic.h>

// Print lists of the level-1B resolutions: data-set indexes in report order, 8421 for a
// data set the file lacks, -1 at the end.
extern int STD_ONEKMPRINT[18];
extern int STD_HALFKMPRINT[6];
extern int STD_QUARTERKMPRINT[3];
extern int RUNPIX;       // 1 while a report is being made
extern int PRINTSTATUS;  // 1 once the print lists hold the open file's data sets

void set_PRINTARRAY(const char *fileName);
void print_modis_pixel();
void load_data_to_print(int x, int y, double lat, double lon, const char *fileName);
void set_header1(std::string &text, const struct SdsPixelRecord &entry);
const char *get_bandname(int k, const char *bandNames);
void convert_binary(long value, std::string &out, int bytesPerValue);
void add_maxtitle(int minimum, int titleWidth, int titleLength, std::string &text);
void Ze_pixelvalMODexit();
void Ze_pixelMODvaldestroy();
Widget create_HDF_MODIS_pixel_value(Widget parent);

namespace gryvane {
// The report text for the pointer at (x, y), at (lat, lon), of the open file; none when
// the file or a data set's description cannot be read (the window keeps its text).
std::optional<std::string> modis_pixel_report(int x, int y, double lat, double lon,
                                              const char *fileName);
// Shows a report in the window, keeping its scrolled place; the window widens to the
// report's longest line.
void show_modis_pixel_report(const std::string &report);
// The text widget of the window, or null while it is not built.
Widget modis_pixel_value_text();
}  // namespace gryvane
