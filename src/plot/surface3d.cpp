// 3-D surface picture of a plot window: the image map's values as heights in the view
// cube, painted from far to near with runs to the level plane, the floor and ceiling
// maps, hole filling, and the graphic colours folded into the map table for a page.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/display.h"
#include "app/numeric.h"
#include "plot/plot.h"
#include "plot/xplot.h"

using gryvane::float_to_int;

namespace {

constexpr uint16_t EMPTY = 8421;  // no-data value of 16-bit pictures

bool valid(int n) { return n >= 0 && n < PLOT_WINDOWS; }

// Cells of a W x H grid in the order the view paints them, far side first.
template <typename F> void traverse(int order, int W, int H, F cell) {
    // Orders 0 and 2 walk row by row, the others column by column, and later cells overwrite
    // earlier ones, so a changed direction changes what hides what. compute_image3D stores the
    // outer index of this walk for its hidden-line test, so the two must change together.
    switch (order) {
    case 0:
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i) cell(i, j);
        break;
    case 1:
        for (int i = 0; i < W; ++i)
            for (int j = 0; j < H; ++j) cell(i, j);
        break;
    case 2:
        for (int j = H - 1; j >= 0; --j)
            for (int i = 0; i < W; ++i) cell(i, j);
        break;
    default:
        for (int i = W - 1; i >= 0; --i)
            for (int j = 0; j < H; ++j) cell(i, j);
        break;
    }
}

// The floor (z = -1) or ceiling (z = +1) map: colour index + 1000 while painting.
void paint_plane(const float *F, const uint16_t *I, uint16_t *P, int W, int H, double z,
                 const View3DRecord &v) {
    const bool fill = v.options[3] != 0;
    // W / 2 is an integer division: with W = 5 the columns become -1, -0.5, 0, 0.5 and 1, with W =
    // 4 they stop at 0.5. compute_image3D uses the same halves, which keeps planes and surface
    // aligned.
    const float hx = float(W / 2), hy = float(H / 2);
    traverse(v.order, W, H, [&](int i, int j) {
        size_t k = size_t(j) * size_t(W) + size_t(i);
        if (F[k] == PLOT_MISSING || !std::isfinite(F[k])) return;
        int c, r;
        // The pixel is stored below with no range test, so a true result from proj_trd has to mean
        // a column and row inside W x H.
        if (!proj_trd(float(i) / hx - 1.0f, float(j) / hy - 1.0f, z, &c, &r, &v)) return;
        // The added 1000 keeps plane pixels apart from surface colours (up to 255) and from EMPTY,
        // so proj_smooth3D neither spreads the floor nor fills over it.
        uint16_t value = v.order < 2 || fill ? uint16_t(I[k] + 1000) : uint16_t(EMPTY + 1000);
        P[size_t(r) * size_t(W) + size_t(c)] = value;
    });
}

// Turns a data value into a height in the view cube, whose floor is -1. With zmin 0, zmax 10 and
// scale 1 the value 5 gives -0.5 and 10 gives 0; scale 2 lifts 10 to the ceiling at +1.
float cube_z(float value, double zmin, double zmax, float scale) {
    double range = zmax - zmin;
    // A flat surface sits on its own lowest level instead of dividing by zero.
    if (!(range > 0.0)) return -1.0f;
    return float(scale * (value - zmin) / range - 1.0);
}

}  // namespace

