// Data-set mosaic commands: the selected data set of every input granule reprojected and
// merged into one raw plane file or one HDF data set, then the JPEG and GeoTIFF pictures
// of the mosaics the command updated.
#include <fcntl.h>
#include <hdf/mfhdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "batch/batch.h"
#include "batch/handler_text.h"
#include "export/export.h"
#include "hdf/attributes.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "imageview/pixel_filter.h"
#include "imageview/typed_buffers.h"
#include "modis/modis.h"
#include "modis/mosaic.h"
#include "modis/oneplane.h"
#include "proj/proj.h"

using gryvane::handler::has_text;
using gryvane::handler::text_of;
using gryvane::handler::word;

namespace {

// Prints the command back as a script line from the values in effect after parsing and defaulting,
// so options left out of the input show up with the values the run will use.
void echo_granule(bool hdf, const std::string &fileName) {
    const MiscellaneousOptions &m = MISC_OPTIONS;
    const char *index = text_of(STRINGS.Index), *scaling = text_of(STRINGS.Scaling);
    const char *clear = get_TF(word("ClearFile=") != 0 ? 1 : 0);
    const char *lut = LUTMode[m.log_scaling ? 1 : 0];
    const char *jpeg = get_TF(m.createJpeg != 0 ? 1 : 0), *tiff = get_TF(m.createGeotiff != 0 ? 1 : 0);
    const char *more = "              BottomPixelFiller=%d CreateJPEG=%s CreateGEOTIFF=%s";
    if (hdf) {
        std::printf("create_MODIS_SDS_HDF_Mosaic    Filename=\"%s\" OUTPUTSDSname=\"%s\" Index=%s    "
                    "ClearFile=%s Scaling=%s",
                    fileName.c_str(), text_of(STRINGS.OUTPUTSDSname), index, clear, scaling);
        if (m.bottom_pixel_filler == 0 && m.createJpeg == 0) {
            std::printf("  LUTMode=%s \n", lut);
        } else {
            std::printf(" LUTMode=%s \\\n", lut);
            std::printf(more, m.bottom_pixel_filler, jpeg, tiff);
            std::printf(" \n");
        }
        return;
    }
    // mosaic_granule presets Plane= to -1, so a command without it prints the Filename form;
    // Plane=3 prints the Plane, X and Y form instead.
    const int plane = word("Plane=");
    if (plane < 1)
        std::printf("create_MODIS_SDS_Mosaic    Filename=\"%s\" Index=%s    ClearFile=%s Scaling=%s",
                    fileName.c_str(), index, clear, scaling);
    else
        std::printf("create_MODIS_SDS_Mosaic    Plane=%d X=%d Y=%d  Index=%s    ClearFile=%s Scaling=%s",
                    plane, word("X="), word("Y="), index, clear, scaling);
    if (m.bottom_pixel_filler == 0 && m.createJpeg == 0 && m.createGeotiff == 0) {
        std::printf(plane < 1 ? "  LUTMode=%s\n" : " LUTMode=%s\n", lut);
        return;
    }
    std::printf(" LUTMode=%s\\\n", lut);
    std::printf(more, m.bottom_pixel_filler, jpeg, tiff);
    std::printf(plane < 1 ? " \n" : "\n");
}

// The granule's filter flags go into a companion plane of the raw mosaic.
bool filter_variant() {
    // The same test decides whether mosaic_granule writes the companion and whether raw_pictures
    // looks for it, so both must keep using this one function.
    return !is_CERESFORMAT() && PIXELFILTER.lut_on && PIXELFILTER.filter_mask != nullptr;
}

// True when the granule was added.
bool mosaic_granule(bool hdf, char *rest, int first) {
    // Option values outlive a command, so each key is zeroed before the line is parsed; without
    // this a key missing from this line would keep the value of an earlier one.
    for (const char *key : {"ClearFile=", "X=", "Y=", "Width=", "Height=", "LatitudeMin=",
                            "LatitudeMax=", "LongitudeMin=", "LongitudeMax=", "Enhance=", "minR=",
                            "minG=", "minB=", "maxR=", "maxG=", "maxB="})
        Set_Word(key, 0);
    // Marks the plane as not given. The check below treats every value under 1 alike and then
    // demands a FileName.
    Set_Word("Plane=", -1);
    clear_strings();
    gryvane::handler::parse_line(rest);
    gryvane::refuse_large_size_options();
    // A mosaic is made at the projection's size: the memory for it is there, or nothing starts.
    gryvane::refuse_without_memory(Get_Word("WidthTo="), Get_Word("HeightTo="));
    set_last_dravost_geometry(0, 1);
    if (HDFFileName[0] == '\0' || (!has_text(STRINGS.FileName) && word("Plane=") <= 0)) {
        std::printf("%s", hdf ? "create_MODIS_SDS_HDF_Mosaic(2) filename error !!\n"
                              : "create_MODIS_RGB_image(2) filename error !!\n");
        HDF_exitquitNetERR();
    }
    // Defaults come after parsing so they fill only what the line left out. LUTMode and Index are
    // dereferenced further down and must hold a text by then.
    if (!STRINGS.LUTMode) STRINGS.LUTMode = "linear";
    if (!has_text(STRINGS.Index)) STRINGS.Index = "-1";
    if (hdf) gryvane::handler::default_text(STRINGS.OUTPUTSDSname, "Image_plane");
    MODIS_file_set(HDFFileName);
    // Sets HDFFILE.current, which INIT_ALL_INDEX needs below, from SDSName= when it holds a text
    // and from SDSno= otherwise.
    SDS_SELECTION();
    SET_SCALING();
    // The picture options are copied into shared settings because the picture step runs after the
    // granule loop and reads them there.
    MISC_OPTIONS.bottom_pixel_filler = word("BottomPixelFiller=");
    MISC_OPTIONS.createJpeg = word("CreateJPEG=");
    MISC_OPTIONS.createGeotiff = word("CreateGEOTIFF=");
    // Only LOG, in upper or lower case, turns logarithmic scaling on; any other text means linear.
    MISC_OPTIONS.log_scaling = strcasecmp(STRINGS.LUTMode->c_str(), "LOG") == 0 ? 1 : 0;
    const std::string fileName = text_of(STRINGS.FileName);
    if (HDFVERBOSE) echo_granule(hdf, fileName);
    get_extra_global_parameters(HDFFileName);
    const int widthTo = word("WidthTo="), heightTo = word("HeightTo=");
    // The size counts only when both sides are given: WidthTo=800 with HeightTo=0 changes nothing.
    // It has to be in place before compute_ideal_size_and_shift below.
    if (widthTo != 0 && heightTo != 0) {
        TOWOMOD.requestedWidth = USERGEOMETRY.width = widthTo;
        TOWOMOD.requestedHeight = USERGEOMETRY.height = heightTo;
    }
    // A granule of the wrong day or night kind leaves here, before the geolocation work and before
    // the mosaic is written.
    if (EJECT_FLAG_TEST()) return false;
    INIT_ALL_INDEX(HDFFILE.current, STRINGS.Index->c_str());
    build_1km_latlon_resolution(HDFFileName, 0, -1);
    if (companion_refused()) return false;
    compute_ideal_size_and_shift(&paramsTO);
    set_user_geometry();
    move_earthicon();
    if (!gryvane::mosaic_granule_in_box()) return false;
    // Each granule parses the whole line again and so gets ClearFile=1 back. It is zeroed here,
    // after parsing and before the write, or every granule would start the mosaic afresh and only
    // the last would remain.
    if (!first) Set_Word("ClearFile=", 0);
    std::string localtext = OUTPUTDIRECT + fileName;
    const std::string label = text_of(STRINGS.OUTPUTSDSname);
    if (!HDF_filewriteRAWprojectionFILEMOSAICdoit(localtext, word("ClearFile="), word("Plane="),
                                                  word("X="), word("Y="), hdf ? 1 : 0,
                                                  hdf ? label.c_str() : nullptr))
        return false;
    if (!hdf && filter_variant()) {
        // The requested size is set again so that the companion is written for the same size as
        // the mosaic, whatever the steps in between left there.
        if (widthTo != 0 && heightTo != 0) {
            TOWOMOD.requestedWidth = widthTo;
            TOWOMOD.requestedHeight = heightTo;
        }
        // raw_entry_pictures builds this same name, output directory plus FileName plus marker, to
        // find the companion; change both together.
        localtext += PIXELFILTER.lut_marker ? PIXELFILTER.lut_marker : "";
        HDF_filewriteRAWprojectionFILEMOSAICdoitFILTER(localtext, word("ClearFile="));
    }
    gryvane::set_swath_output(text_of(STRINGS.FileName));
    set_status_file(HDFFileName);
    return true;
}

// Number type and value size of a mosaic entry as its values are stored.
void entry_type(int registered, int32_t *numberType, int32_t *valueSize) {
    *numberType = CALIBR.apply ? 5 : registered;
    // Temperatures are floats whether or not calibration is on, so this case overrides the one
    // above.
    if (MISC_OPTIONS.temperatureKelvin || MISC_OPTIONS.temperatureCelsius) {
        *numberType = 5;
        *valueSize = 4;
        return;
    }
    getimagedeep(valueSize, *numberType);
}

// Display range, conversion to 8 bits in place and the legend labels for that range.
void to_display_bytes(void **values, int32_t numberType, int width, int height) {
    // Equal limits, such as 0 and 0, mean that no stretch was given, and the range is then
    // computed from the data. The conversion gets the limits by address, so the labels are made
    // last, from the values it leaves there.
    double low = MISC_OPTIONS.stretch_min, high = MISC_OPTIONS.stretch_max;
    if (low == high) computeMINMAX(*values, long(width) * height, numberType, &low, &high);
    conv_gener_data(values, numberType, width, height, &low, &high);
    COMPUTED_LABEL_SCALE(CURCOLSCA, low, high);
}

// Owns the bit mask that fill_image_background allocates with calloc, hence the free. One bit
// stands for one pixel, highest bit first: pixel 10 is in byte 1, shifted right by 7 - 2 = 5. The
// set method does not test for a null mask, so callers check bits first.
struct MaskBuffer {
    unsigned char *bits = nullptr;
    ~MaskBuffer() { std::free(bits); }
    bool set(long i) const { return (bits[i / 8] >> (7 - i % 8)) & 1; }
};

// The pictures of raw mosaics made in this run: a data set of an HDF mosaic named like one
// of them gets a picture of the same name, which replaces it.
std::set<std::string> RAW_MOSAIC_PICTURES;

// A mosaic's JPEG picture is written at quality 96, as the RGB mosaics' are: never at the
// Quality= an earlier image command happened to leave.
struct MosaicJpegQuality {
    // Initialised before the constructor body runs, so it holds the caller's quality and not 96;
    // the destructor puts it back on every way out of the scope.
    float saved = MISC_OPTIONS.quality;
    MosaicJpegQuality() { MISC_OPTIONS.quality = 96; }
    ~MosaicJpegQuality() { MISC_OPTIONS.quality = saved; }
};

// Draws 16-bit pixels into the pictures asked for. The names are remembered first, so that a later
// HDF mosaic in the same run can report that it replaces one of them.
void write_pictures16(const std::string &base, const uint16_t *image, int width, int height) {
    const MosaicJpegQuality quality;
    if (MISC_OPTIONS.createJpeg) RAW_MOSAIC_PICTURES.insert(base + ".jpg");
    if (MISC_OPTIONS.createGeotiff) RAW_MOSAIC_PICTURES.insert(base + ".tif");
    if (MISC_OPTIONS.createJpeg) HDF_JPEGcreatefile16b(base + ".jpg", image, width, height);
    if (MISC_OPTIONS.createGeotiff)
        gryvane::with_mosaic_grid(width, height, [&] {
            HDF_GEOTIFFcreatefile16b(base + ".tif", image, width, height);
        });
}

// Mosaic planes are stored with their southern row first (except on the POLDER grid); the
// pictures are drawn from the northern row down.
void rows_north_first(void *plane, size_t valueSize, int width, int height) {
    if (paramsTO.code == 27) return;
    const size_t rowBytes = size_t(width) * valueSize;
    unsigned char *p = static_cast<unsigned char *>(plane);
    // Swaps rows from the outside inwards. With 5 rows, 0 changes with 4 and 1 with 3, while row 2
    // stays; with no rows the loop does not start.
    for (int a = 0, b = height - 1; a < b; a++, b--)
        std::swap_ranges(p + size_t(a) * rowBytes, p + size_t(a + 1) * rowBytes,
                         p + size_t(b) * rowBytes);
}

// The caller sizes the vector to the expected length first; a file of any other size is refused
// unread. After a failed read the contents may be partly filled and must not be used.
bool read_exact(const std::string &path, std::vector<unsigned char> &out) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && size_t(st.st_size) == out.size();
    ok = ok && gryvane::read_fully(fd, out.data(), out.size());
    close(fd);
    return ok;
}

