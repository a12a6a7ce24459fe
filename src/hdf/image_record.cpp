// The current picture record, its tile labels and banner, and the services every
// picture reader shares: value sizes, the picture buffer with its sampled fallback,
// transposition and fill values.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"
#include "hdf/read_memory.h"
#include "app/display_records.h"
// Holds the globals that describe the current picture, and the helpers its readers share. A reader
// asks getimagedeep for the value size, gets its buffer from GetReadMemory, which may settle for a
// sampled picture, reads, and calls swapima if the values came column by column. Sizes go through
// checked_size, whose 0 on overflow makes the allocators return null, so one null test covers both
// failures. The banner is built from IMAGE, INDEX and CONVERT, which must therefore be filled
// first.
ImageRecord IMAGE = {};
TileLabel ANNOT[256] = {};
char BANDEAU[128] = "";
int FROMIMAGE = 0;
// A limit of 0 means no limit, so both kinds of allocation start unrestricted.
ReadMemoryLimits HDF_MEMORY_LIMITS = {0, 0};

namespace hdf_memory {
namespace {

void *bounded(size_t bytes, size_t limit) {
    if (bytes == 0 || (limit && bytes > limit)) return nullptr;
    return std::malloc(bytes);
}

}  // namespace

void *allocate_picture(size_t bytes) { return bounded(bytes, HDF_MEMORY_LIMITS.picture); }
void *allocate_buffer(size_t bytes) { return bounded(bytes, HDF_MEMORY_LIMITS.buffer); }
// Applies the same rules as bounded, but with calloc, so that the block starts as zeros.
void *allocate_zeroed_buffer(size_t bytes) {
    const size_t limit = HDF_MEMORY_LIMITS.buffer;
    return bytes == 0 || (limit && bytes > limit) ? nullptr : std::calloc(bytes, 1);
}

size_t checked_size(size_t a, size_t b, size_t c, size_t d) {
    size_t r = 1;
    for (size_t f : {a, b, c, d}) {
        // Dividing the maximum by the factor finds an overflow before the multiplication can wrap
        // round. A zero factor skips the division and makes the result 0, so callers cannot tell
        // it from an overflow and treat both as no usable size.
        if (f != 0 && r > std::numeric_limits<size_t>::max() / f) return 0;
        r *= f;
    }
    return r;
}

}  // namespace hdf_memory

void getimagedeep(int32_t *bytesOut, int32_t numberType) {
    // 0 for characters, 64-bit integers and unknown codes: no picture is made of them.
    *bytesOut = hdf_nt::is_drawn_type(numberType) ? hdf_nt::value_bytes(numberType) : 0;
}

int GetReadMemory(int32_t *width, int32_t *height, int32_t bytesPerValue, int32_t *step,
                  void **buffer, int32_t sd, int32_t sds) {
    *step = 1;
    // The full size is kept because width and height shrink with each attempt, while the message
    // states what the whole picture would have needed.
    const long long W = *width, H = *height;
    // The old picture is released first, so its memory is available to the new one; it is gone
    // even if all attempts fail.
    std::free(*buffer);
    *buffer = nullptr;
    // Tries full size, then half, then a quarter along each side: 1000 x 600 becomes 500 x 300
    // with step 2, then 250 x 150 with step 4. A side never falls below 1. The caller must read
    // with the step and size returned.
    for (int attempt = 0; attempt < 3; attempt++) {
        if (attempt > 0) {
            *width = *width / 2 > 0 ? *width / 2 : 1;
            *height = *height / 2 > 0 ? *height / 2 : 1;
            *step = attempt == 1 ? 2 : 4;
        }
        size_t bytes = hdf_memory::checked_size((size_t)*width, (size_t)*height,
                                                (size_t)bytesPerValue);
        *buffer = hdf_memory::allocate_picture(bytes);
        if (!*buffer) continue;
        if (attempt > 0) {
            char message[160];
            std::snprintf(message, sizeof message,
                          "Image is sampled: Memory space needed (%dMb): Check memory parameters",
                          (int)(W * H * bytesPerValue / 1000000));
            hdf_message(message);
        }
        return 1;
    }
    closesdf(sd, sds, "Check memory parameters: No way to get space");
    return 0;
}

// Expects width runs of height values and leaves height rows of width values. With width 3 and
// height 2, a0 a1 b0 b1 c0 c1 becomes a0 b0 c0 a1 b1 c1. The old block is freed and replaced, so
// pointers into it become invalid.
void swapima(int32_t bytesPerValue, int32_t width, int32_t height, void **buffer) {
    if (!*buffer || width < 1 || height < 1) return;
    const size_t vs = (size_t)bytesPerValue;
    size_t bytes = hdf_memory::checked_size((size_t)width, (size_t)height, vs);
    auto *out = static_cast<unsigned char *>(std::malloc(bytes ? bytes : 1));
    if (!out) return;
    const auto *in = static_cast<const unsigned char *>(*buffer);
    for (int32_t j = 0; j < width; j++)
        for (int32_t i = 0; i < height; i++)
            std::memcpy(out + ((size_t)i * width + j) * vs, in + ((size_t)j * height + i) * vs,
                        vs);
    std::free(*buffer);
    *buffer = out;
}

