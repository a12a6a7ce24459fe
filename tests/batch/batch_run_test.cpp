// The real program running command files: echoes, exit statuses and per-user files.
#include "batch_fixture.h"

#include <dirent.h>
#include <map>
#include <sys/stat.h>

using namespace gryvane_test;

namespace {

// Every file below a directory with its content.
std::map<std::string, std::string> tree(const std::string &dir) {
    std::map<std::string, std::string> files;
    DIR *d = opendir(dir.c_str());
    // A directory that cannot be opened gives an empty map, the same as an empty one.
    if (!d) return files;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        // Without this skip the recursion would enter the directory itself and its parent again.
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        struct stat st;
        // stat follows symbolic links, so a linked file is read as a file; an entry that cannot be
        // examined, such as a dangling link, is left out.
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // The keys are full paths, so merging the map of a subdirectory cannot overwrite
            // another entry. A directory without files leaves no trace in the result.
            for (auto &kv : tree(path)) files[kv.first] = kv.second;
        } else {
            files[path] = read_file(path);
        }
    }
    closedir(d);
    return files;
}

bool run_directory_left() {
    DIR *d = opendir(tmp_dir().c_str());
    bool left = false;
    // When the directory could not be opened the loop ends at once and the answer is false.
    while (dirent *e = d ? readdir(d) : nullptr)
        if (std::string(e->d_name).rfind("Gryvane", 0) == 0) left = true;
    if (d) closedir(d);
    return left;
}

using BatchRun = BatchChild;

}  // namespace

// An unknown command is said and passed over; the rest of the file runs, and the run ends
// with status 1 since a command that was meant was not done.
TEST_F(BatchRun, EchoesInFileOrderAndEndsWithStatus1AfterAnUnknownCommand) {
    const std::string t = test_root();
    make_dirs(t + "/out");
    ChildResult r = run_file("VERBOSE\nSET_OUTPUT_DIRECTORY " + t + "/out\nFOO_BAR Width=3\nSEND_SYSTEM \"echo hi\"\n");
    // The whole output is compared, so the order counts too: the "hi" of the shell must follow the
    // echo of the command that prints it.
    EXPECT_EQ(r.out, verbose_banner() + "set_output_directory  \"" + t + "/out/\"\n" +
                         "\n!! UNKNOWN OPTION FOO_BAR\nLine 3: FOO_BAR is not a command!!\n" + "\nsend_system \" echo hi\"\n" + "hi\n");
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    // The run must leave the per-user defaults byte for byte as SetUp wrote them, spacing and
    // quoted text included.
    EXPECT_EQ(defaults(), BatchChild::kDefaults);
    EXPECT_FALSE(run_directory_left());
}

// One attribute command with `n` attributes.
static std::string attribute_line(int n) {
    // All attributes go on one command line. With n = 258 that is about 7400 characters, well
    // under the limit of 65535, so the run meets the attribute limit of 256 and drops 2.
    std::string line = "ADD_GLOBAL_ATTR";
    for (int i = 0; i < n; i++) line += " INFO=a" + std::to_string(i) + " TYPE=SHORT VALUE=1";
    return line + "\n";
}

TEST_F(BatchRun, ObservableRuns) {
    struct Case {
        std::string file;
        std::string out;
        int status;
    } cases[] = {
        {"VERBOSE\n", verbose_banner(), 0},
        {"SET_OUTPUT_DIRECTORY /nonexistent\nVERBOSE\n",
         "set_output_directory error unknown file!! (/nonexistent)\n", 255},
        // An empty file name is named as missing, never shown as empty parentheses.
        {"SET_INPUT_HDF_FILE \"\"\n", "set_input_hdf_file  error unknown file!! (no file name given)\n", 255},
        // Attributes beyond the table are told once, with their count, and fail the run.
        {attribute_line(258) + "VERBOSE\n",
         verbose_banner() + "ERROR HDF file attributes no > 256: 2 attribute(s) dropped\n", 1},
        // Recognition registers the mosaic before VERBOSE could run.
        {"VERBOSE\nCREATE_MODIS_RGB_MOSAIC CreateJPEG=YES\n",
         "create_MODIS_RGB_Mosaic(15) filename error !!\n", 255},
        // A command word with letters added is no command.
        {"VERBOSE\nVERBOSEX\nCLEAR_DATAXY\n",
         verbose_banner() + "\n!! UNKNOWN OPTION VERBOSEX\nLine 2: VERBOSEX is not a command!!\n" +
             "\n!! UNKNOWN OPTION CLEAR_DATAXY\nLine 3: CLEAR_DATAXY is not a command!!\n",
         1},
        {"VERBOSE\n[remark] ADD_TEXT x\n",
         verbose_banner() + "\n!! UNKNOWN OPTION \nLine 2: the line holds no command word!!\n", 1},
        {"VERBOSE\nFOO", verbose_banner() + "\n!! UNKNOWN OPTION FOO\nLine 2: FOO is not a command!!\n", 1},
        {"VERBOSE\n" + std::string(70000, 'x') + "\nVERBOSE\n",
         verbose_banner() + "Command line too long (more than 65535 characters)!!\n", 255},
        {"VERBOSE\nVERBOSE\nFOO\nVERBOSE\n",
         verbose_banner() + "\n!! UNKNOWN OPTION FOO\nLine 3: FOO is not a command!!\n" + verbose_banner(), 1},
        {"VERBOSE\r\nSET_OUTPUT_DIRECTORY\t/\r\nFOO" + std::string(1, '\0') + "BAR\r\n# x \\\nBAZ\n",
         verbose_banner() + "set_output_directory  \"/\"\n\n!! UNKNOWN OPTION FOO\nLine 3: FOO is not a command!!\n" +
             "\n!! UNKNOWN OPTION BAZ\nLine 5: BAZ is not a command!!\n",
         1},
    };
    for (const Case &c : cases) {
        ChildResult r = run_file(c.file);
        // The label is cut to 80 characters because one of the files holds a line of 70000.
        EXPECT_EQ(r.out, c.out) << c.file.substr(0, 80);
        EXPECT_EQ(r.exitStatus, c.status) << c.file.substr(0, 80) << r.err;
    }
}

