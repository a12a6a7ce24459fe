// Page texts, search and selection mapping of the value viewer.
#include "content/value_page.h"

#include "app/numeric.h"
#include "hdf/hdf.h"
#include "hdf/number_types.h"
#include "imageview/pixel_value_report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

ValuePage slider = {};
int32_t BINARY = 0;

int isstringascii(const unsigned char *bytes, long count) {
    if (!bytes || count <= 0) return 0;
    long foreign = 0;
    for (long i = 0; i < count; ++i) {
        const unsigned char c = bytes[i];
        if ((c < 32 || c > 126) && c != 9 && c != 10 && c != 13) ++foreign;
    }
    const double share = 100.0 * double(foreign) / double(count);
    return long(share) <= 20 ? 1 : 0;
}

int filter_show(char *text) {
    if (!text) return 0;
    int n = 0;
    for (char *p = text; *p; ++p, ++n)
        if (*p == '-' || *p == ':') *p = ' ';
    return n;
}

namespace gryvane {

namespace {

// Bounded appends into the page buffer; what does not fit is cut off.
class PageOut {
  public:
    PageOut(char *buf, size_t cap) : buf_(buf), cap_(cap) {
        if (cap_) buf_[0] = '\0';
    }
    __attribute__((format(printf, 2, 3))) void add(const char *fmt, ...) {
        if (len_ + 1 >= cap_) return;
        va_list ap;
        va_start(ap, fmt);
        const int n = std::vsnprintf(buf_ + len_, cap_ - len_, fmt, ap);
        va_end(ap);
        if (n > 0) len_ = std::min(cap_ - 1, len_ + size_t(n));
    }
    void add_char(char c) {
        if (len_ + 1 >= cap_) return;
        buf_[len_++] = c;
        buf_[len_] = '\0';
    }

  private:
    char *buf_;
    size_t cap_;
    size_t len_ = 0;
};

bool is_paged_type(int32_t type) {
    switch (type) {
    case hdf_nt::FLOAT32: case hdf_nt::FLOAT64: case hdf_nt::INT8: case hdf_nt::UINT8:
    case hdf_nt::INT16: case hdf_nt::UINT16: case hdf_nt::INT32: case hdf_nt::UINT32:
        return true;
    default:
        return false;
    }
}

// Layer number and position in the layer of a column (or row) for tiles of side `tile`.
void add_label(PageOut &out, const char *fmt, int32_t index, int32_t tile) {
    const int32_t t = tile > 0 ? tile : 1;
    out.add(fmt, index / t + 1, index % t);
}

// Column label format of a type and base (base 2 Binary; others as Decimal).
const char *column_label(int32_t type, int base, bool calibrated) {
    const bool binary = base == 2 && !calibrated;
    switch (type) {
    case hdf_nt::FLOAT32:
        return binary ? "               %2.2d-%4d:                  " : " %2.2d-%4d:  ";
    case hdf_nt::INT8: case hdf_nt::UINT8:
        return calibrated ? " %2.2d-%4d:  " : binary ? "   %2.2d-%4d:" : "%2.2d-%4d:";
    case hdf_nt::INT16: case hdf_nt::UINT16:
        return calibrated ? " %2.2d-%4d:  " : binary ? "       %2.2d-%4d:      " : "%2.2d-%4d:";
    case hdf_nt::INT32: case hdf_nt::UINT32:
        return calibrated ? " %2.2d-%4d:  "
               : binary   ? "                 %2.2d-%4d:                "
                          : "    %2.2d-%4d:";
    default:
        return " %2.2d-%4d:  ";
    }
}

// One value of the slice at `index`, in its base; calibrated values are real numbers.
void add_cell(PageOut &out, const ImageRecord &image, long index, int base,
              ValueCalibration calibrate, int32_t row, int32_t column) {
    const int32_t type = image.numberType;
    if (calibrate) {
        out.add(" %10.5g", calibrate(row, column, hdf_nt::stored_value(image.data, index, type)));
        return;
    }
    const int bytes = hdf_nt::value_bytes(type);
    const unsigned char *p = static_cast<const unsigned char *>(image.data) + index * bytes;
    if (type == hdf_nt::FLOAT64) {
        double v;
        std::memcpy(&v, p, sizeof v);
        out.add(" %10.5g", v);
        return;
    }
    if (base == 2) {
        char bits[80];
        convert_binary(p, bits, bytes);
        out.add("%s  ", bits);
        return;
    }
    const bool hex = base == 1;
    switch (type) {
    case hdf_nt::FLOAT32: {
        uint32_t raw;
        std::memcpy(&raw, p, sizeof raw);
        float v;
        std::memcpy(&v, p, sizeof v);
        if (hex) out.add("  %08x", unsigned(raw));
        else out.add(" %10.5g", double(v));
        break;
    }
    case hdf_nt::INT8:
        if (hex) out.add("      %02x", unsigned(p[0]));
        else out.add("%8d", int(int8_t(p[0])));
        break;
    case hdf_nt::UINT8:
        if (hex) out.add("      %02x", unsigned(p[0]));
        else out.add("%8d", int(p[0]));
        break;
    case hdf_nt::INT16: case hdf_nt::UINT16: {
        uint16_t raw;
        std::memcpy(&raw, p, sizeof raw);
        if (hex) out.add("    %04x", unsigned(raw));
        else if (type == hdf_nt::INT16) out.add("%8d", int(int16_t(raw)));
        else out.add("%8d", int(raw));
        break;
    }
    case hdf_nt::INT32: case hdf_nt::UINT32: {
        uint32_t raw;
        std::memcpy(&raw, p, sizeof raw);
        if (hex) out.add(" %08x", unsigned(raw));
        else if (type == hdf_nt::INT32) out.add("%11d ", int(int32_t(raw)));
        else out.add("%11u ", unsigned(raw));
        break;
    }
    default:
        break;
    }
}

// First shown index and count along one side: the page pulled back at the far edge.
void shown_range(int32_t first, int32_t page, int32_t size, int32_t *start, int32_t *count) {
    int32_t s = first;
    if (s + page > size) s = size - page;
    if (s < 0) s = 0;
    *start = s;
    *count = std::max(0, std::min(page, size - s));
}

void write_list(const ValuePage &page, const ImageRecord &image, int base,
                ValueCalibration calibrate, PageOut &out) {
    if (!is_paged_type(image.numberType) || !image.data) return;
    if (base == 3) base = 0;  // a list shows its Decimal text in Character base
    int32_t start = 0, count = 0;
    if (image.width > 1) shown_range(page.first_column, page.page_width, image.width, &start, &count);
    else if (image.height > 1) shown_range(page.first_row, page.page_height, image.height, &start, &count);
    else count = image.width == 1 && image.height == 1 ? 1 : 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = start + i;
        if (i % 15 == 0) out.add("%8d:", index + 1);
        add_cell(out, image, index, base, calibrate, 0, index);
        if (i % 15 == 14) out.add_char('\n');
    }
    if (count > 0) out.add_char('\n');
}

}  // namespace

