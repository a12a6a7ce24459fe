// Plane files of a workspace project: names, element types and their conversions, the one
// open plane file, runs read and written with conversion, growth of a plane, 2-D writes,
// merges and the nearest-element resize.
#include "workspace/workspace.h"

#include "app/app.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using workspace::mirror;

// -1 means that no plane file is open. ze_open_mem_file sets it and ze_close_mem_file clears it,
// together with openPlane.
int MIRRORFD = -1;

namespace {

// Path of the plane file opened last. rebuild_through_scratch renames its result onto this path,
// so that plane must be the one being grown.
std::string data_file;
std::string scratch_file;
int openPlane = -1;  // the plane whose file MIRRORFD is

const char *const UNABLE_TO_GROW = "Unable to increase the image memory file! (Check your disk space)";

using elements::load;
using elements::store;
using elements::store_bits;
using elements::store_real;
using elements::truncate32;
using elements::type_or_byte;

// Writes `bytes` zero bytes at `offset`; false when they could not all be written.
bool write_zeros(int fd, int64_t offset, int64_t bytes) {
    static const char zeros[65536] = {};
    while (bytes > 0) {
        // Large gaps go out in blocks of 64 KiB. A partial write is no failure: the loop carries
        // on from where it stopped.
        const size_t n = size_t(std::min<int64_t>(bytes, sizeof zeros));
        const ssize_t w = pwrite(fd, zeros, n, (off_t)offset);
        if (w <= 0) return false;
        offset += w, bytes -= w;
    }
    return true;
}

// The far sides x1 and y1 are exclusive, so a request may end exactly on them.
bool contains(const PlaneRect &r, int x, int y, int w, int h) {
    return r.x0 <= x && x + w <= r.x1 && r.y0 <= y && y + h <= r.y1;
}

// The grown plane built in scratchdata and moved over the plane file; false (the plane
// file untouched, scratchdata removed) when that cannot be done in full.
bool rebuild_through_scratch(const PlaneRect &old, const PlaneRect &grown, int s) {
    const int64_t oldRow = int64_t(old.x1 - old.x0) * s;
    const int64_t newRow = int64_t(grown.x1 - grown.x0) * s;
    if (!workspace::plane_dir_path("scratchdata", scratch_file)) return false;
    // Leftovers of an earlier attempt are cut to nothing, and a link under the scratch name is
    // refused.
    const int fd = open(scratch_file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, 0660);
    if (fd < 0) return false;
    // The mode given to open is reduced by the umask, so it is set again here.
    fchmod(fd, 0660);
    // Rows added above the old ones: a plane moving its first row from 100 to 40 starts with 60
    // zero rows.
    bool ok = write_zeros(fd, 0, int64_t(old.y0 - grown.y0) * newRow);
    std::vector<unsigned char> row(size_t(newRow), 0);
    // Byte position of the old row inside the new one. With x0 going from 20 to 0 and 2-byte
    // elements it is 40; the bytes on both sides stay zero.
    const int64_t at = int64_t(old.x0 - grown.x0) * s;
    for (int r = 0; ok && r < old.y1 - old.y0; ++r) {
        std::fill(row.begin(), row.end(), 0);
        // A plane file has no header, just the rows of its rectangle, so old row r starts at r *
        // oldRow.
        if (pread(MIRRORFD, row.data() + at, size_t(oldRow), (off_t)(r * oldRow)) != oldRow)
            ok = false;
        const int64_t offset = (int64_t(old.y0 - grown.y0) + r) * newRow;
        if (ok && pwrite(fd, row.data(), size_t(newRow), (off_t)offset) != newRow) ok = false;
    }
    if (ok) ok = write_zeros(fd, int64_t(old.y1 - grown.y0) * newRow,
                             int64_t(grown.y1 - old.y1) * newRow);
    ok = ok && FSTAT(fd) >= newRow * (grown.y1 - grown.y0);
    // close stands first so that it also runs when an earlier step failed. Its own error counts,
    // as it can report a failed write.
    ok = close(fd) == 0 && ok;
    // The rename swaps the complete file in as one step. MIRRORFD still refers to the replaced
    // file afterwards, so the caller has to close it.
    ok = ok && rename(scratch_file.c_str(), data_file.c_str()) == 0;
    if (!ok) unlink(scratch_file.c_str());
    return ok;
}

// Zeros appended after the existing rows; the file is cut back when they do not all fit.
bool append_rows(const PlaneRect &old, const PlaneRect &grown, int s) {
    // Appending works only when the columns and the first row stay the same, because the offsets
    // of the old rows are then unchanged.
    const int64_t row = int64_t(grown.x1 - grown.x0) * s;
    const int64_t had = FSTAT(MIRRORFD);
    // Zeros start where the old rectangle ends, not at the end of the file, so bytes beyond the
    // old rows are cleared as well.
    bool ok = write_zeros(MIRRORFD, int64_t(old.y1 - old.y0) * row,
                          int64_t(grown.y1 - old.y1) * row);
    ok = ok && FSTAT(MIRRORFD) >= row * (grown.y1 - grown.y0);
    if (!ok && had >= 0 && ftruncate(MIRRORFD, (off_t)had) != 0) {
        // The old rows are still in place; the extra bytes only cost space.
    }
    return ok;
}

// The plane's row length (x1 - x0) and its element size, set before a 2-D write.
struct Prepared {
    bool ok = false;
    int rowLength = 0;
    int cw = 0, ch = 0;
    const unsigned char *data = nullptr;
    int width = 0;
    // Owned by the writer that called prepare_write, which frees it. It stays null when the
    // caller's data is used directly.
    void *resized = nullptr;
};

Prepared prepare_write(int p, int x, int y, int w, int h, int t, const void *data, int fit,
                       int fw, int fh) {
    Prepared out;
    out.data = static_cast<const unsigned char *>(data);
    // Scaling is skipped when the size already matches, which avoids a copy.
    if (fit && (w != fw || h != fh)) {
        if (!resize_image(data, w, h, &out.resized, fw, fh, get_mem_deep(t))) return out;
        out.data = static_cast<const unsigned char *>(out.resized);
    }
    if (fit) w = fw, h = fh;
    int ow = 0, oh = 0;
    // Room is reckoned in the plane's element size, not that of t, because WRITE stores the
    // plane's type.
    const int s = get_mem_deep(mirror_format.elementType[p]);
    if (!check_mem_slice(p, x, y, w, h, &ow, &oh, &out.rowLength, s)) {
        std::free(out.resized);
        out.resized = nullptr;
        return out;
    }
    out.cw = w, out.ch = h;
    // Without fit, fw and fh only cut what is written: width 300 with fw 200 writes 200 columns,
    // while the plane is still grown for 300. Zero or less means no cut.
    if (fw > 0 && fw < out.cw) out.cw = fw;
    if (fh > 0 && fh < out.ch) out.ch = fh;
    // The uncut width remains the step from one source row to the next.
    out.width = w;
    out.ok = true;
    return out;
}

bool valid_plane(int p) { return p >= 0 && p < WORKSPACE_PLANES; }

}  // namespace

