// Input file command: the HDF file or the list of files that later commands work on.
#include "batch/batch.h"

#include "app/app.h"
#include "hdf/hdf.h"
#include "proj/proj.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>

std::string HDFFILENAME;
// Sized by the first listing: a run that lists no directory never builds its strings.
std::vector<std::string> LDIRITEMSBK;

namespace gryvane {
namespace {

// Opens a plain input name as HDFFileName; false when it does not fit there or is no HDF
// file.
bool open_input(const std::string &path) {
    if (path.size() >= sizeof HDFFileName) return false;
    snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
    if (!Zel_readfilecheckHDF(HDFFileName)) return false;
    READ_GLOBALS(HDFFileName);
    return true;
}

void open_plain_name(const std::string &name, int echo) {
    std::string tried = name;
    bool opened = open_input(name);
    for (int i = 0; !opened && i < kAssocDirCount && ASSOCDIR[i]; ++i) {
        tried = std::string(ASSOCDIR[i]) + name;
        opened = open_input(tried);
    }
    if (!opened) {
        printf("set_input_hdf_file  error unknown file!! (%s)\n",
               name.empty() ? "no file name given" : tried.c_str());
        HDF_exitquitNetERR();
    }
    if (HDFVERBOSE && echo == 1) {
        printf("set_input_hdf_file  %s\n", HDFFileName);
        printf("      (-8b  image no %d:", int(HDFFILE.rasters8Count));
        printf("   -24b image no %d:", int(HDFFILE.rasters24Count));
        printf("   -SDS no       %d:", int(HDFFILE.sdsCount));
        printf("   -VDATA no     %d:)\n", int(HDFFILE.vdataCount));
    }
    HDFFILENAME.clear();
}

void list_pattern(const std::string &name) {
    const size_t slash = name.rfind('/');
    std::string filter;
    if (slash == std::string::npos) {
        filter = name;
        HDFFILENAME = dirName;
    } else {
        filter = name.substr(slash + 1);
        HDFFILENAME = name.substr(0, slash + 1);
    }
    std::vector<char> collapsed(filter.begin(), filter.end());
    collapsed.push_back('\0');
    collapse_stars(collapsed.data());
    for (std::string &slot : LDIRITEMSBK) slot.clear();
    // The file named before is no input of the commands after a pattern: the first of them
    // that needs one file names a listed one.
    HDFFileName[0] = '\0';
    // No file name is as long as the filter field: such a pattern matches nothing.
    if (strlen(collapsed.data()) < sizeof fileFilter) {
        snprintf(fileFilter, sizeof fileFilter, "%s", collapsed.data());
        ListDirBK(HDFFILENAME, LDIRITEMSBK, kInputListSize);
        for (std::string &slot : LDIRITEMSBK)
            if (!slot.empty() && IsDirectory(HDFFILENAME.c_str(), slot.c_str())) slot.clear();
    }
    // A pattern that lists no file leaves every later command without input: a mistake of
    // the line, said and failing the run, while the rest of the file still runs.
    const bool none = std::none_of(LDIRITEMSBK.begin(), LDIRITEMSBK.end(), [](const std::string &slot) {
        return !slot.empty() && slot != DIR_NOT_FOUND_ITEM && slot != NO_FILES_ITEM &&
               slot != TOO_MANY_FILES_ITEM;
    });
    if (none) {
        printf("%sthe pattern \"%s\" matches no file in %s!!\n", command_label().c_str(),
               filter.c_str(), HDFFILENAME.c_str());
        note_output_failure();
    }
    if (!HDFVERBOSE) return;
    printf("\n");
    for (size_t i = 0; i < LDIRITEMSBK.size(); ++i)
        if (!LDIRITEMSBK[i].empty()) printf("INPUT_FILES: %d: %s\n", int(i), LDIRITEMSBK[i].c_str());
    printf("\n");
}

}  // namespace
}  // namespace gryvane

void Ftrdec_set_input_file(char *rest, int echo) {
    std::string name;
    get_directory_name(rest, name);
    SDEND_ALL();
    gryvane::end_setting_lives(gryvane::SettingLife::Input);
    if (name.find('*') == std::string::npos)
        gryvane::open_plain_name(name, echo);
    else
        gryvane::list_pattern(name);
}

void ListDirBK(std::string &directory, std::vector<std::string> &list, int capacity) {
    while (!directory.empty() && directory.back() == ' ') directory.pop_back();
    if (directory.empty() || directory.back() != '/') directory.push_back('/');
    if (capacity < 3) return;
    if (list.size() < size_t(capacity)) list.resize(size_t(capacity));
    for (int i = 0; i < capacity; ++i) list[size_t(i)].clear();
    int stored = 0;
    bool cut = false;
    if (DIR *d = opendir(directory.c_str())) {
        while (const dirent *entry = readdir(d)) {
            if (entry->d_name[0] == '.') continue;
            std::string item = entry->d_name;
            if (IsDirectory(directory.c_str(), entry->d_name)) item += "/";
            list[size_t(stored++)] = std::move(item);
            if (stored >= capacity - 2) {
                cut = true;
                break;
            }
        }
        closedir(d);
        if (stored == 0) list[size_t(stored++)] = NO_FILES_ITEM;
    } else {
        list[size_t(stored++)] = DIR_NOT_FOUND_ITEM;
    }
    // Byte order, as strcmp gives it.
    std::sort(list.begin(), list.begin() + stored);
    FilterBK(list, stored);
    if (cut) list[size_t(stored)] = TOO_MANY_FILES_ITEM;
}

void FilterBK(std::vector<std::string> &list, int count) {
    if (!fileFilter[0]) return;
    gryvane::collapse_stars(fileFilter);
    count = std::min(count, int(list.size()));
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        std::string &item = list[size_t(i)];
        if (gryvane::filter_match(fileFilter, item.c_str())) {
            if (kept != i) list[size_t(kept)] = std::move(item);
            ++kept;
        }
    }
    for (int i = kept; i < count; ++i) list[size_t(i)].clear();
}
