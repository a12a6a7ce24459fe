// The manual search, the topic keys and the help window.
#include "app_fixture.h"

#include "app/forms.h"
#include "support/test_env.h"

#include <Xm/Text.h>
#include <algorithm>
#include <string>
#include <strings.h>

using namespace gryvane_test;
using app_test::AppTest;

namespace {

// Moves past the whole word after a hit, so overlapping matches count once: "aa" is found once in
// "aaa". The word must not be empty, or the pointer would never advance.
int count_ignoring_case(const std::string &text, const std::string &word) {
    int n = 0;
    for (const char *p = text.c_str(); (p = STRCASESTR(p, word.c_str())); p += word.size()) ++n;
    return n;
}

// Finds direct children of the help form only; a nested widget needs the "*" form of the name, as
// view_text uses for the scrolled text. The help window must already exist.
Widget help_widget(const char *name) {
    return XtNameToWidget(Drawing_window[SLOT_HELP].widget, name);
}

// Motif returns an allocated copy, so it is copied into a string and released here; null becomes
// an empty string.
std::string view_text() {
    char *t = XmTextGetString(XtNameToWidget(Drawing_window[SLOT_HELP].widget, "*scrolledText5"));
    std::string s(t ? t : "");
    XtFree(t);
    return s;
}

// The searched text ends where the resume position now stands.
std::string last_hit(const std::string &manual, size_t length) {
    // With helpointer at 30 and a length of 6 this is characters 24 to 29. The length must not
    // exceed helpointer, since the unsigned subtraction would wrap.
    return manual.substr(size_t(helpointer) - length, length);
}

}  // namespace

TEST_F(AppTest, SearchStepsThroughOccurrencesAndWrapsOnce) {
    const char *text = "abc ABC xabc";
    // The rows form one sequence, because each search starts where the one before left helpointer;
    // reordering them changes the expected values. The text has 12 characters: the hit at 9 ends
    // at 12, so the pointer returns to 0.
    struct Step {
        const char *key;
        bool ignoreCase;
        long found;
        int pointerAfter;
    } steps[] = {
        {"abc", false, 0, 3}, {"abc", false, 9, 0},   // the last hit ends the text: back to 0
        {"abc", false, 0, 3}, {"ABC", false, 4, 7},   {"abc", true, 9, 0},
        {"zzz", false, -1, 0},                         // from 0: no second pass
        {"abc", true, 0, 3},  {"zzz", true, -1, 0},    // a miss from 3 resets to 0
        {"abc x", false, -1, 0}, {"a much longer key than the text", false, -1, 0},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(gryvane::set_help_widget2(text, s.key, s.ignoreCase), s.found) << s.key;
        EXPECT_EQ(helpointer, s.pointerAfter) << s.key;
    }
}

TEST_F(AppTest, EveryTopicKeyIsInItsManualAndVersionIsStamped) {
    // Must come before the manuals are read, as the stamped version line is looked for in both.
    Include_version_manual();
    // 13 is left out because it has no key, which is checked below together with topic 0.
    const int topics[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 20, 21, 50, 51, 52, 53, 54, 55};
    for (int french = 0; french <= 1; ++french) {
        frenchmanual = french;
        std::string manual = gryvane::help_manual_text();
        for (int t : topics) {
            const char *key = gryvane::help_topic_key(t, french);
            ASSERT_NE(key, nullptr) << t;
            EXPECT_NE(manual.find(key), std::string::npos) << "topic " << t << " french " << french;
        }
        // The French manual puts the day before the month, the English one the month first.
        EXPECT_NE(manual.find(french ? "Version  9.6BETA26/06/2008" : "Version  9.6BETA06/26/2008"),
                  std::string::npos);
    }
    EXPECT_EQ(gryvane::help_topic_key(0, 0), nullptr);
    EXPECT_EQ(gryvane::help_topic_key(13, 0), nullptr);
    EXPECT_STREQ(gryvane::help_topic_key(21, 1), "AUTEUR");
    // A key may stop in the middle of a word, since it only has to be found as a substring of the
    // manual.
    EXPECT_STREQ(gryvane::help_topic_key(53, 0), "BACKGROUND CAPABILI");
}

// Zoom asks for its box after it is chosen: the manual gives the steps in that order.
TEST_F(AppTest, ZoomTopicTellsToChooseZoomBeforeTheBox) {
    const struct {
        int french;
        const char *first, *then;
    } cases[] = {{0, "Choose Zoom first", "drag a box"}, {1, "Choisissez d'abord Zoom", "tracez un cadre"}};
    for (const auto &c : cases) {
        frenchmanual = c.french;
        const std::string manual = gryvane::help_manual_text();
        const size_t topic = manual.find(gryvane::help_topic_key(3, c.french));
        ASSERT_NE(topic, std::string::npos);
        // Cuts out the topic so that the same words elsewhere in the manual cannot satisfy the
        // check. If the end marker is not found, the cut runs to the end of the manual.
        const std::string text = manual.substr(topic, manual.find("WINDOW->FULL", topic) - topic);
        const size_t first = text.find(c.first), then = text.find(c.then);
        ASSERT_NE(first, std::string::npos) << text;
        ASSERT_NE(then, std::string::npos) << text;
        EXPECT_LT(first, then) << text;
    }
}

