// QA dictionaries of MODIS quality data sets, the reading of the fill value, compact
// switch and dictionary from an attribute text, and the per-field pixel distribution.
#include "hdf/hdf.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "app/numeric.h"
#include "hdf/number_types.h"

namespace {

// Holds tables that describe how quality data sets pack several flags into one integer, picks the
// table that fits an attribute text, and counts how often flag values occur in a box of the image.
// A table is a flat run of rows: a field row, then its value rows, closed by QA_END.
// decode_compacformat scans the text and sets HDFUNDEF, SPEC_FORM.compact_on and QUALITY_CONTROL.
// quality_distribution_text works from the separate pointer IMAGE_QUALITY_CONTROL: it turns the
// rows into masks and shifted values, lets compute_quality count them in IMAGE, and walks the rows
// again in the same order to print the counts.
#define QA_FIELD(position, count, label) {position, count, 0, label}
#define QA_VALUE(value, text) {0, 0, value, text}
#define QA_END {-1, -1, -1, "*"}

// Row order carries meaning: a value row belongs to the nearest field row above it, so a value
// moved past a field row would be tested against the wrong bits. The ten fields cover bits 0 to 15
// without gap or overlap, in step with the 16 total bits given in SPEC_PIXEL_A.
const QaBitRow kSpecPixelRows[] = {
    QA_FIELD(0, 2, "Cloud state             "),
    QA_VALUE(0, "clear"), QA_VALUE(1, "cloudy"), QA_VALUE(2, "mixed"),
    QA_VALUE(3, "not set, assumed clear"),
    QA_FIELD(2, 1, "Cloud shadow            "),
    QA_VALUE(0, "no"), QA_VALUE(1, "yes"),
    QA_FIELD(3, 3, "Land/water flag         "),
    QA_VALUE(0, "shallow ocean"), QA_VALUE(1, "land (Nothing else but land)"),
    QA_VALUE(2, "ocean coastlines and lake shorelines"), QA_VALUE(3, "shallow inland water"),
    QA_VALUE(4, "ephemeral water"), QA_VALUE(5, "deep inland water"),
    QA_VALUE(6, "Moderate or continental ocean"), QA_VALUE(7, "deep ocean"),
    QA_FIELD(6, 2, "Aerosol quantity         "),
    QA_VALUE(0, "climatology"), QA_VALUE(1, "low"), QA_VALUE(2, "average"), QA_VALUE(3, "high"),
    QA_FIELD(8, 2, "Cirrus detected          "),
    QA_VALUE(0, "none"), QA_VALUE(1, "small"), QA_VALUE(2, "average"), QA_VALUE(3, "high"),
    QA_FIELD(10, 1, "Water vapor data source  "),
    QA_VALUE(0, "DAO or climatology"), QA_VALUE(1, "MOD05 or Climatology"),
    QA_FIELD(11, 1, "Ozone data source        "),
    QA_VALUE(0, "DAO or climatology"), QA_VALUE(1, "MOD07 or climatology"),
    QA_FIELD(12, 1, "Snow/ice flag            "),
    QA_VALUE(0, "no"), QA_VALUE(1, "yes"),
    QA_FIELD(13, 2, "BRDF correction performed"),
    QA_VALUE(0, "none"), QA_VALUE(1, "Montana methodology"), QA_VALUE(2, "Boston methodology"),
    QA_FIELD(15, 1, "Adjacent cloud detected  "),
    QA_VALUE(0, "no"), QA_VALUE(1, "yes"),
    QA_END,
};

// The atmospheric field has no rows for the values 1 to 8. A pixel of 20 (binary 010100) holds 5
// in bits 2 to 5 and is counted under none of its entries, so the percentages of that field can
// add up to less than 100.
const QaBitRow kBandQcRows[] = {
    QA_FIELD(0, 2, "Land QA bits"),
    QA_VALUE(0, "Product produced at ideal quality"),
    QA_VALUE(1, "Product produced, less than ideal quality"),
    QA_VALUE(2, "Product produced but probably cloudy"),
    QA_VALUE(3, "Product not produced for other reason"),
    QA_FIELD(2, 4, "Atmospheric Quality Flags"),
    QA_VALUE(0, "Highest Quality"),
    QA_VALUE(9, "solar zenith >= 85 degrees"),
    QA_VALUE(10, "solar zenith >= 75 and < 85 degrees"),
    QA_VALUE(11, "missing input"),
    QA_VALUE(12, "Internal constants used in place of climatology"),
    QA_VALUE(13, "Quality so low that it is not useful"),
    QA_VALUE(14, "L1B data faulty"),
    QA_VALUE(15, " not useful for any other reason/not processed"),
    QA_FIELD(6, 2, "Geospatial Quality"),
    QA_VALUE(0, "25% or less of the finer resolution data contribued\n\t\tto this 1km pixel"),
    QA_VALUE(1, "50% or less of the finer resolution data contribued\n\t\tto this 1km pixel"),
    QA_VALUE(2, "75% or less of the finer resolution data contribued\n\t\tto this 1km pixel"),
    QA_VALUE(3, "100% or less of the finer resolution data contribued\n\t\tto this 1km pixel"),
    QA_END,
};

// The bit layout is that of kSpecPixelRows, but the rows are a separate copy with other wording,
// so a change of layout has to be made in both tables. The BRDF field lists the values 0 to 2; a
// pixel with 3 there is not counted in that field.
const QaBitRow kAggregateRows[] = {
    QA_FIELD(0, 2, "Cloud State"),
    QA_VALUE(0, "clear"), QA_VALUE(1, "cloudy"), QA_VALUE(2, "mixed"),
    QA_VALUE(3, "not set, assumed clear"),
    QA_FIELD(2, 1, "Cloud shadow"),
    QA_VALUE(0, "no"), QA_VALUE(1, "yes"),
    QA_FIELD(3, 3, "Land/water Flag"),
    QA_VALUE(0, "Shallow ocean"), QA_VALUE(1, "Land (Nothing else but land)"),
    QA_VALUE(2, "Ocean coastlines and lake shorelines"), QA_VALUE(3, "Shallow inland water"),
    QA_VALUE(4, "Ephemeral water"), QA_VALUE(5, "Deep inland water"),
    QA_VALUE(6, "Moderate or continental ocean"), QA_VALUE(7, "Deep ocean"),
    QA_FIELD(6, 2, "Aerosol quantity"),
    QA_VALUE(0, "climatology"), QA_VALUE(1, "low"), QA_VALUE(2, "average"), QA_VALUE(3, "high"),
    QA_FIELD(8, 2, "Cirrus detected"),
    QA_VALUE(0, "none"), QA_VALUE(1, "small"), QA_VALUE(2, "average"), QA_VALUE(3, "high"),
    QA_FIELD(10, 1, "Water vapor data source"),
    QA_VALUE(0, "DAO or climatology"), QA_VALUE(1, "MOD05 or climatology"),
    QA_FIELD(11, 1, "Ozone data source"),
    QA_VALUE(0, "DAO or climatology"), QA_VALUE(1, "MOD07 or climatology"),
    QA_FIELD(12, 1, "Snow/ice flag"),
    QA_VALUE(0, "no"), QA_VALUE(1, "yes"),
    QA_FIELD(13, 2, "BRDF correction performed"),
    QA_VALUE(0, "no"), QA_VALUE(1, "Montana methodology"), QA_VALUE(2, "Boston methodology"),
    QA_FIELD(15, 1, "Adjacent cloud detected"),
    QA_VALUE(0, "no"), QA_VALUE(1, "yes"),
    QA_END,
};

// The expansion ends without a comma, so it is used in a table like a single row and the table
// adds the comma. The field sits in bits 2 and 3: its mask is 12, and value 2 is looked for as 2
// << 2 = 8.
#define QA_ALGORITHM_PATH                                                                  \
    QA_FIELD(2, 2, "Algorithm Path QA bits"),                                              \
        QA_VALUE(0, "pixel produced using Boston Method (Highest quality)"),               \
        QA_VALUE(1, "pixel produced using Empirical LUT retrieval method"),                \
        QA_VALUE(2, "pixel produced using Empirical with some contamination\n\t\t"         \
                    "(typically, MODAGAGG's AGGR_QC bit 12 (snow,ice) was set"),           \
        QA_VALUE(3, "pixel could not be produced using either method")

// The wording is fixed to bits 6 and 7, and the label is the one part that varies between tables.
// Value 3 is compared as 3 << 6 = 192.
#define QA_SUMMARY(label)                                                                  \
    QA_FIELD(6, 2, label), QA_VALUE(0, "Highest quality possible"),                        \
        QA_VALUE(1, "Minimal Acceptable Quality"),                                         \
        QA_VALUE(2, "Poor quality (not recommended for science use)"),                     \
        QA_VALUE(3, "Worst quality (pixel not produced, or extremely poor quality)")

#define QA_LAND_PIXEL(label)                                                               \
    QA_FIELD(0, 2, label), QA_VALUE(0, "Product pixel produced at ideal quality"),         \
        QA_VALUE(1, "Product pixel produced, less than ideal quality"),                    \
        QA_VALUE(2, "Product pixel not produced due to cloud effects"),                    \
        QA_VALUE(3, "Product pixel not produced for other reason")

#define QA_NIR_COPY                                                                        \
    QA_FIELD(4, 2, "verbatim copy of MODAGG NIR BAND2 pixels land QA bits"),               \
        QA_VALUE(0, "MODAGG NIR pixel produced at ideal quality"),                         \
        QA_VALUE(1, "MODAGG NIR pixel produced, less than ideal quality"),                 \
        QA_VALUE(2, "MODAGG NIR pixel not produced due to cloud effects"),                 \
        QA_VALUE(3, "MODAGG NIR pixel not produced for other reason")

// Four fields of two bits fill the eight bits of the dictionary. Bits 4 and 5 are written out here
// because their texts speak of the visible band, where the LAI tables use QA_NIR_COPY.
const QaBitRow kFparRows[] = {
    QA_LAND_PIXEL("Land QA bits (for FPAR parameter)"),
    QA_ALGORITHM_PATH,
    QA_FIELD(4, 2, "verbatim copy of MODAGG VISABLE BAND-1 pixels land QA bits"),
    QA_VALUE(0, "MODAGG VIS pixel produced at ideal quality"),
    QA_VALUE(1, "MODAGG VIS pixel produced, less than ideal quality"),
    QA_VALUE(2, "MODAGG VIS pixel not produced due to cloud effects"),
    QA_VALUE(3, "MODAGG VIS pixel not produced for other reason"),
    QA_SUMMARY("FPAR Pixel-wise Quality Summary QA bits"),
    QA_END,
};

const QaBitRow kLaiRows[] = {
    QA_LAND_PIXEL("Land QA bits (for LAI parameter)"),
    QA_ALGORITHM_PATH,
    QA_NIR_COPY,
    QA_SUMMARY("LAI Pixel-wise Quality Summary QA bits"),
    QA_END,
};

// Differs from kLaiRows in the label of the first field; positions and values are the same.
const QaBitRow kLaiBrowseRows[] = {
    QA_LAND_PIXEL("Land QA bits (for LAI BROWSE parameter)"),
    QA_ALGORITHM_PATH,
    QA_NIR_COPY,
    QA_SUMMARY("LAI Pixel-wise Quality Summary QA bits"),
    QA_END,
};

}  // namespace

