// Result text, result file and the dispatch of measurement texts.
#include "photometer/results.h"

#include "photometer/aerosol_fit.h"
#include "photometer/browser.h"
#include "photometer/measurements.h"

#include "modis/modis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

// Turns a measurement text into decoded arrays and hands them on to fits, files and plots.
// QIMO_KurvexOutputsDo walks the text once with a BlockReader; each section reader fills the
// shared `photo` record and leaves the cursor after the lines it used. The arrays in `photo` live
// as long as that call's BlockArrays, so fits, output, plots and decode_QIMO_parameters must run
// before it returns. Messages reach the browser through dump_text, which keeps one growing text,
// and the result file through dump_file.
std::string *SCROLLEDTEXT = nullptr;
// The limit dump_text keeps the text under, not its present length. It rises in steps of 1,000,000
// and falls back to the first value when growth fails.
size_t STACK = 1000000;
// Slots filled by decode_QIMO_parameters: 0 optical thickness at 0.55, 3 a flag held as integer
// bits, 4-13 and 14-23 real and imaginary refraction at the ten `wldisc` wavelengths, 24-45 radii,
// 46-67 size distribution.
float PARAMETERS[68] = {-1.0f, -1.0f, -1.0f};
// The default reports failure by throwing std::bad_alloc, which dump_text catches and treats like
// a false result.
bool (*grow_result_text)(std::string &, size_t) = [](std::string &text, size_t size) {
    text.reserve(size);
    return true;
};
void (*block_decoded_hook)() = nullptr;
const float wldisc[10] = {0.4f, 0.488f, 0.515f, 0.55f, 0.633f, 0.694f, 0.86f, 1.536f, 2.25f, 3.75f};

namespace {

// Both BlockReader's buffer and the cut-off in Ftr_get_line_from_string use this size, so they
// must change together.
constexpr int kLine = 2048;
constexpr int kMeasures = 400;
// Shared by all wavelengths of all measurements: twelve wavelengths leave room for 4000 / 12 = 333
// measurements, ten or fewer for the full 400.
constexpr int kValues = 4000;
constexpr int kAngstrom = 2000;
constexpr int kRetrievals = 500;
constexpr int kPolar = 500;
constexpr int kPolarRows = 35;
constexpr int kRefraction = 500;
constexpr int kRadiusRows = 22;

const char kNoMemory[] = "\n!!!!!   NO MEMORY SPACE CLEAR BUFFER !!!\n";


const char *skip_blanks(const char *p) {
    while (*p == ' ') ++p;
    return p;
}

const char *skip_word(const char *p) {
    p = skip_blanks(p);
    while (*p && *p != ' ' && *p != '\n') ++p;
    return p;
}

// The text from column `at` on, or the empty tail when the line is shorter.
const char *from_column(const char *line, size_t at) {
    const size_t n = std::strlen(line);
    return line + (at < n ? at : n);
}

int seconds_of(const char *text, bool withSeconds) {
    int h = 0, m = 0, s = 0;
    // Any single character may separate the parts, and parts that are missing stay 0. "12:34:56"
    // gives 45296, or 45240 without the seconds.
    std::sscanf(text, "%2d%*c%2d%*c%2d", &h, &m, &s);
    return h * 3600 + m * 60 + (withSeconds ? s : 0);
}

// Reads the next float of a blank-separated list; false when none is left.
bool next_number(const char *&p, float *value) {
    int used = 0;
    // %n does not count as a conversion, so one number read gives 1. On failure `p` stays where it
    // was.
    if (std::sscanf(p, "%g%n", value, &used) != 1) return false;
    p += used;
    return true;
}

// The empty parentheses set the elements to zero, so values that a short line never supplies read
// as 0.
template <typename T> T *fresh(size_t n) { return new T[n](); }

// The work arrays of one block, released when the dispatch ends.
struct BlockArrays {
    // The pointers in `photo` are overwritten without being released, so two of these objects must
    // not be alive at once.
    BlockArrays() {
        photo.aot = fresh<float>(kValues);
        photo.aot_percent = fresh<float>(kValues);
        photo.angstrom = fresh<float>(kAngstrom);
        photo.percent_max = fresh<float>(kAngstrom);
        photo.radius = fresh<float>(kRetrievals * kRadiusRows);
        photo.size_dist = fresh<float>(kRetrievals * kRadiusRows);
        photo.polar_angle = fresh<float>(kPolar * kPolarRows);
        photo.polar_c2 = fresh<float>(kPolar * kPolarRows);
        photo.polar_c3 = fresh<float>(kPolar * kPolarRows);
        photo.polar_c4 = fresh<float>(kPolar * kPolarRows);
        photo.polar_ratio = fresh<float>(kPolar * kPolarRows);
        photo.refraction_times = fresh<int32_t>(kRefraction);
        photo.refraction_wl = fresh<float>(kRefraction);
        photo.refraction_real = fresh<float>(kRefraction);
        photo.refraction_imag = fresh<float>(kRefraction);
        for (char *&name : photo.retrieval_times) name = nullptr;
    }
    ~BlockArrays() {
        for (float **a : {&photo.aot, &photo.aot_percent, &photo.angstrom, &photo.percent_max,
                          &photo.radius, &photo.size_dist, &photo.polar_angle, &photo.polar_c2,
                          &photo.polar_c3, &photo.polar_c4, &photo.polar_ratio,
                          &photo.refraction_wl, &photo.refraction_real, &photo.refraction_imag}) {
            delete[] *a;
            *a = nullptr;
        }
        delete[] photo.refraction_times;
        photo.refraction_times = nullptr;
        // Slots are allocated on demand by read_size_distribution; unused ones are null, which
        // delete[] accepts.
        for (char *&name : photo.retrieval_times) {
            delete[] name;
            name = nullptr;
        }
    }
    BlockArrays(const BlockArrays &) = delete;
    BlockArrays &operator=(const BlockArrays &) = delete;
};

// One pass over a block through a cursor into one line buffer.
class BlockReader {
  public:
    explicit BlockReader(const char *text) : text_(text) { line_[0] = '\0'; }
    // False at the end of the block; the line is then empty.
    bool next() {
        if (ended_) return false;
        // A last line without a newline also returns -1, so it counts as the end of the block and
        // is not delivered.
        if (Ftr_get_line_from_string(text_, line_, &cursor_) == 10) return true;
        ended_ = true;
        line_[0] = '\0';
        return false;
    }
    bool ended() const { return ended_; }
    char *line() { return line_; }

