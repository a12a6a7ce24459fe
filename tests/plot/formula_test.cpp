// Formula language: the axis solver with its cache, the fit compiler and the evaluator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "plot/plot.h"
#include "plot/formula.h"

namespace {

struct AxisCase {
    const char *formula;
    float x, y;
    float expected;
};

// Passes x and y by address and returns what the solver wrote. The result starts at -1, so a
// solver that writes nothing yields -1, while `ok` carries the solver's own return value.
float axis_value(const char *formula, float x, float y, int *ok) {
    float out = -1;
    *ok = plot_axis_calc(formula, &x, &y, &out);
    return out;
}

TEST(AxisFormula, EvaluatesWithPrioritiesFoldingAndDomains) {
    // The expected values pin the grouping as well as the arithmetic. Powers run left to right, so
    // 2 ** 3 ** 2 is 8 ** 2 = 64; a leading minus binds more loosely than the power, so -x**2 at 3
    // is -9; a function is applied before the power, so sinx**2 is sin(x) squared. Calls without a
    // finite result, such as log10(0), exp(800) and x/0, give 0 and still count as success.
    const AxisCase cases[] = {
        {"x*2", 3, 0, 6},
        {"y = 2 ** 3 ** 2", 0, 0, 64},
        {"y=8/4/2", 0, 0, 1},
        {"y=2*3/4", 0, 0, 1.5f},
        {"y=-x", 2, 0, -2},
        {"y=x*-2", 2, 0, -4},
        {"y=x--2", 1, 0, 3},
        {"y=x-2-4", 10, 0, 4},
        {"log10(x)", 100, 0, 2},
        {"log10(x)", 0, 0, 0},
        {"y=exp(800)", 0, 0, 0},
        {"y=exp(x)", 800, 0, 0},
        {"y=-x**2", 3, 0, -9},
        {"y=2**sin(x)", 0, 0, 1},
        {"y=sinx**2", 1, 0, float(std::sin(1.0) * std::sin(1.0))},
        {"y=(x+1)*(y-1)", 2, 5, 12},
        {"Y=X+Y", 2, 5, 7},
        {"y=7%x", 3, 0, 1},
        {"y=acos(x)", -1, 0, 3.1415927f},
        {"y=sign(x)", 0, 0, 1},
        {"y=int(x)", -2.7f, 0, -2},
        {"y=pi", 0, 0, 3.1415927f},
        {"y=6&x", 3, 0, 2},
        {"y=x/0", 3, 0, 0},
    };
    for (const AxisCase &c : cases) {
        int ok = 0;
        float v = axis_value(c.formula, c.x, c.y, &ok);
        EXPECT_EQ(ok, 1) << c.formula;
        // The tolerance grows with the expected value, since the solver returns a float: 1e-5
        // around zero, about 6.5e-4 for 64.
        EXPECT_NEAR(v, c.expected, 1e-5 * (1 + std::fabs(c.expected))) << c.formula;
    }
}

TEST(AxisFormula, MalformedFormulasDoNotCompile) {
    const char *bad[] = {"y=xy", "y=(x", "y=x)", "y=", "y=x+", "y=2sin(x)", "y=sin()", "y=*2",
                         "y=x=2", "y=abc", "y=1.2.3", "q"};
    for (const char *f : bad) {
        // Starts at 1, the opposite of the wanted result, so the 0 has to come from the solver.
        int ok = 1;
        axis_value(f, 1, 1, &ok);
        EXPECT_EQ(ok, 0) << f;
    }
}

TEST(AxisFormula, FormulasBeyondCapacityFailCleanly) {
    std::string manyVariables = "y=x";
    // One x plus forty more makes 41 uses of the variable; the next loop makes 80 number literals.
    for (int k = 0; k < 40; ++k) manyVariables += "+x";
    std::string manyNumbers = "y=x";
    for (int k = 0; k < 80; ++k) manyNumbers += "+1";
    std::string tooLong = "y=x" + std::string(600, ' ') + "+1";  // blanks go, the text stays too long
    for (const std::string &f : {manyVariables, manyNumbers, tooLong}) {
        int ok = 1;
        axis_value(f.c_str(), 1, 1, &ok);
        EXPECT_EQ(ok, 0) << f.size();
    }
    int ok = 0;
    // The counterpart that must compile: 21 uses of x, which add up to 21 at x = 1.
    std::string fits = "y=x";
    for (int k = 0; k < 20; ++k) fits += "+x";
    EXPECT_FLOAT_EQ(axis_value(fits.c_str(), 1, 0, &ok), 21.0f);
    EXPECT_EQ(ok, 1);
}

TEST(AxisFormula, DependenceOnBothVariables) {
    EXPECT_EQ(plot_axis_chexkxy("y=x+y"), 1);
    EXPECT_EQ(plot_axis_chexkxy("y=y*x"), 1);
    EXPECT_EQ(plot_axis_chexkxy("y=x*2"), 0);
    EXPECT_EQ(plot_axis_chexkxy("x=y*2"), 0);  // the assigned variable does not count
    // plot_axis_calc keeps its compiled formulas in this cache, so the dependence check must not
    // leave one of its own texts in slot 0.
    EXPECT_EQ(formula_xa.cached[0][0], '\0');
}

// Without a display the message adapters print the text and a line break.
TEST(AxisFormula, CheckFormulaWarnsOnlyWhenBothVariablesAreUsed) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_formula("y=x+y"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Inversion may not work with X and Y dependencies!\n");
    for (const char *f : {"y=x*2", "x=y*2", "y=3"}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(check_formula(f), 0) << f;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << f;
    }
    testing::internal::CaptureStdout();
    XXX_message("Not enought memory");
    Plot_message("Fill min and max  editors");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not enought memory\nFill min and max  editors\n");
}

TEST(AxisFormula, TwoFormulaCacheAlternatesSlots) {
    // The cache is global and earlier tests fill it, so it is emptied to make the slots
    // predictable: x+1 goes to slot 0, x+2 to slot 1, and x+3 replaces x+1 in slot 0.
    formula_xa = FormulaWork{};
    int ok = 0;
    EXPECT_FLOAT_EQ(axis_value("y=x+1", 1, 0, &ok), 2);
    EXPECT_FLOAT_EQ(axis_value("y=x+2", 1, 0, &ok), 3);
    EXPECT_FLOAT_EQ(axis_value("y=x+3", 1, 0, &ok), 4);
    EXPECT_STREQ(formula_xa.cached[0], "y=x+3");
    EXPECT_STREQ(formula_xa.cached[1], "y=x+2");
    // x is now 5 instead of 1, so a remembered result would show: the formula has to be evaluated
    // again, 5 + 1 = 6.
    EXPECT_FLOAT_EQ(axis_value("y=x+1", 5, 0, &ok), 6);  // compiled again, into slot 1
    EXPECT_STREQ(formula_xa.cached[1], "y=x+1");
    EXPECT_FLOAT_EQ(axis_value("y=x+3", 5, 0, &ok), 8);  // still cached
}

// `params` lists the parameter names in the order the compiler must number them, and `values` runs
// parallel to it. There is no field for y, which is 4 in each case.
struct FitCase {
    const char *formula;
    std::vector<std::string> params;
    double x;
    std::vector<double> values;
    double expected;
};

TEST(FitFormula, CompilesAndEvaluates) {
    // Names and numbers are told apart by context: `e` alone is a parameter, 2e3 is 4000 at x = 2,
    // and ae-3 is the parameter `ae` minus 3, so 5 - 3 = 2. `2a` and `x2` are parameters too.
    // Unlike the axis solver, the fit compiler accepts one missing closing parenthesis, as in
    // (a*x.
    const FitCase cases[] = {
        {"a*x+b", {"a", "b"}, 2, {3, 1}, 7},
        {"x=a*y", {"a"}, 0, {2}, 2 * 4},
        {"pi=a*x", {"a"}, 2, {3}, 6},
        {"y=x-2-4", {}, 10, {}, 4},
        {"y=(x+1)-a-b", {"a", "b"}, 1, {1, 1}, 0},
        {"y=sin(x)-a-b", {"a", "b"}, 0, {1, 2}, -3},
        {"y=2**sin(x)", {}, 0, {}, 1},
        {"y=-x**2", {}, 3, {}, -9},
        {"y=x*-2", {}, 3, {}, -6},
        {"y=x--2", {}, 3, {}, 5},
        {"y=e*x", {"e"}, 2, {3}, 6},
        {"y=2e3*x", {}, 2, {}, 4000},
        {"y=2.5e-3*x", {}, 1000, {}, 2.5},
        {"y=ae-3", {"ae"}, 0, {5}, 2},
        {"y=2a*x2", {"2a", "x2"}, 0, {3, 4}, 12},
        {"y=(a*x", {"a"}, 2, {3}, 6},
        {"y=a", {"a"}, 0, {7}, 7},
        {"y=a/b*x", {"a", "b"}, 3, {8, 2}, 12},
        {"y=a*b/x", {"a", "b"}, 4, {2, 8}, 4},
    };
    for (const FitCase &c : cases) {
        FitFormula f;
        std::string message;
        ASSERT_TRUE(fit_formula_compile(c.formula, f, message)) << c.formula << ": " << message;
        EXPECT_EQ(message, "ok") << c.formula;
        ASSERT_EQ(f.parameters(), int(c.params.size())) << c.formula;
        // Operand layout expected by the evaluator: x in slot 2, y in slot 3 and the parameters
        // from slot 4 on, in the order of opddfit.
        double operands[60] = {};
        operands[2] = c.x;
        operands[3] = 4;  // y
        for (size_t k = 0; k < c.params.size(); ++k) {
            EXPECT_EQ(f.opddfit[k + 4], c.params[k]) << c.formula;
            operands[k + 4] = c.values[k];
        }
        EXPECT_NEAR(fit_formula_eval(f, operands), c.expected, 1e-6 * (1 + std::fabs(c.expected)))
            << c.formula;  // numbers are read in single precision
    }
}

TEST(FitFormula, FoldsConstantsOnce) {
    // One object serves all three compiles, so each compile must also clear what the previous one
    // left behind.
    FitFormula f;
    std::string message;
    ASSERT_TRUE(fit_formula_compile("y=2**3**2", f, message));
    // IPRR is one more than the number of operations left to run, so 1 means that the whole
    // formula became the constant (2**3)**2 = 64.
    EXPECT_EQ(f.IPRR, 1);
    EXPECT_EQ(f.cons[f.NPRES], 64);
    ASSERT_TRUE(fit_formula_compile("y=a*sin(2*pi*x)", f, message));
    EXPECT_EQ(f.IPRR - 1, 3);  // 2*pi folded: (c*x), sin, a*
    // x = 0.25 and a = 2 put the sine at its crest, where a tiny difference in pi hardly changes
    // the result; this allows the tight tolerance.
    double operands[8] = {0, 0, 0.25, 0, 2};
    EXPECT_NEAR(fit_formula_eval(f, operands), 2 * std::sin(2 * 3.1415927 * 0.25), 1e-12);
    // Folding 2-4 first would turn the formula into x-(-2), which is 12 at x = 10 instead of 4, so
    // both subtractions must remain.
    ASSERT_TRUE(fit_formula_compile("y=x-2-4", f, message));
    EXPECT_EQ(f.IPRR - 1, 2);  // equal priorities are not regrouped
}

TEST(FitFormula, RandomNumbersAreNeverFolded) {
    for (const char *text : {"y=rnd()", "y=rnd(x)"}) {
        FitFormula f;
        std::string message;
        ASSERT_TRUE(fit_formula_compile(text, f, message)) << text;
        // At least one operation must remain, even for rnd() without an argument; a folded call
        // would return the same number at each evaluation.
        EXPECT_GE(f.IPRR, 2) << text;
        double operands[4] = {};
        double a = fit_formula_eval(f, operands), b = fit_formula_eval(f, operands);
        EXPECT_NE(a, b) << text;
        EXPECT_GE(a, 0);
        EXPECT_LE(a, 65536.0);
    }
}

TEST(FitFormula, ErrorsAndMessages) {
    // The number in the message depends on the kind of failure: an unknown left side gives 1, an
    // unreadable or dangling operand 2, and two unclosed parentheses 3.
    const std::pair<const char *, const char *> cases[] = {
        {"z=a*x", "Formula error (1)"},
        {"y=rnd(x.5)", "Formula error (2)"},
        {"y=((x", "Formula error (3)"},
        {"y=a*x+", "Formula error (2)"},
    };
    for (const auto &c : cases) {
        FitFormula f;
        std::string message;
        EXPECT_FALSE(fit_formula_compile(c.first, f, message)) << c.first;
        EXPECT_EQ(message, c.second) << c.first;
        EXPECT_TRUE(f.opddfit.empty());
    }
    FitFormula f;
    std::string message;
    // Success does not imply the message "ok": log(0) is replaced by 0 with a warning, and the
    // formula stays usable, 2 * 0 + 3 = 3.
    EXPECT_TRUE(fit_formula_compile("y=a*log(0)+x", f, message));
    EXPECT_EQ(message, "log overflow");
    double operands[5] = {0, 0, 3, 0, 2};
    EXPECT_DOUBLE_EQ(fit_formula_eval(f, operands), 3);
}

TEST(FitFormula, CapacitiesAreChecked) {
    std::string manyParams = "y=x";
    // The running number keeps all 47 names distinct after the letters repeat, as in pa0 and pa26,
    // so each one needs a parameter slot of its own.
    for (int k = 0; k < 47; ++k) manyParams += "+p" + std::string(1, char('a' + k % 26)) + std::to_string(k);
    std::string longName = "y=" + std::string(47, 'a') + "*x";
    std::string tooLong = "y=x" + std::string(400, '1');
    std::string manyOps = "y=x";
    for (int k = 0; k < 60; ++k) manyOps += "*x";
    for (const std::string &text : {manyParams, longName, tooLong, manyOps}) {
        FitFormula f;
        std::string message;
        EXPECT_FALSE(fit_formula_compile(text, f, message)) << text;
        EXPECT_FALSE(message.empty());
    }
}

// `code` is the operator's index in the oprd table, for example 51 for %. Functions of one
// argument take it from `right`, and their cases set `left` to 0.
struct OperaCase {
    int code;
    double left, right, expected;
    const char *message;  // "" when none
};

TEST(FormulaEvaluator, OperatorsAndDomainFallbacks) {
    // exp(709) is close to the largest double, and larger arguments are held at this value. The
    // axis solver differs: it gives 0 for exp(800).
    const double e709 = std::exp(709.0);
    const OperaCase cases[] = {
        {51, 7, 3, 1, ""},
        {51, -7, 3, -1, ""},
        {51, 5, 0, 0, "0 division"},
        {26, 5, 0, 0, "0 division"},
        {8, 6, 3, -2, ""},
        {4, 6, 3, 9, ""},
        {31, 0, 800, e709, "exp overflow"},
        {31, 0, -800, 0, ""},
        {43, 0, -1, std::acos(-1.0), ""},
        {43, 0, -2, -3.141592654, "acos overflow"},
        {39, 0, -2, -180, "acosd overflow"},
        {38, 0, 2, 90, "asind overflow"},
        {54, 0, 60, 2, ""},
        {50, 0, 0, 1, ""},
        {60, 0, -2.7, -2, ""},
        {37, 0, -2, -7.6, "atanh overflow"},
        {30, 0, 5, -6, ""},
        {29, 6, 3, 5, ""},
        {33, 0, 0, 0, "log overflow"},
        {34, 0, -1, 0, "sqrt overflow"},
        {36, 0, 1, 0, "acosh overflow"},
        {56, 0, 0, 0, "csc overflow"},
        {60, 0, 1e30, 2147483647.0, ""},
    };
    for (const OperaCase &c : cases) {
        char message[FORMULA_MESSAGE_SIZE] = "";
        // No case expects -99, so an operator that leaves the result unwritten fails the
        // comparison.
        double v = -99;
        // The right operand comes before the left one. For code 51 with 7 and 3, swapping them
        // would give 3 % 7 = 3 instead of 1.
        Plot_algeb_opera(c.code, c.right, c.left, &v, message);
        EXPECT_NEAR(v, c.expected, 1e-6 * (1 + std::fabs(c.expected))) << c.code;
        EXPECT_STREQ(message, c.message) << c.code;
    }
}

TEST(FormulaTables, OperatorOrderAndPriorities) {
    EXPECT_EQ(std::string(oprd[1], 1), "=");
    EXPECT_EQ(std::string(oprd[32], 5), "log10");
    EXPECT_EQ(std::string(oprd[51], 1), "%");
    EXPECT_EQ(std::string(oprd[63], 3), "tan");
    // Priorities of codes 0 to 12. Those from 4 on repeat 9 and 18 places later, up to code 30:
    // division, code 26, is checked with k = 8 and has priority 3.
    const int expected[] = {0, 1, 5, 1, 1, 1, 4, 2, 3, 4, 4, 4, 4};
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(lev[k], expected[k]) << k;
        if (k >= 4) {
            EXPECT_EQ(lev[k + 9], expected[k]) << k;
            EXPECT_EQ(lev[k + 18], expected[k]) << k;
        }
    }
    for (int k = 31; k < 64; ++k) EXPECT_EQ(lev[k], k == 51 ? 3 : 4) << k;
}

}  // namespace