TEST_F(AppTest, HelpTopicsFollowTheManualLanguage) {
    if (!app_test::start_toolkit()) return;
    // Needed for the language switch below, which writes the defaults file into this directory.
    make_dirs(home_dir() + "/.Gryvane");
    HDF_map_Help(21);
    ASSERT_TRUE(Drawing_window[SLOT_HELP].shown);
    std::string english = gryvane::help_manual_text();
    EXPECT_EQ(view_text(), english);
    // 6 is the length of both AUTHOR and AUTEUR, so the same check serves either language.
    EXPECT_EQ(last_hit(english, 6), "AUTHOR");

    HDF_frenchmanual();  // the "French/English manual" entry
    EXPECT_EQ(frenchmanual, 1);
    // The first line is 19 characters with its newline, so the signature line after it is left out
    // of the comparison.
    EXPECT_EQ(read_file(home_dir() + "/.Gryvane/GryvaneDefaults").substr(0, 19), "FRENCHMANUAL     1\n");
    std::string french = gryvane::help_manual_text();
    // The open window must already show the other manual, before another topic is asked for.
    EXPECT_EQ(view_text(), french);
    HDF_map_Help(21);
    EXPECT_EQ(last_hit(french, 6), "AUTEUR");

    // A topic without a key only shows the window.
    int before = helpointer;
    HDF_map_Help(99);
    EXPECT_EQ(helpointer, before);

    // Closed by the window manager, the window is made again and reloaded.
    XtDestroyWidget(XtParent(Drawing_window[SLOT_HELP].widget));
    EXPECT_FALSE(Drawing_window[SLOT_HELP].created);
    // -1 matches neither language value, 0 or 1, so the next opening has to load the text again.
    EXPECT_EQ(oldmanual, -1);
    // Topic 0 has no key and triggers no search, so the text seen next can come only from the
    // reload.
    HDF_map_Help(0);
    EXPECT_TRUE(Drawing_window[SLOT_HELP].shown);
    EXPECT_EQ(view_text(), french);
}

TEST_F(AppTest, FindStepsThroughAWordAndReturnSearchesToo) {
    if (!app_test::start_toolkit()) return;
    std::string manual = gryvane::help_manual_text();
    // The steps below need exactly two occurrences; a manual edit that adds or removes one stops
    // the test here.
    ASSERT_EQ(count_ignoring_case(manual, "lastdir"), 2);
    size_t first = STRCASESTR(manual.c_str(), "lastdir") - manual.c_str();
    // Starts one character past the first hit, otherwise the same occurrence would be found again.
    size_t second = STRCASESTR(manual.c_str() + first + 1, "lastdir") - manual.c_str();
    HDF_helphelp();
    Widget field = help_widget("text60");
    Widget find = help_widget("pushButton44");
    XmTextSetString(field, const_cast<char *>("lastdir"));
    // The third press has to wrap to the first hit. Adding 7, the length of the word, gives the
    // resume position after each one.
    for (size_t expected : {first, second, first}) {
        XtCallCallbacks(find, XmNactivateCallback, nullptr);
        EXPECT_EQ(size_t(helpointer), expected + 7);
    }
    // Return in the field: the text is searched and the line end taken out.
    XmTextSetString(field, const_cast<char *>("LASTDIR\n"));
    // The loop ended on the first hit, so this search moves on to the second, and the capitals
    // show that case is ignored.
    EXPECT_EQ(size_t(helpointer), second + 7);
    char *left = XmTextGetString(field);
    EXPECT_STREQ(left, "LASTDIR");
    XtFree(left);
    // The view was scrolled to the hit: it starts at most a line or two before it.
    XSync(display, False);
    while (XtAppPending(UxAppContext)) XtAppProcessEvent(UxAppContext, XtIMAll);
    // Read only after the pending events are handled, so the position reflects the finished
    // scroll.
    XmTextPosition top = XmTextGetTopCharacter(XtNameToWidget(Drawing_window[SLOT_HELP].widget, "*scrolledText5"));
    EXPECT_LE(size_t(top), second);
    std::string before = manual.substr(size_t(top), second - size_t(top));
    EXPECT_LE(std::count(before.begin(), before.end(), '\n'), 2) << before;
}
