// Display decisions that need no X server: visual choice over a described screen,
// colour-table fitting into owned cells, the contrast curve, grey intensity,
// error diffusion, the 3-3-2 cube, pixel packing, coordinate mapping between a
// drawing and its image, and the rubber-band plane-mask cycle.
#pragma once

#include <cstdint>
#include <vector>

// Index of the highest set bit, -1 for 0.
int highbit(unsigned long mask);

// The 3-3-2 colour cube: entry i has red i/32, green (i/4) mod 8, blue i mod 4.
void SetCol332(uint16_t *red, uint16_t *green, uint16_t *blue);

// Natural cubic spline through integer points (second derivative 0 at both ends).
void SplineInit(const int *x, const int *y, int n, double *secondDerivatives);
double SplineEval(const int *x, const int *y, const double *secondDerivatives, int n, double at);

// Grey intensity of a colour, (11 r + 16 g + 5 b) / 32 on 16-bit components.
int INTENS(unsigned red, unsigned green, unsigned blue);

// Fills pixelMap (256 entries) with owned cells for a 256-entry colour table:
// identical colours share a cell, and the closest colours are merged greedily until
// the cells suffice. count is 1 to 256.
void ColorCheckUsersFreeze(int count, const int *cells, int *pixelMap, const uint16_t *red,
                           const uint16_t *green, const uint16_t *blue);
// Closest remaining pair of the list; removes every pair involving its second entry.
// Returns the pair code (first * 256 + second) in pairOut and its distance, or the
// distance kRemovedPair when no pair remains.
void GetAMin(int pairCount, uint32_t *distances, uint16_t *pairs, uint16_t *pairOut,
             uint32_t *distanceOut);

// Makes three arrays of 256 levels (0-255) the current colour table and redraws the
// generic image window; the caller keeps the arrays.
void load_lut_on_window(uint16_t *red, uint16_t *green, uint16_t *blue);
void load_lut_on_window2(uint16_t *red, uint16_t *green, uint16_t *blue);
// LastColorLut: the remembered colour-table number.
void save_color_lut_nb(int number);
int load_color_lut_nb();

namespace gryvane {
// The current colour table: COLORMAP's 256 levels of each component, for code without X.
struct LutLevels {
    const uint16_t *red, *green, *blue;
};
LutLevels current_lut();
}  // namespace gryvane

// Plane masks used in turn by rubber-band drawings, and the index last used.
extern const unsigned long DRAW_MASK[8];
extern int MASK_NO;

namespace gryvane {

constexpr uint32_t kRemovedPair = 0xFFFFFFFFu;

// X visual classes, by their protocol numbers.
enum VisualClassCode {
    kStaticGray = 0,
    kGrayScale = 1,
    kStaticColor = 2,
    kPseudoColor = 3,
    kTrueColor = 4,
    kDirectColor = 5,
};

// A screen as the server lists it: depths in server order, each with its visuals.
struct VisualDesc {
    int visualClass;
    int depth;
    unsigned long id;  // visual id, never 0
};
struct DepthDesc {
    int depth;
    std::vector<VisualDesc> visuals;
};
struct ScreenDesc {
    std::vector<DepthDesc> depths;
    unsigned long defaultVisual;  // id of the default visual
};

// The visuals chosen for the three output paths (0: none).
struct VisualChoice {
    unsigned long pseudo = 0;
    unsigned long trueColor = 0;
    unsigned long mono = 0;
    int trueColorDepth = 0;
    bool defaultFound = false;  // the default visual is described in the lists
};

// First visual of that class and depth, 0 when none.
unsigned long first_visual(const ScreenDesc &screen, int visualClass, int depth);
// The search for a visual of a wanted depth (1: StaticGray, 24: TrueColor, other: PseudoColor).
unsigned long found_visual(const ScreenDesc &screen, int wantedDepth, int *depthFound);
// The whole choice; with onlyDefault only the default visual may serve the PseudoColor
// and TrueColor paths, and the monochrome path is the fallback.
VisualChoice choose_visuals(const ScreenDesc &screen, int onlyDefault);

// Contrast curve of monochrome output.
void compute_gamma_table(uint8_t table[256]);

// Floyd-Steinberg error diffusion of an intensity picture into packed bits (rows
// bytesPerLine apart, already cleared); black draws blackBit, white whiteBit.
void dither_to_bits(int width, int height, const uint8_t *intensity, uint8_t *bits,
                    int bytesPerLine, bool msbFirst, int blackBit, int whiteBit);

// Bytes of one pixel word as they go into an image (see BuildBitWord); returns the
// number of bytes written (0 for an unsupported width).
int pack_pixel_word(uint8_t *out, uint32_t word, int bitsPerPixel, int weHaveToShift,
                    int swapBytes);
// Pixel bits of one 8-bit channel value for a TrueColor mask.
unsigned long channel_bits(int value, unsigned long mask);
// 1 when the bytes of an image of that byte order (0 LSBFirst, 1 MSBFirst) must be
// swapped against the host order.
int swap_for_byte_order(int byteOrder, int hostLsbFirst);

// Entry i of pixelMap takes entry (count * i) / 256 of cellList.
void spread_pixel_map(int count, const int *cellList, int *pixelMap);
// The frozen cells: smallest pixel values that are neither a graphic colour's cell nor
// a recorded screen colour, at most 96 of them; returns how many were found.
int choose_freeze_cells(const unsigned long graphicCells[16], const int *screenColors,
                        int screenColorCount, int *cellList);
// Dominant byte values of a sampled screen area, at most 32, by decreasing share;
// values that are graphic colour cells do not count. Returns how many were recorded.
int dominant_screen_colors(const uint8_t *bytes, int width, int height, int bytesPerLine,
                           const unsigned long graphicCells[16], int *colors, int *percents);

// Drawing and image coordinates of one axis. kind 0/1 (origin and scale, with the
// back-mapping correction), 3 (scale only), anything else unchanged.
int drawing_to_image(int kind, int x, int origin, float scale);
int image_to_drawing(int kind, int i, int origin, float scale);

// Advances MASK_NO and returns the mask at the new index.
unsigned long next_draw_mask();

}  // namespace gryvane
