// The two plot dialogs of the file-content window: the plot-index dialog
// (HDF_plot_SDS_indexes) and the plot-parameter dialog (HDF_plot_parameters). Their context
// records by position, the view through which their logic sets the controls, and the
// routines that their controls call.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

// Positions in the plot-index dialog's context record, in creation order.
enum PlotIndexesEntry {
    PI_HDF_plot_SDS_indexes = 0,
    PI_pushButton59 = 1,
    PI_bulletinBoard5 = 2,
    PI_label16 = 3,
    PI_bulletinBoard4 = 4,
    PI_text4 = 5,
    PI_text14 = 6,
    PI_text15 = 7,
    PI_text22 = 8,
    PI_label8 = 9,
    PI_text23 = 10,
    PI_text24 = 11,
    PI_toggleButton20 = 12,  // to PI_toggleButton25 = 17
    PI_label32 = 18,
    PI_toggleButton26 = 19,
    PI_toggleButton27 = 20,
    PI_text8 = 21,  // Y fields of columns 0-5: text8, text9, text10, text11, text25, text26
    PI_label18 = 27,  // column labels 0-5: label18, label21 ... label25
    PI_pushButton16 = 33,
    PI_pushButton58 = 34,
    PI_ENTRY_COUNT = 35,
};
extern const char *const PLOT_INDEXES_NAMES[PI_ENTRY_COUNT];
// Record positions of column k's X field, Y field, DATA toggle and size label.
int plot_index_x_field(int k);
int plot_index_y_field(int k);
int plot_index_data_toggle(int k);
int plot_index_label(int k);

struct HDF_plot_SDS_indexesContextRec {
    Widget entry[PI_ENTRY_COUNT];
};
extern HDF_plot_SDS_indexesContextRec *UxHDF_plot_SDS_indexesContext;
Widget _Ux_create_HDF_plot_SDS_indexes();
Widget _Uxbuild_HDF_plot_SDS_indexes();

// Positions in the plot-parameter dialog's context record, in creation order.
enum PlotParametersEntry {
    PP_HDF_plot_parameters = 0,
    PP_bulletinBoard6 = 1,
    PP_text7 = 2,
    PP_label17 = 3,
    PP_toggleButton5 = 4,
    PP_text30 = 5,
    PP_text31 = 6,
    PP_label37 = 7,
    PP_label38 = 8,
    PP_pushButton52 = 9,
    PP_pushButton15 = 10,
    PP_label13 = 11,
    PP_bulletinBoard7 = 12,
    PP_menu3_p6 = 13,
    PP_COLOUR_ITEMS = 14,  // 15 colour items, in menu order
    PP_menu5 = 29,
    PP_label20 = 30,
    PP_toggleButton4 = 31,
    PP_menu4_p1 = 32,
    PP_LINE_ITEMS = 33,  // 8 line-type items, in menu order
    PP_menu4 = 41,
    PP_menu5_p1 = 42,
    PP_MARK_ITEMS = 43,  // 10 open marks, the "--Filled--" label, 5 filled marks
    PP_menu5_p1_b19 = 53,
    PP_menu6 = 59,
    PP_label45 = 60,
    PP_label48 = 61,
    PP_toggleButton41 = 62,
    PP_toggleButton6 = 63,
    PP_toggleButton7 = 64,
    PP_text12 = 65,
    PP_text13 = 66,
    PP_label30 = 67,
    PP_label31 = 68,
    PP_pushButton18 = 69,
    PP_label19 = 70,
    PP_ENTRY_COUNT = 71,
};
extern const char *const PLOT_PARAMETERS_NAMES[PP_ENTRY_COUNT];

struct HDF_plot_parametersContextRec {
    Widget entry[PP_ENTRY_COUNT];
};
extern HDF_plot_parametersContextRec *UxHDF_plot_parametersContext;
Widget _Ux_create_HDF_plot_parameters();
Widget _Uxbuild_HDF_plot_parameters();

