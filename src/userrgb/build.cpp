// Building a user RGB composite: three data-set slices stretched to bytes and resampled
// onto the MODIS window's output grid, as planes or one interleaved buffer.
#include <hdf/mfhdf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "app/numeric.h"
#include "content/content.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "hdf/slice_read.h"
#include "imageview/pixel_filter.h"
#include "imageview/typed_buffers.h"
#include "modis/export_rebuild.h"
#include "modis/modis.h"
#include "modis/oneplane.h"
#include "proj/proj.h"
#include "userrgb/build_steps.h"
#include "userrgb/userrgb.h"

// Reads one data-set slice for each of red, green and blue, stretches it to bytes, resamples it to
// the output grid and returns three planes or one interleaved buffer. build_USER_RGB_select drives
// this: for each channel it sets the shared index state, then calls read_channel, channel_maps,
// stretch_channel and resample_channel in that order, since resampling needs the grid chosen by
// channel_maps. Much of the data travels through globals (INDEX, HDFFILE, TOWOMOD, USERGEOMETRY
// and the UserRGB record at URGBWIND), so two builds must not overlap.
int32_t INDEX_SAVE[5] = {0, 0, 0, 0, 0};

namespace {

// An index outside 0 to 9 is corrected in the global itself, so 12 yields record 0 and later
// readers of URGBWIND see 0 as well.
UserRgbRecord &current_slot() {
    if (URGBWIND < 0 || URGBWIND >= 10) URGBWIND = 0;
    return UserRGB[URGBWIND];
}

// The sampling of the swath grid set up by the last code-30 index computation.
gryvane::SwathSampling g_sampling{0, 0, 0, 0, 1.0, 1.0};

}  // namespace

// Mode -1 saves the shared index state, 0 puts it back, and 1 to 3 load red, green or blue from
// the current record; other modes do nothing. There is one level of saving, so a second save
// replaces the first, and a restore with no earlier save writes zeros.
void save_restore_set_INDEX(int mode) {
    if (mode == -1) {
        INDEX_SAVE[0] = HDFFILE.current;
        INDEX_SAVE[1] = INDEX.rank;
        INDEX_SAVE[2] = INDEX.widthDim;
        INDEX_SAVE[3] = INDEX.heightDim;
        INDEX_SAVE[4] = INDEX.layerDim;
    } else if (mode == 0) {
        HDFFILE.current = INDEX_SAVE[0];
        INDEX.rank = INDEX_SAVE[1];
        INDEX.widthDim = INDEX_SAVE[2];
        INDEX.heightDim = INDEX_SAVE[3];
        INDEX.layerDim = INDEX_SAVE[4];
    } else if (mode >= 1 && mode <= 3) {
        // The rank is not loaded here; it keeps whatever value it had.
        const UserRgbRecord &s = current_slot();
        const int c = mode - 1;
        HDFFILE.current = s.list_line[c];
        INDEX.widthDim = s.width_dim[c];
        INDEX.heightDim = s.height_dim[c];
        INDEX.layerDim = s.layer_dim[c];
    }
}

// Parses a typed slice such as "w,h,3" into the record. Text that is null or has no comma returns
// 1 and changes nothing. The example gives values 0, 0, 3, -1, -1, -1, so width is dimension 0,
// height 1, layer 2, and the slice is 3.
int user_slice_detection(int channel, const char *text) {
    if (!text || !std::strchr(text, ',')) return 1;
    if (channel < 0 || channel > 2) return 0;
    std::string words = text;
    // With commas turned into blanks, "w, h, 3" and "w,h,3" split alike. An empty field
    // disappears: "w,,3" has two words, not three.
    for (char &ch : words)
        if (ch == ',') ch = ' ';
    int32_t values[6] = {-1, -1, -1, -1, -1, -1};
    int widthAt = -1, heightAt = -1;
    size_t at = 0;
    for (int pos = 0; pos < 6; pos++) {
        const size_t start = words.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        const size_t end = words.find_first_of(" \t", start);
        const std::string token = words.substr(start, end == std::string::npos ? end : end - start);
        at = end == std::string::npos ? words.size() : end;
        if (token[0] == 'w' || token[0] == 'W') {
            widthAt = pos;
            values[pos] = 0;
        } else if (token[0] == 'h' || token[0] == 'H') {
            heightAt = pos;
            // The letters get 0 as their value; their position is what counts. If a letter occurs
            // twice, the later position wins.
            values[pos] = 0;
        } else if (std::sscanf(token.c_str(), "%d", &values[pos]) != 1) {
            values[pos] = -1;
        }
    }
    // The layer is the first position that is neither width nor height: 2 for "w,h,3" and 0 for
    // "3,w,h". With two positions to skip at most, it never passes 2.
    int layerAt = 0;
    while (layerAt == widthAt || layerAt == heightAt) layerAt++;
    UserRgbRecord &s = current_slot();
    s.width_dim[channel] = widthAt;
    s.height_dim[channel] = heightAt;
    s.layer_dim[channel] = layerAt;
    // This reads dim_index before the loop below replaces it; the other way round, the typed slice
    // number would be stored as the count.
    s.layer_count[channel] = s.dim_index[channel][layerAt];
    for (int d = 0; d < 6; d++) s.dim_index[channel][d] = values[d];
    s.slice[channel] = values[layerAt];
    return 0;
}

