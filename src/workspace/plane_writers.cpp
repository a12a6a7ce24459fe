// Writers of whole rectangles into workspace planes, the conversion of a plane file to
// another element type, and the bookkeeping that follows every written data set.
#include "workspace/workspace.h"

#include "app/app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using workspace::mirror;

namespace workspace {

// Gate before a plane is written. Both refusals are noted as output failures as well as printed,
// so the run's result can reflect them.
bool project_is_set(int plane) {
    if (PRO_filename.empty()) {
        std::printf("No Dravost project: plane %d not written\n", plane);
        gryvane::note_output_failure();
        return false;
    }
    if (plane_is_unknown(plane)) {
        std::printf("Plane %d: its entry in data_format was refused, not written (its file is "
                    "kept)\n",
                    plane);
        gryvane::note_output_failure();
        return false;
    }
    return true;
}

// Bytes the plane's file may take: the free space plus what the present file occupies, as
// rewriting reuses it. A 1000-byte file with 10 free blocks of 4096 gives 41960. When the space
// cannot be found out the answer is INT64_MAX, so a caller comparing sizes is not held back.
int64_t plane_room(int plane) {
    char name[16];
    FILL_DATA_BANK_NAME(plane, name);
    std::string path, dir;
    struct statvfs vfs;
    if (!plane_dir_path(name, path) || !plane_dir_path("", dir) || statvfs(dir.c_str(), &vfs) != 0)
        return INT64_MAX;
    struct stat st;
    const int64_t now = lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
    return now + int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
}

bool prepare_plane_type(int p, int t) {
    const PlaneRect &r = mirror.planes[p];
    // A plane with no width holds no data to convert, so it simply takes the new type.
    if (r.x0 == r.x1) {
        mirror_format.elementType[p] = uint8_t(t);
        return true;
    }
    if (compatible_deep(t, mirror_format.elementType[p])) return true;
    char text[64];
    std::snprintf(text, sizeof text, "[%d] Plane :: Change data type !!!", p);
    hdf_message(text);
    if (!move_memory(p, t)) {
        std::snprintf(text, sizeof text, "[%d] Plane :: Unable to change data type!", p);
        hdf_message(text);
        return false;
    }
    // move_memory returns success without setting the type when it finds no data, so the type is
    // set here too.
    mirror_format.elementType[p] = uint8_t(t);
    return true;
}

// Must run after the write, since the recorded size comes from the plane's rectangle as it then
// stands. The old name is freed before the new one is copied, so sourceName must not point at the
// stored name.
void record_plane_write(int p, const char *sourceName) {
    const PlaneRect &r = mirror.planes[p];
    mirror_format.dataWidth[p] = r.x1 - r.x0;
    mirror_format.dataHeight[p] = r.y1 - r.y0;
    std::free(mirror_format.sourceName[p]);
    mirror_format.sourceName[p] = strndup(sourceName ? sourceName : "", SOURCE_NAME_SLOT - 1);
    save_project_state();
}

}  // namespace workspace

void dump_to_zelmar(int numberType, int p, int x, int y, const void *data, int width,
                    int height, const char *sourceName) {
    // Plane 0 is refused along with numbers beyond the table. The range test comes first because p
    // indexes the tables later on.
    if (p < 1 || p >= WORKSPACE_PLANES || !workspace::project_is_set(p)) return;
    const int t = get_dravost_deep_type(numberType);
    // The type is settled before the write, so new elements do not land in a file still laid out
    // for another element size.
    if (!workspace::prepare_plane_type(p, t)) return;
    ze_mem_plane_write(p, x, y, width, height, t, data, 0, width, height);
    workspace::record_plane_write(p, sourceName);
}

// Converts count elements. With a null destination it allocates a zeroed buffer that the caller
// must free. If either type is outside 0 to 7 nothing is converted and the destination is returned
// as it was.
void *fast_move(int from, int to, const void *source, void *destination, long count) {
    if (!destination) destination = std::calloc(size_t(count > 0 ? count : 1), get_mem_deep(to));
    if (destination && from >= 0 && from <= 7 && to >= 0 && to <= 7)
        workspace::convert_elements(from, source, to, destination, count);
    return destination;
}

// Rewrites the plane row by row into a temporary file, then renames that over the plane, so a
// failure part way leaves the old data and type in place. Returns 1 also when there is nothing to
// convert.
int move_memory(int p, int newType) {
    if (is_data_memory_empty(p)) return 1;
    const int oldType = mirror_format.elementType[p];
    if (newType == oldType) return 1;
    ze_close_mem_file(p);
    char name[16];
    FILL_DATA_BANK_NAME(p, name);
    std::string planePath, tempPath;
    if (!workspace::plane_dir_path(name, planePath) || !workspace::plane_dir_path("MIR", tempPath))
        return 0;
    // O_NONBLOCK keeps the open from hanging on a named pipe and O_NOFOLLOW refuses a symbolic
    // link. The fstat check then admits regular files only.
    const int in = open(planePath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) return 0;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return 0;
    }
    fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
    // A leftover from an interrupted conversion would make the O_EXCL open fail.
    unlink(tempPath.c_str());
    const int out = open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL, 0660);
    if (out < 0) {
        close(in);
        return 0;
    }
    // The creation mask may have removed bits from the mode given to open.
    fchmod(out, 0660);
    const PlaneRect &r = mirror.planes[p];
    const long n = r.x1 - r.x0;
    // Old and new rows differ in length, so each file has its own offsets. With 100 elements going
    // from 2 to 4 bytes, row 3 is read at 600 and written at 1200.
    const size_t oldRow = size_t(n) * get_mem_deep(oldType);
    const size_t newRow = size_t(n) * get_mem_deep(newType);
    std::vector<unsigned char> from(oldRow), to(newRow);
    bool ok = true;
    for (int row = 0; ok && row < r.y1 - r.y0; ++row) {
        // Rows past the end of a short file are zeros, as reads of the plane give them.
        std::fill(from.begin(), from.end(), 0);
        if (pread(in, from.data(), oldRow, off_t(row) * oldRow) < 0) ok = false;
        fast_move(oldType, newType, from.data(), to.data(), n);
        if (ok && pwrite(out, to.data(), newRow, off_t(row) * newRow) != (ssize_t)newRow)
            ok = false;
    }
    close(in);
    // close stands first so that it runs even after a failed row; its own error also counts, as it
    // can report a late write failure.
    ok = close(out) == 0 && ok;
    ok = ok && rename(tempPath.c_str(), planePath.c_str()) == 0;
    if (!ok) {
        unlink(tempPath.c_str());
        return 0;
    }
    // The type changes only once the converted file is in place, because it decides how the file's
    // bytes are read.
    mirror_format.elementType[p] = uint8_t(newType);
    Zel_writelastdisp();
    return 1;
}
