// Fighter camera cuts: scripted camera paths for techniques, throws and clashes, optionally tied
// to model nodes of the fighter, its opponent or the midpoint of both and re-read every frame.
#include <cstdio>

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "maths/mathf.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"

// Turns a requested cut definition into a camera path and evaluates it frame by frame.
// ChrCam_RequestCut notes a table and index; ChrCam_StartCut consumes them and fills the fighter's
// cut record, afresh through ChrCam_SetCut or from the current view through ChrCam_BlendToCut.
// ChrCam_CalcCut then re-reads live node points, adds to each start value its delta times the
// elapsed share, and counts the timer down. The stages communicate through c->cut and the
// fighter's flags.
Vec4 gChrCamCutAimDelta = {{{kZero, kZero, kZero, kOne}}};

namespace {

// A reference keeps its owner in the high bits and the node in the low 29: 0x40000003 is the
// opponent's node 3, plain 3 the fighter's own.
constexpr s32 kOppRef = 0x40000000, kMidRef = 0x20000000, kNodeMask = 0x1FFFFFFF;
// Node numbers past the skeleton's last node name nothing.
constexpr s32 kMaxNode = 120;
constexpr f32 kDeg = F32(0x43340000);  // 180.0
const Vec4 kOriginPoint{{{kZero, kZero, kZero, kOne}}};

enum class Kind { Own, Opp, Mid };

f32 Abs(f32 v) { return v < kZero ? -v : v; }

Kind KindOf(s32 ref) { return ref & kMidRef ? Kind::Mid : ref & kOppRef ? Kind::Opp : Kind::Own; }

Vec4 Node(int objId, s32 node) {
    Vec4 p = kOriginPoint;
    if (node >= 0 && node <= kMaxNode) BtlCharApi_GetNodePos(objId, node, &p);
    return p;
}

Vec4 Blend(const Vec4 &a, const Vec4 &b) {
    Vec4 o;
    Vec4_Lerp(&o, &a, &b, kHalf);
    return o;
}

// The point of a node reference: own, opponent or the midpoint of both.
Vec4 Point(Kind k, s32 node, int me, int opp) {
    if (k == Kind::Mid) return Blend(Node(me, node), Node(opp, node));
    return Node(k == Kind::Opp ? opp : me, node);
}

Vec4 Centre(int objId) {
    Vec4 c;
    BtlCharApi_GetCamUnk460(objId, &c);
    return c;
}

Vec4 Sub(const Vec4 &a, const Vec4 &b) { return Vec4{{{a.x - b.x, a.y - b.y, a.z - b.z, kOne}}}; }
Vec4 Along(const Vec4 &a, const Vec4 &d, f32 t) { return Vec4{{{a.x + d.x * t, a.y + d.y * t, a.z + d.z * t, kOne}}}; }

// Works from the frames left: with a total of 30, timer 30 gives 0, 15 gives 0.5 and 0 gives 1. A
// total of zero gives 0 instead of a division by zero.
f32 Progress(const ChrCamCut &cut) {
    if (cut.total <= 0) return kZero;
    return kOne - f32::fromInt(cut.timer) / f32::fromInt(cut.total);
}

bool Usable(s32 ref) { return ref >= 0 && (ref & kNodeMask) <= kMaxNode; }

// Offset of an eye from its point for yaw, pitch and distance.
Vec4 EyeOffset(f32 yaw, f32 pitch, f32 dist) {
    // The vector leads from the eye to the point, so subtracting it from the point gives the eye.
    // Yaw 0, pitch 0 and distance 10 give (0, 0, 10).
    const f32 cp = Port_cosf(-pitch);
    return Vec4{{{(cp * Port_sinf(yaw)) * dist, Port_sinf(-pitch) * dist, (cp * Port_cosf(yaw)) * dist, kZero}}};
}

f32 Facing(BtlChar *c) { return BtlUtil_WrapAngle(c->pose.rot.y + c->pose.rootRot.y); }

}  // namespace

// The running path stays untouched until ChrCam_StartCut; a second request before then replaces
// the first. In a tag battle, actions 180 to 191 drop the request.
void ChrCam_RequestCut(BtlChar *c, s32 table, s32 index) {
    if (TagBattle_Active()) {
        const int a = BtlAct_GetCurrent(c);
        if (a >= 180 && a <= 191) return;
    }
    c->cut.table = table;
    c->cut.index = index;
    BtlChar_SetFlag(c, BtlFlag::CutRequested);
}