// One raw mosaic entry drawn into its pictures.
void raw_entry_pictures(const SdsMosaicOutputEntry &e, bool filter) {
    int32_t numberType = 0, valueSize = 0;
    // The size check and every later step depend on this type, so it must match how the granules
    // were written: the calibration and temperature settings still have to be those of the mosaic
    // run.
    entry_type(e.numberType, &numberType, &valueSize);
    const int width = USERGEOMETRY.width, height = USERGEOMETRY.height;
    if (width <= 0 || height <= 0 || valueSize <= 0) return;
    const size_t n = size_t(width) * size_t(height);
    // A raw entry's name is the path of its file, while an HDF entry's name is that of a data set.
    // A file that cannot be opened is passed over without a message.
    const int fd = open(e.name.c_str(), O_RDONLY);
    if (fd < 0) return;
    struct stat st {};
    // The raw file has no header, so its length is the only check on its shape: 1200 x 600 values
    // of 2 bytes must be exactly 1440000 bytes.
    const bool sized = fstat(fd, &st) == 0 && size_t(st.st_size) == n * size_t(valueSize);
    void *values = sized ? std::malloc(n * size_t(valueSize)) : nullptr;
    const bool read = values && gryvane::read_fully(fd, values, n * size_t(valueSize));
    close(fd);
    if (!read) {
        std::free(values);
        // The message is for a wrong size only; a failed allocation or read is recorded as an
        // output failure without it.
        if (!sized) std::printf("Error:  mosaic %s is not %d x %d!!\n", e.name.c_str(), width, height);
        gryvane::note_output_failure();
        return;
    }
    rows_north_first(values, size_t(valueSize), width, height);
    std::vector<uint16_t> image(n);
    std::vector<unsigned char> flags;
    if (filter) {
        flags.resize(n);
        const std::string companion = OUTPUTDIRECT + text_of(STRINGS.FileName) +
                                      (PIXELFILTER.lut_marker ? PIXELFILTER.lut_marker : "");
        // The flags are turned the same way as the values, or they would mark the wrong rows. The
        // companion serves only this drawing and is removed once read.
        if (read_exact(companion, flags)) {
            rows_north_first(flags.data(), 1, width, height);
            unlink(companion.c_str());
            std::free(PIXELFILTER.pixel_flags);
            PIXELFILTER.pixel_flags = nullptr;
        } else {
            // Empty flags send the entry down the unfiltered path below, so a missing or wrongly
            // sized companion still gives a picture.
            flags.clear();
        }
    }
    if (!flags.empty()) {
        to_display_bytes(&values, numberType, width, height);
        const unsigned char *bytes = static_cast<const unsigned char *>(values);
        const uint16_t background =
            uint16_t(gryvane::float_to_int<int>(PIXELFILTER.background_value));
        // The flag goes into the high byte and the grey into the low one: flag 2 with grey 100
        // gives 2 * 256 + 100 = 612. Flag 255 is replaced by the background value, so the largest
        // sum is 254 * 256 + 255 = 65279, which fits 16 bits.
        for (size_t i = 0; i < n; i++)
            image[i] = flags[i] == 255 ? background : uint16_t(flags[i] * 256 + bytes[i]);
        write_pictures16(e.name, image.data(), width, height);
    } else {
        // The conversion to bytes overwrites the values, but background pixels can be told only
        // from the stored numbers, so those are copied first.
        std::vector<unsigned char> copy(static_cast<unsigned char *>(values),
                                        static_cast<unsigned char *>(values) + n * size_t(valueSize));
        to_display_bytes(&values, numberType, width, height);
        set_toscaxtoscay(width, height);
        MaskBuffer mask;
        fill_image_background(0, copy.data(), numberType, long(n), &mask.bits);
        const unsigned char *bytes = static_cast<const unsigned char *>(values);
        // Adding 512 marks a background pixel and leaves its grey in the low byte: grey 40 becomes
        // 552. If the mask could not be allocated, no pixel is marked.
        for (size_t i = 0; i < n; i++)
            image[i] = uint16_t(bytes[i] + (mask.bits && mask.set(long(i)) ? 512 : 0));
        // Background pixels are drawn in the background grey, not the fill grey.
        const int32_t fill = TOWOMOD.backgroundSettings[0];
        // The setting is shared, so it is changed just for this write and put back straight after.
        TOWOMOD.backgroundSettings[0] = TOWOMOD.background;
        write_pictures16(e.name, image.data(), width, height);
        TOWOMOD.backgroundSettings[0] = fill;
    }
    std::free(values);
}

