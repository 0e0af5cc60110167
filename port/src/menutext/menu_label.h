// The label catalogue's records, its cache file "labels.tsv", the name styles, the builder's hand-over
// and the label rows drawn from them. Private to the text module.
#pragma once
#include <cstddef>

#include "menutext/font_face.h"

enum : int {
    kLabelsMax = 640,
    kLabelTextBytes = 260,    // at most 255 bytes of text and a terminator
    kLabelTextMax = 255,
    kLabelIdBytes = 64,       // at most 63 bytes
    kLabelLineBytes = 1024,   // a line holds at most 1,023 bytes
    kLabelSizesMax = 32,
    kNameStyles = 3,          // 0 song, 1 selected song, 2 stage
    kRowResolutionMax = 4,
};

// Results of a catalogue build (MenuLabels_Make).
enum MenuLabelsMade : int {
    MENU_LABELS_FAILED = -1,
    MENU_LABELS_MADE = 0,
    MENU_LABELS_OTHER_DISC = 1,
};

// One label of the catalogue: where it lies in which texture, how its lettering is measured and
// styled, and its text.
struct MenuLabel {
    unsigned long long hash, quick;
    int width, height, y, rowHeight, cap, baseline, center, margin, widthMilli, x, rowWidth, artWidth;
    unsigned top, bottom, middleColor, outline, outlineBottom, bevelLight, bevelDark;
    int italic, outlineMilli, outerMilli, shadow, bevelMilli, depthMilli, midGradient, fontFace, hasMiddle;
    unsigned outerColor;
    char text[kLabelTextBytes];
};

struct MenuLabelTable {
    MenuLabel rec[kLabelsMax];
    int count;
};

// The texts of a label id: 1 with the text to draw and its original, else 0. `native` is the
// second pass (the native Portuguese list), where ids beginning "@" carry their original.
using MenuLabelTextFn = int (*)(const char *id, int native, const char **text, const char **original);

// Parses one line of "labels.tsv" (without its line feed): 1 with columns 1 to 30, the quick hash
// (0 when absent) and the id, else 0.
int MenuLabels_ParseLine(const char *line, size_t len, MenuLabel *rec, char id[kLabelIdBytes]);
// Appends the accepted labels of a list's bytes to the table (stops at kLabelsMax).
void MenuLabels_ReadList(const char *bytes, size_t size, int native, MenuLabelTextFn texts, MenuLabelTable *table);
// Adds the (width, height) pairs of the labels to the size list; a 33rd pair turns the filter off.
void MenuLabels_AddSizes(const MenuLabelTable *table);
// Sets the three name styles to their defaults, then applies a "name-styles.tsv" text (may be null).
void MenuLabels_ReadNameStyles(const char *bytes, size_t size);

// Lock held for all below.
// Loads labels.tsv of the label folder, then the native list: the number of labels.
int MenuLabels_LoadLocked(const char *labelDir);
const MenuLabel *MenuLabels_TableLocked(int *count);
// The size list: count pairs at sizes[2 * i], sizes[2 * i + 1]; sizes[0] = 0 means no filter.
const int *MenuLabels_SizesLocked(int *count);
const MenuLabel *MenuLabels_NameStyleLocked(int kind);
unsigned MenuLabels_EpochLocked();
// The same, read without the lock.
unsigned MenuLabels_Epoch();
// Starts a build (thread, or now in the synchronous modes); `old` tells whether an older list exists.
void MenuLabels_StartLocked(const char *dataDir, const char *labelDir, bool old);
// The build's state word: 0 idle, 1 building, 2 built and waiting to be taken (read without the lock).
int MenuLabels_MakeState();
// Takes a finished build into use (lock held); called by the per-frame poll.
void MenuLabels_TakeLocked();
// The per-frame look at the builder (lock not held): takes a finished build.
void MenuLabels_Poll();

// The build itself (the catalogue builder).
int MenuLabels_Make(const char *dataRoot, const char *labelDir, int anyDisc, char *msg, int size);
// Tests: a build of their own in place of MenuLabels_Make (null: the real one).
using MenuLabelsMakeFn = int (*)(const char *, const char *, int, char *, int);
void MenuLabels_MakeSeamForTest(MenuLabelsMakeFn fn);
void MenuLabels_ResetForTest();
void MenuLabels_SetMakeStateForTest(int state);

// A label row: the drawn area at (x, y) of w x h RGBA pixels (console alpha, at most 127) inside
// the label rectangle, every other pixel `empty`.
struct MenuTextRow {
    int x, y, w, h;
    unsigned char *px;  // malloc'd, the caller frees it; null when no glyph left ink
    unsigned empty;     // the outline colour at alpha 0, as an RGBA word (red in the low byte)
};
// Draws a label at resolution 1..4: 1 when done (px may be null), 0 when it cannot be drawn.
// Battle labels (fontFace set) use the battle face, whatever `face` is.
int menu_text_row(const FontFace *face, const MenuLabel *label, int resolution, MenuTextRow *out);
// Pastes a row into rowWidth x rowHeight pixels of dst at (x, y), stride in pixels.
void row_paste(unsigned *dst, int stride, int x, int y, int rowWidth, int rowHeight, const MenuTextRow *row);
// The one-dimensional squared distance transform over `length` samples `stride` apart.
void menu_text_distance_line(const float *src, float *dst, int length, int stride, int *sites, float *bounds);
