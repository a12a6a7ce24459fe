// Command-line options, the widget scale and the per-user defaults file.
#include "app/app.h"
#include "app/state_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

// Leading decimal integer as atoi reads it, saturated instead of overflowing.
int leading_int(const char *s) {
    errno = 0;
    long v = strtol(s, nullptr, 10);
    // strtol itself stops at the limits of long, so these two tests only have to bring its result
    // into the range of int: "3000000000" gives 2147483647 where long has 64 bits. Text without a
    // leading number gives 0.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

}  // namespace

// Tests the one argument at `index` against `option`, ignoring case. Kind 1 is a flag without a
// value, kind 2 copies text to `dest`, kind 3 stores an integer in `number`. The value is the next
// argument after an exact match, otherwise the rest of the same one: "-dirhome/data" gives
// "/data". The index is not advanced, so a caller's loop also visits the value as an argument.
int ParseArgs(int index, const char *option, char *dest, int kind, int *found, int *number,
              char **argv, int argc, size_t destSize) {
    *found = 0;
    if (index < 0 || index >= argc || !argv[index]) return 0;
    const char *arg = argv[index];
    size_t n = strlen(option);
    const char *value = nullptr;
    if (strcasecmp(arg, option) == 0) {
        if (kind != 1) {
            // An option that ends the command line has no value to take: `found` stays 0 and
            // `dest` and `number` keep what they held.
            if (index + 1 >= argc) {
                printf("Missing parameter %s\n", arg);
                return 0;
            }
            value = argv[index + 1];
        }
    } else if (strncasecmp(arg, option, n) == 0) {
        value = arg + n;
    } else {
        return 0;
    }
    *found = 1;
    if (kind == 1) {
        printf(" %s \n", option);
    } else if (kind == 2) {
        if (dest && destSize) snprintf(dest, destSize, "%s", value);
        // Prints the copy rather than the argument, so a value cut to fit `destSize` shows as it
        // was stored.
        printf(" %s %s\n", option, dest ? dest : value);
    } else if (kind == 3) {
        int v = leading_int(value);
        if (number) *number = v;
        printf(" %s %d\n", option, v);
    }
    return 1;
}

void get_hdf_param_help(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        int found = 0;
        ParseArgs(i, "-help", nullptr, 1, &found, nullptr, argv, argc);
        if (found) {
            // The defaults file can set frenchmanual, so it is read before the language of the
            // manual is chosen.
            gryvane::set_home_directory();
            Plot_Get_Options();
            if (frenchmanual) printf("%s\n%s\n", FrenchManual1, FrenchManual2);
            else printf("%s\n%s\n", EnglishManual1, EnglishManual2);
            exit(-1);
        }
        ParseArgs(i, "-NODISPLAY", nullptr, 1, &found, nullptr, argv, argc);
        if (found) NODISPLAYFROMNET = 1;
        // The result needs no test here: ParseArgs writes DRAVOSTHome only on a match.
        ParseArgs(i, "-dirhome", DRAVOSTHome, 2, &found, nullptr, argv, argc, sizeof DRAVOSTHome);
        ParseArgs(i, "-LIST", nullptr, 1, &found, nullptr, argv, argc);
        if (found) JUSTALIST = 1;
    }
}