// A const object at namespace scope is local to its source file unless declared extern first; the
// declarations in the header are what makes these dictionaries visible to other files.
const QaBitDictionary SPEC_PIXEL_A = {16, "1km Reflectance Data State QA",
                                      "1km Reflectance Data State QA", kSpecPixelRows};
const QaBitDictionary Band_QC = {8, "Band_QC", "QC in bands 1-7", kBandQcRows};
const QaBitDictionary Aggregate_QC = {16, "Aggregate_QC",
                                      "Quality of the aggregate 1km Observations",
                                      kAggregateRows};
// The variable name does not show in the match: this dictionary is found by the data set name
// Fpar_1km_QC.
const QaBitDictionary Aggregate_QC2 = {8, "Fpar_1km_QC",
                                       "QC (quality control) flags for Fpar_1km", kFparRows};
const QaBitDictionary Lai_1km_QC = {8, "Lai_1km_QC", "QC (quality control) flags for Lai_1km",
                                    kLaiRows};
const QaBitDictionary Fpar_1km_QC_Browse = {8, "Fpar_1km_QC_Browse",
                                            "QC (quality control) flags for Fpar_1km",
                                            kLaiBrowseRows};
const QaBitDictionary Lai_1km_QC_Browse = {8, "Lai_1km_QC_Browse",
                                           "QC (quality control) flags for Lai_1km",
                                           kLaiBrowseRows};

