// The hardcopy device table: the devices a plot can be printed or saved to.
#include <cstdlib>
#include <cstring>

#include "plot/plot.h"

// Holds the device table that the hardcopy code reads by index. STR_hard_devices fills both
// entries through fill, and must run before a plot is printed, since until then the names and
// start functions are null.
HardcopyDevice hard_devices[2];
int hard_count = 2;

namespace {

// Frees the earlier copy, so filling the table again does not leak; the first time it frees a null
// pointer.
char *own_copy(char *old, const char *text) {
    std::free(old);
    return strdup(text);
}

void fill(HardcopyDevice &d, const char *name, HardcopyInit init, const char *file,
          const char *printer, float maxDimension, const char *titleFont, float titleSize,
          const char *axisFont, float axisSize) {
    d.name = own_copy(d.name, name);
    d.init = init;
    d.spooler = own_copy(d.spooler, "lpr -P%s");
    std::snprintf(d.defaultFile, sizeof d.defaultFile, "%s", file);
    std::snprintf(d.defaultPrinter, sizeof d.defaultPrinter, "%s", printer);
    d.maxDimension = maxDimension;
    std::snprintf(d.titleFont, sizeof d.titleFont, "%s", titleFont);
    d.titleSize = titleSize;
    std::snprintf(d.axisFont, sizeof d.axisFont, "%s", axisFont);
    d.axisSize = axisSize;
}

}  // namespace

// The order is fixed: gra_postcript takes entry 1 as the PostScript device.
void STR_hard_devices() {
    fill(hard_devices[0], "HPGL", hpglInit, "zentil.hpgl", "paper", 27.5f, "1", 14.0f, "1", 12.0f);
    fill(hard_devices[1], "Postscript", psInit, "zentil.ps", "lps40", 19.0f, "Times-Bold-iso",
         17.1f, "Times-Roman-iso", 10.2f);
    hard_count = 2;
}
