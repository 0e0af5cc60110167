// Texts the disc has no lettering for, drawn with the replacement fonts: plain lines (8-bit
// coverage the caller colours), headings in the fixed heading style and song and stage name strips
// in the catalogue's name styles. Lines are drawn whenever any listed font can, even while the
// player's choice is "Original". Every call takes the text lock.
#pragma once

enum MenuTextLineKind : int {
    MENU_TEXT_LINE_MENU = 0,
    MENU_TEXT_LINE_DIALOGUE = 1,
};

// Refreshes both line faces and returns a counter that changes whenever one is closed or replaced:
// lines drawn under another value are stale.
unsigned MenuText_LineGeneration();
// The advance in pixels of a UTF-8 text at a cap height (4..256) with padding (0..64) around it, and
// the line's size and baseline; 0 when it cannot be drawn.
int MenuText_LineMeasure(int kind, const char *text, int cap, int pad, int *w, int *h, int *base);
// The line as w x h 8-bit coverage (malloc'd; the caller frees it), or null.
unsigned char *MenuText_LineRender(int kind, const char *text, int cap, int pad, int *w, int *h, int *base);
// A heading as drawn at four times its size: 4 x its advance at cap 22, or 0; sets its cap, size,
// baseline and padding in pixels.
int MenuText_HeadingMeasure(const char *text, int *cap, int *w, int *h, int *base, int *pad);
// The heading as RGBA (console alpha 0..127; malloc'd, the caller frees it) of *w x *h, or null.
unsigned char *MenuText_HeadingRender(const char *text, int *w, int *h);
// A song name strip (selected 0 or 1) or a stage name strip at scale 1..4: RGBA with alpha 0..255
// (malloc'd, the caller frees it) of *w x *h, or null.
unsigned char *MenuText_RenderSong(const char *text, int selected, int scale, int *w, int *h);
unsigned char *MenuText_RenderStage(const char *text, int scale, int *w, int *h);
