// HUD gauges: health with the lagging damage bar and pips, ki and max-power rows with lamps, the
// blast stock, shakes and slides; then the status icons, the aura with the low-health pulse and
// the face, which live in the same record, sprites and nodes.
#include "battle/hud/hud_gauge.h"

#include <cstring>
#include <initializer_list>

#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "maths/levels.h"
#include "maths/rand.h"
#include "port/fpu/mathf.h"
#include "port/gs/video.h"
#include "port/netplay/net_session.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/gs_marker.h"
#include "port/pacing/aspect.h"
#include "sys/heap.h"

// Battle lifetime: the ordinary instance, made by HudGauge_Init.
GAddr gHudGauge;

namespace {
constexpr f32 kHpBarFadeSec = F32(0x3E4CCCCC);      // 0.19999999
constexpr f32 kStatIconFadeSec = F32(0x3E4CCCCC);   // 0.19999999
constexpr f32 kSwitchSlideSec = F32(0x3E999999);    // 0.29999998
constexpr f32 kReservePulseSec = F32(0x3E999999);   // 0.29999998
constexpr f32 kStatIconSlideSec = F32(0x3E999999);  // 0.29999998
constexpr f32 kLowHpPulseSec = kHalf;
// 44.0, the peak alpha of the plain screen tints: the low-health red reaches 44 when its pulse
// stands at 1.
constexpr f32 kScreenTintAlpha = F32(0x42300000);

// Null before HudGauge_Init and after HudGauge_Term. S, N and Res below use the result unchecked,
// so code that calls them needs a live instance.
HudBWork *W() { return gHudGauge ? Port_Ptr<HudBWork>(gHudGauge) : nullptr; }
HudSprite *S(int i) { return Port_Ptr<HudSprite>(W()->spr) + i; }
HudNode *N(int i) { return Port_Ptr<HudNode>(W()->grp) + i; }
const HudRes *Res() { return Port_Ptr<HudRes>(W()->res); }
bool Frozen() { return Hud_Frozen() != 0; }
bool Tag() { return HudGauge_TagActor() >= 0; }
// Guards the feed functions, which may be called with no gauges built or with a side other than 0
// and 1; such calls are dropped.
bool SideOk(int side) { return W() && (side == 0 || side == 1); }

int Alpha(f32 v) { return (v * kColourFull).toInt(); }

// Restarts a ramp over `seconds` between 1 and 0, away from where it stands.
void Toggle(Ramp *r, f32 seconds) {
    // Any value but zero restarts from a full 1, so toggling a ramp in mid-course would make it
    // jump. Callers therefore toggle after Ramp_Step has returned nonzero.
    if (r->value != kZero) Ramp_Start(r, seconds, kOne, kZero);
    else Ramp_Start(r, seconds, kZero, kOne);
}

// Palette of a bar by its index.
int BarPalette(int g) { return g > 3 ? 5 : g >= 2 ? 1 : g == 1 ? 4 : 3; }

// Ten 64 by 64 cells as u0, u1, v0, v1: two rows of four, then two cells in the third row.
// HudGauge_UpdateAura compares these numbers with a sprite's current UV, so each cell must stay
// distinct.
constexpr s16 kAura[10][4] = {{0, 64, 0, 64},     {64, 128, 0, 64},    {128, 192, 0, 64}, {192, 256, 0, 64},
                              {0, 64, 64, 128},   {64, 128, 64, 128},  {128, 192, 64, 128},
                              {192, 256, 64, 128}, {0, 64, 128, 192},  {64, 128, 128, 192}};

void Place(HudSprite *s, int tex, int sub, int x0, int x1, int y0, int y1, int u0, int u1, int v0, int v1, int ax,
           int ay) {
    HudSprite_InitTex(s, Port_Ptr<HudRes>(W()->res), tex, sub);
    HudSprite_SetRect(s, x0, x1, y0, y1);
    HudSprite_SetUv(s, u0, u1, v0, v1);
    HudSprite_Move(s, ax, ay);
}

// The sprite numbers are fixed slots: the node table and the update and draw functions address
// sprites by these same indices, so moving one here means changing it everywhere.
void BuildSprites() {
    const HudRes *res = Res();
    HudSprite_InitTex(S(0), res, 6, 0);
    Place(S(1), 8, 2, 0, 160, 0, 16, 0, 160, 0, 16, 0, 0);
    Place(S(2), 8, 0, 0, 160, 0, 16, 0, 160, 48, 64, 160, 0);
    Place(S(3), 8, 1, 0, 160, 0, 16, 0, 160, 0, 16, 0, 0);
    Place(S(4), 8, 0, 0, 160, 0, 16, 0, 160, 0, 16, 0, 0);
    Place(S(5), 8, 0, 0, 160, 0, 16, 0, 160, 48, 64, 160, 0);
    Place(S(6), 8, 2, 0, 160, 0, 16, 0, 160, 0, 16, 0, 0);
    Place(S(7), 8, 0, 0, 160, 0, 16, 0, 160, 48, 64, 160, 0);
    Place(S(8), 8, 1, 0, 160, 0, 16, 0, 160, 0, 16, 0, 0);
    // These match BarPalette(0) to BarPalette(5), so a pip has the colour of the bar it stands
    // for. Change both together.
    const int pipSub[6] = {3, 4, 1, 1, 5, 5};
    for (int i = 0; i < 6; i++) Place(S(9 + i), 8, pipSub[i], 0, 16, 0, 16, 0, 16, 16, 32, 9 * i, 0);
    // Four rows of five cells: 15 is the ki reserve, 20 the lagging ki, 25 the real ki and 30 max
    // power. Row rewrites the rectangle and UV of a cell whenever it shows it.
    for (int i = 0; i < 5; i++) {
        Place(S(15 + i), 8, 3, 0, 14, 0, 17, 16, 30, 16, 33, 32 - 8 * i, 0);
        Place(S(20 + i), 8, 2, 0, 16, 0, 17, 16, 32, 16, 33, 28 - 7 * i, 0);
        Place(S(25 + i), 8, 1, 0, 16, 0, 17, 16, 32, 16, 33, 28 - 7 * i, 0);
        Place(S(30 + i), 8, 5, 0, 16, 0, 17, 16, 32, 16, 33, 28 - 7 * i, 0);
    }
    Place(S(35), 14, 0, -32, 0, 0, 32, 0, 32, 0, 32, 109, -26);
    Place(S(36), 15, 0, 0, 48, 0, 12, 0, 48, 0, 12, 132, 25);
    Place(S(37), 8, 0, 0, 26, 0, 6, 192, 218, 0, 6, 111, -18);
    Place(S(38), 8, 1, 0, 26, 0, 6, 161, 187, 0, 6, 111, -18);
    // Status icon i owns three sprites: frame 39 + i, icon 43 + i and aura mask 49 + i. LayIcon
    // lays them out again on each update, 17 pixels apart per visible icon.
    for (int i = 0; i < 4; i++) {
        Place(S(39 + i), 15, 0, 0, 26, 0, 15, 0, 26, 15, 37, 52 + 17 * i, 45);
        HudSprite_InitTex(S(43 + i), res, 19 + i, 0);
        HudSprite_Move(S(43 + i), -54 + 17 * i, 14);
        Place(S(49 + i), 15, 0, 3, 23, 1, 14, 0, 20, 37, 57, 52 + 17 * i, 45);
    }
    HudSprite_InitTex(S(47), res, 7, 0);
    Place(S(48), 15, 0, 0, 48, 1, 11, 0, 48, 12, 22, 132, 25);
    for (int i = 0; i < 10; i++)
        Place(S(53 + i), 16, 0, 0, 64, 0, 64, kAura[i][0], kAura[i][1], kAura[i][2], kAura[i][3], 0, 0);
    HudSprite_InitPlain(S(63), 0, 0, 0, 0);
    // The face: HudGauge_DrawFace gives this sprite its texture at draw time, because the resource
    // comes from the current fighter.
    HudSprite_InitPlain(S(64), 128, 128, 128, 128);
    HudSprite_SetRect(S(64), 0, 64, 0, 64);
    for (int i = 0; i < 5; i++) {
        Place(S(65 + i), 17, 0, 0, 19, 0, 22, 0, 19, 0, 22, 8 * i, 0);
        Place(S(70 + i), 17, 0, 0, 19, 0, 22, 32, 51, 0, 22, 8 * i, 0);
        HudSprite_Show(S(65 + i), 0);
        HudSprite_Show(S(70 + i), 0);
    }
    Place(S(75), 18, 0, -32, 0, 0, 32, 0, 32, 0, 32, 109, -26);
}

// One node of the tree: position, the sprite indices it holds, the indices of its children in
// kNodes, and the callback ids for update and draw. Only the first ns and nc entries of the arrays
// count.
struct NodeDef {
    s16 x, y;
    u8 spr[16];
    u8 ns;
    u8 child[8];
    u8 nc;
    u32 update, draw;
};

// The position in this table is the node number used by N(): 0 is the root, 1 the panel, 3 health,
// 4 ki. Sprites 37, 47 to 52 and 63 are in no list, so they appear only where HudGauge_DrawBlast
// and HudGauge_DrawAura name them.
constexpr NodeDef kNodes[kHudGaugeNodes] = {
    {0, 0, {}, 0, {1}, 1, kHudCbGaugeUpdateRoot, kHudCbNone},
    {-2, 8, {0, 36, 39, 40, 41, 42}, 6, {10, 2, 3, 4, 6, 8, 9, 11}, 8, kHudCbGaugeUpdatePanel,
     kHudCbGaugeDrawSprites},
    {73, 2, {9, 10, 11, 12, 13, 14}, 6, {}, 0, kHudCbNone, kHudCbGaugeDrawHpBarCount},
    {69, 9, {1, 2, 3, 4, 5, 6, 7, 8}, 8, {}, 0, kHudCbGaugeUpdateHpTrail, kHudCbGaugeDrawHp},
    {64, 27, {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}, 15, {5}, 1, kHudCbGaugeUpdateKi,
     kHudCbGaugeDrawSprites},
    {-3, -3, {65, 66, 67, 68, 69}, 5, {}, 0, kHudCbGaugeUpdateKiLamps, kHudCbGaugeDrawSprites},
    {64, 27, {30, 31, 32, 33, 34}, 5, {7}, 1, kHudCbGaugeUpdateMaxPower, kHudCbGaugeDrawSprites},
    {-3, -3, {70, 71, 72, 73, 74}, 5, {}, 0, kHudCbGaugeUpdateMaxPowerLamps, kHudCbGaugeDrawSprites},
    {29, 46, {35, 38, 75}, 3, {}, 0, kHudCbGaugeUpdateBlast, kHudCbGaugeDrawBlast},
    {102, 24, {43, 44, 45, 46}, 4, {}, 0, kHudCbGaugeUpdateStatIcons, kHudCbGaugeDrawSprites},
    {0, 0, {53, 54, 55, 56, 57, 58, 59, 60, 61, 62}, 10, {}, 0, kHudCbGaugeUpdateAura, kHudCbGaugeDrawAura},
    {3, -2, {64}, 1, {}, 0, kHudCbNone, kHudCbGaugeDrawFace},
};

// The work block goes last because it holds the addresses of the other two. Accepts null, so
// HudGauge_Term may run without an instance.
void FreeInstance(HudBWork *w) {
    if (!w) return;
    if (w->grp) HudNode_FreeAll(Port_Ptr<HudNode>(w->grp), kHudGaugeNodes);
    Heap_Free(w->spr);
    Heap_Free(w->grp);
    Heap_Free(Port_Addr(w));
}

// A row of five cells of `c` points each, filling from the bottom.
void Row(int first, int v, int c) {
    // With c = 20000 and v = 50000, cells 0 and 1 are full, cell 2 gets h = 10000 * 17 / 20000 = 8
    // and so covers y 9 to 17 with v 25 to 33, and cells 3 and 4 are hidden. The top of rectangle
    // and UV move together, so the picture is cut off rather than squashed.
    for (int j = 0; j < 5; j++) {
        HudSprite *s = S(first + j);
        if (v >= (j + 1) * c) {
            HudSprite_SetRect(s, 0, 14, 0, 17);
            HudSprite_SetUv(s, 16, 30, 16, 33);
            HudSprite_Show(s, 1);
        } else if (v > j * c) {
            const int h = static_cast<int>(static_cast<s64>(v - j * c) * 17 / c);
            HudSprite_SetRect(s, 0, 14, 17 - h, 17);
            HudSprite_SetUv(s, 16, 30, 33 - h, 33);
            HudSprite_Show(s, 1);
        } else {
            HudSprite_Show(s, 0);
        }
        HudSprite_Move(s, 8 * j, 0);
    }
}

// The wide layout's extra pixels, or -1 when the bar is drawn as it is.
int WideExtra() {
    if (Tag() || Port_HudLayout() != 1) return -1;
    const int a = Port_AspectMilli();
    if (a < 1341) return -1;
    // At 1778 this is (1365504 - 1022016) / 4000 = 85 extra pixels; at the 1341 threshold it is 1.
    // Callers take any negative result as no stretching.
    return static_cast<int>((static_cast<s64>(a) * 768 - 1022016) / 4000);
}

void DrawOrClear(const HudSprite *s, int ctx, int clear) {
    if (clear) HudSprite_DrawAlphaClear(s);
    else HudSprite_Draw(s, Res(), ctx);
}

// Outside tag mode the mirrored side is the one that differs from the swap setting: side 1 with
// swap 0, side 0 with swap 1.
int Mirrored() {
    const int s = W()->side;
    return Tag() ? HudGauge_TagMirror() : (s != Port_HudSwap() ? 1 : 0);
}
}  // namespace

