// HUD team panel (the member a switch would bring in, its health, the switch gauge and its full
// label, the more-members marker, the faces that slide on a target step) and the caption.
#include <initializer_list>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/hud/hud.h"
#include "battle/hud/hud_parts.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/netplay/net_session.h"
#include "port/online/replay_clip.h"
#include "port/overlay/gs_marker.h"
#include "sys/heap.h"

// Battle lifetime: made by HudTeam_Init / HudCaption_Init, freed by their terms.
GAddr gHudTeam;
GAddr gHudCaption;

namespace {
// These constants are float bit patterns: 0x41F00000 is 30 pixels, kFlipOffY is 32,
// kCaptionPulseAlpha is 64, kSlideOffY is -224 and kSlideOffX is -256. The slide offsets are
// negative, so a ramp value rising towards 1 moves the panel left and up.
constexpr f32 kBarLength = F32(0x41F00000);
constexpr f32 kFlipOffX = F32(0x43000000);  // 128
constexpr f32 kFlipOffY = F32(0x42000000);
constexpr f32 kCaptionPulseAlpha = F32(0x42800000);
constexpr f32 kSlideOffY = F32(0xC3600000);
constexpr f32 kSlideOffX = F32(0xC3800000);
constexpr f32 kFullGauge = F32(0x47C35000);  // 100000.0
constexpr f32 kSwitchSlide = F32(0x3E999999);  // 0.29999998
constexpr f32 kFlip = F32(0x3E800000);         // 0.25
constexpr f32 kTwo = F32(0x40000000);
constexpr int kGaugeFull = 100000;

// Null while no panel exists. S, N and Res go through this pointer without a check, so code that
// may run without a panel has to test T() or SideOk first.
HudTeam *T() { return gHudTeam ? Port_Ptr<HudTeam>(gHudTeam) : nullptr; }
HudSprite *S(int i) { return Port_Ptr<HudSprite>(T()->sprites) + i; }
HudNode *N(int i) { return Port_Ptr<HudNode>(T()->nodes) + i; }
const HudRes *Res() { return Port_Ptr<HudRes>(T()->res); }
bool SideOk(int side) { return T() && (side == 0 || side == 1); }

// One row of the node tree: a position, then indices into the sprite array and the node array,
// each list with its own count, then the callback ids. HudTeam_Init turns the indices into real
// nodes.
struct NodeDef {
    s16 x, y;
    u8 spr[3];
    u8 ns;
    u8 child[2];
    u8 nc;
    u32 update, draw;
};
// Nodes 1 and 2 are two copies of the panel, the current target (faces, health A) and the one
// flipping away (B). Nodes 7 (gauge) and 8 (marker) are children of both copies, so a change to
// either shows in both. The indices are also hard-coded in the callbacks below, so rows cannot be
// reordered alone.
constexpr NodeDef kNodes[9] = {
    {12, 66, {}, 0, {1, 2}, 2, kHudCbTeamUpdateRoot, kHudCbTeamDrawSprites},
    {0, 0, {}, 0, {3, 8}, 2, kHudCbNone, kHudCbTeamDrawSprites},
    {0, 0, {}, 0, {4, 8}, 2, kHudCbNone, kHudCbTeamDrawSprites},
    {14, 0, {0, 8}, 2, {5, 7}, 2, kHudCbTeamUpdateFaceA, kHudCbTeamDrawFaceA},
    {14, 0, {0, 9}, 2, {6, 7}, 2, kHudCbTeamUpdateFaceB, kHudCbTeamDrawFaceB},
    {46, 4, {1, 3}, 2, {}, 0, kHudCbTeamUpdateHpA, kHudCbTeamDrawHpA},
    {46, 4, {2, 4}, 2, {}, 0, kHudCbTeamUpdateHpB, kHudCbTeamDrawHpB},
    {41, 12, {5, 6, 7}, 3, {}, 0, kHudCbTeamUpdateGauge, kHudCbTeamDrawGauge},
    {0, 0, {10, 11}, 2, {}, 0, kHudCbNone, kHudCbTeamDrawSprites},
};

void Tex(int i, int tex, int x1, int y1, int u0, int u1, int v0, int v1) {
    HudSprite_InitTex(S(i), Res(), tex, 0);
    HudSprite_SetRect(S(i), 0, x1, 0, y1);
    HudSprite_SetUv(S(i), u0, u1, v0, v1);
}

// Sprites 1, 2 and 5 are the masks for bars 3, 4 and 6. The pairs are named again in the
// DrawMasked calls, and the order here must match the sprite indices in kNodes.
void BuildSprites() {
    Tex(0, 23, 94, 20, 0, 94, 0, 20);
    for (int i : {1, 2, 5}) Tex(i, 24, 32, 16, 0, 32, 16, 32);
    for (int i : {3, 4}) Tex(i, 24, 32, 16, 0, 32, 0, 16);
    Tex(6, 24, 32, 16, 64, 96, 0, 16);
    Tex(7, 17, 48, 16, 0, 48, 32, 48);
    HudSprite_Move(S(7), -3, -3);
    // Hidden until HudTeam_UpdateGauge sees a full gauge.
    HudSprite_Show(S(7), 0);
    // The faces start without a texture, because which picture they need depends on the member;
    // DrawFace binds it at draw time.
    for (int i : {8, 9}) {
        HudSprite_InitPlain(S(i), 128, 128, 128, 128);
        HudSprite_SetRect(S(i), 0, 32, 0, 32);
    }
    Tex(10, 23, 30, 20, 96, 126, 0, 20);
    Tex(11, 24, 16, 16, 64, 80, 16, 32);
    HudSprite_Move(S(11), -1, 3);
}

// Also takes a half-made panel from a failed HudTeam_Init. The nodes are released through
// HudNode_FreeAll before their array is freed, since that call still works on the array.
void FreeTeam(HudTeam *t) {
    if (!t) return;
    if (t->nodes) HudNode_FreeAll(Port_Ptr<HudNode>(t->nodes), 9);
    Heap_Free(t->sprites);
    Heap_Free(t->nodes);
    Heap_Free(Port_Addr(t));
}

// Pixels of a 30-pixel bar for v of m. Differs from the console, which divides by a maximum of 0
// when the side has no target: that shows an empty bar.
int BarPixels(int v, f32 m) {
    if (m == kZero) return 0;
    // For example 15000 of 30000 health gives 0.5 * 30 = 15 pixels, and a gauge of 100000 gives
    // the whole 30.
    return (f32::fromInt(v) / m * kBarLength).toInt();
}

// HudSprite_Move adds to the current place, so the rectangle is set afresh first. Without that the
// mask would drift further on every update.
void MaskAt(HudSprite *mask, int px) {
    HudSprite_SetRect(mask, 0, 32, 0, 16);
    HudSprite_Move(mask, px, 0);
}

// With two or more in reserve the face node moves 14 pixels right and the marker node appears;
// with fewer it sits at 0 and the marker goes. Dropping faceRes also makes
// HudTeam_ClearFaceTexMark do nothing for this side until DrawFace stores a picture again.
void UpdateFace(int node) {
    HudTeam *t = T();
    const int s = t->side;
    if (t->reserve[s] >= 2) {
        HudNode_SetPos(N(node), 14, 0);
        HudNode_Show(N(8), 1);
    } else {
        HudNode_SetPos(N(node), 0, 0);
        HudNode_Show(N(8), 0);
        t->faceRes[s] = 0;
    }
}

// The frame (sprite 0) is drawn even when there is no face to show. A negative member, a missing
// member or one without data ends the draw there.
void DrawFace(int member, int sprite) {
    HudTeam *t = T();
    const int s = t->side;
    HudSprite_Draw(S(0), Res(), 0);
    if (member < 0) return;
    const BattleMember *m = BattleSide_GetMember(s, member);
    t->faceRes[s] = m ? m->data : 0;
    if (!t->faceRes[s]) return;
    // Has to follow the store above, because it clears the mark on whatever faceRes now holds.
    HudTeam_ClearFaceTexMark(s);
    const HudRes *face = Port_Ptr<HudRes>(t->faceRes[s]);
    HudSprite_InitTex(S(sprite), face, 0, 0);
    HudSprite_Move(S(sprite), -10, -11);
    HudSprite_DrawAt(S(sprite), face, 0, kHudFaceTbp, kHudFaceCbp);
}

// The bar sprite itself stays still; its visible length comes from the mask that MaskAt has moved.
// The mask therefore has to be drawn before the bar, and both between the begin and end calls that
// set up and restore the drawing state.
void DrawMasked(int mask, int bar) {
    HudSprite_DrawAlphaClear(S(bar));
    HudTeam_GsBeginMask();
    HudSprite_Draw(S(mask), Res(), 1);
    HudSprite_Draw(S(bar), Res(), 0);
    HudTeam_GsEndMask();
}

// Copies the current target and its health into the "prev" fields, which panel B shows while it
// leaves. Call it before the new target is set, or both panels show the same member. Panel A runs
// from aFrom to rest as B runs from rest to bTo, over a quarter of a second.
void StartFlip(int side, f32 aFrom, f32 bTo) {
    HudTeam *t = T();
    Ramp_Start(&t->flipA[side], kFlip, aFrom, kZero);
    Ramp_Start(&t->flipB[side], kFlip, kZero, bTo);
    t->prevTarget[side] = t->target[side];
    t->prevHp.cur[side] = t->hp.cur[side];
    t->prevHp.max[side] = t->hp.max[side];
    t->flipDone[side] = 0;
}
}  // namespace

