// A stand-in for the plot dialogs: what their logic sets, kept in plain maps.
#pragma once

#include <map>
#include <string>

#include "content/plot_dialogs.h"

namespace content_test {

class FakeDialogView : public gryvane::DialogView {
  public:
    std::map<int, std::string> texts, labels;
    std::map<int, bool> toggles, mapped;
    std::map<int, int> history;

    std::string text(int e) override { return texts[e]; }
    void set_text(int e, const char *v) override { texts[e] = v ? v : ""; }
    bool toggle(int e) override { return toggles[e]; }
    void set_toggle(int e, bool on) override { toggles[e] = on; }
    void set_mapped(int e, bool m) override { mapped[e] = m; }
    void set_label(int e, const char *l) override { labels[e] = l ? l : ""; }
    void set_menu_history(int menu, int item) override { history[menu] = item; }
};

}  // namespace content_test
