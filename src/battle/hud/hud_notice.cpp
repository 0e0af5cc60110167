// HUD notices: the ready and fight calls, the finishing calls, the win-talk captions and the
// mid-battle call, each a small state machine stepped once a frame, with the announcer's voice,
// and the replay mark.
#include <initializer_list>

#include "battle/flow/battle_work.h"
#include "battle/hud/hud.h"
#include "battle/hud/hud_parts.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "maths/rand.h"
#include "port/online/replay_clip.h"
#include "sys/heap.h"
#include "sys/save.h"
#include "sys/stream.h"
#include "vu0/vu0.h"

// Battle lifetime: made by HudNotice_Init, freed by HudNotice_Term.
GAddr gHudNotice;

namespace {
// Battle lifetime: the last notice the battle flow asked for, -1 none (also without a HUD).
int sLastShown = -1;

// Slots in the block's 16 sprites. Slots 1 to 12 lie between the word and the streak and hold the
// echoes, so loops over 1..kEchoes or 0..kStreak depend on these numbers staying in this order.
constexpr int kWord = 0, kStreak = 13, kBand = 14, kMark = 15;
constexpr int kEchoes = 12;
constexpr f32 kTwoPi = F32(0x40C90FDA);   // 6.2831850
constexpr f32 kHalfPi = F32(0x3FC90FDA);  // 1.5707963
constexpr f32 kKoSpinTurns = F32(0x3FC00000);  // 1.5 turns as the word spins in
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kBandEdge = F32(0x40800000);    // 4: height of a band before it opens
constexpr f32 kScaleKo = F32(0x3ECCCCCC);     // 0.39999998
constexpr f32 kPulseScale = F32(0x3DCCCCCC);  // 0.099999994: the word swells by this much at most
constexpr f32 kBandWidth = F32(0x44000000);            // 512
constexpr f32 kBandOpenHeight = F32(0x42700000);       // 60
constexpr f32 kBurstBandHeight = F32(0x43000000);      // 128
constexpr f32 kBurstEchoAlpha = F32(0x42800000);       // 64
constexpr f32 kBurstEchoStagger = F32(0x41F00000);     // 30: echo j fades in from v = j / 30
constexpr f32 kStreakBandHeight = F32(0x42800000);     // 64
constexpr f32 kReadyBandGrowWidth = F32(0x43F00000);   // 480
constexpr f32 kReadyBandOpenHeight = F32(0x42F80000);  // 124
constexpr f32 kKoFadeInRate = F32(0x43800000);         // 256
constexpr f32 kKoEchoAlpha = F32(0x42400000);          // 48
constexpr f32 kBannerRise = F32(0x42C80000);           // 100
// Ramp lengths in seconds of each notice's steps.
constexpr f32 kBandSlideInSec = F32(0x3E75C28F);     // 0.23999999
constexpr f32 kBandOpenSec = F32(0x3E75C28F);        // 0.23999999
constexpr f32 kBandHoldSec = F32(0x3E800000);        // 0.25
constexpr f32 kBandWordInSec = F32(0x3F23D70A);      // 0.64
constexpr f32 kBandWordHoldSec = F32(0x3F19999A);    // 0.6
constexpr f32 kBandCloseSec = F32(0x3E75C28F);       // 0.23999999
constexpr f32 kBandSlideOutSec = F32(0x3E75C28F);    // 0.23999999
constexpr f32 kSpinInSec = F32(0x3F547AE1);          // 0.83
constexpr f32 kSpinFadeSec = F32(0x3E6B851E);        // 0.22999999
constexpr f32 kReadyBandGrowSec = F32(0x3E4CCCCC);   // 0.19999999
constexpr f32 kReadyBandOpenSec = F32(0x3EB851EB);   // 0.35999998
constexpr f32 kReadyHoldSec = F32(0x3F8CCCCC);       // 1.0999999
constexpr f32 kReadyBurstSec = F32(0x3EDC28F5);      // 0.42999998
constexpr f32 kFightBurstSec = F32(0x3EDC28F5);      // 0.42999998
constexpr f32 kFightStreakInSec = F32(0x3ECCCCCC);   // 0.39999998
constexpr f32 kFightShakeSec = F32(0x3EE66666);      // 0.45
constexpr f32 kFightStreakOutSec = F32(0x3E4CCCCC);  // 0.19999999
constexpr f32 kKoPopSec = F32(0x3E199999);           // 0.14999999
constexpr f32 kKoSettleSec = F32(0x3ECCCCCC);        // 0.39999998
constexpr f32 kKoStreakInSec = F32(0x3E4CCCCC);      // 0.19999999
constexpr f32 kKoShakeSec = F32(0x3F0CCCCC);         // 0.54999995
constexpr f32 kKoStreakOutSec = F32(0x3ECCCCCC);     // 0.39999998
constexpr f32 kKoBandCloseSec = F32(0x3E4CCCCC);     // 0.19999999
constexpr f32 kTrailSweepSec = F32(0x3F6E147B);      // 0.93
constexpr f32 kTrailStreakInSec = F32(0x3EB33333);   // 0.35
constexpr f32 kTrailShakeSec = F32(0x3F4CCCCC);      // 0.79999995
constexpr f32 kTrailStreakOutSec = F32(0x3EB33333);  // 0.35
constexpr f32 kTrailFadeSec = F32(0x3E999999);       // 0.29999998
constexpr f32 kTrailFadeGrowth = F32(0x3E999999);    // 0.29999998: the word grows by this as it fades
constexpr f32 kBannerRiseSec = F32(0x3ECCCCCC);      // 0.39999998
constexpr f32 kBannerBobSec = F32(0x3EB851EB);       // 0.35999998
constexpr f32 kBannerHoldSec = F32(0x3FDD70A3);      // 1.7299999
constexpr f32 kBannerFadeSec = F32(0x3ECCCCCC);      // 0.39999998

// Null while no notice block exists. S, N and Res go straight through it without a test, so an
// entry point that can run without a HUD must check E() before using them.
HudENotice *E() { return gHudNotice ? Port_Ptr<HudENotice>(gHudNotice) : nullptr; }
HudSprite *S(int i) { return Port_Ptr<HudSprite>(E()->spr) + i; }
HudNode *N(int i) { return Port_Ptr<HudNode>(E()->node) + i; }
const HudRes *Res() { return Port_Ptr<HudRes>(E()->res); }

// Easing used on most ramps: a value of 0.5 becomes 0.125, so the change is slow near 0 and quick
// near 1.
f32 Cube(f32 v) { return v * v * v; }
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }
int Byte(f32 v) { return v.toInt(); }