void HudTeam_Init(GAddr *root, GAddr res) {
    *root = 0;
    const GAddr ta = Hud_Alloc(sizeof(HudTeam));
    if (!ta) return;
    HudTeam *t = Port_Ptr<HudTeam>(ta);
    t->res = res;
    t->sprites = Hud_Alloc(12 * sizeof(HudSprite));
    t->nodes = Hud_Alloc(9 * sizeof(HudNode));
    const GAddr prev = gHudTeam;
    // Set before the panel is complete because BuildSprites, S, N and Res all read it. The earlier
    // value is kept so that a failure can put it back.
    gHudTeam = ta;
    bool ok = t->sprites && t->nodes;
    if (ok) {
        BuildSprites();
        for (int i = 0; ok && i < 9; i++) {
            const NodeDef &d = kNodes[i];
            // The loop stops at the first node that cannot be built, and the whole panel is then
            // freed. The caller's root stays 0 in that case, since it is filled in only after
            // every node succeeds.
            ok = HudNode_Build(N(i), d.x, d.y, S(0), d.spr, d.ns, N(0), d.child, d.nc, d.update, d.draw) != 0;
        }
    }
    // Without memory the team panel is left out.
    if (!ok) {
        FreeTeam(t);
        gHudTeam = prev;
        return;
    }
    *root = Port_Addr(N(0));
}

