// The old TrueType engine calls on FreeType 2.
#include "overlay/tt_compat.h"

#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {
// Maps the old engine's calls onto FreeType 2 through small structs that carry the library or face
// as an untyped pointer. Instance, glyph and char map all hold the same FT_Face, so the size, the
// selected char map and the loaded glyph are state shared by everything made from that face. Order
// matters: library, face, size, then a load before metrics or bitmap, which read whatever the
// face's glyph slot last received.
FT_Face ft(void *face) { return static_cast<FT_Face>(face); }
}  // namespace

TT_Error TT_Init_FreeType(TT_Engine *engine) {
    FT_Library lib = nullptr;
    const FT_Error e = FT_Init_FreeType(&lib);
    engine->library = e ? nullptr : lib;
    return e;
}

TT_Error TT_Done_FreeType(TT_Engine engine) {
    return engine.library ? FT_Done_FreeType(static_cast<FT_Library>(engine.library)) : 0;
}

TT_Error TT_Open_Face(TT_Engine engine, const char *path, TT_Face *face) {
    FT_Face f = nullptr;
    if (!engine.library) return FT_Err_Invalid_Library_Handle;
    const FT_Error e = FT_New_Face(static_cast<FT_Library>(engine.library), path, 0, &f);
    // A failed open leaves a null face, for which TT_Close_Face returns 0 without calling
    // FreeType.
    face->face = e ? nullptr : f;
    return e;
}

TT_Error TT_Close_Face(TT_Face face) { return face.face ? FT_Done_Face(ft(face.face)) : 0; }

TT_Error TT_New_Glyph(TT_Face face, TT_Glyph *glyph) {
    glyph->face = face.face;
    return face.face ? 0 : FT_Err_Invalid_Face_Handle;
}

TT_Error TT_New_Instance(TT_Face face, TT_Instance *instance) {
    *instance = TT_Instance{face.face, 72, 72};
    return face.face ? 0 : FT_Err_Invalid_Face_Handle;
}

TT_Error TT_Set_Instance_Resolutions(TT_Instance *instance, int x, int y) {
    instance->xResolution = x;
    instance->yResolution = y;
    return 0;
}

TT_Error TT_Set_Instance_CharSize(TT_Instance instance, TT_F26Dot6 size) {
    return FT_Set_Char_Size(ft(instance.face), 0, size, FT_UInt(instance.xResolution),
                            FT_UInt(instance.yResolution));
}

TT_Error TT_Get_CharMap(TT_Face face, int index, TT_CharMap *map) {
    // Filled in before the check, so even after an error TT_Char_Index can still look characters
    // up in the char map FreeType has selected for the face.
    map->face = face.face;
    FT_Face f = ft(face.face);
    if (!f || index < 0 || index >= f->num_charmaps) return FT_Err_Invalid_CharMap_Handle;
    return FT_Set_Charmap(f, f->charmaps[index]);
}

uint16_t TT_Char_Index(TT_CharMap map, unsigned code) {
    return map.face ? uint16_t(FT_Get_Char_Index(ft(map.face), code)) : 0;
}

TT_Error TT_Load_Glyph(TT_Instance instance, TT_Glyph, uint16_t index, int) {
    FT_Face f = ft(instance.face);
    // Embedded bitmaps are refused because metrics and drawing both work on the slot's outline.
    const FT_Error e = FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
    if (e) return e;
    return f->glyph->format == FT_GLYPH_FORMAT_OUTLINE ? 0 : FT_Err_Invalid_Glyph_Format;
}

TT_Error TT_Get_Glyph_Metrics(TT_Glyph glyph, TT_Glyph_Metrics *metrics) {
    FT_GlyphSlot slot = ft(glyph.face)->glyph;
    FT_BBox box;
    // The control box also counts off-curve points, so it can be larger than the ink.
    FT_Outline_Get_CBox(&slot->outline, &box);
    metrics->bbox = TT_BBox{box.xMin, box.yMin, box.xMax, box.yMax};
    metrics->bearingX = slot->metrics.horiBearingX;
    metrics->bearingY = slot->metrics.horiBearingY;
    metrics->advance = slot->advance.x;
    return 0;
}

TT_Error TT_Get_Glyph_Bitmap(TT_Glyph glyph, TT_Raster_Map *map, TT_F26Dot6 x, TT_F26Dot6 y) {
    FT_GlyphSlot slot = ft(glyph.face)->glyph;
    FT_Bitmap bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    bitmap.rows = unsigned(map->rows);
    bitmap.width = unsigned(map->width);
    bitmap.pitch = -map->cols;  // first stored row at the bottom
    bitmap.buffer = static_cast<unsigned char *>(map->bitmap);
    bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
    bitmap.num_grays = 2;
    // Shifted in place and shifted back below, so the slot can be measured or drawn again without
    // a reload.
    FT_Outline_Translate(&slot->outline, x, y);
    const FT_Error e = FT_Outline_Get_Bitmap(slot->library, &slot->outline, &bitmap);
    FT_Outline_Translate(&slot->outline, -x, -y);
    return e;
}
