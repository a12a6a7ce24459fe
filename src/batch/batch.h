// Services of the command-file language subsystem that other subsystems call: the batch
// entry, the line reader and dispatcher, the option tables, the directory commands, the
// mosaic output lists and the handlers of every keyword.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/quotes.h"
#include "export/batch_records.h"
#include "modis/batch_records.h"
#include "proj/proj.h"

// Computed levels and values of the labels of legends 0 .. last (at most 9) that are on,
// for the data range min .. max.
void COMPUTED_LABEL_SCALE(int last, double min, double max);

// ---- side files of mosaic runs (side_files.cpp), named after the command file
// Status line of a granule added to a mosaic, and its corners in the swath file when the
// granule outlines are on.
void set_status_file(const char *granulePath);
// Draws the outlines of the swath file into an interleaved RGB picture, lists them with
// their positions in the outline file and removes the swath file.
void insert_granules_swath(unsigned char *buffer, int width, int height);
// One outline edge (start and end as longitude, latitude); the start's picture position
// comes back (-1, -1 for an edge too long to draw).
void convert_and_draw(int code, double lon0, double lat0, double lon1, double lat1, int colour,
                      unsigned char *buffer, int width, int height, int *column, int *row);
// Picture position of a point in projection `code` (code 30 leaves the outputs alone).
void quickconvert(int code, double lon, double lat, int *column, int *row);
namespace gryvane {
// The next side file that cannot be opened is said again.
void reset_side_file_warning();
// The mosaic output whose granules the next status lines are, and whose picture the next
// outlines are drawn into; the outlines of other outputs stay in the swath file.
void set_swath_output(const std::string &output);
void forget_swath_lines();
}  // namespace gryvane
// A granule whose geolocation companion has another size is not added to a mosaic: says so,
// marks the run as failed and answers true.
bool companion_refused();

// ---- batch entry and recognition (command_file.cpp)
// Path of the command file being run, as typed on the command line.
extern std::string INPUTFILENAME;
// The logical line being run, and the number of its first physical line in the command
// file (0 outside a command file).
extern std::string current_line;
extern size_t current_line_number;

// Pre-pass: reads the first readable text file among the arguments and runs only its
// home, map and temporary directory commands. Returns 1 when a file was read.
int main_command_file_nanalfirst(int argc, char **argv);
// Main pass: runs the first argument that is a command file without a display and
// returns 1 after its end; 0 when no argument is a command file.
int main_command_file_nanal(int argc, char **argv);
// Hook of runs driven by the workspace program; returns its argument.
int NoDisplayMode(int argc);
// 1 when the file counts as text: at most 20 % of its first 2,000,000 bytes are outside
// printable ASCII, TAB, LF and CR (a file that cannot be opened counts as text).
int isfileASCII(const char *path);
int isstringascii(const unsigned char *bytes, size_t length);
// Reads the open file to its end; 1 when some line begins with a recognition keyword.
// Registers the outputs of the RGB mosaic lines on the way.
int isfilecommand(FILE *file);
// Fatal end of a command: full clean-up and status 255 (at once, without clean-up, while
// the pre-pass runs).
[[noreturn]] void HDF_exitquitNetERR();
namespace gryvane {
// End of the run for a command line refused before it ran (an option it does not know, a
// value outside its bounds): full clean-up and status 1.
[[noreturn]] void refuse_command_line();
// Fatal end of a data-set number the input does not hold ("select_sds_no error"), saying
// first why when the input holds no data set at all (not an HDF file, or none in it).
[[noreturn]] void end_on_data_set_number(int number, int count);
}  // namespace gryvane
// End of a run driven by the workspace program: full clean-up and status 0.
[[noreturn]] void HDF_exitquitNetOK();

// ---- line reader (line_reader.cpp)
namespace gryvane {
// Longest logical line that is run, and longest first word and string value.
constexpr size_t kMaxCommandLine = 65535;
constexpr size_t kMaxFirstWord = 511;
constexpr size_t kMaxOptionValue = 255;

// A line made ready for a scanner.
struct PreparedLine {
    std::string word;  // first word (cut to kMaxFirstWord characters)
    bool wordTooLong;  // the first word was longer than kMaxFirstWord
    size_t rest;       // index in the line just after the first word
};
// Blank and comment tests, remark removal and the first word, the same for every pass.
// False when the line carries no command. `recognition` also skips lines shorter than 2.
bool prepare_command_line(std::string &line, PreparedLine &out, bool recognition);
// Reads every logical line of the file and hands it to `scan`; the last line counts even
// without a final newline.
void for_each_command_line(FILE *file, std::string &buffer, void (*scan)(std::string &line));
}  // namespace gryvane