namespace gryvane {

// HOME goes before the password entry. The slash is added in each case: "/home/u" gives
// "/home/u/", and an empty or unknown home gives "/".
void set_home_directory() {
    const char *home = getenv("HOME");
    if (!home) {
        struct passwd *pw = getpwuid(getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : "";
    }
    snprintf(dirHome, sizeof dirHome, "%s/", home);
}

void set_widget_zoom(int percent) {
    WIDGET_ZOOM_X = float(double(percent) / 100.0);
    WIDGET_ZOOM_Y = WIDGET_ZOOM_X;
    WIDGET_ZOOM = percent;
    // Larger percentages leave the margin at the value it had.
    if (percent <= 89) WIDGET_MARGIN = 0;
}

// Works on the text alone: neither the file nor its directory has to exist, and links are not
// resolved. From /data/run, "../in/a.hdf" gives "/data/in/". False means that getcwd failed, with
// `out` untouched, or that the result was cut to fit `out`.
bool file_argument_directory(const char *path, char *out, size_t outSize) {
    std::string p(path);
    size_t slash = p.rfind('/');
    std::string dir;
    if (!p.empty() && p[0] == '/') {
        // An absolute path is kept as written up to its last slash, with "." and ".." left in.
        dir = p.substr(0, slash + 1);
    } else {
        std::vector<char> cwd(PATH_MAX);
        if (!getcwd(cwd.data(), cwd.size())) return false;
        std::string joined = std::string(cwd.data()) + "/" +
                             (slash == std::string::npos ? "" : p.substr(0, slash));
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= joined.size()) {
            size_t end = joined.find('/', start);
            if (end == std::string::npos) end = joined.size();
            std::string part = joined.substr(start, end - start);
            if (part == "..") {
                // A ".." at the root has nothing to remove and is ignored.
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            start = end + 1;
        }
        dir = "/";
        for (const auto &part : parts) dir += part + "/";
    }
    snprintf(out, outSize, "%s", dir.c_str());
    return dir.size() < outSize;
}

void read_defaults_line(const char *line) {
    size_t n = strlen(line);
    size_t first = 0;
    while (first < n && line[first] == ' ') ++first;
    if (n == 0 || first == n || line[first] == '#') return;
    // In a line of more than 40 characters the keyword is sought in the first 39 only; a value
    // that starts before that limit still runs to the end of the line.
    size_t limit = n <= 40 ? n : 39;
    size_t end = first;
    while (end < limit && line[end] != ' ' && line[end] != '\t') ++end;
    std::string keyword(line + first, end > first ? end - first : 0);
    const char *value = end + 1 < limit ? line + end + 1 : line;
    if (strcasecmp(keyword.c_str(), "FRENCHMANUAL") == 0) {
        frenchmanual = leading_int(value);
    } else if (strcasecmp(keyword.c_str(), "SIGNATURE") == 0) {
        while (*value == ' ' || *value == '\t') ++value;
        // Quotes are dropped wherever they stand, blanks between them stay, and a value that
        // begins with # gives an empty signature.
        std::string sig;
        if (*value != '#')
            for (const char *c = value; *c; ++c)
                if (*c != '"') sig.push_back(*c);
        snprintf(SIGNATURE, sizeof SIGNATURE, "%s", sig.c_str());
    } else {
        printf("!! UNKNOWN OPTION %s\n", keyword.c_str());
    }
}

}  // namespace gryvane

void Plot_Get_Options() {
    char path[1024];
    gryvane::settings_path("GryvaneDefaults", path, sizeof path);
    // Two options of a line each (longer lines are cut at 511 characters anyway).
    FILE *f = gryvane::open_state_file(path, 64 << 10);
    // Without a defaults file the settings keep their present values.
    if (!f) return;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        size_t n = strlen(line);
        if (n && line[n - 1] == '\n') {
            // The newline must go, or it would become part of the signature.
            line[--n] = '\0';
        } else if (!feof(f)) {
            // Longer lines are cut: the rest of them is dropped.
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {
            }
        }
        gryvane::read_defaults_line(line);
    }
    fclose(f);
}

void Plot_Get_file_write() {
    std::string content = "FRENCHMANUAL     " + std::to_string(frenchmanual) + "\n";
    content += "SIGNATURE    \"";
    for (const char *c = SIGNATURE; *c; ++c) {
        // A newline in the signature is written as a backslash and an n, since the reader takes
        // one option from each line.
        if (*c == '\n') content += "\\n";
        else content.push_back(*c);
    }
    content += "\"\n";
    char path[1024];
    gryvane::settings_path("GryvaneDefaults", path, sizeof path);
    gryvane::write_settings_file(path, content.data(), content.size());
}
