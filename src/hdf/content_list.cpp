// Content list of the open file: its 8-bit and 24-bit rasters, data sets and Vdata
// fields, built once per file and read by every window and command.
#include <hdf/mfhdf.h>

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "hdf/hdf.h"
#include "hdf/hdf_text.h"
#include "hdf/product_recognition.h"

// Builds and keeps the list of what the open file holds, in parallel arrays of HDFFILE that share
// one position, with the data-set names in HDFitems. HDFinfo returns at once for the file already
// listed; otherwise it clears the old list and appends 8-bit rasters, 24-bit rasters, data sets
// and, for some product types, Vdata fields. The listers share two counters: next is the position
// to fill, total counts what was met and goes on when the lines are full. They leave no gaps, and
// the loops that clear or print the list stop at the first empty line.
ContentList HDFFILE;
char *HDFitems[CONTENT_SLOTS];

namespace {

// Runs init_HDFFILE during static initialisation. It must stay below HDFFILE and HDFitems, which
// are set up in order of definition within a source file.
struct StartState {
    StartState() { init_HDFFILE(); }
} g_startState;

// Keeps the low 32 bits of the size, so the result serves for comparison and not as a length:
// 3000000000 bytes come out as -1294967296.
bool file_size(const char *path, int32_t *size) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return false;
    *size = (int32_t)(uint32_t)((uint64_t)st.st_size & 0xffffffffu);
    return true;
}

void record_listed_file(const char *path) {
    int32_t size = -1;
    if (!file_size(path, &size)) size = -1;
    std::snprintf(HDFFILE.listedPath, sizeof HDFFILE.listedPath, "%s", path);
    HDFFILE.listedFileSize = size;
}

// The list takes over the line, which clear_HDFinfo later releases with free; it must come from
// malloc or strdup.
void store_entry(int32_t position, char *line, int16_t kind, int32_t index, int16_t rank) {
    HDFFILE.line[position] = line;
    HDFFILE.kind[position] = kind;
    HDFFILE.index[position] = index;
    HDFFILE.rank[position] = rank;
}

// Rasters of one kind; the interface is stateful, so the images are walked in order
// and the interface restarted at the end.
void list_rasters8(const char *path, int32_t count, int32_t *next, int32_t *total) {
    std::vector<char> name(path, path + std::strlen(path) + 1);
    for (int32_t j = 0; j < count; j++) {
        (*total)++;
        // A raster beyond the last line still counts in total, which is how HDFinfo knows that the
        // list was cut.
        if (*next > CONTENT_LINES - 1) continue;
        int32_t width = 0, height = 0;
        intn hasPalette = 0;
        if (DFR8getdims(name.data(), &width, &height, &hasPalette) == FAIL) continue;
        // The reference of the image just described, by which its label is found; the next
        // DFR8getdims would move it on.
        uint16 ref = DFR8lastref();
        char label[1024] = "";
        if (DFANgetlabel(name.data(), DFTAG_RIG, ref, label, sizeof label) == FAIL)
            label[0] = '\0';
        label[sizeof label - 1] = '\0';
        label[128] = '\0';
        char *line = hdf_text::format("(%3.3d) %s 8-bit Width= %d Height= %d :: %s",
                                      (int)(*next + 1), label, (int)width, (int)height,
                                      hasPalette ? "With palette    " : "No palette      ");
        store_entry(*next, line, KIND_RASTER8, j, 2);
        (*next)++;
    }
    if (count > 0) DFR8restart();
}

void list_rasters24(const char *path, int32_t count, int32_t *next, int32_t *total) {
    std::vector<char> name(path, path + std::strlen(path) + 1);
    for (int32_t j = 0; j < count; j++) {
        (*total)++;
        if (*next > CONTENT_LINES - 1) continue;
        int32_t width = 0, height = 0;
        intn interlace = 0;
        if (DF24getdims(name.data(), &width, &height, &interlace) == FAIL) continue;
        uint16 ref = DF24lastref();
        char label[1024] = "";
        if (DFANgetlabel(name.data(), DFTAG_RIG, ref, label, sizeof label) == FAIL)
            label[0] = '\0';
        label[sizeof label - 1] = '\0';
        char *line = hdf_text::format("(%3.3d) %s 24-bit  Width= %d Height= %d ::              *",
                                      (int)(*next + 1), label, (int)width, (int)height);
        store_entry(*next, line, KIND_RASTER24, j, 2);
        (*next)++;
    }
    if (count > 0) DF24restart();
}

void print_listed_sds(int32_t j, const char *name, int32_t rank, const int32_t *dims) {
    std::printf("%4d: %s :: [", (int)(j + 1), name);
    for (int32_t d = 0; d + 1 < rank; d++) std::printf("%d x ", (int)dims[d]);
    if (rank > 0) std::printf("%d", (int)dims[rank - 1]);
    std::printf("]\n");
}