  private:
    const char *text_;
    int cursor_ = 0;
    bool ended_ = false;
    char line_[kLine];
};

bool keyword_at(const char *line, int column, const char *keyword) {
    // Compares a prefix without regard to case. A line shorter than `column` gives an empty tail,
    // which matches no keyword.
    return strncasecmp(from_column(line, size_t(column)), keyword, std::strlen(keyword)) == 0;
}

void read_site_header(BlockReader &in) {
    int number = 0, hour = 0;
    char name[32] = "", date[12] = "", calibration[12] = "";
    const char *p = in.line();
    for (int field = 0; field < 5; ++field) {
        // Fields are found by their colons, not by column: each value is the first item after the
        // next colon. If a colon is missing, the remaining fields keep their empty or zero
        // defaults.
        p = std::strchr(p, ':');
        if (!p) break;
        ++p;
        switch (field) {
        case 0: std::sscanf(p, "%d", &number); break;
        case 1: std::sscanf(p, "%31s", name); break;
        case 2: std::sscanf(p, "%11s", date); break;
        case 3: std::sscanf(p, "%d", &hour); break;
        case 4: std::sscanf(p, "%11s", calibration); break;
        }
    }
    if (std::strcmp(name, photo.site_name) != 0 || number != photo.site_number) {
        // Must come before the assignments below, because it works on the former site's values
        // still held in `photo`. A header that repeats the same site and number skips this branch,
        // so its measurements are added to those already stored.
        dump_result(1.33f);
        photo.site_number = number;
        std::snprintf(photo.site_name, sizeof photo.site_name, "%s", name);
        std::snprintf(photo.date, sizeof photo.date, "%s", date);
        std::snprintf(photo.calibration_date, sizeof photo.calibration_date, "%s", calibration);
        photo.hour = hour;
        photo.nb_measures = photo.nb_wavelengths = photo.nb_retrievals = 0;
    }
    // The position is on the second line after the header. Each number there follows one label
    // word, and a missing line leaves the position at 0.
    in.next();
    in.next();
    photo.latitude = photo.longitude = photo.elevation = 0;
    std::sscanf(in.line(), "%*s%g%*s%g%*s%g", &photo.latitude, &photo.longitude, &photo.elevation);
}

// Measurement lines of the last optical-thickness section, stored or not.
int lastSectionLines = 0;

void read_optical(BlockReader &in, int column) {
    int n = 0;
    std::sscanf(from_column(in.line(), size_t(column) + 18), "%d", &n);
    if (n < 0) n = 0;
    in.next();
    // The wavelength list is taken only while no measurement is stored. Later sections of the same
    // site append to the same array, whose row length is nb_wavelengths, so changing the count
    // midway would shift the rows already there.
    if (photo.nb_measures == 0) {
        float *w = photo.wavelengths;
        int count = std::sscanf(in.line(), "%g%g%g%g%g%g%g%g%g%g%g%g", w, w + 1, w + 2, w + 3,
                                w + 4, w + 5, w + 6, w + 7, w + 8, w + 9, w + 10, w + 11);
        // sscanf returns -1 on a blank line; that becomes 0 wavelengths.
        photo.nb_wavelengths = count > 0 ? count : 0;
    }
    // Keeps the announced line count while nb_last counts the stored ones. read_angstrom needs
    // both: the first to consume its lines, the second to know which have a measurement.
    lastSectionLines = n;
    photo.nb_last = 0;
    // Every value of a stored measurement must fit: readers index m * nb_wavelengths + w.
    const int capacity = std::min(kMeasures, kValues / std::max(1, int(photo.nb_wavelengths)));
    for (int k = 0; k < n && in.next(); ++k) {
        const int i = photo.nb_measures;
        if (i >= capacity) continue;  // beyond the capacity: read and dropped
        photo.times[i] = seconds_of(in.line(), true);
        // The time fills the first eight columns; value and percent pairs start at column 9.
        const char *p = from_column(in.line(), 9);
        for (int w = 0; w < photo.nb_wavelengths; ++w) {
            float value = 0, percent = 0;
            std::sscanf(p, "%g%g", &value, &percent);
            const int at = i * photo.nb_wavelengths + w;
            if (at < kValues) {
                photo.aot[at] = value;
                // A negative percent becomes 99, which percent_class puts in the top class.
                photo.aot_percent[at] = percent < 0 ? 99 : percent;
            }
            // Two words are one value and its percent, so this moves to the next wavelength's
            // pair.
            p = skip_word(skip_word(p));
        }
        ++photo.nb_measures;
        ++photo.nb_last;
    }
}

void read_angstrom(BlockReader &in, int column) {
    const char *p = from_column(in.line(), size_t(column) + 14);
    const char *blank = std::strchr(p, ' ');
    if (blank) {
        // The exponent's two wavelengths are written as "a/b" after the first blank;
        // summarise_measurements later looks them up in the wavelength list.
        std::sscanf(blank, "%g", &photo.angstrom_wl[0]);
        const char *slash = std::strchr(blank, '/');
        if (slash) std::sscanf(slash + 1, "%g", &photo.angstrom_wl[1]);
    }
    for (int k = 0; k < lastSectionLines && in.next(); ++k) {
        if (k >= photo.nb_last) continue;
        const int at = photo.nb_measures - photo.nb_last + k;
        if (at >= 0 && at < kAngstrom) std::sscanf(from_column(in.line(), 9), "%g", &photo.angstrom[at]);
    }
}

void read_size_distribution(BlockReader &in) {
    if (!in.next()) return;
    char names[12][24] = {};
    int count = 0;
    const char *colon = std::strchr(from_column(in.line(), 7), ':');
    if (colon) {
        // At most twelve names of 23 characters are taken from one section, which leaves room for
        // the terminating zero in each 24-byte slot.
        count = std::sscanf(colon + 1, "%23s%23s%23s%23s%23s%23s%23s%23s%23s%23s%23s%23s", names[0],
                            names[1], names[2], names[3], names[4], names[5], names[6], names[7],
                            names[8], names[9], names[10], names[11]);
        if (count < 0) count = 0;
    }
    const int first = photo.nb_retrievals;
    int stored = 0;
    for (int k = 0; k < count && first + k < kRetrievals; ++k, ++stored) {
        char *&slot = photo.retrieval_times[first + k];
        // A change of site sets nb_retrievals back to 0 without freeing the names, so a slot may
        // already own a buffer, which is then reused.
        if (!slot) slot = new char[24]();
        std::memcpy(slot, names[k], sizeof names[k]);
    }
    photo.nb_retrievals += stored;

    in.next();
    // The line of solar zenith angles is optional. Without it the current line is already the
    // first radius row, so the reader must not advance.
    if (std::strncmp(in.line(), "Solar", 5) == 0) {
        const char *p = from_column(in.line(), 18);
        float zenith;
        for (int k = 0; k < stored && next_number(p, &zenith); ++k) photo.retrieval_sza[first + k] = zenith;
        in.next();
    }
    for (int row = 0; row < kRadiusRows; ++row) {
        float radius = 0;
        std::sscanf(in.line(), "%g", &radius);
        const char *p = std::strchr(in.line(), ':');
        if (p) ++p;
        // The radius is repeated for each retrieval so that every retrieval has 22 consecutive
        // radii and values, the layout passed to aerosols_models. Retrieval 2, row 3 lands at 2 *
        // 22 + 3 = 47.
        for (int r = first; r < first + stored; ++r) {
            photo.radius[r * kRadiusRows + row] = radius;
            float value = 0;
            // Once a number is missing, the pointer is dropped and the remaining retrievals of
            // this row get 0.
            if (p && !next_number(p, &value)) p = nullptr;
            photo.size_dist[r * kRadiusRows + row] = value;
        }
        in.next();
    }

    bool found = false;
    // Neither this search nor the next one stops at other section titles: if its word is absent it
    // runs to the end of the block, and the dispatch loop then ends too.
    while (in.next())
        if (std::strncmp(in.line(), "REFRACTION", 10) == 0) {
            found = true;
            break;
        }
    int refractionTime = 0;
    if (found && in.next()) refractionTime = seconds_of(in.line(), false);
    found = false;
    while (in.next())
        if (std::strncmp(in.line(), "WAVELENGTH", 10) == 0) {
            found = true;
            break;
        }
    if (!found) return;
    while (in.next()) {
        // Serves as a marker: a line that does not begin with a number leaves it unchanged and so
        // ends the list.
        float wavelength = 8421;
        std::sscanf(in.line(), "%f", &wavelength);
        if (wavelength == 8421) break;
        // Lines beyond the capacity are still consumed, so that the end of the list is found.
        if (photo.nb_refraction >= kRefraction) continue;
        float first = 0, real = 0, imag = 0;
        char word[64];
        const char *c = std::strchr(in.line(), ':');
        // The first number after the colon is read just to step over it. The real part comes next,
        // then one separating word, then the imaginary part.
        if (c) std::sscanf(c + 1, "%f%f%63s%f", &first, &real, word, &imag);
        const int k = photo.nb_refraction++;
        photo.refraction_times[k] = refractionTime;
        photo.refraction_wl[k] = wavelength;
        photo.refraction_real[k] = real;
        photo.refraction_imag[k] = imag;
    }
}

void read_polarization(BlockReader &in, int column) {
    int m = 0;
    std::sscanf(from_column(in.line(), size_t(column) + 19), "%d", &m);
    for (int k = 0; k < m && in.next(); ++k) {
        const int p = photo.nb_polar;
        // -1 marks a time line without a zenith angle, which is then computed from the date, the
        // time and the site's position read from the header.
        float zenith = -1;
        int h = 0, mi = 0, s = 0;
        std::sscanf(in.line(), "%2d%*c%2d%*c%2d%*s%g", &h, &mi, &s, &zenith);
        const int seconds = h * 3600 + mi * 60 + s;
        if (zenith == -1) Zel_applysolarazim(photo.date, seconds, photo.longitude, photo.latitude, &zenith);
        in.next();  // column header
        // A record beyond the capacity is still read row by row, so the reader stays in step with
        // the next record.
        const bool keep = p < kPolar;
        if (keep) {
            photo.polar_times[p] = seconds;
            photo.polar_sza[p] = zenith;
        }
        for (int row = 0; row < kPolarRows && in.next(); ++row) {
            if (!keep) continue;
            // A colon would stop the %f conversions, so the row is made purely blank-separated
            // first.
            for (char *c = in.line(); *c; ++c)
                if (*c == ':') *c = ' ';
            const int at = p * kPolarRows + row;
            float angle = 0;
            std::sscanf(in.line(), "%f%f%f%f%f", &angle, &photo.polar_c2[at], &photo.polar_c3[at],
                        &photo.polar_c4[at], &photo.polar_ratio[at]);
            // Stored relative to the zenith: a row at 30 under a zenith angle of 45 is kept as 75.
            photo.polar_angle[at] = angle + zenith;
        }
        if (keep) ++photo.nb_polar;
    }
}

}  // namespace

