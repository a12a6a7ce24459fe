// Application shell: shared globals filled at start-up, options and per-user defaults,
// the orderly stop, the message service and the small system wrappers. Nothing here
// needs X. The other public headers of app/:
//   app/forms.h          the form runtime, window slots and dialogs (X)
//   app/form_menus.h     the builders and callback binders of the generated forms (X)
//   app/display.h        visuals, colour maps and images on the screen (X; display code only)
//   app/display_logic.h  the display decisions and colour-table services that need no X
//   app/numeric.h        float-to-integer conversion with defined results
//   app/journal.h        the call journal of stand-ins, recorded while a test turns it on
//   app/sha256.h         SHA-256 of the update check
//   app/updater.h        the update launcher (records, hooks, services: src/README.md)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Widget scale of the generated forms.
extern float WIDGET_ZOOM_X;  // factor of every x and width
extern float WIDGET_ZOOM_Y;  // factor of every y and height
extern int WIDGET_ZOOM;      // the scale in percent ("-zoom" or the "zoom" resource)
extern int WIDGET_MARGIN;    // margins of the text fields; 0 at 89 % or less

// Run mode.
extern int NODISPLAY;         // 1 while a command file runs without a display
extern int NODISPLAYFROMNET;  // "-NODISPLAY": run driven by the workspace program
extern int JUSTALIST;         // "-LIST": print the file's content and exit

extern char *argv0;             // the program path as started, for the update launcher
extern char dirHome[340];       // the user's home directory, ending with "/"
extern char DRAVOSTHome[340];   // home directory of the workspace program ("-dirhome")
extern char *LOGINNAME;         // the user's login name
extern char *MAPDIRECT;         // maps directory (MAPPATH, GRYVANEMAPS); null: none
extern char SATELLITE[64];      // satellite family of the open file ("MODIS", "AIRS" …)
extern char text[4096];  // shared scratch buffer

// Temporary working files; the first field is the temporary directory, the rest belong
// to the granule model.
struct TempFileNames {
    char *tmpDir;
    std::string geometryFile;  // explicit geolocation file of command files; empty: none
    int renewTmpFiles;    // 1: another input file was opened; stale densified pairs go
    char *atmFiles[10];   // atmospheric-correction plane files while they live on disk
    // Densified geolocation (owned 512-byte names, null when none): the pair in use
    // aliases the 500 m or the 250 m pair; each pair remembers its input file.
    char *curLatFile;
    char *curLonFile;
    char *halfLatFile;
    char *halfLonFile;
    char *halfForFile;
    char *quarterLatFile;
    char *quarterLonFile;
    char *quarterForFile;
    char *refiFile;       // index-map files of the reprojection engine
    char *refjFile;
};
extern TempFileNames MISCFILES;

// Version stamp written into the built-in manuals.
extern const char GRYVANE_VERSION[8];
extern const char GRYVANE_DATE_EN[11];  // release date, English form
extern const char GRYVANE_DATE_FR[11];  // release date, French form

// Rounds half away from zero (NaN gives 0, out of range saturates).
int IROUND(double x);

// Per-user defaults (GryvaneDefaults).
extern int frenchmanual;     // 0 English, 1 French
extern char SIGNATURE[256];  // signature printed on plots and pages

// Built-in manuals; each is used as part 1 followed by part 2.
extern char EnglishManual1[];
extern char EnglishManual2[];
extern char FrenchManual1[];
extern char FrenchManual2[];

// ---- version stamp of the manuals (manual.cpp)
void Include_version_manual();

// ---- stop and signals (stop.cpp)
// Orderly stops through the one clean-up; never return.
[[noreturn]] void HDF_exitquit();
[[noreturn]] void HDF_exitquitok();
// The orderly stop at the end of a command file: 1 when a product could not be written.
[[noreturn]] void exit_batch_end();
void CollectSignals();
void CheckSignal(int sig);
void ExitSignal(const char *message, int status);

namespace gryvane {

// The steps of the clean-up, in the order they run.
struct CleanupSteps {
    void (*removeTmpFiles)();
    void (*removeAtmFiles)();
    void (*writeDefaults)();
    void (*closePhotometer)();
};
extern const CleanupSteps kCleanupSteps;
void run_cleanup(const CleanupSteps &steps);

// Text printed for a routed signal ("On unknown signal \n" for any other).
const char *signal_text(int sig);

// Read end of the pipe through which a routed signal wakes the main loop (-1 before
// CollectSignals).
int signal_wake_fd();
// Called by the main loop when the wake pipe is readable: runs the orderly stop.
void handle_signal_wake();

// Private working directory of this run (mkdtemp "Gryvane<pid>@<host>.XXXXXX" under the
// temporary directory), made on first use and locked while the run lives; removed at every
// stop. Making it first removes the directories that runs of this host no longer alive
// left there (killed: no stop ran).
const char *run_tmp_dir();
void remove_run_tmp_dir();
// Creates (mkstemp, mode of a plain creation) the hidden working copy of an output in the
// output's directory, ".gryvane-out.<pid>@<host>.XXXXXX"; the first time in a directory it
// first removes the copies that runs of this host no longer alive left there. Returns the
// open descriptor (name in `tmp`), or -1 with errno.
int make_output_copy(const std::string &output, std::string &tmp);

// A command line split into words at blanks and tabs (no shell, no quoting).
std::vector<std::string> split_command_words(const std::string &command);
// Runs a print spooler without a shell: the command's words, then `path` as one more
// argument; waits for it. True only when it started and ended with status 0.
bool run_spool_command(const std::string &command, const std::string &path);

// Temporary output files being written: a stop by signal removes them too. hold returns a
// slot (-1 when the path does not fit or every slot is taken).
int hold_stop_file(const char *path);
void release_stop_file(int slot);

// A product that could not be written: one message naming the file and the reason; a
// command file then ends with status 1 after its other commands ran.
void report_output_failure(const std::string &path, const char *reason);
// The same end status for a product whose caller has already said, in its own words, why
// it was not written.
void note_output_failure();
bool output_failure_seen();
void clear_output_failures();
// Status of a command file that reached its end.
int batch_end_status();

}  // namespace gryvane