// Null means that no dictionary fits the selected data set. It points at one of the static
// dictionaries below and is not owned, so it must not be freed.
const QaBitDictionary *QUALITY_CONTROL = nullptr;
// decode_compacformat does not touch this pointer, so selecting another data set leaves the
// distribution of the displayed image with its own dictionary.
const QaBitDictionary *IMAGE_QUALITY_CONTROL = nullptr;

namespace {

// In the order in which they are tried.
const QaBitDictionary *const kDictionaries[] = {
    &SPEC_PIXEL_A, &Band_QC,    &Aggregate_QC,       &Aggregate_QC2,
    &Lai_1km_QC,   &Fpar_1km_QC_Browse, &Lai_1km_QC_Browse,
};

// Tests whether text begins with word. The comparison ends at the terminating zero of text, so it
// may be called close to the end of a string; a remainder shorter than word does not match.
bool starts_with_nocase(const char *text, const char *word) {
    return strncasecmp(text, word, strlen(word)) == 0;
}

// The fill value as the selected data set's number type stores it.
float fill_for_type(float value, int32_t numberType) {
    // Attribute texts can give an unsigned fill value as a negative number. Narrowing wraps it to
    // what the pixels hold: -1 becomes 255 for eight bits and 65535 for sixteen. Types outside the
    // listed ones keep the value as read.
    switch (numberType) {
        case hdf_nt::UCHAR8:
        case hdf_nt::UINT8:
            return float(uint8_t(gryvane::float_to_int<int32_t>(value)));
        case hdf_nt::UINT16:
            return float(uint16_t(gryvane::float_to_int<int32_t>(value)));
        case hdf_nt::UINT32:
            // The step through 64 bits leaves room for unsigned values above 2147483647, which a
            // signed 32-bit integer cannot hold.
            return float(uint32_t(gryvane::float_to_int<int64_t>(value)));
        default:
            return value;
    }
}

}  // namespace