size_t value_page_layout(ValuePage &page, int32_t width, int32_t height) {
    if (width > 1 && height > 1) {
        if (width != page.laid_width || height != page.laid_height) {
            page.laid_width = width;
            page.laid_height = height;
            page.page_limit = VALUE_PAGE_SIDE;
            page.first_column = page.first_row = 0;
            page.page_width = std::min(width, VALUE_PAGE_SIDE);
            page.page_height = std::min(height, VALUE_PAGE_SIDE);
        }
    } else {
        page.laid_width = width;
        page.laid_height = height;
        page.first_column = page.first_row = 0;
        page.page_limit = std::min(width < 2 ? height : width, VALUE_LIST_LIMIT);
        page.page_width = std::max(0, std::min(width, page.page_limit));
        page.page_height = std::max(0, std::min(height, page.page_limit));
    }
    page.hit_row = page.hit_column = 0;
    page.search_at_hit = 1;
    return size_t(std::max(0, page.page_width)) *
           (size_t(std::max(0, page.page_height)) * 64 + 192);
}

void write_value_page(const ValuePage &page, const ImageRecord &image, int base,
                      ValueCalibration calibrate, char *buf, size_t cap) {
    if (!buf || !cap) return;
    PageOut out(buf, cap);
    if (page.page_width < 2 || page.page_height <= 1) {
        write_list(page, image, base, calibrate, out);
        return;
    }
    const int32_t type = image.numberType;
    int32_t c0, columns, r0, rows;
    shown_range(page.first_column, page.page_width, image.width, &c0, &columns);
    shown_range(page.first_row, page.page_height, image.height, &r0, &rows);
    out.add("File size %dX%d Show size %d -> %d X %d -> %d\n", image.width, image.height,
            page.first_column, page.first_column + page.page_width, page.first_row,
            page.first_row + page.page_height);
    if (!is_paged_type(type) || !image.data) return;
    const bool calibrated = calibrate != nullptr;
    if (base == 3 && type == hdf_nt::UINT8 && !calibrated) {
        const unsigned char *bytes = static_cast<const unsigned char *>(image.data);
        for (int32_t r = r0; r < r0 + rows; ++r) {
            for (int32_t c = c0; c < c0 + columns; ++c) {
                const unsigned char ch = bytes[long(r) * image.width + c];
                if (ch) out.add_char(char(ch));
            }
            out.add_char('\n');
        }
        return;
    }
    if (base == 3) base = 0;  // Character base applies to 8-bit unsigned pages only
    const char *label = column_label(type, base, calibrated);
    out.add("        ");
    for (int32_t c = c0; c < c0 + columns; ++c) add_label(out, label, c, image.tileWidth);
    out.add_char('\n');
    for (int32_t r = r0; r < r0 + rows; ++r) {
        add_label(out, "%2.2d-%4d:", r, image.tileHeight);
        for (int32_t c = c0; c < c0 + columns; ++c)
            add_cell(out, image, long(r) * image.width + c, base, calibrate, r, c);
        out.add_char('\n');
    }
}

