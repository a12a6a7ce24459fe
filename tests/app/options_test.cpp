// Option matching, the two passes over the arguments, the widget scale and the defaults file.
#include "app_fixture.h"

#include "app/forms.h"
#include "startup/startup.h"
#include "support/test_env.h"

#include <string>
#include <sys/stat.h>
#include <vector>

using namespace gryvane_test;
using app_test::AppTest;

namespace {

// Holds an argument vector for the parsers, with the program name added as word 0. The pointers
// lead into the strings of this same object, so it has to outlive the call, and its words must not
// be added to or resized after construction. A copy would still point at the strings of the
// original.
struct Argv {
    std::vector<std::string> words;
    std::vector<char *> ptrs;
    explicit Argv(std::vector<std::string> w) : words(std::move(w)) {
        // The name goes in before any pointer is taken, because an insertion moves the strings and
        // would leave earlier pointers dangling.
        words.insert(words.begin(), "gryvane");
        for (auto &s : words) ptrs.push_back(&s[0]);
        // The closing null pointer is not counted by argc(): {"-zoom", "75"} gives 3 words and 4
        // pointers.
        ptrs.push_back(nullptr);
    }
    int argc() const { return int(words.size()); }
    char **argv() { return ptrs.data(); }
};

// LastDir has three lines: directory, filter and file name, with "?" standing for an empty one.
std::string lastdir() { return read_file(home_dir() + "/.Gryvane/LastDir"); }

}  // namespace

TEST_F(AppTest, ParseArgsMatchesWholeWordOrBeginningIgnoringCase) {
    // Each row is tried on word 1. The word has to begin with the whole option, so "-helpme"
    // matches "-help" but "-h" does not. For kinds 2 and 3 the value is the rest of the word, if
    // there is one ("-Zoom80" gives 80), otherwise the next word.
    struct Case {
        std::vector<std::string> args;
        const char *option;
        int kind;
        int found;
        const char *text;  // kind 2 value
        int number;        // kind 3 value
        // A match is echoed in the caller's spelling of the option, so "-HeLp" prints -help. A
        // missing value is reported with the word as typed, which is why -ZOOM stays in capitals.
        const char *echo;
    } cases[] = {
        {{"-help"}, "-help", 1, 1, "", 0, " -help \n"},
        {{"-HeLp"}, "-help", 1, 1, "", 0, " -help \n"},
        {{"-helpme"}, "-help", 1, 1, "", 0, " -help \n"},
        {{"-h"}, "-help", 1, 0, "", 0, ""},
        {{"-LISTING"}, "-LIST", 1, 1, "", 0, " -LIST \n"},
        {{"-dirhome", "/d/x"}, "-dirhome", 2, 1, "/d/x", 0, " -dirhome /d/x\n"},
        {{"-dirhome/d/y"}, "-dirhome", 2, 1, "/d/y", 0, " -dirhome /d/y\n"},
        {{"-dirhome"}, "-dirhome", 2, 0, "", 0, "Missing parameter -dirhome\n"},
        {{"-zoom", "75"}, "-zoom", 3, 1, "", 75, " -zoom 75\n"},
        {{"-Zoom80"}, "-zoom", 3, 1, "", 80, " -zoom 80\n"},
        {{"-zoom", "x"}, "-zoom", 3, 1, "", 0, " -zoom 0\n"},
        {{"-ZOOM"}, "-zoom", 3, 0, "", 0, "Missing parameter -ZOOM\n"},
        {{"file.hdf"}, "-zoom", 3, 0, "", 0, ""},
    };
    for (const Case &c : cases) {
        Argv a(c.args);
        char dest[340] = "";
        // Starting from -1 makes the rows that expect 0 prove that a word without a match, or
        // without its value, still writes the flag.
        int found = -1, number = 0;
        testing::internal::CaptureStdout();
        ParseArgs(1, c.option, dest, c.kind, &found, &number, a.argv(), a.argc(), sizeof dest);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(found, c.found) << c.args[0];
        EXPECT_EQ(out, c.echo) << c.args[0];
        if (c.kind == 2) {
            EXPECT_STREQ(dest, c.text) << c.args[0];
        }
        if (c.kind == 3) {
            EXPECT_EQ(number, c.number) << c.args[0];
        }
    }
}

TEST_F(AppTest, ParseArgsCutsLongValuesToTheField) {
    std::string longValue(1000, 'd');
    Argv a({"-dirhome", longValue});
    int found = 0;
    testing::internal::CaptureStdout();
    // The number pointer may be null here, since a kind 2 option has only text to give back.
    ParseArgs(1, "-dirhome", DRAVOSTHome, 2, &found, nullptr, a.argv(), a.argc(), sizeof DRAVOSTHome);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(found, 1);
    // Of the 1000 letters 339 remain, which leaves the last byte of a 340-byte field for the
    // terminator.
    EXPECT_EQ(std::string(DRAVOSTHome), std::string(339, 'd'));
}

