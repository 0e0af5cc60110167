// Clash resolution: the beam struggle, the blow clash and the clash exchange, decided once a battle
// frame for fighters 0 and 1 (or, in tag-team battles, per pair), with their camera cuts.
#include <cstring>
#include <initializer_list>

#include "battle/camera/btl_cam.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "btl_clash_private.h"
#include "maths/mathf.h"
#include "menu/core/progress.h"
#include "port/fpu/mathf.h"
#include "port/netplay/net_session.h"

using namespace clash;

namespace {
// CalcBias maps lead through x / (|x| + 1) with x = 0.05 * lead, so these three work together: a
// lead of 35 gives about 0.636 and one of 36 about 0.643, just past kBiasCut, while kBiasLimit
// takes hold at about 80.
constexpr f32 kBiasScale = F32(0x3D4CCCCC);     // 0.049999997
constexpr f32 kBiasLimit = F32(0x3F4CCCCC);     // 0.79999995
constexpr f32 kBiasCut = F32(0x3F23D70A);       // 0.64
constexpr f32 kHalfPi = F32(0x3FC90FDA);        // 1.5707963
constexpr f32 kPitchDrop = F32(0x3E4CCCCC);     // 0.19999999
constexpr f32 kNearScale = F32(0x3ECCCCCC);     // 0.39999998
constexpr f32 kSideYaw = F32(0x3F000000);       // 0.5
constexpr f32 kBackYaw = F32(0x4019999A);       // 2.3999999
constexpr f32 kMidLerp = F32(0x3F199999);       // 0.59999996
constexpr f32 kMidDist = F32(0x42480000);       // 50.0
constexpr f32 kEps = F32(0x3A83126F);           // 0.001
constexpr int kCutTime = 1, kCutFlags = 69;
// The lead moves only on ticks 60 to 163 of the kEngaged stage, so it ends within 104 either way,
// or within 204 with kEngagedLong.
constexpr int kEngaged = 164, kEngagedLong = 264, kPushFrames = 16, kOverrun = 71;
constexpr int kBlowFrames = 75, kTagBlowDecide = 78;

// The clash sets targets as a step; whether the tag layer took them does not matter here.
void SetTarget(int actor, int target) { TagBattle_SetTarget(actor, target); }

// The initialisers are positional: an entry added or moved here must match the member order of
// BtlClashNeighbours.
const BtlClashNeighbours kGame = {
    TagBattle_Active, TagBattle_Target, TagBattle_Allied, TagBattle_CanInteract, TagBattle_ReservePair,
    TagBattle_ReleasePair, TagBattle_Pair, BtlStage_GetPathCount, BtlStage_GetPath, EftStruggle_IsActive,
    EftStruggle_End, Port_NetLongBeamClash, SetTarget, TagBattle_ResetPairs,
};
// Process lifetime: only tests change it.
const BtlClashNeighbours *sN = &kGame;

BtlClashBlock *Block() {
    BtlChars *h = BtlChar_Header();
    return h ? &h->clash : nullptr;
}
// The struggle's side s: fighter s, or the admitted beam actor in tag-team battles.
BtlChar *Side(int s) { return Actor(Tag() ? TagClash_State().beam[s] : s); }

// Each draw takes a fresh number.
int R() { return static_cast<int>(static_cast<u32>(BtlChar_Rand()) >> 2); }

Vec4 Node17(BtlChar *c) {
    Vec4 v{};
    if (c) BtlCharApi_GetNodePos(c->objId, 17, &v);
    return v;
}
// t is not clamped; 0 gives a, 1 gives b, and w is set to one whatever the inputs hold.
Vec4 Lerp(const Vec4 &a, const Vec4 &b, f32 t) {
    return Vec4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, kOne};
}
// Unit direction to the opponent. Under 0.001 apart it falls back to +Z, which avoids dividing by
// a length near zero.
Vec4 ToTarget(BtlChar *c) {
    Vec4 d{};
    BtlOpp_GetDelta(c, &d);
    const f32 l = Port_sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
    if (l < kEps) return Vec4{kZero, kZero, kOne, kZero};
    return Vec4{d.x / l, d.y / l, d.z / l, kZero};
}
// Rounding can leave a normalised component slightly outside -1..1, where arcsine has no result,
// so the input is clamped first.
f32 Asin(f32 v) { return Port_asinf(v < kMinusOne ? kMinusOne : v > kOne ? kOne : v); }