// Paints a run between two pixels into P and, when X is given, its index into X. The end with the
// larger column, or the larger row in a vertical run, is left out, so a run of one point paints
// nothing. With value EMPTY the run changes X alone.
void draw_line3D(int x1, int y1, int x2, int y2, uint16_t *P, uint16_t *X, int W, int H,
                 int value, int indexValue) {
    if (!X && value == EMPTY) return;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    auto put = [&](int c, int r) {
        size_t k = size_t(r) * size_t(W) + size_t(c);
        if (!X) {
            P[k] = uint16_t(value);
        } else if (value != EMPTY) {
            P[k] = uint16_t(value);
            X[k] = uint16_t(indexValue);
        } else {
            X[k] = uint16_t(indexValue);
        }
    };
    // A vertical run has no slope and is painted by rows. Since hi is excluded, rows 3 and 7 paint
    // 3 to 6, and a run that leaves the picture at the bottom stops at row H - 2.
    if (x1 == x2) {
        if (y1 == y2 || x1 < 0 || x1 >= W) return;
        int lo = std::min(y1, y2), hi = std::max(y1, y2);
        if (hi > H - 1) hi = H - 1;
        if (lo < 0) lo = 0;
        for (int r = lo; r < hi; ++r) put(x1, r);
        return;
    }
    if (y1 == y2) {
        if (y1 < 0 || y1 >= H || x1 >= W) return;
        for (int c = std::max(x1, 0); c < std::min(x2, W - 1); ++c) put(c, y1);
        return;
    }
    // One pixel is set per column, so a steep run has gaps: from (0, 0) to (2, 10) the slope is 5
    // and rows 0 and 5 are set. For a filled surface proj_smooth3D closes small gaps afterwards.
    float m = float(y2 - y1) / float(x2 - x1);
    float t = float(y1) - m * float(x1);
    if (x2 <= 0 || x1 >= W) return;
    for (int c = std::max(x1, 0); c < std::min(x2, W - 1); ++c) {
        int r = float_to_int<int>(m * float(c) + t);
        // Skipped rather than ended, because a line that starts above or below the picture may
        // enter it further right.
        if (r < 0 || r >= H) continue;
        put(c, r);
    }
}

// Closes small holes in the painted surface, rows first, so the column pass also builds on pixels
// the row pass filled. A hole takes the colour and the index of the last surface pixel before it;
// copying the index keeps the hidden-line test in step with the picture.
void proj_smooth3D(uint16_t *P, uint16_t *X, int W, int H) {
    // One line of `count` pixels `stride` apart from `first`.
    auto line = [&](size_t first, size_t stride, int count) {
        auto at = [&](int p) { return first + size_t(p) * stride; };
        int e = -1;
        for (int p = count - 1; p >= 0; --p)
            if (P[at(p)] <= 255) {
                e = p;
                break;
            }
        // Without a surface pixel beyond the first place there is no gap between two of them to
        // close.
        if (e <= 0) return;
        bool have = false;
        uint16_t colour = 0, index = 0;
        for (int p = 0; p < e; ++p) {
            uint16_t v = P[at(p)];
            if (v <= 255) {
                have = true;
                colour = v;
                index = X[at(p)];
            } else if (v == EMPTY && have) {
                bool found = false;
                // Looks up to four pixels ahead, short of e itself. With colours at 10 and 15 and
                // e further on, pixels 11 to 14 are filled; with the second colour at 16, pixel 11
                // finds nothing.
                for (int q = p + 1; q <= p + 4 && q <= e - 1; ++q)
                    if (P[at(q)] <= 255) {
                        found = true;
                        break;
                    }
                if (found) {
                    P[at(p)] = colour;
                    X[at(p)] = index;
                } else {
                    // Forgetting the colour leaves a wide gap wholly open. Otherwise its last four
                    // pixels would see the far side and be filled on their own.
                    have = false;
                }
            }
        }
    };
    for (int r = 0; r < H; ++r) line(size_t(r) * size_t(W), 1, W);
    for (int c = 0; c < W; ++c) line(size_t(c), size_t(W), H);
}

