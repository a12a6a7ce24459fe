/*
 * Finds the key=value entries of HDF-EOS structure metadata inside the raw bytes of a file and
 * makes damaged copies of those bytes. draw_struct_metadata_damage lists the entries with
 * struct_metadata_values, then tries kinds and entries in seeded order through
 * damage_struct_metadata until one applies. An entry holds byte offsets, so it is valid only for
 * the string it was listed from. Each damage keeps the total length, which leaves everything else
 * in the file at its old offset. An empty string means that the damage does not apply.
 */
#include "support/metadata_damage.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>

namespace gryvane_test {

namespace {

// The whole text has to parse: "12.5" passes, "12a" and "(1,2)" do not.
bool is_number(const std::string &text) {
    if (text.empty()) return false;
    char *end = nullptr;
    std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

std::string unquoted(const std::string &v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}

// The bytes of the metadata: from its first structure group to the end of the last one.
bool metadata_span(const std::string &bytes, size_t *from, size_t *to) {
    // npos is the largest size_t, so the minimum picks whichever group is present and comes first,
    // and is npos only when both are missing.
    const size_t swath = bytes.find("GROUP=SwathStructure");
    const size_t grid = bytes.find("GROUP=GridStructure");
    *from = std::min(swath, grid);
    if (*from == std::string::npos) return false;
    // The end of the grid structure is preferred and that of the swath structure is the fallback.
    // Without either, the span runs to the first zero byte, or to the end of the data.
    size_t end = bytes.find("END_GROUP=GridStructure", *from);
    if (end == std::string::npos) end = bytes.find("END_GROUP=SwathStructure", *from);
    *to = end == std::string::npos ? bytes.find('\0', *from) : end;
    if (*to == std::string::npos) *to = bytes.size();
    return true;
}

// The value of `key` on its line inside [from, to), up to the end of the line.
bool line_value(const std::string &bytes, const std::string &key, size_t from, size_t to,
                size_t *at, size_t *length) {
    const size_t k = bytes.find(key + "=", from);
    if (k == std::string::npos || k >= to) return false;
    *at = k + key.size() + 1;
    *length = std::min(bytes.find('\n', *at), to) - *at;
    return true;
}

// Exchanges the two corner values of the grid around v, even when their texts differ in length.
// Returns an empty string when the group or one of the corners is not found.
std::string swapped_corners(const std::string &bytes, const MetadataValue &v) {
    size_t from = 0, to = 0;
    if (!metadata_span(bytes, &from, &to)) return "";
    // The grid group holding the value.
    const size_t open = bytes.rfind("GROUP=GRID_", v.line);
    const size_t close = bytes.find("END_GROUP=GRID_", v.line);
    if (open == std::string::npos || open < from || close == std::string::npos) return "";
    size_t ul = 0, ulLength = 0, lr = 0, lrLength = 0;
    if (!line_value(bytes, "UpperLeftPointMtrs", open, close, &ul, &ulLength) ||
        !line_value(bytes, "LowerRightMtrs", open, close, &lr, &lrLength))
        return "";
    // Ordered by position, so the splice below works whichever corner the file lists first.
    const size_t first = std::min(ul, lr), second = std::max(ul, lr);
    const size_t firstLength = first == ul ? ulLength : lrLength;
    const size_t secondLength = first == ul ? lrLength : ulLength;
    // Five pieces: before, second value, the text between, first value, after. With values of 5
    // and 7 bytes the text between moves by 2, but the total length stays the same.
    return bytes.substr(0, first) + bytes.substr(second, secondLength) +
           bytes.substr(first + firstLength, second - first - firstLength) +
           bytes.substr(first, firstLength) + bytes.substr(second + secondLength);
}

}  // namespace

const char *damage_name(MetadataDamage kind) {
    switch (kind) {
        case MetadataDamage::Letters: return "letters";
        case MetadataDamage::Blanks: return "blanks";
        case MetadataDamage::Huge: return "huge";
        case MetadataDamage::Negative: return "negative";
        case MetadataDamage::SwappedCorners: return "swapped corners";
        case MetadataDamage::Missing: return "missing";
    }
    return "?";
}

// Returns the entries in file order; a list gives one entry for the whole and then one per
// element. Lines without an equals sign are skipped.
std::vector<MetadataValue> struct_metadata_values(const std::string &bytes) {
    std::vector<MetadataValue> values;
    size_t from = 0, to = 0;
    if (!metadata_span(bytes, &from, &to)) return values;
    std::string group;
    for (size_t line = from; line < to;) {
        const size_t eol = std::min(bytes.find('\n', line), to);
        size_t k = line;
        while (k < eol && (bytes[k] == '\t' || bytes[k] == ' ')) k++;
        const size_t equals = bytes.find('=', k);
        if (equals < eol) {
            const std::string key = bytes.substr(k, equals - k);
            const size_t at = equals + 1;
            size_t length = eol - at;
            // The carriage return belongs to the line ending, so damage must not overwrite it.
            if (length && bytes[at + length - 1] == '\r') length--;
            const std::string value = bytes.substr(at, length);
            // A new grid or swath begins, so the old name is dropped; entries up to its GridName
            // or SwathName line have an empty group.
            if (key == "GROUP" && (value.rfind("GRID_", 0) == 0 || value.rfind("SWATH_", 0) == 0))
                group.clear();
            if (key == "GridName" || key == "SwathName") group = unquoted(value);
            // Group and object names too: a damaged one joins or splits groups.
            if (!key.empty() && key.find(' ') == std::string::npos) {
                const bool list = length >= 2 && value.front() == '(' && value.back() == ')';
                // Element -1 marks the whole value. For a list the brackets stay outside the
                // range: "(10,20)" at byte 50 gives a whole at 51 of length 5, and elements at 51
                // and 54 of length 2.
                MetadataValue whole{group, key, -1, k, list ? at + 1 : at, list ? length - 2 : length};
                values.push_back(whole);
                if (list) {
                    int element = 0;
                    // The comparison includes the end position so that an empty last element
                    // counts, and "()" yields one element of length 0.
                    for (size_t p = whole.at; p <= whole.at + whole.length; element++) {
                        const size_t comma = std::min(bytes.find(',', p), whole.at + whole.length);
                        values.push_back({group, key, element, k, p, comma - p});
                        p = comma + 1;
                    }
                }
            }
        }
        line = eol + 1;
    }
    return values;
}

std::string damage_struct_metadata(const std::string &bytes, const MetadataValue &v,
                                   MetadataDamage kind) {
    if (v.at + v.length > bytes.size()) return "";
    const std::string text = bytes.substr(v.at, v.length);
    std::string changed;
    switch (kind) {
        case MetadataDamage::Letters:
            // From "a" on, never a number: no "inf", "nan" or exponent first.
            for (size_t i = 0; i < text.size(); i++) changed += char('a' + i % 26);
            break;
        case MetadataDamage::Blanks: changed.assign(text.size(), ' '); break;
        case MetadataDamage::Huge:
            if (!is_number(text)) return "";
            // At least nine thousand million, whatever the unit.
            if (text.size() < 3) return "";
            // Padded with leading zeros to the old length: "1234567" becomes "0009e99", and a
            // three-character number becomes "9e9".
            changed = text.size() >= 4 ? std::string(text.size() - 4, '0') + "9e99" : "9e9";
            break;
        case MetadataDamage::Negative:
            if (!is_number(text) || text[0] == '-') return "";
            // The last character makes room for the sign: "1200" becomes "-120", while a single
            // digit leaves just "-".
            changed = "-" + text.substr(0, text.size() - 1);
            break;
        case MetadataDamage::SwappedCorners: {
            if (v.key != "UpperLeftPointMtrs" || v.element != -1) return "";
            const std::string swapped = swapped_corners(bytes, v);
            // Equal corners swap to the same bytes, which would be no damage.
            return swapped == bytes ? "" : swapped;
        }
        case MetadataDamage::Missing: {
            if (v.element != -1) return "";
            // For a list the range stops before the closing bracket, so one more byte is blanked.
            // The blanks run from the key to the end of the value, and the line break stays.
            const size_t end = v.at + v.length + (bytes[v.at - 1] == '(' ? 1 : 0);
            std::string out = bytes;
            std::fill(out.begin() + long(v.line), out.begin() + long(end), ' ');
            return out;
        }
    }
    // Rejects a replacement that changes nothing, such as blanking an empty or already blank
    // value.
    if (changed.empty() || changed == text) return "";
    std::string out = bytes;
    out.replace(v.at, v.length, changed);
    return out;
}

DrawnMetadataDamage draw_struct_metadata_damage(const std::string &bytes, uint32_t seed) {
    DrawnMetadataDamage drawn;
    const std::vector<MetadataValue> values = struct_metadata_values(bytes);
    if (values.empty()) return drawn;
    static const char *const kPlacing[] = {"UpperLeftPointMtrs", "LowerRightMtrs", "ProjParams",
                                           "Projection", "XDim", "YDim"};
    // The entries that place a grid on the map, both as whole values and as single elements.
    std::vector<MetadataValue> placing;
    for (const MetadataValue &v : values)
        if (std::find(std::begin(kPlacing), std::end(kPlacing), v.key) != std::end(kPlacing))
            placing.push_back(v);
    std::mt19937 random(seed);
    const size_t kinds = sizeof kMetadataDamages / sizeof kMetadataDamages[0];
    const size_t firstKind = random() % kinds;
    // About half of the draws are limited to the placing entries, when there are any, which would
    // otherwise be rare among all the names and sizes.
    const bool placed = !placing.empty() && random() % 2 == 0;
    // Another kind where the one drawn applies nowhere (a swath has no corners to swap).
    for (size_t k = 0; k < kinds && drawn.bytes.empty(); k++) {
        const MetadataDamage kind = kMetadataDamages[(firstKind + k) % kinds];
        const std::vector<MetadataValue> &from = placed ? placing : values;
        // Goes through all candidates in shuffled order, so a kind is given up only after it has
        // failed on each of them.
        std::vector<size_t> order(from.size());
        for (size_t i = 0; i < order.size(); i++) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (const size_t i : order) {
            std::string out = damage_struct_metadata(bytes, from[i], kind);
            if (out.empty()) continue;
            drawn.bytes = std::move(out);
            drawn.value = from[i];
            drawn.kind = kind;
            drawn.said = "metadata " + from[i].group + " " + from[i].key +
                         (from[i].element >= 0 ? "[" + std::to_string(from[i].element) + "]" : "") +
                         " \"" + bytes.substr(from[i].at, from[i].length) + "\": " + damage_name(kind);
            break;
        }
    }
    // The bytes are still empty here when no kind applied to the candidates, so a caller has to
    // check them before use.
    return drawn;
}

}  // namespace gryvane_test
