// HUD combo counters: hits that slide in and pop, a damage total that counts up, the message
// banner and the technique name.
#include "battle/hud/hud_combo.h"

#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_script.h"
#include "battle/hud/hud_parts.h"
#include "battle/tag/tag_battle.h"
#include "maths/levels.h"
#include "maths/rand.h"
#include "port/mods/mods_game.h"
#include "port/netplay/net_session.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/gs_marker.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

// Battle lifetime: made by HudCombo_Init.
GAddr gHudCombo;

namespace {
// Ramp lengths in seconds: kSlide times slides, pops and nudges, kHold the rest in between.
constexpr f32 kSlide = F32(0x3DCCCCCC);  // 0.099999994
constexpr f32 kHold = F32(0x3F999999);   // 1.1999999
constexpr f32 kComboEdgeX = F32(0x40A00000);

// Gives null before Init and after Term. S, N and Res read through it without a test, so their
// callers must know that the counters exist.
HudCombo *C() { return gHudCombo ? Port_Ptr<HudCombo>(gHudCombo) : nullptr; }
HudSprite *S(int i) { return Port_Ptr<HudSprite>(C()->sprites) + i; }
HudNode *N(int i) { return Port_Ptr<HudNode>(C()->nodes) + i; }
const HudRes *Res() { return Port_Ptr<HudRes>(C()->res); }
bool Frozen() { return Hud_Frozen() != 0; }
bool SideOk(int side) { return C() && (side == 0 || side == 1); }
// The step finished (never while frozen).
bool Done(Ramp *r) { return !Frozen() && Ramp_Step(r) == 1; }
// Taken from the sprite's current texture, so it has to be read after any change of texture.
f32 Width(int sprite) { return f32::fromInt(HudRes_TexWidth(Res(), S(sprite)->tex)); }

// Node offset of a counter: from the own screen edge.
void PlaceX(HudNode *node, f32 offset, f32 add, int edge, int y) {
    // One side measures from 0 and the other is mirrored from the edge. With offset 0, add 5 and
    // edge 372 the node lands at 5 or at 367.
    const int x = (offset + add).toInt();
    HudNode_SetOfs(node, C()->side == Port_HudSwap() ? x : edge - x, y);
}

// One row of the node tree: position, indices into the sprite array, indices of child nodes, and
// the two callbacks. ns and nc say how many entries of each list count.
struct NodeDef {
    s16 x, y;
    u8 spr[6];
    u8 ns;
    u8 child[4];
    u8 nc;
    u32 update, draw;
};
// Node 0 is the root, node 1 groups the four visible parts, and each of the 12 sprites belongs to
// exactly one node. Changing an index here also means changing the fixed sprite and node numbers
// used in Init and the update callbacks.
constexpr NodeDef kNodes[6] = {
    {0, 0, {}, 0, {1}, 1, kHudCbComboUpdateRoot, kHudCbNone},
    {0, 85, {}, 0, {2, 3, 4, 5}, 4, kHudCbNone, kHudCbNone},
    {0, 16, {0}, 1, {}, 0, kHudCbComboUpdateMessage, kHudCbComboDrawSprites},
    {0, 4, {1}, 1, {}, 0, kHudCbComboUpdateText, kHudCbComboStoreTextPos},
    {0, 80, {2, 3, 4, 5, 6, 7}, 6, {}, 0, kHudCbComboUpdateDamage, kHudCbComboDrawSprites},
    {0, 80, {8, 9, 10, 11}, 4, {}, 0, kHudCbComboUpdateHits, kHudCbComboDrawSprites},
};

void Free(HudCombo *c) {
    if (!c) return;
    // The nodes are released while their array still exists, and the record goes last because both
    // addresses are read from it.
    if (c->nodes) HudNode_FreeAll(Port_Ptr<HudNode>(c->nodes), 6);
    Heap_Free(c->sprites);
    Heap_Free(c->nodes);
    Heap_Free(Port_Addr(c));
}

// Puts both sides in their hidden states: 10 for the two counters, and -1 for message and name,
// which falls to the default case of their updates.
void Idle(HudCombo *c) {
    for (int s = 0; s < 2; s++) {
        c->msgState[s] = -1;
        c->dmgState[s] = 10;
        c->hitState[s] = 10;
        c->textState[s] = -1;
        c->msg[s] = -1;
    }
}

void DigitUv(HudSprite *s, int d, int inset) {
    // Digits lie four to a row in 32-pixel cells. Digit 6 starts at u 64, v 32, so with an inset
    // of 1 it spans u 65 to 95 and v 33 to 63.
    const int u = 32 * (d % 4), v = 32 * (d / 4);
    HudSprite_SetUv(s, u + 1, u + 31, v + inset, v + 32 - inset);
}
}  // namespace

