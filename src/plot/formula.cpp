// Formula language: operator and priority tables, the one-operation evaluator, and the
// compiler shared by the curve fit (doubles, user parameters) and the formula axes
// (floats, operands pi, x, y and "?").
#include "plot/formula.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/numeric.h"
#include "plot/plot.h"

using gryvane::float_to_int;

// The row number is the operation code. It also indexes lev and selects the case in
// Plot_algeb_opera, and OP_RND, is_division, is_sign and is_prefix hold codes as plain numbers.
// Inserting or moving a row therefore means changing all of these together.
const char oprd[FORMULA_OPERATORS][8] = {
    "UNUSED ", "=      ", "(      ", ")      ",
    // operator followed by "-": the right operand is negated
    "--     ", "+-     ", "**-    ", "*-     ", "/-     ", "&-     ", "|-     ", "^-     ", "~-     ",
    // operator followed by "+"
    "-+     ", "++     ", "**+    ", "*+     ", "/+     ", "&+     ", "|+     ", "^+     ", "~+     ",
    // plain operators
    "-      ", "+      ", "**     ", "*      ", "/      ", "&      ", "|      ", "^      ", "~      ",
    // functions (longer names before the shorter ones they begin with)
    "exp    ", "log10  ", "log    ", "sqrt   ", "asinh  ", "acosh  ", "atanh  ", "asind  ",
    "acosd  ", "atand  ", "rnd    ", "asin   ", "acos   ", "atan   ", "sind   ", "cosd   ",
    "tand   ", "sinh   ", "cosh   ", "sign   ", "%      ", "tanh   ", "cosecd ", "secd   ",
    "cotand ", "cosec  ", "sec    ", "cotan  ", "abs    ", "int    ", "sin    ", "cos    ",
    "tan    "};

// A higher number binds tighter. "/" and "%" (3) stand above "*" (2), so a*b%c is a*(b%c).
// Functions and "**" share 4 and run left to right: 2**3**2 is (2**3)**2 = 64. "(" has 5, so an
// operator in front of a bracket waits until the bracket is gone.
const int lev[FORMULA_OPERATORS] = {
    0, 1, 5, 1,
    1, 1, 4, 2, 3, 4, 4, 4, 4,
    1, 1, 4, 2, 3, 4, 4, 4, 4,
    1, 1, 4, 2, 3, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4};

namespace {

constexpr int OP_ASSIGN = 1, OP_OPEN = 2, OP_CLOSE = 3, OP_TIMES = 25, OP_RND = 41;
// Operands are slot numbers in Compiled::values: 0 is an empty placeholder, pass() takes 1 to 32
// as variables, and from 35 up number constants and operation results are handed out in turn.
constexpr int SLOT_RND_ARG = 33, SLOT_PI = 34, FIRST_CONST = 35;
constexpr double DEG = 0.017453293;

void set_message(char *message, const char *text) {
    if (!message) return;
    std::strncpy(message, text, FORMULA_MESSAGE_SIZE - 1);
    message[FORMULA_MESSAGE_SIZE - 1] = '\0';
}

int32_t to_i32(double v) { return float_to_int<int32_t>(v); }

// The two signed forms of "/", the plain one and "%". They share one priority, and pass() uses
// this test to keep a chain of them running left to right.
bool is_division(int code) { return code == 8 || code == 17 || code == 26 || code == 51; }
bool is_sign(int code) {
    return code == 4 || code == 5 || code == 13 || code == 14 || code == 22 || code == 23;
}
// Functions, "~" and "(" have nothing on their left, so the tokenizer gives them slot 0 there. "%"
// lies inside the function range of codes but is binary, hence the exception for 51.
bool is_prefix(int code) {  // takes an empty left operand
    return code == OP_OPEN || (code >= 31 && code != 51) || code == 12 || code == 21 || code == 30;
}

// Length of operator `code`'s text (up to its padding blanks).
int op_length(int code) {
    int n = 0;
    while (n < 7 && oprd[code][n] != ' ') ++n;
    return n;
}

// First operator (in code order) whose text stands at `pos`, or 0.
int match_operator(const std::string &t, size_t pos, int *length) {
    // The lowest matching code wins, so the table order decides: "*-" is met before "*", and
    // "log10" before "log". Reordering rows can split one operator into two.
    for (int code = 1; code < FORMULA_OPERATORS; ++code) {
        int n = op_length(code);
        if (t.compare(pos, size_t(n), oprd[code], size_t(n)) == 0) {
            *length = n;
            return code;
        }
    }
    return 0;
}

enum class Mode { Fit, Axis };

// Result of a compilation, before it is copied into the fit or axis record.
struct Compiled {
    double values[FORMULA_VALUES] = {};
    // Each occurrence of a variable gets its own slot, so x*x fills two entries with the same
    // operand number. Slot 0 is not used, and FORMULA_OCCURRENCES must stay below 30 for the index
    // to fit.
    int varMap[30] = {};  // slot -> operand number
    int nvars = 0;        // variable occurrences
    int left[FORMULA_OPERATIONS] = {}, right[FORMULA_OPERATIONS] = {},
        result[FORMULA_OPERATIONS] = {}, op[FORMULA_OPERATIONS] = {};
    int nops = 0;
    int resultSlot = 0;
    int rnd = 0;
    int xUsed = 0, yUsed = 0;
};

// Turns text into two parallel lists, operands and operators, then shrinks them. Operator k always
// stands between operands k and k+1. For y=x+2*3 the operators are =, +, * and the operands are
// slots 1, 2, 35, 36. Folding puts 2*3 = 6 into slot 37, then one operation adds slots 2 and 37
// into slot 38, the result slot. An object compiles one text, because its lists and slot counters
// are not reset.
class Compiler {
public:
    Compiler(Mode mode, std::vector<std::string> &names, Compiled &out, char *message)
        : mode_(mode), names_(names), out_(out), message_(message) {}

