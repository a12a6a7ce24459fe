// Companion files of a granule: the same granule under another product prefix.
#include <unistd.h>

#include <hdf/mfhdf.h>

#include <cctype>
#include <string>

#include "hdf/hdf.h"
#include "modis/modis.h"

namespace {

// Prefix lists, searched in order.
const char *const LATLON_STR[] = {"MOD02HKM", "MYD02HKM", "MOD02QKM", "MYD02QKM", "MOD03",
                                  "MYD03",    "MODOCQC",  "MYDOCQC",  "GSUB1",    "MOD021SS",
                                  "MYD021SS"};
const char *const GEOMETRY_STR[] = {"MOD021KM", "MYD021KM", "MOD021SS",
                                    "MYD021SS", "MOD03",    "MYD03"};
const char *const M250_STR_1[] = {"MOD021KM", "MYD021KM", "GSUB1", "MOD021SS", "MYD021SS"};
const char *const M250_STR_2[] = {"MOD02HKM", "MYD02HKM"};

// First position of "MO" or "MY" (any case) in the base name; -1 when none.
long modis_position(const std::string &base) {
    for (size_t i = 0; i + 1 < base.size(); i++)
        if (std::toupper((unsigned char)base[i]) == 'M' &&
            (std::toupper((unsigned char)base[i + 1]) == 'O' ||
             std::toupper((unsigned char)base[i + 1]) == 'Y'))
            return (long)i;
    return -1;
}

// Stand-in search: prefix + granule suffix, beside the granule only, exact name.
template <size_t N>
int32_t open_beside(const char *name, const char *const (&prefixes)[N]) {
    if (!name) return -1;
    const std::string path(name);
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = path.substr(dir.size());
    const long at = modis_position(base);
    if (at < 0) return -1;
    const size_t dot = base.find('.', (size_t)at);
    if (dot == std::string::npos) return -1;
    const std::string suffix = base.substr(dot);
    for (const char *prefix : prefixes) {
        const std::string candidate = dir + prefix + suffix;
        if (access(candidate.c_str(), R_OK) == 0)
            return SDSTART(candidate.c_str(), DFACC_READ);
    }
    return -1;
}

}  // namespace

// Without a companion beside it the granule itself is taken.
int get_file_ASSDIR(int kind, const char *name, int) {
    const int32_t sd = kind == 0 ? open_beside(name, LATLON_STR) : open_beside(name, GEOMETRY_STR);
    return sd != -1 || !name ? sd : SDSTART(name, DFACC_READ);
}

int32_t check_file_for250m(int kind, const char *name) {
    return kind == 1 ? open_beside(name, M250_STR_1) : open_beside(name, M250_STR_2);
}