char *sds_line(int32_t j, const char *name, int32_t rank, const int32_t *dims) {
    std::string line = hdf_text::string_format("%2.0d: (", (int)(j + 1));
    for (int32_t d = 0; d < rank; d++) line += hdf_text::string_format("%5.0d x", (int)dims[d]);
    // Each size is followed by an x, and the last x becomes the closing parenthesis: sizes 10 and
    // 20 give (10 x 20 ) with padding, the form extract_hdffile_size reads back.
    line.back() = ')';
    line += " ";
    line += name;
    return strdup(line.c_str());
}

void list_datasets(const char *path, int32_t count, int32_t *next, int32_t *total) {
    int32_t stored = 0;
    int32_t sd = SDSTART(path, DFACC_READ);
    if (sd != -1) {
        int32_t datasets = 0, globals = 0;
        // Every data set the SD interface reports, whatever the old count said.
        if (SDfileinfo(sd, &datasets, &globals) != FAIL && datasets > count) count = datasets;
        for (int32_t j = 0; j < count; j++) {
            int32_t sds = SDselect(sd, j);
            if (sds == FAIL) continue;
            // Coordinate variables are neither listed nor counted, but j runs over them, so the
            // stored index remains the one SDselect takes.
            if (SDiscoordvar(sds)) {
                SDendaccess(sds);
                continue;
            }
            char name[H4_MAX_NC_NAME + 1] = "No label";
            int32_t rank = 0, dims[H4_MAX_VAR_DIMS] = {}, type = 0, attributes = 0;
            if (SDgetinfo(sds, name, &rank, dims, &type, &attributes) == FAIL ||
                rank < 0 || rank > H4_MAX_VAR_DIMS) {
                SDendaccess(sds);
                continue;
            }
            name[H4_MAX_NC_NAME] = '\0';
            (*total)++;
            // When just listing, data sets are printed and nothing is stored, so sdsCount ends as
            // 0.
            if (JUSTALIST) {
                print_listed_sds(j, name, rank, dims);
            } else if (*next <= CONTENT_LINES - 1) {
                store_entry(*next, sds_line(j, name, rank, dims), KIND_SDS, j,
                            (int16_t)rank);
                // Names are numbered from 0 while lines follow the rasters: after 3 raster lines
                // the first data set has position 3 in HDFFILE and name 0 in HDFitems.
                HDFitems[stored++] = strdup(name);
                (*next)++;
            }
            SDendaccess(sds);
        }
    }
    SDEND(sd);
    HDFFILE.sdsCount = stored;
}

}  // namespace

// Overwrites the pointers without freeing them, so a filled list has to go through clear_HDFinfo
// first.
void init_HDFFILE() {
    std::memset(&HDFFILE, 0, sizeof HDFFILE);
    HDFFILE.current = 0;
    HDFFILE.viewVariant = 1;
    HDFFILE.lastShown = HDFFILE.lastShownVariant = HDFFILE.lastShownMaskDetection = -1;
    HDFFILE.listedFileSize = -1;
    for (int i = 0; i < CONTENT_SLOTS; i++) {
        HDFFILE.geoRecord[i] = -1;
        HDFFILE.kind[i] = KIND_FREE;
        HDFFILE.vdataField[i] = {-1, nullptr};
        HDFitems[i] = nullptr;
    }
}

// The path text and the truncated size decide. A file that can no longer be queried gives 0, so it
// is not taken for the listed one.
int32_t is_same_file(const char *path) {
    int32_t size = -1;
    if (!path || !file_size(path, &size)) return 0;
    return std::strcmp(path, HDFFILE.listedPath) == 0 && size == HDFFILE.listedFileSize;
}

void clear_HDFinfo() {
    HDFFILE.rasters8Count = HDFFILE.rasters24Count = 0;
    HDFFILE.sdsCount = HDFFILE.vdataCount = 0;
    std::memset(HDFFILE.unused, 0, sizeof HDFFILE.unused);
    for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++) {
        std::free(HDFFILE.line[i]);
        HDFFILE.line[i] = nullptr;
        HDFFILE.kind[i] = KIND_FREE;
        HDFFILE.index[i] = 0;
        HDFFILE.rank[i] = 0;
        std::free(HDFFILE.vdataField[i].name);
        HDFFILE.vdataField[i] = {-1, nullptr};
    }
    for (auto &item : HDFitems) {
        std::free(item);
        item = nullptr;
    }
    // With no path recorded is_same_file fails, so the next HDFinfo builds the list anew, also
    // after a build that was given up.
    HDFFILE.listedPath[0] = '\0';
}

