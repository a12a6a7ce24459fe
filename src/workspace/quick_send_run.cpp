// "Send data to Dravost": the run frame, the raw slice (whole or tile by tile), the binned
// grid read slice by slice, and the 8-bit and 24-bit raster images.
#include "workspace/quick_send.h"

#include "app/app.h"
#include "app/forms.h"
#include "content/content.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace workspace {
namespace quicksend {


namespace {

// Carries out a send from start to end. hdf_sendzelapplyapply is the frame: it turns away a second
// run, passes raster images to their own route, and otherwise swaps in the export calibration and
// chooses the raw, binned or projected path. The raw and binned paths load a buffer and its
// description into the shared Send, call send_data_to for the image, tile or slice, and then
// release the buffer. Their loops test stop_run, which a hand-over can set to end the run early.
// The raster route skips send_data_to and drops its 8-bit planes directly.
bool binned_grid() { return GEOMETRY.gridParams.code == 77; }

// Bytes of width x height values of `size` bytes; 0 when impossible.
size_t image_bytes(long long width, long long height, long long size) {
    if (width <= 0 || height <= 0 || size <= 0) return 0;
    const unsigned long long n = (unsigned long long)width * (unsigned long long)height;
    // Dividing the limit by size, rather than multiplying n, keeps the test itself from
    // overflowing. 1000 x 500 values of 2 bytes pass and give 1000000.
    if (n > (unsigned long long)(SIZE_MAX / 16) / (unsigned long long)size) return 0;
    return size_t(n * (unsigned long long)size);
}

// "%s %s" with the selected entry's list line and the file name.
std::string entry_name() {
    const int k = HDFFILE.current;
    const char *line = k >= 0 && k < CONTENT_SLOTS && HDFFILE.line[k] ? HDFFILE.line[k] : "";
    return std::string(line) + " " + get_file_name(HDFFileName);
}

std::string numbered_name(int n) {
    char number[16];
    std::snprintf(number, sizeof number, "(%3d)", n);
    return number + entry_name();
}

// Tiles of a layer mosaic that fit in the image; none otherwise.
bool has_tiles(const ImageRecord &im) {
    // Rejecting zero tile sizes here also protects the divisions by tile size in set_ZELIMA and
    // hdf_sendzelapplyplane.
    return im.tileWidth > 0 && im.tileHeight > 0 && im.tileWidth <= im.width &&
           im.tileHeight <= im.height;
}

bool layered() { return Send.byLayers && has_tiles(IMAGE); }

void release_send_data() {
    // Ownership is decided by comparing pointers: IMAGE.data is borrowed and just forgotten,
    // anything else is freed and so must come from malloc.
    if (Send.data != IMAGE.data) std::free(Send.data);
    Send.data = nullptr;
}

// Calibration switch and equation of the data set, replaced by the panel's choice for
// the run and restored on every way out.
struct CalibrationSwap {
    // These initialisers run before the constructor body, so they save the old values before
    // CALIBR is overwritten.
    int apply = CALIBR.apply, mode = CALIBR.mode;
    CalibrationSwap() {
        CALIBR.apply = EXPORTCALIBR.on;
        CALIBR.mode = EXPORTCALIBR.equation;
        // The arrays are derived from the switch and equation, so they are rebuilt after the swap
        // and again after the restore.
        set_up_calibration_arrays();
    }
    ~CalibrationSwap() {
        CALIBR.apply = apply;
        CALIBR.mode = mode;
        set_up_calibration_arrays();
    }
};

// Bound to a scope, so early returns also clear APPLYRUN and re-enable the button. Clearing
// stop_run at the start keeps an earlier stop from ending the new run at once.
struct BusyRun {
    BusyRun() {
        APPLYRUN = 1;
        stop_run = false;
        export_panel_view().set_busy("pushButton147", true);
    }
    ~BusyRun() {
        APPLYRUN = 0;
        export_panel_view().set_busy("pushButton147", false);
    }
};

}  // namespace
}  // namespace quicksend
}  // namespace workspace

using namespace workspace::quicksend;

