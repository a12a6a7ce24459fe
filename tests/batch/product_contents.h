// What a product holds, for comparing the products of two runs: the bytes of a file, or for
// an HDF file its data sets (name, type, sizes and values), since the library also stores
// the name of the staging file that the writer renames.
#pragma once

#include <hdf/mfhdf.h>

#include <string>
#include <vector>

#include "support/test_env.h"

namespace gryvane_test {

inline std::string hdf_data_sets(const std::string &path) {
    const int32 sd = SDstart(path.c_str(), DFACC_READ);
    if (sd == FAIL) return "unreadable HDF file";
    int32 count = 0, globals = 0;
    std::string out;
    if (SDfileinfo(sd, &count, &globals) == FAIL) count = 0;
    for (int32 i = 0; i < count; ++i) {
        const int32 sds = SDselect(sd, i);
        char name[H4_MAX_NC_NAME + 1] = {};
        int32 rank = 0, dims[H4_MAX_VAR_DIMS] = {}, type = 0, attributes = 0;
        if (sds == FAIL || SDgetinfo(sds, name, &rank, dims, &type, &attributes) == FAIL) {
            out += "unreadable data set\n";
            continue;
        }
        out += std::string(name) + " " + std::to_string(type);
        size_t n = 1;
        for (int32 k = 0; k < rank; ++k) {
            out += " " + std::to_string(dims[k]);
            n *= size_t(dims[k]);
        }
        out += "\n";
        std::vector<char> values(n * size_t(DFKNTsize(type)));
        std::vector<int32> start(size_t(rank), 0);
        if (!values.empty() && SDreaddata(sds, start.data(), nullptr, dims, values.data()) != FAIL)
            out.append(values.data(), values.size());
        SDendaccess(sds);
    }
    SDend(sd);
    return out;
}

// The product at `path`; empty when there is none.
inline std::string product_contents(const std::string &path) {
    if (!file_exists(path)) return "";
    const bool hdf = path.size() > 4 && path.compare(path.size() - 4, 4, ".hdf") == 0;
    return hdf ? hdf_data_sets(path) : read_file(path);
}

}  // namespace gryvane_test