// The menus of the plot-parameter dialog: the code each item passes, in menu order.
constexpr int PLOT_COLOUR_ITEMS = 15;
constexpr int PLOT_LINE_ITEMS = 8;
constexpr int PLOT_MARK_ITEMS = 15;
extern const int PLOT_COLOUR_CODES[PLOT_COLOUR_ITEMS];  // to set_color
extern const int PLOT_LINE_CODES[PLOT_LINE_ITEMS];      // to Plot_typecurve
extern const int PLOT_MARK_CODES[PLOT_MARK_ITEMS];      // to Plot_symbcurve (filled last)
// Record position of the menu item that shows a recorded colour, line type or mark (the
// first item when none does).
int plot_colour_item(int colour);
int plot_line_item(int lineType);
int plot_mark_item(int mark);

// Which plot window the plot-parameter dialog edits: 1 image window and data-set plots,
// 2-5 the AIRS plots.
extern int WINDOWNUM;

// What the logic of a dialog does to its controls, by record position. Toggles and menu
// histories are set without their callbacks; hiding is unmapping.
namespace gryvane {
class DialogView {
  public:
    virtual ~DialogView() = default;
    virtual std::string text(int entry) = 0;
    virtual void set_text(int entry, const char *value) = 0;
    virtual bool toggle(int entry) = 0;
    virtual void set_toggle(int entry, bool on) = 0;
    virtual void set_mapped(int entry, bool mapped) = 0;
    virtual void set_label(int entry, const char *label) = 0;
    virtual void set_menu_history(int menu, int item) = 0;
};
// A view on a form's widgets, fetched by record position (null: the control is missing).
class FormDialogView : public DialogView {
  public:
    explicit FormDialogView(Widget (*widget)(int entry)) : widget_(widget) {}
    std::string text(int entry) override;
    void set_text(int entry, const char *value) override;
    bool toggle(int entry) override;
    void set_toggle(int entry, bool on) override;
    void set_mapped(int entry, bool mapped) override;
    void set_label(int entry, const char *label) override;
    void set_menu_history(int menu, int item) override;

  private:
    Widget (*widget_)(int entry);
};
// The views of the two dialogs: a test's stand-in when one is installed, else the form's
// own (which does nothing while the form does not exist).
DialogView *plot_indexes_view();
DialogView *plot_parameters_view();
void set_plot_indexes_view(DialogView *view);
void set_plot_parameters_view(DialogView *view);

// Draw_SDS_indexes and Draw_set_plot_param after the dialog was popped up.
void load_plot_indexes();
void load_plot_parameters_dialog(int kind);
// The title line of the plot-parameter dialog for a plot kind.
const char *plot_parameters_title(int kind);
// The PLOT_PARAMETERS file under a home directory.
std::string plot_parameters_path();
}  // namespace gryvane

// Routines of the plot-index dialog.
void set_Ptogleswh();
void set_Ptogw(int k);
void set_toggle20();
void set_toggle21();
void set_toggle22();
void set_toggle23();
void set_toggle24();
void set_toggle25();
void set_toggleXindex();
void set_toggleYindex();
void HDF_plotparamapply();
void HDF_plotSDSClose();
void HDF_plotSDSdestroy();

// Routines of the plot-parameter dialog.
void HDF_plotcurvesettings();
void HDF_plotparamexit();
void HDF_plotparamdestroy();
void set_color(int code);
void Plot_typecurve(int n);
void Plot_symbcurve(int n);
void Draw_addmod();
void Draw_maskfilter();
void HDF_X_logar();
void HDF_Y_logar();
void HDF_plotparamset();
void Get_freezeXstep(int redraw);
void Get_freezeXstepnew();
// Class size, minimum and maximum into the histogram fields (only while shown).
void SET_text7(float classSize, float minimum, float maximum);
void SET_label19(int kind);
void SET_widcolor(int colour);
void SET_widstyle(int lineType);
void SET_widmark(int mark);
void save_plot_parameters();
