// Per-user settings files: the settings directory, the safe write of every per-user file,
// and the table of the files that hold one value (MAPPATH, MANPATH, Brightness …).
#include "app/app.h"
#include "app/hook.h"
#include "app/hooks.h"
#include "app/state_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace gryvane {

int lastColorLut = -1;

std::string settings_directory() { return std::string(dirHome) + "/.Gryvane"; }

void settings_path(const char *name, char *out, size_t outSize) {
    snprintf(out, outSize, "%s/%s", settings_directory().c_str(), name);
}

bool write_settings_file(const char *path, const char *content, size_t length, unsigned mode) {
    std::string tmpl = std::string(path) + ".XXXXXX";
    int fd = mkstemp(&tmpl[0]);
    if (fd < 0) return false;
    // mkstemp makes the file private; give it the mode a plain creation would have.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, mode_t(mode) & ~mask);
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

bool chosen_lut(double number) { return number != -1; }

// Every per-user file that holds one value of app's own; those of higher floors come
// through a hook. Files of several values keep their own formats.
const OneValueSetting kOneValueSettings[] = {
    {"MAPPATH", SettingKind::Word, 0, &MAPDIRECT, nullptr},
    {"MANPATH", SettingKind::Word, 0, &MISCFILES.tmpDir, nullptr},
    {"LastColorLut", SettingKind::Integer, -1, &lastColorLut, chosen_lut},
};

// The first white-space-delimited word (at most 511 characters), malloc'd; null when none.
char *read_first_word(FILE *f) {
    char *value = (char *)calloc(512, 1);
    if (value && fscanf(f, "%511s", value) != 1) {
        free(value);
        value = nullptr;
    }
    return value;
}

// The start of the file as text (the one number such a file holds fits in it).
std::string read_head(FILE *f) {
    char buf[64];
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    return std::string(buf, n);
}

bool read_value(const OneValueSetting &s, FILE *f) {
    if (s.kind == SettingKind::Word) {
        char *value = read_first_word(f);
        if (!value) return false;
        char **field = static_cast<char **>(s.field);
        free(*field);
        *field = value;
        return true;
    }
    const std::string head = read_head(f);
    char *end = nullptr;
    errno = 0;
    if (s.kind == SettingKind::Percent) {
        const float value = strtof(head.c_str(), &end);
        if (end == head.c_str() || (s.accept && !s.accept(double(value)))) return false;
        *static_cast<float *>(s.field) = value;
        return true;
    }
    const long value = strtol(head.c_str(), &end, 10);
    if (end == head.c_str() || errno != 0 || value < INT_MIN || value > INT_MAX) return false;
    if (s.accept && !s.accept(double(value))) return false;
    *static_cast<int *>(s.field) = int(value);
    return true;
}

std::string value_text(const OneValueSetting &s) {
    char line[64];
    switch (s.kind) {
    case SettingKind::Word: return *static_cast<char **>(s.field);
    case SettingKind::Integer: snprintf(line, sizeof line, "%d", *static_cast<int *>(s.field)); break;
    case SettingKind::IntegerLine: snprintf(line, sizeof line, "%d\n", *static_cast<int *>(s.field)); break;
    case SettingKind::Percent:
        snprintf(line, sizeof line, "%.2f\n", double(*static_cast<float *>(s.field)));
        break;
    }
    return line;
}

}  // namespace

const OneValueSetting *one_value_setting(const char *file) {
    for (const OneValueSetting &s : kOneValueSettings)
        if (strcmp(s.file, file) == 0) return &s;
    return call_hook(APP_HOOKS.higher_setting, file);
}

bool load_setting(const char *file) {
    const OneValueSetting *s = one_value_setting(file);
    if (!s) return false;
    char path[1024];
    settings_path(file, path, sizeof path);
    // One value: a word of at most 511 characters or a number.
    FILE *f = open_state_file(path, 4096);
    if (!f) return false;
    const bool read = read_value(*s, f);
    fclose(f);
    return read;
}

bool save_setting(const char *file) {
    const OneValueSetting *s = one_value_setting(file);
    if (!s || (s->kind == SettingKind::Word && !*static_cast<char **>(s->field))) return false;
    const std::string content = value_text(*s);
    char path[1024];
    settings_path(file, path, sizeof path);
    return write_settings_file(path, content.data(), content.size());
}

void reset_setting(const char *file) {
    const OneValueSetting *s = one_value_setting(file);
    if (!s) return;
    switch (s->kind) {
    case SettingKind::Word: {
        char **field = static_cast<char **>(s->field);
        free(*field);
        *field = nullptr;
        break;
    }
    case SettingKind::Integer:
    case SettingKind::IntegerLine: *static_cast<int *>(s->field) = int(s->startValue); break;
    case SettingKind::Percent: *static_cast<float *>(s->field) = float(s->startValue); break;
    }
}

}  // namespace gryvane

void load_mapdirect() { gryvane::load_setting("MAPPATH"); }

void save_mapdirect() {
    if (!gryvane::save_setting("MAPPATH") && !MAPDIRECT) load_mapdirect();
}

void load_mandirect() {
    if (!MISCFILES.tmpDir) gryvane::load_setting("MANPATH");
}

void save_mandirect() {
    if (!gryvane::save_setting("MANPATH") && !MISCFILES.tmpDir) load_mandirect();
}
