// The online hub's replay catalogue page (its input, tiles, previews and now-playing line), the
// drawing of the profile page, the nickname window and the ranked views, and the services and
// drawing calls these reach, which tests replace.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct KrvQuelmReplay;
struct KrvQuelmHud;

// Clips on the page: two groups of five (0..4, 5..9); in a group slots 0..2 are the upper line.
enum : s32 { kMkClipMax = 10, kMkClipGroup = 5 };

// Moves the catalogue selection over `n` clips with the first pad: L1 or R1 switches groups
// keeping the slot, left and right step round the list, up and down switch lines in the group; a
// row past the list ends on the last clip, or stays put on a group switch with fewer than six.
void Mk_QuelmTubeMove(s32 n);
// 1 while a selected clip's replay is being fetched.
s32 Mk_QuelmTubeFetching();

// The profile, nickname and ranked pages draw through their page functions (mko_pages.h).
// One ranked rule block (slot 0..2): its heading and wrapped text at y; the y of the next block.
f32 Mk_RankedRuleBlock(s32 slot, const char *heading, const char *text, f32 y);

// ---- tests ----
// The clip services the page calls (null: the online services again).
struct MkQuelmOps {
    void (*fetch)(const char *id);
    int (*take)(KrvQuelmReplay *out);  // null out: the fetch state only
    void (*cancel)();
    void (*like)(const char *id, int liked);
    void (*viewed)();
    int (*previewSlot)(u32 slot, const char *id);
    int (*prepare)(const KrvQuelmReplay *clip);
    void (*viewerBegin)(const KrvQuelmHud *hud, int exportVideo);
    int (*videoAvailable)();
};
void Mk_SetQuelmOpsForTest(const MkQuelmOps *ops);
MkQuelmOps Mk_QuelmOpsNow();
// The drawing calls of these pages (null: the screen kit again), so that tests record them.
struct MkDrawKit {
    void (*text)(f32 x, f32 y, const char *str, f32 scale, f32 width, s32 style, s32 raw, s32 align);
    void (*sprite)(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1);
    void (*rect)(f32 x0, f32 y0, f32 x1, f32 y1, u32 top, u32 bottom);
    f32 (*textWidth)(const char *str, f32 scale);
    int (*aspectMilli)();
    // The online-text and menu translation of an English text into out (size bytes).
    void (*translate)(const char *english, char *out, s32 size);
};
void Mk_SetDrawKitForTest(const MkDrawKit *kit);
// Rule blocks wrapped since the start (each wrap of a slot counts one).
s32 Mk_RankedRuleWrapsForTest();
// The hub's speech cues said to `record` instead of the speech layer (null: the speech layer).
void Mk_SetSayForTest(void (*record)(const char *text, int flags));
// Forgets the catalogue page's fetch and likes, the rule blocks' wraps and what was said.
void Mk_CatalogueResetForTest();
