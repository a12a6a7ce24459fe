// Brightness harmonisation of a mosaic update: where a new granule meets data of earlier
// granules, the pixels it newly filled next to the edge of that data are scaled towards the
// brightness of the mosaic.
#include "modis/harmonisation.h"

#include <fcntl.h>
#include <hdf/mfhdf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/numeric.h"
#include "app/staged_update.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "modis/mosaic.h"

// The border box shared by every function here: its place and size in the mosaic, and three colour
// planes each for the mosaic before the update, the mosaic after it and the granule's new values.
// The position and size must be set before CREATE_LIGHTNING_BUFFERS and stay fixed while the
// buffers live, since every offset is worked out from them. COMPUTE_LIGHTNING changes only the
// after planes, which the MERGE functions write back.
BorderLightningState LIGHTNING = {0, 0, 0, 0, 0, 0, 0, 0, BORDERLIGHTNING_MIN_WIDTH, {}, {}, {}};
int RECORDNB = 1;

namespace {

// Column 0 is a valid edge, so the marker for a row without one has to be negative.
constexpr int NO_EDGE = -1;

// Gives 0 for an empty or negative size, which stops CREATE_LIGHTNING_BUFFERS from allocating.
// Both factors are widened first so that the product is not formed in int.
size_t box_bytes() {
    if (LIGHTNING.width < 1 || LIGHTNING.height < 1) return 0;
    return size_t(LIGHTNING.width) * size_t(LIGHTNING.height);
}

// Set 0 is the mosaic before the update, anything else the mosaic after it.
uint8_t **box_set(int set) { return set ? LIGHTNING.after : LIGHTNING.before; }

// The three planes differ only in the last character of their names, so "mosaic.R" with colour G
// gives "mosaic.G". An empty name stays empty.
std::string plane_name(const char *name, char colour) {
    std::string path = name ? name : "";
    if (!path.empty()) path.back() = colour;
    return path;
}

// The box must lie wholly within the W x H mosaic. In a plane file, a box running past the right
// side would otherwise run on into the next row.
bool box_inside(int W, int H) {
    return LIGHTNING.firstRow >= 0 && LIGHTNING.firstColumn >= 0 &&
           LIGHTNING.firstRow + LIGHTNING.height <= H &&
           LIGHTNING.firstColumn + LIGHTNING.width <= W;
}

// Reads (write false) or writes the box rows of one plane file.
void plane_box_io(const std::string &path, uint8_t *buffer, int W, bool write) {
    // No O_CREAT: a plane that does not exist is skipped, not created.
    const int fd = open(gryvane::staged_name(path).c_str(), write ? O_RDWR : O_RDONLY);
    if (fd < 0) return;
    const size_t w = size_t(LIGHTNING.width);
    for (int r = 0; r < LIGHTNING.height; r++) {
        // Planes are raw bytes, W to a row with no header. With W 100, firstRow 2 and firstColumn
        // 10, box row 0 starts at byte 210. The row is widened to off_t before the multiplication
        // so that large mosaics do not overflow.
        const off_t at = (off_t(LIGHTNING.firstRow) + r) * W + LIGHTNING.firstColumn;
        uint8_t *row = buffer + size_t(r) * w;
        const bool ok = write ? pwrite(fd, row, w, at) == ssize_t(w)
                              : gryvane::pread_fully(fd, row, w, at);
        // A failed row ends the transfer; the rows already moved stay as they are.
        if (!ok) break;
    }
    close(fd);
}

// Reads or writes the box of the three colour data sets of an HDF mosaic.
void hdf_box_io(int set, const char *path, const char *label, bool write) {
    const int32 sd = path ? SDstart(gryvane::staged_name(path), write ? DFACC_RDWR : DFACC_READ) : FAIL;
    if (sd == FAIL) return;
    uint8_t **buffers = box_set(set);
    for (int c = 0; c < 3; c++) {
        char name[256];
        set_sds_outputlabel(name, label, c);
        const int index = check_is_sds_there(sd, name);
        // A missing data set becomes FAIL here, so one test below covers both a failed search and
        // a failed selection. Leaving the loop still reaches SDend.
        const int32 sds = index < 0 ? FAIL : SDselect(sd, index);
        if (sds == FAIL) {
            std::printf("Error:  in selecting sds %d\n", index);
            break;
        }
        for (int r = 0; r < LIGHTNING.height; r++) {
            // One row of the box per call, at its place in the full data set; the null stride
            // means adjacent cells.
            int32 start[2] = {LIGHTNING.firstRow + r, LIGHTNING.firstColumn};
            int32 edges[2] = {1, LIGHTNING.width};
            uint8_t *row = buffers[c] + size_t(r) * LIGHTNING.width;
            const intn status = write ? SDwritedata(sds, start, nullptr, edges, row)
                                      : SDreaddata(sds, start, nullptr, edges, row);
            if (status == FAIL) break;
        }
        SDendaccess(sds);
    }
    SDend(sd);
}

// All three channels must match: a pixel with one channel at the background value is still data.
bool all_background(const uint8_t *const set[3], size_t p, uint8_t bg) {
    return set[0][p] == bg && set[1][p] == bg && set[2][p] == bg;
}

// A sample that counts towards a mean: red above 50 and not a bright (cloud) pixel.
bool usable_sample(int r, int g, int b) {
    // Brightness rejects a pixel only when all three channels reach 180: (200, 190, 170) counts,
    // (200, 190, 180) does not.
    return r > 50 && !(r >= 180 && g >= 180 && b >= 180);
}

// Granule tilt from the middle column of the current geolocation.
bool granule_tilt() {
    int32_t gw = 0, gh = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&gw, &gh, &lat, &lon);
    if (!lat || !lon || gw < 1 || gh < 1) return false;
    const size_t first = size_t(gw / 2);
    const size_t last = size_t(gh - 1) * size_t(gw) + first;
    if (lat[last] < lat[first]) return lon[first] < lon[last];
    return lon[last] < lon[first];
}

