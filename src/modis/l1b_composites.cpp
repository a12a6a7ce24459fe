// Level-1B RGB composites at the export size.
#include "app/journal.h"
#include "modis/composites.h"

// Stand-ins: the call is recorded and nothing is built.
int build_modis_RGBSPECFORMATSTD(const char *fileName, unsigned char **, int *, int *) {
    gryvane::note_call("build_modis_RGBSPECFORMATSTD", fileName ? fileName : "");
    return 0;
}

int build_modis_RGBSPECFORMATRAW(const char *fileName, unsigned char **, int *, int *) {
    gryvane::note_call("build_modis_RGBSPECFORMATRAW", fileName ? fileName : "");
    return 0;
}
