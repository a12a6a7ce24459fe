// Colour-scale legends, text annotations and latitude/longitude labels: their records, the
// legend dialog's operations and the drawing of all three into 8-bit RGB image buffers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr int COLORSCALE_COUNT = 10;
constexpr int COLORSCALE_LABELS = 128;

// A label slot that is absent is an empty vector; a present one has COLORSCALE_LABELS
// entries, each of which may hold no string (cleared).
using LabelStrings = std::vector<std::optional<std::string>>;

struct ColorScaleLegend {
    int32_t on;
    float x;  // fractions of the image when width < 1, else pixels
    float y;
    float width;
    float height;
    int32_t tick_color;
    int32_t label_count;
    int32_t labels_up_left;
    int32_t no_ticks;
    std::string font_name;
    LabelStrings label_texts;
    LabelStrings level_tokens;
    std::vector<uint16_t> lut_red;  // empty: the current display colour table
    std::vector<uint16_t> lut_green;
    std::vector<uint16_t> lut_blue;
    std::vector<float> label_levels;  // created with label_texts and label_values
    std::vector<float> label_values;
    int32_t text_color;
    int32_t text_background;
    std::string label_format;
    float size_factor;
    float level_min;
    float level_max;
};
extern ColorScaleLegend COLORSCALE[COLORSCALE_COUNT];

// ---- legend records and label lists (colorscale.cpp)

// Parses a label list (a private copy of `text`) into the four label arrays, which must
// hold at least `max` entries. Returns the number of entries, also stored in *count.
int anal_label_list_values(const std::string &text, float *levels, float *values,
                           LabelStrings &texts, LabelStrings &levelTokens, int32_t *count,
                           int max);
// 1 when the token holds a character other than digits, "+", "-", ".", "E", "e".
int is_string(const char *token);
void fill_scale_labels(int k);
// direction 0: value x to level; 1: level x to value, by the keyword's conversion.
double COMPUTE_LABEL_VALUE(int direction, const char *keyword, double lo, double hi, double x);
double get_value_COLORSCALE(int i);

namespace gryvane::legend {
enum class Keyword { NoKeyword, Computed, Computed2, ComputedLog, ComputedLog2 };
// The COMPUTED keyword a word begins with, in any case.
Keyword computed_keyword(const char *word);
// Creates the missing label arrays of a record: texts, levels and values together, then
// the level tokens.
void create_label_arrays(ColorScaleLegend &r);
// A label value printed with a label format ("%.2f" when the format is not usable).
std::string format_value(const char *format, double value);
// The label list of a record in normal form, one line per label.
std::string label_list_text(const ColorScaleLegend &r);
}  // namespace gryvane::legend

// ---- legend dialog operations (legend.cpp)

enum class LegendField { SizeFactor, LabelFormat, LabelList };  // text206, text207, scrolledText18
enum class LegendToggle { UpLeft, NoTicks };                      // toggleButton54, toggleButton58

// What the operations need of the legend dialog and of the MODIS window it works on; the
// dialog's form binds it to its widgets.
class LegendDialogView {
public:
    virtual ~LegendDialogView() = default;
    virtual std::string field_text(LegendField field) = 0;
    virtual void set_field_text(LegendField field, const std::string &text) = 0;
    virtual bool toggle_state(LegendToggle toggle) = 0;
    // Sets a toggle without running its callback.
    virtual void set_toggle(LegendToggle toggle, bool on) = 0;
    // Makes entry `entry` of the tick colour menu ("menu48") current.
    virtual void set_color_entry(int entry) = 0;
    // Lets the user drag a box on the MODIS window; false when the pointer was not grabbed.
    virtual bool select_box(int *x1, int *y1, int *x2, int *y2) = 0;
};

namespace gryvane {
LegendDialogView *legend_dialog_view();
void set_legend_dialog_view(LegendDialogView *view);
}  // namespace gryvane

// Colour codes of the tick colour menu's entries, in menu order.
extern const int COLOR_MENU48_CODES[14];

void draw_labels_panel();
void get_color_scale_options(int k);
void draw_color_box();
void Plot_applycollab();
void Plot_applycollabrep();
void Plot_acomputelabellist();
void Plot_colorcontourlab(int code);
void Plot_quitcollab();
void Plot_compcollabdestroy();
// The export dialog's "Add a color scale" toggle changed to `set`.
void HDF_addcolorscale(int set);
void Set_colorflagmenu48(int code);

