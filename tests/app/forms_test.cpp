// The form runtime, the message and quit dialogs, the main-loop steps and the clean-up.
#include "app_fixture.h"

#include "app/display.h"
#include "app/forms.h"
#include "airs/airs.h"
#include "imageview/imageview.h"
#include "support/motif_readback.h"
#include "modis/modis.h"
#include "photometer/photometer.h"
#include "startup/startup.h"
#include "support/test_env.h"
#include "support/xwindows.h"
#include "workspace/workspace.h"

#include <Xm/BulletinB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <X11/Shell.h>
#include <string>
#include <vector>

using namespace gryvane_test;
using app_test::AppTest;

namespace {

// Counts real creations, so a test can tell a form shown again from one built anew. It is never
// reset by itself; the slot test zeroes it first.
int createCount = 0;
// Returns the unmanaged board rather than the shell, so the shell of a slot filled by this routine
// is XtParent of the slot's widget. The record is a heap block because it has to outlive this
// call.
Widget create_probe() {
    ++createCount;
    Widget shell = gryvane::create_form_shell("probe_form", 10, 10, 100, 50);
    Widget form = XtVaCreateWidget("probe_form", xmBulletinBoardWidgetClass, shell, nullptr);
    UxPutContext(form, (XtPointer)XtMalloc(8));
    return form;
}
// Expected to rise together with createCount: once after each creation, and not when an existing
// form is shown again.
int firstTimeCount = 0;
void probe_first_time(Widget) { ++firstTimeCount; }

using gryvane_test::label_of;

// One log shared by the checks and the colour step, so their order relative to each other can be
// compared as a single list.
std::vector<std::string> calls;
// Each N gives a separate function with its own address, so nine of them can fill a table;
// check<3> logs "check3".
template <int N>
void check(XEvent *) { calls.push_back("check" + std::to_string(N)); }
bool coloursReady = false;
bool colours_ready() { return coloursReady; }
// Setting the flag is what makes the step run once: the loop asks colours_ready before it calls
// this again.
void set_up_colours() {
    calls.push_back("colours");
    coloursReady = true;
}

// Argument-free conditions for process_events_until. This one reads the program's own flag, the
// next asks the X server, and the two can change at different moments.
bool quit_hidden() { return !Drawing_window[SLOT_QUIT].shown; }
bool quit_mapped_gone() { return !window_is_mapped("HDF_quit", getpid()); }

}  // namespace

TEST_F(AppTest, MessageGoesToStandardOutputInBatchRuns) {
    NODISPLAY = 1;
    testing::internal::CaptureStdout();
    hdf_message("A)HDF read error!!");
    // A label call on a null widget must add nothing to the captured output, which holds the
    // message alone.
    hdf_setlabel(nullptr, "ignored");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "A)HDF read error!!\n");
    EXPECT_FALSE(Drawing_window[SLOT_MESSAGE].created);
}

TEST_F(AppTest, ContextsFollowTheirWidgets) {
    // These four calls come before the toolkit starts, so the null cases are checked even where
    // the test returns early. -1 reports failure; a successful UxPutContext returns 0.
    EXPECT_EQ(UxPutContext(nullptr, (XtPointer)1), -1);
    EXPECT_EQ(UxGetContext(nullptr), nullptr);
    EXPECT_EQ(UxPopupInterface(nullptr, XtGrabNone), -1);
    EXPECT_EQ(UxPopdownInterface(nullptr), -1);
    if (!app_test::start_toolkit()) return;
    Widget shell = gryvane::create_form_shell("ctx_form", 0, 0, 10, 10);
    Widget form = XtVaCreateWidget("ctx_form", xmBulletinBoardWidgetClass, shell, nullptr);
    int record = 7;
    EXPECT_EQ(UxPutContext(form, (XtPointer)&record), 0);
    EXPECT_EQ(UxGetContext(form), (XtPointer)&record);
    // The context belongs to the widget it was put on and is not inherited by the parent.
    EXPECT_EQ(UxGetContext(shell), nullptr);
    XtDestroyWidget(shell);
    // A new widget may reuse the address; its context must not be the old one.
    Widget again = XtVaCreateWidget("ctx_form2", xmBulletinBoardWidgetClass,
                                    gryvane::create_form_shell("ctx_form2", 0, 0, 10, 10), nullptr);
    EXPECT_EQ(UxGetContext(again), nullptr);
}

