// The file export panel: remembered names, the output directory kept between runs, the
// proposed name, the expansion offer, the output path and the creation test.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "app/app.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "export/batch_records.h"

// Works out where an export goes. The directory is read from a settings file by get_local_dir or
// taken from the panel by read_local_dir, the name comes from the current data set or the panel's
// field, and setDUMPFILENAME joins the two. test_simple_file_name then probes the finished path
// and its .met companion. The state lives in the globals OUTPUTDIRECT, OUTFILE and EXPORTNAMES,
// and STR_HDF_export_Code has to run before the slots hold names to fall back on.
std::string EXPORTNAMES[EXPORT_NAME_SLOTS];
PanelSize BOARDS[5] = {};

namespace {

// Indexed by the slot that export_name_slot returns, so the order here must follow the numbers in
// that switch.
const char *const kInitialNames[EXPORT_NAME_SLOTS] = {
    "DefaultName.jpg", "DefaultName.hdf", "DefaultName.tif", "SDSDump",
    "SDSREPDump",      "RGBMosaic",       "SDSMosaic"};

std::string last_dump_dir_path() { return gryvane::settings_directory() + "/LastDumpDir"; }

// The first blank-delimited word of a text.
std::string first_word(const std::string &text) {
    const char *blanks = " \t\r\n\f\v";
    const size_t start = text.find_first_not_of(blanks);
    if (start == std::string::npos) return "";
    const size_t end = text.find_first_of(blanks, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Name of the current content entry's data set; empty when none can be described.
std::string current_sds_name() {
    const int32_t entry = HDFFILE.current;
    if (entry < 0 || entry >= CONTENT_SLOTS || HDFFILE.kind[entry] != KIND_SDS) return "";
    int32_t w = 0, h = 0, type = 0, size = 0;
    char name[256] = "";
    if (!get_sdssliceinfo(HDFFileName, HDFFILE.index[entry], &w, &h, &type, &size, nullptr,
                          name))
        return "";
    return name;
}

// Whether the path can be opened for writing: an existing file is opened without being
// emptied; a missing one is created exclusively and removed again.
bool can_write(const std::string &path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no reader; without O_TRUNC an
    // existing file keeps its content.
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    if (errno != ENOENT) return false;
    // O_EXCL makes the open fail if the file has appeared since the first attempt, so the unlink
    // below removes just the file this call created.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
    unlink(path.c_str());
    return true;
}

}  // namespace

void STR_HDF_export_Code() {
    for (int i = 0; i < EXPORT_NAME_SLOTS; i++) EXPORTNAMES[i] = kInitialNames[i];
    OUTFILE.name = "HDFDump";
}

// Several export modes share a slot and thereby its remembered name; modes 8 and 101, for example,
// both use slot 0. An unknown mode gives -1, which setDUMPFILENAME turns into slot 0.
int export_name_slot(int mode) {
    switch (mode) {
        case 1: case 8: case 101: return 0;
        case 3: case 4: case 5: case 9: case 104: return 1;
        case 10: case 11: case 100: case 111: return 2;
        case 0: return 3;
        case 2: return 4;
        case 6: case 106: return 5;
        case 7: return 6;
        default: return -1;
    }
}

void get_local_dir() {
    OUTPUTDIRECT = dirUser;
    FILE *f = std::fopen(last_dump_dir_path().c_str(), "r");
    if (!f) return;
    std::string text;
    char chunk[1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    std::fclose(f);
    // A directory containing a blank is cut there: "/data/my out/" comes back as "/data/my".
    const std::string word = first_word(text);
    if (!word.empty()) OUTPUTDIRECT = word;
}

void save_local_dir() {
    if (OUTPUTDIRECT.empty()) return;
    gryvane::write_settings_file(last_dump_dir_path().c_str(), OUTPUTDIRECT.data(),
                                 OUTPUTDIRECT.size());
}

void read_local_dir() {
    const std::string word = first_word(export_panel_view().text("text32"));
    if (word.empty()) return;
    OUTPUTDIRECT = word;
    // setDUMPFILENAME appends the name directly, so the slash must be there: "/tmp" and "a.tif"
    // would otherwise give "/tmpa.tif".
    if (OUTPUTDIRECT.back() != '/') OUTPUTDIRECT += '/';
    save_local_dir();
}

void set_file_name() {
    ExportPanelView &v = export_panel_view();
    v.set_text("text2", OUTFILE.name);
    const int mode = OUTFILE.mode;
    const bool proposes = mode == 0 || mode == 2 || mode == 3 || mode == 8 || mode == 10;
    const std::string sdsName = current_sds_name();
    // A name of at most one character counts as unset, so a proposal doesn't overwrite a longer
    // one. In mode 2 a data set called "Band" is proposed as "Band.hdf".
    if (proposes && OUTFILE.name.size() <= 1 && !sdsName.empty()) {
        OUTFILE.name = mode == 2 ? sdsName + ".hdf" : sdsName;
        v.set_text("text2", OUTFILE.name);
    }
    set_up_expand_togles(sdsName.c_str());
}

void HDF_readfiledumpvaluesPanel() {
    ExportPanelView &v = export_panel_view();
    // Read before open_panel, which may create the form; asked afterwards, a first opening could
    // not be told from a later one.
    const bool fresh = !v.created();
    // Builds the form when needed, shows only the file export panel, sizes the shell to it
    // and pops the dialog (down and) up.
    v.open_panel("bulletinBoard18");
    if (fresh && v.created()) {
        get_local_dir();
        v.set_text("text32", OUTPUTDIRECT);
    }
    v.set_mapped("toggleButton59", false);
    // Needs the panel open already, because the expansion and calibration set-up both return at
    // once while it is not shown.
    set_file_name();
    set_up_export_calib_togles();
}

void hdf_rawdumpexit() {
    ExportPanelView &v = export_panel_view();
    if (v.shown()) v.close();
}

// Takes the part of a list line after its first ')', drops the spaces and puts "SDS" in front: "4)
// Cloud Mask" becomes "SDSCloudMask". The name stops at 29 characters, and a line with nothing
// after the parenthesis gives "HDFDump".
void SetExport_text2(const char *line) {
    if (!line || !export_panel_view().created()) return;
    const char *paren = std::strchr(line, ')');
    if (!paren) return;
    const char *rest = paren + 1;
    std::string name = "SDS";
    for (const char *p = rest; *p && name.size() < 29; p++)
        if (*p != ' ') name += *p;
    if (name.size() == 3) name = "HDFDump";
    if (OUTFILE.mode == 0 || OUTFILE.mode == 2) export_panel_view().set_text("text2", name);
    set_up_expand_togles(rest);
}

void set_up_expand_togles(const char *name) {
    ExportPanelView &v = export_panel_view();
    if (!v.shown()) return;
    OUTFILE.expansionKind = 0;
    const int product = ATMCOR.productType;
    bool possible = false;
    if ((product == 1 || product == 2) && name) {
        while (*name == ' ') name++;
        OUTFILE.longitudePlane = strncasecmp(name, "LONGITUDE", 9) == 0 ? 1 : 0;
        possible = OUTFILE.longitudePlane || strncasecmp(name, "LATITUDE", 8) == 0;
    }
    if (possible && (OUTFILE.mode == 0 || OUTFILE.mode == 3)) {
        v.set_mapped("toggleButton61", true);
        v.set_mapped("label125", true);
        OUTFILE.expansionKind = product;
        v.set_label("label125", product == 1 ? "Expand to 500m resolution"
                                             : "Expand to 250m resolution");
    } else {
        v.set_mapped("toggleButton61", false);
        v.set_mapped("label125", false);
    }
}

std::string setDUMPFILENAME(int slot) {
    if (slot < 0 || slot >= EXPORT_NAME_SLOTS) slot = 0;
    ExportPanelView &v = export_panel_view();
    std::string name = v.text("text2");
    // A field of fewer than two characters falls back to the name last used in this slot; the
    // result is stored back and becomes the next fallback.
    if (name.size() < 2) name = EXPORTNAMES[slot];
    if (name.size() > 127) name = "Hello";
    EXPORTNAMES[slot] = name;
    v.set_text("text2", name);
    return OUTPUTDIRECT + name;
}

// Both the export and its companion must be writable. For "/tmp/a", width 1354 and height 2030 the
// second path is "/tmp/a_1354X2030.met", while kind 1 gives "/tmp/a_1354.met".
int test_simple_file_name(const char *path, int kind, int, int width, int height) {
    if (!path || !*path || !can_write(path)) return 0;
    char header[64];
    if (kind == 1)
        std::snprintf(header, sizeof header, "_%d.met", width);
    else
        std::snprintf(header, sizeof header, "_%dX%d.met", width, height);
    return can_write(std::string(path) + header) ? 1 : 0;
}
