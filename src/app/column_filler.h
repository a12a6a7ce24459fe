#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace gryvane {

// The bottom-pixel filler over a w x h plane, one column at a time. Upward once: the
// first data below row 0 is copied into the row just above it. Downward count + 1 times
// (count lowered to 50 and stored back): the last data above the last row is copied into
// the row just below it. A copy only ever lands in an empty cell, so a granule's own
// first and last rows are never overwritten by their neighbours. A negative count is off.
// empty(r, c) tells an empty cell; copy(fromRow, toRow, c) moves one value.
template <typename Empty, typename Copy>
void fill_column_ends(long w, long h, int &count, Empty empty, Copy copy) {
    if (count < 0) return;
    if (count > 50) count = 50;
    if (w < 1 || h < 2) return;
    for (long c = 0; c < w; c++)
        for (long r = 1; r < h; r++)
            if (!empty(r, c)) {
                if (empty(r - 1, c)) copy(r, r - 1, c);
                break;
            }
    for (int pass = 0; pass <= count; pass++)
        for (long c = 0; c < w; c++)
            for (long r = h - 2; r >= 0; r--)
                if (!empty(r, c)) {
                    if (empty(r + 1, c)) copy(r, r + 1, c);
                    break;
                }
}

// The same, flagging in `filled` (w x h, row-major) each cell the filler wrote; left empty
// when the filler is off.
template <typename Empty, typename Copy>
void fill_column_ends(long w, long h, int &count, Empty empty, Copy copy, std::vector<uint8_t> *filled) {
    filled->clear();
    if (count < 0 || w < 1 || h < 2) return fill_column_ends(w, h, count, empty, copy);
    filled->assign(size_t(w) * size_t(h), 0);
    fill_column_ends(w, h, count, empty, [&](long from, long to, long c) {
        copy(from, to, c);
        (*filled)[size_t(to) * size_t(w) + size_t(c)] = 1;
    });
}

// The cells of a mosaic that a filler made rather than a granule's own pixels. A later
// granule's real pixel takes such a cell (first wins only among real pixels); they are
// few (some rows per column and granule), so they are kept as a set.
class FillerCells {
public:
    bool empty() const { return cells_.empty(); }
    bool has(long row, long column) const { return cells_.count(key(row, column)) != 0; }
    void set(long row, long column, bool filled) {
        if (filled) cells_.insert(key(row, column));
        else if (!cells_.empty()) cells_.erase(key(row, column));
    }
    // Forgets every cell; the mosaic is now width x height.
    void reset(long width, long height) {
        cells_.clear();
        width_ = width, height_ = height;
    }
    bool sized(long width, long height) const { return width_ == width && height_ == height; }

private:
    uint64_t key(long row, long column) const { return uint64_t(row) * uint64_t(width_) + uint64_t(column); }
    long width_ = 0, height_ = 0;
    std::unordered_set<uint64_t> cells_;
};

// The filler cells of mosaic `target` (a file, or a file and a data set), W x H, kept for
// the run; emptied when `fresh` (the mosaic is cleared or made anew) or of another size.
FillerCells &filler_cells(const std::string &target, long W, long H, bool fresh);

// How one granule row merges into a mosaic row: `filled` flags the update row's cells
// that the filler made (null: none), `marks` the mosaic's filler cells (null: not kept),
// `row` the mosaic row and `column0` the mosaic column of the merged row's first cell.
struct FillerRow {
    const uint8_t *filled = nullptr;
    FillerCells *marks = nullptr;
    long row = 0, column0 = 0;
};

// Whether the mosaic cell at merged-row index `at` takes the value of update cell `j`: an
// empty cell takes any value, a cell that a filler made takes a real pixel. Keeps the marks.
inline bool takes_granule_value(const FillerRow &f, long at, long j, bool cellEmpty, bool valueEmpty) {
    if (valueEmpty) return false;
    const bool filled = f.filled && f.filled[j];
    if (cellEmpty) {
        if (f.marks) f.marks->set(f.row, f.column0 + at, filled);
        return true;
    }
    if (filled || !f.marks || f.marks->empty() || !f.marks->has(f.row, f.column0 + at)) return false;
    f.marks->set(f.row, f.column0 + at, false);
    return true;
}

}  // namespace gryvane