void raw_pictures() {
    // The filter state is read once, after all granules, and holds for all entries.
    const bool filter = filter_variant();
    for (const SdsMosaicOutputEntry &e : JPEGSDSOUT)
        if (!e.name.empty()) raw_entry_pictures(e, filter);
}

// The pictures of the HDF mosaic's data sets; false when the step ended early (the output
// list is then kept).
bool hdf_pictures() {
    const std::string path = OUTPUTDIRECT + text_of(STRINGS.FileName);
    const int32 sd = SDstart(path.c_str(), DFACC_RDWR);
    if (sd == FAIL) return false;
    const int width = USERGEOMETRY.width, height = USERGEOMETRY.height;
    for (const SdsMosaicOutputEntry &e : JPEGSDSOUT) {
        if (e.name.empty()) continue;
        // A data set missing from the file ends the whole step, whereas one of the wrong shape is
        // reported below and the loop goes on with the next.
        const int index = check_is_sds_there(sd, e.name.c_str());
        if (index < 0) {
            SDend(sd);
            return false;
        }
        const int32 sds = SDselect(sd, index);
        char found[H4_MAX_NC_NAME + 1] = "";
        int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
        if (sds == FAIL || SDgetinfo(sds, found, &rank, dims, &type, &attributes) == FAIL) {
            std::printf("Error:  in selecting sds %d\n", index);
            if (sds != FAIL) SDendaccess(sds);
            SDend(sd);
            return false;
        }
        // The data set is read in its own number type, so only a plane of the output size fits.
        int32_t valueSize = 0;
        getimagedeep(&valueSize, type);
        // The rank is tested first because dims[0] and dims[1] are rows and columns only for a
        // plane. This check also keeps the read within the buffer, which is sized from the output
        // width and height.
        if (rank != 2 || dims[0] != height || dims[1] != width || valueSize <= 0) {
            std::printf("Error:  mosaic %s is not %d x %d!!\n", e.name.c_str(), width, height);
            gryvane::note_output_failure();
            SDendaccess(sds);
            continue;
        }
        const size_t n = size_t(width) * size_t(height);
        void *values = std::malloc(n * size_t(valueSize));
        int32 start[2] = {0, 0};
        // The null stride reads neighbouring values, and dims as the edge lengths takes in the
        // whole plane.
        const bool read = values && SDreaddata(sds, start, nullptr, dims, values) != FAIL;
        SDendaccess(sds);
        if (!read) {
            std::free(values);
            continue;
        }
        rows_north_first(values, size_t(valueSize), width, height);
        // Kept in the stored number type for the background test, as the next call turns the
        // values into bytes.
        std::vector<unsigned char> copy(static_cast<unsigned char *>(values),
                                        static_cast<unsigned char *>(values) + n * size_t(valueSize));
        to_display_bytes(&values, type, width, height);
        set_toscaxtoscay(width, height);
        MaskBuffer mask;
        fill_image_background(0, copy.data(), type, long(n), &mask.bits);
        const unsigned char *plane = static_cast<const unsigned char *>(values);
        const std::string base = OUTPUTDIRECT + e.name;
        for (const char *suffix : {".jpg", ".tif"}) {
            const bool asked = suffix[1] == 'j' ? MISC_OPTIONS.createJpeg : MISC_OPTIONS.createGeotiff;
            // erase returns 1 only if the name was recorded, and forgets it at once, so each
            // replaced picture is reported a single time. Names match only if a raw entry's path
            // equals the output directory plus the data set name.
            if (asked && RAW_MOSAIC_PICTURES.erase(base + suffix))
                std::printf("The picture %s%s of data set \"%s\" of %s replaces the picture of the "
                            "raw mosaic of the same name!!\n",
                            base.c_str(), suffix, e.name.c_str(), path.c_str());
        }
        if (MISC_OPTIONS.createJpeg) {
            // The block ends after the JPEG, which brings the earlier quality back before the
            // GeoTIFF is written.
            const MosaicJpegQuality quality;
            HDF_JPEGcreatefile(base + ".jpg", plane, width, height, mask.bits, nullptr);
        }
        if (MISC_OPTIONS.createGeotiff)
            gryvane::with_mosaic_grid(width, height, [&] {
                HDF_GEOTIFFcreatefile(base + ".tif", plane, width, height, mask.bits, nullptr);
            });
        std::free(values);
    }
    SDend(sd);
    return true;
}

