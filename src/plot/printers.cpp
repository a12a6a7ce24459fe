// Printer and paper settings of the prints: the records PRINT and PAPER, the per-user files
// "hdf_printers" and "PaperSize", and the paper table. Plain data in and out, so that plot
// and image printing share them.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "app/app.h"
#include "app/state_file.h"
#include "hdf/hdf.h"
#include "plot/plot.h"

// Loads and saves the print settings as short text files and turns a paper index into a name and a
// size. hdf_printers_read collects the lines, hdf_get_scan_line stores each in PRINT, and the
// chosen index then goes to PAPER and Plot_paper. The custom size travels apart, in PAPER's custom
// pair, so read_papercustomfile has to run before the saved custom size can be used. Both writers
// build their text in memory first and write nothing if it does not fit.
PrintSettings PRINT = {};

namespace {

struct PaperKind {
    const char *keyword;
    float width, height;  // cm; the custom paper takes PAPER's custom pair
};
// The row number is what the settings file stores, so the order is part of the file format: "Paper
// 3" means USLETTER.
const PaperKind kPapers[PAPER_KINDS] = {
    {"A4", 21.0f, 29.7f},
    {"A3", 29.7f, 42.0f},
    {"B5", 18.21f, 25.73f},
    {"USLETTER", 21.6f, 27.94f},
    {"USLEGAL", 21.6f, 35.56f},
    {"CUSTOM", 0.0f, 0.0f},
};
// The custom row has to stay last; its zero sizes are placeholders that must not be used.
constexpr int CUSTOM_PAPER = PAPER_KINDS - 1;
constexpr size_t LINE_PARSED = 511;  // characters of a line that count
constexpr size_t KEYWORD_ROOM = 40;

std::string settings_file(const char *name) {
    char path[1024];
    gryvane::settings_path(name, path, sizeof path);
    return path;
}

// The first decimal integer of the text after its blanks, saturated to int; 0 when none.
int first_integer(const char *text) {
    while (*text == ' ' || *text == '\t') ++text;
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (end == text) return 0;
    // Where long is wider than int, 99999999999 becomes 2147483647 here.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

void store_command(char (&field)[50], const char *value) {
    while (*value == ' ' || *value == '\t') ++value;
    // The array reference lets sizeof see the 50 bytes, so a longer command is cut to 49
    // characters.
    std::snprintf(field, sizeof field, "%s", value);
}

}  // namespace

void hdf_get_scan_line(const char *line) {
    if (!line || !line[0] || line[0] == '#') return;
    std::string text(line, strnlen(line, LINE_PARSED));
    // A line over 40 characters yields at most 39 of them as keyword.
    size_t room = text.size() > KEYWORD_ROOM ? KEYWORD_ROOM - 1 : text.size();
    size_t blank = text.find(' ');
    // "Paper   2" is cut at position 5: keyword "Paper", value "   2", whose blanks the value
    // readers skip.
    size_t cut = blank != std::string::npos && blank < room ? blank : room;
    std::string keyword = text.substr(0, cut);
    const char *value = text.c_str() + cut;
    if (strcasecmp(keyword.c_str(), "Color_printer") == 0) {
        store_command(PRINT.colorCommand, value);
    } else if (strcasecmp(keyword.c_str(), "BW_printer") == 0) {
        store_command(PRINT.bwCommand, value);
    } else if (strcasecmp(keyword.c_str(), "Set_Color_printer") == 0) {
        PRINT.type = first_integer(value);
    } else if (strcasecmp(keyword.c_str(), "Paper") == 0) {
        int paper = first_integer(value);
        // An index outside the table falls back to 0, A4.
        PRINT.paper = paper >= 0 && paper < PAPER_KINDS ? paper : 0;
    } else if (strcasecmp(keyword.c_str(), "Landscape") == 0) {
        PRINT.landscape = first_integer(value);
    } else if (strcasecmp(keyword.c_str(), "Mode") == 0) {
        int mode = first_integer(value);
        PRINT.mode = mode >= 0 && mode <= 3 ? mode : 0;
    } else {
        std::printf("!! UNKNOWN OPTION %s\n", keyword.c_str());
    }
}

int hdf_printers_read() {
    // Six lines of at most LINE_PARSED characters that are read.
    FILE *f = gryvane::open_state_file(settings_file("hdf_printers").c_str(), 64 << 10);
    if (!f) return 0;
    std::string line;
    // An int keeps EOF apart from the byte 0xFF.
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            hdf_get_scan_line(line.c_str());
            line.clear();
        } else if (line.size() < LINE_PARSED) {
            line += char(c);
        }
    }
    // Handles a last line without a newline; after a final newline the text is empty and is
    // ignored.
    hdf_get_scan_line(line.c_str());
    std::fclose(f);
    PAPER.index = PRINT.paper;
    // Plot_paper gets the index plus one, so A4 is passed as 1.
    Plot_paper(PRINT.paper + 1);
    return 1;
}

