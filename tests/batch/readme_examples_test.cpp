// The command-file examples of the README run as written and produce what the text
// around them promises.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace gryvane_test;

namespace {

// The fenced blocks of the README's "Command files" section, in order.
std::vector<std::string> command_file_examples() {
    std::ifstream in(std::string(GRYVANE_SOURCE_DIR) + "/README.md");
    std::vector<std::string> blocks;
    bool section = false, fenced = false;
    std::string block;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) section = line == "## Command files";
        if (!section) continue;
        if (line.rfind("```", 0) == 0) {
            if (fenced) blocks.push_back(block);
            fenced = !fenced;
            block.clear();
        } else if (fenced) {
            block += line + "\n";
        }
    }
    return blocks;
}

std::string tool(const std::vector<std::string> &argv) {
    ChildOptions o;
    o.args.assign(argv.begin() + 1, argv.end());
    return run_child(argv[0], o).out;
}

using ReadmeExamples = BatchChild;

}  // namespace

TEST_F(ReadmeExamples, CommandFileExamplesRunAsWritten) {
    struct Promise {
        int status;
        std::vector<std::string> written, absent;
        std::string epsg;  // of the last file written, when the text names one
        bool met = true;   // each written file has its ".met" header
        int dumps = 0;     // pixel dumps, each led by the granule's name, in the last file
    };
    const Promise promises[] = {
        {0, {"scene.jpg", "scene.tif"}, {}, ""},
        {0, {"band1.jpg", "band1.tif"}, {}, "EPSG:32631"},
        {0, {"refl_1.tif"}, {}, ""},
        {0, {"subset.hdf"}, {}, "", false},
        {0, {"bright.tif"}, {}, ""},
        {0, {"annotated.jpg"}, {}, ""},
        {1, {"robinson.jpg"}, {"robinson.tif", "robinson.tif.met"}, ""},
        {0, {"values.txt"}, {}, "", false, 2},
    };
    const std::vector<std::string> examples = command_file_examples();
    ASSERT_EQ(examples.size(), std::size(promises)) << "each example needs its promise here";
    write_lattice_granule(work_dir());
    for (size_t i = 0; i < examples.size(); i++) {
        const std::string out = work_dir() + "/out";
        std::filesystem::remove_all(out);
        make_dirs(out);
        ChildResult r = run_file(examples[i]);
        EXPECT_EQ(r.exitStatus, promises[i].status) << examples[i] << r.out << r.err;
        for (const std::string &f : promises[i].written) {
            EXPECT_TRUE(file_exists(out + "/" + f)) << f << "\n" << r.out;
            if (promises[i].met) {
                EXPECT_TRUE(file_exists(out + "/" + f + ".met")) << f;
            }
        }
        for (const std::string &f : promises[i].absent) EXPECT_FALSE(file_exists(out + "/" + f)) << f;
        if (promises[i].dumps) {
            std::istringstream text(read_file(out + "/" + promises[i].written.back()));
            int names = 0, dated = 0;
            for (std::string line; std::getline(text, line);) {
                names += line.find("MOD021KM.A2003001") != std::string::npos;
                dated += line.find("2003/ 1 12:00") != std::string::npos;
            }
            EXPECT_EQ(names, promises[i].dumps);
            EXPECT_GT(dated, promises[i].dumps);
        }
        if (!promises[i].epsg.empty()) {
            const std::string srs = tool({"/usr/bin/gdalsrsinfo", "-o", "epsg", out + "/" + promises[i].written.back()});
            EXPECT_NE(srs.find(promises[i].epsg), std::string::npos) << srs;
        }
    }
}