namespace {

bool matches(const ImageRecord &image, long index, float v) {
    const int bytes = hdf_nt::value_bytes(image.numberType);
    const unsigned char *p = static_cast<const unsigned char *>(image.data) + index * bytes;
    const int64_t whole = float_to_int<int64_t>(double(v));
    switch (image.numberType) {
    case hdf_nt::FLOAT32: {
        float s;
        std::memcpy(&s, p, sizeof s);
        return s == v;
    }
    case hdf_nt::FLOAT64: {
        double s;
        std::memcpy(&s, p, sizeof s);
        return s == double(v);
    }
    case hdf_nt::INT8: case hdf_nt::UINT8:
        return p[0] == uint8_t(uint64_t(whole) & 0xffu);
    case hdf_nt::INT16: case hdf_nt::UINT16: {
        uint16_t s;
        std::memcpy(&s, p, sizeof s);
        return s == uint16_t(uint64_t(whole) & 0xffffu);
    }
    case hdf_nt::INT32: {
        int32_t s;
        std::memcpy(&s, p, sizeof s);
        return !std::isnan(v) && double(s) == std::trunc(double(v));
    }
    case hdf_nt::UINT32: {
        uint32_t s;
        std::memcpy(&s, p, sizeof s);
        return s == uint32_t(uint64_t(whole) & 0xffffffffu);
    }
    default:
        return false;
    }
}

int32_t pulled_back(int32_t origin, int32_t page, int32_t size) {
    if (origin + page > size) origin = size - page;
    return origin < 0 ? 0 : origin;
}

}  // namespace

SearchOutcome value_page_search(ValuePage &page, const ImageRecord &image, bool calibrated,
                                const std::string &text) {
    if (!page.page_text || page.page_width < 2 || page.page_height < 2 || calibrated ||
        text.empty() || !image.data)
        return SearchOutcome::Skipped;
    float v = 0.0f;
    if (std::sscanf(text.c_str(), "%g", &v) != 1) return SearchOutcome::NotNumber;
    int32_t row = page.hit_row < 0 ? 0 : page.hit_row;
    int32_t column = page.hit_column < 0 ? 0 : page.hit_column + (page.search_at_hit ? 0 : 1);
    if (column >= image.width) {
        column = 0;
        ++row;
    }
    if (row >= image.height) row = column = 0;
    for (int32_t r = row; r < image.height; ++r) {
        for (int32_t c = (r == row ? column : 0); c < image.width; ++c) {
            if (!matches(image, long(r) * image.width + c, v)) continue;
            page.hit_row = r;
            page.hit_column = c;
            page.first_row = pulled_back(r, page.page_height, image.height);
            page.first_column = pulled_back(c, page.page_width, image.width);
            page.search_at_hit = 0;
            return SearchOutcome::Hit;
        }
    }
    page.first_row = page.first_column = 0;
    page.hit_row = page.hit_column = 0;
    page.search_at_hit = 1;
    return SearchOutcome::Miss;
}

void value_page_scroll_column(ValuePage &page, int32_t column) {
    page.first_column = column;
    page.hit_column = column;
    page.search_at_hit = 0;
}

void value_page_scroll_row(ValuePage &page, int32_t row) {
    page.first_row = row;
    page.hit_row = row;
    page.search_at_hit = 0;
}