void HudTeam_Term() {
    FreeTeam(T());
    // Cleared so that later setter calls find no panel and do nothing.
    gHudTeam = 0;
}

void HudTeam_Reset() {
    HudTeam *t = T();
    if (!t) return;
    t->hp = t->prevHp = HudTeamHp{};
    for (int s = 0; s < 2; s++) {
        // With shown at 0 the panel stays hidden until HudTeam_SetReserveCount gets a non-zero
        // count. The selected side and faceRes are left as they were.
        t->gauge[s] = t->reserve[s] = t->shown[s] = t->switching[s] = t->flipDone[s] = 0;
        t->target[s] = t->prevTarget[s] = 0;
        t->flash[s] = t->slide[s] = t->flipA[s] = t->flipB[s] = Ramp{};
    }
    t->hide = Ramp{};
}

// One set of nodes and sprites serves both sides. Select a side before updating or drawing it,
// since the callbacks take their data from t->side.
void HudTeam_SelectSide(int side) {
    HudTeam *t = T();
    if (!t || (side != 0 && side != 1)) return;
    t->side = side;
    // Mirrored when the side differs from the swap setting: without a swap side 1 is mirrored, and
    // with Port_HudSwap() at 1 side 0 is.
    const int m = side != Port_HudSwap() ? 1 : 0;
    Port_GsMarker(16 + m);
    N(0)->flags = m ? N(0)->flags | kHudNodeMirror : N(0)->flags & ~kHudNodeMirror;
    // The face picture keeps its facing while the panel moves to the other side.
    HudSprite_SetMirror(S(8), m);
    HudSprite_SetMirror(S(9), m);
    HudNode_Show(N(0), t->shown[side] == 1);
}

