// The attribute window: its search, its title and what it shows.
#include "readfiles_window_test.h"

#include "app/forms.h"
#include "content/content.h"
#include "support/child.h"

#include <Xm/Text.h>

#include <cstdlib>
#include <cstring>

using namespace gryvane_test;
using hdf_test::WindowTest;

namespace {

TEST(AttributeSearch, WalksTheMatchesAndWraps) {
    const char *text = "Alpha beta ALPHA gamma alpha and more";
    ancilpointer = 0;
    struct Step {
        const char *search;
        int match;  // -1: none
        int pointerAfter;
    } steps[] = {
        {"alpha", 0, 5},   {"alpha", 11, 16}, {"alpha", 23, 28}, {"alpha", 0, 5},  // wraps
        {"GAMMA", 17, 22},                                                       // new text, resumes after the old match
        {"beta", 6, 10},   {"zzz", -1, 0},                                       // no match: pointer reset by the retry
        {"zzz", -1, 0},
    };
    for (const auto &s : steps) {
        int32_t top = -7, match = -7;
        bool found = set_ancil_widget2(s.search, text, &top, &match);
        EXPECT_EQ(found, s.match >= 0) << s.search;
        EXPECT_EQ(match, s.match >= 0 ? s.match : -7) << s.search;
        EXPECT_EQ(top, match);
        EXPECT_EQ(ancilpointer, s.pointerAfter) << s.search;
    }
    // A match that would end exactly at the end of the text is not found.
    ancilpointer = 0;
    int32_t top = 0, match = 0;
    EXPECT_FALSE(set_ancil_widget2("more", text, &top, &match));
    // The last match that fits leaves the pointer at 0.
    EXPECT_TRUE(set_ancil_widget2("and mor", text, &top, &match));
    EXPECT_EQ(ancilpointer, 0);
}

class AttributeWindow : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        ancilpointer = 0;
        IMAGE_TITLE[0] = '\0';
    }
    void TearDown() override {
        std::free(ANCIL.sds_text);
        std::free(ANCIL.global_text);
        ANCIL = {nullptr, nullptr};
        WindowTest::TearDown();
    }
    static void texts(const char *sds, const char *global) {
        std::free(ANCIL.sds_text);
        std::free(ANCIL.global_text);
        ANCIL.sds_text = sds ? strdup(sds) : nullptr;
        ANCIL.global_text = global ? strdup(global) : nullptr;
    }
    static std::string title() {
        char *t = nullptr;
        XtVaGetValues(HDF_attributes_shell, XmNtitle, &t, nullptr);
        return t ? t : "";
    }
    static HDF_attributesContextRec *w() { return attributes_form(); }
    static XmTextPosition top() { return XmTextGetTopCharacter(w()->UxscrolledText1); }
};

TEST_F(AttributeWindow, ShowsTheEntryTextBeforeTheGlobalTextUnderItsTitle) {
    std::snprintf(IMAGE_TITLE, sizeof IMAGE_TITLE, "Temperature");
    texts("Set no 0: Rank: 2, 4 x 5\n", "\n\nGlobal attributes: 1 \n");
    HDF_ancil_create();
    ASSERT_TRUE(Drawing_window[SLOT_ATTRIBUTES].shown);
    EXPECT_EQ(field(w()->UxscrolledText1), "Set no 0: Rank: 2, 4 x 5\n\n\nGlobal attributes: 1 \n");
    EXPECT_EQ(title(), "HDF_attributes(Temperature)");

    struct Case {
        const char *imageTitle, *sds, *global, *shown, *windowTitle;
    } cases[] = {
        {"T", nullptr, "global only text", "global only text", "HDF_attributes"},
        // An entry title without its text (another file's globals alone) is not shown.
        {"Temperature", nullptr, "global text of the next file", "global text of the next file",
         "HDF_attributes"},
        {"", "entry only text", nullptr, "entry only text", "HDF_attributes"},
        {"Band", "123", "456789", "entry only text", "HDF_attributes"},  // 9 characters: left as it was
    };
    for (const auto &c : cases) {
        std::snprintf(IMAGE_TITLE, sizeof IMAGE_TITLE, "%s", c.imageTitle);
        texts(c.sds, c.global);
        HDF_ancilsettext();
        EXPECT_EQ(field(w()->UxscrolledText1), c.shown);
        EXPECT_EQ(title(), c.windowTitle);
    }

    HDF_ancilexit();
    EXPECT_FALSE(Drawing_window[SLOT_ATTRIBUTES].shown);
    texts("hidden window text", nullptr);
    HDF_ancilsettext();  // not shown: ignored
    EXPECT_EQ(field(w()->UxscrolledText1), "entry only text");
}

TEST_F(AttributeWindow, FindScrollsToEachMatchButNotToTheFirstCharacter) {
    std::string text = "scale_factor first line\n";
    for (int i = 0; i < 60; i++) text += "filler line " + std::to_string(i) + "\n";
    text += "second scale_factor\n";
    for (int i = 0; i < 60; i++) text += "more filler " + std::to_string(i) + "\n";
    texts(text.c_str(), nullptr);
    HDF_ancil_create();
    const long second = (long)text.find("second scale_factor");  // top line of the match

    type(w()->Uxtext61, "SCALE_FACTOR");
    press(w()->UxpushButton45);  // match at 0: neither scrolled nor highlighted
    EXPECT_EQ(top(), 0);
    EXPECT_EQ(ancilpointer, 12);
    press(w()->UxpushButton45);
    EXPECT_EQ(top(), second);
    press(w()->UxpushButton45);  // wraps to the match at 0: the view stays
    EXPECT_EQ(top(), second);
    EXPECT_EQ(ancilpointer, 12);

    // Return in the search field searches and leaves the word without the newline.
    type(w()->Uxtext61, "more filler 3\nignored");
    EXPECT_EQ(field(w()->Uxtext61), "more filler 3");
    EXPECT_EQ(top(), (long)text.find("more filler 3"));
}

TEST_F(AttributeWindow, ClosedThroughTheWindowManagerIsBuiltAgain) {
    texts("a text long enough", nullptr);
    HDF_ancil_create();
    XtDestroyWidget(HDF_attributes_shell);
    EXPECT_FALSE(Drawing_window[SLOT_ATTRIBUTES].created);
    EXPECT_EQ(w(), nullptr);
    HDF_ancilsettext();  // no window: nothing to do
    HDF_ancil_create();
    ASSERT_NE(w(), nullptr);
    EXPECT_TRUE(Drawing_window[SLOT_ATTRIBUTES].shown);
    EXPECT_EQ(field(w()->UxscrolledText1), "a text long enough");
}

// "-LIST" without a file argument lists the file remembered in LastDir.
TEST(ListOptionRemembered, ListsTheLastDirFile) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test display";
    const std::string dir = work_dir() + "/data/";
    make_dirs(dir);
    write_sds_file(dir + "kept.hdf", {data_set("Kept", 5, {3, 2})});
    make_dirs(home_dir() + "/.Gryvane");
    write_file(home_dir() + "/.Gryvane/LastDir", dir + "\n?\nkept.hdf\n");
    ChildOptions opts;
    opts.args = {"-LIST"};
    ChildResult r = run_gryvane(opts);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 255) << r.out << r.err;
    EXPECT_NE(r.out.find("   1: Kept :: [3 x 2]\n"), std::string::npos) << r.out;
}

}  // namespace