void Cut(BtlChar *c, const Vec4 &a, const Vec4 &b, const Vec4 &cc, int nodeA, f32 yaw, f32 pitch, f32 dist,
         int nodeC) {
    const Vec4 z{};
    ChrCam_SetCut(c, &a, &z, &b, &z, &cc, &z, nodeA, yaw, kZero, pitch, kZero, dist, kZero, -1, nodeC, -1, kCutTime,
                  kCutFlags);
}

// The exchange's prompt level: the story session's level in battle mode 1, else 2.
int ExchangeLevel() {
    if (Battle_GetMode() == 1 && gProgress) return gProgress->unk30[3];
    return 2;
}
// A point of path n: first + r mod (end - first) when the path has points past its first, else 0.
int DrawPoint(int n) {
    // R() shifts an unsigned number right by two, so it is never negative and neither is the
    // remainder. With first 2 and count 6 the draw gives 2 to 5.
    const StgPath *p = sN->path(n);
    if (p && p->first < p->count) return p->first + R() % (p->count - p->first);
    return 0;
}
// Remainders 0 to 6 give two bouts on a path and 7 to 9 give one.
int DrawHold() { return R() % 10 < 7 ? 2 : 1; }

void Score(BtlChar *c) { BtlAct_CountAndMarkOpponent(c); }

// The bout's points: injected input never scores for A; with only B injected, A's missing answer
// goes to B.
void ScoreBout(BtlChar *a, BtlChar *b) {
    if (a->injectOn) {
        if (b->unkE58 >= 0) Score(b);
    } else if (b->injectOn) {
        Score(a->unkE58 >= 0 ? a : b);
    } else {
        if (a->unkE58 >= 0) Score(a);
        if (b->unkE58 >= 0) Score(b);
    }
}

// The next bout keeps the path for `hold` bouts, moving to another point; then another path.
void NextPlace(BtlClashC *c) {
    // The count drops before the test: a hold of 2 allows one more bout on this path, while a hold
    // of 1 changes path at once.
    if (--c->hold > 0) {
        const StgPath *p = sN->path(c->path);
        if (p && p->first + 1 < p->count) {
            // Draws from one value fewer than there are points and steps over the current one, so
            // the point always changes. With first 2, count 6 and point 4, q is 2 to 4 and the
            // result is 2, 3 or 5.
            const int q = p->first + R() % (p->count - p->first - 1);
            c->point = q >= c->point ? q + 1 : q;
        } else {
            c->point = 0;
        }
        return;
    }
    const int paths = sN->pathCount();
    // Path 0 serves only when there is no other. With two paths the choice can only be 1, and the
    // draw below would take a remainder by zero.
    if (paths < 3) {
        c->path = paths == 2 ? 1 : 0;
    } else {
        // The same stepping over, from 1 upwards: with 5 paths and path 2 current, q + 1 is 1, 2
        // or 3 and the new path is 1, 3 or 4.
        const int q = R() % (paths - 2);
        c->path = q + 1 >= c->path ? q + 2 : q + 1;
    }
    c->hold = DrawHold();
    // The point depends on the path, so the new path has to be stored first.
    c->point = DrawPoint(c->path);
}

// Winner of an even blow clash: the frame counter's parity.
BtlChar *BlowWinner(BtlChar *lo, BtlChar *hi) {
    // The higher clashCountB wins outright. On a tie an even frame gives hi and an odd one lo, so
    // the same frame number always gives the same winner.
    if (lo->clashCountB != hi->clashCountB) return lo->clashCountB > hi->clashCountB ? lo : hi;
    return Frame() % 2 == 0 ? hi : lo;
}
void DecideBlows(BtlChar *w, BtlChar *l) {
    BtlChar_SetFlag(w, BtlFlag::F191);
    BtlChar_SetFlag(l, BtlFlag::F192);
    BtlChar_PlayVoice(w, 25);
    BtlChar_RaiseFirstClash(w);
}

