// The input file command: plain names, associated directories, patterns and their filter.
#include "batch_fixture.h"

#include <sys/stat.h>

using namespace gryvane_test;

namespace {

// The filter is shared state that outlives a test, so the tests here clear it again before they
// end.
void set_filter(const char *filter) { snprintf(fileFilter, sizeof fileFilter, "%s", filter); }

// Only trailing empty names are trimmed. A dropped name left as a gap between kept ones would stay
// in the result and fail the comparison, so this also checks that kept names are moved to the
// front in order.
std::vector<std::string> filtered(const char *filter, std::vector<std::string> names) {
    set_filter(filter);
    const int count = int(names.size());
    FilterBK(names, count);
    while (!names.empty() && names.back().empty()) names.pop_back();
    return names;
}

// The directory is taken by value because ListDirBK rewrites the string it is given. Slots start
// as "old", so one that the listing fails to clear shows up in the result instead of passing for
// an empty one.
std::vector<std::string> listed(std::string directory, const char *filter, int capacity = 3072) {
    set_filter(filter);
    std::vector<std::string> list(size_t(capacity), "old");
    ListDirBK(directory, list, capacity);
    std::vector<std::string> used;
    for (const std::string &s : list)
        if (!s.empty()) used.push_back(s);
    return used;
}

std::string counts_line(int sds) {
    return "      (-8b  image no 0:   -24b image no 0:   -SDS no       " + std::to_string(sds) +
           ":   -VDATA no     0:)\n";
}

// B.hdf a.hdf c.txt x.HDF .h.hdf and the subdirectory sub.hdf, in `dir`.
void write_pattern_directory(const std::string &dir) {
    // The subdirectory's name ends in .hdf on purpose: it is listed as "sub.hdf/", with a slash,
    // so "*.hdf" must not match it.
    make_dirs(dir + "/sub.hdf");
    for (const char *name : {"B.hdf", "a.hdf", "c.txt", "x.HDF", ".h.hdf"}) write_file(dir + "/" + name, "x");
}

}  // namespace

TEST(FilterBK, MatchesLiteralPiecesAroundStars) {
    // The first and last pieces are anchored to the ends of the name, and no character serves two
    // pieces: "a*a" rejects "a", "a*c*c" rejects "ac" for want of a second c, and "a***b" rejects
    // "abx" because b is not last.
    struct Case {
        const char *filter;
        std::vector<std::string> names, kept;
    } cases[] = {
        {"*.hdf", {"B.hdf", "a.hdf", "c.txt", "x.HDF", "hdf"}, {"B.hdf", "a.hdf"}},
        {"a***b", {"ab", "axxb", "ba", "abx"}, {"ab", "axxb"}},
        {"a*a", {"a", "aa", "aba", "ab"}, {"aa", "aba"}},
        {"*b*", {"abc", "b", "ac"}, {"abc", "b"}},
        {"a*c*c", {"acc", "ac", "axcyc", "acxc"}, {"acc", "axcyc", "acxc"}},
        {"abc", {"abc", "abcd", "xabc"}, {"abc"}},
        {"*", {"x", "y/", "Directory Not Found"}, {"x", "y/", "Directory Not Found"}},
        {"", {"x", "y"}, {"x", "y"}},
    };
    for (const Case &c : cases) EXPECT_EQ(filtered(c.filter, c.names), c.kept) << c.filter;
    // Runs of stars are collapsed in the shared filter itself.
    filtered("a***b", {});
    EXPECT_STREQ(fileFilter, "a*b");
    set_filter("");
}