void decode_compacformat(const char *text) {
    // The results are reset before the null test, so a data set without attribute text does not
    // inherit the fill value, switch or dictionary of the one before.
    SPEC_FORM.compact_on = 0;
    HDFUNDEF = HDF_NO_FILL;
    QUALITY_CONTROL = nullptr;
    if (!text) return;
    size_t length = strlen(text);
    static const char kFill[] = "_FillValue";
    static const char kStorage[] = "L2GSTORAGEFORMAT";
    static const char kCompact[] = "compact";
    bool storage = false, compact = false;
    float lastRead = HDF_NO_FILL;
    // Each position of the text is tried as the start of a keyword. The scan ends once both
    // storage words were seen, so a fill value further on is not read; of several before that
    // point, the last readable one counts.
    for (size_t i = 0; i < length && !(storage && compact); ++i) {
        const char *p = text + i;
        if (starts_with_nocase(p, kFill)) {
            // Past the name and the colon of the attribute line.
            if (i + 11 <= length) {
                // The name has 10 characters and the colon is the eleventh, so the number is
                // looked for from offset 11. Text that is no number leaves lastRead as it was.
                float v;
                if (sscanf(p + 11, " %g", &v) == 1) lastRead = v;
            }
            // SPEC_FORM.number_type must already describe the selected data set when this function
            // is called, since it decides how the value wraps.
            HDFUNDEF = fill_for_type(lastRead, SPEC_FORM.number_type);
        }
        if (starts_with_nocase(p, kStorage)) storage = true;
        if (starts_with_nocase(p, kCompact)) compact = true;
    }
    // The word compact alone could stand in any description; it counts when the storage format
    // attribute is named in the text as well.
    if (storage && compact) SPEC_FORM.compact_on = 1;

    // The dictionary name is searched near the first long_name or Data set label, not in the whole
    // text, so a mention of a quality data set elsewhere does not select it.
    const char *named = nullptr;
    for (size_t i = 0; i < length && !named; ++i)
        if (starts_with_nocase(text + i, "long_name") || starts_with_nocase(text + i, "Data set"))
            named = text + i;
    if (!named) return;
    // The window of 50 characters starts at the label itself. Position comes before table order: a
    // name that starts earlier in the text wins over a dictionary that stands earlier in the
    // array.
    for (int j = 0; j < 50 && named[j]; ++j) {
        for (const QaBitDictionary *d : kDictionaries) {
            if (starts_with_nocase(named + j, d->sds_name)) {
                QUALITY_CONTROL = d;
                return;
            }
        }
    }
}