// ---- lifecycle ----

void HudGauge_Init(GAddr *root, GAddr res) {
    *root = 0;
    const GAddr wa = Hud_Alloc(sizeof(HudBWork));
    if (!wa) return;
    HudBWork *w = Port_Ptr<HudBWork>(wa);
    w->res = res;
    w->spr = Hud_Alloc(sizeof(HudSprite) * kHudGaugeSprites);
    w->grp = Hud_Alloc(sizeof(HudNode) * kHudGaugeNodes);
    const GAddr prev = gHudGauge;
    bool ok = w->spr && w->grp;
    // The new instance must be current before BuildSprites and HudNode_Build run, since S, N and
    // Res find their blocks through gHudGauge. The previous address is kept so that a failure can
    // put it back.
    gHudGauge = wa;
    if (ok) {
        BuildSprites();
        HudSprite *spr = S(0);
        for (int i = 0; ok && i < kHudGaugeNodes; i++) {
            const NodeDef &d = kNodes[i];
            ok = HudNode_Build(N(i), d.x, d.y, spr, d.spr, d.ns, N(0), d.child, d.nc, d.update, d.draw) != 0;
        }
    }
    // Differs from the console, which uses its blocks unchecked: without memory the gauges are left out.
    if (!ok) {
        FreeInstance(w);
        gHudGauge = prev;
        return;
    }
    // -1 is the resting state of the icon sequence, so the first update lays the icons out without
    // starting a fade.
    for (int s = 0; s < 2; s++) w->statState[s] = -1;
    *root = Port_Addr(N(0));
}