void HudCombo_Init(GAddr *root, GAddr res) {
    *root = 0;
    const GAddr ca = Hud_Alloc(sizeof(HudCombo));
    if (!ca) return;
    HudCombo *c = Port_Ptr<HudCombo>(ca);
    c->res = res;
    c->sprites = Hud_Alloc(12 * sizeof(HudSprite));
    c->nodes = Hud_Alloc(6 * sizeof(HudNode));
    const GAddr prev = gHudCombo;
    // Published before anything is built, because S, N and Res go through the global. The former
    // value is kept so that a failure can put it back.
    gHudCombo = ca;
    bool ok = c->sprites && c->nodes;
    if (ok) {
        HudSprite_InitTex(S(0), Res(), 2, 0);
        HudSprite_InitPlain(S(1), 128, 128, 128, 128);
        HudSprite_SetRect(S(1), 0, 128, 0, 32);
        HudSprite_InitTex(S(2), Res(), 2, 0);
        HudSprite_SetRect(S(2), 0, 128, 0, 32);
        HudSprite_SetUv(S(2), 0, 128, 32, 64);
        for (int i = 3; i <= 7; i++) HudSprite_InitTex(S(i), Res(), 0, 0);
        HudSprite_InitTex(S(8), Res(), 2, 0);
        HudSprite_SetRect(S(8), 0, 128, -30, 2);
        HudSprite_SetUv(S(8), 0, 128, 2, 32);
        for (int i = 9; i <= 11; i++) HudSprite_InitTex(S(i), Res(), 0, 0);
        for (int i = 0; i < 12; i++) HudSprite_Show(S(i), 0);
        // Stops at the first node that cannot be built, and the cleanup below then frees
        // everything.
        for (int i = 0; ok && i < 6; i++) {
            const NodeDef &d = kNodes[i];
            ok = HudNode_Build(N(i), d.x, d.y, S(0), d.spr, d.ns, N(0), d.child, d.nc, d.update, d.draw) != 0;
        }
        HudNode_Show(N(4), 0);
        HudNode_Show(N(5), 0);
    }
    // Without memory the combo counters are left out.
    if (!ok) {
        Free(c);
        gHudCombo = prev;
        return;
    }
    Idle(c);
    *root = Port_Addr(N(0));
}

void HudCombo_Term() {
    Free(C());
    gHudCombo = 0;
}

// Returns both sides to idle and clears totals and ramps while keeping the allocated sprites and
// nodes. The selected side is left as it was.
void HudCombo_Reset() {
    HudCombo *c = C();
    if (!c) return;
    Idle(c);
    for (int s = 0; s < 2; s++) {
        c->damage[s] = c->damageFrom[s] = c->hitsRaw[s] = c->hitsPrev[s] = c->text[s] = 0;
        c->hits[s] = 0;
        c->msgRamp[s] = c->textRamp[s] = c->dmgRamp[s] = c->hitRamp[s] = c->countRamp[s] = Ramp{};
    }
    c->hide = Ramp{};
}

void HudCombo_SelectSide(int side) {
    HudCombo *c = C();
    // The mask rejects every value except 0 and 1, negative ones included.
    if (!c || (side & ~1)) return;
    // Both sides share one set of nodes and sprites, and the callbacks read this field to know
    // whose state to show. A side must therefore be selected before its update and draw.
    c->side = side;
    Port_GsMarker(16 + (side != Port_HudSwap()));
}