// Show, bind to its texture (sub 0) and centre.
void Reinit(int i, int tex) {
    HudSprite *s = S(i);
    HudSprite_Show(s, 1);
    HudSprite_InitTex(s, Res(), tex, 0);
    HudSprite_Center(s);
}
// Takes single slots, for sets that aren't a run of numbers.
void Hide(std::initializer_list<int> list) {
    for (int i : list) HudSprite_Show(S(i), 0);
}
// Both ends are included, and the range may reach past the echoes: Reset passes 0 to kStreak to
// take in the word and the streak as well.
void HideEchoes(int from, int to) {
    for (int i = from; i <= to; i++) HudSprite_Show(S(i), 0);
}
// Keeps the sprite's present red, green and blue, so it has to come after any call that sets the
// whole colour.
void Alpha(int i, f32 a) {
    HudSprite *s = S(i);
    HudSprite_SetColor(s, s->r, s->g, s->b, Byte(a));
}
// Shows the band as well as sizing it. Centring after the new rectangle makes it grow and shrink
// evenly about its middle, and a move must follow this call, since the rectangle is laid out again
// here.
void Band(f32 w, f32 h) {
    HudSprite *s = S(kBand);
    HudSprite_Show(s, 1);
    HudSprite_InitPlain(s, 128, 128, 128, 128);
    HudSprite_SetRect(s, 0, w.toInt(), 0, h.toInt());
    HudSprite_Center(s);
}
// A 512 x 64 strip from texture rows v0..v0+64, centred.
void Strip(int i, int tex, int v0) {
    // Unlike Reinit this leaves the shown flag alone, so the caller decides whether the strip is
    // visible.
    HudSprite *s = S(i);
    HudSprite_InitTex(s, Res(), tex, 0);
    HudSprite_SetRect(s, 0, 512, 0, 64);
    HudSprite_SetUv(s, 0, 512, v0, v0 + 64);
    HudSprite_Center(s);
}

// Echo offsets at full spread. They are scaled by 1 - v cubed: at v = 0.5 the factor is 0.875 and
// the first echo's x of 40 becomes 35.
constexpr s16 kEchoDx[kEchoes] = {40, 190, 190, 90, -109, -160, -210, -170, 30, 160, -150, -100};
constexpr s16 kEchoDy[kEchoes] = {-70, -40, 40, 90, -61, -20, 10, 60, -60, -30, 30, 60};

// The word growing and fading with the echoes flying out from it (c = v cubed).
void Burst(int tex, f32 v) {
    // v = 1 is the word at rest and v = 0 is fully spread and faded. The ready call runs v down,
    // so the echoes fly out; the fight call runs it up, so the same code gathers them in. At v =
    // 0.5, c is 0.125, the scale 1.4375 and the word has an eighth of its alpha.
    const f32 c = Cube(v), k = kOne - c;
    const f32 scale = k * kHalf + kOne;
    Reinit(kWord, tex);
    HudSprite_Scale(S(kWord), scale, scale);
    Alpha(kWord, c * kColourFull);
    Band(kBandWidth, kBurstBandHeight);
    HudSprite_Scale(S(kBand), scale, scale);
    for (int i = 0; i < kEchoes; i++) {
        // Pairs the echoes from both ends of the table: 0 and 11 get j = 0, 5 and 6 get j = 5.
        // Each pair appears a thirtieth later in v than the one before it.
        const int j = i < 6 ? i : 11 - i;
        Reinit(1 + i, tex);
        HudSprite_Move(S(1 + i), (k * f32::fromInt(kEchoDx[i])).toInt(), (k * f32::fromInt(kEchoDy[i])).toInt());
        // The clamp keeps an echo at zero alpha until v passes its start. At v = 1 the first pair
        // reaches 64 and the last pair only about 37, so the echoes are still visible when they
        // meet the word and the caller must hide them.
        Alpha(1 + i, Cube(Clamp(v - f32::fromInt(j) / kBurstEchoStagger, kZero, kOne)) * kBurstEchoAlpha);
    }
}

