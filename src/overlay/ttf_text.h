// Inner steps of the TrueType text rasteriser.
#pragma once

#include <cstdint>
#include <vector>

int init_Glyph(const char *path, int resolution, int pointSize);
int convert_chain_to_glyph(const char *text, int *count, std::vector<uint16_t> &glyphs);
int LoadTrueTypeChar(uint16_t index, int hinted);
void Glyph_minmax_box(int count, const std::vector<uint16_t> &glyphs, int *xmin, int *ymin,
                      int *xmax, int *ymax);
int Init_Display(int mode, int rows, int width);
void Clear_Display();
int Render_All(int count, const std::vector<uint16_t> &glyphs);
// Rotates an 8-bit raster by `angle` degrees, replacing it; 0 when it cannot.
int glyph_rotate(unsigned char **raster, int border, int *width, int *height, double angle,
                 int background, int foreground);
void rotate(float *x, float *y, float cosine, float sine);
void min_max(float *minimum, float *maximum, float a, float b, float c, float d);
void lissage(unsigned char *raster, int border, int width, int height, int background,
             int foreground);
