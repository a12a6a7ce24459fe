// Project choice: the remembered project, the list of workspace projects, typed paths,
// opening or creating a project; a fake view for the rules, the real page on Xvfb once.
#include "workspace_fixture.h"

#include "app/forms.h"
#include "app/journal.h"
#include "export/export.h"
#include "support/motif_readback.h"
#include "workspace/HDF_Export_Data.h"

#include <Xm/List.h>
#include <algorithm>
#include <unistd.h>

using namespace gryvane_test;
using workspace_test::WorkspaceTest;

namespace {

// Checks how a project is remembered, listed, typed, refused and created, and that a successful
// choice opens the project export page. Most tests put fake views in place of the form: they set
// the text fields, call the page's functions, then look at PRO_filename, the LastPRJ file and what
// the fakes recorded. The last test goes through the same steps with real Motif widgets. The
// chosen project and the export mode are globals, so the tests set them to known values before the
// steps they check.
struct FakePage : ProjectPageView {
    bool shown = true;
    int projectPageShown = 0;
    int exportPageShown = 0;
    std::vector<std::string> list;
    std::string label62, t45, t46;
    int menu = -1, box = -1;
    void show_project_page() override { ++projectPageShown; }
    void show_export_page() override { ++exportPageShown; }
    bool panel_shown() const override { return shown; }
    void set_project_list(const std::vector<std::string> &items) override { list = items; }
    void set_label62(const std::string &s) override { label62 = s; }
    std::string text45() const override { return t45; }
    std::string text46() const override { return t46; }
    void set_text45(const std::string &s) override { t45 = s; }
    void set_text46(const std::string &s) override { t46 = s; }
    void set_menu9(int c) override { menu = c; }
    void show_source_box(int c) override { box = c; }
};

// Records which panel of the Export Data form was opened.
struct FakeExportPanel : ExportPanelView {
    // Keeps repeats and order, so comparing it with a one-element list also proves that the panel
    // was opened just once.
    std::vector<std::string> opened;
    void open_panel(const std::string &panel) override { opened.push_back(panel); }
};

// Fixture for the rules of the page, without a toolkit. It owns both fakes and hands their
// addresses to the code under test, so text which that code puts in a field is what its next call
// reads back.
class WorkspaceChoice : public WorkspaceTest {
  protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        set_project_page_view(&page_);
        set_export_panel_view(&panel_);
    }
    // Withdraws the panel while panel_ still exists, then lets the base class clean up, the
    // reverse of the order in SetUp.
    void TearDown() override {
        set_export_panel_view(nullptr);
        WorkspaceTest::TearDown();
    }
    // A choice opens the project export page in raw-data mode, whatever the mode before.
    void forget_opening() {
        panel_.opened.clear();
        // Any value but 0 will do here: a 0 found afterwards must then come from the opening
        // itself.
        PRWHATTOSEND = 2;
    }
    // True when the mode went back to 0 and bulletinBoard23 was opened exactly once since
    // forget_opening. Without that call first, an earlier opening would be counted too.
    bool project_export_page_opened() const {
        return PRWHATTOSEND == 0 && panel_.opened == std::vector<std::string>{"bulletinBoard23"};
    }
    // Gives an empty string if getcwd fails, for instance on a path that does not fit in 512
    // bytes.
    std::string cwd() {
        char buffer[512];
        return getcwd(buffer, sizeof buffer) ? buffer : "";
    }
    FakePage page_;
    FakeExportPanel panel_;
};

