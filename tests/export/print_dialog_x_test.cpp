// The image print dialog on real Motif widgets: shell and record, first opening from the
// printers file, the output-mode switch, "Apply" numbering its files, Close keeping the
// fields and a destroyed dialog built again.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "export/HDF_print.h"
#include "export/export.h"
#include "export/print.h"
#include "hdf/hdf.h"
#include "support/motif_readback.h"
#include "support/test_env.h"
#include "support/xvfb.h"

#include <Xm/Xm.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace gryvane_test;

namespace {

// Drives the image print dialog by calling its widgets' callbacks on a private X server and
// reading the widgets back. SetUp writes the printers file and a one-colour picture that the
// dialog starts from, so both must be in place before HDF_print_image opens it. The tests then
// press buttons, let the toolkit settle and compare fields, mapped state and written files.
// Standard error goes to a file meanwhile, and TearDown fails the test if the word "Warning" turns
// up in it.
class PrintDialogX : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = open_own_display();
        ASSERT_TRUE(server_);
        // Buffered text is flushed first so that it still reaches the old destination. Replacing
        // descriptor 2 itself, and not just the stream, also catches what the X toolkit libraries
        // print.
        std::fflush(stderr);
        savedErr_ = dup(2);
        const int fd = open((tmp_dir() + "/print_stderr.txt").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        dup2(fd, 2);
        close(fd);
        savedImage_ = IMAGE;
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", "/data/my_granule_a.hdf");
        char path[1024];
        gryvane::settings_path("hdf_printers", path, sizeof path);
        printers_ = path;
        make_dirs(printers_.substr(0, printers_.rfind('/')));
        // These values are what the first test expects to see: colour setting 2 picks the "lpr -P
        // colour" command, paper 1 the A3 button and mode 1 the PostScript file button.
        write_file(printers_, "Color_printer          lpr -P colour\nBW_printer             lpr -P grey\n"
                              "Set_Color_printer      2\nPaper                  1\nLandscape              0\n"
                              "Mode                   1\n");
        // A 10 x 10 picture of one colour.
        view_.assign(100, 5);
        IMAGE.width = IMAGE.height = 10;
        IMAGE.data = nullptr;
        // IMAGE borrows the storage of view_, so the vector must be filled before its address is
        // taken and must not be resized afterwards. TearDown puts the old record back while view_
        // still exists.
        IMAGE.displayData = view_.data();
        IMAGE.displayWidth = IMAGE.displayHeight = 10;
        IMAGE.scaleX = IMAGE.scaleY = 1;
        IMAGE.zoomX0 = IMAGE.zoomY0 = 0;
        IMAGE.magnified = 0;
    }
    void TearDown() override {
        // The slot holds the form, so its parent, the shell, is destroyed to take the whole dialog
        // down. This happens before standard error is restored, so that warnings raised by the
        // destruction are still caught.
        if (Drawing_window[SLOT_PRINT].created && Drawing_window[SLOT_PRINT].widget) {
            XtDestroyWidget(XtParent(Drawing_window[SLOT_PRINT].widget));
            settle();
        }
        IMAGE = savedImage_;
        HDFFileName[0] = '\0';
        std::fflush(stderr);
        dup2(savedErr_, 2);
        close(savedErr_);
        const std::string err = read_file(tmp_dir() + "/print_stderr.txt");
        EXPECT_EQ(err.find("Warning"), std::string::npos) << err;
    }
    // The first pump sends out pending work, XSync waits until the server has handled it, and the
    // second pump dispatches the events that came back. Without the round trip a mapped state
    // could be read too early.
    void settle() {
        pump_toolkit();
        XSync(display, False);
        pump_toolkit();
    }
    void press(Widget w) {
        XtCallCallbacks(w, XmNactivateCallback, nullptr);
        settle();
    }
    static std::string field(Widget w) { return gryvane::text_of(w); }

    std::unique_ptr<XvfbServer> server_;
    int savedErr_ = -1;
    ImageRecord savedImage_;
    std::vector<unsigned char> view_;
    std::string printers_;
};

