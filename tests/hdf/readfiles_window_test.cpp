// The read-files window in this process: browsing, the three opening sequences in their
// order, the raster list and the raster display.
#include "readfiles_window_test.h"

#include "app/app.h"
#include "app/forms.h"
#include "content/content.h"
#include "hdf/input_probe.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "support/xvfb.h"

#include <Xm/List.h>
#include <Xm/Text.h>

#include <algorithm>
#include <sys/stat.h>

using namespace gryvane_test;
using hdf_test::WindowTest;

namespace {

// The list item is compared whole, so the blank at the end belongs to the text.
const char kNotHdfItem[] = "Not an H.D.F file or H.D.F file error ";

// Drives the real window through its widgets and then looks at three things: the widgets'
// contents, the globals that hold the current file and directory, and the journal of noted calls,
// which shows the order in which other windows were told.
class ReadFilesWindow : public WindowTest {
  protected:
    // a.hdf: a data set, two 8-bit rasters and a 24-bit raster, with a global attribute.
    static std::string write_a() {
        std::string f = path("a.hdf");
        write_sds_file(f, {data_set("Temperature", 22, {4, 5})}, {text_attribute("title", "granule a")});
        append_raster8(f, {6, 4, {}, {}, "first"});
        // 768 bytes make a palette of 256 colours with three bytes each. The first raster has
        // none, so the raster list must tell the two apart.
        append_raster8(f, {6, 4, {}, std::vector<unsigned char>(768, 7), "second"});
        append_raster24(f, {3, 2, {}, "colour"});
        return f;
    }
    // r.hdf: a single unlabelled 8-bit raster and nothing else.
    static std::string write_r() {
        std::string f = path("r.hdf");
        append_raster8(f, {8, 6, {}, {}, ""});
        return f;
    }
    // The assertion returns from this helper only; a test that calls it goes on to its next line.
    static void open() {
        HDF_read_files_create();
        ASSERT_NE(form(), nullptr);
    }
    // The window has two directory lists and shows one at a time. SCROLLEDLISTNB tells which: 0
    // for UxscrolledList10, otherwise UxscrolledList3.
    static Widget list_in_use() { return SCROLLEDLISTNB ? form()->UxscrolledList3 : form()->UxscrolledList10; }
    // Counts exact matches, arguments included, so "clear_zoom(0)" and "clear_zoom(1)" are told
    // apart.
    static int count(const std::string &call) {
        auto j = journal();
        return (int)std::count(j.begin(), j.end(), call);
    }
};

TEST_F(ReadFilesWindow, ListsTheWorkingDirectoryAndFiltersIt) {
    for (const char *f : {"b.hdf", "Zulu.txt", "a.hdf", ".hidden", "notes"}) write_file(path(f), "x");
    make_dirs(path("sub"));
    make_dirs(path(".git"));
    open();
    EXPECT_TRUE(Drawing_window[SLOT_READ_FILES].shown);
    EXPECT_EQ(field(form()->Uxtext111), dir());
    // Names are in byte order, so the capital Z comes before the small letters. Directories are
    // sorted in among the files with a slash added, and names that start with a dot are left out.
    EXPECT_EQ(items(form()->UxscrolledList10),
              (std::vector<std::string>{"Zulu.txt", "a.hdf", "b.hdf", "notes", "sub/"}));
    EXPECT_TRUE(mapped(form()->UxscrolledWindow23));
    EXPECT_FALSE(mapped(form()->UxscrolledWindow9));
    EXPECT_FALSE(mapped(form()->UxdrawingArea9));
    EXPECT_FALSE(mapped(form()->UxpushButton12));

    // Return in the filter field relists with the .hdf names first.
    type(form()->Uxtext29, "*.hdf\n");
    EXPECT_EQ(field(form()->Uxtext29), "*.hdf");
    EXPECT_STREQ(fileFilter, "*.hdf");
    EXPECT_EQ(items(form()->UxscrolledList10),
              (std::vector<std::string>{"a.hdf", "b.hdf", "Zulu.txt", "notes", "sub/"}));
    // Emptied without Return: the filter stays in force; Return in the empty field clears it.
    type(form()->Uxtext29, "");
    EXPECT_STREQ(fileFilter, "*.hdf");
    type(form()->Uxtext29, "\n");
    EXPECT_STREQ(fileFilter, "");
    EXPECT_EQ(items(form()->UxscrolledList10).front(), "Zulu.txt");
}

// Entering a directory by a pick fills the other list and brings it to the front. Buttons and
// typed directories refill the list in use instead.
TEST_F(ReadFilesWindow, DirectoryPickSwapsTheListsAndRemembersTheDirectory) {
    make_dirs(path("sub/inner"));
    write_file(path("sub/x.hdf"), "x");
    write_file(path("top"), "x");
    open();
    pick(form()->UxscrolledList10, "sub/");
    EXPECT_EQ(std::string(dirName), dir() + "sub/");
    EXPECT_EQ(field(form()->Uxtext111), dir() + "sub/");
    // The remembered state is three lines, the directory first and the file name last, with "?"
    // where there is nothing to remember. Entering a directory leaves no file name.
    EXPECT_EQ(lastdir(), dir() + "sub/\n?\n?\n");
    EXPECT_EQ(SCROLLEDLISTNB, 1);
    EXPECT_FALSE(mapped(form()->UxscrolledWindow23));
    EXPECT_TRUE(mapped(form()->UxscrolledWindow9));
    EXPECT_EQ(items(form()->UxscrolledList3), (std::vector<std::string>{"inner/", "x.hdf"}));
    // The list that was picked keeps its items.
    EXPECT_EQ(items(form()->UxscrolledList10), (std::vector<std::string>{"sub/", "top"}));

    // Down once more swaps back; "$cwd" returns to the start-up directory in the list in use.
    pick(form()->UxscrolledList3, "inner/");
    EXPECT_EQ(SCROLLEDLISTNB, 0);
    // An empty directory still gets one item, a special line in place of names.
    EXPECT_EQ(items(form()->UxscrolledList10), std::vector<std::string>{"*****     No files     ******"});
    press(form()->UxpushButton136);
    EXPECT_EQ(std::string(dirName), dir());
    // The same list as before the button was pressed: SCROLLEDLISTNB is still 0.
    EXPECT_EQ(items(form()->UxscrolledList10), (std::vector<std::string>{"sub/", "top"}));
    EXPECT_EQ(lastdir(), dir() + "\n?\n?\n");
}

TEST_F(ReadFilesWindow, DirectoryFieldAndTypedDirectoryListWithoutSwapping) {
    make_dirs(path("sub"));
    write_file(path("sub/in-sub"), "x");
    open();
    type(form()->Uxtext111, dir() + "sub\n");
    EXPECT_EQ(std::string(dirName), dir() + "sub/");
    EXPECT_EQ(field(form()->Uxtext111), dir() + "sub/");
    EXPECT_EQ(items(form()->UxscrolledList10), std::vector<std::string>{"in-sub"});
    EXPECT_EQ(lastdir(), dir() + "sub/\n?\n?\n");

    // Going up does not swap the lists either, which is why list number 0 is still in use further
    // down.
    press(form()->UxpushButton135);  // "../"
    EXPECT_EQ(std::string(dirName), dir());
    type(form()->Uxtext112, "sub\n");  // a directory typed into the file field
    EXPECT_EQ(std::string(dirName), dir() + "sub/");
    EXPECT_EQ(field(form()->Uxtext112), "");
    EXPECT_EQ(SCROLLEDLISTNB, 0);
    EXPECT_EQ(items(form()->UxscrolledList10), std::vector<std::string>{"in-sub"});

    type(form()->Uxtext111, "\n");  // "Selection" of an empty field lists "/"
    EXPECT_STREQ(dirName, "/");
}

TEST_F(ReadFilesWindow, BackToAParentSelectsTheItemLeftThrough) {
    // Eleven names sort before "c/", which puts it at position 12, and eighteen after it make the
    // list long enough to scroll.
    for (int i = 1; i <= 11; i++) write_file(path("a" + std::to_string(10 + i)), "x");
    make_dirs(path("c"));
    for (int i = 1; i <= 18; i++) write_file(path("z" + std::to_string(10 + i)), "x");
    write_file(path("c/inside"), "x");
    open();
    ASSERT_GE(items(form()->UxscrolledList10).size(), 12u);
    // The vector counts from 0 but Motif list positions count from 1, so index 11 here is position
    // 12 in the pick.
    ASSERT_EQ(items(form()->UxscrolledList10)[11], "c/");
    pick(form()->UxscrolledList10, 12);
    ASSERT_EQ(std::string(dirName), dir() + "c/");
    press(form()->UxpushButton135);
    Widget list = list_in_use();
    EXPECT_EQ(list, form()->UxscrolledList3);
    int *selected = nullptr, n = 0;
    ASSERT_TRUE(XmListGetSelectedPos(list, &selected, &n));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(selected[0], 12);
    // Motif allocates the array of positions, and the caller frees it.
    XtFree((char *)selected);
    int top = 0;
    XtVaGetValues(list, XmNtopItemPosition, &top, nullptr);
    // The list is scrolled so that item 12 stands four lines below the top one, 12 - 4 = 8.
    EXPECT_EQ(top, 8);
}

// Going home changes the directory shown, but the remembered directory and file stay those of the
// last opened file.
TEST_F(ReadFilesWindow, HomeLeavesLastDirAlone) {
    write_a();
    open();
    pick(form()->UxscrolledList10, "a.hdf");
    const std::string before = lastdir();
    ASSERT_EQ(before, dir() + "\n?\na.hdf\n");
    press(form()->UxpushButton133);
    EXPECT_EQ(std::string(dirName), home_dir() + "/");
    EXPECT_EQ(lastdir(), before);
}

TEST_F(ReadFilesWindow, ListPickOpensInOrder) {
    const std::string a = write_a();
    open();
    // Opening the window may note calls of its own; clearing them leaves just those of the pick
    // for the exact comparison.
    gryvane::clear_noted_calls();
    pick(form()->UxscrolledList10, "a.hdf");
    EXPECT_EQ(std::string(HDFFileName), a);
    EXPECT_EQ(field(form()->Uxtext112), "a.hdf");
    EXPECT_EQ(lastdir(), dir() + "\n?\na.hdf\n");
    // The order is the point here: the zoom and the old lists are reset before the new file is
    // loaded, and the print status and the reprojection drawing are cleared last.
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             "clear_zoom(1)", "Hdf_reset_listeOther", "Hdf_load_init",
                             "SET_content_title(" + a + ")",
                             "SET_content_title(" + a + ")", "clear_PRINTSTATUS",
                             "clear_reprojectiondrawingImage"}));
    EXPECT_EQ(LASTHDFFileName, a);
    std::vector<std::string> rasters = items(form()->UxscrolledList11);
    ASSERT_EQ(rasters.size(), 3u);
    // Entries are numbered from 001 in the list, while HDFFILE.current counts from 0.
    EXPECT_EQ(rasters[0], "(001) first 8-bit Width= 6 Height= 4 :: No palette      ");
    EXPECT_EQ(rasters[1], "(002) second 8-bit Width= 6 Height= 4 :: With palette    ");
    EXPECT_EQ(rasters[2].rfind("(003) colour 24-bit  Width= 3 Height= 2", 0), 0u);
    EXPECT_TRUE(mapped(form()->Uxform2));
    EXPECT_FALSE(mapped(form()->Uxform5));
    EXPECT_TRUE(mapped(form()->UxpushButton137));
    EXPECT_EQ(field(form()->Uxtext117), "");  // more than one raster: none selected

    // With the file-content window created, it is raised again before the globals are read.
    Drawing_window[SLOT_CONTENT].created = 1;
    gryvane::clear_noted_calls();
    pick(form()->UxscrolledList10, "a.hdf");
    auto j = journal();
    // Gives the place of the first such call, or the journal's length if there is none. The two
    // checks below thus ask for title, then raise, then clearing.
    auto at = [&](const std::string &s) { return std::find(j.begin(), j.end(), s) - j.begin(); };
    EXPECT_LT(at("HDF_popupcontent"), at("clear_PRINTSTATUS"));
    EXPECT_LT(at("SET_content_title(" + a + ")"), at("HDF_popupcontent"));
    Drawing_window[SLOT_CONTENT].created = 0;
}