// Next byte of the file (0-255), -1 at its end or on a read error.
int getnewchar(FILE *file);
// Appends one physical line to the buffer; returns 10 (newline) or -1 (end of file).
int Ftr_get_linesimple(FILE *file, std::string &buffer);
// Reads one logical line (continuations joined) into the buffer; returns the ending
// character of its last physical line (10 or -1).
int Ftr_get_line(FILE *file, std::string &buffer);
// Runs a command file line by line, then removes the temporary files.
void Ftr_Get_file_read(FILE *file, const char *name);
// The pre-pass loop: each line goes to Ftr_get_scan_linefirst. Returns -1.
int Ftr_Get_file_readfirst(FILE *file, const char *name);
// 0 when the line is empty, begins with "#" or holds only blanks; otherwise 1 with the
// index of its first non-blank character.
int Ftrno_blk(size_t *index, const std::string &line);
// Removes the bracketed remarks outside double quotes; returns the former length.
size_t Ftr_filter_line(std::string &line);

// ---- dispatcher (dispatcher.cpp)
// 1 while the command CREATE_MODIS_SDS_JPEG_IMAGE runs.
extern int create_MODIS_SDS_JPEG_image;
// Runs one logical line (modified in place).
int Ftr_get_scan_line(std::string &line);
// Pre-pass scanner: only the home, map and temporary directory commands.
int Ftr_get_scan_linefirst(std::string &line);

// ---- number options (options.cpp)
struct CommandWordEntry {
    const char *key;
    double value;
};
constexpr int kCommandWordCount = 134;
extern CommandWordEntry WORDS[kCommandWordCount];
extern const char *const TF[2];
// Parses every number option of a command's text.
int Ftr_anallineoptions(const char *text);
// Parses one key of a prepared text; 1 when a number was stored.
int get_val(const char *text, const char *key);
void Set_Word(const char *key, double value);
double Get_Word(const char *key);
const char *get_TF(int n);

namespace gryvane {
// What a number option's text holds at its start.
enum class OptionNumber { Absent, Finite, NotFinite };
// Reads the number that `text` begins with (an optional sign, digits, point, exponent).
// NotFinite for "nan", "inf" or "infinity" in any case (a whole word, optionally signed)
// and for a number too large for a double; *value is set only for Finite, *used (when not
// null) to the characters read.
OptionNumber read_option_number(const char *text, double *value, size_t *used = nullptr);
// Ends the run for an option whose number is NaN or infinite, as any out-of-range number:
// "<what> is not a finite number!!" and the end of the command file with status 1.
[[noreturn]] void refuse_non_finite(const std::string &what);
// "KEY=value" with every digit the value needs; the stretch keys as Min= and Max=.
std::string option_text(const char *key, double value);
// "Line N: COMMAND: ", naming the line being run, for the messages of its options.
std::string command_label();
// The command's text as the number options are read from it: Min= and Max= renamed to
// Zin= and Zax=, blanks before an "=" removed.
std::string prepared_options(const std::string &text);
// True when `key` begins at `at` as a whole word (no letter, digit or "_" before it),
// without regard to case.
bool option_key_at(const char *text, size_t at, const char *key);
// Position of the first whole-word `key` at or after `from`, outside double quotes.
size_t find_number_key(const char *text, const char *key, size_t from);
// True when the command's text writes the number option `key`.
bool option_on_line(const char *text, const char *key);
// CLEAR_DATA's part of the number options: 116 keys back to their start values.
void clear_data_words();
// Every number option back to its start value.
void reset_words();
}  // namespace gryvane

