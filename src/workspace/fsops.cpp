// File-system steps of the workspace link, done with system calls instead of a shell.
#include "workspace/workspace.h"

#include <sys/stat.h>
#include <unistd.h>

namespace workspace {

bool replace_symlink(const std::string &target, const std::string &link) {
    struct stat st;
    // Only an old link is replaced: a file or directory of that name is left alone.
    if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(link.c_str());
    return symlink(target.c_str(), link.c_str()) == 0;
}

}  // namespace workspace
