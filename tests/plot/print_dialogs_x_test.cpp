// The print, extract and title dialogs of the plot windows on the display: opened from a
// window's menu, their first values, PostScript and EPS saves checked with ghostscript,
// spooling through a fake spooler, and titles applied to the right window.
#include "plot_window_x_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/form_menus.h"
#include "content/content.h"
#include "plot/plot_dialog_view.h"
#include "ps_render.h"
#include "support/motif_readback.h"
#include "support/on_screen.h"
#include "support/test_env.h"

namespace {

using gryvane_test::file_exists;
using gryvane_test::read_file;
using gryvane_test::work_dir;
using gryvane_test::write_file;
using plot_x_test::PlotWindowX;

// Tests open a dialog from a window's menu, press its buttons through press() and check the
// fields, the message window, the globals or the files written. The first argument of press() and
// find() is the dialog's index in W_vexatateplot: 0 for titles, 6 for print and 7 for extract.
class PlotDialogsX : public PlotWindowX {
protected:
    void SetUp() override {
        PlotWindowX::SetUp();
        std::snprintf(dirHome, sizeof dirHome, "%s/", gryvane_test::home_dir().c_str());
        vexa_init_plot_stack();
        NODISPLAY = 0;
        // These globals outlive a test within the process, so without the reset a dialog of an
        // earlier test would still count as created or shown.
        for (PlotDialogState &d : W_vexatateplot) d = PlotDialogState{};
        PRINT = PrintSettings{};
        // The output names are built on this base, such as print02.ps and print.eps.
        std::snprintf(Plot_postfile, sizeof Plot_postfile, "print");
    }
    static void press(int dialog, const char *name) {
        Widget w = find(dialog, name);
        ASSERT_NE(w, nullptr) << name;
        XtCallCallbacks(w, XmNactivateCallback, nullptr);
        settle();
    }
    static std::string message() {
        // While the message window is not shown the result is empty, so the text of a message
        // already closed is not mistaken for a new one.
        if (!Drawing_window[SLOT_MESSAGE].shown) return "";
        return gryvane_test::label_of(XtNameToWidget(Drawing_window[SLOT_MESSAGE].widget, "label153"));
    }
    static void two_curves(int n) {
        // The curves mirror each other, 0 1 0 1 against 1 0 1 0, so neither hides the other.
        float x[] = {0, 1, 2, 3}, y1[] = {0, 1, 0, 1}, y2[] = {1, 0, 1, 0};
        send_plot2(n, 0, x, y1, 4, 0, 1, 0, 1);
        send_plot2(n, 1, x, y2, 4, 1, 1, 0, 1);
        send_draw(n);
        settle();
    }
};

// On a display of its own: nothing of another test lies over the dialog.
class PrintDialogSeenX : public PlotDialogsX {
protected:
    void SetUp() override {
        // PlotDialogsX::SetUp is not called, as start() must be given this server's name; the
        // resets these tests need are therefore repeated here.
        server_ = std::make_unique<gryvane_test::XvfbServer>(24);
        ASSERT_TRUE(server_->ok());
        start(server_->name());
        std::snprintf(dirHome, sizeof dirHome, "%s/", gryvane_test::home_dir().c_str());
        vexa_init_plot_stack();
        NODISPLAY = 0;
        for (PlotDialogState &d : W_vexatateplot) d = PlotDialogState{};
        PRINT = PrintSettings{};
    }
    std::unique_ptr<gryvane_test::XvfbServer> server_;
};

// Every label of the print dialog shows its whole text: the ink drawn spans at least the
// text's width and touches neither end of the label.
TEST_F(PrintDialogSeenX, LabelsShowTheirWholeText) {
    show(1, 500, 400);
    two_curves(1);
    activate_menu(1, "menu1_p1_b3");  // Print...
    ASSERT_EQ(W_vexatateplot[6].shown, 1);
    auto check = [](const std::string &name) {
        Widget label = find(6, name.c_str());
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(gryvane_test::hidden_reason(label), "") << name;
        std::string text = gryvane_test::label_of(label);
        // Trailing blanks leave no ink but would add to the measured width. For a text of blanks
        // alone the search gives npos, npos + 1 wraps to 0 and the whole text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        XmRenderTable table = nullptr;
        // The label's own render table is used so that the text is measured in the font it is
        // drawn with.
        XtVaGetValues(label, XmNrenderTable, &table, nullptr);
        XmString shown = XmStringCreateLocalized(const_cast<char *>(text.c_str()));
        const int textWidth = XmStringWidth(table, shown);
        XmStringFree(shown);
        Dimension width = 0;
        XtVaGetValues(label, XmNwidth, &width, nullptr);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(gryvane_test::ink_extent(label, &x0, &y0, &x1, &y1)) << name;
        // Ink in the first or last column would mean that the text is cut off. In a label 80 wide
        // the ink may reach column 78 at most.
        EXPECT_GT(x0, 0) << name << " \"" << text << "\"";
        EXPECT_LT(x1, int(width) - 1) << name << " \"" << text << "\"";
        // The string width includes the blank margins of the outer glyphs, hence the 3 pixels: a
        // text 60 wide passes with 57 columns of ink.
        EXPECT_GE(x1 - x0 + 1, textWidth - 3) << name << " \"" << text << "\"";
    };
    // This has to come before the loop, which also checks the paper labels. Label 45 is left out
    // there because it appears only once a file is to be saved.
    press(6, "Custom");  // shows the paper's width and height
    for (int k = 40; k <= 48; ++k)
        if (k != 45) check("label" + std::to_string(k));
    press(6, "SavePostScript");  // shows the file's label
    check("label45");
}

TEST_F(PlotDialogsX, PrintDialogSavesNumberedPostScriptAndEps) {
    // With print.ps and print01.ps taken, the next free name is print02.ps. The content "old"
    // later shows that print.ps was not overwritten.
    write_file("print.ps", "old");
    write_file("print01.ps", "old");
    show(1, 500, 400);
    two_curves(1);
    activate_menu(1, "menu1_p1_b3");  // Print...
    ASSERT_EQ(W_vexatateplot[6].created, 1);
    EXPECT_EQ(W_vexatateplot[6].shown, 1);
    EXPECT_EQ(gryvane_test::text_of(find(6, "text13")), "1");
    EXPECT_EQ(gryvane_test::text_of(find(6, "text14")), "15.00");
    EXPECT_FALSE(XtIsSensitive(find(6, "SaveCommandFile")));
    Widget shell = XtParent(W_vexatateplot[6].top);
    Dimension w = 0, h = 0;
    XtVaGetValues(shell, XmNwidth, &w, XmNheight, &h, nullptr);
    EXPECT_EQ(w, gryvane::form_width(343));
    EXPECT_EQ(h, gryvane::form_height(447));

    press(6, "SavePostScript");
    EXPECT_EQ(PRINT.mode, 1);
    // The free name is already worked out when the mode is chosen, before Apply.
    EXPECT_EQ(gryvane_test::text_of(find(6, "text16")), "print02.ps");
    // The pixel counts below need a coloured page.
    press(6, "Color");
    press(6, "pushButton21");  // Apply
    EXPECT_EQ(message(), "Current plot on file name: print02.ps");
    EXPECT_EQ(read_file("print.ps"), "old");
    ASSERT_TRUE(file_exists("print02.ps"));
    plot_test::renders_cleanly("print02.ps");
    plot_test::Raster page = plot_test::raster(work_dir() + "/print02.ps", "print_dialog_two_curves.png");
    int red = 0, blue = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const unsigned char *p = page.at(x, y);
            // The comparison adds 1 or 0. White has all channels high and black all low, so
            // neither counts as red or blue.
            red += p[0] > 200 && p[1] < 80 && p[2] < 80;
            blue += p[2] > 200 && p[0] < 80 && p[1] < 80;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);