void HudTeam_SetTargetHp(int side, int v) {
    if (SideOk(side)) T()->hp.cur[side] = v;
}
void HudTeam_SetTargetHpMax(int side, int v) {
    if (SideOk(side)) T()->hp.max[side] = v;
}
void HudTeam_SetTarget(int side, int member) {
    if (SideOk(side)) T()->target[side] = member;
}
void HudTeam_SetReserveCount(int side, int n) {
    if (!SideOk(side)) return;
    T()->reserve[side] = n;
    // One member in reserve is enough to show the panel; the marker for more needs two, which
    // UpdateFace checks.
    T()->shown[side] = n != 0;
}
void HudTeam_SetSwitchGauge(int side, int g) {
    if (!SideOk(side)) return;
    HudTeam *t = T();
    // Starts only on the step to exactly 100000, so passing a full gauge again on later frames
    // does not restart the flash.
    if (g == kGaugeFull && t->gauge[side] != kGaugeFull) Ramp_Start(&t->flash[side], kOne, kOne, kZero);
    t->gauge[side] = g;
}
void HudTeam_SetSwitching(int side, int on) {
    if (!SideOk(side)) return;
    HudTeam *t = T();
    // Compared as plain values, so pass 0 or 1: going from 1 to 2 would count as a change and
    // start the slide over.
    if (on != t->switching[side]) {
        if (on) Ramp_Start(&t->slide[side], kSwitchSlide, kZero, kOne);
        else Ramp_Start(&t->slide[side], kSwitchSlide, kOne, kZero);
    }
    t->switching[side] = on;
}
void HudTeam_StartFlipNext(int side) {
    // Panel A comes from offset (-128, 32) to rest while B leaves to (-128, -32).
    // HudTeam_StartFlipPrev swaps the signs, which turns the vertical direction round.
    if (SideOk(side)) StartFlip(side, kOne, kMinusOne);
}
void HudTeam_StartFlipPrev(int side) {
    if (SideOk(side)) StartFlip(side, kMinusOne, kOne);
}
void HudTeam_SlideOut(f32 seconds) {
    // The hide ramp is one for both sides, unlike the per-side switch slide.
    if (T()) Ramp_Start(&T()->hide, seconds, kZero, kOne);
}
void HudTeam_SlideIn(f32 seconds) {
    if (T()) Ramp_Start(&T()->hide, seconds, kOne, kZero);
}
void HudTeam_ClearFaceTexMark(int side) {
    if (SideOk(side) && T()->faceRes[side]) HudRes_ClearMark(Port_Ptr<HudRes>(T()->faceRes[side]), 0);
}

// ---- node callbacks ----

