// Joint assists in tag battles: two allies fire their ki techniques at one enemy on the same
// frame. A human asks with L2+R3, the nearest free ally within reach is asked; a computer partner
// first walks into a formation point beside and behind the requester. Distances are squared and
// all arithmetic goes through console floats in the order the game wrote it.
#include <cstdio>
#include <cstdlib>

#include "battle/action/btl_act.h"
#include "battle/action/btl_tech.h"
#include "battle/ai/btl_ai_tag.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_place.h"
#include "battle/flow/battle.h"
#include "battle/stage/stage.h"
#include "maths/mathf.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "port/core/test_lines.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"
#include "tag_coop_common.h"

using namespace tagcoop;

namespace {
// Commit sets the active and cooldown counts together and Update lowers both each frame, so the
// cooldown runs 240 frames past the active window.
constexpr int kWaitFrames = 90, kActiveFrames = 60, kCooldownFrames = 300;
constexpr int kCpuCommitWait = 81;  // a computer partner commits from the request's 9th frame
constexpr int kCpuRhythm = 45;
constexpr f32 kNear = F32(0x46610000);        // 14,400: 120 squared
constexpr f32 kRelayReach = F32(0x48AFC800);  // 360,000: 600 squared
constexpr f32 kCpuMin = F32(0x451C4000);      // 2,500: 50 squared
constexpr f32 kCpuMax = F32(0x48454400);      // 202,500: 450 squared
constexpr f32 kInPlace = F32(0x42100000);     // 36: 6 squared
constexpr f32 kLinedUp = F32(0x41800000);     // 16: 4 squared
constexpr f32 kFormationMax = F32(0x461C4000);  // 10,000: 100 squared
constexpr f32 kMinLateral = F32(0x41A00000);  // 20
constexpr f32 kLateralPad = F32(0x40C00000);  // 6
constexpr f32 kBackShare = F32(0x3ECCCCCD);   // 0.4
constexpr f32 kMinBack = F32(0x41000000);     // 8
constexpr f32 kStagePad = F32(0x40800000);    // 4
constexpr f32 kApproachPad = F32(0x41200000);  // 10
constexpr f32 kBehind = F32(0x40800000);      // 4
constexpr int kTechniqueFirst = 262, kTechniqueLast = 273;
constexpr int kJointTestCpuFirst = 13, kJointTestCpuLast = 15;

// There is no bounds check here, so test the number with Slot or Actor first.
TagAssistSlot &S(int a) { return Coop().assist[a]; }
bool Running() { return JointLocal() && Fighting(); }
f32 Max(f32 a, f32 b) { return a < b ? b : a; }

// Action 15 falls between the two ranges and does not count as idle.
bool IdleAction(int act) { return (act >= 11 && act <= 14) || (act >= 16 && act <= 22) || act == 55; }

// Returns the slot number itself or -1. Only types 0 to 2 with neither of the 0x6000 flags
// qualify, but an installed canQueue hook replaces all of these tests.
int TechniqueOn(int a, int slot) {
    if (Hooks().canQueue) return Hooks().canQueue(a, slot) ? slot : -1;
    BtlChar *c = Chr(a);
    const int type = BtlSuper_GetType(c, slot);
    if (type < 0 || type > 2 || (BtlSuper_GetFlags(c, slot) & 0x6000)) return -1;
    return BtlAct_CanQueueTechnique(c, slot) ? slot : -1;
}

// Refusing everything but slots 2 and 3 also catches the -1 that TagAssist_Start stores when a
// fighter has no technique. Type and flags were tested when the slot was picked and are not tested
// again.
bool CanQueue(int a, int slot) {
    if (slot != 2 && slot != 3) return false;
    if (Hooks().canQueue) return Hooks().canQueue(a, slot) != 0;
    BtlChar *c = Chr(a);
    return c && BtlAct_CanQueueTechnique(c, slot);
}

// The assist steering: a computer partner walks to the goal; released when it arrives or the
// request ends, so the partner's own pads come back on every way out.
void Steer(int p, const Vec4 *goal) {
    if (!Slot(p)) return;
    BtlAi_TagAssistInput(p, goal);
    // Release relies on this flag to know whether there is a goal to take away, so it must change
    // with every call to the AI.
    Coop().steered[p] = goal ? 1 : 0;
}
// Does nothing for a partner that is not being steered, so commit, cancel and arrival can all call
// it in any order.
void Release(int p) {
    if (Slot(p) && Coop().steered[p]) Steer(p, nullptr);
}

Pad *AssistPad(int a) {
    // Over the network the pad is found through the input actor, and an address of 0 means there
    // is none. Locally only pad numbers 0 and 1 give a pad.
    if (Port_TagNetwork()) {
        const GAddr pad = TagBattle_CommandPad(TagFusion_InputActor(a));
        return pad ? Port_Ptr<Pad>(pad) : nullptr;
    }
    const int p = BattleSide_GetPad(a);
    return p == 0 || p == 1 ? &gPad[p] : nullptr;
}

// A human partner agrees by pressing R3, unless the relay flag makes that unnecessary. A computer
// partner needs the elapsed time, 90 - 9 = 81, and two frames in a row at its point, because
// Steering zeroes the count whenever it is away.
bool Ready(int a) {
    const TagAssistSlot &s = S(a);
    const int p = s.partner;
    if (!Actor(p)) return false;
    if (!Cpu(p)) return S(p).press || s.relay;
    return s.wait <= kCpuCommitWait && s.ready >= 2;
}

// Idle, the target, the distance and both techniques: what a waiting and a committing pair need.
bool PairHolds(int a) {
    const TagAssistSlot &s = S(a);
    const int p = s.partner;
    if (!Actor(p) || !TagAssist_Idle(a) || !TagAssist_Idle(p)) return false;
    // The stored target must also still be the requester's current one, so switching targets ends
    // the request.
    if (!TagAssist_TargetValid(a, s.target) || s.target != TagBattle_Target(a)) return false;
    if (TagAssist_Distance(a, p) > (s.relay ? kRelayReach : kNear)) return false;
    return CanQueue(a, s.slot) && CanQueue(p, s.otherSlot);
}

void Commit(int a) {
    TagAssistSlot &s = S(a);
    const int p = s.partner;
    // The partner is turned to the shared target before any count changes. If that is refused, for
    // instance because it is locked in a pair, the whole request is cancelled and no cooldown is
    // charged.
    if (!PairHolds(a) || !TagBattle_SetTarget(p, s.target)) {
        TagAssist_Cancel(a);
        return;
    }
    TagAssistSlot &o = S(p);
    // The launch mark lasts until TagAssist_TakeTechnique collects it or the next update clears
    // it. The partner fields are left set on purpose of use: TagAssist_CameraPartner reads them
    // after the commit.
    s.launch = s.slot;
    o.launch = s.otherSlot;
    s.active = o.active = kActiveFrames;
    s.cooldown = o.cooldown = kCooldownFrames;
    s.wait = o.wait = 0;
    o.target = s.target;
    Release(p);
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagJointLaunch, a, p, s.slot, s.otherSlot, s.target);
}