void set_bandeau(int withDimensions, int32_t step, int32_t layerDimension) {
    char banner[512];
    int n = std::snprintf(banner, sizeof banner, "%s", step == 1 ? "(" : "[Sampled](");
    auto add = [&](const char *format, auto... args) {
        // snprintf returns the length the text would have had, so n can pass the end of banner.
        // This test then stops further writing, and the size left cannot wrap below zero.
        if (n < (int)sizeof banner)
            n += std::snprintf(banner + n, sizeof banner - (size_t)n, format, args...);
    };
    if (withDimensions == 1) {
        // With layer dimension 0, height 1 and width 2, a tile 300 wide and 200 high gives "(
        // Slice,200,300 )" when the other indexes are 0.
        for (int d = 0; d < 6; d++) {
            char sep = d == 0 ? ' ' : ',';
            if (d == INDEX.widthDim) add("%c%d", sep, (int)IMAGE.tileWidth);
            else if (d == INDEX.heightDim) add("%c%d", sep, (int)IMAGE.tileHeight);
            else if (d == layerDimension) add("%cSlice", sep);
            else if (INDEX.dimIndex[d] > 0) add("%c%d", sep, (int)INDEX.dimIndex[d]);
        }
    } else {
        // Height comes before width: a sampled tile 300 wide and 200 high gives "[Sampled](
        // 200,300 )".
        add(" %d,", (int)IMAGE.tileHeight);
        add("%d", (int)IMAGE.tileWidth);
    }
    add("%s", " )");
    if (CONVERT.mask_detection) add("%s", "[mask_detection_on]");
    // The banner is 127 characters at most.
    const size_t length = std::min(std::strlen(banner), sizeof BANDEAU - 1);
    std::memcpy(BANDEAU, banner, length);
    BANDEAU[length] = '\0';
}

void clear_annot() {
    for (auto &a : ANNOT) {
        // Labels fill the table from slot 0 without gaps, so the first null one ends the list.
        if (!a.label) break;
        std::free(a.label);
        a.label = nullptr;
        a.layer = 0;
    }
}

void set_annot(int32_t count, int32_t columns, int32_t singleLabel, int32_t tileWidth,
               int32_t tileHeight) {
    clear_annot();
    int32_t column = -1, row = 0;
    // Tiles run left to right, then down. With 3 columns and tiles of 100 x 50, tile 4 lands in
    // column 1 of row 1, so x runs from 100 to 200 and y from 50 to 100. Tiles past 256 get no
    // label.
    for (int32_t i = 0; i < count && i < 256; i++) {
        if (++column >= columns) {
            column = 0;
            row++;
        }
        TileLabel &a = ANNOT[i];
        a.x0 = column * tileWidth;
        a.x1 = a.x0 + tileWidth;
        a.y0 = row * tileHeight;
        a.y1 = a.y0 + tileHeight;
        // A lone tile shows the number its caller gives, several are numbered from 1; layer holds
        // the same number counted from 0.
        int32_t number = count == 1 ? singleLabel : i + 1;
        a.layer = number - 1;
        char text[16];
        std::snprintf(text, sizeof text, "%d", (int)number);
        a.label = strdup(text);
    }
}

void fillUNDEF(void *buffer, long count, int32_t numberType, int32_t bytesPerValue) {
    if (!buffer || count <= 0) return;
    float v = HDFUNDEF == HDF_NO_FILL ? 0.0f : HDFUNDEF;
    // Zero has all bits clear in each of the number types below, so memset does the work without
    // looking at the type. Other fill values must be written in the type itself, and a type not
    // listed leaves the buffer unchanged.
    if (v == 0.0f) {
        std::memset(buffer, 0, (size_t)count * (size_t)bytesPerValue);
        return;
    }
    auto fill = [&](auto value) {
        auto *p = static_cast<decltype(value) *>(buffer);
        for (long i = 0; i < count; i++) p[i] = value;
    };
    using gryvane::float_to_int;
    switch (numberType) {
    case hdf_nt::FLOAT32: fill(v); break;
    case hdf_nt::FLOAT64: fill((double)v); break;
    case hdf_nt::INT8: fill(float_to_int<int8_t>(v)); break;
    case hdf_nt::UINT8: fill(float_to_int<uint8_t>(v)); break;
    case hdf_nt::INT16: fill(float_to_int<int16_t>(v)); break;
    case hdf_nt::UINT16: fill(float_to_int<uint16_t>(v)); break;
    case hdf_nt::INT32: fill(float_to_int<int32_t>(v)); break;
    case hdf_nt::UINT32: fill(float_to_int<uint32_t>(v)); break;
    default: break;
    }
}
