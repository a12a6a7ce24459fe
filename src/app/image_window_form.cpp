// The form of the image windows: the shell, the main window with its drawing and menu
// bar, and the menus laid out as one list of entries.
#include "app/image_window_form.h"

#include "app/forms.h"

#include <Xm/MainW.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace gryvane {

namespace {

// One widget of the menus, in creation order. A PANE opens a pulldown pane in the pane
// being filled (the menu bar outside every menu); its CASCADE closes it and hangs it on a
// cascade button in the pane around it.
struct MenuEntry {
    enum Kind { PUSH, SEPARATOR, LABEL, PANE, CASCADE, HELP_CASCADE } kind;
    const char *label;
    // Only a PUSH entry carries a routine; the other kinds leave this empty, and a SEPARATOR or
    // PANE has a null label as well.
    FormAction action;
};
using Menu = std::vector<MenuEntry>;

bool has(const FormAction &a) { return a.plain || a.withInt || a.withDouble || a.withCall; }

// An entry with no routine is dropped here, which moves every later entry one place forward in the
// list, so the window's menuNames must leave out the same widget.
void push(Menu &m, const char *label, const FormAction &a) {
    if (has(a)) m.push_back({MenuEntry::PUSH, label, a});
}
void separator(Menu &m) { m.push_back({MenuEntry::SEPARATOR, nullptr, {}}); }

// A pulldown menu with its cascade; left out when it has no entry.
void menu(Menu &m, const char *label, const Menu &entries,
          MenuEntry::Kind cascade = MenuEntry::CASCADE) {
    // With no entries neither PANE nor CASCADE is written, so the two stay paired and build_menus
    // never pops the menu bar itself. A separator counts as an entry and would keep a menu alive.
    if (entries.empty()) return;
    // The tree is flattened around its entries: a File menu with only Read... and Close becomes
    // PANE, PUSH, PUSH, CASCADE, four widgets that take four names. A submenu's own pair lies
    // inside its parent's.
    m.push_back({MenuEntry::PANE, nullptr, {}});
    m.insert(m.end(), entries.begin(), entries.end());
    m.push_back({cascade, label, {}});
}

// The number passed to `topic` is tied to the label, not to the position, so an entry can move in
// the menu and still pass the same number; the MODIS list runs 50, 55, 51.
Menu help_topics(void (*topic)(int), std::initializer_list<std::pair<const char *, int>> list) {
    Menu m;
    for (const auto &t : list) push(m, t.first, act(topic, t.second));
    return m;
}

Menu help_menu(const ImageMenuActions &a) {
    void (*topic)(int) = a.help.topic;
    Menu h;
    push(h, "All", act(topic, 0));
    separator(h);
    menu(h, "File->", help_topics(topic, {{"Read...", 1}, {"Print...", 2}}));
    menu(h, "Window->",
         help_topics(topic, {{"Zoom", 3},
                             {"Full image", 4},
                             {"Scroll zoom...", 5},
                             {"Cursor values...", 6},
                             {"Quality bit stats...", 7}}));
    menu(h, "Color->", help_topics(topic, {{"Contrast stretch...", 8}, {"Color palette", 9}}));
    menu(h, "Plot->",
         help_topics(topic,
                     {{"Plot transect", 10}, {"Plot histogram", 11}, {"Plot settings...", 12}}));
    // Tests the send routine, so that this topic and the Dravost menu of the bar appear or vanish
    // together.
    if (has(a.send)) menu(h, "Dravost->", help_topics(topic, {{"Send to Dravost...", 14}}));
    separator(h);
    if (a.help.modisTopics) {
        h.push_back({MenuEntry::LABEL, "Gryvane Modis", {}});
        Menu topics = help_topics(topic, {{"Description", 50},
                                          {"Atm corrections..", 55},
                                          {"Menus && options", 51},
                                          {"Map drawing", 52},
                                          {"Background tasks", 53},
                                          {"How To: Fast examples", 54}});
        // Spliced straight into the Help pane: going through menu() would add a PANE and a
        // CASCADE, and with them two more names.
        h.insert(h.end(), topics.begin(), topics.end());
        separator(h);
    }
    push(h, "FAQ", act(topic, 20));
    push(h, "Authors", act(topic, 21));
    separator(h);
    push(h, "French/English manual", a.help.manual);
    return h;
}

Menu image_window_menus(const ImageMenuActions &a) {
    // The colour tables in menu order; an entry's position is the table it sets.
    static const char *const kPalette[14] = {
        "Gray scale", "Rainbow0", "Rainbow1", "Rainbow2", "Rainbow3", "Rainbow4", "Geodesic",
        "Seismic", "Topographic", "Additive", "CEE", "X11 (64 colors)", "Gray scale (16 levels)",
        "Rainbow0 (16 colors)"};
    Menu bar, m;
    push(m, "Read...", a.file.read);
    push(m, "Print...", a.file.print);
    push(m, "Close", a.file.close);
    menu(bar, "File", m);

    // The File entries were copied into the bar, so the scratch list can be reused; left
    // uncleared, it would repeat them in the Window menu.
    m.clear();
    push(m, "Zoom", a.window.zoom);
    push(m, "Full image", a.window.unzoom);
    push(m, "Scroll zoom...", a.window.scrollZoom);
    push(m, "Cursor values...", a.window.values);
    push(m, "Quality bit stats...", a.window.qualityStats);
    menu(bar, "Window", m);

    m.clear();
    if (has(a.color.contrast)) {
        push(m, "Contrast stretch...", a.color.contrast);
        separator(m);
    }
    if (a.color.palette) {
        Menu palette;
        // Tables count from 1: i = 0 binds Gray scale to table 1, and i = 13 binds Rainbow0 (16
        // colors) to table 14.
        for (int i = 0; i < 14; ++i) push(palette, kPalette[i], act(a.color.palette, i + 1));
        menu(m, "Color palette", palette);
    }
    menu(bar, "Color", m);

    m.clear();
    push(m, "Plot transect", a.plot.transect);
    push(m, "Plot histogram", a.plot.histogram);
    push(m, "Plot defaults...", a.plot.defaults);
    menu(bar, "Plot", m);

    m.clear();
    push(m, "Send to Dravost", a.send);
    menu(bar, "Dravost", m);

    menu(bar, "Help", help_menu(a), MenuEntry::HELP_CASCADE);
    return bar;
}

// Walks the flat list with a stack of open panes, names[i] naming the widget made for menu[i]. For
// the File menu the stack grows from {bar} to {bar, File} at PANE, the entries are made in File,
// and at CASCADE File is popped and its button made in the bar.
void build_menus(Widget bar, const Menu &menu, const char *const *names,
                 Widget (*keep)(Widget), const ContextBinder &on) {
    std::vector<Widget> panes{bar};
    for (std::size_t i = 0; i < menu.size(); ++i) {
        const MenuEntry &e = menu[i];
        const char *name = names[i];
        switch (e.kind) {
        case MenuEntry::PUSH:
            on.activate(keep(create_push(panes.back(), name, e.label)), e.action);
            break;
        case MenuEntry::SEPARATOR:
            keep(create_separator(panes.back(), name));
            break;
        case MenuEntry::LABEL:
            keep(create_menu_label(panes.back(), name, e.label));
            break;
        case MenuEntry::PANE:
            panes.push_back(keep(create_pane(panes.back(), name)));
            break;
        case MenuEntry::CASCADE:
        case MenuEntry::HELP_CASCADE: {
            Widget pane = panes.back();
            // Popped before the button is made, so that panes.back() is the surrounding pane;
            // otherwise the cascade would be created inside the very pane it opens.
            panes.pop_back();
            Widget cascade = keep(create_cascade(panes.back(), name, e.label, pane));
            // Motif sets the cascade named by this resource apart from the others, at the far end
            // of the menu bar.
            if (e.kind == MenuEntry::HELP_CASCADE)
                XtVaSetValues(bar, XmNmenuHelpWidget, cascade, nullptr);
            break;
        }
        }
    }
}

}  // namespace