void HudTeam_UpdateRoot(HudNode *node) {
    HudTeam *t = T();
    const int s = t->side;
    // While frozen the ramps hold their values, but the positions below are still worked out, so
    // the panel stays in place.
    const bool frozen = Hud_Frozen() != 0;
    if (!frozen) {
        Ramp_Step(&t->slide[s]);
        // The shared slide advances once a frame.
        if (s == 0) Ramp_Step(&t->hide);
    }
    const f32 sl = t->slide[s].value, hd = t->hide.value;
    // The two slides add up on top of the resting place (12, 66). With the switch slide at 1 and
    // hide at 0 the root is at (-244, -158).
    HudNode_SetPos(node, (sl * kSlideOffX).toInt() + (hd * kSlideOffX).toInt() + 12,
                   (sl * kSlideOffY).toInt() + (hd * kSlideOffY).toInt() + 66);
    if (!frozen) {
        if (Ramp_Step(&t->flipA[s])) Ramp_Stop(&t->flipA[s]);
        // flipDone is written again on each unfrozen update, so panel B stays hidden only as long
        // as Ramp_Step goes on reporting the stopped ramp as finished.
        if (Ramp_Step(&t->flipB[s])) {
            Ramp_Stop(&t->flipB[s]);
            t->flipDone[s] = 1;
        } else {
            t->flipDone[s] = 0;
        }
    }
    const f32 a = t->flipA[s].value, b = t->flipB[s].value;
    // The x offset uses the size of the ramp and the y offset its sign too. Both flip directions
    // thus swing to the same side: a of 1 gives (-128, 32), a of -0.5 gives (-64, -16).
    const f32 aa = a < kZero ? -a : a, ab = b < kZero ? -b : b;
    HudNode_SetPos(N(1), (-aa * kFlipOffX).toInt(), (a * kFlipOffY).toInt());
    HudNode_SetPos(N(2), (-ab * kFlipOffX).toInt(), (b * kFlipOffY).toInt());
    HudNode_Show(N(2), t->flipDone[s] == 0);
}

void HudTeam_DrawSprites(HudNode *node) {
    for (u32 i = 0; i < node->spriteCount; i++) HudSprite_Draw(HudNode_Sprite(node, i), Res(), 0);
}

void HudTeam_UpdateFaceA(HudNode *) { UpdateFace(3); }
void HudTeam_UpdateFaceB(HudNode *) { UpdateFace(4); }
void HudTeam_DrawFaceA(HudNode *) { DrawFace(T()->target[T()->side], 8); }
void HudTeam_DrawFaceB(HudNode *) { DrawFace(T()->prevTarget[T()->side], 9); }

void HudTeam_UpdateHpA(HudNode *) {
    const HudTeam *t = T();
    MaskAt(S(1), BarPixels(t->hp.cur[t->side], f32::fromInt(t->hp.max[t->side])));
}
void HudTeam_UpdateHpB(HudNode *) {
    const HudTeam *t = T();
    // Uses the health saved by StartFlip, so the leaving panel keeps its old bar when the target's
    // health is overwritten.
    MaskAt(S(2), BarPixels(t->prevHp.cur[t->side], f32::fromInt(t->prevHp.max[t->side])));
}
void HudTeam_DrawHpA(HudNode *) { DrawMasked(1, 3); }
void HudTeam_DrawHpB(HudNode *) { DrawMasked(2, 4); }

void HudTeam_UpdateGauge(HudNode *) {
    HudTeam *t = T();
    const int s = t->side;
    // The gauge is live in both panels, as it belongs to the side and not to the member shown.
    MaskAt(S(5), BarPixels(t->gauge[s], kFullGauge));
    int alpha = 128;
    if (t->gauge[s] == kGaugeFull) {
        HudSprite_Show(S(7), 1);
        Ramp *f = &t->flash[s];
        // Once faded out it pulses: back up to full, down again, each over a second.
        if (!Hud_Frozen() && Ramp_Step(f)) Ramp_Start(f, kOne, f->target, f->target == kZero ? kOne : kZero);
        // The label's alpha follows the flash ramp; in the frozen state the ramp is not stepped
        // and the label holds its brightness.
        alpha = (f->value * kColourFull).toInt();
    } else {
        HudSprite_Show(S(7), 0);
    }
    HudSprite_SetColor(S(7), 128, 128, 128, alpha);
}

