// The label catalogue build: label groups declared over the menu archives, their bands and cells
// measured into rows, and the three catalogue files written. Private to the text module; tests and
// the synthetic disc writer see it through port/src.
#pragma once
#include "menutext/menu_labels.h"

enum : int {
    kMlGroupsMax = 160,
    kMlRowsMax = 1280,
    kMlRowsWritten = 640,
    kMlGroupLabels = 40,
    kMlGroupTextures = 16,
    kMlGroupRects = 12,
    kMlGroupIdBytes = 48,
    kMlRectTextBytes = 32,
    kMlRowIdBytes = 64,
    kMlStyles = 22,
    kMlGroupCount = 130,
    kMlBandH = 32,
    kMlMeasureRowsMax = 512,
};

// Cell layouts of the groups drawn as separate cells rather than full-width bands.
enum class MlCells : u8 { None, Timer, Win, Blast, Digits, ComboHits, Colour };
// Where a group's labels come from: a sheet of bands, or a strip part of textures.
enum class MlSource : u8 { Sheet, Strip };

// One declaration of `ml_catalog`, in declaration order. A part of -1 means the screen itself is the
// texture file; a nested entry of -1 none (else the part is a table whose entry `nested` is the
// file). Metrics of 0 are not fixed.
struct MlDecl {
    const char *id;
    MlSource source;
    s16 file, screen, part, nested, tex, palette;  // strip: tex is the number of textures to keep
    s16 width, centred, height;
    MlCells cells;
    s16 cap, baseline, art, margin;
    s8 outline;  // index into the outline colours, -1 none
};
const MlDecl *ml_decls(int *count);

struct MlRect {
    char text[kMlRectTextBytes];
    int x, y, w, h;
};

struct MlGroup {
    char id[kMlGroupIdBytes];
    int height, width, strip, centered;
    const char *labels[kMlGroupLabels];
    int nLabels;
    MlTex tex[kMlGroupTextures];
    int nTex;
    int hasOutline, hasFont, hasArt;
    u8 outline[3];
    int fontCap, fontBaseline, fontArt, fontMargin;
    MlRect rect[kMlGroupRects];
    int nRects;
};

struct MlRow {
    char id[kMlRowIdBytes];
    u64 hash, quick;
    int isRect;
    int texW, texH, x, y, w;
    const char *text;
    int height, cap, baseline, center, margin, art, widthMilli;
    int colors;
    int italic;
};

struct MlColors {
    const char *name;
    u8 top[3], bottom[3], outline[3];
    float outlineWidth;
    int outer;
    u8 outerColor[3];
    int outerWidth;
    int shadow;
    int bevelWidth;
    float depth;
    int midGradient;
    int hasMiddle;
    u8 middle[3];
};
const MlColors &ml_colors(int index);
// The colour style of a group id (the row id up to its first "/"), or -1.
int ml_group_style(const char *group, int length);

// Measures the lettering of `rows` rows of `w` RGBA texels (console alpha): 1 with the row's center,
// baseline, cap, margin and art set, else 0. `outline` (RGB) is the reference colour, or null for
// the band's most frequent colour.
int ml_row_style(const u8 *px, int count, int w, int centred, const u8 *outline, MlRow *row);
// FNV-1a 64 over 64 sampled texels (texel k * N / 64 of N), the offset basis when empty.
u64 ml_quick_hash(const u8 *rgba, int w, int h);