    // 0 on success, else the failure number (1, 2, 3; 4 for a capacity).
    int run(const std::string &t) {
        out_.values[SLOT_PI] = mode_ == Mode::Axis ? double(3.1415927f) : 3.1415927;
        opd_.push_back(0);  // entries are numbered from 1
        opr_.push_back(0);
        if (int e = tokenize(t)) return e;
        // Constant parts are folded first, so that they cost nothing at evaluation. The second
        // loop records what is left as operations. Each pass makes one change at most, and the
        // size limit of 2 means only the entry at index 0 and "=" remain.
        while (opr_.size() > 2 && pass(true)) {
        }
        while (opr_.size() > 2 && pass(false)) {
        }
        size_t left = opr_.size() - 1;
        // "=" itself is never reduced, so one operator is the normal remainder. A fit accepts one
        // more.
        if (left > (mode_ == Mode::Fit ? 2u : 1u)) return 3;
        // The last recorded operation gives the value. Without operations the right side is a
        // folded constant, as in y=2*3, or a single operand, as in y=x, which then stands at index
        // 2.
        if (out_.nops > 0)
            out_.resultSlot = out_.result[out_.nops - 1];
        else if (lastFold_)
            out_.resultSlot = lastFold_;
        else
            out_.resultSlot = opd_.size() > 2 ? opd_[2] : 0;
        return 0;
    }

private:
    double store(double v) const {
        if (mode_ == Mode::Fit) return v;
        // Axis values live in floats: outside the float range they become 0.
        double a = std::fabs(v);
        // The negated comparison also catches NaN, which fails every ordered comparison.
        // Infinities and values below the smallest normal float become 0 as well.
        if (v != 0 && (!(a <= 3.4028235e38) || a < 1.1754944e-38)) return 0.0;
        return double(float(v));
    }

    int new_slot(double v, int *slot) {
        if (nextConst_ >= FORMULA_VALUES) return 4;
        *slot = nextConst_++;
        out_.values[*slot] = store(v);
        return 0;
    }

    int add_operand(int slot) {
        // Both lists start with one entry, so equal sizes mean that an operand is due. This is
        // what rejects 2(x) and "x sin(x)", since prefix operators also add their empty left
        // operand through here.
        if (opd_.size() > opr_.size()) return 2;  // two operands in a row
        if (opd_.size() > size_t(FORMULA_TOKENS)) return 4;
        opd_.push_back(slot);
        return 0;
    }

    int add_operator(int code) {
        if (opr_.size() > size_t(FORMULA_TOKENS)) return 4;
        opr_.push_back(code);
        return 0;
    }