int Ftr_get_line_from_string(const char *text, char *line, int *cursor) {
    int stored = 0;
    while (text[*cursor]) {
        char c = text[(*cursor)++];
        // Tabs, control bytes below the newline and bytes from 128 up, negative as signed char,
        // become blanks, as do parentheses. The newline is 10 and passes.
        if (static_cast<signed char>(c) <= 9 || c == '(' || c == ')') c = ' ';
        if (c == '\n') {
            line[stored++] = c;
            line[stored] = '\0';
            return 10;
        }
        // Room is kept for the newline and the end of the text; the rest of a long line goes.
        if (stored < kLine - 2) line[stored++] = c;
    }
    // The unfinished last line is left in the buffer although the result is -1.
    line[stored] = '\0';
    return -1;
}

int photometer::Ftr_get_line(FILE *file, char *line, size_t size) {
    size_t n = 0;
    int c = 0;
    for (;;) {
        while ((c = std::getc(file)) != EOF && c != '\n') {
            if (c <= 9) c = ' ';
            // Characters that do not fit are dropped while reading goes on to the newline, so the
            // rest of a long line is not taken for the next one.
            if (n + 1 < size) line[n++] = char(c);
        }
        line[n] = '\0';
        if (n == 0) break;
        size_t back = n - 1;
        while (back > 0 && line[back] == ' ') --back;
        // Trailing blanks after the backslash are tolerated. For "abc \" the backslash is at index
        // 4, and the next line's text overwrites it from there.
        if (line[back] != '\\' || c == EOF) break;
        n = back;  // the next physical line goes on at the backslash
    }
    // A last line without a newline gives -1 with its text in `line`, so callers should look at
    // the text before stopping.
    return c == EOF ? -1 : 10;
}

