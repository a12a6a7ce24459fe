/*
 * A Google Test listener builds a private directory tree around each test, and the remaining
 * functions hand out its paths and do file work for fixtures. At test start it notes the working
 * directory, makes a root under /tmp with home, tmp and work below it, points the environment
 * there and moves into work. At test end it moves back and deletes the root. The paths are shared
 * strings returned by reference, so they are empty before the first test and change with each new
 * one.
 */
#include "support/test_env.h"

#include "app/app.h"
#include "app/journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <ftw.h>
#include <dirent.h>
#include <climits>
#include <vector>

namespace gryvane_test {
namespace {

std::string g_root, g_home, g_tmp, g_work, g_startDir;

int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
    ::remove(path);
    // nftw stops at the first non-zero return, so an entry that cannot be removed is passed over
    // and the walk goes on.
    return 0;
}

class TempTreeListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override {
        char buf[PATH_MAX];
        if (!getcwd(buf, sizeof buf)) buf[0] = '\0';
        g_startDir = buf;
        const char *base = "/tmp";
        std::string tmpl = std::string(base) + "/gryvane-test-XXXXXX";
        // mkdtemp writes the chosen name over the six X's and so needs a writable, null-terminated
        // copy.
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
        g_root = name.data();
        g_home = g_root + "/home";
        g_tmp = g_root + "/tmp";
        g_work = g_root + "/work";
        for (const auto &d : {g_home, g_tmp, g_work}) mkdir(d.c_str(), 0755);
        setenv("HOME", g_home.c_str(), 1);
        setenv("TMPDIR", g_tmp.c_str(), 1);
        setenv("GRYVANETMP", g_tmp.c_str(), 1);
        unsetenv("GRYVANEMAPS");
        // Per-user files follow the home directory the program took; without this they
        // would go to "/.Gryvane", shared by every test and every run.
        gryvane::set_home_directory();
        if (chdir(g_work.c_str()) != 0) throw std::runtime_error("chdir failed");
        // Every test may look at the calls its stand-ins received.
        gryvane::clear_noted_calls();
        gryvane::record_calls(true);
    }
    void OnTestEnd(const ::testing::TestInfo &) override {
        gryvane::record_calls(false);
        gryvane::clear_noted_calls();
        // The run's private directory lies in this test's tree: the next test makes its own.
        gryvane::remove_run_tmp_dir();
        if (!g_startDir.empty() && chdir(g_startDir.c_str()) != 0) {
        }
        // FTW_DEPTH visits a directory after its contents, since remove() deletes only empty
        // directories. FTW_PHYS removes links themselves instead of following them out of the
        // tree.
        if (!g_root.empty() && !getenv("GRYVANE_KEEP_TEST_DIRS"))
            nftw(g_root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

struct Registrar {
    // The listener list owns what is appended and deletes it.
    Registrar() { ::testing::UnitTest::GetInstance()->listeners().Append(new TempTreeListener); }
};

}  // namespace

// The local static appends the listener on the first call only; a second one would make two trees
// for each test.
void install_temp_tree_listener() { static Registrar r; }

const std::string &test_root() { return g_root; }
const std::string &home_dir() { return g_home; }
const std::string &tmp_dir() { return g_tmp; }
const std::string &work_dir() { return g_work; }

void write_file(const std::string &path, const std::string &content) {
    std::ofstream out(path, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << content;
}

// A file that cannot be opened gives "", just as an empty file does; file_exists tells the two
// apart.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void make_dirs(const std::string &path) {
    std::string cur;
    std::stringstream ss(path);
    std::string part;
    if (!path.empty() && path[0] == '/') cur = "";
    while (std::getline(ss, part, '/')) {
        if (part.empty()) continue;
        // Grows the path from the root down: "/a//b" makes "/a", then "/a/b". mkdir fails on a
        // directory that exists, and that is ignored.
        cur += "/" + part;
        mkdir(cur.c_str(), 0755);
    }
}

std::map<std::string, std::string> directory_contents(const std::string &path) {
    std::map<std::string, std::string> files;
    DIR *d = opendir(path.c_str());
    if (!d) return files;
    while (const dirent *e = readdir(d)) {
        const std::string full = path + "/" + e->d_name;
        struct stat st;
        // lstat does not follow links, so a link to a regular file is left out.
        if (lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files[e->d_name] = read_file(full);
    }
    closedir(d);
    return files;
}

}  // namespace gryvane_test