    int add_variable(int operand) {
        if (nextVar_ > FORMULA_OCCURRENCES) return 4;
        int slot = nextVar_++;
        out_.varMap[slot] = operand;
        out_.nvars++;
        // A variable left of "=" is read first and takes slot 1, so xUsed and yUsed describe the
        // right side only.
        if (slot > 1) {  // the assigned variable does not count as used
            if (operand == 2) out_.xUsed = 1;
            if (operand == 3) out_.yUsed = 1;
        }
        return add_operand(slot);
    }

    // Known operand name at pos: its entry number and length, or 0.
    int match_name(const std::string &t, size_t pos, size_t *length) const {
        for (size_t e = 1; e < names_.size(); ++e) {
            const std::string &name = names_[e];
            if (t.compare(pos, name.size(), name) != 0) continue;
            if (mode_ == Mode::Fit) {
                // In a fit, x followed by a digit or a lowercase letter is the start of a longer
                // name: x2 becomes a parameter of its own. The same test keeps a parameter a from
                // matching the start of asin. The text must already be in lower case.
                unsigned char after = pos + name.size() < t.size() ? t[pos + name.size()] : 0;
                if (std::isdigit(after) || std::islower(after)) continue;
            }
            *length = name.size();
            return int(e);
        }
        return 0;
    }

    static bool number_chars_only(const std::string &token) {
        for (char c : token)
            if (!std::isdigit((unsigned char)c) && c != '.' && c != 'e') return false;
        return true;
    }

    // Fills the lists from left to right, trying known names first, then operators, then numbers
    // or new parameters. It returns 0 or the failure number: 1 for a bad left side or a missing
    // "=", 2 for operands and operators that do not alternate, 4 for a full table. A second "="
    // gives 3 in a fit and 2 for an axis.
    int tokenize(const std::string &t) {
        bool first = true;
        bool sawAssign = false;
        int previous = 0;  // code of the last operator appended, 0 after an operand
        // These two flags recognise "rnd(" so that only this function may have empty brackets.
        // rndPending is set by rnd and cleared by the next "(", which hands the state on to
        // openAfterRnd.
        bool rndPending = false, openAfterRnd = false;
        size_t pos = 0;
        while (pos < t.size()) {
            size_t len = 0;
            if (int e = match_name(t, pos, &len)) {
                pos += len;
                int err = e == 1 ? add_operand(SLOT_PI) : add_variable(e);
                if (err) return err;
                previous = 0;
                continue;
            }
            if (first) {
                // The text must begin with exactly one known operand followed by "=". At size 2
                // the operand list holds its dummy entry and that operand.
                if (opd_.size() != 2 || t[pos] != '=') return 1;
                first = false;
            }
            int oplen = 0;
            int code = match_operator(t, pos, &oplen);
            if (code) {
                char before = pos > 0 ? t[pos - 1] : 0;
                pos += size_t(oplen);
                if (code == OP_ASSIGN) {
                    if (sawAssign) return mode_ == Mode::Fit ? 3 : 2;
                    sawAssign = true;
                }
                if (is_sign(code) && (before == '(' || before == '=')) {
                    // Unary sign: +1 or -1 times what follows.
                    bool minus = code == 22 || code == 5 || code == 13;
                    int slot = 0;
                    if (int err = new_slot(minus ? -1.0 : 1.0, &slot)) return err;
                    if (int err = add_operand(slot)) return err;
                    if (int err = add_operator(OP_TIMES)) return err;
                    previous = OP_TIMES;
                    continue;
                }
                if (code == OP_CLOSE) {
                    if (opd_.size() == opr_.size()) {  // nothing inside the brackets
                        if (!(previous == OP_OPEN && openAfterRnd)) return 2;
                        opd_.push_back(SLOT_RND_ARG);  // rnd() ignores its argument
                    }
                    // Placeholder for the value of the bracket, which pass() fills in when it
                    // removes the pair. It is pushed directly because add_operand would refuse a
                    // second operand in a row.
                    opd_.push_back(0);
                } else if (is_prefix(code)) {
                    if (int err = add_operand(0)) return err;
                } else if (opd_.size() == opr_.size()) {
                    return 2;  // a binary operator without left operand
                }
                openAfterRnd = code == OP_OPEN && rndPending;
                if (code == OP_OPEN) rndPending = false;
                if (code == OP_RND) {
                    out_.rnd = 1;
                    rndPending = true;
                }
                if (int err = add_operator(code)) return err;
                previous = code;
                continue;
            }
            // A number, or in a fit a new parameter name, up to the next operator.
            size_t end = pos;
            while (end < t.size()) {
                // Keeps the sign of an exponent inside the number: 1e-3 is one token. In a1e-3 the
                // part before the sign is not purely numeric, so it splits into the name a1e, "-"
                // and 3.
                if (end > pos && (t[end] == '-' || t[end] == '+') && t[end - 1] == 'e' &&
                    end - 1 > pos && number_chars_only(t.substr(pos, end - pos))) {
                    ++end;
                    continue;
                }
                int dummy = 0;
                // A token ends wherever an operator text begins, function names included, so a
                // parameter name cannot contain one such as "exp" or "sin".
                if (end > pos && match_operator(t, end, &dummy)) break;
                ++end;
            }
            std::string token = t.substr(pos, end - pos);
            pos = end;
            // A lone "e" consists of number characters but is no number, so it counts as a name.
            // There is no implied multiplication: in a fit 2x is a parameter called "2x", and for
            // an axis it is an error.
            bool isName = token == "e" ||
                          token.find_first_not_of("0123456789.e+-") != std::string::npos;
            if (mode_ == Mode::Fit && isName) {
                // The first four entries are the fixed names, so the difference is the number of
                // parameters found so far.
                if (int(names_.size()) - 4 >= FORMULA_PARAMETERS ||
                    int(token.size()) > FORMULA_NAME_LENGTH)
                    return 4;
                // The list belongs to the caller, and the position of a name in it is the operand
                // number used at evaluation. New parameters thus start at 4, in order of first
                // appearance.
                names_.push_back(token);
                if (int err = add_variable(int(names_.size()) - 1)) return err;
                previous = 0;
                continue;
            }
            char *stop = nullptr;
            // Constants are read as floats in both modes, so 0.1 in a fit carries only float
            // precision although the arithmetic is done in doubles.
            float v = std::strtof(token.c_str(), &stop);
            if (stop == token.c_str()) return 2;
            if (mode_ == Mode::Axis && (*stop != '\0' || v == -8421.0f)) return 2;
            int slot = 0;
            if (int err = new_slot(double(v), &slot)) return err;
            if (int err = add_operand(slot)) return err;
            previous = 0;
        }
        if (first) return 1;
        if (opd_.size() == opr_.size()) return 2;  // ends with an operator
        return 0;
    }

