// Command-file line reader: physical and logical lines, the blank, comment and remark
// rules, the first word, and the loops that feed the three passes.
#include "batch/batch.h"

#include "app/app.h"
#include "modis/modis.h"

namespace gryvane {
namespace {

// A logical line is stored up to this size; anything longer is refused anyway, so the
// bytes beyond it are only looked at for the line's end and its continuation.
constexpr size_t kStoredLine = kMaxCommandLine + 2;

// Last two non-blank bytes met beyond the stored part of the current physical line.
struct Overflow {
    bool spilled = false;  // the physical line did not fit
    int last = 0;
    int previous = 0;
    bool endsBlank = false;
};
Overflow overflow;

// Physical lines read so far from the command file being read.
size_t physicalLines = 0;

// Index of the last non-blank character, going back no further than the first one.
size_t last_non_blank(const std::string &s) {
    size_t i = s.size() - 1;
    while (i > 0 && s[i] == ' ') --i;
    return i;
}

}  // namespace

bool prepare_command_line(std::string &line, PreparedLine &out, bool recognition) {
    size_t index = 0;
    if (!Ftrno_blk(&index, line)) return false;
    if (line[index] == '#') return false;
    if (recognition && line.size() < 2) return false;
    Ftr_filter_line(line);
    // The word starts where the first non-blank character was before the remarks went.
    if (index > line.size()) index = line.size();
    size_t end = index;
    while (end < line.size() && line[end] != ' ') ++end;
    out.word = line.substr(index, end - index);
    out.wordTooLong = out.word.size() > kMaxFirstWord;
    if (out.wordTooLong) out.word.resize(kMaxFirstWord);
    out.rest = end;
    return true;
}

void for_each_command_line(FILE *file, std::string &buffer, void (*scan)(std::string &line)) {
    physicalLines = 0;
    for (bool first = true;; first = false) {
        int end = Ftr_get_line(file, buffer);
        // Editors that save UTF-8 may begin the file with a byte-order mark; it is not part
        // of the first command.
        if (first && buffer.compare(0, 3, "\xEF\xBB\xBF") == 0) buffer.erase(0, 3);
        // A last line without its newline is a line like any other.
        if (!buffer.empty()) scan(buffer);
        if (end == -1) break;
    }
}

}  // namespace gryvane

int getnewchar(FILE *file) {
    int c = getc(file);
    return c == EOF ? -1 : c;
}

int Ftr_get_linesimple(FILE *file, std::string &buffer) {
    using gryvane::overflow;
    overflow = gryvane::Overflow{};
    const size_t start = buffer.size();
    int c;
    while ((c = getnewchar(file)) != -1 && c != '\n') {
        if (c <= 9) c = ' ';
        if (buffer.size() < gryvane::kStoredLine) {
            buffer.push_back(char(c));
            continue;
        }
        overflow.spilled = true;
        if (c != ' ') {
            overflow.previous = overflow.last;
            overflow.last = c;
            overflow.endsBlank = false;
        } else {
            overflow.endsBlank = true;
        }
    }
    if (overflow.spilled) {
        if (!overflow.endsBlank && overflow.last == '\r') overflow.last = overflow.previous;
    } else if (buffer.size() > start && buffer.back() == '\r') {
        buffer.back() = ' ';
    }
    if (c != -1 || buffer.size() > start || overflow.spilled) ++gryvane::physicalLines;
    return c == -1 ? -1 : 10;
}

int Ftr_get_line(FILE *file, std::string &buffer) {
    buffer.clear();
    current_line_number = gryvane::physicalLines + 1;
    for (;;) {
        int end = Ftr_get_linesimple(file, buffer);
        if (buffer.empty()) return end;
        size_t last = gryvane::last_non_blank(buffer);
        int lastChar = gryvane::overflow.last ? gryvane::overflow.last : (unsigned char)buffer[last];
        if (lastChar != '\\') return end;
        size_t first = 0;
        while (first < buffer.size() && buffer[first] == ' ') ++first;
        if (first < buffer.size() && buffer[first] == '#') {
            // A comment ending with a backslash does not swallow the next line.
            buffer.clear();
            current_line_number = gryvane::physicalLines + 1;
        } else if (!gryvane::overflow.last) {
            buffer.resize(last);
        }
    }
}

int Ftrno_blk(size_t *index, const std::string &line) {
    if (line.empty() || line[0] == '#') return 0;
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos) return 0;
    *index = i;
    return 1;
}

size_t Ftr_filter_line(std::string &line) {
    const size_t before = line.size();
    std::string out;
    out.reserve(before);
    size_t i = 0;
    while (i < before) {
        char c = line[i];
        if (c == '"') {
            size_t close = line.find('"', i + 1);
            size_t stop = close == std::string::npos ? before : close + 1;
            out.append(line, i, stop - i);
            i = stop;
        } else if (c == '[') {
            size_t close = line.find(']', i + 1);
            i = close == std::string::npos ? before : close + 1;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    line.swap(out);
    return before;
}

void Ftr_Get_file_read(FILE *file, const char *) {
    gryvane::for_each_command_line(file, current_line, [](std::string &line) {
        if (line.size() > gryvane::kMaxCommandLine) {
            printf("Command line too long (more than %zu characters)!!\n", gryvane::kMaxCommandLine);
            HDF_exitquitNetERR();
        }
        Ftr_get_scan_line(line);
    });
    gryvane::report_dropped_attributes();
    destroy_tmp_files(1, 0);
    destroy_tmp_atmfiles(1, 0);
    gryvane::remove_run_tmp_dir();
}

int Ftr_Get_file_readfirst(FILE *file, const char *) {
    gryvane::for_each_command_line(file, current_line, [](std::string &line) {
        if (line.size() <= gryvane::kMaxCommandLine) Ftr_get_scan_linefirst(line);
    });
    return -1;
}
