// Directory browsing of the read-files window.
#include "hdf/hdf.h"

#include "app/app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Start directory of the browser: the working directory unless already set.
void File_listinit() {
    if (!dirName[0]) {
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
}
