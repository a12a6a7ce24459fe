// Contour-label list of the plot windows: growable, tied to curve slots.
#include <cstdlib>
#include <cstring>

#include "plot/plot.h"

// Each plot window owns one label array in GRAPH[n], created on first use and enlarged in steps of
// 64. set_contourlabel appends, and the other functions find labels by their curve number. A
// negative state marks a label for removal at the next clear_one_contourlabel, while
// clear_contourlabel releases the whole array.
static constexpr int LABEL_GROWTH = 64;

static bool valid_window(int n) { return n >= 0 && n < PLOT_WINDOWS; }

void cre_contourlabel(int n) {
    if (!valid_window(n) || GRAPH[n].labels) return;
    auto *labels = static_cast<ContourLabel *>(std::calloc(LABEL_GROWTH, sizeof(ContourLabel)));
    if (!labels) return;
    GRAPH[n].labels = labels;
    GRAPH[n].labelCapacity = LABEL_GROWTH;
    GRAPH[n].labelCount = 0;
}

// Allocates the larger array before freeing the old one, so on failure the existing labels
// survive. The added entries are zeroed.
void add_space_contourlabel(int n) {
    if (!valid_window(n)) return;
    PlotWindowRecord &r = GRAPH[n];
    int capacity = r.labelCapacity + LABEL_GROWTH;
    auto *labels = static_cast<ContourLabel *>(std::calloc(size_t(capacity), sizeof(ContourLabel)));
    if (!labels) return;
    if (r.labels) std::memcpy(labels, r.labels, sizeof(ContourLabel) * size_t(r.labelCapacity));
    std::free(r.labels);
    r.labels = labels;
    r.labelCapacity = capacity;
}

void set_contourlabel(int n, int curve, int first, int last, const char *text, int state) {
    if (!valid_window(n)) return;
    PlotWindowRecord &r = GRAPH[n];
    if (!r.labels) cre_contourlabel(n);
    if (r.labels && r.labelCount >= r.labelCapacity) add_space_contourlabel(n);
    // Creation and growth fail silently, so the room is checked again before writing.
    if (!r.labels || r.labelCount >= r.labelCapacity) {
        Plot_message("No memory for contour labels");
        return;
    }
    ContourLabel &l = r.labels[r.labelCount];
    std::memset(l.text, 0, sizeof l.text);
    // One byte less than the field, so the zero fill above always leaves a terminator.
    if (text) std::strncpy(l.text, text, sizeof l.text - 1);
    l.curve = curve;
    l.firstPoint = first;
    l.lastPoint = last;
    l.state = state;
    r.labelCount++;
}

void xplot_dolabelcont(int n, int curve, int state) {
    if (!valid_window(n) || !GRAPH[n].labels) return;
    for (int k = 0; k < GRAPH[n].labelCount; ++k)
        if (GRAPH[n].labels[k].curve == curve) GRAPH[n].labels[k].state = state;
}

void clear_one_contourlabel(int n, int curve) {
    if (!valid_window(n) || !GRAPH[n].labels) return;
    PlotWindowRecord &r = GRAPH[n];
    for (int k = 0; k < r.labelCount; ++k)
        if (r.labels[k].curve == curve) r.labels[k].state = -1;
    // Survivors slide down in order: states 1, -1, 0 become 1, 0 with kept = 2. Labels already
    // negative for other curves go too.
    int kept = 0;
    for (int k = 0; k < r.labelCount; ++k)
        if (r.labels[k].state >= 0) r.labels[kept++] = r.labels[k];
    for (int k = kept; k < r.labelCount; ++k) r.labels[k] = ContourLabel{};
    r.labelCount = kept;
}

// The null pointer lets a later set_contourlabel start a new array.
void clear_contourlabel(int n) {
    if (!valid_window(n) || !GRAPH[n].labels) return;
    std::free(GRAPH[n].labels);
    GRAPH[n].labels = nullptr;
    GRAPH[n].labelCapacity = GRAPH[n].labelCount = 0;
}
