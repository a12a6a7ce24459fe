// The text state files of a workspace project and file_list: writers that rewrite them
// from memory and tolerant readers that keep the defaults of whatever is missing.
#include "workspace/workspace.h"

#include "app/app.h"
#include "app/state_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using workspace::mirror;

namespace {

// The lines of data_format refused at the last read, by plane: written back as they were.
std::vector<std::string> refusedPlaneLines(WORKSPACE_PLANES);

// The most of a text state file read: far more than the largest display table takes.
constexpr size_t kStateTextLimit = size_t(1) << 20;

// A FILE that closes itself; read, only a regular file and at most kStateTextLimit of it.
struct File {
    std::FILE *f;
    explicit File(const std::string &path, const char *mode)
        : f(std::strcmp(mode, "r") == 0 ? gryvane::open_state_file(path.c_str(), kStateTextLimit)
                                        : std::fopen(path.c_str(), mode)) {}
    ~File() {
        if (f) std::fclose(f);
    }
    explicit operator bool() const { return f != nullptr; }
};

void cannot_open(const std::string &path) { std::printf("Can't create or open: %s\n", path.c_str()); }

// A state file written under a temporary name in its own directory and renamed over the
// old one when closed, so that a stop while saving leaves the old file whole. A symbolic
// link in its place is refused: its target lies anywhere.
struct StateFile {
    std::FILE *f = nullptr;
    explicit StateFile(const std::string &path) : path_(path) {
        struct stat st;
        mode_t mode = 0;
        if (lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                std::printf("State file is a symbolic link, not written: %s\n", path.c_str());
                return;
            }
            mode = st.st_mode & 07777;
        } else {
            mode = umask(0);
            umask(mode);
            mode = 0666 & ~mode;
        }
        temp_ = path + ".XXXXXX";
        const int fd = mkstemp(&temp_[0]);
        if (fd < 0) {
            temp_.clear();
            return;
        }
        slot_ = gryvane::hold_stop_file(temp_.c_str());
        fchmod(fd, mode);
        f = fdopen(fd, "w");
        if (!f) {
            close(fd);
            unlink(temp_.c_str());
        }
    }
    ~StateFile() {
        if (f) {
            const bool written = !std::ferror(f) && std::fflush(f) == 0;
            if (std::fclose(f) == 0 && written) std::rename(temp_.c_str(), path_.c_str());
            unlink(temp_.c_str());  // left only when the rename failed
        }
        gryvane::release_stop_file(slot_);
    }
    StateFile(const StateFile &) = delete;
    StateFile &operator=(const StateFile &) = delete;
    explicit operator bool() const { return f != nullptr; }

private:
    std::string path_, temp_;
    int slot_ = -1;
};

// Opens a state file of the project for writing; reports and gives null when it cannot.
bool open_state(const char *name, StateFile *&out, bool quiet = false) {
    out = nullptr;
    if (!workspace::plane_dir_path(name, workspace::filename)) return false;
    out = new StateFile(workspace::filename);
    if (!*out) {
        if (!quiet) cannot_open(workspace::filename);
        delete out;
        out = nullptr;
        return false;
    }
    return true;
}

// The current display, or null when the table has none.
WorkspaceDisplay *current_display() {
    const WorkspaceDisplayTable &t = DisplayBase;
    if (!t.displays || t.currentDisplay < 0 || t.currentDisplay > t.nb_displ) return nullptr;
    return &t.displays[t.currentDisplay];
}

// A project written before any display was read or built gets the default display.
WorkspaceDisplay *display_for_saving() {
    if (!DisplayBase.displays) workspace::init_gridsetting(0);
    if (!current_display()) DisplayBase.currentDisplay = 0;
    return current_display();
}

// fscanf whose count the tolerant readers may leave unused: missing fields keep defaults.
template <typename... Args> int scan(std::FILE *f, const char *format, Args... args) {
    return std::fscanf(f, format, args...);
}