TEST_F(ReadFilesWindow, TypedNameOpensAndASingleRasterIsSelected) {
    const std::string r = write_r();
    write_a();
    open();
    gryvane::clear_noted_calls();
    type(form()->Uxtext112, "r.hdf\n");
    EXPECT_EQ(field(form()->Uxtext112), "r.hdf");
    EXPECT_EQ(std::string(HDFFileName), r);
    EXPECT_EQ(lastdir(), dir() + "\n?\nr.hdf\n");
    auto j = journal();
    ASSERT_FALSE(j.empty());
    // Opening by a typed name ends with this call, unlike a pick from the list, which clears the
    // reprojection drawing after it.
    EXPECT_EQ(j.back(), "clear_PRINTSTATUS");
    EXPECT_EQ(LASTHDFFileName, r);
    // With a single raster there is nothing to choose, so entry 0 becomes current at once and its
    // line fills the field. The two blanks after "(001)" are there because the raster has no
    // label.
    EXPECT_EQ(HDFFILE.current, 0);
    EXPECT_EQ(field(form()->Uxtext117), "(001)  8-bit Width= 8 Height= 6 :: No palette      ");
    // No data set: the attribute window shows the file's attributes.
    EXPECT_TRUE(Drawing_window[SLOT_ATTRIBUTES].shown);
}