// Deltas are the total change over the whole cut, not per frame. A usable node reference overrides
// its stored point or delta in ChrCam_CalcCut; -1 leaves it fixed.
void ChrCam_SetCut(BtlChar *c, const Vec4 *vecA, const Vec4 *vecADelta, const Vec4 *vecB, const Vec4 *vecBDelta,
                   const Vec4 *vecC, const Vec4 *vecCDelta, s32 nodeRefA, f32 valA, f32 valADelta, f32 valB,
                   f32 valBDelta, f32 valC, f32 valCDelta, s32 nodeRefA2, s32 nodeRefC, s32 nodeRefC2, s32 time,
                   s32 flags) {
    ChrCamCut &k = c->cut;
    k.vecA = *vecA;
    k.vecADelta = *vecADelta;
    k.vecB = *vecB;
    k.vecBDelta = *vecBDelta;
    k.vecC = *vecC;
    k.vecCDelta = *vecCDelta;
    k.nodeRefA = nodeRefA;
    k.nodeRefA2 = nodeRefA2;
    k.nodeRefC = nodeRefC;
    k.nodeRefC2 = nodeRefC2;
    k.valA = valA;
    k.valADelta = valADelta;
    k.valB = valB;
    k.valBDelta = valBDelta;
    k.valC = valC;
    k.valCDelta = valCDelta;
    k.timer = k.total = time;
    k.flags = flags;
    // Bits 0x1 and 0x8 act once at the start, 0x2 and 0x10 on each evaluated frame, 0x4 and 0x20
    // at the end.
    if (flags & 0x1) BtlChar_SetFlag(c, BtlFlag::CamSnap);
    if (flags & 0x8) BtlChar_SetFlag(c, BtlFlag::CamSlowRate);
}

void ChrCam_BlendToCut(BtlChar *c, const Vec4 *vecADelta, const Vec4 *vecBDelta, const Vec4 *vecCDelta,
                       s32 nodeRefA2, s32 nodeRefC2, f32 valADelta, f32 valBDelta, f32 valCDelta, s32 time,
                       s32 flags) {
    const ChrCamCut &k = c->cut;
    Vec4 a, b, cc;
    s32 refA, refC;
    f32 yaw, pitch, dist;
    if (k.timer > 0 || (k.flags & 0x80)) {
        // Sampled into locals because ChrCam_SetCut overwrites the record k refers to. With valA
        // 1.0, valADelta 0.5 and half the time gone, the new cut starts at yaw 1.25.
        const f32 t = Progress(k);
        a = Along(k.vecA, k.vecADelta, t);
        b = Along(k.vecB, k.vecBDelta, t);
        cc = Along(k.vecC, k.vecCDelta, t);
        refA = k.nodeRefA;
        refC = k.nodeRefC;
        yaw = k.valA + t * k.valADelta;
        pitch = k.valB + t * k.valBDelta;
        dist = k.valC + t * k.valCDelta;
    } else {
        const ChrCam &cam = c->cam;
        yaw = cam.rot.y;
        pitch = cam.rot.x;
        const Vec4 d = Sub(cam.target, cam.eye);
        dist = Port_sqrtf((d.x * d.x + d.y * d.y) + d.z * d.z);
        // ChrCam_CalcCut subtracts this same offset again, so the first frame lands on the present
        // eye. Using the point as the look point too reproduces the present yaw and pitch.
        const Vec4 o = EyeOffset(yaw, pitch, dist);
        a = Vec4{{{cam.eye.x + o.x, cam.eye.y + o.y, cam.eye.z + o.z, kOne}}};
        cc = a;
        b = cam.target;
        refA = refC = -1;
    }
    // Clearing 0x1 and 0x8 keeps ChrCam_SetCut from raising the snap and slow-rate flags when a
    // blend starts.
    ChrCam_SetCut(c, &a, vecADelta, &b, vecBDelta, &cc, vecCDelta, refA, yaw, valADelta, pitch, valBDelta, dist,
                  valCDelta, nodeRefA2, refC, nodeRefC2, time, flags & ~0x9);
}

// The end bits must be read before the flags are zeroed. Zeroing them also releases a cut held by
// 0x80.
void ChrCam_EndCut(BtlChar *c) {
    if (c->cut.flags & 0x4) BtlChar_SetFlag(c, BtlFlag::CamSnap);
    if (c->cut.flags & 0x20) BtlChar_SetFlag(c, BtlFlag::CamSlowRate);
    c->cut.timer = 0;
    c->cut.flags = 0;
}