// Edge column per box row from the before-red plane; the side of the last row with one.
void find_edges(std::vector<int> &edge, int *side, uint8_t bg) {
    const int w = LIGHTNING.width;
    for (int r = 0; r < LIGHTNING.height; r++) {
        const uint8_t *row = LIGHTNING.before[0] + size_t(r) * w;
        // A background first column means the older data lies to the right, and its first column
        // is the edge. Otherwise the data starts at the left and the edge is one past its last
        // column, which is w when the row is filled to its end.
        if (row[0] == bg) {
            for (int c = 0; c < w; c++)
                if (row[c] != bg) {
                    edge[r] = c;
                    *side = 1;
                    break;
                }
        } else {
            for (int c = w - 1; c >= 1; c--)
                if (row[c] != bg) {
                    edge[r] = c + 1;
                    *side = -1;
                    break;
                }
        }
    }
}

// Removes the steps of the edge line that run against the granule's direction.
void straighten_edges(std::vector<int> &edge, bool tilt) {
    const int h = int(edge.size());
    int first = 0;
    while (first < h && edge[first] == NO_EDGE) first++;
    if (first == h) return;
    int prev = edge[first], last = first;
    for (int r = first; r < h; r++) {
        if (edge[r] == NO_EDGE || edge[r] == prev) continue;
        const bool against = tilt ? edge[r] < prev : edge[r] > prev;
        if (against) {
            for (int q = r + 1; q < h; q++)
                if (edge[q] == edge[r]) r++;
            if (edge[r] < prev && r < h - 1) r++;
            for (int k = last; k < r; k++) edge[k] = NO_EDGE;
        }
        prev = edge[r];
        last = r;
    }
    // The first row of the last accepted value is dropped as well when the row above it has no
    // edge.
    if (last > 0 && edge[last] != NO_EDGE && edge[last - 1] == NO_EDGE) edge[last] = NO_EDGE;
}