// A name that fails the HDF test, picked or typed, leaves no trace of the file before.
TEST_F(ReadFilesWindow, FailedTestClearsTheListAndClosesTheDependentWindows) {
    const std::string r = write_r();
    write_file(path("notes.txt"), "not hdf\n");
    struct Case {
        const char *how;
        bool typed;
        const char *name;
    } cases[] = {{"list pick", false, "notes.txt"}, {"typed", true, "notes.txt"}, {"typed missing", true, "gone.hdf"}};
    open();
    for (const auto &c : cases) {
        // Each case opens the sound file again, because the checks need a raster list and an
        // attribute window that the failure can clear.
        pick(form()->UxscrolledList10, "r.hdf");
        ASSERT_TRUE(Drawing_window[SLOT_ATTRIBUTES].shown) << c.how;
        ASSERT_NE(HDFFILE.line[0], nullptr);
        gryvane::clear_noted_calls();
        if (c.typed) type(form()->Uxtext112, std::string(c.name) + "\n");
        else pick(form()->UxscrolledList10, c.name);
        EXPECT_EQ(items(form()->UxscrolledList11), std::vector<std::string>{kNotHdfItem}) << c.how;
        EXPECT_EQ(HDFFILE.line[0], nullptr) << c.how;
        EXPECT_STREQ(HDFFILE.listedPath, "") << c.how;
        EXPECT_FALSE(Drawing_window[SLOT_ATTRIBUTES].shown) << c.how;
        for (const char *call : {"Hdf_reset_listeOther", "HDF_filecontentExit", "Zel_projectionexit"})
            EXPECT_EQ(count(call), 1) << c.how << " " << call;
        // The failing open stops before this step, which belongs to a successful one.
        EXPECT_EQ(count("clear_PRINTSTATUS"), 0) << c.how;
        // The typed path names the failed file at once; a failed pick keeps the open one.
        EXPECT_EQ(std::string(HDFFileName), c.typed ? dir() + c.name : r) << c.how;
        // A failed file is not remembered: the last good name stays.
        EXPECT_EQ(lastdir(), dir() + "\n?\nr.hdf\n") << c.how;
    }
}