// Leads the partner around the requester instead of through it. Stage 0 moves it back parallel to
// the target line, stage 1 moves it sideways behind the requester, and stage 2 leaves the goal at
// the formation point.
void Approach(int a, int p, Vec4 *goal) {
    TagAssistSlot &s = S(a);
    const Vec4 A = Base(a), P = Base(p), T = Base(s.target);
    const f32 tx = T.x - A.x, tz = T.z - A.z;
    const f32 len = Mathf_Sqrt(tx * tx + tz * tz);
    if (len < kOne) return;
    const f32 ux = tx / len, uz = tz / len;
    const f32 px = P.x - A.x, pz = P.z - A.z;
    // This is the partner's sideways offset from the line between requester and target, on the
    // same axis and with the same sign as the side used in TagAssist_Formation.
    const f32 c = uz * px - ux * pz;
    const f32 R = Radius(a) + Radius(p) + kApproachPad;
    if (s.approach == 0) {
        // The dot product is negative behind the requester. With radii of 10 each, R is 30 and the
        // partner must be at least 26 behind before it may cross over.
        if (ux * px + uz * pz <= kBehind - R) {
            s.approach = 1;
        } else {
            goal->x = A.x - ux * R + uz * c;
            goal->z = A.z - uz * R - ux * c;
            return;
        }
    }
    const f32 g = uz * (goal->x - A.x) - ux * (goal->z - A.z);
    const f32 d = g - c;
    // Returning without touching the goal keeps the formation point that the caller passed in.
    if (d * d <= kLinedUp) {
        s.approach = 2;
        return;
    }
    goal->x = A.x - ux * R + uz * g;
    goal->z = A.z - uz * R - ux * g;
}

