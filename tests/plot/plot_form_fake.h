// A plot dialog view without a display: fields, toggles, menus and mapping kept in maps.
#pragma once

#include <map>
#include <string>

#include "plot/plot_dialog_view.h"

namespace plot_test {

// Records what dialog code writes under each widget name, so a test can fill texts and toggles
// first, run the code and then read the maps.
class FakePlotView : public gryvane::PlotFormView {
public:
    std::map<std::string, std::string> texts, labels, menus;
    std::map<std::string, bool> toggles, mapped, sensitive;
    std::string title;
    int busyCount = 0;
    std::string text(const char *name) override { return texts[name]; }
    void set_text(const char *name, const std::string &value) override { texts[name] = value; }
    bool toggle(const char *name) override { return toggles[name]; }
    void set_toggle(const char *name, bool on) override { toggles[name] = on; }
    void set_mapped(const char *name, bool on) override { mapped[name] = on; }
    void set_sensitive(const char *name, bool on) override { sensitive[name] = on; }
    void set_label(const char *name, const std::string &label) override { labels[name] = label; }
    void set_menu(const char *menu, const char *entry) override { menus[menu] = entry; }
    void set_title(const std::string &t) override { title = t; }
    // Counts calls with busy true and never goes down, so it shows how often work began, not
    // whether it is still going on.
    void set_busy(const char *, bool busy) override { busyCount += busy ? 1 : 0; }
    // A name that was never mapped or unmapped counts as mapped; find() is used because operator[]
    // would insert false.
    bool is_mapped(const char *name) const {
        auto it = mapped.find(name);
        return it == mapped.end() || it->second;
    }
};

}  // namespace plot_test