// Runs a whole command: with no input pattern the current file is the only granule, otherwise each
// listed file is taken in turn. The pictures come last because they show the finished mosaic.
void run_sds_mosaic(bool hdf, char *rest) {
    int first = 1;
    bool added = false;
    gryvane::begin_mosaic_box();
    if (HDFFILENAME.empty()) {
        added = mosaic_granule(hdf, rest, first);
    } else {
        for (int slot = 0; slot < kInputListSize && slot < int(LDIRITEMSBK.size()); slot++) {
            SDEND_ALL();
            // Empty slots may lie between used ones, so they are skipped and do not end the loop.
            if (LDIRITEMSBK[size_t(slot)].empty()) continue;
            if (!hdf) RGBMOSAICLOOP = slot;
            const std::string path = HDFFILENAME + "/" + LDIRITEMSBK[size_t(slot)];
            std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
            if (HDFVERBOSE) std::printf("%s\n", HDFFileName);
            // A file that fails this check is passed over, so one bad input does not stop the
            // mosaic.
            if (!Zel_readfilecheckHDF(HDFFileName)) continue;
            READ_GLOBALS(HDFFileName);
            // The call must stay on the left of the ||: written the other way round, it would not
            // run any more once one granule had been added.
            added = mosaic_granule(hdf, rest, first) || added;
            // ClearFile= starts the mosaic with the first granule added: one passed by or
            // refused before it would leave an old mosaic under the new one's granules.
            if (added) first = 0;
        }
    }
    gryvane::end_mosaic_box(added);
    if (MISC_OPTIONS.createJpeg || MISC_OPTIONS.createGeotiff) {
        if (hdf) {
            // Returning here leaves out clear_dumpfilename, which is how the output list is kept
            // after an early end.
            if (!hdf_pictures()) return;
        } else {
            raw_pictures();
        }
    }
    clear_dumpfilename();
}

}  // namespace

