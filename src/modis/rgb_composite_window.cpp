// RGB composite window of level-1B granules: the file whose viewing geometry is built.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "modis/modis.h"

int is_same_MODIS(const char *name) {
    return name && ATMCOR.l1bFileName && std::strcmp(ATMCOR.l1bFileName, name) == 0 ? 1 : 0;
}

void set_same_MODIS(const char *name) {
    std::free(ATMCOR.l1bFileName);
    ATMCOR.l1bFileName = name ? strdup(name) : nullptr;
}

void view_message(const char *name) {
    if (RGBSHIFT.mode == 2) return;
    std::printf("Error on open satellite view geometry %s\n", name ? name : "");
    std::fflush(stdout);
    hdf_message("Satellite view geometry files unknown!!");
}