int hdf_printers_write() {
    if (!HDF_make_settings_dir()) return 0;
    char text[512];
    // Padding to 23 columns keeps a space after the longest keyword (17 characters), which the
    // reader needs to split the line.
    int n = std::snprintf(text, sizeof text,
                          "%-23s%s\n%-23s%s\n%-23s%d\n%-23s%d\n%-23s%d\n%-23s%d\n",
                          "Color_printer", PRINT.colorCommand, "BW_printer", PRINT.bwCommand,
                          "Set_Color_printer", PRINT.type, "Paper", PRINT.paper, "Landscape",
                          PRINT.landscape, "Mode", PRINT.mode);
    if (n < 0 || size_t(n) >= sizeof text) return 0;
    return gryvane::write_settings_file(settings_file("hdf_printers").c_str(), text, size_t(n)) ? 1 : 0;
}

void read_papercustomfile() {
    // Set first, so a missing file or a missing second number leaves a usable value.
    PAPER.customWidth = 100.0f;
    PAPER.customHeight = 30.0f;
    FILE *f = gryvane::open_state_file(settings_file("PaperSize").c_str(), 4096);
    if (!f) return;
    float w = 0.0f, h = 0.0f;
    int got = std::fscanf(f, "%f%f", &w, &h);
    if (got >= 1) PAPER.customWidth = w;
    if (got >= 2) PAPER.customHeight = h;
    std::fclose(f);
}

void save_papercustomfile() {
    char text[128];
    int n = std::snprintf(text, sizeof text, "%f  %f", double(PAPER.customWidth),
                          double(PAPER.customHeight));
    if (n < 0 || size_t(n) >= sizeof text) return;
    gryvane::write_settings_file(settings_file("PaperSize").c_str(), text, size_t(n));
}

const char *get_paper_name() {
    // PRINT is global and may hold any index, so it is checked again before the table is read.
    int k = PRINT.paper >= 0 && PRINT.paper < PAPER_KINDS ? PRINT.paper : 0;
    return kPapers[k].keyword;
}

void get_paper_size(float *width, float *height) {
    int k = PRINT.paper >= 0 && PRINT.paper < PAPER_KINDS ? PRINT.paper : 0;
    *width = k == CUSTOM_PAPER ? PAPER.customWidth : kPapers[k].width;
    *height = k == CUSTOM_PAPER ? PAPER.customHeight : kPapers[k].height;
}

namespace gryvane {

// The size is copied: after a change of the custom pair, call this again to bring PAPER.width and
// PAPER.height up to date.
void set_paper_index(int index) {
    if (index < 0 || index >= PAPER_KINDS) index = 0;
    PAPER.index = index;
    PRINT.paper = index;
    if (index == CUSTOM_PAPER) {
        PAPER.width = PAPER.customWidth;
        PAPER.height = PAPER.customHeight;
    } else {
        PAPER.width = kPapers[index].width;
        PAPER.height = kPapers[index].height;
    }
}

}  // namespace gryvane