void hdf_sendzelapplyapply() {
    if (APPLYRUN) {
        hdf_message("Please wait!!");
        return;
    }
    // Leaves before the calibration swap and BusyRun; hdf_sendzelapplyimage makes its own BusyRun
    // and resets the plane state itself.
    if (FROMIMAGE == 1) {
        hdf_sendzelapplyimage();
        return;
    }
    QuickSendView &v = export_panel_view();
    // Must be a named object, as a temporary would restore the calibration at once. Being declared
    // before busy, it is undone after it.
    CalibrationSwap calibration;
    const int fit = v.toggle("toggleButton2") ? 1 : 0;
    Send.plane = 0;
    Send.firstPlane = 1;
    BusyRun busy;
    // WHATTOSEND may be turned into 0 for the length of the run, so the page's own mode is kept
    // here and put back at the end.
    const int mode = WHATTOSEND;
    if (WHATTOSEND == 1 && paramsTO.code == 30) WHATTOSEND = 0;
    if (WHATTOSEND == 0) {
        if (HDFFILE.current < 0) {
            hdf_message("Select a SDS  first!!");
        } else if (!binned_grid()) {
            if (Drawing_window[SLOT_CONTENT].shown) HDF_readfileselectshow();
            if (!IMAGE.data) {
                hdf_message("Select a SDS  first!!");
            } else {
                set_ZELIMA(Send.byLayers);
                hdf_sendzelapplyplane(fit);
            }
        } else if (build_1km_latlon_resolution(HDFFileName, 0, -1)) {
            hdf_sendzelapplybinnedplane(fit);
        }
    } else {
        projected_run(fit);
    }
    WHATTOSEND = mode;
}

void set_ZELIMA(int byLayers) {
    QuickSendState &s = Send;
    const ImageRecord &im = IMAGE;
    s.bytesPerValue = im.bytesPerValue;
    s.numberType = im.numberType;
    s.paletteFlag = im.paletteFlag;
    s.tileWidth = im.tileWidth;
    s.tileHeight = im.tileHeight;
    const bool tiles = byLayers && has_tiles(im);
    const int w = tiles ? im.tileWidth : im.width, h = tiles ? im.tileHeight : im.height;
    int x0 = im.zoomX0, y0 = im.zoomY0, x1 = im.zoomX1, y1 = im.zoomY1;
    if (tiles) {
        // Makes the box relative to the tile holding its top-left corner and cuts it at that
        // tile's edge. With tiles 100 wide, a box from 250 to 420 gives kx = 2, x0 = 50 and x1 =
        // min(220, 100) = 100.
        const int kx = x0 / im.tileWidth, ky = y0 / im.tileHeight;
        x0 -= kx * im.tileWidth;
        x1 = std::min(x1 - kx * im.tileWidth, im.tileWidth);
        y0 -= ky * im.tileHeight;
        y1 = std::min(y1 - ky * im.tileHeight, im.tileHeight);
    }
    // A box that does not lie inside the image (or tile) is read as the whole of it.
    if (x1 <= 2 || y1 <= 2 || x0 < 0 || y0 < 0 || x1 > w || y1 > h || x0 >= x1 || y0 >= y1) {
        // An end of 2 or less also counts as having no box, so 0..2 is replaced by the full width
        // and height.
        x0 = y0 = 0;
        x1 = w;
        y1 = h;
    }
    s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
    s.width = x1 - x0;
    s.height = y1 - y0;
}

