// Image annotation commands: colour-scale legends, texts, latitude/longitude labels and a
// framed title, drawn into the images of later commands.
#include "batch/batch.h"
#include "batch/handler_text.h"

#include "export/export.h"
#include "imageview/colour_tables.h"
#include "overlay/legend.h"
#include "plot/plot.h"

#include <string>

using gryvane::handler::default_text;
using gryvane::handler::has_text;
using gryvane::handler::text_of;
using gryvane::handler::word;

// Turns annotation command lines into entries that hold position, size, colours, font and text.
// The add commands first put defaults into the shared option words, then have the line parsed over
// them, and last copy words and STRINGS slots into an entry; the reset has to come first, or
// values from an earlier command would show through. Legends go into COLORSCALE at the index
// CURCOLSCA, which is -1 while there is none, texts and grid labels into entries handed out by
// gryvane::legend, and the frame into the single ADDFRAMETOFILE. With HDFVERBOSE set, the command
// is echoed with the values in use.
int CURCOLSCA = -1;

namespace {

constexpr size_t kFontNameLength = 30;

// The words are shared by key between commands, so an option missing from the line reads as the
// default set here.
void reset_words(std::initializer_list<std::pair<const char *, double>> defaults) {
    for (const auto &d : defaults) Set_Word(d.first, d.second);
}

// Colour code of a colour slot, after putting its default in place.
int colour_of(StringSlot &slot, const char *fallback) {
    // The default goes into the slot itself, so the echo can print the colour name in use even
    // when the command gave none.
    default_text(slot, fallback);
    return Ftrdec_colorstyle(slot->c_str());
}

// The font slot cut to its longest name, "Courb.ttf" when empty.
std::string font_name() {
    // The cut changes the shared slot, not a copy: a name of 34 characters loses its last four,
    // one of 30 stays whole.
    if (STRINGS.FontName && STRINGS.FontName->size() > kFontNameLength)
        STRINGS.FontName->resize(kFontNameLength);
    default_text(STRINGS.FontName, "Courb.ttf");
    return *STRINGS.FontName;
}

// A number format from its slot (default "%.1f"); "%.2f" when it is not usable.
std::string number_format(StringSlot &slot) {
    // The replacement "%.2f" is returned but not stored in the slot, so an echo of the slot shows
    // the format as it was given.
    default_text(slot, "%.1f");
    return Format_valid(slot->c_str()) ? *slot : std::string("%.2f");
}

const char *kIndent = "           ";

}  // namespace

// Fills the next free legend entry from the command line. An entry can have its own colour table,
// or empty table vectors when no ColorLut is given.
void Ftrdec_add_scale_to_image(char *rest) {
    reset_words({{"X=", 10}, {"Y=", 10}, {"Width=", 128}, {"Height=", 40}, {"SizeFactor=", 2},
                 {"UpLeftSide=", 0}, {"NoTicks=", 0}});
    // Emptied before parsing, because a filled slot makes the legend take its own table; a name
    // left by an earlier command would do so too.
    STRINGS.ColorLut.reset();
    gryvane::handler::parse_line(rest);
    gryvane::refuse_large_size_options();
    // Legends beyond the table are ignored.
    if (CURCOLSCA + 1 >= COLORSCALE_COUNT) return;
    // Advanced only after the check above, so the index stays inside the table: from -1 the first
    // legend takes entry 0, and the last accepted one takes COLORSCALE_COUNT - 1.
    ++CURCOLSCA;
    ColorScaleLegend &e = COLORSCALE[CURCOLSCA];
    if (has_text(STRINGS.ColorLut)) {
        // Sized before loading, since the loaders get bare pointers and cannot grow the vectors.
        e.lut_red.assign(256, 0);
        e.lut_green.assign(256, 0);
        e.lut_blue.assign(256, 0);
        // A style number of 0 or more selects load_color_lut; for a negative one the text itself
        // goes to check_and_read_lut.
        const int lut = Ftrdec_lutstyle(STRINGS.ColorLut->c_str());
        if (lut >= 0) load_color_lut(lut, e.lut_red.data(), e.lut_green.data(), e.lut_blue.data());
        else check_and_read_lut(STRINGS.ColorLut->c_str(), e.lut_red.data(), e.lut_green.data(),
                                e.lut_blue.data());
    } else {
        // Emptied so that an entry filled before does not keep its former table.
        e.lut_red.clear();
        e.lut_green.clear();
        e.lut_blue.clear();
    }
    e.size_factor = float(Get_Word("SizeFactor="));
    e.no_ticks = word("NoTicks=");
    e.labels_up_left = word("UpLeftSide=");
    e.tick_color = colour_of(STRINGS.TickColor, "RED");
    e.text_color = colour_of(STRINGS.ForegroundColor, "BLACK");
    e.text_background = colour_of(STRINGS.BackgroundColor, "TRANSPARENT");
    e.label_format = number_format(STRINGS.TextFormat);
    default_text(STRINGS.FontName, "Courb.ttf");
    e.font_name = *STRINGS.FontName;
    // Has to run before the label list is read, which writes through pointers into the entry's
    // label arrays.
    gryvane::legend::create_label_arrays(e);
    // A label text of fewer than two characters is passed over, and the entry keeps what
    // create_label_arrays left in it.
    if (STRINGS.Labels && STRINGS.Labels->size() >= 2)
        anal_label_list_values(*STRINGS.Labels, e.label_levels.data(), e.label_values.data(),
                               e.label_texts, e.level_tokens, &e.label_count, COLORSCALE_LABELS);
    e.x = float(Get_Word("X="));
    e.y = float(Get_Word("Y="));
    e.width = float(Get_Word("Width="));
    e.height = float(Get_Word("Height="));
    // Set after the other fields, so the entry is complete when it is switched on.
    e.on = 1;
    if (!HDFVERBOSE) return;
    printf("add_scale_to_image X=%d Y=%d Width=%d Height= %d", word("X="), word("Y="),
           word("Width="), word("Height="));
    if (STRINGS.ColorLut && STRINGS.ColorLut->size() >= 2)
        printf("  ColorLut=\"%s\"", STRINGS.ColorLut->c_str());
    printf("\\\n%sTickColor=%s ForegroundColor=%s Textbackground=%s \\\n", kIndent,
           text_of(STRINGS.TickColor), text_of(STRINGS.ForegroundColor),
           text_of(STRINGS.BackgroundColor));
    printf("%sTextFormat=\"%s\" FontName=%s SizeFactor=%.1f UpLeftSide=%s NoTicks=%s\\\n", kIndent,
           text_of(STRINGS.TextFormat), text_of(STRINGS.FontName), double(e.size_factor),
           get_TF(e.labels_up_left), get_TF(e.no_ticks));
    printf("%sLabelPosition=\"%s\"\n", kIndent, text_of(STRINGS.Labels));
}

