// Raw plane export of the selected data set: big-endian plane files described by one
// ".met" header, or planes of a workspace project.
#include <hdf/mfhdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/app.h"
#include "app/hook.h"
#include "content/content.h"
#include "export/data_output.h"
#include "export/export.h"
#include "hdf/calibration.h"
#include "hdf/compact.h"
#include "hdf/direct_read.h"
#include "hdf/hdf.h"
#include "hdf/read_memory.h"
#include "modis/hooks.h"
#include "modis/modis.h"

namespace io = gryvane::exportio;

namespace {

std::string blanks(int n) { return std::string(size_t(n), ' '); }

// The ".met" header of a set of planes, opened on the first plane; a header that ends
// up listing no plane is removed with it.
class PlaneHeader {
public:
    // Any return after open() ends here, so a failed export removes a header that lists no plane.
    // An explicit close() may have come first, and nothing in this class resets file_. The second
    // call therefore relies on filecom_header, which gets the address of file_, having set it to
    // null.
    ~PlaneHeader() { close(); }
    // Only the first call takes effect, so the size and number type in the header are those of the
    // first plane. name_ has to match the file that filecom_header creates, since close() unlinks
    // by it: base "out" with 1354 by 2030 gives "out_1354X2030.met", and height 0, used for a
    // line, gives "out_1354.met".
    void open(int width, int height, int numberType, const std::string &base,
              const char *title) {
        if (file_) return;
        name_ = height == 0 ? base + "_" + std::to_string(width) + ".met"
                            : base + "_" + std::to_string(width) + "X" +
                                  std::to_string(height) + ".met";
        filecom_header(0, &file_, width, height, numberType, base, title);
    }
    // format needs exactly one %s, which takes the plane's path. Callers add a plane only after
    // its file was written, so planes_ counts successful writes.
    void add(const char *format, const std::string &plane) {
        if (file_) std::fprintf(file_, format, plane.c_str());
        planes_++;
    }
    // keepEmpty lets a header stay although no plane was added, which the Vdata export needs
    // because it lists none.
    void close(bool keepEmpty = false) {
        if (!file_) return;
        filecom_header(1, &file_, 0, 0, 0, "", nullptr);
        if (planes_ == 0 && !keepEmpty) ::unlink(name_.c_str());
    }

private:
    FILE *file_ = nullptr;
    std::string name_;
    int planes_ = 0;
};

bool writable(const std::string &path, int kind, int width, int height) {
    return io::writable_or_report(path, kind, 0, width, height);
}

bool write_plane(const std::string &path, const void *data, size_t count, int valueSize) {
    return io::write_plane_or_report(path, data, count, valueSize);
}

}  // namespace

// Plane -1 selects file output. plain is a named local so that it stays alive for the whole export
// call.
void HDF_readfiledumpRAWvalues(const std::string &path) {
    int x1, x2, xs, y1, y2, ys, split;
    if (!io::panel_sub_area(-1, true, &x1, &x2, &xs, &y1, &y2, &ys, &split)) return;
    io::BinnedAsPlain plain;
    HDF_readfiledumpRAWvaluesdoit(path, x1, x2, xs, y1, y2, ys, split, -1, 0, 0);
}

