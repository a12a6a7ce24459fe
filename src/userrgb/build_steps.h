// Steps of a user RGB composite shared by the window build and the file writer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace gryvane {
namespace userrgb {

// One channel's slice; released with the record.
struct Slice {
    void *data = nullptr;
    int32_t width = 0, height = 0, numberType = 0;
    Slice() = default;
    Slice(const Slice &) = delete;
    Slice &operator=(const Slice &) = delete;
    ~Slice() { std::free(data); }
};

// Reads the current slot's slice of channel 0..2 (the layer entry at slice + 1); false
// when it cannot be read.
bool read_channel(int32_t sd, int channel, Slice *s);
// Range, calibration, logarithm, bytes, filter mask, used range, histogram, complement;
// false when its type has no byte conversion (a flat channel is drawn flat).
bool stretch_channel(int channel, Slice *s);
// The stretched bytes on the output grid of TOWOMOD (malloc'd), or null.
unsigned char *resample_channel(const Slice &s);
// Index maps for a channel's slice: red always, green and blue only when the geometry set
// or the slice size changed since the last maps; `how` computes them (non-zero ready).
using ChannelMaps = std::function<int(int width, int height)>;
bool channel_maps(int channel, const Slice &s, int32_t *geometryId, ChannelMaps how);

}  // namespace userrgb
}  // namespace gryvane