TEST(ListDirBK, SortsFiltersAndMarksPlaceholders) {
    const std::string dir = test_root() + "/pat";
    write_pattern_directory(dir);
    // Names sort by character code, so the capital B (66) comes before a (97). Matching is
    // case-sensitive, which leaves out x.HDF.
    EXPECT_EQ(listed(dir, "*.hdf"), (std::vector<std::string>{"B.hdf", "a.hdf"}));
    EXPECT_EQ(listed(dir, "*"),
              (std::vector<std::string>{"B.hdf", "a.hdf", "c.txt", "sub.hdf/", "x.HDF"}));
    // The placeholder goes through the filter like a name: "*" keeps it here, while "*.hdf" drops
    // it below and leaves the list empty.
    EXPECT_EQ(listed(dir + "/missing", "*"), std::vector<std::string>{"Directory Not Found"});
    EXPECT_EQ(listed(dir + "/missing", "*.hdf"), std::vector<std::string>{});
    make_dirs(dir + "/empty");
    // The two trailing spaces must not keep the directory from being found.
    EXPECT_EQ(listed(dir + "/empty  ", "*"), std::vector<std::string>{"*****     No files     ******"});

    // Cut after capacity - 2 names: the marker follows the filtered names in the last slot.
    std::string d = dir;
    set_filter("*.hdf");
    std::vector<std::string> list(6);
    ListDirBK(d, list, 6);
    EXPECT_EQ(d, dir + "/");
    int named = 0;
    for (int i = 0; i < 4; ++i) named += list[size_t(i)].empty() ? 0 : 1;
    // With 6 slots, 4 of the 5 visible entries are taken before the filter runs. Which ones
    // depends on the order they are read in, so one of the two matches may be cut and only an
    // upper bound holds.
    EXPECT_LE(named, 2);
    EXPECT_EQ(list[4], "*****  Too many files   *****");
    EXPECT_EQ(list[5], "");
    set_filter("");
}

TEST_F(BatchTest, PatternKeepsEveryMatchingNameUpToTheListsCapacity) {
    const std::string dir = test_root() + "/many";
    make_dirs(dir);
    // Starting at 10000 keeps the numbers at five digits, so sorted order equals numeric order and
    // slot i must hold file i.
    for (int i = 0; i < 1500; ++i) write_file(dir + "/g" + std::to_string(10000 + i) + ".hdf", "");
    write_file(dir + "/other.txt", "");
    dispatch("SET_INPUT_HDF_FILE " + dir + "/g*.hdf");
    EXPECT_EQ(HDFFILENAME, dir + "/");
    EXPECT_STREQ(fileFilter, "g*.hdf");
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(LDIRITEMSBK[size_t(i)], "g" + std::to_string(10000 + i) + ".hdf");
    // The first slot after the matches is empty, so other.txt was filtered out and nothing stale
    // follows.
    EXPECT_EQ(LDIRITEMSBK[1500], "");
    fileFilter[0] = '\0';
}