// A plane of 0 or less writes files under path; a positive one is the number of the first
// workspace plane to fill. The unnamed parameter is the split setting, which has no effect here:
// each slice becomes a plane of its own.
void HDF_readfiledumpRAWvaluesdoit(const std::string &path, int firstColumn, int lastColumn,
                                   int columnStep, int firstLine, int lastLine, int lineStep,
                                   int, int plane, int x, int y) {
    const io::SubArea sub =
        io::make_sub_area(firstColumn, lastColumn, columnStep, firstLine, lastLine, lineStep);
    io::drop_shown_image();
    const int entry = HDFFILE.current;
    if (entry < 0 || entry >= CONTENT_SLOTS) return;
    int32_t w = 0, h = 0, numberType = 0, valueSize = 0;
    char name[256] = "";
    get_sdssliceinfo(HDFFileName, HDFFILE.index[entry], &w, &h, &numberType, &valueSize,
                     nullptr, name);
    // The planes hold the stored values, fill included, as the header's attributes say.
    const io::MissingValueScope storedFill(HDFFILE.index[entry], numberType, true);
    std::snprintf(text, sizeof text, "%s", name);
    const bool toFiles = plane <= 0;
    const int rank = INDEX.rank;
    // Asked before any values are read and before a header is opened. The compact export below
    // asks again with its tile size.
    if (toFiles && !writable(path, rank == 1 ? 1 : 0, w, h)) return;
    if (HDFgetimagesimple3(HDFFileName, entry)) {
        HDF_readfiledumpRAWvaluesSPECdoit(path, entry);
        return;
    }
    if (rank < 1) {
        hdf_message("HDF read error!!");
        gryvane::note_output_failure();
        return;
    }
    const std::string title = sub.active() ? io::sampling_text(sub) + "\n" : std::string();
    // titleText points into title, so title must live until the last header.open().
    const char *titleText = sub.active() ? title.c_str() : nullptr;
    // plane moves on with each slice sent, so the start is kept for the closing hook. Starting at
    // 5 with three slices, the hook gets 5 and 8, the second being one past the last plane.
    const int firstPlane = plane;
    int lastW = 0, lastH = 0, planes = 0;
    PlaneHeader header;

    if (rank == 1) {
        int32_t n = 0;
        void *values = io::read_whole_line(HDFFILE.index[entry], &n, &numberType, &valueSize);
        if (!values) {
            gryvane::report_output_failure(path, "the data set cannot be read");
            return;
        }
        if (toFiles) {
            header.open(n, 0, numberType, path, nullptr);
            if (write_plane(path, values, size_t(n), valueSize)) header.add("\tFILE:%s\n", path);
        } else {
            gryvane::call_hook(gryvane::MODIS_HOOKS.send_plane, numberType, plane, x, y, values,
                               n, 1, name);
        }
        std::free(values);
        lastW = n, lastH = 1, planes = 1;
        w = h = 0;
    } else if (rank == 2) {
        void *data = nullptr;
        if (!HDFgetSDSdirectimage(HDFFileName, &w, &h, &numberType, &valueSize, &data, entry,
                                  nullptr, INDEX.widthDim, INDEX.heightDim, 1, -1)) {
            gryvane::report_output_failure(path, "the data set cannot be read");
            return;
        }
        int nw = w, nh = h;
        // The cut cells end up packed at the start of data, from where nw * nh values are written
        // below. Without a sub-area nw and nh stay the full size.
        if (sub.active() && !io::cut_plane(path, data, valueSize, w, h, sub, &nw, &nh)) {
            std::free(data);
            return;
        }
        if (toFiles) {
            header.open(nw, nh, numberType, path, titleText);
            if (write_plane(path, data, size_t(nw) * size_t(nh), valueSize))
                header.add("\tFILE:%s\n", path);
        } else {
            gryvane::call_hook(gryvane::MODIS_HOOKS.send_plane, numberType, plane, x, y, data, nw,
                               nh, name);
        }
        std::free(data);
        lastW = nw, lastH = nh, planes = 1;
    } else {
        const io::SliceWalk walk = io::slice_walk(rank);
        w = walk.width, h = walk.height;
        const int32_t count = walk.count;
        const int32_t *strides = walk.strides;
        if (HDFVERBOSE)
            std::printf("HDFDUMP: %s : %d %d  w:%d h:%d\n", path.c_str(), entry, entry, w, h);
        for (int32_t k = 0; k < count; k++) {
            io::ExportSlice slice;
            // A slice that cannot be read ends the loop but not the export: planes already written
            // stay listed in the header and counted in the report.
            if (!io::read_export_slice(path, entry, rank, strides, k, &slice)) break;
            const std::string &label = slice.label;
            const std::string file = path + label;
            void *data = slice.data;
            const int32_t sw = slice.width, sh = slice.height;
            numberType = slice.numberType, valueSize = slice.valueSize;
            int nw = sw, nh = sh;
            if (sub.active() && !io::cut_plane(file, data, valueSize, sw, sh, sub, &nw, &nh)) {
                std::free(data);
                break;
            }
            bool written = true;
            if (toFiles) {
                // This does nothing after the first slice, so the header is named after the first
                // slice's file, path plus label, and not after path alone.
                header.open(nw, nh, numberType, file, titleText);
                written = write_plane(file, data, size_t(nw) * size_t(nh), valueSize);
                if (written) header.add("\tFILE:%s\n", file);
            } else {
                // substr(1) drops the label's first character and would throw on an empty label,
                // so read_export_slice has to supply a non-empty one.
                const std::string planeLabel = "(" + label.substr(1) + ") " +
                                               (HDFFILE.line[entry] ? HDFFILE.line[entry] : "");
                gryvane::call_hook(gryvane::MODIS_HOOKS.send_plane, numberType, plane, x, y, data,
                                   nw, nh, planeLabel.c_str());
                plane++;
            }
            std::free(data);
            // data is freed before this test, so the break leaks nothing, and the failed plane is
            // neither listed nor counted.
            if (!written) break;
            lastW = nw, lastH = nh;
            planes++;
        }
        HDFgetSDSdirectimageClear();
    }
    header.close();
    if (toFiles) {
        char size[160];
        if (rank == 1)
            std::snprintf(size, sizeof size, "width %d%s", 0, blanks(63).c_str());
        else
            std::snprintf(size, sizeof size, "(%3.3d) width %d height %d%s", planes, w, h,
                          blanks(40).c_str());
        io::show_dump_lines(path, size);
    } else {
        gryvane::call_hook(gryvane::MODIS_HOOKS.send_data_project, firstPlane, plane, x, y, lastW,
                           lastH);
    }
}