// Three digits up to 998 and five from 999: 7 gives P007 and 999 gives P00999. The buffer must
// have room for the longest number; ze_open_mem_file uses 16 bytes.
void FILL_DATA_BANK_NAME(int n, char *name) {
    std::sprintf(name, n <= 998 ? "P%3.3d" : "P%5.5d", n);
}
void FILL_VIEW_BANK_NAME(int n, char *name) {
    std::sprintf(name, n <= 998 ? "V%3.3d" : "V%5.5d", n);
}

// These codes are not the element types 0 to 7 used for planes: 5 is float here, while width_class
// counts element type 5 as 8-bit.
const char *get_deep_name(int nt) {
    switch (nt) {
    case 5: return "float";
    case 6: return "double";
    case 20: return "char (sig";
    case 21: return "char (unsig";
    case 22: return "short (sig)";
    case 23: return "short (unsig)";
    case 24: return "integer (sig)";
    case 25: return "integer (unsig)";
    default: return "unknown";
    }
}

// The relation is one-way: data of type 0 may go into a plane of type 3, but type 3 may not go
// into a plane of type 0. Plane types not listed accept everything.
int compatible_deep(int n, int plane) {
    switch (plane) {
    case 0: return n == 0;
    case 1: return n == 0 || n == 1;
    case 2: return n == 0 || n == 2 || n == 5;
    case 3: return n != 4 && n != 6;
    case 4: return n != 6;
    case 5: return n == 5;
    case 6: return n == 0 || n == 1 || n == 6;
    default: return 1;
    }
}