TEST_F(BatchChild, InputFileOpensListsAndPrintsAttributes) {
    const std::string t = test_root();
    write_selection_fixture(t + "/sel.hdf");
    // The short forms "h ,w", with a stray space, must be echoed as "height,width".
    ChildResult r = run_file("VERBOSE\nSET_INPUT_HDF_FILE " + t +
                             "/sel.hdf\nSELECT_SDS SDSName=\"cube\" Index=2, h ,w\nANCILIARY_PRINT\n");
    // The attribute texts as the HDF services build them for the same file.
    NODISPLAY = 1;
    ASSERT_TRUE(Zel_readfilecheckHDF((t + "/sel.hdf").c_str()));
    READ_GLOBALS((t + "/sel.hdf").c_str());
    READ_ANCILIARY((t + "/sel.hdf").c_str(), HDFFILE.current, 1);
    std::string texts;
    if (ANCIL.sds_text) texts += std::string("\n\n") + ANCIL.sds_text + "\n\n";
    // Stops the test here on a null pointer, since building a std::string from one is undefined.
    ASSERT_NE(ANCIL.global_text, nullptr);
    EXPECT_NE(std::string(ANCIL.global_text).find("selection fixture"), std::string::npos);
    texts += std::string("\n\n") + ANCIL.global_text + "\n\n";
    SDEND_ALL();
    EXPECT_EQ(r.out, verbose_banner() + "set_input_hdf_file  " + t + "/sel.hdf\n" + counts_line(3) +
                         "select_sds      SDSName=\"cube\" Index=2,height,width\n" + texts);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

TEST_F(BatchChild, PlainNamesAreLookedForInTheAssociatedDirectories) {
    const std::string t = test_root();
    make_dirs(t + "/one");
    make_dirs(t + "/two");
    write_selection_fixture(t + "/two/sel.hdf");
    // A text file of that name in the first directory is no HDF file and is passed over.
    write_file(t + "/one/sel.hdf", "not hdf");
    make_dirs(home_dir() + "/.Gryvane");
    // The directories stand on one line, separated by a space, and are tried in that order.
    write_file(home_dir() + "/.Gryvane/ASSO_DIR_LIST", t + "/one/ " + t + "/two/\n");
    ChildResult r = run_file("VERBOSE\nSET_INPUT_HDF_FILE sel.hdf\n");
    EXPECT_EQ(r.out, verbose_banner() + "set_input_hdf_file  " + t + "/two/sel.hdf\n" + counts_line(3));
    EXPECT_EQ(r.exitStatus, 0) << r.err;

    // The error names the path in the last directory tried. Nothing follows it in the expected
    // output, so the run ends there and the second VERBOSE is not reached.
    r = run_file("VERBOSE\nSET_INPUT_HDF_FILE none.hdf\nVERBOSE\n");
    EXPECT_EQ(r.out, verbose_banner() + "set_input_hdf_file  error unknown file!! (" + t + "/two/none.hdf)\n");
    EXPECT_EQ(r.exitStatus, 255);

    // Without associated directories the name itself is reported; so is a name too long
    // for any path.
    remove((home_dir() + "/.Gryvane/ASSO_DIR_LIST").c_str());
    // At over 5000 characters this exceeds the usual Linux path limit of 4096, yet it must be
    // reported whole, not cut.
    const std::string longName = t + "/" + std::string(5000, 'n') + ".hdf";
    r = run_file("SET_INPUT_HDF_FILE none.hdf\n");
    EXPECT_EQ(r.out, "set_input_hdf_file  error unknown file!! (none.hdf)\n");
    r = run_file("SET_INPUT_HDF_FILE " + longName + "\n");
    EXPECT_EQ(r.out, "set_input_hdf_file  error unknown file!! (" + longName + ")\n");
    EXPECT_EQ(r.exitStatus, 255);
}

TEST_F(BatchChild, PatternsListTheMatchingFiles) {
    const std::string t = test_root();
    const std::string dir = t + "/pat";
    write_pattern_directory(dir);
    write_selection_fixture(t + "/sel.hdf");
    // The printed numbers are list slots, not a running count: for "**" the subdirectory holds
    // slot 3 and is not printed, so 2 is followed by 4. A star in the directory part is not
    // expanded: "p*t" is taken literally, is not found, and "a.hdf" then filters out the
    // placeholder.
    struct Case {
        std::string line, out;
        int status;  // a pattern that lists no file fails the run
    } cases[] = {
        {"SET_INPUT_HDF_FILE " + dir + "/*.hdf", "\nINPUT_FILES: 0: B.hdf\nINPUT_FILES: 1: a.hdf\n\n", 0},
        {"SET_INPUT_HDF_FILE \"" + dir + "/**\"", "\nINPUT_FILES: 0: B.hdf\nINPUT_FILES: 1: a.hdf\n"
                                                   "INPUT_FILES: 2: c.txt\nINPUT_FILES: 4: x.HDF\n\n", 0},
        {"SET_INPUT_HDF_FILE " + dir + "/missing/*",
         "Line 2: SET_INPUT_HDF_FILE: the pattern \"*\" matches no file in " + dir +
             "/missing/!!\n\nINPUT_FILES: 0: Directory Not Found\n\n", 1},
        {"SET_INPUT_HDF_FILE " + t + "/p*t/a.hdf",
         "Line 2: SET_INPUT_HDF_FILE: the pattern \"a.hdf\" matches no file in " + t + "/p*t/!!\n\n\n", 1},
        // Without a directory the browser's current one is listed: the working directory.
        {"SET_INPUT_HDF_FILE *.cmd", "\nINPUT_FILES: 0: run.cmd\n\n", 0},
    };
    for (const Case &c : cases) {
        ChildResult r = run_file("VERBOSE\n" + c.line + "\n");
        EXPECT_EQ(r.out, verbose_banner() + c.out) << c.line;
        EXPECT_EQ(r.exitStatus, c.status) << c.line << r.err;
    }
    // A pattern opens nothing: the file named before stays the input.
    ChildResult r = run_file("SET_INPUT_HDF_FILE " + t + "/sel.hdf\nSET_INPUT_HDF_FILE " + dir +
                             "/*.hdf\nSELECT_SDS SDSNo=3\nANCILIARY_PRINT\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // This text comes from the global attributes of sel.hdf. The files the pattern lists hold only
    // "x", so it cannot come from them.
    EXPECT_NE(r.out.find("selection fixture"), std::string::npos);
}