bool AtPoint(int p, const Vec4 &goal) {
    const Vec4 P = Base(p);
    const f32 dx = goal.x - P.x, dz = goal.z - P.z, dy = goal.y - P.y;
    // Height is tested apart from the ground distance. Ground offsets of 4 and 4 give 32 and count
    // as arrived, while 5 and 4 give 41 and do not.
    return dx * dx + dz * dz <= kInPlace && dy * dy <= kInPlace;
}

void Steering(int a) {
    TagAssistSlot &s = S(a);
    const int p = s.partner;
    Vec4 goal{};
    // The point is worked out afresh each frame because the fighters move, and a point that has
    // become blocked or left the stage ends the request.
    if (!TagAssist_Idle(a) || !TagAssist_Idle(p) || !TagAssist_Formation(a, p, s.side, &goal)) {
        TagAssist_Cancel(a);
        return;
    }
    // Start leaves -1 here, so the first frame decides whether the detour is needed at all.
    if (s.approach == -1) s.approach = AtPoint(p, goal) ? 2 : 0;
    if (s.approach == 0 || s.approach == 1) Approach(a, p, &goal);
    if (s.approach == 2 && AtPoint(p, goal)) {
        if (s.ready < INT32_MAX) s.ready++;  // a stale slot's count must not wrap
        Release(p);
        return;
    }
    // Drifting off the point starts the count again, while the stage stays at 2 and the partner
    // walks straight back.
    s.ready = 0;
    Steer(p, &goal);
}

bool JointTestSkipsCpu() {
    if (!Port_EnvOn(Sw::RenderTest) || !Port_GetEnv(Sw::TagAssistTest)) return false;
    const char *v = Port_GetEnv(Sw::TagAssistTest);
    const int kase = v ? std::atoi(v) : 0;
    // With the test running, computer requests are held back except in cases 13 to 15, so they
    // cannot disturb the other cases. A value that is not a number reads as 0 and also holds them
    // back.
    return kase < kJointTestCpuFirst || kase > kJointTestCpuLast;
}
}  // namespace

void TagAssist_Reset() {
    PENDING_NOTE();
    TagCoopState &c = Coop();
    for (int a = 0; a < kMaxActors; a++) {
        Release(a);
        c.assist[a] = TagAssistSlot{};
        // Zero is a real actor number and a launch of 0 would read as pending in TagAssist_Busy,
        // so these three need -1 for none.
        c.assist[a].partner = c.assist[a].target = c.assist[a].launch = -1;
    }
    c.assistTick = 0;
    c.assistEnabled = Port_TagOption("tag_off_joint", 1) != 0;
}

TagAssistSlot *TagAssist_Slot(int actor) { return Slot(actor) ? &S(actor) : nullptr; }
int TagAssist_Tick() { return Coop().assistTick; }
int TagAssist_Steered(int a) { return Slot(a) ? Coop().steered[a] : 0; }

int TagAssist_TargetValid(int a, int t) {
    return Actor(t) && Actor(a) && !TagBattle_Allied(a, t) && !Loading(t) && Hp(t) > 0 && !Paired(t);
}

int TagAssist_Idle(int a) {
    if (Hooks().idle) return Actor(a) ? Hooks().idle(a) : 0;
    if (!Actor(a) || Loading(a) || Paired(a) || Hp(a) <= 0) return 0;
    if (TagRevive_Busy(a) || TagFusion_Busy(a)) return 0;
    BtlChar *c = Chr(a);
    if (!c || !FreeChr(a)) return 0;
    const int act = BtlAct_GetCurrent(c);
    if (!IdleAction(act) || BtlAct_GetQueued(c) >= 0) return 0;
    const int req = BtlAct_GetRequested(c);
    // A request for the current action or for action 11 still leaves the fighter idle. Any other
    // pending request does not.
    return req < 0 || req == act || req == 11;
}

int TagAssist_Technique(int a) {
    if (!TagAssist_Idle(a)) return -1;
    // Slot 2 wins when both slots are usable.
    const int two = TechniqueOn(a, 2);
    return two >= 0 ? two : TechniqueOn(a, 3);
}