int photometer::Ftrno_blk(int *first, const char *line) {
    // `*first` is left untouched here. A line holding just a newline does count as content, since
    // the newline is not a blank.
    if (!line[0] || line[0] == '#') return 0;
    const int length = int(std::strlen(line));
    int i = 0;
    while (i < length && line[i] == ' ') ++i;
    *first = i;
    return i < length && line[i] != '#';
}

long result_text_top(const std::string &text, int visible) {
    if (visible <= 0 || text.size() < 2) return -1;
    int count = 0;
    // Counts newlines backwards, including a final one; index 0 is not examined. For "a\nb\nc\n"
    // and 2 visible lines, positions 5 and 3 are counted and 3 is returned.
    for (size_t i = text.size() - 1; i >= 1; --i)
        if (text[i] == '\n' && ++count == visible) return long(i);
    return -1;
}

void dump_text(const char *text) {
    if (qimo::NODISPLAY) {
        std::printf("%s\n", text);
        return;
    }
    if (!SCROLLEDTEXT) SCROLLEDTEXT = new std::string;
    std::string &all = *SCROLLEDTEXT;
    const size_t length = std::strlen(text);
    bool appended = false;
    // The 100 is spare room. With 999,000 characters held and 2,000 to add, 1,001,100 exceeds
    // 1,000,000, so 2,000,000 is asked for.
    if (all.size() + length + 100 > STACK) {
        size_t wanted = STACK;
        while (all.size() + length + 100 > wanted) wanted += 1000000;
        bool grown = false;
        try {
            grown = grow_result_text(all, wanted);
        } catch (const std::bad_alloc &) {
        }
        if (grown) {
            // Changed after success only, so the limit never claims room that was not obtained.
            STACK = wanted;
        } else {
            // The former text goes; the new one is kept as far as it fits.
            STACK = 1000000;
            std::string fresh(kNoMemory);
            fresh.append(text, std::min(length, STACK - fresh.size() - 1));
            all.swap(fresh);
            appended = true;
        }
    }
    if (!appended) all.append(text, length);
    gryvane::BrowserFields &view = gryvane::browser_fields();
    // The whole text is handed over before the top is set, since the position is an offset into
    // the new text.
    view.show_result(all);
    // Six lines for each 105 units of height: a height of 210 gives 12 lines.
    const int visible = int(view.result_height() / 105.0 * 6);
    const long top = result_text_top(all, visible);
    if (top >= 0) view.set_result_top(top);
}

