// The current workspace project: remembered between runs (LastPRJ, the workspace program's
// .MyLastProject), chosen from the workspace projects or typed on the project page, and
// opened (read, or created with its DATA_PLANES directory).
#include "workspace/workspace.h"

#include "app/app.h"
#include "app/state_file.h"
#include "export/export.h"
#include "hdf/hdf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// Path of the current project, without a trailing slash; empty means none is chosen. New values
// pass through set_project_path, which checks length and blanks.
std::string PRO_filename;
// Source chosen on the project page: 0 takes a project from the list, 1 takes the typed directory
// and name.
int PROJECTTYPE = 0;
char *ldirItems3[256] = {};

namespace workspace {
// False until set_upDravostprojectname has run once; that first run starts from an empty path.
bool pro_filename_allocated = false;
}  // namespace workspace

namespace {

// Stand-by view used while no page is attached, so view is never null and callers need no test.
ProjectPageView noView;
ProjectPageView *view = &noView;

std::string home() { return DRAVOSTHome; }
std::string dravost_dir() { return home() + "/.Dravost/"; }
std::string last_prj_path() { return home() + "/.Gryvane/LastPRJ"; }

// Proves more than existence: the directory must also be readable, since it is really opened.
bool opens_as_directory(const std::string &path) {
    DIR *d = opendir(path.c_str());
    if (!d) return false;
    closedir(d);
    return true;
}

void drop_trailing_slash(std::string &path) {
    // Removes one slash at most, so a path of "/" alone becomes empty.
    if (!path.empty() && path.back() == '/') path.pop_back();
}

// A blank or a control character inside a project path: such a path is refused, as a
// file that remembers it would give back only its first word, another directory.
bool has_blank(const std::string &path) {
    for (unsigned char c : path)
        if (c <= ' ' || c == 0x7f) return true;
    return false;
}

// The project path a file holds, blanks around it aside; false when the file does not
// open, holds none, or holds a path with a blank inside or longer than a project path
// may be.
bool read_word(const std::string &path, std::string &word) {
    std::string text;
    if (!gryvane::read_state_file(path.c_str(), 2 * WORKSPACE_PATH_MAX + 2, text)) return false;
    const size_t from = text.find_first_not_of(" \t\r\n");
    // A file of nothing but blanks counts as holding no path, and word keeps its former value, as
    // on every other refusal.
    if (from == std::string::npos) return false;
    // For " /a/b.prj" with a newline after it, from is 1 and the last character kept is at 8, so 8
    // characters remain.
    text = text.substr(from, text.find_last_not_of(" \t\r\n") + 1 - from);
    if (text.size() > WORKSPACE_PATH_MAX) {
        std::printf("Project path too long (over %zu characters) in %s\n", WORKSPACE_PATH_MAX,
                    path.c_str());
        return false;
    }
    if (has_blank(text)) {
        std::printf("Project path with a blank or a control character in %s, ignored\n",
                    path.c_str());
        return false;
    }
    word = text;
    return true;
}

// Makes `path` the project path unless it is too long or holds a blank.
bool set_project_path(std::string path) {
    // The slash goes before the length test, so it does not count towards the limit. PRO_filename
    // is assigned only after both tests, so a refused path leaves the current project unchanged.
    drop_trailing_slash(path);
    if (path.size() > WORKSPACE_PATH_MAX) {
        hdf_message("Project path too long (over 511 characters)");
        return false;
    }
    if (has_blank(path)) {
        hdf_message(("A project path may hold no blank nor control character: " + path).c_str());
        return false;
    }
    PRO_filename = path;
    return true;
}

// The last four characters decide, so ".prj" by itself passes; callers that need a name in front
// of it must check the length themselves.
bool ends_with_prj(const std::string &s, bool anyCase) {
    if (s.size() < 4) return false;
    const char *tail = s.c_str() + s.size() - 4;
    return anyCase ? strcasecmp(tail, ".prj") == 0 : std::strcmp(tail, ".prj") == 0;
}

// mkdir with rwxr-xr-x whatever the creation mask; true when the directory opens.
bool make_directory(const std::string &path) {
    if (opens_as_directory(path)) return true;
    // mkdir creates one level only, so the parent directory has to exist already.
    if (mkdir(path.c_str(), 0755) != 0) return false;
    chmod(path.c_str(), 0755);
    return opens_as_directory(path);
}

void reset_records() {
    Zelmar_clear_mirror_memory();
    Zel_cleardisplaybase();
    Zelmar_init_mirror_memory();
}

}  // namespace

ProjectPageView &project_page_view() { return *view; }
// The view is kept as a bare pointer and not owned here, so it must outlive its use; passing null
// goes back to the stand-by view.
void set_project_page_view(ProjectPageView *v) { view = v ? v : &noView; }

