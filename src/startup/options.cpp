// The option pass that reaches higher floors: the widget scale and the files named on the
// command line.
#include "startup/startup.h"

#include "app/app.h"
#include "hdf/hdf.h"
#include "hdf/regular_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <strings.h>

void get_hdf_param(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        int found = 0, zoom = 100;
        ParseArgs(i, "-zoom", nullptr, 3, &found, &zoom, argv, argc);
        if (found) {
            gryvane::set_widget_zoom(zoom);
            continue;
        }
        bool notRegular = false;
        const std::string fault = gryvane::regular_file_fault(argv[i], &notRegular);
        if (!fault.empty() && !notRegular) {
            // The window still opens, but never without a word about the file it lacks;
            // options and their values are no file names.
            const bool optionValue = i > 1 && (strcasecmp(argv[i - 1], "-zoom") == 0 ||
                                               strcasecmp(argv[i - 1], "-dirhome") == 0);
            if (argv[i][0] != '-' && !optionValue) {
                std::printf("Unable to open %s: %s\n", argv[i], fault.c_str());
                // A listing lists the named file or nothing: never the one opened before.
                if (JUSTALIST) {
                    std::fflush(stdout);
                    std::exit(1);
                }
            }
            continue;
        }
        // A directory or a FIFO is refused by a listing at once; the window takes it as
        // the file given, and says why it does not open it.
        if (notRegular && JUSTALIST) {
            struct stat st;
            const bool directory = stat(argv[i], &st) == 0 && S_ISDIR(st.st_mode);
            std::printf("Unable to %s %s: %s\n", directory ? "list" : "open", argv[i], fault.c_str());
            std::fflush(stdout);
            std::exit(1);
        }
        gryvane::file_argument_directory(argv[i], dirName, sizeof dirName);
        HDF_write_maindir(argv[i]);
    }
}
