// Plain border and titles around exported RGB images.
#include <cstdlib>
#include <cstring>

#include "app/display.h"
#include "export/export.h"
#include "overlay/legend.h"

// Puts a border around a packed RGB image and writes titles into its top and bottom strips, using
// the settings in ADDFRAMETOFILE. add_frame_to_file24b builds a larger buffer, fills it with the
// border colour, copies the image in and has draw_title draw on the result before it replaces the
// caller's buffer and sizes.
ImageFrameAdding ADDFRAMETOFILE;

namespace {

constexpr int kTransparent = 5;

int colour_code(int code) { return code >= 0 && code < 16 ? code : 0; }

// One title centred on row y of the border; right-aligned ones end `margin` before the edge.
void draw_title(const std::string &title, int y, bool right, int margin, unsigned char *rgb,
                int width, int height) {
    if (title.size() <= 1) return;
    const ImageFrameAdding &f = ADDFRAMETOFILE;
    const char *font = f.fontName.c_str();
    int bw = 0, bh = 0;
    bounding_box(title.c_str(), font, f.titleSizeFactor, &bw, &bh);
    if (bw <= 0 || bh <= 0) return;
    int x = right ? width - bw - margin : 0;
    // y arrives as the middle of the strip and becomes the top of the text, held at row 0 if the
    // text is too tall.
    y -= bh / 2;
    if (y < 0) y = 0;
    draw_text_onrgbarray(1, x, y, kTransparent, colour_code(f.titleColor), 0, font,
                         f.titleSizeFactor, 0, 0, title.c_str(), width, height, rgb, nullptr,
                         nullptr, -1, 0);
}

}  // namespace

void add_frame_to_file24b(int *width, int *height, unsigned char **rgb) {
    const ImageFrameAdding &f = ADDFRAMETOFILE;
    const int F = f.size;
    if (F <= 0 || !rgb || !*rgb) return;
    unsigned char colour[3];
    // A red value of 8421 selects the palette entry frameColor instead of the three components.
    if (f.red == 8421) {
        const GraphicColor &c = RGB[colour_code(f.frameColor)];
        colour[0] = (unsigned char)c.red, colour[1] = (unsigned char)c.green,
        colour[2] = (unsigned char)c.blue;
    } else {
        colour[0] = (unsigned char)f.red, colour[1] = (unsigned char)f.green,
        colour[2] = (unsigned char)f.blue;
    }
    const int w = *width, h = *height;
    // An image of 100 by 50 with F = 10 becomes 120 by 70, and its first pixel lands at 10 * 120 +
    // 10 = 1210.
    const int W = w + 2 * F, H = h + 2 * F;
    const size_t pixels = size_t(W) * size_t(H);
    unsigned char *out = (unsigned char *)std::malloc(pixels * 3);
    if (!out) return;  // the image is written without its frame
    for (size_t i = 0; i < pixels; i++) std::memcpy(out + 3 * i, colour, 3);
    for (int j = 0; j < h; j++)
        std::memcpy(out + (size_t(j + F) * size_t(W) + size_t(F)) * 3,
                    *rgb + size_t(j) * size_t(w) * 3, size_t(w) * 3);
    draw_title(f.topTitle, F / 2, false, F, out, W, H);
    draw_title(f.bottomTitle, H - F / 2, true, F, out, W, H);
    // The old buffer must come from malloc; other pointers to it are invalid from here, and the
    // caller takes over the new one.
    std::free(*rgb);
    *rgb = out;
    *width = W;
    *height = H;
}