void HudTeam_DrawGauge(HudNode *) {
    DrawMasked(5, 6);
    HudSprite_Draw(S(7), Res(), 0);
}

// ---- caption ----

namespace {
HudCaption *C() { return gHudCaption ? Port_Ptr<HudCaption>(gHudCaption) : nullptr; }
HudSprite *CS(int i) { return Port_Ptr<HudSprite>(C()->sprites) + i; }
HudNode *CN(int i) { return Port_Ptr<HudNode>(C()->nodes) + i; }
const HudRes *CRes() { return Port_Ptr<HudRes>(C()->res); }

void FreeCaption(HudCaption *c) {
    if (!c) return;
    if (c->nodes) HudNode_FreeAll(Port_Ptr<HudNode>(c->nodes), 2);
    Heap_Free(c->sprites);
    Heap_Free(c->nodes);
    Heap_Free(Port_Addr(c));
}
}  // namespace

void HudCaption_Init(GAddr *root, GAddr res) {
    *root = 0;
    const GAddr ca = Hud_Alloc(sizeof(HudCaption));
    if (!ca) return;
    HudCaption *c = Port_Ptr<HudCaption>(ca);
    c->res = res;
    c->sprites = Hud_Alloc(3 * sizeof(HudSprite));
    c->nodes = Hud_Alloc(2 * sizeof(HudNode));
    const GAddr prev = gHudCaption;
    // As with the panel, the global has to be set before CS, CN and CRes can be used, and goes
    // back to its earlier value on failure.
    gHudCaption = ca;
    bool ok = c->sprites && c->nodes;
    if (ok) {
        HudSprite_InitTex(CS(1), CRes(), 0, 0);
        HudSprite_Move(CS(1), 240, 19);
        HudSprite_InitTex(CS(2), CRes(), 1, 0);
        HudSprite_Move(CS(2), 0, 386);
        const u8 child[1] = {1}, spr[2] = {1, 2};
        // The second node is not attempted when the first fails. Sprite numbers count from CS(0),
        // and node 0 is a plain parent without callbacks.
        ok = HudNode_Build(CN(0), 0, 0, CS(0), nullptr, 0, CN(0), child, 1, kHudCbNone, kHudCbNone) &&
             HudNode_Build(CN(1), 0, 0, CS(0), spr, 2, CN(0), nullptr, 0, kHudCbCaptionUpdate, kHudCbCaptionDraw);
    }
    // Without memory the caption is left out.
    if (!ok) {
        FreeCaption(c);
        gHudCaption = prev;
        return;
    }
    *root = Port_Addr(CN(0));
}

void HudCaption_Term() {
    FreeCaption(C());
    gHudCaption = 0;
}

void HudCaption_Reset() {
    if (C()) C()->pulse = Ramp{};
}

void HudCaption_Update(HudNode *) {
    HudCaption *c = C();
    // The pulse runs while frozen too.
    if (Ramp_Step(&c->pulse)) Ramp_Start(&c->pulse, kOne, kZero, kOne);
    // A full sine wave per one-second ramp, brought into 0 to 1. At a ramp value of 0 the alpha is
    // 96, at 0.25 it peaks at 128 and at 0.75 it falls to 64, so the picture never vanishes.
    const f32 w = (Mathf_Sin(kTwo * c->pulse.value * kMathfPi) + kOne) * kHalf;
    const int alpha = (w * kCaptionPulseAlpha + kCaptionPulseAlpha).toInt() & 0xFF;
    HudSprite_SetColor(CS(2), 255, 255, 255, alpha);
}

void HudCaption_Draw(HudNode *) {
    if (Port_QuelmViewerActive()) return;
    // The pulsing picture is left out during a replay, while the steady one is still drawn. An
    // active viewer suppresses both.
    if (!BtlGame_IsReplay()) HudSprite_Draw(CS(2), CRes(), 0);
    HudSprite_Draw(CS(1), CRes(), 0);
}