ImageWindowParts build_image_window(const ImageWindowForm &form, XtPointer record,
                                    Widget (*keep)(Widget), const ContextBinder &on) {
    const Menu menu = image_window_menus(form.actions);
    // Only the number is compared: two swapped names pass, while a missing one stops here, before
    // build_menus could read names[i] past the end of the array.
    if (form.menuNameCount != menu.size())
        throw std::logic_error("image window menus: " + std::to_string(form.menuNameCount) +
                               " names for " + std::to_string(menu.size()) + " widgets");
    const int width = 532, height = 443;
    ImageWindowParts p;
    p.shell = create_form_shell(form.name, form.x, form.y, width, height);
    if (form.retitle)
        XtVaSetValues(p.shell, XmNtitle, form.name, XmNiconName, form.name, nullptr);
    Resources units;
    if (form.pixelUnits) units.push_back({XmNunitType, XmPIXELS});
    p.main = keep(create_widget(xmMainWindowWidgetClass, form.name, p.shell, UNPLACED, UNPLACED,
                                width, height, units));
    p.drawing = keep(
        create_drawing_area(form.drawing, p.main, UNPLACED, UNPLACED, UNPLACED, UNPLACED));
    if (form.onDrawing) form.onDrawing(p.drawing);
    p.menuBar = keep(create_widget(xmRowColumnWidgetClass, form.menuBar, p.main, UNPLACED,
                                   UNPLACED, UNPLACED, UNPLACED,
                                   {{XmNrowColumnType, XmMENU_BAR},
                                    {XmNmenuAccelerator, "<KeyUp>F10"}}));
    build_menus(p.menuBar, menu, form.menuNames, keep, on);

    const ImageWindowCallbacks &c = form.callbacks;
    // Reads p when called, not when defined, so a call has to come after both the menu bar and the
    // drawing exist. The null arguments are the command area and the two scroll bars.
    auto set_areas = [&p] {
        XmMainWindowSetAreas(p.main, p.menuBar, nullptr, nullptr, nullptr, p.drawing);
    };
    if (!c.areasLast) set_areas();
    // Xt runs destroy callbacks in the order they were added, so this line has to stay ahead of
    // the next for the record to be freed before `destroyed` runs.
    XtAddCallback(p.main, XmNdestroyCallback, c.freeRecord, record);
    on.destroy(p.main, c.destroyed);
    on.resize(p.drawing, c.resized);
    on.expose(p.drawing, c.exposed);
    if (c.areasLast) set_areas();
    return p;
}

}  // namespace gryvane
