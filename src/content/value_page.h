// Pages of the value viewer: the page state, the page text of a slice in each number base,
// the search for a value and the mapping of a selected block back to slice pixels. Pure
// logic over the image record; the viewer's form and callbacks live in value_viewer.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ImageRecord;

// Page state of the value viewer.
struct ValuePage {
    int32_t first_column;  // first column of the page (0-based)
    int32_t first_row;     // first row of the page (0-based)
    int32_t laid_width;    // slice size of the last layout
    int32_t laid_height;
    int32_t page_width;    // columns on a page
    int32_t page_height;   // rows on a page
    int32_t page_limit;    // largest page side: 50, or up to 32000 for one-dimensional slices
    int32_t hit_row;       // last search hit (0-based)
    int32_t hit_column;
    char *page_text;       // page_width x (page_height x 64 + 192) bytes; null when none
    // Set by a layout and by a miss: the next search examines the last hit itself, so that a
    // value at row 0, column 0 can be found.
    int32_t search_at_hit;
};
extern ValuePage slider;

// Number base of the page: 0 Decimal, 1 Hexadecimal, 2 Binary, 3 Character.
extern int32_t BINARY;

// 1 when at most 20 percent of the bytes are other than printable, tab, line feed or
// carriage return.
int isstringascii(const unsigned char *bytes, long count);
// Every "-" and ":" becomes a blank, in place; returns the length.
int filter_show(char *text);

namespace gryvane {

constexpr int32_t VALUE_PAGE_SIDE = 50;
constexpr int32_t VALUE_LIST_LIMIT = 32000;

// Lays the page out for a slice of width x height (origin kept when the two-dimensional
// size did not change); the last hit returns to row 0, column 0. Returns the size of the
// page buffer to allocate.
size_t value_page_layout(ValuePage &page, int32_t width, int32_t height);

// Calibrated value of the slice value at (row, column); null: the page is uncalibrated.
using ValueCalibration = double (*)(int32_t row, int32_t column, double value);

// Writes the page text of `image` in `base` into buf (at most cap bytes, always
// terminated when cap > 0): the two-dimensional page, or the list of a one-dimensional
// slice when the page is narrower than 2 or at most one row high.
void write_value_page(const ValuePage &page, const ImageRecord &image, int base,
                      ValueCalibration calibrate, char *buf, size_t cap);

enum class SearchOutcome { Skipped, NotNumber, Hit, Miss };
// Finds the next value equal to `text` from one past the last hit (from the last hit itself
// after a layout or a miss). A hit moves the origin there (pulled back at the edges); a miss
// puts origin and hit to 0, 0. Nothing happens on a page that is not two-dimensional, a
// calibrated page, no page text or an empty search text.
SearchOutcome value_page_search(ValuePage &page, const ImageRecord &image, bool calibrated,
                                const std::string &text);

// A scroll bar moved the page to a column or a row; the next search starts after it.
void value_page_scroll_column(ValuePage &page, int32_t column);
void value_page_scroll_row(ValuePage &page, int32_t row);

struct PixelBox {
    int x1, y1, x2, y2;
};
// The pixels of the slice that a selection of page text covers: `selection` is the
// selected text, `first` and `last` the page positions of its first and last characters.
// False when the selection is not unique on the page, the page has fewer than three lines
// or its labels cannot be read. Tile sizes not above 0 count as 1.
bool value_page_selection(const char *page, const std::string &selection, long first,
                          long last, int32_t tileWidth, int32_t tileHeight, PixelBox *box);

}  // namespace gryvane
