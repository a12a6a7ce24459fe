// The project store's text state files and file_list: golden texts of what is written,
// the loader over a literal project, and the readers' defaults on damaged files.
#include "workspace_fixture.h"

#include "support/child.h"

#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace gryvane_test;
using workspace_test::WorkspaceTest;
using workspace::mirror;

namespace {

class WorkspaceStore : public WorkspaceTest {};

TEST_F(WorkspaceStore, NewProjectDefaultDisplayFromTheSelectedDataSetOrA512Grid) {
    const std::string p = new_project();
    INDEX.widthDim = 1, INDEX.heightDim = 0;
    INDEX.dimSize[1] = 2030, INDEX.dimSize[0] = 1354;
    EXPECT_EQ(Zel_gridReadonfile(), 0);
    EXPECT_EQ(state(p, "DisplayGrid000"),
              "currentCell:       0\n"
              "Display:      0   2030   1354      0\n"
              "nb_cell:      0\n"
              "     0      0      0   2030   1354\n"
              "     0      0      0      0\n");
    EXPECT_FALSE(file_exists(p + "/DATA_PLANES/DisplayGrid"));
    EXPECT_EQ(mirror.workspaceWidth, 2030);
    EXPECT_EQ(mirror.workspaceHeight, 1354);

    // Without a selection: four 512 x 512 cells, row by row.
    INDEX = {};
    INDEX.widthDim = INDEX.heightDim = -1;
    Zelmar_init_mirror_memory();
    EXPECT_EQ(Zel_gridReadonfile(), 0);
    const std::string cells = state(p, "DisplayGrid000");
    EXPECT_NE(cells.find("Display:      0   1024   1024      0\nnb_cell:      3\n"
                         "     0      0      0    512    512\n     0      0      0      0\n"
                         "     1    512      0    512    512\n     0      0      0      0\n"
                         "     2      0    512    512    512\n     0      0      0      0\n"
                         "     3    512    512    512    512\n"),
              std::string::npos)
        << cells;

    // disp_structure of that display lists cells 0 to nb_cell - 1.
    Zel_writelastdisp();
    EXPECT_EQ(state(p, "disp_structure"), "1 2 3 2\n1024 1024 0 1048576\n0 0 3\n0 1024 1024 0\n"
                                          "0 0 512 512\n512 0 512 512\n0 512 512 512\n");
    // A display of one cell writes N = 1 and one line of the display's size.
    init_gridsettingfinal(0, 1000, 1000, 1000, 1000, 0);
    Zel_writelastdisp();
    EXPECT_EQ(state(p, "disp_structure"), "1 2 3 2\n1024 1024 0 1048576\n0 0 1\n0 1000 1000 0\n"
                                          "0 0 1000 1000\n");
}

TEST_F(WorkspaceStore, GridBuilderCellCounts) {
    struct Case {
        int cw, ch, dw, dh;
        std::vector<std::pair<int, int>> origins;
    } cases[] = {
        {512, 512, 1024, 512, {{0, 0}, {512, 0}}},
        {512, 512, 1000, 1000, {{0, 0}}},
        {512, 512, 300, 200, {{0, 0}}},  // larger than the display: one cell
    };
    for (const Case &c : cases) {
        init_gridsettingfinal(0, c.cw, c.ch, c.dw, c.dh, 0);
        const WorkspaceDisplay &d = DisplayBase.displays[0];
        ASSERT_EQ(d.nb_cell + 1, int(c.origins.size())) << c.dw << "x" << c.dh;
        for (size_t k = 0; k < c.origins.size(); ++k) {
            EXPECT_EQ(d.cells[k].x, c.origins[k].first);
            EXPECT_EQ(d.cells[k].y, c.origins[k].second);
            EXPECT_EQ(d.cells[k].width, c.cw);
        }
    }
}

TEST_F(WorkspaceStore, WritingAPlaneSavesEveryStateFile) {
    const std::string p = new_project();
    zel_writeDisplayOnDisk();
    EXPECT_EQ(read_file(home_.dravost + "/DisplayOnDisk"), "   1\n");
    EXPECT_EQ(state(p, "MiscOptions"), "Overlap      0\n");

    int16_t values[16 * 16];
    for (int i = 0; i < 256; ++i) values[i] = int16_t(i - 100);
    dump_to_zelmar(22, 1, 0, 0, values, 16, 16, "sixteen");
    const std::vector<StoredPlane> planes = read_data_format(p);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(state(p, "data_format"), "1 0 16 0 16 2 0\n");
    EXPECT_EQ(file_size(p + "/DATA_PLANES/file_list"), 524288);
    EXPECT_EQ(read_file_list(p)[1], "sixteen");
    EXPECT_EQ(read_plane_values<int16_t>(p, 1), std::vector<int16_t>(values, values + 256));
    EXPECT_EQ(file_mode(plane_path(p, 1)), 0660);
    EXPECT_EQ(file_mode(p + "/DATA_PLANES/file_list"), 0660);
    EXPECT_EQ(state(p, "DisplayGrid"), "currentDisplay:    0\nnb_displ:          0\n");
    EXPECT_TRUE(file_exists(p + "/DATA_PLANES/DisplayGrid000"));
    EXPECT_TRUE(file_exists(p + "/DATA_PLANES/DisplayOptions"));
    EXPECT_EQ(state(p, "view_structure"), "");
    EXPECT_EQ(mirror_format.dataWidth[1], 16);

    // A name of 200 characters keeps 127 of them and the zero in its slot; a plane whose
    // name was dropped keeps its old text in the file and gets it back on the next load.
    mirror_format.sourceName[2] = strdup(std::string(200, 'n').c_str());
    Zel_dump_bank_filelist();
    EXPECT_EQ(read_file_list(p)[2], std::string(127, 'n'));
    EXPECT_EQ(read_file_list(p)[3], "");
    Zelmar_clear_mirror_memory();
    Zel_dump_bank_filelist();
    Zel_load_filenames_from_disk();
    ASSERT_NE(mirror_format.sourceName[1], nullptr);
    EXPECT_STREQ(mirror_format.sourceName[1], "sixteen");
}

TEST_F(WorkspaceStore, LoadingALiteralProjectAndSavingItGivesTheSameFiles) {
    PRO_filename = home_.project;
    ASSERT_EQ(load_zelmarstruct(), 1);
    EXPECT_EQ(mirror.workspaceWidth, 800);
    EXPECT_EQ(mirror.workspaceHeight, 600);
    EXPECT_EQ(mirror.red, 4);
    EXPECT_EQ(mirror.blue, 6);
    const PlaneRect r = mirror.planes[1];
    EXPECT_EQ(r.x0, 10);
    EXPECT_EQ(r.y0, 20);
    EXPECT_EQ(r.x1, 14);
    EXPECT_EQ(r.y1, 22);
    EXPECT_EQ(mirror_format.elementType[1], 1);
    EXPECT_EQ(mirror_format.aux[1], 7);
    EXPECT_EQ(mirror.views[1].x1, 14);
    ASSERT_NE(mirror_format.sourceName[1], nullptr);
    EXPECT_STREQ(mirror_format.sourceName[1], "granule A");
    EXPECT_EQ(RESIZE_WIN.end_X, 799);
    EXPECT_EQ(dravost_not_empty(1, 3), 1);
    EXPECT_EQ(dravost_not_empty(2, 4095), 0);

    workspace::save_project_state();
    for (const auto &[name, text] : workspace_home_state_files())
        EXPECT_EQ(state(home_.project, name), text) << name;
    EXPECT_EQ(read_file_list(home_.project)[1], "granule A");
}

// A plane directory that is a link is not the project's: nothing is read from it or
// written into it.
TEST_F(WorkspaceStore, PlaneDirectoryThatIsALinkIsNotUsed) {
    const std::string other = test_root() + "/other";
    const std::string project = test_root() + "/linked.prj";
    make_dirs(other);
    make_dirs(project);
    write_file(other + "/disp_structure", "keep me");
    ASSERT_EQ(symlink(other.c_str(), (project + "/DATA_PLANES").c_str()), 0);
    PRO_filename = project;
    StdoutCapture out;
    read_zelmar_structure();
    workspace::save_project_state();
    EXPECT_EQ(load_zelmarstruct(), 0);
    const std::string said = out.finish();
    EXPECT_NE(said.find("The plane directory is not a directory of the project, not used: " +
                        project + "/DATA_PLANES"),
              std::string::npos)
        << said;
    EXPECT_EQ(list_directory(other), std::vector<std::string>{"disp_structure"});
    EXPECT_EQ(read_file(other + "/disp_structure"), "keep me");
}

// A plane whose data_format line was refused is not known: a write to it is refused (it
// would take the plane for empty and write over its file) and the line is saved as it was.
// Rectangles and writes are bounded by the disk the project lies on, never by the
// workspace size the same damaged files give.
TEST_F(WorkspaceStore, DamagedPlaneEntriesAreNeverWrittenOver) {
    const std::string planes = home_.project + "/DATA_PLANES/";
    const std::string p1 = plane_path(home_.project, 1);
    const std::string before = read_file(p1);
    PRO_filename = home_.project;
    gryvane::clear_output_failures();
    write_file(planes + "data_format", "1 10 14 20\n");  // a save cut short
    StdoutCapture out;
    read_zelmar_structure();
    const uint8_t b[4] = {9, 9, 9, 9};
    dump_to_zelmar(21, 1, 10, 20, b, 2, 2, "new");
    dump_to_zelmar(21, 3, 0, 0, b, 2, 2, "other");  // another plane: the project is saved
    std::string said = out.finish();
    EXPECT_NE(said.find("data_format, line 1 refused: it does not parse"), std::string::npos) << said;
    EXPECT_NE(said.find("Plane 1: its entry in data_format was refused, not written (its file is "
                        "kept)\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(read_file(p1), before);
    EXPECT_TRUE(gryvane::output_failure_seen());
    EXPECT_EQ(state(home_.project, "data_format"), "1 10 14 20\n3 0 2 0 2 0 0\n");

    // A workspace the damaged files claim enormous.
    gryvane::clear_output_failures();
    write_file(planes + "disp_structure", "4 5 6 2\n2000000000 2000000000 0 1048576\n0 0 1\n"
                                          "0 2000000000 2000000000 0\n0 0 8 8\n");
    write_file(planes + "data_format", "1 10 14 20 22 1 7\n2 0 1000000000 0 1000000000 0 0\n");
    StdoutCapture big;
    read_zelmar_structure();
    const uint16_t far[1] = {5};
    dump_to_zelmar(23, 1, 1000000000, 1000000000, far, 1, 1, "far");
    dump_to_zelmar(21, 2, 0, 0, b, 2, 2, "two");
    said = big.finish();
    EXPECT_NE(said.find("data_format, line 2 refused: it is larger than the disk of the project "
                        "can hold"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Plane 1: " + std::to_string(999999991LL * 999999981LL * 2) +
                        " bytes do not fit on the disk of the project"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Plane 2: its entry in data_format was refused"), std::string::npos) << said;
    EXPECT_EQ(read_file(p1), before);
    EXPECT_FALSE(file_exists(plane_path(home_.project, 2)));
    EXPECT_TRUE(gryvane::output_failure_seen());
    gryvane::clear_output_failures();
    // A sound project read again knows every plane.
    for (const auto &[name, text] : workspace_home_state_files()) write_file(planes + name, text);
    read_zelmar_structure();
    EXPECT_FALSE(workspace::plane_is_unknown(1));
}

TEST_F(WorkspaceStore, ReadersKeepDefaultsOnDamagedFiles) {
    const std::string planes = home_.project + "/DATA_PLANES/";
    PRO_filename = home_.project;
    StdoutCapture out;

    // A cell at x -3 in disp_structure: the saved planes and names are ignored, silently.
    write_file(planes + "disp_structure", "4 5 6 2\n800 600 0 1048576\n0 0 1\n0 800 600 0\n-3 0 8 8\n");
    read_zelmar_structure();
    EXPECT_EQ(mirror.planes[1].x0, -1);
    EXPECT_EQ(mirror_format.sourceName[1], nullptr);
    EXPECT_EQ(mirror.red, 4) << "DisplayOptions still read";

    // Plane and view numbers outside the tables are skipped; reading stops at a negative one.
    write_file(planes + "disp_structure", "1 2 3 2\n800 600 0 1048576\n0 0 1\n0 800 600 0\n0 0 8 8\n");
    write_file(planes + "data_format", "5000 0 9 0 9 0 0\n2 0 4 0 3 4 0\n-1 0 0 0 0 0 0\n3 0 4 0 4 0 0\n");
    write_file(planes + "view_structure", "9 0 1 0 1\n2 1 2 3 4\n");
    read_zelmar_structure();
    EXPECT_EQ(mirror.planes[2].x1, 4);
    EXPECT_EQ(mirror.planes[2].y1, 3);
    EXPECT_EQ(mirror_format.elementType[2], 4);
    EXPECT_EQ(mirror.planes[3].x0, -1);
    EXPECT_EQ(mirror.views[2].y0, 3);

    // A missing data_format after a valid disp_structure is reported.
    unlink((planes + "data_format").c_str());
    read_zelmar_structure();
    EXPECT_EQ(mirror.planes[2].x0, -1);

    // DisplayGrid announcing three displays with one file, a short Display line and a cell
    // count above 1000: one display of one cell, the missing height 1024.
    write_file(planes + "DisplayGrid", "currentDisplay: 2\nnb_displ: 2\n");
    write_file(planes + "DisplayGrid000", "currentCell: 0\nDisplay: 0 640\nnb_cell: 5000\n");
    EXPECT_EQ(Zel_gridReadonfile(), 1);
    EXPECT_EQ(DisplayBase.nb_displ, 0);
    EXPECT_EQ(DisplayBase.currentDisplay, 0);
    const WorkspaceDisplay &d = DisplayBase.displays[0];
    EXPECT_EQ(d.nb_cell, 0);
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 1024);
    EXPECT_EQ(d.cells[0].width, 640);

    // Out-of-range display counts give the default display.
    write_file(planes + "DisplayGrid", "currentDisplay: 0\nnb_displ: 5000\n");
    EXPECT_EQ(Zel_gridReadonfile(), 0);
    EXPECT_EQ(DisplayBase.nb_displ, 0);
    EXPECT_EQ(out.finish(), "Unable to read file structures (infoSize)!!\n");
}

// A damaged line of data_format (a save cut short, a rectangle outside the workspace or
// reversed, an unknown element type) is refused with its file and line; the lines around
// it are read as they stand.
TEST_F(WorkspaceStore, DamagedDataFormatLinesAreRefusedAlone) {
    const std::string planes = home_.project + "/DATA_PLANES/";
    PRO_filename = home_.project;
    write_file(planes + "disp_structure", "1 2 3 2\n800 600 0 1048576\n0 0 1\n0 800 600 0\n0 0 8 8\n");
    write_file(planes + "data_format",
               "1 0 350 0\n"                // cut short
               "2 0 8 0 8 0 0\n"
               "3 0 4 0 4 99 0\n"           // element type 99
               "4 0 2000000000 0 9 0 0\n"   // far outside 800 x 600
               "5 9 2 0 4 0 0\n"            // x1 < x0
               "6 0 4 0 4 1 3\n"
               "7 0 4 0 4 1 3 8\n");        // one number too many
    StdoutCapture out;
    read_zelmar_structure();
    const std::string said = out.finish();
    const std::string file = planes + "data_format";
    for (const char *line : {"line 1 refused: it does not parse", "line 3 refused: its element type is unknown",
                             "line 4 refused: it lies outside the workspace",
                             "line 5 refused: its rectangle is reversed", "line 7 refused: it does not parse"})
        EXPECT_NE(said.find(file + ", " + line + "\n"), std::string::npos) << line << "\n" << said;
    for (int p : {1, 3, 4, 5, 7}) EXPECT_EQ(mirror.planes[p].x0, -1) << p;
    EXPECT_EQ(mirror.planes[2].x1, 8);
    EXPECT_EQ(mirror.planes[6].y1, 4);
    EXPECT_EQ(mirror_format.aux[6], 3);
}

// State files are replaced whole through a new file, never rewritten in place; a link in
// place of a state or plane file is refused and its target left alone.
TEST_F(WorkspaceStore, StateAndPlaneFilesAreReplacedWholeAndNeverWrittenThroughLinks) {
    const std::string p = new_project();
    int16_t values[4 * 4] = {};
    dump_to_zelmar(22, 1, 0, 0, values, 4, 4, "four");
    const std::string old = state(p, "data_format");
    ASSERT_EQ(link((p + "/DATA_PLANES/data_format").c_str(), (p + "/kept").c_str()), 0);
    dump_to_zelmar(22, 2, 0, 0, values, 4, 4, "four again");
    EXPECT_EQ(read_file(p + "/kept"), old) << "the old file was not written into";
    EXPECT_EQ(state(p, "data_format"), "1 0 4 0 4 2 0\n2 0 4 0 4 2 0\n");
    for (const std::string &name : list_directory(p + "/DATA_PLANES"))
        EXPECT_EQ(name.find('.'), std::string::npos) << "a temporary file was left: " << name;

    const std::string outside = test_root() + "/outside";
    for (const char *name : {"P003", "DisplayOptions"}) {
        write_file(outside, "keep me");
        chmod(outside.c_str(), 0644);
        const std::string at = p + "/DATA_PLANES/" + name;
        unlink(at.c_str());
        ASSERT_EQ(symlink(outside.c_str(), at.c_str()), 0);
        StdoutCapture out;
        dump_to_zelmar(22, 3, 0, 0, values, 4, 4, "three");
        const std::string said = out.finish();
        EXPECT_NE(said.find("symbolic link"), std::string::npos) << name << said;
        EXPECT_NE(said.find(at), std::string::npos) << name << said;
        EXPECT_EQ(read_file(outside), "keep me") << name;
        EXPECT_EQ(file_mode(outside), 0644) << name;
        unlink(at.c_str());
    }
}

TEST_F(WorkspaceStore, DisplayOptionsAreClampedToTheCurrentDisplay) {
    const std::string p = new_project();
    write_file(p + "/DATA_PLANES/DisplayOptions",
               "edit 1\nfill 0\nstart_X 1500\nend_X 2000\nstart_Y 3\nend_Y 900\n");
    init_gridsettingfinal(0, 512, 512, 1024, 1000, 0);
    mirror.red = 9;
    EXPECT_EQ(zel_readDisplayOptions(), 1);
    EXPECT_EQ(RESIZE_WIN.edit, 1);
    EXPECT_EQ(RESIZE_WIN.start_X, 0);
    EXPECT_EQ(RESIZE_WIN.end_X, 1023);
    EXPECT_EQ(RESIZE_WIN.start_Y, 3);
    EXPECT_EQ(RESIZE_WIN.end_Y, 900);
    EXPECT_EQ(mirror.red, 1) << "a file ending after end_Y leaves 1, 2, 3";

    // A display narrower than 64 takes the workspace width.
    DisplayBase.displays[0].width = 10;
    zel_readDisplayOptions();
    EXPECT_EQ(DisplayBase.displays[0].width, 1024);
    unlink((p + "/DATA_PLANES/DisplayOptions").c_str());
    EXPECT_EQ(zel_readDisplayOptions(), 0);
}

TEST_F(WorkspaceStore, GrowthAndPerDisplayFileNames) {
    const std::string p = new_project();
    workspace::init_gridsetting(0);
    mirror.planes[4] = {0, 0, 1500, 800};
    compute_mirror_size2();
    EXPECT_EQ(mirror.workspaceWidth, 1500);
    EXPECT_EQ(mirror.workspaceHeight, 1024);
    EXPECT_EQ(RESIZE_WIN.end_X, 1499);
    EXPECT_EQ(DisplayBase.displays[0].width, 1500);
    EXPECT_EQ(mirror.workspaceArea, 1048576);

    // Display 1000's file is DisplayGrid1000.
    delete[] DisplayBase.displays;
    DisplayBase.displays = new WorkspaceDisplay[1001]();
    DisplayBase.nb_displ = 1000;
    DisplayBase.displays[1000].width = 7;
    Zel_gridSaveonfile(1000);
    DisplayBase.displays[7].width = 8;
    Zel_gridSaveonfile(7);
    EXPECT_TRUE(file_exists(p + "/DATA_PLANES/DisplayGrid1000"));
    EXPECT_TRUE(file_exists(p + "/DATA_PLANES/DisplayGrid007"));
}

}  // namespace

// A FIFO in place of any state file, of file_list or of a plane file is refused at once
// (opening it would wait for a writer for ever); an enormous sparse file_list is read no
// further than its 4096 slots. Each reader runs in a child that must end within seconds.
TEST_F(WorkspaceStore, FifosAndEnormousFilesInPlaceOfStateFilesNeitherBlockNorExhaust) {
    const std::string planes = home_.project + "/DATA_PLANES/";
    PRO_filename = home_.project;
    struct Case {
        const char *file;
        std::function<void()> read;
    } cases[] = {
        {"disp_structure", [] { read_zelmar_structure(); }},
        {"DisplayOptions", [] { zel_readDisplayOptions(); }},
        {"DisplayGrid", [] { Zel_gridReadonfile(); }},
        {"file_list", [] { Zel_load_filenames_from_disk(); }},
        {"P001", [] { std::printf("opened %d\n", ze_open_mem_file(1, 2)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = planes + c.file;
        const std::string kept = read_file(path);
        unlink(path.c_str());
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        gryvane_test::ForkResult f = gryvane_test::run_forked(c.read, 10);
        EXPECT_FALSE(f.timedOut);
        EXPECT_EQ(f.status, 0) << f.out;
        unlink(path.c_str());
        write_file(path, kept);
    }
    // 8 GB of file_list, sparse: the slots are read, the rest is not.
    const std::string list = planes + "file_list";
    ASSERT_EQ(truncate(list.c_str(), off_t(8) << 30), 0);
    gryvane_test::ForkResult f = gryvane_test::run_forked([] {
        gryvane_test::limit_address_space(size_t(1) << 30);
        Zel_load_filenames_from_disk();
        Zel_dump_bank_filelist();
    }, 20);
    EXPECT_FALSE(f.timedOut);
    EXPECT_EQ(f.status, 0) << f.out;
}