// Tag-team form of the blow clash. Each pair i < j keeps its own tick count, and a pair counts
// only while both are in the blow action, not allied and targeting each other.
void UpdateTagBlows(int count) {
    TagClashState &t = TagClash_State();
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            s32 &T = t.blowTicks[i][j];
            BtlChar *ci = Actor(i), *cj = Actor(j);
            if (!ci || !cj || sN->allied(i, j) || !InBlows(ci) || !InBlows(cj) || sN->target(i) != j ||
                sN->target(j) != i) {
                // Any break in the conditions starts the pair over, so a later clash gets its full
                // length and its opening cut again.
                T = 0;
                continue;
            }
            if (T == 0) ChrCam_RequestCut(ci, 1, 6);
            if (T == 1) BtlChar_PlayVoice(ci, 24);
            if (T == 16) BtlChar_PlayVoice(cj, 24);
            // Keeps the duel's timing: one frame of state 6, 76 of state 7 (timer 0 to 75) and the
            // deciding frame make 78. The count then runs on past 78, so the equality test decides
            // a clash just once.
            if (++T == kTagBlowDecide) {
                BtlChar *w = BlowWinner(ci, cj);
                DecideBlows(w, w == ci ? cj : ci);
                ChrCam_EndCut(ci);
                ChrCam_EndCut(cj);
            }
        }
    }
    // A blow clash whose partner went away is won by the one left.
    for (int i = 0; i < count; ++i) {
        BtlChar *c = Actor(i);
        if (!InBlows(c)) continue;
        const int tgt = sN->target(i);
        BtlChar *tc = tgt >= 0 && tgt < count ? Actor(tgt) : nullptr;
        // The target must also point back: a fighter whose opponent is in blows with somebody else
        // is released too.
        if (!tc || !InBlows(tc) || sN->target(tgt) != i) BtlChar_SetFlag(c, BtlFlag::F191);
    }
}

// Ends the admitted struggle without a winner. Only actors still in a struggle action get
// StruggleEnded, since one of them may already have left.
void AbandonBeam(BtlClashBlock *b) {
    TagClashState &t = TagClash_State();
    for (int s = 0; s < 2; ++s) {
        BtlChar *c = Actor(t.beam[s]);
        if (!c) continue;
        BtlChar_ClearFlag(c, BtlFlag::FxTechStep3);
        if (InStruggle(c)) BtlChar_SetHeldFlag(c, BtlFlag::StruggleEnded);
    }
    sN->struggleEnd(-1);
    for (int s = 0; s < 2; ++s)
        if (t.beam[s] >= 0) sN->releasePair(t.beam[s]);
    // Cleared last, because both loops above still read the actor numbers.
    t.beam[0] = t.beam[1] = -1;
    b->clashState = 0;
}

void UpdateTag(BtlClashBlock *b) {
    // The clash tables have kClashActors rows, so a larger fighter count must not reach them.
    const int n = BtlChar_GetCount() < kClashActors ? BtlChar_GetCount() : kClashActors;
    UpdateTagBlows(n);
    TagClash_UpdateExchanges();
    // In tag-team battles the shared state serves the beam struggle only. Blows and exchanges keep
    // their progress in TagClashState, so a leftover 6 to 11 would otherwise be passed to
    // BtlClash_UpdateA.
    if (b->clashState >= 6 && b->clashState <= 11) b->clashState = 0;
    TagClashState &t = TagClash_State();
    if (t.beam[0] < 0) return;
    if (InStruggle(Actor(t.beam[0])) && InStruggle(Actor(t.beam[1]))) {
        b->clashState = BtlClash_UpdateA(b->clashState ? b->clashState : 1);
        // Zero means the struggle is over. The pair is released and forgotten together, which
        // makes the early return above hold from the next frame.
        if (!b->clashState) {
            sN->releasePair(t.beam[0]);
            sN->releasePair(t.beam[1]);
            t.beam[0] = t.beam[1] = -1;
        }
        return;
    }
    // The admitted pair gets five frames to reach the struggle; a struggle already on ends at once.
    if (b->clashState == 0 && ++t.beamTicks <= 5) return;
    AbandonBeam(b);
}

void HoldStrugglers(BtlChar *c0, BtlChar *c1) {
    for (BtlChar *c : {c0, c1})
        if (InStruggle(c)) BtlChar_SetHeldFlag(c, BtlFlag::StruggleEnded);
}

