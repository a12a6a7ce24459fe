// A stand-in for the Export Data form, keyed by widget name, so that the panel logic can be
// driven without a display; it remembers what the logic did to each widget.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "export/export.h"

namespace export_test {

class FakePanel : public ExportPanelView {
public:
    bool isCreated = false;
    bool isShown = false;
    int builds = 0;
    std::vector<std::string> panelsOpened;
    std::map<std::string, std::string> texts, labels, history;
    std::map<std::string, bool> mapped, sensitive, toggles;
    std::vector<bool> busy;
    bool sizeFieldsShown = false;
    // Run while the busy colour is set, as the event dispatch there would.
    std::function<void()> whileBusy;

    FakePanel() { set_export_panel_view(this); }
    ~FakePanel() override { set_export_panel_view(nullptr); }

    bool shown() const override { return isShown; }
    void set_text2(const std::string &v) override { texts["text2"] = v; }
    std::string text84() const override { return text("text84"); }
    void set_label81(const std::string &v) override { labels["label81"] = v; }
    void set_label82(const std::string &v) override { labels["label82"] = v; }
    void show_size_fields(bool show, int, int) override { sizeFieldsShown = show; }

    void set_text(const std::string &n, const std::string &v) override { texts[n] = v; }
    std::string text(const std::string &n) const override {
        auto it = texts.find(n);
        return it == texts.end() ? "" : it->second;
    }
    void set_label(const std::string &n, const std::string &v) override { labels[n] = v; }
    void set_mapped(const std::string &n, bool on) override { mapped[n] = on; }
    void set_sensitive(const std::string &n, bool on) override { sensitive[n] = on; }
    void set_toggle(const std::string &n, bool on) override { toggles[n] = on; }
    bool toggle(const std::string &n) const override {
        auto it = toggles.find(n);
        return it != toggles.end() && it->second;
    }
    void set_menu_history(const std::string &m, const std::string &item) override {
        history[m] = item;
    }
    void open_panel(const std::string &panel) override {
        if (!isCreated) builds++;
        isCreated = true;
        for (const char *p : {"bulletinBoard15", "bulletinBoard16", "bulletinBoard17",
                              "bulletinBoard18", "bulletinBoard23"})
            mapped[p] = panel == p;
        panelsOpened.push_back(panel);
        isShown = true;
    }
    bool created() const override { return isCreated; }
    void close() override { isShown = false; }
    void set_busy(const std::string &, bool on) override {
        busy.push_back(on);
        if (on && whileBusy) whileBusy();
    }

    // Whether the logic left the widget mapped; unknown widgets count as mapped, as built.
    bool is_mapped(const std::string &n) const {
        auto it = mapped.find(n);
        return it == mapped.end() || it->second;
    }
    bool is_sensitive(const std::string &n) const {
        auto it = sensitive.find(n);
        return it == sensitive.end() || it->second;
    }
    std::string label(const std::string &n) const {
        auto it = labels.find(n);
        return it == labels.end() ? "" : it->second;
    }
};

}  // namespace export_test
