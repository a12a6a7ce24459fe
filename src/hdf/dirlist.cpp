// Directory browsing of the read-files window: listings, the file-name filter and the
// stack of directories left downwards.
#include "hdf/hdf.h"

#include "app/app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>
#include <unistd.h>

// Fills an item array with the names in a directory and remembers the positions at which
// directories were left. ListDir normalises the path, frees the old items, reads and sorts the
// names, then lets Filter move the matches to the front. The item arrays own their strings, and
// null marks an unused slot. Separately, stack_record_parent files the pending position under the
// parent's path and stack_position finds it again by exact comparison, so both depend on paths
// written the same way, with the closing "/".
char *ldirItems[LDIR_CAPACITY] = {};
int SCROLLEDLISTNB = 0;
PreviousDirEntry previous[PREVIOUS_DIRS] = {};
int loop_previous_nb = 0;
int previous_cbs_position = -1;

const char DIR_NOT_FOUND_ITEM[] = "Directory Not Found";
const char NO_FILES_ITEM[] = "*****     No files     ******";
const char TOO_MANY_FILES_ITEM[] = "*****  Too many files   *****";

namespace {

// Gives the free entries position 1, the first item, where zero initialisation alone would leave
// 0.
struct StackStart {
    StackStart() {
        for (auto &e : previous) e = {nullptr, 1};
    }
} g_stackStart;

void release_items(char **items, int capacity) {
    for (int i = 0; i < capacity; i++) {
        std::free(items[i]);
        items[i] = nullptr;
    }
}

// The directory above D that is recorded before D is listed: /a/b/c/ gives /a/b/.
std::string parent_prefix(const char *dir) {
    size_t n = std::strlen(dir);
    if (n <= 2) return dir;
    size_t i = n - 2;
    while (i > 0 && dir[i] != '/') i--;
    return std::string(dir, i + 1);
}

}  // namespace