// A file the window does not open, picked, typed or given at start-up, gets the message
// dialog a damaged file gets, naming the file and why, beside the not-HDF line; the open
// never waits on a FIFO. A sound file holding only attributes still opens.
TEST_F(ReadFilesWindow, FilesItDoesNotOpenGetTheMessageDialog) {
    const std::string good = path("good.hdf");
    write_sds_file(good, {data_set("Temperature", 22, {4, 5})});
    const std::string sound = read_file(good);
    write_file(path("text.hdf"), "just some words\n");
    write_file(path("empty.hdf"), "");
    // Twelve bytes keep the start of a valid file but none of its contents; the next case drops
    // only the last 25 bytes. Both are reported as holding nothing readable, not as something
    // other than HDF.
    write_file(path("cut.hdf"), sound.substr(0, 12));
    write_file(path("tail.hdf"), sound.substr(0, sound.size() - 25));
    make_dirs(path("dir.hdf"));
    // Nobody ever writes to this FIFO, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo(path("fifo.hdf").c_str(), 0600), 0);
    write_sds_file(path("attr.hdf"), {}, {text_attribute("title", "only this")});
    // Restores the time limit when the test ends, also when an assertion leaves it early.
    struct ProbeBound {
        int was = gryvane::OPEN_PROBE_SECONDS;
        ~ProbeBound() { gryvane::OPEN_PROBE_SECONDS = was; }
    } keep;
    gryvane::OPEN_PROBE_SECONDS = 2;
    enum How { picked, typed, given };
    const std::string empty = "it holds no raster image, data set or Vdata field that can be read";
    const struct Case {
        const char *name;
        How how;
        std::string why;
    } cases[] = {
        {"text.hdf", picked, NOT_HDF_TEXT},
        {"empty.hdf", typed, NOT_HDF_TEXT},
        {"cut.hdf", picked, empty},
        {"tail.hdf", typed, empty},
        {"dir.hdf", given, "it is a directory, not an HDF file"},
        {"fifo.hdf", picked, "it is a FIFO, not a regular file"},
        {"fifo.hdf", given, "it is a FIFO, not a regular file"},
        {"gone.hdf", typed, "No such file or directory"},
    };
    for (const Case &c : cases) {
        // Closes the dialog of the case before, so that the flag checked below is set by this
        // case.
        if (Drawing_window[SLOT_MESSAGE].shown) HDF_messok();
        if (c.how == given) {
            // As at start-up with the file given: the form built anew opens the name.
            if (form()) XtDestroyWidget(XtParent(Drawing_window[SLOT_READ_FILES].widget));
            // The form takes the name from fileName when it is built, so it must be set after the
            // old form is gone and before open().
            std::snprintf(fileName, sizeof fileName, "%s", c.name);
            open();
        } else {
            open();
            if (c.how == typed) type(form()->Uxtext112, std::string(c.name) + "\n");
            else pick(form()->UxscrolledList10, c.name);
        }
        ASSERT_TRUE(Drawing_window[SLOT_MESSAGE].shown) << c.name;
        // The dialog gives the full path even though the name was picked or typed without a
        // directory.
        EXPECT_EQ(label_string(XtNameToWidget(Drawing_window[SLOT_MESSAGE].widget, "label153")),
                  "Unable to open " + dir() + c.name + ": " + c.why)
            << c.name;
        EXPECT_EQ(items(form()->UxscrolledList11), std::vector<std::string>{kNotHdfItem}) << c.name;
        EXPECT_EQ(HDFFILE.line[0], nullptr) << c.name;
    }
    HDF_messok();
    // A file with attributes only is not treated as empty: no dialog appears and its attributes
    // are shown.
    pick(form()->UxscrolledList10, "attr.hdf");
    EXPECT_FALSE(Drawing_window[SLOT_MESSAGE].shown);
    EXPECT_TRUE(Drawing_window[SLOT_ATTRIBUTES].shown);
}