// An unreadable or refused entry leaves PRO_filename as it was, which lets
// set_upDravostprojectname test for an empty path and try the next source.
void load_PRO_filename() {
    std::string word;
    if (read_word(last_prj_path(), word)) set_project_path(word);
}

void load_DRAVOSTPRO_filename() {
    std::string word;
    if (read_word(dravost_dir() + ".MyLastProject", word)) set_project_path(word);
}

void save_PRO_filename() {
    const std::string dir = home() + "/.Gryvane";
    // The settings directory is not created here; without it the choice is simply not remembered.
    if (!opens_as_directory(dir)) return;
    // Written under a temporary name and moved over LastPRJ; failures go unreported.
    std::string temp = dir + "/LastPRJ.XXXXXX";
    // mkstemp writes the final name into the string, so temp afterwards names the real file for
    // rename and unlink. It lies beside LastPRJ because rename cannot cross file systems.
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) return;
    const bool ok = write(fd, PRO_filename.data(), PRO_filename.size()) ==
                    (ssize_t)PRO_filename.size();
    // close comes first in the condition so that the descriptor is released even when the write
    // fell short. Any failure goes on to remove the temporary file.
    if (close(fd) == 0 && ok && rename(temp.c_str(), last_prj_path().c_str()) == 0) return;
    unlink(temp.c_str());
}

// Tries this program's own remembered project first and the workspace program's only if that gives
// none. Returns 1 with a project path set, or 0 after bringing up the project page for the user to
// choose.
int set_upDravostprojectname() {
    if (!workspace::pro_filename_allocated) {
        workspace::pro_filename_allocated = true;
        PRO_filename.clear();
    }
    load_PRO_filename();
    if (PRO_filename.empty()) load_DRAVOSTPRO_filename();
    if (!PRO_filename.empty()) return 1;
    view->show_project_page();
    HDF_changezelmarproject();
    return 0;
}

void HDF_changezelmarproject() {
    if (!view->panel_shown()) return;
    view->set_list_double_click_zero();
    view->show_project_page();
    Text32SetString(PRO_filename.c_str());
    set_menu9(PROJECTTYPE);
    Ze_pixelselectprojeect(PROJECTTYPE);
}

void set_menu9(int choice) { view->set_menu9(choice); }

// Switching to the list reloads it from disk, while switching to typed entry fills the two fields
// from the current project path.
void Ze_pixelselectprojeect(int choice) {
    PROJECTTYPE = choice;
    if (choice == 0) {
        view->show_source_box(0);
        load_scrolledList2();
    } else if (choice == 1) {
        view->show_source_box(1);
        Text32SetString(PRO_filename.c_str());
    }
}

void load_scrolledList2() {
    char dir[WORKSPACE_PATH_MAX + 1];
    std::snprintf(dir, sizeof dir, "%s", dravost_dir().c_str());
    ListDir(dir, ldirItems3, 256, sizeof dir);
    std::vector<std::string> items;
    for (char *entry : ldirItems3) {
        // The first empty slot ends the list; slots after it are not looked at.
        if (!entry || !entry[0]) break;
        std::string name = entry;
        drop_trailing_slash(name);
        // The entry is tested without its trailing slash, which would hide the ".prj" ending, but
        // the item shown keeps the entry as listed. The ending must be in lower case here.
        if (IsDirectory(dir, name.c_str()) && ends_with_prj(name, false))
            items.push_back(std::string(".Dravost/") + entry);
    }
    view->set_project_list(items);
    std::string last;
    if (read_word(dravost_dir() + ".MyLastProject", last)) view->set_label62(last);
}

namespace workspace {

void project_list_clicked(const std::string &item) {
    std::string rest;
    if (!item.empty()) {
        // The search starts at the last but one character so that a trailing slash is not taken
        // for the separator. In ".Dravost/a.prj/" it stops at index 8 and leaves "a.prj/", whose
        // slash set_project_path removes.
        long i = long(item.size()) - 2;
        while (i > 0 && item[size_t(i)] != '/') --i;
        rest = i >= 0 && item[size_t(i)] == '/' ? item.substr(size_t(i) + 1) : item.substr(1);
    }
    if (set_project_path(dravost_dir() + rest)) view->set_label62(PRO_filename);
}

}  // namespace workspace

