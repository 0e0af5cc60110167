// Costume captions of the fighter select screens: the costume number, the costume's name and a
// count line drawn over a clip with the system's rendered text lines, following the clip's
// position and fade. A cache of 16 captions, reused by least recent use.
#pragma once
#include "gfx/flash.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

enum : s32 {
    kCostumeCaptions = 16,
    kCostumeNameBytes = 128,
    kCostumeFallbackLogs = 16,
};

struct KrvCostumeCaption {
    GAddr key;    // the caller's storage record that names the caption
    u32 stamp;    // use counter
    s32 number;   // costume number
    s32 total;    // costume count
    char name[kCostumeNameBytes];  // UTF-8, 0-terminated; empty: "Costume %d"
};

// Fills the caption of `storage` (a record whose word at +4 is the text block holding `name`, a
// UTF-16 string) and makes it the draw callback of the clip `ref`.
void KrvCostume_AttachCaption(Flash *flash, const FlashRef *ref, int chara, int number, int total, GAddr name,
                              GAddr storage);
// The clip draw callback: arg is the caption's game address.
void KrvCostume_DrawCaption(u32 arg, FlashProp *prop);
// One rendered text line centred on cx, its top-to-bottom colour gradient from `top` to `bottom`.
void KrvCostume_Line(const char *text, f32 cx, f32 base, f32 cap, f32 maxWidth, u32 top, u32 bottom, s32 alpha);
// Lets the right arrow of the select plate keep its own flags.
void KrvCostume_FixArrows(Flash *flash);

// The cache entry of `storage`, or null.
const KrvCostumeCaption *KrvCostume_Find(GAddr storage);

// The system services the captions draw through, so tests can record them.
struct KrvCostumeNeighbours {
    s32 (*textId)(const char *text, s32 kind);
    s32 (*textInfo)(s32 id, s32 item);
    void (*sprite)(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1, u32 colour, s32 alpha);
    void (*defaultEnv)();  // the GS environment after the lines
};
// Null restores the real services.
void KrvCostume_SetNeighboursForTest(const KrvCostumeNeighbours *n);
// Empties the cache, the stamp counter and the fallback log count.
void KrvCostume_ResetForTest();
