// Hand-over of one prepared plane: receiving plane code, scaling equation, crop or fit
// into the target rectangle, then the hook.
#include "workspace/quick_send.h"

#include "app/app.h"
#include "app/numeric.h"
#include "export/export.h"
#include "hdf/hdf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace workspace {
namespace quicksend {


namespace {

// Highest plane number the hand-over accepts. It bounds both the typed number and the stepping in
// next_plane_code, so 4095 is still sent and the call after it stops the run.
constexpr int kLastPlane = 4095;

// Bytes of one element of an HDF number type; -1 is an RGB triplet; 0 unknown.
int element_size(int numberType) {
    // The codes here and in value_at have to agree: a size that differs from what value_at reads
    // would make the calibration loop walk the source at the wrong stride. Code -1 has a size but
    // no case there, so its elements can be copied but not calibrated.
    switch (numberType) {
        case 5: case 24: case 25: return 4;
        case 6: return 8;
        case 20: case 21: return 1;
        case 22: case 23: return 2;
        case -1: return 3;
        default: return 0;
    }
}

// Bytes of count elements of `size` bytes; 0 when the sizes are impossible.
size_t buffer_bytes(long long width, long long height, int size) {
    // A zero result doubles as the refusal, so callers test it before allocating. The limit is
    // compared by division because multiplying first could wrap round to a small, plausible size.
    // For example, 100 by 50 elements of 4 bytes give 20000.
    if (width <= 0 || height <= 0 || size <= 0) return 0;
    const unsigned long long n = (unsigned long long)width * (unsigned long long)height;
    if (n > (unsigned long long)(SIZE_MAX / 16) / (unsigned long long)size) return 0;
    return size_t(n) * size_t(size);
}

// Tells the shown image's own buffer from a private copy. A borrowed buffer must not be freed
// here, and it is read through the zoom box with IMAGE.width as its row length. A null pointer is
// not borrowed, even while IMAGE.data is null too.
bool borrowed(const void *data) { return data != nullptr && data == IMAGE.data; }

// Clears the caller's pointer in both cases, so a second call finds null and does nothing.
void release(void **data) {
    if (!borrowed(*data)) std::free(*data);
    *data = nullptr;
}

// Takes the leading integer of the field, so "12abc" gives 12, while an empty field or plain text
// gives the unreadable value.
int read_number(QuickSendView &v, const char *field, int unreadable) {
    int n = 0;
    return std::sscanf(v.text(field).c_str(), "%d", &n) == 1 ? n : unreadable;
}

// Elements wider than a byte are copied out with memcpy because p points into a raw byte buffer
// and need not be aligned for the type.
double value_at(const void *p, int numberType) {
    switch (numberType) {
        case 5: { float f; std::memcpy(&f, p, 4); return f; }
        case 6: { double d; std::memcpy(&d, p, 8); return d; }
        case 20: return *static_cast<const int8_t *>(p);
        case 21: return *static_cast<const uint8_t *>(p);
        case 22: { int16_t s; std::memcpy(&s, p, 2); return s; }
        case 23: { uint16_t s; std::memcpy(&s, p, 2); return s; }
        case 24: { int32_t s; std::memcpy(&s, p, 4); return s; }
        case 25: { uint32_t s; std::memcpy(&s, p, 4); return s; }
        default: return 0;
    }
}

}  // namespace

// Sets Send.plane for the next hand-over. The first call reads the target rectangle and the plane
// choice, and later calls only step from there. Negative codes run -1, -2, -3 and positive ones
// count upwards. A false return means that nothing may be sent, and stop_run is then set.
bool next_plane_code(bool writeBack) {
    QuickSendView &v = export_panel_view();
    QuickSendState &s = Send;
    if (s.firstPlane) {
        s.firstPlane = 0;
        Zel_geteditor3(s.placement, s.cell, &s.targetX, &s.targetY, &s.targetWidth,
                       &s.targetHeight, "text124", "text125", "text126", "text127");
        int code = -1;
        switch (s.planeChoice) {
            case 2: code = -2; break;
            case 3: code = -3; break;
            case 4: code = 4; break;
            case 5: {
                // An unreadable field, zero or a negative number all end as plane 1, because the
                // negative codes have a meaning of their own in the stepping below.
                code = read_number(v, "text214", -1);
                if (code <= 0) code = 1;
                if (code > kLastPlane) {
                    std::printf("HDF READ Wrong plane no!!\n");
                    stop_run = true;
                    return false;
                }
                // Shows the number really used, so a corrected entry such as 0 appears as 1.
                if (writeBack) v.set_text("text214", std::to_string(code));
                break;
            }
            default: break;
        }
        s.plane = code;
        return true;
    }
    // The negative sequence ends at -3. This test has to come before the decrement, which would
    // otherwise go on to -4.
    if (s.plane == -3) {
        stop_run = true;
        return false;
    }
    if (s.plane < 0) {
        s.plane -= 1;
        return true;
    }
    if (s.plane >= kLastPlane) {
        std::printf("HDF READ Wrong plane no!!\n");
        stop_run = true;
        return false;
    }
    s.plane += 1;
    return true;
}

}  // namespace quicksend
}  // namespace workspace

