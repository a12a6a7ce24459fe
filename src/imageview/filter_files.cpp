// Files of the pixel-filter conditions.
#include <hdf/mfhdf.h>

#include <string>

#include "hdf/hdf.h"
#include "hdf/input_probe.h"
#include "imageview/pixel_filter.h"

// Opens a mask file for reading and returns its SD identifier, or -1. An empty name means the
// input itself, through SDSTART; "m.hdf" beside input "/d/a.hdf" becomes "/d/m.hdf", while names
// starting with "/" or "." are kept unchanged.
int32_t open_filter_file(const char *input, const char *maskfile) {
    if (!maskfile || !maskfile[0]) return input ? SDSTART(input, DFACC_READ) : -1;
    std::string path;
    if (maskfile[0] != '/' && maskfile[0] != '.' && input) {
        const std::string in(input);
        const size_t slash = in.rfind('/');
        if (slash != std::string::npos) path = in.substr(0, slash + 1);
    }
    path += maskfile;
    if (!gryvane::open_probe_passes(path.c_str(), false)) return -1;
    const int32_t sd = SDstart(path.c_str(), DFACC_READ);
    return sd == FAIL ? -1 : sd;
}
