// The draw layer: GS state into backend-neutral draw records (gs_backend.h). Translates each
// primitive's drawing context into a target, texture, sampler and pipeline, merges runs of equal
// state into one record, and turns marker codes and frame-buffer uploads into layout state and
// native passes. Runs on the thread that parses GS packets; nothing here is locked.
#include "gs_draw.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "gs/chip/gs_mem.h"
#include "gs/chip/gs_private.h"
#include "gs/chip/gs_state.h"
#include "gs/texture/gs_texcache.h"
#include "gs_passes.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/settings.h"
#include "port/core/test_lines.h"
#include "port/menutext/menu_text.h"
#include "port/gs/gpu_services.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/mods/mods_game.h"
#include "port/overlay/gs_marker.h"
#include "port/overlay/overlay_hud.h"
#include "port/pacing/vblank.h"
#include "port/tagnet/tag_team_net.h"

// Nothing is drawn here: GsGpu_Draw for primitives and DrawVu for VU batches turn register state
// into records in the shared gsList, which GsDraw_FrameDone empties. Both ask draw_state for
// target, texture, sampler and pipeline, queue an alpha-test copy through date_snapshot if needed,
// write their vertices, then extend the last record or add one. A target stands for a GS frame
// page, and its cleared, draws, stale and gen fields decide whether a later draw may sample it as
// a texture. Markers set state that lasts until another marker or a reset, so their order among
// the primitives matters. The wall ring is filled under its own lock.
GsDrawList gsList;
GsTarget gsTargets[kGsTargetMax];
int gsTargetCount;
float gsScale = 2.0f;
GsTex gsWhite;

int gsFxOff;
int gsGlowPercent = 60;
int gsGlarePercent = 60;
int gsSharpBlur = 1;
int gsSmooth2d;
int gsInterp;

