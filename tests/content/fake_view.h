// A stand-in for the file-content window: the logic's view recorded in plain maps.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/content_form.h"

namespace content_test {

// Keeps in memory whatever the content logic sets through the view interface, so tests can run
// that logic without a window. Tests fill the maps to play the user's input, call the logic, then
// read the maps back. Setters overwrite the last value, while list selections and red marks are
// appended, so their order and repeats can be checked.
class FakeView : public gryvane::FileContentView {
  public:
    bool isShown = true;
    std::set<int> shownSlots;
    std::map<int, std::string> texts, labels;
    std::map<int, bool> toggles, mapped, sensitive;
    std::map<int, int> history;
    std::vector<std::string> items;
    std::vector<int> selected;
    std::string title;
    std::vector<std::string> red;  // "entry,save,on"

    bool shown() override { return isShown; }
    bool slot_shown(int slot) override { return shownSlots.count(slot) != 0; }
    // Reading an entry never set yields an empty string and also inserts it, so the size of this
    // map does not tell what was written.
    std::string text(int e) override { return texts[e]; }
    void set_text(int e, const char *v) override { texts[e] = v ? v : ""; }
    bool toggle(int e) override { return toggles[e]; }
    void set_toggle(int e, bool on) override { toggles[e] = on; }
    void set_mapped(int e, bool m) override { mapped[e] = m; }
    void set_sensitive(int e, bool s) override { sensitive[e] = s; }
    void set_label(int e, const char *l) override { labels[e] = l ? l : ""; }
    void set_menu_history(int menu, int item) override { history[menu] = item; }
    // The recorded selections stay, as they are a history and not the list's state.
    void list_clear() override { items.clear(); }
    void list_add(const std::vector<std::string> &add) override {
        items.insert(items.end(), add.begin(), add.end());
    }
    void list_select(int position) override { selected.push_back(position); }
    void set_title(const char *t) override { title = t ? t : ""; }
    void set_red(int e, int save, bool on) override {
        red.push_back(std::to_string(e) + "," + std::to_string(save) + "," + (on ? "1" : "0"));
    }
    void flush() override {}

    // The editor texts of the first n dimensions.
    std::vector<std::string> editors(int n) {
        const int e[6] = {FC_text16, FC_text17, FC_text18, FC_text19, FC_text20, FC_text21};
        std::vector<std::string> out;
        // n may be at most 6, the size of the table above.
        for (int d = 0; d < n; ++d) out.push_back(texts[e[d]]);
        return out;
    }
    // Only the stored text changes; no callback runs, so the test must call the logic itself.
    void type(int d, const std::string &value) {
        const int e[6] = {FC_text16, FC_text17, FC_text18, FC_text19, FC_text20, FC_text21};
        texts[e[d]] = value;
    }
};

}  // namespace content_test