// Finds table entries for the graphic colours marked EMPTY in slots, in three stages: an entry
// that has the colour already, an entry no pixel uses, and an entry freed by moving its pixels to
// the nearest other colour. toPlace must equal the number of EMPTY slots on entry, since what is
// left of it counts the merging rounds. P is renumbered; the tables are just read.
void Krv_anal_ima_lut(long count, uint16_t *red, uint16_t *green, uint16_t *blue, uint16_t *P,
                      int *slots, int toPlace) {
    long histogram[256] = {};
    for (long k = 0; k < count; ++k)
        if (P[k] < 256) ++histogram[P[k]];
    int r[256];
    // The new entry for each old one, plus 1. The offset leaves the sign free to mark merged
    // entries, which a plain 0 could not do for entry 0.
    for (int e = 0; e < 256; ++e) r[e] = e + 1;
    // Entries handed to a graphic colour are never handed to another one.
    bool taken[256] = {};
    for (int k = 0; k < 16; ++k) {
        if (slots[k] != EMPTY) continue;
        for (int e = 0; e < 256; ++e)
            if (red[e] == RGB[k].red && green[e] == RGB[k].green && blue[e] == RGB[k].blue) {
                slots[k] = e;
                taken[e] = true;
                --toPlace;
                break;
            }
    }
    bool anyEmpty = false;
    for (int e = 0; e < 256; ++e)
        if (histogram[e] == 0) anyEmpty = true;
    if (anyEmpty) {
        // The search resumes behind the last entry handed out; those before it were in use or
        // taken, so no free one is missed.
        int start = 0;
        for (int k = 0; k < 16; ++k) {
            if (slots[k] != EMPTY) continue;
            for (int e = start; e < 256; ++e)
                if (histogram[e] == 0 && !taken[e]) {
                    slots[k] = e;
                    taken[e] = true;
                    --toPlace;
                    start = e + 1;
                    break;
                }
        }
    }
    for (int round = toPlace; round > 0; --round) {
        float best = 1e30f;
        int l = -1, m = -1;
        for (int a = 0; a < 256; ++a) {
            // A value of 0 or less means the entry took part in an earlier merge, on either side.
            // Leaving both sides out stops pixels from being sent to an entry that has itself
            // moved away.
            if (r[a] <= 0 || taken[a]) continue;
            for (int b = 0; b < 256; ++b) {
                if (b == a || r[b] <= 0) continue;
                float dr = float(red[a]) - float(red[b]), dg = float(green[a]) - float(green[b]),
                      db = float(blue[a]) - float(blue[b]);
                float d = dr * dr + dg * dg + db * db;
                if (d < best) {
                    best = d;
                    l = a;
                    m = b;
                }
            }
        }
        if (l < 0) break;
        // Pixels of l go to m, and m is closed to later rounds without changing where it points.
        // With l = 10 and m = 11 both hold -12; once the sign is dropped, pixels 10 and 11 both
        // become 11, and entry 10 is free for the graphic colour.
        r[l] = -(m + 1);
        r[m] = -r[m];
        for (int k = 0; k < 16; ++k)
            if (slots[k] == EMPTY) {
                slots[k] = l;
                taken[l] = true;
                break;
            }
    }
    for (int e = 0; e < 256; ++e)
        if (r[e] < 0) r[e] = -r[e];
    for (long k = 0; k < count; ++k)
        if (P[k] < 256) P[k] = uint16_t(r[P[k]] - 1);
}

// Gives the graphic codes 256 to 271 found in the picture a place in the 256-entry table. A slot
// is -1 while its code is not wanted, EMPTY while it waits, and a table index once placed. P and
// the three tables are changed in place.
void Krv_superpos_bank(long count, uint16_t *P, uint16_t *red, uint16_t *green, uint16_t *blue) {
    int slots[16];
    for (int &s : slots) s = -1;
    for (long k = 0; k < count; ++k)
        if (P[k] >= 256 && P[k] <= 271) slots[P[k] - 256] = 1;
    slots[5] = -1;
    int marked = 0;
    for (int &s : slots)
        if (s != -1) {
            s = EMPTY;
            ++marked;
        }
    if (marked == 0) return;
    Krv_anal_ima_lut(count, red, green, blue, P, slots, marked);
    // Colours are written after the search, because the search compares the table's old colours
    // with the graphic ones and with each other.
    for (int k = 0; k < 16; ++k)
        if (slots[k] >= 0 && slots[k] < 256) {
            red[slots[k]] = uint16_t(RGB[k].red);
            green[slots[k]] = uint16_t(RGB[k].green);
            blue[slots[k]] = uint16_t(RGB[k].blue);
        }
    // The transparent colour keeps its -1, which the picture holds as 65535.
    for (long k = 0; k < count; ++k)
        if (P[k] >= 256 && P[k] <= 271) P[k] = uint16_t(slots[P[k] - 256]);
}