void HudGauge_Term() {
    FreeInstance(W());
    gHudGauge = 0;
}

// Returns both sides to empty but keeps the sprites, nodes and resource. The drain speeds are left
// alone: with the shown values at 0, the next running update finds nothing lagging and sets them
// back to 100 and 400.
void HudGauge_Reset() {
    HudBWork *w = W();
    if (!w) return;
    for (int s = 0; s < 2; s++) {
        w->hpShown[s] = w->hp[s] = w->auraAlpha[s] = w->blast[s] = w->ki[s] = w->kiShown[s] = 0;
        w->maxPower[s] = w->kiReserve[s] = w->switching[s] = 0;
        w->statMask[s] = w->statPrev[s] = w->statPos[s] = 0;
        w->faceRes[s] = w->obj[s] = 0;
        std::memset(w->statTo[s], 0, sizeof w->statTo[s]);
        std::memset(w->statFrom[s], 0, sizeof w->statFrom[s]);
        for (Ramp *r : {&w->lowHpPulse[s], &w->kiBarFlash[s], &w->kiFullPulse[s], &w->blastFlash[s], &w->statRamp[s],
                        &w->hpBarFade[s], &w->slide[s], &w->kiReservePulse[s]})
            std::memset(r, 0, sizeof *r);
        std::memset(w->shake[s], 0, sizeof w->shake[s]);
        w->statState[s] = -1;
    }
    std::memset(&w->slideAll, 0, sizeof w->slideAll);
}

// Both sides share one tree, and the update and draw callbacks read w->side, so this has to be
// called before the tree is run for a side. The root's flag mirrors the layout, while the stock
// number and status icons also carry a flag of their own.
void HudGauge_SelectSide(int side) {
    HudBWork *w = W();
    if (!w || (side & ~1)) return;
    w->side = side;
    const int m = Mirrored();
    N(0)->flags = (N(0)->flags & ~kHudNodeMirror) | (m ? kHudNodeMirror : 0u);
    for (int i : {35, 75, 43, 44, 45, 46}) HudSprite_SetMirror(S(i), m);
    Port_GsMarker(Tag() ? 25 : static_cast<int>(16 + m));
}

// ---- feed ----

void HudGauge_SetHp(int side, int hp) {
    if (SideOk(side)) W()->hp[side] = hp;
}
void HudGauge_SetMaxPower(int side, int v) {
    if (SideOk(side)) W()->maxPower[side] = v;
}
void HudGauge_SetKiReserve(int side, int v) {
    if (SideOk(side)) W()->kiReserve[side] = v;
}
// The address is kept and read again at each face draw, so pass null or the new fighter before the
// old object goes away.
void HudGauge_SetFighter(int side, BtlObj *obj) {
    if (SideOk(side)) W()->obj[side] = obj ? Port_Addr(obj) : 0;
}

void HudGauge_SetKi(int side, int ki) {
    if (!SideOk(side)) return;
    HudBWork *w = W();
    // Compared before the new value is stored. Going from 39000 to 41000 moves from cell 1 to cell
    // 2 and starts the flash; losses and gains within a cell do not. At 100000 and above, the
    // pulse of the full gauge restarts as well.
    if (w->ki[side] / 20000 < ki / 20000) {
        Ramp_Start(&w->kiBarFlash[side], kOne, kOne, kZero);
        if (ki >= 100000) Ramp_Start(&w->kiFullPulse[side], kOne, kZero, kOne);
    }
    w->ki[side] = ki;
}

void HudGauge_SetBlast(int side, int blast) {
    if (!SideOk(side)) return;
    HudBWork *w = W();
    // Flashes when a whole stock is gained, for example 290000 to 310000, and not when stock is
    // spent.
    if (w->blast[side] / 100000 < blast / 100000) Ramp_Start(&w->blastFlash[side], kOne, kOne, kZero);
    w->blast[side] = blast;
}