TEST_F(AppTest, SlotShowsCreatesOnceAndRecreatesAfterDestroy) {
    if (!app_test::start_toolkit()) return;
    const int slot = 30;
    // Chained so both counters start at zero. The expected values below are totals over the whole
    // test: creations go 1, 2, 3 as the slot is first shown, forgotten and destroyed.
    createCount = firstTimeCount = 0;
    Widget first = gryvane::show_slot(slot, create_probe, probe_first_time);
    EXPECT_EQ(createCount, 1);
    EXPECT_EQ(firstTimeCount, 1);
    EXPECT_TRUE(Drawing_window[slot].created && Drawing_window[slot].shown);
    EXPECT_EQ(gryvane::show_slot(slot, create_probe, probe_first_time), first);
    EXPECT_EQ(createCount, 1);
    EXPECT_EQ(firstTimeCount, 1);
    // Closing only hides: the created flag stays, so the next show must reuse the form and leave
    // createCount at 1.
    gryvane::close_slot(slot);
    EXPECT_TRUE(Drawing_window[slot].created);
    EXPECT_FALSE(Drawing_window[slot].shown);
    gryvane::show_slot(slot, create_probe, probe_first_time);
    EXPECT_EQ(createCount, 1);
    gryvane::forget_slot(slot);
    EXPECT_EQ(Drawing_window[slot].widget, nullptr);
    gryvane::close_slot(slot);  // a forgotten form is not reached
    gryvane::show_slot(slot, create_probe, probe_first_time);
    EXPECT_EQ(createCount, 2);
    EXPECT_EQ(firstTimeCount, 2);
    // Destroyed under its slot, as the window manager's close destroys it: the slot is
    // cleared as the form's destroy routine clears it, and Close reaches nothing.
    XtDestroyWidget(XtParent(Drawing_window[slot].widget));
    // All three fields have to be cleared. A created flag left set with a null widget would make
    // the next show reuse a form that no longer exists.
    EXPECT_FALSE(Drawing_window[slot].created);
    EXPECT_FALSE(Drawing_window[slot].shown);
    EXPECT_EQ(Drawing_window[slot].widget, nullptr);
    gryvane::close_slot(slot);
    gryvane::show_slot(slot, create_probe, probe_first_time);
    EXPECT_EQ(createCount, 3);
    EXPECT_TRUE(Drawing_window[slot].shown);
}

// A zoom that would put the tallest form (the file-content window) past the screen is
// lowered until every form fits; one that fits is kept.
TEST_F(AppTest, ZoomIsLoweredUntilTheFormsFitTheScreen) {
    // The zoom is a global read by other forms, so it is saved here and restored at the end. The
    // loop uses only EXPECT checks, so a failure does not skip the restoring.
    const int saved = WIDGET_ZOOM;
    // Height decides in the lowered cases. At 126 percent 773 becomes about 973, and with the 48
    // extra rows it fits 1024, while 127 gives about 1029. On 480 rows 56 fits only with 432.88
    // cut to 432.
    struct Case {
        int asked, width, height, used;
    } cases[] = {{150, 1280, 1024, 126}, {100, 1280, 1024, 100}, {50, 1280, 1024, 50},
                 {200, 1920, 1200, 149}, {120, 640, 480, 56}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        gryvane::set_widget_zoom(c.asked);
        EXPECT_EQ(gryvane::fit_widget_zoom_to_screen(c.width, c.height), c.used);
        EXPECT_EQ(WIDGET_ZOOM, c.used);
        // The same limits as the fit: the tallest form plus 48 rows, the widest plus 16 columns.
        EXPECT_LE(gryvane::form_height(773) + 48, c.height);
        EXPECT_LE(gryvane::form_width(650) + 16, c.width);
    }
    gryvane::set_widget_zoom(saved);
}

TEST_F(AppTest, RedButtonRestoresTheBackgroundBeforeTheFirstMarking) {
    if (!app_test::start_toolkit()) return;
    Widget shell = gryvane::create_form_shell("busy_form", 0, 0, 50, 50);
    Widget board = XtVaCreateManagedWidget("busy", xmBulletinBoardWidgetClass, shell, nullptr);
    Widget button = XtVaCreateManagedWidget("b", xmPushButtonWidgetClass, board, nullptr);
    Pixel before = 0, now = 0;
    XtVaGetValues(button, XmNbackground, &before, nullptr);
    // Gives the button a background other than the default, so restoring a default colour instead
    // of the saved one would be noticed.
    XtVaSetValues(button, XmNbackground, before ^ 1, nullptr);  // a colour of its own
    XtVaGetValues(button, XmNbackground, &before, nullptr);
    // Marked twice on purpose. If the second call saved the background again, it would save the
    // marking colour and the button could never return to its own.
    set_red_button(button, 3, 1);
    set_red_button(button, 3, 1);
    XtVaGetValues(button, XmNbackground, &now, nullptr);
    // Colour numbers start at 1 and the table at 0, so colour 3 is entry 2.
    EXPECT_EQ(now, graphic_colors[2].pixel);
    set_red_button(button, 3, 0);
    XtVaGetValues(button, XmNbackground, &now, nullptr);
    EXPECT_EQ(now, before);
}