void compute_image3D(PlotLayout *L, int n, const float *F, const uint16_t *I, uint16_t *P, int W,
                     int H, double zmin, double zmax, View3DRecord *V) {
    if (!valid(n) || W < 2 || H < 2) return;
    const int meshCount = V->meshCount;
    const int lineValue = pixcolor[std::min(std::max(V->meshColor, 0), PLOT_COLOR_CODES - 1)] + 256;
    const float scale = V->scale;
    clear_grid3d(n);
    int8_t *o = V->options;
    // With none of options 2 to 5 set the surface is filled. o points into the record, so this
    // choice stays in V after the call, and paint_plane sees it too.
    if (!o[3] && !o[2] && !o[4] && !o[5]) o[3] = 1;
    const bool ceiling = o[0], floorMap = o[1], mesh = o[2], fill = o[3];
    int c0, r0, cs, rs;
    proj_trd(0, 0, V->shift, &cs, &rs, V);
    proj_trd(0, 0, 0, &c0, &r0, V);
    // The number of rows by which V->shift moves the cube's centre in the picture. It is added to
    // surface and mesh rows but not to the planes, so the surface moves against floor and ceiling.
    const int s = rs - r0;
    const float zl = cube_z(V->level, zmin, zmax, scale);
    const size_t cells = size_t(W) * size_t(H);
    std::vector<uint16_t> X(cells, EMPTY);
    std::fill(P, P + cells, EMPTY);
    const float hx = float(W / 2), hy = float(H / 2);
    auto cube_x = [&](int i) { return float(i) / hx - 1.0f; };
    auto cube_y = [&](int j) { return float(j) / hy - 1.0f; };
    if (floorMap) paint_plane(F, I, P, W, H, -1.0, *V);
    const int order = V->order;
    if (mesh || fill) {
        traverse(order, W, H, [&](int i, int j) {
            size_t k = size_t(j) * size_t(W) + size_t(i);
            float value = F[k];
            if (value == PLOT_MISSING || !std::isfinite(value)) return;
            float x = cube_x(i), y = cube_y(j), z = cube_z(value, zmin, zmax, scale);
            int c, r;
            // Without fill the surface writes EMPTY, which wipes the floor map at the pixels its
            // points fall on.
            uint16_t paint = fill ? I[k] : EMPTY;
            uint16_t index = uint16_t(order == 0 || order == 2 ? j : i);
            if (proj_trd(x, y, z, &c, &r, V)) {
                r += s;
                // A point lifted out of the picture has no pixel; its run is still clipped in.
                if (r >= 0 && r < H) {
                    P[size_t(r) * size_t(W) + size_t(c)] = paint;
                    X[size_t(r) * size_t(W) + size_t(c)] = index;
                }
            }
            if (z == 0.0f) return;
            int c2, r2;
            if (proj_trd(x, y, zl, &c2, &r2, V)) {
                r2 += s;
                draw_line3D(c, r, c2, r2, P, mesh ? X.data() : nullptr, W, H, paint, index);
            }
        });
        if (mesh) {
            int x0, x1, y0, y1;
            crop_image(&x0, &x1, &y0, &y1, F, W, H);
            // Holes are filled before the mesh is drawn, because the hidden-line test reads X, and
            // a hole would lack the index of the surface around it.
            if (fill) proj_smooth3D(P, X.data(), W, H);
            if (meshCount >= 0) {
                // One end of a mesh segment: its pixel when inside and not hidden.
                auto end = [&](int col, int row, int lineRow, int lineColumn, int *pc, int *pr) {
                    float value = F[size_t(row) * size_t(W) + size_t(col)];
                    if (!proj_trd(cube_x(col), cube_y(row), cube_z(value, zmin, zmax, scale), pc, pr, V))
                        return false;
                    *pr += s;
                    if (*pr < 0 || *pr >= H) return false;
                    // Without fill the hidden-line test is left out, so mesh lines at the back
                    // show through.
                    return !fill || check_posit3D(lineRow, lineColumn, *pr, *pc, X.data(), W, order) != 0;
                };
                auto segment = [&](int ca, int ra, int cb, int rb, int lineRow, int lineColumn) {
                    int u1, w1, u2, w2;
                    if (!end(ca, ra, lineRow, lineColumn, &u1, &w1)) return;
                    if (!end(cb, rb, lineRow, lineColumn, &u2, &w2)) return;
                    if (L) proj_line3Dgrid(u1, w1, u2, w2, lineValue, V->meshWidth, P);
                    else proj_line3D(u1, w1, u2, w2, lineValue, 1, P, W, H);
                };
                // meshCount intervals give meshCount + 1 lines. With y0 = 0, y1 = 100 and
                // meshCount = 4, dy is 25, the first four lines start from 0, 25, 50 and 75, and
                // the last is set to row 99, as y1 is one past the end. A meshCount of 0 leaves
                // one line at y1 - 1.
                float dy = meshCount > 0 ? float(y1 - y0) / float(meshCount) : 0.0f;
                float dx = meshCount > 0 ? float(x1 - x0) / float(meshCount) : 0.0f;
                for (int J = 0; J <= meshCount; ++J) {
                    int K = J == meshCount ? y1 - 1 : float_to_int<int>(dy * float(J) + float(y0) + 0.5f);
                    if (K < 0 || K >= H) continue;
                    for (int M = x0; M <= x1 - 2; ++M)
                        if (F[size_t(K) * W + M] != PLOT_MISSING && F[size_t(K) * W + M + 1] != PLOT_MISSING)
                            segment(M, K, M + 1, K, K, M);
                }
                for (int J = 0; J <= meshCount; ++J) {
                    int K = J == meshCount ? x1 - 1 : float_to_int<int>(dx * float(J) + float(x0) + 0.5f);
                    if (K < 0 || K >= W) continue;
                    for (int M = y0; M <= y1 - 2; ++M)
                        if (F[size_t(M) * W + K] != PLOT_MISSING && F[size_t(M + 1) * W + K] != PLOT_MISSING)
                            segment(K, M, K, M + 1, M, K);
                }
                if (L) send_xxxyyy(L, n, W, H, V->meshColor, V->meshWidth);
            }
        } else {
            proj_smooth3D(P, X.data(), W, H);
        }
    }
    if (ceiling) paint_plane(F, I, P, W, H, 1.0, *V);
    if (L) {
        if (o[5]) add_base_plot3D(n, W, H, -1.0, V);
        if (o[4]) add_base_plot3D(n, W, H, 1.0, V);
    }
    for (size_t k = 0; k < cells; ++k) {
        // The order of the two tests matters: untouched EMPTY becomes 257 first, then the planes
        // lose their 1000. A stored 1042 ends as 42, and 9421 ends as 8421 rather than 257.
        if (P[k] == EMPTY) P[k] = 257;
        if (P[k] > 999) P[k] = uint16_t(P[k] - 1000);
    }
}

