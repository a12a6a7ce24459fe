// Damaged files: every length the library takes from the file is checked before it
// sizes or fills one of our buffers, and each refusal leaves the readers usable.
#include <hdf/mfhdf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "app/app.h"
#include "hdf_test_support.h"
#include "imageview/imageview.h"
#include "support/child.h"

using namespace gryvane_test;
using hdf_test::HdfTest;

namespace {

class Malformed : public HdfTest {};

std::string malformed(const std::string &name) {
    return std::string(GRYVANE_SOURCE_DIR) + "/tests/data/malformed/" + name;
}

// (tag, ref) of the image and palette elements of the k-th raster group.
std::pair<uint16, uint16> group_element(const std::string &file, int k, uint16 wanted) {
    int32_t f = Hopen(file.c_str(), DFACC_READ, 0);
    std::pair<uint16, uint16> found{0, 0};
    int32_t access = Hstartread(f, DFTAG_RIG, DFREF_WILDCARD);
    for (int i = 0; access != -1; i++) {
        uint16 tag = 0, ref = 0;
        Hinquire(access, nullptr, &tag, &ref, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (i == k) {
            int32_t group = DFdiread(f, DFTAG_RIG, ref);
            for (intn j = 0, n = DFdinobj(group); j < n; j++) {
                uint16 t = 0, r = 0;
                DFdiget(group, &t, &r);
                if (t == wanted) found = {t, r};
            }
            break;
        }
        if (Hnextread(access, DFTAG_RIG, DFREF_WILDCARD, DF_CURRENT) == -1) break;
    }
    Hendaccess(access);
    Hclose(f);
    return found;
}

int raster_entry(int k) { return k; }

TEST_F(Malformed, RasterPaletteOfAnotherSizeIsRefused) {
    std::string f = malformed("raster8_palette_900_bytes.hdf");
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    ASSERT_GE(HDFFILE.rasters8Count, 1);
    std::string out;
    for (int e = 0; e < HDFFILE.rasters8Count; e++) {
        testing::internal::CaptureStdout();
        HDFgetimage(f.c_str(), e);
        out += testing::internal::GetCapturedStdout();
    }
    EXPECT_NE(out.find("The palette of the raster image is damaged\n"), std::string::npos) << out;
}

TEST_F(Malformed, DeclaredSizesBeyondTheFileAreRefusedBeforeAllocating) {
    struct Case {
        const char *file;
        int kind;
        const char *message;
    } cases[] = {
        {"raster24_declared_20000x20000.hdf", KIND_RASTER24, "Image size does not match the data in the file\n"},
        // No value was ever written: the data set reads as its fill value, and the picture
        // of its declared size is refused by the memory limit, before any allocation.
        {"sds_declared_30000x30000.hdf", KIND_SDS, "Check memory parameters: No way to get space\n"},
    };
    // The same faults built here: a data set whose values were cut short and one never
    // written.
    std::string cut = path("cut.hdf");
    write_sds_file(cut, {data_set("cut", DFNT_INT16, {30, 40})});
    replace_element(cut, DFTAG_SD, first_ref(cut, DFTAG_SD), std::vector<unsigned char>(50, 1));
    // A data set declared but never written is valid HDF: it reads as its fill value (its
    // own, else the library's default), as hdp and GDAL read it.
    std::string unwritten = path("unwritten.hdf");
    HdfDataSet none = data_set("none", DFNT_INT16, {30, 40});
    none.writeValues = false;
    none.attributes = {number_attribute<int16_t>("_FillValue", DFNT_INT16, {-7})};
    HdfDataSet bare = data_set("bare", DFNT_INT16, {30, 40});
    bare.writeValues = false;
    write_sds_file(unwritten, {none, bare});

    auto select = [](const std::string &f, const char *name) {
        SDEND_ALL();
        int e = hdf_test::entry_of(f, name);
        INDEX = SliceSelection{};
        INDEX.rank = 2, INDEX.widthDim = 1, INDEX.heightDim = 0;
        INDEX.dimSize[0] = 30, INDEX.dimSize[1] = 40;
        return e;
    };
    int e = select(cut, "cut");
    ASSERT_GE(e, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(HDFgetimage(cut.c_str(), e), 0);
    // The guard of every values read refuses it first, in the words every road uses.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to read " + cut + ": the dimensions of its cut data set declare 30 x 40 "
              "values (2400 bytes), but the file holds 50 bytes of them\nHDF read error 0:" +
                  cut + "\n");
    for (const auto &[name, fill] : {std::pair<const char *, int16_t>{"none", -7}, {"bare", -32767}}) {
        e = select(unwritten, name);
        ASSERT_GE(e, 0) << name;
        testing::internal::CaptureStdout();
        EXPECT_EQ(HDFgetimage(unwritten.c_str(), e), 1) << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << name;
        ASSERT_EQ(IMAGE.width, 40);
        ASSERT_EQ(IMAGE.height, 30);
        const int16_t *v = reinterpret_cast<const int16_t *>(IMAGE.data);
        EXPECT_EQ(std::count(v, v + 30 * 40, fill), 30 * 40) << name;
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        SDEND_ALL();
        std::string f = malformed(c.file);
        ASSERT_EQ(HDFinfo(f.c_str()), 1);
        int e = 0;
        while (HDFFILE.line[e] && HDFFILE.kind[e] != c.kind) e++;
        ASSERT_NE(HDFFILE.line[e], nullptr);
        INDEX = SliceSelection{};
        INDEX.rank = 2;
        INDEX.widthDim = 1;
        INDEX.heightDim = 0;
        INDEX.dimSize[0] = INDEX.dimSize[1] = c.kind == KIND_SDS ? 30000 : 20000;
        // A picture limit well below the declared size but above what the file holds:
        // nothing of the declared size is asked for.
        HDF_MEMORY_LIMITS.picture = 1u << 20;
        testing::internal::CaptureStdout();
        EXPECT_EQ(HDFgetimage(f.c_str(), e), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    }
}

// A field-name length of 0xffff makes the library keep a one-byte name without its
// terminator: such a table is never listed nor read.
TEST_F(Malformed, VdataHeaderWithAnOverlongNameIsLeftOut) {
    std::string f = path("tables.hdf");
    write_sds_file(f, {data_set("plane", DFNT_INT16, {3, 4})});
    HdfVdata good = vdata_table("Good", "Data", {{"g1", DFNT_INT32, 1}}, 3);
    good.values = bytes_of(std::vector<int32_t>{1, 2, 3});
    int32_t goodRef = append_vdata(f, good);
    int32_t badRef = append_vdata(f, vdata_table("Bad", "Data", {{"b1", DFNT_INT32, 1}}, 3));
    int32_t h = Hopen(f.c_str(), DFACC_READ, 0);
    std::vector<unsigned char> header((size_t)Hlength(h, DFTAG_VH, (uint16)badRef));
    ASSERT_EQ(Hgetelement(h, DFTAG_VH, (uint16)badRef, header.data()), (int32_t)header.size());
    Hclose(h);
    // interlace, records, record size, field count, then 4 x 2 bytes for the one field
    header[18] = header[19] = 0xff;
    replace_element(f, DFTAG_VH, (uint16)badRef, header);

    struct Case {
        std::string file;
        int32_t goodRef;
    } cases[] = {{f, goodRef}, {malformed("vdata_field_name_unterminated.hdf"), -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        SDEND_ALL();
        ASSERT_EQ(HDFinfo(c.file.c_str()), 1);
        int listed = 0;
        for (int e = 0; HDFFILE.line[e]; e++) {
            if (HDFFILE.kind[e] != KIND_VDATA) continue;
            listed++;
            EXPECT_EQ(HDFFILE.index[e], c.goodRef) << HDFFILE.line[e];
            AttributeTexts texts = {};
            EXPECT_EQ(READ_ANCILIARYVFILES(c.file.c_str(), e, &texts), 1);
            std::free(texts.sds_text);
            INDEX.widthDim = 1;
            ASSERT_EQ(HDFgetimage(c.file.c_str(), e), 1);
            EXPECT_EQ(static_cast<int32_t *>(IMAGE.data)[2], 3);
        }
        EXPECT_LE(listed, c.goodRef < 0 ? 0 : 1);

        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test display";
        ChildOptions opts;
        opts.args = {"-LIST", c.file};
        ChildResult r = run_gryvane(opts);
        ASSERT_FALSE(r.timedOut);
        // The SD interface cannot start on the written file, whose sets are then not
        // listed: a listing that lists nothing says so and ends with status 1.
        const bool nothing = r.out.find("   1: ") == std::string::npos;
        EXPECT_EQ(r.exitStatus, nothing ? 1 : 255) << r.out << r.err;
        if (nothing) {
            EXPECT_NE(r.out.find("Unable to list " + c.file +
                                 ": it holds no data set or Vdata field that can be read\n"),
                      std::string::npos)
                << r.out;
        }
        size_t vd = r.out.find("[VD");
        if (c.goodRef < 0) {
            EXPECT_EQ(vd, std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out.find("Bad"), std::string::npos) << r.out;
        }
    }
}

// A refused or failed raster read restarts the raster interface, so that the next read
// of image k is image k again.
TEST_F(Malformed, DamagedSecondRasterLeavesTheOthersReadable) {
    std::string f8 = path("rasters8.hdf");
    std::vector<unsigned char> palette(768, 7);
    for (int k = 0; k < 3; k++)
        append_raster8(f8, {4 + k, 3, std::vector<unsigned char>((size_t)(4 + k) * 3, (unsigned char)(10 + k)),
                            palette, ""});
    auto lut = group_element(f8, 1, DFTAG_LUT);
    ASSERT_NE(lut.first, 0);
    // The second raster's palette is its own element of 900 bytes.
    replace_element(f8, DFTAG_LUT, lut.second, std::vector<unsigned char>(900, 1));
    ASSERT_NE(group_element(f8, 0, DFTAG_LUT).second, lut.second) << "each raster its palette";

    std::string f8b = path("rasters8_image.hdf");
    for (int k = 0; k < 3; k++)
        append_raster8(f8b, {4 + k, 3, std::vector<unsigned char>((size_t)(4 + k) * 3, (unsigned char)(10 + k)),
                             {}, ""});
    auto ri = group_element(f8b, 1, DFTAG_RI);
    ASSERT_NE(ri.first, 0);
    replace_element(f8b, DFTAG_RI, ri.second, std::vector<unsigned char>(40, 1));

    std::string f24 = path("rasters24.hdf");
    for (int k = 0; k < 3; k++)
        append_raster24(f24, {2 + k, 2, std::vector<unsigned char>((size_t)(2 + k) * 2 * 3, (unsigned char)(20 + k)), ""});
    auto ri24 = group_element(f24, 1, DFTAG_RI);
    ASSERT_NE(ri24.first, 0);
    replace_element(f24, DFTAG_RI, ri24.second, std::vector<unsigned char>(3, 1));

    struct Case {
        std::string file;
        int firstValue;
        const char *message;
    } cases[] = {
        {f8, 10, "The palette of the raster image is damaged\n"},
        {f8b, 10, "Image size does not match the data in the file\n"},
        {f24, -1, "Image size does not match the data in the file\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        SDEND_ALL();
        ASSERT_EQ(HDFinfo(c.file.c_str()), 1);
        for (int pass = 0; pass < 2; pass++) {
            testing::internal::CaptureStdout();
            EXPECT_EQ(HDFgetimage(c.file.c_str(), raster_entry(1)), 0);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
            for (int k : {0, 2}) {
                ASSERT_EQ(HDFgetimage(c.file.c_str(), raster_entry(k)), 1) << k;
                EXPECT_EQ(IMAGE.width, (c.firstValue < 0 ? 2 : 4) + k);
                if (c.firstValue >= 0)
                    EXPECT_EQ(static_cast<unsigned char *>(IMAGE.data)[0], c.firstValue + k);
                else
                    EXPECT_EQ(IMAGE.rgbCopy[0], 20 + k);
            }
        }
    }
}

// Table reference numbers run up to 65535; those above 32767 must still be readable.
TEST_F(Malformed, VdataWithAHighReferenceNumberIsRead) {
    std::string f = path("highref.hdf");
    write_sds_file(f, {data_set("plane", DFNT_INT16, {3, 4})});
    int32_t h = Hopen(f.c_str(), DFACC_RDWR, 0);
    ASSERT_NE(h, -1);
    unsigned char one = 1;
    ASSERT_NE(Hputelement(h, 1000, 40000, &one, 1), -1);
    ASSERT_NE(Hclose(h), -1);
    HdfVdata table = vdata_table("Table", "Data", {{"f1", DFNT_INT32, 1}}, 5);
    table.values = bytes_of(std::vector<int32_t>{5, 6, 7, 8, 9});
    int32_t ref = append_vdata(f, table);
    ASSERT_GT(ref, 32767);
    ASSERT_EQ(HDFinfo(f.c_str()), 1);
    int e = 0;
    while (HDFFILE.line[e] && HDFFILE.kind[e] != KIND_VDATA) e++;
    ASSERT_NE(HDFFILE.line[e], nullptr);
    EXPECT_EQ(HDFFILE.index[e], ref);
    INDEX.widthDim = 1;
    ASSERT_EQ(HDFgetimage(f.c_str(), e), 1);
    EXPECT_EQ(IMAGE.height, 5);
    EXPECT_EQ(static_cast<int32_t *>(IMAGE.data)[4], 9);
}

}  // namespace