// Reads a label word and a number; the number keeps its value when missing.
void read_labelled(std::FILE *f, int *value) {
    char word[256];
    if (scan(f, "%255s", word) == 1) scan(f, "%d", value);
}

std::string display_grid_path(int d) {
    std::string dir;
    if (!workspace::plane_dir_path("", dir)) return "";
    dir.pop_back();  // the DATA_PLANES directory path, without its "/"
    char number[16];
    std::snprintf(number, sizeof number, "%03d", d);
    return dir + "/DisplayGrid" + number;
}

// Fills one display from an open DisplayGrid### file.
void read_display(std::FILE *f, WorkspaceDisplay &d) {
    int currentCell = 0, number = 0, width = 1024, height = 1024, flag = 0, nbCell = -1;
    read_labelled(f, &currentCell);
    char word[256];
    if (scan(f, "%255s", word) == 1)
        scan(f, "%d %d %d %d", &number, &width, &height, &flag);
    read_labelled(f, &nbCell);
    if (nbCell > 1000 || nbCell < -1) nbCell = -1;
    d.currentCell = int16_t(currentCell);
    d.width = width, d.height = height;
    d.displayFlag = int16_t(flag);
    d.nb_cell = int16_t(nbCell);
    delete[] d.cells;
    d.cells = nullptr;
    if (nbCell < 0) return;
    d.cells = new WorkspaceCell[nbCell + 1];
    for (int k = 0; k <= nbCell; ++k) {
        int n = 0, x = 0, y = 0, w = 256, h = 256, z[4];
        scan(f, " %d %d %d %d %d", &n, &x, &y, &w, &h);
        scan(f, "%d %d %d %d", &z[0], &z[1], &z[2], &z[3]);
        d.cells[k] = {x, y, w, h};
    }
}

// The default display 0, written as DisplayGrid000.
int default_display() {
    Zel_cleardisplaybase();
    workspace::init_gridsetting(0);
    Zel_gridSaveonfile(0);
    return 0;
}

}  // namespace

