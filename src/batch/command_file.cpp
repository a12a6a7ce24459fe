// Recognition of command files, the directory pre-pass and the batch hand-off.
#include "batch/batch.h"

#include "app/app.h"
#include "modis/modis.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <vector>

namespace gryvane {

namespace {

// Keywords whose presence makes a text file a command file (compared over the whole word).
const char *const kRecognitionKeywords[] = {
    "VERBOSE", "SEND_SYSTEM", "SET_INPUT_DIRECTORY", "SET_OUTPUT_DIRECTORY",
    "SET_INPUT_HDF_FILE", "SELECT_SDS", "ANCILIARY_PRINT", "MODIS_GEOMETRY_PRINT",
    "EXPORT_MODIS_RAW_SDS", "EXPORT_RAW_SDS", "EXPORT_MODIS_PROJECTED_SDS",
    "EXPORT_MODIS_RAW_SDS_TO_HDF", "EXPORT_MODIS_PROJECTED_SDS_TO_HDF",
    "CREATE_MODIS_RGB_IMAGE", "CREATE_MODIS_JPEG_IMAGE", "CREATE_MODIS_GEOTIFF_IMAGE",
    "EXPORT_MODIS_GEOTIFF_SDS", "CREATE_MODIS_SDS_JPEG_IMAGE",
    "CREATE_MODIS_SDS_GEOTIFF_IMAGE", "SET_PROJECTION_TO_GEOMETRY",
    "CREATE_MODIS_RGB_MOSAIC", "CREATE_MODIS_RGB_HDF_MOSAIC", "CREATE_MODIS_SDS_MOSAIC",
    "CREATE_MODIS_SDS_HDF_MOSAIC", "SET_MODIS_PIXEL_FILTER", "SEND_TO_PRINTER",
    "SEND_TO_PS_FILE", "SEND_EXIT", "SET_BORDERLIGHTNING", "SET_MISC_OPTIONS",
};

bool readable(const char *path) {
    FILE *f = fopen(path, "r");
    if (!f) return false;
    fclose(f);
    return true;
}

// Lines of a file, without their line ends.
std::vector<std::string> read_lines(const char *path) {
    std::vector<std::string> lines;
    FILE *f = fopen(path, "r");
    if (!f) return lines;
    std::string line;
    int c;
    while ((c = fgetc(f)) != EOF) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(char(c));
        }
    }
    if (!line.empty()) lines.push_back(line);
    fclose(f);
    return lines;
}

// First word of a line that is not a comment or blank; empty otherwise.
std::string first_word(const std::string &line) {
    if (line.size() < 2 || line[0] == '#') return "";
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') return "";
    size_t end = line.find_first_of(" \t", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A directory name: the first word, or the text between double quotes.
std::string directory_value(const std::string &rest) {
    size_t start = rest.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    if (rest[start] == '"') {
        size_t end = rest.find('"', start + 1);
        std::string v = rest.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        while (v.size() > 1 && v.back() == ' ') v.pop_back();
        return v;
    }
    size_t end = rest.find_first_of(" \t", start);
    return rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool is_directory(const std::string &path) {
    DIR *d = opendir(path.c_str());
    if (!d) return false;
    closedir(d);
    return true;
}

}  // namespace

bool is_text_file(const char *path) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    std::vector<unsigned char> buf(2000000);
    size_t n = fread(buf.data(), 1, buf.size(), f);
    fclose(f);
    if (n <= 9) return true;
    size_t odd = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = buf[i];
        if (!((c >= 32 && c <= 126) || c == '\t' || c == '\n' || c == '\r')) ++odd;
    }
    return odd * 100 / n <= 20;
}

bool isfilecommand(const char *path) {
    for (const std::string &line : read_lines(path)) {
        std::string word = first_word(line);
        if (word.empty()) continue;
        for (const char *k : kRecognitionKeywords)
            if (strcasecmp(word.c_str(), k) == 0) return true;
    }
    return false;
}

}  // namespace gryvane

int main_command_file_nanalfirst(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (!gryvane::readable(argv[i]) || !gryvane::is_text_file(argv[i])) continue;
        for (const std::string &line : gryvane::read_lines(argv[i])) {
            std::string word = gryvane::first_word(line);
            if (word.empty()) continue;
            size_t at = line.find(word) + word.size();
            std::string value = gryvane::directory_value(line.substr(at));
            if (strncasecmp(word.c_str(), "SET_HOME_DIRECTORY", 18) == 0) {
                if (!gryvane::is_directory(value)) {
                    printf("set_home_directory error unknown file!! (%s)\n", value.c_str());
                    continue;
                }
                snprintf(dirHome, sizeof dirHome, "%s", value.c_str());
            } else if (strncasecmp(word.c_str(), "SET_MAP_DIRECTORY", 17) == 0) {
                if (!gryvane::is_directory(value)) {
                    printf("set_map_directory error unknown file!! (%s)\n", value.c_str());
                    continue;
                }
                free(MAPDIRECT);
                MAPDIRECT = strdup(value.c_str());
            } else if (strncasecmp(word.c_str(), "SET_TMP_DIRECTORY", 17) == 0) {
                if (!gryvane::is_directory(value)) {
                    printf("set_tmp_directory error unknown file!! (%s)\n", value.c_str());
                    continue;
                }
                free(MISCFILES.tmpDir);
                MISCFILES.tmpDir = strndup(value.c_str(), 511);
            }
        }
        return 1;
    }
    return 0;
}

int main_command_file_nanal(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (!gryvane::readable(argv[i]) || !gryvane::is_text_file(argv[i])) continue;
        if (!gryvane::isfilecommand(argv[i])) continue;
        NODISPLAY = 1;
        // The commands themselves are not interpreted here; the run ends as a command file
        // ends, removing the temporary files.
        destroy_tmp_files(1, 0);
        destroy_tmp_atmfiles(1, 0);
        gryvane::remove_run_tmp_dir();
        return 1;
    }
    return 0;
}

void NoDisplayMode(int, char **) {}