// The streak of the fight, knock-out and win-talk notices: slides in, shakes, slides out.
void Streak(int in, int shake, int out, f32 v) {
    HudENotice *e = E();
    HudSprite *s = S(kStreak);
    // The caller names the states in which the streak slides in, shakes and slides out; in any
    // other state it is hidden. Callers run this after their switch, so a state entered this frame
    // already counts.
    const int st = e->state;
    if (st == in || st == shake || st == out) {
        HudSprite_Show(s, 1);
        HudSprite_InitTex(s, Res(), 7, 0);
        HudSprite_SetRect(s, 0, 512, 0, 42);
        // unk10 picks one of three 42-texel rows of the texture: 0, 42 or 84.
        HudSprite_SetUv(s, 0, 512, e->unk10 * 42, e->unk10 * 42 + 42);
        HudSprite_Center(s);
        const f32 w = f32::fromInt(HudRes_TexWidth(Res(), 7));
        if (st == in) {
            // Starts one texture width to the negative side and reaches zero offset at v = 1.
            HudSprite_Move(s, (-(kOne - v) * w).toInt(), 0);
            HudSprite_SetColor(s, 192, 112, 96, 128);
        } else if (st == shake) {
            // A new random offset each frame makes the shake; the ramp only times it here.
            HudSprite_Move(s, Rand_IntRange(-16, 16), 0);
            HudSprite_SetColor(s, 192, 112, 96, 128);
        } else {
            // The ramp runs from 1 to 0 here, so the streak starts at rest and leaves on the side
            // opposite to the one it came from.
            HudSprite_Move(s, ((kOne - v) * w).toInt(), 0);
            // The fade is in the colour, while alpha stays at 128. At v = 0.5 the colour is 96,
            // 56, 48.
            HudSprite_SetColor(s, (f32::fromInt(192) * v).toInt(), (f32::fromInt(112) * v).toInt(),
                               (f32::fromInt(96) * v).toInt(), 128);
        }
    } else {
        HudSprite_Show(s, 0);
    }
    // Steps on every call, even while the streak is hidden, so the row changes from frame to
    // frame.
    e->unk10 = (e->unk10 + 1) % 3;
}

// A waiting state: when the ramp is done, the next ramp and state.
void Wait(Ramp *r, f32 seconds, f32 from, f32 to) {
    // The seconds and range given are those of the following state, not of this wait, whose own
    // ramp was started by the state before. The state goes up by one, so the state that uses the
    // new ramp must have the next number.
    if (!Ramp_Step(r)) return;
    Ramp_Start(r, seconds, from, to);
    E()->state++;
}

void Draw(int i, int add) { HudSprite_Draw(S(i), Res(), add); }
void DrawEchoes(int from, int to) {
    for (int i = from; i <= to; i++) Draw(i, 0);
}

void UpdateBand(int v0) {
    // States 1 and 2 slide the band in and open it, 3 holds, 4 sends out a growing copy of the
    // word, 5 holds again, and 6 and 7 close the band and slide it out. Sprite 1 is the copy; both
    // strips use the same texture rows.
    HudENotice *e = E();
    Ramp *r = &e->rampA;
    switch (e->state) {
    case 0:
        Strip(kWord, 3, v0);
        HudSprite_Show(S(kWord), 1);
        Strip(1, 3, v0);
        HudSprite_Show(S(1), 0);
        Ramp_Start(r, kBandSlideInSec, kZero, kOne);
        e->state = 1;
        [[fallthrough]];
    case 1: {
        const int done = Ramp_Step(r);
        Band(kBandWidth, kBandEdge);
        // Goes from -512 to 0: at a ramp value of 0.5 the band is 256 short of its place.
        HudSprite_Move(S(kBand), (-(kOne - r->value) * kBandWidth).toInt(), 0);
        if (done) {
            Ramp_Start(r, kBandOpenSec, kZero, kOne);
            e->state = 2;
        }
        break;
    }
    case 2: {
        const int done = Ramp_Step(r);
        // Opens from 4 to 64, which is the height of the word's strip.
        Band(kBandWidth, kBandOpenHeight * r->value + kBandEdge);
        if (done) {
            Ramp_Start(r, kBandHoldSec, kZero, kOne);
            e->state = 3;
        }
        break;
    }
    case 3: Wait(r, kBandWordInSec, kOne, kZero); break;
    case 4: {
        const int done = Ramp_Step(r);
        // The ramp falls from 1 to 0, so the copy starts at the word's own size and full alpha,
        // then grows to twice the size as it vanishes. At 0.5 its scale is 1.875 and its alpha an
        // eighth.
        const f32 c = Cube(r->value);
        Strip(1, 3, v0);
        HudSprite_Show(S(1), 1);
        HudSprite_Scale(S(1), kOne - c + kOne, kOne - c + kOne);
        Alpha(1, c * kColourFull);
        if (done) {
            Ramp_Start(r, kBandWordHoldSec, kOne, kZero);
            e->state = 5;
        }
        break;
    }
    case 5: Wait(r, kBandCloseSec, kOne, kZero); break;
    case 6: {
        const int done = Ramp_Step(r);
        // Same formula as the opening, but with a falling ramp, so the height goes back from 64 to
        // 4 and matches the thin band of the next state.
        Band(kBandWidth, kBandOpenHeight * r->value + kBandEdge);
        if (done) {
            Ramp_Start(r, kBandSlideOutSec, kZero, kOne);
            e->state = 7;
        }
        break;
    }
    case 7: {
        const int done = Ramp_Step(r);
        Band(kBandWidth, kBandEdge);
        HudSprite_Move(S(kBand), (kBandWidth * r->value).toInt(), 0);
        if (done) e->state = 8;
        break;
    }
    // The last state is never left from here. It repeats the hiding each frame until Show or Reset
    // sets another state.
    case 8: Hide({kWord, kBand, 1}); break;
    default: break;
    }
}