void hdf_sendzelapplyplane(int fit) {
    QuickSendState &s = Send;
    const bool tiles = layered();
    // Integer division leaves out partial tiles: 1000 columns with tiles 300 wide give 3 tile
    // columns, and the last 100 image columns are not sent.
    int columns = tiles ? IMAGE.width / s.tileWidth : 1;
    int rows = tiles ? IMAGE.height / s.tileHeight : 1;
    if (columns < 1 || rows < 1) columns = rows = 1;
    const long count = long(columns) * rows;
    // A single-plane choice has room for one tile and R G B for three; beyond that the run moves
    // to numbered planes starting at 1. Three tiles with choice 0 stay there, four switch to 5.
    // The field is set first because hdf_send_widget_bank reads it back.
    if (s.planeChoice != 5 && ((count > 1 && s.planeChoice != 0) || count > 3)) {
        export_panel_view().set_text("text214", "1");
        s.planeChoice = 5;
        hdf_send_widget_bank(5);
    }
    if (count == 1) {
        // Lent without a copy, so release_send_data merely clears the pointer afterwards.
        s.data = IMAGE.data;
        // When true, Send.width and Send.height describe a part of the image while Send.data still
        // points at all of it; the first argument of send_data_to passes this on.
        const bool box = s.width != IMAGE.width || s.height != IMAGE.height;
        send_data_to(box ? 1 : 0, -1, fit, entry_name().c_str(), nullptr);
        release_send_data();
        return;
    }
    // Kept aside because Send is shared with the hand-over; the values are put back before each
    // tile and once more after the loops.
    const int width = s.width, height = s.height, bytes = s.bytesPerValue, type = s.numberType;
    const size_t size = image_bytes(width, height, bytes);
    int n = 0;
    for (int tr = 0; tr < rows && !stop_run; tr++) {
        for (int tc = 0; tc < columns && !stop_run; tc++) {
            ++n;
            char *copy = size ? static_cast<char *>(std::malloc(size)) : nullptr;
            if (!copy) {
                hdf_message("Too big image. Unable to get memory!!");
                return;
            }
            const char *image = static_cast<const char *>(IMAGE.data);
            for (int k = 0; k < height; k++) {
                // The same box is cut from each tile. With an image 300 wide, 100 x 100 tiles and
                // a box starting at (50, 0), tile row 1, column 2 starts at row 100, column 250,
                // which is value 100 * 300 + 250 = 30250.
                const long row = long(s.y0) + long(tr) * s.tileHeight + k;
                const long col = long(s.x0) + long(tc) * s.tileWidth;
                std::memcpy(copy + size_t(k) * width * bytes,
                            image + (row * IMAGE.width + col) * bytes, size_t(width) * bytes);
            }
            s.data = copy;
            s.width = width, s.height = height, s.bytesPerValue = bytes, s.numberType = type;
            // The layer number counts from 0 while the number in the name counts from 1.
            send_data_to(0, n - 1, fit, numbered_name(n).c_str(), nullptr);
            release_send_data();
        }
    }
    s.width = width, s.height = height, s.bytesPerValue = bytes, s.numberType = type;
}

void hdf_sendzelapplybinnedplane(int fit) {
    QuickSendState &s = Send;
    const int rank = INDEX.rank;
    int32_t strides[16] = {0};
    int32_t count = 1;
    int last = -1;
    // With rank 2 there is a single slice: count stays 1 and null is passed for the starts.
    if (rank > 2) {
        int force = 0;
        if (!compute_slice_nb(rank, &force, strides, &count) || count <= 0) return;
        // Ends up as the highest dimension that is neither width nor height and has a negative
        // index, or -1 when there is none.
        for (int d = 0; d < rank && d < 16; d++)
            if (d != INDEX.widthDim && d != INDEX.heightDim && INDEX.dimIndex[d] < 0) last = d;
    }
    const std::string name = entry_name();
    for (int32_t k = 0; k < count && !stop_run; k++) {
        int32_t starts[16] = {0};
        if (rank > 2) get_slice_start(k, rank, strides, starts);
        int32_t w = 0, h = 0, type = 0, bytes = 0;
        void *data = nullptr;
        if (!HDFgetSDSdirectimage(HDFFileName, &w, &h, &type, &bytes, &data, HDFFILE.current,
                                  rank > 2 ? starts : nullptr, INDEX.widthDim, INDEX.heightDim,
                                  0, last)) {
            hdf_message("Wrong read!");
            break;
        }
        // A read that succeeds without data skips just this slice, whereas a failed read ends the
        // loop.
        if (!data) continue;
        s.data = data;
        s.width = w, s.height = h, s.bytesPerValue = bytes, s.numberType = type;
        s.paletteFlag = IMAGE.paletteFlag;
        // Each slice is sent whole, so tile sizes and box origin left from an earlier image must
        // not carry over.
        s.tileWidth = s.tileHeight = 0;
        s.x0 = s.y0 = 0;
        send_data_to(0, k, fit, name.c_str(), nullptr);
        release_send_data();
    }
    // Also reached after a failed read or a stop. The early return above comes before the first
    // read.
    HDFgetSDSdirectimageClear();
}

void hdf_sendzelapplyimage() {
    BusyRun busy;
    Send.plane = 0;
    Send.firstPlane = 1;
    // Fills the box, sizes and palette flag that send_image_8b_to works from; 0 means tiles are
    // ignored.
    set_ZELIMA(0);
    send_image_8b_to();
}

namespace {

// Frees the three planes of a three-plane hand-over.
struct PlaneTriple {
    // Clearing the globals keeps freed planes from being used later. A partly failed allocation is
    // fine too, since free accepts null.
    ~PlaneTriple() {
        std::free(imar);
        std::free(imag);
        std::free(imab);
        imar = imag = imab = nullptr;
    }
};

}  // namespace