void HDF_readfiledumpRAWvaluesSPECdoit(const std::string &path, int entry) {
    const ImageRecord &im = IMAGE;
    const int tw = im.tileWidth > 0 ? im.tileWidth : im.width;
    const int th = im.tileHeight > 0 ? im.tileHeight : im.height;
    if (!im.data || tw < 1 || th < 1) return;
    char report[1200];
    // The values of a Vdata go to path itself as one plane, with no number and no line in the
    // header. If the write fails, the return destroys header with no plane counted, which removes
    // it; only the successful path asks to keep it.
    if (entry >= 0 && entry < CONTENT_SLOTS && HDFFILE.kind[entry] == KIND_VDATA) {
        if (!writable(path, 0, tw, th)) return;
        PlaneHeader header;
        header.open(tw, th, im.numberType, path, nullptr);
        if (!write_plane(path, im.data, size_t(tw) * size_t(th), im.bytesPerValue)) return;
        std::snprintf(report, sizeof report, "Dump files: %s (%3.3d) width %d height %d",
                      path.c_str(), 0, tw, th);
        hdf_message(report);
        header.close(true);
        return;
    }
    if (!writable(path, 0, tw, th)) return;
    // Tile files are numbered from the chosen observation, or from 1 if none is set: observation 4
    // with three tiles gives path followed by 004, 005 and 006.
    int number = SPEC_FORM.observation > 0 ? SPEC_FORM.observation : 1;
    PlaneHeader header;
    header.open(tw, th, im.numberType, path, nullptr);
    const int tiles = get_compact_tile_count();
    int last = number;
    // Each tile is a buffer that this loop frees. The first one that is missing or cannot be
    // written ends the loop, and the tiles before it stay listed.
    for (int t = 0; t < tiles; t++) {
        void *tile = get_compact_tile(t);
        if (!tile) break;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%3.3d", number);
        const std::string file = path + suffix;
        const bool ok = write_plane(file, tile, size_t(tw) * size_t(th), im.bytesPerValue);
        std::free(tile);
        if (!ok) break;
        header.add("\tFILE:  %s\n", file);
        // The old number is stored before the increment, so last names the final file written; if
        // there was none, it keeps the starting number.
        last = number++;
    }
    std::snprintf(report, sizeof report, "Dump files: %s (%3.3d) width %d height %d",
                  path.c_str(), last, tw, th);
    hdf_message(report);
}