// Allocates a mask with one bit per value and sets the bits of those equal to the background
// value; the caller frees it. The mask is null for a negative count or a failed allocation, and
// all clear for null data or a number type not listed below.
void fill_image_background(int, const void *data, int numberType, long count,
                           unsigned char **mask) {
    *mask = nullptr;
    if (count < 0) return;
    // The extra byte covers the remainder and keeps the size above zero: 10 values take 10 / 8 + 1
    // = 2 bytes, none take 1.
    unsigned char *bits = static_cast<unsigned char *>(std::calloc(size_t(count / 8) + 1, 1));
    *mask = bits;
    if (!bits || !data) return;
    const float background = PIXELFILTER.background_value;
    auto mark = [&](auto value, long i) {
        // The bit order must agree with MaskBuffer::set: value 10 sets 0x80 >> 2 = 0x20 in byte 1.
        if (value) bits[i / 8] |= (unsigned char)(0x80 >> (i % 8));
    };
    for (long i = 0; i < count; i++) {
        const unsigned char *p = static_cast<const unsigned char *>(data);
        switch (numberType) {
            // Values are copied out with memcpy because the byte buffer need not be aligned for
            // the wider types.
            case 5: { float v; std::memcpy(&v, p + 4 * i, 4); mark(v == background, i); break; }
            case 6: { double v; std::memcpy(&v, p + 8 * i, 8); mark(v == double(background), i); break; }
            case 20: mark(float(int8_t(p[i])) == background, i); break;
            case 21: mark(float(p[i]) == background, i); break;
            case 22: { int16_t v; std::memcpy(&v, p + 2 * i, 2); mark(float(v) == background, i); break; }
            case 23: { uint16_t v; std::memcpy(&v, p + 2 * i, 2); mark(float(v) == background, i); break; }
            case 24: { int32_t v; std::memcpy(&v, p + 4 * i, 4); mark(float(v) == background, i); break; }
            case 25: { uint32_t v; std::memcpy(&v, p + 4 * i, 4); mark(float(v) == background, i); break; }
            default: return;
        }
    }
}