    // EPS: one copy at 15 cm whatever the fields say.
    press(6, "SaveEPS");
    EXPECT_FALSE(gryvane_test::is_mapped(find(6, "text13")));
    EXPECT_EQ(gryvane_test::text_of(find(6, "text16")), "print.eps");
    // The hidden fields get values that EPS output must ignore: in spite of the 5, no #copies may
    // appear in the file.
    gryvane::set_text_of(find(6, "text13"), "5");
    gryvane::set_text_of(find(6, "text14"), "30");
    press(6, "pushButton21");
    std::string eps = read_file("print.eps");
    EXPECT_NE(eps.find("%%BoundingBox"), std::string::npos);
    EXPECT_EQ(eps.find("#copies"), std::string::npos);
    plot_test::renders_cleanly("print.eps");
    // The switch must be back at 0 once the file is written.
    EXPECT_EQ(EPS, 0);
    // Every choice was saved.
    EXPECT_NE(read_file(gryvane::settings_directory() + "/hdf_printers").find("Set_Color_printer      2\n"
                                                                           "Paper                  0\n"
                                                                           "Landscape              0\n"
                                                                           "Mode                   2\n"),
              std::string::npos);
}

TEST_F(PlotDialogsX, SpoolerRunsWithoutShellAndFileIsRemoved) {
    // The fake spooler records its arguments and copies the file it was given.
    std::string bin = work_dir() + "/bin";
    gryvane_test::make_dirs(bin);
    // The script writes one argument per line, and its empty loop leaves the last argument in
    // "last". It copies that file because the original is gone after the call, and exits with
    // SPOOL_EXIT, or 0 if that is unset.
    write_file(bin + "/fakelpr",
               "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$SPOOL_LOG\"\n"
               "for last; do :; done\ncp \"$last\" \"$SPOOL_COPY\"\nexit \"${SPOOL_EXIT:-0}\"\n");
    chmod((bin + "/fakelpr").c_str(), 0755);
    // The directory goes in front of PATH so that the bare name fakelpr is found; the child
    // process inherits this and the SPOOL_ variables.
    setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
    setenv("SPOOL_LOG", (work_dir() + "/argv").c_str(), 1);
    setenv("SPOOL_COPY", (work_dir() + "/copy.ps").c_str(), 1);
    // The double blank and the semicolon show how the command is split: a shell would end the
    // command at the semicolon and run touch.
    std::snprintf(PRINT.bwCommand, sizeof PRINT.bwCommand, "fakelpr -P  office;touch hacked");

    show(2, 400, 300);
    two_curves(2);
    activate_menu(2, "menu1_p1_b3");
    EXPECT_EQ(gryvane_test::text_of(find(6, "text15")), "fakelpr -P  office;touch hacked");
    press(6, "pushButton21");
    EXPECT_EQ(message(), "Current plot on printer");
    char tmp[1040];
    std::snprintf(tmp, sizeof tmp, "%s/Kurvex%05dPR", gryvane::run_tmp_dir(), int(getpid()));
    // The words are split at blanks only: two blanks give no empty argument, the semicolon stays
    // part of "office;touch", and the temporary file comes last.
    EXPECT_EQ(read_file("argv"), std::string("-P\noffice;touch\nhacked\n") + tmp + "\n");
    EXPECT_FALSE(file_exists(tmp));
    EXPECT_FALSE(file_exists("hacked"));
    EXPECT_NE(read_file("copy.ps").find("%!PS-Adobe"), std::string::npos);

    // A failing spooler is reported, and the typed command is remembered.
    setenv("SPOOL_EXIT", "3", 1);
    gryvane::set_text_of(find(6, "text15"), "fakelpr -Pother");
    press(6, "pushButton21");
    EXPECT_EQ(message(), "Unable to issue command:");  // the label's first line
    // The command is kept although the spooler returned 3.
    EXPECT_STREQ(PRINT.bwCommand, "fakelpr -Pother");
    EXPECT_FALSE(file_exists(tmp));
    unsetenv("SPOOL_EXIT");
}