TEST_F(ReadFilesWindow, SpecialLineIsTreatedAsAFile) {
    make_dirs(path("empty"));
    open();
    pick(form()->UxscrolledList10, "empty/");
    // The placeholder is handled like a file name, so it goes through the HDF test, fails it and
    // closes the projection window once.
    pick(form()->UxscrolledList3, "*****     No files     ******");
    EXPECT_EQ(items(form()->UxscrolledList11), std::vector<std::string>{kNotHdfItem});
    EXPECT_EQ(count("Zel_projectionexit"), 1);
}

TEST_F(ReadFilesWindow, ShowSelectedRasterReadsOncePerEntryAndFile) {
    write_a();
    // A byte-for-byte copy under another name: the entries are the same, so only the file name can
    // tell that the picture has to be read again.
    write_file(path("b.hdf"), read_file(path("a.hdf")));
    open();
    pick(form()->UxscrolledList10, "a.hdf");
    HDFFILE.current = -1;  // the file-content window made the file's one data set current
    press(form()->UxpushButton137);  // nothing selected
    EXPECT_EQ(count("HDF_image_create"), 0);

    // Position 1 in the list selects entry 0, and the image title uses that number counted from 0.
    pick(form()->UxscrolledList11, 1);
    EXPECT_EQ(HDFFILE.current, 0);
    EXPECT_EQ(field(form()->Uxtext117), "(001) first 8-bit Width= 6 Height= 4 :: No palette      ");
    gryvane::clear_noted_calls();
    press(form()->UxpushButton137);
    EXPECT_STREQ(IMAGE_TITLE, "Selected Image ( 0 )");
    EXPECT_EQ(IMAGE.width, 6);
    // Clearing the zoom and drawing follow the image window's creation. "clear_zoom(0)" is noted
    // when the raster is really read, so the checks below count it to tell a new read from a mere
    // redisplay.
    EXPECT_EQ(journal(), (std::vector<std::string>{"HDF_image_create", "clear_zoom(0)", "draw_imagenocomp"}));
    press(form()->UxpushButton137);
    EXPECT_EQ(count("HDF_image_create"), 2);
    EXPECT_EQ(count("clear_zoom(0)"), 1) << "a second press does not read the file again";

    pick(form()->UxscrolledList11, 2);
    press(form()->UxpushButton137);
    EXPECT_STREQ(IMAGE_TITLE, "Selected Image ( 1 )");
    EXPECT_EQ(count("clear_zoom(0)"), 2);

    // Picking the open file again keeps its picture; another file closes it.
    pick(form()->UxscrolledList10, "a.hdf");
    EXPECT_TRUE(Drawing_window[SLOT_IMAGE].shown);
    // The same entry of another file is read again.
    pick(form()->UxscrolledList10, "b.hdf");
    EXPECT_FALSE(Drawing_window[SLOT_IMAGE].shown);
    // The new file has three rasters and none is selected after opening, so the entry must be
    // picked again.
    pick(form()->UxscrolledList11, 2);
    gryvane::clear_noted_calls();
    press(form()->UxpushButton137);
    EXPECT_EQ(count("clear_zoom(0)"), 1);
}

