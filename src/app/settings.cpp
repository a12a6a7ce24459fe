// Per-user settings files of the application shell: MAPPATH and MANPATH, and the safe
// write of every per-user file.
#include "app/app.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace gryvane {

void settings_path(const char *name, char *out, size_t outSize) {
    snprintf(out, outSize, "%s/.Gryvane/%s", dirHome, name);
}

bool write_settings_file(const char *path, const char *content, size_t length) {
    std::string tmpl = std::string(path) + ".XXXXXX";
    int fd = mkstemp(&tmpl[0]);
    if (fd < 0) return false;
    // mkstemp makes the file private; give it the mode a plain creation would have.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    size_t done = 0;
    while (done < length) {
        ssize_t w = write(fd, content + done, length - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += size_t(w);
    }
    bool ok = done == length;
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmpl.c_str(), path) != 0) ok = false;
    if (!ok) unlink(tmpl.c_str());
    return ok;
}

namespace {

// Reads the first white-space-delimited word (at most 511 characters) of a settings file.
char *read_first_word(const char *name) {
    char path[1024];
    settings_path(name, path, sizeof path);
    FILE *f = fopen(path, "r");
    if (!f) return nullptr;
    char *value = (char *)calloc(512, 1);
    if (value && fscanf(f, "%511s", value) != 1) {
        free(value);
        value = nullptr;
    }
    fclose(f);
    return value;
}

void write_word(const char *name, const char *value) {
    char path[1024];
    settings_path(name, path, sizeof path);
    write_settings_file(path, value, strlen(value));
}

}  // namespace
}  // namespace gryvane

void load_mapdirect() {
    char *value = gryvane::read_first_word("MAPPATH");
    if (!value) return;
    free(MAPDIRECT);
    MAPDIRECT = value;
}

void save_mapdirect() {
    if (MAPDIRECT) gryvane::write_word("MAPPATH", MAPDIRECT);
    else load_mapdirect();
}

void load_mandirect() {
    if (MISCFILES.tmpDir) return;
    MISCFILES.tmpDir = gryvane::read_first_word("MANPATH");
}

void save_mandirect() {
    if (MISCFILES.tmpDir) gryvane::write_word("MANPATH", MISCFILES.tmpDir);
    else load_mandirect();
}