// The rotation goes on the node, while scale and alpha go on the word's sprite. The node passed in
// is the one whose update is running, which Select sets up as node 1.
void UpdateSpin(HudNode *node, int v0) {
    HudENotice *e = E();
    Ramp *r = &e->rampA;
    switch (e->state) {
    case 0:
        Strip(kWord, 4, v0);
        HudSprite_Show(S(kWord), 1);
        Ramp_Start(r, kSpinInSec, kOne, kZero);
        e->state = 1;
        [[fallthrough]];
    case 1: {
        const int done = Ramp_Step(r);
        const f32 c = Cube(r->value);
        // Whole turns are taken off until the angle is no more than pi. With c = 0.5 the angle is
        // 0.75 turns, about 4.71, and becomes about -1.57, the same direction.
        f32 angle = kKoSpinTurns * c * kTwoPi;
        while (angle > kMathfPi) angle -= kTwoPi;
        Strip(kWord, 4, v0);
        HudSprite_Show(S(kWord), 1);
        // Falls from double size to normal while the alpha rises from zero to full, so the word
        // lands as the spin ends.
        HudSprite_Scale(S(kWord), c + kOne, c + kOne);
        Alpha(kWord, (kOne - c) * kColourFull);
        HudNode_SetRot(node, angle);
        if (done) {
            Ramp_Start(r, kOne, kZero, kOne);
            // Sets the word exactly upright for the hold and the fade, which don't turn it.
            HudNode_SetRot(node, kZero);
            e->state = 2;
        }
        break;
    }
    case 2:
        HudNode_SetRot(node, kZero);
        Wait(r, kSpinFadeSec, kOne, kZero);
        break;
    case 3: {
        const int done = Ramp_Step(r);
        const f32 c = Cube(r->value);
        Strip(kWord, 4, v0);
        HudSprite_Show(S(kWord), 1);
        // The reverse of the arrival without the spin: scale 1 to 2 and alpha full to zero as the
        // ramp falls.
        HudSprite_Scale(S(kWord), kTwo - c, kTwo - c);
        Alpha(kWord, c * kColourFull);
        if (done) {
            Alpha(kWord, kZero);
            e->state = 4;
        }
        break;
    }
    case 4: Hide({kWord, kStreak}); break;
    default: break;
    }
}

// All the notices share node 1. Changing its position and its two callback ids is what selects
// one, so only one notice can run at a time.
void Select(int x, int y, u32 update, u32 draw) {
    HudNode *n = N(1);
    HudNode_SetPos(n, x, y);
    n->update = update;
    n->draw = draw;
}

void PlayVoice(int k) {
    // Each announcer has a run of seven voice numbers. With base 2361, announcer 2 and k = 1, the
    // number is 2361 + 14 + 1 = 2376.
    StreamSe_PlayDefault(0, HudNotice_GetVoiceBase() + 7 * Battle_GetAnnouncer() + k);
}

// Also used on a block that Init could not finish, so the node array is tested before its nodes
// are released. The nodes go before their array, and the block goes last because it holds both
// addresses.
void FreeNotice(HudENotice *e) {
    if (!e) return;
    if (e->node) HudNode_FreeAll(Port_Ptr<HudNode>(e->node), 4);
    Heap_Free(e->spr);
    Heap_Free(e->node);
    Heap_Free(Port_Addr(e));
}
}  // namespace

void HudNotice_Init(GAddr *root, GAddr res) {
    *root = 0;
    const GAddr ea = Hud_Alloc(sizeof(HudENotice));
    if (!ea) return;
    HudENotice *e = Port_Ptr<HudENotice>(ea);
    e->res = res;
    e->spr = Hud_Alloc(16 * sizeof(HudSprite));
    e->node = Hud_Alloc(4 * sizeof(HudNode));
    // S, N and Res find their data through gHudNotice, so it has to point at the new block before
    // the sprites and nodes are set up. The old value is kept so that a failure can put it back.
    const GAddr prev = gHudNotice;
    gHudNotice = ea;
    bool ok = e->spr && e->node;
    if (ok) {
        // No switch has a case for -1, so the notice stays idle until Show sets state 0.
        e->state = -1;
        for (int i : {kWord, 1}) {
            HudSprite_InitTex(S(i), Res(), 0, 0);
            HudSprite_Center(S(i));
        }
        HudSprite_InitTex(S(kStreak), Res(), 7, 0);
        HudSprite_Center(S(kStreak));
        HudSprite_InitPlain(S(kBand), 128, 128, 128, 128);
        HudSprite_Center(S(kBand));
        HudSprite_InitTex(S(kMark), Res(), 8, 0);
        HudSprite_Center(S(kMark));
        Hide({kWord, 1, kStreak, kBand, kMark});
        // The root's children are nodes 1 and 3, the notice and the replay mark. Node 2 holds the
        // band but isn't in that list; DrawReady reads its rotation and draws the band itself.
        const u8 child[2] = {1, 3}, spr1[3] = {kWord, 1, kStreak}, spr2[1] = {kBand}, spr3[1] = {kMark};
        // The chain stops at the first node that can't be built, and the whole set is then given
        // up. Node 1 sits at 256, 224, the middle of the 512 by 448 area that the fight call's
        // first band covers.
        ok = HudNode_Build(N(0), 0, 0, S(0), nullptr, 0, N(0), child, 2, kHudCbNone, kHudCbNone) &&
             HudNode_Build(N(1), 256, 224, S(0), spr1, 3, N(0), nullptr, 0, kHudCbNoticeUpdateReady,
                           kHudCbNoticeDrawSpin) &&
             HudNode_Build(N(2), 0, 0, S(0), spr2, 1, N(0), nullptr, 0, kHudCbNone, kHudCbNone) &&
             HudNode_Build(N(3), 256, 50, S(0), spr3, 1, N(0), nullptr, 0, kHudCbNone, kHudCbNoticeDrawNode);
    }
    // Without memory the notices are left out.
    if (!ok) {
        FreeNotice(e);
        gHudNotice = prev;
        return;
    }
    *root = Port_Addr(N(0));
}