int ChrCam_IsCutActive(BtlChar *c) {
    return c->cut.timer > 0 || (c->cut.flags & 0x80) || BtlChar_TestFlag(c, BtlFlag::CutRequested) ? 1 : 0;
}

// The request flag is cleared before the lookup, so a bad table or index drops the request without
// a retry and leaves the running cut alone.
void ChrCam_StartCut(BtlChar *c) {
    if (!BtlChar_TestFlag(c, BtlFlag::CutRequested)) return;
    BtlChar_ClearFlag(c, BtlFlag::CutRequested);
    const ChrCamCut &req = c->cut;
    u32 count = 0;
    GAddr table = 0;
    if (req.table == 1) {
        table = BtlChar_GetSharedCutTable(&count);
    } else if (req.table == 0) {
        if (BtlObj *o = BtlChar_GetObj(c)) table = BtlObj_GetCutTable(o, &count);
    }
    // The console reads any index; past the table's end lies other data.
    if (!table || req.index < 0 || static_cast<u32>(req.index) >= count) return;
    const ChrCamCutDef &def = Port_Ptr<ChrCamCutDef>(table)[req.index];
    const int me = c->objId, opp = BtlOpp_GetObjId(c);
    const f32 hMe = BtlCharApi_GetHeight(me), hOpp = BtlCharApi_GetHeight(opp);
    // These bits choose how the path is built and are separate from def.cutFlags: 0x80 here picks
    // the midpoint, while there it holds the cut after its time is up.
    const u16 f = def.flags;

    Vec4 vecA, vecADelta, vecB, vecC, vecCDelta;
    s32 refA = -1, refA2 = -1, refC = -1, refC2 = -1;
    f32 baseYaw, scale;
    if (f & 0x2) {
        Vec4 r;
        BtlOpp_GetTargetRot(c, &r);
        baseYaw = r.y;
        scale = hOpp;
        vecB = Centre(opp);
        // With live nodes the points are placeholders that ChrCam_CalcCut fills through the
        // references. Otherwise the positions are taken once, and the path does not follow later
        // movement.
        if (f & 0x1) {
            vecA = vecADelta = kOriginPoint;
            refA = def.nodeA | kOppRef;
            refA2 = def.nodeA2 | kOppRef;
        } else {
            vecA = Node(opp, def.nodeA);
            vecADelta = Sub(Node(opp, def.nodeA2), vecA);
        }
    } else if (f & 0x80) {
        baseYaw = Facing(c);
        scale = hMe < hOpp ? hOpp : hMe;
        if (f & 0x1) {
            vecA = vecADelta = kOriginPoint;
            refA = def.nodeA | kMidRef;
            refA2 = def.nodeA2 | kMidRef;
        } else {
            vecA = Point(Kind::Mid, def.nodeA, me, opp);
            vecADelta = Sub(Point(Kind::Mid, def.nodeA2, me, opp), vecA);
        }
        vecB = vecA;
    } else {
        baseYaw = Facing(c);
        scale = hMe;
        vecB = Centre(me);
        if (f & 0x1) {
            vecA = vecADelta = kOriginPoint;
            refA = def.nodeA;
            refA2 = def.nodeA2;
        } else {
            vecA = Node(me, def.nodeA);
            vecADelta = Sub(Node(me, def.nodeA2), vecA);
        }
    }
    const Kind kc = f & 0x8 ? Kind::Opp : f & 0x100 ? Kind::Mid : Kind::Own;
    const s32 bitC = kc == Kind::Opp ? kOppRef : kc == Kind::Mid ? kMidRef : 0;
    if (f & 0x4) {
        vecC = kOriginPoint;
        refC = def.nodeC | bitC;
    } else {
        // A fixed midpoint uses node 3 whatever def.nodeC says; the live branch keeps def.nodeC.
        vecC = Point(kc, kc == Kind::Mid ? 3 : def.nodeC, me, opp);
    }
    const Kind kc2 = f & 0x20 ? Kind::Opp : f & 0x200 ? Kind::Mid : Kind::Own;
    const s32 bitC2 = kc2 == Kind::Opp ? kOppRef : kc2 == Kind::Mid ? kMidRef : 0;
    if (f & 0x10) {
        vecCDelta = kOriginPoint;
        refC2 = def.nodeC2 | bitC2;
    } else {
        vecCDelta = Sub(Point(kc2, kc2 == Kind::Mid ? 3 : def.nodeC2, me, opp), vecC);
    }
    if ((f & 0x400) && scale < F32(0x41700000)) scale = F32(0x41700000);

    // Only the start yaw is wrapped, so a yawDelta of 360 degrees stays a full turn instead of
    // collapsing to none.
    const f32 valA = BtlUtil_WrapAngle(baseYaw + (def.yaw * kMathfPi) / kDeg);
    const f32 valADelta = (def.yawDelta * kMathfPi) / kDeg;
    const f32 valB = (def.pitch * kMathfPi) / kDeg;
    const f32 valBDelta = (def.pitchDelta * kMathfPi) / kDeg;
    // Distances are multiples of the scale: height 12 and dist 3 give 36, or 45 when bit 0x400
    // lifts the scale to 15.
    const f32 valC = scale * def.dist;
    const f32 valCDelta = scale * def.distDelta;
    // At 30 frames per second, 2 seconds give 60. Anything below 2 frames, zero and negative
    // included, becomes 1, so total stays above zero.
    s32 time = (def.seconds * F32(0x41F00000)).toInt();
    if (time < 2) time = 1;
    if (f & 0x40)
        ChrCam_BlendToCut(c, &vecADelta, &gChrCamCutAimDelta, &vecCDelta, refA2, refC2, valADelta, valBDelta,
                          valCDelta, time, def.cutFlags);
    else
        ChrCam_SetCut(c, &vecA, &vecADelta, &vecB, &gChrCamCutAimDelta, &vecC, &vecCDelta, refA, valA, valADelta, valB,
                      valBDelta, valC, valCDelta, refA2, refC, refC2, time, def.cutFlags);
}

