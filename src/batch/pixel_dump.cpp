// Pixel dump commands: the column set of the dump lines, the two print switches, and the
// dump of the chosen place of one granule or of every granule of the input pattern.
#include "batch/batch.h"

#include <algorithm>
#include <memory>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/app.h"
#include "app/numeric.h"
#include "app/staged_update.h"
#include "hdf/attributes.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "modis/pixel_dump.h"
#include "proj/proj.h"

namespace {

// Caps the roles of one INDEXDESCRIPTION=. The closing DUMP_NONE comes on top of them, so a
// column's description can reach 16 entries.
constexpr size_t kMaxRoles = 15;
// Numbers of INDEX= beyond this count are dropped without a message. The limit also keeps the list
// size within the int16_t of index_count.
constexpr size_t kMaxIndexes = 4096;

// Tests a prefix, ignoring case, and looks at neither the character before p nor the one after the
// word. Callers that need whole words check the neighbours themselves.
bool word_at(const std::string &text, size_t p, const char *word) {
    return strncasecmp(text.c_str() + p, word, strlen(word)) == 0;
}

// Position just after the next "=" from p; npos when none.
size_t after_equal(const std::string &text, size_t p) {
    // The "=" need not touch the word at p: a word written without one takes the "=" of a later
    // option.
    const size_t e = text.find('=', p);
    return e == std::string::npos ? e : e + 1;
}

// Returns `none` when no "=" follows or no digits stand after it. Other values are clamped to the
// int16_t range, so 40000 comes back as 32767.
int int_after_equal(const std::string &text, size_t p, int none) {
    const size_t v = after_equal(text, p);
    if (v == std::string::npos) return none;
    char *end = nullptr;
    const long n = strtol(text.c_str() + v, &end, 10);
    if (end == text.c_str() + v) return none;
    return int(std::clamp<long>(n, INT16_MIN, INT16_MAX));
}

// The value after the next "=": a double-quoted text, or one word; quotes removed.
std::string value_after_equal(const std::string &text, size_t p) {
    size_t v = after_equal(text, p);
    if (v == std::string::npos) return "";
    while (v < text.size() && text[v] == ' ') ++v;
    std::string out;
    if (v < text.size() && text[v] == '"') {
        // A quote that is not closed takes the rest of the line as its value.
        const size_t close = text.find('"', v + 1);
        out = text.substr(v + 1, close == std::string::npos ? std::string::npos : close - v - 1);
    } else {
        // An unquoted value runs to the next blank or tab and may hold further "=" signs:
        // SCALING=Y=AX+B gives Y=AX+B.
        const size_t end = text.find_first_of(" \t", v);
        out = text.substr(v, end == std::string::npos ? std::string::npos : end - v);
    }
    out.erase(std::remove(out.begin(), out.end(), '"'), out.end());
    return out;
}

// Strips blanks only, not tabs. Text made of blanks alone gives an empty string, which is why the
// second search can count on finding a character.
std::string trim(const std::string &s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Squeezes a requested name the same way STRCPYN squeezes a content line, so that the two can be
// compared whatever their spacing.
std::string without_blanks(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// The word must match a whole table entry, ignoring case. An empty or unknown word gives 0, which
// stays distinct from the -1 of NONE. Formulas are listed without blanks, so "Y = AX" is not
// recognised.
int scaling_code(const std::string &word) {
    static const struct {
        const char *word;
        int code;
    } table[] = {{"NONE", -1},          {"Y=A(X-B)", 1}, {"REFLECTANCE", 2}, {"RADIANCE", 3},
                 {"Y=AX+B", 4},         {"Y=AX", 4},     {"Y=10**(AX+B)", 5}, {"Y=X/A+B", 6}};
    for (const auto &t : table)
        if (strcasecmp(word.c_str(), t.word) == 0) return t.code;
    return 0;
}

// Fills kind, index, field and name of one column from the content list of the open input file.
// The number -2 selects by `given`; other numbers count from 1, while the stored index counts from
// 0.
void DUMP_SDS_SELECTION(DumpSetEntry &column, const std::string &given, int number, bool vdata) {
    std::string name = given;
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    if (number == -2) {  // by name
        const std::string wanted = without_blanks(name);
        int found = -1;
        // The content list ends at its first null line. An empty name skips the loop and is
        // reported as not found.
        for (int i = 0; !wanted.empty() && i < CONTENT_SLOTS && HDFFILE.line[i]; ++i) {
            if (HDFFILE.kind[i] == KIND_FREE) continue;
            std::string item;
            STRCPYN(item, HDFFILE.line[i]);
            if (strcasecmp(item.c_str(), wanted.c_str()) != 0) continue;
            const bool isVdata = HDFFILE.kind[i] == KIND_VDATA;
            // There is no break here, so among Vdata entries with the same name the last one is
            // taken, whereas a data set search stops at its first match.
            if (vdata && isVdata) found = i;
            if (!vdata && !isVdata) {
                found = i;
                break;
            }
        }
        // The lines below use `found` as an array index, so they depend on this branch not falling
        // through to them.
        if (found < 0) {
            printf("ERROR: Unable to find this SDSname name!! %s\n", name.c_str());
            HDF_exitquitNetERR();
        }
        // Kind 3 marks a Vdata column, here and for VDRECNO; the field number has a meaning only
        // for that kind. The column keeps the name with its blanks, not the squeezed form used for
        // the search.
        column.kind = vdata ? 3 : 0;
        column.index = HDFFILE.index[found];
        if (vdata) column.field = HDFFILE.vdataField[found].number;
        column.name = name;
        return;
    }
    // By number: a data set wins over a raster of the same index.
    bool dataSet = false;
    for (int i = 0; number >= 1 && is_any_sds() && i < CONTENT_SLOTS && HDFFILE.line[i]; ++i) {
        if (HDFFILE.kind[i] == KIND_VDATA || HDFFILE.kind[i] == KIND_FREE) continue;
        // SDSNO=5 looks for index 4.
        if (HDFFILE.index[i] != number - 1) continue;
        column.index = number - 1;
        // Content lines carry a prefix closed by ")". The column name is what follows it, without
        // the leading blanks.
        const char *close = strchr(HDFFILE.line[i], ')');
        const char *text = close ? close + 1 : HDFFILE.line[i];
        while (*text == ' ') ++text;
        column.name = text;
        if (HDFFILE.kind[i] == KIND_SDS) dataSet = true;
    }
    // A raster match alone does not count: unless a KIND_SDS entry has the index, the number is
    // handed over here. That includes numbers below 1, such as the -1 of an SDSNO with no readable
    // value.
    if (!dataSet) gryvane::end_on_data_set_number(number, int(HDFFILE.sdsCount));
}

// The numbers of INDEX=: digits separated by commas or blanks, a part in parentheses
// skipped, any other character ending the list.
void index_anal(const std::string &text, size_t from, DumpSetEntry &column) {
    // A second INDEX= for the same column replaces the first list instead of adding to it.
    column.indexes.clear();
    std::string number;
    auto flush = [&] {
        if (!number.empty()) {
            const long v = strtol(number.c_str(), nullptr, 10);
            // Zero is dropped because indexes count from 1, and larger values are held at
            // INT16_MAX. "3,(a,b)12 5" gives 3, 12 and 5.
            if (v > 0 && column.indexes.size() < kMaxIndexes)
                column.indexes.push_back(int16_t(std::min<long>(v, INT16_MAX)));
        }
        number.clear();
    };
    for (size_t p = from; p < text.size(); ++p) {
        const char c = text[p];
        if (isdigit(static_cast<unsigned char>(c))) {
            number += c;
        } else if (c == ',' || c == ' ') {
            flush();
        } else if (c == '(') {
            flush();
            const size_t close = text.find(')', p);
            // A parenthesis that is not closed ends the list, with the numbers before it kept.
            if (close == std::string::npos) break;
            p = close;
        } else {
            break;
        }
    }
    // The last number has no separator behind it, so it is still pending when the loop ends.
    flush();
    column.index_count = int16_t(column.indexes.size());
}

// Turns a list of dimension roles into codes: i gives -1, w gives -2, h gives -3, and a number
// stands for itself, held at 8420. Only the first character of an item picks the role. "2,h,w" is
// stored as 2, -3, -2 and DUMP_NONE.
void index_analdescription(const std::string &text, size_t from, DumpSetEntry &column) {
    column.description.clear();
    std::string item;
    auto flush = [&] {
        if (!item.empty() && column.description.size() < kMaxRoles) {
            const char c = char(tolower(static_cast<unsigned char>(item[0])));
            if (c == 'i') column.description.push_back(-1);
            else if (c == 'w') column.description.push_back(-2);
            else if (c == 'h') column.description.push_back(-3);
            else if (isdigit(static_cast<unsigned char>(c)))
                column.description.push_back(int16_t(std::min<long>(strtol(item.c_str(), nullptr, 10), 8420)));
        }
        item.clear();
    };
    for (size_t p = from; p < text.size(); ++p) {
        const char c = text[p];
        if (strchr("iwhIWH", c) || isdigit(static_cast<unsigned char>(c))) item += c;
        else if (c == ',' || c == ' ') flush();
        else break;
    }
    flush();
    // Readers can stop at DUMP_NONE. An empty list gets no terminator, so it still reads as "no
    // description given".
    if (!column.description.empty()) column.description.push_back(DUMP_NONE);
}

// Makes the first HDF file of the input pattern the input file, for name look-ups.
void open_first_pattern_file() {
    if (HDFFILENAME.empty()) return;
    for (const std::string &slot : LDIRITEMSBK) {
        if (slot.empty()) continue;
        const std::string path = HDFFILENAME + slot;
        // A path that does not fit the fixed buffer is skipped, since cutting it would name a
        // different file.
        if (path.size() >= sizeof HDFFileName) continue;
        snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
        if (Zel_readfilecheckHDF(HDFFileName)) return;
    }
}

const char *yes_no(int v) { return v ? "YES" : "NO"; }

// Prints the request as decode_points left it in PIXEL_DUMP, so it has to run after that call.
// Line and column points come first, then a Polder cell, then latitude and longitude; `points`
// matters only for the last group.
void echo_points(int points, const char *fileName) {
    const PixelDumpRequest &q = PIXEL_DUMP;
    // An annotation shorter than two characters counts as none, the same test that pixel_dump_once
    // applies.
    const std::string *a = STRINGS.Annotation && STRINGS.Annotation->size() >= 2 ? &*STRINGS.Annotation : nullptr;
    const char *ann = a ? a->c_str() : "";
    if (q.line_min != DUMP_NONE) {
        const bool two = q.line_max != q.line_min || q.column_max != q.column_min;
        if (!two && a)
            printf("pixel_dump  Annotation=\"%s\"  Filename=\"%s\" LCPoint=%d,%d\n", ann, fileName, q.line_min, q.column_min);
        else if (!two)
            printf("pixel_dump    Filename=\"%s\" LCPoint=%d,%d\n", fileName, q.line_min, q.column_min);
        else if (a)
            printf("pixel_dump  Annotation=\"%s\"  Filename=\"%s\" LCPoint=%d,%d  LCPoint=%d,%d\n", ann, fileName,
                   q.line_min, q.column_min, q.line_max, q.column_max);
        else
            printf("pixel_dump    Filename=\"%s\" LCPoint=%d,%d  LCPoint=%d,%d \n", fileName, q.line_min,
                   q.column_min, q.line_max, q.column_max);
        return;
    }
    if (q.polder_line != DUMP_NONE) {
        if (a)
            printf("pixel_dump   Annotation=\"%s\" Filename=\"%s\" Polder=%d,%d\n", ann, fileName, q.polder_line, q.polder_column);
        else
            printf("pixel_dump    Filename=\"%s\" Polder=%d,%d\n", fileName, q.polder_line, q.polder_column);
        return;
    }
    // With no usable point the box is echoed. Corner 1 holds its low bounds, corner 2 the high
    // latitude and corner 3 the high longitude, as set_box_corners lays them out.
    if (points == 0) {
        if (a)
            printf("pixel_dump  Annotation=\"%s\"  Filename=\"%s\" LatitudeMin=%.3f  LatitudeMax=%.3f "
                   "LongitudeMin=%.3f LongitudeMax=%.3f\n",
                   ann, fileName, q.lat1, q.lat2, q.lon1, q.lon3);
        else
            printf("pixel_dump    Filename=\"%s\" LatitudeMin=%.3f  LatitudeMax=%.3f LongitudeMin=%.3f "
                   "LongitudeMax=%.3f\n",
                   fileName, q.lat1, q.lat2, q.lon1, q.lon3);
    } else if (points == 1) {
        if (a)
            printf("pixel_dump  Annotation=\"%s\"  Filename=\"%s\" Point=%.3f,%.3f\n", ann, fileName, q.lat1, q.lon1);
        else
            printf("pixel_dump    Filename=\"%s\" Point=%.3f,%.3f\n", fileName, q.lat1, q.lon1);
    } else {
        if (a) printf("pixel_dump  Annotation=\"%s\"  Filename=\"%s\"", ann, fileName);
        else printf("pixel_dump    Filename=\"%s\"", fileName);
        printf(" Point=%.3f,%.3f  Point=%.3f,%.3f Point=%.3f,%.3f Point=%.3f,%.3f\n", q.lat1, q.lon1,
               q.lat2, q.lon2, q.lat3, q.lon3, q.lat4, q.lon4);
    }
}

// Stores the corners in order around the box, so neighbouring numbers share a side. Latitudes
// 10..20 and longitudes 30..40 give (10,30), (20,30), (20,40) and (10,40). Callers pass the lower
// bound of each pair first.
void set_box_corners(double la0, double la1, double lo0, double lo1) {
    PixelDumpRequest &q = PIXEL_DUMP;
    q.lat1 = la0, q.lon1 = lo0;
    q.lat2 = la1, q.lon2 = lo0;
    q.lat3 = la1, q.lon3 = lo1;
    q.lat4 = la0, q.lon4 = lo1;
}

// Two numbers of a point word: digits, ".", "-", "+", blanks and commas from after "=".
void read_pair(const std::string &text, size_t p, double *a, double *b) {
    *a = *b = 0;
    size_t v = after_equal(text, p);
    if (v == std::string::npos) return;
    std::string collected;
    // Commas become blanks so that one sscanf format reads both "10.5,20" and "10.5 20". The first
    // letter of the next option ends the collection.
    for (; v < text.size() && strchr("0123456789.-+ ,", text[v]); ++v)
        collected += text[v] == ',' ? ' ' : text[v];
    if (sscanf(collected.c_str(), "%lf %lf", a, b) < 1) *a = 0;
}

// A request is refused, before anything is written, with one message naming the option
// and its value; the run then ends with status 1.
bool refuse_request(const std::string &option, const std::string &value, const char *why) {
    printf("PIXEL_DUMP: %s%s refused: %s!!\n", option.c_str(), value.c_str(), why);
    gryvane::note_output_failure();
    return false;
}

// Checks the two numbers of a point word at p: present, finite and, for Point=, a
// latitude and a longitude.
bool check_pair(const std::string &text, size_t p, const std::string &option, bool latlon) {
    size_t v = after_equal(text, p);
    // A point word with no "=" behind it is treated as having an empty value and is refused below
    // for its missing numbers.
    if (v == std::string::npos) v = text.size();
    while (v < text.size() && text[v] == ' ') ++v;
    size_t end = v;
    double a = 0, b = 0;
    using gryvane::OptionNumber;
    OptionNumber first = OptionNumber::Absent, second = OptionNumber::Absent;
    size_t used = 0;
    first = gryvane::read_option_number(text.c_str() + end, &a, &used);
    if (first == OptionNumber::Finite) {
        end += used;
        // read_option_number takes no leading blanks, so they are skipped here on both sides of
        // the comma. The comma itself is optional but may appear once: "10,,20" has no second
        // number.
        size_t s = end;
        while (s < text.size() && text[s] == ' ') ++s;
        if (s < text.size() && text[s] == ',') ++s;
        while (s < text.size() && text[s] == ' ') ++s;
        second = gryvane::read_option_number(text.c_str() + s, &b, &used);
        // A second number that is not finite also moves `end`, so that the refusal shows it as
        // part of the value.
        if (second != OptionNumber::Absent) end = s + used;
    }
    // The pair has to end at white space or at the end of the line, which refuses "10,20x" and
    // "10,20,30".
    const bool ended = end >= text.size() || isspace(static_cast<unsigned char>(text[end]));
    // The message quotes the value up to the next white space, so the user sees the characters
    // that spoiled it.
    size_t shown = end;
    while (shown < text.size() && !isspace(static_cast<unsigned char>(text[shown]))) ++shown;
    const std::string value = text.substr(v, shown - v);
    // Tested before the missing-number case, because a NaN as first number leaves the second one
    // unread and would otherwise be reported as absent.
    if (first == OptionNumber::NotFinite || second == OptionNumber::NotFinite)
        return refuse_request(option, value, "not a finite number");
    if (first != OptionNumber::Finite || second != OptionNumber::Finite || !ended)
        return refuse_request(option, value,
                              latlon ? "a latitude and a longitude are needed"
                                     : "a line and a column are needed");
    if (latlon && (a < -90 || a > 90)) return refuse_request(option, value, "latitude outside -90 .. 90");
    // The range accepts longitudes counted from -180 to 180 as well as from 0 to 360. Lines and
    // columns have no range test here.
    if (latlon && (b < -180 || b > 360))
        return refuse_request(option, value, "longitude outside -180 .. 360");
    return true;
}

// The place and the columns of a PIXEL_DUMP, checked before any file is touched.
bool check_dump_request(const std::string &text) {
    if (!DUMPSET) {
        printf("PIXEL_DUMP: no PIXEL_DUMP_SET before it: nothing written!!\n");
        gryvane::note_output_failure();
        return false;
    }
    for (size_t p = 0; p < text.size(); ++p) {
        // Option words count only at the start of the line or after a blank, the same rule
        // decode_points uses, so both look at the same words.
        if (p > 0 && text[p - 1] != ' ') continue;
        if (word_at(text, p, "LCPOINT")) {
            if (!check_pair(text, p, "LCPoint=", false)) return false;
        } else if (word_at(text, p, "POINT")) {
            if (!check_pair(text, p, "Point=", true)) return false;
        } else if (word_at(text, p, "POLDER") && (p + 6 >= text.size() || toupper(text[p + 6]) != 'G')) {
            if (!check_pair(text, p, "Polder=", false)) return false;
        }
    }
    const struct {
        const char *key;
        double low, high;
    } box[] = {{"LatitudeMin=", -90, 90}, {"LatitudeMax=", -90, 90}, {"LongitudeMin=", -180, 360},
               {"LongitudeMax=", -180, 360}};
    for (const auto &k : box) {
        // These values come from the option table, so read_dump_options must have run for this
        // command first. A bound left at DUMP_NONE was not given and passes. The order of minimum
        // and maximum is not checked, because line_dump_box sorts them.
        const double v = Get_Word(k.key);
        if (v != DUMP_NONE && (v < k.low || v > k.high)) {
            char number[64];
            snprintf(number, sizeof number, "%g", v);
            return refuse_request(k.key, number,
                                  k.high == 90 ? "latitude outside -90 .. 90" : "longitude outside -180 .. 360");
        }
    }
    return true;
}

// Step 1 of a dump: the place options back to unset, then this command's.
void read_dump_options(char *rest) {
    // The option table keeps its values between commands. Without this reset a dump with no box of
    // its own would reuse the box of an earlier one.
    for (const char *key : {"LatitudeMin=", "LatitudeMax=", "LongitudeMin=", "LongitudeMax="})
        Set_Word(key, DUMP_NONE);
    Set_Word("PolderGrid=", 0);
    STRINGS.Annotation.reset();
    Ftr_anallineoptions(rest);
    Ftr_analstrings(rest);
}

// The dump file of the PIXEL_DUMP command that runs changes in one staged copy, over every
// file of a pattern list, put in place when the command ends: a write that fails leaves the
// file as it was (no line cut), and a FIFO or a link at its name is refused.
struct DumpStage {
    // Null until a dump reaches its output file, so a command that finds no place leaves nothing
    // to commit.
    std::unique_ptr<gryvane::StagedUpdate> update;
    // Stays set once a step has failed: later files of the list are then refused and the staged
    // copy is not committed.
    bool failed = false;
    bool freshHeader = false;  // this command wrote the file's header
};
// Points to the stage on the stack of Ftrdec_pixeldump while that command runs, and is null
// otherwise. pixel_dump_once reads it to learn whether the caller will do the commit.
DumpStage *g_dumpStage = nullptr;

bool stage_dump_file(DumpStage &s, const std::string &path) {
    if (s.failed) return false;
    // Further files of a list continue in the copy opened for the first one.
    if (s.update && s.update->target() == path) return true;
    s.update = std::make_unique<gryvane::StagedUpdate>(path);
    if (s.update->ready()) return true;
    gryvane::report_output_failure(path, s.update->reason().c_str());
    // Makes the remaining files of the list return at the first test, so the failure is reported
    // once.
    s.failed = true;
    return false;
}

// Commits the staged copy unless a step failed, then drops it either way. After a failure the
// results of files that went well are dropped too, since they share the copy.
void finish_dump_stage(DumpStage &s) {
    if (!s.update) return;
    if (!s.failed && !s.update->commit()) {
        gryvane::report_output_failure(s.update->target(), s.update->reason().c_str());
        s.failed = true;
    }
    // A header that is not in place is written again by the next dump into the file.
    if (s.failed && s.freshHeader) PIXEL_DUMP.dump_file.clear();
    s.update.reset();
}

// Finishes a stage when the scope ends, whichever return is taken. A null pointer leaves that to
// the owner of the stage.
struct FinishStage {
    DumpStage *stage;
    ~FinishStage() {
        if (stage) finish_dump_stage(*stage);
    }
};

// Tells what became of the place, not of the write: Dumped is also returned when writing failed,
// which is recorded in DumpStage::failed. Beside means the box misses the granule. Refused means
// unknown positions or an output file that could not be staged.
enum class DumpPlace { Dumped, Beside, Refused };

// The box of the line, its missing bounds taken from the others, in order.
struct DumpBox {
    double latMin, latMax, lonMin, lonMax;
};
DumpBox line_dump_box() {
    double la0 = Get_Word("LatitudeMin="), la1 = Get_Word("LatitudeMax=");
    double lo0 = Get_Word("LongitudeMin="), lo1 = Get_Word("LongitudeMax=");
    // LatitudeMin=10 alone gives the box 10..10, and LatitudeMin=20 LatitudeMax=10 is sorted to
    // 10..20. With neither given, both bounds stay at DUMP_NONE, which callers test for.
    if (la1 == DUMP_NONE) la1 = la0;
    if (lo1 == DUMP_NONE) lo1 = lo0;
    return {std::min(la0, la1), std::max(la0, la1), std::min(lo0, lo1), std::max(lo0, lo1)};
}

// One file's dump; `listed` for a file of a pattern's list.
DumpPlace pixel_dump_once(char *rest, bool listed) {
    read_dump_options(rest);
    PixelDumpRequest &q = PIXEL_DUMP;
    // input_file lasts between commands, so repeated dumps of one file skip the reading of its
    // globals and geometry.
    const bool newFile = q.input_file.empty() || q.input_file != HDFFileName;
    if (newFile) {
        READ_GLOBALS(HDFFileName);
        BUILD_DGLOBAL_PIXEL(HDFFileName);
        q.input_file = HDFFileName;
        MODIS_file_set(HDFFileName);
        get_extra_global_parameters(HDFFileName);
        // Restarts the count for each new input file. It is raised before use, so the first dump
        // of a file passes 1 to print_dumpheader.
        q.command_count = 0;
    }
    // The geometry follows the dump set in force, whatever an earlier set asked for.
    if (newFile || q.geometry_set_changed) {
        build_1km_latlon_resolution(HDFFileName, 0, -1);
        q.geometry_of = gryvane::finer_dumped_data_set(HDFFileName);
        if (!q.geometry_of.empty()) build_geometry_of_data_set(HDFFileName, q.geometry_of.c_str());
        // Cleared after the rebuild so that later dumps of this file reuse the geometry until
        // another PIXEL_DUMP_SET raises the flag.
        q.geometry_set_changed = false;
        compute250mgeometry();
        gryvane::read_fill_geolocation(HDFFileName);
    }
    // decode_points sets these only for a valid Polder cell and does not clear them, so a cell
    // from the previous dump would otherwise still apply.
    q.polder_line = q.polder_column = DUMP_NONE;
    ++q.command_count;
    q.polder_grid = gryvane::float_to_int<int>(Get_Word("PolderGrid="));
    const std::string fileName = STRINGS.FileName ? *STRINGS.FileName : "";
    // A place given by position needs the file's positions; a box beside them holds no pixel.
    const bool byPosition = q.polder_grid || gryvane::option_on_line(rest, "Point=") ||
                            gryvane::option_on_line(rest, "POLDER=") ||
                            Get_Word("LatitudeMin=") != DUMP_NONE;
    // LCPoint= alone passes this test, since it addresses pixels by line and column.
    // option_on_line matches whole words, so LCPoint= is not taken for Point=.
    if (byPosition && !gryvane::granule_positions_known()) {
        printf("%sthe positions of %s are not known: no pixel can be found by latitude and "
               "longitude, nothing written!!\n", gryvane::command_label().c_str(), HDFFileName);
        gryvane::note_output_failure();
        return DumpPlace::Refused;
    }
    if (!q.polder_grid) {
        const DumpBox b = line_dump_box();
        // Runs before the output file is staged, so a box beside the granule leaves that file
        // untouched.
        if (b.latMin != DUMP_NONE && b.lonMin != DUMP_NONE &&
            gryvane::box_beside_granule(b.latMin, b.latMax, b.lonMin, b.lonMax)) {
            // In a list of files, only a box that no file holds is a failure.
            if (!listed) gryvane::say_box_without_data(b.latMin, b.latMax, b.lonMin, b.lonMax);
            return DumpPlace::Beside;
        }
        // The box is stored first because decode_points leaves the corners alone when it returns
        // 0; points on the line then overwrite it.
        set_box_corners(b.latMin, b.latMax, b.lonMin, b.lonMax);
        q.annotation.reset();
        if (STRINGS.Annotation && STRINGS.Annotation->size() >= 2) q.annotation = *STRINGS.Annotation;
        const int points = decode_points(rest);
        if (HDFVERBOSE) echo_points(points, fileName.c_str());
    } else if (HDFVERBOSE) {
        if (q.annotation)
            printf("pixel_dump  Annotation=\"%s\"   Filename=\"%s\" PolderGrid=Yes\n", q.annotation->c_str(),
                   fileName.c_str());
        else
            printf("pixel_dump  Filename=\"%s\" PolderGrid=Yes\n", fileName.c_str());
    }
    const std::string path = OUTPUTDIRECT + fileName;
    DumpStage own;
    // Uses the stage of the running command when there is one, otherwise a stage for this file
    // alone.
    DumpStage &stage = g_dumpStage ? *g_dumpStage : own;
    // Declared after `own`, so it is destroyed first, while `own` still exists. With a shared
    // stage it does nothing and the commit waits for the rest of the list.
    const FinishStage finish{g_dumpStage ? nullptr : &own};
    if (!stage_dump_file(stage, path)) return DumpPlace::Refused;
    // dump_file lasts between commands, so the header is written when the output path changes and
    // not for each dump into the same file.
    if (path != q.dump_file) {
        q.dump_file = path;
        stage.freshHeader = true;
        if (!print_dumpheader(q.command_count)) {
            stage.failed = true;
            return DumpPlace::Dumped;
        }
    }
    // A negative result cancels the commit of the whole staged copy, including what earlier files
    // of the list added.
    if (direct_pixel_dump_box(HDFFileName) < 0) stage.failed = true;
    return DumpPlace::Dumped;
}

}  // namespace

// Copies the text without its double quotes, wherever they stand; a null pointer gives an empty
// string.
void filtercote(std::string &out, const char *text) {
    out = text ? text : "";
    out.erase(std::remove(out.begin(), out.end(), '"'), out.end());
}

// Reduces a content line to a comparable name: the part after the first ")", or the whole line if
// there is none, with its blanks removed. "3) Band 1" becomes "Band1". The text must not be null.
void STRCPYN(std::string &out, const char *text) {
    const char *close = strchr(text, ')');
    out = close ? close + 1 : text;
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
}

// Stores the place named by the point words in PIXEL_DUMP and returns how many points it used. A
// return of 0 means that the corners were not touched and the caller's box holds.
int decode_points(const char *text) {
    PixelDumpRequest &q = PIXEL_DUMP;
    q.line_min = q.column_min = q.line_max = q.column_max = DUMP_NONE;
    const std::string t = text ? text : "";
    double lat[4] = {0}, lon[4] = {0};
    int points = 0, lc = 0;
    double lcLine[2] = {0}, lcColumn[2] = {0};
    bool polder = false;
    for (size_t p = 0; p < t.size(); ++p) {
        if (p > 0 && t[p - 1] != ' ') continue;
        if (word_at(t, p, "LCPOINT")) {
            read_pair(t, p, &lcLine[lc], &lcColumn[lc]);
            // Two LCPoint words are enough and end the scan.
            if (++lc == 2) break;
            continue;
        }
        // Once an LCPoint has been seen, the other point words are ignored. Those seen before it
        // lose as well, because `lc` is tested first below.
        if (lc) continue;
        // The test of the seventh character keeps PolderGrid= from being read as Polder=.
        const bool isPolder = word_at(t, p, "POLDER") && (p + 6 >= t.size() || toupper(t[p + 6]) != 'G');
        if (isPolder || word_at(t, p, "POINT")) {
            // For Polder= this pair holds a line and a column instead of a latitude and a
            // longitude. The index stays below 4 because the scan stops at the fourth point.
            read_pair(t, p, &lat[points], &lon[points]);
            ++points;
            if (isPolder) {
                polder = true;
                break;
            }
            if (points == 4) break;
        }
    }
    using gryvane::float_to_int;
    if (lc) {
        q.line_min = float_to_int<int>(lcLine[0]);
        q.column_min = float_to_int<int>(lcColumn[0]);
        q.line_max = float_to_int<int>(lc == 2 ? lcLine[1] : lcLine[0]);
        q.column_max = float_to_int<int>(lc == 2 ? lcColumn[1] : lcColumn[0]);
        if (q.line_min > q.line_max) std::swap(q.line_min, q.line_max);
        if (q.column_min > q.column_max) std::swap(q.column_min, q.column_max);
        return lc;
    }
    if (polder) {
        // Polder= ends the scan, so its pair is the last one read, even when Point= words stood
        // before it.
        const int line = float_to_int<int>(lat[points - 1]), column = float_to_int<int>(lon[points - 1]);
        double lo = 0, la = 0;
        // A cell off the grid is ignored: the box stays.
        if (ij_to_latlon(column, line, &lo, &la) != 0) return 0;
        q.polder_line = line;
        q.polder_column = column;
        // All four corners fall on the place of the cell. ij_to_latlon takes the column first and
        // returns the longitude first, and dividing by PI180 brings its results to the unit of the
        // other corners.
        q.lat1 = q.lat2 = q.lat3 = q.lat4 = la / PI180;
        q.lon1 = q.lon2 = q.lon3 = q.lon4 = lo / PI180;
        return 1;
    }
    switch (points) {
        case 0: return 0;
        case 1:
            q.lat1 = q.lat2 = q.lat3 = q.lat4 = lat[0];
            q.lon1 = q.lon2 = q.lon3 = q.lon4 = lon[0];
            return 1;
        case 2:
            // Two points are opposite corners of a box and may come in any order.
            set_box_corners(std::min(lat[0], lat[1]), std::max(lat[0], lat[1]), std::min(lon[0], lon[1]),
                            std::max(lon[0], lon[1]));
            return 2;
        // Three points do not make an area, so the dump goes on with the box of the line.
        case 3: printf("Point number must be  1 2 or 4!!\n"); return 0;
        default: break;
    }
    // Sort the first three by latitude; the fourth keeps its place.
    for (int a = 0; a < 2; ++a)
        for (int b = a + 1; b < 3; ++b)
            if (lat[b] < lat[a]) {
                std::swap(lat[a], lat[b]);
                std::swap(lon[a], lon[b]);
            }
    // Both orders walk round the points, in opposite directions, and the longitudes of the two
    // lowest sorted points choose one. (0,0), (0,10), (10,10), (10,0) takes the first order and
    // becomes (0,0), (10,0), (10,10), (0,10), the layout of set_box_corners.
    const int order[2][4] = {{0, 3, 2, 1}, {1, 2, 3, 0}};
    const int *o = lon[0] < lon[1] ? order[0] : order[1];
    q.lat1 = lat[o[0]], q.lon1 = lon[o[0]];
    q.lat2 = lat[o[1]], q.lon2 = lon[o[1]];
    q.lat3 = lat[o[2]], q.lon3 = lon[o[2]];
    q.lat4 = lat[o[3]], q.lon4 = lon[o[3]];
    return 4;
}

// Builds the columns in two passes: the first counts the words that open a column, the second
// fills the entries. A new opening word has to be added to both passes, or the second would run
// past the vector or leave entries unused.
void Ftrdec_pixeldumpset(char *rest) {
    const std::string text = rest ? rest : "";
    static const char *const opening[] = {"SDSNAME", "VDNAME", "SDSNO", "VDRECNO", "LINEFEED"};
    size_t count = 0;
    for (size_t p = 0; p < text.size(); ++p)
        for (const char *w : opening)
            if (word_at(text, p, w)) ++count;
    // The extra entry keeps its default values and closes the set after the last column.
    std::vector<DumpSetEntry> columns(count + 1);
    // Makes the next dump rebuild its geometry even if the input file stays the same.
    PIXEL_DUMP.geometry_set_changed = true;
    // Names and numbers are looked up while the set is read, so an input file has to be in place
    // before the second pass.
    open_first_pattern_file();
    long col = -1;
    for (size_t p = 0; p < text.size(); ++p) {
        // Options apply to the column opened last. The vector is not resized after this point, so
        // pointers into it stay valid.
        DumpSetEntry *c = col >= 0 ? &columns[size_t(col)] : nullptr;
        if (word_at(text, p, "LINEFEED")) {
            columns[size_t(++col)].index = DUMP_LINEFEED;
        } else if (word_at(text, p, "SDSNAME") || word_at(text, p, "VDNAME")) {
            const bool vdata = word_at(text, p, "VDNAME");
            DumpSetEntry &n = columns[size_t(++col)];
            n.index = -1;
            DUMP_SDS_SELECTION(n, trim(value_after_equal(text, p)), -2, vdata);
        } else if (word_at(text, p, "SDSNO")) {
            DUMP_SDS_SELECTION(columns[size_t(++col)], "", int_after_equal(text, p, -1), false);
        } else if (word_at(text, p, "VDRECNO")) {
            DumpSetEntry &n = columns[size_t(++col)];
            n.kind = 3;
            n.index = 1;
            char name[32];
            // The record number is kept only in the column name; the index is 1 whatever the
            // number.
            snprintf(name, sizeof name, "VDRECNO %d ", int_after_equal(text, p, 0));
            n.name = name;
        } else if (!c) {
            continue;  // no column to apply to yet
        } else if (word_at(text, p, "DATANB")) {
            c->data_count = 1;
        } else if (word_at(text, p, "COLUMNB")) {
            c->per_line = int16_t(std::max(int_after_equal(text, p, 0), 0));
        } else if (word_at(text, p, "FORMAT")) {
            std::string f = value_after_equal(text, p);
            if (!gryvane::dump_format_valid(f)) f = "%9.3f";
            // The leading blank separates neighbouring values on a dump line: "%9.3f" is stored as
            // " %9.3f".
            c->format = f[0] == ' ' ? f : " " + f;
        } else if (word_at(text, p, "SCALING")) {
            c->scaling = int16_t(scaling_code(value_after_equal(text, p)));
        } else if (word_at(text, p, "INDEXDESCRIPTION")) {
            // This word is tested before INDEX, which is a prefix of it; in the other order the
            // roles would be read as an index list.
            const size_t v = after_equal(text, p);
            if (v != std::string::npos) index_analdescription(text, v, *c);
        } else if (word_at(text, p, "INDEX")) {
            const size_t v = after_equal(text, p);
            if (v != std::string::npos) index_anal(text, v, *c);
        }
    }
    // The previous set stays in force until the new one is complete.
    DUMPSET = std::move(columns);
}

void Ftrdec_pixeldumpoption(char *rest) {
    // Both switches start at NO for each command, so a switch missing from the line is turned off:
    // PrintFilename=YES alone gives 1 and 0.
    Set_Word("PrintFilename=", 0);
    Set_Word("PrintFieldName=", 0);
    Ftr_anallineoptions(rest);
    PIXEL_DUMP.print_file_name = gryvane::float_to_int<int>(Get_Word("PrintFilename="));
    PIXEL_DUMP.print_field_name = gryvane::float_to_int<int>(Get_Word("PrintFieldName="));
    if (HDFVERBOSE)
        printf("Pixel_dump_option  PrintFilename=\"%s\"   PrintFieldName=\"%s\" \n",
               yes_no(PIXEL_DUMP.print_file_name), yes_no(PIXEL_DUMP.print_field_name));
}

// Dumps the current input file and reports a box beside it at once. Called outside
// Ftrdec_pixeldump, it also commits its own output.
void Ftrdec_pixeldumploop(char *rest) { pixel_dump_once(rest, false); }

void Ftrdec_pixeldump(char *rest) {
    // The checks on the next line read the box from the option table, so the options of this
    // command have to be in it already.
    read_dump_options(rest);
    if (!check_dump_request(rest ? rest : "")) return;
    DumpStage stage;
    g_dumpStage = &stage;
    const struct Done {
        DumpStage &stage;
        // Runs on each return below, before `stage` is destroyed: the global pointer is cleared
        // first, then the copy is committed or dropped.
        ~Done() {
            g_dumpStage = nullptr;
            finish_dump_stage(stage);
        }
    } done{stage};
    if (HDFFILENAME.empty()) {
        Ftrdec_pixeldumploop(rest);
        return;
    }
    // The loop walks a copy, so it does not depend on the list staying unchanged while files are
    // opened and dumped.
    const std::vector<std::string> files = LDIRITEMSBK;
    bool held = false, beside = false;
    std::string lastBeside;
    for (const std::string &name : files) {
        SDEND_ALL();
        if (name.empty()) continue;
        const std::string path = HDFFILENAME + name;
        if (path.size() >= sizeof HDFFileName) continue;
        snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
        if (HDFVERBOSE) printf("%s\n", HDFFileName);
        // A file that fails this check is passed over and counts neither as holding the box nor as
        // beside it.
        if (!Zel_readfilecheckHDF(HDFFileName)) continue;
        const DumpPlace place = pixel_dump_once(rest, true);
        held = held || place == DumpPlace::Dumped;
        if (place == DumpPlace::Beside) {
            beside = true;
            lastBeside = HDFFileName;
        }
    }
    // If files were only refused or skipped, nothing is said here; each refusal has already been
    // reported where it happened.
    if (held || !beside) return;
    // No file of the list holds the box: said for the last one, as for a single file.
    snprintf(HDFFileName, sizeof HDFFileName, "%s", lastBeside.c_str());
    // The option table still holds this command's box, because each file of the list read it from
    // the same text.
    const DumpBox b = line_dump_box();
    gryvane::say_box_without_data(b.latMin, b.latMax, b.lonMin, b.lonMax);
}