void HudNotice_Term() {
    // With no block E() gives null and FreeNotice returns at once, so this may be called without a
    // HUD or twice in a row.
    FreeNotice(E());
    gHudNotice = 0;
    sLastShown = -1;
}

int HudNotice_LastShown() { return sLastShown; }

void HudNotice_Reset() {
    HudENotice *e = E();
    if (!e) return;
    // Back to idle. sLastShown is kept, so the last request can still be read after a reset.
    e->state = -1;
    e->rampA = e->rampB = Ramp{};
    // Covers the word, the echoes and the streak. The band and the replay mark keep their shown
    // flags.
    HideEchoes(0, kStreak);
    HudNode_SetRot(N(1), kZero);
    HudNode_SetUnk8(N(1), 0, 0);
}

// Bit 0 of the save flags picks the second voice bank; without save data the first is used. The
// banks are 56 apart, which is eight announcers of seven numbers.
int HudNotice_GetVoiceBase() { return gSaveData.get() && (gSaveData->flags & 1) ? 2417 : 2361; }

void HudNotice_Show(int id) {
    sLastShown = id;
    HudENotice *e = E();
    if (!e) return;
    // Clears what an interrupted notice may have left visible. The band isn't hidden here, but
    // each notice that draws it sets it again in its first update.
    Hide({kStreak});
    HideEchoes(1, kEchoes);
    Hide({kWord});
    // A spin that was cut short leaves the node turned, and the next notice would start tilted.
    HudNode_SetRot(N(1), kZero);
    HudNode_SetUnk8(N(1), 0, 0);
    e->state = 0;
    // Differs from the console, which stops only above 8: a negative id would index its tables.
    if (id < 0 || id > 8) return;
    // y is the height of node 1, update and draw are callback ids, and k is the voice within the
    // announcer's seven, or -1 when the table gives none.
    struct Def {
        s16 y;
        u32 update, draw;
        s8 k;
    };
    // Indexed by the notice id, so the order of the rows is part of the interface. Ids 6 and 7 sit
    // lower, at 352, and have no voice.
    static constexpr Def kDefs[9] = {
        {224, kHudCbNoticeUpdateReady, kHudCbNoticeDrawReady, 0},
        {224, kHudCbNoticeUpdateFight, kHudCbNoticeDrawFight, 1},
        {224, kHudCbNoticeUpdateKo, kHudCbNoticeDrawKo, 2},
        {224, kHudCbNoticeUpdateBandA, kHudCbNoticeDrawBandA, 3},
        {224, kHudCbNoticeUpdateSpinA, kHudCbNoticeDrawSpin, 4},
        {224, kHudCbNoticeUpdateSpinB, kHudCbNoticeDrawSpin, 5},
        {352, kHudCbNoticeUpdateTrail, kHudCbNoticeDrawTrail, -1},
        {352, kHudCbNoticeUpdateBanner, kHudCbNoticeDrawBanner, -1},
        {224, kHudCbNoticeUpdateBandB, kHudCbNoticeDrawBandB, -1},
    };
    const Def &d = kDefs[id];
    Select(256, d.y, d.update, d.draw);
    // Id 8 has -1 in the table because its voice is drawn at random from two lines that ids 2 and
    // 3 also use.
    if (id == 8) PlayVoice(Rand_Range(2) == 0 ? 3 : 2);
    else if (d.k >= 0) PlayVoice(d.k);
}

void HudNotice_ShowReplayMark(int on) {
    // The mark stays hidden while the viewer is active, even when asked for. It has its own node,
    // so Show and Reset don't touch it.
    if (E()) HudSprite_Show(S(kMark), on && !Port_QuelmViewerActive());
}

// ---- updates ----