// Records the slice size, settles the geographic box and the output size, then prepares the
// mapping for the current projection code. The user's width and height win only if both are at
// least 1; otherwise the ideal size in GEOMETRY is used. The return value is nonzero when the
// mapping is ready.
int compute_projection_indexes(int width, int height, int wantedWidth, int wantedHeight,
                               int *widthOut, int *heightOut) {
    UserRgbRecord &s = current_slot();
    ReprojectionState &t = TOWOMOD;
    const UserGeometry &u = USERGEOMETRY;
    s.maps_width = width;
    s.maps_height = height;
    t.dataWidth = width;
    t.dataHeight = height;
    if (u.width < 1 || u.height < 1)
        compute_image_dimension_set_towomod(0, HDFFileName, wantedWidth, wantedHeight, widthOut,
                                            heightOut);
    // Equal limits mean that the user gave none, and the box keeps its values. This comes after
    // the size computation, so the user's box has the last word.
    if (u.latMin != u.latMax) t.requestedBox[2] = u.latMin, t.requestedBox[3] = u.latMax;
    if (u.lonMin != u.lonMax) t.requestedBox[0] = u.lonMin, t.requestedBox[1] = u.lonMax;
    if (u.width >= 1 && u.height >= 1) {
        t.requestedWidth = u.width;
        t.requestedHeight = u.height;
    } else {
        t.requestedWidth = GEOMETRY.idealWidth;
        t.requestedHeight = GEOMETRY.idealHeight;
    }
    t.fullDataWidth = width;
    t.fullDataHeight = height;
    if (widthOut) *widthOut = t.requestedWidth;
    if (heightOut) *heightOut = t.requestedHeight;
    switch (paramsTO.code) {
    case 28: return coarselinearprojection(0, ATMCOR.productType);
    // This code needs no projection call: resample_channel works out source positions from the
    // stored origin and scales.
    case 30: g_sampling = gryvane::swath_sampling(width, height, true); return 1;
    default: return coarsestdprojection(0, ATMCOR.productType);
    }
}

// Replaces the values by their natural logarithms as 32-bit floats: 100 becomes about 4.605. Zero,
// negative and NaN values become 0, which is also the logarithm of 1. Float input is rewritten in
// place; other types get a new buffer and the old one is freed, so it must come from malloc. If
// allocation fails, data and type stay as they were.
void convert_to_log(void **data, int32_t *type, long count) {
    if (!data || !*data || !type || count < 0) return;
    float *out = *type == DFNT_FLOAT32 ? static_cast<float *>(*data)
                                       : static_cast<float *>(std::malloc(size_t(count ? count : 1) * 4));
    if (!out) return;
    for (long i = 0; i < count; i++) {
        const double v = get_DATA_value(*data, i, *type);
        out[i] = v > 0 ? float(std::log(v)) : 0.0f;
    }
    if (out != *data) {
        std::free(*data);
        *data = out;
    }
    *type = DFNT_FLOAT32;
}

// Replaces the values by calibrated 32-bit floats, with the same ownership rule as convert_to_log.
// A failed allocation leaves the raw values and their type in place.
void convert_calibration(void **data, int32_t *type, long count, int layer) {
    if (!data || !*data || !type || count < 0) return;
    // A new buffer is needed because 8-bit and 16-bit input has less room per value than a float.
    float *out = static_cast<float *>(std::malloc(size_t(count ? count : 1) * 4));
    if (!out) return;
    for (long i = 0; i < count; i++)
        out[i] = float(apply_calibration_simple2(layer, get_DATA_value(*data, i, *type)));
    std::free(*data);
    *data = out;
    *type = DFNT_FLOAT32;
}

