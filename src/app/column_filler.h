#pragma once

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

}  // namespace gryvane