// Each call uses up a frame of a running timer, so a second call in the same frame would shorten
// the cut.
void ChrCam_CalcCut(BtlChar *c, Vec4 *eye, Vec4 *rot, Vec4 *target) {
    ChrCamCut &k = c->cut;
    int me = c->objId, opp = BtlOpp_GetObjId(c);
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TestLeaderMidpoint)) {
        me = BattleSide_GetObjId(0);
        opp = BattleSide_GetObjId(1);
    }
    const bool frozen = BtlChar_TestFlag(c, BtlFlag::CutPointsFrozen) != 0;
    // Taken before the countdown: a 30-frame cut ends at 29/30 and reaches its full delta only if
    // bit 0x80 holds it at timer 0.
    const f32 t = Progress(k);

    // Refreshes a point from its reference; false when it was not read.
    auto refresh = [&](s32 ref, Vec4 *out) {
        if (!Usable(ref)) return false;
        Kind kind = KindOf(ref);
        if (kind == Kind::Opp && opp < 0) kind = Kind::Mid;
        // A frozen opponent point keeps its stored value yet counts as refreshed, so the aim point
        // is still updated. Midpoint references are re-read even while frozen.
        if (kind == Kind::Opp && frozen) return true;
        *out = Point(kind, ref & kNodeMask, me, opp);
        return true;
    };
    auto refreshDelta = [&](s32 ref, s32 first, const Vec4 &from, Vec4 *delta) {
        if (!Usable(ref)) return false;
        if (ref == first) {
            *delta = kOriginPoint;
            return true;
        }
        Kind kind = KindOf(ref);
        if (kind == Kind::Opp && opp < 0) kind = Kind::Mid;
        if (kind == Kind::Opp && frozen) return true;
        *delta = Sub(Point(kind, ref & kNodeMask, me, opp), from);
        return true;
    };
    // Points come before deltas, because a delta is measured from the point refreshed in this same
    // call.
    const bool a1 = refresh(k.nodeRefA, &k.vecA);
    refresh(k.nodeRefC, &k.vecC);
    const bool a2 = refreshDelta(k.nodeRefA2, k.nodeRefA, k.vecA, &k.vecADelta);
    refreshDelta(k.nodeRefC2, k.nodeRefC, k.vecC, &k.vecCDelta);
    // A live reference on point A replaces the stored aim point with its owner's centre. If both
    // ends are live, the end reference picks the owner.
    if (a1 || a2) {
        const Kind kind = KindOf(a2 ? k.nodeRefA2 : k.nodeRefA);
        if (kind == Kind::Opp)
            k.vecB = Centre(opp);
        else if (kind == Kind::Mid)
            k.vecB = Blend(Centre(opp), Centre(me));
        else
            k.vecB = Centre(me);
        k.vecBDelta = kOriginPoint;
    }

    *eye = Along(k.vecA, k.vecADelta, t);
    *target = Along(k.vecB, k.vecBDelta, t);
    const Vec4 look = Along(k.vecC, k.vecCDelta, t);
    const f32 yaw = k.valA + t * k.valADelta;
    const f32 pitch = k.valB + t * k.valBDelta;
    const f32 dist = k.valC + t * k.valCDelta;
    const Vec4 d = EyeOffset(yaw, pitch, dist);
    *eye = Vec4{{{eye->x - d.x, eye->y - d.y, eye->z - d.z, kOne}}};
    *rot = Vec4{};
    Vec4 n = Sub(look, *eye);
    const f32 len = Port_sqrtf((n.x * n.x + n.y * n.y) + n.z * n.z);
    if (len > F32(0x3A83126F)) {
        for (int i = 0; i < 3; ++i) {
            f32 v = n[i] / len;
            if (v < kMinusOne) v = kMinusOne;
            if (v > kOne) v = kOne;
            n[i] = v;
        }
        rot->x = Port_asinf(-n.y);
        // Looking straight up or down leaves no horizontal direction, so yaw stays 0; a direction
        // of (1, 0, 0) gives about 1.57.
        if (!(Abs(n.x) < F32(0x3A83126F) && Abs(n.z) < F32(0x3A83126F))) rot->y = Port_atan2f(n.x, n.z);
    }
    if (k.flags & 0x2) BtlChar_SetFlag(c, BtlFlag::CamSnap);
    if (k.flags & 0x10) BtlChar_SetFlag(c, BtlFlag::CamSlowRate);
    if (k.flags & 0x40) BtlChar_SetFlag(c, BtlFlag::CamPriority);
    if (k.timer > 0) {
        --k.timer;
        if (k.timer == 0 && !(k.flags & 0x80)) {
            // Must be tested before ChrCam_EndCut zeroes the flags.
            if (k.flags & 0x4) BtlChar_SetFlag(c, BtlFlag::CamSnapAtEnd);
            ChrCam_EndCut(c);
        }
    }
    // Skipped on the frame that ends the cut, as the flags are zero by then. The angle from the
    // facing to the eye-to-fighter line is negated and clamped: 0.8 with a limit of 0.5 stores
    // -0.5.
    if (k.flags & 0x100) {
        const f32 vx = c->pose.pos.x - c->cam.eye.x, vz = c->pose.pos.z - c->cam.eye.z;
        if (Abs(vx) > F32(0x3A83126F) || Abs(vz) > F32(0x3A83126F)) {
            const f32 L = ChrCam_GetSideLimit(c);
            f32 s = -BtlUtil_WrapAngle(Port_atan2f(vx, vz) - Facing(c));
            if (s < -L) s = -L;
            if (s > L) s = L;
            c->cam.side = s;
        }
    }
    BtlChar_SetFlag(c, BtlFlag::CutCamRan);
}