void UpdateDuel(BtlClashBlock *b) {
    BtlChar *c0 = BtlChar_Get(0), *c1 = BtlChar_Get(1);
    if (!c0 || !c1) return;
    int s = b->clashState;
    // A new clash starts only from state 0 and only when both fighters are in the matching action.
    // States 1 and 6 go on to their update below in this same frame.
    if (s == 0) {
        if (InStruggle(c0) && InStruggle(c1)) {
            s = 1;
        } else if (InBlows(c0) && InBlows(c1)) {
            s = 6;
        } else if (Current(c0) == kActVanish && Current(c1) == kActVanish) {
            // State 9 only draws the opening values and returns 10, so the first bout is looked at
            // on the next frame.
            b->clashState = BtlClash_UpdatePairC(9, &b->c, 0, 1);
            return;
        }
    }
    if (s == 0) {
        // No clash is running, so a fighter alone in a struggle or blow action has no partner to
        // finish it with and is told to end it.
        HoldStrugglers(c0, c1);
        for (BtlChar *c : {c0, c1})
            if (InBlows(c)) BtlChar_SetFlag(c, BtlFlag::F191);
    } else if (s <= 5) {
        s = BtlClash_UpdateA(s);
        // Tested after the update, so one fighter leaving the struggle cancels it whatever state
        // came back.
        if (!(InStruggle(c0) && InStruggle(c1))) {
            HoldStrugglers(c0, c1);
            s = 0;
        }
    } else if (s <= 8) {
        s = BtlClash_UpdateB(s);
    } else if (s <= 11) {
        s = BtlClash_UpdatePairC(s, &b->c, 0, 1);
    } else {
        s = 0;
    }
    b->clashState = s;
}

int StruggleClassKind(int cls) {
    switch (cls) {
    case 2: return 0x800000;
    case 3: return 0x1000000;
    case 4: return 0x2000000;
    default: return 0;
    }
}

// The struggle's result: a throw technique takes the loser, any other damages it.
void StruggleResult(BtlClashA *a) {
    BtlChar *s0 = Side(0), *s1 = Side(1);
    // A positive lead means side 0 wins. The tie rule matches state 3 of BtlClash_UpdateA: an odd
    // frame favours side 0.
    const int wside = a->lead > 0 ? 0 : a->lead < 0 ? 1 : (Frame() & 1) ? 0 : 1;
    BtlChar *w = wside ? s1 : s0, *l = wside ? s0 : s1;
    BtlChar_SetHeldFlag(w, BtlFlag::F193);
    BtlChar_SetHeldFlag(w, BtlFlag::StruggleEnded);
    BtlChar_SetHeldFlag(l, BtlFlag::StruggleLost);
    const int cls = BtlAct_GetCurrentClass(w);
    if (BtlSuper_IsThrow(w, cls)) {
        BtlColl_StartThrow(w, l, cls, BtlSuper_GetFlags(w, cls));
        BtlChar_SetHeldFlag(w, BtlFlag::F160);
        sN->struggleEnd(w->objId);
    } else {
        const int lcls = BtlAct_GetCurrentClass(l);
        // The loser takes the winner's full damage plus half of its own technique's, in whole
        // numbers: 1000 against 601 gives 1300 before the tag layer's adjustment.
        int dmg = BtlSuper_GetDamage(w, cls, 0, 1) + BtlSuper_GetDamage(l, lcls, 0, 1) / 2;
        dmg = TagBattle_CombatDamage(w->player, l->player, dmg);
        BtlMember_Damage(l, dmg, StruggleClassKind(cls));
        Krv_MarkBeamClashLoss(l->player);
        BtlChar_PlayVoice(l, 22);
        BtlCharSnd_PlayStream(l, 36145);
        sN->struggleEnd(-1);
    }
    BtlChar_RaiseFirstClash(w);
    a->winner = wside;
    // The camera goes to the loser's side. The lead is cleared only after the winner is stored,
    // and the caller then works out a neutral bias from it.
    BtlClash_SetOrbitCut(wside ^ 1, 0);
    a->lead = 0;
}
}  // namespace

// The pointer is kept, not the table, so a test's table must outlive its use. Null puts the game's
// own back.
void BtlClash_SetNeighboursForTest(const BtlClashNeighbours *n) { sN = n ? n : &kGame; }
const BtlClashNeighbours &BtlClash_N() { return *sN; }

// Squeezes any lead into -0.8..0.8, steep near zero and flat far out: 10 gives 0.5 / 1.5, about
// 0.33, while 104 would give 0.84 and is cut to the limit.
f32 BtlClash_CalcBias(f32 lead) {
    const f32 x = kBiasScale * lead;
    f32 v = x / ((x < kZero ? -x : x) + kOne);
    if (v < -kBiasLimit) v = -kBiasLimit;
    if (v > kBiasLimit) v = kBiasLimit;
    return v;
}