using workspace::quicksend::borrowed;
using workspace::quicksend::buffer_bytes;
using workspace::quicksend::element_size;

void drop_data_to_zelmar(int bytesPerValue, int plane, int fit, int numberType, int x, int y,
                         int width, int height, int targetWidth, int targetHeight,
                         const void *values, const char *planeName) {
    DROP_DATA_TO_ZELMAR(bytesPerValue, plane, fit, numberType, x, y, width, height,
                        targetWidth, targetHeight, values, planeName);
}

// Replaces *data by a new float buffer of calibrated values and updates the element size and type
// to match. Without an active calibration it returns 1 and changes nothing. On a 0 return the
// caller's buffer, size and type are also as they were.
int calib_data_to_zelmar(int32_t *bytes, int32_t *numberType, int width, int height,
                         void **data, int own, int layer) {
    if (!CALIBR.apply) return 1;
    const int size = element_size(*numberType);
    // The output is 4-byte float whatever the input type, so the size is not computed from the
    // input's element size.
    const size_t total = buffer_bytes(width, height, 4);
    if (size <= 0 || *numberType == -1 || !*data) return 0;
    if (total == 0) return 0;
    float *out = static_cast<float *>(std::malloc(total));
    if (!out) return 0;
    // The shown image is read through its zoom box with its own row length.
    const bool shown = borrowed(*data);
    const long rowLength = shown ? IMAGE.width : width;
    const long x0 = shown ? Send.x0 : 0, y0 = shown ? Send.y0 : 0;
    const char *src = static_cast<const char *>(*data);
    for (long r = 0; r < height; r++) {
        for (long c = 0; c < width; c++) {
            const long at = (y0 + r) * rowLength + x0 + c;
            int k = layer;
            // Layer -1 means that each pixel looks up its own calibration layer by its index in
            // the image; a negative answer falls back to layer 0.
            if (layer == -1) {
                k = PlaneNB2(int32_t((y0 + r) * IMAGE.width + x0 + c));
                if (k < 0) k = 0;
            }
            const double x = workspace::quicksend::value_at(src + at * size, *numberType);
            out[r * width + c] = gryvane::as_float(apply_calibration_simple(k, x));
        }
    }
    // The source goes only after the loop has read it, and never when it is the shown image,
    // whatever own says.
    if (own && !shown) std::free(*data);
    *data = out;
    *bytes = 4;
    *numberType = 5;
    return 1;
}