void dump_file(const char *text) {
    if (PARAM.result_file) {
        std::fputs(text, PARAM.result_file);
        // Flushed after each text, so the file is up to date for anyone reading it while the
        // program runs.
        std::fflush(PARAM.result_file);
    }
}

void QIMO_KurvexOutputsDo(const char *text) {
    // Shorter texts are ignored altogether and leave `photo` as it was.
    if (std::strlen(text) < 300) return;
    BlockArrays arrays;
    // The counters start again with each block while the site name stays. With the number at 0, a
    // header with any other number counts as a new site.
    photo.nb_measures = photo.nb_last = photo.nb_wavelengths = photo.site_number = photo.hour = 0;
    photo.nb_retrievals = photo.nb_polar = photo.nb_refraction = 0;
    lastSectionLines = 0;
    bool header = false;
    BlockReader in(text);
    while (in.next()) {
        int column = 0;
        if (!photometer::Ftrno_blk(&column, in.line())) continue;
        if (keyword_at(in.line(), column, "PHOTOMETER")) {
            header = true;
            read_site_header(in);
        }
        // Sections before the first header are ignored. The tests are not exclusive: a reader may
        // stop on the title of the next section, and a test further down can still take it,
        // provided it starts at the same column.
        if (header && keyword_at(in.line(), column, "OPTICAL")) read_optical(in, column);
        if (header && keyword_at(in.line(), column, "Angstrom")) read_angstrom(in, column);
        if (header && keyword_at(in.line(), column, "DUBOVIK")) read_size_distribution(in);
        if (header && keyword_at(in.line(), column, "POLARIZATION")) read_polarization(in, column);
        if (in.ended()) break;
    }

    // Cleared before the fits so that the test after the loop can tell whether any retrieval was
    // chosen.
    photo.best_correlation = -1.0f;
    photo.best_retrieval = -1;
    for (int r = 0; r < photo.nb_retrievals; ++r)
        aerosols_models(r, photo.retrieval_times[r], photo.radius + r * kRadiusRows,
                        photo.size_dist + r * kRadiusRows);
    if (photo.best_retrieval != -1) {
        char message[256];
        const int b = photo.best_retrieval;
        std::snprintf(message, sizeof message,
                      "\nDubovik aerosol model best fit:\n %s :(sza: %.2f) (cor: %.2f) %s\n",
                      photo.retrieval_times[b] ? photo.retrieval_times[b] : "",
                      double(photo.retrieval_sza[b]), double(photo.best_correlation),
                      photo.best_model_name);
        dump_text(message);
        dump_file(message);
    }
    if (PARAM.kurvex_prints) dump_result(1.33f);
    if (PARAM.kurvex_plots) plot_result();
    // Works on the arrays of this block, so it cannot be put off until after the return.
    if (FROMLANDSAT) decode_QIMO_parameters();
    if (block_decoded_hook) block_decoded_hook();
}