namespace {

// The page's lines as (start, length) without their line ends.
struct Line {
    long start, length;
};

std::vector<Line> lines_of(const char *page, long size) {
    std::vector<Line> lines;
    long start = 0;
    for (long i = 0; i < size; ++i) {
        if (page[i] != '\n') continue;
        lines.push_back({start, i - start});
        start = i + 1;
    }
    if (start < size) lines.push_back({start, size - start});
    return lines;
}

long line_of(const std::vector<Line> &lines, long position) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (position <= lines[i].start + lines[i].length) return long(i);
    return long(lines.size()) - 1;
}

// The first `limit` characters of a line, labels turned into blanks.
std::string filtered(const char *page, const Line &line, long limit) {
    std::string s(page + line.start, size_t(std::min(line.length, limit)));
    std::vector<char> b(s.begin(), s.end());
    b.push_back('\0');
    filter_show(b.data());
    return std::string(b.data());
}

bool read_pair(const std::string &text, int *a, int *b) {
    return std::sscanf(text.c_str(), "%d %d", a, b) == 2;
}

struct LabelPair {
    int layer, index;
    long last;  // position of the label's last character (its colon)
};

}  // namespace

bool value_page_selection(const char *page, const std::string &selection, long first,
                          long last, int32_t tileWidth, int32_t tileHeight, PixelBox *box) {
    if (!page || selection.empty() || !box) return false;
    const long size = long(std::strlen(page));
    if (first < 0 || last < first || last >= size) return false;
    const char *hit = std::strstr(page, selection.c_str());
    if (!hit) return false;
    if (hit + 2 <= page + size && std::strstr(hit + 2, selection.c_str())) return false;
    const std::vector<Line> lines = lines_of(page, size);
    if (lines.size() < 3) return false;

    const long firstLine = line_of(lines, first);
    long startLine = std::max(2L, firstLine);
    long endLine = line_of(lines, last);
    if (page[last] == '\n') endLine = std::min(long(lines.size()) - 1, endLine + 1);
    endLine = std::max(2L, endLine);
    const long startOffset = first - lines[size_t(firstLine)].start;
    const long endOffset = last - lines[size_t(line_of(lines, last))].start;

    // Row labels, with the last line of the page as the fallback.
    int lastLayer = 0, lastRow = 0;
    const bool lastRead = read_pair(filtered(page, lines.back(), 40), &lastLayer, &lastRow);
    int startLayer, startRow, endLayer, endRow;
    if (!read_pair(filtered(page, lines[size_t(startLine)], 1024), &startLayer, &startRow)) {
        if (!lastRead) return false;
        startLayer = lastLayer;
        startRow = lastRow;
    }
    if (!read_pair(filtered(page, lines[size_t(endLine)], 1024), &endLayer, &endRow)) {
        if (!lastRead) return false;
        endLayer = lastLayer;
        endRow = lastRow;
    }

    // Column labels of the second line: each pair's cell reaches up to its colon and the
    // blanks after it, so that every character of a value cell maps to its column.
    const std::string labels = filtered(page, lines[1], lines[1].length);
    std::vector<LabelPair> pairs;
    const char *s = labels.c_str();
    long pos = 0;
    for (;;) {
        int a, b, n = 0;
        if (std::sscanf(s + pos, "%d %d%n", &a, &b, &n) != 2 || n <= 0) break;
        pos += n;
        pairs.push_back({a, b, pos});
    }
    if (pairs.empty()) return false;
    long trailing = long(labels.size()) - pairs.back().last - 1;
    if (trailing < 0) trailing = 0;
    for (LabelPair &p : pairs) p.last += trailing;
    auto column_at = [&](long offset) {
        for (const LabelPair &p : pairs)
            if (p.last >= offset) return p;
        return pairs.back();
    };
    const LabelPair c1 = column_at(startOffset), c2 = column_at(endOffset);

    const int tw = tileWidth > 0 ? tileWidth : 1, th = tileHeight > 0 ? tileHeight : 1;
    auto place = [](int layer, int index, int tile) {
        const long v = (long(layer) - 1) * tile + index;
        return v < 0 ? index : int(v);
    };
    int x1 = place(c1.layer, c1.index, tw), x2 = place(c2.layer, c2.index, tw);
    int y1 = place(startLayer, startRow, th), y2 = place(endLayer, endRow, th);
    box->x1 = std::min(x1, x2);
    box->x2 = std::max(x1, x2);
    box->y1 = std::min(y1, y2);
    box->y2 = std::max(y1, y2);
    return true;
}

}  // namespace gryvane
