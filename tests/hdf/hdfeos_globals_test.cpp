// The global attribute text of a file written with the HDF-EOS2 library: its version
// attribute and its structure metadata stay two named attributes.
#include <gtest/gtest.h>

#include <hdf/mfhdf.h>

#include <string>

#include "hdf/hdf.h"
#include "support/test_env.h"

// The four swath calls of the HDF-EOS2 library (libhdfeos) that write such a file; its
// header needs include paths of its own.
extern "C" {
int32 SWopen(const char *, intn);
int32 SWcreate(int32, const char *);
intn SWdetach(int32);
intn SWclose(int32);
}

namespace {

TEST(HdfEosGlobals, VersionAndStructureMetadataAreNotRunTogether) {
    const std::string path = gryvane_test::work_dir() + "/eos_swath.hdf";
    int32 file = SWopen(path.c_str(), DFACC_CREATE);
    ASSERT_NE(file, -1);
    int32 swath = SWcreate(file, "Swath1");
    ASSERT_NE(swath, -1);
    ASSERT_EQ(SWdetach(swath), 0);
    ASSERT_EQ(SWclose(file), 0);

    SDEND_ALL();
    ASSERT_EQ(READ_GLOBALS(path.c_str()), 1);
    ASSERT_NE(ANCIL.global_text, nullptr);
    const std::string text = ANCIL.global_text;
    const size_t version = text.find("HDFEOSVersion: HDFEOS_V");
    ASSERT_NE(version, std::string::npos) << text;
    const size_t end = text.find('\n', version);
    ASSERT_NE(end, std::string::npos) << text;
    // The version line ends before the next attribute, which keeps its own name.
    EXPECT_EQ(text.find("GROUP=", version), text.find("StructMetadata.0: GROUP=", end) + 18) << text;
    EXPECT_LT(end, text.find("StructMetadata.0: GROUP=SwathStructure")) << text;
    SDEND_ALL();
}

}  // namespace
