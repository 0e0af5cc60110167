// Tag-team steering of computer actors for the tag layer: a frame's stick and climb output toward
// a formation point, and the walk to a downed ally with detours around stage collision and
// progress watching that gives up when the actor makes no headway.
#include "battle/ai/btl_ai_tag.h"

#include <cstring>

#include "battle/ai/btl_ai.h"
#include "battle/ai/btl_ai_nb.h"
#include "port/fpu/mathf.h"

namespace {

// Turns a goal position into one frame of injected stick and buttons for a computer actor. The
// assist path steers straight at its goal and keeps no state. The rescue path keeps a route per
// actor between calls, and its counters stand for frames only if it is called once a frame. It
// checks progress first, then picks a target: the goal itself, the detour point it holds, or a new
// one from BtlAi_RescueFind. Both paths end in SteerToward. A rescue result of 1 means input was
// injected, 0 that none was.
constexpr f32 kSteerDeadZone = F32(0x40400000), kSegmentDrop = F32(0x40800000), kClimbDy = F32(0x40A00000);
constexpr f32 kSampleStuckDist = F32(0x40C00000), kBestDistanceMargin = F32(0x41200000);
constexpr f32 kSteerFullLen = F32(0x41400000), kRescueMinSpacing = F32(0x41400000);  // 12
constexpr f32 kDetourReachedDist = F32(0x41400000);                                  // 12
constexpr f32 kDetourFastFrom = F32(0x41F00000), kBlockedPenalty = F32(0x42B40000), kRunFastFrom = F32(0x43160000);
constexpr f32 kFar = F32(0x60AD78EC);  // 1e20
constexpr int kCandidates = 6;
// Detour candidates: sideways offset L along the goal's normal and vertical offset V.
constexpr s32 kDetourL[kCandidates] = {-48, 48, 0, 0, -44, 44};
// Pairs with kDetourL by index, so both tables must keep the same order: candidate 4 is L -44 with
// V -36.
constexpr s32 kDetourV[kCandidates] = {0, 0, -36, 36, -36, 36};
constexpr s32 kGiveUpAfter = 148;  // frames without headway before the 150th gives up
constexpr s32 kSampleEvery = 19;
constexpr int kMaxAttempts = 3;
constexpr int kFastKi = 1001;

// Battle lifetime: one route per actor, emptied by BtlAi_TagRescueReset and by each give-up.
TagRescueRoute sRoutes[kBtlAiActors];

const BtlAiNeighbours &Nb() { return BtlAi_Nb(); }
bool ValidActor(int actor) { return actor >= 0 && actor < kBtlAiActors; }

f32 Dist3(const Vec4 &a, const Vec4 &b) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return Port_sqrtf(dx * dx + dy * dy + dz * dz);
}
f32 DistFlat(const Vec4 &a, const Vec4 &b) {
    const f32 dx = a.x - b.x, dz = a.z - b.z;
    return Port_sqrtf(dx * dx + dz * dz);
}

struct Steering {
    u32 buttons;
    f32 x, y;
};

// Turns the world offset from p to q by the object's yaw into stick axes. Up to 3 units of flat
// distance the stick stays at zero, which also keeps len away from zero in the divisions. From
// there it grows to full at 12, so 6 units give half deflection. Height is handled apart, by
// button bits once y differs by more than 5.
Steering SteerToward(int obj, const Vec4 &p, const Vec4 &q) {
    Steering s{0, kZero, kZero};
    const f32 dx = q.x - p.x, dz = q.z - p.z;
    const f32 len = Port_sqrtf(dx * dx + dz * dz);
    if (len > kSteerDeadZone) {
        const f32 amount = len < kSteerFullLen ? len / kSteerFullLen : kOne;
        const f32 yaw = Nb().getYaw(obj);
        const f32 c = Port_cosf(yaw), sn = Port_sinf(yaw);
        s.x = amount * ((c * dx - sn * dz) / len);
        s.y = amount * (-(sn * dx + c * dz) / len);
    }
    if (q.y < p.y - kClimbDy) s.buttons |= 0x800;
    if (q.y > p.y + kClimbDy) s.buttons |= 0x1000;
    return s;
}

void ClearRoute(TagRescueRoute *r) { std::memset(r, 0, sizeof *r); }

}  // namespace

TagRescueRoute *BtlAi_TagRescueRoute(int actor) { return ValidActor(actor) ? &sRoutes[actor] : nullptr; }

void BtlAi_TagRescueReset() { std::memset(sRoutes, 0, sizeof sRoutes); }

// Without a goal it still injects, with everything at zero, so the previous frame's stick does not
// stay in force.
void BtlAi_TagAssistInput(int actor, const BtlAiVec *goal) {
    // The actor comes from the tag layer; one outside the ten actors has no fighter to steer.
    if (!ValidActor(actor)) return;
    const int obj = Nb().sideObjId(actor);
    if (!goal) {
        Nb().setInjectedInput(obj, 0, kZero, kZero);
        return;
    }
    Vec4 p{};
    Nb().getBasePos(obj, &p);
    const Steering s = SteerToward(obj, p, *goal);
    Nb().setInjectedInput(obj, s.buttons, s.x, s.y);
}

// Returns 1 when the trace between the points reports nothing. Both ends are shifted by 4 in y on
// a copy, so the caller's points stay unchanged.
s32 BtlAi_RescueClear(const BtlAiVec *from, const BtlAiVec *to) {
    StgColSeg seg{};
    seg.a = *from;
    seg.b = *to;
    seg.a.y = seg.a.y - kSegmentDrop;
    seg.b.y = seg.b.y - kSegmentDrop;
    return Nb().traceSegment(&seg) ? 0 : 1;
}

