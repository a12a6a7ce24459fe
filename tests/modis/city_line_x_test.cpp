// The MODIS window's nearest-city line on a display of its own: the city a click names is
// drawn whole in the line, glyph rows and all, as in a text field of the file window in
// the same font.
#include "granule_fixture.h"
#include "modis_window_support.h"

#include <X11/Xutil.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "modis/modis.h"
#include "modis/modis_window.h"
#include "support/xwindows.h"

namespace {

// A plain picture of the window's size.
void grey_builder() {
    const int w = BIGPREV.width, h = BIGPREV.height;
    uint8_t *planes[3];
    for (uint8_t *&p : planes) {
        p = static_cast<uint8_t *>(std::malloc(size_t(w) * h));  // the loader frees them
        std::memset(p, 90, size_t(w) * h);
    }
    XImage *image = nullptr;
    LoadDirectImage(planes[0], planes[1], planes[2], w, h, COLORMAP.lutRed, COLORMAP.lutGreen,
                    COLORMAP.lutBlue, 1, nullptr, &image, DefaultDepth(display, screen),
                    DefaultVisual(display, screen), 0, 1);
    gryvane::modis_store_image(image);
}

// The rows of a text field's window that hold text ink: pixels of the foreground colour
// inside its shadows, past the left margin where the text cursor stands.
struct Glyphs {
    int first = -1, last = -1, pixels = 0;
};
Glyphs glyph_rows(Widget field) {
    XSync(display, False);
    Dimension w = 0, h = 0, shadow = 0, highlight = 0;
    Pixel foreground = 0;
    XtVaGetValues(field, XmNwidth, &w, XmNheight, &h, XmNshadowThickness, &shadow,
                  XmNhighlightThickness, &highlight, XmNforeground, &foreground, nullptr);
    XImage *shot = XGetImage(display, XtWindow(field), 0, 0, w, h, AllPlanes, ZPixmap);
    Glyphs g;
    if (!shot) return g;
    const int edge = shadow + highlight;
    for (int y = edge; y < int(h) - edge; ++y)
        for (int x = edge + 8; x < int(w) - edge; ++x)
            if (XGetPixel(shot, x, y) == foreground) {
                if (g.first < 0) g.first = y;
                g.last = y;
                ++g.pixels;
            }
    XDestroyImage(shot);
    return g;
}

void settle() {
    for (int i = 0; i < 10; ++i) {
        gryvane_test::pump_toolkit();
        XSync(display, False);
    }
}

class CityLineX : public modis_test::OwnServerGranuleTest {
protected:
    void SetUp() override {
        OwnServerGranuleTest::SetUp();
        if (HasFatalFailure()) return;
        NODISPLAY = 0;
        gryvane_test::make_read_files_shell();
        gryvane::MODIS_BUILDERS.types[0] = grey_builder;
        modis_test::forget_modis_window();
        ATMCOR.productType = 0;
        paramsTOBE = default_projection_params();
        paramsTOBE.code = 28;
        TOWOMOD.workBox[0] = 30, TOWOMOD.workBox[1] = 40;
        TOWOMOD.workBox[2] = 10, TOWOMOD.workBox[3] = 20;
    }
};

TEST_F(CityLineX, NearestCityIsDrawnWhole) {
    MISC_OPTIONS.show_cities = 1;
    HDF_MODIS_image_create();
    settle();
    Widget line = modis_form_widget("text62");
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(XtIsManaged(line));
    // The designed place runs past the screen: the shell is brought onto it first.
    XtVaSetValues(HDF_MODIS_image_shell, XmNx, 0, XmNy, 0, nullptr);
    for (int i = 0; i < 150; i++) {
        settle();
        int rx = -1, ry = -1;
        Window child;
        XTranslateCoordinates(display, XtWindow(HDF_MODIS_image_shell), DefaultRootWindow(display), 0,
                              0, &rx, &ry, &child);
        if (rx >= 0 && rx < 20) break;
        usleep(20000);
    }
    XRaiseWindow(display, XtWindow(HDF_MODIS_image_shell));
    settle();
    const char *city = "[15.200,35.100] Population=123456 (USA-Oklahoma) Tulsa jgpqy";
    gryvane::set_text_of(line, city);

    // The same text in a field built as the file window builds its own, tall enough to
    // hold it whatever the margins, in the same font.
    Widget shell = XtVaAppCreateShell("reference", "Reference", topLevelShellWidgetClass, display,
                                      nullptr);
    Widget board = gryvane::create_bulletin_board("board", shell, 0, 0, 600, 80);
    XmFontList font = nullptr;
    XtVaGetValues(line, XmNfontList, &font, nullptr);
    Widget reference = gryvane::create_text_field("reference", board, 0, 0, 560, 60,
                                                  {{XmNborderWidth, 1},
                                                   {XmNmarginHeight, WIDGET_MARGIN},
                                                   {XmNmarginWidth, WIDGET_MARGIN}});
    XtVaSetValues(reference, XmNfontList, font, nullptr);
    XtVaSetValues(reference, XmNwidth, 560, XmNheight, 60, nullptr);
    XtVaSetValues(shell, XmNx, 0, XmNy, 700, XmNwidth, 600, XmNheight, 80, nullptr);
    XtRealizeWidget(shell);
    gryvane::set_text_of(reference, city);
    settle();

    // The text cursor is not counted: only the letters.
    XtVaSetValues(line, XmNcursorPositionVisible, False, nullptr);
    XtVaSetValues(reference, XmNcursorPositionVisible, False, nullptr);
    settle();
    const Glyphs seen = glyph_rows(line), whole = glyph_rows(reference);
    ASSERT_GT(whole.pixels, 100);
    ASSERT_GE(whole.last - whole.first + 1, 8) << "the reference shows the font's full height";
    EXPECT_EQ(seen.last - seen.first + 1, whole.last - whole.first + 1)
        << "glyph rows " << seen.first << ".." << seen.last << " of the city line";
    EXPECT_EQ(seen.pixels, whole.pixels) << "ink of the city line's letters";
    XtDestroyWidget(shell);
}

}  // namespace