TEST_F(PlotDialogsX, ExtractDialogWritesTheCurrentWindow) {
    show(1, 300, 200);
    float x[] = {1, 2, 3}, y[] = {4, 5, 6};
    send_plot2(1, 0, x, y, 3, 0, 1, 0, 1);
    send_draw(1);
    settle();
    activate_menu(1, "menu1_p1_b5");  // Extract...
    ASSERT_EQ(W_vexatateplot[7].shown, 1);
    EXPECT_EQ(gryvane_test::text_of(find(7, "text42")), "./ExtractDATA");
    press(7, "pushButton11");
    // The second press must not overwrite the first file, so it writes to the same name with 01
    // added.
    press(7, "pushButton11");
    EXPECT_EQ(message(), "Extract file name: ./ExtractDATA01");
    // The header gives the number of points, followed by one "x y" line for each.
    EXPECT_EQ(read_file("ExtractDATA"), "NEW_SET 3\n1 4\n2 5\n3 6\n");
    EXPECT_EQ(read_file("ExtractDATA01"), read_file("ExtractDATA"));
    press(7, "pushButton20");
    EXPECT_EQ(W_vexatateplot[7].shown, 0);
}

TEST_F(PlotDialogsX, TitleDialogAppliesToTheWindowLastOpenedFrom) {
    show(2, 300, 200);
    show(3, 300, 200);
    for (int n : {2, 3}) {
        float x[] = {1, 2}, y[] = {1, 2};
        send_plot2(n, 0, x, y, 2, 0, 1, 0, 1);
        send_format(n, n == 2 ? "Two" : "Three", "x2", "y2", "", "", 0);
        send_draw(n);
    }
    settle();
    activate_menu(2, "menu2_p3_b1");  // Title...
    EXPECT_EQ(gryvane_test::text_of(find(0, "text4")), "Two");
    // Both windows share one title dialog; opening it from window 3 refills its fields and makes
    // that window the target of Apply.
    activate_menu(3, "menu2_p3_b1");
    EXPECT_EQ(WINDNUMBER, 3);
    EXPECT_EQ(gryvane_test::text_of(find(0, "text4")), "Three");
    // The three fields cover separate rules: leading blanks are kept, a text starting with "#"
    // gives an empty override and a single blank on the plot, and 200 characters are cut to 127.
    gryvane::set_text_of(find(0, "text4"), "  Mine");
    gryvane::set_text_of(find(0, "text5"), "# none");
    gryvane::set_text_of(find(0, "text6"), std::string(200, 'y').c_str());
    press(0, "pushButton3");  // Apply
    EXPECT_STREQ(CURVE_PARAM[3].title, "  Mine");
    EXPECT_STREQ(GRAPH[3].title, "  Mine");
    EXPECT_STREQ(CURVE_PARAM[3].xTitle, "");
    EXPECT_STREQ(GRAPH[3].xUnits, " ");
    EXPECT_EQ(std::string(CURVE_PARAM[3].yTitle), std::string(127, 'y'));
    // Window 2 had the dialog open first, but Apply must leave it alone.
    EXPECT_STREQ(GRAPH[2].title, "Two");
    EXPECT_STREQ(CURVE_PARAM[2].title, "");
    // The override survives the caller's next title.
    send_format_titles(3, "Caller", "x", "y", "", "", 0, 0, 0);
    EXPECT_STREQ(GRAPH[3].title, "  Mine");

    // An empty title clears the override; the next call sets the caller's again.
    gryvane::set_text_of(find(0, "text4"), "");
    press(0, "pushButton3");
    EXPECT_STREQ(CURVE_PARAM[3].title, "");
    send_format_titles(3, "Caller", "x", "y", "", "", 0, 0, 0);
    EXPECT_STREQ(GRAPH[3].title, "Caller");

    // After the window is gone Apply does nothing.
    XtDestroyWidget(XtParent(mainplotwindow[3].form));
    settle();
    gryvane::set_text_of(find(0, "text4"), "Late");
    press(0, "pushButton3");
    EXPECT_STREQ(CURVE_PARAM[3].title, "");
}

}  // namespace
