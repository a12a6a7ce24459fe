// The read-files window: the file browser's actions on its two directory lists, the three
// sequences that open a file, the raster list of the open file and the raster display.
#include <hdf/mfhdf.h>

#include "hdf/hdf.h"
#include "hdf/readfiles_form.h"

#include "app/app.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"
#include "app/hook.h"
#include "hdf/hooks.h"
#include "hdf/input_probe.h"
#include "hdf/number_types.h"
#include "hdf/regular_file.h"
#include <Xm/List.h>
#include <Xm/Text.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "app/map_records.h"

// Drives a window in which the user walks through directories, picks an HDF file and then one of
// its raster images. The directory part keeps dirName, the path field and one of two
// interchangeable list widgets in step; SCROLLEDLISTNB says which list is in use. A file is opened
// from the list, from the name field or when the window is shown, each time by joining dirName and
// the name into fileName, checking it with Zel_readfilecheckHDF and then refreshing the lists and
// attribute windows. HDFFILE.current carries the chosen raster to Zel_readfileselectHDF, which
// reads and shows it. Other windows are reached through HDF_HOOKS.
char dirName[340] = "";
char dirUser[340] = "";
char fileName[340] = "";
char fileFilter[340] = "";

// State of the icon area beside the name fields: 1 while it is mapped, 0 while it is hidden.
int DRAWINGAREA9 = 0;
// Together with LASTFILE this names the image read last, so that asking for it again does not read
// the file a second time; -1 stands for none.
int LASTTAG = -1;
// Owned heap copy of the path; it is freed before it is replaced or set to null.
char *LASTFILE = nullptr;

const char NOT_HDF_TEXT[] = "Not an H.D.F file or H.D.F file error";

