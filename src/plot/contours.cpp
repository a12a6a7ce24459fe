// Surface and contour maps, computing half: a grid loaded into a surface slot, its regular
// triangulation, iso-lines traced through the triangles, grid resampling and the
// automatic display range of a data array.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/numeric.h"
#include "plot/hooks.h"
#include "plot/plot.h"

namespace gryvane {
namespace surface {

namespace {

constexpr long MAX_CELLS = 600000;

inline bool marked(const unsigned char *bits, long n) { return bits[n >> 3] & (0x80u >> (n & 7)); }
inline void mark(unsigned char *bits, long n) {
    if (n >= 0) bits[n >> 3] |= static_cast<unsigned char>(0x80u >> (n & 7));
}
inline void unmark(unsigned char *bits, long n) {
    if (n >= 0) bits[n >> 3] &= static_cast<unsigned char>(~(0x80u >> (n & 7)));
}

size_t mark_bytes(long triangles) { return size_t((triangles + 8) / 8); }

// Entries of a trace (x, y; a separator has x = y = -1), grown as the lines need them:
// working memory sized by the mesh would cost the page faults of all of it at each call.
struct Entries {
    std::vector<float> x, y;
    long count = 0;
    void add(float px, float py) {
        if (count == long(x.size())) {
            const size_t size = std::max<size_t>(1024, 2 * x.size());
            x.resize(size);
            y.resize(size);
        }
        x[size_t(count)] = px;
        y[size_t(count)] = py;
        ++count;
    }
};

// The points of one piece, stored from its start point (position 0) both ways.
class Track {
public:
    void store(long pos, float px, float py) {
        long i = pos + origin_;
        if (i < 0 || i >= long(x_.size())) i = grow(pos);
        x_[size_t(i)] = px;
        y_[size_t(i)] = py;
    }
    float x(long pos) const { return x_[size_t(pos + origin_)]; }
    float y(long pos) const { return y_[size_t(pos + origin_)]; }

private:
    std::vector<float> x_, y_;
    long origin_ = 0;  // index of position 0

    // Room for pos on the side it lies: the storage doubled, the old points kept in place.
    long grow(long pos) {
        for (;;) {
            const long size = long(x_.size()), more = std::max(size, 512L);
            const long shift = pos + origin_ < 0 ? more : 0;
            std::vector<float> xs(size_t(size + more)), ys(size_t(size + more));
            std::copy(x_.begin(), x_.end(), xs.begin() + shift);
            std::copy(y_.begin(), y_.end(), ys.begin() + shift);
            x_.swap(xs);
            y_.swap(ys);
            origin_ += shift;
            const long i = pos + origin_;
            if (i >= 0 && i < long(x_.size())) return i;
        }
    }
};

// Working memory of the tracing, kept across the levels of one call.
struct TraceWork {
    Track track;
    Entries out;
};

// The triangles that a level can cross (both ends of their value range included), in
// increasing order, and the same as bits. A triangle's bit is cleared once the tracing
// has passed it; every other triangle counts as passed already.
struct Candidates {
    const int32_t *list = nullptr;
    long count = 0;
    unsigned char *bits = nullptr;
};

// The three corners of a triangle.
struct Corners {
    int32_t v[3];
    int32_t operator[](int k) const { return v[k]; }
};

// The tracing of one level (see contour3). On the regular triangulation of an nx x ny grid
// (`regularNx` = nx) corners and neighbours are computed as triangulate_reg lays them out
// instead of read from the arrays: a line that runs across the rows would otherwise wait
// on the memory of both arrays at every step.
class Tracer {
public:
    Tracer(const int32_t *T, const int32_t *N, int n, const float *x, const float *y,
           const float *z, double L, TraceWork &work, const Candidates &C, int regularNx)
        : T_(T), N_(N), n_(n), x_(x), y_(y), z_(z), L_(L), M_(C.bits), track_(work.track), C_(C),
          nx_(regularNx), cols_(regularNx - 1),
          bands_(regularNx > 1 ? n / (2L * (regularNx - 1)) : 0),
          perCol_(regularNx > 1 ? 1.0 / double(regularNx - 1) : 0.0) {}

    // Passes the candidates the level does not cross and the far side of edges lying on
    // it; a triangle that is no candidate is never crossed and counts as passed already.
    void premark() {
        for (long c = 0; c < C_.count; ++c) {
            const long t = C_.list[c];
            if (done(t)) continue;
            const Corners v = corners(t);
            bool ended = false;
            for (int k = 0; k < 3 && !ended; ++k) {
                double za = z_[v[k]], zb = z_[v[(k + 1) % 3]];
                if ((za - L_) * (zb - L_) < 0) {
                    ended = true;
                } else if (za == L_ && zb == L_ && double(z_[v[(k + 2) % 3]]) != L_) {
                    int32_t u = neighbour(t, (k + 2) % 3);
                    if (u >= 0 && u < n_) unmark(M_, u);
                    ended = true;
                }
            }
            if (!ended) unmark(M_, t);
        }
    }

    // Appends every piece to out, up to `room` entries in all.
    void trace(Entries &out, long room) {
        for (long c = 0; c < C_.count; ++c) {
            const long t0 = C_.list[c];
            if (done(t0)) continue;
            const Corners v = corners(t0);
            int k0 = -1;
            for (int k = 0; k < 3; ++k) {
                int a = v[(k + 1) % 3], b = v[(k + 2) % 3];
                double za = z_[a], zb = z_[b];
                if ((za - L_) * (zb - L_) <= 0 && zb != L_ && za != zb) {
                    k0 = k;
                    break;
                }
            }
            unmark(M_, t0);
            if (k0 < 0) continue;
            float px, py;
            crossing(v[(k0 + 1) % 3], v[(k0 + 2) % 3], &px, &py);
            track_.store(0, px, py);
            long back = walk(t0, k0, 0, -1);
            long fore = walk(t0, (k0 + 2) % 3, -1, +1);
            for (long p = back + 1; p <= fore && out.count < room; ++p)
                out.add(track_.x(p), track_.y(p));
            if (out.count == room && room > 0 && out.x[size_t(room - 1)] >= 0)
                out.x[size_t(room - 1)] = out.y[size_t(room - 1)] = -1.0f;
        }
    }

private:
    const int32_t *T_, *N_;
    long n_;
    const float *x_, *y_, *z_;
    double L_;
    unsigned char *M_;  // the candidates not yet passed
    Track &track_;
    Candidates C_;
    long nx_, cols_, bands_;  // regular layout: points a row, cells a row, rows of cells
    double perCol_;

