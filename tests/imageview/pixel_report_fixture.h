// A small image of any number type for the pixel-value report and the magnifier tests:
// every pixel holds a background value; single pixels are set afterwards.
#pragma once

#include "fixtures.h"

#include "app/app.h"
#include "content/content.h"
#include "hdf/number_types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace imageview_test {

// The vectors own the storage, while the global IMAGE and CALIBR records only borrow pointers into
// it. A test calls make_image before set, because set takes the type and width from IMAGE.
class TypedImage : public ConversionState {
protected:
    std::vector<unsigned char> bytes_;
    // Pixels equal to this value are left out of means. A test can overwrite fills_[0] in place,
    // and CALIBR sees the change through its pointer.
    std::vector<float> fills_{-8421.0f};

    void SetUp() override {
        ConversionState::SetUp();
        for (auto &a : ANNOT) a = TileLabel{};
        IMAGE.magnified = 0;
        CALIBR.fill_values = fills_.data();
        CALIBR.apply = 0;
        CALIBR.no_coefficients = 1;
        HDFFILE.current = 0;
        // Entries 2 and 3 hold the current window size against which a report decides on a resize,
        // so every test has to start from the same 400 x 262.
        Pixel_value[0] = Pixel_value[2] = 400;
        Pixel_value[1] = Pixel_value[3] = 262;
        PIBINARY = 0;
    }
    void TearDown() override {
        for (auto &a : ANNOT) a = TileLabel{};
        // The borrowed pointers are cleared before the vectors are destroyed with the fixture.
        IMAGE.data = nullptr;
        IMAGE.width = IMAGE.height = 0;
        CALIBR.fill_values = nullptr;
        CALIBR.slopes = CALIBR.intercepts = nullptr;
        CALIBR.apply = 0;
        CALIBR.no_coefficients = 1;
        CALIBR.layer_count = 0;
        IMAGE_QUALITY_CONTROL = nullptr;
    }

    // Types that are not drawn are held as doubles, as set() writes them.
    static int size_of(int type) {
        return hdf_nt::is_drawn_type(type) ? hdf_nt::value_bytes(type) : 8;
    }

    // A width x height image of `type` holding `background` everywhere.
    void make_image(int type, int width, int height, double background, int tile_width = 0,
                    int tile_height = 0) {
        // The assignment may move the storage, so IMAGE.data is taken again below. Type and width
        // must also be in place before set() runs.
        bytes_.assign(static_cast<size_t>(width) * height * size_of(type), 0);
        IMAGE.numberType = type;
        IMAGE.width = width;
        IMAGE.height = height;
        // A tile size of 0 makes the whole image one tile.
        IMAGE.tileWidth = tile_width ? tile_width : width;
        IMAGE.tileHeight = tile_height ? tile_height : height;
        IMAGE.data = bytes_.data();
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) set(c, r, background);
    }

    void set(int x, int y, double v) {
        // Pixels are stored row by row: (5, 3) in a 10-wide image is element 35. Nothing checks
        // the range, so x and y must lie inside the image.
        const long i = static_cast<long>(y) * IMAGE.width + x;
        unsigned char *p = bytes_.data();
        // The element width chosen here must agree with size_of(), and v must fit the type, since
        // an out-of-range conversion from double to an integer is undefined.
        switch (IMAGE.numberType) {
        case hdf_nt::INT8: reinterpret_cast<int8_t *>(p)[i] = static_cast<int8_t>(v); break;
        case hdf_nt::UINT8: reinterpret_cast<uint8_t *>(p)[i] = static_cast<uint8_t>(v); break;
        case hdf_nt::INT16: reinterpret_cast<int16_t *>(p)[i] = static_cast<int16_t>(v); break;
        case hdf_nt::UINT16: reinterpret_cast<uint16_t *>(p)[i] = static_cast<uint16_t>(v); break;
        case hdf_nt::INT32: reinterpret_cast<int32_t *>(p)[i] = static_cast<int32_t>(v); break;
        case hdf_nt::UINT32: reinterpret_cast<uint32_t *>(p)[i] = static_cast<uint32_t>(v); break;
        case hdf_nt::FLOAT32: reinterpret_cast<float *>(p)[i] = static_cast<float>(v); break;
        default: reinterpret_cast<double *>(p)[i] = v; break;
        }
    }
};

}  // namespace imageview_test
