// Curve analysis of the plot windows: the request record and switches, the fit slots of
// result curves, polynomial regression, FFT smoothing, cubic splines, the formula fit,
// curve statistics and their three dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/records.h"

// ---- Request record, switches and fit slots ----
struct FitParameters {
    float x_start;    // interval of source points along X (inclusive)
    float x_end;
    float window;     // smoothing window, points
    float tolerance;  // relative error of the formula fit
    float y_start;    // interval along Y
    float y_end;
    int32_t degree;   // regression order
    int32_t points;   // output points
    double step;      // output spacing; 0 = not given
};
extern FitParameters fit;
extern int32_t COMPXFY;   // 1: fit X = f(Y)
extern int32_t MERGEALL;  // 1: one fit for all visible curves
extern int16_t rep_curves[PLOT_WINDOWS][PLOT_CURVES];
extern const int16_t trans_col[8];

void Plot_clearfits();
void Plot_addtograph();
void Plot_smoothreplace();
void Plot_new_col(int *colour, int source);

// ---- Polynomial regression ----
void regres_nuag(int degree, int points);
void regres_nuag_all(int degree, int points);
int nuag_regres(const float *abscissae, const float *ordinates, int count, int degree,
                float *outAbscissae, float *outValues, int points, float *coefficients,
                float start, float end, double step);
void nuag_mcar(const float *abscissae, const float *ordinates, int count, double *solution,
               int degree, int *status);
void nuag_solpiv(const double *matrix, const double *rhs, int size, double *solution,
                 int *status);  // matrix: size x size, row-major

// ---- FFT smoothing ----
void smoo_histo(float *window);
void smoo_histo_all(float *window);
void tri_nuag(const float *values, int *index, int count);
void histo_smoo(float *abscissae, float *ordinates, int count, float window, int length);
void histo_realft(float *data, int n, int direction);  // 2n values + 2 scratch
void histo_four1(float *data, int n, int direction);   // n complex values

// ---- Cubic spline ----
void spline(int points);
void spline_all(int points);
void spline_run(const float *abscissae, const float *ordinates, int count, double *second,
                double *scratch);
void spline_eval(float t, float *value, const float *abscissae, const float *ordinates,
                 int count, const double *second);

// ---- Formula fit ----
constexpr int FIT_TEXT_SIZE = 340;
extern char fit_formula[FIT_TEXT_SIZE];
extern char fit_initia[FIT_TEXT_SIZE];
extern float cons_ini[102];
extern int MAMRUN;    // 1 while a formula fit runs
extern int STOPITER;  // stop request of the running fit
void Plot_MAM();
void Plot_mamapply();
void Plot_mamexit();
void Plot_mamterm();
void Plot_mamdestroy();
// Compiles, reads the initial values and runs the fit; 1 when a solver ran. The message
// receives "ok", a compile error or "Nothing to fit" (FORMULA_MESSAGE_SIZE bytes).
int Plot_fit_solving(const char *formula, char *initial, char *message, int pooled, int points);
float cut_float(double value);

// ---- Smooth-and-fit dialog ----
void Plot_smoothfittype(int kind);
void Plot_XFY();
void Plot_mergeall();
void Plot_applyreg();
void Plot_applysmo();
void Plot_applyspline();
void Plot_smoothexit();
void Plot_smooth_Destroy();

// ---- Statistics ----
void Plot_drawcompselectstat();
void Plot_moment(const float *values, int count, double *mean, double *adev, double *sdev,
                 double *var, double *skew, double *curt, double *min, double *max, double *sum,
                 double *rms, double *integral, const float *abscissae);
void gauleg(double lower, double upper, double *nodes, double *weights, int count);
void drawing_statsexit();
void drawing_statsdestroy();
// The report of the current window's visible curves.
std::string curve_statistics_report();

// ---- What the logic needs of the three dialogs; their forms implement it ----
// Widgets are named as in the forms ("text10", "toggleButton14", "bulletinBoard8" ...).
class FitDialogView {
public:
    virtual ~FitDialogView() = default;
    virtual std::string field(const char *name) = 0;
    virtual void set_field(const char *name, const std::string &value) = 0;
    virtual bool toggle(const char *name) = 0;
    virtual void set_toggle(const char *name, bool on) = 0;  // without its callbacks
    virtual void set_label(const char *name, const std::string &label) = 0;
    virtual void map(const char *name, bool mapped) = 0;
    virtual void set_busy(const char *button, bool busy) = 0;  // the red Apply button
};

namespace gryvane {
// The views of the smooth-and-fit (1), formula-fit (2) and statistics (3) dialogs; null
// while the dialog has no form. Tests put their own.
FitDialogView *fit_dialog_view(int dialog);
void set_fit_dialog_view(int dialog, FitDialogView *view);

// Shared steps of the methods (fit_stack.cpp).
namespace fitting {
enum class MapOrder { XFirst, YFirst };
// A new result curve of `room` values per array with the allocated count, its fit slot
// registered with `source`; false (nothing kept) when the store or slots are full.
struct Result {
    int curve = -1;
    int slot = -1;
    int window = 0;
};
bool take_result(Result &r, int source, int allocated, long room);
void release_result(const Result &r);
// True while the result's window still holds it (the user may clear a window meanwhile).
bool result_alive(const Result &r);
// A value in units of axis 0 (X) or 1 (Y) of the current window; a formula axis sees
// the point (x, y).
float to_axis(int axis, float v, float x, float y);
// Appends the points of curve i inside the request's interval, in axis space; points with
// a coordinate that is not a finite number are left out, before and after the mapping.
int select_points(int curve, float *xs, float *ys, MapOrder order);
// Axis space back to data space for `count` points of the result curve.
void map_back(const Result &r, int count);
// Used count, attributes, colour and slot of a finished result.
void finish_result(const Result &r, int count, int source);
// Results of the window made visible.
void end_of_run();
void end_of_run_slot(int slot);
// Points of curve i that can take part: those whose coordinates are finite numbers.
int source_count(int curve);
// Lowest visible curve, -1 when none; total points of visible curves that can take part.
int reference_curve();
long visible_points();
// The selected points of every visible curve, one after another in xs and ys (resized to
// hold them all); gives back how many there are.
int select_visible_points(std::vector<float> &xs, std::vector<float> &ys, MapOrder order);
// The least-squares polynomial of order 1..13 through the points (as the regression fits
// it), evaluated in double precision at `count` abscissae; false when the system is singular.
bool polynomial_values(const float *abscissae, const float *ordinates, int count, int degree,
                       const double *at, int atCount, double *out);
// Appends to the shared text buffer, never past its end.
void text_append(const char *s);
// Starts a report block with its curve number and quality figures; past 2999 characters
// of report it appends "Too many prints" once per run instead and gives false.
bool report_head(const char *numberFormat, int number, float sd, float corr, bool *tooMany);
// The interval rule of the dialogs: equal bounds become the drawn bounds of the
// independent variable; then the request's X and Y intervals by mode.
void interval_rule(float *start, float *end);
void interval_by_mode(float start, float end);
}  // namespace fitting
}  // namespace gryvane
