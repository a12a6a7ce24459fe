// QA dictionaries: the bit fields of MODIS quality data sets, their choice from the
// attribute text, and the distribution of field values over an image box.
#pragma once

#include <cstdint>
#include <string>

// A field row (bit_count >= 1) is followed by the value rows (bit_count 0) of that field;
// the end row holds -1 in bit_position, bit_count and value.
struct QaBitRow {
    int16_t bit_position;
    int16_t bit_count;
    int32_t value;
    const char *meaning;
};

struct QaBitDictionary {
    int32_t total_bits;
    const char *sds_name;  // key of the match
    const char *title;
    const QaBitRow *rows;
};

extern const QaBitDictionary SPEC_PIXEL_A;
extern const QaBitDictionary Band_QC;
extern const QaBitDictionary Aggregate_QC;
extern const QaBitDictionary Aggregate_QC2;
extern const QaBitDictionary Lai_1km_QC;
extern const QaBitDictionary Fpar_1km_QC_Browse;
extern const QaBitDictionary Lai_1km_QC_Browse;

// Dictionary of the selected data set and of the data set shown in the image window.
extern const QaBitDictionary *QUALITY_CONTROL;
extern const QaBitDictionary *IMAGE_QUALITY_CONTROL;

// Fill value, compact-storage switch and dictionary from an attribute text.
void decode_compacformat(const char *text);

// Counts, over a box of the image record, the pixels whose field equals each wanted value.
void compute_quality(int entries, const uint32_t *masks, const uint32_t *wanted, long *counts,
                     long *total, int x, int y, int width, int height);

// QA-bit window.
void Quality_bits_stas();
void HDF_apply_quality();
void HDF_qualityb_stretcharea();
void values_quality_print(int x, int y, int width, int height);
void clear_qualitybits();
void HDF_qualityexit();
void HDF_destroysqualitybits();

namespace gryvane {

// The distribution text of IMAGE_QUALITY_CONTROL over a box; empty without a dictionary.
std::string quality_distribution_text(int x, int y, int width, int height);

// Puts a distribution text into the QA-bit window.
void show_quality_text(const std::string &text);

}  // namespace gryvane