namespace {

// Shown in the lower half of the window when the open file holds no raster image.
const char kNoticeText[] =
    "Gryvane\n\n"
    "This file holds no raster image. Its data sets and Vdata fields are listed in the "
    "file-content window; pick one there to see its attributes or to show it as an image.\n\n"
    "Pick a file in the directory list above, or type its name in the File field and press "
    "Return. The filter field takes patterns such as *.hdf.";

using gryvane::set_text_of;
using gryvane::text_of;

void map_widget(Widget w) {
    // A widget has no X window before it is realized, so mapping is skipped until then.
    if (w && XtIsRealized(w)) XtMapWidget(w);
}

void unmap_widget(Widget w) {
    if (w && XtIsRealized(w)) XtUnmapWidget(w);
}

// Puts a text into one of the 340-character browser fields; a text that does not fit is
// refused with a message and the field keeps its value.
bool set_browser_text(char *dest, size_t size, const std::string &value) {
    // A text as long as the buffer is refused too, since the terminating zero needs a place.
    // Callers pass a smaller size to keep a further character free.
    if (value.size() >= size) {
        hdf_message("Path too long!! (at most 338 characters)");
        return false;
    }
    // The value is a string of its own, so it may have been built from the very field it is copied
    // into, as with dirName plus a subdirectory.
    std::memcpy(dest, value.c_str(), value.size() + 1);
    return true;
}

std::string base_name(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Cuts a field's text at its first newline; false when it holds none.
bool cut_at_newline(std::string &s) {
    // In a multi-line text field Return arrives as a newline in the text, so the result tells the
    // callers whether the entry was finished.
    size_t nl = s.find('\n');
    if (nl == std::string::npos) return false;
    s.erase(nl);
    return true;
}

// fileName = dirName followed by the file field's text.
bool join_file_name(Widget fileField) {
    // The two parts are joined as they are, so dirName has to end with a slash. When the path is
    // too long, fileName keeps its old value and the result is false.
    return set_browser_text(fileName, sizeof fileName, std::string(dirName) + text_of(fileField));
}

// A file that failed the HDF test leaves nothing of the previous one behind.
// The image window and its stretch dialog show data of the file open before: they close
// when another file is opened, so that no picture outlives its file.
void close_windows_of(const char *previous, const char *next) {
    // Opening the same path again leaves its image window and stretch dialog open.
    if (std::strcmp(previous, next) == 0) return;
    gryvane::call_hook(gryvane::HDF_HOOKS.close_stretch_dialog);
    gryvane::call_hook(gryvane::HDF_HOOKS.close_image_window);
}

void forget_failed_file() {
    gryvane::call_hook(gryvane::HDF_HOOKS.reset_other_lists);
    clear_HDFinfo();
    gryvane::call_hook(gryvane::HDF_HOOKS.close_content_window);
    HDF_ancilexit();
    gryvane::call_hook(gryvane::HDF_HOOKS.close_reprojection_window);
}

// The attribute window after an entry's text was built: shown for a file without data
// sets, filled, and closed again when there is nothing worth showing.
void show_entry_attributes() {
    if (!is_any_sds()) HDF_ancil_create();
    HDF_ancilsettext();
    // Fewer than 10 characters count as nothing worth showing.
    if (ancil_text_length() < 10) HDF_ancilexit();
}

// The panel under the raster list: the raster panel when the list has items, the notice
// otherwise. `next` is the position the next item would take.
void raster_panel_step(HDF_read_filesContextRec *x, int next) {
    // Positions start at 1, so an empty list has next = 1 and gets the notice; a single item gives
    // 2 and the raster panel.
    if (next > 1) {
        unmap_widget(x->Uxform5);
        map_widget(x->Uxtext117);
        map_widget(x->Uxlabel1);
        map_widget(x->Uxlabel188);
        map_widget(x->Uxform2);
    } else {
        unmap_widget(x->Uxtext117);
        unmap_widget(x->Uxlabel1);
        unmap_widget(x->Uxlabel188);
        unmap_widget(x->Uxform2);
        map_widget(x->Uxform5);
        set_text_of(x->UxscrolledText4, kNoticeText);
    }
}

void add_items(Widget list, const std::vector<std::string> &items) {
    if (items.empty()) return;
    std::vector<XmString> strings;
    strings.reserve(items.size());
    for (const auto &item : items)
        strings.push_back(XmStringCreateLocalized(const_cast<char *>(item.c_str())));
    // The list widget copies the strings, which is why they are freed right after. Position 1
    // inserts the block at the top, so callers empty the list first.
    XmListAddItems(list, strings.data(), (int)strings.size(), 1);
    for (XmString s : strings) XmStringFree(s);
}

std::string item_text(XmString item) {
    // Returns newly allocated memory, to be released with XtFree once copied. An item that cannot
    // be converted becomes an empty string.
    char *t = (char *)XmStringUnparse(item, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                      XmOUTPUT_ALL);
    std::string s(t ? t : "");
    XtFree(t);
    return s;
}

void resize_name_fields(int width) {
    HDF_read_filesContextRec *x = read_files_form();
    if (!x) return;
    for (Widget w : {x->Uxtext112, x->Uxtext29})
        XtVaSetValues(w, XmNwidth, (Dimension)gryvane::form_width(width), XmNheight, (Dimension)25,
                      XmNborderWidth, (Dimension)0, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Directory lists.

void Zel_Load_Dir(Widget list) {
    std::vector<std::string> items;
    // The entries end at the first null pointer or at the capacity of the array, whichever comes
    // first.
    for (int i = 0; i < LDIR_CAPACITY && ldirItems[i]; i++) items.emplace_back(ldirItems[i]);
    add_items(list, items);
}

void stack_new_dir(Widget, const char *dir) { gryvane::stack_record_parent(dir); }

void stack_set_dir(Widget list, const char *dir) {
    int position = gryvane::stack_position(dir);
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    // Positions in a Motif list start at 1; anything outside the list is ignored and leaves the
    // selection alone.
    if (position < 1 || position > count) return;
    // Leaves four entries visible above the selected one: for position 10 the list is scrolled so
    // that item 6 is on top.
    if (position > 4) XmListSetPos(list, position - 4);
    // False keeps the widget from calling the selection callback, which would treat the marked
    // entry as a click and change the directory again.
    XmListSelectPos(list, position, False);
}

void Zel_reset_liste(Widget list) {
    stack_new_dir(list, dirName);
    // Fills ldirItems from dirName, which Zel_Load_Dir then copies into the emptied list. dirName
    // must therefore be set before a reload.
    ListDir(dirName, ldirItems, LDIR_CAPACITY, sizeof dirName);
    XmListSetPos(list, 1);
    XmListDeleteAllItems(list);
    Zel_Load_Dir(list);
    stack_set_dir(list, dirName);
}

void Zel_reset_liste2C(Widget listA, Widget listB) { Zel_reset_liste(SCROLLEDLISTNB ? listB : listA); }

void Zel_set_dirname(Widget dirField, const char *path) {
    set_text_of(dirField, path);
    size_t n = std::strlen(path);
    // A path of 16 characters or more is scrolled to its end, where the current directory stands.
    if (n >= 16) {
        XmTextSetInsertionPosition(dirField, (XmTextPosition)n);
        XmTextShowPosition(dirField, (XmTextPosition)n);
    }
}

void Zel_readselect(Widget list, Widget dirField) {
    std::string t = text_of(dirField);
    char dir[sizeof dirName + 1];
    // Refuses texts of 339 characters or more, so one place beyond the terminating zero stays free
    // in dirName. dirName and the list are unchanged then.
    if (t.size() >= sizeof dirName - 1) {
        hdf_message("Path too long!! (at most 338 characters)");
        return;
    }
    std::snprintf(dir, sizeof dir, "%s", t.c_str());
    gryvane::normalise_dir(dir, sizeof dirName);
    // An empty or blank field stands for the root directory.
    if (!dir[0] || dir[std::strspn(dir, " ")] == '\0') std::strcpy(dir, "/");
    std::snprintf(dirName, sizeof dirName, "%s", dir);
    // The field is written back, since normalising may have changed what the user typed.
    Zel_set_dirname(dirField, dirName);
    Zel_reset_liste(list);
    HDF_write_maindir(nullptr);
}

void Zel_readselect2C(Widget listA, Widget listB, Widget dirField) {
    Zel_readselect(SCROLLEDLISTNB ? listB : listA, dirField);
}

void Zel_readback2C(Widget listA, Widget listB, Widget dirField) {
    // Starts from the path in the field, not from dirName, so an edited path counts even if Return
    // was not pressed.
    gryvane::dir_back(text_of(dirField).c_str(), dirName, sizeof dirName);
    Zel_set_dirname(dirField, dirName);
    Zel_reset_liste2C(listA, listB);
    HDF_write_maindir(nullptr);
}

void Zel_readgethome2C(Widget listA, Widget listB, Widget dirField) {
    std::snprintf(dirName, sizeof dirName, "%s", dirHome);
    Zel_set_dirname(dirField, dirName);
    Zel_reset_liste2C(listA, listB);
}

void Zel_readgetcurrent2C(Widget listA, Widget listB, Widget dirField) {
    std::snprintf(dirName, sizeof dirName, "%s", dirUser);
    Zel_set_dirname(dirField, dirName);
    Zel_reset_liste2C(listA, listB);
    HDF_write_maindir(nullptr);
}

void Zel_analtext_dir2C(Widget listA, Widget listB, Widget dirField) {
    std::string t = text_of(dirField);
    // Text without a newline means that the user is still typing; the directory is read when
    // Return has been pressed.
    if (t.empty() || !cut_at_newline(t)) return;
    set_text_of(dirField, t.c_str());
    Zel_readselect(SCROLLEDLISTNB ? listB : listA, dirField);
}

void Plot_analtext_filestring2C(Widget filterField, Widget listA, Widget listB) {
    std::string t = text_of(filterField);
    if (t.empty()) return;
    bool enter = cut_at_newline(t);
    if (enter) set_text_of(filterField, t.c_str());
    // The filter is taken over even without Return, so the next reload uses what is in the field;
    // Return also reloads the list at once. A text too long for the buffer leaves the earlier
    // filter in force.
    if (t.size() < sizeof fileFilter) std::memcpy(fileFilter, t.c_str(), t.size() + 1);
    if (enter) Zel_reset_liste2C(listA, listB);
}

void Zel_Load_Dir10(int) {
    HDF_read_filesContextRec *x = read_files_form();
    // Without a visible window nothing is refreshed; HDF_read_files_create compares the path field
    // with dirName later and catches up.
    if (!x || !Drawing_window[SLOT_READ_FILES].shown) return;
    Zel_set_dirname(x->Uxtext111, dirName);
    Zel_reset_liste2C(x->UxscrolledList10, x->UxscrolledList3);
}

void Zel_Load_All_Dir(int n) { Zel_Load_Dir10(n); }

// ---------------------------------------------------------------------------------
// Raster list.

void Hdf_reset_liste() {
    if (HDF_read_filesContextRec *x = read_files_form()) {
        XmListSetPos(x->UxscrolledList11, 1);
        XmListDeleteAllItems(x->UxscrolledList11);
        set_text_of(x->Uxtext117, "");
    }
    // -1 means that no raster is chosen; Zel_readfileselectHDF then does nothing.
    HDFFILE.current = -1;
    LASTTAG = -1;
    // Forgetting the image read last makes the next display request read from the file again, even
    // for the same path and entry.
    std::free(LASTFILE);
    LASTFILE = nullptr;
}

int Hdf_load_liste(const char *textIn) {
    Hdf_reset_liste();
    HDF_read_filesContextRec *x = read_files_form();
    if (textIn) {
        std::vector<std::string> items;
        std::string t(textIn);
        // With a text given, each line becomes an item with a space added, so "a\nb" yields two
        // items. This is the way a message such as NOT_HDF_TEXT gets into the list;
        // HDFFILE.current stays at -1.
        for (size_t start = 0; start < t.size();) {
            size_t nl = t.find('\n', start);
            if (nl == std::string::npos) nl = t.size();
            items.push_back(t.substr(start, nl - start) + " ");
            start = nl + 1;
        }
        if (x) {
            unmap_widget(x->UxpushButton12);
            add_items(x->UxscrolledList11, items);
            raster_panel_step(x, (int)items.size() + 1);
        }
        return 0;
    }
    std::vector<std::string> items;
    // The list shows the two raster kinds alone, but other code uses an item's position as its
    // index in HDFFILE.line. That holds as long as the raster lines come first there.
    if (is_any_image())
        for (int i = 0; i < CONTENT_SLOTS && HDFFILE.line[i]; i++)
            if (HDFFILE.kind[i] == KIND_RASTER8 || HDFFILE.kind[i] == KIND_RASTER24)
                items.emplace_back(HDFFILE.line[i]);
    // A single raster is chosen without a click, and its line is put into the text field below.
    if (items.size() == 1) HDFFILE.current = 0;
    if (x) {
        add_items(x->UxscrolledList11, items);
        if (items.size() == 1) set_text_of(x->Uxtext117, items[0].c_str());
        raster_panel_step(x, (int)items.size() + 1);
        if (is_any_image()) map_widget(x->UxpushButton137);
        else unmap_widget(x->UxpushButton137);
    }
    return gryvane::call_hook(gryvane::HDF_HOOKS.load_other_lists);
}

void Zel_getoptlisthdf(Widget, XtPointer, XtPointer callData) {
    auto *cbs = (XmListCallbackStruct *)callData;
    // Reads the file information again and rebuilds the list, which also resets HDFFILE.current.
    // The choice is therefore stored after this call, and from the callback data only the position
    // is used.
    Zel_loadfilelistHDF(HDFFileName, 0);
    HDF_read_filesContextRec *x = read_files_form();
    if (x) set_text_of(x->Uxtext117, "");
    if (!is_any_image() || !cbs) return;
    // List positions start at 1 and the entries at 0: the first item gives entry 0.
    int entry = cbs->item_position - 1;
    if (entry < 0 || entry >= CONTENT_SLOTS || !HDFFILE.line[entry]) return;
    HDFFILE.current = entry;
    if (x) set_text_of(x->Uxtext117, HDFFILE.line[entry]);
    READ_ANCILIARY(HDFFileName, entry, 1);
    show_entry_attributes();
}

void show_small_icon9() {
    HDF_read_filesContextRec *x = read_files_form();
    // The state flag makes repeated calls harmless; the fields are resized only when the icon area
    // really changes.
    if (DRAWINGAREA9 != 0 || !x) return;
    // The name fields shrink to a base width of 330 to make room for the icon area; hiding it
    // restores 427.
    resize_name_fields(330);
    map_widget(x->UxdrawingArea9);
    DRAWINGAREA9 = 1;
}

void hide_small_icon9() {
    HDF_read_filesContextRec *x = read_files_form();
    if (DRAWINGAREA9 != 1 || !x) return;
    resize_name_fields(427);
    unmap_widget(x->UxdrawingArea9);
    DRAWINGAREA9 = 0;
}

// ---------------------------------------------------------------------------------
// Opening a file.

int Zel_readfilecheckHDF(const char *path) {
    // A command file skips the input and goes on; the window says why in a dialog and
    // stays; a listing ends with status 1.
    if (path && JUSTALIST) {
        // In listing mode a file that fails the probe ends the program with status 1 before the
        // HDF library sees it.
        const std::string fault = gryvane::input_probe_fault(path);
        if (!fault.empty()) {
            std::printf("Unable to open %s: %s\n", path, fault.c_str());
            std::fflush(stdout);
            std::exit(1);
        }
    }
    // A null path skips the probes and ends in the failure part below, as a file that is not HDF.
    const bool passes = !path || (NODISPLAY ? gryvane::input_probe_passes(path)
                                            : gryvane::open_probe_passes(path));
    if (!passes) {
        if (NODISPLAY) gryvane::note_output_failure();
        // Nothing of the file before stays in the raster list.
        else Hdf_load_liste(NOT_HDF_TEXT);
        return 0;
    }
    std::string why = NOT_HDF_TEXT;
    // The order matters: HDFinfo runs only for a file that passed Hishdf. It fills the content
    // tables that the tests inside and the lists afterwards read.
    if (path && Hishdf(path) && HDFinfo(path)) {
        // A file the library cannot open at all (one cut short) lists nothing without a
        // word: the window would show an empty file.
        if (NODISPLAY || is_any_image() || is_any_sds() || SDSTART(path, DFACC_READ) != -1) {
            gryvane::call_hook(gryvane::HDF_HOOKS.reset_zoom, 1);
            return 1;
        }
        why = "it holds no raster image, data set or Vdata field that can be read";
    } else if (path) {
        // Where the file itself is at fault, that reason replaces the general one in the dialog.
        const std::string fault = gryvane::regular_file_fault(path);
        if (!fault.empty()) why = fault;
    }
    std::snprintf(text, sizeof text, "%s", NOT_HDF_TEXT);
    // A listing has no window to report to, so it prints the failure and exits with status 1.
    if (JUSTALIST) {
        std::printf("Unable to list %s: %s\n", path ? path : "", NOT_HDF_TEXT);
        std::fflush(stdout);
        std::exit(1);
    }
    if (!NODISPLAY) {
        Hdf_load_liste(text);
        // The same dialog as for a file the library fails on: the line in the list alone
        // goes unseen.
        const std::string said = std::string("Unable to open ") + (path ? path : "") + ": " + why;
        hdf_message(said.c_str());
    }
    return 0;
}

void Zel_loadfilelistHDF(const char *path, int flag) {
    // Flag 0 reads the file information here. With another flag the caller must have done so
    // already, as Zel_getfilelistHDF2C does through Zel_readfilecheckHDF; otherwise the lists
    // would show the file before.
    if (flag == 0 && !HDFinfo(path)) {
        std::snprintf(text, sizeof text, "%s", NOT_HDF_TEXT);
        if (!NODISPLAY) Hdf_load_liste(text);
        return;
    }
    Hdf_load_liste(nullptr);
    gryvane::call_hook(gryvane::HDF_HOOKS.load_content_lists, 0);
    gryvane::call_hook(gryvane::HDF_HOOKS.set_content_title, path);
    // With a single raster Hdf_load_liste may already have chosen the entry, so its attributes are
    // shown without waiting for a click.
    if (HDFFILE.rasters8Count == 1) {
        READ_ANCILIARY(path, HDFFILE.current, 1);
        show_entry_attributes();
        int current = HDFFILE.current;
        if (current >= 0 && current < CONTENT_SLOTS && HDFFILE.kind[current] > KIND_RASTER24)
            gryvane::call_hook(gryvane::HDF_HOOKS.select_plot_slice);
    }
}

void Zel_getfiledirectHDF(void *, void *, void *) {
    HDF_read_filesContextRec *x = read_files_form();
    if (!x || !join_file_name(x->Uxtext112)) return;
    // Comes before the check, so handles held for the previous file are dealt with before the new
    // one is looked at. HDFFileName is replaced before the check as well, so it names the new file
    // even if that fails.
    SDEND_ALL();
    close_windows_of(HDFFileName, fileName);
    std::memcpy(HDFFileName, fileName, sizeof HDFFileName);
    if (!Zel_readfilecheckHDF(fileName)) {
        forget_failed_file();
        return;
    }
    Hdf_load_liste(nullptr);
    gryvane::call_hook(gryvane::HDF_HOOKS.set_content_title, HDFFileName);
    HDF_write_maindir(fileName);
    READ_GLOBALS(fileName);
    if (!is_any_sds()) HDF_ancil_create();
    HDF_ancilsettext();
    gryvane::call_hook(gryvane::HDF_HOOKS.set_up_granule, fileName);
    if (HDFFILE.rasters8Count == 1) {
        // Builds fileName again from dirName and the name field before the attributes of the
        // single raster are read.
        join_file_name(x->Uxtext112);
        READ_ANCILIARY(fileName, HDFFILE.current, 1);
        HDF_ancilsettext();
        if (ancil_text_length() < 10) HDF_ancilexit();
    }
}

void Zel_analtext_fileHDF2C(Widget fileField, Widget listA, Widget dirField, Widget, Widget,
                            Widget listB) {
    std::string t = text_of(fileField);
    if (t.empty() || !cut_at_newline(t)) return;
    set_text_of(fileField, t.c_str());
    // A directory typed into the file field is entered instead of opened: the name is added to
    // dirName, the field is emptied and the list is read again.
    if (IsDirectory(dirName, t.c_str())) {
        // The smaller size leaves one more character free in dirName than the terminating zero
        // needs.
        if (!set_browser_text(dirName, sizeof dirName - 1, std::string(dirName) + t)) return;
        Zel_set_dirname(dirField, dirName);
        set_text_of(fileField, "");
        Zel_readselect(SCROLLEDLISTNB ? listB : listA, dirField);
        return;
    }
    Zel_getfiledirectHDF(nullptr, nullptr, nullptr);
}

void Zel_getfilelistHDF2C(Widget list, XtPointer, XtPointer callData, Widget dirField,
                          Widget fileField, Widget, Widget windowA, Widget windowB, Widget listA) {
    auto *cbs = (XmListCallbackStruct *)callData;
    if (!cbs) return;
    previous_cbs_position = cbs->item_position;
    std::string item = item_text(cbs->item);
    // Noted before the hooks run, so that the content window is popped up later only if it existed
    // when the file was picked.
    const bool contentCreated = Drawing_window[SLOT_CONTENT].created != 0;
    Hdf_load_liste(nullptr);
    gryvane::call_hook(gryvane::HDF_HOOKS.close_airs_window);

    if (IsDirectory(dirName, item.c_str())) {
        join_file_name(fileField);
        if (!set_browser_text(dirName, sizeof dirName - 1, std::string(dirName) + item)) return;
        Zel_set_dirname(dirField, dirName);
        set_text_of(fileField, "");
        // The two lists take turns. A click in list A switches to B, so the reload fills the other
        // list and the one whose callback is still running is not emptied under it.
        if (list == listA) {
            SCROLLEDLISTNB = 1;
            unmap_widget(windowA);
            map_widget(windowB);
        } else {
            SCROLLEDLISTNB = 0;
            unmap_widget(windowB);
            map_widget(windowA);
        }
        Hdf_reset_liste();
        Zel_Load_All_Dir(0);
        HDF_write_maindir(nullptr);
        return;
    }

    set_text_of(fileField, item.c_str());
    if (!join_file_name(fileField)) return;
    // Here the check comes first. After a failure HDFFileName keeps the previous path, unlike in
    // Zel_getfiledirectHDF.
    if (!Zel_readfilecheckHDF(fileName)) {
        forget_failed_file();
        return;
    }
    SDEND_ALL();
    close_windows_of(HDFFileName, fileName);
    std::memcpy(HDFFileName, fileName, sizeof HDFFileName);
    HDFFILE.listedFileSize = 0;
    // Flag 1, because the check above has already read the file information.
    Zel_loadfilelistHDF(HDFFileName, 1);
    gryvane::call_hook(gryvane::HDF_HOOKS.set_content_title, HDFFileName);
    HDF_write_maindir(fileName);
    if (contentCreated) gryvane::call_hook(gryvane::HDF_HOOKS.pop_up_content_window);
    READ_GLOBALS(fileName);
    if (!is_any_sds()) HDF_ancil_create();
    HDF_ancilsettext();
    gryvane::call_hook(gryvane::HDF_HOOKS.set_up_granule, fileName);
    gryvane::call_hook(gryvane::HDF_HOOKS.clear_reprojection_preview);
}

// ---------------------------------------------------------------------------------
// Raster display, closing and the window itself.

int Zel_readfileselectHDF(HDF_read_filesContextRec *context) {
    HDF_read_filesContextRec *x = context ? context : read_files_form();
    const int entry = HDFFILE.current;
    if (entry < 0) return 0;
    // Nothing is read when entry and path equal those of the image read last; the image window is
    // still created or shown through its hook.
    const bool readNeeded = entry != LASTTAG || !LASTFILE || std::strcmp(LASTFILE, fileName) != 0;
    Widget button = x ? x->UxpushButton137 : nullptr;
    set_red_button(button, 5, 1);
    gryvane::call_hook(gryvane::HDF_HOOKS.create_image_window);
    // Without a form there is no name field, and fileName is used as it stands. If the joined path
    // is too long, the reading is skipped.
    if (readNeeded && (!x || join_file_name(x->Uxtext112))) {
        gryvane::call_hook(gryvane::HDF_HOOKS.reset_conversion);
        if (HDFgetimage(fileName, entry)) {
            IMAGE.displayWidth = 0;
            gryvane::call_hook(gryvane::HDF_HOOKS.reset_zoom, 0);
            std::snprintf(IMAGE_TITLE, sizeof IMAGE_TITLE, "Selected Image ( %d )", entry);
            if (IMAGE.numberType == hdf_nt::UINT8 || IMAGE.numberType == hdf_nt::INT32 ||
                IMAGE.numberType == hdf_nt::UINT32)
                gryvane::call_hook(gryvane::HDF_HOOKS.draw_image_unconverted);
            // Recorded only after a successful read, so a failed one is tried again at the next
            // request.
            LASTTAG = entry;
            std::free(LASTFILE);
            LASTFILE = malloccpy(fileName);
        }
    }
    set_red_button(button, 5, 0);
    return 0;
}

void Zel_readcloseHDF(HDF_read_filesContextRec *) {
    // The request is ignored unless the image or the MODIS window is shown.
    if (Drawing_window[SLOT_IMAGE].shown || Drawing_window[SLOT_MODIS].shown)
        gryvane::close_slot(SLOT_READ_FILES);
}

int HDF_read_files_create() {
    WindowSlot &slot = Drawing_window[SLOT_READ_FILES];
    const bool first = !slot.created;
    if (first) slot.widget = create_HDF_read_files();
    if (!slot.widget) return -1;
    // A window already shown is taken down before it is popped up again.
    if (slot.shown) UxPopdownInterface(slot.widget);
    UxPopupInterface(slot.widget, XtGrabNone);
    slot.shown = 1;
    HDF_read_filesContextRec *x = read_files_form();
    if (!x) return -1;

    unmap_widget(x->UxpushButton137);
    if (is_any_image()) map_widget(x->UxpushButton137);
    unmap_widget(x->UxpushButton12);

    if (first) {
        slot.created = 1;
        Widget shell = XtParent(slot.widget);
        setwindowcolormap(1, shell, x->UxdrawingArea9);
        // The form was just built with empty lists, so a file opened earlier has to be listed
        // anew.
        Hdf_load_liste(nullptr);
        unmap_widget(x->UxdrawingArea9);
        DRAWINGAREA9 = 0;
        // The field takes the bare name, which the opening joins with dirName, also when
        // fileName holds a full path (a form built again after it was destroyed).
        if (std::strlen(fileName) >= 2) set_text_of(x->Uxtext112, base_name(fileName).c_str());
        if (std::strlen(fileFilter) >= 2) set_text_of(x->Uxtext29, fileFilter);
        Dimension w = 0, h = 0;
        XtVaGetValues(x->UxdrawingArea9, XmNwidth, &w, XmNheight, &h, nullptr);
        // The size is taken from the widget once, at the first showing, and kept in SMALLICON.
        SMALLICON.width = w;
        SMALLICON.height = h;
        // Both lists exist from the start, so the one that SCROLLEDLISTNB does not select has to
        // be hidden.
        unmap_widget(SCROLLEDLISTNB == 0 ? x->UxscrolledWindow9 : x->UxscrolledWindow23);
        XtVaSetValues(x->UxscrolledText4, XmNeditable, True, XmNeditMode, XmMULTI_LINE_EDIT,
                      XmNwordWrap, True, XmNautoShowCursorPosition, True, nullptr);
    }

    // dirName can have changed while the window was closed; the directory is read again only if
    // the field shows another path.
    if (text_of(x->Uxtext111) != dirName) Zel_Load_Dir10(0);
    // Open only a named file: after a directory was entered the field is empty while
    // fileName still names the previous file.
    if (std::strlen(fileName) >= 2 && !text_of(x->Uxtext112).empty())
        Zel_getfiledirectHDF(nullptr, nullptr, nullptr);
    return 0;
}