void compute_quality(int entries, const uint32_t *masks, const uint32_t *wanted, long *counts,
                     long *total, int x, int y, int width, int height) {
    // The total is the full area of the box, also where the box reaches past the image or the
    // pixels cannot be read. Such pixels match nothing and lower the percentages.
    for (int k = 0; k < entries; ++k) counts[k] = 0;
    *total = long(width) * long(height);
    const int W = IMAGE.width, H = IMAGE.height;
    const int type = IMAGE.numberType;
    // Bit fields have no meaning in floating-point pixels; for those, and without image data, the
    // counts stay zero.
    bool readable = IMAGE.data && hdf_nt::is_integer_type(type);
    if (readable) {
        for (int r = 0; r < height; ++r) {
            // Rows and columns are computed as long and tested one by one, so a box may hang over
            // any edge of the image without an access outside the data.
            long row = long(y) + r;
            if (row < 0 || row >= H) continue;
            for (int j = 0; j < width; ++j) {
                long column = long(x) + j;
                if (column < 0 || column >= W) continue;
                size_t at = size_t(row) * size_t(W) + size_t(column);
                uint32_t pixel;
                // Reading through unsigned types widens with zeros. A signed byte of -1 arrives as
                // 255, not as a word with its upper bits set.
                if (hdf_nt::value_bytes(type) == 1)
                    pixel = static_cast<const uint8_t *>(IMAGE.data)[at];
                else if (hdf_nt::value_bytes(type) == 2)
                    pixel = static_cast<const uint16_t *>(IMAGE.data)[at];
                else
                    pixel = static_cast<const uint32_t *>(IMAGE.data)[at];
                // Entries are tested independently, so one pixel normally adds to one entry in
                // each field. With Band_QC, pixel 39 (binary 100111) gives 39 & 60 = 36 = 9 << 2,
                // the atmospheric value 9, and 39 & 3 = 3, the land value 3.
                for (int k = 0; k < entries; ++k)
                    if ((pixel & masks[k]) == wanted[k]) ++counts[k];
            }
        }
    }
    // The caller divides by the total; an empty box yields 0 percent instead of a division by
    // zero.
    if (*total == 0) *total = 1;
}