void HudCombo_SetHits(int side, u32 h) {
    if (!SideOk(side)) return;
    HudCombo *c = C();
    Port_HudFeed(3, side, static_cast<int>(h), 0);
    c->hitsRaw[side] = static_cast<s32>(h);
    s32 &st = c->hitState[side];
    if (h <= 1) {
        // Already sliding out or hidden, so a repeated end call must not restart the slide.
        if (st >= 7 && st <= 10) return;
        st = 7;
    } else {
        // Three digits are all the counter can show, so 1200 hits are kept as 999.
        const u32 m = h < 999 ? h : 999;
        if (m < c->hits[side]) st = 0;  // a new combo slides in again
        else st = st < 6 ? 4 : 0;
        // Saved before the overwrite, because SetDamage compares it with hitsRaw to detect a new
        // combo.
        c->hitsPrev[side] = static_cast<s32>(c->hits[side]);
        c->hits[side] = m;
    }
    HudSprite_Show(S(8), 1);
}

void HudCombo_SetDamage(int side, int d, int isNew) {
    if (!SideOk(side)) return;
    HudCombo *c = C();
    Port_HudFeed(4, side, d, isNew);
    s32 &st = c->dmgState[side];
    // A negative total ends the display. As with the hits, a slide-out already under way is left
    // alone.
    if (d < 0) {
        if (st >= 7 && st <= 10) return;
        st = 7;
        HudSprite_Show(S(2), 1);
        return;
    }
    Ramp *count = &c->countRamp[side];
    const int old = c->damage[side];
    // Picks where the count-up starts: 0 for a new combo, the old total if the last count had
    // finished, else the value now on screen. Halfway from 1000 to 3000 that is 1000 + 0.5 * 2000
    // = 2000, so the number does not jump.
    if (isNew && c->hitsRaw[side] <= c->hitsPrev[side]) c->damageFrom[side] = 0;
    else if (count->value == count->target) c->damageFrom[side] = old;
    else c->damageFrom[side] += (count->value * f32::fromInt(old - c->damageFrom[side])).toInt();
    c->damage[side] = d < 199998 ? d : 199998;
    const int diff = c->damage[side] - c->damageFrom[side];
    // Gains up to 6000 count up in about 0.6 seconds and larger ones take a second per 9500. 9500
    // takes 1 second, and from 14250 on the limit of 1.5 seconds holds.
    f32 t = diff < 6001 ? F32(0x3F199999) : f32::fromInt(diff) / F32(0x46147000);  // 0.59999996; 9500.0
    if (t > F32(0x3FC00000)) t = F32(0x3FC00000);                                  // 1.5
    Ramp_Start(count, t, kZero, kOne);
    // States 0 to 5 are on screen and get the nudge, anything else slides in.
    st = st >= 0 && st <= 5 ? 4 : 0;
    HudSprite_Show(S(2), 1);
}

void HudCombo_SetMessage(int side, int kind) {
    if (!SideOk(side)) return;
    Port_HudFeed(5, side, kind, 0);
    // Starting at 0 replaces a message still on display, and the new one slides in from the
    // beginning.
    C()->msgState[side] = 0;
    C()->msg[side] = kind;
}

void HudCombo_SetText(int side, int entry) {
    if (!SideOk(side)) return;
    C()->textState[side] = 0;
    C()->text[side] = entry;
}

void HudCombo_SlideOut(f32 seconds) {
    // hide runs from 0 (in place) to 1 (fully out), and SlideIn runs it back. UpdateRoot turns it
    // into a distance.
    if (C()) Ramp_Start(&C()->hide, seconds, kZero, kOne);
}
void HudCombo_SlideIn(f32 seconds) {
    if (C()) Ramp_Start(&C()->hide, seconds, kOne, kZero);
}

void HudCombo_UpdateRoot(HudNode *node) {
    HudCombo *c = C();
    // One ramp serves both sides, so it is stepped on side 0's pass only. Stepping it on both
    // would make the slide twice as fast.
    if (!Frozen() && c->side == 0) Ramp_Step(&c->hide);
    const int x = (c->hide.value * F32(0x43800000)).toInt();  // 256
    // The two sides leave in opposite directions: at a value of 0.5 one root is at -128 and the
    // other at 128.
    HudNode_SetPos(node, c->side == Port_HudSwap() ? -x : x, 0);
}

