/*
 * Runs the program as a child with -LIST on HDF files it has just written, then compares the exit
 * status and the printed listing. Each path goes through the same loop with the same contents, so
 * a failure for one of them points to its path.
 */
#include <cstdlib>

#include "hdf_test_support.h"
#include "support/child.h"

using namespace gryvane_test;
using hdf_test::HdfTest;

namespace {

class ListOption : public HdfTest {};

// The file reaches the lister through LastDir: blanks in its directory or name, and long
// paths, must come back as they were written.
TEST_F(ListOption, PrintsTheGivenFileAndEndsWith255) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test display";
    std::string longDir = path(std::string(120, 'd')) + "/" + std::string(120, 'e');
    // The third path is filled up to 300 characters, the 5 standing for the slash and ".hdf": a
    // longDir of 270 gets 25 letters, 270 + 1 + 25 + 4.
    const std::string files[] = {
        path("granule.hdf"),
        path("sp ace") + "/a granule.hdf",
        longDir + "/" + std::string(300 - longDir.size() - 5, 'g') + ".hdf",
    };
    ASSERT_EQ(files[2].size(), 300u);
    for (const std::string &f : files) {
        make_dirs(f.substr(0, f.rfind('/')));
        write_sds_file(f, {data_set("Latitude", 5, {406, 271}), data_set("Cube", 22, {7, 30, 20})});
        append_vdata(f, vdata_table("Table", "Data", {{"f1", 24, 1}}, 10));
        ChildOptions opts;
        opts.args = {"-LIST", f};
        ChildResult r = run_gryvane(opts);
        ASSERT_FALSE(r.timedOut) << f;
        EXPECT_EQ(r.exitStatus, 255) << f << r.out << r.err;
        EXPECT_NE(r.out.find(" -LIST \n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("   1: Latitude :: [406 x 271]\n"
                             "   2: Cube :: [7 x 30 x 20]\n"
                             "   3: [VD  0] 10      Table  :  f1\n"),
                  std::string::npos)
            << f << "\n" << r.out;
    }
}

}  // namespace