void HudNotice_UpdateReady(HudNode *) {
    // Ramp A drives the growing and opening of the band, ramp B the hold and the burst.
    HudENotice *e = E();
    Ramp *a = &e->rampA, *b = &e->rampB;
    switch (e->state) {
    case 0:
        Reinit(kWord, 0);
        Band(F32(0x42000000), kBandEdge);  // 32 x 4
        HudNode_SetRot(N(2), kZero);
        Ramp_Start(a, kReadyBandGrowSec, kZero, kOne);
        e->state = 1;
        [[fallthrough]];
    case 1: {
        const int done = Ramp_Step(a);
        // Widens from 32 to 512, the fixed width that the next state uses, so there is no jump
        // between them.
        Band(kReadyBandGrowWidth * a->value + F32(0x42000000), kBandEdge);
        if (done) {
            Ramp_Start(a, kReadyBandOpenSec, kZero, kOne);
            e->state = 2;
        }
        break;
    }
    case 2: {
        const int done = Ramp_Step(a);
        // Opens from 4 to 128, the height at which Burst draws the band later.
        Band(kBandWidth, kReadyBandOpenHeight * a->value + kBandEdge);
        // Half a turn while opening. The angle then stays at -pi, which doesn't show because a
        // rectangle looks the same after half a turn.
        HudNode_SetRot(N(2), -kMathfPi * a->value);
        if (done) {
            Ramp_Start(b, kReadyHoldSec, kOne, kZero);
            e->state = 3;
        }
        break;
    }
    case 3: Wait(b, kReadyBurstSec, kOne, kZero); break;
    case 4: {
        const int done = Ramp_Step(b);
        // The ramp falls from 1 to 0, so the word swells and fades as the echoes leave it.
        Burst(0, b->value);
        if (done) e->state = 5;
        break;
    }
    case 5:
        Hide({kWord, kBand});
        HideEchoes(1, kEchoes);
        break;
    default: break;
    }
}

void HudNotice_UpdateFight(HudNode *) {
    HudENotice *e = E();
    Ramp *b = &e->rampB;
    switch (e->state) {
    case 0:
        Reinit(kWord, 1);
        Band(kBandWidth, F32(0x43E00000));  // the whole screen
        Ramp_Start(b, kFightBurstSec, kZero, kOne);
        e->state = 1;
        [[fallthrough]];
    case 1: {
        const int done = Ramp_Step(b);
        // Here the ramp rises, so the echoes close in and the word settles at normal size and full
        // alpha.
        Burst(1, b->value);
        if (done) {
            // The echoes end right on top of the word with alpha left, so they have to go before
            // it stands alone.
            HideEchoes(1, kEchoes);
            Alpha(kWord, kColourFull);
            Ramp_Start(b, kFightStreakInSec, kZero, kOne);
            e->state = 2;
        }
        break;
    }
    case 2: Wait(b, kFightShakeSec, kZero, kOne); break;
    // States 3 and 4 share a line because the ramps they start are alike: state 3 starts the
    // streak's slide out, state 4 the closing of the band, both falling over the same time.
    case 3:
    case 4: Wait(b, kFightStreakOutSec, kOne, kZero); break;
    case 5: {
        const int done = Ramp_Step(b);
        Band(kBandWidth, kStreakBandHeight * b->value);
        if (done) e->state = 6;
        break;
    }
    case 6: Hide({kWord, kStreak}); break;
    default: break;
    }
    // Outside the switch so that the streak is also hidden in the states that don't use it.
    Streak(2, 3, 4, b->value);
}

void HudNotice_UpdateKo(HudNode *) {
    HudENotice *e = E();
    Ramp *b = &e->rampB;
    switch (e->state) {
    case 0:
        Reinit(kWord, 2);
        Band(kBandWidth, F32(0x43E00000));
        for (int i = 0; i < 4; i++) e->trail[i] = kZero;
        // The ramp stops halfway, at the top of the sine. State 2 runs the other half over a
        // longer time, so the word pops up fast and settles slowly.
        Ramp_Start(b, kKoPopSec, kZero, kHalf);
        e->state = 1;
        [[fallthrough]];
    case 1:
    case 2: {
        const int done = Ramp_Step(b);
        // Sine over half a circle: 0 at v = 0, 1 at v = 0.5, 0 again at v = 1. The word's scale
        // goes from 1 to about 1.4 and back.
        const f32 v = b->value, p = Mathf_Sin(kMathfPi * v);
        // Shifts from the far end down so that no entry is overwritten before it is copied.
        // Afterwards trail[k] is the word's size k updates ago.
        for (int i = 3; i > 0; i--) e->trail[i] = e->trail[i - 1];
        e->trail[0] = p;
        Reinit(kWord, 2);
        HudSprite_Scale(S(kWord), kOne + kScaleKo * p, kOne + kScaleKo * p);
        Alpha(kWord, Clamp(kKoFadeInRate * v, kZero, kColourFull));
        for (int k = 1; k <= 3; k++) {
            // Slot 1 isn't used by this notice and stays hidden from Show.
            const int i = 1 + k;  // echoes 2, 3, 4
            const f32 h = e->trail[k];
            // An echo of the same size as the word would only cover it, so it is hidden. The exact
            // comparison works because the entries are copies of earlier values of p. State 2
            // relies on it too: slot 4 shows trail[3], the oldest, and its hidden flag tells that
            // the motion has died out.
            if (h == p) {
                HudSprite_Show(S(i), 0);
                continue;
            }
            Reinit(i, 2);
            HudSprite_Scale(S(i), kOne + kScaleKo * h, kOne + kScaleKo * h);
            // Fades in at the word's rate but stops at 48, reached at v = 0.1875.
            Alpha(i, Clamp(kKoFadeInRate * v, kZero, kKoEchoAlpha));
        }
        if (e->state == 1 && done) {
            Ramp_Start(b, kKoSettleSec, kHalf, kOne);
            e->state = 2;
        } else if (e->state == 2 && done && (S(4)->flags & kHudSprHidden)) {
            // Only once the last echo has caught up with the word.
            Ramp_Start(b, kKoStreakInSec, kZero, kOne);
            e->state = 3;
        }
        break;
    }
    case 3: Wait(b, kKoShakeSec, kZero, kOne); break;
    case 4: Wait(b, kKoStreakOutSec, kOne, kZero); break;
    case 5: Wait(b, kKoBandCloseSec, kOne, kZero); break;
    case 6: {
        const int done = Ramp_Step(b);
        Band(kBandWidth, kStreakBandHeight * b->value);
        if (done) e->state = 7;
        break;
    }
    // Starts at 0, so the word is hidden along with the echoes.
    case 7: HideEchoes(0, kEchoes); break;
    default: break;
    }
    Streak(3, 4, 5, b->value);
}

