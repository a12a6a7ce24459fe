// Raw two-dimensional slices of data sets for the other subsystems: by name or index,
// whole, by rows or resampled to the output size, with fill values replaced and the
// pixel-filter flags set.
#pragma once

#include <cstdint>
#include <memory>

// Each reader takes an SD file identifier from SDSTART and leaves the file open. Buffers
// are passed by address: a null one is allocated (width x height values), and a failed
// read releases it and sets it to null. `chosen` holds one 1-based index per dimension
// (0 or less: none) and may be null. Results: 1 read, 0 not.
int get_sdsslicebyno(int32_t sd, int32_t sds_index, const int32_t *chosen, int32_t *width,
                     int32_t *height, int32_t *numberType, int32_t *bytesPerValue,
                     void **buffer);
int get_sdsslicebyno_mask(int32_t sd, int32_t sds_index, const int32_t *chosen, int32_t *width,
                          int32_t *height, int32_t *numberType, int32_t *bytesPerValue,
                          void **buffer);
int get_sdsslicebyname(int32_t sd, const char *name, const int32_t *chosen, int32_t *width,
                       int32_t *height, int32_t *numberType, int32_t *bytesPerValue,
                       void **buffer, int filter);
int get_sdsslicebynofromto(int32_t sd, int32_t sds_index, const int32_t *chosen,
                           int32_t *width, int32_t *height, int32_t *numberType,
                           int32_t *bytesPerValue, void **buffer, int32_t firstRow,
                           int32_t endRow);
// The whole slice's sizes and a buffer of them in which only the rows r with wanted[r]
// set are read (wantedRows: the slice's height); the rest is zero. 0 when it cannot be
// read.
int get_sdsslicebynorows(int32_t sd, int32_t sds_index, const int32_t *chosen, int32_t *width,
                         int32_t *height, int32_t *numberType, int32_t *bytesPerValue,
                         void **buffer, const uint8_t *wanted, int32_t wantedRows);
// The rows of one slice read from the first on, in bands on a thread of their own, while
// the caller does work that makes no call of the HDF library (the maps that say which rows
// it needs). The caller leaves the file open meanwhile.
class RowsAhead {
public:
    // Begins on data set sds_index of the open file sd at the indexes `chosen`; when the
    // slice cannot be read by rows nothing starts.
    RowsAhead(int32_t sd, int32_t sds_index, const int32_t *chosen);
    ~RowsAhead();
    RowsAhead(const RowsAhead &) = delete;
    RowsAhead &operator=(const RowsAhead &) = delete;
    bool started() const;
    // What get_sdsslicebynorows gives for the slice: the reads stop, the wanted rows not
    // yet read are read and the rows read but not wanted cleared. 0 when not started or
    // on failure.
    int take(const uint8_t *wanted, int32_t wantedRows, int32_t *width, int32_t *height,
             int32_t *numberType, int32_t *bytesPerValue, void **buffer);

private:
    struct State;
    std::unique_ptr<State> s_;
};
// Returns once no read ahead runs: the library serves one thread at a time.
void wait_for_reads_ahead();
// The zoomed part of the slice at the requested output size of TOWOMOD; width and height
// are those of the whole slice.
int get_sdsslicesubsetbyname(int32_t sd, const char *name, const int32_t *chosen,
                             int32_t *width, int32_t *height, int32_t *numberType,
                             int32_t *bytesPerValue, void **buffer, double stepX,
                             double stepY);
// Sizes of a slice without reading it; 1 found, 0 not.
int get_sdsslicesize(int32_t sd, const char *name, int32_t *width, int32_t *height);
int get_sdsslicesizebyindex(const char *path, int32_t entry, int32_t sd, int32_t sds_index,
                            int32_t *width, int32_t *height);

// Resamples a picture of 1-byte (oneByte set) or 2-byte values to the requested output
// size of TOWOMOD, storing the steps there.
void resize_raw_slice(int oneByte, const void *source, void **buffer, int32_t sourceWidth,
                      int32_t sourceHeight);
// Replaces fill values by the pixel background and sets the pixel-filter flag bytes.
void apply_pixel_filter_mask(void *values, int32_t numberType, int32_t width, int32_t height);
// One value (in place, of the number type) as that mask leaves it: the background when it
// is the fill; no flags are touched.
void mask_fill_value(void *value, int32_t numberType);
// Writes `value` over every pixel that the pixel filter rejects.
void filter_simple_image(void *values, int32_t numberType, int32_t width, int32_t height,
                         double value);