    // The result of the operation must already be in operand k+1, which then slides into the gap
    // as the operand of the neighbours.
    void erase(size_t k) {  // removes operator k and its left operand
        opr_.erase(opr_.begin() + long(k));
        opd_.erase(opd_.begin() + long(k));
    }

    // One reduction pass; true when it changed the lists.
    bool pass(bool folding) {
        size_t n = opr_.size() - 1;
        for (size_t k = 1; k <= n; ++k) {
            int c = opr_[k];
            int p = k > 1 ? opr_[k - 1] : 0;
            // The left operand of this operator is still the placeholder of an unresolved bracket.
            if (p == OP_CLOSE) continue;
            if (c == OP_CLOSE) {
                if (p != OP_OPEN) continue;
                // The inner value replaces the placeholder behind ")", then both brackets go. The
                // higher index is erased first so that k-1 still points at "(".
                opd_[k + 1] = opd_[k];
                erase(k);
                erase(k - 1);
                return true;
            }
            if (c == OP_ASSIGN || c == OP_OPEN) continue;
            int nextPriority = k < n ? lev[opr_[k + 1]] : 0;
            // A tighter operator to the right goes first: in x+2*3 the "+" waits for the "*".
            if (lev[c] < nextPriority) continue;
            if (is_division(c) && is_division(p)) continue;
            // "(" is exempt because its priority of 5 would otherwise block everything inside the
            // bracket.
            if (p != OP_OPEN && lev[c] < lev[p]) continue;
            if (opd_[k + 1] == 0) continue;  // a prefix operator to the right first
            int l = opd_[k], r = opd_[k + 1];
            int slot = 0;
            if (folding) {
                bool variable = (l >= 1 && l <= 32) || (r >= 1 && r <= 32);
                // An operator whose left neighbour has the same priority must not fold ahead of
                // it: x-2+3 would turn into x-5 instead of x+1. "=" also has priority 1 but its
                // code is below 4, so y=2+3 still folds. rnd is never folded, as each evaluation
                // needs a new draw.
                if (variable || c == OP_RND || (p >= 4 && lev[p] == lev[c])) continue;
                double v = 0;
                Plot_algeb_opera(c, out_.values[r], out_.values[l], &v, message_);
                if (new_slot(v, &slot)) {
                    overflow_ = true;
                    return false;
                }
                lastFold_ = slot;
            } else {
                // Results take their slots from the same range as constants, so either limit can
                // end the compilation. Returning false stops the loop in run(), and the flag tells
                // why.
                if (out_.nops >= FORMULA_OPERATIONS || nextConst_ >= FORMULA_VALUES) {
                    overflow_ = true;
                    return false;
                }
                slot = nextConst_++;
                out_.left[out_.nops] = l;
                out_.right[out_.nops] = r;
                out_.result[out_.nops] = slot;
                out_.op[out_.nops] = c;
                out_.nops++;
            }
            opd_[k + 1] = slot;
            erase(k);
            return true;
        }
        return false;
    }

public:
    // pass() can only answer "changed" or "not changed", so a full table is noted here and
    // compile_text turns it into failure 4, also in place of the 3 that the unreduced rest would
    // cause.
    bool overflow_ = false;

private:
    Mode mode_;
    std::vector<std::string> &names_;
    Compiled &out_;
    char *message_;
    std::vector<int> opd_, opr_;
    int nextVar_ = 1;
    int nextConst_ = FIRST_CONST;
    int lastFold_ = 0;
};

int compile_text(Mode mode, const std::string &text, std::vector<std::string> &names,
                 Compiled &out, char *message) {
    Compiler compiler(mode, names, out, message);
    int e = compiler.run(text);
    if (e == 0 && compiler.overflow_) e = 4;
    if (e == 3 && compiler.overflow_) e = 4;
    return e;
}

}  // namespace