void HudGauge_ShakeHp(int side, int frames, int amp) {
    if (!SideOk(side)) return;
    // Slot 0 shakes the panel, slot 1 the health node and slot 2 the ki node, as listed in
    // HudGauge_UpdateHpTrail. The health and ki shakes both write slot 0, so the later call
    // decides how the panel moves.
    for (int k : {0, 1}) W()->shake[side][k] = {static_cast<u16>(frames), static_cast<u16>(amp)};
}
void HudGauge_ShakeKi(int side, int frames, int amp) {
    if (!SideOk(side)) return;
    for (int k : {0, 2}) W()->shake[side][k] = {static_cast<u16>(frames), static_cast<u16>(amp)};
}

void HudGauge_SetSwitching(int side, int on) {
    if (!SideOk(side)) return;
    HudBWork *w = W();
    // Acts only on a change, so the same state can be fed every frame without restarting the
    // slide.
    if (on != w->switching[side]) {
        if (on) {
            Ramp_Start(&w->slide[side], kSwitchSlideSec, kZero, kOne);
        } else {
            Ramp_Start(&w->slide[side], kSwitchSlideSec, kOne, kZero);
            // With the lagging values at zero, the next updates jump straight to the incoming
            // fighter's health and ki instead of draining down from the values of the one who
            // left.
            w->hpShown[side] = w->kiShown[side] = 0;
        }
    }
    w->switching[side] = on;
}

void HudGauge_SlideOut(f32 seconds) {
    if (W()) Ramp_Start(&W()->slideAll, seconds, kZero, kOne);
}
void HudGauge_SlideIn(f32 seconds) {
    if (W()) Ramp_Start(&W()->slideAll, seconds, kOne, kZero);
}

// ---- slides ----

void HudGauge_UpdateRoot(HudNode *node) {
    HudBWork *w = W();
    // The tree is updated per side but slideAll is common to both, so it advances on side 0 alone;
    // stepping it on both would double the speed.
    if (!Frozen() && w->side == 0) Ramp_Step(&w->slideAll);
    // The factors are -256 and -224, so a value of 1 shifts the whole gauge by that many pixels
    // and 0 brings it back to the origin.
    HudNode_SetPos(node, (w->slideAll.value * F32(0xC3800000)).toInt(), (w->slideAll.value * F32(0xC3600000)).toInt());
}

void HudGauge_UpdatePanel(HudNode *node) {
    HudBWork *w = W();
    Ramp *r = &w->slide[w->side];
    if (!Frozen()) Ramp_Step(r);
    // The -2 and 8 repeat the panel's resting place in kNodes and must match it. Half way through
    // the slide the panel stands at -130, -104.
    HudNode_SetPos(node, (r->value * F32(0xC3800000)).toInt() - 2, (r->value * F32(0xC3600000)).toInt() + 8);
}

// ---- health ----

void HudGauge_UpdateHpTrail(HudNode *) {
    HudBWork *w = W();
    const int s = w->side;
    const int nodes[3] = {1, 3, 4};
    for (int k = 0; k < 3; k++) {
        HudBShake &sh = w->shake[s][k];
        HudNode *n = N(nodes[k]);
        // A finished shake puts the node back on its place. While frozen, a running shake keeps
        // both its count and its last offset.
        if (sh.count == 0) {
            HudNode_SetOfs(n, 0, 0);
        } else if (!Frozen()) {
            sh.count--;
            // Drawn in its own statement because C++ does not fix the order in which arguments are
            // evaluated; two draws inside one call could swap x and y.
            const int x = Rand_IntRange(-sh.amp, sh.amp);
            HudNode_SetOfs(n, x, Rand_IntRange(-sh.amp, sh.amp));
        }
    }
    if (Frozen()) return;
    Ramp_Step(&w->hpBarFade[s]);
    int &shown = w->hpShown[s], &drain = w->hpDrain[s];
    const int hp = w->hp[s];
    // Gains show at once: the lagging value jumps up to the real one and the speed returns to its
    // slowest, 100 per update.
    if (hp >= shown) {
        shown = hp;
        drain = 100;
        return;
    }
    // The speed only rises while the lag lasts.
    const s64 lag = static_cast<s64>(shown) - hp;
    // A lag of 13000 gives 150 per update, and that speed stays even once the lag has dropped
    // under 5000, until the bar catches up.
    if (lag > 20000) drain = drain > 200 ? drain : 200;
    else if (lag > 10000) drain = drain > 150 ? drain : 150;
    else if (lag > 5000) drain = drain > 120 ? drain : 120;
    // Tested before the subtraction, to catch the step that reaches or passes a bar boundary: at
    // 20100 with a drain of 150 the remainder is 100, so the lost pip starts to fade. The last bar
    // has no pip under it and is left out. An exact multiple is skipped, since the step that
    // landed on it already started the fade.
    if (shown > 10000 && shown % 10000 != 0 && drain >= shown % 10000)
        Ramp_Start(&w->hpBarFade[s], kHpBarFadeSec, kOne, kZero);
    shown -= drain;
    if (shown < hp) shown = hp;
}

