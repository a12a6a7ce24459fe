// Path buffers of the update launcher.
#include "app/updater.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

// Cuts the text to DIRM_SIZE - 1 characters and always terminates it; memmove lets source and
// destination overlap.
void dirm_dup(const char *source, char *destination) {
    size_t n = std::strlen(source);
    if (n >= DIRM_SIZE) n = DIRM_SIZE - 1;
    std::memmove(destination, source, n);
    destination[n] = '\0';
}

// Joins in place, adding a slash only after a non-empty directory that lacks one. The length is
// checked before any write, so -1 leaves the directory unchanged.
int dirm_cat_file(char *directory, const char *name) {
    size_t dml = std::strlen(directory);
    bool slash = dml > 0 && directory[dml - 1] != '/';
    if (dml + (slash ? 1 : 0) + std::strlen(name) >= DIRM_SIZE) return -1;
    if (slash) directory[dml++] = '/';
    std::strcpy(directory + dml, name);
    return 0;
}

// Turns /a/b into /a, and /a into an empty string with result 0. A name without a slash is emptied
// and gives -1.
int dirm_parent(char *path) {
    if (std::strlen(path) < 2) return -1;
    char *slash = std::strrchr(path, '/');
    if (!slash) {
        path[0] = '\0';
        return -1;
    }
    *slash = '\0';
    return 0;
}

// Splits at the n-th slash from the right: /a/b/c with n = 2 gives /a and b/c. With too few
// slashes the whole path becomes the tail.
int dirm_rsplit(const char *path, int n, char *head, char *tail) {
    const size_t length = std::strlen(path);
    if (length == 0 || n < 1) return 0;
    int found = 0;
    for (size_t i = length; i-- > 0;) {
        if (path[i] != '/') continue;
        if (++found == n) {
            std::string h(path, i);
            dirm_dup(h.c_str(), head);
            dirm_dup(path + i + 1, tail);
            return n;
        }
    }
    head[0] = '\0';
    dirm_dup(path, tail);
    return found + 1;
}

void dirm_full_from_path(char *program) {
    if (std::strchr(program, '/')) return;
    const char *path = std::getenv("PATH");
    if (!path) return;
    std::string dirs(path);
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        char candidate[DIRM_SIZE];
        std::string dir = dirs.substr(start, end - start);
        dirm_dup(dir.c_str(), candidate);
        struct stat st;
        // The size test keeps a directory that dirm_dup had to shorten from being searched under a
        // wrong name.
        if (dir.size() < DIRM_SIZE && dirm_cat_file(candidate, program) == 0 &&
            lstat(candidate, &st) == 0) {
            dirm_dup(candidate, program);
            return;
        }
        start = end + 1;
    }
}
