// Replacement font faces: a TrueType file checked before the rasteriser sees any of it, its
// character map, and glyph coverage bitmaps. Private to the text module.
#pragma once
#include <cstddef>

#include <stb/stb_truetype.h>

// Limits of a usable font file and of its glyphs.
enum : int {
    kFontFileBytesMax = 16 * 1024 * 1024,
    kFontTablesMax = 512,
    kFontComponentsMax = 64,
    kFontNestingMax = 4,      // component levels below the glyph being walked
    kFontOutlineCostMax = 16384,
    kFontBitmapWideMax = 4096,
    kFontBitmapTallMax = 2048,
    kFontSpreadMax = 16384,   // glyph coordinate spread times the scale
    kFontDataPad = 16,        // zero bytes after the file's data
};

// One open face. Owns `data`; FontFace_Close frees it and zeroes the record.
struct FontFace {
    unsigned char *data;
    int size;
    stbtt_fontinfo info;
    int cmap;        // offset of the chosen character-map subtable
    int cmapLen;     // bytes from there to the end of the cmap table
    int cmapFormat;  // 4 or 12
    int glyphs;
    int unitsPerEm;
    int capUnits;    // height of the capital H, by which every text is sized
};

// Checks `size` bytes at `data` (followed by at least kFontDataPad readable zero bytes) and sets
// the face up over them. Returns null on success (the face points at `data`, which the caller
// then owns through the face), else the reason, with the face zeroed.
const char *FontFace_CheckBytes(FontFace *face, unsigned char *data, int size);

// Reads and checks a font file: null on success (the face owns a copy of the file), else the
// reason.
const char *FontFace_Open(FontFace *face, const char *path);

void FontFace_Close(FontFace *face);

// The glyph of a code point through the chosen subtable; 0 when the font has none.
int FontFace_Glyph(const FontFace *face, unsigned code);

// An 8-bit coverage bitmap of a glyph (malloc'd; the caller frees it) as the rasteriser's
// sub-pixel form draws it, *w x *h, its box's left and top edge in pixels from the pen and the
// baseline in *ox and *oy; null for a scale outside (0, 64], a glyph without outline, a box that is
// empty or too large, a glyph too large at this scale or no memory.
unsigned char *FontFace_Bitmap(const FontFace *face, int glyph, float sx, float sy, float shiftX, float shiftY,
                               int *w, int *h, int *ox, int *oy);