    // Band i and column q of triangle t's cell in the regular layout; the quotient from
    // the reciprocal, put right by one at most (a division costs more than the step).
    void cell_of(long t, long *i, long *q) const {
        const long cell = t >> 1;
        long r = long(double(cell) * perCol_);
        if (r * cols_ > cell) --r;
        else if ((r + 1) * cols_ <= cell) ++r;
        *i = r;
        *q = cell - r * cols_;
    }

    Corners corners(long t) const {
        if (cols_ <= 0) return Corners{{T_[3 * t], T_[3 * t + 1], T_[3 * t + 2]}};
        long i, q;
        cell_of(t, &i, &q);
        const int32_t g = int32_t(nx_ * (bands_ - i - 1) + q), nx = int32_t(nx_);
        if (t & 1) return Corners{{g + nx + 1, g + 1, g + nx}};
        return Corners{{g, g + nx, g + 1}};
    }
    int32_t neighbour(long t, int k) const {
        if (cols_ <= 0) return N_[3 * t + k];
        long i, q;
        cell_of(t, &i, &q);
        if (t & 1) {
            const long even = t - 1;
            if (k == 0) return int32_t(even);
            if (k == 1) return i == 0 ? -1 : int32_t(even - 2 * nx_ + 2);
            return q == cols_ - 1 ? -1 : int32_t(even + 2);
        }
        if (k == 0) return int32_t(t + 1);
        if (k == 1) return i == bands_ - 1 ? -1 : int32_t(t + 2 * nx_ - 1);
        return q == 0 ? -1 : int32_t(t - 1);
    }

    bool done(long t) const { return !marked(M_, t); }

    void crossing(int a, int b, float *px, float *py) const {
        double za = z_[a], zb = z_[b];
        if (za == zb) {  // an edge lying on the level: its end b
            *px = x_[b];
            *py = y_[b];
            return;
        }
        float w = float((L_ - za) / (zb - za));
        *px = float((1 - double(w)) * x_[a] + double(w) * x_[b]);
        *py = float((1 - double(w)) * y_[a] + double(w) * y_[b]);
    }

    int index_in(long u, int vertex) const {
        for (int k = 0; k < 3; ++k)
            if (corners(u)[k] == vertex) return k;
        return -1;
    }

    // Turns around vertex `vertex` of triangle t from neighbour `first`, passing marked
    // triangles on through their neighbour (kv + pass) mod 3; the unmarked triangle found
    // and its entry edge, or -1.
    long turn(long t, int vertex, long first, int pass, int *entry, bool *hitBorder) const {
        long u = first;
        for (long steps = 0; steps <= n_; ++steps) {
            if (u < 0 || u >= n_) {
                *hitBorder = true;
                return -1;
            }
            if (u == t) return -1;
            int kv = index_in(u, vertex);
            if (kv < 0) return -1;  // not a triangle around the vertex: an inconsistent mesh
            if (!done(u)) {
                *entry = (kv + 2) % 3;
                return u;
            }
            u = neighbour(u, (kv + pass) % 3);
        }
        return -1;
    }

    // Stores the separator that ends a direction at pos; a piece reaches no further than
    // one position a triangle each way.
    long separator(long pos) const {
        if (pos <= -n_ || pos >= n_ + 1) pos = pos <= -n_ ? -n_ : n_ + 1;
        track_.store(pos, -1.0f, -1.0f);
        return pos;
    }