void HudCombo_UpdateHits(HudNode *node) {
    HudCombo *c = C();
    const int side = c->side;
    const u32 hits = c->hits[side];
    // Lowest digit first: 507 gives 7, 0, 5.
    const int digit[3] = {static_cast<int>(hits % 10), static_cast<int>(hits % 100 / 10),
                          static_cast<int>(hits % 1000 / 100)};
    const int dx[3] = {36, 14, -8};
    for (int i = 0; i < 3; i++) {
        HudSprite *s = S(9 + i);
        HudSprite_SetTex(s, 0, 0);
        HudSprite_SetRect(s, 1, 30, -32, 0);
        HudSprite_Show(s, 1);
        HudSprite_Move(s, dx[i], 0);
        DigitUv(s, digit[i], 0);
    }
    // Hides leading zeros only. The tens digit is tested just when the hundreds digit is 0, so 507
    // keeps its middle zero and 7 shows alone.
    if (digit[2] == 0) {
        HudSprite_Show(S(11), 0);
        if (digit[1] == 0) HudSprite_Show(S(10), 0);
    }
    HudNode_Show(node, 1);
    const f32 w = Width(8);
    Ramp *r = &c->hitRamp[side];
    s32 &st = c->hitState[side];
    f32 ofs = kZero, scale = kOne;
    // States 0, 4 and 7 only start a ramp, then run the switch again so that the first step
    // already shows in this frame.
    for (bool again = true; again;) {
        again = false;
        switch (st) {
        case 0:
            Ramp_Start(r, kSlide, kOne, kZero);
            st = 1;
            again = true;
            break;
        case 1:
            if (Done(r)) {
                Ramp_Start(r, kHold, kZero, kOne);
                // State 3 has no case of its own: the counter rests at offset 0 until SetHits
                // changes the state.
                st = 3;
            } else {
                ofs = r->value * -w;
            }
            break;
        case 4:
            Ramp_Start(r, kSlide, kZero, kOne);
            st = 5;
            again = true;
            break;
        case 5: {
            const bool done = Done(r);
            // The digits grow to 1.5 times and shrink back. Both halves run in state 5, and the
            // end value of the ramp tells them apart: 1 starts the way back, 0 goes to rest.
            scale = kOne + r->value * kHalf;
            if (done) {
                if (r->value == kOne) Ramp_Start(r, kSlide, kOne, kZero);
                else if (r->value == kZero) st = 3;
            }
            break;
        }
        case 7:
            Ramp_Start(r, kSlide, kZero, kOne);
            st = 8;
            again = true;
            break;
        case 8:
            if (Done(r)) {
                HudNode_Show(node, 0);
                st = 10;
            }
            ofs = r->value * -w;
            break;
        case 10:
            HudNode_Show(node, 0);
            return;
        default:
            break;
        }
    }
    PlaceX(node, ofs, kComboEdgeX, 372, 0);
    // Only the three digits are scaled, the label in sprite 8 keeps its size.
    for (int i = 9; i <= 11; i++) HudSprite_Scale(S(i), kOne, scale);
}

