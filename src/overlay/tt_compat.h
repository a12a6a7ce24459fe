// The few calls of the old TrueType engine interface that the text rasteriser uses, as a
// thin layer over FreeType 2.
#pragma once

#include <cstdint>

typedef int TT_Error;
typedef long TT_F26Dot6;
typedef long TT_Pos;

struct TT_Engine {
    void *library;  // FT_Library
};
struct TT_Face {
    void *face;  // FT_Face
};
struct TT_Instance {
    void *face;
    int xResolution;
    int yResolution;
};
struct TT_Glyph {
    void *face;
};
struct TT_CharMap {
    void *face;
};
struct TT_BBox {
    TT_Pos xMin, yMin, xMax, yMax;
};
// Metrics of the glyph last loaded, 26.6 fixed point: the hinted outline's box and the
// advance.
struct TT_Glyph_Metrics {
    TT_BBox bbox;
    TT_Pos bearingX;
    TT_Pos bearingY;
    TT_Pos advance;
};
// A one-bit picture: `cols` bytes a row, first stored row at the bottom (upward flow).
struct TT_Raster_Map {
    int rows;
    int cols;
    int width;
    int flow;
    void *bitmap;
    long size;
};
constexpr int TT_Flow_Up = -1;

TT_Error TT_Init_FreeType(TT_Engine *engine);
TT_Error TT_Done_FreeType(TT_Engine engine);
TT_Error TT_Open_Face(TT_Engine engine, const char *path, TT_Face *face);
TT_Error TT_Close_Face(TT_Face face);
TT_Error TT_New_Glyph(TT_Face face, TT_Glyph *glyph);
TT_Error TT_New_Instance(TT_Face face, TT_Instance *instance);
TT_Error TT_Set_Instance_Resolutions(TT_Instance *instance, int x, int y);
TT_Error TT_Set_Instance_CharSize(TT_Instance instance, TT_F26Dot6 size);
TT_Error TT_Get_CharMap(TT_Face face, int index, TT_CharMap *map);
uint16_t TT_Char_Index(TT_CharMap map, unsigned code);
// Loads a glyph scaled and hinted, whatever `flags` says (the old "scale | hint" is 3,
// which FreeType 2 would read as no scaling and no hinting).
TT_Error TT_Load_Glyph(TT_Instance instance, TT_Glyph glyph, uint16_t index, int flags);
TT_Error TT_Get_Glyph_Metrics(TT_Glyph glyph, TT_Glyph_Metrics *metrics);
// ORs the glyph's outline into the map with its origin at (x, y) in 26.6, from the bottom
// left.
TT_Error TT_Get_Glyph_Bitmap(TT_Glyph glyph, TT_Raster_Map *map, TT_F26Dot6 x, TT_F26Dot6 y);
