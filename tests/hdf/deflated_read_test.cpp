// Data sets stored as one deflate stream, inflated straight from the file: the values the
// library reads, in every plain number type and both byte orders; every other storage, a
// damaged stream and a wrong size are left to the library. (Rows read ahead of a deflated
// set: slice_read_test.)
#include <hdf/mfhdf.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "hdf/deflated_read.h"
#include "reader_fixture.h"

extern "C" intn SDgetdatainfo(int32 sdsid, int32 *chk_coord, uintn start_block, uintn info_count,
                              int32 *offsetarray, int32 *lengtharray);

using namespace gryvane_test;
using hdf_test::ReaderTest;

namespace {

constexpr int32 kFailed = -1;  // the library's failure

HdfDataSet stored(const std::string &name, int32_t type, const std::vector<int32_t> &dims,
                  int32_t compression, const std::vector<int32_t> &chunk = {}) {
    HdfDataSet s = data_set(name, type, dims);
    s.compression = compression;
    s.chunk = chunk;
    return s;
}

class DeflatedRead : public ReaderTest {
protected:
    int32_t open(const std::string &f) {
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", f.c_str());
        return SDSTART(f.c_str(), 1);
    }
    // Data set `index` of `sd` as the library reads it, and its description.
    static std::vector<unsigned char> library_values(int32_t sd, int32_t index,
                                                     hdf_sd::Description *d) {
        const int32 sds = hdf_sd::describe(sd, index, d);
        EXPECT_NE(sds, kFailed);
        size_t n = (size_t)DFKNTsize(d->type | DFNT_NATIVE);
        for (int i = 0; i < d->rank; i++) n *= (size_t)d->dims[i];
        std::vector<unsigned char> v(n);
        int32 start[H4_MAX_VAR_DIMS] = {};
        EXPECT_NE(SDreaddata(sds, start, nullptr, d->dims, v.data()), kFailed);
        SDendaccess(sds);
        return v;
    }
    // What the direct inflate of data set `index` gives, `bytes` long (the whole set when
    // 0); false when it leaves the set to the library.
    static bool inflated(int32_t sd, int32_t index, std::vector<unsigned char> *out, size_t bytes = 0) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, index, &d);
        EXPECT_NE(sds, kFailed);
        if (bytes == 0) {
            bytes = (size_t)DFKNTsize(d.type | DFNT_NATIVE);
            for (int i = 0; i < d.rank; i++) bytes *= (size_t)d.dims[i];
        }
        out->assign(bytes, 0xA5);
        const bool ok = hdf_sd::read_whole_deflated(sd, sds, d, out->data(), bytes);
        SDendaccess(sds);
        return ok;
    }
};

TEST_F(DeflatedRead, EveryPlainTypeInflatesToTheLibrarysValues) {
    const int32_t types[] = {DFNT_UINT8,  DFNT_INT8,    DFNT_CHAR8,   DFNT_UCHAR8,  DFNT_INT16,
                             DFNT_UINT16, DFNT_INT32,   DFNT_UINT32,  DFNT_FLOAT32, DFNT_FLOAT64,
                             DFNT_LUINT16, DFNT_LINT32, DFNT_LFLOAT32, DFNT_LFLOAT64};
    std::vector<HdfDataSet> sets;
    for (int32_t t : types) {
        sets.push_back(stored("t" + std::to_string(t), t, {37, 53}, COMP_CODE_DEFLATE));
        // Values are native bytes whatever the file's byte order.
        sets.back().values = pattern_bytes(t & ~DFNT_LITEND, 37 * 53);
    }
    const std::string f = path("types.hdf");
    write_sds_file(f, sets);
    const int32_t sd = open(f);
    for (size_t k = 0; k < sets.size(); k++) {
        SCOPED_TRACE("number type " + std::to_string(types[k]));
        hdf_sd::Description d;
        const std::vector<unsigned char> library = library_values(sd, (int32_t)k, &d);
        std::vector<unsigned char> direct;
        ASSERT_TRUE(inflated(sd, (int32_t)k, &direct));
        EXPECT_TRUE(direct == library);
    }
}

TEST_F(DeflatedRead, OtherStorageDamagedStreamsAndWrongSizesAreLeftToTheLibrary) {
    std::vector<HdfDataSet> sets = {
        stored("plain", DFNT_INT16, {40, 30}, 0),
        stored("chunked", DFNT_INT16, {40, 30}, COMP_CODE_DEFLATE, {10, 30}),
        stored("run length", DFNT_INT16, {40, 30}, COMP_CODE_RLE),
        stored("unwritten", DFNT_INT16, {40, 30}, COMP_CODE_DEFLATE),
        stored("damaged", DFNT_INT16, {40, 30}, COMP_CODE_DEFLATE),
        stored("sized", DFNT_INT16, {40, 30}, COMP_CODE_DEFLATE),
    };
    sets[3].writeValues = false;
    const std::string f = path("storage.hdf");
    write_sds_file(f, sets);
    // Bytes in the middle of the damaged set's stream are overwritten.
    {
        const int32 sd = SDstart(f.c_str(), DFACC_READ);
        const int32 sds = SDselect(sd, 4);
        int32 offset = 0, length = 0;
        ASSERT_EQ(SDgetdatainfo(sds, nullptr, 0, 1, &offset, &length), 1);
        SDendaccess(sds);
        SDend(sd);
        std::fstream file(f, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(offset + length / 2);
        file.write("\x13\x57\x9b\xdf", 4);
    }
    const int32_t sd = open(f);
    std::vector<unsigned char> out;
    for (int32_t index : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(sets[(size_t)index].name);
        EXPECT_FALSE(inflated(sd, index, &out));
    }
    EXPECT_FALSE(inflated(sd, 5, &out, 40 * 30 * 2 - 2)) << "a stream longer than the buffer";
    EXPECT_FALSE(inflated(sd, 5, &out, 40 * 30 * 2 + 2)) << "a stream shorter than the buffer";
    EXPECT_TRUE(inflated(sd, 5, &out));
}

}  // namespace