int TagAssist_Formation(int a, int p, int side, Vec4 *goal) {
    if (!Actor(a) || !Actor(p) || !goal) return 0;
    const int t = S(a).target >= 0 ? S(a).target : TagBattle_Target(a);
    if (!Actor(t)) return 0;
    const Vec4 A = Base(a), P = Base(p), T = Base(t);
    const f32 tx = T.x - A.x, tz = T.z - A.z;
    const f32 len = Mathf_Sqrt(tx * tx + tz * tz);
    if (len < kOne) return 0;
    const f32 ux = tx / len, uz = tz / len;
    const f32 h = Max(Height(a), Height(p));
    const f32 rsum = Radius(a) + Radius(p);
    const f32 lateral = Max(Max(h, kMinLateral), rsum + kLateralPad);
    const f32 back = Max(h * kBackShare, kMinBack);
    // The point must stay within the reach of a request. A height of 40 gives 40 sideways and 16
    // back, 1,856 in all, and passes; a height of 100 gives 11,600 and is refused.
    if (back * back + lateral * lateral > kFormationMax) return 0;
    const f32 s = f32::fromInt(side);
    Vec4 g{};
    g.x = (A.x - ux * back) + (uz * lateral) * s;
    g.y = A.y;
    g.z = (A.z - uz * back) - (ux * lateral) * s;
    g.w = kOne;
    const f32 R = BtlStage_GetRadius() - Radius(p) - kStagePad;
    // R is tested for being positive before it is squared, since a negative value would otherwise
    // pass as a valid radius. The stage is centred on the origin.
    if (!(R > kZero) || g.x * g.x + g.z * g.z > R * R) return 0;
    Vec4 from = P, to = g;
    const f32 lift = h * kHalf;
    from.y = from.y - lift;
    to.y = to.y - lift;
    if (Blocked(from, to)) return 0;
    *goal = g;
    return 1;
}

// Picks the nearest free ally or -1. The comparison is strict, so an ally at exactly 120 is not
// picked and the lower number wins a tie.
int TagAssist_CandidateFor(int a, int cpuOnly) {
    if (!Actor(a)) return -1;
    const TagAssistSlot &s = S(a);
    if (s.wait || s.active || s.cooldown || TagRelay_Engaged(a)) return -1;
    if (!TagAssist_TargetValid(a, TagBattle_Target(a)) || TagAssist_Technique(a) < 0) return -1;
    int best = -1;
    f32 bestD = kNear;
    for (int b = 0; b < Count(); b++) {
        if (b == a || (cpuOnly && !Cpu(b)) || !TagBattle_Allied(a, b)) continue;
        const TagAssistSlot &o = S(b);
        if (o.wait || o.active || o.cooldown || TagRelay_Engaged(b) || TagAssist_Technique(b) < 0) continue;
        const f32 d = TagAssist_Distance(a, b);
        if (d < bestD) {
            bestD = d;
            best = b;
        }
    }
    return best;
}

// The partner's own record is not tested for a running request here, so pass a number that
// TagAssist_CandidateFor has just returned.
int TagAssist_Start(int a, int p) {
    if (!Actor(a) || !Actor(p) || a == p) return 0;
    TagAssistSlot &s = S(a);
    s.relay = 0;
    // This has to come before the formation test, which reads the stored target first.
    s.target = TagBattle_Target(a);
    Vec4 goal{};
    if (TagAssist_Formation(a, p, 1, &goal)) {
        s.side = 1;
    } else if (TagAssist_Formation(a, p, -1, &goal)) {
        s.side = -1;
    } else {
        // A failed start leaves nothing behind: no target, no steering of the partner.
        s.target = -1;
        Release(p);
        return 0;
    }
    s.ready = 0;
    s.approach = -1;
    s.partner = p;
    s.slot = TagAssist_Technique(a);
    s.otherSlot = TagAssist_Technique(p);
    s.wait = kWaitFrames;
    S(p).partner = a;
    // A wait of -1 marks the side that was asked. Update counts down only positive waits, so the
    // requester's record alone drives the request.
    S(p).wait = -1;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagJointRequest, a, p, s.target);
    return 1;
}