// Returns 1 when the granule is to be left out, 0 when it is kept. The first option that is set
// decides, in the order tested, so DayNight= keeps every granule whatever else is given. By the
// messages, flag 0 is day, 1 is night and other values are mixed.
int EJECT_FLAG_TEST() {
    // A reference, so the assignments below change the shared pixel filter and last beyond this
    // call.
    int &selector = PIXELFILTER.solar_drop_night;
    const int flag = GEOMETRY.dayNight;
    const char *message = nullptr;
    if (word("DayNight=") != 0) return 0;
    if (word("OnlyDay=") != 0) {
        if (flag == 0) selector = 1;
        else message = "(EJECT) NIGHT or MIXED granule\n";
    } else if (word("OnlyNight=") != 0) {
        if (flag != 1) {
            message = "(EJECT) DAY granule or MIXED granule\n";
            selector = 0;
        }
    } else if (word("DayBoth=") != 0) {
        // Day and mixed granules both pass here; only flag 1 is turned away.
        if (flag != 1) selector = 1;
        else message = "(EJECT) NIGHT granule\n";
    } else if (word("NightBoth=") != 0) {
        if (flag != 0) selector = 0;
        else message = "(EJECT) DAY granule\n";
    } else if (MAINWINDOWTYPE == 0) {
        // With no option given and this window type, only day granules pass, as under OnlyDay=.
        // For other window types nothing is ejected.
        selector = 1;
        if (flag != 0) message = "(EJECT) NIGHT or MIXED granule\n";
    }
    if (!message) return 0;
    // Without verbose output the granule is dropped silently; the result is the same.
    if (HDFVERBOSE) std::printf("%s", message);
    return 1;
}

// Adds the current file alone to a raw mosaic: the caller says whether it is the first, and no
// pictures are drawn. Whether the granule was added is not passed on.
void Ftrdec_export_MODIS_SDS_mosaicloop(char *rest, int first) { mosaic_granule(false, rest, first); }

// The same single step for an HDF mosaic, where the plane goes into the data set named by
// OUTPUTSDSname=.
void Ftrdec_export_MODIS_SDS_HDF_mosaicloop(char *rest, int first) {
    mosaic_granule(true, rest, first);
}

// The complete raw command, with the loop over the listed files and the pictures at the end.
void Ftrdec_export_MODIS_SDS_mosaic(char *rest) { run_sds_mosaic(false, rest); }

void Ftrdec_export_MODIS_SDS_HDF_mosaic(char *rest) { run_sds_mosaic(true, rest); }