int BtlClash_BothInClashA() { return InStruggle(Side(0)) && InStruggle(Side(1)) ? 1 : 0; }
void BtlClash_HoldClashA(BtlChar *chr) {
    if (InStruggle(chr)) BtlChar_SetHeldFlag(chr, BtlFlag::StruggleEnded);
}
int BtlClash_BothInActionFA() { return InBlows(BtlChar_Get(0)) && InBlows(BtlChar_Get(1)) ? 1 : 0; }
int BtlClash_BothInActionFB() {
    return Current(BtlChar_Get(0)) == kActVanish && Current(BtlChar_Get(1)) == kActVanish ? 1 : 0;
}
int BtlClash_BothInActionFC() {
    return Current(BtlChar_Get(0)) == kActExchange && Current(BtlChar_Get(1)) == kActExchange ? 1 : 0;
}
void BtlClash_EndActionFA(BtlChar *chr) {
    if (InBlows(chr)) BtlChar_SetFlag(chr, BtlFlag::F191);
}
void BtlClash_EndActionFC(BtlChar *chr) {
    if (Current(chr) == kActExchange) BtlChar_SetFlag(chr, BtlFlag::F198);
}

void BtlClash_Update() {
    BtlClashBlock *b = Block();
    if (!b) return;
    if (Tag()) UpdateTag(b);
    else UpdateDuel(b);
}

// Runs one frame of the struggle and returns the next state: 1 resets, 2 builds the lead, 3 holds
// on the leader, 4 drives the lead out to the overrun, 5 gives the result and returns 0. Bias and
// midpoint are refreshed after the switch, so a mid cut uses the midpoint of the frame before.
int BtlClash_UpdateA(int state) {
    BtlClashBlock *b = Block();
    BtlChar *s0 = Side(0), *s1 = Side(1);
    if (!b || !s0 || !s1) return 0;
    BtlClashA &a = b->a;
    switch (state) {
    case 1:
        a.timer = a.lead = 0;
        BtlCharSnd_PlayStream(s0, 36144);
        state = 2;
        break;
    case 2: {
        if (a.timer == 0) BtlChar_PlayVoice(s0, 20);
        if (a.timer == 30) BtlChar_PlayVoice(s1, 20);
        if (a.timer < 30) {
            BtlClash_SetOrbitCut(0, 0);
        } else if (a.timer < 60) {
            BtlClash_SetOrbitCut(1, 0);
        } else {
            // Only the sign of the difference counts: a fighter far ahead in clashCountA still
            // gains one step a frame.
            if (s0->clashCountA > s1->clashCountA) ++a.lead;
            else if (s0->clashCountA < s1->clashCountA) --a.lead;
            const f32 bias = BtlClash_CalcBias(f32::fromInt(a.lead));
            // Past the cut the camera orbits the fighter who is behind: a strongly negative bias
            // means side 1 leads, and side 0 is shown.
            if (bias < -kBiasCut) BtlClash_SetOrbitCut(0, 1);
            else if (bias > kBiasCut) BtlClash_SetOrbitCut(1, 1);
            else BtlClash_SetMidCut(&a.mid, bias);
        }
        if (++a.timer >= (sN->longBeam() ? kEngagedLong : kEngaged)) {
            a.timer = 0;
            state = 3;
        }
        break;
    }
    case 3:
        if (a.timer == 0) {
            // An even struggle is tipped by the frame counter.
            if (a.lead == 0) a.lead = (Frame() & 1) ? 1 : -1;
            BtlChar_PlayVoice(a.lead <= 0 ? s1 : s0, 21);
        }
        BtlClash_SetOrbitCut(a.lead <= 0 ? 1 : 0, 2);
        if (++a.timer >= kPushFrames) {
            a.timer = 0;
            state = 4;
        }
        break;
    case 4:
        // State 3 has ruled out a zero lead, so this always grows away from zero. From 1 it takes
        // 18 frames to reach 73; from 104 the first step is enough.
        a.lead += a.lead > 0 ? 4 : -4;
        BtlClash_SetMidCut(&a.mid, a.bias);
        if (a.lead >= kOverrun || a.lead <= -kOverrun) {
            a.timer = 0;
            state = 5;
        }
        break;
    case 5:
        StruggleResult(&a);
        state = 0;
        break;
    default: state = 0; break;
    }
    a.bias = BtlClash_CalcBias(f32::fromInt(a.lead));
    // A bias of 0 puts the midpoint halfway. The limit of 0.8 keeps the fraction within 0.1..0.9,
    // so it never reaches either fighter.
    a.mid = Lerp(Node17(s1), Node17(s0), kHalf * a.bias + kHalf);
    return state;
}