namespace workspace {

bool plane_dir_path(const char *name, std::string &out) {
    if (PRO_filename.empty()) return false;
    std::string path = PRO_filename + "/DATA_PLANES/" + name;
    if (path.size() > WORKSPACE_PATH_MAX) {
        std::printf("Path too long (over %zu characters): %s\n", WORKSPACE_PATH_MAX,
                    path.c_str());
        return false;
    }
    // The planes and state files live in the project's own directory: a link there would
    // send them, and the files they replace, elsewhere.
    const std::string planes = PRO_filename + "/DATA_PLANES";
    struct stat st;
    if (lstat(planes.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        static std::string said;
        if (said != planes)
            std::printf("The plane directory is not a directory of the project, not used: %s\n",
                        planes.c_str());
        said = planes;
        return false;
    }
    out = path;
    return true;
}

void save_project_state() {
    // The default display comes first, so that growth to the planes is kept on it.
    display_for_saving();
    compute_mirror_size2();
    zel_dispresSaveonfile();
    Zel_dump_bank_filelist();
    Zel_writelastdisp();
}

}  // namespace workspace

void zel_writeDisplayOnDisk() {
    mirror.displayOnDisk = 1;
    const std::string path = std::string(DRAVOSTHome) + "/.Dravost/DisplayOnDisk";
    {
        StateFile f(path);
        if (!f) {
            cannot_open(path);
            return;
        }
        std::fprintf(f.f, "%4d\n", mirror.displayOnDisk);
    }
    zel_SaveMISConfile();
}

void zel_SaveMISConfile() {
    mirror.overlap = 0;
    StateFile *f = nullptr;
    if (!open_state("MiscOptions", f, true)) return;
    std::fprintf(f->f, "Overlap      %d\n", mirror.overlap);
    delete f;
}

void zel_dispresSaveonfile() {
    display_for_saving();
    StateFile *f = nullptr;
    if (!open_state("DisplayOptions", f)) return;
    const DisplayWindowOptions &o = RESIZE_WIN;
    std::fprintf(f->f, "edit      %d\n", o.edit);
    std::fprintf(f->f, "fill      %d\n", o.fill);
    std::fprintf(f->f, "start_X   %4d\n", o.start_X);
    std::fprintf(f->f, "end_X     %4d\n", o.end_X);
    std::fprintf(f->f, "start_Y   %4d\n", o.start_Y);
    std::fprintf(f->f, "end_Y     %4d\n", o.end_Y);
    std::fprintf(f->f, "Red       %4d\n", mirror.red);
    std::fprintf(f->f, "Green     %4d\n", mirror.green);
    std::fprintf(f->f, "Blue      %4d\n", mirror.blue);
    delete f;
    if (!open_state("DisplayGrid", f)) return;
    std::fprintf(f->f, "currentDisplay: %4d\n", DisplayBase.currentDisplay);
    std::fprintf(f->f, "nb_displ:       %4d\n", DisplayBase.nb_displ);
    delete f;
    for (int i = 0; i <= DisplayBase.nb_displ; ++i) Zel_gridSaveonfile(i);
}

void Zel_gridSaveonfile(int d) {
    if (d < 0) d = DisplayBase.currentDisplay;
    if (!DisplayBase.displays || d < 0 || d > DisplayBase.nb_displ) return;
    const std::string path = display_grid_path(d);
    if (path.empty()) return;
    workspace::filename = path;
    StateFile f(path);
    if (!f) {
        cannot_open(path);
        return;
    }
    const WorkspaceDisplay &w = DisplayBase.displays[d];
    std::fprintf(f.f, "currentCell:    %4d\n", w.currentCell);
    std::fprintf(f.f, "Display: %6d %6d %6d %6d\n", d, w.width, w.height, w.displayFlag);
    const int cells = w.cells ? w.nb_cell : -1;
    std::fprintf(f.f, "nb_cell: %6d\n", cells);
    for (int k = 0; k <= cells; ++k) {
        const WorkspaceCell &c = w.cells[k];
        std::fprintf(f.f, "%6d %6d %6d %6d %6d\n", k, c.x, c.y, c.width, c.height);
        std::fprintf(f.f, "%6d %6d %6d %6d\n", 0, 0, 0, 0);
    }
}

int zel_readDisplayOptions() {
    if (!workspace::plane_dir_path("DisplayOptions", workspace::filename)) return 0;
    File f(workspace::filename, "r");
    if (!f) return 0;
    DisplayWindowOptions &o = RESIZE_WIN;
    for (int32_t *v : {&o.edit, &o.fill, &o.start_X, &o.end_X, &o.start_Y, &o.end_Y})
        read_labelled(f.f, v);
    mirror.red = 1, mirror.green = 2, mirror.blue = 3;
    for (int32_t *v : {&mirror.red, &mirror.green, &mirror.blue}) read_labelled(f.f, v);
    CURRENTDISPL = DisplayBase.currentDisplay;
    WorkspaceDisplay *d = current_display();
    if (!d) return 1;
    if (d->width < 64) d->width = mirror.workspaceWidth;
    if (d->height < 64) d->height = mirror.workspaceHeight;
    if ((int64_t)d->width * d->height < 64) d->width = d->height = 1024;
    if (o.start_X >= d->width) o.start_X = 0;
    if (o.start_Y >= d->height) o.start_Y = 0;
    if (o.end_X >= d->width) o.end_X = d->width - 1;
    if (o.end_Y >= d->height) o.end_Y = d->height - 1;
    return 1;
}

int Zel_gridReadonfile() {
    Zel_cleardisplaybase();
    if (!workspace::plane_dir_path("DisplayGrid", workspace::filename)) return default_display();
    int current = 0, last = -1;
    {
        File f(workspace::filename, "r");
        if (!f) return default_display();
        read_labelled(f.f, &current);
        read_labelled(f.f, &last);
    }
    if (last < 0 || last > 999) return default_display();
    WorkspaceDisplayTable &t = DisplayBase;
    t.displays = new WorkspaceDisplay[last + 1]();
    t.nb_displ = int16_t(last);
    int found = 0;
    for (int i = 0; i <= 999 && found <= last; ++i) {
        File f(display_grid_path(i), "r");
        if (f) read_display(f.f, t.displays[found++]);
    }
    if (found == 0) return default_display();
    // Every display read keeps at least one cell covering it.
    for (int i = 0; i < found; ++i) {
        WorkspaceDisplay &d = t.displays[i];
        if (d.nb_cell >= 0 && d.cells) continue;
        delete[] d.cells;
        d.cells = new WorkspaceCell[1]{{0, 0, d.width, d.height}};
        d.nb_cell = d.currentCell = 0;
    }
    t.currentDisplay = int16_t(current);
    if (found < last + 1) {
        for (int i = found; i <= last; ++i) delete[] t.displays[i].cells;
        t.nb_displ = int16_t(found - 1);
        t.currentDisplay = 0;
        t.displays[0].currentCell = 0;
    }
    if (t.currentDisplay < 0 || t.currentDisplay > t.nb_displ) t.currentDisplay = 0;
    return 1;
}

void Zel_dump_bank_filelist() {
    if (!workspace::plane_dir_path("file_list", workspace::filename)) return;
    const std::string path = workspace::filename;
    // The slots of the file as it is, each name written over the start of its slot; a new
    // file starts as all zeros.
    // The file holds one slot per plane: no more of it is read.
    const size_t whole = size_t(SOURCE_NAME_SLOT) * WORKSPACE_PLANES;
    std::string held;
    const bool found = gryvane::read_state_file(path.c_str(), whole, held, O_NOFOLLOW);
    std::vector<char> bytes(held.begin(), held.end());
    if (!found) bytes.assign(whole, '\0');
    for (int p = 0; p < WORKSPACE_PLANES; ++p) {
        const char *name = mirror_format.sourceName[p];
        if (!name) continue;
        const size_t n = strnlen(name, SOURCE_NAME_SLOT - 1);
        const size_t at = size_t(p) * SOURCE_NAME_SLOT;
        if (bytes.size() < at + n + 1) bytes.resize(at + n + 1, '\0');
        std::memcpy(&bytes[at], name, n);
        bytes[at + n] = '\0';
    }
    StateFile f(path);
    if (!f) {
        cannot_open(path);
        return;
    }
    if (!found) fchmod(fileno(f.f), 0660);
    std::fwrite(bytes.data(), 1, bytes.size(), f.f);
}

void Zel_load_filenames_from_disk() {
    if (!workspace::plane_dir_path("file_list", workspace::filename)) return;
    std::string held;
    if (!gryvane::read_state_file(workspace::filename.c_str(),
                                  size_t(SOURCE_NAME_SLOT) * WORKSPACE_PLANES, held, O_NOFOLLOW))
        return;
    char slot[SOURCE_NAME_SLOT];
    for (int p = 0; p < WORKSPACE_PLANES; ++p) {
        if (held.size() < size_t(p + 1) * sizeof slot) break;
        std::memcpy(slot, held.data() + size_t(p) * sizeof slot, sizeof slot);
        slot[SOURCE_NAME_SLOT - 1] = '\0';
        if (!slot[0]) continue;
        std::free(mirror_format.sourceName[p]);
        mirror_format.sourceName[p] = strdup(slot);
    }
}

void Zel_writelastdisp() {
    const WorkspaceDisplay *d = display_for_saving();
    StateFile *f = nullptr;
    if (!d || !open_state("disp_structure", f)) return;
    std::fprintf(f->f, "%d %d %d %d\n", mirror.red, mirror.green, mirror.blue, mirror.headerCode);
    std::fprintf(f->f, "%d %d %d %d\n", mirror.workspaceWidth, mirror.workspaceHeight,
                 mirror.displayFlag, mirror.workspaceArea);
    const int cells = d->cells ? d->nb_cell : -1;
    std::fprintf(f->f, "%d %d %d\n", DisplayBase.currentDisplay, DisplayBase.secondDisplay,
                 std::max(cells, 1));
    std::fprintf(f->f, "%d %d %d %d\n", d->currentCell, d->width, d->height, d->displayFlag);
    if (cells >= 1) {
        for (int k = 0; k < cells; ++k)
            std::fprintf(f->f, "%d %d %d %d\n", d->cells[k].x, d->cells[k].y, d->cells[k].width,
                         d->cells[k].height);
    } else {
        std::fprintf(f->f, "%d %d %d %d\n", 0, 0, d->width, d->height);
    }
    delete f;
    Zel_writelastxy();
}

void Zel_writelastxy() {
    StateFile *f = nullptr;
    if (!open_state("data_format", f)) return;
    for (int p = 0; p < WORKSPACE_PLANES; ++p) {
        const PlaneRect &r = mirror.planes[p];
        if (r.x0 < 0 && workspace::plane_is_unknown(p)) std::fputs(refusedPlaneLines[size_t(p)].c_str(), f->f);
        if (r.x0 < 0) continue;
        std::fprintf(f->f, "%d %d %d %d %d %d %d\n", p, r.x0, r.x1, r.y0, r.y1,
                     mirror_format.elementType[p], mirror_format.aux[p]);
    }
    delete f;
    if (!open_state("view_structure", f, true)) return;
    for (int v = 0; v < WORKSPACE_VIEWS; ++v) {
        const PlaneRect &r = mirror.views[v];
        if (r.x0 < 0) continue;
        std::fprintf(f->f, "%d %d %d %d %d\n", v, r.x0, r.x1, r.y0, r.y1);
    }
    delete f;
}

int Zel_readlastdisp(int *currentDisplay, int header[8], WorkspaceDisplay *display) {
    if (!workspace::plane_dir_path("disp_structure", workspace::filename)) return 0;
    File f(workspace::filename, "r");
    if (!f) return 0;
    for (int i = 0; i < 8; ++i) header[i] = 0;
    header[0] = header[7] = -1;
    scan(f.f, "%d%d%d%d", &header[0], &header[1], &header[2], &header[3]);
    scan(f.f, "%d%d%d%d", &header[4], &header[5], &header[6], &header[7]);
    if (header[0] < 0 || header[7] < 0) return 0;
    int current = -1, second = 0, count = 0;
    scan(f.f, "%d%d%d", &current, &second, &count);
    *currentDisplay = current;
    if (current < 0) return 0;
    int cell = -1, width = 0, height = 0, flag = 0;
    scan(f.f, "%d%d%d%d", &cell, &width, &height, &flag);
    display->currentCell = int16_t(cell);
    display->width = width, display->height = height;
    display->displayFlag = int16_t(flag);
    count = std::min(count, 1001);
    for (int k = 0; k < count; ++k) {
        int x = 0, y = 0, w = 0, h = 0;
        scan(f.f, "%d%d%d%d", &x, &y, &w, &h);
        if (x < 0 || h < 0) return 0;
    }
    return 1;
}

namespace {

// The workspace size the rectangles of data_format and view_structure must lie in: the
// size disp_structure gives, or the open project's when that was not read.
int g_limitWidth = 0, g_limitHeight = 0;

// Why a line of data_format (seven numbers) or view_structure (five) is refused, or null.
const char *refusal(const char *text, bool planes, int limit, int *n, PlaneRect *r, int *type,
                    int *a) {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0, used = -1;
    const int got = planes ? std::sscanf(text, "%d%d%d%d%d%d%d %n", n, &x0, &x1, &y0, &y1, type,
                                         a, &used)
                           : std::sscanf(text, "%d%d%d%d%d %n", n, &x0, &x1, &y0, &y1, &used);
    if (got != (planes ? 7 : 5) || used < 0 || text[used] != '\0') return "it does not parse";
    if (*n >= limit) return nullptr;  // outside the table: ignored
    if (x1 < x0 || y1 < y0) return "its rectangle is reversed";
    const int width = std::max(g_limitWidth, mirror.workspaceWidth);
    const int height = std::max(g_limitHeight, mirror.workspaceHeight);
    if (x0 < 0 || y0 < 0 || x1 > width || y1 > height) return "it lies outside the workspace";
    if (planes && (*type < 0 || *type > 7)) return "its element type is unknown";
    // The workspace size above comes from the same files; the disk does not.
    if (planes && int64_t(x1 - x0) * (y1 - y0) * get_mem_deep(*type) > workspace::plane_room(*n))
        return "it is larger than the disk of the project can hold";
    *r = {x0, y0, x1, y1};
    return nullptr;
}

}  // namespace

int Zel_readlastxy(int which, PlaneRect *rects, int32_t *aux, uint8_t *types) {
    const bool planes = which == 0;
    if (!workspace::plane_dir_path(planes ? "data_format" : "view_structure",
                                   workspace::filename))
        return 0;
    File f(workspace::filename, "r");
    if (!f) return 0;
    const int limit = planes ? WORKSPACE_PLANES : WORKSPACE_VIEWS;
    for (int i = 0; i < limit; ++i) rects[i].x0 = -1;
    if (planes) refusedPlaneLines.assign(WORKSPACE_PLANES, std::string());
    // Line by line, so that a damaged line (a save cut short) is refused alone and never
    // taken together with the next one.
    char *text = nullptr;
    size_t size = 0;
    int lineNumber = 0;
    for (int line = 0; line < limit && getline(&text, &size, f.f) != -1;) {
        ++lineNumber;
        if (text[std::strspn(text, " \t\r\n")] == '\0') continue;
        ++line;
        int n = -1, type = 0, a = 0;
        if (std::sscanf(text, "%d", &n) != 1 || n < 0) break;
        PlaneRect r{-1, 0, 0, 0};
        if (const char *why = refusal(text, planes, limit, &n, &r, &type, &a)) {
            std::printf("%s, line %d refused: %s\n", workspace::filename.c_str(), lineNumber, why);
            if (planes && n >= 0 && n < limit) refusedPlaneLines[size_t(n)] = text;
            continue;
        }
        if (n >= limit) continue;
        rects[n] = r;
        if (planes) {
            types[n] = uint8_t(type);
            aux[n] = a;
        }
    }
    std::free(text);
    return 1;
}

namespace workspace {
bool plane_is_unknown(int plane) {
    return plane >= 0 && plane < int(refusedPlaneLines.size()) && !refusedPlaneLines[size_t(plane)].empty();
}
}  // namespace workspace

int Zel_read_last_DISKDISP() {
    refusedPlaneLines.assign(WORKSPACE_PLANES, std::string());
    int current = -1, header[8];
    WorkspaceDisplay display = {};
    if (!Zel_readlastdisp(&current, header, &display)) return 0;
    g_limitWidth = header[4], g_limitHeight = header[5];
    std::vector<PlaneRect> rects(WORKSPACE_PLANES);
    std::vector<int32_t> aux(WORKSPACE_PLANES, 0);
    std::vector<uint8_t> types(WORKSPACE_PLANES, 0);
    if (!Zel_readlastxy(0, rects.data(), aux.data(), types.data())) {
        hdf_message("Unable to read file structures (infoSize)!!");
        return 0;
    }
    PlaneRect views[WORKSPACE_VIEWS];
    if (!Zel_readlastxy(1, views, nullptr, nullptr)) {
        hdf_message("Unable to read view file structures(infoRGB)!!");
        return 0;
    }
    for (int v = 0; v < WORKSPACE_VIEWS; ++v)
        if (views[v].x0 >= 0) mirror.views[v] = views[v];
    for (int p = 0; p < WORKSPACE_PLANES; ++p) {
        if (rects[p].x0 < 0) continue;
        mirror.planes[p] = rects[p];
        mirror_format.elementType[p] = types[p];
        mirror_format.aux[p] = aux[p];
    }
    mirror.headerCode = header[3];
    mirror.red = header[0], mirror.green = header[1], mirror.blue = header[2];
    return 1;
}
