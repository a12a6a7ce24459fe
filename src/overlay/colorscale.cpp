// Colour-scale legend records, the label-list parser and the COMPUTED label conversions.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "hdf/calibration.h"
#include "imageview/pixel_filter.h"
#include "imageview/typed_buffers.h"
#include "overlay/legend.h"
#include "overlay/overlay.h"
#include "plot/plot.h"

// Turns label lists into legend records and back, and converts between data values and colour
// levels on a 0 to 256 scale. The parser stores each entry's first token beside its level and
// value, so that a COMPUTED keyword can be resolved later, when the data range is known.
// fill_scale_labels does that for a whole record, or supplies six default labels, while
// get_value_COLORSCALE does it on demand for record 0 without storing the result.
// init_colorscale_structure puts the default font, format and size into the records and has to run
// before they are filled.
ColorScaleLegend COLORSCALE[COLORSCALE_COUNT];

namespace {

// Marks a token without a readable number. A literal 8421 in a list therefore counts as no number
// too.
constexpr double kNotANumber = 8421;
constexpr size_t kTokenMax = 63;

ColorScaleLegend reset_legend() {
    ColorScaleLegend r{};
    r.tick_color = 2;
    r.font_name = "Courb.ttf";
    r.text_color = 0;
    r.text_background = 1;
    r.label_format = "%.2f";
    r.size_factor = 2.0f;
    return r;
}

bool is_blank(char c) { return c == ' '; }

// The number at the start of a token, 8421 when none can be read.
double token_number(const std::string &token) {
    const char *s = token.c_str();
    char *end = nullptr;
    const double v = std::strtod(s, &end);
    return end == s ? kNotANumber : v;
}

// Reads tokens of at most 63 characters from a list whose blanks are spaces.
class Tokenizer {
public:
    explicit Tokenizer(const std::string &text) : s_(text) {}
    bool next(std::string *token) {
        while (p_ < s_.size() && is_blank(s_[p_])) ++p_;
        if (p_ >= s_.size()) return false;
        // A longer run is split rather than cut: 70 characters give a token of 63 and then one of
        // 7.
        const size_t start = p_;
        while (p_ < s_.size() && !is_blank(s_[p_]) && p_ - start < kTokenMax) ++p_;
        *token = s_.substr(start, p_ - start);
        return true;
    }
    // The quoted text that starts at the token just read (which began with a quote): runs
    // to the closing quote or the end of the list; parsing resumes at the closing quote.
    std::string quoted(size_t tokenLength) {
        // p_ stands just past the token, so going back by its length finds the opening quote. For
        // "Sea ice" at position 0 the token is "Sea, of length 4, the closing quote is at 8 and
        // the result is the seven characters between.
        size_t open = p_ - tokenLength;
        size_t close = s_.find('"', open + 1);
        const size_t end = close == std::string::npos ? s_.size() : close;
        std::string out = s_.substr(open + 1, end - open - 1);
        // Only the returned text is shortened; parsing still resumes at the closing quote.
        if (out.size() > kTokenMax) out.resize(kTokenMax);
        p_ = end;
        return out;
    }

private:
    // A reference, so the list must outlive the tokenizer.
    const std::string &s_;
    size_t p_ = 0;
};

}  // namespace

