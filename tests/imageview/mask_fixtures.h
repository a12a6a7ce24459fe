// Shared set-up of the mask-builder tests: a clean pixel-filter record and open-file table,
// the open file's name, pixel-filter conditions, a row reader that fails on demand, and
// masks rendered as text rows for comparison.
#pragma once

#include <gtest/gtest.h>

#include <hdf/mfhdf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "imageview/imageview.h"
#include "modis/modis.h"
#include "plot/plot.h"
#include "support/hdf_fixtures.h"
#include "support/test_env.h"

namespace mask_test {

using namespace gryvane_test;

// Where the failing calls strike: reads of the data set by name and band (index along
// dimension 0 of a rank-3 set; -1: any), the nth read of all, or the nth description
// (counted from 1; 0: never).
struct ReadFault {
    std::string name;
    int band = -1;
    int nth_read = 0;
    int reads = 0;
    int nth_describe = 0;
    int describes = 0;
};
inline ReadFault FAULT;

inline int failing_describe(int32_t sds, char *name, int32_t *rank, int32_t *dims,
                            int32_t *type, int32_t *attributes) {
    if (++FAULT.describes == FAULT.nth_describe) return FAIL;
    return hdf_sd::library_calls().getinfo(sds, name, rank, dims, type, attributes);
}

inline int failing_reader(int32_t sds, int32_t *start, int32_t *stride, int32_t *edge,
                          void *buffer) {
    ReadFault &f = FAULT;
    f.reads++;
    if (f.nth_read > 0 && f.reads == f.nth_read) return FAIL;
    if (!f.name.empty()) {
        char name[H4_MAX_NC_NAME + 1] = {};
        int32_t rank = 0, dims[H4_MAX_VAR_DIMS], type = 0, attributes = 0;
        SDgetinfo(sds, name, &rank, dims, &type, &attributes);
        if (f.name == name && (f.band < 0 || (rank == 3 && start[0] == f.band))) return FAIL;
    }
    return hdf_sd::library_calls().readdata(sds, start, stride, edge, buffer);
}

class MaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDEND_ALL();
        NODISPLAY = 1;
        HDFFILE.current = -1;
        INDEX = SliceSelection{};
        ATMCOR.productType = -1;
        HDFFileName[0] = '\0';
        clear_filter();
        FAULT = ReadFault{};
        hdf_sd::calls.getinfo = failing_describe;
        hdf_sd::calls.readdata = failing_reader;
    }
    void TearDown() override {
        clear_filter();
        SDEND_ALL();
        hdf_sd::calls = hdf_sd::library_calls();
    }

    static void clear_filter() {
        PixelFilter &f = PIXELFILTER;
        CLEAR_PIXELFILTER();
        std::free(f.filter_mask);
        f.filter_mask = nullptr;
        for (PixelFilterCondition &c : f.conditions) {
            std::free(c.input_file);
            std::free(c.sds_name);
            std::free(c.index_text);
            c = PixelFilterCondition{};
            c.rank = -1;
        }
        f.function_is_and = 1;
        f.overflow_on = f.solar_on = 0;
        f.solar_drop_night = 1;
        f.over_width = f.over_height = f.solar_width = f.solar_height = 0;
        f.filter_width = f.filter_height = 0;
    }

    static std::string path(const std::string &name) { return work_dir() + "/" + name; }

    static void open_file(const std::string &file) {
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", file.c_str());
    }

    // Fills condition slot `slot` (file null: the open file).
    static PixelFilterCondition &condition(int slot, const char *sds, int32_t test_code,
                                           int32_t value, int32_t value2 = 0,
                                           const char *file = nullptr) {
        PixelFilterCondition &c = PIXELFILTER.conditions[slot];
        c.sds_name = strdup(sds);
        c.input_file = file ? strdup(file) : nullptr;
        c.test_code = test_code;
        c.value = value;
        c.value2 = value2;
        c.rank = -1;
        return c;
    }

    // Rows of "0"/"1" for the first `rows` rows of a mask `width` pixels wide.
    static std::vector<std::string> rows_of(const unsigned char *mask, int width, int rows) {
        std::vector<std::string> out;
        for (int r = 0; r < rows; r++) {
            std::string line;
            for (int c = 0; c < width; c++) line += bitread((long)r * width + c, mask) ? '1' : '0';
            out.push_back(line);
        }
        return out;
    }
};

// Values of a uint16 data set {bands, height, width} set to `background` with chosen pixels.
struct BandCube {
    int bands, height, width;
    std::vector<uint16_t> values;
    BandCube(int b, int h, int w, uint16_t background = 100)
        : bands(b), height(h), width(w), values((size_t)b * h * w, background) {}
    BandCube &set(int band, int row, int col, uint16_t v) {
        values[((size_t)band * height + row) * width + col] = v;
        return *this;
    }
    HdfDataSet data_set_named(const std::string &name) const {
        HdfDataSet s = gryvane_test::data_set(name, DFNT_UINT16, {bands, height, width});
        s.values = bytes_of(values);
        return s;
    }
};

// Rows of a mask `width` wide and `rows` high with the given blocks (inclusive corners,
// clipped to the mask) marked.
struct Block {
    int r0, r1, c0, c1;
};
inline std::vector<std::string> blocks(int width, int rows, const std::vector<Block> &marked) {
    std::vector<std::string> out(rows, std::string(width, '0'));
    for (const Block &b : marked)
        for (int r = std::max(b.r0, 0); r <= b.r1 && r < rows; r++)
            for (int c = std::max(b.c0, 0); c <= b.c1 && c < width; c++) out[r][c] = '1';
    return out;
}

}  // namespace mask_test
