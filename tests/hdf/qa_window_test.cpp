// The QA-bit window on a real display: the dictionary chosen from a data set's attribute
// text, taken along by the image window and counted over the whole image.
#include "hdf_test_support.h"

#include "app/forms.h"
#include "imageview/imageview.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

#include <Xm/Text.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace gryvane_test;
using hdf_test::HdfTest;

// The data set's text, the dictionary, the image and the QA window are linked through globals, so
// each test goes through show() before it opens the window.
class QaWindow : public HdfTest {
protected:
    void SetUp() override {
        HdfTest::SetUp();
        // A failed assertion here skips the test body but not TearDown, which is why TearDown
        // checks that the window exists before destroying it.
        ASSERT_TRUE(require_display());
        ASSERT_TRUE(open_shared_toolkit());
        file = path("qa.hdf");
        std::vector<uint16_t> state(16, 0);
        // 1 in bits 0-1 plus 1 << 3 makes 9. It is the one pixel of 16 that differs, hence the
        // 6.25% expected below.
        state[5] = 9;  // cloudy (bits 0-1), land (bits 3-5)
        HdfDataSet qa = data_set("1km Reflectance Data State QA", 23, {4, 4});
        qa.values = bytes_of(state);
        HdfDataSet band = data_set("Band_QC", 21, {4, 4});
        write_sds_file(file, {qa, band});
    }
    void TearDown() override {
        // The parent is destroyed, not just the form, so that no window is left for the next test.
        if (Drawing_window[SLOT_QA_STATS].created && Drawing_window[SLOT_QA_STATS].widget)
            XtDestroyWidget(XtParent(Drawing_window[SLOT_QA_STATS].widget));
        free(ANCIL.sds_text);
        ANCIL.sds_text = nullptr;
        QUALITY_CONTROL = IMAGE_QUALITY_CONTROL = nullptr;
        HdfTest::TearDown();
    }
    // Selects the data set, fills the dictionary from its text and shows it as an image.
    void show(const char *name) {
        int entry = hdf_test::entry_of(file, name);
        ASSERT_GE(entry, 0);
        ASSERT_EQ(READ_ANCILIARY(file.c_str(), entry, 0), 1);
        // Has to stand between the two calls around it: READ_ANCILIARY supplies the text, and
        // HDF_image_create takes over the dictionary chosen here as IMAGE_QUALITY_CONTROL.
        decode_compacformat(ANCIL.sds_text);
        ASSERT_EQ(HDFgetimage(file.c_str(), entry), 1);
        HDF_image_create();
    }
    // A plain name finds a direct child of the form; a leading "*" finds a widget at any depth, as
    // needed for the text inside its scrolled window.
    static Widget child(const char *name) {
        return XtNameToWidget(Drawing_window[SLOT_QA_STATS].widget, name);
    }
    static std::string text() {
        // Motif returns a copy that the caller must release with XtFree, so it is moved into a
        // string first.
        char *t = XmTextGetString(child("*scrolledText6"));
        std::string s(t ? t : "");
        XtFree(t);
        return s;
    }
    std::string file;
};

TEST_F(QaWindow, ApplyCountsTheWholeImage) {
    show("1km Reflectance Data State QA");
    ASSERT_EQ(IMAGE_QUALITY_CONTROL, &SPEC_PIXEL_A);
    Quality_bits_stas();
    ASSERT_TRUE(Drawing_window[SLOT_QA_STATS].shown);
    // Runs the button's callbacks directly, without an X event, so they get null call data.
    XtCallCallbacks(child("pushButton24"), XmNactivateCallback, nullptr);
    std::string shown = text();
    EXPECT_EQ(shown.rfind("\t1km Reflectance Data State QA (Pixel distribution)\n"
                          "x=    0 y=    0 width 4 heigh 4: 1-11-1-1-1-11-11-111-1-11\n\n",
                          0),
              0u)
        << shown;
    EXPECT_NE(shown.find("       1   6.25%     1 :cloudy\n"), std::string::npos);
    EXPECT_NE(shown.find("       1   6.25%     1 :land (Nothing else but land)\n"),
              std::string::npos);
    EXPECT_NE(shown.find("      16 100.00%     0 :no\n"), std::string::npos);  // cloud shadow
}

TEST_F(QaWindow, ImageWithoutDictionaryEmptiesTheWindowAndCloseHidesIt) {
    show("Band_QC");
    Quality_bits_stas();
    XtCallCallbacks(child("pushButton24"), XmNactivateCallback, nullptr);
    EXPECT_EQ(text().rfind("\tQC in bands 1-7 (Pixel distribution)\n", 0), 0u);

    QUALITY_CONTROL = nullptr;  // a data set without a dictionary is shown next
    HDF_image_create();
    // The text is emptied by creating the image, before any button is pressed.
    EXPECT_EQ(text(), "");
    XtCallCallbacks(child("pushButton24"), XmNactivateCallback, nullptr);
    EXPECT_EQ(text(), "");  // nothing to count with

    XtCallCallbacks(child("pushButton25"), XmNactivateCallback, nullptr);
    EXPECT_FALSE(Drawing_window[SLOT_QA_STATS].shown);
    // Close only hides the window; it stays created until TearDown destroys it.
    EXPECT_TRUE(Drawing_window[SLOT_QA_STATS].created);
}

}  // namespace
