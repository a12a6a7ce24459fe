// The browser's result text, its result file, the measurement-block decoder and the
// dispatch of a block to the fit, the plotting-program command files and the plots.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The accumulated result text (null until the browser window first opens) and its capacity.
extern std::string *SCROLLEDTEXT;
extern size_t STACK;
// Aerosol state at the open granule's time (written only in the satellite-overpass mode).
extern float PARAMETERS[68];
extern const float wldisc[10];
// Enlarges the result text to a capacity; false when it cannot (replaced by tests).
extern bool (*grow_result_text)(std::string &, size_t);
// Called at the end of each decoded block while its arrays exist (null: nothing; tests).
extern void (*block_decoded_hook)();

// Copies the next line of `text` from `*cursor` into `line` (2,048 bytes, newline kept);
// 10 after a newline, -1 at the end of the text.
int Ftr_get_line_from_string(const char *text, char *line, int *cursor);

namespace photometer {
// Next logical line of a command file (continued lines joined); 10, or -1 at the end.
int Ftr_get_line(FILE *file, char *line, size_t size);
// 1 when the line carries something, with its first non-blank column in *first.
int Ftrno_blk(int *first, const char *line);
}  // namespace photometer

// The first newline position, counted back from the end, that makes the last `visible`
// lines show; -1 when the view should stay.
long result_text_top(const std::string &text, int visible);

void QIMO_KurvexOutputs();
void QIMO_Kurvexplots();
void decode_QIMO_parameters();

namespace photometer {
// Cloud-screening classes (0-10) of the measurements held in `photo` and their value ranges,
// shared by the result plots and the plotting program's command files.
constexpr int kPercentClasses = 11;
int percent_class(float percent);
struct MeasurementSummary {
    int angstromClasses[kPercentClasses] = {};     // of each measurement's percent_max
    int waveClasses[12][kPercentClasses] = {};     // of each wavelength's own percent
    float angstromTop = 0;                         // largest exponent up to a 0.5 step, at most 2
    float maxAot = 0;
    int pair[2] = {0, 0};                          // wavelength indexes of the exponent's pair
};
// Fills photo.percent_max (the larger percent of the exponent's two wavelengths) for the
// first `nm` measurements and counts the classes of the first `nw` wavelengths.
MeasurementSummary summarise_measurements(int nm, int nw);
}  // namespace photometer

// Command files for the plotting program (text size factor).
void dump_result(float size);
// Plot windows 6 to 9 from the decoded measurements.
void plot_result();
