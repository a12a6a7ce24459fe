// The forms of the curve-analysis dialogs: smooth-and-fit, formula fit and statistics.
// Each builds its widgets and puts a view of them for the dialog logic.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

#include "plot/curve_fit.h"

Widget create_drawing_smooth();
Widget create_drawing_mam();
Widget create_drawing_stats();
// First showing of the smooth-and-fit form: its report becomes read-only and scrolled.
void drawing_smooth_first_shown();

namespace gryvane {
// A dialog view over the widgets of one form, found by name under its top widget.
class MotifFitView : public FitDialogView {
public:
    explicit MotifFitView(Widget top, int busySlot) : top_(top), busySlot_(busySlot) {}
    std::string field(const char *name) override;
    void set_field(const char *name, const std::string &value) override;
    bool toggle(const char *name) override;
    void set_toggle(const char *name, bool on) override;
    void set_label(const char *name, const std::string &label) override;
    void map(const char *name, bool mapped) override;
    void set_busy(const char *button, bool busy) override;

private:
    Widget find(const char *name) const;
    Widget top_;
    int busySlot_;
};
}  // namespace gryvane