void send_image_8b_to() {
    QuickSendState &s = Send;
    QuickSendView &v = export_panel_view();
    const int fit = v.toggle("toggleButton2") ? 1 : 0;
    // Has to come first: it settles the target rectangle and plane code used below, and false
    // means there is nothing to send.
    if (!next_plane_code(false)) return;
    const bool rgb = s.paletteFlag == -1 && s.planeChoice == 0;
    // A 24-bit raster headed for anything but R G B is sent as the 8-bit IMAGE.data with its
    // palette instead.
    if (s.paletteFlag == -1 && !rgb) s.paletteFlag = 1;
    const int size = rgb ? 3 : 1;
    const unsigned char *source =
        static_cast<const unsigned char *>(rgb ? static_cast<void *>(IMAGE.rgbCopy) : IMAGE.data);
    if (!source || (!rgb && IMAGE.bytesPerValue != 1)) {
        hdf_message("Select a SDS  first!!");
        return;
    }
    const size_t bytes = image_bytes(s.width, s.height, size);
    void *copy = bytes ? std::malloc(bytes) : nullptr;
    if (!copy) {
        hdf_message("Unable to get memory space!!");
        return;
    }
    // Packs the box row by row into a private buffer, so the resize does not touch the shown
    // image.
    for (int k = 0; k < s.height; k++)
        std::memcpy(static_cast<char *>(copy) + size_t(k) * s.width * size,
                    source + (size_t(s.y0 + k) * IMAGE.width + s.x0) * size,
                    size_t(s.width) * size);
    if (!image_box_resizezone(s.targetWidth, s.targetHeight, fit, rgb ? -1 : 21, s.width,
                              s.height, &copy, 1, 0, 0, s.width)) {
        std::free(copy);
        hdf_message("Unable to get memory space!!");
        return;
    }
    // From here the buffer holds targetWidth x targetHeight pixels. It is read through copy again
    // because the resize was given the pointer's address and may have replaced it.
    const int tw = s.targetWidth, th = s.targetHeight;
    unsigned char *pixels = static_cast<unsigned char *>(copy);
    // One plane is enough here, with the palette passed along; choice 0 goes on and splits the
    // pixels into three planes.
    if (!rgb && s.planeChoice != 0) {
        std::memcpy(Red, IMAGE.paletteRed, sizeof Red);
        std::memcpy(Green, IMAGE.paletteGreen, sizeof Green);
        std::memcpy(Blue, IMAGE.paletteBlue, sizeof Blue);
        drop_image_to_zelmar(s.plane, s.targetX, s.targetY, tw, th, pixels, s.paletteFlag, Red);
        std::free(copy);
        return;
    }
    // Declared before the allocations so that the failure return below frees whichever of them
    // succeeded.
    PlaneTriple planes;
    const size_t n = size_t(tw) * size_t(th);
    imar = static_cast<unsigned char *>(std::malloc(n));
    imag = static_cast<unsigned char *>(std::malloc(n));
    imab = static_cast<unsigned char *>(std::malloc(n));
    if (!imar || !imag || !imab) {
        std::free(copy);
        hdf_message("Unable to get memory space!!");
        return;
    }
    // 24-bit pixels are interleaved, so pixel 2 takes bytes 6, 7 and 8. Palette images look up
    // each colour and keep its low 8 bits, and images without a palette repeat the value in all
    // three planes as grey.
    for (size_t i = 0; i < n; i++) {
        if (rgb) {
            imar[i] = pixels[3 * i], imag[i] = pixels[3 * i + 1], imab[i] = pixels[3 * i + 2];
        } else if (s.paletteFlag == 1) {
            imar[i] = uint8_t(IMAGE.paletteRed[pixels[i]] & 0xff);
            imag[i] = uint8_t(IMAGE.paletteGreen[pixels[i]] & 0xff);
            imab[i] = uint8_t(IMAGE.paletteBlue[pixels[i]] & 0xff);
        } else {
            imar[i] = imag[i] = imab[i] = pixels[i];
        }
    }
    std::free(copy);
    drop_image_to_zelmar(-1, s.targetX, s.targetY, tw, th, imar, 0, nullptr);
    drop_image_to_zelmar(-2, s.targetX, s.targetY, tw, th, imag, 0, nullptr);
    drop_image_to_zelmar(-3, s.targetX, s.targetY, tw, th, imab, 0, nullptr);
    // Leaves blue as the current plane, the last of the three dropped here.
    s.plane = -3;
}
