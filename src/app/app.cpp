// Shared globals of the application shell and the message service.
#include "app/app.h"

#include <cstdlib>

float WIDGET_ZOOM_X = 1.0f;
float WIDGET_ZOOM_Y = 1.0f;
int WIDGET_ZOOM = 100;
int WIDGET_MARGIN = 2;

int NODISPLAY = 0;
int NODISPLAYFROMNET = 0;
int JUSTALIST = 0;

char *argv0 = nullptr;
char dirHome[340] = "";
char DRAVOSTHome[340] = "";
char *LOGINNAME = nullptr;
char *MAPDIRECT = nullptr;
char SATELLITE[64] = "MODIS";
char text[4096];

TempFileNames MISCFILES = {};

void hdf_message(const char *message) {
    // Until the message dialog exists every run reports on standard output.
    std::printf("%s\n", message ? message : "");
}

[[noreturn]] void HDF_exitquit() {
    std::fflush(stdout);
    std::exit(-1);
}

[[noreturn]] void HDF_exitquitok() {
    std::fflush(stdout);
    std::exit(0);
}
