// Per-user files: the safe write, MAPPATH and MANPATH, the settings directory and LastDir.
#include "app_fixture.h"

#include "support/child.h"
#include "support/test_env.h"

#include "app/state_file.h"
#include "plot/plot.h"

#include "modis/modis.h"
#include "proj/proj.h"

#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace gryvane_test;
using app_test::AppTest;

namespace {

std::string settings(const std::string &name) { return home_dir() + "/.Gryvane/" + name; }

int entries_in(const std::string &dir) {
    int n = 0;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

}  // namespace

TEST_F(AppTest, SettingsFileIsReplacedWholeThroughATemporaryName) {
    make_dirs(home_dir() + "/.Gryvane");
    const std::string path = settings("Some");
    write_file(path, "a much longer old content\n");
    mode_t old = umask(022);
    EXPECT_TRUE(gryvane::write_settings_file(path.c_str(), "new", 3));
    umask(old);
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(entries_in(home_dir() + "/.Gryvane"), 1);  // no temporary left behind
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Without the directory nothing is written and nothing is created.
    const std::string missing = home_dir() + "/nowhere/Some";
    EXPECT_FALSE(gryvane::write_settings_file(missing.c_str(), "x", 1));
    EXPECT_FALSE(file_exists(home_dir() + "/nowhere"));
}

TEST_F(AppTest, MapAndTemporaryPathsAreSavedWhenKnownAndLoadedOtherwise) {
    // No settings directory: nothing written, nothing reported.
    MAPDIRECT = strdup("/maps");
    save_mapdirect();
    EXPECT_FALSE(file_exists(settings("MAPPATH")));

    make_dirs(home_dir() + "/.Gryvane");
    save_mapdirect();
    MISCFILES.tmpDir = strdup("/scratch");
    save_mandirect();
    EXPECT_EQ(read_file(settings("MAPPATH")), "/maps");
    EXPECT_EQ(read_file(settings("MANPATH")), "/scratch");

    app_test::reset_app_globals();
    app_test::use_test_home();
    write_file(settings("MAPPATH"), "  /other/maps  trailing words\n");
    save_mapdirect();
    save_mandirect();
    ASSERT_NE(MAPDIRECT, nullptr);
    EXPECT_STREQ(MAPDIRECT, "/other/maps");
    ASSERT_NE(MISCFILES.tmpDir, nullptr);
    EXPECT_STREQ(MISCFILES.tmpDir, "/scratch");
    EXPECT_EQ(read_file(settings("MAPPATH")), "  /other/maps  trailing words\n");  // not rewritten

    // A known temporary directory is not replaced by the file's.
    free(MISCFILES.tmpDir);
    MISCFILES.tmpDir = strdup("/mine");
    load_mandirect();
    EXPECT_STREQ(MISCFILES.tmpDir, "/mine");

    // An empty file leaves the value unset.
    app_test::reset_app_globals();
    app_test::use_test_home();
    write_file(settings("MANPATH"), "");
    load_mandirect();
    EXPECT_EQ(MISCFILES.tmpDir, nullptr);
}

TEST_F(AppTest, LastDirIsWrittenWithItsDirectoryCreated) {
    mode_t old = umask(077);
    strcpy(dirName, "/data/modis/");
    HDF_write_maindir(nullptr);
    umask(old);
    EXPECT_EQ(read_file(settings("LastDir")), "/data/modis/\n?\n?\n");
    struct stat st;
    ASSERT_EQ(stat((home_dir() + "/.Gryvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);

    strcpy(fileFilter, "MOD");
    HDF_write_maindir("/data/modis/MOD021KM.hdf");
    EXPECT_EQ(read_file(settings("LastDir")), "/data/modis/\nMOD\nMOD021KM.hdf\n");
    HDF_write_maindir("plain.hdf");
    EXPECT_EQ(read_file(settings("LastDir")), "/data/modis/\nMOD\nplain.hdf\n");
    HDF_write_maindir("");
    EXPECT_EQ(read_file(settings("LastDir")), "/data/modis/\nMOD\n?\n");
}

TEST_F(AppTest, LastDirCannotCreateItsDirectory) {
    // The home directory is a regular file: the settings directory cannot be made.
    write_file(test_root() + "/plainfile", "");
    snprintf(dirHome, sizeof dirHome, "%s/plainfile/", test_root().c_str());
    testing::internal::CaptureStdout();
    HDF_write_maindir("a.hdf");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Can't create or open: " + test_root() + "/plainfile//.Gryvane\n");
}

TEST_F(AppTest, LastDirIsReadBackLineByLine) {
    make_dirs(home_dir() + "/.Gryvane");
    make_dirs(test_root() + "/data");
    const std::string spaced = test_root() + "/my data/";
    make_dirs(spaced);
    std::string longDir = test_root() + "/" + std::string(140, 'd') + "/";
    longDir += std::string(300 - longDir.size() - 1, 'e') + "/";
    make_dirs(longDir);
    struct Case {
        std::string content;
        std::string dir, filter, file;
    } cases[] = {
        {test_root() + "/data/\nMOD\na.hdf\n", test_root() + "/data/", "MOD", "a.hdf"},
        {test_root() + "/data/\n?\n?\n", test_root() + "/data/", "", ""},
        // Blanks belong to the field: the file is written one field per line.
        {spaced + "\n*MOD 02*\nday one.hdf\n", spaced, "*MOD 02*", "day one.hdf"},
        {longDir + "\n?\n" + std::string(300, 'f') + "\n", longDir, "", std::string(300, 'f')},
        {test_root() + "/data/\n", test_root() + "/data/", "", ""},
        // A directory that no longer exists is ignored; the rest is still taken.
        {test_root() + "/gone/\n*x*\nb.hdf\n", "/start/", "*x*", "b.hdf"},
        // Words too long for the browser fields are ignored rather than cut.
        {"/start/\n?\n" + std::string(400, 'f') + "\n", "/start/", "", ""},
        {"", "/start/", "", ""},
    };
    for (const Case &c : cases) {
        strcpy(dirName, "/start/");
        fileFilter[0] = fileName[0] = '\0';
        write_file(settings("LastDir"), c.content);
        HDF_read_maindir();
        EXPECT_EQ(std::string(dirName), c.dir) << c.content;
        EXPECT_EQ(std::string(fileFilter), c.filter) << c.content;
        EXPECT_EQ(std::string(fileName), c.file) << c.content;
    }
    unlink(settings("LastDir").c_str());
    HDF_read_maindir();
    EXPECT_STREQ(dirName, "/start/");
}

TEST_F(AppTest, OneValueFilesKeepTheirFormatsAndAreReplacedWhole) {
    make_dirs(home_dir() + "/.Gryvane");
    const float savedBrightness = MISC_OPTIONS.brightness;
    const int savedBilinear = BILINPIXEL.bilinear;
    // The exact bytes each file holds, as older versions wrote them.
    MAPDIRECT = strdup("/maps");
    MISCFILES.tmpDir = strdup("/scratch");
    gryvane::lastColorLut = 7;
    paramsTOBE.code = 16;
    MISC_OPTIONS.brightness = -12.5f;
    BILINPIXEL.bilinear = 1;
    const struct {
        const char *file, *content;
    } rows[] = {{"MAPPATH", "/maps"},     {"MANPATH", "/scratch"},     {"LastColorLut", "7"},
                {"LastProjection", "16"}, {"Brightness", "-12.50\n"}, {"PixelInterpolation", "1\n"}};
    for (const auto &r : rows) {
        write_file(settings(r.file), "an older and much longer content\n");
        EXPECT_TRUE(gryvane::save_setting(r.file)) << r.file;
        EXPECT_EQ(read_file(settings(r.file)), r.content) << r.file;
    }
    EXPECT_EQ(entries_in(home_dir() + "/.Gryvane"), 6);  // no temporary left behind

    // Each comes back after a reset; garbage and a missing file leave the field alone.
    for (const auto &r : rows) gryvane::reset_setting(r.file);
    EXPECT_EQ(MAPDIRECT, nullptr);
    EXPECT_EQ(gryvane::lastColorLut, -1);
    EXPECT_EQ(paramsTOBE.code, 28);
    EXPECT_FLOAT_EQ(MISC_OPTIONS.brightness, 0.0f);
    for (const auto &r : rows) EXPECT_TRUE(gryvane::load_setting(r.file)) << r.file;
    EXPECT_STREQ(MAPDIRECT, "/maps");
    EXPECT_STREQ(MISCFILES.tmpDir, "/scratch");
    EXPECT_EQ(gryvane::lastColorLut, 7);
    EXPECT_EQ(paramsTOBE.code, 16);
    EXPECT_FLOAT_EQ(MISC_OPTIONS.brightness, -12.5f);
    EXPECT_EQ(BILINPIXEL.bilinear, 1);
    for (const auto &r : rows) {
        write_file(settings(r.file), r.file[0] == 'M' ? "" : "none\n");
        EXPECT_FALSE(gryvane::load_setting(r.file)) << r.file;
        unlink(settings(r.file).c_str());
        EXPECT_FALSE(gryvane::load_setting(r.file)) << r.file;
    }
    EXPECT_STREQ(MAPDIRECT, "/maps");
    EXPECT_EQ(gryvane::lastColorLut, 7);
    EXPECT_EQ(BILINPIXEL.bilinear, 1);
    // -1 in LastColorLut stands for no table; a number beyond int is no number.
    write_file(settings("LastColorLut"), "-1");
    EXPECT_FALSE(gryvane::load_setting("LastColorLut"));
    write_file(settings("PixelInterpolation"), "99999999999\n");
    EXPECT_FALSE(gryvane::load_setting("PixelInterpolation"));
    EXPECT_EQ(BILINPIXEL.bilinear, 1);
    EXPECT_EQ(gryvane::one_value_setting("LastDir"), nullptr);
    MISC_OPTIONS.brightness = savedBrightness;
    BILINPIXEL.bilinear = savedBilinear;
    paramsTOBE = default_projection_params();
}

// A FIFO, a directory or a device in place of a per-user file is refused at once with a
// message (opening a FIFO would wait for a writer for ever); an enormous file is read no
// further than its format holds. Each reader runs in a child that must end within seconds.
TEST_F(AppTest, StateFilesOtherThanRegularOnesAreRefusedAndBigOnesReadInPart) {
    make_dirs(home_dir() + "/.Gryvane");
    struct Reader {
        const char *file;
        std::function<void()> read;
    } readers[] = {
        {"MAPPATH", [] { gryvane::load_setting("MAPPATH"); }},
        {"LastColorLut", [] { gryvane::load_setting("LastColorLut"); }},
        {"LastDir", [] { HDF_read_maindir(); }},
        {"hdf_printers", [] { hdf_printers_read(); }},
        {"PaperSize", [] { read_papercustomfile(); }},
        {"GryvaneDefaults", [] { Plot_Get_Options(); }},
    };
    for (const Reader &r : readers) {
        SCOPED_TRACE(r.file);
        const std::string path = settings(r.file);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        ForkResult f = run_forked([&] { r.read(); }, 10);
        EXPECT_FALSE(f.timedOut);
        EXPECT_EQ(f.status, 0);
        EXPECT_NE(f.out.find("Not a regular file, ignored: "), std::string::npos) << f.out;
        EXPECT_NE(f.out.find(std::string("/.Gryvane/") + r.file + "\n"), std::string::npos) << f.out;
        unlink(path.c_str());
        // An 8 GB sparse file: read in part, quickly and without the memory it claims.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t(8) << 30), 0);
        close(fd);
        f = run_forked([&] {
            gryvane_test::limit_address_space(size_t(1) << 30);
            r.read();
        }, 10);
        EXPECT_FALSE(f.timedOut);
        EXPECT_EQ(f.status, 0) << f.out;
        unlink(path.c_str());
    }
    // The reader itself: the type is checked on what was opened; at most `limit` bytes.
    const std::string dir = home_dir() + "/adir", file = home_dir() + "/plain";
    make_dirs(dir);
    write_file(file, "0123456789");
    std::string got;
    EXPECT_FALSE(gryvane::read_state_file(dir.c_str(), 100, got));
    EXPECT_FALSE(gryvane::read_state_file("/dev/null", 100, got));
    EXPECT_TRUE(gryvane::read_state_file(file.c_str(), 4, got));
    EXPECT_EQ(got, "0123");
    ASSERT_EQ(symlink(file.c_str(), (home_dir() + "/link").c_str()), 0);
    EXPECT_FALSE(gryvane::read_state_file((home_dir() + "/link").c_str(), 100, got, O_NOFOLLOW));
    FILE *f = gryvane::open_state_file(file.c_str(), 6);
    ASSERT_NE(f, nullptr);
    char text[16] = "";
    EXPECT_EQ(fread(text, 1, sizeof text, f), 6u);
    EXPECT_STREQ(text, "012345");
    fclose(f);
}