TEST_F(PrintDialogX, FirstOpeningShowsTheSettingsAndTheFileName) {
    HDF_print_image(0);
    settle();
    ASSERT_TRUE(Drawing_window[SLOT_PRINT].created);
    _UxCHDF_print *c = UxHDF_printContext ? UxHDF_printContext
                                          : static_cast<_UxCHDF_print *>(gryvane::slot_record(SLOT_PRINT));
    ASSERT_NE(c, nullptr);
    // The record is read as a plain array of widgets, so its first 35 members must be handles in
    // exactly the order of the names below. Inserting or moving a member there shifts the later
    // comparisons.
    Widget *handles = reinterpret_cast<Widget *>(c);
    const char *names[35] = {"HDF_print", "bulletinBoard35", "text77", "label110", "menu3_p1",
                             "menu3_p1_b3", "menu3_p1_b2", "menu3", "label123", "text34", "label61",
                             "bulletinBoard36", "text79", "text80", "label112", "label113", "menu3_p3",
                             "menu3_p1_b7", "menu3_p2_b1", "menu3_p1_b8", "menu18", "pushButton60",
                             "label114", "menu3_p2", "menu3_p1_b4", "menu3_p2_b5", "menu3_p1_b5",
                             "menu3_p1_b6", "menu3_p2_b4", "menu11", "label139", "pushButton61",
                             "toggleButton39", "text42", "label88"};
    for (int i = 0; i < 35; ++i) {
        ASSERT_NE(handles[i], nullptr) << i;
        EXPECT_STREQ(XtName(handles[i]), names[i]) << i;
    }
    Widget shell = XtParent(c->HDF_print);
    Position x = 0, y = 0;
    Dimension w = 0, h = 0;
    XtVaGetValues(shell, XmNx, &x, XmNy, &y, XmNwidth, &w, XmNheight, &h, nullptr);
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({456, 186, 316, 467}));
    EXPECT_EQ(title_of(shell), "HDF_print");
    EXPECT_EQ(field(c->text77), "1");
    EXPECT_EQ(field(c->text34), "100");
    EXPECT_EQ(field(c->text80), "print");
    EXPECT_EQ(field(c->text79), "lpr -P colour");
    // Expected from "/data/my_granule_a.hdf": the directory is dropped and the underscores become
    // dashes.
    EXPECT_EQ(field(c->text42), "my-granule-a.hdf");
    Widget current = nullptr;
    XtVaGetValues(c->menu11, XmNmenuHistory, &current, nullptr);
    EXPECT_EQ(current, c->menu3_p2_b5);  // A3
    XtVaGetValues(c->menu18, XmNmenuHistory, &current, nullptr);
    EXPECT_EQ(current, c->menu3_p2_b1);  // PostScript file
    // Mode 1 writes to a file, so the file name field is on screen and the spooler command is
    // hidden, although its text is already filled in.
    EXPECT_FALSE(is_mapped(c->text79));
    EXPECT_TRUE(is_mapped(c->text80));
    // "Send to printer" shows the spooler field and hides the file.
    press(c->menu3_p1_b7);
    EXPECT_TRUE(is_mapped(c->text79));
    EXPECT_TRUE(is_mapped(c->label112));
    EXPECT_FALSE(is_mapped(c->text80));
    EXPECT_FALSE(is_mapped(c->label113));
    // "Gray scale" shows the grey command.
    press(c->menu3_p1_b2);
    EXPECT_EQ(field(c->text79), "lpr -P grey");
}

TEST_F(PrintDialogX, ApplyNumbersItsFilesAndCloseKeepsTheFields) {
    HDF_print_image(0);
    settle();
    _UxCHDF_print *c = static_cast<_UxCHDF_print *>(gryvane::slot_record(SLOT_PRINT));
    ASSERT_NE(c, nullptr);
    gryvane::set_text_of(c->text34, "2");
    press(c->pushButton61);
    // A resolution of 2 is below the smallest accepted value, 3, so Apply prints with 150 and
    // writes that back into the field.
    EXPECT_EQ(field(c->text34), "150");
    EXPECT_TRUE(file_exists(work_dir() + "/print.ps"));
    // The field receives the name really used. The second press therefore starts from "print.ps",
    // finds it taken and goes on to "print01.ps".
    EXPECT_EQ(field(c->text80), "print.ps");
    press(c->pushButton61);
    EXPECT_TRUE(file_exists(work_dir() + "/print01.ps"));
    EXPECT_NE(read_file(work_dir() + "/print01.ps").find("my-granule-a.hdf"), std::string::npos);
    gryvane::set_text_of(c->text77, "3");
    press(c->pushButton60);
    // Close hides the dialog without destroying it, which is why the 3 typed just before is still
    // there after the next opening.
    EXPECT_FALSE(Drawing_window[SLOT_PRINT].shown);
    HDF_print_image(0);
    settle();
    EXPECT_EQ(field(c->text77), "3");
    EXPECT_EQ(field(c->text80), "print01.ps");
    // A destroyed dialog is built again and reads the printers file again.
    XtDestroyWidget(XtParent(c->HDF_print));
    settle();
    // The cleared flag makes the next opening build a new dialog. The old record pointer must not
    // be used from here on, so c is fetched again below.
    EXPECT_FALSE(Drawing_window[SLOT_PRINT].created);
    write_file(printers_, "Color_printer  lpr -P other\nSet_Color_printer 2\nMode 0\n");
    HDF_print_image(0);
    settle();
    c = static_cast<_UxCHDF_print *>(gryvane::slot_record(SLOT_PRINT));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(field(c->text79), "lpr -P other");
    EXPECT_EQ(field(c->text77), "1");
    // Mode 0 in the rewritten file selects the printer, so this time the spooler field is the
    // visible one from the start.
    EXPECT_TRUE(is_mapped(c->text79));
}

}  // namespace