// Returns the number of failed checks out of five. The tag target, and fighter 2's cut and action,
// are not restored afterwards.
int ChrCam_TagRegression() {
    TagBattle_SetTarget(2, 3);
    BtlChar *c = BtlChar_Get(2);
    int failures = 0;
    if (c) {
        const int opp = BtlOpp_GetObjId(c);
        const Vec4 want = Blend(Node(c->objId, 3), Node(opp, 3));
        for (int check = 0; check < 4; ++check) {
            ChrCamCut &k = c->cut;
            k = ChrCamCut{};
            // With one reference live, the other points stay blank, so even a delta should equal
            // the midpoint itself.
            k.nodeRefA = k.nodeRefA2 = k.nodeRefC = k.nodeRefC2 = -1;
            s32 *refs[4] = {&k.nodeRefA, &k.nodeRefA2, &k.nodeRefC, &k.nodeRefC2};
            *refs[check] = kMidRef | 3;
            k.timer = k.total = 30;
            Vec4 eye, rot, target;
            ChrCam_CalcCut(c, &eye, &rot, &target);
            const Vec4 *got[4] = {&k.vecA, &k.vecADelta, &k.vecC, &k.vecCDelta};
            const Vec4 d = Sub(*got[check], want);
            if ((d.x * d.x + d.y * d.y) + d.z * d.z > F32(0x38D1B717)) ++failures;  // 0.01 squared
        }
        c->cut = ChrCamCut{};
        c->cut.flags = 0x80;
        c->act.current = 183;
        // Set directly, bypassing the refusal in ChrCam_RequestCut, so ChrCam_Update itself has to
        // end both the held cut and the request.
        BtlChar_SetFlag(c, BtlFlag::CutRequested);
        ChrCam_Update(c);
        if (ChrCam_IsCutActive(c)) ++failures;
    } else {
        failures = 5;
    }
    TEST_LINE(TagCameraGeometry, failures);
    std::fflush(stdout);
    return failures;
}
