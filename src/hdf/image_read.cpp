// Reading a content-list entry into the image record: 8-bit and 24-bit rasters and
// data sets of rank one and two; higher ranks go to the slice and mosaic reader.
#include <hdf/mfhdf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "hdf/hdf.h"
#include "hdf/read_memory.h"
#include "hdf/sd_calls.h"
#include "hdf/slices.h"
#include "app/display_records.h"
// Loads one entry of the content list into the global IMAGE record. HDFgetimage clears what the
// last picture left, then sends the entry by its kind to a raster reader, the Vdata reader or the
// data set path, where the rank decides between read_plane and read_slices. The raster readers and
// read_dataset compare the declared dimensions with the length stored in the file before they
// allocate or read pixels. The hdf_sd functions make that comparison for data sets, and two of
// them also put a mismatch into words. A reader returns 1 on success and 0 on failure.
char labelhdf[1024];

namespace {

// Walks the stateful raster interface from the first image to image k.
template <typename GetDims>
bool seek_raster(int32_t k, GetDims getdims) {
    // Each getdims call steps one image forward, so reaching image 2 takes three calls. The count
    // is right only when the interface stands at its start, which is why both raster readers
    // restart it on every way out.
    for (int32_t j = 0; j <= k; j++)
        if (getdims() == FAIL) return false;
    return true;
}

// What one raster image group of the file holds. The library copies an uncompressed
// image and a palette by the lengths their elements have in the file, so a damaged file
// could make it write past our buffers: these lengths are checked before any read.
struct RasterElements {
    int32_t image = -1;  // bytes of the image element; -1 not found
    bool compressed = false;
    int32_t palette = -1;  // bytes of the palette element; -1 none
};

// groupRef has to be the reference of the image just sought, as DFR8lastref or DF24lastref gives
// it; otherwise the lengths would describe another picture than the one about to be read.
RasterElements raster_elements(const char *fileName, uint16 groupRef) {
    RasterElements r;
    std::vector<char> name(fileName, fileName + std::strlen(fileName) + 1);
    int32_t file = Hopen(name.data(), DFACC_READ, 0);
    if (file == FAIL) return r;
    int32_t group = DFdiread(file, DFTAG_RIG, groupRef);
    if (group != FAIL) {
        for (intn i = 0, n = DFdinobj(group); i < n; i++) {
            uint16 tag = 0, ref = 0;
            if (DFdiget(group, &tag, &ref) == FAIL) break;
            if (tag == DFTAG_RI || tag == DFTAG_CI) {
                // Hlength returns -1 on failure, the same value as "not found", so raster_fits
                // refuses both cases with one test.
                r.image = Hlength(file, tag, ref);
                r.compressed = tag == DFTAG_CI;
            } else if (tag == DFTAG_LUT) {
                r.palette = Hlength(file, tag, ref);
            }
        }
    } else {
        // Files of the oldest layout have no group: image and palette share its number.
        int32_t plain = Hlength(file, DFTAG_RI8, groupRef);
        int32_t packed = Hlength(file, DFTAG_CI8, groupRef);
        r.image = plain != FAIL ? plain : packed;
        r.compressed = plain == FAIL && packed != FAIL;
        r.palette = Hlength(file, DFTAG_IP8, groupRef);
    }
    Hclose(file);
    return r;
}

// Refuses an image whose data the file cannot hold (or holds more of than the image
// declares); compressed data is bounded by the memory allocation instead.
bool raster_fits(const RasterElements &r, size_t bytes) {
    // An uncompressed 10 x 20 image must have exactly 200 bytes as 8-bit and 600 as 24-bit. A
    // compressed one only needs an element that was found, since its length says nothing direct
    // about the unpacked size.
    if (r.image >= 0 && (r.compressed || (size_t)r.image == bytes)) return true;
    hdf_message("Image size does not match the data in the file");
    return false;
}

int read_raster8(const char *fileName, int32_t k) {
    std::vector<char> name(fileName, fileName + std::strlen(fileName) + 1);
    IMAGE.numberType = DFNT_UINT8;
    IMAGE.bytesPerValue = 1;
    int32_t width = 0, height = 0;
    intn hasPalette = 0;
    // Every way out restarts the interface so that the next read counts from image 0.
    struct Restart {
        ~Restart() { DFR8restart(); }
    } restart;
    if (!seek_raster(k, [&] { return DFR8getdims(name.data(), &width, &height, &hasPalette); }))
        return 0;
    IMAGE.width = IMAGE.tileWidth = width;
    IMAGE.height = IMAGE.tileHeight = height;
    IMAGE.paletteFlag = hasPalette ? 1 : 0;
    if (width < 1 || height < 1) return 0;
    // An overflowing product comes back as 0, and allocate_picture returns null for 0 bytes, so
    // such dimensions never reach the read.
    size_t n = hdf_memory::checked_size((size_t)width, (size_t)height);
    RasterElements elements = raster_elements(fileName, DFR8lastref());
    if (!raster_fits(elements, n)) return 0;
    uint8 palette[768] = {};
    // The library fills this buffer by the length of the element, so only one of exactly 768
    // bytes, 256 colours of three bytes, is let through.
    if (hasPalette && elements.palette != (int32_t)sizeof palette) {
        hdf_message("The palette of the raster image is damaged");
        return 0;
    }
    std::free(IMAGE.data);
    IMAGE.data = hdf_memory::allocate_picture(n);
    if (!IMAGE.data) {
        hdf_message("Check memory parameters: No way to get space");
        return 0;
    }
    if (DFR8getimage(name.data(), (uint8 *)IMAGE.data, width, height,
                     hasPalette ? palette : nullptr) == FAIL)
        return 0;
    if (hasPalette) {
        // The palette is interleaved: colour 2 takes bytes 6, 7 and 8 as its red, green and blue.
        for (int i = 0; i < 256; i++) {
            IMAGE.paletteRed[i] = palette[3 * i];
            IMAGE.paletteGreen[i] = palette[3 * i + 1];
            IMAGE.paletteBlue[i] = palette[3 * i + 2];
        }
    }
    FROMIMAGE = 1;
    return 1;
}

int read_raster24(const char *fileName, int32_t k) {
    std::vector<char> name(fileName, fileName + std::strlen(fileName) + 1);
    int32_t width = 0, height = 0;
    intn interlace = 0;
    struct Restart {
        ~Restart() { DF24restart(); }
    } restart;
    if (!seek_raster(k, [&] { return DF24getdims(name.data(), &width, &height, &interlace); }))
        return 0;
    IMAGE.width = IMAGE.tileWidth = width;
    IMAGE.height = IMAGE.tileHeight = height;
    IMAGE.paletteFlag = -1;
    if (width < 1 || height < 1) return 0;
    size_t n = hdf_memory::checked_size((size_t)width, (size_t)height);
    size_t n3 = hdf_memory::checked_size(n, 3);
    if (!raster_fits(raster_elements(fileName, DF24lastref()), n3)) return 0;
    auto *rgb = static_cast<unsigned char *>(hdf_memory::allocate_picture(n3));
    if (!rgb) {
        hdf_message("Check memory parameters: No way to get space");
        return 0;
    }
    // This request must come before DF24getimage. It makes the library deliver red, green and blue
    // side by side for each pixel, whatever the layout in the file, and the split into planes
    // below relies on that.
    DF24reqil(DFIL_PIXEL);
    if (DF24getimage(name.data(), rgb, width, height) == FAIL) {
        std::printf("DF24getimage FAILS\n");
        std::free(rgb);
        return 0;
    }
    imar = static_cast<unsigned char *>(std::malloc(n));
    imag = static_cast<unsigned char *>(std::malloc(n));
    imab = static_cast<unsigned char *>(std::malloc(n));
    std::free(IMAGE.data);
    IMAGE.data = std::malloc(n);
    if (!imar || !imag || !imab || !IMAGE.data) {
        std::free(imar), std::free(imag), std::free(imab), std::free(rgb);
        // The planes are globals, so they are set to null once freed; otherwise they would go on
        // pointing at released memory.
        imar = imag = imab = nullptr;
        hdf_message("Check memory parameters: No way to get space");
        return 0;
    }
    for (size_t i = 0; i < n; i++) {
        imar[i] = rgb[3 * i];
        imag[i] = rgb[3 * i + 1];
        imab[i] = rgb[3 * i + 2];
    }
    // The record now owns the block, so it is not freed here; the next HDFgetimage call frees it.
    IMAGE.rgbCopy = rgb;  // kept exactly as read
    // The call is handed no colours: the global planes must be filled before it, and they are
    // released right after. The palette is then taken from the globals Red, Green and Blue, so the
    // copies have to follow the call.
    ppmquantHDF(width, height, 255, static_cast<unsigned char *>(IMAGE.data));
    std::free(imar), std::free(imag), std::free(imab);
    imar = imag = imab = nullptr;
    std::memcpy(IMAGE.paletteRed, Red, sizeof IMAGE.paletteRed);
    std::memcpy(IMAGE.paletteGreen, Green, sizeof IMAGE.paletteGreen);
    std::memcpy(IMAGE.paletteBlue, Blue, sizeof IMAGE.paletteBlue);
    IMAGE.numberType = DFNT_UINT8;
    IMAGE.bytesPerValue = 1;
    FROMIMAGE = 1;
    return 1;
}

// A one- or two-dimensional data set, read straight into the picture with HDF strides.
int read_plane(int32_t sd, int32_t sds, int32_t rank, const int32_t *dims) {
    // By default dimension 0 runs down the picture and dimension 1 across. The user's INDEX choice
    // replaces this only if it names 0 and 1 in either order; a choice left from a data set of
    // higher rank, such as 2 and 3, is ignored.
    int32_t widthDim = 1, heightDim = 0;
    if (rank == 1) {
        widthDim = heightDim = 0;
    } else if (INDEX.widthDim != INDEX.heightDim && INDEX.widthDim >= 0 && INDEX.widthDim < 2 &&
               INDEX.heightDim >= 0 && INDEX.heightDim < 2) {
        widthDim = INDEX.widthDim;
        heightDim = INDEX.heightDim;
    }
    // A data set of rank one becomes a single column: 500 values give a picture 1 wide and 500
    // high.
    int32_t W = rank == 1 ? 1 : dims[widthDim];
    int32_t H = dims[heightDim];
    // The product is taken in 64 bits because two large 32-bit dimensions could overflow an int.
    if ((long long)W * H < 1) {
        closesdf(sd, sds, "BAD image size");
        return 0;
    }
    int32_t step = 1;
    IMAGE.width = W;
    IMAGE.height = H;
    // This may shrink width and height and raise step to 2 or 4 when memory is short, so the
    // counts below come from IMAGE and no longer from dims. On failure it has already called
    // closesdf.
    if (!GetReadMemory(&IMAGE.width, &IMAGE.height, IMAGE.bytesPerValue, &step, &IMAGE.data, sd,
                       sds))
        return 0;
    int32_t start[2] = {0, 0}, stride[2] = {1, 1}, count[2] = {1, 1};
    if (rank == 1) {
        stride[0] = step;
        count[0] = IMAGE.height;
    } else {
        // start, stride and count follow the order of the data set's dimensions, not that of the
        // picture. Halving rounds down, so sampling stays inside: 1001 values at step 2 give 500
        // reads, the last at index 998.
        stride[widthDim] = step;
        count[widthDim] = IMAGE.width;
        stride[heightDim] = step;
        count[heightDim] = IMAGE.height;
    }
    IMAGE.tileWidth = IMAGE.width;
    IMAGE.tileHeight = IMAGE.height;
    // The banner prints the tile size, so the two tile fields must be set before this call.
    set_bandeau(0, step, -1);
    if (SDreaddata(sds, start, step == 1 ? nullptr : stride, count, IMAGE.data) == FAIL) {
        closesdf(sd, sds, "SDreaddata FAILS!");
        return 0;
    }
    // Values arrive with dimension 1 varying fastest. If dimension 0 is the width, each run of
    // values is a picture column, and swapima has to turn the columns into rows.
    if (rank == 2 && widthDim != 1)
        swapima(IMAGE.bytesPerValue, IMAGE.width, IMAGE.height, &IMAGE.data);
    return 1;
}

int read_dataset(const char *fileName, int32_t k) {
    int32_t sd = SDSTART(fileName, DFACC_READ);
    int32_t datasets = 0, globals = 0;
    if (sd != -1) SDfileinfo(sd, &datasets, &globals);
    labelhdf[0] = '\0';
    int32_t sds = sd == -1 ? FAIL : hdf_sd::select_values(sd, k);
    int32_t dims[H4_MAX_VAR_DIMS] = {};
    int32_t rank = 0, type = 0, attributes = 0;
    char name[H4_MAX_NC_NAME + 1] = "";
    if (sds == FAIL || SDgetinfo(sds, name, &rank, dims, &type, &attributes) == FAIL ||
        rank < 1 || rank > H4_MAX_VAR_DIMS) {
        std::printf("HDF read error %d:%s\n", (int)k, fileName);
        if (sds != FAIL) SDendaccess(sds);
        SDEND(sd);
        return 0;
    }
    std::snprintf(labelhdf, sizeof labelhdf, "%s", name);
    CONVERT.rank = rank;
    // getimagedeep gives 0 bytes for character types, which would be refused below. Reading
    // DFNT_CHAR8 as unsigned bytes lets such a data set be drawn.
    IMAGE.numberType = type == DFNT_CHAR8 ? DFNT_UINT8 : type;
    getimagedeep(&IMAGE.bytesPerValue, IMAGE.numberType);
    if (IMAGE.bytesPerValue < 1) {
        std::printf("BAD deep %d %d\n", (int)IMAGE.bytesPerValue, (int)IMAGE.numberType);
        closesdf(sd, sds, nullptr);
        return 0;
    }
    // This runs before either reader allocates memory, so dimensions that the stored values cannot
    // fill are refused early.
    if (!hdf_sd::sds_holds_values(sds, rank, dims, IMAGE.bytesPerValue)) {
        closesdf(sd, sds, "Image size does not match the data in the file");
        return 0;
    }
    int ok = rank < 3 ? read_plane(sd, sds, rank, dims) : read_slices(sd, sds, rank, dims);
    // The failure paths of read_plane have already passed both handles to closesdf, so they are
    // not ended a second time here.
    if (!ok) return 0;
    SDendaccess(sds);
    SDEND(sd);
    return 1;
}

}  // namespace

