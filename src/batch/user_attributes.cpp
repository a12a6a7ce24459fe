// User attribute commands: named attributes that later HDF exports write onto their files
// (owner 0) or onto each data set (owner 1).
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "app/app.h"
#include "batch/batch.h"

// Never set up until the attribute commands fill it.

namespace {

bool table_set_up() { return GLOBAL_SDS_ATTR[0].scope != 8421; }

// Attributes that found the table full: told once, at the end of the run.
long droppedAttributes = 0;

bool at(const std::string &text, size_t i, const char *word, size_t length) {
    return text.size() - i >= length && strncasecmp(text.c_str() + i, word, length) == 0;
}

size_t skip_blanks(const std::string &text, size_t i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
    return i;
}

// The word after position i (blanks skipped); a word that begins with a double quote runs
// to the next double quote, or to the end of the line when there is none.
std::string value_after(const std::string &text, size_t i) {
    i = skip_blanks(text, i);
    if (i < text.size() && text[i] == '"') {
        const size_t end = text.find('"', i + 1);
        return text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    }
    size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') end++;
    return text.substr(i, end - i);
}

int16_t type_of(std::string word, int16_t current) {
    std::string plain;
    for (char c : word)
        if (c != '"') plain += c;
    static const struct {
        const char *word;
        int16_t type;
    } kTypes[] = {{"UCHAR", 4}, {"SHORT", 22}, {"INTEGER", 24}, {"FLOAT", 5}, {"DOUBLE", 6}};
    for (const auto &t : kTypes)
        if (strcasecmp(plain.c_str(), t.word) == 0) return t.type;
    return current;
}

}  // namespace

void Ftrdec_add_global_attr(char *rest, int kind) {
    if (!table_set_up())
        for (UserAttributeEntry &a : GLOBAL_SDS_ATTR) a = UserAttributeEntry{};
    const std::string text = rest ? rest : "";
    UserAttributeEntry *open = nullptr;
    for (size_t i = 0; i < text.size(); i++) {
        if (at(text, i, "INFO", 4)) {
            const size_t eq = skip_blanks(text, i + 4);
            if (eq >= text.size() || text[eq] != '=') continue;
            open = nullptr;
            for (UserAttributeEntry &a : GLOBAL_SDS_ATTR)
                if (a.scope == -1) {
                    open = &a;
                    break;
                }
            if (!open) {
                // The run must not look complete: its HDF outputs lack these.
                if (droppedAttributes++ == 0) gryvane::note_output_failure();
                continue;
            }
            open->scope = int16_t(kind);
            open->name = value_after(text, eq + 1);
        } else if (open && at(text, i, "TYPE", 4)) {
            const size_t eq = text.find('=', i + 4);
            if (eq != std::string::npos) open->numberType = type_of(value_after(text, eq + 1), open->numberType);
        } else if (open && at(text, i, "VALU", 4)) {
            const size_t eq = skip_blanks(text, i + 5);
            if (i + 5 > text.size() || eq >= text.size() || text[eq] != '=') continue;
            if (open->numberType == 0) {
                std::printf("ERROR define the parameter type before the value \n %s\n", text.c_str());
                // The attribute is missing from every later HDF product.
                gryvane::note_output_failure();
                return;
            }
            const std::string value = value_after(text, eq + 1);
            if (open->numberType == 4) {
                open->textValue = value;
            } else {
                char *end = nullptr;
                const double v = std::strtod(value.c_str(), &end);
                // A float attribute may hold NaN or infinity; an integer one cannot.
                const bool integer = open->numberType == 22 || open->numberType == 24;
                if (integer && end != value.c_str() && !std::isfinite(v))
                    gryvane::refuse_non_finite("VALUE=" + value);
                if (end != value.c_str()) open->value = v;
            }
        }
    }
}

void Ftrdec_clear_global_attr(char *, int kind) {
    if (!table_set_up()) return;
    for (UserAttributeEntry &a : GLOBAL_SDS_ATTR)
        if (a.scope == kind) a = UserAttributeEntry{};
}

namespace gryvane {
void report_dropped_attributes() {
    if (droppedAttributes == 0) return;
    std::printf("ERROR HDF file attributes no > %d: %ld attribute(s) dropped\n",
                kUserAttributeCount, droppedAttributes);
    std::fflush(stdout);
    droppedAttributes = 0;
}
}  // namespace gryvane