// Sets up the health sprites for one draw from the lagging value S_ and the real value H_. Sprites
// 1 to 3 are the bar beneath, 4 to 6 the damage trail and 7 and 8 the current health. It runs
// inside HudGauge_DrawHp, before the layers are drawn.
void HudGauge_UpdateHp() {
    HudBWork *w = W();
    const int S_ = w->hpShown[w->side], H_ = w->hp[w->side];
    const int gS = HudGauge_BarIndex(S_), gH = HudGauge_BarIndex(H_);
    if (S_ == H_) {
        HudSprite_Show(S(5), 0);
        HudSprite_Show(S(6), 0);
    } else {
        const int f = HudGauge_BarFill(S_);
        // Keeps a sliver of 3 pixels on the last bar while the fighter lives: at 10000 points over
        // 160 pixels, a fill of 187 would be 2.99 wide. At zero health the sliver is dropped so
        // the trail can run out fully.
        const int dS = (f > 0 && f < 188 && H_ != 0 && gS == 0) ? 3 : HudGauge_BarWidth(S_);
        // Starting from sprite 6's rectangle each time keeps the offset of the last draw from
        // adding up. The same is done below for sprites 7 and 2.
        S(5)->pos = S(6)->pos;
        HudSprite_Move(S(5), dS, 0);
        HudSprite_Show(S(6), 1);
        HudSprite_Show(S(5), 1);
    }
    // If real health has already fallen to a lower bar, none of the shown bar is left, so the
    // width is 0 and the trail takes up the whole fill. On the last bar, remaining health still
    // shows as at least 3 pixels.
    int dH = gH >= gS ? HudGauge_BarWidth(H_) : 0;
    if (gS == 0 && dH < 3 && HudGauge_BarFill(H_) != 0) dH = 3;
    S(7)->pos = S(8)->pos;
    HudSprite_Move(S(7), dH, 0);
    HudSprite_Show(S(8), 1);
    HudSprite_Show(S(7), 1);
    HudSprite_SetTex(S(8), 8, BarPalette(gS));
    HudSprite_Show(S(4), 1);
    // While both values lie in the same bar, the one beneath is simply full. Once they differ, it
    // also shows where health has dropped to, provided it is exactly one bar lower; further down,
    // sprite 2 stays at the left edge and nothing is filled.
    if (gS == gH) {
        HudSprite_Show(S(1), 0);
        HudSprite_Show(S(2), 0);
        HudSprite_Show(S(3), 1);
    } else {
        for (int i : {1, 2, 3}) HudSprite_Show(S(i), 1);
        S(2)->pos = S(3)->pos;
        if (gS == gH + 1) HudSprite_Move(S(2), HudGauge_BarWidth(H_), 0);
    }
    // Normally the bar beneath is one lower. When both values are exact multiples of 10000, say
    // 20000 and 20000, the shown bar's own palette is used instead.
    int k = gS - 1;
    if (gS == gH && S_ >= 10000 && H_ >= 10000 && S_ % 10000 == 0 && H_ % 10000 == 0) k = gS;
    HudSprite_SetTex(S(3), 8, BarPalette(k));
    // On the last bar nothing lies beneath, so the backing sprites are hidden.
    if (k < 0) {
        HudSprite_Show(S(3), 0);
        HudSprite_Show(S(4), 0);
    }
}

void HudGauge_DrawHpSprite(int index, int ctx, int clear) {
    const HudSprite *s = S(index);
    const int e = WideExtra();
    if (e < 0) {
        DrawOrClear(s, ctx, clear);
        return;
    }
    // Stretches just the middle of the bar. With e = 80 and x0 = 80, o is 80 * 240 / 160 = 120,
    // and the pieces span 120 to 184, 184 to 344 and 344 to 360. The left 64 and right 16 pixels
    // keep their size, while 80 texels spread over 160 pixels. Work is done on copies, so the
    // sprite stays as it was for the next draw.
    const int o = s->pos.x0 * (e + 160) / 160;
    const int piece[3][4] = {{o, o + 64, 0, 64}, {o + 64, o + e + 144, 64, 144}, {o + e + 144, o + e + 160, 144, 160}};
    for (const auto &p : piece) {
        HudSprite c = *s;
        HudSprite_SetRect(&c, p[0], p[1], s->pos.y0, s->pos.y1);
        HudSprite_SetUv(&c, s->uv.x0 + p[2], s->uv.x0 + p[3], s->uv.y0, s->uv.y1);
        DrawOrClear(&c, ctx, clear);
    }
}

void HudGauge_DrawWideFrame(HudSprite *sprite, int clear) {
    const int e = WideExtra();
    if (e < 0) {
        DrawOrClear(sprite, 0, clear);
        return;
    }
    const int m = Mirrored();
    Port_GsMarker(Tag() ? 25 : (W()->side == Port_HudSwap() ? 21 : 22));
    const HudRect p = sprite->pos, t = sprite->uv;
    // Above y 27, the ten columns from 210 are widened by e and what lies right of 220 moves along
    // by e; below 27 the frame is drawn unstretched. The cuts serve as both x and u, so this
    // relies on the sprite having its texture at matching coordinates.
    const int piece[3][4] = {{p.x0, 210, t.x0, 210}, {210, e + 220, 210, 220}, {e + 220, p.x1 + e, 220, t.x1}};
    for (const auto &q : piece) {
        HudSprite c = *sprite;
        HudSprite_SetRect(&c, q[0], q[1], p.y0, 27);
        HudSprite_SetUv(&c, q[2], q[3], t.y0, 27);
        DrawOrClear(&c, 0, clear);
    }
    HudSprite c = *sprite;
    HudSprite_SetRect(&c, p.x0, p.x1, 27, p.y1);
    HudSprite_SetUv(&c, t.x0, t.x1, 27, t.y1);
    DrawOrClear(&c, 0, clear);
    Port_GsMarker(Tag() ? 25 : 16 + m);
}

void HudGauge_DrawSprites(HudNode *node) {
    for (u32 i = 0; i < node->spriteCount; i++) {
        HudSprite *s = HudNode_Sprite(node, i);
        // Sprite 0 is the frame, which has to widen together with the health bar.
        if (s == S(0)) HudGauge_DrawWideFrame(s, 0);
        else HudSprite_Draw(s, Res(), 0);
    }
}

// Three layers from back to front: the bar beneath, the damage trail, then current health. Every
// layer begins with an alpha clear in the shape of sprite 8, so the mask of one layer does not
// carry over into the next. Within a layer, the offset sprite in context 1 goes before the bar it
// limits.
void HudGauge_DrawHp(HudNode *) {
    const int s = W()->side;
    Port_GsMarker(Tag() ? 25 : (s == Port_HudSwap() ? 21 : 22));
    if (Tag()) HudGauge_TagTrace();
    HudGauge_DrawHpSprite(8, 0, 1);
    HudGauge_UpdateHp();
    HudGauge_GsBeginMask();
    HudGauge_DrawHpSprite(1, 0, 0);
    HudGauge_DrawHpSprite(2, 1, 0);
    HudGauge_DrawHpSprite(3, 0, 0);
    HudGauge_GsEndMask();
    HudGauge_DrawHpSprite(8, 0, 1);
    HudGauge_GsBeginMask();
    HudGauge_DrawHpSprite(4, 0, 0);
    HudGauge_DrawHpSprite(5, 1, 0);
    HudGauge_DrawHpSprite(6, 0, 0);
    HudGauge_GsEndMask();
    HudGauge_DrawHpSprite(8, 0, 1);
    HudGauge_GsBeginMask();
    HudGauge_DrawHpSprite(7, 1, 0);
    HudGauge_DrawHpSprite(8, 0, 0);
    HudGauge_GsEndMask();
    Port_GsMarker(Tag() ? 25 : 16 + (s != Port_HudSwap()));
}

