// A workspace home for tests (its dot-directory with projects, a plain file, an upper-case
// directory, a link to a project elsewhere and the workspace program's last project), and a
// reader of the project store that shares no code with the program.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gryvane_test {

struct WorkspaceHome {
    std::string home;       // the workspace home ("-dirhome")
    std::string dravost;    // home + "/.Dravost"
    std::string project;    // dravost + "/a.prj", every state file in place
    std::string elsewhere;  // a project outside the dot-directory, linked as b.prj
};

// Builds the home under `root`:
//   .Dravost/a.prj      a project: workspace 800 x 600, one display with one cell, red,
//                       green, blue planes 4, 5, 6, plane 1 {10, 20, 14, 22} of uint16 values
//                       1..8 (aux 7) named "granule A", view 1 over the same rectangle
//   .Dravost/old.PRJ    an empty directory;  .Dravost/notes.prj  a plain file
//   .Dravost/b.prj      a link to root/elsewhere/b.prj (an empty project directory)
//   .Dravost/.MyLastProject   "<home>/.Dravost/a.prj/"
//   .Gryvane/           the per-user directory, without LastPRJ
WorkspaceHome make_workspace_home(const std::string &root);

// The state files of a.prj as make_workspace_home writes them (name, text).
const std::vector<std::pair<std::string, std::string>> &workspace_home_state_files();

// ---- independent reader of a project store
struct StoredPlane {
    int plane, x0, x1, y0, y1, type, aux;  // one data_format line, in file order
};
std::vector<StoredPlane> read_data_format(const std::string &project);
// view_structure: {view, x0, x1, y0, y1} per line.
std::vector<std::vector<int>> read_view_structure(const std::string &project);
// The 4096 names of file_list (empty for an empty slot); empty vector when missing.
std::vector<std::string> read_file_list(const std::string &project);
// "P005", "P00999" ...
std::string plane_file(int plane);
std::string plane_path(const std::string &project, int plane);
std::vector<unsigned char> read_plane_bytes(const std::string &project, int plane);
template <typename T> std::vector<T> read_plane_values(const std::string &project, int plane) {
    const std::vector<unsigned char> bytes = read_plane_bytes(project, plane);
    std::vector<T> values(bytes.size() / sizeof(T));
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}
// Size from stat, -1 when missing.
long long file_size(const std::string &path);
// Permission bits from stat, -1 when missing.
int file_mode(const std::string &path);
// Entries of a directory (no "." and ".."), sorted.
std::vector<std::string> list_directory(const std::string &path);

}  // namespace gryvane_test