// Writes route->point only when it returns 1. With no failed attempts it asks the navigation path
// first; if that yields nothing, or attempts is not 0, it scores six fixed offsets around pos.
s32 BtlAi_RescueFind(TagRescueRoute *route, const BtlAiVec *pos, const BtlAiVec *goal) {
    if (route->attempts == 0) {
        StgNavPath path;
        // Set before the call so that a search which writes nothing reads as an empty path.
        path.count = 0;
        Nb().findPath(pos, goal, &path);
        const int n = path.count < kStgNavPathPoints ? path.count : kStgNavPathPoints;
        // Walks from the far end, so the last path point in clear reach wins and the nearer ones
        // are skipped. Points closer than 12 are refused because they would count as reached at
        // once.
        for (int i = n - 1; i >= 0; --i) {
            Vec4 pt{};
            pt.x = path.pts[i].x;
            pt.y = path.pts[i].y;
            pt.z = path.pts[i].z;
            pt.w = path.pts[i].w;
            if (!(Dist3(pt, *pos) >= kRescueMinSpacing) || !BtlAi_RescueClear(pos, &pt)) continue;
            route->point = pt;
            return 1;
        }
    }
    // Stands in as the direction when the goal is within 1 unit in the flat, where dividing by the
    // distance would be useless.
    f32 fx = kOne, fz = kZero;
    const f32 flat = DistFlat(*goal, *pos);
    if (flat > kOne) {
        fx = (goal->x - pos->x) / flat;
        fz = (goal->z - pos->z) / flat;
    }
    f32 best = kFar;
    s32 found = 0;
    // Each failed attempt starts the table one entry later: attempts 2 tries 2, 3, 4, 5, 0, 1, so
    // a retry favours another side.
    const int first = route->attempts < 0 ? 0 : route->attempts % kCandidates;
    for (int i = 0; i < kCandidates; ++i) {
        const int c = (first + i) % kCandidates;
        const f32 l = f32::fromInt(kDetourL[c]);
        Vec4 cand = *pos;
        cand.x = pos->x - fz * l;
        cand.y = pos->y + f32::fromInt(kDetourV[c]);
        cand.z = pos->z + fx * l;
        if (!BtlAi_RescueClear(pos, &cand)) continue;
        // Lower is better. The third candidate tried, 100 units from the goal with that second leg
        // blocked, scores 100 + 10 + 90 = 200; a tie keeps the earlier one.
        f32 score = Dist3(cand, *goal) + f32::fromInt(5 * i);
        if (!BtlAi_RescueClear(&cand, goal)) score = score + kBlockedPenalty;
        if (score < best) {
            best = score;
            route->point = cand;
            found = 1;
        }
    }
    return found;
}

s32 BtlAi_TagRescueInput(int actor, const BtlAiVec *goal, int arrived, int charge) {
    // A negative actor would index before the routes: refused like one above 9.
    if (!ValidActor(actor)) return 0;
    TagRescueRoute *r = &sRoutes[actor];
    if (!goal) {
        ClearRoute(r);
        return 0;
    }
    const int obj = Nb().sideObjId(actor);
    if (arrived) {
        ClearRoute(r);
        Nb().setInjectedInput(obj, charge ? 0x200 : 0, kZero, kZero);
        return 1;
    }
    Vec4 p{};
    Nb().getBasePos(obj, &p);
    const f32 remaining = Dist3(p, *goal);
    // The first call after a clear only records the starting point, since there is nothing yet to
    // compare with.
    if (!r->sampled) {
        r->bestDistance = remaining;
        r->noProgress = 0;
        r->sample = p;
        r->ticks = 0;
        r->sampled = 1;
    } else {
        // Headway must beat the best distance by more than 10: from a best of 200, 191 still
        // counts as none and 189 restarts the count.
        if (remaining + kBestDistanceMargin < r->bestDistance) {
            r->bestDistance = remaining;
            r->noProgress = 0;
        } else if (r->noProgress++ > kGiveUpAfter) {
            return 0;
        }
        // Every twentieth call after a sample compares positions. Less than 6 units of movement
        // counts as stuck and drops the detour, so a new target is chosen below.
        if (r->ticks++ >= kSampleEvery) {
            if (Dist3(p, r->sample) < kSampleStuckDist) {
                ++r->attempts;
                r->detour = 0;
            }
            r->sample = p;
            r->ticks = 0;
        }
    }
    if (r->detour && Dist3(p, r->point) < kDetourReachedDist) {
        r->detour = 0;
        // Clearing attempts lets the choice below take the goal directly in this same frame.
        if (BtlAi_RescueClear(&p, goal)) r->attempts = 0;
    }
    Vec4 q;
    if (r->detour) {
        q = r->point;
    } else if (r->attempts == 0 && BtlAi_RescueClear(&p, goal)) {
        q = *goal;
    } else {
        // Three failed attempts still get a new detour; the fourth ends the search.
        if (r->attempts > kMaxAttempts || !BtlAi_RescueFind(r, &p, goal)) return 0;
        r->detour = 1;
        q = r->point;
    }
    Steering s = SteerToward(obj, p, q);
    const f32 fastFrom = r->detour ? kDetourFastFrom : kRunFastFrom;
    // Bit 0x2 needs a long enough flat leg, over 30 to a detour or 150 to the goal, at least 1001
    // ki and a clear line.
    if (DistFlat(q, p) > fastFrom && Nb().getKi(actor) >= kFastKi && BtlAi_RescueClear(&p, &q)) s.buttons |= 0x2;
    Nb().setInjectedInput(obj, s.buttons, s.x, s.y);
    return 1;
}
