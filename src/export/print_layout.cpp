// Page layout of a printed image: paper and margins, the image box, and the reduction of
// images much denser than the print resolution.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/forms.h"
#include "app/numeric.h"
#include "export/HDF_print.h"
#include "export/print.h"

namespace {

// Fits an image onto the chosen paper and thins it when it has far more pixels than the print
// resolution needs. Set_paper has to run first, because the placement and the reduction read what
// it stores in PAGE_SET. place_print_image leaves the box in Cell_to_prt, and its width and height
// in centimetres then go to the dpi functions. Both of these rely on reduced_size, so images still
// to be read and planes already in memory follow the same rule.
struct PaperBlock {
    float width, height, left, top, horizontal, vertical;
};
const PaperBlock kPapers[5] = {
    {21.0f, 29.7f, 1.5f, 4.0f, 3.0f, 6.5f},    {29.7f, 42.0f, 2.0f, 8.0f, 4.0f, 10.0f},
    {18.21f, 25.73f, 1.5f, 5.0f, 3.0f, 6.5f},  {21.6f, 27.94f, 1.5f, 4.0f, 3.0f, 5.5f},
    {21.6f, 35.56f, 1.5f, 8.0f, 3.0f, 9.5f},
};

int to_int(double v) { return gryvane::float_to_int<int>(v); }

}  // namespace

namespace gryvane {

int print_resolution_of(const std::string &field) {
    char *end = nullptr;
    long v = std::strtol(field.c_str(), &end, 10);
    if (end == field.c_str()) v = -1;
    return v < 3 || v > 1000000 ? (v < 3 ? 150 : 1000000) : int(v);
}

void place_print_image(int width, int height) {
    const PageSettings &p = PAGE_SET;
    float bw, bh, x, y;
    if (!p.landscape) {
        bw = p.paperWidth - p.horizontalMargins;
        bh = p.paperHeight - p.verticalMargins;
        x = p.leftMargin;
        y = p.topMargin;
    } else {
        // Landscape swaps the sides and gives up 2 cm more in height, leaving 23.2 by 16 cm on A4.
        bw = p.paperHeight - p.verticalMargins;
        bh = p.paperWidth - p.horizontalMargins - 2.0f;
        x = p.topMargin;
        y = p.leftMargin + 2.0f;
    }
    // The smaller scale wins, so the image fills one side and is centred on the other. On upright
    // A4, 2000 by 1000 pixels become 18 by 9 cm with y = 4 + 7.1 = 11.1.
    const float sx = bw / float(width), sy = bh / float(height);
    float w, h;
    if (sx < sy) {
        w = bw;
        h = float(height) * sx;
        y += (bh - h) / 2;
    } else {
        h = bh;
        w = float(width) * sy;
        x += (bw - w) / 2;
    }
    // Until this call y runs from the top; the example's 11.1 becomes 29.7 - 11.1 - 9 = 9.6 from
    // the bottom.
    HDF_test(p.landscape, &x, &y, &w, &h);
    Cell_to_prt.x = x;
    Cell_to_prt.y = y;
    Cell_to_prt.w = w;
    Cell_to_prt.h = h;
}

}  // namespace gryvane

void Set_paper() {
    PageSettings &p = PAGE_SET;
    // A paper the image print does not know (the plots' custom paper) prints on A4.
    const PaperBlock &b = kPapers[p.paper >= 0 && p.paper < 5 ? p.paper : 0];
    p.paperWidth = b.width;
    p.paperHeight = b.height;
    p.leftMargin = b.left;
    p.topMargin = b.top;
    p.horizontalMargins = b.horizontal;
    p.verticalMargins = b.vertical;
    // Without the dialog the resolution already in PAGE_SET stays in force.
    if (!Drawing_window[SLOT_PRINT].shown) return;
    gryvane::PrintDialogView *v = gryvane::print_dialog_view();
    if (!v) return;
    const std::string field = v->text("text34");
    char *end = nullptr;
    long typed = std::strtol(field.c_str(), &end, 10);
    p.resolution = gryvane::print_resolution_of(field);
    // The field is corrected to show the value really used.
    if (end == field.c_str() || typed < 3) v->set_text("text34", "150");
}

