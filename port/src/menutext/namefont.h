// The name font: the disc's stage-name and song-name lettering cut into glyphs, one style per kind
// of picture, so any text can be drawn in the same lettering. The builder works on a state of its
// own (the select screens' sheets for the menus and the overlay; the label cutter's sheets for the
// cutter). Private to the text module; tests, fuzz targets and benchmarks see it through port/src.
#pragma once
#include <cstddef>

#include "port/core/types.h"

enum : int {
    kNfStyles = 3,
    kNfStyleStage = 0,    // stage names, strips 64 high
    kNfStyleSong = 1,     // song names, strips 32 high
    kNfStyleSongLit = 2,  // highlighted song names
    kNfSheetW = 512,
    kNfSheetH = 256,
    kNfSheetBytes = kNfSheetW * kNfSheetH * 4,
    kNfSheetsMax = 9,
    kNfGlyphs = 128,
    kNfFirstChar = 33,
    kNfLastChar = 126,
    kNfInstMax = 1024,     // letters cut in one style build
    kNfPiecesMax = 160,    // connected pieces of one name at one threshold
    kNfComposeMax = 128,   // glyphs of one composed text
    kNfStageRowH = 64,
    kNfSongRowH = 32,
};

// A menu texture record of the game as the name font reads it (64 bytes, game addresses).
struct NfTexEntry {
    u32 pixOfs, clutOfs;
    u32 pixSize, clutSize;
    u32 tbpStep, cbpStep;
    u32 pixBlt;   // transfer word: buffer width (low byte), pixel format (next byte)
    u32 clutBlt;
    u32 tbpOfs, cbpOfs;
    u32 unk28[2];
    u64 tex0;
    GAddr pix;    // texel upload packet
    GAddr clut;   // palette upload packet
};
static_assert(sizeof(NfTexEntry) == 64 && offsetof(NfTexEntry, tex0) == 48 && offsetof(NfTexEntry, pix) == 56);

// Sheets each kind takes from the select screen.
constexpr int kNfNeed[kNfStyles] = {9, 3, 3};
constexpr const char *kNfStyleName[kNfStyles] = {"stage", "song", "song_lit"};

// One character of a style.
struct NfGlyph {
    u8 *px;       // w x h RGBA, alpha 0..255; owned by the style; null: no glyph
    s16 w, h;
    s16 ox;       // box x relative to the solid part's left edge
    s16 oy;       // box top row in the strip
    s16 sw;       // solid width (the advance)
    s16 sy0, sy1; // solid rows
    s16 lent;     // derived from another style
    float lb, rb; // bearings added between letters
};

struct NfStyle {
    int ok;
    int rowH;
    u8 outline[3];
    u8 ramp[kNfStageRowH][3];  // fill colour of each strip row
    NfGlyph g[kNfGlyphs];
    float space, margin, centre;
    int names, used, widthSpread;
};

// One builder state: up to 9 sheets per style (512 x 256 RGBA, console alpha) and the styles.
struct NfBuilder {
    u8 *sheet[kNfStyles][kNfSheetsMax];  // malloc'd
    int sheetCount[kNfStyles];
    NfStyle style[kNfStyles];
};

// Decodes one select-screen texture entry into a 512 x 256 RGBA sheet (`out`, kNfSheetBytes):
// `pix` and `clut` are its upload packets (entry.pixSize and entry.clutSize bytes). 1, or 0 when
// the entry or its packets are not the name sheet layout.
int nf_sheet_from_entry(const NfTexEntry &entry, const u8 *pix, size_t pixBytes, const u8 *clut, size_t clutBytes,
                        u8 *out);

// Builds style s of `b` from its sheets: `names` (UTF-8) are the texts of the first n strips of
// height H. 1 when the style is usable; on failure the style holds nothing.
int style_build(NfBuilder *b, int s, const char *const *names, int n, int H);
// Gives style `to` the glyphs it lacks that `from` has as its own, resized to `to`'s lettering.
void style_lend(NfBuilder *b, int to, int from);
// Frees a style's glyphs and clears it.
void style_clear(NfStyle *st);
// Frees the builder's sheets and glyphs.
void nf_builder_free(NfBuilder *b);
// The strip `row` of style s, or null when the sheets do not hold it.
const u8 *nf_strip(const NfBuilder *b, int s, int row, int H);

// The style Compose uses for `s`: 2 falls back to 1 when unusable; null when none is usable.
const NfStyle *nf_pick(const NfBuilder *b, int s);
// Draws `text` in a usable style: RGBA pixels (alpha 0..255, malloc'd) of *w x *h, or null.
u8 *nf_compose(const NfStyle *st, int s, const char *text, int *w, int *h);

// The native stage lettering: style 0 built from the disc's own stage rows and the built-in names
// of the running profile (new sheets replace style 0's on success; its sheets stay otherwise).
int nf_build_native(NfBuilder *b);

// Tests: the built-in stage name lists (data slots, empty until filled) and the name font's state.
void NameFont_SetNativeNamesForTest(int english, const char *const *names, int count);
void NameFont_ResetForTest();
NfBuilder *NameFont_BuilderForTest();
int NameFont_StateForTest();