// Sets no cooldown, so the same fighter can ask again at once.
void TagAssist_Cancel(int a) {
    if (!Slot(a)) return;
    TagAssistSlot &s = S(a);
    const int p = s.partner;
    if (Port_EnvOn(Sw::RenderTest) && Actor(p)) {
        TEST_LINE(TagJointCancel, a, p, s.wait, TagAssist_Idle(a), TagAssist_Idle(p), Act(a), Act(p), s.target,
                  TagAssist_TargetValid(a, s.target), TagAssist_Distance(a, p).toInt());
    }
    s.partner = -1;
    s.wait = 0;
    // The partner's record is cleared only when it points back, so a stale number cannot break a
    // request between two others.
    if (Slot(p) && S(p).partner == a) {
        S(p).partner = -1;
        S(p).wait = 0;
    }
    Release(p);
    Release(a);
}

void TagAssist_ReadPads() {
    PENDING_NOTE();
    if (!Running()) return;
    for (int a = 0; a < Count(); a++) {
        TagAssistSlot &s = S(a);
        s.press = s.held = 0;
        if (BattleSide_GetControl(a) != 0) continue;
        Pad *pad = AssistPad(a);
        if (!pad) continue;
        // R3 stays hidden from the game until the button is let go, even after the press itself
        // has been handled.
        if (!(pad->held & kPadR3)) s.consume = 0;
        s.held = (pad->held & kPadL2) ? 1 : 0;
        if (pad->pressed & kPadR3) {
            // Without a running request or an ally to ask, the press is left for the game. An
            // asked fighter answers with R3 alone and does not need L2.
            const bool ask = s.held && (s.wait > 0 || TagAssist_CandidateFor(a, 0) >= 0);
            if (ask || s.wait < 0) s.consume = s.press = 1;
        }
        if (!s.consume) continue;
        if (Port_TagNetwork()) TagBattle_MarkConsumed(TagFusion_InputActor(a), TagCommandBits::FromR3);
        pad->held &= ~kPadR3;
        pad->pressed &= ~kPadR3;
        pad->repeat &= ~kPadR3;
        pad->gameHeld &= ~kGameR3;
        pad->gamePressed &= ~kGameR3;
        pad->gameRepeat &= ~kGameR3;
    }
}

void TagAssist_PrepareInput() {
    PENDING_NOTE();
    if (!Running()) return;
    for (int a = 0; a < Count(); a++) {
        const TagAssistSlot &s = S(a);
        if (s.wait <= 0 || !Actor(s.partner) || !Cpu(s.partner)) continue;
        Steering(a);
    }
}

void TagAssist_Update() {
    PENDING_NOTE();
    if (!Running()) return;
    TagCoopState &c = Coop();
    c.assistTick++;
    // Covers every slot and not just the present roster, so counts left in higher slots run out
    // too.
    for (int a = 0; a < kMaxActors; a++) {
        TagAssistSlot &s = S(a);
        s.launch = -1;
        if (s.cooldown > 0) s.cooldown--;
        if (s.active > 0) s.active--;
    }
    for (int a = 0; a < Count(); a++) {
        TagAssistSlot &s = S(a);
        // A request whose partner is no actor (a stale or bad record) is cancelled like any other.
        if (s.wait <= 0) continue;
        // The conditions are tested before the count drops. Starting from 90, the last chance to
        // commit comes at 1, and the 90th update cancels.
        if (!PairHolds(a) || --s.wait == 0) {
            TagAssist_Cancel(a);
            continue;
        }
        if (Ready(a)) Commit(a);
    }
    for (int a = 0; a < Count(); a++) {
        const TagAssistSlot &s = S(a);
        if (!s.press || !s.held || s.wait || s.active || s.cooldown) continue;
        // The candidate is looked up again because an earlier actor in this loop may have just
        // taken the ally seen when the pads were read.
        const int cand = TagAssist_CandidateFor(a, 0);
        if (cand >= 0) TagAssist_Start(a, cand);
    }
    if (JointTestSkipsCpu()) return;
    for (int a = 0; a < Count(); a++) {
        // The factor 7 spreads the computer fighters over different frames: actor 0 may ask at
        // tick 45, actor 1 at 38 and actor 2 at 31.
        if (!Cpu(a) || (c.assistTick + 7 * a) % kCpuRhythm != 0) continue;
        const int t = TagBattle_Target(a);
        if (!TagAssist_TargetValid(a, t)) continue;
        const f32 d = TagAssist_Distance(a, t);
        if (d < kCpuMin || d > kCpuMax) continue;
        const int cand = TagAssist_CandidateFor(a, 1);
        if (cand >= 0 && TagAssist_Start(a, cand) && Port_EnvOn(Sw::RenderTest))
            TEST_LINE(TagJointCpu, a, cand, S(a).target);
    }
}