namespace {

// Index of the first smallest |values[i] - target| over [from, to).
template <typename Get> int nearest(int from, int to, float target, Get value) {
    // An empty range, or distances that are all NaN or too large, gives `from`. The strict
    // comparison keeps the first of equal distances, which the refraction search below relies on.
    int best = from;
    float bound = 9999999.0f;
    for (int i = from; i < to; ++i) {
        const float d = std::fabs(value(i) - target);
        if (d < bound) {
            bound = d;
            best = i;
        }
    }
    return best;
}

// A pair around `at` inside [first, last]; one value gives the pair (at, at).
void clamp_pair(int *a, int *b, int first, int last) {
    // At the edges the pair moves inwards: (-1, 0) becomes (0, 1), and (3, 4) with last 3 becomes
    // (2, 3). With a single value the second step gives (-1, 0), which the last test turns into
    // (0, 0).
    if (*a < first) {
        *a = first;
        *b = first + 1;
    }
    if (*b > last) {
        *b = last;
        *a = last - 1;
    }
    if (*a < first) *a = first;
}

float between(float x0, float y0, float x1, float y1, float x) {
    // Avoids dividing by zero for the pair (at, at) and for equal abscissas. An x outside the pair
    // is extrapolated along the same line.
    if (x1 == x0) return y0;
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

}  // namespace

void decode_QIMO_parameters() {
    const float T = float(GEOMETRY.hour * 3600 + GEOMETRY.minute * 60);
    const int nw = std::min(int(photo.nb_wavelengths), 12);
    const int nm = std::min(int(photo.nb_measures), kMeasures);
    if (nw > 0 && nm > 0 && photo.aot) {
        const int a0 = nearest(0, nw, 0.55f, [](int i) { return photo.wavelengths[i]; });
        int w1 = a0, w2 = a0 + 1;
        // The pair encloses 0.55 when wavelengths run from long to short. For 0.87, 0.675, 0.5,
        // 0.44 the nearest is 0.5 at index 2, not above 0.55, so indexes 1 and 2 are used.
        if (!(photo.wavelengths[a0] > 0.55f)) w1 = a0 - 1, w2 = a0;
        clamp_pair(&w1, &w2, 0, nw - 1);
        const int t0 = nearest(0, nm, T, [](int i) { return float(photo.times[i]); });
        int t1 = t0, t2 = t0 + 1;
        // Times are expected in rising order, so an overpass before the nearest measurement pairs
        // it with the previous one.
        if (T < float(photo.times[t0])) t1 = t0 - 1, t2 = t0;
        clamp_pair(&t1, &t2, 0, nm - 1);
        float at[2];
        const int ws[2] = {w1, w2};
        // Interpolates in time at both wavelengths first, then between the two results in
        // wavelength.
        for (int k = 0; k < 2; ++k) {
            const int w = ws[k];
            const int i1 = t1 * photo.nb_wavelengths + w, i2 = t2 * photo.nb_wavelengths + w;
            at[k] = (i1 < kValues && i2 < kValues)
                        ? between(float(photo.times[t1]), photo.aot[i1], float(photo.times[t2]),
                                  photo.aot[i2], T)
                        : 0;
        }
        PARAMETERS[0] = between(photo.wavelengths[w1], at[0], photo.wavelengths[w2], at[1], 0.55f);
    }
    const int nr = std::min(int(photo.nb_refraction), kRefraction);
    if (nr == 0 || !photo.refraction_times) {
        const int32_t zero = 0;
        std::memcpy(&PARAMETERS[3], &zero, sizeof zero);
    } else {
        const int32_t one = 1;
        // The slot receives the bits of an integer 1, not the float 1.0, so it must be read back
        // by copying the bits.
        std::memcpy(&PARAMETERS[3], &one, sizeof one);
        const int f = nearest(0, nr, T, [](int i) { return float(photo.refraction_times[i]); });
        int l = f;
        // Finds the last entry with the chosen time. All wavelengths of one section carry the same
        // time, so f to l spans that set and the searches below stay inside it.
        for (int i = f; i < nr; ++i)
            if (photo.refraction_times[i] == photo.refraction_times[f]) l = i;
        for (int k = 0; k < 10; ++k) {
            const float L = wldisc[k];
            const int j = nearest(f, l + 1, L, [](int i) { return photo.refraction_wl[i]; });
            int a = j, b = j + 1;
            if (L < photo.refraction_wl[j]) a = j - 1, b = j;
            clamp_pair(&a, &b, f, l);
            PARAMETERS[4 + k] = between(photo.refraction_wl[a], photo.refraction_real[a],
                                        photo.refraction_wl[b], photo.refraction_real[b], L);
            PARAMETERS[14 + k] = between(photo.refraction_wl[a], photo.refraction_imag[a],
                                         photo.refraction_wl[b], photo.refraction_imag[b], L);
        }
    }
    const int nret = std::min(int(photo.nb_retrievals), kRetrievals);
    if (nret > 0 && photo.radius) {
        const int r = nearest(0, nret, T, [](int i) {
            // A retrieval's name begins with its time, so it is parsed as one; an empty slot
            // counts as 0 seconds.
            return photo.retrieval_times[i] ? float(seconds_of(photo.retrieval_times[i], true)) : 0.0f;
        });
        for (int k = 0; k < kRadiusRows; ++k) {
            PARAMETERS[24 + k] = photo.radius[r * kRadiusRows + k];
            PARAMETERS[46 + k] = photo.size_dist[r * kRadiusRows + k];
        }
    }
}

void QIMO_KurvexOutputs() {
    // Takes effect at the next decoded block; nothing is printed here.
    PARAM.kurvex_prints = gryvane::browser_fields().toggle(BrowserToggle::kurvex_prints);
}

void QIMO_Kurvexplots() {
    PARAM.kurvex_plots = gryvane::browser_fields().toggle(BrowserToggle::kurvex_plots);
}

namespace photometer {

int percent_class(float percent) {
    // Classes are one percent wide and centred on whole numbers: 0 gives 3.5 and class 3, 6.4
    // gives class 9, 6.5 gives class 10. Anything below -2.5 falls in class 0.
    const float v = percent + 3.5f;
    return v < 10 ? std::max(0, int(v)) : 10;  // NaN and large values: the top class
}

MeasurementSummary summarise_measurements(int nm, int nw) {
    MeasurementSummary s;
    // With nothing to count, the arrays are not touched and the summary stays zero. Otherwise they
    // must exist, and `nw` may be at most 12, the size of waveClasses.
    if (nw < 1 || nm < 1) return s;
    int &i1 = s.pair[0], &i2 = s.pair[1];
    for (int w = 0; w < nw; ++w) {
        // The tolerance absorbs rounding in the printed wavelengths. If none matches, the index
        // stays 0.
        if (std::fabs(photo.wavelengths[w] - photo.angstrom_wl[0]) < 0.002f) i1 = w;
        if (std::fabs(photo.wavelengths[w] - photo.angstrom_wl[1]) < 0.002f) i2 = w;
    }
    float maxAngstrom = photo.angstrom[0];
    s.maxAot = photo.aot[0];
    for (int i = 0; i < nm; ++i) {
        // Rows are nb_wavelengths long even when `nw` is smaller.
        const float *p = photo.aot_percent + i * photo.nb_wavelengths;
        photo.percent_max[i] = std::max(0.0f, std::max(p[i1], p[i2]));
        ++s.angstromClasses[percent_class(photo.percent_max[i])];
        maxAngstrom = std::max(maxAngstrom, photo.angstrom[i]);
        for (int w = 0; w < nw; ++w) {
            ++s.waveClasses[w][percent_class(p[w])];
            s.maxAot = std::max(s.maxAot, photo.aot[i * photo.nb_wavelengths + w]);
        }
    }
    // Rounds up to the next half: 1.3 gives int(3.6) = 3 and 1.5. A value exactly on a step goes
    // one further, so 1.0 also gives 1.5.
    s.angstromTop = std::min(2.0f, float(int(maxAngstrom / 0.5f + 1)) * 0.5f);
    return s;
}

}  // namespace photometer
