/*
 * Checks the readers that take a two-dimensional slice, or the values along one dimension, out of
 * an HDF data set, by comparing them with a reference read of the same file. Each test writes its
 * own small file, calls a reader with an entry number from the HDFFILE table and looks at the
 * values, the return code, the printed text or the number of library reads, which SdFaults counts
 * and can make fail. The readers also work through globals (HDFFILE, the HDFGETIMAGESIMPLE2 cache,
 * HDF_MEMORY_LIMITS, INDEX, CONVERT), so the order of steps within a test matters.
 */
#include <hdf/mfhdf.h>

#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "imageview/imageview.h"
#include "reader_fixture.h"
#include "support/sd_faults.h"

using namespace gryvane_test;
using hdf_test::captured;
using hdf_test::entry_of;
using hdf_test::ReaderTest;
using hdf_test::SdFaults;
using hdf_test::values_of;

namespace {

class DirectRead : public ReaderTest {
protected:
    std::string file(const std::string &name, const std::vector<HdfDataSet> &sets) {
        std::string f = path(name);
        write_sds_file(f, sets);
        return f;
    }
    // Reads a slice; the values as int16 (the fixtures are int16), empty on failure.
    std::vector<int16_t> slice(const std::string &f, int entry, std::vector<int32_t> starts,
                               int w, int h, int layer, int cache, int *result = nullptr) {
        int32_t type = 0, bytes = 0;
        void *buffer = nullptr;
        // The reader gets a bare pointer without a length, so short lists such as {} are padded
        // with zeros to six positions.
        starts.resize(6, 0);
        int r = HDFgetimagesimple2(f.c_str(), &type, &bytes, &buffer, entry, starts.data(), w,
                                   h, layer, cache);
        if (result) *result = r;
        // Returns before the buffer is looked at or freed; a caller that must tell a failure from
        // wrong values passes `result`.
        if (!r) return {};
        EXPECT_EQ(type, DFNT_INT16);
        EXPECT_EQ(bytes, 2);
        // This reference read supplies only the shape, from which count_of gets the number of
        // values to copy out of the untyped buffer.
        const HdfArray a = read_sds(f, name_of(entry));
        std::vector<int16_t> out = values_of<int16_t>(buffer, count_of(a, w, h));
        std::free(buffer);
        return out;
    }
    // The data set's name is what follows the first ") " in the entry's line, so HDFFILE must
    // already list the file.
    static std::string name_of(int entry) {
        std::string line = HDFFILE.line[entry];
        return line.substr(line.find(") ") + 2);
    }
    // A one-dimensional set has no second picture dimension to multiply by, so its count is its
    // only size.
    static size_t count_of(const HdfArray &a, int w, int h) {
        return a.dims.size() == 1 ? a.dims[0] : (size_t)a.dims[w] * a.dims[h];
    }
    // The expected slice from a reference read: rows along the first of the two picture
    // dimensions in the file, the others at `at`.
    static std::vector<int16_t> expected(const HdfArray &a, int w, int h,
                                         std::vector<int32_t> at) {
        std::vector<int16_t> out;
        // The lower-numbered dimension gives the rows whichever of the two is the width: for a 4 x
        // 6 set, w=1 h=0 and w=0 h=1 both expect 4 rows of 6 values. Whatever `at` held for these
        // two dimensions is overwritten.
        const int first = std::min(w, h), second = std::max(w, h);
        for (int32_t i = 0; i < a.dims[first]; i++)
            for (int32_t j = 0; j < a.dims[second]; j++) {
                at[first] = i;
                at[second] = j;
                int16_t v;
                std::memcpy(&v, a.at(at), 2);
                out.push_back(v);
            }
        return out;
    }
};

TEST_F(DirectRead, CacheReadsALayersLastDataSetOnceForEveryLayer) {
    std::string f = file("cube.hdf", {data_set("Cube", DFNT_INT16, {30, 20, 3}),
                                      data_set("Other", DFNT_INT16, {30, 20, 3})});
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    const int cube = entry_of(f, "Cube"), otherEntry = entry_of(f, "Other");
    const HdfArray a = read_sds(f, "Cube");
    SdFaults counter;
    for (int layer = 0; layer < 3; layer++) {
        SCOPED_TRACE(layer);
        EXPECT_EQ(slice(f, cube, {0, 0, layer}, 1, 0, 2, 1), expected(a, 1, 0, {0, 0, layer}));
    }
    // Three layers came from one read of the whole cube. slice() also makes a reference read for
    // each call, and the total of 1 holds because those are not counted.
    EXPECT_EQ(counter.reads(), 1);
    EXPECT_STREQ(HDFGETIMAGESIMPLE2.name, "Cube");
    ASSERT_NE(HDFGETIMAGESIMPLE2.contents, nullptr);

    // Another name drops the cache and reads again.
    slice(f, otherEntry, {0, 0, 1}, 1, 0, 2, 1);
    EXPECT_EQ(counter.reads(), 2);
    EXPECT_STREQ(HDFGETIMAGESIMPLE2.name, "Other");

    // Without the cache every layer reads the file.
    HDFgetSDSdirectimageClear();
    for (int layer = 0; layer < 3; layer++) slice(f, cube, {0, 0, layer}, 1, 0, 2, 0);
    // The 2 reads so far plus one for each of the 3 uncached layers.
    EXPECT_EQ(counter.reads(), 5);
    // The cache was emptied above and reading with cache 0 must not fill it again.
    EXPECT_EQ(HDFGETIMAGESIMPLE2.name, nullptr);
}

TEST_F(DirectRead, CacheIsKeyedByFileAndClearedWhenFilesClose) {
    std::string f = file("first.hdf", {data_set("Cube", DFNT_INT16, {6, 5, 3})});
    HdfDataSet other = data_set("Cube", DFNT_INT16, {6, 5, 3});
    // Same name, type and shape as the first file's set (6 x 5 x 3 = 90 values), so only the file
    // name can tell the two apart; the constant 42 shows which file a slice came from.
    other.values = bytes_of(std::vector<int16_t>(90, 42));
    std::string g = file("second.hdf", {other});
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    const HdfArray a = read_sds(f, "Cube");
    EXPECT_EQ(slice(f, 0, {0, 0, 1}, 1, 0, 2, 1), expected(a, 1, 0, {0, 0, 1}));
    // The same name in another granule is never served from the first one's cache.
    EXPECT_EQ(slice(g, 0, {0, 0, 1}, 1, 0, 2, 1), std::vector<int16_t>(30, 42));
    ASSERT_NE(HDFGETIMAGESIMPLE2.contents, nullptr);
    // Closing the files must drop both the name and the contents, or a later read could match a
    // cache whose file is gone.
    SDEND_ALL();
    EXPECT_EQ(HDFGETIMAGESIMPLE2.name, nullptr);
    EXPECT_EQ(HDFGETIMAGESIMPLE2.contents, nullptr);
}

TEST_F(DirectRead, ChunksShrinkToTheMemoryThereIs) {
    std::string f = file("chunks.hdf", {data_set("Cube", DFNT_INT16, {30, 20, 3}),
                                        data_set("Flat", DFNT_INT16, {2, 50, 3})});
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    const HdfArray a = read_sds(f, "Cube");
    // Room for the result and for 10 indexes of dimension 0 (10 x 20 x 3 values).
    HDF_MEMORY_LIMITS.buffer = 30 * 20 * 2;
    SdFaults counter;
    EXPECT_EQ(slice(f, 0, {0, 0, 2}, 1, 0, 2, 1), expected(a, 1, 0, {0, 0, 2}));
    // The limit is 1200 bytes and one index of dimension 0 takes 20 x 3 x 2 = 120, so 10 fit at a
    // time and the 30 indexes need 3 reads.
    EXPECT_EQ(counter.reads(), 3);
    EXPECT_EQ(HDFGETIMAGESIMPLE2.contents, nullptr);  // a partial chunk is never cached
    // Room for the result (2 x 50 values) but not for one index of dimension 0 (50 x 3):
    // nothing is read, without a message.
    HDF_MEMORY_LIMITS.buffer = 2 * 50 * 2;
    // Starts at -1 so that the 0 below can only have been set by the reader's return. The result
    // needs 200 bytes, which the limit allows, but one index needs 50 x 3 x 2 = 300.
    int result = -1;
    std::string out = captured([&] { slice(f, 1, {0, 0, 2}, 1, 0, 2, 1, &result); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "");
}

// Every path of the slice reader against a reference read of the same values.
TEST_F(DirectRead, SlicesOfEveryRankAndLayout) {
    std::string f = file("ranks.hdf", {data_set("Line", DFNT_INT16, {7}),
                                       data_set("Plane", DFNT_INT16, {4, 6}),
                                       data_set("Layers", DFNT_INT16, {3, 4, 6}),
                                       data_set("Middle", DFNT_INT16, {4, 3, 6}),
                                       data_set("Four", DFNT_INT16, {5, 2, 4, 6})});
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    // `starts` holds zero-based positions for the dimensions outside the picture; `layer` is one
    // of those dimensions, or -1 when there is none.
    struct Case {
        const char *name;
        int w, h, layer;
        std::vector<int32_t> starts;
        size_t memory;  // read-buffer limit in bytes; 0 none
    } cases[] = {
        {"Plane", 1, 0, -1, {}, 0},
        {"Plane", 0, 1, -1, {}, 0},             // width first: W rows of H values
        {"Layers", 2, 1, 0, {2, 0, 0}, 0},       // one plane of dimension 0
        {"Middle", 2, 0, 1, {0, 2, 0}, 0},       // layers in the middle
        {"Four", 3, 2, 1, {3, 1, 0, 0}, 0},      // neither picture dimension first
        {"Four", 3, 0, 1, {0, 1, 2, 0}, 0},      // height first: rows by chunks
        {"Four", 0, 2, 1, {0, 1, 0, 4}, 0},      // width first
        {"Four", 3, 2, 1, {3, 1, 0, 0}, 40},     // no plane buffer: one strided read
        {"Four", 3, 0, 1, {0, 1, 2, 0}, 100},    // chunks of one plane
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " w" << c.w << " h" << c.h << " m" << c.memory);
        // Lifts the limit left by the previous case before the reference read.
        HDF_MEMORY_LIMITS.buffer = 0;
        const HdfArray a = read_sds(f, c.name);
        std::vector<int32_t> at = c.starts;
        at.resize(a.dims.size(), 0);
        const std::vector<int16_t> want = expected(a, c.w, c.h, at);
        HDF_MEMORY_LIMITS.buffer = c.memory;
        // The result itself is allocated in the same way: leave room for it.
        if (c.memory) HDF_MEMORY_LIMITS.buffer = std::max(c.memory, want.size() * 2);
        EXPECT_EQ(slice(f, entry_of(f, c.name), c.starts, c.w, c.h, c.layer, 0), want);
    }
    // A one-dimensional data set is one column.
    const HdfArray line = read_sds(f, "Line");
    int32_t type = 0, bytes = 0;
    void *buffer = nullptr;
    int32_t starts[6] = {};
    ASSERT_EQ(HDFgetimagesimple2(f.c_str(), &type, &bytes, &buffer, entry_of(f, "Line"), starts,
                                 1, 0, -1, 0), 1);
    EXPECT_EQ(std::memcmp(buffer, line.bytes.data(), 14), 0);
    std::free(buffer);
    EXPECT_EQ(CONVERT.rank, -1);
}

TEST_F(DirectRead, PlotAlongOneDimension) {
    std::string f = file("plot.hdf", {data_set("Cube", DFNT_INT16, {4, 6, 9})});
    const int entry = entry_of(f, "Cube");
    INDEX.rank = 3;
    // The plot reader has no argument for the dimension sizes, so INDEX is set to the cube's own.
    INDEX.dimSize[0] = 4, INDEX.dimSize[1] = 6, INDEX.dimSize[2] = 9;
    const HdfArray a = read_sds(f, "Cube");
    // Positions here count from 1, unlike the slice reader's: 3 and 5 are compared with indexes 2
    // and 4 below. The entry of the plotted dimension, 2, is left at 0.
    int32_t indexes[6] = {3, 5, 0, 0, 0, 0};
    int32_t type = 0, count = 0;
    // Deliberately too small for the 9 values (18 bytes): the reader has to replace the caller's
    // buffer, and the test frees only the one it gets back.
    void *buffer = std::malloc(8);
    char name[257] = "";
    ASSERT_EQ(HDFgetimagesimpleplot(f.c_str(), &type, &buffer, entry, indexes, 2, &count, name,
                                    sizeof name), 1);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(type, DFNT_INT16);
    EXPECT_STREQ(name, "Cube");
    EXPECT_STREQ(labelhdf, "Cube");
    // A shorter name buffer gets the name cut to its size, nothing past it.
    char shortName[4] = {'x', 'x', 'x', 'x'};
    ASSERT_EQ(HDFgetimagesimpleplot(f.c_str(), &type, &buffer, entry, indexes, 2, &count,
                                    shortName, 3), 1);
    EXPECT_STREQ(shortName, "Cu");
    EXPECT_EQ(shortName[3], 'x');
    EXPECT_EQ(CONVERT.rank, 3);
    for (int k = 0; k < 9; k++) {
        int16_t v;
        std::memcpy(&v, a.at({2, 4, k}), 2);
        EXPECT_EQ(((int16_t *)buffer)[k], v) << k;
    }
    std::free(buffer);
}

TEST_F(DirectRead, FailuresReportedAsTheReadersDo) {
    HdfDataSet wide = data_set("Chars", DFNT_UCHAR8, {2, 2});
    // This set is there to be refused for its number type, DFNT_UCHAR8, the 3 in the expected "BAD
    // deep" message, so it needs no values.
    wide.writeValues = false;
    std::string f = file("fail.hdf", {data_set("Plane", DFNT_INT16, {4, 6}), wide});
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    int32_t starts[6] = {}, indexes[6] = {1, 1, 1, 1, 1, 1};
    int32_t type = 0, bytes = 0, count = 0;
    void *buffer = nullptr;
    char name[257];
    INDEX.dimSize[0] = 4, INDEX.dimSize[1] = 6;
    struct Case {
        bool plot;
        int entry;
        int failDescribe, failRead;
        std::string out;
    } cases[] = {
        {false, 0, 1, 0, "HDF read error 0:" + f + "\n"},
        {true, 0, 1, 0, "HDF read error 0:" + f + "\n"},
        {false, 0, 0, 1, "SDreaddata FAILS!\n"},
        {true, 0, 0, 1, "SDreaddata FAILS!\n"},
        {false, 1, 0, 0, "BAD deep 0 3\n"},
        {true, 1, 0, 0, "BAD deep 0 3\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        SdFaults faults;
        faults.fail_describe(c.failDescribe);
        faults.fail_read(c.failRead);
        int result = -1;
        std::string out = captured([&] {
            result = c.plot ? HDFgetimagesimpleplot(f.c_str(), &type, &buffer, c.entry, indexes, 1,
                                                    &count, name, sizeof name)
                            : HDFgetimagesimple2(f.c_str(), &type, &bytes, &buffer, c.entry,
                                                 starts, 1, 0, -1, 0);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, c.out);
        // One buffer variable serves all the cases, so a failed call must leave it null for the
        // next.
        EXPECT_EQ(buffer, nullptr);
    }
    // Entries that are not data sets or Vdata, and positions without an entry.
    HDFFILE.kind[0] = KIND_RASTER8;
    EXPECT_EQ(HDFgetimagesimple2(f.c_str(), &type, &bytes, &buffer, 0, starts, 1, 0, -1, 0), 0);
    EXPECT_EQ(HDFgetimagesimple3(f.c_str(), 0), 0);
    EXPECT_EQ(HDFgetimagesimple2(f.c_str(), &type, &bytes, &buffer, 1500, starts, 1, 0, -1, 0), 0);
}

TEST_F(DirectRead, SimpleThreeSendsVdataToItsReaderAndLeavesDataSets) {
    std::string f = file("mixed.hdf", {data_set("Plane", DFNT_INT16, {4, 6})});
    // Appended before HDFinfo, so that the table built there lists the Vdata too.
    append_vdata(f, vdata_table("Table", "Class", {{"Field", DFNT_FLOAT32, 2}}, 5));
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    int vdata = -1;
    for (int i = 0; HDFFILE.line[i]; i++)
        if (HDFFILE.kind[i] == KIND_VDATA) vdata = i;
    ASSERT_GE(vdata, 0);
    SdFaults counter;
    EXPECT_EQ(HDFgetimagesimple3(f.c_str(), entry_of(f, "Plane")), 0);
    // The data set is turned down without a read, not read and then discarded.
    EXPECT_EQ(counter.reads(), 0);
    EXPECT_EQ(HDFgetimagesimple3(f.c_str(), vdata), 1);
    // 5 records of a field with 2 values each make 10 picture values.
    EXPECT_EQ(IMAGE.width * IMAGE.height, 10);
}

}  // namespace