void HudCombo_UpdateDamage(HudNode *node) {
    HudCombo *c = C();
    const int side = c->side;
    Ramp *count = &c->countRamp[side];
    // The count runs on its own ramp, apart from the slide and nudge below, so the number keeps
    // climbing whatever the state.
    if (!Frozen()) Ramp_Step(count);
    int v = c->damage[side];
    // Blends from the start value to the total: from 2000 to 5000 at 0.25 gives 2750. Totals of 0
    // and 1 are shown directly.
    if (v >= 2) v = (count->value * f32::fromInt(c->damage[side] - c->damageFrom[side]) +
                     f32::fromInt(c->damageFrom[side])).toInt();
    // Five digits fit, so larger totals show as 99999 although up to 199998 is stored.
    const int g = v < 0 ? 0 : v > 99999 ? 99999 : v;
    int digit[5];
    for (int i = 0, p = 1; i < 5; i++, p *= 10) {
        HudSprite *s = S(3 + i);
        // Cuts out one decimal place: for 2750 with p = 100, 2750 % 1000 / 100 gives 7.
        int d = g % (p * 10) / p;
        // While the total is still counting, the last digit is random and redrawn until it differs
        // from the one shown before, so it visibly rolls. Once the ramp reaches its target the
        // true digit appears.
        if (i == 0 && !Frozen() && g >= 100 && g <= 99998 && count->value != count->target) {
            do d = Rand_IntRange(0, 9);
            while (d == c->lastDigit[side]);
            c->lastDigit[side] = static_cast<u16>(d);
        }
        digit[i] = d;
        HudSprite_SetTex(s, 1, 0);
        HudSprite_SetRect(s, 1, 31, 1, 31);
        HudSprite_Show(s, 1);
        HudSprite_Move(s, 96 - 12 * i, 0);
        DigitUv(s, d, 1);
    }
    // Hides zeros from the top down to the first other digit. It stops before the ones place, so a
    // total of 0 still shows one digit.
    for (int i = 4; i >= 1 && digit[i] == 0; i--) HudSprite_Show(S(3 + i), 0);
    HudNode_Show(node, 1);
    const f32 w = Width(2);
    Ramp *r = &c->dmgRamp[side];
    s32 &st = c->dmgState[side];
    f32 ofs = kZero;
    for (bool again = true; again;) {
        again = false;
        switch (st) {
        case 0:
            Ramp_Start(r, kSlide, kOne, kZero);
            st = 1;
            again = true;
            break;
        case 1:
            if (Done(r)) st = 3;
            else ofs = r->value * -w;
            break;
        case 4:
            Ramp_Start(r, kSlide, kZero, kOne);
            st = 5;
            again = true;
            break;
        case 5: {
            const bool done = Done(r);
            // Shifts the number by up to 10 pixels and back, using the same two-way ramp as the
            // hit counter's pop.
            ofs = r->value * F32(0xC1200000);  // -10.0
            if (done) {
                if (r->value == kOne) Ramp_Start(r, kSlide, kOne, kZero);
                else if (r->value == kZero) st = 3;
            }
            break;
        }
        case 7:
            Ramp_Start(r, kSlide, kZero, kOne);
            st = 8;
            again = true;
            break;
        case 8:
            if (Done(r)) {
                HudNode_Show(node, 0);
                st = 10;
            }
            ofs = r->value * -w;
            break;
        case 10:
            HudNode_Show(node, 0);
            // Cleared once hidden, so the next total counts up from 0 and not from the finished
            // combo.
            c->damageFrom[side] = 0;
            c->damage[side] = 0;
            return;
        default:
            break;
        }
    }
    PlaceX(node, ofs, kComboEdgeX, 372, 0);
}

void HudCombo_UpdateMessage(HudNode *node) {
    HudCombo *c = C();
    const int side = c->side, kind = c->msg[side];
    HudSprite *s = S(0);
    // Set again on each pass because both sides share sprite 0. Kind 2 selects texture 5, and a
    // kind outside 0 to 4 leaves the texture as it is.
    if (kind >= 0 && kind <= 4) HudSprite_InitTex(s, Res(), 3 + kind, 0);
    HudSprite_Show(s, 1);
    const f32 w = Width(0);
    Ramp *r = &c->msgRamp[side];
    s32 &st = c->msgState[side];
    f32 ofs = kZero;
    // Slides in, holds and slides out by itself, about 1.4 seconds in all. Frozen time does not
    // count, since Done steps nothing then.
    switch (st) {
    case 0:
        Ramp_Start(r, kSlide, kOne, kZero);
        st = 1;
        [[fallthrough]];
    case 1:
        if (Done(r)) {
            Ramp_Start(r, kHold, kZero, kOne);
            st = 2;
        } else {
            ofs = r->value * -w;
        }
        break;
    case 2:
        if (Done(r)) {
            Ramp_Start(r, kSlide, kZero, kOne);
            st = 3;
        }
        break;
    case 3:
        if (Done(r)) {
            HudSprite_Show(s, 0);
            st = 4;
        }
        // Read after the step, so the last frame uses the ramp's end position.
        ofs = r->value * -w;
        break;
    default:
        HudSprite_Show(s, 0);
        return;
    }
    // Kind 4 is placed 310 lower than the other messages.
    const int x = (ofs + kComboEdgeX).toInt(), y = kind == 4 ? 310 : 0;
    HudNode_SetOfs(node, side == Port_HudSwap() ? x : 372 - x, y);
}

