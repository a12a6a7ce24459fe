// Batch entry: the text test, the recognition of command files, the directory pre-pass,
// the run of a whole file and the two exits of the language.
#include "batch/batch.h"
#include "batch/option_table.h"
#include "batch/hooks.h"
#include "modis/pixel_dump.h"

#include "app/app.h"
#include "app/hook.h"
#include "hdf/regular_file.h"
#include "modis/modis.h"

#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

std::string INPUTFILENAME;
std::string current_line;
size_t current_line_number = 0;

namespace gryvane {
namespace {

bool prePassRunning = false;
int recognised = 0;  // recognition keywords met by the current isfilecommand

// Keywords whose presence makes a text file a command file (compared over the whole word).
const char *const kRecognitionKeywords[] = {
    "VERBOSE", "SEND_SYSTEM", "SET_INPUT_DIRECTORY", "SET_OUTPUT_DIRECTORY",
    "SET_INPUT_HDF_FILE", "SELECT_SDS", "ANCILIARY_PRINT", "MODIS_GEOMETRY_PRINT",
    "EXPORT_MODIS_RAW_SDS", "EXPORT_RAW_SDS", "EXPORT_MODIS_PROJECTED_SDS",
    "EXPORT_MODIS_RAW_SDS_TO_HDF", "EXPORT_MODIS_PROJECTED_SDS_TO_HDF",
    "CREATE_MODIS_RGB_IMAGE", "CREATE_MODIS_JPEG_IMAGE", "CREATE_MODIS_GEOTIFF_IMAGE",
    "EXPORT_MODIS_GEOTIFF_SDS", "CREATE_MODIS_SDS_JPEG_IMAGE",
    "CREATE_MODIS_SDS_GEOTIFF_IMAGE", "SET_PROJECTION_TO_GEOMETRY",
    "CREATE_MODIS_RGB_MOSAIC", "CREATE_MODIS_RGB_HDF_MOSAIC", "CREATE_MODIS_SDS_MOSAIC",
    "CREATE_MODIS_SDS_HDF_MOSAIC", "SET_MODIS_PIXEL_FILTER", "SEND_TO_PRINTER",
    "SEND_TO_PS_FILE", "SEND_EXIT", "SET_BORDERLIGHTNING", "SET_MISC_OPTIONS",
};

// The argument opened for reading, or null: only a regular file is a command file (a FIFO
// would hold the start-up in its open).
FILE *open_argument(const char *path) { return open_regular_stream(path); }

void scan_recognition_line(std::string &line) {
    if (line.size() > kMaxCommandLine) return;
    PreparedLine prepared;
    if (!prepare_command_line(line, prepared, true) || prepared.wordTooLong) return;
    for (const char *keyword : kRecognitionKeywords) {
        if (strcasecmp(prepared.word.c_str(), keyword) == 0) ++recognised;
    }
    // RGB mosaic outputs are counted before anything runs; a line its table refuses is
    // left for the run, which names it.
    const bool mosaic = strcasecmp(prepared.word.c_str(), "CREATE_MODIS_RGB_MOSAIC") == 0 ||
                        strcasecmp(prepared.word.c_str(), "CREATE_MODIS_RGB_HDF_MOSAIC") == 0;
    if (mosaic && line_faults(prepared.word, line.c_str() + prepared.rest).empty())
        load_dumprgbfilename(line.c_str() + prepared.rest);
}

}  // namespace
}  // namespace gryvane

int isstringascii(const unsigned char *bytes, size_t length) {
    if (length <= 9) return 1;
    size_t odd = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = bytes[i];
        if (!((c >= 32 && c <= 126) || c == '\t' || c == '\n' || c == '\r')) ++odd;
    }
    return odd * 100 / length <= 20 ? 1 : 0;
}