char *malloccpy(const char *text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    char *copy = (char *)std::malloc(n);
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// qsort passes pointers to the array's elements, hence the extra indirection. The order is by
// byte, so in ASCII "Z" comes before "a".
int pstrcmp(const void *a, const void *b) {
    return std::strcmp(*(char *const *)a, *(char *const *)b);
}

// Tests by opening, so a link to a directory counts as one, while a directory that cannot be
// opened does not.
int IsDirectory(const char *directory, const char *name) {
    std::string path = std::string(directory ? directory : "") + "/" + (name ? name : "");
    DIR *d = opendir(path.c_str());
    if (!d) return 0;
    closedir(d);
    return 1;
}

// Both groups keep their sorted order, and without a match the array stays as it was. Directories
// are tested with their "/", so "*.hdf" does not match "old.hdf/".
void Filter(char **items, int count) {
    if (!fileFilter[0] || count <= 0) return;
    gryvane::collapse_stars(fileFilter);
    std::vector<char *> matching, others;
    for (int i = 0; i < count; i++)
        (gryvane::filter_match(fileFilter, items[i]) ? matching : others).push_back(items[i]);
    if (matching.empty()) return;
    std::copy(matching.begin(), matching.end(), items);
    std::copy(others.begin(), others.end(), items + matching.size());
}

void ListDir(char *path, char **items, int capacity, size_t pathSize) {
    gryvane::normalise_dir(path, pathSize);
    release_items(items, capacity);
    if (capacity < 3) return;
    DIR *d = opendir(path);
    if (!d) {
        items[0] = malloccpy(DIR_NOT_FOUND_ITEM);
        return;
    }
    int stored = 0;
    bool cut = false;
    while (struct dirent *entry = readdir(d)) {
        if (entry->d_name[0] != '.') {
            std::string name = entry->d_name;
            if (IsDirectory(path, entry->d_name)) name += "/";
            // A name whose copy cannot be had is left out; the listing stays usable.
            if (char *copy = malloccpy(name.c_str())) items[stored++] = copy;
        }
        // Keeps two slots back: with a capacity of 1024, names fill at most slots 0 to 1021, the
        // message can take 1022, and 1023 stays null to end the list.
        if (stored >= capacity - 2) {
            cut = true;
            break;
        }
    }
    closedir(d);
    if (stored == 0) {
        items[0] = malloccpy(NO_FILES_ITEM);
        return;
    }
    if (stored > 1) std::qsort(items, (size_t)stored, sizeof(char *), pstrcmp);
    Filter(items, stored);
    // Added after sorting and filtering so that it remains the last item.
    if (cut) items[stored] = malloccpy(TOO_MANY_FILES_ITEM);
}

// Start-up set-up of the browser: the working directory unless a directory is already set.
void File_listinit() {
    for (auto &item : ldirItems) item = nullptr;
    if (!dirName[0]) {
        // One byte shorter than dirName, which leaves room for the "/" appended below.
        char cwd[339];
        if (!getcwd(cwd, sizeof cwd)) {
            printf("Main directory read error\n");
            HDF_exitquit();
        }
        snprintf(dirName, sizeof dirName, "%s%s", cwd, strcmp(cwd, "/") == 0 ? "" : "/");
    }
    fileName[0] = '\0';
    snprintf(dirUser, sizeof dirUser, "%s", dirName);
    if (!dirHome[0]) {
        const char *home = getenv("HOME");
        if (home) snprintf(dirHome, sizeof dirHome, "%s", home);
    }
    fileFilter[0] = '\0';
    ListDir(dirName, ldirItems, LDIR_CAPACITY, sizeof dirName);
}

namespace gryvane {

bool filter_match(const char *filter, const char *name) {
    const char *star = std::strchr(filter, '*');
    if (!star) return std::strcmp(filter, name) == 0;
    std::vector<std::string> pieces;
    for (const char *p = filter;;) {
        const char *next = std::strchr(p, '*');
        if (!next) {
            pieces.emplace_back(p);
            break;
        }
        pieces.emplace_back(p, next);
        p = next + 1;
    }
    std::string n(name);
    if (n.compare(0, pieces.front().size(), pieces.front()) != 0) return false;
    size_t pos = pieces.front().size();
    // Each middle piece takes its first occurrence after the previous one, which leaves the most
    // text for the pieces still to come.
    for (size_t i = 1; i + 1 < pieces.size(); i++) {
        size_t found = n.find(pieces[i], pos);
        if (found == std::string::npos) return false;
        pos = found + pieces[i].size();
    }
    const std::string &last = pieces.back();
    // Characters used by earlier pieces cannot serve again: "ab*ba" does not match "aba", where
    // only 1 character is left for a last piece of 2.
    size_t rest = n.size() - pos;
    return rest >= last.size() && n.compare(n.size() - last.size(), last.size(), last) == 0;
}

void collapse_stars(char *filter) {
    char *out = filter;
    for (const char *in = filter; *in; in++)
        if (!(*in == '*' && out > filter && out[-1] == '*')) *out++ = *in;
    *out = '\0';
}

void normalise_dir(char *path, size_t size) {
    size_t n = std::strlen(path);
    while (n > 0 && path[n - 1] == ' ') n--;
    if (n == 0) return;
    if (path[n - 1] == '/') {
        path[n] = '\0';
    } else if (n + 1 < size) {
        path[n] = '/';
        path[n + 1] = '\0';
    } else {
        path[n] = '\0';  // no room for the "/": the directory is still listed
    }
}

void dir_back(const char *text, char *out, size_t size) {
    size_t n = std::strlen(text);
    size_t end = 0;
    // The search starts before a closing "/": "/a/b/" gives "/a/", while "/a/" reaches only the
    // leading slash and falls back to "/".
    if (n >= 3) {
        size_t i = n - 2;
        while (i > 0 && text[i] != '/') i--;
        if (i > 0) end = i + 1;
    }
    if (end == 0) std::snprintf(out, size, "/");
    else std::snprintf(out, size, "%.*s", (int)end, text);
}

void stack_record_parent(const char *dir) {
    std::string prefix = parent_prefix(dir);
    for (auto &e : previous) {
        if (e.name && prefix == e.name) {
            // With nothing pending, the position remembered earlier is kept.
            if (previous_cbs_position > 0) {
                e.position = previous_cbs_position;
                previous_cbs_position = -1;
            }
            return;
        }
    }
    PreviousDirEntry *slot = nullptr;
    for (auto &e : previous)
        if (!e.name) {
            slot = &e;
            break;
        }
    if (!slot) {
        // When all entries are in use they are replaced in turn. The counter moves first, so from
        // 0 the first one replaced is entry 1, and after entry 47 comes entry 0.
        if (++loop_previous_nb >= PREVIOUS_DIRS) loop_previous_nb = 0;
        slot = &previous[loop_previous_nb];
    }
    slot->position = previous_cbs_position > 0 ? previous_cbs_position : 1;
    std::free(slot->name);
    slot->name = malloccpy(prefix.c_str());
    // The pending position is used up here, so it cannot be filed under another directory later.
    previous_cbs_position = -1;
}

int stack_position(const char *dir) {
    for (const auto &e : previous)
        if (e.name && std::strcmp(e.name, dir) == 0) return e.position;
    return -1;
}

}  // namespace gryvane