TEST_F(ReadFilesWindow, RestartOpensTheRememberedFile) {
    const std::string a = write_a();
    // Set before the form is built, as at start-up; building it then shows the name and opens the
    // file without a pick.
    std::snprintf(fileName, sizeof fileName, "a.hdf");
    open();
    EXPECT_EQ(field(form()->Uxtext112), "a.hdf");
    EXPECT_EQ(std::string(HDFFileName), a);
    EXPECT_EQ(count("clear_PRINTSTATUS"), 1);
    EXPECT_EQ(items(form()->UxscrolledList11).size(), 3u);
}

// The file "a" does exist, so it is the length of its name, one character, that keeps it from
// being opened.
TEST_F(ReadFilesWindow, ShortRememberedNameIsNeitherShownNorOpened) {
    write_file(path("a"), "x");
    std::snprintf(fileName, sizeof fileName, "a");
    open();
    EXPECT_EQ(field(form()->Uxtext112), "");
    EXPECT_STREQ(HDFFileName, "");
    EXPECT_EQ(count("clear_zoom(1)"), 0);
}

TEST_F(ReadFilesWindow, ShowingAgainOpensOnlyANamedFile) {
    const std::string a = write_a();
    make_dirs(path("sub"));
    open();
    pick(form()->UxscrolledList10, "a.hdf");
    // Shown again while the field names the file: opened anew (the set-up of the same
    // name again only refreshes its box).
    gryvane::clear_noted_calls();
    // With the last name cleared, the file is set up as if it were new.
    LASTHDFFileName.clear();
    HDF_read_files_create();
    EXPECT_EQ(count("clear_PRINTSTATUS"), 1);

    // After entering a directory the field is empty: nothing is opened, the file stays.
    pick(form()->UxscrolledList10, "sub/");
    gryvane::clear_noted_calls();
    HDF_read_files_create();
    // No zoom reset means that no opening sequence was started, so the earlier file and its list
    // stay in place.
    EXPECT_EQ(count("clear_zoom(1)"), 0);
    EXPECT_EQ(std::string(HDFFileName), a);
    EXPECT_NE(HDFFILE.line[0], nullptr);
}