namespace gryvane {

std::string quality_distribution_text(int x, int y, int width, int height) {
    const QaBitDictionary *d = IMAGE_QUALITY_CONTROL;
    if (!d) return std::string();
    // Only the corner is brought into range. Width and height stay as given, since compute_quality
    // skips what lies past the far edges; a corner at IMAGE.width itself counts nothing.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x > IMAGE.width) x = IMAGE.width;
    if (y > IMAGE.height) y = IMAGE.height;

    // Both vectors get one element for each value row, in table order; field rows add none. The
    // printing loop depends on this order to find the count of a row.
    std::vector<uint32_t> masks, wanted;
    uint32_t fieldMask = 0;
    int16_t fieldPosition = 0;
    std::string layout;
    for (const QaBitRow *row = d->rows; row->bit_count != -1; ++row) {
        if (row->bit_count > 0) {
            fieldPosition = row->bit_position;
            // Shifting a 32-bit one by 32 is undefined, hence the limit of 31. A field of 4 bits
            // at position 2 gives (16 - 1) << 2 = 60.
            int count = row->bit_count > 31 ? 31 : row->bit_count;
            fieldMask = ((1u << count) - 1u) << fieldPosition;
            for (int b = 0; b < row->bit_count; ++b) {
                int bit = row->bit_position + b;
                layout += (bit < 16) ? '1' : '0';  // bits of a 16-bit all-ones word
            }
            layout += '-';
        } else {
            masks.push_back(fieldMask);
            wanted.push_back(uint32_t(row->value) << fieldPosition);
        }
    }
    // Drops the dash after the last field. The layout was built from the lowest bit up, and the
    // reversal puts the highest bit on the left: the 16-bit reflectance table gives
    // 1-11-1-1-1-11-11-111-1-11.
    if (!layout.empty()) layout.pop_back();
    std::string reversed(layout.rbegin(), layout.rend());

    std::vector<long> counts(masks.size(), 0);
    long total = 1;
    compute_quality(int(masks.size()), masks.data(), wanted.data(), counts.data(), &total, x, y,
                    width, height);

    std::string out;
    char line[1024];
    snprintf(line, sizeof line, "\t%s (Pixel distribution)\n", d->title);
    out += line;
    snprintf(line, sizeof line, "x= %4d y= %4d width %d heigh %d: ", x, y, width, height);
    out += line;
    out += reversed;
    out += "\n\n";
    size_t entry = 0;
    for (const QaBitRow *row = d->rows; row->bit_count != -1; ++row) {
        if (row->bit_count > 0) {
            // Here bit 0 is the leftmost character, the opposite of the layout in the heading. The
            // land/water field, 3 bits from position 3 in a 16-bit dictionary, is drawn as three
            // dots, three ones and ten dots.
            std::string picture(size_t(d->total_bits > 0 ? d->total_bits : 0), '.');
            for (int b = 0; b < row->bit_count; ++b) {
                size_t bit = size_t(row->bit_position + b);
                if (bit < picture.size()) picture[bit] = '1';
            }
            // Built by joining strings, so the length of this text does not depend on the line
            // buffer.
            out += "-" + picture + "-  " + row->meaning + "\n";
        } else {
            // The product is formed in double, so a large count cannot overflow when multiplied by
            // 100. Three matches in a box of eight pixels print as 37.50%.
            float percent = float(double(counts[entry]) * 100.0 / double(total));
            snprintf(line, sizeof line, "%8ld %6.2f%%  %4d :%s\n", counts[entry], double(percent),
                     int(row->value), row->meaning);
            out += line;
            // Advances on value rows only, in step with the masks collected in the first loop.
            ++entry;
        }
    }
    return out;
}

}  // namespace gryvane