// ---- string options (strings.cpp)
// A text option's slot: absent until first used. Every look at it while a command runs is
// held against that command's option table (the parsers' own looks are not).
class StringSlot : public std::optional<std::string> {
    using Base = std::optional<std::string>;

public:
    using Base::Base;
    using Base::operator=;
    explicit operator bool() const { return noted().has_value(); }
    bool has_value() const { return noted().Base::has_value(); }
    const std::string *operator->() const { return noted().Base::operator->(); }
    std::string *operator->() { return noted(), Base::operator->(); }
    const std::string &operator*() const { return *noted().Base::operator->(); }
    std::string &operator*() { return noted(), *Base::operator->(); }

private:
    const Base &noted() const;
};
struct CommandStringsRecord {
    StringSlot ProjectionTo, FileName, Color, FillColor, MaskColor, Command, PaperFormat,
        Orientation, PageTitle, Print, Type, Index, IndexR, IndexG, IndexB;
    StringSlot Scaling, RGBMode, CoastlineColor, RiverColor, ColorRank1, ColorRank2, ColorRank3,
        ColorRank4, ColorRank5, ColorRank6, BoundaryColor, OUTPUTSDSname, SDSName, SDSNameR,
        SDSNameG, SDSNameB, TickColor, ForegroundColor, BackgroundColor, TextFormat, FontName;
    StringSlot Labels, Format, Text, TitleColor, FrameColor, TopTitle, BottomTitle, CompressMode,
        Annotation, ColorLut, EnhanceLUTMode, LUTMode, FILEPART;
};
extern CommandStringsRecord STRINGS;
// Applies every key's rule to a command's text.
void Ftr_analstrings(const char *text);
namespace gryvane {
// The text slot of a key in the record, or null for a key that is a number.
StringSlot *string_slot(CommandStringsRecord &record, const char *key);
}  // namespace gryvane
// Rule W (one word), Q (quoted text) and I (slice expression) for one key.
void Ftr_analonestring(const char *text, const char *key, StringSlot &slot);
void Ftr_analonestring2(const char *text, const char *key, StringSlot &slot);
void Ftr_analonestring3(const char *text, const char *key, StringSlot &slot);
// Rule S: SDSNameR=, SDSNameG=, SDSNameB= and SDSName=, the last occurrence winning.
void Ftr_analonestringSDSName(const char *text);
// The last double-quoted text, or the last word, without its double quotes.
void Ftr_getlaststring(const char *text, std::string &out);

// ---- echo, shell and directory commands (directories.cpp)
// A name: the first word, or the text between double quotes without trailing blanks.
void get_directory_name(const char *rest, std::string &out);
// Removes trailing blanks, keeping at least the first character.
void check_right_space(std::string &text);
void Ftrdec_verbose(char *rest);
void Ftrdec_sendsystem(char *rest);
void Ftrdec_set_output_directory(char *rest);
void Ftrdec_set_home_directory(char *rest);
void Ftrdec_set_map_directory(char *rest);
void Ftrdec_set_tmp_directory(char *rest);
void Ftrdec_set_input_directory(char *rest);
void Ftrdec_set_geometry_file(char *rest);

// ---- mosaic output lists (mosaic_lists.cpp)
struct MosaicOutputEntry {
    int count;          // RGB mosaic commands still to run for this output (8421: never used)
    int createJpeg;     // picture requests
    int createGeotiff;
    std::string name;   // FileName= as written; empty for a free entry
};
struct SdsMosaicOutputEntry {
    int numberType;     // 8421 in the first entry: never used
    std::string name;   // empty for a free entry
};
constexpr int kMosaicOutputCount = 1024;
extern MosaicOutputEntry JPEGRGBOUT[kMosaicOutputCount];
extern SdsMosaicOutputEntry JPEGSDSOUT[kMosaicOutputCount];
void load_dumprgbfilename(const char *text);
int check_dumprgbfilename(const char *name);
void print_dumprgbfilename();
void load_dumpfilename(const char *name, int numberType);
void clear_dumpfilename();
namespace gryvane {
// Both lists back to their never-used state.
void reset_mosaic_lists();
}  // namespace gryvane