namespace {
const GsBackend *sBackend;
GsDrawStats sStats;

// Test runs say once that a glyph sprite of a redrawn dialogue sheet found its new cell, and once
// if one did not (it would sample the wrong place of the taller sheet).
void NoteGlyphSprite(bool mapped) {
    static const bool test = Port_EnvOn(Sw::RenderTest);
    static bool saidMapped, saidMissed;
    if (!test) return;
    bool &said = mapped ? saidMapped : saidMissed;
    if (said) return;
    said = true;
    if (mapped) TEST_LINE(DialogueGlyphMapped);
    else TEST_LINE(DialogueGlyphUnmapped);
}

// Switches, read on first use.
struct Switches {
    // depthFrac, dateWhole, memoryLog and hudLog are on as soon as the variable exists, even with
    // the value 0; the other flags go through NumberOn.
    bool read, depthFrac, dateWhole, memoryLog, nz, glowNative, glowBlock, texAlpha, tex2d, texGrid, hudLog;
    bool textMips;
    int cacheMb, wallLog;
};
Switches sSw;

// An unset switch gives `def`; a set one is on unless it reads as 0.
bool NumberOn(Sw sw, bool def) {
    // atoi gives 0 for text without a leading number, so a switch set to "on" counts as off, while
    // "1" counts as on.
    const char *v = Port_GetEnv(sw);
    return v ? atoi(v) != 0 : def;
}
const Switches &Sws() {
    if (sSw.read) return sSw;
    sSw.depthFrac = Port_GetEnv(Sw::DepthFrac) != nullptr;
    sSw.dateWhole = Port_GetEnv(Sw::DateWhole) != nullptr;
    sSw.memoryLog = Port_GetEnv(Sw::MemoryLog) != nullptr;
    sSw.nz = NumberOn(Sw::Nz, true);
    sSw.glowNative = NumberOn(Sw::GlowNative, true);
    sSw.glowBlock = NumberOn(Sw::GlowBlock, true);
    sSw.texAlpha = NumberOn(Sw::TexAlpha, true);
    sSw.tex2d = NumberOn(Sw::Tex2d, true);
    sSw.texGrid = NumberOn(Sw::TexGrid, false);
    sSw.hudLog = Port_GetEnv(Sw::HudLog) != nullptr;
    sSw.textMips = NumberOn(Sw::TextMips, true);
    const char *mb = Port_GetEnv(Sw::TextureCacheMb);
    int n = mb ? atoi(mb) : 0;
    // A size outside 32 to 2048, or an unset one, falls back to 192: a setting of 16 gives 192,
    // not 16.
    sSw.cacheMb = n >= 32 && n <= 2048 ? n : 192;
    const char *wl = Port_GetEnv(Sw::InterpWallLog);
    sSw.wallLog = wl ? atoi(wl) : 0;
    sSw.read = true;
    return sSw;
}

// Layout and presentation state set by markers.
struct Markers {
    int hudPlacement;
    u32 object;
    int presHud;   // between markers 112 and 113
    int hudScope;  // five bits the mods may hide
    int edge, fillWide, nudgeX, nudgeY, menuFree;
    // Set by marker 32, cleared by marker 33 and again by GsDraw_FrameDone, so a chain left open
    // cannot reach into the next frame.
    int inGlowChain;
};
Markers sMk;
GsPrimInfo sPrimInfo;

// Tag-team render anchors: one bit per actor for each pane, and the positions.
struct ThaState {
    // Bit n of valid[pane] says that x and y of slot n hold a position. The positions stay as the
    // packed integers from the marker, and Port_TagRenderAllyAnchor scales them.
    u32 valid[2];
    u32 x[2][10], y[2][10];
};
ThaState sTha;

// Per-draw state kept between calls.
int sWholeFrame, sDepthByteIsFog, sBlockSample;

// HUD seen.
bool sHudSeen;
u32 sHudFrame;

// Pipeline cache, direct-mapped; `index1` 0 is empty. Keys whose pipeline failed were reported.
struct PipeSlot {
    u32 key, index1;
};
PipeSlot sPipe[4096];
std::unordered_set<u32> sPipeFailed;

// Colour tables of the depth colour-table pass.
struct ClutSlot {
    // `last` is the frame of the latest use and picks what to evict. The full colour array is kept
    // so that two tables with the same hash are still told apart.
    u32 hash, last;
    GsTex tex;
    u32 colours[256];
};
ClutSlot sClut[64];

// Wall meshes for the in-between pictures.
WallMesh sWallRing[kWallRingSize];
// Counts the meshes ever stored, not the ring position; the low five bits give the slot.
u32 sWallSeq;
u64 sWallTex0;
std::mutex sWallLock;
int sBoundaryDepth;
float sWallUs = 1.0f, sWallVs = 1.0f;

u64 sListStartNs;
int sGlare;  // the last glow-or-glare source sprite was glare

bool Skipping() { return gGsResim || GsDraw_SkipFrame(); }
// A target remembers its page's generation from its last draw. If the page has since moved to
// another generation, draw_state stops treating the target as that page's picture and asks the
// texture cache instead.
bool PageGenIs(u32 page, u32 gen) { return gGsPageGen[page % kGsPages] == gen; }
u32 PageGen(u32 page) { return gGsPageGen[page % kGsPages]; }

// Truncation that saturates instead of overflowing (NaN gives 0).
int TruncI(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    // The lowest int is spelt as a subtraction because 2147483648 does not fit an int literal.
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// Appends one vertex without a bounds check, so the caller must have reserved space with HasRoom
// first.
void put(double x, double y, float s, float t, float q, u8 r, u8 g, u8 b, u8 a, u32 Z, double zmax) {
    Vtx &v = gsList.verts[gsList.vertCount++];
    v.x = static_cast<float>(x);
    v.y = static_cast<float>(y);
    v.s = s;
    v.t = t;
    v.q = q;
    v.r = r;
    v.g = g;
    v.b = b;
    v.a = a;
    double z;
    // In this mode the depth is the plain fraction of the range, and a zMax of 0 in the list
    // records that no offset was added.
    if (Sws().depthFrac) {
        z = Z / zmax;
        gsList.zMax = 0;
    } else {
        // Depth gets an offset of 2.5 steps, or 0.5 close to the top of the range, so that it does
        // not run well past 1. With zmax 65535, Z 100 becomes 102.5 / 65535 and Z 65534 becomes
        // 65534.5 / 65535. Adding a double first keeps a large u32 Z from wrapping.
        z = zmax > Z + 2.0 ? (Z + 2.5) / zmax : (Z + 0.5) / zmax;
        gsList.zMax = zmax;
    }
    v.z = static_cast<float>(z);
}

// Tells whether primitive b can join record a. Only a is tested for native, as callers pass the
// last record as a and a fresh primitive as b. The object number is not compared, so a merged
// record keeps that of its first primitive.
bool same_state(const GsDraw &a, const GsDraw &b) {
    if (a.native) return false;
    if (!(a.portrait[0] == b.portrait[0] && a.portrait[1] == b.portrait[1])) return false;
    if (a.hud != b.hud || a.vu != b.vu || a.wall != b.wall || a.target != b.target || a.tex != b.tex ||
        a.sampler != b.sampler || a.pipeline != b.pipeline)
        return false;
    const GsDrawTest &x = a.gs, &y = b.gs;
    if (x.texMode != y.texMode || x.tfx != y.tfx || x.tcc != y.tcc || x.alphaTest != y.alphaTest) return false;
    if (!(x.aref == y.aref && x.dateTest == y.dateTest && x.fba == y.fba && x.sample2d == y.sample2d)) return false;
    if (!(a.blendc == b.blendc)) return false;
    // rect holds the sampling limits, so two snapped sprites with different texel ranges stay
    // separate records. The comparison is bytewise; at worst it splits a run that could have been
    // joined.
    return memcmp(a.rect, b.rect, sizeof a.rect) == 0 && memcmp(a.orig, b.orig, sizeof a.orig) == 0 &&
           memcmp(a.scissor, b.scissor, sizeof a.scissor) == 0;
}

// Destination alpha test: keep a copy of the target's aux image before the draws that read it.
void date_snapshot(const GsDraw &d) {
    // One copy serves a whole run: if the last record already tests destination alpha on the same
    // target, nothing is added. A native record or another target in between starts a new run with
    // its own copy.
    if (d.gs.dateTest == 0) return;
    if (gsList.drawCount) {
        const GsDraw &last = gsList.draws[gsList.drawCount - 1];
        if (!last.native && last.gs.dateTest != 0 && last.target == d.target) return;
    }
    // Needs two free records, one for the copy and one for the draw that follows; otherwise the
    // copy is left out.
    if (gsList.drawCount + 1 > kGsDrawMax - 1) return;
    GsDraw n{};
    n.native = kGsNativeDateCopy;
    n.target = d.target;
    n.object = sMk.object;
    // Native records without a pipeline carry -1, since 0 is a valid pipeline index.
    n.pipeline = -1;
    gsList.draws[gsList.drawCount++] = n;
}

// Merges the new primitive into the last record or appends it.
void append_prim(GsDraw &d, u32 first, u32 count) {
    GsTarget &t = gsTargets[d.target];
    t.draws++;
    t.gen = PageGen(t.fbp);
    if (gsList.drawCount && same_state(gsList.draws[gsList.drawCount - 1], d)) {
        gsList.draws[gsList.drawCount - 1].count += count;
        return;
    }
    d.first = first;
    d.count = count;
    d.object = sMk.object;
    gsList.draws[gsList.drawCount++] = d;
}

// Scissor of ctx in target texels.
void ScaledScissor(int ctx, double s, int out[4]) {
    const GsScissor &sc = gGs.scissor[ctx];
    double x0 = static_cast<double>(sc.scax0()), y0 = static_cast<double>(sc.scay0());
    double x1 = static_cast<double>(sc.scax1()), y1 = static_cast<double>(sc.scay1());
    out[0] = TruncI(x0 * s);
    out[1] = TruncI(y0 * s);
    out[2] = TruncI((x1 + 1) * s - out[0]);
    out[3] = TruncI((y1 + 1) * s - out[1]);
}

// GS blend (A - B) x C + D as pipeline-key bits 0-9.
u32 BlendBits(int ctx) {
    if (!gGs.prim.abe()) return 0;
    const GsAlpha &al = gGs.alpha[ctx];
    int A = static_cast<int>(al.a()), B = static_cast<int>(al.b()), C = static_cast<int>(al.c());
    int D = static_cast<int>(al.d());
    auto code = [&](int colour) {
        int m = (A == colour) - (B == colour);
        bool d = D == colour;
        if (m == 0) return d ? 1u : 0u;
        if (m > 0) return d ? 5u : 2u;
        return d ? 4u : 3u;
    };
    u32 src = code(0), dst = code(1);
    u32 key = kPipeBlend | src << kPipeSrcShift | dst << kPipeDstShift | static_cast<u32>(C & 3) << kPipeAlphaShift;
    // Here source alpha scales the source term alone and the destination weight is a plain 0 or 1.
    // A 0, B 2, C 0, D 1 is such a case, with codes 2 and 1.
    if (C == 0 && (src == 2 || src == 3) && (dst == 0 || dst == 1)) key |= kPipePremul;
    return key;
}

u32 ColourMask(int ctx) {
    // A set FBMSK bit protects that bit from writing, but the key has one bit per channel, so a
    // channel is closed only when all eight of its bits are protected. 0x00FFFFFF leaves just
    // alpha open and gives mask 8.
    u32 fbmsk = static_cast<u32>(gGs.frame[ctx].fbmsk()), mask = 0;
    for (int i = 0; i < 4; i++)
        if (((fbmsk >> (8 * i)) & 0xFF) != 0xFF) mask |= 1u << i;
    return mask << kPipeMaskShift;
}

// The sign test comes first because -1 cast to u32 would become a huge page number; a negative
// value means that there is no displayed page.
bool MainPage(u32 fbp) { return gGsMainFbp >= 0 && static_cast<u32>(gGsMainFbp) == fbp; }

// Also sets cleared and the generation, so that draw_state still finds this target as a source. It
// then sees the stale flag and skips the draw, where an unmatched target would send it to the
// texture cache.
void MarkStale(int t) {
    GsTarget &g = gsTargets[t];
    g.stale = 1;
    g.cleared = 1;
    g.gen = PageGen(g.fbp);
}

bool HasRoom(u32 verts) { return gsList.drawCount < kGsDrawMax && gsList.vertCount + verts <= kGsVertMax; }

// The depth colour-table pass: recolours the target by its depth byte through a table.
void depth_table(int ctx) {
    const GsFrame &fr = gGs.frame[ctx];
    const GsTex0 &t0 = gGs.tex0[ctx];
    int target = GsDraw_TargetGet(static_cast<u32>(fr.fbp()), 0);
    if (target < 0 || gsList.drawCount >= kGsDrawMax) return;
    u32 cbp = static_cast<u32>(t0.cbp());
    // Reads the flag left by the last textured draw into the depth buffer. A pass that writes
    // alpha alone, with mask 0x00FFFFFF, gets through even when bit 4 switches the others off.
    if (sDepthByteIsFog && (gsFxOff & 4) && static_cast<u32>(fr.fbmsk()) != 0x00FFFFFF) return;
    if (cbp == 0x3E8C || (cbp == 0x3E94 && (gsFxOff & 2))) return;
    u32 colours[256], h = 0x811C9DC5u;
    for (u32 j = 0; j < 256; j++) {
        // The palette lies in GS memory with bits 3 and 4 of the index swapped, so this undoes the
        // swap: entry 8 is read at position 16 (x 0, y 1) and entry 16 at position 8 (x 8, y 0).
        u32 i = (j & 0xE7) | ((j << 1) & 0x10) | ((j >> 1) & 8);
        colours[j] = Gs_VramRead(cbp, 1, kPsmCt32, i & 15, i >> 4);
        u32 c = colours[j];
        // Folding in the upper half of each colour lets its high bytes affect the low bits of the
        // hash too. A collision costs only time, since the lookup below compares the full tables.
        h = (c ^ (c >> 16) ^ h) * 16777619u;
    }
    ClutSlot *slot = nullptr;
    for (ClutSlot &s : sClut)
        if (s.tex && s.hash == h && memcmp(s.colours, colours, sizeof colours) == 0) {
            slot = &s;
            break;
        }
    if (slot) {
        slot->last = gGsFrame;
    } else {
        // Takes an empty slot if there is one, else the slot that has gone unused longest.
        ClutSlot *victim = nullptr;
        for (ClutSlot &s : sClut)
            if (!s.tex) {
                victim = &s;
                break;
            }
        if (!victim) {
            victim = &sClut[0];
            for (ClutSlot &s : sClut)
                if (s.last < victim->last) victim = &s;
        }
        // A table used in this frame may be named by a record already in the list, so its texture
        // must not be destroyed. The pass is dropped if even the oldest slot is that recent.
        if (sBackend->texSlotsLeft() < 1 || (victim->tex && victim->last == gGsFrame)) return;
        if (victim->tex) sBackend->texDestroy(victim->tex);
        // Emptied before the steps that can fail, so a failed allocation or creation leaves a free
        // slot and not a destroyed texture handle.
        victim->tex = 0;
        // The upload gets a heap copy because `colours` lives on this stack frame. It is freed
        // here only when no texture could be made; after texUpload it belongs to the back end.
        u32 *copy = static_cast<u32 *>(malloc(sizeof colours));
        if (!copy) return;
        memcpy(copy, colours, sizeof colours);
        GsTex tex = sBackend->texCreate(256, 1, kGsTexRgba8, 1);
        if (!tex) {
            free(copy);
            return;
        }
        sBackend->texUpload(tex, 0, 256, 1, kGsTexRgba8, copy, sizeof colours);
        *victim = ClutSlot{h, gGsFrame, tex, {}};
        memcpy(victim->colours, colours, sizeof colours);
        slot = victim;
    }
    // Value 4 for vu asks for a key made of the blend and colour mask bits alone, without depth
    // state.
    int pipe = GsDraw_PipelineGet(ctx, 0, 4, 0);
    if (pipe < 0) return;
    GsDraw d{};
    d.native = kGsNativeDepthTable;
    d.src = sDepthByteIsFog ? 0 : 1;
    d.target = target;
    d.tex = slot->tex;
    d.pipeline = pipe;
    // The fixed blend factor counts 128 as 1.0, so a FIX of 64 gives 0.5.
    d.blendc = static_cast<float>(gGs.alpha[ctx].fix()) / 128.0f;
    d.depthTable.zRange = static_cast<float>(GsDraw_ZRange(static_cast<u32>(gGs.zbuf[ctx].psm())));
    ScaledScissor(ctx, gsScale, d.scissor);
    d.object = sMk.object;
    // The record holds no vertices, so further sprites with the same table, target and pipeline
    // would only repeat the pass, and repeating it would recolour colours that were already
    // recoloured.
    if (gsList.drawCount) {
        const GsDraw &l = gsList.draws[gsList.drawCount - 1];
        if (l.native == kGsNativeDepthTable && l.tex == d.tex && l.target == d.target && l.pipeline == d.pipeline &&
            l.src == d.src)
            return;
    }
    gsList.draws[gsList.drawCount++] = d;
}

// Fills `d` for the primitive; 0 when it is not drawn.
int draw_state(int ctx, int topo, int sprite, int vu, GsDraw &d, float &us, float &vs) {
    const GsFrame &fr = gGs.frame[ctx];
    const GsZbuf &zb = gGs.zbuf[ctx];
    const GsTex0 &t0 = gGs.tex0[ctx];
    const GsPrim &pr = gGs.prim;
    u32 fbp = static_cast<u32>(fr.fbp()), zbp = static_cast<u32>(zb.zbp());
    // Texture addresses count blocks and frame addresses count pages of 32 blocks, so the division
    // makes them comparable: block 10752 is page 336.
    u32 tpsm = static_cast<u32>(t0.psm()), tbp = static_cast<u32>(t0.tbp0()), tpage = tbp / 32;
    bool tme = pr.tme() != 0;
    bool frame16 = Gs_PsmBits(static_cast<u32>(fr.psm())) == 16;
    us = vs = 1.0f;
    // A sprite that reads 24-bit colour from the page of the depth buffer. It is let through
    // further down and prefers the snapshot target as its texture.
    sWholeFrame = tme && tpsm == kPsmCt24 && sprite && tpage == zbp;
    auto skip = [] {
        gsList.skipped++;
        return 0;
    };

    if (!frame16 && fbp == zbp && tme) {  // drawing into the depth buffer
        // Remembered for depth_table, which runs on a later primitive and has no other way to know
        // what was last written into the depth buffer.
        sDepthByteIsFog = tpsm == kPsmT8H;
        if (tpsm != kPsmT8H) {
            int t = GsDraw_TargetGet(tpage, 0);
            // The draw itself is dropped; a native copy on the source target takes its place. A
            // series of such sprites queues the copy once, because a second one directly behind it
            // is refused.
            if (t >= 0 && gsList.drawCount < kGsDrawMax &&
                !(gsList.drawCount && gsList.draws[gsList.drawCount - 1].native == kGsNativeAuxCopy)) {
                GsDraw n{};
                n.native = kGsNativeAuxCopy;
                n.target = t;
                n.object = sMk.object;
                n.pipeline = -1;
                gsList.draws[gsList.drawCount++] = n;
            }
        }
        return skip();
    }
    if (frame16) {
        if (fbp == zbp || MainPage(fbp)) return skip();
        // 16-bit frames are not drawn. Their target is marked stale so that draws which later
        // sample the page are skipped too and do not show an old picture.
        int t = GsDraw_TargetGet(fbp, 1);
        if (t >= 0) MarkStale(t);
        return skip();
    }
    if (fbp == zbp) return skip();
    if (tme && sprite && tpsm == kPsmT8H && tpage == zbp) {
        depth_table(ctx);
        return skip();
    }
    // These formats read depth or the upper bits of a pixel, which no colour target supplies. An
    // existing target other than the displayed page is marked stale, as it now lacks this draw.
    if (tme && tpsm != kGsPsmArtwork &&
        (tpsm >= kPsmZ32 || (tpage == zbp && !sWholeFrame) || tpsm == kPsmT8H || tpsm == kPsmT4HL ||
         tpsm == kPsmT4HH)) {
        int t = GsDraw_TargetGet(fbp, 0);
        if (t >= 0 && !MainPage(fbp)) gsTargets[t].stale = 1;
        return skip();
    }

    d = GsDraw{};
    d.target = GsDraw_TargetGet(fbp, 1);
    if (d.target < 0) return 0;
    GsTarget &own = gsTargets[d.target];
    own.lowres = GsDraw_LowresNow(d.target);
    d.tex = gsWhite;
    // An untextured sprite is taken as a new fill, which makes the target usable as a source
    // again.
    if (!tme && sprite) own.stale = 0;

    const Tex *entry = nullptr;
    if (tme) {
        if (tpsm == kGsPsmArtwork) {
            GsTex art = GsPass_Texture(static_cast<u32>(t0.cbp()));
            if (art) d.tex = art;
        } else {
            int src = -1;
            if (sWholeFrame) {
                int s = GsDraw_TargetGet(kGsSnapshotFbp, 0);
                // The snapshot serves only when it holds a picture and is not the target being
                // drawn into; otherwise the page lookup below gets its turn.
                if (s >= 0 && gsTargets[s].cleared && s != d.target) src = s;
            }
            // Targets begin on page boundaries, so a texture address inside a page cannot be one
            // and goes to the texture cache.
            if (src < 0 && (tbp & 31) == 0) {
                int s = GsDraw_TargetGet(tpage, 0);
                // The target must hold something, and its page must be unchanged since the last
                // draw into it. After new data arrives in the page, the texture cache is the right
                // source.
                if (s >= 0 && (gsTargets[s].cleared || gsTargets[s].draws) && PageGenIs(tpage, gsTargets[s].gen))
                    src = s;
            }
            if (src < 0) {
                d.tex = TexCache_Get(ctx, gPortMenuMode);
                entry = TexCache_Last();
                // The cache's last entry is trusted only if it holds the texture just returned;
                // otherwise its replacement flags would be applied to the wrong picture.
                if (entry && entry->tex != d.tex) entry = nullptr;
            } else {
                const GsTarget &st = gsTargets[src];
                // Drawing from a stale picture would spread it, so the draw is skipped and its own
                // target becomes stale in turn. The displayed page is exempt, or one missing
                // effect would spoil the whole picture.
                if (st.stale) {
                    if (!MainPage(fbp)) MarkStale(d.target);
                    return skip();
                }
                // The low byte holds the four blend selectors. 0x68 means source x FIX +
                // destination, and 0x54 means (source - destination) x destination alpha +
                // destination. Bits 8 and 16 of gsFxOff drop such sprites on the displayed page.
                u32 alo = static_cast<u32>(gGs.alpha[ctx].raw & 0xFF);
                if (sprite && MainPage(fbp) && pr.abe() &&
                    ((alo == 0x68 && (gsFxOff & 8)) || (alo == 0x54 && (gsFxOff & 16))))
                    return skip();
                // A target cannot be sampled while it is being drawn into.
                if (src == d.target) return skip();
                // Only formats 0 and 1, 32-bit and 24-bit colour, pass this test. Any other format
                // would reinterpret the pixel bits, which sampling a colour target cannot do.
                if (tpsm & 0x3E) {
                    if (!MainPage(fbp)) MarkStale(d.target);
                    return skip();
                }
                d.tex = sBackend->targetColor(src);
                d.tex_is_target = 1;
                bool srcMain = MainPage(st.fbp), dstMain = MainPage(fbp);
                bool ownLow = GsDraw_LowresNow(d.target) != 0;
                // Applies to linearly filtered reads at more than scale 1: from the displayed page
                // into a low-resolution target, or between two pages that are not displayed while
                // sharp blur is off or a glow chain is open.
                if (Sws().glowBlock && gsScale > 1 && gGs.tex1[ctx].mmag() &&
                    ((ownLow && srcMain) || ((!gsSharpBlur || sMk.inGlowChain) && !srcMain && !dstMain))) {
                    sBlockSample = 1;
                    d.orig[0] = gsScale;
                }
                const GsClamp &cl = gGs.clamp[ctx];
                double tw = static_cast<double>(1u << t0.tw()), th = static_cast<double>(1u << t0.th());
                // Limits for sampling inside a target that spans 1024 GS pixels. They lie on texel
                // centres, so filtering cannot pull in what surrounds the picture: a width of 512
                // gives 0.5 / 1024 to 511.5 / 1024.
                double u0 = 1.0 / 2048, u1 = (tw - 0.5) / 1024, v0 = 1.0 / 2048, v1 = (th - 0.5) / 1024;
                if (cl.wms() & 2) {
                    // Wrap modes 2 and 3 have bit 1 set and bring their own texel bounds from the
                    // CLAMP register.
                    u0 = (static_cast<double>(cl.minu()) + 0.5) / 1024;
                    u1 = (static_cast<double>(cl.maxu()) + 0.5) / 1024;
                }
                if (cl.wmt() & 2) {
                    v0 = (static_cast<double>(cl.minv()) + 0.5) / 1024;
                    v1 = (static_cast<double>(cl.maxv()) + 0.5) / 1024;
                }
                // GS coordinates run from 0 to 1 over the texture size, while the target is 1024
                // wide, so a 512 texture needs its coordinates multiplied by 0.5.
                double fu = tw / 1024, fv = th / 1024;
                // A low-resolution source fills only 1 / scale of its image in each direction, so
                // limits and factors shrink alike: at scale 2 a factor of 0.5 becomes 0.25. Block
                // sampling is called off because there are no scaled-up blocks to gather.
                if (GsDraw_LowresNow(src)) {
                    u0 /= gsScale;
                    u1 /= gsScale;
                    v0 /= gsScale;
                    v1 /= gsScale;
                    fu /= gsScale;
                    fv /= gsScale;
                    d.orig[0] = 0;
                    sBlockSample = 0;
                }
                d.rect[0] = static_cast<float>(u0);
                d.rect[1] = static_cast<float>(v0);
                d.rect[2] = static_cast<float>(u1);
                d.rect[3] = static_cast<float>(v1);
                us = static_cast<float>(fu);
                vs = static_cast<float>(fv);
            }
        }
    }

    const GsClamp &cl = gGs.clamp[ctx];
    // Bit 1 is linear filtering; bits 2 and 4 mark a wrap mode other than repeat on each axis.
    d.sampler = static_cast<int>(gGs.tex1[ctx].mmag()) | (cl.wms() ? 2 : 0) | (cl.wmt() ? 4 : 0);
    if (entry && entry->replaced) d.sampler |= 1 | 8;

    d.pipeline = GsDraw_PipelineGet(ctx, topo, vu, 0);
    // Cleared at once, or the next pipeline request would carry the block sampling bits as well.
    sBlockSample = 0;
    if (d.pipeline < 0) return skip();  // never drawn with another key's blend and depth state

    d.gs.texMode = !tme ? kGsTexNone : d.tex_is_target ? kGsTexTarget : kGsTexGs;
    if (entry && entry->replaced == 1 && Sws().texAlpha) {
        d.gs.texMode = kGsTexReplaced;
        d.orig[2] = static_cast<float>(entry->amax) / 128.0f;
    }
    const GsTest &te = gGs.test[ctx];
    d.gs.tfx = static_cast<s32>(t0.tfx());
    d.gs.tcc = static_cast<s32>(t0.tcc());
    // The test method is stored plus one so that 0 can mean no test: method 5, greater or equal,
    // becomes 6. It is set only when failing pixels are to be dropped entirely, which is AFAIL 0.
    d.gs.alphaTest = te.ate() && te.afail() == 0 ? static_cast<s32>(te.atst()) + 1 : 0;
    d.gs.aref = static_cast<float>(te.aref());
    // 0 is no test, 1 wants the destination alpha bit clear and 2 wants it set.
    d.gs.dateTest = te.date() ? static_cast<float>(te.datm() + 1) : 0.0f;
    d.gs.fba = static_cast<float>(gGs.fba[ctx].fba());
    d.blendc = static_cast<float>(gGs.alpha[ctx].fix()) / 128.0f;
    // A low-resolution target is drawn at console size, so its scissor stays unscaled.
    ScaledScissor(ctx, own.lowres ? 1.0 : gsScale, d.scissor);
    return 1;
}

void ReportPipelineFailure(u32 key, int index) {
    // insert reports whether the key was new, so each failing key is printed once although the
    // draws keep asking for it.
    if (!sPipeFailed.insert(key).second) return;
    fprintf(stderr, "gs: frame %u: pipeline %08x could not be made (%d); its draws are skipped\n", gGsFrame, key,
            index);
}

// Snapped 2-D sampling for one axis: the texel range the primitive covers.
void SnapAxis(const double *p, const double *c, int n, double size, float &lo, float &hi) {
    int iMin = 0, iMax = 0;
    double cmin = c[0], cmax = c[0];
    for (int i = 1; i < n; i++) {
        if (p[i] < p[iMin]) iMin = i;
        if (p[i] > p[iMax]) iMax = i;
        cmin = c[i] < cmin ? c[i] : cmin;
        cmax = c[i] > cmax ? c[i] : cmax;
    }
    // Texels per unit of screen distance; a primitive with no extent on this axis gets 0 and
    // avoids the division.
    double step = p[iMax] > p[iMin] ? (cmax - cmin) / (p[iMax] - p[iMin]) : 0;
    double low, highf;
    // The far edge is not drawn, so the range stops one step short of it. For 16 pixels showing
    // texels 0 to 16, step is 1, low is 0 and high is floor(15.016) + 1 = 16. The 1/64 absorbs
    // rounding that would otherwise tip a value into the neighbouring texel.
    if (!(c[iMin] > c[iMax])) {
        low = std::floor(cmin + 1.0 / 64);
        highf = cmax - step + 1.0 / 64;
    } else {
        // Mirrored: the smallest coordinate sits at the undrawn far edge, so the step comes off at
        // the low end instead. Texels 16 down to 0 over 16 pixels give the range 1 to 16.
        low = std::floor(cmin + step + 1.0 / 64);
        highf = cmax - 1.0 / 64;
    }
    double high = std::floor(highf) + 1;
    // Keeps at least one texel in the range, however small the primitive is.
    if (high < low + 1) high = low + 1;
    lo = static_cast<float>(low / size);
    hi = static_cast<float>(high / size);
}
}  // namespace

GsDrawStats &GsDraw_Stats() { return sStats; }
float GsDraw_Scale() { return gsScale; }
const GsBackend *GsDraw_Backend() { return sBackend; }
void GsDraw_SetBackend(const GsBackend *backend) {
    sBackend = backend;
    // The white texture belongs to the back end, so it changes along with it and is 0 when there
    // is none.
    gsWhite = backend && backend->whiteTex ? backend->whiteTex() : 0;
}

// All five buffers are allocated or none is. The drawing functions test only gsList.draws, so a
// partial success must not leave that pointer set.
int GsDraw_Alloc() {
    if (gsList.draws) return 1;
    gsList.draws = static_cast<GsDraw *>(calloc(kGsDrawMax, sizeof(GsDraw)));
    gsList.verts = static_cast<Vtx *>(calloc(kGsVertMax, sizeof(Vtx)));
    gsList.vuVerts = static_cast<GsVuVtx *>(calloc(kGsVuVertMax, sizeof(GsVuVtx)));
    gsList.vuIdx = static_cast<u32 *>(calloc(kGsVuIdxMax, sizeof(u32)));
    gsList.vuUni = static_cast<Vu0Uniform *>(calloc(kGsVuUniMax, sizeof(Vu0Uniform)));
    if (gsList.draws && gsList.verts && gsList.vuVerts && gsList.vuIdx && gsList.vuUni) return 1;
    free(gsList.draws);
    free(gsList.verts);
    free(gsList.vuVerts);
    free(gsList.vuIdx);
    free(gsList.vuUni);
    gsList.draws = nullptr;
    gsList.verts = nullptr;
    gsList.vuVerts = nullptr;
    gsList.vuIdx = nullptr;
    gsList.vuUni = nullptr;
    fputs("qor: no memory for the draw lists\n", stderr);
    return 0;
}

// The low four bits pick the depth format, whether or not the upper bits are included. The 24-bit
// and 16-bit results are the largest depth value; the 32-bit one is 2 to the power of 32.
double GsDraw_ZRange(u32 zpsm) {
    switch (zpsm & 0xF) {
    case 0: return 4294967296.0;
    case 1: return 16777215.0;
    default: return 65535.0;
    }
}

// Every successful lookup refreshes `last`, even with create 0. Targets named by the current list
// are therefore far from the 120-frame limit and cannot be evicted under it. Returns -1 when the
// page is absent and may not or cannot be added.
int GsDraw_TargetGet(u32 fbp, int create) {
    for (int i = 0; i < gsTargetCount; i++)
        if (gsTargets[i].fbp == fbp) {
            gsTargets[i].last = gGsFrame;
            return i;
        }
    if (!create || !sBackend) return -1;
    // Reuses the target idle longest, if idle for more than 120 frames, before the table grows.
    // The sum is made in 64 bits so that it cannot wrap around. The index of the other targets
    // never shifts, which matters because records store it.
    int slot = -1;
    for (int i = 0; i < gsTargetCount; i++)
        if (static_cast<u64>(gsTargets[i].last) + 120 < gGsFrame &&
            (slot < 0 || gsTargets[i].last < gsTargets[slot].last))
            slot = i;
    if (slot >= 0) {
        sBackend->targetDrop(slot);
    } else {
        if (gsTargetCount >= kGsTargetMax) return -1;
        slot = gsTargetCount++;
    }
    sBackend->targetEnsure(slot);
    gsTargets[slot] = GsTarget{fbp, 0, 0, 0, 0, gGsFrame, 0};
    return slot;
}

// Takes the source pixel under the centre of each console pixel, without averaging: at scale 2,
// column 0 reads column 1 and column 511 reads column 1023. rgba must hold 512 x 448 x 4 bytes,
// and srcWidth is in pixels.
void GsDraw_ReduceToConsole(const u8 *src, int srcWidth, u8 *rgba) {
    for (int y = 0; y < 448; y++)
        for (int x = 0; x < 512; x++) {
            int sx = static_cast<int>((x + 0.5f) * gsScale), sy = static_cast<int>((y + 0.5f) * gsScale);
            memcpy(rgba + (y * 512 + x) * 4, src + (static_cast<size_t>(sy) * srcWidth + sx) * 4, 4);
        }
}

// The answer depends on the glow chain marker as well as on the page, so one target can be
// low-resolution now and full-size later. draw_state stores the current answer in the target
// before each draw.
int GsDraw_LowresNow(int t) {
    if (!sMk.inGlowChain || t < 0 || t >= gsTargetCount || !Sws().glowNative || !(gsScale > 1)) return 0;
    u32 p = gsTargets[t].fbp;
    return p == 336 || p == 368 || p == 502 || p == 504;
}

u32 GsDraw_PipelineKey(int ctx, int topo, int vu, int shadow) {
    u32 blend = BlendBits(ctx), mask = ColourMask(ctx);
    if (vu == 4) return blend | mask | 4u << kPipeVuShift;
    const GsTest &te = gGs.test[ctx];
    // With the depth test disabled the key uses method 1, which passes every pixel.
    u32 ztst = te.zte() ? static_cast<u32>(te.ztst()) : 1u;
    bool zmsk = gGs.zbuf[ctx].zmsk() != 0;
    u32 key = blend | ztst << kPipeDepthShift | (zmsk ? 0 : kPipeDepthWrite) |
              static_cast<u32>(topo & 3) << kPipeTopoShift | mask | static_cast<u32>(vu & 3) << kPipeVuShift |
              (shadow ? kPipeShadow : 0);
    // Leaves out the depth output when depth is not written, except under method 3, the strictly
    // greater test.
    if (Sws().nz && zmsk && ztst != 3) key |= kPipeNoDepthOut;
    if (sBlockSample && vu == 0) key |= kPipeNoDepthOut | kPipeBlockSample;
    return key;
}

int GsDraw_PipelineGet(int ctx, int topo, int vu, int shadow) {
    u32 key = GsDraw_PipelineKey(ctx, topo, vu, shadow);
    // The multiplication spreads the key and the shift keeps the top 12 bits, giving 0 to 4095 for
    // the 4096 slots.
    PipeSlot &slot = sPipe[(key * 0x9E3779B1u) >> 20];
    if (slot.index1 && slot.key == key) return static_cast<int>(slot.index1 - 1);
    if (!sBackend) return -1;
    u64 t0 = gs_now_ns();
    int index = sBackend->pipeGet(key);
    sStats.pipeNs += gs_now_ns() - t0;
    // A failure is not cached, so the back end is asked again for the next draw with this key.
    if (index < 0) {
        ReportPipelineFailure(key, index);
        return index;
    }
    sStats.newPipes++;
    // Two keys that share a slot push each other out. That costs another pipeGet call but loses
    // nothing, as the pipelines belong to the back end. The index is stored plus one so that a
    // zeroed slot reads as empty.
    slot = PipeSlot{key, static_cast<u32>(index) + 1};
    return index;
}

// Finds the part of the target that the alpha-test copy at record k has to cover, by boxing in the
// run of testing draws behind it. The result is in target pixels; 0 means there is nothing to
// copy.
int GsDraw_DateRegion(u32 k, int *x, int *y, int *w, int *h) {
    if (k >= gsList.drawCount) return 0;
    const GsDraw &base = gsList.draws[k];
    double side = 1024.0 * gsScale;
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    bool any = false, whole = false;
    for (u32 i = k + 1; i < gsList.drawCount; i++) {
        const GsDraw &d = gsList.draws[i];
        if (d.native || d.gs.dateTest == 0 || d.target != base.target) break;
        any = true;
        // VU and wall draws count with their whole scissor rectangle and not with vertex
        // positions. It is divided by the scale to match the unscaled vertex coordinates.
        if (d.vu || d.wall) {
            if (d.scissor[2] > 0 && d.scissor[3] > 0) {
                x0 = std::fmin(x0, d.scissor[0] / gsScale);
                y0 = std::fmin(y0, d.scissor[1] / gsScale);
                x1 = std::fmax(x1, (d.scissor[0] + d.scissor[2]) / gsScale);
                y1 = std::fmax(y1, (d.scissor[1] + d.scissor[3]) / gsScale);
            }
            continue;
        }
        for (u32 v = d.first; v < d.first + d.count && v < gsList.vertCount; v++) {
            double vx = gsList.verts[v].x, vy = gsList.verts[v].y;
            // fmin and fmax ignore NaN, so a bad vertex would vanish from the box unnoticed; it
            // forces a copy of the whole target.
            if (vx != vx || vy != vy) whole = true;
            x0 = std::fmin(x0, vx);
            y0 = std::fmin(y0, vy);
            x1 = std::fmax(x1, vx);
            y1 = std::fmax(y1, vy);
        }
    }
    if (!any) return 0;
    bool empty = x1 < x0 || y1 < y0;
    // An empty box, as from VU draws whose scissors are all empty, also falls back to the full
    // square.
    if (Sws().dateWhole || whole || empty) {
        *x = *y = 0;
        *w = *h = TruncI(side);
        return 1;
    }
    auto clampTo = [&](double v) { return v < 0 ? 0 : v > side ? side : v; };
    // Two GS pixels of margin on each side cover edges and rounding. At scale 2, x from 10 to 20
    // gives 16 to 45, a width of 29.
    int nx = TruncI(clampTo((x0 - 2) * gsScale)), ny = TruncI(clampTo((y0 - 2) * gsScale));
    int fx = TruncI(clampTo((x1 + 2) * gsScale)) + 1, fy = TruncI(clampTo((y1 + 2) * gsScale)) + 1;
    if (fx > TruncI(side)) fx = TruncI(side);
    if (fy > TruncI(side)) fy = TruncI(side);
    // The clamped box has no area, so the draws lie wholly outside the target.
    if (fx <= nx || fy <= ny) return 0;
    *x = nx;
    *y = ny;
    *w = fx - nx;
    *h = fy - ny;
    return 1;
}

// Resets the per-frame counters and the anchor but keeps the targets' pictures and generations,
// which the next frame may still sample. HUD placement, object and the panel nudges also carry
// over.
void GsDraw_FrameDone() {
    for (int i = 0; i < gsTargetCount; i++) gsTargets[i].draws = 0;
    gsList.vertCount = gsList.vuVertCount = gsList.vuIdxCount = gsList.vuUniCount = gsList.drawCount = 0;
    gsList.anchor = 0;
    gsList.skipped = gsList.native = 0;
    sMk.inGlowChain = 0;
    sStats.fbUploads = 0;
}

// Allows a gap of six frames, so a HUD that misses a few frames still counts as shown. The
// unsigned difference stays right when the frame counter wraps.
int GsDraw_HudShown() { return sHudSeen && gGsFrame - sHudFrame <= 6; }
u64 GsDraw_ListStartNs() { return sListStartNs; }
int GsDraw_HudPlacement() { return sMk.hudPlacement; }
const GsPrimInfo &GsDraw_PrimInfo() { return sPrimInfo; }
int GsDraw_HudScope() { return sMk.hudScope; }

void GsGpu_ListStart() {
    if (!gGsResim && GsInterp_Pending() && sBackend && (!Gs_RenderThreaded() || Gs_OnRenderThread()))
        GsGpu_InterpPump(0, 1);
    // Widened before the shift, because 2048 << 20 is 2147483648 and would overflow an int.
    u64 budget = static_cast<u64>(Sws().cacheMb) << 20;
    if (TexCache_Bytes() > budget) {
        u32 retired = TexCache_Trim(budget);
        if (Sws().memoryLog)
            fprintf(stderr, "texture working set: frame=%u MiB=%llu entries=%d retired=%u\n", gGsFrame,
                    static_cast<unsigned long long>(TexCache_Bytes() >> 20), gsTexCount, retired);
    }
    sMk.menuFree = 0;
    sListStartNs = gs_now_ns();
}

// The recorded draws and pictures belong to the old page layout, so the list is emptied and the
// targets stop qualifying as texture sources. Their slots remain.
void GsGpu_PagesMoved(int) {
    for (int i = 0; i < gsTargetCount; i++) {
        gsTargets[i].cleared = 0;
        gsTargets[i].draws = 0;
        gsTargets[i].gen = 0;
        gsTargets[i].stale = 0;
    }
    gsList.drawCount = gsList.vertCount = gsList.vuVertCount = gsList.vuIdxCount = gsList.vuUniCount = 0;
    GsInterp_Forget();
}

// Order matters here: draw_state, then the alpha-test copy, then the vertices, then
// GsPass_Primitive, which may change both the record and its vertices, and append_prim last.
void GsGpu_Draw(int type, int ctx, const GsVertex *v) {
    if (!gsList.draws || !sBackend || Skipping()) return;
    int anchor = gsList.anchor;
    bool battleAnchor = (anchor >= 1 && anchor <= 6) || anchor == 8;
    if (sMk.presHud && PortHud_Hidden()) return;
    if (!gPortMenuMode && battleAnchor && PortHud_Hidden()) return;
    if (sMk.hudScope && (Mods_HudHidden() & static_cast<unsigned>(sMk.hudScope))) return;
    // Six is the largest need, a sprite split into two triangles.
    if (!HasRoom(6)) return;

    const GsPrim &pr = gGs.prim;
    const GsTex0 &t0 = gGs.tex0[ctx];
    bool sprite = type == kGsDrawSprite;
    int n = type == kGsDrawPoint ? 1 : type == kGsDrawTriangle ? 3 : 2;
    // With flat shading the GS takes the colour of the last vertex.
    int flat = n - 1;
    int topo = type == kGsDrawLine ? 1 : type == kGsDrawPoint ? 2 : 0;
    double zmax = GsDraw_ZRange(static_cast<u32>(gGs.zbuf[ctx].psm()));

    GsDraw d;
    float us, vs;
    if (!draw_state(ctx, topo, sprite ? 1 : 0, 0, d, us, vs)) return;

    bool fst = pr.fst() != 0, tme = pr.tme() != 0;
    bool twoD = sprite || fst;
    bool artwork = tme && t0.psm() == kGsPsmArtwork;
    const Tex *entry = TexCache_Last();
    if (entry && entry->tex != d.tex) entry = nullptr;
    bool snapped = false;
    if (artwork) {
        d.sampler = (twoD ? d.sampler & 7 : 0) | 1 | 8;
        u32 id = static_cast<u32>(t0.cbp());
        // Bit 8 is removed for low artwork numbers that ask for it through LCM, and for numbers
        // from 256 up when TextMips is off.
        if ((gGs.tex1[ctx].lcm() && id < 256) || (id >= 256 && !Sws().textMips)) d.sampler &= ~8;
    } else if (twoD) {
        d.sampler &= ~8;
        if (!d.tex_is_target) {
            // The plain white texture is excluded because it has no texels to smooth.
            if (gsSmooth2d && d.tex != gsWhite) snapped = true;
            else if (entry && entry->replaced && Sws().tex2d) snapped = true;
            else d.gs.sample2d = gsScale;
        }
    }

    date_snapshot(d);
    // Checked again because date_snapshot may have taken the last free record.
    if (!HasRoom(6)) return;

    double tw = static_cast<double>(1u << t0.tw()), th = static_cast<double>(1u << t0.th());
    float s[3], t[3], q[3];
    for (int k = 0; k < n; k++) {
        if (fst) {
            // U and V are fixed point with four fraction bits: 256 is texel 16, which in a 64-wide
            // texture gives 0.25.
            s[k] = static_cast<float>(v[k].u / 16.0 / tw * us);
            t[k] = static_cast<float>(v[k].v / 16.0 / th * vs);
            q[k] = 1.0f;
        } else {
            s[k] = v[k].s * us;
            t[k] = v[k].t * vs;
            // A Q of 0 would divide by zero later on.
            q[k] = v[k].q == 0 ? 1.0f : v[k].q;
        }
    }
    // A glyph of a dialogue sheet redrawn in the dialogue font samples its new cell, which may be
    // taller: the sprite grows by the added rows above and below at its own row height.
    GsVertex glyphV[2];
    float cell[8];
    const bool onRedrawnSheet = sprite && fst && entry && entry->replaced == kTexReplacedSharedSheet;
    const bool mapped = onRedrawnSheet && MenuText_MapGlyph(static_cast<u32>(t0.tbp0()), static_cast<u32>(t0.cbp()),
                                                            static_cast<u32>(tw), static_cast<u32>(th), v[0].u / 16.0f,
                                                            v[0].v / 16.0f, v[1].u / 16.0f, v[1].v / 16.0f, cell);
    if (onRedrawnSheet) NoteGlyphSprite(mapped);
    if (mapped) {
        // Screen height of one texel row: 24 pixels over 24 rows give 1, so two added rows above
        // move the top edge up by 2 pixels.
        const float rowHeight = (v[1].y - v[0].y) / ((v[1].v - v[0].v) / 16.0f);
        glyphV[0] = v[0];
        glyphV[1] = v[1];
        glyphV[0].y -= cell[4] * rowHeight;
        glyphV[1].y += cell[5] * rowHeight;
        // From here on all code sees the enlarged sprite. tw and th change with it, since the
        // snapping below must count texels of the new sheet.
        v = glyphV;
        tw = cell[6];
        th = cell[7];
        s[0] = (cell[0] + 0.5f) / cell[6];
        s[1] = (cell[0] + cell[2] + 0.5f) / cell[6];
        t[0] = (cell[1] + 0.5f) / cell[7];
        t[1] = (cell[1] + cell[3] + 0.5f) / cell[7];
    }
    if (snapped) {
        double px[3], cx[3], py[3], cy[3];
        for (int k = 0; k < n; k++) {
            // Both corners of a sprite use the Q of the second vertex.
            float qk = sprite ? q[1] : q[k];
            px[k] = v[k].x;
            py[k] = v[k].y;
            cx[k] = s[k] / qk * tw;
            cy[k] = t[k] / qk * th;
        }
        SnapAxis(px, cx, n, tw, d.rect[0], d.rect[2]);
        SnapAxis(py, cy, n, th, d.rect[1], d.rect[3]);
        // The negative sign marks snapped sampling, with the limits in rect and the texture size
        // in orig; a positive value is the unsnapped 2-D kind.
        d.gs.sample2d = -gsScale;
        d.orig[0] = static_cast<float>(tw);
        d.orig[1] = static_cast<float>(th);
        d.orig[3] = Sws().texGrid ? 0.0f : 1.0f;
    }

    u64 hint = pr.hint();
    if (type == kGsDrawTriangle && (hint & 1) && !Port_TagBattleRenderActive()) {
        // Keeps wall triangles in records of their own. The coordinate factors are saved for
        // GsDraw_Walls, which hands them out with the mesh ring.
        d.wall = 1;
        sWallUs = us;
        sWallVs = vs;
    }

    u32 first = gsList.vertCount;
    if (!sprite) {
        for (int k = 0; k < n; k++) {
            const GsVertex &c = pr.iip() ? v[k] : v[flat];
            put(v[k].x, v[k].y, s[k], t[k], q[k], c.r, c.g, c.b, c.a, v[k].z, zmax);
        }
    } else {
        // A GS sprite takes its colour, alpha and depth from the second vertex alone.
        const GsVertex &b = v[1];
        double x0 = v[0].x, y0 = v[0].y, x1 = v[1].x, y1 = v[1].y;
        float s0 = s[0], t0v = t[0], s1 = s[1], t1 = t[1];
        if (!fst) {
            float qq = q[1];
            s0 /= qq;
            s1 /= qq;
            t0v /= qq;
            t1 /= qq;
        }
        // Moves the coordinates back by half a pixel, because the GS samples at a pixel's corner
        // and the GPU at its centre. With 512 pixels covering 0 to 0.5 the shift is -1/2048, half
        // a texel of the 1024 target. Zero width or height would divide by zero.
        if (d.tex_is_target && x1 != x0 && y1 != y0) {
            float ds = static_cast<float>(-(s1 - s0) / (x1 - x0) / 2),
                  dt = static_cast<float>(-(t1 - t0v) / (y1 - y0) / 2);
            s0 += ds;
            s1 += ds;
            t0v += dt;
            t1 += dt;
        }
        u8 r = b.r, g = b.g, bl = b.b, a = b.a;
        const GsFrame &fr = gGs.frame[ctx];
        // Sprites that sample a target into page 368 leave a note of their kind, with alpha 0
        // meaning glare. The later additive sprite onto the displayed page picks its strength by
        // the latest note.
        if (d.tex_is_target && fr.fbp() == 368) sGlare = b.a == 0;
        if (d.tex_is_target && MainPage(static_cast<u32>(fr.fbp())) && pr.abe() &&
            (gGs.alpha[ctx].raw & 0xFF) == 0x68) {
            int pct = sGlare ? gsGlarePercent : gsGlowPercent;
            if (pct != 100) {
                // 25599 is the largest product whose hundredth still fits a byte, so anything
                // above saturates at 255. At 60 percent, 200 becomes 120.
                auto sc = [pct](u8 c) { return static_cast<u8>(pct * c > 25599 ? 255 : pct * c / 100); };
                r = sc(r);
                g = sc(g);
                bl = sc(bl);
            }
        }
        const double xs[6] = {x0, x1, x0, x1, x1, x0}, ys[6] = {y0, y0, y1, y0, y1, y1};
        const float ss[6] = {s0, s1, s0, s1, s1, s0}, ts[6] = {t0v, t0v, t1, t0v, t1, t1};
        for (int k = 0; k < 6; k++) put(xs[k], ys[k], ss[k], ts[k], 1.0f, r, g, bl, a, b.z, zmax);
    }
    u32 count = gsList.vertCount - first;

    // Filled before GsPass_Primitive is called, so GsDraw_PrimInfo already describes this
    // primitive there.
    sPrimInfo = GsPrimInfo{ctx,
                           sprite,
                           fst,
                           artwork,
                           entry && entry->battleText,
                           sWholeFrame,
                           MainPage(static_cast<u32>(gGs.frame[ctx].fbp())),
                           sMk.edge,
                           sMk.fillWide,
                           sMk.nudgeX,
                           sMk.nudgeY,
                           sMk.menuFree,
                           sMk.presHud,
                           sMk.hudPlacement,
                           static_cast<u32>(hint)};

    // Only visible 2-D primitives under these four anchors count as the HUD; one with alpha 0 does
    // not keep it alive.
    if (!gPortMenuMode && (anchor == 1 || anchor == 2 || anchor == 5 || anchor == 6) && twoD &&
        (sprite ? v[1].a : v[0].a) != 0) {
        if (sSw.hudLog && (!sHudSeen || gGsFrame - sHudFrame > 6))
            fprintf(stderr, "hud: drawn from frame %u (last at %u)\n", gGsFrame, sHudSeen ? sHudFrame : 0u);
        sHudSeen = true;
        sHudFrame = gGsFrame;
    }

    GsPass_Primitive(&d, first, count);
    count = gsList.vertCount - first;  // the wide layout rewrites menu panels with more vertices

    // Stored plus one, so that 0 is left to mean no HUD group.
    if (sMk.presHud) d.hud = static_cast<u32>(anchor + 1);
    else if (gPortMenuMode) d.hud = 0;
    else d.hud = battleAnchor ? static_cast<u32>(anchor + 1) : 0;

    // Comes after the pass so that added vertices are scaled too. On a low-resolution target at
    // scale 2, x 512 lands at 256.
    if (gsTargets[d.target].lowres) {
        for (u32 i = first; i < gsList.vertCount; i++) {
            gsList.verts[i].x /= gsScale;
            gsList.verts[i].y /= gsScale;
        }
        if (d.gs.sample2d > 0) d.gs.sample2d = 1;
    }
    append_prim(d, first, count);
}

namespace {
// Lane 3 of a vertex's first vector: its low 16 bits non-zero suppress the drawing kick.
bool KickSuppressed(const float *v) {
    // The lane holds an integer in float storage, so its bits are copied out and not converted.
    u32 w;
    memcpy(&w, v + 3, 4);
    return (w & 0xFFFF) != 0;
}
// A row is four floats, so first 14 with count 4 copies floats 56 to 71.
void Rows(float *dst, const float *consts, int first, int count) {
    memcpy(dst, consts + first * 4, static_cast<size_t>(count) * 16);
}

// One host-served batch (prog 0, 4 or 6) as a VU draw; see gs_draw.h.
void DrawVu(int prog, int layer, int ctx, const float *v, int count, const float *consts) {
    if (!gsList.draws || !sBackend || Skipping() || count < 3) return;
    u32 n = static_cast<u32>(count);
    // Room for the batch, one record, one uniform block and a possible date copy.
    if (gsList.drawCount + 2 > kGsDrawMax || gsList.vuVertCount + n > kGsVuVertMax ||
        gsList.vuIdxCount + 3 * n - 6 > kGsVuIdxMax || gsList.vuUniCount + 1 > kGsVuUniMax)
        return;
    int vu = prog == 0 ? 1 : prog == 4 ? 2 : 3;
    GsDraw d;
    float us, vs;
    bool toon = prog == 0 && layer == 1;
    // Switched on only around draw_state, where the texture lookup happens, and off again before
    // the failure check so that no early return leaves it set.
    if (toon) TexCache_SetToon(1);
    int ok = draw_state(ctx, 0, 0, vu, d, us, vs);
    if (toon) TexCache_SetToon(0);
    if (!ok) return;
    // The test passes where the destination alpha bit is clear and FBA sets that bit on writing,
    // so a second triangle over the same pixel fails.
    if (prog == 0 && layer == 2 && d.gs.dateTest == 1 && d.gs.fba != 0) {
        d.pipeline = GsDraw_PipelineGet(ctx, 0, 1, 1);  // the shadow darkens each pixel once
        if (d.pipeline < 0) {
            gsList.skipped++;
            return;
        }
    }
    date_snapshot(d);

    // Zeroed in full because the merge test below compares the whole block; stray values in unused
    // fields would stop equal batches from joining.
    Vu0Uniform u{};
    const GsXyoffset &off = gGs.xyoffset[ctx];
    float zr = static_cast<float>(GsDraw_ZRange(static_cast<u32>(gGs.zbuf[ctx].psm())));
    // A negative range tells the two depth formulas apart without another field.
    if (Sws().depthFrac) zr = -zr;
    // The offset registers have four fraction bits, so 32768 means 2048 pixels.
    u.misc[0] = static_cast<float>(off.ofx()) / 16.0f;
    u.misc[1] = static_cast<float>(off.ofy()) / 16.0f;
    u.misc[2] = zr;
    u.target[0] = gsTargets[d.target].lowres ? gsScale : 1.0f;
    if (prog == 0) {
        Rows(u.boneA, consts, 0, 4);
        Rows(u.boneB, consts, 4, 4);
        Rows(u.pivotA, consts, 8, 1);
        Rows(u.pivotB, consts, 9, 1);
        Rows(u.screen, consts, 14, 4);
        for (int k = 0; k < 4; k++) {
            u.light[k] = consts[(10 + k) * 4];
            u.light2[k] = consts[(10 + k) * 4 + 1];
        }
        Rows(u.color0, consts, 22, 1);
        Rows(u.color1, consts, 23, 1);
        u.misc[3] = static_cast<float>(layer);
    } else if (prog == 4) {
        Rows(u.screen, consts, 0, 4);
    } else {
        Rows(u.boneA, consts, 12, 4);
        u.pivotA[0] = consts[16 * 4];
        // The texture factors travel in the uniforms here, as the vertices are copied unscaled.
        u.pivotB[0] = us;
        u.pivotB[1] = vs;
        Rows(u.screen, consts, 0, 4);
    }

    u32 stride = prog == 6 ? 16 : 12;
    bool flagged = prog == 6 || (prog == 0 && layer == 4);
    u32 base = gsList.vuVertCount, first = gsList.vuIdxCount;
    // Four vertices give the triangles 0 1 2 and 1 2 3. The flag of the third vertex decides,
    // since that is the one whose arrival draws the triangle.
    for (u32 i = 0; i + 2 < n; i++) {
        if (flagged && KickSuppressed(v + (i + 2) * stride)) continue;
        gsList.vuIdx[gsList.vuIdxCount++] = base + i;
        gsList.vuIdx[gsList.vuIdxCount++] = base + i + 1;
        gsList.vuIdx[gsList.vuIdxCount++] = base + i + 2;
    }
    u32 added = gsList.vuIdxCount - first;
    if (prog == 6 && added == 0) return;
    for (u32 i = 0; i < n; i++) {
        GsVuVtx &o = gsList.vuVerts[gsList.vuVertCount++];
        // Of the sixteen floats per vertex, 0 to 3 and 8 to 11 are kept and the last vector is
        // zeroed, which gives the same layout as the other programs.
        if (prog == 6) {
            memcpy(o.v, v + i * 16, 16);
            memcpy(o.v + 4, v + i * 16 + 8, 16);
            memset(o.v + 8, 0, 16);
        } else {
            memcpy(o.v, v + i * 12, 48);
        }
    }
    GsTarget &t = gsTargets[d.target];
    t.draws++;
    t.gen = PageGen(t.fbp);
    d.vu = vu;
    if (gsList.drawCount) {
        GsDraw &last = gsList.draws[gsList.drawCount - 1];
        // Indices are absolute and follow directly on the last record's, so joining takes nothing
        // but a larger count. The uniform block is stored only when this fails.
        if (last.vu && same_state(last, d) && memcmp(&gsList.vuUni[last.uniform], &u, sizeof u) == 0) {
            last.count += added;
            if (toon) GsPass_ToonDraw(ctx, gsList.drawCount - 1, &gsList.vuUni[last.uniform]);
            return;
        }
    }
    gsList.vuUni[gsList.vuUniCount] = u;
    d.uniform = static_cast<int>(gsList.vuUniCount++);
    d.first = first;
    d.count = added;
    d.object = sMk.object;
    gsList.draws[gsList.drawCount++] = d;
    if (toon) GsPass_ToonDraw(ctx, gsList.drawCount - 1, &gsList.vuUni[d.uniform]);
}
}  // namespace

void GsGpu_DrawVu0(int layer, int ctx, const float *vertices, int count, const float *consts) {
    DrawVu(0, layer, ctx, vertices, count, consts);
}
void GsGpu_DrawVu4(int ctx, const float *vertices, int count, const float *consts) {
    DrawVu(4, 0, ctx, vertices, count, consts);
}
void GsGpu_DrawVu6(int ctx, const float *vertices, int count, const float *consts) {
    DrawVu(6, 0, ctx, vertices, count, consts);
}

// Placement, object and markers 112 and 113 are handled before the skip test, so that this state
// stays in step while drawing is skipped; all other codes are ignored then.
void GsGpu_Native(u32 code) {
    if (code >= kGsMarkerHudPlace && code <= kGsMarkerHudPlaceLast) {
        sMk.hudPlacement = static_cast<int>(code - kGsMarkerHudPlace);
        return;
    }
    if (code >= 0x40000000u && code < 0x50000000u) {
        sMk.object = code & 0x0FFFFFFFu;
        return;
    }
    if (code == 112 || code == 113) {
        sMk.presHud = code == 112;
        if (code == 112) GsPass_HudBegin();
        return;
    }
    if (Skipping()) return;
    if (code == kGsMarkerRosterClear) {
        sTha.valid[0] = sTha.valid[1] = 0;
        return;
    }
    if (GsMarker_IsRoster(code)) {
        const GsRosterAnchor a = GsMarker_RosterUnpack(code);
        // Slots beyond the table are refused before they can index the arrays or shift the bit
        // mask.
        if (a.slot >= kRosterSlots) return;
        sTha.x[a.side][a.slot] = static_cast<u32>(a.x);
        sTha.y[a.side][a.slot] = static_cast<u32>(a.y);
        sTha.valid[a.side] |= 1u << a.slot;
        return;
    }
    if (code >= 114 && code <= 123) {
        // Codes pair up, even to set and odd to clear: 114 sets bit 0 and 117 clears bit 1.
        int k = static_cast<int>(code - 114) / 2;
        if ((code & 1) == 0) sMk.hudScope |= 1 << k;
        else sMk.hudScope &= ~(1 << k);
        return;
    }
    auto anchorOnly = [](int a) { gsList.anchor = a; };
    switch (code) {
    case 1: {
        if (!gsList.draws || gsList.drawCount >= kGsDrawMax || (gsFxOff & 1)) return;
        gsList.native++;
        // Looked up without creating, as a page never drawn has nothing to outline.
        int t = GsDraw_TargetGet(static_cast<u32>(gGs.frame[0].fbp()), 0);
        if (t < 0) return;
        GsDraw d{};
        d.native = kGsNativeOutline;
        d.target = t;
        d.object = sMk.object;
        d.pipeline = -1;
        ScaledScissor(0, gsScale, d.scissor);
        gsList.draws[gsList.drawCount++] = d;
        return;
    }
    case 16: anchorOnly(1); return;
    case 17: anchorOnly(2); return;
    case 18: anchorOnly(3); return;
    case 20: anchorOnly(4); return;
    case 19: anchorOnly(0); return;
    case 21:
    case 22:
    case 23:
    case 24: anchorOnly(static_cast<int>(code) - 16); return;
    case 25: anchorOnly(20); return;
    case 32:
    case 33: sMk.inGlowChain = code == 32; return;
    case 45:
    case 46: sMk.menuFree = code == 45; return;
    case 47: anchorOnly(23); return;
    case 48:
    case 49:
        gsList.anchor = 18;
        sMk.edge = code == 48 ? 1 : 2;
        return;
    case 50: sMk.fillWide = 1; return;
    case 51:
        gsList.anchor = 13;
        sMk.nudgeX = 18;
        sMk.nudgeY = 0;
        return;
    case 52:
        gsList.anchor = 14;
        sMk.nudgeX = 0;
        sMk.nudgeY = -24;
        return;
    case 53:
    case 54: anchorOnly(static_cast<int>(code) - 32); return;
    default: break;
    }
    // Gives anchors 9 to 19 and clears the panel adjustments, so the edge, fill and nudge markers
    // 48 to 52 must come after this one to have an effect.
    if (code >= 34 && code <= 44) {
        gsList.anchor = static_cast<int>(code) - 25;
        sMk.edge = 0;
        sMk.fillWide = 0;
        sMk.nudgeX = sMk.nudgeY = 0;
    }
}

void GsGpu_FbUpload(int second) {
    if (!gsList.draws || !sBackend || Skipping() || gsList.drawCount >= kGsDrawMax) return;
    // The second buffer starts at page 112, the space that a 512 x 448 picture with 32 bits per
    // pixel takes: 8 pages across times 14 down.
    int t = GsDraw_TargetGet(second ? 112u : 0u, 1);
    if (t < 0) return;
    GsDraw d{};
    d.native = second ? kGsNativeFbUpload1 : kGsNativeFbUpload0;
    d.target = t;
    d.object = sMk.object;
    d.pipeline = -1;
    gsList.draws[gsList.drawCount++] = d;
}

namespace {
// The picture to read for page fbp: its own target when it holds a current picture, else the
// displayed page's; -1 when there is none.
int PictureSource(u32 fbp) {
    int s = GsDraw_TargetGet(fbp, 0);
    if (s >= 0 && gsTargets[s].cleared && !gsTargets[s].stale) return s;
    // The displayed page's target is returned unchecked, so callers must test cleared and stale
    // themselves.
    return gGsMainFbp >= 0 ? GsDraw_TargetGet(static_cast<u32>(gGsMainFbp), 0) : -1;
}
}  // namespace

// Stores the picture where draw_state looks for it when a whole-frame sprite samples the depth
// buffer's page. The flags are set by hand because a copy does not pass through append_prim.
int GsGpu_Snapshot(u32 fbp) {
    if (!sBackend) return 0;
    int src = PictureSource(fbp);
    if (src < 0 || !sBackend->targetCopy || !gsTargets[src].cleared || gsTargets[src].stale) return 0;
    int dst = GsDraw_TargetGet(kGsSnapshotFbp, 1);
    if (dst < 0) return 0;
    if (dst != src) sBackend->targetCopy(src, dst);
    GsTarget &t = gsTargets[dst];
    t.cleared = 1;
    t.stale = 0;
    t.gen = PageGen(kGsSnapshotFbp);
    return 1;
}

// Returns 0 and leaves the buffer alone when no current picture exists; otherwise the result is
// the back end's own.
int GsGpu_ReadFrame(u32 fbp, u8 *rgba) {
    if (!sBackend) return 0;
    int src = PictureSource(fbp);
    if (src < 0 || !sBackend->targetRead || !gsTargets[src].cleared || gsTargets[src].stale) return 0;
    return sBackend->targetRead(src, rgba);
}

int Port_FxOff(int bits) { return (gsFxOff & bits) != 0; }

// Scales the packed position to fractions, with x 4095 and y 2047 as 1.0. Returns 0 and leaves x
// and y unset when the actor has no anchor in this pane.
int Port_TagRenderAllyAnchor(int pane, int actor, float *x, float *y) {
    if (pane < 0 || pane >= 2 || actor < 0 || actor > 9 || !(sTha.valid[pane] & (1u << actor))) return 0;
    *x = static_cast<float>(sTha.x[pane][actor]) / 4095.0f;
    *y = static_cast<float>(sTha.y[pane][actor]) / 2047.0f;
    return 1;
}

// Begin and end may nest. The end call returns how many are still open and does not go below zero
// when it comes without a begin.
void Port_BoundaryBegin() { sBoundaryDepth++; }
int Port_BoundaryEnd() {
    if (sBoundaryDepth > 0) sBoundaryDepth--;
    return sBoundaryDepth;
}
int Port_BoundaryDrawing() { return sBoundaryDepth > 0; }

void Port_WallMesh(const void *key, int second, int culled, const float *screen, const float *cam, const float *vtx,
                   int quadCount, const int *quads, u64 tex0) {
    // Meshes are needed only while interpolation is on, and the limit of 15 quads keeps the index
    // copy below bounded.
    if (Skipping() || gsInterp <= 0 || Port_TagBattleRenderActive() || quadCount < 1 || quadCount > 15) return;
    if (Sws().wallLog > 2)
        fprintf(stderr, "wall: hook at frame %u blank %u: key %p second %d culled %d m0 %.4f (have %d)\n", gGsFrame,
                gPortVBlanks, key, second, culled, static_cast<double>(screen[0]), static_cast<int>(sWallSeq));
    std::lock_guard<std::mutex> lk(sWallLock);
    // The new mesh overwrites the one stored 32 calls earlier. Everything but the key is copied by
    // value, so the caller may reuse its buffers afterwards.
    WallMesh &m = sWallRing[sWallSeq & 31];
    m.key = key;
    m.second = second ? 1 : 0;
    m.culled = culled;
    m.nq = quadCount;
    memcpy(m.S, screen, sizeof m.S);
    memcpy(m.cam, cam, sizeof m.cam);
    memcpy(m.v, vtx, sizeof m.v);
    memcpy(m.idx, quads, sizeof(int) * 4 * static_cast<size_t>(quadCount));
    sWallSeq++;
    sWallTex0 = tex0;
}

std::mutex &GsDraw_WallLock() { return sWallLock; }
// Does not lock and hands out the ring itself, not a copy, so the caller should hold
// GsDraw_WallLock for as long as it reads the meshes.
GsWallRing GsDraw_Walls() { return {sWallRing, sWallSeq, sWallTex0, sWallUs, sWallVs}; }

namespace {
int Init() { return GsGpu_Init(); }
void Native(u64 value) { GsGpu_Native(static_cast<u32>(value)); }
const GsDrawOps kOps = {
    sizeof(GsDrawOps),
    kGsDrawOpsVersion,
    "gpu",
    Init,
    GsGpu_BackendIsGl,
    GsGpu_ListStart,
    GsGpu_Draw,
    Native,
    GsGpu_FbUpload,
    GsGpu_FrameEnd,
    GsGpu_InterpHurry,
    GsGpu_InterpPreempt,
    GsGpu_InterpRun,
    GsGpu_HoldFrame,
    GsGpu_Snapshot,
    GsGpu_ReadFrame,
    GsGpu_InputPump,
};
// The table is registered before the first packet; until a back end starts, its init fails and
// the software rasteriser draws.
const int kRegistered = Gs_SetDrawOps(&kOps);
}  // namespace

const GsDrawOps *GsGpu_Ops() { return &kOps; }

// Returns counters, markers, switches and caches to their starting values; the switches are read
// from the environment again on next use. The allocated list buffers and the chosen back end stay.
void GsDraw_ResetForTest() {
    gsList.drawCount = gsList.vertCount = gsList.vuVertCount = gsList.vuIdxCount = gsList.vuUniCount = 0;
    gsTargetCount = 0;
    for (GsTarget &t : gsTargets) t = GsTarget{};
    gsList.zMax = 16777215.0;
    gsScale = 2.0f;
    gsList.anchor = 0;
    gsList.skipped = gsList.native = 0;
    gsFxOff = 0;
    gsGlowPercent = gsGlarePercent = 60;
    gsSharpBlur = 1;
    gsSmooth2d = 0;
    gsInterp = 0;
    sStats = GsDrawStats{};
    sSw = Switches{};
    sMk = Markers{};
    sTha = ThaState{};
    sWholeFrame = sDepthByteIsFog = sBlockSample = 0;
    sHudSeen = false;
    sHudFrame = 0;
    GsPortrait_ResetForTest();
    for (PipeSlot &p : sPipe) p = PipeSlot{};
    sPipeFailed.clear();
    for (ClutSlot &c : sClut) c = ClutSlot{};
    sWallSeq = 0;
    sWallTex0 = 0;
    sBoundaryDepth = 0;
    sWallUs = sWallVs = 1.0f;
    sGlare = 0;
    TexCache_ResetForTest();
    (void)kRegistered;
}
