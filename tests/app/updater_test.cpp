// The update launcher: path helpers, the checked write of the embedded program, and its
// start with the hand-over arguments.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/sha256.h"
#include "app/updater.h"
#include "support/test_env.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace gryvane_test;

namespace {

TEST(Dirm, RsplitParentAndCatTables) {
    // n is how many path parts, counted from the end, go into the tail, and result is how many
    // were found. Asking "a/b" for 3 yields 2 with an empty head. The head is also empty for
    // "/prog", so it does not tell a file in the root from a bare name.
    struct Split {
        const char *path;
        int n;
        const char *head, *tail;
        int result;
    } splits[] = {
        {"/usr/local/bin/gryvane", 1, "/usr/local/bin", "gryvane", 1},
        {"/usr/local/bin/gryvane", 2, "/usr/local", "bin/gryvane", 2},
        {"./bin/prog", 1, "./bin", "prog", 1},
        {"prog", 1, "", "prog", 1},
        {"a/b", 3, "", "a/b", 2},
        {"/prog", 1, "", "prog", 1},
    };
    for (const auto &c : splits) {
        // The marker text would show up in the comparison if a call left one of the outputs
        // unwritten.
        char head[DIRM_SIZE] = "unset", tail[DIRM_SIZE] = "unset";
        EXPECT_EQ(dirm_rsplit(c.path, c.n, head, tail), c.result) << c.path;
        EXPECT_STREQ(head, c.head) << c.path;
        EXPECT_STREQ(tail, c.tail) << c.path;
    }
    // An empty path gives 0 and does not touch the head, so a caller must look at the result
    // before using it.
    char head[DIRM_SIZE] = "unset", tail[DIRM_SIZE] = "unset";
    EXPECT_EQ(dirm_rsplit("", 1, head, tail), 0);
    EXPECT_STREQ(head, "unset");

    // Cutting "/a" succeeds with an empty string, and "ab" fails with an empty string too. Only
    // the result tells the two apart, not the buffer.
    struct Parent {
        const char *in, *out;
        int result;
    } parents[] = {{"/a/b", "/a", 0}, {"/a", "", 0}, {"ab", "", -1}, {"a", "a", -1}, {"", "", -1}};
    for (const auto &c : parents) {
        char buf[DIRM_SIZE];
        // The function shortens the path in place, so it needs a writable copy and not the
        // literal.
        std::snprintf(buf, sizeof buf, "%s", c.in);
        EXPECT_EQ(dirm_parent(buf), c.result) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
    }

    // A slash is put in only where one is needed: not after an empty directory, and not after one
    // that already ends in a slash.
    char dir[DIRM_SIZE] = "";
    EXPECT_EQ(dirm_cat_file(dir, "x"), 0);
    EXPECT_STREQ(dir, "x");
    std::strcpy(dir, "/a/");
    EXPECT_EQ(dirm_cat_file(dir, "x"), 0);
    EXPECT_STREQ(dir, "/a/x");
    std::strcpy(dir, "/a");
    EXPECT_EQ(dirm_cat_file(dir, "x"), 0);
    EXPECT_STREQ(dir, "/a/x");
    // 255 characters fit; one more is refused and leaves the buffer alone.
    std::string d(250, 'd');
    std::strcpy(dir, d.c_str());
    // 250 characters, a slash and 4 more make 255. The five-letter name below would make 256.
    EXPECT_EQ(dirm_cat_file(dir, "abcd"), 0);
    EXPECT_EQ(std::strlen(dir), 255u);
    std::strcpy(dir, d.c_str());
    EXPECT_EQ(dirm_cat_file(dir, "abcde"), -1);
    EXPECT_EQ(std::string(dir), d);
}

TEST(Dirm, FullFromPathAndInstallationDirectory) {
    std::string first = work_dir() + "/first", last = work_dir() + "/last";
    make_dirs(first);
    make_dirs(last);
    write_file(last + "/prog", "#!/bin/sh\n");
    // A std::string must not be built from a null pointer, so an unset PATH is taken as empty.
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The search has to pass a directory without the program and one that does not exist before it
    // reaches the right one.
    setenv("PATH", (first + ":" + work_dir() + "/missing:" + last).c_str(), 1);

    char name[DIRM_SIZE] = "prog";
    dirm_full_from_path(name);
    EXPECT_EQ(std::string(name), last + "/prog");
    char other[DIRM_SIZE] = "nowhere";
    dirm_full_from_path(other);
    EXPECT_STREQ(other, "nowhere");
    // A name that contains a slash is not looked up in PATH and stays as it is.
    char relative[DIRM_SIZE] = "./bin/prog";
    dirm_full_from_path(relative);
    EXPECT_STREQ(relative, "./bin/prog");

    // The product decides how far to go up: for DRAVOST the directory above bin is returned, for
    // the others the one that holds the program. A name not found in PATH gives an empty string.
    struct Case {
        const char *program, *product;
        std::string dir;
    } cases[] = {
        {"prog", "GRYVANE", last},
        {"./bin/prog", "GRYVANE", "./bin"},
        {"/opt/x/bin/gryvane", "QIMO", "/opt/x/bin"},
        {"/opt/x/bin/gryvane", "DRAVOST", "/opt/x"},
        {"nowhere", "GRYVANE", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(gryvane::updater_install_dir(c.program, c.product), c.dir) << c.program;
    // PATH belongs to the whole process, so later tests would search the wrong directories without
    // this.
    setenv("PATH", saved.c_str(), 1);
}

TEST(Sha256, KnownDigests) {
    // The empty text never reaches update, so it tests the digest of no input. The 56-byte text
    // leaves too little room in its block for the padding and the length, which forces a second
    // block.
    struct Case {
        std::string in;
        const char *hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const auto &c : cases) {
        gryvane::Sha256 h;
        // Fed in uneven pieces to cross the 64-byte block edges.
        for (size_t i = 0; i < c.in.size(); i += 7) h.update(c.in.data() + i, std::min<size_t>(7, c.in.size() - i));
        EXPECT_EQ(h.hex_digest(), c.hex) << c.in.size();
    }
}

// A payload of three blocks made the way the build step makes it.
struct Packed {
    // The blocks point into the buffers of `zipped`. Moving a Packed keeps those pointers valid,
    // but a copy would still point into the original.
    std::string program;
    std::vector<std::vector<unsigned char>> zipped;
    std::vector<UpdaterBlock> blocks;
    std::string digest;
    // The result only borrows the blocks and the digest text, so the Packed must outlive it and
    // stay unchanged while it is in use.
    UpdaterPayload payload() const { return {blocks.data(), (int)blocks.size(), program.size(), digest.c_str()}; }
};

Packed pack(const std::string &program) {
    Packed p;
    p.program = program;
    // The program is cut into pieces of 8192 bytes, and the last piece takes what is left.
    for (size_t start = 0; start < program.size(); start += 8192) {
        size_t n = std::min<size_t>(8192, program.size() - start);
        // compressBound gives the largest size the output can need. compress2 then sets len to the
        // real size, and the buffer is cut to it.
        uLongf len = compressBound(n);
        std::vector<unsigned char> z(len);
        compress2(z.data(), &len, (const Bytef *)program.data() + start, n, 9);
        z.resize(len);
        p.zipped.push_back(z);
    }
    for (size_t i = 0; i < p.zipped.size(); i++)
        p.blocks.push_back({p.zipped[i].data(), (uint32_t)p.zipped[i].size(),
                            (uint32_t)std::min<size_t>(8192, program.size() - i * 8192)});
    gryvane::Sha256 h;
    h.update(program.data(), program.size());
    p.digest = h.hex_digest();
    return p;
}

// The loop stops at the first size of 20000 or more. The last lines are 13 bytes long, so the text
// stays below 20013 bytes: two full blocks of 8192 and a shorter third one.
std::string program_text() {
    std::string s = "#!/bin/sh\n";
    while (s.size() < 20000) s += "# line " + std::to_string(s.size()) + "\n";
    return s;
}

TEST(WriteUpdater, WritesEveryBlockPrivatelyExecutable) {
    Packed p = pack(program_text());
    ASSERT_EQ(p.blocks.size(), 3u);
    char path[64] = "";
    ASSERT_EQ(gryvane::write_payload(p.payload(), path, sizeof path), 0);
    EXPECT_EQ(std::string(path).rfind("/tmp/updater", 0), 0u) << path;
    // Equal length means that the six X characters were replaced one for one by the unique part of
    // the name.
    EXPECT_EQ(std::strlen(path), std::strlen("/tmp/updaterXXXXXX"));
    EXPECT_EQ(read_file(path), p.program);
    struct stat st;
    ASSERT_EQ(stat(path, &st), 0);
    // The mask also covers the set-id and sticky bits, so the mode has to be exactly read, write
    // and execute for the owner.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The first file still exists at this point, so the second call has to find another name.
    char second[64] = "";
    ASSERT_EQ(gryvane::write_payload(p.payload(), second, sizeof second), 0);
    EXPECT_STRNE(path, second);
    unlink(path);
    unlink(second);
}

TEST(WriteUpdater, DamagedPayloadsAreRemovedBeforeTheyCanRun) {
    const std::string program = program_text();
    struct Case {
        const char *what;
        // Changing a byte in `zipped` reaches the payload because the blocks point to the same
        // memory. With the last block missing, the two that remain are intact, so only the total
        // size and the digest can reveal the loss.
        void (*damage)(Packed &);
    } cases[] = {
        {"flipped byte", [](Packed &p) { p.zipped[1][p.zipped[1].size() / 2] ^= 0x55; }},
        {"short inflated length", [](Packed &p) { p.blocks[0].inflated -= 1; }},
        {"long inflated length", [](Packed &p) { p.blocks[2].inflated += 1; }},
        {"truncated block", [](Packed &p) { p.blocks[1].compressed -= 5; }},
        {"missing block", [](Packed &p) { p.blocks.pop_back(); }},
        {"other digest", [](Packed &p) { p.digest[0] = p.digest[0] == '0' ? '1' : '0'; }},
    };
    for (const auto &c : cases) {
        // Packing afresh keeps the damage of one case out of the next.
        Packed p = pack(program);
        c.damage(p);
        char path[64] = "";
        EXPECT_EQ(gryvane::write_payload(p.payload(), path, sizeof path), -1) << c.what;
        // Either outcome is accepted: no path was handed back, or the file it names is gone.
        EXPECT_TRUE(path[0] == '\0' || !file_exists(path)) << c.what << " left " << path;
    }
}

// Only text closed by a line end counts as a line: "a\nb" gives just "a".
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

// Waits for `count` finished trace files of the embedded program.
std::vector<std::vector<std::string>> wait_for_traces(const std::string &dir, size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::vector<std::string>> traces;
    while (std::chrono::steady_clock::now() < deadline) {
        // Each pass reads the directory from its start, so traces kept from the last pass would be
        // counted twice.
        traces.clear();
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d)) {
                std::string n = e->d_name;
                // The length check excludes a file named just ".trace" and keeps the start
                // position from wrapping below zero.
                if (n.size() > 6 && n.compare(n.size() - 6, 6, ".trace") == 0)
                    traces.push_back(lines_of(read_file(dir + "/" + n)));
            }
            closedir(d);
        }
        if (traces.size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // After the deadline this may hold fewer traces than asked for, so the caller has to check the
    // count. The order is that of the directory and means nothing.
    return traces;
}

TEST(RunUpdater, HandsProductInstallationAndParentToTheEmbeddedProgram) {
    std::string traceDir = work_dir() + "/trace";
    make_dirs(traceDir);
    // The started program inherits the environment and learns from it where to write its trace.
    setenv("GRYVANE_UPDATER_TRACE", traceDir.c_str(), 1);
    // Zel_UpdateGRYVANE takes no arguments. The program path set here is where the expected
    // /opt/gryvane/bin comes from, while run_updater is given its path directly.
    argv0 = const_cast<char *>("/opt/gryvane/bin/gryvane");
    Zel_UpdateGRYVANE();
    ASSERT_EQ(run_updater("GRYVANE", "./bin/prog"), 0);
    auto traces = wait_for_traces(traceDir, 2);
    ASSERT_EQ(traces.size(), 2u);
    std::vector<std::string> dirs;
    for (auto &t : traces) {
        // A trace has four lines: the path of the started file, the product, the installation
        // directory and the process id of the program that launched it.
        ASSERT_EQ(t.size(), 4u);
        EXPECT_EQ(t[0].rfind("/tmp/updater", 0), 0u) << t[0];
        EXPECT_EQ(t[1], "GRYVANE");
        EXPECT_EQ(t[3], std::to_string(getpid()));
        dirs.push_back(t[2]);
    }
    // The two programs run side by side and may be listed in either order, so the directories are
    // sorted before they are compared.
    std::sort(dirs.begin(), dirs.end());
    EXPECT_EQ(dirs, (std::vector<std::string>{"./bin", "/opt/gryvane/bin"}));
    EXPECT_NE(traces[0][0], traces[1][0]) << "each request writes its own file";
}

TEST(RunUpdater, AProgramThatCannotStartIsRemoved) {
    // A file without any execute permission cannot be started.
    std::string file = work_dir() + "/not-executable";
    write_file(file, "#!/bin/sh\nexit 0\n");
    chmod(file.c_str(), 0600);
    EXPECT_EQ(exec_updater(file.c_str(), "GRYVANE", "/x/y"), -1);
    EXPECT_FALSE(file_exists(file));
    // A file that is not there gives the same -1, so the result alone does not tell the two
    // failures apart.
    EXPECT_EQ(exec_updater((work_dir() + "/absent").c_str(), "GRYVANE", "/x/y"), -1);
}

}  // namespace
