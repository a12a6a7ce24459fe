// What the data-set writers share: plane files in big-endian order, the HDF output file,
// the sampling text of a sub-area, the panel's two report lines and the reset of the
// picture on show before a writer reads its slices afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gryvane::exportio {

// Values of 1, 2, 4 or 8 bytes written big-endian to a temporary file renamed to the
// path once complete; false (reported) when the file cannot be written whole.
bool write_plane_file(const std::string &path, const void *data, size_t count, int valueSize);

// The HDF output: created when the path does not exist, else opened read-write; -1 after
// "Unable to create the HDF file!!".
int32_t open_hdf_output(const std::string &path);

// The sub-area of a plane export, 1-based; `active` false means the whole plane.
struct SubArea {
    int firstColumn = -1, lastColumn = -1, columnStep = -1;
    int firstLine = -1, lastLine = -1, lineStep = -1;
    bool active() const { return firstColumn >= 1; }
    bool window() const { return lastColumn >= 1; }
};
// Start 1 and step 1 in both directions is the whole plane.
SubArea make_sub_area(int firstColumn, int lastColumn, int columnStep, int firstLine,
                      int lastLine, int lineStep);
// "PixelSampling line(...) column(...)", without a line end.
std::string sampling_text(const SubArea &s);
// Cuts the plane in place; false after "Bad sampling values !!" when no column is left.
bool cut_plane(const std::string &path, void *data, int valueSize, int width, int height, const SubArea &s,
               int *outWidth, int *outHeight);

// A one-dimensional data set of the open file read whole, calibrated to float32 when the
// export calibration is on; null after "HDF read error!!".
void *read_whole_line(int32_t sdsIndex, int32_t *count, int32_t *numberType,
                      int32_t *valueSize);
// Frees the slice on show and resets zoom, conversion and the image window.
void drop_shown_image();
// The panel's two report lines (not in a batch run).
void show_dump_lines(const std::string &path, const std::string &sizeLine);

}  // namespace gryvane::exportio