// Returns 1 with the list ready and 0 when the image counts are out of range, the old list being
// gone by then. The path must not be null: is_same_file accepts that, the copy below does not.
int32_t HDFinfo(const char *path) {
    if (is_same_file(path)) return 1;
    clear_HDFinfo();
    std::vector<char> name(path, path + std::strlen(path) + 1);
    int32_t n24 = DF24nimages(name.data());
    int32_t n8 = DFR8nimages(name.data());
    int32_t nsds = DFSDNDATASETS(path);
    if (n24 < 0) n24 = 0;
    if (n8 < 0) n8 = 0;
    if (n8 > CONTENT_MAX_IMAGES || n24 > CONTENT_MAX_IMAGES || nsds > CONTENT_MAX_IMAGES) {
        std::printf("Corrupted file %d %d %d (nb of internal images)\n", (int)n8, (int)n24,
                    (int)nsds);
        return 0;
    }
    int32_t next = 0, total = 0;
    HDFFILE.rasters8Count = n8;
    list_rasters8(path, n8, &next, &total);
    HDFFILE.rasters24Count = n24;
    list_rasters24(path, n24, &next, &total);
    // A negative count from the library is stopped here, whereas the raster counts were raised to
    // 0 above.
    if (nsds > 0) list_datasets(path, nsds, &next, &total);

    // The Vdata decision rests on the new file's own product type, not on the one
    // left behind by the file opened before.
    int32_t type = get_modis_file_type(path);
    if (type < 0 || type > 3) get_vdata_files(path, next, &total);

    if (total > CONTENT_LINES && !JUSTALIST && !NODISPLAY) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "Warning sds nb = %d !!! only the first %d records are visible",
                      (int)total, CONTENT_LINES);
        hdf_message(message);
    }
    // This branch does not return. The raster listers add one to total per raster, so 2 rasters
    // and no data set give 3 - 3 = 0 only with a third raster counted in n24; what remains after
    // the subtraction is data sets and Vdata fields.
    if (JUSTALIST) {
        // Rasters are not printed: a listing that printed nothing is no good listing (a
        // file cut short lists nothing without a word from the library).
        if (total - n8 - n24 <= 0) {
            std::printf("Unable to list %s: it holds no data set or Vdata field that can be read\n",
                        path);
            std::fflush(stdout);
            std::exit(1);
        }
        std::fflush(stdout);
        std::exit(-1);
    }
    record_listed_file(path);
    return 1;
}

int32_t is_any_image() { return HDFFILE.rasters8Count != 0 || HDFFILE.rasters24Count != 0; }

int32_t is_any_sds() { return HDFFILE.sdsCount != 0 || HDFFILE.vdataCount != 0; }

// Reads the sizes back from a line made by sds_line and derives the picture's width and height
// from them. A raster line will not do: it opens with its own number in parentheses, which would
// be read as a size.
void extract_hdffile_size(int32_t rank, const char *line, int32_t *rank2, int32_t dims[6],
                          int32_t *width, int32_t *height) {
    for (int d = 0; d < 6; d++) dims[d] = 0;
    *rank2 = rank;
    *width = *height = 0;
    if (!line) return;
    const char *open = std::strchr(line, '(');
    if (!open) return;
    const char *close = std::strchr(open + 1, ')');
    std::string sizes(open + 1, close ? close : open + 1 + std::strlen(open + 1));
    // With blanks in place of the x, strtol steps from one size to the next and the loop ends
    // where no number follows.
    for (char &c : sizes)
        if (c == '(' || c == 'x') c = ' ';
    const char *p = sizes.c_str();
    for (int d = 0; d < 6; d++) {
        char *end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p) break;
        dims[d] = (int32_t)v;
        p = end;
    }
    int16_t layers = 0, layerDim = 0, widthDim = 0, heightDim = 0;
    // dims has six entries, so the rank passed on is held between 0 and 6, while rank2 reports it
    // unchanged.
    int32_t used = rank < 0 ? 0 : (rank > 6 ? 6 : rank);
    get_slice_index_position(-9999, used, dims, &layers, &layerDim, &widthDim, &heightDim);
    if (widthDim >= 0 && widthDim < 6) *width = dims[widthDim];
    if (heightDim >= 0 && heightDim < 6) *height = dims[heightDim];
}

void HDFFILE_LIST() {
    for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++)
        std::printf("HDFFILE_LIST: %d: [%d] type: %d tag: %d nsizes: %d items: %s\n", i,
                    HDFFILE.geoRecord[i], HDFFILE.kind[i], HDFFILE.index[i], HDFFILE.rank[i],
                    HDFFILE.line[i]);
}