#ifdef NDEBUG
// With the check off, asking for a second plane returns 1 while the first one's file is still
// open, so reads and writes would reach the wrong plane. Callers have to close first in either
// build.
bool workspace::checkOpenPlane = false;
#else
bool workspace::checkOpenPlane = true;
#endif

int ze_open_mem_file(int p, int mode) {
    if (MIRRORFD != -1) {
        // One plane file at a time: callers close it before turning to another plane.
        if (workspace::checkOpenPlane && openPlane != p) {
            std::fprintf(stderr, "ze_open_mem_file: plane %d asked while plane %d is open\n", p,
                         openPlane);
            std::abort();
        }
        // Success here says nothing about the mode: a file opened with mode 2 stays read-only even
        // if mode 1 is now asked.
        return 1;
    }
    if (!valid_plane(p)) return 0;
    char name[16];
    FILL_DATA_BANK_NAME(p, name);
    if (!workspace::plane_dir_path(name, data_file)) return 0;
    // A link in place of a plane file is never followed: its target lies outside the project.
    int fd = -1;
    // Mode 1 reads and writes and creates a missing file, mode 0 reads and writes an existing one,
    // and mode 2 only reads.
    switch (mode) {
    // Non-blocking, then checked: a FIFO or a device in its place would hang the open or
    // the reads.
    case 1: fd = open(data_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0660); break;
    case 2: fd = open(data_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK); break;
    case 0: fd = open(data_file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK); break;
    default: return 0;
    }
    if (fd < 0 && errno == ELOOP)
        std::printf("Plane file is a symbolic link, not used: %s\n", data_file.c_str());
    if (fd < 0) return 0;
    struct stat st;
    // The test is made on the open descriptor, so it concerns the very file that will be used,
    // whatever happens to the path meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::printf("Plane file is not a regular file, not used: %s\n", data_file.c_str());
        close(fd);
        return 0;
    }
    // Non-blocking mode was needed just for the open and the check.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (mode == 1) fchmod(fd, 0660);
    // The globals are set last, so a refused file leaves the state at "nothing open".
    MIRRORFD = fd;
    openPlane = p;
    return 1;
}

// The plane number is ignored: whichever file is open gets closed, and a call with none open does
// no harm.
void ze_close_mem_file(int) {
    if (MIRRORFD != -1) close(MIRRORFD);
    MIRRORFD = -1;
    openPlane = -1;
}

// Empty means that the plane file cannot be opened; a file of length zero counts as present. Any
// open plane file is closed on the way, so a caller must reopen its own.
int is_data_memory_empty(int p) {
    ze_close_mem_file(p);
    if (!ze_open_mem_file(p, 2)) return 1;
    ze_close_mem_file(p);
    return 0;
}

int is_file_big(int fd, int64_t bytes) {
    const int64_t size = FSTAT(fd);
    return size >= 0 && size >= bytes;
}

