// Associated directories: the per-user list of further directories searched for the
// companions of an input file, its loading and saving, and the window's actions.
#include "proj/proj.h"
#include "proj/assodir_form.h"

#include "app/app.h"
#include "app/form_menus.h"
#include "app/forms.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Directories in use, filled from the front without gaps, null after the last. Each entry is a
// strdup'd string owned by the table and freed by clear_table. The table is filled only from the
// list file: Apply writes the window's text to that file and then reads it back into both table
// and window.
char *ASSOCDIR[kAssocDirCount] = {};

namespace {

const char kListFile[] = "ASSO_DIR_LIST";
// Put on top of each listing by load_assocdir_list; save_assocdir_text recognises it by its first
// five characters, so the two must change together.
const char kHeader[] = "# (#) comment the line \n";
constexpr size_t kLongestWord = 4095;

std::string list_path() {
    char path[1024];
    gryvane::settings_path(kListFile, path, sizeof path);
    return path;
}

void clear_table() {
    for (char *&entry : ASSOCDIR) {
        std::free(entry);
        entry = nullptr;
    }
}

}  // namespace

namespace gryvane {

bool load_assocdir_list(std::string *listing) {
    // Cleared before the file is opened, so a missing list leaves an empty table; listing is then
    // not touched.
    clear_table();
    FILE *f = std::fopen(list_path().c_str(), "r");
    if (!f) return false;
    std::string out = kHeader;
    std::string word;
    int used = 0;
    auto finish_word = [&] {
        // Words of one character are dropped; so are words too long to be a directory,
        // and everything past the table's capacity.
        if (word.size() >= 2 && word.size() <= kLongestWord && used < kAssocDirCount) {
            ASSOCDIR[used++] = strdup(word.c_str());
            out += word;
            out += "\n";
        }
        word.clear();
    };
    // c is an int so that EOF stays distinct from every byte value. Any white space ends a word,
    // so "/my data" becomes the two entries "/my" and "data".
    for (int c; (c = std::fgetc(f)) != EOF;) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            finish_word();
        else
            word += char(c);
    }
    // Takes the last word of a file that does not end in white space; otherwise the word is empty
    // and is dropped.
    finish_word();
    std::fclose(f);
    if (listing) *listing = out;
    return true;
}

bool save_assocdir_text(const std::string &windowText) {
    std::string rest = windowText;
    // The header line is taken off because loading adds it again. A text of the header alone,
    // without a newline, saves an empty list.
    if (rest.compare(0, 5, "# (#)") == 0) {
        const size_t newline = rest.find('\n');
        rest = newline == std::string::npos ? std::string() : rest.substr(newline + 1);
    } else if (!rest.empty() && rest[0] == '\n') {
        rest.erase(0, 1);
    }
    const std::string path = list_path();
    if (!write_settings_file(path.c_str(), rest.data(), rest.size())) {
        std::snprintf(text, sizeof text, "Unable to write %s", path.c_str());
        hdf_message(text);
        return false;
    }
    return true;
}

}  // namespace gryvane

void init_assocdir() {
    clear_table();
    UpdateDirectories();
}

void UpdateDirectories() {
    std::string listing;
    // Without a readable list the window keeps its text, though the table is already empty.
    if (!gryvane::load_assocdir_list(&listing)) return;
    if (Drawing_window[SLOT_ASSOC_DIRS].shown)
        gryvane::set_text_of(assocdir_text_widget(), listing.c_str());
}

void HDF_assocdirapply() {
    // Reading back happens only after a successful write, so a failed one leaves table and typed
    // text as they were.
    if (gryvane::save_assocdir_text(gryvane::text_of(assocdir_text_widget()))) UpdateDirectories();
}

void HDF_assocdirexit() {
    if (Drawing_window[SLOT_ASSOC_DIRS].shown) gryvane::close_slot(SLOT_ASSOC_DIRS);
}

void HDF_destroyassocdir() { gryvane::forget_slot(SLOT_ASSOC_DIRS); }

void plot_setassodirect() {
    if (!display) return;
    gryvane::show_slot(SLOT_ASSOC_DIRS, create_AssociatedDirectories, assocdir_first_shown);
    // Comes after show_slot because UpdateDirectories fills the text only while the slot is marked
    // as shown.
    UpdateDirectories();
}
