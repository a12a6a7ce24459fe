// Per-user settings directory and the LastDir file.
#include "hdf/hdf.h"

#include "app/app.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace {

std::string settings_dir() { return std::string(dirHome) + "/.Gryvane"; }

bool is_directory(const char *path) {
    DIR *d = opendir(path);
    if (!d) return false;
    closedir(d);
    return true;
}

}  // namespace

bool HDF_make_settings_dir() {
    std::string dir = settings_dir();
    if (is_directory(dir.c_str())) return true;
    if (mkdir(dir.c_str(), 0755) != 0) {
        printf("Can't create or open: %s\n", dir.c_str());
        return false;
    }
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
    FILE *f = fopen(file, "r");
    if (!f) return;
    char word[512];
    if (fscanf(f, "%511s", word) == 1) {
        // Words that do not fit the browser fields are ignored rather than cut.
        if (strlen(word) < sizeof dirName && is_directory(word)) strcpy(dirName, word);
        if (fscanf(f, "%511s", word) == 1) {
            if (strcmp(word, "?") != 0 && strlen(word) < sizeof fileFilter) strcpy(fileFilter, word);
            if (fscanf(f, "%511s", word) == 1 && strcmp(word, "?") != 0 && strlen(word) < sizeof fileName)
                strcpy(fileName, word);
        }
    }
    fclose(f);
}