TEST_F(AppTest, MessageDialogShowsOnlyTheLastMessage) {
    if (!app_test::start_toolkit()) return;
    hdf_message("first!!");
    hdf_message("second!!");
    ASSERT_TRUE(Drawing_window[SLOT_MESSAGE].shown);
    Widget label = XtNameToWidget(Drawing_window[SLOT_MESSAGE].widget, "label153");
    EXPECT_EQ(label_of(label), "second!!");
    // Sends the queued requests to the server before the wait, which looks at the server's state
    // and not at the slot.
    XSync(display, False);
    EXPECT_TRUE(wait_for_mapped_window("HDF_message", getpid(), nullptr, 10));
    XtCallCallbacks(XtNameToWidget(Drawing_window[SLOT_MESSAGE].widget, "pushButton96"),
                    XmNactivateCallback, nullptr);
    // Confirming hides the dialog but keeps it, so the next message can reuse the same widgets.
    EXPECT_FALSE(Drawing_window[SLOT_MESSAGE].shown);
    EXPECT_TRUE(Drawing_window[SLOT_MESSAGE].created);
}

TEST_F(AppTest, TemporaryDirectoryDefaultIsReportedAndNotSaved) {
    if (!app_test::start_toolkit()) return;
    // The directory has to exist: without it nothing could be saved there anyway, and the last
    // check would prove nothing.
    make_dirs(home_dir() + "/.Gryvane");
    tmp_message();
    ASSERT_NE(MISCFILES.tmpDir, nullptr);
    EXPECT_STREQ(MISCFILES.tmpDir, "/tmp");
    Widget label = XtNameToWidget(Drawing_window[SLOT_MESSAGE].widget, "label153");
    EXPECT_EQ(label_of(label), "set the environment parameter GRYVANETMP with a tmp directory PATH");
    EXPECT_FALSE(file_exists(home_dir() + "/.Gryvane/MANPATH"));
}

TEST_F(AppTest, QuitDialogCancelHidesIt) {
    if (!app_test::start_toolkit()) return;
    Zel_readexitHDF();
    ASSERT_TRUE(Drawing_window[SLOT_QUIT].shown);
    XSync(display, False);
    // A click sent to a window that is not yet mapped would be lost, so the test stops here if the
    // dialog does not appear.
    ASSERT_TRUE(wait_for_mapped_window("HDF_quit", getpid(), nullptr, 10));
    Widget cancel = XtNameToWidget(Drawing_window[SLOT_QUIT].widget, "pushButton53");
    // A click through the X server, unlike the direct callback calls elsewhere, so events must be
    // processed before the slot changes.
    send_click(display, XtWindow(cancel), 5, 5);
    EXPECT_TRUE(app_test::process_events_until(quit_hidden));
    EXPECT_TRUE(app_test::process_events_until(quit_mapped_gone));
}

TEST_F(AppTest, ConfirmQuitStopsWithStatus255AndRewritesDefaults) {
    if (!app_test::start_toolkit()) return;
    make_dirs(home_dir() + "/.Gryvane");
    Zel_readexitHDF();
    Widget confirm = XtNameToWidget(Drawing_window[SLOT_QUIT].widget, "pushButton81");
    // The death test runs the callback in a child process, so the exit does not end the test run.
    // The defaults file is written by the child and read from disk by the parent.
    EXPECT_EXIT(XtCallCallbacks(confirm, XmNactivateCallback, nullptr), testing::ExitedWithCode(255), "");
    EXPECT_EQ(read_file(home_dir() + "/.Gryvane/GryvaneDefaults"),
              "FRENCHMANUAL     0\nSIGNATURE    \"(V.X.N. Computer Team)\"\n");
}