    // One direction of a trace from triangle t entered through edge k, storing from
    // position pos + dir onwards; returns the position of its separator.
    long walk(long t, int k, long pos, int dir) {
        for (;;) {
            pos += dir;
            if (pos <= -n_ || pos >= n_ + 1) return separator(pos);
            const Corners v = corners(t);
            int j = -1, a = 0, b = 0;
            for (int s = 1; s <= 2; ++s) {
                int jj = (k + s) % 3;
                int aa = v[(jj + 1) % 3], bb = v[(jj + 2) % 3];
                if ((double(z_[aa]) - L_) * (double(z_[bb]) - L_) <= 0) {
                    j = jj;
                    a = aa;
                    b = bb;
                    break;
                }
            }
            long next;
            int nextEntry = -1;
            if (j >= 0) {
                float px, py;
                crossing(a, b, &px, &py);
                track_.store(pos, px, py);
                unmark(M_, t);
                bool onB = double(z_[b]) == L_, onA = double(z_[a]) == L_;
                if (onA || onB) {
                    int vtx = onB ? b : a;
                    int kv = index_in(t, vtx);
                    bool border = false;
                    next = turn(t, vtx, neighbour(t, (kv + 1) % 3), 1, &nextEntry, &border);
                    if (next < 0 && border)
                        next = turn(t, vtx, neighbour(t, (kv + 2) % 3), 2, &nextEntry, &border);
                    if (next < 0) return separator(pos + dir);
                    t = next;
                    k = nextEntry;
                    continue;
                }
                next = neighbour(t, j);
            } else {
                unmark(M_, t);
                next = neighbour(t, k);
                pos -= dir;  // nothing stored in this triangle
            }
            if (next < 0 || next >= n_ || done(next)) return separator(pos + dir);
            // In the regular layout a triangle is entered through the edge of the same
            // number as the one it was left by.
            int entry = -1;
            if (cols_ > 0) entry = j >= 0 ? j : k;
            else
                for (int e = 0; e < 3; ++e)
                    if (neighbour(next, e) == t) entry = e;
            // Neighbours that do not point back: end the piece here.
            if (entry < 0) return separator(pos + dir);
            t = next;
            k = entry;
        }
    }
};

// Traces one level into work.out (up to 2 n entries); false when memory runs short.
// `regularNx`: the grid's nx when the triangles are its regular triangulation, else 0.
bool contour3_with(TraceWork &work, const int32_t *T, const int32_t *N, int n, const float *x,
                   const float *y, const float *z, double level, const Candidates &C,
                   int regularNx) {
    work.out.count = 0;
    if (n <= 0 || !T || !N || !x || !y || !z || C.count == 0) return true;
    try {
        Tracer tr(T, N, n, x, y, z, level, work, C, regularNx);
        tr.premark();
        tr.trace(work.out, 2L * n);
    } catch (const std::bad_alloc &) {
        std::printf("Out of memory \n");
        work.out.count = 0;
        return false;
    }
    return true;
}

// Candidates of one level found by looking at every triangle.
struct LevelScan {
    std::vector<int32_t> list;
    std::vector<unsigned char> bits;
    Candidates scan(const int32_t *T, int n, const float *z, double level,
                    const unsigned char *marks) {
        bits.assign(mark_bytes(n), 0);
        list.clear();
        for (long t = 0; t < n; ++t) {
            if (marks && marked(marks, t)) continue;
            const int32_t *v = T + 3 * t;
            double a = z[v[0]], b = z[v[1]], c = z[v[2]];
            if (std::min({a, b, c}) <= level && level <= std::max({a, b, c})) {
                list.push_back(int32_t(t));
                mark(bits.data(), t);
            }
        }
        return Candidates{list.data(), long(list.size()), bits.data()};
    }
};

// The mesh is the regular triangulation of its nx x ny points (triangulate_reg).
bool regular_layout(const SurfaceMesh &m) {
    const long nx = m.nx, ny = m.ny;
    if (nx < 2 || ny < 2 || m.nb_points != nx * ny || m.nb_triangles != 2 * (nx - 1) * (ny - 1))
        return false;
    const int32_t *T = m.triangles, *last = m.triangles + 3 * (m.nb_triangles - 1);
    // Its first and last triangles, as triangulate_reg lays them out.
    return T[0] == nx * (ny - 2) && T[1] == nx * (ny - 1) && T[2] == nx * (ny - 2) + 1 &&
           last[0] == nx - 1 + nx && last[1] == nx - 1 && last[2] == nx - 2 + nx;
}

// Eight lanes of the places of points (levels below a value) and of values.
constexpr long LANES = 8;
typedef uint16_t Places __attribute__((vector_size(16)));
typedef float Values __attribute__((vector_size(16)));
typedef int32_t Flags __attribute__((vector_size(16)));

template <typename V, typename T> V lanes(const T *p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V> bool any_lane(V v) {
    uint64_t w[sizeof v / 8];
    std::memcpy(w, &v, sizeof v);
    uint64_t any = 0;
    for (uint64_t x : w) any |= x;
    return any != 0;
}

// Any of the eight values at z a finite number.
inline bool any_finite(const float *z) {
    auto finite = [](Values v) { return (v < 0 ? -v : v) <= FLT_MAX; };
    return any_lane(finite(lanes<Values>(z)) | finite(lanes<Values>(z + 4)));
}

// Bit l set when lane l of a comparison holds: each 64-bit word has four lanes of all
// ones or zeros, and the multiplication gathers their low bits into its top four bits.
inline unsigned lane_bits(Places c) {
    uint64_t w[2];
    std::memcpy(w, &c, sizeof w);
    constexpr uint64_t low = 0x0001000100010001u, gather = 0x0001000200040008u;
    return unsigned(((w[0] & low) * gather) >> 48) | unsigned(((w[1] & low) * gather) >> 48) << 4;
}

// Which of the eight cells from a column (places of the top row lt/ht and the bottom row
// lb/hb from there, nine points each) span a level: a cell does when its lowest corner's
// low is below its highest corner's high.
inline unsigned cells_spanning(const uint16_t *lt, const uint16_t *lb, const uint16_t *ht,
                               const uint16_t *hb) {
    auto min = [](Places a, Places b) { return a < b ? a : b; };
    auto max = [](Places a, Places b) { return a > b ? a : b; };
    auto at = [](const uint16_t *p) { return lanes<Places>(p); };
    const Places lo = min(min(at(lt), at(lt + 1)), min(at(lb), at(lb + 1)));
    const Places hi = max(max(at(ht), at(ht + 1)), max(at(hb), at(hb + 1)));
    return lane_bits(lo < hi);
}

// The levels of a call, a block at a time, with the candidate triangles of each level
// found in one pass over the points and triangles: a point's value is placed among the
// levels once, and a triangle is listed under the levels between its lowest and highest
// corner. Levels are ascending in data units or descending; `order` sorts them.
class LevelBlock {
public:
    // Levels (data units) of the block; false when memory runs short.
    bool build(const SurfaceMesh &m, const std::vector<double> &levels) {
        const long n = m.nb_triangles, points = m.nb_points;
        const int K = int(levels.size());
        order_.resize(size_t(K));
        for (int k = 0; k < K; ++k) order_[size_t(k)] = k;
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return levels[size_t(a)] < levels[size_t(b)]; });
        zs_.resize(size_t(K));
        rank_.resize(size_t(K));
        for (int k = 0; k < K; ++k) {
            zs_[size_t(k)] = levels[size_t(order_[size_t(k)])];
            rank_[size_t(order_[size_t(k)])] = k;
        }
        try {
            fill_buckets();
            if (lists_.size() < size_t(K)) lists_.resize(size_t(K));
            for (int k = 0; k < K; ++k) lists_[size_t(k)].clear();
            if (regular_layout(m)) {
                // The regular triangulation's corners straight from the cell, row by row,
                // with the places of only two rows of points kept (the bottom row of a
                // band is the top row of the band before). A cell whose four corners span
                // no level is passed over whole.
                const long nx = m.nx;
                low_.resize(size_t(2 * nx));
                high_.resize(size_t(2 * nx));
                uint16_t *lb = low_.data(), *hb = high_.data(), *lt = lb + nx, *ht = hb + nx;
                place(m.z + nx * (m.ny - 1), nx, lb, hb);
                for (long i = 0; i < m.ny - 1; ++i) {
                    const long t0 = 2 * i * (nx - 1);
                    place(m.z + nx * (m.ny - i - 2), nx, lt, ht);
                    // Eight cells at a time; most span no level.
                    for (long from = 0; from < nx - 1; from += LANES) {
                        unsigned cells = 0;
                        if (from + LANES < nx) {
                            cells = cells_spanning(lt + from, lb + from, ht + from, hb + from);
                        } else {
                            for (long q = from; q < nx - 1; ++q) {
                                int lo = std::min(std::min(lt[q], lt[q + 1]), std::min(lb[q], lb[q + 1]));
                                int hi = std::max(std::max(ht[q], ht[q + 1]), std::max(hb[q], hb[q + 1]));
                                cells |= unsigned(lo < hi) << (q - from);
                            }
                        }
                        for (; cells; cells &= cells - 1) {
                            const long q = from + __builtin_ctz(cells);
                            add(m, t0 + 2 * q, std::min({lt[q], lb[q], lt[q + 1]}),
                                std::max({ht[q], hb[q], ht[q + 1]}));
                            add(m, t0 + 2 * q + 1, std::min({lb[q + 1], lt[q + 1], lb[q]}),
                                std::max({hb[q + 1], ht[q + 1], hb[q]}));
                        }
                    }
                    std::swap(lt, lb);
                    std::swap(ht, hb);
                }
            } else {
                low_.resize(size_t(points));
                high_.resize(size_t(points));
                const uint16_t *low = low_.data(), *high = high_.data();
                place(m.z, points, low_.data(), high_.data());
                for (long t = 0; t < n; ++t) {
                    const int32_t *v = m.triangles + 3 * t;
                    add(m, t, std::min({low[v[0]], low[v[1]], low[v[2]]}),
                        std::max({high[v[0]], high[v[1]], high[v[2]]}));
                }
            }
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }

    // Candidates of the block's level `index` (in the caller's order); the bits are set
    // in `bits` until release() of the same level.
    Candidates take(int index, unsigned char *bits) const {
        const std::vector<int32_t> &l = lists_[size_t(rank_[size_t(index)])];
        for (int32_t t : l) mark(bits, t);
        return Candidates{l.data(), long(l.size()), bits};
    }
    void release(int index, unsigned char *bits) const {
        for (int32_t t : lists_[size_t(rank_[size_t(index)])]) bits[size_t(t) >> 3] = 0;
    }

private:
    std::vector<int> order_, rank_;
    std::vector<double> zs_;
    std::vector<uint16_t> low_, high_;
    std::vector<std::vector<int32_t>> lists_;

    // Places `count` values: low = levels below the value, high = levels at or below it;
    // a value that is no finite number is in no range (such corners are marked anyway).
    void place(const float *z, long count, uint16_t *low, uint16_t *high) const {
        const int K = int(zs_.size());
        const double *zs = zs_.data();
        const uint32_t *table = table_.data();
        for (long from = 0; from < count; from += LANES) {
            const long n = std::min(LANES, count - from);
            const float *v = z + from;
            float rest[LANES];
            if (n < LANES) {
                std::fill(rest, rest + LANES, PLOT_NO_VALUE);
                std::copy(v, v + n, rest);
                v = rest;
            }
            if (n == LANES && !any_finite(v)) {  // runs of missing values: most of a cloudy tile
                const Places none = Places{} + uint16_t(K), zero = {};
                std::memcpy(low + from, &none, sizeof none);
                std::memcpy(high + from, &zero, sizeof zero);
                continue;
            }
            int32_t index[LANES];
            buckets(v, index);
            for (long l = 0; l < n; ++l) {
                const uint32_t e = table[index[l]];
                int g = int(e >> 16);
                if ((e & 0xffffu) != MIXED) {
                    low[from + l] = uint16_t(e);
                    high[from + l] = uint16_t(g);
                    continue;
                }
                // Levels of lower buckets lie below the value, of higher ones above: only
                // the bucket's own levels are compared.
                const double value = v[l];
                while (g < K && zs[g] < value) ++g;
                int h = g;
                while (h < K && zs[h] <= value) ++h;
                low[from + l] = uint16_t(g);
                high[from + l] = uint16_t(h);
            }
        }
    }

    // Buckets of the level range: a value's bucket grows with the value (each step of its
    // computation keeps the order), so all values of a bucket without a level have the
    // same place among the levels. A table entry holds low | high << 16 for such a
    // bucket, MIXED | (levels of the lower buckets) << 16 for a bucket with a level.
    static constexpr uint32_t MIXED = 0xffffu;
    float z0_ = 0, scale_ = 0, top_ = 0;
    int32_t missing_ = 0;  // the entry of values that are no finite number
    std::vector<uint32_t> table_;

    // The buckets of eight values (levels or data).
    void buckets(const float *v8, int32_t *index) const {
        typedef int32_t Index __attribute__((vector_size(16)));
        const Values below = {-1, -1, -1, -1}, top = Values{} + top_, none = {};
        for (int half = 0; half < 2; ++half) {
            const Values v = lanes<Values>(v8 + 4 * half);
            const Flags finite = (v < 0 ? -v : v) <= FLT_MAX;
            Values d = ((finite ? v : none) - z0_) * scale_;
            d = d < below ? below : d;
            d = d > top ? top : d;
            const Index i = finite ? __builtin_convertvector(d + 1.0f, Index) : Index{} + missing_;
            std::memcpy(index + 4 * half, &i, sizeof i);
        }
    }

    void fill_buckets() {
        const int K = int(zs_.size());
        // Levels beyond the range of a float take its ends: the order holds.
        std::vector<float> zf(static_cast<size_t>(K));
        for (int k = 0; k < K; ++k)
            zf[size_t(k)] = float(std::min(std::max(zs_[size_t(k)], double(-FLT_MAX)), double(FLT_MAX)));
        const double span = double(zf[size_t(K - 1)]) - zf[0];
        const double wanted = double(std::min(32L * K + 64, 1L << 16));
        z0_ = zf[0];
        scale_ = float(span > 0 ? std::min(wanted / span, 1e30) : 1.0);
        top_ = float(wanted + 2);
        missing_ = int32_t(top_) + 2;
        table_.assign(size_t(missing_) + 1, 0);
        zf.resize(size_t((K + LANES - 1) / LANES * LANES), zf[size_t(K - 1)]);
        int32_t index[LANES];
        for (size_t k = 0; k < size_t(K); k += LANES) {
            buckets(&zf[k], index);
            for (size_t l = 0; l < size_t(LANES) && k + l < size_t(K); ++l) ++table_[size_t(index[l])];
        }
        uint32_t levelsBelow = 0;
        for (int32_t b = 0; b < missing_; ++b) {
            uint32_t &e = table_[size_t(b)];
            const uint32_t inside = e;
            e = inside ? MIXED | levelsBelow << 16 : levelsBelow | levelsBelow << 16;
            levelsBelow += inside;
        }
        table_[size_t(missing_)] = uint32_t(K);  // low K, high 0: in no level's range
    }

    void add(const SurfaceMesh &m, long t, int lo, int hi) {
        if (lo >= hi || (m.marks && marked(m.marks, t))) return;
        for (int k = lo; k < hi; ++k) lists_[size_t(k)].push_back(int32_t(t));
    }
};

void set_label_text(char *out, float level) {
    const char *format = GRWIN && GRWIN->contourLabelFormat ? GRWIN->contourLabelFormat : "%.3g";
    char text[64];
    format_label_value(text, sizeof text, format, double(level), "%.3g");
    std::memset(out, 0, 12);
    std::memcpy(out, text, std::min<size_t>(std::strlen(text), 11));
}

int16_t label_index(long i) { return int16_t(i > 32767 ? 32767 : (i < 0 ? 0 : i)); }

}  // namespace

void set_mesh_factors(SurfaceMesh *m) {
    float r = (m->x_max - m->x_min) / (m->y_max - m->y_min);
    m->aspect_factor = r < 0.1f ? 0.1f : (r > 10.0f ? 10.0f : 1.0f);
    int least = m->nx < m->ny ? m->nx : m->ny;
    float s = float(1.9 / double(least > 1 ? least - 1 : 1));
    m->smoothing_factor = s * s;
}

void display_from_mesh(SurfaceDisplay *g, const SurfaceMesh &m) {
    g->x_min = m.x_min;
    g->x_max = m.x_max;
    g->y_min = m.y_min;
    g->y_max = m.y_max;
    g->value_min = m.z_min;
    g->value_max = m.z_max;
}

double(MIN)(double a, double b, double c) {
    double m = a;
    if (b < m) m = b;
    if (c < m) m = c;
    return m;
}

double(MAX)(double a, double b, double c) {
    double m = a;
    if (b > m) m = b;
    if (c > m) m = c;
    return m;
}

void shrinkImage(float **grid, int *nx, int *ny) {
    if (!grid || !*grid || *nx <= 0 || *ny <= 0) return;
    long cells = long(*nx) * long(*ny);
    if (cells <= MAX_CELLS) return;
    double f = std::sqrt(double(cells) / double(MAX_CELLS));
    int nx2 = int(double(*nx) / f), ny2 = int(double(*ny) / f);
    if (nx2 < 1) nx2 = 1;
    if (ny2 < 1) ny2 = 1;
    float rowStep = float(*ny) / float(ny2), colStep = float(*nx) / float(nx2);
    float *out = static_cast<float *>(std::calloc(size_t(nx2) * size_t(ny2), sizeof(float)));
    if (!out) return;  // keep the full grid rather than lose it
    std::vector<long> cols(static_cast<size_t>(nx2));
    for (int j = 0; j < nx2; ++j) cols[size_t(j)] = long(std::floor(float(j) * colStep));
    for (int i = 0; i < ny2; ++i) {
        long r = long(std::floor(float(i) * rowStep));
        if (r >= *ny) continue;
        const float *src = *grid + size_t(r) * size_t(*nx);
        float *dst = out + size_t(i) * size_t(nx2);
        for (int j = 0; j < nx2; ++j)
            if (cols[size_t(j)] < *nx) dst[j] = src[cols[size_t(j)]];
    }
    std::free(*grid);
    *grid = out;
    *nx = nx2;
    *ny = ny2;
}

void triangulate_reg(SurfaceMesh *m) {
    if (!m) return;
    int nx = m->nx, ny = m->ny;
    long count = nx >= 2 && ny >= 2 ? 2L * (nx - 1) * (ny - 1) : 0;
    std::free(m->marks);
    std::free(m->outline_x);
    std::free(m->outline_y);
    m->triangles = static_cast<int32_t *>(std::malloc(size_t(count) * 3 * sizeof(int32_t) + 1));
    m->neighbours = static_cast<int32_t *>(std::malloc(size_t(count) * 3 * sizeof(int32_t) + 1));
    m->marks = static_cast<unsigned char *>(std::calloc(mark_bytes(count), 1));
    m->outline_x = static_cast<float *>(std::malloc(5 * sizeof(float)));
    m->outline_y = static_cast<float *>(std::malloc(5 * sizeof(float)));
    if (!m->triangles || !m->neighbours || !m->marks) count = 0;
    m->nb_triangles = int32_t(count);
    if (m->outline_x && m->outline_y) {
        const float ox[5] = {0, 0, 1, 1, 0}, oy[5] = {0, 1, 1, 0, 0};
        std::memcpy(m->outline_x, ox, sizeof ox);
        std::memcpy(m->outline_y, oy, sizeof oy);
        m->nb_outline = 5;
    } else {
        m->nb_outline = 0;
    }
    if (!count) return;
    int32_t *T = m->triangles, *N = m->neighbours;
    for (int i = 0; i < ny - 1; ++i) {
        int32_t g = nx * (ny - i - 2);
        for (int q = 0; q < nx - 1; ++q) {
            int32_t t = 2 * (i * (nx - 1) + q);
            int32_t *a = T + 3 * size_t(t), *na = N + 3 * size_t(t);
            a[0] = g + q;
            a[1] = g + nx + q;
            a[2] = g + q + 1;
            na[0] = t + 1;
            na[1] = i == ny - 2 ? -1 : t + 2 * nx - 1;
            na[2] = q == 0 ? -1 : t - 1;
            a += 3;
            na += 3;
            a[0] = g + nx + q + 1;
            a[1] = g + q + 1;
            a[2] = g + nx + q;
            na[0] = t;
            na[1] = i == 0 ? -1 : t - 2 * nx + 2;
            na[2] = q == nx - 2 ? -1 : t + 2;
        }
    }
}

void triangulate_points(SurfaceMesh *m) {
    std::vector<float> pairs(size_t(m->nb_points > 0 ? m->nb_points : 0) * 2);
    for (int k = 0; k < m->nb_points; ++k) {
        pairs[2 * size_t(k)] = m->x[k];
        pairs[2 * size_t(k) + 1] = m->y[k];
    }
    TriangulationRecord in{}, out{};
    in.points = pairs.data();
    in.point_count = m->nb_points;
    char switches[] = "znQ";
    gryvane::call_hook(gryvane::PLOT_HOOKS.triangulate, switches, &in, &out, nullptr);
    m->triangles = out.triangles;
    m->neighbours = out.neighbours;
    m->nb_triangles = out.triangles && out.neighbours && out.triangle_count > 0 ? out.triangle_count : 0;
}

// A regular grid whose missing cells stay in place (value PLOT_NO_VALUE): such a mesh keeps
// the regular triangulation, with the triangles that touch a missing cell marked.
bool regular_with_holes(const SurfaceMesh &m, int mode) {
    return mode == 2 && m.nx >= 2 && m.ny >= 2 && m.nb_points == m.nx * m.ny && m.z;
}

void mark_missing_corners(SurfaceMesh *m) {
    if (!m->marks) return;
    for (long t = 0; t < m->nb_triangles; ++t) {
        const int32_t *v = m->triangles + 3 * t;
        if (cell_missing(m->z[v[0]]) || cell_missing(m->z[v[1]]) || cell_missing(m->z[v[2]]))
            mark(m->marks, t);
    }
}

void triangulate_and_finish() {
    if (setpointer < 0 || setpointer >= SLOTS) return;
    SurfaceMesh &m = Tria[setpointer];
    std::free(m.triangles);
    std::free(m.neighbours);
    m.triangles = m.neighbours = nullptr;
    m.nb_triangles = 0;
    const int mode = Gfx[setpointer].grid_mode;
    if (mode == 0 || regular_with_holes(m, mode)) {
        triangulate_reg(&m);
        if (mode == 2) mark_missing_corners(&m);
    } else {
        triangulate_points(&m);
        // The service brings no mark array: the tracing needs a clear one.
        std::free(m.marks);
        m.marks = static_cast<unsigned char *>(std::calloc(mark_bytes(m.nb_triangles), 1));
    }
    m.x_scale = 1.0f;
    set_mesh_factors(&m);
}

void read_cont_from_net(float **grid, int nx, int ny, float missing, float x_min, float x_max,
                        float y_min, float y_max) {
    if (setpointer < 0 || setpointer >= SLOTS || !grid || !*grid || nx <= 0 || ny <= 0) return;
    shrinkImage(grid, &nx, &ny);
    SurfaceMesh &m = Tria[setpointer];
    std::free(m.x);
    std::free(m.y);
    std::free(m.z);
    size_t cells = size_t(nx) * size_t(ny);
    m.x = static_cast<float *>(std::malloc(cells * sizeof(float) + 1));
    m.y = static_cast<float *>(std::malloc(cells * sizeof(float) + 1));
    m.z = static_cast<float *>(std::malloc(cells * sizeof(float) + 1));
    m.z_min = PLOT_FLT_MAX;
    m.z_max = -PLOT_FLT_MAX;
    long kept = 0, holes = 0;
    if (m.x && m.y && m.z) {
        double dx = nx > 1 ? double(nx - 1) : 1.0, dy = ny > 1 ? double(ny - 1) : 1.0;
        const float *g = *grid;
        // Every cell keeps its place; a missing one (or one that is no finite number)
        // carries PLOT_NO_VALUE, so the grid stays regular.
        for (int j = 0; j < ny; ++j) {
            float yj = float(double(ny - 1 - j) / dy);
            for (int k = 0; k < nx; ++k) {
                float v = g[size_t(j) * size_t(nx) + size_t(k)];
                m.x[kept] = float(double(k) / dx);
                m.y[kept] = yj;
                if (v == missing || cell_missing(v)) {
                    m.z[kept++] = PLOT_NO_VALUE;
                    ++holes;
                    continue;
                }
                m.z[kept++] = v;
                if (v < m.z_min) m.z_min = v;
                if (v > m.z_max) m.z_max = v;
            }
        }
    }
    Gfx[setpointer].grid_mode = kept > 0 && holes == 0 ? 0 : 2;
    m.nb_points = int32_t(kept);
    m.nx = nx;
    m.ny = ny;
    m.x_min = x_min;
    m.x_max = x_max;
    m.y_min = y_min;
    m.y_max = y_max;
    triangulate_and_finish();
}

void fill_contours_space(float **x, float **y, int count, int kept) {
    if (kept <= 0) {
        *x = static_cast<float *>(std::malloc(size_t(count) * sizeof(float) + 1));
        *y = static_cast<float *>(std::malloc(size_t(count) * sizeof(float) + 1));
        return;
    }
    float *nx = static_cast<float *>(std::realloc(*x, size_t(count) * sizeof(float) + 1));
    if (nx) *x = nx;
    float *ny = static_cast<float *>(std::realloc(*y, size_t(count) * sizeof(float) + 1));
    if (ny) *y = ny;
    if (!nx || !ny) {  // keep nothing rather than a pair of unequal arrays
        std::free(*x);
        std::free(*y);
        *x = *y = nullptr;
    }
}

void fill_label_space(float *, ContourLabel **labels, int count, float) {
    size_t room = size_t(count > 0 ? count : 0) + 4;
    ContourLabel *grown = static_cast<ContourLabel *>(std::realloc(*labels, room * sizeof(ContourLabel)));
    if (grown) *labels = grown;
}

int contour3(const int32_t *T, const int32_t *N, int n, const float *x, const float *y,
             const float *z, double level, const unsigned char *marks, float **ox, float **oy,
             int *count) {
    *count = 0;
    if (!ox || !oy || !*ox || !*oy) return 0;
    if (n <= 0 || !T || !N || !x || !y || !z || !std::isfinite(level)) return 1;
    TraceWork work;
    LevelScan scan;
    Candidates C;
    try {
        C = scan.scan(T, n, z, level, marks);
    } catch (const std::bad_alloc &) {
        std::printf("Out of memory \n");
        return 0;
    }
    if (!contour3_with(work, T, N, n, x, y, z, level, C, 0)) return 0;
    const size_t got = size_t(work.out.count);
    std::copy(work.out.x.begin(), work.out.x.begin() + long(got), *ox);
    std::copy(work.out.y.begin(), work.out.y.begin() + long(got), *oy);
    *count = int(got);
    return 1;
}

namespace {

constexpr size_t LEVEL_BLOCK = 4096;

// Appends the traced entries of one level to the slot's arrays and labels; false when
// memory for them runs out (everything is then dropped).
bool append_level(SurfaceMesh *m, long *i, int *labels, float level, const float *wx,
                  const float *wy, int got) {
    fill_contours_space(&m->contour_x, &m->contour_y, int(*i + got), int(*i));
    fill_label_space(nullptr, &m->labels, *labels, level);
    if (!m->contour_x || !m->contour_y || !m->labels) return false;
    ContourLabel &lab = m->labels[*labels];
    set_label_text(lab.text, level);
    lab.first_point = label_index(*i);
    for (int k = 0; k < got; ++k) {
        bool sep = wx[k] < 0;
        m->contour_x[*i + k] = sep ? SEPARATOR : wx[k];
        m->contour_y[*i + k] = sep ? SEPARATOR : wy[k];
    }
    *i += got;
    lab.last_point = label_index(*i - 1);
    ++*labels;
    return true;
}

}  // namespace

void trace_levels(SurfaceMesh *m, const float *levels, int count, const LevelSink &sink) {
    if (!m || !levels || count <= 0) return;
    int slot = setpointer >= 0 && setpointer < SLOTS ? setpointer : 0;
    const SurfaceDisplay &g = Gfx[slot];
    long n = m->nb_triangles > 0 ? m->nb_triangles : 0;
    if (!m->triangles || !m->neighbours || !m->x || !m->y || !m->z) n = 0;
    if (n == 0) return;
    TraceWork work;
    // Zeroed by calloc: a fresh mapping is left to the pages the candidates touch.
    std::unique_ptr<unsigned char, void (*)(void *)> candidateBits(
        static_cast<unsigned char *>(std::calloc(mark_bytes(n), 1)), std::free);
    if (!candidateBits) {
        std::printf("Out of memory \n");
        return;
    }
    std::vector<int> asked;
    std::vector<double> mapped;
    LevelBlock block;
    const int regularNx = regular_layout(*m) ? m->nx : 0;
    for (int from = 0; from < count;) {
        // The next block of levels, mapped into the data range.
        asked.clear();
        mapped.clear();
        for (; from < count && asked.size() < LEVEL_BLOCK; ++from) {
            double zl = levels[from];
            if (g.value_max != g.value_min)
                zl = m->z_min + (double(levels[from]) - g.value_min) * (double(m->z_max) - m->z_min) /
                                    (double(g.value_max) - g.value_min);
            // A level that is no finite number crosses no triangle.
            if (!std::isfinite(zl)) continue;
            asked.push_back(from);
            mapped.push_back(zl);
        }
        if (mapped.empty()) continue;
        if (!block.build(*m, mapped)) {
            std::printf("Out of memory \n");
            return;
        }
        for (size_t k = 0; k < asked.size(); ++k) {
            Candidates C = block.take(int(k), candidateBits.get());
            const bool traced = contour3_with(work, m->triangles, m->neighbours, int(n), m->x,
                                              m->y, m->z, mapped[k], C, regularNx);
            block.release(int(k), candidateBits.get());
            if (!traced) return;
            const int got = int(work.out.count);
            if (got > 0 && !sink(asked[k], work.out.x.data(), work.out.y.data(), got)) return;
        }
    }
}

// Arrays of an earlier call that no drawing released.
static void release_contour_points(SurfaceMesh *m) {
    std::free(m->contour_x);
    std::free(m->contour_y);
    std::free(m->labels);
    m->contour_x = m->contour_y = nullptr;
    m->labels = nullptr;
    m->nb_contour_points = m->nb_labels = 0;
}

bool contour_level_points(SurfaceMesh *m, float level, const float *x, const float *y, int got) {
    release_contour_points(m);
    long i = 0;
    int labels = 0;
    if (got > 0 && !append_level(m, &i, &labels, level, x, y, got)) return false;
    m->nb_contour_points = int32_t(i);
    m->nb_labels = labels;
    return true;
}

void computecontours(SurfaceMesh *m, float first, float last, float step) {
    if (!m) return;
    release_contour_points(m);
    // The levels, accumulated in single precision.
    std::vector<float> levels;
    for (float level = first, next; first <= last; level = next) {
        levels.push_back(level);
        next = level + step;
        // A step of 0 or below, or one too small to move the level, never passes the last.
        if (!(step > 0 && next != level && next <= last)) break;
    }
    long i = 0;
    int labels = 0;
    trace_levels(m, levels.data(), int(levels.size()),
                 [&](int k, const float *x, const float *y, int got) {
                     if (append_level(m, &i, &labels, levels[size_t(k)], x, y, got)) return true;
                     i = 0;
                     labels = 0;
                     return false;
                 });
    m->nb_contour_points = int32_t(i);
    m->nb_labels = labels;
}

void interparraybi(float **grid, int nx, int ny, int oc, int orows, float x_start, float y_start,
                   float x_span, float y_span, float missing, int nearest) {
    if (!grid || !*grid || nx < 1 || ny < 1 || oc < 2 || orows < 2) return;
    float dx = x_span * float(nx - 1) / float(oc - 1), dy = y_span * float(ny - 1) / float(orows - 1);
    float *out = static_cast<float *>(std::malloc(size_t(oc) * size_t(orows) * sizeof(float)));
    if (!out) return;
    const float *g = *grid;
    auto at = [&](long r, long c) { return g[size_t(r) * size_t(nx) + size_t(c)]; };
    for (int i = 0; i < orows; ++i) {
        float r = float(ny - 1) * y_start + float(i) * dy;
        float *row = out + size_t(i) * size_t(oc);
        long ri = float_to_int<long>(std::trunc(r));
        if (r < 0 || ri >= ny) {
            for (int j = 0; j < oc; ++j) row[j] = missing;
            continue;
        }
        for (int j = 0; j < oc; ++j) {
            float p = float(nx - 1) * x_start + float(j) * dx;
            long ci = float_to_int<long>(std::trunc(p));
            if (p < 0 || ci >= nx) {
                row[j] = missing;
                continue;
            }
            if (nearest) {
                row[j] = at(ri, ci);
                continue;
            }
            long c1 = ci + 1 < nx ? ci + 1 : ci, r1 = ri + 1 < ny ? ri + 1 : ri;
            float fy = r - float(ri), gy = 1 - fy, fx = p - float(ci), gx = 1 - fx;
            float TL = at(ri, ci), TR = at(ri, c1), BL = at(r1, ci), BR = at(r1, c1);
            bool tl = TL != missing, tr = TR != missing, bl = BL != missing, br = BR != missing;
            float v = missing;
            if (fy >= gx && tr && bl && br) v = gy * TR + gx * BL + (fy - gx) * BR;
            else if (fy <= gx && tl && tr && bl) v = (gx - fy) * TL + fx * TR + fy * BL;
            else if (fy >= fx && tl && bl && br) v = gy * TL + (fy - fx) * BL + fx * BR;
            else if (fy <= fx && tl && tr && br) v = gx * TL + (fx - fy) * TR + fy * BR;
            row[j] = v;
        }
    }
    std::free(*grid);
    *grid = out;
}

namespace {

// Value k of the array as a double, truncated toward zero for floats.
double value_at(int type, const void *data, long k) {
    switch (type) {
    case 5: return std::trunc(double(static_cast<const float *>(data)[k]));
    case 7: return std::trunc(static_cast<const double *>(data)[k]);
    case 21: return double(static_cast<const uint8_t *>(data)[k]);
    case 22: return double(static_cast<const int16_t *>(data)[k]);
    case 23: return double(static_cast<const uint16_t *>(data)[k]);
    case 24: return double(static_cast<const int32_t *>(data)[k]);
    case 25: return double(static_cast<const uint32_t *>(data)[k]);
    default: return 0.0;
    }
}

// No number and the infinities carry no value: they would stretch the range to nothing.
bool left_out(int type, double v) { return !std::isfinite(v) || (type == 5 && v == -8421.0); }

}  // namespace

void anal_hist_sizCMG(int type, int count, const void *data, double *low, double *high) {
    const bool known = type == 5 || type == 7 || (type >= 21 && type <= 25);
    if (!known) {
        *low = DBL_MAX;
        *high = -DBL_MAX;
        return;
    }
    if (count < 0 || !data) count = 0;
    double mn = DBL_MAX, mx = -DBL_MAX;
    if (type == 21) {
        mn = 0.0;
        mx = 255.0;
    } else {
        bool any = false;
        for (long k = 0; k < count; ++k) {
            double v = value_at(type, data, k);
            if (left_out(type, v)) continue;
            any = true;
            if (v < mn) mn = v;
            if (v > mx) mx = v;
        }
        if (!any) {
            if (type == 22) mn = -32767, mx = 32767;
            else if (type == 23) mn = 0, mx = 65535;
            else mn = mx = -DBL_MAX;
        }
    }
    *low = mn;
    *high = mx;
    if (mn == mx) return;
    const long bins = mn >= 0 && mx < 256 ? 256 : 32768;
    const double scale = double(bins - 1) / (mx - mn);
    std::vector<long> hist(size_t(bins) + 1, 0);
    if (type != 7)
        for (long k = 0; k < count; ++k) {
            double v = value_at(type, data, k);
            if (left_out(type, v)) continue;
            long b = float_to_int<long>(std::floor((v - mn) * scale));
            if (b < 0) b = 0;
            if (b >= bins) b = bins;
            ++hist[size_t(b)];
        }
    double total = 0;
    for (long b = 1; b < bins; ++b) total += double(hist[size_t(b)]);
    std::vector<char> heavy(size_t(bins) + 1, 0);
    double remaining = total;
    if (total > 0) {
        float inv = float(1.0 / total);
        for (long b = 1; b < bins; ++b)
            if (float(hist[size_t(b)]) * inv > 0.04f) {
                heavy[size_t(b)] = 1;
                remaining -= double(hist[size_t(b)]);
            }
    }
    long lowIndex = 0, highIndex = bins;
    double lo = mn, hi = mx;
    if (remaining > 0) {
        float inv = float(1.0 / remaining), share = 0.0f;
        bool lowSet = false;
        for (long b = 1; b < bins; ++b) {
            if (heavy[size_t(b)]) continue;
            share += float(hist[size_t(b)]) * inv;
            if (!lowSet && share >= 0.01f) {
                lo = mn + double(b) / scale;
                lowIndex = b;
                lowSet = true;
            }
            if (share >= 0.98f) {
                hi = mn + double(b) / scale;
                highIndex = b;
                break;
            }
        }
    } else {
        lowIndex = highIndex = bins / 2;
    }
    for (long b = lowIndex; b >= 1; --b)
        if (b < bins && heavy[size_t(b)]) lo = mn + double(b) / scale;
    for (long b = highIndex; b <= bins - 1; ++b)
        if (b >= 1 && heavy[size_t(b)]) hi = mn + double(b) / scale;
    *low = lo;
    *high = hi;
}

// ---- Hooks ----

int Plot_contoursenddots(int window) { return window; }
int Plot_contoursendregion(int window) { return window; }
int Plot_contoursendtriangles(int window) { return window; }
int Update_curve_settings(int colour, int, int, int, int) { return colour; }
SurfaceMesh *contour_load_labels(SurfaceMesh *mesh, int, int) { return mesh; }
int surfacestretch_print(int window) { return window; }
int gifread(int mode, uint16_t *, uint16_t *, uint16_t *, int *, int *, unsigned char **,
            const char *) {
    return mode;
}
const char *read_tiff_file(const char *path, unsigned char **, int *, int *, uint16_t *,
                           uint16_t *, uint16_t *, unsigned char *, int) {
    return path;
}
int Krv_lutbaseApply(int number) { return number; }
PlotLayout *Set_lutdatabase(PlotLayout *layout) { return layout; }

FILE *Plot_filterline(FILE *file, char *line, int *, int *, int *, int *, unsigned char *,
                      int *end, int) {
    if (!line) return file;
    line[0] = '\0';
    if (!file) {
        if (end) *end = 1;
        return file;
    }
    size_t n = 0;
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n')
        if (n + 1 < size_t(LINE_BUFFER)) line[n++] = char(c);
    line[n] = '\0';
    if (c == EOF && end) *end = 1;
    return file;
}

}  // namespace surface
}  // namespace gryvane