// ---- input file command (input_file.cpp)
// Empty after a plain input name; after a pattern, the directory of the listed files,
// ending with "/".
extern std::string HDFFILENAME;
constexpr int kInputListSize = 3072;
// Input file names of the last pattern, relative to HDFFILENAME; empty slots are unused.
extern std::vector<std::string> LDIRITEMSBK;
// SET_INPUT_HDF_FILE; echo 1 lets VERBOSE print an opened file.
void Ftrdec_set_input_file(char *rest, int echo);
// Lists the directory (normalised to end with "/") into the first of `capacity` slots:
// hidden names left out, directories marked with "/", byte order, only the names that
// match fileFilter; placeholder entries for a missing or empty directory and after a
// listing cut at capacity - 2.
void ListDirBK(std::string &directory, std::vector<std::string> &list, int capacity);
// Keeps the first `count` entries that match fileFilter, moved to the front in order.
void FilterBK(std::vector<std::string> &list, int count);

// ---- settings with a declared life (setting_lives.cpp)
namespace gryvane {
// Where a kept setting ends: never before the file's end (CLEAR_DATA aside), at the next
// input, at each choice of a data set, or before the next line.
enum class SettingLife { File, Input, Selection, Line };
struct SettingLifeEntry {
    const char *setting;  // an option key ("Index=") or a record ("INDEX")
    SettingLife life;
    void (*reset)();      // puts it back at the end of its life; null for the file's
};
// The one table of the kept settings and their lives.
extern const SettingLifeEntry SETTING_LIVES[];
extern const size_t SETTING_LIFE_COUNT;
// The life of a setting; a setting the table does not name lives for the file.
SettingLife setting_life(const char *setting);
// Puts back every setting whose life ends at `boundary` (a new input also ends the
// selection's).
void end_setting_lives(SettingLife boundary);
// True for a command that makes a product: the options its line writes live for the line.
bool product_command(const char *keyword);
// True for an option that a line of the product command writes for the lines after it,
// as the command's option table gives its life.
bool product_line_keeps(const char *keyword, const char *key);
// Called with the keyword of each line just before its command runs.
void begin_command_line(const char *keyword);
// No line's options are waiting to be put back (a fresh run).
void forget_line_settings();
}  // namespace gryvane

// ---- data-set selection (sds_selection.cpp)
// Makes the data set chosen by SELECT_SDS the current content entry of the input file and
// builds its attribute text; ends the run when it does not exist.
void SDS_SELECTION();
// In list mode with no file named yet, names the last listed file as HDFFileName.
void get_one_file();

// ---- slice expressions and pixel-filter masks (slice_index.cpp)
// INIT_INDEX with the expression, or with none (the data set's default slice) when it is
// absent or empty.
void INIT_ALL_INDEX(int32_t line, const char *expression);
// Fills INDEX for the data set on that content-list line from a slice expression.
void INIT_INDEX(int32_t line, const char *expression);
// Re-resolves every pixel-filter mask for the newly opened file and builds the mask.
void INIT_MASK_INDEX();
// Replaces a mask file name by the candidate that belongs to the input granule (only when
// `length`, the characters of its last component before the "*", is not 0).
void INIT_INDEX_FILENAME(int32_t length, char *&name);
// Resolves one pixel-filter condition: rank (left as it was when the data set is missing),
// 6 sizes, 6 entries, width, height and layer dimensions.
void INIT_INDEX_PIXELFILTER(const char *maskfile, const char *dataset, const char *expression,
                            int32_t *rank, int32_t *sizes, int32_t *entries, int32_t *width,
                            int32_t *height, int32_t *layer);

// ---- option helpers of the image commands (option_helpers.cpp)
// The composite type saved by SET_IMAGE_COMPOSITE or CLEAR_DATA.
extern int SAVEMAINWINDOWTYPE;
void SET_ENHANCE_VALUE();
void SET_CONVERTMINMAX();
void SET_SCALING();
int CHECK_EMISSIVEBAND();
void clear_strings();
int set_switch_window_type();
// Names of the LUT modes in the echoes: "Linear", "Log" (image_commands.cpp).
extern const char *const LUTMode[2];