TEST_F(BatchRun, OnlyTheFirstCommandFileRuns) {
    const std::string t = test_root();
    write_file(work_dir() + "/a.cmd", "VERBOSE\n");
    // Running this file as well would show twice: a second banner in the output and the file
    // "ran".
    write_file(work_dir() + "/b.cmd", "VERBOSE\nSEND_SYSTEM touch " + t + "/ran\n");
    write_file(work_dir() + "/notes.txt", "just words\n");
    // The missing file and the one without commands are passed over without a message or a bad
    // status, so a.cmd is the first to run.
    ChildResult r = run({"missing.cmd", "notes.txt", "a.cmd", "b.cmd"});
    EXPECT_EQ(r.out, verbose_banner());
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_FALSE(file_exists(t + "/ran"));
}

TEST_F(BatchRun, PrePassFailureLeavesEveryUserFileAlone) {
    write_file(home_dir() + "/.Gryvane/MAPPATH", "/old/maps");
    // Taken after MAPPATH is planted, so the snapshot holds that file and the defaults from SetUp.
    const auto before = tree(home_dir());
    // The failing command stands on a last line without its newline.
    write_file(work_dir() + "/first.txt", "# directories\nSET_TMP_DIRECTORY /nonexistent");
    write_file(work_dir() + "/run.cmd", "VERBOSE\n");
    ChildResult r = run({"first.txt", "run.cmd"});
    // No banner is expected: the failure in first.txt ends the program before the VERBOSE of
    // run.cmd.
    EXPECT_EQ(r.out, "set_tmp_directory error unknown file!! (/nonexistent)\n");
    EXPECT_EQ(r.exitStatus, 255);
    // Comparing paths and contents catches a file that was added, removed or rewritten.
    EXPECT_EQ(tree(home_dir()), before);
}

TEST_F(BatchRun, SendSystemRunsTheUsersLineWithoutItsQuotes) {
    const std::string t = test_root();
    const std::string bin = t + "/bin";
    make_dirs(bin);
    // One- and two-letter commands that leave a mark when they run.
    for (const char *name : {"a", "ab"}) {
        std::string path = bin + "/" + name;
        write_file(path, std::string("#!/bin/sh\ntouch ") + t + "/ran_" + name + "\n");
        // The shell runs a script by its name only if the execute bit is set.
        chmod(path.c_str(), 0755);
    }
    write_file(work_dir() + "/run.cmd", "SEND_SYSTEM a\nSEND_SYSTEM ab\nSEND_SYSTEM \"touch\" \"" + t +
                                            "/x\"\nSEND_SYSTEM echo \"one  two\" 'three'\n");
    // The test's own directory comes first in PATH so that "a" and "ab" are found there; the
    // system directories supply touch.
    ChildResult r = run({"run.cmd"}, {{"PATH", bin + ":/usr/bin:/bin"}});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // A command of one letter is not run, one of two letters is, and the status stays 0 either
    // way.
    EXPECT_FALSE(file_exists(t + "/ran_a"));
    EXPECT_TRUE(file_exists(t + "/ran_ab"));
    EXPECT_TRUE(file_exists(t + "/x"));
    // With the quotes gone the shell splits the text at blanks, and echo joins the words with one
    // blank, so the two blanks inside "one  two" become one.
    EXPECT_EQ(r.out, "one two three\n");
}

TEST_F(BatchRun, FullInputDirectoryTableEndsTheRun) {
    const std::string t = test_root();
    std::string file = "VERBOSE\n";
    // One more than the 1024 places of the table. The same directory is given each time, so a
    // repeated name takes a place of its own.
    for (int i = 0; i < 1025; ++i) file += "SET_INPUT_DIRECTORY " + t + "\n";
    ChildResult r = run_file(file);
    std::string one = "set_input_directory \"" + t + "/\"\n";
    std::string expected = verbose_banner();
    for (int i = 0; i < 1024; ++i) expected += one;
    expected += "set_input_directory error too many directories!! (" + t + "/)\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.exitStatus, 255);
}

TEST_F(BatchRun, HomeDirectoryTooLongForItsFieldIsRefused) {
    std::string dir = test_root();
    // Each round adds 101 characters, so a root of 30 ends at 434 after four rounds. The
    // directories are really made, which leaves the length, not a missing directory, as the ground
    // for the refusal.
    while (dir.size() < 400) {
        dir += "/" + std::string(100, 'd');
        make_dirs(dir);
    }
    ChildResult r = run_file("VERBOSE\nSET_HOME_DIRECTORY " + dir + "\n");
    // The banner is absent although VERBOSE stands first, so the refusal comes before any command
    // prints.
    EXPECT_EQ(r.out, "set_home_directory error unknown file!! (" + dir + ")\n");
    EXPECT_EQ(r.exitStatus, 255);
}