// Applies one operation; prefix operators ignore left. Where an argument is outside the domain,
// result gets 0 or a limit value and message a short text, so evaluation goes on. A later problem
// overwrites an earlier text, and message may be null. Note that right comes before left in the
// parameters.
void Plot_algeb_opera(int code, double right, double left, double *result, char *message) {
    double r = right;
    // The nine operators written with a trailing "-" negate their right operand here and then
    // share the case of the plain one: for 2*-3, code 7 computes 2 * (-3) = -6.
    if (code >= 4 && code <= 12) r = -r;
    double v = 0;
    switch (code) {
    case 4: case 13: case 22: v = left - r; break;
    case 5: case 14: case 23: v = left + r; break;
    case 6: case 15: case 24: v = std::pow(left, r); break;
    case 7: case 16: case 25: v = left * r; break;
    case 8: case 17: case 26:
        if (std::fabs(r) > 0) v = left / r;
        else set_message(message, "0 division");
        break;
    case 9: case 18: case 27: v = double(to_i32(left) & to_i32(r)); break;
    case 10: case 19: case 28: v = double(to_i32(left) | to_i32(r)); break;
    case 11: case 20: case 29: v = double(to_i32(left) ^ to_i32(r)); break;
    case 12: case 21: case 30: v = double(~to_i32(r)); break;
    case 31:
        // From 710 up the result is held at exp(709), about 8.2e307, which is still a finite
        // double.
        if (r < 710) v = std::exp(r);
        else { v = std::exp(709.0); set_message(message, "exp overflow"); }
        break;
    case 32:
        if (r > 0) v = std::log10(r);
        else set_message(message, "log10 overflow");
        break;
    case 33:
        if (r > 0) v = std::log(r);
        else set_message(message, "log overflow");
        break;
    case 34:
        if (r >= 0) v = std::sqrt(r);
        else set_message(message, "sqrt overflow");
        break;
    case 35: v = std::log(std::sqrt(r * r + 1) + r); break;
    case 36:
        if (r > 1) v = std::log(std::sqrt(r * r - 1) + r);
        else set_message(message, "acosh overflow");
        break;
    case 37:
        if (std::fabs(r) < 1) v = std::log(std::sqrt((r + 1) / (1 - r)));
        else { v = r < 0 ? -7.6 : 7.6; set_message(message, "atanh overflow"); }
        break;
    case 38:
        if (std::fabs(r) <= 1) v = std::asin(r) / DEG;
        else { v = r < 0 ? -90.0 : 90.0; set_message(message, "asind overflow"); }
        break;
    case 39:
        if (std::fabs(r) <= 1) v = std::acos(r) / DEG;
        else { v = r > 1 ? 0.0 : -180.0; set_message(message, "acosd overflow"); }
        break;
    case 40: v = std::atan(r) / DEG; break;
    case 41: v = double(std::rand()) / 32767.0; break;
    case 42:
        if (std::fabs(r) <= 1) v = std::asin(r);
        else { v = r < 0 ? -1.570796327 : 1.570796327; set_message(message, "asin overflow"); }
        break;
    case 43:
        if (std::fabs(r) <= 1) v = std::acos(r);
        else { v = r > 1 ? 0.0 : -3.141592654; set_message(message, "acos overflow"); }
        break;
    case 44: v = std::atan(r); break;
    case 45: v = std::sin(r * DEG); break;
    case 46: v = std::cos(r * DEG); break;
    case 47: v = std::tan(r * DEG); break;
    case 48:
        if (std::fabs(r) < 710) v = std::sinh(r);
        else { v = std::copysign(std::sinh(710.0), r); set_message(message, "sinh overflow"); }
        break;
    case 49:
        if (std::fabs(r) < 710) v = std::cosh(r);
        else { v = std::cosh(710.0); set_message(message, "cosh overflow"); }
        break;
    // sign(0) is 1, not 0.
    case 50: v = r < 0 ? -1.0 : 1.0; break;
    case 51:
        if (r != 0) v = left - double(to_i32(left / r)) * r;
        else set_message(message, "0 division");
        break;
    case 52:
        if (std::fabs(r) < 710) v = std::tanh(r);
        else { v = std::copysign(std::tanh(710.0), r); set_message(message, "tanh overflow"); }
        break;
    case 53: case 54: case 55: case 56: case 57: case 58: {
        // Codes 53 to 55 take degrees and 56 to 58 radians, each group in the order sine, cosine,
        // tangent. Code 57, for example, gives kind 1 and so 1/cos of an angle in radians.
        double a = code <= 55 ? r * DEG : r;
        int kind = (code - 53) % 3;
        double d = kind == 0 ? std::sin(a) : kind == 1 ? std::cos(a) : std::tan(a);
        static const char *const texts[6] = {"cscd overflow", "secd overflow", "cotand overflow",
                                             "csc overflow", "sec overflow", "cotan overflow"};
        if (d != 0) v = 1.0 / d;
        else set_message(message, texts[code - 53]);
        break;
    }
    case 59: v = std::fabs(r); break;
    case 60: v = double(to_i32(r)); break;
    case 61: v = std::sin(r); break;
    case 62: v = std::cos(r); break;
    case 63: v = std::tan(r); break;
    default: v = 0; break;
    }
    *result = v;
}