void HudGauge_DrawHpBarCount(HudNode *node) {
    HudBWork *w = W();
    // Counts by the lagging value, so a pip goes out when the trail crosses the boundary rather
    // than at the moment of the hit. The pip at index n is the one just lost and fades with
    // hpBarFade.
    const int n = HudGauge_BarIndex(w->hpShown[w->side]);
    const f32 fade = w->hpBarFade[w->side].value;
    for (int i = 0; i < 6; i++) {
        HudSprite *s = S(9 + i);
        // Restores full alpha on each draw, since a fade from an earlier one would otherwise stay
        // on the sprite.
        HudSprite_SetColor(s, 128, 128, 128, 128);
        if (i < n) {
            HudSprite_Show(s, 1);
        } else if (i == n && fade != kZero) {
            HudSprite_Show(s, 1);
            s->a = static_cast<u8>(Alpha(fade));
        } else {
            HudSprite_Show(s, 0);
        }
    }
    HudGauge_DrawSprites(node);
}

// ---- ki and max power ----

void HudGauge_UpdateKi(HudNode *) {
    HudBWork *w = W();
    const int s = w->side, ki = w->ki[s];
    int &shown = w->kiShown[s], &drain = w->kiDrain[s];
    const s64 lag = static_cast<s64>(shown) - ki;
    // A lag of 30000 drains 606 per update, about 50 updates to catch up. As with health, the
    // speed can rise but not fall until the value arrives.
    const int want = lag > 40000 ? 800 : lag > 20000 ? 606 : 400;
    if (drain < want) drain = want;
    if (!Frozen() && ki < shown) shown -= drain;
    // Covers both a gain in ki and a drain step that went past the real value.
    if (ki >= shown) {
        shown = ki;
        drain = 400;
    }
    Row(20, shown, 20000);
    // Sprites 25 to 29 come after 20 to 24 in the node's list, so real ki is drawn over the
    // lagging ki and only the difference stays visible. The reserve, sprites 15 to 19, lies under
    // both.
    Row(25, ki, 20000);
    Ramp *p = &w->kiReservePulse[s];
    // The ramp is stepped even with an empty reserve and while frozen; only the restart depends on
    // the reserve, so a pulse under way runs to its end and then rests.
    if (Ramp_Step(p) && w->kiReserve[s] != 0) Toggle(p, kReservePulseSec);
    Row(15, w->kiReserve[s], 20000);
    const int red = (p->value * F32(0x43400000)).toInt();  // 192
    for (int j = 0; j < 5; j++) HudSprite_SetColor(S(15 + j), red, 0, 0, 64);
}

void HudGauge_UpdateKiLamps(HudNode *) {
    HudBWork *w = W();
    const int s = w->side, ki = w->ki[s];
    Ramp *flash = &w->kiBarFlash[s], *full = &w->kiFullPulse[s];
    // While frozen the flash is not stepped, but one that had already ended still counts as done,
    // so a full gauge keeps its lamps lit.
    const bool done = Frozen() ? flash->value == flash->target : Ramp_Step(flash) == 1;
    if (done) {
        if (!Frozen() && Ramp_Step(full)) Toggle(full, kOne);
        if (ki > 99999) {
            for (int k = 0; k < 5; k++) {
                HudSprite_Show(S(65 + k), 1);
                S(65 + k)->a = static_cast<u8>(Alpha(full->value));
            }
            return;
        }
    }
    for (int k = 0; k < 5; k++) {
        // Lights just the topmost full cell: 50000 lies between 40000 and 59999, so lamp 1
        // flashes. Once the flash has ended at 100000 or more, the branch above lights all five
        // with the slow pulse instead.
        const bool lit = ki >= 20000 * (k + 1) && ki <= 20000 * (k + 2) - 1;
        HudSprite_Show(S(65 + k), lit);
        if (lit) S(65 + k)->a = static_cast<u8>(Alpha(flash->value));
    }
}

void HudGauge_UpdateMaxPower(HudNode *) { Row(30, W()->maxPower[W()->side], 6000); }

// Max-power lamps borrow the full-ki pulse at 0.8 strength, so both sets beat together. A lit one
// hides the ki lamp in the same place, so this must run after HudGauge_UpdateKiLamps, which shows
// them.
void HudGauge_UpdateMaxPowerLamps(HudNode *node) {
    HudBWork *w = W();
    const int s = w->side;
    HudNode_Show(node, 1);
    const int a = (w->kiFullPulse[s].value * F32(0x3F4CCCCC) * kColourFull).toInt();  // 0.79999995
    for (int k = 0; k < 5; k++) {
        const bool lit = w->maxPower[s] >= 6000 * (k + 1);
        HudSprite_Show(S(70 + k), lit);
        S(70 + k)->a = static_cast<u8>(a);
        if (lit) HudSprite_Show(S(65 + k), 0);
    }
}

// ---- blast ----

void HudGauge_UpdateBlast(HudNode *) {
    HudBWork *w = W();
    const int s = w->side, blast = w->blast[s];
    const int max = BtlSide_GetBlastMax(Tag() ? HudGauge_TagActor() : s);
    int stock = blast / 100000;
    // The stock sheet has eight cells; a negative gauge shows none rather than reading before it.
    stock = stock < 0 ? 0 : stock > 7 ? 7 : stock;
    HudSprite_SetRect(S(35), -32, 0, 0, 32);
    // The sheet is four cells wide: stock 5 takes column 1 of row 1, u 32 to 64 and v 32 to 64.
    HudSprite_SetUv(S(35), 32 * (stock % 4), 32 * (stock % 4) + 32, 32 * (stock / 4), 32 * (stock / 4) + 32);
    HudSprite_Move(S(35), 109, -26);
    Ramp *f = &w->blastFlash[s];
    if (!Frozen() && Ramp_Step(f)) {
        // At the maximum the number keeps pulsing. Below it, a ramp that ended bright is sent back
        // to zero and one that ended at zero rests, so losing the maximum does not leave the glow
        // on.
        if (blast >= max) Toggle(f, kOne);
        else if (f->value == kOne) Ramp_Start(f, kOne, kOne, kZero);
    }
    // The glow sprite copies rectangle and UV so that it covers the same number as sprite 35.
    S(75)->pos = S(35)->pos;
    S(75)->uv = S(35)->uv;
    HudSprite_Show(S(75), f->value > kZero);
    S(75)->a = static_cast<u8>(Alpha(f->value));
    const int part = blast % 100000;
    // Progress towards the next stock as an offset of 0 to 24 pixels: 50000 gives 12. Sprite 37 is
    // moved by it and limits sprite 38 in HudGauge_DrawBlast.
    const int h = static_cast<int>(static_cast<s64>(part < 0 ? 0 : part) * 25 / 100000);
    HudSprite_SetRect(S(37), h, h + 26, 0, 6);
    HudSprite_Move(S(37), 111, -18);
    // With the stock full there is no progress to show. Sprites 36 and 48 are drawn by the panel
    // and by HudGauge_DrawAura, so hiding them here reaches beyond this node.
    for (int i : {36, 38, 37, 48}) HudSprite_Show(S(i), blast < max);
}