// Splits a path into the page's directory and name fields. "/a/b.prj" becomes "/a/" and "b.prj". A
// bare name without any slash is shown with the current working directory.
void Text32SetString(const char *p) {
    const std::string path = p ? p : "";
    long k = long(path.size()) - 1;
    if (k >= 0 && path[size_t(k)] == '/') --k;
    long j = k;
    while (j >= 0 && path[size_t(j)] != '/') --j;
    std::string dir, name;
    if (j >= 1) {
        dir = path.substr(0, size_t(j) + 1);
        name = path.substr(size_t(j) + 1);
    } else {
        char cwd[257];
        dir = getcwd(cwd, sizeof cwd) ? cwd : "";
        name = !path.empty() && path[0] == '/' ? path.substr(1) : path;
    }
    view->set_text46(dir);
    view->set_text45(name);
}

// Settles the chosen project, remembers it and opens it. In typed mode the path is built from the
// two fields; in list mode PRO_filename was already set by project_list_clicked.
void hdf_HDFPRJSElect() {
    if (PROJECTTYPE == 1) {
        const std::string dir = view->text46(), name = view->text45();
        if (name.find_first_not_of(" \t") == std::string::npos) {
            hdf_message("Give a project name");
            return;
        }
        // The name is one entry of the chosen directory (a trailing "/" aside): never a
        // path that leads out of it.
        std::string entry = name;
        drop_trailing_slash(entry);
        // "." and ".." have no slash but still name another directory, so they are refused
        // separately.
        if (entry.find('/') != std::string::npos || entry == "." || entry == ".." ||
            entry.empty()) {
            hdf_message(("A project name is one name, without \"/\": " + name).c_str());
            return;
        }
        std::string typed = dir;
        if (typed.empty() || typed.back() != '/') typed += "/";
        typed += name;
        std::string path = typed;
        // Any case of the ending is accepted, so "run1.PRJ" stays as typed, while "run1" in
        // "/data" becomes "/data/run1.prj".
        if (!(typed.size() > 4 && ends_with_prj(typed, true))) path += ".prj";
        if (!set_project_path(path)) return;
        Text32SetString(PRO_filename.c_str());
        const std::string inBase = dravost_dir() + get_file_name(PRO_filename.c_str());
        // A project of the same name in the workspace's own directory takes precedence over the
        // typed location, and the directory field is changed to show it.
        if (opens_as_directory(inBase) && set_project_path(inBase)) view->set_text46(dravost_dir());
    }
    if (PRO_filename.empty()) {
        hdf_message("Choose a project in the list");
        return;
    }
    save_PRO_filename();
    // Data is sent only once the project has been opened or created; otherwise the page stays as
    // it is.
    if (load_zelmarstruct()) HDF_SendTozelmarproject();
}

void hdf_HDFPRJclose() { view->show_export_page(); }

int load_zelmarstruct() {
    // Cleared before anything can fail, so the former project's records do not survive under the
    // new path.
    reset_records();
    std::string planes;
    if (!PRO_filename.empty() && !workspace::plane_dir_path("", planes)) return 0;
    if (opens_as_directory(PRO_filename) && !PRO_filename.empty()) {
        read_zelmar_structure();
    } else if (!create_directories()) {
        hdf_message("Unable to create directory!!!");
        return 0;
    }
    return 1;
}

void read_zelmar_structure() {
    // Repeated here so that a direct call also starts from empty records.
    reset_records();
    Zel_gridReadonfile();
    zel_readDisplayOptions();
    WorkspaceDisplayTable &t = DisplayBase;
    CURRENTDISPL = t.secondDisplay = t.currentDisplay;
    if (t.displays && t.currentDisplay >= 0 && t.currentDisplay <= t.nb_displ) {
        // The current display's size and flag are copied into the mirror; with no valid display
        // the mirror keeps what the reset gave it.
        const WorkspaceDisplay &d = t.displays[t.currentDisplay];
        workspace::mirror.workspaceWidth = d.width;
        workspace::mirror.workspaceHeight = d.height;
        workspace::mirror.displayFlag = d.displayFlag;
    }
    if (Zel_read_last_DISKDISP()) Zel_load_filenames_from_disk();
}

int create_directories() {
    if (!workspace::plane_dir_path("", workspace::filename)) {
        hdf_message("Can't create or open main directory");
        return 0;
    }
    // The project directory comes first because make_directory cannot create DATA_PLANES without
    // its parent. Directories that already exist are accepted, so a half-made project can be
    // completed.
    if (!make_directory(PRO_filename)) {
        hdf_message("Can't create or open main directory");
        return 0;
    }
    const std::string planes = PRO_filename + "/DATA_PLANES";
    if (!make_directory(planes)) {
        std::printf("Can't create or open: %s\n", planes.c_str());
        return 0;
    }
    return 1;
}

// Looks for ".Dravost" anywhere in the path, not only as a whole component, and does not touch the
// disk. Null and anything shorter than those 8 characters give 0.
int isDravostdir(const char *path) {
    if (!path || std::strlen(path) < 8) return 0;
    return std::strstr(path, ".Dravost") ? 1 : 0;
}