// Builds a new target-sized buffer and puts it in *data. Without fit it crops from the top left
// corner; with fit it scales up or down, keeping the aspect ratio. Calloc makes the uncovered part
// zero. On failure *data stays untouched and still belongs to the caller.
int image_box_resizezone(int targetWidth, int targetHeight, int fit, int numberType, int width,
                         int height, void **data, int own, int x0, int y0, int rowLength) {
    const int size = element_size(numberType);
    const size_t total = buffer_bytes(targetWidth, targetHeight, size);
    if (total == 0 || !*data || width <= 0 || height <= 0) return 0;
    char *out = static_cast<char *>(std::calloc(total, 1));
    if (!out) return 0;
    const char *src = static_cast<const char *>(*data);
    auto copy = [&](long row, long col, long sr, long sc) {
        std::memcpy(out + (row * targetWidth + col) * size,
                    src + ((y0 + sr) * long(rowLength) + x0 + sc) * size, size_t(size));
    };
    if (!fit) {
        const int rows = std::min(targetHeight, height), cols = std::min(targetWidth, width);
        for (long r = 0; r < rows; r++)
            std::memcpy(out + r * targetWidth * size,
                        src + ((y0 + r) * long(rowLength) + x0) * size, size_t(cols) * size);
    } else {
        using gryvane::as_float;
        using gryvane::float_to_int;
        // The full target width is tried first, and the height limits the size only if the result
        // is too tall. A 200 by 100 source in a 100 by 100 target has ratio 0.5 and becomes 100 by
        // 50. A 100 by 200 source would need height 200, so it becomes 50 by 100.
        const float ratio = as_float(float(height) / float(width));
        int fw = targetWidth;
        int fh = float_to_int<int>(as_float(float(targetWidth) * ratio));
        if (fh > targetHeight) {
            fw = float_to_int<int>(as_float(float(targetHeight) / ratio));
            fh = targetHeight;
        }
        // A fitted size of 0 leaves the target empty.
        if (fw > 0 && fh > 0) {
            const float xs = as_float(float(width) / float(fw));
            const float ys = as_float(float(height) / float(fh));
            for (long i = 0; i < targetHeight; i++) {
                const long sr = float_to_int<long>(as_float(float(i) * ys));
                // The loops cover the whole target, and source positions past the edge mark the
                // unfilled margin. In the 200 by 100 example ys is 2, so row 50 maps to source row
                // 100 and is skipped.
                if (sr >= height) continue;
                for (long j = 0; j < targetWidth; j++) {
                    const long sc = float_to_int<long>(as_float(float(j) * xs));
                    if (sc < width) copy(i, j, sr, sc);
                }
            }
        }
    }
    if (own && !borrowed(*data)) std::free(*data);
    *data = out;
    return 1;
}

void send_data_to(int resample, int layer, int fit, const char *name, ViewFlags *view) {
    QuickSendState &s = Send;
    // The plane code advances before the data is checked, so a data set refused below still uses
    // up its plane.
    if (!workspace::quicksend::next_plane_code(true)) return;
    if (!s.data || s.width <= 0 || s.height <= 0) return;
    if (element_size(s.numberType) == 0 || s.numberType == -1) {
        char text[96];
        std::snprintf(text, sizeof text, "Unable to send values of number type %d!!",
                      int(s.numberType));
        hdf_message(text);
        return;
    }
    if (!calib_data_to_zelmar(&s.bytesPerValue, &s.numberType, s.width, s.height, &s.data,
                              !borrowed(s.data), layer)) {
        hdf_message("Unable to get memory space!!");
        return;
    }
    if (s.width > s.targetWidth || s.height > s.targetHeight || resample) {
        // Asked again after calibration, which may have replaced the shown image by a private copy
        // already cut to the zoom box. Using the zoom offsets on that copy would read outside it.
        const bool shown = borrowed(s.data);
        if (!image_box_resizezone(s.targetWidth, s.targetHeight, fit, s.numberType, s.width,
                                  s.height, &s.data, !shown, shown ? s.x0 : 0,
                                  shown ? s.y0 : 0, shown ? IMAGE.width : s.width)) {
            hdf_message("Unable to get memory space!!");
            workspace::quicksend::release(&s.data);
            return;
        }
        // The buffer now has the target's dimensions, margin included, and the hook must be given
        // those.
        s.width = s.targetWidth;
        s.height = s.targetHeight;
    }
    drop_data_to_zelmar(s.bytesPerValue, s.plane, fit, s.numberType, s.targetX, s.targetY,
                        s.width, s.height, s.targetWidth, s.targetHeight, s.data, name);
    // Flags are only raised here, never lowered, so a caller can collect them over several planes.
    // A null view skips the lookup.
    if (view) {
        int red = 0, green = 0, blue = 0;
        get_dravost_view_planes(&red, &green, &blue);
        if (red == s.plane) view->red = 1;
        if (green == s.plane) view->green = 1;
        if (blue == s.plane) view->blue = 1;
    }
}
