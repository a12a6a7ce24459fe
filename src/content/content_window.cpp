// The file-content window's services as the read-files window calls them. The window is
// not built yet: each only records its call.
#include "content/content.h"

#include "app/journal.h"

void Hdf_reset_listeOther() { gryvane::note_call("Hdf_reset_listeOther"); }

void HDF_filecontentExit() { gryvane::note_call("HDF_filecontentExit"); }

void SET_content_title(const char *path) { gryvane::note_call("SET_content_title", path ? path : ""); }

void HDF_popupcontent() { gryvane::note_call("HDF_popupcontent"); }

int Hdf_load_init(int value) {
    gryvane::note_call("Hdf_load_init");
    return value;
}

void HDF_readfileselectplotsel() { gryvane::note_call("HDF_readfileselectplotsel"); }

void Small_map_Expose2(void *) { gryvane::note_call("Small_map_Expose2"); }