// The text comes from the Text option or, failing that, from the last string of the line. With
// neither, the command ends before an entry is taken.
void Ftrdec_add_text_to_image(char *rest) {
    reset_words({{"X=", 10}, {"Y=", 10}, {"SizeFactor=", 1}, {"Rotation=", 0}, {"Border=", 0}});
    Ftr_anallineoptions(rest);
    // An empty string rather than a reset slot: a text from an earlier command cannot come back,
    // and the slot holds a string to copy below when the line has no Text option.
    STRINGS.Text = "";
    Ftr_analstrings(rest);
    std::string text = *STRINGS.Text;
    if (text.empty()) Ftr_getlaststring(rest, text);
    if (text.empty()) return;
    // Requested only once there is a text to draw, so an empty command uses up no entry. Without
    // an entry the command ends silently.
    TextAdding *e = gryvane::legend::next_text_adding();
    if (!e) return;
    e->x = float(Get_Word("X="));
    e->y = float(Get_Word("Y="));
    e->size_factor = float(Get_Word("SizeFactor="));
    e->border = word("Border=");
    e->rotation = float(Get_Word("Rotation="));
    e->annotation_text = text;
    e->text_color = colour_of(STRINGS.ForegroundColor, "BLACK");
    e->text_background = colour_of(STRINGS.BackgroundColor, "TRANSPARENT");
    e->font_name = font_name();
    if (!HDFVERBOSE) return;
    printf("add_text X=%d Y=%d Border=%d SizeFactor=%.1f Rotation=%.2f \\\n", word("X="),
           word("Y="), e->border, double(e->size_factor), double(e->rotation));
    printf("%sForegroundColor=%s Textbackground=%s FontName=%s \\\n", kIndent,
           text_of(STRINGS.ForegroundColor), text_of(STRINGS.BackgroundColor),
           e->font_name.c_str());
    printf("%sText=\"%s\"\n", kIndent, text.c_str());
}