// The A and B forms differ only in the 64 texture rows they show. Band A takes the rows from 64
// and Band B those from 0; for the spins it is the other way round.
void HudNotice_UpdateBandA(HudNode *) { UpdateBand(64); }
void HudNotice_UpdateBandB(HudNode *) { UpdateBand(0); }
void HudNotice_UpdateSpinA(HudNode *node) { UpdateSpin(node, 0); }
void HudNotice_UpdateSpinB(HudNode *node) { UpdateSpin(node, 64); }

void HudNotice_UpdateTrail(HudNode *) {
    HudENotice *e = E();
    Ramp *a = &e->rampA;
    switch (e->state) {
    case 0:
        // The word itself stays hidden during the sweep. Sprites 1 to 8 carry it, and the word
        // takes over when they have come together.
        HudSprite_InitTex(S(kWord), Res(), 5, 0);
        HudSprite_Center(S(kWord));
        Hide({kWord, kStreak});
        // A history value of 1 means zero alpha, so the followers start out invisible and appear
        // one after another as real values reach them.
        for (int i = 0; i < 8; i++) e->trail[i] = kOne;
        for (int i = 1; i <= 8; i++) {
            HudSprite_InitTex(S(i), Res(), 5, 0);
            HudSprite_Center(S(i));
        }
        HideEchoes(1, 8);
        Ramp_Start(a, kTrailSweepSec, kOne, kZero);
        e->state = 1;
        [[fallthrough]];
    case 1: {
        const int done = Ramp_Step(a);
        for (int i = 7; i > 0; i--) e->trail[i] = e->trail[i - 1];
        e->trail[0] = a->value;
        for (int k = 1; k <= 8; k++) {
            const f32 h = e->trail[k - 1];
            // Sprite 1 is the leader and is never hidden here; the others are dropped once they
            // match it.
            if (k > 1 && h == e->trail[0]) {
                HudSprite_Show(S(k), 0);
                continue;
            }
            // With h falling from 1 to 0 the sprite shrinks from double to normal size and gains
            // alpha. At h = 0.5 the scale is 1.875 and the alpha an eighth.
            const f32 c = Cube(kOne - h);
            Reinit(k, 5);
            HudSprite_Scale(S(k), kOne - c + kOne, kOne - c + kOne);
            Alpha(k, c * kColourFull);
        }
        // The ramp being done isn't enough: the oldest entry is seven updates behind, and swapping
        // earlier would cut off followers still on their way.
        if (done && e->trail[0] == e->trail[7]) {
            Ramp_Start(a, kTrailStreakInSec, kZero, kOne);
            HideEchoes(1, 8);
            Reinit(kWord, 5);
            e->state = 2;
        }
        break;
    }
    case 2: Wait(a, kTrailShakeSec, kOne, kZero); break;
    case 3: Wait(a, kTrailStreakOutSec, kOne, kZero); break;
    // State 4 is the streak sliding out and state 5 a plain hold. Both start the same ramp, so the
    // hold lasts as long as the fade that follows it.
    case 4:
    case 5: Wait(a, kTrailFadeSec, kOne, kZero); break;
    case 6: {
        const int done = Ramp_Step(a);
        const f32 c = Cube(a->value);
        Reinit(kWord, 5);
        // Grows from 1 to about 1.3 while the alpha falls to zero.
        HudSprite_Scale(S(kWord), (kOne - c) * kTrailFadeGrowth + kOne, (kOne - c) * kTrailFadeGrowth + kOne);
        Alpha(kWord, c * kColourFull);
        if (done) {
            Alpha(kWord, kZero);
            e->state = 7;
        }
        break;
    }
    case 7:
        Hide({kWord, kStreak});
        HideEchoes(1, kEchoes);
        break;
    default: break;
    }
    Streak(2, 3, 4, a->value);
}

