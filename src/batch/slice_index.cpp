// Slice expressions of command files: which dimensions of a data set make the image and
// which index the others keep, for the selected data set and for the pixel-filter masks.
#include "batch/batch.h"

#include "app/app.h"
#include "app/numeric.h"
#include "content/content.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "imageview/pixel_filter.h"
#include "imageview/pixel_masks.h"
#include "modis/modis.h"

#include <hdf/mfhdf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

namespace gryvane {
namespace {

constexpr int kExpressionItems = 6;
constexpr int kMaskRank = 6;
constexpr int kMaskCandidates = 8192;
constexpr size_t kMaskKeyLength = 19;

struct ExpressionItems {
    int width = -1;   // item that names the width dimension, -1 none
    int height = -1;
    int index[kExpressionItems] = {-1, -1, -1, -1, -1, -1};  // -1: free
};

ExpressionItems read_expression(const char *expression) {
    ExpressionItems items;
    std::string text(expression ? expression : "");
    for (char &c : text)
        if (c == ',') c = ' ';
    std::istringstream in(text);
    std::string item;
    for (int k = 0; k < kExpressionItems && in >> item; ++k) {
        const char first = char(tolower((unsigned char)item[0]));
        if (first == 'w') {
            items.width = k;
        } else if (first == 'h') {
            items.height = k;
        } else {
            double v = 0;
            switch (read_option_number(item.c_str(), &v)) {
            case OptionNumber::Finite: items.index[k] = float_to_int<int>(v); break;
            case OptionNumber::NotFinite: refuse_non_finite("The slice index " + item);
            default: break;
            }
        }
    }
    return items;
}

// The largest dimension other than `other` (the first of equal ones).
int32_t largest_other(int32_t rank, const int32_t *sizes, int32_t other) {
    int32_t best = -1;
    for (int32_t k = 0; k < rank; ++k)
        if (k != other && (best < 0 || sizes[k] > sizes[best])) best = k;
    return best < 0 ? other : best;
}

// Fills `entries` (limit of them) and the width, height and layer dimensions of data set
// `name` of the given rank and sizes from the expression; ends the run on a rank above the
// limit or an index beyond its dimension. The expression may be one kept from a line about
// another data set: it only ever picks a slice this data set has. A data set of two
// dimensions is its own one slice, read whole whatever the expression says.
void choose_dimensions(const char *name, const char *expression, int32_t rank, const int32_t *sizes,
                       int limit, int32_t *entries, int32_t *width, int32_t *height, int32_t *layer) {
    if (rank > limit) {
        printf("SDS rank error %d > %d!!\n", int(rank), limit);
        HDF_exitquitNetERR();
    }
    const int32_t first = largest_other(rank, sizes, -1);
    const int32_t second = largest_other(rank, sizes, first);
    *width = std::max(first, second);
    *height = std::min(first, second);
    const ExpressionItems items = rank >= 3 ? read_expression(expression) : ExpressionItems{};
    const bool ownWidth = items.width >= 0 && items.width < rank;
    const bool ownHeight = items.height >= 0 && items.height < rank;
    if (ownWidth) *width = items.width;
    if (ownHeight) *height = items.height;
    // One dimension named, the other left to the sizes: never the same one.
    if (*width == *height) {
        if (ownWidth && !ownHeight) *height = largest_other(rank, sizes, *width);
        else if (ownHeight && !ownWidth) *width = largest_other(rank, sizes, *height);
    }
    for (int k = 0; k < limit; ++k) entries[k] = 0;
    *layer = -1;
    for (int32_t k = 0; k < rank; ++k) {
        entries[k] = sizes[k];
        if (k == *width || k == *height) continue;
        entries[k] = -sizes[k];
        const int index = k < kExpressionItems ? items.index[k] : -1;
        if (index < 0) continue;
        *layer = k;
        if (index > sizes[k]) {
            printf("%sSDS Index error %d > %d: the slice Index=%s reaches beyond the %d layers of "
                   "dimension %d of %s!!\n",
                   command_label().c_str(), index, int(sizes[k]), expression, int(sizes[k]), int(k), name);
            refuse_command_line();
        }
        entries[k] = index;
    }
}

[[noreturn]] void read_error(const char *path) {
    printf("HDF read error %s\n", path);
    hdf_message("HDF read error!!");
    HDF_exitquitNetERR();
}

[[noreturn]] void unreadable_input() {
    printf("select_sds_name  error unable to read input file!! (%s)\n", HDFFileName);
    HDF_exitquitNetERR();
}

std::string last_component(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace
}  // namespace gryvane

void INIT_ALL_INDEX(int32_t line, const char *expression) {
    // Without an expression the data set's own default slice, never the slice chosen for
    // the data set before.
    INIT_INDEX(line, expression ? expression : "");
}

void INIT_INDEX(int32_t line, const char *expression) {
    if (line < 0 || line >= CONTENT_SLOTS || HDFFILE.kind[line] == KIND_VDATA) return;
    const int32_t sd = SDSTART(HDFFileName, DFACC_READ);
    if (sd == -1) gryvane::unreadable_input();
    if (is_CERESFORMAT()) return;
    hdf_sd::Description d;
    const int32 sds = hdf_sd::describe(sd, HDFFILE.index[line], &d);
    if (sds == FAIL) gryvane::read_error(HDFFileName);
    hdf_sd::calls.endaccess(sds);
    const int32 rank = d.rank;
    const int32 *dims = d.dims;
    constexpr int kLimit = int(sizeof INDEX.dimSize / sizeof INDEX.dimSize[0]);
    int32_t sizes[H4_MAX_VAR_DIMS] = {0};
    for (int32 k = 0; k < rank && k < H4_MAX_VAR_DIMS; ++k) sizes[k] = dims[k];
    int32_t entries[kLimit];
    int32_t width = 0, height = 0, layer = -1;
    gryvane::choose_dimensions(d.name, expression, rank, sizes, kLimit, entries, &width, &height, &layer);
    INDEX.rank = rank;
    INDEX.widthDim = width;
    INDEX.heightDim = height;
    INDEX.layerDim = layer;
    for (int k = 0; k < kLimit; ++k) {
        INDEX.dimSize[k] = k < rank ? sizes[k] : 0;
        INDEX.dimIndex[k] = entries[k];
    }
    get_Gryvane_comments();
}

void INIT_MASK_INDEX() {
    PixelFilterCondition *conditions = PIXELFILTER.conditions;
    constexpr int kSlots = int(sizeof PIXELFILTER.conditions / sizeof PIXELFILTER.conditions[0]);
    for (int i = 0; i < kSlots; ++i) {
        PixelFilterCondition &c = conditions[i];
        c.rank = -1;
        if (!c.sds_name || !c.sds_name[0]) break;
        if (c.input_file && strlen(c.input_file) > 1) INIT_INDEX_FILENAME(c.star_position, c.input_file);
        if (c.index_text && strlen(c.index_text) > 1)
            INIT_INDEX_PIXELFILTER(c.input_file, c.sds_name, c.index_text, &c.rank, c.dims, c.index,
                                   &c.width_dim, &c.height_dim, &c.layer_dim);
    }
    if (conditions[0].sds_name && strlen(conditions[0].sds_name) > 1) BUILD_PIXELFILTER();
}

void INIT_INDEX_FILENAME(int32_t length, char *&name) {
    if (length <= 0 || !name) return;
    const std::string written(name);
    const size_t slash = written.rfind('/');
    const bool hasDirectory = slash != std::string::npos && slash > 0;
    const std::string directory = hasDirectory ? written.substr(0, slash) : "./";
    const std::string prefix = gryvane::last_component(written).substr(0, size_t(length));

    std::string key = gryvane::last_component(HDFFileName);
    const size_t acquisition = key.find(".A");
    if (acquisition != std::string::npos) key = key.substr(acquisition);
    key = key.substr(0, gryvane::kMaskKeyLength);

    std::vector<char *> candidates(gryvane::kMaskCandidates, nullptr);
    ListDirFiltremodis(directory.c_str(), candidates.data(), gryvane::kMaskCandidates, prefix.c_str());
    std::string found;
    // The longest tail of the key that a candidate holds decides; the first listed wins.
    for (size_t i = 0; i < key.size() / 2 && found.empty(); ++i) {
        const std::string tail = key.substr(i);
        for (const char *candidate : candidates) {
            if (candidate && strstr(candidate, tail.c_str())) {
                found = directory + "/" + candidate;
                break;
            }
        }
    }
    for (char *candidate : candidates) free(candidate);
    if (found.empty()) return;
    char *copy = malloccpy(found.c_str());
    if (!copy) return;
    free(name);
    name = copy;
}

void INIT_INDEX_PIXELFILTER(const char *maskfile, const char *dataset, const char *expression,
                            int32_t *rank, int32_t *sizes, int32_t *entries, int32_t *width,
                            int32_t *height, int32_t *layer) {
    const int32_t sd = open_filter_file(HDFFileName, maskfile);
    if (sd == -1) gryvane::unreadable_input();
    const bool own = maskfile && maskfile[0];
    if (!is_CERESFORMAT()) {
        const int32 count = hdf_sd::dataset_count(sd);
        for (int32 j = 0; j < count; ++j) {
            hdf_sd::Description d;
            const int32 sds = hdf_sd::describe(sd, j, &d);
            if (sds == FAIL) {
                if (own) SDend(sd);
                gryvane::read_error(HDFFileName);
            }
            hdf_sd::calls.endaccess(sds);
            const char *name = d.name;
            const int32 r = d.rank;
            const int32 *dims = d.dims;
            if (strcasecmp(name, dataset ? dataset : "") != 0) continue;
            int32_t found[H4_MAX_VAR_DIMS] = {0};
            for (int32 k = 0; k < r && k < H4_MAX_VAR_DIMS; ++k) found[k] = dims[k];
            gryvane::choose_dimensions(name, expression, r, found, gryvane::kMaskRank, entries, width,
                                       height, layer);
            *rank = r;
            for (int k = 0; k < gryvane::kMaskRank; ++k) sizes[k] = k < r ? found[k] : 0;
            break;
        }
    }
    if (own) SDend(sd);
}