// Duel form of the blow clash: 6 requests the cut, 7 runs the exchange of blows, 8 decides it. If
// one fighter leaves during 7, the other is released with F191 and no loser is marked.
int BtlClash_UpdateB(int state) {
    BtlClashBlock *blk = Block();
    BtlChar *c0 = BtlChar_Get(0), *c1 = BtlChar_Get(1);
    if (!blk || !c0 || !c1) return 0;
    BtlClashB &b = blk->b;
    const bool both = InBlows(c0) && InBlows(c1);
    switch (state) {
    case 6:
        b.timer = 0;
        ChrCam_RequestCut(c0, 1, 6);
        return 7;
    case 7:
        if (b.timer == 0) BtlChar_PlayVoice(c0, 24);
        if (b.timer == 15) BtlChar_PlayVoice(c1, 24);
        if (!both) {
            for (BtlChar *c : {c0, c1})
                if (InBlows(c)) BtlChar_SetFlag(c, BtlFlag::F191);
            return 0;
        }
        if (b.timer == kBlowFrames) {
            b.timer = 0;
            return 8;
        }
        ++b.timer;
        return 7;
    case 8:
        // The timer is zero only on the first frame here, so the result is given once. The state
        // then stays 8 until a fighter leaves the action; returning 0 earlier would make
        // UpdateDuel start another clash for the same pair.
        if (b.timer == 0) {
            BtlChar *w = BlowWinner(c0, c1);
            DecideBlows(w, w == c0 ? c1 : c0);
            ChrCam_EndCut(c0);
            b.winner = w == c1 ? 1 : 0;
        }
        ++b.timer;
        return both ? 8 : 0;
    default: return 0;
    }
}

int BtlClash_UpdateC(int state) {
    BtlClashBlock *b = Block();
    return b ? BtlClash_UpdatePairC(state, &b->c, 0, 1) : 0;
}

// One exchange between actors ia and ib, with its progress held in the caller's c. 9 sets it up,
// 10 runs the bouts and 11 waits for either to leave the exchange action. A null record or fighter
// returns 0.
int BtlClash_UpdatePairC(int state, BtlClashC *c, int ia, int ib) {
    BtlChar *a = Actor(ia), *b = Actor(ib);
    if (!c || !a || !b) return 0;
    switch (state) {
    case 9: {
        c->count = 0;
        const int paths = sN->pathCount();
        c->path = paths >= 2 ? 1 + R() % (paths - 1) : 0;
        c->hold = DrawHold();
        c->point = DrawPoint(c->path);
        c->prevPick = -1;
        c->pick = R() & 3;
        c->level = ExchangeLevel();
        return 10;
    }
    case 10: {
        // One actor leaving aborts the exchange without a result, and F198 goes to whichever is
        // still in the exchange action.
        if (!InExchange(a) || !InExchange(b)) {
            for (BtlChar *x : {a, b})
                if (Current(x) == kActExchange) BtlChar_SetFlag(x, BtlFlag::F198);
            return 0;
        }
        if (Current(a) == kActExchange && Current(b) == kActExchange) {
            BtlClash_SetPairPathCut(c->path, ia);
            if (Tag()) BtlClash_SetPairPathCut(c->path, ib);
        }
        // The bout stays open until both have answered, so the scores are compared only once both
        // are in.
        if (!BtlChar_TestFlag(a, BtlFlag::ClashAnswered) || !BtlChar_TestFlag(b, BtlFlag::ClashAnswered)) return 10;
        ScoreBout(a, b);
        // n is the count before this bout, so six bouts lead to another and the seventh (n = 6)
        // settles the exchange.
        const int n = c->count++;
        if (n < 6) {
            NextPlace(c);
            c->prevPick = c->pick;
            c->pick = R() & 3;
            BtlChar_SetFlag(a, BtlFlag::F197);
            BtlChar_SetFlag(b, BtlFlag::F197);
            return 10;
        }
        // F199 marks the higher clashCountB and F200 the lower. On a tie both get F199 and nobody
        // is marked as beaten.
        if (a->clashCountB == b->clashCountB) {
            BtlChar_SetFlag(a, BtlFlag::F199);
            BtlChar_SetFlag(b, BtlFlag::F199);
        } else {
            BtlChar *hi = a->clashCountB > b->clashCountB ? a : b;
            BtlChar_SetFlag(hi, BtlFlag::F199);
            BtlChar_SetFlag(hi == a ? b : a, BtlFlag::F200);
        }
        return 11;
    }
    case 11: return Current(a) == kActExchange && Current(b) == kActExchange ? 11 : 0;
    default: return 0;
    }
}

