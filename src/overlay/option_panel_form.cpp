// Form of the overlay option panel: three pages at one place (pixel filters, map overlays,
// grid), nine colour menus, and the panel's view for the setting operations.
#include "overlay/overlay.h"

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"

#include <Xm/BulletinB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>
#include <string>

namespace {

// Builds the Motif widget tree of the panel and adapts it to OverlayPanelView. Each widget below
// the shell passes through put, which stores it in the next slot of a per-panel record; the Entry
// constants name slots used later, so creation order and constants must change together. Creation
// allocates the record, builds the tree, attaches callbacks by slot and finally registers
// motif_panel as the view. From then on the view's methods turn a toggle, field or menu index into
// a slot, and the slot into a widget. Destroying the top widget unregisters the view.
constexpr int kHandles = 188;

// The form's context record: the named widgets in creation order.
struct FormContext {
    // The nine colour menus take 17 slots each, 153 in all, and the other widgets take 35, which
    // gives 188. A widget added to the build needs a larger kHandles and a shift of the Entry
    // values after it.
    Widget entry[kHandles];
};

}  // namespace

// Set when the build starts and cleared when the panel is destroyed; set_title tests it before
// touching the shell.
Widget HDF_set_pixel_filters_shell = nullptr;
XtPointer UxHDF_set_pixel_filtersContext = nullptr;

