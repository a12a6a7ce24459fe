// Associated directories: the per-user list loaded into ASSOCDIR, the window's listing
// and the saving of its text; the window itself on a real X server.
#include "proj_fixtures.h"

#include "app/forms.h"
#include "proj/assodir_form.h"
#include "support/motif_readback.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace gryvane_test;

namespace {

// Gives the tests two views of the same data: list() is the file on disk and entries() the table
// ASSOCDIR in memory. The tests set up one and check what reaches the other.
class AssocDirTest : public proj_test::ProjectionTest {
  protected:
    std::string list() const { return settings_dir() + "/ASSO_DIR_LIST"; }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        // A null ends the table, but a full one has none, so the count bounds the loop as well.
        for (int i = 0; i < kAssocDirCount && ASSOCDIR[i]; i++) out.push_back(ASSOCDIR[i]);
        return out;
    }
    using Entries = std::vector<std::string>;
};

TEST_F(AssocDirTest, WordsOfTheFileBecomeEntries) {
    struct Case {
        const char *content;
        Entries want;
    };
    // Blanks, tabs and line ends separate words, and a word of one character is dropped. So a lone
    // "#" hides nothing after it, "y" vanishes, and "#/d/c" stays an entry with its mark.
    const Case cases[] = {
        {"/d/a /d/b\n#/d/c\n", {"/d/a", "/d/b", "#/d/c"}},
        {"# /d/d\n", {"/d/d"}},
        {"\t/x\r\n\n  y\n", {"/x"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        write_file(list(), c.content);
        init_assocdir();
        EXPECT_EQ(entries(), c.want) << c.content;
    }
    std::string listing;
    write_file(list(), "/d/a /d/b\n#/d/c\n");
    ASSERT_TRUE(gryvane::load_assocdir_list(&listing));
    EXPECT_EQ(listing, "# (#) comment the line \n/d/a\n/d/b\n#/d/c\n");

    // No file: an empty table.
    std::remove(list().c_str());
    init_assocdir();
    EXPECT_TRUE(entries().empty());
}

TEST_F(AssocDirTest, CapacityAndOverlongWords) {
    // The 5000-character word is skipped whole, not cut. Of the 1100 that follow, the table takes
    // 0 to 1023 and the last 76 are dropped.
    std::string content = std::string(5000, 'x') + "\n";
    for (int i = 0; i < 1100; i++) content += "/dir" + std::to_string(i) + " ";
    write_file(list(), content);
    init_assocdir();
    const Entries got = entries();
    ASSERT_EQ(got.size(), size_t(kAssocDirCount));
    EXPECT_EQ(got.front(), "/dir0");
    EXPECT_EQ(got.back(), "/dir1023");
}

TEST_F(AssocDirTest, SavingTheWindowText) {
    struct Case {
        const char *windowText;
        const char *saved;
        Entries want;
    };
    // The first line goes if it is the header or empty, and stays if it holds a path. The rest is
    // saved unchanged, with no newline added; it is split into words only when UpdateDirectories
    // reads the file back.
    const Case cases[] = {
        {"# (#) comment the line \n/d/a\n/d/b\n", "/d/a\n/d/b\n", {"/d/a", "/d/b"}},
        {"# (#) no newline", "", {}},
        {"\n/d/c", "/d/c", {"/d/c"}},
        {"/first line/ ab\n/d/e\n", "/first line/ ab\n/d/e\n", {"/first", "line/", "ab", "/d/e"}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(gryvane::save_assocdir_text(c.windowText));
        EXPECT_EQ(read_file(list()), c.saved);
        UpdateDirectories();
        EXPECT_EQ(entries(), c.want) << c.windowText;
    }
}

TEST_F(AssocDirTest, UnwritableListIsReported) {
    write_file(list(), "/d/a\n");
    init_assocdir();
    rmdir(settings_dir().c_str());  // fails while the list is there
    // With the directory itself gone the list cannot be created. Unlike a permission bit, this
    // also works when the tests run as root.
    std::remove(list().c_str());
    rmdir(settings_dir().c_str());
    StdoutCapture out;
    EXPECT_FALSE(gryvane::save_assocdir_text("/d/b\n"));
    std::fflush(stdout);
    const std::string said = out.finish();
    EXPECT_EQ(said.rfind("Unable to write ", 0), 0u) << said;
    EXPECT_NE(said.find("/.Gryvane/ASSO_DIR_LIST\n"), std::string::npos) << said;
    // A failed save leaves the loaded table as it was.
    EXPECT_EQ(entries(), Entries({"/d/a"}));
}

class AssocDirWindowX : public AssocDirTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(require_display());
        ASSERT_TRUE(open_shared_toolkit());
        AssocDirTest::SetUp();
    }
    AssociatedDirectoriesContext *form() {
        return static_cast<AssociatedDirectoriesContext *>(
            UxGetContext(Drawing_window[SLOT_ASSOC_DIRS].widget));
    }
};

TEST_F(AssocDirWindowX, OpenEditApplyAndClose) {
    std::remove(list().c_str());
    plot_setassodirect();
    pump_toolkit();
    MappedWindow found;
    ASSERT_TRUE(wait_for_mapped_window("AssociatedDirectories", getpid(), &found));
    EXPECT_EQ(found.width, 433);
    EXPECT_EQ(found.height, 274);
    EXPECT_EQ(found.x, 418);
    EXPECT_EQ(found.y, 293);
    ASSERT_NE(form(), nullptr);
    EXPECT_STREQ(XtName(XtParent(form()->UxAssociatedDirectories)), "AssociatedDirectories_shell");
    EXPECT_EQ(label_of(form()->UxpushButton29), "Apply");
    EXPECT_EQ(label_of(form()->UxpushButton31), "Close");
    EXPECT_EQ(text_of(form()->UxscrolledText7), "");  // no file: the text is left empty

    // Typing a directory and "Apply" creates the file with exactly that text.
    XmTextSetString(form()->UxscrolledText7, const_cast<char *>("/d/x"));
    // Calls the button's callbacks directly, with null call data and no pointer event.
    XtCallCallbacks(form()->UxpushButton29, XmNactivateCallback, nullptr);
    EXPECT_EQ(read_file(list()), "/d/x");
    // Applying reloads the text from the file, so the window gains the header and a closing
    // newline that the file does not have. The second "Apply" below then saves that newline.
    EXPECT_EQ(text_of(form()->UxscrolledText7), "# (#) comment the line \n/d/x\n");
    ASSERT_NE(ASSOCDIR[0], nullptr);
    EXPECT_STREQ(ASSOCDIR[0], "/d/x");

    // "Apply" without edits drops the header; reopening shows it again.
    XtCallCallbacks(form()->UxpushButton29, XmNactivateCallback, nullptr);
    EXPECT_EQ(read_file(list()), "/d/x\n");
    XtCallCallbacks(form()->UxpushButton31, XmNactivateCallback, nullptr);
    EXPECT_EQ(Drawing_window[SLOT_ASSOC_DIRS].shown, 0);
    // Changed while the window is closed, to show that reopening reads the file again instead of
    // showing the old text.
    write_file(list(), "/d/y");
    plot_setassodirect();
    EXPECT_EQ(text_of(form()->UxscrolledText7), "# (#) comment the line \n/d/y\n");

    // Unlike "Close", which sets shown to 0, destroying the shell clears created, so the next call
    // builds a new form.
    XtDestroyWidget(XtParent(form()->UxAssociatedDirectories));
    pump_toolkit();
    EXPECT_EQ(Drawing_window[SLOT_ASSOC_DIRS].created, 0);
    plot_setassodirect();
    EXPECT_EQ(Drawing_window[SLOT_ASSOC_DIRS].created, 1);
}

}  // namespace