// ---- style names (styles.cpp); a name counts wherever it occurs in the text, any case
// Colour code of the first colour name (earliest position); 1 (white) when none.
int Ftrdec_colorstyle(const char *text);
// Built-in colour-table number of the first table name; -1 when none.
int Ftrdec_lutstyle(const char *text);
// Paper code of the last paper name; 1 (A4) when none.
int Ftrdec_paperformat(const char *text);
namespace gryvane {
// The text holds a colour name (as Ftrdec_colorstyle finds one).
bool names_colour(const char *text);
// The colour names and the built-in colour-table names, as a list for messages.
std::string colour_names();
std::string colour_table_names();
}  // namespace gryvane
// 1 when the last image-kind name is "SDS"; otherwise MAINWINDOWTYPE.
int Ftrdec_imagestyle(const char *text);
// Fills the three 256-entry tables from a colour-table file of "index red green blue"
// lines, looked up as named, in <maps>/Luts/ and in <parent of maps>/Luts/; 1 when read,
// 0 (tables all 0) when none of the three opens.
int check_and_read_lut(const char *name, uint16_t *red, uint16_t *green, uint16_t *blue);

// ---- river part of the map overlay commands (map_overlays.cpp)
// River switches and colours of ADDINGS from the parsed river options.
void set_river_addings();
// The river part of the VERBOSE echo and its final newline.
void print_rivers();

// ---- output projection command (projection_command.cpp)
// Projection names of the command language by projection code, "*" ending the table.
extern const char *const PROJECTION[34];
// Bounded lookup: "NONE" for a code without a name.
const char *command_projection_name(int code);
void Ftrdec_sendsetprojectionto(char *rest);
// The projection code of paramsTO from the ProjectionTo= text: the name it is (any case),
// else 28 (linear).
void SET_PARAMSTO_PROJTYPE();
// Parallels, offsets, radius, rows, zone, datum and scale factor of paramsTO from the
// options.
void SET_PARAMSTO_PARAMETERS();
// The parameters that differ from their defaults as command-file continuation lines, and
// a final newline.
void print_projection_param(ProjectionParams params);

// ---- output geometry of batch images (geometry.cpp)
// The workspace plane written last: plane, X, Y, width (0: nothing remembered), height and
// the single-plane flag (0 for RGB planes).
struct LastWorkspaceGeometry {
    int plane;
    int x;
    int y;
    int width;
    int height;
    int singlePlane;
};
extern LastWorkspaceGeometry LASTDRXGEOMETRY;
// USERGEOMETRY's box and paramsTO's centre from the options of the command line.
void set_user_geometry();
namespace gryvane {
// A box on a line that holds none of the granule's positions: says so with both boxes
// ("nothing written!!") and marks the run as failed.
void say_box_without_data(double latMin, double latMax, double lonMin, double lonMax);
// The positions of the granule in force are known (its geolocation, or its grid's).
bool granule_positions_known();
// Those positions are known and none lies in the box.
bool box_beside_granule(double latMin, double latMax, double lonMin, double lonMax);
// After set_user_geometry: false, and said as above, when the output box holds none of
// the granule's positions; true when no box is given or the positions are not known.
bool user_box_holds_data();
// Once the slice is chosen: false, said as a mosaic says a granule of only fill ("no valid
// data in FILE") and the run marked as failed, when the selected data set holds nothing but
// its own _FillValue in the output box, or in the window of 1-based columns and lines that
// a raw export cuts for its box. Decided on the stored values before anything is projected
// or written; true when there is no box or the data set cannot be judged so.
bool user_box_holds_valid_data();
bool window_holds_valid_data(int firstColumn, int lastColumn, int firstLine, int lastLine);
// The same for a granule of a mosaic command: a granule beside the box is passed by without
// a word; the command's end says it (with the granules' extent) and fails the run only
// when no granule was added.
void begin_mosaic_box();
bool mosaic_granule_in_box();
void end_mosaic_box(bool added);
}  // namespace gryvane
namespace gryvane {
// Largest output side and cell count of any command: the index maps and the image buffers
// are sized from them, with cell positions held in 32 bits.
constexpr double kMaxOutputSide = 1000000;
constexpr double kMaxOutputCells = 2147483647.0;
// Empty when an output of width x height fits the cap; otherwise why it does not.
std::string sizes_too_large(double width, double height);
// Every size option in force (Width=, Height=, WidthTo=, HeightTo=) meets the cap before
// anything is sized: a size beyond it, or below 0, ends the run with status 1, the line
// named.
void refuse_large_size_options();
// The size a command asks for, after the cap and the memory: its own Width= and Height=
// when the line gives either, else WidthTo= and HeightTo= of the projection in force (0:
// free).
void command_output_size(int *width, int *height);
// Once the output grid is fixed (from an asked size, a half-given one whose other side
// follows the box, or the box alone): the same end when it is beyond the cap or beyond the
// memory the machine has for it.
void refuse_large_grid();
// Bytes an output cell takes while a product is made (index maps, value and colour planes,
// the picture and its overlays), rounded up from the largest product's.
constexpr double kBytesPerOutputCell = 16;
// Memory the run may still take: the machine's available memory, within the bound on the
// address space when there is one; -1 when unknown.
double available_memory();
// Empty when an output of width x height fits in the available memory (or the memory is
// unknown); otherwise why it does not, with the sizes named.
std::string memory_too_small(double width, double height);
// Ends the run with status 1, the line named, when it does not: before anything is sized.
void refuse_without_memory(double width, double height);
}  // namespace gryvane
// Output size and pixel scale of TOWOMOD for a finished mosaic of that size; 0 (scales
// unchanged) when the size or the box gives no scale.
int set_toscaxtoscay(int width, int height);
// Guards Plane= (only for runs driven by the workspace program) and remembers the plane
// geometry of an export (end 0) or forgets it (end 1).
void set_last_dravost_geometry(int end, int singlePlane);