namespace {

using gryvane::act;
using gryvane::colour;
using gryvane::Resources;

// Non-null only while _Ux_create_HDF_set_pixel_filters runs. The put helper writes through it, so
// the widget helpers below can be called only during a build.
FormContext *building = nullptr;
int building_count = 0;

const gryvane::ContextBinder on(gryvane::context_slot<void, &UxHDF_set_pixel_filtersContext>());

// Slots are handed out strictly in call order, and the widget is also tied to the record through
// UxPutContext. Returning the widget lets creation calls be wrapped in place.
Widget put(Widget w) {
    building->entry[building_count++] = w;
    UxPutContext(w, building);
    return w;
}

// Record positions of the controls that the logic reaches.
enum Entry {
    E_top = 0,
    E_close = 1,
    E_page0 = 2,
    E_towns = 3,
    E_clouds = 4,
    E_solarBelow = 6,
    E_solarAbove = 7,
    E_overflow = 8,
    E_page1 = 9,
    E_coasts = 10,
    // This is the slot of the option menu itself, the last of the menu's 17. Its pane is slot 11
    // and its 15 colour entries are slots 12 to 26; the other menu constants follow the same
    // layout.
    E_menu24 = 27,
    E_river1 = 28,
    E_boundaries = 29,
    E_menu25 = 46,
    E_menu26 = 63,
    // Slots follow creation order, so rivers 1 to 6 sit at 28, 66, 68, 65, 64 and 67. Adding a
    // river number to E_river1 would reach the wrong widget; toggle_entry does the mapping.
    E_river5 = 64,  // toggleButton49
    E_river4 = 65,  // toggleButton50
    E_river2 = 66,  // toggleButton51
    E_river6 = 67,  // toggleButton52
    E_river3 = 68,  // toggleButton53
    E_menu23 = 86,
    E_menu28 = 103,
    E_menu29 = 120,
    E_menu30 = 137,
    E_menu31 = 154,
    E_page2 = 155,
    // Longitude comes before latitude here, the reverse of OverlayField; field_entry translates
    // between the two orders.
    E_lonMin = 156,
    E_grids = 158,
    E_lonMax = 159,
    E_lonStep = 160,
    E_latMin = 161,
    E_latMax = 163,
    E_latStep = 164,
    E_menu27 = 187,
};

// Option menus by menu index.
const int kMenus[9] = {E_menu24, E_menu25, E_menu26, E_menu23, E_menu28,
                       E_menu29, E_menu30, E_menu31, E_menu27};

// Label i names the colour whose code is PANEL_COLOR_CODES[i], so both arrays must keep the same
// order. Entry 6, Magenta, has code 4, for example, which shows that position and code differ.
const char *const kColorLabels[15] = {"Red       ", "Green",  "Blue",   "Black", "White",
                                      "Transparent", "Magenta", "Forest", "Sienna", "Yellow",
                                      "Coral",       "Violet",  "Plum",   "Cyan",   "Turquoise"};

// The entries of one colour menu: three single names, then a numbered range or two.
struct ColourMenu {
    int index;
    const char *pane;
    const char *option;
    const char *first[3];
    int ranges[2][2];  // menu4_p12_b<from> to b<to>; {0, 0} none
    int y;
};

// A row's position is the menu index used by kMenus and the setting operations. The last number
// places the menu beside its toggle: row 3 sits at 123, next to toggleButton51 at 125.
const ColourMenu kColourMenus[9] = {
    {0, "menu4_p12", "menu24", {"menu4_p1_b18", "menu4_p2_b19", "menu4_p7_b2"}, {{5, 16}, {0, 0}}, 11},
    {1, "menu4_p13", "menu25", {"menu4_p1_b19", "menu4_p2_b20", "menu4_p7_b3"}, {{1, 4}, {17, 24}}, 96},
    {2, "menu4_p14", "menu26", {"menu4_p1_b20", "menu4_p2_b21", "menu4_p7_b4"}, {{25, 36}, {0, 0}}, 44},
    {3, "menu4_p11", "menu23", {"menu4_p1_b13", "menu4_p2_b18", "menu4_p7_b1"}, {{49, 60}, {0, 0}}, 123},
    {4, "menu4_p16", "menu28", {"menu4_p1_b17", "menu4_p2_b23", "menu4_p7_b17"}, {{61, 72}, {0, 0}}, 148},
    {5, "menu4_p17", "menu29", {"menu4_p1_b22", "menu4_p2_b24", "menu4_p7_b18"}, {{73, 84}, {0, 0}}, 174},
    {6, "menu4_p18", "menu30", {"menu4_p1_b23", "menu4_p2_b25", "menu4_p7_b19"}, {{85, 96}, {0, 0}}, 199},
    {7, "menu4_p19", "menu31", {"menu4_p1_b24", "menu4_p2_b26", "menu4_p7_b20"}, {{97, 108}, {0, 0}}, 227},
    {8, "menu4_p15", "menu27", {"menu4_p1_b21", "menu4_p2_b22", "menu4_p7_b7"}, {{37, 48}, {0, 0}}, 122},
};

std::vector<std::string> entry_names(const ColourMenu &m) {
    std::vector<std::string> names(m.first, m.first + 3);
    // Each row must yield 15 names, because colour_menu reads that many. Row 1 gives 3 names, then
    // b1 to b4 and b17 to b24, so 3 + 4 + 8 = 15. Testing r[1] skips a {0, 0} range, which would
    // otherwise add a name ending in b0.
    for (const auto &r : m.ranges)
        for (int b = r[0]; r[1] && b <= r[1]; ++b) names.push_back("menu4_p12_b" + std::to_string(b));
    return names;
}

// A pane with its 15 colour entries, then the option menu that shows it.
void colour_menu(Widget page, const ColourMenu &m, int x) {
    // The order pane, 15 entries, option menu is what the slot arithmetic in menu_entries and
    // set_menu_color counts on.
    Widget pane = put(gryvane::create_pane(page, m.pane));
    const std::vector<std::string> names = entry_names(m);
    for (int i = 0; i < 15; ++i) put(gryvane::create_push(pane, names[size_t(i)].c_str(), kColorLabels[i]));
    put(gryvane::create_option_menu(page, m.option, pane, x, m.y));
}

Resources toggle_look() {
    return {colour(XmNselectColor, "Red"), colour(XmNhighlightColor, "Black"),
            colour(XmNforeground, "Black"), {XmNborderWidth, 1}, colour(XmNborderColor, "Green")};
}

Widget toggle(Widget page, const char *name, int x, int y, int w, int h, const char *text) {
    return put(gryvane::create_toggle(name, page, x, y, w, h, text, toggle_look()));
}

Widget label(Widget page, const char *name, int x, int y, int w, int h, const char *text,
             unsigned char align = XmALIGNMENT_BEGINNING) {
    return put(gryvane::create_label(name, page, x, y, w, h, text,
                                     {colour(XmNforeground, "black"), {XmNalignment, align}}));
}

Widget field(Widget page, const char *name, int x, int y) {
    return put(gryvane::create_text_field(name, page, x, y, 93, 25,
                                          {{XmNborderWidth, 1}, colour(XmNborderColor, "red"),
                                           {XmNmarginWidth, WIDGET_MARGIN},
                                           {XmNmarginHeight, WIDGET_MARGIN}}));
}

// The pages share the origin 10, 10 inside the top widget, so they overlap and only one should be
// mapped at a time. XmRESIZE_NONE keeps a page at its given size whatever its children do.
Widget page(Widget top, const char *name, int w, int h) {
    return put(gryvane::create_bulletin_board(name, top, 10, 10, w, h,
                                              {{XmNborderWidth, 1}, colour(XmNborderColor, "green"),
                                               {XmNresizePolicy, XmRESIZE_NONE}}));
}

void panel_destroyed();

// A colour entry: menu index x 100 + colour code.
void colour_chosen(int code) { Zelmar_colorprojm(code / 100, code % 100); }

// The calls below must keep their order, since the Entry constants are the resulting slot numbers.
// Callbacks come last because they look their widgets up in the filled record.
Widget _Uxbuild_HDF_set_pixel_filters() {
    HDF_set_pixel_filters_shell = gryvane::create_form_shell("HDF_set_pixel_filters", 92, 117, 337, 303);
    Widget top = put(XtVaCreateManagedWidget(
        "HDF_set_pixel_filters", xmBulletinBoardWidgetClass, HDF_set_pixel_filters_shell, XmNwidth,
        gryvane::form_width(337), XmNheight, gryvane::form_height(303), XmNunitType, XmPIXELS,
        XmNresizePolicy, XmRESIZE_NONE, XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr));
    put(gryvane::create_push_button("pushButton39", top, 11, 275, 317, 25, "Close",
                                    {colour(XmNforeground, "black")}));

    Widget p0 = page(top, "bulletinBoard24", 318, 263);
    toggle(p0, "toggleButton36", 11, 13, 298, 20, "Human activity (Towns,Villages..)");
    toggle(p0, "toggleButton60", 7, 151, 298, 20, "Set Clouds RGB enhance");
    // Has no Entry name but still occupies slot 5, which is why the solar toggles start at 6.
    // Labels use up slots in the same way.
    put(gryvane::create_widget(xmSeparatorWidgetClass, "separator1", p0, 5, 133, 304, 10));
    toggle(p0, "toggleButton67", 8, 175, 298, 20, "Solar zenith angle < 87.0 deg. ");
    toggle(p0, "toggleButton68", 10, 199, 298, 20, "Solar zenith angle > 87.0 deg. ");
    toggle(p0, "toggleButton69", 9, 223, 298, 20, "MODIS Level1B RGB Overflow");

    Widget p1 = page(top, "bulletinBoard25", 317, 261);
    toggle(p1, "toggleButton44", 8, 13, 173, 22, "Draw Coasts");
    colour_menu(p1, kColourMenus[0], 196);
    toggle(p1, "toggleButton45", 10, 98, 173, 22, "Permanent major");
    toggle(p1, "toggleButton46", 8, 47, 173, 22, "Draw Boundaries");
    colour_menu(p1, kColourMenus[1], 196);
    colour_menu(p1, kColourMenus[2], 196);
    toggle(p1, "toggleButton49", 10, 204, 173, 22, "Intermittent rivers");
    toggle(p1, "toggleButton50", 10, 176, 173, 22, "Minor rivers");
    toggle(p1, "toggleButton51", 10, 125, 173, 22, "Additional permanent major");
    toggle(p1, "toggleButton52", 10, 231, 173, 22, "Intermittent minor rivers");
    toggle(p1, "toggleButton53", 10, 150, 173, 22, "Additional rivers");
    label(p1, "label124", 10, 77, 292, 18, "River addings", XmALIGNMENT_CENTER);
    for (int m = 3; m < 8; ++m) colour_menu(p1, kColourMenus[m], 196);

    Widget p2 = page(top, "bulletinBoard26", 317, 192);
    field(p2, "text54", 9, 31);
    label(p2, "label115", 8, 1, 100, 20, "Longitude");
    toggle(p2, "toggleButton47", 10, 163, 298, 20, "Draw grids");
    field(p2, "text55", 9, 60);
    field(p2, "text56", 9, 90);
    field(p2, "text57", 166, 30);
    label(p2, "label116", 165, 4, 100, 20, "Latitude");
    field(p2, "text58", 166, 59);
    field(p2, "text59", 166, 89);
    const char *marks[3] = {"Min", "Max", "Step"};
    // Creates label117 to label119 at heights 35, 64 and 93, beside the three longitude fields.
    // The next loop does the same for latitude with label120 to label122.
    for (int k = 0; k < 3; ++k)
        label(p2, ("label" + std::to_string(117 + k)).c_str(), 106, 35 + 29 * k, 47, 17, marks[k]);
    for (int k = 0; k < 3; ++k)
        label(p2, ("label" + std::to_string(120 + k)).c_str(), 263, 34 + 29 * k, 47, 17, marks[k]);
    colour_menu(p2, kColourMenus[8], 155);

    // Callbacks, once the whole tree exists.
    FormContext *r = building;
    on.destroy(top, r, act(panel_destroyed));
    on.activate(r->entry[E_close], act(HDF_setpxfiliterexit));
    on.value_changed(r->entry[E_towns], act(set_SHOWCITIES));
    on.value_changed(r->entry[E_clouds], act(set_filterCLOUDSRGBENHANCE));
    on.value_changed(r->entry[E_solarBelow], act(LEVEL1BRGBSOLARANGLE, 1));
    on.value_changed(r->entry[E_solarAbove], act(LEVEL1BRGBSOLARANGLE, 0));
    on.value_changed(r->entry[E_overflow], act(LEVEL1BRGBOVER));
    auto menu_entries = [&](int menuIndex) {
        // The entries lie in the 15 slots before the option menu. For menu 2 and i = 6 the slot is
        // 63 - 15 + 6 = 54 and the callback value is 204, which colour_chosen splits into menu 2
        // and code 4. Colour codes must therefore stay below 100.
        const int optionEntry = kMenus[menuIndex];
        for (int i = 0; i < 15; ++i)
            on.activate(r->entry[optionEntry - 15 + i],
                        act(colour_chosen, menuIndex * 100 + gryvane::PANEL_COLOR_CODES[i]));
    };
    on.value_changed(r->entry[E_coasts], act(Zel_addworldmapcoast));
    menu_entries(0);
    on.value_changed(r->entry[E_river1], act(Zel_addworldmaprivers, 1));
    on.value_changed(r->entry[E_boundaries], act(Zel_addworldmapBoundaries));
    menu_entries(1);
    menu_entries(2);
    on.value_changed(r->entry[E_river5], act(Zel_addworldmaprivers, 5));
    on.value_changed(r->entry[E_river4], act(Zel_addworldmaprivers, 4));
    on.value_changed(r->entry[E_river2], act(Zel_addworldmaprivers, 2));
    on.value_changed(r->entry[E_river6], act(Zel_addworldmaprivers, 6));
    on.value_changed(r->entry[E_river3], act(Zel_addworldmaprivers, 3));
    for (int m = 3; m < 8; ++m) menu_entries(m);
    on.value_changed(r->entry[E_grids], act(set_draw_grids));
    menu_entries(8);
    return top;
}

// Gives null when there is no record or the slot is out of range, so the -1 of toggle_entry is
// harmless here. When the context pointer is null, the record kept for the overlay slot is used
// instead.
Widget panel_widget(int entry) {
    auto *r = static_cast<FormContext *>(UxHDF_set_pixel_filtersContext);
    if (!r) r = static_cast<FormContext *>(gryvane::slot_record(SLOT_OVERLAY));
    return r && entry >= 0 && entry < kHandles ? r->entry[entry] : nullptr;
}

int toggle_entry(OverlayToggle t) {
    switch (t) {
    case OverlayToggle::DrawCoasts: return E_coasts;
    case OverlayToggle::DrawBoundaries: return E_boundaries;
    case OverlayToggle::River1: return E_river1;
    case OverlayToggle::River2: return E_river2;
    case OverlayToggle::River3: return E_river3;
    case OverlayToggle::River4: return E_river4;
    case OverlayToggle::River5: return E_river5;
    case OverlayToggle::River6: return E_river6;
    case OverlayToggle::DrawGrids: return E_grids;
    case OverlayToggle::Towns: return E_towns;
    case OverlayToggle::CloudsEnhance: return E_clouds;
    case OverlayToggle::Level1BOverflow: return E_overflow;
    case OverlayToggle::SolarBelow87: return E_solarBelow;
    case OverlayToggle::SolarAbove87: return E_solarAbove;
    }
    return -1;
}

// Indexed by the enum's value, so the array must follow the order of OverlayField: LonMin is 3 and
// gives slot 156.
int field_entry(OverlayField f) {
    static const int entries[6] = {E_latMin, E_latMax, E_latStep, E_lonMin, E_lonMax, E_lonStep};
    return entries[int(f)];
}

// Holds no widget of its own: each call finds its widget through panel_widget, so the single
// motif_panel object can serve one panel after another.
class MotifPanelView : public OverlayPanelView {
  public:
    bool toggle_state(OverlayToggle t) override {
        Widget w = panel_widget(toggle_entry(t));
        return w && XmToggleButtonGetState(w);
    }
    void set_toggle(OverlayToggle t, bool on) override {
        // The False argument keeps Motif from running the value-changed callback. Loading a page
        // would otherwise trigger the setting operations bound to these toggles.
        if (Widget w = panel_widget(toggle_entry(t))) XmToggleButtonSetState(w, on, False);
    }
    std::string field_text(OverlayField f) override {
        return gryvane::text_of(panel_widget(field_entry(f)));
    }
    void set_field_text(OverlayField f, const std::string &text) override {
        gryvane::set_text_of(panel_widget(field_entry(f)), text.c_str());
    }
    void mark_busy(OverlayToggle t, bool on) override {
        if (Widget w = panel_widget(toggle_entry(t))) set_red_button(w, 30, on ? 1 : 0);
    }
    void set_page_mapped(int page, bool mapped) override {
        static const int pages[3] = {E_page0, E_page1, E_page2};
        // An unmapped page stays managed and its widgets still exist, so toggles, fields and menus
        // on a hidden page can be set before it is shown.
        if (page >= 0 && page < 3) mapped_when_managed(panel_widget(pages[page]), mapped);
    }
    void set_title(const char *title) override {
        if (HDF_set_pixel_filters_shell) XtVaSetValues(HDF_set_pixel_filters_shell, XmNtitle, title, nullptr);
    }
    void set_toggle_mapped(OverlayToggle t, bool mapped) override {
        mapped_when_managed(panel_widget(toggle_entry(t)), mapped);
    }
    void set_menu_color(int menuIndex, int colorCode) override {
        if (menuIndex < 0 || menuIndex > 8) return;
        const int option = kMenus[menuIndex];
        Widget m = panel_widget(option);
        // Choosing code 6 in menu 3 gives slot 86 - 15 + 2 = 73, the Blue entry. Setting
        // XmNmenuHistory changes the entry on display without activating it, so colour_chosen does
        // not run.
        Widget item = panel_widget(option - 15 + gryvane::panel_color_entry(colorCode));
        if (m && item) XtVaSetValues(m, XmNmenuHistory, item, nullptr);
    }