void DrawImage3D(PlotLayout *L, int n) {
    if (!valid(n) || !L || !L->dev.imageOp) return;
    const int left = L->left, top = L->top;
    const int areaW = L->right - L->left, areaH = L->bottom - L->top;
    // A page picture has a tenth of the area's size, rounded: 1234 gives 123 and 1236 gives 124.
    // imageOp receives both sizes.
    const int W = HARDCOPY ? (areaW + 5) / 10 : areaW, H = HARDCOPY ? (areaH + 5) / 10 : areaH;
    ImageMapState &m = GRAPH[n].map;
    m.pictureWidth = W;
    m.pictureHeight = H;
    m.pictureLeft = left;
    m.pictureTop = top;
    ComputedSurface &S = RealComputedSurface[n];
    View3DRecord &V = VIEW3D[n];
    if (!S.values) {
        From_Plot_Ftrace = 1;
        DrawImage(L, n);
        set_method3D(V.tilt, V.azimuth, V.level, &V);
        From_Plot_Ftrace = 0;
    }
    // No surface (image map off) or no room: no picture; axes and texts still come.
    if (!S.values || S.columns < 1 || S.rows < 1 || W < 2 || H < 2) return;
    if (S.valueMin == S.valueMax) {
        float middle;
        get_minmax3D(&middle);
    }
    V.imageWidth = W;
    V.imageHeight = H;
    proj_persp3D(V.azimuth, V.tilt, &V);
    const size_t cells = size_t(W) * size_t(H);
    const double kx = double(W) / S.columns, ky = double(H) / S.rows;
    float *values = static_cast<float *>(std::malloc(cells * sizeof(float)));
    float *second = static_cast<float *>(std::malloc(cells * sizeof(float)));
    std::vector<uint16_t> picture;
    if (!values || !second) {
        std::free(values);
        std::free(second);
        return;
    }
    for (int j = 0; j < H; ++j) {
        // ky is picture rows per data row: with H = 400 and 100 data rows it is 4, and picture row
        // 8 reads data row 2. The min holds the index inside the data should the division round
        // up.
        int row = std::min(float_to_int<int>(j / ky), S.rows - 1);
        for (int i = 0; i < W; ++i) {
            int col = std::min(float_to_int<int>(i / kx), S.columns - 1);
            values[size_t(j) * W + i] = S.values[size_t(row) * S.columns + col];
        }
    }
    // The conversion works on this copy, because the unconverted values are still needed as
    // heights.
    std::memcpy(second, values, cells * sizeof(float));
    bool automatic = m.stretchLow == m.stretchHigh;
    void *indices = second;
    float low = 0.0f, high = 0.0f;
    xplot_conv_floatMAP(n, &indices, int(cells), 0.0, 0.0, PLOT_MISSING, nullptr, &low, &high,
                        m.stretchLow, m.stretchHigh, automatic ? 0 : m.stretchFirst,
                        automatic ? 255 : m.stretchLast);
    // The conversion gets the address of indices and may replace the buffer, so from here on
    // indices is what gets freed, not second.
    if (!indices) {
        std::free(values);
        return;
    }
    picture.assign(cells, 0);
    compute_image3D(L, n, values, static_cast<uint16_t *>(indices), picture.data(), W, H,
                    S.valueMin, S.valueMax, &V);
    std::free(values);
    std::free(indices);
    if (HARDCOPY) Krv_superpos_bank(long(cells), picture.data(), m.red, m.green, m.blue);
    PlotWindowSlot &slot = mainplotwindow[n];
    unsigned long drawable = HARDCOPY ? 0 : slot.pixmap;
    L->dev.imageOp(L->dev.userState, left, top, W, H, areaW, areaH, picture.data(), m.red, m.green,
                   m.blue, drawable, imageGc, PLOT_MISSING, 2);
    // A page drawing leaves the screen's saved picture alone.
    if (HARDCOPY) return;
    if (localimageMap[n]) XDestroyImage(localimageMap[n]);
    // Cleared before the new fetch is decided on, so no pointer to the destroyed image stays
    // behind when the pixmap is missing or too small.
    localimageMap[n] = nullptr;
    if (slot.pixmap && disp && slot.pixmapWidth > 1 && slot.pixmapHeight > 0)
        localimageMap[n] = XGetImage(disp, Pixmap(slot.pixmap), 0, 0, unsigned(slot.pixmapWidth),
                                     unsigned(slot.pixmapHeight), AllPlanes, ZPixmap);
}