int isfileASCII(const char *path) {
    const int fd = gryvane::open_regular_file(path).fd;
    if (fd < 0) return 1;
    struct stat st;
    size_t want = 0;
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        want = st.st_size < 2000000 ? size_t(st.st_size) : 2000000;
    std::vector<unsigned char> bytes(want);
    size_t got = 0;
    while (got < want) {
        ssize_t n = read(fd, bytes.data() + got, want - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    return isstringascii(bytes.data(), got);
}

int isfilecommand(FILE *file) {
    gryvane::recognised = 0;
    // Registering the mosaic outputs parses their lines: none of their options may be in
    // force when the first line runs.
    double words[kCommandWordCount];
    for (int i = 0; i < kCommandWordCount; ++i) words[i] = WORDS[i].value;
    const CommandStringsRecord strings = STRINGS;
    std::string line;
    gryvane::for_each_command_line(file, line, gryvane::scan_recognition_line);
    for (int i = 0; i < kCommandWordCount; ++i) WORDS[i].value = words[i];
    STRINGS = strings;
    return gryvane::recognised > 0 ? 1 : 0;
}

int Ftr_get_scan_linefirst(std::string &line) {
    gryvane::PreparedLine prepared;
    if (!gryvane::prepare_command_line(line, prepared, false) || prepared.wordTooLong) return 0;
    struct DirectoryCommand {
        const char *keyword;
        void (*handler)(char *rest);
    };
    static const DirectoryCommand kFirst[] = {
        {"SET_HOME_DIRECTORY", Ftrdec_set_home_directory},
        {"SET_MAP_DIRECTORY", Ftrdec_set_map_directory},
        {"SET_TMP_DIRECTORY", Ftrdec_set_tmp_directory},
    };
    for (const DirectoryCommand &c : kFirst) {
        // The whole word, as the dispatcher runs it.
        if (strcasecmp(prepared.word.c_str(), c.keyword) == 0) {
            c.handler(&line[prepared.rest]);
            return 1;
        }
    }
    return 0;
}

int main_command_file_nanalfirst(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        FILE *f = gryvane::open_argument(argv[i]);
        if (!f) continue;
        if (!isfileASCII(argv[i])) {
            fclose(f);
            continue;
        }
        INPUTFILENAME = argv[i];
        current_line.clear();
        gryvane::prePassRunning = true;
        Ftr_Get_file_readfirst(f, argv[i]);
        gryvane::prePassRunning = false;
        fclose(f);
        current_line.clear();
        current_line.shrink_to_fit();
        return 1;
    }
    return 0;
}

int main_command_file_nanal(int argc, char **argv) {
    for (std::string &slot : LDIRITEMSBK) slot.clear();
    for (int i = 1; i < argc; ++i) {
        FILE *f = gryvane::open_argument(argv[i]);
        if (!f) continue;
        bool command = isfileASCII(argv[i]) && isfilecommand(f);
        fclose(f);
        if (!command) continue;
        NODISPLAY = 1;
        INPUTFILENAME = argv[i];
        current_line.clear();
        f = gryvane::open_argument(argv[i]);
        if (f) {
            Ftr_Get_file_read(f, argv[i]);
            fclose(f);
        } else {
            destroy_tmp_files(1, 0);
            destroy_tmp_atmfiles(1, 0);
            gryvane::remove_run_tmp_dir();
        }
        current_line.clear();
        current_line.shrink_to_fit();
        return 1;
    }
    return 0;
}

int NoDisplayMode(int argc) { return argc; }

void gryvane::refuse_command_line() {
    if (NODISPLAYFROMNET) gryvane::call_hook(gryvane::BATCH_HOOKS.acknowledge_block, -1);
    if (gryvane::prePassRunning) {
        fflush(stdout);
        exit(1);
    }
    note_output_failure();
    exit_batch_end();
}

void HDF_exitquitNetERR() {
    if (NODISPLAYFROMNET) gryvane::call_hook(gryvane::BATCH_HOOKS.acknowledge_block, -1);
    if (gryvane::prePassRunning) {
        // Nothing has been set up yet: no per-user file may change and no temporary file
        // exists.
        fflush(stdout);
        exit(-1);
    }
    HDF_exitquit();
}

void HDF_exitquitNetOK() {
    if (NODISPLAYFROMNET) gryvane::call_hook(gryvane::BATCH_HOOKS.acknowledge_block, 0);
    gryvane::report_dropped_attributes();
    exit_batch_end();
}

namespace gryvane {

void reset_command_tables() {
    reset_words();
    forget_swath_lines();
    STRINGS = CommandStringsRecord{};
    reset_mosaic_lists();
    for (std::string &slot : LDIRITEMSBK) slot.clear();
    HDFVERBOSE = 0;
    create_MODIS_SDS_JPEG_image = 0;
    forget_line_settings();
    current_line_number = 0;
    set_running_command("");
    OUTPUTDIRECT.clear();
    clear_pixel_dump_state();
    for (UserAttributeEntry &a : GLOBAL_SDS_ATTR) a = UserAttributeEntry{};
    GLOBAL_SDS_ATTR[0].scope = 8421;
    // A failure said by an earlier test's commands is not this run's.
    clear_output_failures();
}

}  // namespace gryvane
