// Associated directories.
#include "proj/proj.h"

#include "app/app.h"
#include "app/journal.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

char *ASSOCDIR[kAssocDirCount] = {};

void init_assocdir() { UpdateDirectories(); }

// Stand-in for the window part: the table is reloaded from the per-user list.
void UpdateDirectories() {
    for (char *&d : ASSOCDIR) {
        free(d);
        d = nullptr;
    }
    std::ifstream in(gryvane::settings_directory() + "/ASSO_DIR_LIST");
    if (!in) return;
    std::string word;
    int next = 0;
    // Words of one character are dropped: a lone "#" does not switch a directory off.
    while (next < kAssocDirCount && in >> word)
        if (word.size() >= 2) ASSOCDIR[next++] = strdup(word.c_str());
}

// Stand-in: the associated-directories window is not built; the request is recorded.
void plot_setassodirect() { gryvane::note_call("plot_setassodirect"); }