// Without exact this is a lenient test: whatever cannot be determined counts as held. It returns
// false only if the declared size overflows or the stored length is known to be too short.
bool hdf_sd::sds_holds_values(int32 sds, int32 rank, const int32 *dims, int32 bytesPerValue,
                              bool exact) {
    if (exact) return held_values_fault(sds, rank, dims, bytesPerValue).empty();
    size_t declared = (size_t)bytesPerValue;
    for (int32_t d = 0; d < rank; d++) {
        if (dims[d] <= 0) return true;  // nothing to hold: the reader reports the size
        declared = hdf_memory::checked_size(declared, (size_t)dims[d]);
        if (declared == 0) return false;
    }
    // A data set declared but never written is valid: the library reads it as its fill
    // value.
    intn empty = 0;
    if (SDcheckempty(sds, &empty) == FAIL || empty) return true;
    if (!stored_whole_as(sds, COMP_CODE_NONE)) return true;
    int32_t stored = 0, original = 0;
    if (SDgetdatasize(sds, &stored, &original) == FAIL) return true;
    // For example, 10 x 20 values of 2 bytes declare 400 bytes, so a length of 300 fails, while
    // 400 or more passes. A negative length counts as 0.
    return declared <= (size_t)(original > 0 ? original : 0);
}

// Returns an empty text when no fault is found or the library cannot tell. Otherwise the text
// starts at the verb "declare", because data_set_size_fault puts the subject in front of it.
std::string hdf_sd::held_values_fault(int32 sds, int32 rank, const int32 *dims,
                                      int32 bytesPerValue, bool exact) {
    if (bytesPerValue < 1) return "";  // not read as numbers: the reader says so
    std::string shape;
    size_t declared = (size_t)bytesPerValue;
    for (int32_t d = 0; d < rank; d++) {
        if (dims[d] <= 0) return "";  // nothing to hold: the reader reports the size
        shape += (d ? " x " : "") + std::to_string(dims[d]);
        // Once the product has overflowed to 0 it stays 0 through the remaining dimensions, so the
        // loop can finish building shape and the test for 0 can wait until after it.
        declared = hdf_memory::checked_size(declared, (size_t)dims[d]);
    }
    const std::string said = "declare " + shape + " values";
    if (declared == 0) return said + ", more than memory can address";
    intn empty = 0;
    if (SDcheckempty(sds, &empty) == FAIL || empty) return "";
    int32_t stored = 0, original = 0;
    HDF_CHUNK_DEF chunks;
    int32 flags = HDF_NONE;
    if (SDgetdatasize(sds, &stored, &original) == FAIL ||
        SDgetchunkinfo(sds, &chunks, &flags) == FAIL)
        return "";
    const size_t held = (size_t)std::max<int32_t>(original, 0);
    // Without chunks the two lengths compare directly. Too few bytes is a fault in both modes,
    // while a surplus is a fault only when exact is asked for.
    if (!(flags & HDF_CHUNK)) {
        // The length of a compressed element's values is its header's, written whole even
        // when only part of the data set was.
        if (held == declared || (!exact && declared < held)) return "";
        return said + " (" + std::to_string(declared) + " bytes), but the file holds " +
               std::to_string(held) + " bytes of them";
    }
    if (!exact) return "";
    size_t needed = 1, chunkBytes = (size_t)bytesPerValue;
    for (int32_t d = 0; d < rank; d++) {
        const int32 length = chunks.chunk_lengths[d];
        if (length <= 0) return said + ", in chunks of no size";
        // Rounds up, since a partly used chunk is still a chunk: 10 values in chunks of 4 need 3.
        // With a second dimension of 6 in chunks of 3 that makes 3 * 2 = 6 chunks.
        needed = hdf_memory::checked_size(needed, (size_t)(dims[d] / length + (dims[d] % length != 0)));
        chunkBytes = hdf_memory::checked_size(chunkBytes, (size_t)length);
    }
    const size_t whole = hdf_memory::checked_size(needed, chunkBytes);
    // Chunks at the edge count at full size, so 6 chunks of 24 bytes must hold exactly 144. A
    // whole of 0 means overflow and never matches.
    if (whole != 0 && held == whole) return "";
    // 120 held bytes divide evenly by 24 and are reported as 5 chunks; 130 would be reported as
    // bytes. Testing chunkBytes first avoids a division by 0 after an overflow.
    return said + " in " + std::to_string(needed) + " chunks, but the file holds " +
           (chunkBytes && held % chunkBytes == 0 ? std::to_string(held / chunkBytes) + " chunks"
                                                 : std::to_string(held) + " bytes") +
           " of them";
}