void HudGauge_DrawBlast(HudNode *) {
    HudSprite_DrawAlphaClear(S(38));
    HudGauge_GsBeginMask();
    HudSprite_Draw(S(37), Res(), 1);
    HudSprite_Draw(S(38), Res(), 0);
    HudGauge_GsEndMask();
    HudSprite_Draw(S(35), Res(), 0);
    HudSprite_Draw(S(75), Res(), 0);
}

// ---- status icons ----

void HudGauge_SetStatIcons(int side, u32 mask, u32 up) {
    if (!SideOk(side)) return;
    HudBWork *w = W();
    if (!Tag()) Port_HudFeed(2, side, static_cast<int>(mask & 15), static_cast<int>(up & 15));
    // Raised bits of icons still being removed are kept, so they fade out at the brightness they
    // had. The test below then sees a repeated feed as unchanged and does not restart the
    // sequence.
    const u32 p = (up & mask) | (~mask & w->statPrev[side] & w->statPos[side]);
    if (mask == w->statMask[side] && p == w->statPos[side]) return;
    // The old mask must move to statPrev before statPos is worked out, because the icons now
    // leaving are those in statPrev but not in mask.
    w->statPrev[side] = w->statMask[side];
    w->statMask[side] = mask;
    w->statPos[side] = (~mask & w->statPrev[side] & w->statPos[side]) | (up & mask);
    w->statState[side] = 0;
    std::memcpy(w->statFrom[side], w->statTo[side], sizeof w->statTo[side]);
    int x = 0;
    for (int i = 0; i < 4; i++) {
        // Offsets close the gaps between icons: mask 5 gives 0, 17, 17, 34, so icon 2 sits next to
        // icon 0. Icons that are off get an offset too, but are not shown.
        w->statTo[side][i] = 17 * x;
        x += (mask >> i) & 1;
    }
}

namespace {
// Icon i at offset x: the icon (node 9), its frame (node 1) and its aura mask (node 10).
void LayIcon(int i, int x, bool show, int alpha, bool auraMask) {
    HudBWork *w = W();
    HudSprite *icon = S(43 + i), *frame = S(39 + i), *mask = S(49 + i);
    HudSprite_InitTex(icon, Res(), 19 + i, 0);
    HudSprite_Move(icon, -54 + x, 14);
    // Raised icons are drawn at full brightness and the others at half; the frame keeps full
    // brightness either way.
    const bool raised = (w->statPos[w->side] >> i) & 1;
    HudSprite_SetColor(icon, raised ? 128 : 64, raised ? 128 : 64, raised ? 128 : 64, alpha);
    HudSprite_SetRect(frame, 0, 26, 0, 15);
    HudSprite_SetUv(frame, 0, 26, 15, 37);
    HudSprite_Move(frame, 52 + x, 45);
    HudSprite_SetColor(frame, 128, 128, 128, alpha);
    HudSprite_SetRect(mask, 3, 23, 1, 14);
    HudSprite_SetUv(mask, 0, 20, 37, 57);
    HudSprite_Move(mask, 52 + x, 45);
    HudSprite_Show(icon, show);
    HudSprite_Show(frame, show);
    HudSprite_Show(mask, show && auraMask);
}
}  // namespace

// Plays a change of icons in order: 1 fades out those removed at their old offsets, 3 slides the
// remaining ones together, 5 fades in the new ones, and 6 or -1 rests. States 0, 2 and 4 only
// start the next ramp. Steps with nothing to do are skipped, so a change of brightness alone goes
// straight to rest.
void HudGauge_UpdateStatIcons(HudNode *) {
    HudBWork *w = W();
    const int s = w->side;
    const u32 mask = w->statMask[s], prev = w->statPrev[s];
    const u32 removed = prev & ~mask, added = mask & ~prev;
    Ramp *r = &w->statRamp[s];
    s32 &st = w->statState[s];
    // While frozen nothing finishes, yet the icons are still laid out from the ramp's current
    // value.
    const auto step = [&] { return !Frozen() && Ramp_Step(r) == 1; };  // finished
    // A state that only starts a ramp continues the loop, so the following state lays out the
    // icons in the same update and no frame passes without a layout.
    for (;;) {
        switch (st) {
        case 0:
            if (removed) {
                Ramp_Start(r, kStatIconFadeSec, kOne, kZero);
                st = 1;
            } else if (added) {
                Ramp_Start(r, kStatIconSlideSec, kZero, kOne);
                st = 3;
            } else {
                st = -1;
            }
            continue;
        case 1: {
            const bool done = step();
            for (int i = 0; i < 4; i++) {
                const bool gone = (removed >> i) & 1, was = (prev >> i) & 1;
                // A leaving icon loses its aura mask at once, because the mask sprite takes no
                // alpha and could not fade with it.
                LayIcon(i, w->statFrom[s][i], was, gone ? Alpha(r->value) : 128, !gone);
            }
            if (done) st = 2;
            break;
        }
        case 2:
            Ramp_Start(r, kStatIconSlideSec, kZero, kOne);
            st = 3;
            continue;
        case 3: {
            const bool done = step();
            // Fast at first, slow at the end: half way through the ramp, 1 - 0.5 cubed = 0.875 of
            // the distance is covered.
            const f32 ease = kOne - Port_powf(kOne - r->value, F32(0x40400000));  // 3.0
            for (int i = 0; i < 4; i++) {
                // New icons stay hidden during the slide, since only those in both masks are
                // shown; they appear at their final offsets in state 5.
                const int from = w->statFrom[s][i], to = w->statTo[s][i];
                const int x = from + (f32::fromInt(to - from) * ease).toInt();
                LayIcon(i, x, ((mask & prev) >> i) & 1, 128, true);
            }
            if (done) st = added ? 4 : -1;
            break;
        }
        case 4:
            Ramp_Start(r, kStatIconFadeSec, kZero, kOne);
            st = 5;
            continue;
        case 5: {
            const bool done = step();
            for (int i = 0; i < 4; i++) {
                const bool fresh = (added >> i) & 1;
                LayIcon(i, w->statTo[s][i], (mask >> i) & 1, fresh ? Alpha(r->value) : 128, true);
            }
            if (done) st = 6;
            break;
        }
        default:
            for (int i = 0; i < 4; i++) LayIcon(i, w->statTo[s][i], (mask >> i) & 1, 128, true);
            break;
        }
        break;
    }
}