namespace {

// The keys of one kind of grid labels: latitude labels stand along a meridian.
struct LabelKeys {
    bool latitude;
    const char *name;      // of the command in its echo
    const char *position;  // the line the labels stand on
    // Option keys including their "=", used alike for setting the default, reading the value and
    // printing the echo.
    const char *min, *max, *step, *ref;
    const char *refSpacing;  // before the reference in the echo
};

// Shared body of both grid label commands. They differ only in the keys of k and in the kind of
// entry asked for.
void add_grid_labels(const LabelKeys &k, const char *rest) {
    // 8421 marks an option that was not given; the echo leaves out a reference that still has this
    // value.
    reset_words({{k.position, 8421}, {"SizeFactor=", 1}, {"Rotation=", 0}, {"Border=", 0},
                 {k.min, 0}, {k.max, 0}, {k.step, 0}, {k.ref, 8421}, {"LabelStep=", 1}});
    gryvane::handler::parse_line(rest);
    GridLabelAdding *e = gryvane::legend::next_grid_label_adding(k.latitude);
    if (!e) return;
    e->size_factor = float(Get_Word("SizeFactor="));
    e->border = word("Border=");
    e->rotation = float(Get_Word("Rotation="));
    e->line_position = float(Get_Word(k.position));
    e->range_min = float(Get_Word(k.min));
    e->range_max = float(Get_Word(k.max));
    e->step = float(Get_Word(k.step));
    e->label_step = word("LabelStep=");
    e->reference = float(Get_Word(k.ref));
    e->text_color = colour_of(STRINGS.ForegroundColor, "BLACK");
    e->text_background = colour_of(STRINGS.BackgroundColor, "TRANSPARENT");
    e->font_name = font_name();
    e->number_format = number_format(STRINGS.Format);
    if (!HDFVERBOSE) return;
    printf("%s  Border=%d SizeFactor=%.1f Rotation=%.2f \\\n", k.name, e->border,
           double(e->size_factor), double(e->rotation));
    printf("%sForegroundColor=%s Textbackground=%s FontName=%s  Format=\"%s\" LabelStep=%d \\\n",
           kIndent, text_of(STRINGS.ForegroundColor), text_of(STRINGS.BackgroundColor),
           e->font_name.c_str(), text_of(STRINGS.Format), e->label_step);
    printf("%s%s%.3f %s%.3f  %s%.3f %s%.3f", kIndent, k.position, double(e->line_position), k.min,
           double(e->range_min), k.max, double(e->range_max), k.step, double(e->step));
    // The comparison is exact although the field is a float, because 8421 has an exact float
    // representation.
    if (e->reference != 8421) printf("%s%s%.3f", k.refSpacing, k.ref, double(e->reference));
    printf("\n");
}

}  // namespace

void Ftrdec_add_latlab_to_image(char *rest) {
    add_grid_labels({true, "add_latitude_labels", "Longitude=", "LatitudeMin=", "LatitudeMax=",
                     "LatitudeStep=", "LatitudeRef=", " "},
                    rest);
}

void Ftrdec_add_lonlab_to_image(char *rest) {
    add_grid_labels({false, "add_longitude_labels", "Latitude=", "LongitudeMin=", "LongitudeMax=",
                     "LongitudeStep=", "LongitudeRef=", "   "},
                    rest);
}

// There is one frame record, so a second command replaces the first completely, options not
// repeated included.
void Ftrdec_add_image_frame(char *rest) {
    reset_words({{"Size=", 0}, {"Red=", 128}, {"Green=", 128}, {"Blue=", 128}, {"TitleSizeFactor=", 1}});
    gryvane::handler::parse_line(rest);
    ImageFrameAdding &f = ADDFRAMETOFILE;
    // Without a name the colour code is 2. The slot is not filled with a default here, unlike in
    // colour_of, so the echo shows it as the line left it.
    f.frameColor = has_text(STRINGS.FrameColor) ? Ftrdec_colorstyle(STRINGS.FrameColor->c_str()) : 2;
    f.titleColor = has_text(STRINGS.TitleColor) ? Ftrdec_colorstyle(STRINGS.TitleColor->c_str()) : 2;
    f.size = word("Size=");
    f.red = word("Red=");
    f.green = word("Green=");
    f.blue = word("Blue=");
    f.titleSizeFactor = float(Get_Word("TitleSizeFactor="));
    f.fontName = has_text(STRINGS.FontName) ? *STRINGS.FontName : std::string("Courb.ttf");
    f.topTitle = text_of(STRINGS.TopTitle);
    f.bottomTitle = text_of(STRINGS.BottomTitle);
    if (!HDFVERBOSE) return;
    printf("add_image_frame  Size=%d Red=%d Green=%d Blue=%d   FrameColor=\"%s\"    \\\n", f.size,
           f.red, f.green, f.blue, text_of(STRINGS.FrameColor));
    printf("%sFontName=\"%s\"  TitleColor=\"%s\" TitleSizeFactor=%f   \\\n", kIndent,
           f.fontName.c_str(), text_of(STRINGS.TitleColor), double(f.titleSizeFactor));
    printf("%sTopTitle=\"%s\"   \\\n%sBottomTitle=\"%s\" \n", kIndent, f.topTitle.c_str(), kIndent,
           f.bottomTitle.c_str());
}

// Drops the texts and both kinds of grid labels; the legends counted by CURCOLSCA and the image
// frame are not touched.
void clear_TEXTADDING() {
    gryvane::legend::clear_text_addings();
    gryvane::legend::clear_grid_label_addings();
}