// ---- Curve-fit formulas ----

bool fit_formula_compile(const std::string &text, FitFormula &f, std::string &message) {
    std::string t;
    for (char c : text)
        if (c != ' ') t += char(std::tolower((unsigned char)c));
    // The order fixes the operand numbers: x is 2, y is 3, and the parameters follow.
    f.opddfit = {"cs", "pi", "x", "y"};
    std::fill(std::begin(f.cons), std::end(f.cons), 0.0);
    std::fill(std::begin(f.ims_If), std::end(f.ims_If), 0);
    f.IPRR = 1;
    f.NPRES = 0;
    if (t.size() > FIT_FORMULA_LENGTH) {
        message = "Formula too long or complex";
        return false;
    }
    // A formula without a left side gets one: a*x+b becomes y=a*x+b.
    if ((t.size() < 2 || t[1] != '=') && t.compare(0, 3, "pi=") != 0) t = "y=" + t;
    char msg[FORMULA_MESSAGE_SIZE] = "ok";
    Compiled c;
    int e = compile_text(Mode::Fit, t, f.opddfit, c, msg);
    if (e) {
        static const char *const errors[5] = {"", "Formula error (1)", "Formula error (2)",
                                              "Formula error (3)", "Formula too long or complex"};
        message = errors[e];
        f.opddfit.clear();
        return false;
    }
    message = msg;
    for (int k = 0; k < FORMULA_VALUES; ++k) f.cons[k] = c.values[k];
    for (int k = 1; k < 30; ++k) f.ims_If[k] = c.varMap[k];
    for (int j = 0; j < c.nops; ++j) {
        f.lpo[j + 1] = c.op[j];
        f.lpy[j + 1] = c.left[j];
        f.lpx[j + 1] = c.right[j];
        f.lpr[j + 1] = c.result[j];
    }
    // Operations are stored from index 1, so IPRR is one past the last, and 1 means there are
    // none.
    f.IPRR = c.nops + 1;
    f.NPRES = c.resultSlot;
    return true;
}