  private:
    static void mapped_when_managed(Widget w, bool mapped) {
        if (w) XtSetMappedWhenManaged(w, mapped);
    }
};

MotifPanelView motif_panel;

// The record is freed by then.
void panel_destroyed() {
    // The view is dropped only while it is still this one, so a different view registered
    // meanwhile is kept. Clearing it makes overlay_panel_view return null, which the callers in
    // the panel's logic test for.
    if (gryvane::overlay_panel_view() == &motif_panel) gryvane::set_overlay_panel_view(nullptr);
    HDF_set_pixel_filters_shell = nullptr;
    HDF_destroysetpixfilter();
}

}  // namespace

Widget _Ux_create_HDF_set_pixel_filters() {
    building = gryvane::new_context_record<FormContext>();
    building_count = 0;
    // The record must be in place before the build, because put stores each widget in it.
    UxHDF_set_pixel_filtersContext = building;
    Widget top = _Uxbuild_HDF_set_pixel_filters();
    building = nullptr;
    // Registered only after the build, when every slot that the view's methods look up has been
    // filled.
    gryvane::set_overlay_panel_view(&motif_panel);
    return top;
}

Widget create_HDF_set_pixel_filters() {
    if (!UxTopLevel) return nullptr;  // no toolkit: no window
    return _Ux_create_HDF_set_pixel_filters();
}