// ---- the other handlers of the dispatcher, each in the file of its command family
void Ftrdec_set_sds_name(char *rest);                   // sds_selection.cpp
void Ftrdec_anciliary_print(char *rest);
void Ftrdec_export_MODIS_JPEG(char *rest);              // image_commands.cpp
void Ftrdec_export_MODIS_GEOTIFF(char *rest);
void Ftrdec_export_MODIS_SDS_JPEG(char *rest);
void Ftrdec_export_MODIS_SDS_GEOTIFF_IMAGE(char *rest);
void Ftrdec_export_MODIS_GEOTIFF_SDS(char *rest);
void Ftrdec_export_MODIS_RGB(char *rest);
void Ftrdec_export_MODIS_RGB_mosaic(char *rest);        // rgb_mosaic.cpp
void Ftrdec_export_MODIS_RGB_HDF_mosaic(char *rest);
// One granule (HDFFileName) of an RGB mosaic command; first is 1 for the first granule.
void Ftrdec_export_MODIS_RGB_mosaicloop(char *rest, int first);
void Ftrdec_export_MODIS_RGB_HDF_mosaicloop(char *rest, int first);
void Ftrdec_clear_data(char *rest);                     // clear_data.cpp
// Pixel background marker: no SET_PIXEL_BACKGROUND since the last CLEAR_DATA.
constexpr float kNoPixelBackground = 842184;
// Last background, fill and mask grey levels, then the pixel background value.
extern float SETPIXELBACKGROUND[4];
void Ftrdec_set_image_background(char *rest);           // background_filters.cpp
void Ftrdec_set_pixel_background(char *rest);
void Ftrdec_set_modis_pixel_filter(char *rest);
void Ftrdec_set_pixel_filter(char *rest);
// Polar part mosaic of the RGB mosaic command (rgb_mosaic.cpp), set by SET_MISC_OPTIONS.
struct ExtraBandsLocal {
    int on;
    int width;
    int height;
    char *file;  // owned part-file name; null while off
    short flags[512];  // raised for each granule-index byte value the part file holds
};
extern ExtraBandsLocal EXTRABANDSLOCAL;
void Ftrdec_set_image_composite(char *rest);            // option_commands.cpp
void Ftrdec_send_sds_enhance(char *rest);
void Ftrdec_send_color_scale_name(char *rest);
void Ftrdec_set_misc_options(char *rest);
void Ftrdec_set_borderlightning(char *rest);
void Ftrdec_send_exit(char *rest);
void Ftrdec_earth_icon(char *rest);                     // earth_icon.cpp
// The icon's box follows a mosaic's output area when that area has one.
void move_earthicon();
void Ftrdec_export_MODIS_SDS_mosaic(char *rest);        // sds_mosaic.cpp
// 1 when the day/night options exclude the open granule from a mosaic.
int EJECT_FLAG_TEST();
void Ftrdec_export_MODIS_SDS_HDF_mosaic(char *rest);
// One granule (HDFFileName) of a data-set mosaic command; first is 1 for the first granule.
void Ftrdec_export_MODIS_SDS_mosaicloop(char *rest, int first);
void Ftrdec_export_MODIS_SDS_HDF_mosaicloop(char *rest, int first);
// New mask (malloc'd, one bit per value, most significant bit first) of the values equal
// to the pixel background value, compared by number type; null when memory is short.
void fill_image_background(int unused, const void *data, int numberType, long count,
                           unsigned char **mask);