// Copies the operands into their slots, runs the operations in order and returns the result slot.
// operands is indexed by position in opddfit and must also hold an entry for the variable left of
// "=", because slot 1 is loaded too. The work is done inside f.cons, so two threads must not
// evaluate the same f at once.
double fit_formula_eval(FitFormula &f, const double *operands) {
    for (int k = 1; k < 30 && f.ims_If[k] != 0; ++k) f.cons[k] = operands[f.ims_If[k]];
    for (int j = 1; j < f.IPRR; ++j)
        Plot_algeb_opera(f.lpo[j], f.cons[f.lpx[j]], f.cons[f.lpy[j]], &f.cons[f.lpr[j]], nullptr);
    return f.cons[f.NPRES];
}

// ---- Axis formula solver ----

FormulaWork formula_xa = {};
AxisFormulaSlot formula_slots[2] = {};

namespace {

float axis_store(double v) {
    double a = std::fabs(v);
    if (v != 0 && (!(a <= 3.4028235e38) || a < 1.1754944e-38)) return 0.0f;
    return float(v);
}

}  // namespace

// Starts at slot 2 because slot 1 belongs to the assigned variable, and stops at the first unused
// slot. x and y come from formula_xa; the remaining kind, "?", gets q.
void Plot_loaddata(float *values, const int *kinds) {
    for (int k = 2; k < 30 && kinds[k] != 0; ++k) {
        switch (kinds[k]) {
        case 2: values[k] = formula_xa.x; break;
        case 3: values[k] = formula_xa.y; break;
        default: values[k] = formula_xa.q; break;
        }
    }
}

// Runs the compiled program of one slot formula_xa.count times and returns 1. Only the lowest bit
// of slot counts. A null formula_xa.out discards the values.
int Plot_solve_equation(char *error, int slot) {
    AxisFormulaSlot &s = formula_slots[slot & 1];
    for (int i = 0; i < formula_xa.count; ++i) {
        // With no variable and no rnd the whole right side was folded, so the stored constant is
        // the answer for each element.
        if (s.nvars == 0 && !s.rnd) {
            if (formula_xa.out) formula_xa.out[i] = s.values[s.resultIndex];
            continue;
        }
        s.values[31] = s.values[32] = float(i);
        Plot_loaddata(s.values, s.kinds);
        for (int j = 0; j < s.nops; ++j) {
            double v = 0;
            Plot_algeb_opera(s.op[j], s.values[s.right[j]], s.values[s.left[j]], &v, error);
            // Each intermediate result is cut to float range, not only the final one: with x =
            // 100, x**30 is 1e60 and is stored as 0, and a division by it then reports "0
            // division".
            s.values[s.result[j]] = axis_store(v);
        }
        if (formula_xa.out) formula_xa.out[i] = s.values[s.resultIndex];
    }
    return 1;
}

// Compiles formula_xa.text into the given slot and evaluates it straight away, so x, y, count and
// out must be set beforehand. The slot is cleared first, so its former program is lost even if the
// new text fails. Returns 0 on failure.
int Plot_formula_solving(char *error, int slot) {
    AxisFormulaSlot &s = formula_slots[slot & 1];
    s = AxisFormulaSlot{};
    s.values[SLOT_PI] = 3.1415927f;
    std::string t = formula_xa.text;
    if (t.empty() || (t[0] != '=' && t.find('=', 1) == std::string::npos)) t = "y=" + t;
    std::string u;
    for (char c : t)
        if (c != ' ') u += char(std::tolower((unsigned char)c));
    // The limit applies to the final text, counting an added "y=" but not blanks.
    if (u.size() < 2 || u.size() > AXIS_FORMULA_LENGTH) {
        if (u.size() > AXIS_FORMULA_LENGTH) set_message(error, "Formula too long or complex");
        return 0;
    }
    if (u[0] == '?') u.insert(1, "=");
    std::vector<std::string> names = {"cs", "pi", "x", "y", "?"};
    Compiled c;
    int e = compile_text(Mode::Axis, u, names, c, error);
    // Copied before the error check, so the flags also reflect what was read of a formula that
    // failed.
    formula_xa.xUsed = c.xUsed;
    formula_xa.yUsed = c.yUsed;
    if (e) {
        if (e == 4) set_message(error, "Formula too long or complex");
        return 0;
    }
    for (int k = 0; k < FORMULA_VALUES; ++k) s.values[k] = float(c.values[k]);
    for (int k = 1; k < 30; ++k) s.kinds[k] = c.varMap[k];
    for (int j = 0; j < c.nops; ++j) {
        s.left[j] = c.left[j];
        s.right[j] = c.right[j];
        s.result[j] = c.result[j];
        s.op[j] = c.op[j];
    }
    s.nops = c.nops;
    s.nvars = c.nvars > 0 ? c.nvars - 1 : 0;  // occurrences right of "="
    s.rnd = c.rnd;
    s.resultIndex = c.resultSlot;
    return Plot_solve_equation(error, slot);
}

