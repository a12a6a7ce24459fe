// Per-user settings directory and the LastDir file.
#include "hdf/hdf.h"

#include "app/app.h"
#include "app/state_file.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace {

// Keeps the browser's directory, filter and file name as three lines of a LastDir file in the
// settings directory, so that a later read can restore them. The writer makes that directory first
// and gives up when this fails. The reader judges each line on its own, so one unusable field does
// not cost the others. Both work on the globals dirName, fileFilter and fileName, and "?" stands
// for an empty filter or name.
bool is_directory(const char *path) {
    DIR *d = opendir(path);
    if (!d) return false;
    closedir(d);
    return true;
}

}  // namespace

bool HDF_make_settings_dir() {
    std::string dir = gryvane::settings_directory();
    if (is_directory(dir.c_str())) return true;
    if (mkdir(dir.c_str(), 0755) != 0) {
        printf("Can't create or open: %s\n", dir.c_str());
        return false;
    }
    // The umask can cut the mode given to mkdir, so 0755 is set again. A directory that was
    // already there keeps its mode.
    chmod(dir.c_str(), 0755);
    return true;
}

void HDF_write_maindir(const char *path) {
    if (!HDF_make_settings_dir()) return;
    std::string content = std::string(dirName) + "\n";
    content += fileFilter[0] ? std::string(fileFilter) + "\n" : "?\n";
    if (!path || !path[0]) {
        content += "?\n";
    } else {
        // Only the part after the last slash is stored: "/data/a.hdf" gives "a.hdf".
        const char *slash = strrchr(path, '/');
        content += std::string(slash ? slash + 1 : path) + "\n";
    }
    char file[1024];
    gryvane::settings_path("LastDir", file, sizeof file);
    gryvane::write_settings_file(file, content.data(), content.size());
}

void HDF_read_maindir() {
    char file[1024];
    gryvane::settings_path("LastDir", file, sizeof file);
    // Three lines, each a path or a name.
    FILE *f = gryvane::open_state_file(file, 3 * (PATH_MAX + 1));
    if (!f) return;
    // One field per line, as written: paths and names may hold blanks.
    std::string fields[3];
    int read = 0;
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t n;
    while (read < 3 && (n = getline(&line, &capacity, f)) >= 0) {
        // A last line without a newline is taken whole.
        if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
        fields[read++].assign(line, (size_t)n);
    }
    free(line);
    fclose(f);
    // Fields that do not fit the browser fields are ignored rather than cut.
    auto fits = [](const std::string &s, size_t size) { return !s.empty() && s.size() < size; };
    // The size test is strict, which leaves room for the terminating zero that strcpy writes.
    if (read > 0 && fits(fields[0], sizeof dirName) && is_directory(fields[0].c_str()))
        strcpy(dirName, fields[0].c_str());
    if (read > 1 && fields[1] != "?" && fits(fields[1], sizeof fileFilter))
        strcpy(fileFilter, fields[1].c_str());
    if (read > 2 && fields[2] != "?" && fits(fields[2], sizeof fileName))
        strcpy(fileName, fields[2].c_str());
}