int TagAssist_TakeTechnique(int a) {
    if (!Running() || !Actor(a)) return -1;
    TagAssistSlot &s = S(a);
    const int slot = s.launch;
    // The mark is cleared before the checks, so a launch that fails them is dropped and not tried
    // again.
    s.launch = -1;
    if (slot < 0 || !TagAssist_Idle(a) || !TagAssist_TargetValid(a, s.target)) return -1;
    return slot;
}

int TagAssist_Busy(int a) {
    if (!JointLocal() || !Actor(a)) return 0;
    const TagAssistSlot &s = S(a);
    return s.wait != 0 || s.active != 0 || s.launch >= 0;
}

// Returns 0 for nothing to show, 1 for an ally that could be asked, 2 for a requester waiting, 3
// for a fighter being asked and 4 for an active assist. Either output pointer may be null.
int TagAssist_Hud(int a, int *partner, int *ticks) {
    if (!JointLocal() || !Actor(a) || Hp(a) <= 0) return 0;
    const TagAssistSlot &s = S(a);
    int kind = 0, who = s.partner, t = 0;
    if (s.wait > 0) {
        kind = 2;
        t = s.wait;
    } else if (s.wait < 0) {
        kind = 3;
        // The asked side holds only -1, so the remaining time comes from the requester.
        t = Slot(s.partner) ? S(s.partner).wait : 0;
    } else if (s.active > 0) {
        kind = 4;
        t = s.active;
    } else if (s.held) {
        who = TagAssist_CandidateFor(a, 0);
        kind = who >= 0 ? 1 : 0;
    }
    if (partner) *partner = Actor(who) ? who : -1;
    if (ticks) *ticks = t;
    return kind;
}

int TagAssist_CameraPartner(int a) {
    if (Hooks().cameraPartner) return Hooks().cameraPartner(a);
    if (!JointLocal() || !Actor(a)) return -1;
    const TagAssistSlot &s = S(a);
    const int p = s.partner;
    // Demanding a running cooldown limits the shared camera to a committed assist. After the
    // active frames it lasts only while either fighter is still in a technique action.
    if (s.wait != 0 || s.cooldown <= 0 || !Actor(p)) return -1;
    if (Hp(a) <= 0 || Hp(p) <= 0 || Paired(a) || Paired(p)) return -1;
    if (s.active > 0) return p;
    for (int x : {Act(a), Act(p)})
        if (x >= kTechniqueFirst && x <= kTechniqueLast) return p;
    return -1;
}

// Puts a fighter on the line from actor 0 to actor 1, with fraction 0 at the first and 1 at the
// second. For points 100 apart along x, a fraction of 0.5 and a lateral of 10 give x 50 and z -10
// from the first.
void TagJoint_PlaceInBeam(int actor, f32 fraction, f32 lateral) {
    BtlChar *c = Actor(actor) ? Chr(actor) : nullptr;
    if (!c) return;
    Vec4 a{}, b{};
    BtlCharApi_GetBasePos(BattleSide_GetObjId(0), &a);
    BtlCharApi_GetBasePos(BattleSide_GetObjId(1), &b);
    const f32 dx = b.x - a.x, dz = b.z - a.z;
    const f32 len = Mathf_Sqrt(dx * dx + dz * dz);
    Vec4 pos = a;
    pos.x = a.x + dx * fraction;
    pos.y = a.y + (b.y - a.y) * fraction;
    pos.z = a.z + dz * fraction;
    // With both on one spot there is no sideways direction, and the division would be by zero.
    if (len > kZero) {
        pos.x = pos.x + (dz / len) * lateral;
        pos.z = pos.z - (dx / len) * lateral;
    }
    pos.w = kOne;
    const Vec4 rot{};
    BtlChar_Place(c, &pos, &rot, BtlStage_FindZoneNear(-1, &pos));
}

int TagJoint_Check(const char *name, int ok) {
    TEST_LINE(TagFixtureCheck, "joint", name, ok ? "PASS" : "FAIL");
    return ok;
}