// ---- options and defaults (options.cpp)
int ParseArgs(int index, const char *option, char *dest, int kind, int *found, int *number,
              char **argv, int argc, size_t destSize = 340);
void get_hdf_param_help(int argc, char **argv);
void Plot_Get_Options();
void Plot_Get_file_write();

namespace gryvane {
// dirHome as start-up sets it: $HOME followed by "/", or the password entry's home
// directory when HOME is unset.
void set_home_directory();
// "-zoom" and the "zoom" resource: scale factors and text-field margins.
void set_widget_zoom(int percent);
// Directory (ending with "/") that holds a path given on the command line; relative paths
// are joined with the working directory and "." and ".." resolved.
bool file_argument_directory(const char *path, char *out, size_t outSize);
// One line of the defaults file; unknown keywords are reported on standard output.
void read_defaults_line(const char *line);
}  // namespace gryvane

// ---- per-user settings (settings.cpp)
void load_mapdirect();
void save_mapdirect();
void load_mandirect();
void save_mandirect();

namespace gryvane {
// The settings directory: dirHome + "/.Gryvane".
std::string settings_directory();
// Path of a file in the settings directory: dirHome + "/.Gryvane/" + name.
void settings_path(const char *name, char *out, size_t outSize);
// Writes a per-user file through a temporary name in the same directory and a rename.
// Returns false (and leaves the old file) when it cannot be written.
// `mode` is the creation mode before the umask.
bool write_settings_file(const char *path, const char *content, size_t length,
                         unsigned mode = 0666);

// How a per-user file that holds one value writes it.
enum class SettingKind {
    Word,         // char * (malloc'd): the file's first word, written as it is
    Integer,      // int: "%d", no newline
    IntegerLine,  // int: "%d\n"
    Percent,      // float: "%.2f\n", read with "%g"
};
// One row of the table of one-value files: the file, its kind, the value the field starts
// with, the field, and the numbers a file may set (null: any number of the kind).
struct OneValueSetting {
    const char *file;
    SettingKind kind;
    double startValue;
    void *field;
    bool (*accept)(double value);
};
// The row of a file, or null.
const OneValueSetting *one_value_setting(const char *file);
// Reads the file into its field. False, with the field unchanged, when the file is missing
// or holds no value of its kind that the row accepts.
bool load_setting(const char *file);
// Writes the field (a Word field only when set) through write_settings_file.
bool save_setting(const char *file);
// Gives the field its start value back.
void reset_setting(const char *file);
// The colour-table number last chosen, as "LastColorLut" holds it.
extern int lastColorLut;
}  // namespace gryvane

// ---- message, quit and help dialogs (dialogs.cpp, help.cpp)
// Tells the user something: the message dialog, or stdout in a batch run.
void hdf_message(const char *message);
void HDF_messok();
void HDF_messdestroy();
void Zel_readexitHDF();
void HDF_quitok();
void HDF_quitquit();
void HDF_quitdestroy();
void HDF_Help();
void HDF_helphelp();
void HDF_map_Help(int topic);
void HDF_frenchmanual();
void HDF_helpbrowse();
void Zel_analtexthelp();
void HDF_helpexit();
void HDF_helpdestroy();

extern int oldmanual;   // language whose text is in the help window, -1 when none
extern int helpointer;  // resume position shared by every manual search

namespace gryvane {
// The manual of the current language, part 1 followed by part 2.
const char *help_manual_text();
// Key searched for a help topic (English or French manual); null when the topic has none.
const char *help_topic_key(int topic, int french);
// Searches `key` in `text` from helpointer, wrapping once; returns the position or -1 and
// moves helpointer past the hit.
long set_help_widget2(const char *text, const char *key, bool ignoreCase);
}  // namespace gryvane

// ---- system wrappers (app.cpp)
// The login name of the real user id; never null (empty when the user has no entry).
char *GETLOGIN();
int ISRIGHTHANDBUTTON(unsigned int mask);
int ISLEFTHANDBUTTON(unsigned int mask);
int ISNOTLEFTNOTRIGHT(unsigned int mask);
float RAND();
void GET_DATE(char *buffer);
uint32_t INET_ADDR(const char *address);
int64_t FSTAT(int fd);
// Last access time (seconds) of a file that opens for reading: 1, or -1 (time 0) when not.
int NSTAT(const char *path, long *accessed);
const char *STRCASESTR(const char *haystack, const char *pattern);