// n and o count elements, not bytes. The buffer receives n elements of type t, whatever type the
// plane holds.
void READ(int fd, int p, int t, void *buffer, long n, int64_t o) {
    if (n <= 0 || !valid_plane(p)) return;
    const int pt = type_or_byte(mirror_format.elementType[p]);
    const int64_t s = get_mem_deep(pt), b = n * s;
    std::vector<unsigned char> scratch;
    unsigned char *into = static_cast<unsigned char *>(buffer);
    // Equal types are read straight into the caller's buffer; otherwise the raw elements wait in a
    // scratch buffer for conversion.
    if (t != pt) {
        scratch.resize(size_t(b));
        into = scratch.data();
    }
    int64_t got = 0;
    // pread may deliver less than asked, so the rest is requested until the run is full or nothing
    // more comes.
    while (got < b) {
        const ssize_t r = pread(fd, into + got, size_t(b - got), (off_t)(o * s + got));
        if (r <= 0) break;
        got += r;
    }
    // A run that is not complete becomes zero as a whole, including the part that was read. Rows
    // past the end of a short file therefore read as zeros.
    if (got < b) std::memset(into, 0, size_t(b));
    if (t != pt) workspace::convert_elements(pt, into, t, buffer, n);
}

// o counts elements in the file and k elements in data, each scaled by its own type. With 4-byte
// data and a 2-byte plane, k 100 skips 400 source bytes and o 50 lands at byte 100.
void WRITE(int fd, int p, int t, const void *data, int64_t o, long k, long n) {
    if (n <= 0 || !valid_plane(p)) return;
    const int pt = type_or_byte(mirror_format.elementType[p]);
    const int64_t s = get_mem_deep(pt);
    const unsigned char *from = static_cast<const unsigned char *>(data) + k * get_mem_deep(t);
    std::vector<unsigned char> run;
    if (t != pt) {
        run.resize(size_t(n * s));
        workspace::convert_elements(t, from, pt, run.data(), n);
        from = run.data();
    }
    if (pwrite(fd, from, size_t(n * s), (off_t)(o * s)) != n * s) {
        // Short writes show later as a plane file shorter than its rectangle.
    }
}

int ze_create_data_memory(int p, int x, int y, int w, int h, int s) {
    if (!valid_plane(p)) return 0;
    const PlaneRect old = mirror.planes[p];
    // The file and the rectangle must both be there; a recorded rectangle whose file has gone is
    // not enough.
    if (!is_data_memory_empty(p) && contains(old, x, y, w, h)) return 1;
    PlaneRect grown;
    // The new rectangle encloses the old one and the request, and a negative side counts as unset.
    // Columns 0 to 100 joined with x 150 and width 50 give 0 to 200, so the gap between them
    // belongs to the plane too.
    grown.x0 = old.x0 < 0 ? x : std::min(old.x0, x);
    grown.y0 = old.y0 < 0 ? y : std::min(old.y0, y);
    grown.x1 = old.x1 < 0 ? x + w : std::max(old.x1, x + w);
    grown.y1 = old.y1 < 0 ? y + h : std::max(old.y1, y + h);
    // The rectangle comes from the project's files and the caller: never a plane file
    // larger than the disk can hold (a damaged size would make it sparse and enormous).
    const int64_t bytes = int64_t(grown.x1 - grown.x0) * (grown.y1 - grown.y0) * s;
    const int64_t room = workspace::plane_room(p);
    if (bytes > room) {
        std::printf("Plane %d: %lld bytes do not fit on the disk of the project (room for %lld), "
                    "not written\n",
                    p, (long long)bytes, (long long)room);
        // The rectangle is still the old one on this path, so the plane remains usable as it was.
        gryvane::note_output_failure();
        return 0;
    }
    if (!ze_open_mem_file(p, 1)) return 0;
    const int64_t oldBytes = int64_t(old.x1 - old.x0) * (old.y1 - old.y0) * s;
    // Old contents are carried over only if the file is long enough for the old rectangle.
    // Otherwise the file stays open as it is, and the next ze_open_mem_file for this plane accepts
    // that.
    if (old.y0 >= 0 && old.x0 >= 0 && is_file_big(MIRRORFD, oldBytes)) {
        // New columns or rows above would shift the offset of existing elements, so these cases
        // need the rebuild.
        const bool inPlace = old.x1 - old.x0 == grown.x1 - grown.x0 && grown.y0 == old.y0;
        const bool ok = inPlace ? append_rows(old, grown, s) : rebuild_through_scratch(old, grown, s);
        // Needed after a rebuild, since the descriptor belongs to the file that was replaced.
        ze_close_mem_file(p);
        if (!ok) {
            hdf_message(UNABLE_TO_GROW);
            return 0;
        }
    }
    // Recorded after the growth, so that a failed one leaves the old rectangle matching the old
    // file.
    mirror.planes[p] = grown;
    return 1;
}