// Drops edges that jump by more than a quarter of the box from the row before.
void remove_jumps(std::vector<int> &edge, const std::vector<int> &rowCoord, bool tilt) {
    bool haveRef = false;
    int ref = 0;
    const int limit = tilt ? LIGHTNING.width / 4 : LIGHTNING.height / 4;
    for (size_t r = 0; r < edge.size(); r++) {
        if (edge[r] == NO_EDGE) continue;
        const int v = tilt ? edge[r] : rowCoord[r];
        if (haveRef && std::abs(v - ref) > limit) {
            edge[r] = NO_EDGE;
            continue;
        }
        ref = v;
        haveRef = true;
    }
}

std::string after_last_slash(const std::string &name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

void CREATE_LIGHTNING_BUFFERS(int background) {
    // Frees the buffers of an earlier box, so repeated calls do not leak.
    CLEAR_LIGHTNING();
    const size_t bytes = box_bytes();
    if (bytes == 0) return;
    uint8_t **sets[3] = {LIGHTNING.before, LIGHTNING.after, LIGHTNING.newValues};
    for (uint8_t **set : sets)
        for (int c = 0; c < 3; c++) {
            set[c] = static_cast<uint8_t *>(std::calloc(bytes, 1));
            if (!set[c]) {
                // All nine buffers exist or none does, which lets the other functions test a
                // single pointer per set.
                CLEAR_LIGHTNING();
                return;
            }
        }
    // New values start as background, which COMPUTE_LIGHTNING takes as not filled by the granule;
    // the zeros of calloc would count as data under any other background.
    for (int c = 0; c < 3; c++) std::memset(LIGHTNING.newValues[c], background & 0xff, bytes);
}

void CLEAR_LIGHTNING() {
    uint8_t **sets[3] = {LIGHTNING.before, LIGHTNING.after, LIGHTNING.newValues};
    for (uint8_t **set : sets)
        for (int c = 0; c < 3; c++) {
            std::free(set[c]);
            // The null pointers mark the box as unloaded for the other functions and make a second
            // call harmless.
            set[c] = nullptr;
        }
}

// W must be the true row length of the plane files, since it sets the byte offsets.
void LOAD_LIGHTNING(int set, const char *planeName, int W, int H) {
    if (!LIGHTNING.found || !LIGHTNING.before[0] || !box_inside(W, H)) return;
    static const char colours[3] = {'R', 'G', 'B'};
    for (int c = 0; c < 3; c++)
        plane_box_io(plane_name(planeName, colours[c]), box_set(set)[c], W, false);
}

void LOAD_LIGHTNING_HDF(int set, const char *hdfFile, const char *label, int W, int H) {
    if (!LIGHTNING.found || !LIGHTNING.before[0] || !box_inside(W, H)) return;
    hdf_box_io(set, hdfFile, label, false);
}

// Writes the whole box of the after planes, adjusted or not.
void MERGE_LIGHTNING(const char *planeName, int W, int H) {
    if (!LIGHTNING.found || !LIGHTNING.after[0] || !box_inside(W, H)) return;
    static const char colours[3] = {'R', 'G', 'B'};
    for (int c = 0; c < 3; c++)
        plane_box_io(plane_name(planeName, colours[c]), LIGHTNING.after[c], W, true);
}

void MERGE_LIGHTNING_HDF(const char *hdfFile, const char *label, int W, int H) {
    if (!LIGHTNING.found || !LIGHTNING.after[0] || !box_inside(W, H)) return;
    hdf_box_io(1, hdfFile, label, true);
}

// Gives 0 for a nearly pure red, green or blue, such as (210, 50, 50), and 1 for anything else,
// such as (210, 70, 50).
int one_color_test(int red, int green, int blue) {
    if (red > 200 && green < 60 && blue < 60) return 0;
    if (green > 200 && red < 60 && blue < 60) return 0;
    if (blue > 200 && red < 60 && green < 60) return 0;
    return 1;
}

// Fills the rows without an edge from a regression of edge column on row coordinate; known edges
// keep their values. With fewer than two known edges, or a failed fit, nothing changes.
void completeBDR(int count, int *edge, const int *rowCoord) {
    std::vector<double> x, y;
    for (int r = 0; r < count; r++)
        if (edge[r] != NO_EDGE) {
            x.push_back(rowCoord[r]);
            y.push_back(edge[r]);
        }
    if (x.size() < 2) return;
    std::vector<double> at(rowCoord, rowCoord + count), fit(size_t(count), 0.0);
    if (nuag_regrescomphdf(x.data(), y.data(), int(x.size()), 1, at.data(), fit.data(),
                           count) != count)
        return;
    for (int r = 0; r < count; r++)
        if (edge[r] == NO_EDGE) edge[r] = gryvane::float_to_int<int>(fit[size_t(r)] + 0.5);
}

// Appends the computed values to BorderLightning.out, then lets a record for the same input in
// BorderLightning.in replace them. Both files share one layout, and saving first means the output
// holds the computed values rather than the replacements.
void get_and_saveARAGAB(int *side, double *gainR, double *gainG, double *gainB,
                        double *granuleR, double *granuleG, double *granuleB, double *mosaicR,
                        double *mosaicG, double *mosaicB) {
    const std::string input = after_last_slash(HDFFileName);
    if (FILE *out = std::fopen("BorderLightning.out", "a")) {
        std::fprintf(out, "%d %s %d   %lg %lg %lg  %lg %lg %lg   %lg %lg %lg\n", RECORDNB,
                     input.c_str(), *side, *gainR, *gainG, *gainB, *granuleR, *granuleG,
                     *granuleB, *mosaicR, *mosaicG, *mosaicB);
        std::fclose(out);
        RECORDNB++;
    }
    std::ifstream in("BorderLightning.in");
    if (!in) return;
    int record = 0, s = 0;
    std::string name;
    double v[9];
    while (in >> record) {
        if (!(in >> name >> s)) break;
        bool complete = true;
        // The nine numbers are read in full before any is applied, so a truncated record cannot
        // replace only some of the values.
        for (double &d : v) complete = complete && bool(in >> d);
        if (!complete) break;
        // Directories are ignored on both sides, and the first matching record wins.
        if (after_last_slash(name) != input) continue;
        std::printf("BorderLightning FOUNDED: %s\n", name.c_str());
        *side = s;
        *gainR = v[0], *gainG = v[1], *gainB = v[2];
        *granuleR = v[3], *granuleG = v[4], *granuleB = v[5];
        *mosaicR = v[6], *mosaicG = v[7], *mosaicB = v[8];
        break;
    }
}

int COMPUTE_LIGHTNING(int background) {
    if (!LIGHTNING.before[0] || !LIGHTNING.after[0] || !LIGHTNING.newValues[0]) return 0;
    const uint8_t bg = uint8_t(background & 0xff);
    const int w = LIGHTNING.width, h = LIGHTNING.height;
    const bool tilt = granule_tilt();

    std::vector<int> edge(size_t(h), NO_EDGE);
    std::vector<int> rowCoord(static_cast<size_t>(h));
    // Coordinates fall down the box, from h in the top row to 1 in the bottom one.
    for (int r = 0; r < h; r++) rowCoord[size_t(r)] = h - r;
    int side = 1;
    find_edges(edge, &side, bg);
    // Doubtful edges go before completeBDR runs below, or they would pull its fit.
    straighten_edges(edge, tilt);
    remove_jumps(edge, rowCoord, tilt);

    double granuleSum[3] = {0, 0, 0}, mosaicSum[3] = {0, 0, 0};
    long granuleCount = 0, mosaicCount = 0;
    const uint8_t *const fresh[3] = {LIGHTNING.newValues[0], LIGHTNING.newValues[1],
                                     LIGHTNING.newValues[2]};
    const uint8_t *const after[3] = {LIGHTNING.after[0], LIGHTNING.after[1],
                                     LIGHTNING.after[2]};
    const uint8_t *const before[3] = {LIGHTNING.before[0], LIGHTNING.before[1],
                                      LIGHTNING.before[2]};
    for (size_t p = 0; p < box_bytes(); p++) {
        // Both means are taken only where the granule supplied data, so they compare the same
        // area.
        if (all_background(fresh, p, bg)) continue;
        if (usable_sample(fresh[0][p], fresh[1][p], fresh[2][p])) {
            for (int c = 0; c < 3; c++) granuleSum[c] += fresh[c][p];
            granuleCount++;
        }
        if (!all_background(after, p, bg) && usable_sample(after[0][p], after[1][p], after[2][p])) {
            for (int c = 0; c < 3; c++) mosaicSum[c] += after[c][p];
            mosaicCount++;
        }
    }
    // Avoids dividing by zero. The mean then comes out as 0, which leaves the computed gains at 0.
    if (granuleCount == 0) granuleCount = 1;
    if (mosaicCount == 0) mosaicCount = 1;
    double granuleMean[3], mosaicMean[3], gain[3] = {0, 0, 0};
    bool allMeans = true;
    for (int c = 0; c < 3; c++) {
        granuleMean[c] = granuleSum[c] / double(granuleCount);
        mosaicMean[c] = mosaicSum[c] / double(mosaicCount);
        allMeans = allMeans && granuleMean[c] != 0 && mosaicMean[c] != 0;
    }
    completeBDR(h, edge.data(), rowCoord.data());
    if (allMeans)
        for (int c = 0; c < 3; c++)
            gain[c] = side * (granuleMean[c] / mosaicMean[c] - 1) / LIGHTNING.borderwidth;
    // Must come before the gains and means are used below, as a record in BorderLightning.in may
    // replace them.
    get_and_saveARAGAB(&side, &gain[0], &gain[1], &gain[2], &granuleMean[0], &granuleMean[1],
                       &granuleMean[2], &mosaicMean[0], &mosaicMean[1], &mosaicMean[2]);

    int result = 0;
    // The gains only switch the adjustment on; the ramp itself is worked out from the means.
    const bool adjust = gain[0] != 0 && gain[1] != 0 && gain[2] != 0;
    for (int r = 0; r < h && adjust; r++) {
        const int e = edge[size_t(r)];
        if (e == NO_EDGE || e >= w) continue;
        // Near the left side of the box the ramp is cut short: an edge at 30 with a border of 50
        // gives L = 30, and the ramp still runs its full course over those columns.
        const int start = std::max(e - LIGHTNING.borderwidth, 0);
        const int L = e - start;
        // Reports that a row had an edge to work from, even if no pixel in it ends up changed.
        result = 1;
        for (int col = start; col < e; col++) {
            const size_t p = size_t(r) * w + col;
            // Only pixels that were empty before the update may change; older mosaic data keeps
            // its values.
            if (!all_background(before, p, bg)) continue;
            // Stricter than all_background: a single channel at the background value is enough to
            // leave the pixel alone.
            if (after[0][p] == bg || after[1][p] == bg || after[2][p] == bg) continue;
            if (!usable_sample(after[0][p], after[1][p], after[2][p])) continue;
            // With side 1, L 50, a mosaic mean of 100 and a granule mean of 120, the factor is 1
            // at k = 0, about 0.917 at k = 25 and 0.837 at k = 49, where a value of 120 becomes
            // 100.
            const int k = col - start;
            int v[3];
            for (int c = 0; c < 3; c++) {
                // The ramp ends at the mosaic/granule ratio beside the edge, so the seam
                // pixel takes the mosaic's brightness rather than overshooting past it.
                const double factor =
                    1 - k * side * (1 - mosaicMean[c] / granuleMean[c]) / double(L);
                // A factor above 1 can pass 255: 240 * 1.2 is 288, which would wrap to 32 in a
                // byte without the clamp.
                v[c] = std::clamp(gryvane::float_to_int<int>(after[c][p] * factor), 0, 255);
            }
            // A result that scaling has turned into a nearly pure colour is discarded and the
            // pixel keeps its old values.
            if (one_color_test(v[0], v[1], v[2]) == 1)
                for (int c = 0; c < 3; c++) LIGHTNING.after[c][p] = uint8_t(v[c]);
        }
    }
    std::printf("DONE %d IMAGEOLD.R %d width %d height LIGHTNING.borderwidth %d\n", result, h,
                w, LIGHTNING.borderwidth);
    return result;
}