// ---- aura and low-health pulse ----

void HudGauge_UpdateAura(HudNode *) {
    HudBWork *w = W();
    const int s = w->side, f = Tag() ? HudGauge_TagActor() : s;
    const bool dead = BtlCtrl_IsActiveDead(f) != 0;
    int &a = w->auraAlpha[s];
    // Takes eight updates between 0 and 128 either way, and is not held by a freeze. A dead
    // fighter's aura fades out even if still powered up.
    if (BtlSide_IsPoweredUp(f) && !dead) a = a + 16 > 128 ? 128 : a + 16;
    else a = a - 16 < 0 ? 0 : a - 16;
    for (int i = 0; i < 10; i++) {
        HudSprite *sp = S(53 + i);
        // While frozen, flame i goes back to cell i without jitter, and no random numbers are
        // drawn.
        int t = i, ex = 0, ey = -8;
        if (!Frozen()) {
            // A different cell each frame; this can take more than one draw per flame.
            do t = Rand_IntRange(0, 9);
            while (sp->uv.x0 == kAura[t][0] && sp->uv.x1 == kAura[t][1] && sp->uv.y0 == kAura[t][2] &&
                   sp->uv.y1 == kAura[t][3]);
            ex = Rand_IntRange(-5, 5);
            ey = Rand_IntRange(-5, 5) - 8;
        }
        HudSprite_SetUv(sp, kAura[t][0], kAura[t][1], kAura[t][2], kAura[t][3]);
        HudSprite_SetRect(sp, 0, 64, 0, 64);
        HudSprite_Move(sp, 46 * (i % 5) + ex, 20 * (i / 5) + ey);
        HudSprite_SetColor(sp, 128, 128, 128, a);
    }
    // Sprite 62 is also the tenth one of the loop above; here it becomes a plain blue tint. As the
    // last in the node's list, it covers the nine flames and follows the aura's alpha.
    HudSprite_InitPlain(S(62), 0, 0, 255, (f32::fromInt(a) * kColourFullRecip * kScreenTintAlpha).toInt());
    HudSprite_SetRect(S(62), 0, 384, 0, 108);
    Ramp *p = &w->lowHpPulse[s];
    // Above 10000 health or when dead, a ramp ending at 1 is sent down once more and then rests at
    // 0, so the red tint does not stay lit. At 10000 or less it swings back and forth every half
    // second.
    if (w->hp[s] > 10000 || dead) {
        if (!Frozen() && Ramp_Step(p) && p->value == kOne) Ramp_Start(p, kLowHpPulseSec, kOne, kZero);
    } else if (!Frozen() && Ramp_Step(p)) {
        Toggle(p, kLowHpPulseSec);
    }
    HudSprite_InitPlain(S(63), 255, 0, 0, (p->value * kScreenTintAlpha).toInt());
    HudSprite_SetRect(S(63), 0, 384, 0, 108);
}

// The frame, sprite 48 and the status icon masks go down in context 0 first, then the red tint and
// the flames in context 1 between the mask calls. The frame's alpha is cleared before and after,
// so later drawing does not meet this mask.
void HudGauge_DrawAura(HudNode *node) {
    HudGauge_DrawWideFrame(S(47), 1);
    HudGauge_GsBeginMask2();
    HudGauge_DrawWideFrame(S(47), 0);
    for (int i = 48; i <= 52; i++) HudSprite_Draw(S(i), Res(), 0);
    HudSprite_Draw(S(63), Res(), 1);
    for (u32 i = 0; i < node->spriteCount; i++) HudSprite_Draw(HudNode_Sprite(node, i), Res(), 1);
    HudGauge_GsEndMask2();
    HudGauge_DrawWideFrame(S(47), 1);
}

// ---- face ----

namespace {
int FaceFacing() { return Tag() ? HudGauge_TagMirror() : Port_HudSwap(); }
}  // namespace

void HudGauge_ClearFaceTexMark() {
    HudBWork *w = W();
    if (!w) return;
    const int m = FaceFacing();
    if (w->faceRes[0]) HudRes_ClearMark(Port_Ptr<HudRes>(w->faceRes[0]), m);
    // Outside tag mode side 1 uses the opposite index, the same choice as t in HudGauge_DrawFace;
    // both must change together.
    if (w->faceRes[1]) HudRes_ClearMark(Port_Ptr<HudRes>(w->faceRes[1]), Tag() ? m : m ^ 1);
}

void HudGauge_DrawFace(HudNode *node) {
    HudBWork *w = W();
    const int s = w->side;
    const BtlObj *obj = w->obj[s] ? Port_Ptr<BtlObj>(w->obj[s]) : nullptr;
    // With no fighter or a hidden model, the stored resource is dropped as well, so
    // HudGauge_ClearFaceTexMark does not touch a face that is no longer drawn.
    if (!obj || KrvBodyChange_HideModel(obj->id)) {
        w->faceRes[s] = 0;
        return;
    }
    w->faceRes[s] = obj->mdl.faceTexFile;
    if (!w->faceRes[s]) return;
    HudGauge_ClearFaceTexMark();
    const HudRes *face = Port_Ptr<HudRes>(w->faceRes[s]);
    // Selects both the texture index and the mirroring: with swap 0 side 0 takes 0 and side 1
    // takes 1, and swap 1 exchanges them.
    const int t = Tag() ? HudGauge_TagMirror() : Port_HudSwap() ^ s;
    HudSprite *sp = HudNode_Sprite(node, 0);
    if (!sp) return;
    HudSprite_InitTex(sp, face, t, 0);
    // The battle object's flag bit 18 tints the face.
    if (obj->state.flags & (1u << 18)) HudSprite_SetColor(sp, 128, 80, 112, 128);
    else HudSprite_SetColor(sp, 128, 128, 128, 128);
    // Comes after the tint so that it replaces it: in tag mode, a face with no health left is dark
    // and partly transparent.
    if (Tag() && w->hp[0] < 1) HudSprite_SetColor(sp, 53, 53, 53, 101);
    HudSprite_SetMirror(sp, t);
    HudSprite_DrawAt(sp, face, 0, kHudFaceTbp, kHudFaceCbp);
}