namespace gryvane::legend {

// Compares prefixes without regard to case, and anything after the keyword is ignored. The longer
// words come first because COMPUTED is a prefix of all the others and would hide them.
Keyword computed_keyword(const char *word) {
    if (!word) return Keyword::NoKeyword;
    if (strncasecmp(word, "COMPUTEDLOG2", 12) == 0) return Keyword::ComputedLog2;
    if (strncasecmp(word, "COMPUTEDLOG", 11) == 0) return Keyword::ComputedLog;
    if (strncasecmp(word, "COMPUTED2", 9) == 0) return Keyword::Computed2;
    if (strncasecmp(word, "COMPUTED", 8) == 0) return Keyword::Computed;
    return Keyword::NoKeyword;
}

void create_label_arrays(ColorScaleLegend &r) {
    // If one of the three arrays is missing all three are made anew, which keeps them equally long
    // but clears what the others held.
    if (r.label_texts.empty() || r.label_levels.empty() || r.label_values.empty()) {
        r.label_texts.assign(COLORSCALE_LABELS, std::nullopt);
        r.label_levels.assign(COLORSCALE_LABELS, 0.0f);
        r.label_values.assign(COLORSCALE_LABELS, 0.0f);
    }
    if (r.level_tokens.empty()) r.level_tokens.assign(COLORSCALE_LABELS, std::nullopt);
}

std::string format_value(const char *format, double value) {
    char buf[512];
    format_label_value(buf, sizeof buf, format, value, "%.2f");
    return buf;
}

namespace {
const char *token_of(const LabelStrings &tokens, int i) {
    return size_t(i) < tokens.size() && tokens[size_t(i)] ? tokens[size_t(i)]->c_str() : nullptr;
}
}  // namespace

std::string label_list_text(const ColorScaleLegend &r) {
    std::string out;
    char line[700];
    // Limits a stored count to the array size, and treats a record whose arrays were never created
    // as empty.
    const int n = r.label_levels.empty() ? 0 : std::min<int>(r.label_count, COLORSCALE_LABELS);
    for (int i = 0; i < n; i++) {
        const char *token = token_of(r.level_tokens, i);
        const auto &text = r.label_texts[size_t(i)];
        const double level = r.label_levels[size_t(i)];
        const double value = r.label_values[size_t(i)];
        // A computed entry is written as its keyword and value, not its level, because the level
        // follows from the data range and is worked out again after parsing.
        if (computed_keyword(token) != Keyword::NoKeyword) {
            std::snprintf(line, sizeof line, "%s     ", token);
            out += line + format_value(r.label_format.c_str(), value) + "\n";
        } else if (text) {
            std::snprintf(line, sizeof line, "%f       \"%s\"\n", level, text->c_str());
            out += line;
        } else {
            std::snprintf(line, sizeof line, "%.0f      ", level);
            out += line + format_value(r.label_format.c_str(), value) + "\n";
        }
    }
    return out;
}

}  // namespace gryvane::legend

using gryvane::legend::computed_keyword;
using gryvane::legend::Keyword;

void init_colorscale_structure() {
    for (ColorScaleLegend &r : COLORSCALE) r = reset_legend();
}

int is_string(const char *token) {
    if (!token) return 0;
    // Judges characters only: 1e5 gives 0 and 12km gives 1. An empty token gives 0.
    for (const char *p = token; *p; ++p)
        if (!std::strchr("0123456789+-.Ee", *p)) return 1;
    return 0;
}

int anal_label_list_values(const std::string &source, float *levels, float *values,
                           LabelStrings &texts, LabelStrings &levelTokens, int32_t *count,
                           int max) {
    std::string text = source;
    for (char &c : text) {
        // Tabs, line breaks and bytes above 127 become spaces, so the tokenizer has one kind of
        // blank to handle. Each byte of a multi-byte character is replaced.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u > 127) c = ' ';
    }
    // The string vectors may be shorter than the list or empty, and entries beyond them are not
    // stored. levels and values have no such check and must hold max elements.
    auto fits = [](const LabelStrings &a, int i) { return size_t(i) < a.size(); };
    Tokenizer tokens(text);
    int n = 0;
    std::string first;
    // The list 0 "low" 128 5.5 COMPUTED 20 gives three entries: level 0 with text low, level 128
    // with value 5.5, and a computed one with value 20 whose level stays 8421 until it is
    // resolved.
    while (n < max && tokens.next(&first)) {
        const bool computed = computed_keyword(first.c_str()) != Keyword::NoKeyword;
        const double level = computed ? kNotANumber : token_number(first);
        if (!computed && level == kNotANumber) continue;  // neither: skipped alone
        std::string second;
        if (!tokens.next(&second)) break;  // no second token: not an entry
        std::optional<std::string> label;
        double value = 0;
        // An unquoted token must pass both tests to be a value: 12km begins with a number but is
        // text, while a lone E has only number characters yet cannot be read.
        if (second[0] == '"') {
            label = tokens.quoted(second.size());
        } else if (!is_string(second.c_str()) && token_number(second) != kNotANumber) {
            value = token_number(second);
        } else {
            label = second;
        }
        if (fits(levelTokens, n)) levelTokens[size_t(n)] = first;
        levels[n] = float(level);
        values[n] = float(value);
        if (fits(texts, n)) texts[size_t(n)] = label;
        ++n;
        // After a quoted text the closing quote starts the next token, which is skipped.
        if (label && second[0] == '"') {
            // Something glued to the closing quote goes with it: in "low"5 the skipped token is
            // "5.
            std::string skipped;
            tokens.next(&skipped);
        }
    }
    if (count) *count = n;
    return n;
}