TEST_F(ReadFilesWindow, RebuiltFormOpensTheFileByItsBaseName) {
    const std::string a = write_a();
    open();
    pick(form()->UxscrolledList10, "a.hdf");
    // After a pick fileName holds the whole path, yet the rebuilt form must put just the base name
    // into its field.
    ASSERT_EQ(std::string(fileName), a);
    // Destroying the shell also has to clear the created flag and the form pointer; otherwise
    // open() would work on widgets that are gone.
    XtDestroyWidget(XtParent(Drawing_window[SLOT_READ_FILES].widget));
    EXPECT_FALSE(Drawing_window[SLOT_READ_FILES].created);
    EXPECT_EQ(form(), nullptr);
    gryvane::clear_noted_calls();
    LASTHDFFileName.clear();
    open();
    EXPECT_EQ(field(form()->Uxtext112), "a.hdf");
    EXPECT_EQ(count("clear_PRINTSTATUS"), 1);
}

TEST_F(ReadFilesWindow, CloseOnlyWithAnImageWindowAndTheHiddenButton) {
    open();
    press(form()->UxpushButton138);
    EXPECT_TRUE(Drawing_window[SLOT_READ_FILES].shown) << "no image window: the window stays";
    // The flag alone stands in for an open image window and is taken back below, so that the
    // reopened window starts without one.
    Drawing_window[SLOT_MODIS].shown = 1;
    press(form()->UxpushButton138);
    EXPECT_FALSE(Drawing_window[SLOT_READ_FILES].shown);
    Drawing_window[SLOT_MODIS].shown = 0;
    open();
    EXPECT_TRUE(Drawing_window[SLOT_READ_FILES].shown);
    EXPECT_FALSE(mapped(form()->UxpushButton12));
}

// With data sets but no raster, the notice panel replaces the raster list and the button that
// shows a raster is hidden. Compare the file without data sets above, which brings up its
// attributes.
TEST_F(ReadFilesWindow, NoRasterShowsTheNoticePanel) {
    write_sds_file(path("s.hdf"), {data_set("Only", 5, {3, 3})});
    open();
    pick(form()->UxscrolledList10, "s.hdf");
    EXPECT_TRUE(items(form()->UxscrolledList11).empty());
    EXPECT_FALSE(mapped(form()->Uxform2));
    EXPECT_TRUE(mapped(form()->Uxform5));
    EXPECT_FALSE(mapped(form()->UxpushButton137));
    EXPECT_FALSE(field(form()->UxscrolledText4).empty());
    EXPECT_FALSE(Drawing_window[SLOT_ATTRIBUTES].shown) << "a file with data sets opens no attribute window";
}

TEST_F(ReadFilesWindow, LocationIconNarrowsTheNameFieldsOnce) {
    open();
    // Xt stores a width as a Dimension, so the variable must have that type for XtVaGetValues to
    // fill it properly.
    Dimension wide = 0;
    XtVaGetValues(form()->Uxtext112, XmNwidth, &wide, nullptr);
    EXPECT_EQ(SMALLICON.width, 100);
    show_small_icon9();
    // A second call must change nothing: the width stays at 330 and DRAWINGAREA9 at 1.
    show_small_icon9();
    Dimension narrow = 0;
    XtVaGetValues(form()->Uxtext29, XmNwidth, &narrow, nullptr);
    EXPECT_EQ(narrow, 330);
    EXPECT_EQ(DRAWINGAREA9, 1);
    EXPECT_TRUE(mapped(form()->UxdrawingArea9));
    hide_small_icon9();
    XtVaGetValues(form()->Uxtext112, XmNwidth, &wide, nullptr);
    // Hiding the icon gives the file field its full width of 427 back.
    EXPECT_EQ(wide, 427);
    EXPECT_FALSE(mapped(form()->UxdrawingArea9));
}

}  // namespace