void HudNotice_UpdateBanner(HudNode *) {
    HudENotice *e = E();
    Ramp *a = &e->rampA;
    switch (e->state) {
    case 0:
        Reinit(kWord, 6);
        Hide({kStreak});
        Ramp_Start(a, kBannerRiseSec, kOne, kZero);
        e->state = 1;
        [[fallthrough]];
    case 1: {
        const int done = Ramp_Step(a);
        // A quarter sine on a falling ramp: the offset goes from -100 to 0 and the alpha from zero
        // to full, slowing as it nears the end. At 0.5 the sine is about 0.707, giving an offset
        // of about -70.
        const f32 s = Mathf_Sin(kHalfPi * a->value);
        Reinit(kWord, 6);
        HudSprite_Move(S(kWord), 0, (-kBannerRise * s).toInt());
        Alpha(kWord, (kOne - s) * kColourFull);
        if (done) {
            Ramp_Start(a, kBannerBobSec, kZero, kOne);
            e->state = 2;
        }
        break;
    }
    case 2: {
        const int done = Ramp_Step(a);
        // Peaks at about 0.1 halfway through: the word moves by about 10, loses a tenth of its
        // alpha, and is back where it was at the end.
        const f32 b = Mathf_Sin(kMathfPi * a->value) * kPulseScale;
        Reinit(kWord, 6);
        HudSprite_Move(S(kWord), 0, (-kBannerRise * b).toInt());
        Alpha(kWord, (kOne - b) * kColourFull);
        if (done) {
            Ramp_Start(a, kBannerHoldSec, kOne, kZero);
            e->state = 3;
        }
        break;
    }
    case 3: Wait(a, kBannerFadeSec, kOne, kZero); break;
    case 4: {
        const int done = Ramp_Step(a);
        const f32 c = Cube(a->value);
        Reinit(kWord, 6);
        // This one shrinks as it fades, from full size to half. At a ramp value of 0.5 the scale
        // is 0.5625.
        HudSprite_Scale(S(kWord), kHalf * c + kHalf, kHalf * c + kHalf);
        Alpha(kWord, c * kColourFull);
        if (done) {
            Alpha(kWord, kZero);
            e->state = 5;
        }
        break;
    }
    case 5: Hide({kWord, kStreak}); break;
    default: break;
    }
}

// ---- draws ----

void HudNotice_DrawReady(HudNode *) {
    HudGfx_ClearAlpha();
    HudGfx_CallBegin(HudNotice_GsBeginMask);
    // The matrix is saved and restored around the band so that node 2's rotation turns the band
    // alone and the word stays upright.
    Vu0Cur_Push();
    Mtx44 r;
    Mtx_StoreIdentity(&r);
    Mtx_RotateZ(&r, &r, N(2)->rot);
    Vu0Cur_MulMtx(&r);
    Draw(kBand, 0);
    Vu0Cur_Pop();
    Draw(kWord, 1);
    HudGfx_CallEnd(HudNotice_GsEndMask);
    // The echoes come after the mask is ended, so they are drawn outside it.
    DrawEchoes(1, kEchoes);
}

namespace {
// Band first, then the word, inside the mask; the echoes follow outside it. The word is then drawn
// a second time with the streak in the add-alpha section. Each begin call needs its matching end
// before the next one starts.
void DrawCall(int lastEcho) {
    HudGfx_ClearAlpha();
    HudGfx_CallBegin(HudNotice_GsBeginMask);
    Draw(kBand, 0);
    Draw(kWord, 1);
    HudGfx_CallEnd(HudNotice_GsEndMask);
    DrawEchoes(1, lastEcho);
    HudGfx_CallBegin(HudNotice_GsBeginAddAlpha);
    Draw(kWord, 0);
    Draw(kStreak, 1);
    HudGfx_CallEnd(HudNotice_GsEndAddAlpha);
}
void DrawBand() {
    HudGfx_ClearAlpha();
    HudGfx_CallBegin(HudNotice_GsBeginMask);
    Draw(kBand, 0);
    Draw(kWord, 1);
    HudGfx_CallEnd(HudNotice_GsEndMask);
    // The growing copy of the word, drawn after the mask has ended, unlike the word itself.
    Draw(1, 0);
}
}  // namespace

void HudNotice_DrawFight(HudNode *) { DrawCall(kEchoes); }
// The knock-out echoes use slots 2 to 4, so drawing stops at 4.
void HudNotice_DrawKo(HudNode *) { DrawCall(4); }
void HudNotice_DrawBandA(HudNode *) { DrawBand(); }
void HudNotice_DrawBandB(HudNode *) { DrawBand(); }

// Also the draw callback that Init gives node 1, so it is in place before the first Show, when the
// notice sprites are hidden.
void HudNotice_DrawSpin(HudNode *) {
    HudGfx_CallBegin(HudNotice_GsBeginAdd);
    Draw(kWord, 0);
    DrawEchoes(1, kEchoes);
    Draw(kStreak, 1);
    HudGfx_CallEnd(HudNotice_GsEndAdd);
}

void HudNotice_DrawTrail(HudNode *) {
    HudGfx_ClearAlpha();
    // The word and the echoes take turns: UpdateTrail hides the word while the echoes sweep, and
    // hides the echoes when it shows the word.
    Draw(kWord, 0);
    DrawEchoes(1, 8);
    HudGfx_CallBegin(HudNotice_GsBeginAddAlpha);
    Draw(kWord, 0);
    Draw(kStreak, 1);
    HudGfx_CallEnd(HudNotice_GsEndAddAlpha);
}

void HudNotice_DrawBanner(HudNode *) {
    HudGfx_ClearAlpha();
    Draw(kWord, 0);
}

void HudNotice_DrawNode(HudNode *node) {
    // Draws whatever sprites the node lists, in list order. Init gives it to node 3, which holds
    // just the replay mark.
    for (u32 i = 0; i < node->spriteCount; i++) HudSprite_Draw(HudNode_Sprite(node, i), Res(), 0);
}
