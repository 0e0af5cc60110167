// The content-keyed texture cache: turns the texture a drawing context names into a back-end
// texture, keyed by the texel pages' and palette's content so rewritten but identical data
// finds its entry again. Runs on the thread that builds the draw list.
#pragma once
#include "gs/backend/gs_backend.h"
#include "gs_texpack.h"
#include "port/core/types.h"

// One cache entry (fields in this order).
struct Tex {
    u64 tex0;  // TEX0 with CLD cleared
    u64 texa;  // TEXA when made
    u32 gen;   // content key
    GsTex tex;
    u32 last;        // gGsFrame of the last lookup that returned it
    int replaced;    // 0 decoded, 1 pack image, 2 label text, 3 shared-sheet text (kTexReplaced...)
    int battleText;  // a known battle lettering label
    u64 bytes;
    u32 amax;  // largest alpha (0x80 opaque) of pack images of palette textures; else 255
    int pack;  // pack entry still awaited, or -1
    u32 packAlpha;
    float avg[3];  // alpha-weighted average colour, 1, 1, 1 when not computed
};
constexpr int kTexCacheMax = 8192;
constexpr int kTexReplacedSharedSheet = 3;

// The texture drawing context ctx names now; gsWhite when none can be made (tried again at the
// next use). menuHd: the caller's menu mode.
GsTex TexCache_Get(int ctx, int menuHd);
// The entry of the last successful lookup, or null; read right after TexCache_Get.
const Tex *TexCache_Last();
// Rebuilds the index after entries were removed or moved; forgets the last entry.
void TexCache_Reindex();
// Bytes the entries take.
u64 TexCache_Bytes();
// Over `budget` bytes: destroys entries unused for more than 4 frames, in order, while the total
// exceeds seven eighths of it. Returns how many were destroyed.
u32 TexCache_Trim(u64 budget);
// Toon shading may apply to the lookups until cleared (model draws).
void TexCache_SetToon(int on);

// Texture packs on or off (video settings); entries made with packs on are not found with them off.
void TexCache_SetPackOn(int on);
int TexCache_PackOn();

// Tests: the cache empty (textures are not destroyed).
void TexCache_ResetForTest();
// Tests: the texture packs the cache asks (null: the real ones).
struct TexPackSource {
    int (*count)();
    int (*lookup)(u32 tbp, u32 tbw, u32 psm, u32 tw, u32 th, u32 tcc, u32 cbp, u32 cpsm, u32 *maxAlpha);
    int (*get)(int id, TexPackImage *image);
};
void TexCache_SetPackSourceForTest(const TexPackSource *source);