void HudCombo_UpdateText(HudNode *node) {
    HudCombo *c = C();
    const int side = c->side;
    HudSprite *s = S(1);
    HudSprite_Show(s, 1);
    const f32 w = Width(1);  // untextured: 0, the name does not move
    Ramp *r = &c->textRamp[side];
    s32 &st = c->textState[side];
    f32 ofs = kZero;
    int alpha = 128;
    switch (st) {
    case 0:
        // This ramp rises on the way in, the reverse of the other parts, because the alpha is
        // taken directly from its value.
        Ramp_Start(r, kSlide, kZero, kOne);
        st = 1;
        [[fallthrough]];
    case 1:
        if (Done(r)) {
            Ramp_Start(r, kHold, kZero, kOne);
            st = 2;
        } else {
            alpha = (r->value * kColourFull).toInt();
            ofs = r->value * -w;
        }
        break;
    case 2:
        if (Done(r)) {
            Ramp_Start(r, kSlide, kOne, kZero);
            st = 3;
        }
        break;
    case 3:
        // Alpha is read before the step, and the finished case then overrides it with 0.
        alpha = (r->value * kColourFull).toInt();
        ofs = r->value * -w;
        if (Done(r)) {
            HudSprite_Show(s, 0);
            alpha = 0;
            st = 4;
        }
        break;
    default:
        HudSprite_Show(s, 0);
        return;
    }
    // The sprite only carries the fade, StoreTextPos picks it up from here for the real text.
    s->a = static_cast<u8>(alpha);
    PlaceX(node, ofs, F32(0x41700000), 512, 0);  // 15.0
}

// Draws nothing: it records where the name belongs and how opaque it is, for DrawText to use
// later. It relies on UpdateText having set the sprite's hidden flag and alpha for the selected
// side.
void HudCombo_StoreTextPos(HudNode *) {
    HudCombo *c = C();
    const int side = c->side;
    const HudSprite *s = S(1);
    if (s->flags & kHudSprHidden) {
        // -1 tells DrawText to skip this side.
        c->textPos[side][0] = c->textPos[side][1] = -1;
        return;
    }
    // An alpha of 128 becomes 1.0 and 64 becomes 0.5.
    c->textAlpha[side] = f32::fromInt(s->a) * F32(0x3C000000);  // 1/128
    Mtx44 m;
    Vu0Cur_StoreMtx(&m);
    // The translation row of the current matrix holds the node's position.
    c->textPos[side][0] = m.m[3][0].toInt();
    c->textPos[side][1] = m.m[3][1].toInt();
}

void HudCombo_DrawSprites(HudNode *node) {
    for (u32 i = 0; i < node->spriteCount; i++) HudSprite_Draw(HudNode_Sprite(node, i), Res(), 0);
}

// Draws the names of both sides in one call from the stored positions, so it does not depend on
// the selected side but must come after both sides' node passes.
void HudCombo_DrawText() {
    HudCombo *c = C();
    if (!c) return;
    const int swap = Port_HudSwap();
    const bool modern = TagBattle_Active() && !Battle_IsSplitScreen() && Port_ModernHudActive();
    for (int side = 0; side < 2; side++) {
        int x = c->textPos[side][0], y = c->textPos[side][1];
        if (x < 0 || y < 0) continue;
        Port_GsMarker(side == 0 ? (swap ? 17 : 16) : 16 + (swap != 1));
        BtlMenu_SetScript2(BtlCtrl_GetObj(side));
        // The two sides get opposite alignments, and swapping the HUD exchanges them.
        int align = side == 0 ? swap : swap ^ 1;
        // With the modern HUD in an unsplit tag battle, the stored position only decides whether a
        // name is drawn. Both then go to fixed places, one above the other, with the same
        // alignment.
        if (modern) {
            Port_GsMarker(16);
            x = 120;
            y = side == 0 ? 111 : 130;
            align = 0;
        }
        Port_GsMarker(384 + (side == 0 ? 8 : 9));
        BtlText_DrawEntryName(x, y, c->text[side], align, c->textAlpha[side]);
        Port_GsMarker(384);
    }
}

// Returns a bit mask: 1 for side 0's counters or message, 2 for side 0's name, 4 for side 1's
// name. A resting hit counter on side 0 alone gives 1.
int HudCombo_TagOccupied() {
    const HudCombo *c = C();
    if (!c) return 0;
    int bits = 0;
    // Both counters must be in state 10 and the message outside states 0 to 3, the ones in which
    // it is displayed.
    const bool idle = c->hitState[0] > 9 && c->dmgState[0] > 9 && !(c->msgState[0] >= 0 && c->msgState[0] <= 3);
    if (!idle) bits |= 1;
    if (c->textAlpha[0] > kZero) bits |= 2;
    if (c->textAlpha[1] > kZero) bits |= 4;
    return bits;
}