// ---- camera cuts ----

void BtlClash_SetOrbitCut(int side, int type) {
    // Any side other than 1 is taken as side 0.
    BtlChar *f = Side(side == 1 ? 1 : 0);
    if (!f) return;
    const Vec4 d = ToTarget(f), z{};
    const f32 height = BtlAct_GetHeight(f), pitch = Asin(d.y) - kPitchDrop;
    f32 yaw = kZero, dist = kZero;
    int nodeA = 3, nodeC = 17;
    if (type == 2) {
        // Type 2 turns half a circle from the fighter's facing and comes in closer, at 0.4 of its
        // height plus the technique's distance.
        yaw = BtlUtil_WrapAngle(f->pose.yaw - kMathfPi);
        dist = kNearScale * height + EftStruggle_GetCamDist(f, 2);
        nodeA = nodeC = 48;
    } else if (type == 1 || type == 0) {
        const f32 off = type == 1 ? kSideYaw : kBackYaw;
        // The offset changes sign with the side, so the two sides get mirrored angles.
        yaw = BtlUtil_WrapAngle(f->pose.yaw - (side == 1 ? -off : off));
        dist = height + EftStruggle_GetCamDist(f, type);
    }
    Cut(f, z, z, z, nodeA, yaw, pitch, dist, nodeC);
}

void BtlClash_SetMidCut(const Vec4 *mid, f32 bias) {
    BtlChar *f0 = Side(0), *f1 = Side(1);
    if (!f0 || !mid) return;
    const Vec4 d = ToTarget(f0);
    // At the bias limit the fraction is 0.6 * 0.8 + 0.5 = 0.98, or 0.02 the other way, so the eye
    // point stays between the fighters.
    const Vec4 eye = Lerp(Node17(f1), Node17(f0), kMidLerp * bias + kHalf), z{};
    // The heading from side 0 to its opponent, less a quarter turn, views the struggle from the
    // side. The bias swings it by up to 0.8 * pi / 4, about 0.63 radians.
    const f32 yaw = BtlUtil_WrapAngle(kHalf * kHalfPi * bias - kHalfPi + Port_atan2f(d.x, d.z));
    // An even struggle is viewed level, and the tilt grows with the bias.
    const f32 pitch = -bias * Asin(d.y);
    Cut(f0, eye, z, *mid, -1, yaw, pitch, EftStruggle_GetMidDist() + kMidDist, -1);
}

void BtlClash_SetPairPathCut(int path, int actor) {
    BtlChar *c = Actor(actor);
    const StgPath *p = sN->path(path);
    if (!c || !p || p->count <= 0 || !p->points) return;
    const StgPathPoint &pt = *Port_Ptr<StgPathPoint>(p->points);
    f32 ang[2];
    // Copies the two angles out as bytes, which reads them as floats without a pointer cast.
    std::memcpy(ang, pt.rest, sizeof ang);
    const Vec4 target{pt.pos.x, pt.pos.y, pt.pos.z, kOne};
    // Places the eye one unit from the target horizontally, in the direction of ang[1], and shifts
    // it vertically by the sine of ang[0]. With both angles zero it is the target plus one on z.
    const Vec4 eye{pt.pos.x + Port_sinf(ang[1]), pt.pos.y - Port_sinf(ang[0]), pt.pos.z + Port_cosf(ang[1]), kOne};
    Cut(c, eye, target, target, -1, kZero, kZero, kZero, -1);
}

void BtlClash_SetPathCut(int path) { BtlClash_SetPairPathCut(path, 0); }