// The corner is corrected before the overhang is cut, since the cut depends on it. The last step
// turns y over, so a second call on the same box would undo the placement.
void HDF_test(int landscape, float *x, float *y, float *width, float *height) {
    const float pw = landscape ? PAGE_SET.paperHeight : PAGE_SET.paperWidth;
    const float ph = landscape ? PAGE_SET.paperWidth : PAGE_SET.paperHeight;
    if (*x < 0 || *x > pw) *x = 0;
    if (*y < 0 || *y > ph) *y = 0;
    if (*width < 0) *width = pw;
    if (*height < 0) *height = ph;
    if (*x + *width > pw) *width = pw - *x;
    if (*y + *height > ph) *height = ph - *y;
    *y = ph - *y - *height;
}

namespace {

// The reduced size and its factor; false when the image keeps its size.
bool reduced_size(float bw, float bh, int w, int h, int *nwOut, int *nhOut, float *factor) {
    const double r = PAGE_SET.resolution;
    // Up to 20% excess is tolerated. A 20 by 15 cm box at resolution 100 allows 2400 by 1800; an
    // image of 8000 by 6000 becomes 2000 by 1500 with factor 0.25.
    const int LX = to_int(1.2 * r * bw), LY = to_int(1.2 * r * bh);
    if (w <= LX && h <= LY) return false;
    long nw, nh;
    if (LX > LY) {
        nw = to_int(r * bw);
        nh = long(nw) * h / w;
    } else {
        nh = to_int(r * bh);
        nw = long(nh) * w / h;
    }
    // Integer rounding can make the two factors differ; the smaller is applied to both sides,
    // because HDF_reduc steps through rows and columns with one factor.
    const float a = float(nw) / float(w), b = float(nh) / float(h);
    if (a < b) {
        nh = to_int(double(h) * a);
        *factor = a;
    } else {
        nw = to_int(double(w) * b);
        *factor = b;
    }
    *nwOut = int(nw);
    *nhOut = int(nh);
    return true;
}

}  // namespace

void HDF_test_dpi(float boxWidth, float boxHeight, int *width, int *height) {
    if (*width < 1 || *height < 1) return;
    int nw, nh;
    float f;
    if (!reduced_size(boxWidth, boxHeight, *width, *height, &nw, &nh, &f)) return;
    *width = nw;
    *height = nh;
}

unsigned char *HDF_reduc(const unsigned char *plane, int width, int height, int newWidth,
                         int newHeight, float factor) {
    // Written as a negation so that a NaN factor is refused too.
    if (!plane || newWidth < 1 || newHeight < 1 || !(factor > 0)) return nullptr;
    auto *out = static_cast<unsigned char *>(std::calloc(size_t(newWidth) * size_t(newHeight), 1));
    if (!out) return nullptr;
    for (int i = 0; i < newHeight; ++i) {
        // Pixels are picked, not averaged; the clamp keeps the last picks inside the plane.
        int row = to_int(i / double(factor) + 0.5);
        if (row >= height) row = height - 1;
        for (int j = 0; j < newWidth; ++j) {
            int column = to_int(j / double(factor) + 0.5);
            if (column >= width) column = width - 1;
            out[size_t(i) * newWidth + j] = plane[size_t(row) * width + column];
        }
    }
    // The caller owns the result and releases it with free.
    return out;
}

void HDF_test_dpi_reduc(unsigned char **p1, unsigned char **p2, unsigned char **p3,
                        float boxWidth, float boxHeight, int *width, int *height) {
    if (*width < 1 || *height < 1) return;
    int nw, nh;
    float f;
    if (!reduced_size(boxWidth, boxHeight, *width, *height, &nw, &nh, &f)) return;
    // A very flat image can lose a whole side: 100000 by 10 in that 20 cm box gives 2000 * 10 /
    // 100000 = 0 rows.
    if (nw < 1 || nh < 1) {
        // Nothing left to print: the job ends as an image of no pixels.
        *width = *height = 0;
        return;
    }
    // The old plane is freed even when the reduction failed, leaving null for the caller to test.
    // The three pointers must be separate allocations.
    for (unsigned char **p : {p1, p2, p3}) {
        unsigned char *reduced = HDF_reduc(*p, *width, *height, nw, nh, f);
        std::free(*p);
        *p = reduced;
    }
    *width = nw;
    *height = nh;
}
