// Directory listings, the file-name filter, the "../" and path rules and the stack of
// directories left downwards: the browser's logic without a display.
#include <gtest/gtest.h>

#include "hdf/hdf.h"
#include "support/child.h"
#include "support/test_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using namespace gryvane_test;

namespace {

std::vector<std::string> list_dir(const std::string &dir, const char *filter = "") {
    std::snprintf(fileFilter, sizeof fileFilter, "%s", filter);
    char path[340];
    std::snprintf(path, sizeof path, "%s", dir.c_str());
    ListDir(path, ldirItems, LDIR_CAPACITY, sizeof path);
    std::vector<std::string> items;
    for (int i = 0; i < LDIR_CAPACITY && ldirItems[i]; i++) items.emplace_back(ldirItems[i]);
    return items;
}

std::string tree(const std::string &name, const std::vector<std::string> &files,
                 const std::vector<std::string> &dirs = {}) {
    std::string root = work_dir() + "/" + name;
    make_dirs(root);
    for (const auto &d : dirs) make_dirs(root + "/" + d);
    for (const auto &f : files) write_file(root + "/" + f, "x");
    return root;
}

TEST(FileFilter, PatternTable) {
    struct Case {
        const char *filter, *name;
        bool match;
    } cases[] = {
        {"*.hdf", "a.hdf", true},
        {"*.hdf", "a.hdf.gz", false},
        {"*.hdf", "h", false},          // last piece longer than the name
        {"*.hdf", ".hdf", true},
        {"*.hdf", "sub/", false},
        {"a.hdf", "a.hdf", true},       // no star: only the identical name
        {"a.hdf", "xa.hdf", false},
        {"*", "anything/", true},
        {"MOD*", "MOD021KM.hdf", true},
        {"MOD*", "mod021km.hdf", false},  // case-sensitive
        {"*02*KM*", "MOD021KM.hdf", true},
        {"*KM*02*", "MOD021KM.hdf", false},  // middle pieces in order
        {"M*D*hdf", "MOD.hdf", true},
        {"*b*b", "ab", false},             // the last piece needs what the middle one left
        {"*b*b", "abxb", true},
        {"*/", "sub/", true},
    };
    for (const auto &c : cases) EXPECT_EQ(gryvane::filter_match(c.filter, c.name), c.match) << c.filter << " " << c.name;

    char doubled[] = "**a***b*";
    gryvane::collapse_stars(doubled);
    EXPECT_STREQ(doubled, "*a*b*");
}

TEST(DirectoryPaths, BackAndNormaliseTables) {
    struct Case {
        const char *text, *back;
    } backs[] = {{"/a/b/", "/a/"}, {"/a/b", "/a/"}, {"/a/", "/"}, {"/", "/"}, {"", "/"}, {"ab", "/"}, {"abc", "/"}};
    for (const auto &c : backs) {
        char out[340];
        gryvane::dir_back(c.text, out, sizeof out);
        EXPECT_STREQ(out, c.back) << c.text;
    }
    struct Norm {
        const char *in, *out;
    } norms[] = {{"/a/b", "/a/b/"}, {"/a/b/", "/a/b/"}, {"/a/b  ", "/a/b/"}, {"/a/  ", "/a/"}, {"", ""}, {"   ", "   "}};
    for (const auto &c : norms) {
        char buf[340];
        std::snprintf(buf, sizeof buf, "%s", c.in);
        gryvane::normalise_dir(buf, sizeof buf);
        EXPECT_STREQ(buf, c.out) << "[" << c.in << "]";
    }
    // No room for the "/": the text stays as it was rather than running past the buffer.
    char tight[6] = "/abcd";
    gryvane::normalise_dir(tight, sizeof tight);
    EXPECT_STREQ(tight, "/abcd");
}

TEST(ListDir, HiddenSkippedDirectoriesMarkedByteOrder) {
    std::string root = tree("t", {"b.hdf", "a.txt", "Zeta", ".hidden", "a.hdf"}, {"sub", ".git", "Alpha"});
    EXPECT_EQ(list_dir(root), (std::vector<std::string>{"Alpha/", "Zeta", "a.hdf", "a.txt", "b.hdf", "sub/"}));
    // The path is normalised in place.
    char path[340];
    std::snprintf(path, sizeof path, "%s", root.c_str());
    ListDir(path, ldirItems, LDIR_CAPACITY, sizeof path);
    EXPECT_EQ(std::string(path), root + "/");
}

TEST(ListDir, FilterMovesMatchesToTheFrontAndKeepsTheRest) {
    std::string root = tree("t", {"b.hdf", "a.txt", "a.hdf", "c"}, {"sub", "d.hdf"});
    struct Case {
        const char *filter;
        std::vector<std::string> items;
    } cases[] = {
        {"*.hdf", {"a.hdf", "b.hdf", "a.txt", "c", "d.hdf/", "sub/"}},
        {"c", {"c", "a.hdf", "a.txt", "b.hdf", "d.hdf/", "sub/"}},
        {"nothing*", {"a.hdf", "a.txt", "b.hdf", "c", "d.hdf/", "sub/"}},
        {"*/", {"d.hdf/", "sub/", "a.hdf", "a.txt", "b.hdf", "c"}},
    };
    for (const auto &c : cases) EXPECT_EQ(list_dir(root, c.filter), c.items) << c.filter;
    // Doubled stars are stored collapsed.
    list_dir(root, "**.hdf");
    EXPECT_STREQ(fileFilter, "*.hdf");
}

TEST(ListDir, SpecialListings) {
    std::string empty = tree("empty", {".only-hidden"});
    EXPECT_EQ(list_dir(empty), std::vector<std::string>{"*****     No files     ******"});
    EXPECT_EQ(list_dir(work_dir() + "/missing"), std::vector<std::string>{"Directory Not Found"});

    std::vector<std::string> many;
    for (int i = 0; i < 1100; i++) many.push_back("f" + std::to_string(10000 + i));
    std::string big = tree("big", many);
    std::vector<std::string> items = list_dir(big);
    ASSERT_EQ(items.size(), 1023u);
    EXPECT_EQ(items.back(), "*****  Too many files   *****");
    for (size_t i = 1; i + 1 < items.size(); i++) EXPECT_LT(items[i - 1], items[i]);

    // 1,021 names fit; 1,022 already count as too many.
    std::string edge = tree("edge", std::vector<std::string>(many.begin(), many.begin() + 1021));
    EXPECT_EQ(list_dir(edge).size(), 1021u);
    write_file(edge + "/g", "x");
    EXPECT_EQ(list_dir(edge).back(), "*****  Too many files   *****");
}

// A directory its user cannot read lists without "/" (it cannot be opened), and listing
// it gives "Directory Not Found". Root reads everything, so the check runs as nobody.
TEST(ListDir, UnreadableDirectoryIsAPlainName) {
    std::string root = tree("perm", {"f"}, {"closed"});
    chmod((root + "/closed").c_str(), 0);
    // The test's own tree (not the shared directories above it) opened to the other user.
    for (std::string p = root; p.size() >= test_root().size(); p = p.substr(0, p.rfind('/')))
        chmod(p.c_str(), 0755);
    const gryvane_test::ForkResult r = gryvane_test::run_forked([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        std::vector<std::string> items = list_dir(root);
        bool ok = items == std::vector<std::string>{"closed", "f"} && !IsDirectory(root.c_str(), "closed") &&
                  list_dir(root + "/closed") == std::vector<std::string>{"Directory Not Found"};
        _exit(ok ? 0 : 1);
    });
    chmod((root + "/closed").c_str(), 0755);
    ASSERT_GE(r.status, 0);  // exited
    EXPECT_EQ(r.status, 0);
}

TEST(DirectoryStack, ReturnSelectsTheItemLeftThrough) {
    // Down from /a/b/ through item 12 into c/, then back.
    previous_cbs_position = 12;
    gryvane::stack_record_parent("/a/b/c/");
    EXPECT_EQ(previous_cbs_position, -1);
    gryvane::stack_record_parent("/a/b/");  // listing /a/b/ records /a/ with position 1
    EXPECT_EQ(gryvane::stack_position("/a/b/"), 12);
    EXPECT_EQ(gryvane::stack_position("/a/"), 1);
    EXPECT_EQ(gryvane::stack_position("/x/"), -1);

    // A later pick updates the existing entry; no pending pick leaves it.
    previous_cbs_position = 3;
    gryvane::stack_record_parent("/a/b/d/");
    EXPECT_EQ(gryvane::stack_position("/a/b/"), 3);
    gryvane::stack_record_parent("/a/b/e/");
    EXPECT_EQ(gryvane::stack_position("/a/b/"), 3);

    // Parent prefixes of the shortest paths.
    gryvane::stack_record_parent("/");
    EXPECT_EQ(gryvane::stack_position("/"), 1);
}

TEST(DirectoryStack, FortyNinthDirectoryReusesTheSecondEntry) {
    for (int i = 0; i < PREVIOUS_DIRS; i++) {
        previous_cbs_position = i + 2;
        gryvane::stack_record_parent(("/d" + std::to_string(i) + "/x/").c_str());
    }
    EXPECT_STREQ(previous[0].name, "/d0/");
    EXPECT_STREQ(previous[47].name, "/d47/");
    previous_cbs_position = 99;
    gryvane::stack_record_parent("/new/x/");
    EXPECT_STREQ(previous[1].name, "/new/");
    EXPECT_EQ(previous[1].position, 99);
    EXPECT_EQ(gryvane::stack_position("/d1/"), -1);
    EXPECT_EQ(gryvane::stack_position("/d0/"), 2);
    gryvane::stack_record_parent("/newer/x/");
    EXPECT_STREQ(previous[2].name, "/newer/");
    EXPECT_EQ(previous[2].position, 1);
}

}  // namespace