TEST_F(AppTest, FirstPassSetsFlagsAndExaminesValueWords) {
    Argv a({"-NODISPLAY", "-dirhome", "-LIST", "-listing"});
    testing::internal::CaptureStdout();
    get_hdf_param_help(a.argc(), a.argv());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(NODISPLAYFROMNET, 1);
    // The value word "-LIST" of -dirhome is also taken as the option itself.
    EXPECT_STREQ(DRAVOSTHome, "-LIST");
    EXPECT_EQ(JUSTALIST, 1);
    // -LIST appears three times: as the value of -dirhome, as an option in its own right, and for
    // -listing, which begins with it.
    EXPECT_EQ(out, " -NODISPLAY \n -dirhome -LIST\n -LIST \n -LIST \n");
}

TEST_F(AppTest, WidgetZoomSetsScaleAndMargins) {
    struct Case {
        int percent;
        float scale;
        // The margin drops to 0 below 90 percent and is 2 from there up; the rows for 89 and 90
        // stand on either side of that limit.
        int margin;
    } cases[] = {{75, 0.75f, 0}, {89, 0.89f, 0}, {90, 0.9f, 2}, {150, 1.5f, 2}, {100, 1.0f, 2}};
    for (const Case &c : cases) {
        // Without the reset a row could pass on the margin or scale left by the row before it.
        app_test::reset_app_globals();
        gryvane::set_widget_zoom(c.percent);
        EXPECT_EQ(WIDGET_ZOOM, c.percent);
        EXPECT_FLOAT_EQ(WIDGET_ZOOM_X, c.scale);
        EXPECT_FLOAT_EQ(WIDGET_ZOOM_Y, c.scale);
        EXPECT_EQ(WIDGET_MARGIN, c.margin) << c.percent;
    }
}

TEST_F(AppTest, FormGeometryIsScaledAndSizesKeepOnePixel) {
    // Positions are cut toward zero, not rounded: 507 * 0.5 = 253.5 gives 253, and -3 * 0.5 = -1.5
    // gives -1. Sizes are cut the same way but never fall below 1, so a width of 1 at half scale
    // stays 1 while the position becomes 0.
    struct Case {
        float zoom;
        int value;
        int position, size;
    } cases[] = {
        {0.5f, 507, 253, 253}, {0.5f, 1, 0, 1}, {0.5f, 0, 0, 1}, {0.75f, 469, 351, 351},
        {0.75f, 698, 523, 523}, {1.5f, 469, 703, 703}, {1.0f, 553, 553, 553}, {0.5f, -3, -1, 1},
    };
    for (const Case &c : cases) {
        WIDGET_ZOOM_X = WIDGET_ZOOM_Y = c.zoom;
        EXPECT_EQ(gryvane::form_x(c.value), c.position) << c.zoom << " " << c.value;
        EXPECT_EQ(gryvane::form_y(c.value), c.position);
        EXPECT_EQ(gryvane::form_width(c.value), c.size) << c.zoom << " " << c.value;
        EXPECT_EQ(gryvane::form_height(c.value), c.size);
    }
}

TEST_F(AppTest, SecondPassZoomAndFileArguments) {
    make_dirs(test_root() + "/data");
    write_file(test_root() + "/data/a.hdf", "x");
    // A readable file named like the zoom value lets the number count as a file argument as well.
    write_file(work_dir() + "/75", "x");
    Argv a({"-zoom", "75", "../data/a.hdf", "-zoom"});
    testing::internal::CaptureStdout();
    get_hdf_param(a.argc(), a.argv());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, " -zoom 75\nMissing parameter -zoom\n");
    // The trailing -zoom has no value; it is reported and the 75 set earlier stands.
    EXPECT_EQ(WIDGET_ZOOM, 75);
    EXPECT_EQ(std::string(dirName), test_root() + "/data/");
    // Both "75" and a.hdf can be read, and the later word is the one recorded.
    EXPECT_EQ(lastdir(), test_root() + "/data/\n?\na.hdf\n");

    // The number after -zoom is examined as a file too: here it is the last readable one.
    Argv b({"../data/a.hdf", "-zoom", "75"});
    testing::internal::CaptureStdout();
    get_hdf_param(b.argc(), b.argv());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(lastdir(), work_dir() + "/\n?\n75\n");
}

TEST_F(AppTest, FileArgumentDirectoryResolvesRelativePaths) {
    // A relative path is joined to the working directory and its "." and ".." parts are resolved
    // in the text alone, so x need not exist. An absolute path only loses its file name, and its
    // ".." stays. The result ends in a slash.
    struct Case {
        const char *path;
        std::string dir;
    } cases[] = {
        {"../data/a.hdf", test_root() + "/data/"},
        {"a.hdf", work_dir() + "/"},
        {"./x/../y/./f.hdf", work_dir() + "/y/"},
        {"/abs/dir/f.hdf", "/abs/dir/"},
        {"/f.hdf", "/"},
        {"/abs/../dir/f", "/abs/../dir/"},
    };
    for (const Case &c : cases) {
        char out[340];
        EXPECT_TRUE(gryvane::file_argument_directory(c.path, out, sizeof out));
        EXPECT_EQ(std::string(out), c.dir) << c.path;
    }
}