// The counts are cleared before the null test, so a null buffer gives 256 zeros rather than old
// numbers.
void compute_simple_histo(const unsigned char *bytes, long count, int32_t counts[256]) {
    for (int i = 0; i < 256; i++) counts[i] = 0;
    if (!bytes) return;
    for (long i = 0; i < count; i++) counts[bytes[i]]++;
}

// ---- the channels

namespace gryvane {
namespace userrgb {

// Reads one channel's slice from the open file into s. On failure the data is freed and set to
// null, so the caller has nothing to release.
bool read_channel(int32_t sd, int channel, Slice *s) {
    UserRgbRecord &slot = current_slot();
    int32_t index[6];
    // Works on a copy, so the 0 and +1 marks set below do not get into the record.
    for (int d = 0; d < 6; d++) index[d] = slot.dim_index[channel][d];
    auto zero = [&](int32_t d) {
        if (d >= 0 && d < 6) index[d] = 0;
    };
    zero(slot.width_dim[channel]);
    zero(slot.height_dim[channel]);
    const int32_t layer = slot.layer_dim[channel];
    // In this array 0 marks the width and height dimensions, so the layer is passed counted from
    // 1: stored slice 3 goes in as 4, and slice 0 as 1.
    if (layer >= 0 && layer < 6) index[layer] = slot.slice[channel] + 1;
    int32_t valueSize = 0;
    if (!get_sdsslicebyno(sd, slot.sds_number[channel], index, &s->width, &s->height,
                          &s->numberType, &valueSize, &s->data) ||
        !s->data || s->width < 1 || s->height < 1) {
        std::free(s->data);
        s->data = nullptr;
        return false;
    }
    return true;
}

namespace {

// Pixels of the slice just read that the pixel filter drops.
std::vector<long> filtered_pixels(long count) {
    std::vector<long> out;
    const PixelFilter &f = PIXELFILTER;
    if (!f.pixel_flags) return out;
    // The flag array may cover fewer cells than the slice; pixels beyond it count as not filtered.
    const long cells = std::min(count, long(f.flags_width) * f.flags_height);
    for (long i = 0; i < cells; i++)
        if (f.pixel_flags[i] & 4) out.push_back(i);
    return out;
}

// A filtered pixel of a channel takes the filter's colour (Red=, Green=, Blue= or its
// colour table, looked up by the channel's own byte), else the mask grey.
uint8_t filter_colour(int channel, uint8_t byte) {
    const PixelFilter &f = PIXELFILTER;
    const uint16_t *table[3] = {f.lut_red, f.lut_green, f.lut_blue};
    // All three tables must be present, otherwise each channel takes the grey and no mixed colour
    // arises. Only the low byte of an entry is used, so 300 becomes 44.
    if (f.lut_on && table[0] && table[1] && table[2]) return uint8_t(table[channel][byte] & 0xff);
    return uint8_t(TOWOMOD.backgroundSettings[1] & 0xff);
}

}  // namespace

// Turns the slice into display bytes: calibration, logarithm if chosen, conversion, filter
// colours, histogram, complement. The order matters, as each step works on the result of the one
// before. It returns false when the value type has no display conversion.
bool stretch_channel(int channel, Slice *s) {
    UserRgbRecord &slot = current_slot();
    const bool logMode = slot.linear == 0;
    // Equal user limits ask for automatic ones: lo and hi then go in as 0 and are read back after
    // the conversion as the limits used.
    const bool automatic = slot.user[channel][0] == slot.user[channel][1];
    double lo = 0, hi = 0;
    if (!automatic) {
        lo = slot.user[channel][0];
        hi = slot.user[channel][1];
        // The data is about to become logarithms, so the limits must follow: 10 and 1000 become
        // about 2.303 and 6.908. A limit of 0 or less becomes 0, as such data values do.
        if (logMode) {
            lo = lo > 0 ? std::log(lo) : 0;
            hi = hi > 0 ? std::log(hi) : 0;
        }
    }
    const long count = long(s->width) * s->height;
    // Calibration comes before the logarithm, so the user's limits apply to calibrated values when
    // calibration is on.
    if (DO_CALIBRATION()) convert_calibration(&s->data, &s->numberType, count, slot.slice[channel]);
    if (logMode) convert_to_log(&s->data, &s->numberType, count);
    int code = 0;
    // A type the display conversion cannot turn into bytes cannot be composed.
    if (!display_converter(s->numberType, &code)) return false;
    conv_gener_data(&s->data, s->numberType, s->width, s->height, &lo, &hi);
    s->numberType = DFNT_UINT8;
    const std::vector<long> filtered = filtered_pixels(count);
    unsigned char *bytes = static_cast<unsigned char *>(s->data);
    // This has to follow the conversion, because the colour table is looked up by the converted
    // byte.
    for (long i : filtered) bytes[i] = filter_colour(channel, bytes[i]);
    if (automatic) {
        // In logarithmic mode the limits come back as logarithms; exp returns them to data units
        // for the record.
        slot.used[channel][0] = logMode ? std::exp(lo) : lo;
        slot.used[channel][1] = logMode ? std::exp(hi) : hi;
    }
    // A flat channel (a saturated band, a band at 0 by night) is drawn flat, as the
    // one-data-set images draw a constant slice.
    compute_simple_histo(bytes, count, slot.histogram[channel]);
    // The histogram was taken just above, so it describes the bytes before complementing and
    // includes the filter colours.
    if (slot.complement[channel]) {
        for (long i = 0; i < count; i++) bytes[i] = uint8_t(255 - bytes[i]);
        // The filter's colour is a colour, not data: it is not complemented.
        for (long i : filtered) bytes[i] = uint8_t(255 - bytes[i]);
    }
    return true;
}

// Returns a new plane of requested width times height bytes, which the caller must free, or null
// on failure. It relies on the mapping that channel_maps prepared or kept for this slice.
unsigned char *resample_channel(const Slice &s) {
    ReprojectionState &t = TOWOMOD;
    const int W = t.requestedWidth, H = t.requestedHeight;
    if (W < 1 || H < 1) return nullptr;
    if (paramsTO.code == 30) {
        // calloc leaves 0 in output pixels that have no source pixel.
        unsigned char *out = static_cast<unsigned char *>(std::calloc(size_t(W) * size_t(H), 1));
        if (!out) return nullptr;
        const unsigned char *in = static_cast<const unsigned char *>(s.data);
        const SwathSampling &g = g_sampling;
        for (int i = 0; i < H; i++) {
            const long sy = float_to_int<long>(std::trunc(g.y0 + i / g.yScale));
            if (sy < 0 || sy >= s.height) continue;
            for (int j = 0; j < W; j++) {
                // Takes one source pixel without interpolation. With x0 = 100 and xScale = 2,
                // columns 0 and 1 read source column 100, and columns 2 and 3 read 101.
                const long sx = float_to_int<long>(std::trunc(g.x0 + j / g.xScale));
                if (sx >= 0 && sx < s.width) out[size_t(i) * W + j] = in[size_t(sy) * s.width + sx];
            }
        }
        return out;
    }
    // Clearing the old output first means that a null found after the call cannot be confused with
    // an earlier plane.
    std::free(t.outputBuffer);
    t.outputBuffer = nullptr;
    t.outputBytes = 0;
    samereprojectionnoshift(resample_size_code(1), s.data, 0, DFNT_UINT8);
    unsigned char *out = static_cast<unsigned char *>(t.outputBuffer);
    // The plane now belongs to the caller. Without this reset, the free above would release it
    // when the next channel is resampled.
    t.outputBuffer = nullptr;
    t.outputBytes = 0;
    return out;
}

namespace {

// The output grid the index maps were built on. Loading a channel's geometry resets the
// working box to the granule's, so a channel that reuses the maps puts the grid back: the
// GeoTIFF tags and the overlays read it after the build.
struct MapsGrid {
    // The array sizes must match those in ReprojectionState, since both copy functions take their
    // byte counts from one side only.
    double workBox[4];
    double extents[8];
    int32_t placement[4];
    int32_t gridWidth, gridHeight;
};
MapsGrid g_mapsGrid{};

MapsGrid take_maps_grid() {
    const ReprojectionState &t = TOWOMOD;
    MapsGrid g{};
    std::memcpy(g.workBox, t.workBox, sizeof g.workBox);
    std::memcpy(g.extents, t.extents, sizeof g.extents);
    std::memcpy(g.placement, t.placement, sizeof g.placement);
    g.gridWidth = t.gridWidth, g.gridHeight = t.gridHeight;
    return g;
}

void put_maps_grid(const MapsGrid &g) {
    ReprojectionState &t = TOWOMOD;
    std::memcpy(t.workBox, g.workBox, sizeof g.workBox);
    std::memcpy(t.extents, g.extents, sizeof g.extents);
    std::memcpy(t.placement, g.placement, sizeof g.placement);
    t.gridWidth = g.gridWidth, t.gridHeight = g.gridHeight;
}

}  // namespace

// Prepares the mapping for a channel, or keeps the previous one if the geolocation set and the
// slice size are both unchanged. Three slices of 1354 by 2030 on the same geolocation thus call
// how once, for red. Red always builds, because what remains from an earlier composite may belong
// to other settings.
bool channel_maps(int channel, const Slice &s, int32_t *geometryId, ChannelMaps how) {
    UserRgbRecord &slot = current_slot();
    if (channel > 0 && *geometryId == GEOMETRY.loadedGeoSet && s.width == slot.maps_width &&
        s.height == slot.maps_height) {
        put_maps_grid(g_mapsGrid);
        return true;
    }
    const bool ok = how(s.width, s.height) != 0;
    *geometryId = GEOMETRY.loadedGeoSet;
    // Taken after how, so that it holds the grid of the mapping just built.
    g_mapsGrid = take_maps_grid();
    return ok;
}

}  // namespace userrgb
}  // namespace gryvane