// The cut falls at the last slash that is not the final character, so "/data/scene.prj/" gives
// "/data/" and "scene.prj/", with the trailing slash left on the name.
TEST_F(WorkspaceChoice, SplittingAPathIntoTheTypedFields) {
    struct {
        std::string path, dir, name;
    } cases[] = {
        {"/data/scene.prj", "/data/", "scene.prj"},
        {"/data/scene.prj/", "/data/", "scene.prj/"},
        {"/scene.prj", "", "scene.prj"},  // directory: the working directory
        {"scene", "", "scene"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        Text32SetString(c.path.c_str());
        // An empty dir in the table stands for the working directory, which is expected without a
        // slash at its end.
        EXPECT_EQ(page_.t46, c.dir.empty() ? cwd() : c.dir) << c.path;
        EXPECT_EQ(page_.t45, c.name) << c.path;
    }
}

// A name without the suffix gets ".prj", while "Scene.PRJ" keeps its own in capitals. The
// directory may end in a slash or not. The third case names a directory that was not made here,
// and still succeeds because a.prj is in the workspace.
TEST_F(WorkspaceChoice, TypedDirectoryAndName) {
    PROJECTTYPE = 1;
    make_dirs(test_root() + "/d");
    struct {
        std::string dir, name, project;
    } cases[] = {
        {test_root() + "/d", "scene", test_root() + "/d/scene.prj"},
        {test_root() + "/d/", "Scene.PRJ", test_root() + "/d/Scene.PRJ"},
        // A name found in the workspace directory is taken from there.
        {test_root() + "/elsewhere", "a", home_.dravost + "/a.prj"},
    };
    for (const auto &c : cases) {
        forget_opening();
        page_.t46 = c.dir, page_.t45 = c.name;
        hdf_HDFPRJSElect();
        EXPECT_EQ(PRO_filename, c.project);
        EXPECT_EQ(file_mode(c.project), 0755);
        EXPECT_EQ(file_mode(c.project + "/DATA_PLANES"), 0755);
        EXPECT_EQ(read_file(home_.home + "/.Gryvane/LastPRJ"), c.project);
        EXPECT_TRUE(project_export_page_opened()) << c.name;
    }
    // The third case typed another directory, so the field has been rewritten to show where the
    // project was really found.
    EXPECT_EQ(page_.t46, home_.dravost + "/");
    EXPECT_EQ(workspace::mirror.planes[1].x1, 14) << "a.prj was read";

    // No name: nothing is chosen.
    forget_opening();
    page_.t45 = "  ";
    StdoutCapture out;
    hdf_HDFPRJSElect();
    EXPECT_EQ(out.finish(), "Give a project name\n");
    EXPECT_FALSE(project_export_page_opened());

    // A name that is not one entry of the directory is refused: nothing is created or chosen.
    const std::string chosen = PRO_filename;
    for (const char *name : {"../../escape", "..", ".", "a/b", "/abs"}) {
        forget_opening();
        // Seen from d/x/y, "../../escape" would land in d, which is why the checks after the loop
        // look for escape.prj there and one level higher.
        page_.t46 = test_root() + "/d/x/y", page_.t45 = name;
        StdoutCapture said;
        hdf_HDFPRJSElect();
        EXPECT_EQ(said.finish(), std::string("A project name is one name, without \"/\": ") + name + "\n");
        EXPECT_FALSE(project_export_page_opened()) << name;
        // A refusal leaves the earlier choice standing, here a.prj from the last case of the
        // table.
        EXPECT_EQ(PRO_filename, chosen) << name;
    }
    EXPECT_FALSE(file_exists(test_root() + "/d/escape.prj"));
    EXPECT_FALSE(file_exists(test_root() + "/escape.prj"));
}

TEST_F(WorkspaceChoice, RememberedProjectAndTheProjectList) {
    // The trailing slash is there on purpose: PRO_filename must come back without it.
    write_file(home_.home + "/.Gryvane/LastPRJ", test_root() + "/data/scene.prj/");
    EXPECT_EQ(set_upDravostprojectname(), 1);
    EXPECT_EQ(PRO_filename, test_root() + "/data/scene.prj");

    // Without LastPRJ: the workspace program's last project.
    unlink((home_.home + "/.Gryvane/LastPRJ").c_str());
    // Cleared before each repeated lookup in this test. The call then has to go back to the files,
    // as the move from scene.prj to the fixture's project shows.
    workspace::pro_filename_allocated = false;
    EXPECT_EQ(set_upDravostprojectname(), 1);
    EXPECT_EQ(PRO_filename, home_.project);

    // Neither: the project page comes up on the list of workspace projects.
    unlink((home_.dravost + "/.MyLastProject").c_str());
    workspace::pro_filename_allocated = false;
    // The file is present but holds a path of 603 characters, which is refused as too long and so
    // counts as no remembered project.
    write_file(home_.dravost + "/.MyLastProject", "/w/" + std::string(600, 'x'));
    StdoutCapture out;
    EXPECT_EQ(set_upDravostprojectname(), 0);
    EXPECT_NE(out.finish().find("Project path too long"), std::string::npos);
    EXPECT_EQ(PRO_filename, "");
    // Counts from the start of the test, so the two earlier lookups are included in the figure.
    EXPECT_EQ(page_.projectPageShown, 2);
    EXPECT_EQ(page_.menu, 0);
    EXPECT_EQ(page_.box, 0);
    EXPECT_EQ(page_.list, (std::vector<std::string>{".Dravost/a.prj/", ".Dravost/b.prj/"}))
        << "neither old.PRJ nor the file notes.prj";
    EXPECT_EQ(page_.label62, "");

    // A click takes the project from the workspace directory; Apply creates a missing one.
    write_file(home_.dravost + "/.MyLastProject", "/somewhere/last.prj/\n");
    // Loading the list also refreshes the label from .MyLastProject: the newline is dropped but
    // the slash stays.
    load_scrolledList2();
    EXPECT_EQ(page_.label62, "/somewhere/last.prj/");
    // A list entry is relative and ends in a slash. The click turns ".Dravost/a.prj/" into the
    // full path of a.prj in the workspace directory, without that slash.
    workspace::project_list_clicked(".Dravost/a.prj/");
    EXPECT_EQ(PRO_filename, home_.dravost + "/a.prj");
    EXPECT_EQ(page_.label62, PRO_filename);
    // This entry is not in the list shown above, so the click has to accept a project that does
    // not exist yet.
    workspace::project_list_clicked(".Dravost/new.prj/");
    forget_opening();
    hdf_HDFPRJSElect();
    EXPECT_EQ(file_mode(home_.dravost + "/new.prj/DATA_PLANES"), 0755);
    EXPECT_TRUE(project_export_page_opened());
    EXPECT_EQ(DisplayBase.nb_displ, 0)
        << "the page reads the created project back, with its default display";

    // The typed-path choice fills the fields from the project path.
    Ze_pixelselectprojeect(1);
    EXPECT_EQ(page_.box, 1);
    EXPECT_EQ(page_.t45, "new.prj");
    EXPECT_EQ(page_.t46, home_.dravost + "/");
    hdf_HDFPRJclose();
    EXPECT_EQ(page_.exportPageShown, 1);
}

// A path with a blank would come back from LastPRJ as its first word, another directory:
// it is refused when typed and when read back.
TEST_F(WorkspaceChoice, ProjectPathsWithBlanksAreRefused) {
    for (const char *blank : {" ", "\t", "\n"}) {
        const std::string path = test_root() + "/data/my" + blank + "scene.prj";
        write_file(home_.home + "/.Gryvane/LastPRJ", path);
        workspace::pro_filename_allocated = false;
        StdoutCapture out;
        // Still 1, because the refused LastPRJ is passed over and .MyLastProject supplies a usable
        // project.
        EXPECT_EQ(set_upDravostprojectname(), 1);
        EXPECT_NE(out.finish().find("Project path with a blank or a control character in " +
                                    home_.home + "/.Gryvane/LastPRJ, ignored"),
                  std::string::npos);
        EXPECT_EQ(PRO_filename, home_.project) << "the workspace program's last project instead";

        // Has to come before the two fields are set, since this choice fills them from the current
        // project and would overwrite the typed text.
        Ze_pixelselectprojeect(1);
        page_.t46 = test_root() + "/data/";
        page_.t45 = std::string("my") + blank + "scene";
        forget_opening();
        StdoutCapture typed;
        hdf_HDFPRJSElect();
        EXPECT_NE(typed.finish().find("A project path may hold no blank nor control character"),
                  std::string::npos);
        EXPECT_EQ(PRO_filename, home_.project);
        EXPECT_FALSE(project_export_page_opened());
        // Also shows that falling back on the other project did not save that one in LastPRJ.
        EXPECT_EQ(read_file(home_.home + "/.Gryvane/LastPRJ"), path) << "not rewritten";
        // This is the first word of the path, the directory a reader stopping at the blank would
        // have taken.
        EXPECT_FALSE(file_exists(test_root() + "/data/my"));
    }
}

TEST_F(WorkspaceChoice, ProjectsThatCannotBeCreated) {
    StdoutCapture out;
    // notes.prj is a plain file, so no directory can be made below it, whatever rights the test
    // runs with.
    PRO_filename = home_.dravost + "/notes.prj/inner.prj";
    EXPECT_EQ(load_zelmarstruct(), 0);
    EXPECT_EQ(out.finish(), "Can't create or open main directory\nUnable to create directory!!!\n");
    EXPECT_FALSE(project_export_page_opened());

    // The third path is one letter short of ".Dravost" and must not match, while the first matches
    // with the name in the middle of the path.
    for (auto [path, result] : std::vector<std::pair<std::string, int>>{
             {"/x/.Dravost/a.prj", 1}, {".Dravost", 1}, {".Dravos", 0}, {"/home/me/a.prj", 0}})
        EXPECT_EQ(isDravostdir(path.c_str()), result) << path;

    // An empty workspace home: LastPRJ is never written where its directory is missing.
    DRAVOSTHome[0] = '\0';
    // With an empty home the directory would be "/.Gryvane". The machine may already have one, so
    // the test compares before and after instead of expecting none.
    const bool rootHadIt = file_exists("/.Gryvane");
    PRO_filename = "/x.prj";
    save_PRO_filename();
    EXPECT_EQ(file_exists("/.Gryvane"), rootHadIt);
}

// The project page of the real form.
class WorkspaceChoiceX : public workspace_test::WorkspaceFormTest {
  protected:
    // Runs the activate callbacks directly, with no call data and no mouse event, then pumps the
    // toolkit so that the checks on mapped widgets see the result.
    void press(int entry) {
        XtCallCallbacks(gryvane::export_data_widget(entry), XmNactivateCallback, nullptr);
        pump_toolkit();
    }
};

TEST_F(WorkspaceChoiceX, ListClickAndApplyOnThePage) {
    HDF_SendTozelmarproject();
    pump_toolkit();
    EXPECT_TRUE(is_mapped(gryvane::export_data_widget(ED_bulletinBoard23)));
    press(ED_pushButton13);
    Widget list = gryvane::export_data_widget(ED_scrolledList2);
    EXPECT_TRUE(is_mapped(gryvane::export_data_widget(ED_bulletinBoard15)));
    EXPECT_TRUE(is_mapped(gryvane::export_data_widget(ED_bulletinBoard14)));
    EXPECT_FALSE(is_mapped(gryvane::export_data_widget(ED_bulletinBoard19)));
    EXPECT_EQ(list_items(list), (std::vector<std::string>{".Dravost/a.prj/", ".Dravost/b.prj/"}));
    EXPECT_EQ(label_of(gryvane::export_data_widget(ED_label62)), home_.project + "/");

    // Motif counts list positions from 1, so 2 is b.prj. True makes the call run the selection
    // callback, as a click would.
    XmListSelectPos(list, 2, True);
    pump_toolkit();
    EXPECT_EQ(PRO_filename, home_.dravost + "/b.prj");
    EXPECT_EQ(label_of(gryvane::export_data_widget(ED_label62)), PRO_filename);
    // Set away from 0 so that the check after Apply proves the mode was changed by it.
    PRWHATTOSEND = 2;
    press(ED_pushButton28);
    EXPECT_EQ(PRWHATTOSEND, 0) << "a chosen project opens the page in raw-data mode";
    EXPECT_TRUE(is_mapped(gryvane::export_data_widget(ED_bulletinBoard23)));
    EXPECT_FALSE(is_mapped(gryvane::export_data_widget(ED_bulletinBoard15)));
    EXPECT_EQ(read_file(home_.home + "/.Gryvane/LastPRJ"), home_.dravost + "/b.prj");

    // The typed-path box shows the project split in two.
    press(ED_menu1_p5_b4);
    EXPECT_EQ(PROJECTTYPE, 1);
    EXPECT_TRUE(is_mapped(gryvane::export_data_widget(ED_bulletinBoard19)));
    EXPECT_FALSE(is_mapped(gryvane::export_data_widget(ED_bulletinBoard14)));
    EXPECT_EQ(text_of(gryvane::export_data_widget(ED_text45)), "b.prj");
    EXPECT_EQ(text_of(gryvane::export_data_widget(ED_text46)), home_.dravost + "/");
}

}  // namespace