// Evaluates an axis formula for one x and y, where a null pointer counts as 0. The two latest
// compiled texts are kept with their programs, so repeated calls with the same text skip the
// compiler. Everything passes through the global formula_xa, so calls must not overlap.
int plot_axis_calc(const char *formula, float *x, float *y, float *out) {
    if (!formula || std::strlen(formula) > AXIS_FORMULA_LENGTH) return 0;
    // formula_xa.text needs room for AXIS_FORMULA_LENGTH characters and the terminator.
    std::strcpy(formula_xa.text, formula);
    formula_xa.count = 1;
    formula_xa.out = out;
    formula_xa.x = x ? *x : 0.0f;
    formula_xa.y = y ? *y : 0.0f;
    formula_xa.xUsed = formula_xa.yUsed = 0;
    char error[FORMULA_MESSAGE_SIZE] = "";
    for (int k = 0; k < 2; ++k) {
        // The empty-text test skips unused entries. The comparison is exact, so a different blank
        // or letter case means a new compilation.
        if (formula_xa.cached[k][0] && std::strcmp(formula, formula_xa.cached[k]) == 0)
            return Plot_solve_equation(error, k);
    }
    // Makes the two slots take turns: after a compile into slot 1 the counter is 2 and returns to
    // 0 here.
    if (formula_xa.ptrfor > 1 || formula_xa.ptrfor < 0) formula_xa.ptrfor = 0;
    int slot = formula_xa.ptrfor;
    if (!Plot_formula_solving(error, slot)) return 0;
    // A formula too long for the cache is simply compiled again next time.
    if (std::strlen(formula) < sizeof formula_xa.cached[slot])
        std::strcpy(formula_xa.cached[slot], formula);
    else
        formula_xa.cached[slot][0] = '\0';
    formula_xa.ptrfor++;
    return 1;
}

// Returns 1 if the right side uses both x and y. It compiles directly instead of going through the
// cache, because xUsed and yUsed are set only by a compilation; the computed value is not wanted.
int plot_axis_chexkxy(const char *formula) {
    if (!formula || std::strlen(formula) > AXIS_FORMULA_LENGTH) return 0;
    float scratch = 0;
    std::strcpy(formula_xa.text, formula);
    formula_xa.count = 1;
    formula_xa.out = &scratch;
    formula_xa.x = formula_xa.y = 1.0f;
    formula_xa.xUsed = formula_xa.yUsed = 0;
    char error[FORMULA_MESSAGE_SIZE] = "";
    Plot_formula_solving(error, 0);
    // Slot 0 now holds the program of the tested formula, so the text cached for it no longer
    // matches and must be dropped.
    formula_xa.cached[0][0] = '\0';
    return formula_xa.xUsed && formula_xa.yUsed ? 1 : 0;
}

int check_formula(const char *formula) {
    if (!plot_axis_chexkxy(formula)) return 0;
    XXX_message("Inversion may not work with X and Y dependencies!");
    return 1;
}

void Plot_algeb_print(const AxisFormulaSlot &s) {
    std::printf("ip= %d ipd= %d ipc= %d\n", s.nops, s.nvars, s.resultIndex);
    for (int j = 0; j < s.nops; ++j) {
        // A code outside the table is shown as row 0, which keeps the index into oprd in range.
        int code = s.op[j] > 0 && s.op[j] < FORMULA_OPERATORS ? s.op[j] : 0;
        std::printf("%4d:%3d%3d%3d %.5e :%s :%s\n", j + 1, s.left[j], s.right[j], s.result[j],
                    double(s.values[s.result[j]]), oprd[code], oprd[code]);
    }
}