void Ftrdec_create_MODIS_HDF_image(char *rest);         // hdf_raster.cpp
void Ftrdec_export_MODIS_SDS_HDF_image(char *rest);
void Ftrdec_export_MODIS_raw_sds(char *rest);           // raw_export.cpp
void Ftrdec_export_raw_sds(char *rest);
void Ftrdec_export_MODIS_raw_sds_to_hdf(char *rest);
void Ftrdec_export_raw_sds_to_hdf(char *rest);
// Expansion mode and expanded axis of OUTFILE for the selected data set and the
// ExpandGeolocation= option.
void is_an_expand_SDS();
// Box mode: the 1-based window of the option box, also stored in EXPORT_GEOLOCATION;
// sampling mode: only EXPORT_GEOLOCATION is filled. False when the box holds no data.
bool compute_geolocation(int *firstColumn, int *lastColumn, int *firstLine, int *lastLine);
void Ftrdec_export_MODIS_projected_sds(char *rest);     // projected_export.cpp
void Ftrdec_export_MODIS_projected_sds_to_hdf(char *rest);
void Ftrdec_export_projection(char *rest);
void Ftrdec_earth_maps(char *rest);                     // map_overlays.cpp
void Ftrdec_earth_grids(char *rest);
void Ftrdec_send_dravost_map(char *rest);
void Ftrdec_add_scale_to_image(char *rest);             // annotations.cpp
void Ftrdec_add_text_to_image(char *rest);
void Ftrdec_add_latlab_to_image(char *rest);
void Ftrdec_add_lonlab_to_image(char *rest);
void Ftrdec_add_image_frame(char *rest);
// Index of the colour-scale legend filled last; -1 when none.
extern int CURCOLSCA;
// Empties the text and grid-label tables.
void clear_TEXTADDING();
void Ftrdec_send_to_printer(char *rest);                // print_commands.cpp
void Ftrdec_send_to_PS_File(char *rest);
void Ftrdec_modis_geometry_print(char *rest);
// Destination 0 printer, 1 PostScript file; 1 when the page was delivered.
int Ftrdec_send_to_printer2(char *rest, int destination);
// The current composite (or one data set) with its overlays as three new planes of
// TOWOMOD's requested size; 1 when the red plane exists.
int compute_color_image(unsigned char **red, unsigned char **green, unsigned char **blue);
void Ftrdec_modis_geometry_print_loop();
// Latitude min, max, longitude min, max covering the granules reported so far; equal
// latitudes: none yet.
extern double COMMONZONE[4];
void Ftrdec_pixeldumpset(char *rest);                   // pixel_dump.cpp
void Ftrdec_pixeldumpoption(char *rest);
void Ftrdec_pixeldump(char *rest);
void Ftrdec_pixeldumploop(char *rest);
// Reads the Point=, POLDER= and LCPoint= words of a PIXEL_DUMP line into PIXEL_DUMP; the
// number of points read (0 for none or three, 1 for a POLDER cell).
int decode_points(const char *text);
// The text without its double quotes.
void filtercote(std::string &out, const char *text);
// The part of a content-list line after its first ")" with every blank removed.
void STRCPYN(std::string &out, const char *text);
void Ftrdec_add_global_attr(char *rest, int kind);      // user_attributes.cpp
void Ftrdec_clear_global_attr(char *rest, int kind);
namespace gryvane {
// Says once how many attributes found the table full (the run then ends with status 1).
void report_dropped_attributes();
}  // namespace gryvane

namespace gryvane {
// Puts every table of the language back to its start state (test fixtures only).
void reset_command_tables();
}  // namespace gryvane
