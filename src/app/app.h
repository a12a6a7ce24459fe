// Application shell: shared globals filled at start-up, the message service and the
// small system wrappers. Nothing here needs X; the form runtime and display services
// that do are declared in app/forms.h.
#pragma once

#include <cstdint>
#include <cstdio>

// Widget scale of the generated forms.
extern float WIDGET_ZOOM_X;
extern float WIDGET_ZOOM_Y;
extern int WIDGET_ZOOM;
extern int WIDGET_MARGIN;

// Run mode.
extern int NODISPLAY;         // 1 while a command file runs without a display
extern int NODISPLAYFROMNET;  // "-NODISPLAY": run driven by the workspace program
extern int JUSTALIST;         // "-LIST": print the file's content and exit

extern char *argv0;
extern char dirHome[340];
extern char DRAVOSTHome[340];
extern char *LOGINNAME;
extern char *MAPDIRECT;
extern char SATELLITE[64];
extern char text[4096];  // shared scratch buffer

// Temporary working files; the first field is the temporary directory, the rest belong
// to the granule model.
struct TempFileNames {
    char *tmpDir;
};
extern TempFileNames MISCFILES;

// Tells the user something: the message dialog, or stdout in a batch run.
void hdf_message(const char *message);

// Rounds half away from zero (NaN gives 0, out of range saturates).
int IROUND(double x);

// Orderly stops through the one clean-up; never return.
[[noreturn]] void HDF_exitquit();
[[noreturn]] void HDF_exitquitok();