int check_mem_slice(int p, int x, int y, int w, int h, int *outWidth, int *outHeight,
                    int *rowLength, int s) {
    *outWidth = w, *outHeight = h;
    // The row length is taken after this call because growth may widen the plane. On failure it is
    // not set.
    if (!ze_create_data_memory(p, x, y, w, h, s)) return 0;
    *rowLength = mirror.planes[p].x1 - mirror.planes[p].x0;
    return 1;
}

void ze_mem_plane_write(int p, int x, int y, int w, int h, int t, const void *data, int fit,
                        int fw, int fh) {
    Prepared in = prepare_write(p, x, y, w, h, t, data, fit, fw, fh);
    if (!in.ok) return;
    if (ze_open_mem_file(p, 1)) {
        // Read after prepare_write, which may have moved the plane's origin. With origin (10, 0),
        // row length 100, x 30 and y 5, source row 2 goes to element 7 * 100 + 20 = 720.
        const PlaneRect &r = mirror.planes[p];
        for (int row = 0; row < in.ch; ++row)
            WRITE(MIRRORFD, p, t, in.data, int64_t(y - r.y0 + row) * in.rowLength + (x - r.x0),
                  long(row) * in.width, in.cw);
        ze_close_mem_file(p);
    }
    std::free(in.resized);
}

// Works like ze_mem_plane_write, except that zero elements of the data leave the plane's values in
// place.
void ze_mem_plane_writemosaic(int p, int x, int y, int w, int h, int t, const void *data,
                              int fit, int fw, int fh) {
    Prepared in = prepare_write(p, x, y, w, h, t, data, fit, fw, fh);
    if (!in.ok) return;
    if (ze_open_mem_file(p, 1)) {
        const PlaneRect &r = mirror.planes[p];
        // The run is read and written in the plane's own type, so elements that are not replaced
        // go back without any conversion.
        const int pt = mirror_format.elementType[p];
        std::vector<unsigned char> run(size_t(in.width) * get_mem_deep(pt));
        for (int row = 0; row < in.ch; ++row) {
            const int64_t at = int64_t(y - r.y0 + row) * in.rowLength + (x - r.x0);
            READ(MIRRORFD, p, pt, run.data(), in.cw, at);
            fill_data_mosaicsimple(run.data(), in.data, pt, t, in.cw, long(row) * in.width);
            WRITE(MIRRORFD, p, pt, run.data(), at, 0, in.cw);
        }
        ze_close_mem_file(p);
    }
    // Also reached when the plane file could not be opened, so the scaled copy is released either
    // way.
    std::free(in.resized);
}

namespace {

// Width classes of the non-zero copy: 8-bit, 16-bit, 32-bit integer, float, double.
enum WidthClass { C8, C16, C32, CF, CD, CNONE };
// Signedness does not matter for the width, so two types share each integer class. A type outside
// 0 to 7 gives CNONE, and fill_data_mosaicsimple then leaves the destination alone.
WidthClass width_class(int t) {
    switch (t) {
    case 0:
    case 5: return C8;
    case 1:
    case 2: return C16;
    case 3:
    case 6: return C32;
    case 4: return CF;
    case 7: return CD;
    default: return CNONE;
    }
}

}  // namespace

