// What the logic of the plot windows' own dialogs (title, extract, print, axis and plot
// setting) does to their controls, by widget name, so that tests can drive the rules
// without a display.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

namespace gryvane {

class PlotFormView {
public:
    virtual ~PlotFormView() = default;
    virtual std::string text(const char *name) = 0;
    virtual void set_text(const char *name, const std::string &value) = 0;
    virtual bool toggle(const char *name) = 0;
    virtual void set_toggle(const char *name, bool on) = 0;  // without its callbacks
    virtual void set_mapped(const char *name, bool mapped) = 0;
    virtual void set_sensitive(const char *name, bool on) = 0;
    virtual void set_label(const char *name, const std::string &label) = 0;
    // The option menu `menu` shows its entry `entry`.
    virtual void set_menu(const char *menu, const char *entry) = 0;
    virtual void set_title(const std::string &title) = 0;  // the dialog's shell
    virtual void set_busy(const char *button, bool busy) = 0;
};

// The view on a form's widgets, found by name under its top widget.
class MotifPlotFormView : public PlotFormView {
public:
    MotifPlotFormView(Widget top, int busySlot) : top_(top), busySlot_(busySlot) {}
    std::string text(const char *name) override;
    void set_text(const char *name, const std::string &value) override;
    bool toggle(const char *name) override;
    void set_toggle(const char *name, bool on) override;
    void set_mapped(const char *name, bool mapped) override;
    void set_sensitive(const char *name, bool on) override;
    void set_label(const char *name, const std::string &label) override;
    void set_menu(const char *menu, const char *entry) override;
    void set_title(const std::string &title) override;
    void set_busy(const char *button, bool busy) override;

private:
    Widget find(const char *name) const;
    Widget top_;
    int busySlot_;
};

// The view of plot dialog k (its entry of W_vexatateplot); null while it has no form.
PlotFormView *plot_form_view(int dialog);
// Installs a view (a test's, or the form's own); the previous one is not deleted.
void set_plot_form_view(int dialog, PlotFormView *view);

}  // namespace gryvane
