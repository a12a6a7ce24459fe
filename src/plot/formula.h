// Formula language shared by the curve fit and the formula axes: the operator and
// priority tables, the one-operation evaluator, the compiler into a flat operation list
// and the axis formula solver with its two-formula cache.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr int FORMULA_OPERATORS = 64;
extern const char oprd[FORMULA_OPERATORS][8];  // texts padded with blanks to 7 characters
extern const int lev[FORMULA_OPERATORS];       // priorities by operator code
constexpr size_t FORMULA_MESSAGE_SIZE = 64;    // room of every formula message text

// Applies operator `code` to (left, right); stores the result; on a domain error copies
// its text into `message` (when not null, FORMULA_MESSAGE_SIZE bytes).
void Plot_algeb_opera(int code, double right, double left, double *result, char *message);

// Capacities of one compiled formula; a formula beyond any of them does not compile.
constexpr int FORMULA_VALUES = 101;
constexpr int FORMULA_OPERATIONS = 50;
constexpr int FORMULA_TOKENS = 50;
constexpr int FORMULA_OCCURRENCES = 29;  // variable slots 1-29
constexpr int FORMULA_PARAMETERS = 46;
constexpr int FORMULA_NAME_LENGTH = 46;
constexpr size_t FIT_FORMULA_LENGTH = 339;
constexpr size_t AXIS_FORMULA_LENGTH = 511;

// A formula of the curve fit compiled into an operation list over a table of doubles.
struct FitFormula {
    std::vector<std::string> opddfit;  // "cs", "pi", "x", "y", then the parameters
    double cons[FORMULA_VALUES];
    int ims_If[30];                    // variable slot -> operand number; 0 ends the map
    int lpo[51], lpy[51], lpx[51], lpr[51];
    int IPRR;                          // operations + 1
    int NPRES;                         // slot of the formula's value
    int parameters() const { return int(opddfit.size()) - 4; }
};

// Compiles a fit formula (blanks, case and a missing "y=" are normalised on a copy).
// Sets `message` to "ok", a folding domain error, or a compile error; false on error.
bool fit_formula_compile(const std::string &text, FitFormula &formula, std::string &message);
// Evaluates a compiled fit formula; `operands` holds the values by operand number
// (index 2 x, 3 y, 4 and up the parameters).
double fit_formula_eval(FitFormula &formula, const double *operands);

// ---- Axis formula solver ----
struct AxisFormulaSlot {
    float values[FORMULA_VALUES];
    int kinds[30];
    int left[FORMULA_OPERATIONS], right[FORMULA_OPERATIONS], result[FORMULA_OPERATIONS],
        op[FORMULA_OPERATIONS];
    int nops;
    int nvars;
    int rnd;
    int resultIndex;
};

struct FormulaWork {
    int xUsed, yUsed;
    int count;          // values to compute
    float *out;
    float x, y, q;      // current x, y and "?" values
    char text[AXIS_FORMULA_LENGTH + 1];
    char cached[2][256];
    int ptrfor;
};
extern FormulaWork formula_xa;
extern AxisFormulaSlot formula_slots[2];

int plot_axis_calc(const char *formula, float *x, float *y, float *out);
int plot_axis_chexkxy(const char *formula);
// 1, after telling the user, when an axis formula depends on both x and y (its inverse
// may then be wrong); 0 otherwise.
int check_formula(const char *formula);
int Plot_formula_solving(char *error, int slot);
int Plot_solve_equation(char *error, int slot);
void Plot_loaddata(float *values, const int *kinds);
void Plot_algeb_print(const AxisFormulaSlot &slot);