// Direction 0 turns a value into a level, and other directions turn a level into a value. With lo
// = 0 and hi = 50, value 12.5 gives 12.5 * 256 / 50 = 64, and level 64 gives 12.5 again. On the
// logarithmic scale with lo = 1 and hi = 100, value 10 lies at level 128.
double COMPUTE_LABEL_VALUE(int direction, const char *keyword, double lo, double hi, double x) {
    const Keyword k = computed_keyword(keyword);
    // The keywords ending in 2 ignore the caller's range and use the enhancement limits of the
    // pixel filter.
    if (k == Keyword::Computed2 || k == Keyword::ComputedLog2) {
        lo = PIXELFILTER.enhance_min;
        hi = PIXELFILTER.enhance_max;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (k == Keyword::ComputedLog || k == Keyword::ComputedLog2) {
        // Zero and negative numbers count as logarithm 0, as if they were 1. The reverse direction
        // does not accept such bounds and returns NaN.
        auto L = [](double t) { return t > 0 ? std::log(t) : 0.0; };
        if (direction == 0) {
            const double d = L(hi) - L(lo);
            return d == 0 ? nan : (L(x) - L(lo)) * 256 / d;
        }
        if (!(lo > 0 && hi > 0)) return nan;
        return std::exp(L(lo) + x * (L(hi) - L(lo)) / 256);
    }
    // An empty range gives NaN instead of a division by zero.
    if (direction == 0) return hi == lo ? nan : (x - lo) * 256 / (hi - lo);
    return (hi - lo) * x / 256 + lo;
}

void fill_scale_labels(int k) {
    if (k < 0 || k >= COLORSCALE_COUNT) return;
    ColorScaleLegend &r = COLORSCALE[k];
    gryvane::legend::create_label_arrays(r);
    if (r.label_count == 0) {
        // Tokens go with the texts: a keyword left from an earlier list would rewrite the
        // default labels as computed ones.
        for (auto &t : r.label_texts) t.reset();
        for (auto &t : r.level_tokens) t.reset();
        double lo, hi;
        get_minmax(&lo, &hi);
        // Levels are 0, 51.2, 102.4, 153.6, 204.8 and 256, so a range of 0 to 100 gets the values
        // 0, 20, 40, 60, 80 and 100.
        for (int i = 0; i < 6; i++) {
            const float level = float(i * 51.2);
            r.label_levels[size_t(i)] = level;
            r.label_values[size_t(i)] = float(level * (hi - lo) / 256 + lo);
        }
        // With the count set, the next call takes the other branch, so the defaults follow a new
        // data range only after label_count has been put back to 0.
        r.label_count = 6;
        r.level_min = 0;
        r.level_max = 255;
        return;
    }
    const int n = std::min<int>(r.label_count, COLORSCALE_LABELS);
    for (int i = 0; i < n; i++) {
        const auto &text = r.label_texts[size_t(i)];
        const auto &token = r.level_tokens[size_t(i)];
        // The keyword's place decides what is derived. As the second token, as in 64 COMPUTED, the
        // level is known and the value is computed; as the first, as in COMPUTED 12.5, the value
        // is known and the level is computed.
        const bool textComputed = text && computed_keyword(text->c_str()) != Keyword::NoKeyword;
        const bool tokenComputed = token && computed_keyword(token->c_str()) != Keyword::NoKeyword;
        if (!textComputed && !tokenComputed) continue;
        // Done only for entries that need the data range, and before get_minmax reads it.
        set_up_calibration_arrays();
        double lo, hi;
        get_minmax(&lo, &hi);
        if (textComputed)
            r.label_values[size_t(i)] =
                float(COMPUTE_LABEL_VALUE(1, text->c_str(), lo, hi, r.label_levels[size_t(i)]));
        if (tokenComputed)
            r.label_levels[size_t(i)] =
                float(COMPUTE_LABEL_VALUE(0, token->c_str(), lo, hi, r.label_values[size_t(i)]));
    }
}

double get_value_COLORSCALE(int i) {
    const ColorScaleLegend &r = COLORSCALE[0];
    // An index outside the arrays, or a record without them, gives 0.
    if (i < 0 || size_t(i) >= r.label_levels.size()) return 0;
    const char *token = size_t(i) < r.level_tokens.size() && r.level_tokens[size_t(i)]
                            ? r.level_tokens[size_t(i)]->c_str()
                            : nullptr;
    if (computed_keyword(token) == Keyword::NoKeyword) return r.label_levels[size_t(i)];
    double lo, hi;
    get_minmax(&lo, &hi);
    return COMPUTE_LABEL_VALUE(0, token, lo, hi, r.label_values[size_t(i)]);
}
