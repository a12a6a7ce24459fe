// The file export panel's names: remembered names per output kind, the proposed name, the
// output directory kept between runs, the expansion offer and the creation test.
#include <sys/stat.h>
#include <unistd.h>

#include "export/panel_fixture.h"
#include "support/child.h"

using namespace export_test;
using gryvane_test::file_exists;
using gryvane_test::read_file;
using gryvane_test::write_file;

namespace {

// Checks how the file export panel chooses, remembers and tests output names. A mode selects one
// of seven remembered names; opening the panel or picking a list line can propose another, and
// reading the name field stores what was typed and joins it to the output directory. That
// directory is kept in a file under the home directory and read back when the form is built. The
// remaining cases cover the offer to expand geolocation planes and the trial creation of output
// files.
class ExportNames : public PanelTest {};

TEST_F(ExportNames, StartNamesAndSlotsOfEveryMode) {
    const char *initial[] = {"DefaultName.jpg", "DefaultName.hdf", "DefaultName.tif", "SDSDump",
                             "SDSREPDump",      "RGBMosaic",       "SDSMosaic"};
    // The array above must have an entry for every slot, in slot order, because the slot number
    // indexes it directly.
    for (int i = 0; i < EXPORT_NAME_SLOTS; i++) EXPECT_EQ(EXPORTNAMES[i], initial[i]);
    EXPECT_EQ(OUTFILE.name, "HDFDump");
    // Several modes share a slot: 10, 11, 100 and 111 all use slot 2 and so start from
    // DefaultName.tif. Mode 12 has no slot and gives -1.
    const std::pair<int, int> slots[] = {{0, 3},  {1, 0},  {2, 4},  {3, 1},   {4, 1},
                                         {5, 1},  {6, 5},  {7, 6},  {8, 0},   {9, 1},
                                         {10, 2}, {11, 2}, {100, 2}, {101, 0}, {104, 1},
                                         {106, 5}, {111, 2}, {12, -1}};
    for (const auto &s : slots) EXPECT_EQ(export_name_slot(s.first), s.second) << s.first;
}

// The proposal is SDS plus the text after the parenthesis, with blanks dropped and the end cut
// off: here 29 characters, ending in the middle of "Reflectance". A line with nothing after the
// parenthesis, or without one, gives HDFDump.
TEST_F(ExportNames, ListSelectionProposesADataSetName) {
    const char *line = "(2030x1354) Coarse Resolution Surface Reflectance Band 1";
    SetExport_text2(line);  // the dialog does not exist yet
    EXPECT_EQ(panel.text("text2"), "");

    HDF_readfiledumpvaluesPanel();
    OUTFILE.mode = 0;
    SetExport_text2(line);
    EXPECT_EQ(panel.text("text2"), "SDSCoarseResolutionSurfaceRef");
    OUTFILE.mode = 2;
    SetExport_text2("(4x6) ");
    EXPECT_EQ(panel.text("text2"), "HDFDump");
    SetExport_text2("no parenthesis");
    EXPECT_EQ(panel.text("text2"), "HDFDump");
    // In mode 3 a usable line does not put its data set name in the field.
    OUTFILE.mode = 3;
    SetExport_text2(line);
    EXPECT_EQ(panel.text("text2"), "HDFDump");
}

// The argument is a slot, not a mode: mode 3 maps to slot 1, yet it is EXPORTNAMES[3] that
// changes. Names of 0 or 1 characters are ignored in favour of the remembered one, 2 to 127 are
// taken, and 128 falls back to "Hello". The name used goes back into both the slot and the field.
TEST_F(ExportNames, OutputPathFromTheNameField) {
    OUTPUTDIRECT = "/data/out/";
    struct Case {
        std::string typed, name;
    } cases[] = {
        {"", "SDSDump"},
        {"a", "SDSDump"},
        {"ab", "ab"},
        {std::string(127, 'n'), std::string(127, 'n')},
        {std::string(128, 'n'), "Hello"},
    };
    for (const Case &c : cases) {
        // Each case overwrites the slot, so the remembered name is put back before the next one.
        EXPORTNAMES[3] = "SDSDump";
        panel.set_text("text2", c.typed);
        EXPECT_EQ(setDUMPFILENAME(3), "/data/out/" + c.name) << c.typed.size();
        EXPECT_EQ(EXPORTNAMES[3], c.name);
        EXPECT_EQ(panel.text("text2"), c.name);
    }
}

// Opening the panel replaces a name shorter than two characters with the selected data set's name,
// so "x" counts as empty. Mode 2 appends .hdf, modes 0 and 8 add nothing, and mode 1 leaves the
// name empty.
TEST_F(ExportNames, EmptyNameBecomesTheDataSetName) {
    struct Case {
        int mode;
        std::string name, expected;
    } cases[] = {
        {0, "", "EV_1KM_RefSB"},
        {2, "", "EV_1KM_RefSB.hdf"},
        {8, "x", "EV_1KM_RefSB"},
        {1, "", ""},
        {0, "ab", "ab"},
    };
    for (const Case &c : cases) {
        OUTFILE.mode = c.mode;
        OUTFILE.name = c.name;
        HDF_readfiledumpvaluesPanel();
        EXPECT_EQ(OUTFILE.name, c.expected) << c.mode;
        EXPECT_EQ(panel.text("text2"), c.expected) << c.mode;
    }
}

TEST_F(ExportNames, OutputDirectoryKeptBetweenRuns) {
    const std::string file = gryvane_test::home_dir() + "/.Gryvane/LastDumpDir";
    // No file: the working directory at start-up, filled when the form is first built.
    HDF_readfiledumpvaluesPanel();
    EXPECT_EQ(panel.builds, 1);
    EXPECT_EQ(panel.text("text32"), std::string(dirUser));

    struct Case {
        // A missing final slash is added, leading blanks are skipped, and the path ends at the
        // first blank after it starts, so "/data/my dir" becomes "/data/my/".
        std::string typed, kept;
    } cases[] = {{"/data/out", "/data/out/"}, {"/data/my dir", "/data/my/"},
                 {"  /data/x/  ", "/data/x/"}};
    for (const Case &c : cases) {
        panel.set_text("text32", c.typed);
        read_local_dir();
        EXPECT_EQ(OUTPUTDIRECT, c.kept);
        EXPECT_EQ(read_file(file), c.kept);  // one word, no newline
    }
    // An empty field changes nothing.
    panel.set_text("text32", "   ");
    read_local_dir();
    EXPECT_EQ(OUTPUTDIRECT, "/data/x/");

    // The next run reads it back; only a freshly built form is refilled.
    OUTPUTDIRECT.clear();
    panel.set_text("text32", "typed");
    HDF_readfiledumpvaluesPanel();
    EXPECT_EQ(panel.text("text32"), "typed");
    // Marks the form as not built, so the next opener builds it again. OUTPUTDIRECT was cleared
    // above, so the directory shown can only come from the file.
    panel.isCreated = false;
    HDF_readfiledumpvaluesPanel();
    EXPECT_EQ(panel.text("text32"), "/data/x/");
}

TEST_F(ExportNames, PanelOpenerShowsTheFileExportPanel) {
    // Maps a part that belongs to another mode beforehand, to see that the opener hides it.
    panel.mapped["toggleButton59"] = true;
    HDF_readfiledumpvaluesPanel();
    HDF_readfiledumpvaluesPanel();
    // Two openings build the form once, but each one brings up the board again.
    EXPECT_EQ(panel.builds, 1);
    EXPECT_EQ(panel.panelsOpened, (std::vector<std::string>{"bulletinBoard18", "bulletinBoard18"}));
    EXPECT_FALSE(panel.is_mapped("toggleButton59"));
    EXPECT_TRUE(panel.shown());
    hdf_rawdumpexit();
    EXPECT_FALSE(panel.shown());
    hdf_rawdumpexit();  // already closed
    EXPECT_FALSE(panel.shown());
}

// Product type 2 offers 250 m and type 1 offers 500 m, both only in modes 0 and 3 and only for
// latitude or longitude. The name is compared without regard to case or leading blanks.
TEST_F(ExportNames, ExpansionOfferedForFineLevel1BGeolocation) {
    HDF_readfiledumpvaluesPanel();
    struct Case {
        int product, mode;
        const char *name;
        int kind, longitude;
        const char *label;
    } cases[] = {
        {2, 0, "Longitude", 2, 1, "Expand to 250m resolution"},
        {2, 3, "  latitude", 2, 0, "Expand to 250m resolution"},
        {1, 0, "LATITUDE", 1, 0, "Expand to 500m resolution"},
        {1, 3, "Longitude", 1, 1, "Expand to 500m resolution"},
        {2, 0, "EV_250_RefSB", 0, 0, nullptr},
        {2, 1, "Longitude", 0, 1, nullptr},  // mode without expansion
        {0, 0, "Longitude", 0, 7, nullptr},  // 1 km: never, and the plane flag is kept
    };
    for (const Case &c : cases) {
        ATMCOR.productType = c.product;
        OUTFILE.mode = c.mode;
        // 9 and 7 are values the function never sets in these cases, so a field it leaves alone
        // can be told from one it writes. For product 0 the kind becomes 0 while the plane flag
        // stays 7.
        OUTFILE.expansionKind = 9;
        OUTFILE.longitudePlane = 7;
        set_up_expand_togles(c.name);
        EXPECT_EQ(OUTFILE.expansionKind, c.kind) << c.name << " " << c.product;
        EXPECT_EQ(OUTFILE.longitudePlane, c.longitude) << c.name;
        EXPECT_EQ(panel.is_mapped("toggleButton61"), c.label != nullptr) << c.name;
        EXPECT_EQ(panel.is_mapped("label125"), c.label != nullptr) << c.name;
        if (c.label) {
            EXPECT_EQ(panel.label("label125"), c.label);
        }
    }
    // The selected data set is looked up when the panel opens.
    ATMCOR.productType = 2;
    OUTFILE.mode = 0;
    select("Longitude");
    HDF_readfiledumpvaluesPanel();
    EXPECT_EQ(OUTFILE.expansionKind, 2);
    EXPECT_TRUE(panel.is_mapped("toggleButton61"));
}

// The creation test answers 1 when both the data file and its .met header can be written, and
// leaves the disk as it was: existing files keep their content, new ones are gone afterwards. The
// header name carries the sizes, _10X20 when the second argument is 2 and _10 when it is 1.
TEST_F(ExportNames, CreationTestNeverDestroysAFile) {
    const std::string dir = gryvane_test::work_dir() + "/out";
    gryvane_test::make_dirs(dir);
    const std::string p = dir + "/plane";
    write_file(p, "precious data");
    write_file(p + "_10X20.met", "header");
    EXPECT_EQ(test_simple_file_name(p.c_str(), 2, 0, 10, 20), 1);
    EXPECT_EQ(read_file(p), "precious data");
    EXPECT_EQ(read_file(p + "_10X20.met"), "header");

    const std::string fresh = dir + "/fresh";
    EXPECT_EQ(test_simple_file_name(fresh.c_str(), 1, 0, 10, 20), 1);
    EXPECT_FALSE(file_exists(fresh));
    EXPECT_FALSE(file_exists(fresh + "_10.met"));

    // A header name that is a directory cannot be written.
    gryvane_test::make_dirs(fresh + "_3X4.met");
    // The data file itself could be created here, so the failure comes from the header alone, and
    // the data file must not be left behind.
    EXPECT_EQ(test_simple_file_name(fresh.c_str(), 2, 0, 3, 4), 0);
    EXPECT_FALSE(file_exists(fresh));
    EXPECT_EQ(test_simple_file_name((dir + "/missing/x").c_str(), 2, 0, 3, 4), 0);
}

TEST_F(ExportNames, CreationTestInAReadOnlyDirectory) {
    const std::string dir = gryvane_test::work_dir() + "/locked";
    gryvane_test::make_dirs(dir);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    const std::string p = dir + "/plane";
    // Runs in a child process because dropping root cannot be undone and would affect the tests
    // that follow.
    const gryvane_test::ChildResult r = gryvane_test::run_function([&] {
        // Root ignores directory permissions, so the child first becomes an ordinary user. The
        // group goes first, since after setuid the process may no longer change it. Returning 2
        // keeps a failed switch apart from the expected 0.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
        return test_simple_file_name(p.c_str(), 2, 0, 3, 4);
    });
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_FALSE(file_exists(p));
}

}  // namespace