TEST_F(AppTest, ImageWindowCloseAsksForQuitWhenReadFilesIsHidden) {
    if (!app_test::start_toolkit()) return;
    HDF_quitok();  // a quit dialog left by an earlier test
    // Only the flags matter here; no image window is built, hence the null widget.
    Drawing_window[SLOT_IMAGE] = {nullptr, 1, 1};
    Drawing_window[SLOT_READ_FILES].shown = 1;
    Exit_drawingClose(nullptr);
    EXPECT_FALSE(Drawing_window[SLOT_IMAGE].shown);
    EXPECT_FALSE(Drawing_window[SLOT_QUIT].shown);

    Drawing_window[SLOT_IMAGE].shown = 1;
    Drawing_window[SLOT_READ_FILES].shown = 0;
    // With the read-files window hidden as well, closing would leave no window to work from, so
    // the image window stays and the quit dialog opens.
    Exit_drawingClose(nullptr);
    EXPECT_TRUE(Drawing_window[SLOT_IMAGE].shown);
    EXPECT_TRUE(Drawing_window[SLOT_QUIT].shown);
    // Hides the dialog again, so that the second close routine has to open it itself. The
    // read-files slot is still hidden from above.
    HDF_quitok();
    Drawing_window[SLOT_MODIS] = {nullptr, 1, 1};
    Exit_drawingCloseM(nullptr);
    EXPECT_TRUE(Drawing_window[SLOT_MODIS].shown);
    EXPECT_TRUE(Drawing_window[SLOT_QUIT].shown);
}

TEST(MainLoop, ChecksRunInOrderForEveryEventAndColoursOnceAfterTheFirst) {
    const gryvane::EventCheck checks[] = {check<1>, check<2>, check<3>, check<4>, check<5>,
                                          check<6>, check<7>, check<8>, check<9>};
    // The count travels apart from the table and has to match it.
    gryvane::EventLoopSteps steps = {checks, 9, colours_ready, set_up_colours};
    calls.clear();
    coloursReady = false;
    XEvent event = {};
    for (int i = 0; i < 3; ++i) gryvane::after_event(&event, steps);
    std::vector<std::string> expected;
    // Three events give 3 * 9 check entries and one colour entry, 28 in all. The colour step
    // follows the ninth check of the first event, so that event's checks run before the colours
    // exist.
    for (int round = 0; round < 3; ++round) {
        for (int n = 1; n <= 9; ++n) expected.push_back("check" + std::to_string(n));
        if (round == 0) expected.push_back("colours");
    }
    EXPECT_EQ(calls, expected);

    // The program's own table holds the nine checks in their fixed order.
    const gryvane::EventLoopSteps &real = gryvane::default_event_loop_steps();
    const gryvane::EventCheck order[] = {
        Zel_pixelvaluecheck, Zel_pixelvaluecheckMODIS, Zel_pixelvaluecheckCITIES,
        Zel_pixelAIRScheck,  Zel_pixelAIRScheckzoom,   Zel_autozoomcheck,
        HDF_sendzelexpose,   Zel_gridcheckpos,         CheckMapArea};
    ASSERT_EQ(real.count, 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(real.checks[i], order[i]) << i;
    // Forces the not-ready state whatever ran earlier, then shows that the program's colour step
    // sets the very flag its ready test reads.
    INITC.mainColorsSet = 0;
    EXPECT_FALSE(real.coloursReady());
    real.setUpColours();
    EXPECT_TRUE(real.coloursReady());
}

namespace {
// Log of the four steps below, which only record a name. The clean-up under test therefore touches
// no real files through them.
std::vector<std::string> cleanupCalls;
void tmp_step() { cleanupCalls.push_back("destroy_tmp_files"); }
void atm_step() { cleanupCalls.push_back("destroy_tmp_atmfiles"); }
void defaults_step() { cleanupCalls.push_back("Plot_Get_file_write"); }
void photometer_step() { cleanupCalls.push_back("Qimo_exitquit"); }
}  // namespace

TEST_F(AppTest, CleanUpRunsItsStepsInOrderAndRemovesTheRunDirectory) {
    MISCFILES.tmpDir = strdup(tmp_dir().c_str());
    // Copied into a string, because the path is still needed after the clean-up has run.
    std::string run = gryvane::run_tmp_dir();
    // rfind from position 0 can match only at the start, so a result of 0 means the path begins
    // with this prefix.
    EXPECT_EQ(run.rfind(tmp_dir() + "/Gryvane", 0), 0u);
    EXPECT_EQ(gryvane::run_tmp_dir(), run);  // made once
    // The logging steps delete nothing, so the files are still there when the directory is
    // removed; removing an empty directory alone would not be enough.
    write_file(run + "/geo1", "x");
    write_file(run + "/index", "y");
    cleanupCalls.clear();
    gryvane::run_cleanup({tmp_step, atm_step, defaults_step, photometer_step});
    EXPECT_EQ(cleanupCalls, (std::vector<std::string>{"destroy_tmp_files", "destroy_tmp_atmfiles",
                                                      "Plot_Get_file_write", "Qimo_exitquit"}));
    EXPECT_FALSE(file_exists(run));
}