std::string hdf_sd::data_set_size_fault(const char *path, int32 index, bool exact,
                                        bool emptyIsFault) {
    const int32_t sd = SDSTART(path, DFACC_READ);
    Description d;
    const int32 sds = sd == -1 ? FAIL : describe(sd, index, &d);
    if (sds == FAIL) {
        SDEND(sd);
        return "its data set " + std::to_string(index) + " cannot be read";
    }
    int32_t bytes = 0;
    // Characters are set to one byte by hand because getimagedeep answers 0 for them, and
    // held_values_fault skips the check for sizes below 1.
    if (d.type == DFNT_CHAR8 || d.type == DFNT_UCHAR8) bytes = 1;
    else getimagedeep(&bytes, d.type);
    intn empty = 0;
    // With emptyIsFault a failed SDcheckempty also counts as empty, whereas held_values_fault
    // treats the same failure as no fault.
    std::string fault = emptyIsFault && (SDcheckempty(sds, &empty) == FAIL || empty)
                            ? "declare values of which the file holds none"
                            : held_values_fault(sds, d.rank, d.dims, bytes, exact);
    calls.endaccess(sds);
    SDEND(sd);
    return fault.empty() ? fault
                         : std::string("the dimensions of its ") + d.name + " data set " + fault;
}

int HDFgetimage(const char *fileName, int32_t entry) {
    // The old banner, tile labels, rank and RGB copy are dropped before the entry is checked, so a
    // refused entry does not keep those of the previous picture.
    BANDEAU[0] = '\0';
    clear_annot();
    CONVERT.rank = -1;
    std::free(IMAGE.rgbCopy);
    IMAGE.rgbCopy = nullptr;
    if (!fileName || entry < 0 || entry >= CONTENT_SLOTS || !HDFFILE.line[entry]) return 0;
    int32_t kind = HDFFILE.kind[entry];
    int32_t k = HDFFILE.index[entry];
    if (kind == KIND_RASTER8) return read_raster8(fileName, k);
    if (kind == KIND_RASTER24) return read_raster24(fileName, k);
    // The raster readers set this flag to 1 themselves on success; the other kinds start from 0.
    FROMIMAGE = 0;
    if (kind == KIND_VDATA) return HDFgetVdata(fileName, entry);
    if (kind != KIND_SDS) return 0;
    // 1 means the picture is already complete and -1 that reading failed; with another answer the
    // entry is read as an ordinary data set.
    int compact = getimagecompacformat(k, fileName);
    if (compact == 1) return 1;
    if (compact == -1) return 0;
    return read_dataset(fileName, k);
}