TEST_F(AppTest, ResourceZoomAppliesOnlyWhileScaleIs100) {
    // The rest needs an open display with a resource database, so the test ends here when the
    // toolkit does not start.
    if (!app_test::start_toolkit()) return;
    XrmDatabase db = XrmGetDatabase(display);
    XrmPutStringResource(&db, "Gryvane.zoom", "75");
    // The put creates a database when the display had none, so the handle has to be given back to
    // the display.
    XrmSetDatabase(display, db);
    get_more_defaults();
    EXPECT_FLOAT_EQ(WIDGET_ZOOM_X, 0.75f);
    EXPECT_EQ(WIDGET_MARGIN, 0);

    app_test::reset_app_globals();
    // The database still says 75; a scale already moved away from 100 wins over it.
    gryvane::set_widget_zoom(80);
    get_more_defaults();
    EXPECT_EQ(WIDGET_ZOOM, 80);

    // A resource that reads as no number changes nothing.
    app_test::reset_app_globals();
    XrmPutStringResource(&db, "Gryvane.zoom", "big");
    get_more_defaults();
    EXPECT_EQ(WIDGET_ZOOM, 100);
}

TEST_F(AppTest, DefaultsLinesAreReadLikeTheFileIsWritten) {
    struct Case {
        const char *line;
        int french;
        // The bracketed text is what the reset leaves, so rows that show it prove the line did not
        // touch the signature.
        const char *signature;
        const char *out;
    } cases[] = {
        {"FRENCHMANUAL     1", 1, "(V.X.N. Computer Team)", ""},
        {"frenchmanual 0", 0, "(V.X.N. Computer Team)", ""},
        {"FRENCHMANUAL     x", 0, "(V.X.N. Computer Team)", ""},
        {"SIGNATURE    \"Team \\\"A\\\"\"", 0, "Team \\A\\", ""},
        {"SIGNATURE    \"two\\nlines  \"", 0, "two\\nlines  ", ""},
        {"SIGNATURE    # none", 0, "", ""},
        // Without a value the whole line is the value.
        {"SIGNATURE", 0, "SIGNATURE", ""},
        {"  # comment", 0, "(V.X.N. Computer Team)", ""},
        {"    ", 0, "(V.X.N. Computer Team)", ""},
        {"FOO 1", 0, "(V.X.N. Computer Team)", "!! UNKNOWN OPTION FOO\n"},
    };
    // The outer quotes are dropped, while blanks and a written \n inside them stay as they are. A
    // "#" ends the line, so "# none" gives an empty signature.
    for (const Case &c : cases) {
        app_test::reset_app_globals();
        testing::internal::CaptureStdout();
        gryvane::read_defaults_line(c.line);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.line;
        EXPECT_EQ(frenchmanual, c.french) << c.line;
        EXPECT_STREQ(SIGNATURE, c.signature) << c.line;
    }
}

TEST_F(AppTest, DefaultsFileRoundTripKeepsLineEndsAsBackslashN) {
    make_dirs(home_dir() + "/.Gryvane");
    frenchmanual = 1;
    strcpy(SIGNATURE, "first\nsecond");
    Plot_Get_file_write();
    const std::string path = home_dir() + "/.Gryvane/GryvaneDefaults";
    EXPECT_EQ(read_file(path), "FRENCHMANUAL     1\nSIGNATURE    \"first\\nsecond\"\n");
    // Both values are cleared so that what is checked next can only have come from the file.
    frenchmanual = 0;
    SIGNATURE[0] = '\0';
    Plot_Get_Options();
    EXPECT_EQ(frenchmanual, 1);
    EXPECT_STREQ(SIGNATURE, "first\\nsecond");

    // An over-long line is cut; what follows it is still read.
    write_file(path, "SIGNATURE " + std::string(600, 's') + "\nFRENCHMANUAL 0\n");
    Plot_Get_Options();
    // The field keeps 255 letters of the 600; the remainder is dropped and not taken as a line of
    // its own.
    EXPECT_EQ(strlen(SIGNATURE), 255u);
    // The value was 1 from the read before, so 0 shows that the second line was reached.
    EXPECT_EQ(frenchmanual, 0);
}

TEST_F(AppTest, DefaultsFileIsNotWrittenWithoutSettingsDirectory) {
    // Unlike the LastDir writer, this one does not create the settings directory.
    Plot_Get_file_write();
    EXPECT_FALSE(file_exists(home_dir() + "/.Gryvane"));
}

TEST_F(AppTest, HomeDirectoryComesFromHomeOrThePasswordEntry) {
    gryvane::set_home_directory();
    EXPECT_EQ(std::string(dirHome), home_dir() + "/");
    // A copy is kept because the pointer from getenv may not outlast unsetenv.
    std::string saved = getenv("HOME");
    unsetenv("HOME");
    gryvane::set_home_directory();
    setenv("HOME", saved.c_str(), 1);
    EXPECT_EQ(dirHome[strlen(dirHome) - 1], '/');
    // The real home depends on the account running the test, so only its closing slash and its
    // difference from the test home can be checked.
    EXPECT_NE(std::string(dirHome), home_dir() + "/");
}