namespace gryvane::legend {
// Frame and ticks of the window preview of record 0 in window pixels (no X needed).
struct PreviewLine {
    int x1, y1, x2, y2;
};
struct Preview {
    bool drawn = false;
    PreviewLine frame{};  // rectangle corners
    std::vector<PreviewLine> ticks;
};
Preview color_box_preview(int windowWidth, int windowHeight);
}  // namespace gryvane::legend

// ---- legends and texts drawn into images (imagetext.cpp)

struct TextAdding {
    float x;  // fractions of the image when x < 1, else pixels
    float y;
    int32_t border;
    int32_t text_color;
    int32_t text_background;
    float size_factor;
    float rotation;
    std::string font_name;
    std::optional<std::string> annotation_text;  // none: free record
};
constexpr int TEXTADDING_COUNT = 512;
// Empty (first pointer null) until the first annotation.
extern TextAdding *TEXTADDING[TEXTADDING_COUNT];

void insert_color_scale(int interleaved, unsigned char *buf1, unsigned char *buf2,
                        unsigned char *buf3, int width, int height);
void insert_annots(int interleaved, unsigned char *buf1, unsigned char *buf2,
                   unsigned char *buf3, int width, int height);
void draw_rgb_scale(int k, int interleaved, int width, int height, unsigned char *buf1,
                    unsigned char *buf2, unsigned char *buf3);
void draw_line_scale(int k, int interleaved, int width, int height, unsigned char *buf1,
                     unsigned char *buf2, unsigned char *buf3);
void draw_label_scale(int k, int interleaved, int width, int height, unsigned char *buf1,
                      unsigned char *buf2, unsigned char *buf3);
int draw_text_onrgbarray(int interleaved, int x, int y, int background, int foreground,
                         int border, const char *fontName, double sizeFactor, double angle,
                         int stipple, const char *text, int width, int height,
                         unsigned char *buf1, unsigned char *buf2, unsigned char *buf3,
                         int anchorSide, int anchorAxis);
void bounding_box(const char *text, const char *fontName, double sizeFactor, int *width,
                  int *height);
void ze_draw_rgb_lineonmem(int interleaved, int x1, int y1, int x2, int y2, int thickness,
                           int red, int green, int blue, unsigned char *buf1,
                           unsigned char *buf2, unsigned char *buf3, int width, int height);

namespace gryvane::legend {
// Legend box of a record in image pixels and the place of a level along it.
struct LegendBox {
    int x, y, w, h;
    bool vertical;
};
LegendBox legend_box(const ColorScaleLegend &r, int width, int height);
int level_row(const ColorScaleLegend &r, const LegendBox &b, float level);
int level_column(const ColorScaleLegend &r, const LegendBox &b, float level);
// The smallest point size legend labels are drawn at: below it the digits of the
// rasterised labels cannot be told apart.
constexpr int kLegibleLabelPoints = 12;
// Frees the annotation records and empties the table.
void clear_text_addings();
// The first free annotation record, creating all 512 on first use; null when all are used.
TextAdding *next_text_adding();
}  // namespace gryvane::legend

// ---- latitude/longitude labels (gridlabels.cpp)

struct GridLabelAdding {
    float line_position;  // 8421: automatic
    float range_min;
    float range_max;
    float step;  // 0: automatic; 8421: free record
    int32_t border;
    int32_t text_color;
    int32_t text_background;
    int32_t label_step;
    float size_factor;
    float rotation;
    float reference;  // 8421: none
    std::string font_name;
    std::string number_format;
};
constexpr int GRIDLABEL_COUNT = 4;
extern GridLabelAdding *LATADDING[GRIDLABEL_COUNT];
extern GridLabelAdding *LONADDING[GRIDLABEL_COUNT];

void insert_addings(int interleaved, unsigned char *buf1, unsigned char *buf2,
                    unsigned char *buf3, int width, int height);
void get_cross(double *out, int flag, double a, double b);

namespace gryvane::legend {
// The labelled coordinates of one record: every value of its line sequence that gets a
// label, with the line position, after the automatic fill. Empty when the record is
// skipped. `latitude` selects the latitude table's rules.
struct GridLabelPlan {
    double line_position = 0;
    std::vector<double> values;
};
GridLabelPlan grid_label_plan(const GridLabelAdding &a, bool latitude);
// Frees the records of both tables and empties them.
void clear_grid_label_addings();
// The first free record of a table, creating its four on first use; null when all are used.
GridLabelAdding *next_grid_label_adding(bool latitude);
}  // namespace gryvane::legend
