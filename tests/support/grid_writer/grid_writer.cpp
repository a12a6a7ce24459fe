// Writes HDF-EOS grid files for the tests with the HDF-EOS library itself, as a program
// of its own: HDF-EOS re-initialises GCTP's shared state, which must never happen inside
// a test process.
//
//   grid_writer FILE NAME PROJ XDIM YDIM ULX ULY LRX LRY PARAMS FIELDS [NAME PROJ ...]
//
// PROJ: GEO, SNSOID, ISINUS, CEA, LAMAZ. PARAMS: up to 13 comma-separated projection
// parameters, or "-". FIELDS: comma-separated field names or "-"; a field whose name begins with
// "row" holds its row index, any other its column index (16-bit, deflate-compressed).
#include <hdf/mfhdf.h>
#include <HdfEosDef.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

int projection_code(const std::string &name) {
    if (name == "GEO") return GCTP_GEO;
    if (name == "SNSOID") return GCTP_SNSOID;
    if (name == "ISINUS") return GCTP_ISINUS;
    if (name == "CEA") return GCTP_CEA;
    if (name == "LAMAZ") return GCTP_LAMAZ;
    return -1;
}

std::vector<std::string> split(const std::string &text) {
    std::vector<std::string> parts;
    if (text == "-") return parts;
    std::stringstream s(text);
    std::string part;
    while (std::getline(s, part, ',')) parts.push_back(part);
    return parts;
}

bool write_grid(int32 file, char **a) {
    std::string name = a[0];
    const int code = projection_code(a[1]);
    const int32 xdim = std::atoi(a[2]), ydim = std::atoi(a[3]);
    float64 ul[2] = {std::strtod(a[4], nullptr), std::strtod(a[5], nullptr)};
    float64 lr[2] = {std::strtod(a[6], nullptr), std::strtod(a[7], nullptr)};
    float64 params[13] = {};
    const std::vector<std::string> p = split(a[8]);
    for (size_t k = 0; k < p.size() && k < 13; k++) params[k] = std::strtod(p[k].c_str(), nullptr);
    if (code < 0 || xdim < 1 || ydim < 1) return false;
    int32 grid = GDcreate(file, &name[0], xdim, ydim, ul, lr);
    if (grid == FAIL) return false;
    bool ok = GDdefproj(grid, code, 0, code == GCTP_GEO ? 0 : -1, params) == SUCCEED &&
              GDdeforigin(grid, HDFE_GD_UL) == SUCCEED;
    for (const std::string &field : split(a[9])) {
        intn comp[5] = {1};
        ok = ok && GDdefcomp(grid, HDFE_COMP_DEFLATE, comp) == SUCCEED &&
             GDdeffield(grid, field.c_str(), "YDim,XDim", DFNT_UINT16, HDFE_NOMERGE) == SUCCEED;
        if (!ok) break;
        std::vector<uint16> values((size_t)xdim * ydim);
        const bool rows = field.compare(0, 3, "row") == 0;
        for (int32 r = 0; r < ydim; r++)
            for (int32 c = 0; c < xdim; c++)
                values[(size_t)r * xdim + c] = (uint16)(rows ? r : c);
        ok = GDwritefield(grid, field.c_str(), nullptr, nullptr, nullptr, values.data()) ==
             SUCCEED;
    }
    return GDdetach(grid) == SUCCEED && ok;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 12 || (argc - 2) % 10 != 0) {
        std::fprintf(stderr, "usage: grid_writer FILE (NAME PROJ XDIM YDIM ULX ULY LRX LRY "
                             "PARAMS FIELDS)...\n");
        return 2;
    }
    int32 file = GDopen(argv[1], DFACC_CREATE);
    if (file == FAIL) return 1;
    bool ok = true;
    for (int k = 2; k < argc && ok; k += 10) ok = write_grid(file, argv + k);
    if (GDclose(file) != SUCCEED) ok = false;
    return ok ? 0 : 1;
}