// Builds the composite from the current record and returns 1, or 0 on failure. A null green asks
// for one interleaved buffer in *red; otherwise blue is required too and three planes are
// returned. The caller frees what it receives. A failure once the file is open sets the outputs to
// null, while the earlier refusals leave them untouched.
int build_USER_RGB_select(const char *fileName, unsigned char **red, unsigned char **green,
                          unsigned char **blue, int *width, int *height, int askedWidth,
                          int askedHeight) {
    namespace u = gryvane::userrgb;
    if (!red || !fileName || !check_SDS_integrity()) return 0;
    const bool planes = green != nullptr;
    if (planes && !blue) return 0;
    UserRgbRecord &slot = current_slot();
    // The index state is not put back at the end; a caller that needs the old one brackets the
    // call with modes -1 and 0.
    save_restore_set_INDEX(1);
    const int32_t sd = SDSTART(fileName, DFACC_READ);
    if (sd == -1) return 0;
    unsigned char *out[3] = {nullptr, nullptr, nullptr};
    int32_t geometryId = 0;
    int W = 0, H = 0;
    bool ok = true;
    for (int c = 0; ok && c < 3; c++) {
        if (c > 0) save_restore_set_INDEX(c + 1);
        u::Slice s;
        ok = u::read_channel(sd, c, &s);
        if (!ok) break;
        if (c == 0) slot.number_type = s.numberType;
        const int32_t savedWidth = USERGEOMETRY.width, savedHeight = USERGEOMETRY.height;
        // This must come before channel_maps, which compares the loaded geolocation set with that
        // of the previous channel.
        build_1km_latlon_resolution(fileName, 0, slot.list_line[c]);
        // Red fixes the output grid, so a size the user gave is put back in case loading the
        // geolocation changed it. A saved width of 0 means none was given.
        if (c == 0 && savedWidth != 0) {
            USERGEOMETRY.width = savedWidth;
            USERGEOMETRY.height = savedHeight;
        }
        // Only red passes the size pointers on, so green and blue do not write to the caller's
        // width and height.
        ok = u::channel_maps(c, s, &geometryId, [&](int w, int h) {
            return compute_projection_indexes(w, h, askedWidth, askedHeight, c == 0 ? width : nullptr,
                                              c == 0 ? height : nullptr);
        });
        if (!ok) break;
        const int w = TOWOMOD.requestedWidth, h = TOWOMOD.requestedHeight;
        if (c == 0) {
            W = w, H = h;
        } else if (w != W || h != H) {
            ok = false;  // another output grid than red's
            break;
        }
        ok = u::stretch_channel(c, &s);
        if (!ok) break;
        out[c] = u::resample_channel(s);
        ok = out[c] != nullptr;
    }
    // The loop is left by break, never by return, so the file is closed on failure too.
    SDEND(sd);
    if (ok && !planes) {
        unsigned char *rgb = static_cast<unsigned char *>(std::malloc(size_t(W) * size_t(H) * 3));
        ok = rgb != nullptr;
        // Pixel i takes bytes 3i to 3i + 2 in the order red, green, blue: pixel 2 fills bytes 6, 7
        // and 8.
        for (long i = 0; ok && i < long(W) * H; i++)
            for (int c = 0; c < 3; c++) rgb[i * 3 + c] = out[c][i];
        // The pointers are cleared after freeing, so the failure branch below cannot free a plane
        // twice.
        for (unsigned char *&p : out) {
            std::free(p);
            p = nullptr;
        }
        out[0] = rgb;
    }
    if (!ok) {
        for (unsigned char *p : out) std::free(p);
        *red = nullptr;
        if (planes) *green = *blue = nullptr;
        return 0;
    }
    *red = out[0];
    if (planes) *green = out[1], *blue = out[2];
    if (width) *width = W;
    if (height) *height = H;
    return 1;
}
