/*
 * Builds a workspace home with one small filled project and reads project stores back with parsing
 * of its own. The builder makes the directories first, since the file writer does not, then the
 * link, the text state files and the two binary files, file_list and P001. The readers take a
 * project directory and look below its DATA_PLANES; a missing file gives them an empty result.
 */
#include "support/workspace_home.h"

#include "support/test_env.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace gryvane_test {

const std::vector<std::pair<std::string, std::string>> &workspace_home_state_files() {
    static const std::vector<std::pair<std::string, std::string>> files = {
        {"DisplayOptions",
         "edit      0\nfill      0\nstart_X      0\nend_X      799\nstart_Y      0\n"
         "end_Y      599\nRed          4\nGreen        5\nBlue         6\n"},
        {"DisplayGrid", "currentDisplay:    0\nnb_displ:          0\n"},
        {"DisplayGrid000",
         "currentCell:       0\nDisplay:      0    800    600      0\nnb_cell:      0\n"
         "     0      0      0    800    600\n     0      0      0      0\n"},
        {"disp_structure", "4 5 6 2\n800 600 0 1048576\n0 0 1\n0 800 600 0\n0 0 800 600\n"},
        {"data_format", "1 10 14 20 22 1 7\n"},
        {"view_structure", "1 10 14 20 22\n"},
        {"MiscOptions", "Overlap      0\n"},
    };
    return files;
}

WorkspaceHome make_workspace_home(const std::string &root) {
    WorkspaceHome h;
    h.home = root + "/dravost-home";
    h.dravost = h.home + "/.Dravost";
    h.project = h.dravost + "/a.prj";
    h.elsewhere = root + "/elsewhere/b.prj";
    make_dirs(h.project + "/DATA_PLANES");
    make_dirs(h.dravost + "/old.PRJ");
    make_dirs(h.elsewhere + "/DATA_PLANES");
    make_dirs(h.home + "/.Gryvane");
    write_file(h.dravost + "/notes.prj", "not a project\n");
    if (symlink(h.elsewhere.c_str(), (h.dravost + "/b.prj").c_str()) != 0) {
    }
    write_file(h.dravost + "/.MyLastProject", h.project + "/\n");
    for (const auto &[name, text] : workspace_home_state_files())
        write_file(h.project + "/DATA_PLANES/" + name, text);
    // 4096 slots of 128 bytes, 524288 in all; the null fill makes each unused slot read as an
    // empty name.
    std::string list(4096 * 128, '\0');
    const char name[] = "granule A";
    // The slot index is the plane number, so the name of plane 1 starts at byte 128. sizeof
    // includes the closing null.
    std::memcpy(&list[1 * 128], name, sizeof name);
    write_file(h.project + "/DATA_PLANES/file_list", list);
    std::string plane;
    // Fills the rectangle that data_format gives plane 1: x 10 to 14 and y 20 to 22, end bounds
    // excluded, make 4 x 2 = 8 values. They are stored as 16 bytes in the host's byte order.
    for (uint16_t v = 1; v <= 8; ++v) plane.append(reinterpret_cast<const char *>(&v), 2);
    write_file(h.project + "/DATA_PLANES/P001", plane);
    return h;
}

// Reads seven numbers at a time and stops at the first group that is incomplete or not numeric,
// keeping those before it. Line breaks count as plain white space.
std::vector<StoredPlane> read_data_format(const std::string &project) {
    std::vector<StoredPlane> out;
    std::ifstream in(project + "/DATA_PLANES/data_format");
    StoredPlane p;
    while (in >> p.plane >> p.x0 >> p.x1 >> p.y0 >> p.y1 >> p.type >> p.aux) out.push_back(p);
    return out;
}

std::vector<std::vector<int>> read_view_structure(const std::string &project) {
    std::vector<std::vector<int>> out;
    std::ifstream in(project + "/DATA_PLANES/view_structure");
    std::vector<int> v(5);
    while (in >> v[0] >> v[1] >> v[2] >> v[3] >> v[4]) out.push_back(v);
    return out;
}

std::vector<std::string> read_file_list(const std::string &project) {
    const std::string path = project + "/DATA_PLANES/file_list";
    if (!file_exists(path)) return {};
    const std::string bytes = read_file(path);
    std::vector<std::string> names(4096);
    // Slots that a short file does not hold in full stay empty, so an existing file gives 4096
    // names whatever its size.
    for (size_t p = 0; p < 4096 && (p + 1) * 128 <= bytes.size(); ++p) {
        const char *slot = bytes.data() + p * 128;
        // A name that fills its slot has no closing null, so the length is capped at 128.
        names[p] = std::string(slot, strnlen(slot, 128));
    }
    return names;
}

std::string plane_file(int plane) {
    char name[16];
    // The switch to five digits comes at 999, not 1000: 5 gives "P005", 998 gives "P998" and 999
    // gives "P00999".
    std::snprintf(name, sizeof name, plane < 999 ? "P%03d" : "P%05d", plane);
    return name;
}

std::string plane_path(const std::string &project, int plane) {
    return project + "/DATA_PLANES/" + plane_file(plane);
}

// A missing plane file and an empty one both give an empty vector.
std::vector<unsigned char> read_plane_bytes(const std::string &project, int plane) {
    const std::string path = plane_path(project, plane);
    if (!file_exists(path)) return {};
    const std::string bytes = read_file(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

long long file_size(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

int file_mode(const std::string &path) {
    struct stat st;
    // The mask drops the file type and keeps the permission, set-ID and sticky bits.
    return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

std::vector<std::string> list_directory(const std::string &path) {
    std::vector<std::string> out;
    if (DIR *d = opendir(path.c_str())) {
        while (struct dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order; sorting lets tests compare whole lists.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace gryvane_test