// n and k count elements; k applies to the source only, while the destination starts at its first
// element.
void fill_data_mosaicsimple(void *destination, const void *source, int dt, int st, long n,
                            long k) {
    const WidthClass dc = width_class(dt), sc = width_class(st);
    if (dc == CNONE || sc == CNONE) return;
    const unsigned char *src = static_cast<const unsigned char *>(source);
    unsigned char *dst = static_cast<unsigned char *>(destination);
    const int ss = get_mem_deep(st), ds = get_mem_deep(dt);
    for (long i = 0; i < n; ++i) {
        const unsigned char *e = src + (k + i) * ss;
        // 8- and 16-bit sources read unsigned, 32-bit ones signed.
        bool real = false;
        // Integers and reals travel separately, so 32-bit integers and doubles both keep their
        // full precision until they are stored.
        int64_t iv = 0;
        double rv = 0;
        switch (sc) {
        case C8: iv = load<uint8_t>(e); break;
        case C16: iv = load<uint16_t>(e); break;
        case C32: iv = load<int32_t>(e); break;
        case CF: rv = load<float>(e), real = true; break;
        default: rv = load<double>(e), real = true; break;
        }
        // Zero means no data. Negative zero is skipped too, while a NaN differs from zero and is
        // copied.
        if (real ? rv == 0 : iv == 0) continue;
        unsigned char *out = dst + i * ds;
        switch (dc) {
        case C8:
        case C16:
        case C32: store_bits(dt, out, real ? int64_t(truncate32(rv)) : iv); break;
        case CF: store<float>(out, real ? float(rv) : float(iv)); break;
        default: store<double>(out, real ? rv : double(iv)); break;
        }
    }
}

// Unlike fill_data_mosaicsimple, this looks at the destination: an element is replaced where it
// holds the background, even if the source element is background or zero itself. Both arrays have
// type t.
void fill_data_mosaic(void *destination, const void *source, int t, long n, long k,
                      float background) {
    if (t < 0 || t > 7) return;
    const int s = get_mem_deep(t);
    unsigned char bg[8];
    // The background is converted to the stored type once, so each element can be compared in its
    // own form.
    store_real(t, bg, double(background));
    unsigned char *dst = static_cast<unsigned char *>(destination);
    const unsigned char *src = static_cast<const unsigned char *>(source);
    for (long i = 0; i < n; ++i) {
        unsigned char *e = dst + i * s;
        // Reals are compared by value, so 0.0 matches -0.0 and a NaN background matches nothing.
        // Integers are compared byte by byte.
        const bool same = t == ELEMENT_FLOAT32   ? load<float>(e) == load<float>(bg)
                          : t == ELEMENT_FLOAT64 ? load<double>(e) == load<double>(bg)
                                                 : std::memcmp(e, bg, size_t(s)) == 0;
        if (same) std::memcpy(e, src + (k + i) * s, size_t(s));
    }
}

// One factor serves both axes, so proportions are kept and the uncovered part stays zero. Going
// from 400 by 100 to 200 by 200 gives factor 2: the picture fills 200 by 50 and the other 150 rows
// are zero. On success the caller owns the result and frees it; on failure the pointer is null.
int resize_image(const void *source, int w, int h, void **out, int nw, int nh, int s) {
    *out = nullptr;
    if (s != 1 && s != 2 && s != 4 && s != 8) return 0;
    if (w < 1 || h < 1 || nw < 1 || nh < 1) return 0;
    const float f = float(std::max(double(w) / nw, double(h) / nh));
    // The zeroed memory supplies the padding, because the loops below simply skip positions
    // without a source.
    unsigned char *to = static_cast<unsigned char *>(std::calloc(size_t(nw) * nh, size_t(s)));
    if (!to) {
        hdf_message("Unable get memory to resize image");
        return 0;
    }
    const unsigned char *from = static_cast<const unsigned char *>(source);
    for (int i = 0; i < nh; ++i) {
        // Cutting off the fraction takes the element at or before the exact position: with factor
        // 1.5, rows 0, 1, 2 and 3 read source rows 0, 1, 3 and 4.
        const int sr = int(float(i) * f);
        if (sr >= h) continue;
        for (int j = 0; j < nw; ++j) {
            const int sc = int(float(j) * f);
            if (sc < w)
                std::memcpy(to + (size_t(i) * nw + j) * s, from + (size_t(sr) * w + sc) * s,
                            size_t(s));
        }
    }
    *out = to;
    return 1;
}
