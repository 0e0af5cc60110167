// Opponent queries and the per-frame mirror of the opponent's state flags.
#include "battle/fighter/btl_opp.h"

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_fvec.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_place.h"
#include "battle/fighter/btl_util.h"
#include "btl_char_private.h"

namespace {
// Returned as a time when the fighters are not closing in. It is finite, so callers can compare it
// with a limit as usual.
constexpr f32 kNever = F32(0x4B189680);  // 10000000.0

int OppIndex(BtlChar *chr) {
    // A tag battle looks its target up; otherwise the lowest bit is flipped, pairing player 0 with
    // 1.
    if (BtlChar_N().tagActive()) return BtlChar_N().tagTarget(chr->player);
    return chr->player ^ 1;
}
f32 HeightOf(BtlChar *c) { return c ? BtlCharApi_GetHeight(c->objId) : kZero; }
f32 RadiusOf(BtlChar *c) { return c ? BtlCharApi_GetRadius(c->objId) : kZero; }
// Frozen opponents of a tag-team battle stand still for their pursuers.
bool StandsStill(BtlChar *o) { return BtlChar_N().tagActive() && BtlChar_IsFrozen(o); }
}  // namespace

BtlChar *BtlOpp_Get(BtlChar *chr) {
    BtlChar *o = BtlChar_Get(OppIndex(chr));
    // A target that resolves to the fighter itself counts as no opponent, so callers must expect
    // null.
    return o == chr ? nullptr : o;
}

int BtlOpp_GetPlayer(BtlChar *chr) {
    BtlChar *o = BtlOpp_Get(chr);
    return o ? o->player : -1;
}

void BtlOpp_GetSnapPos(BtlChar *chr, Vec4 *out, int slot) {
    BtlChar *o = BtlOpp_Get(chr);
    if (o) BtlChar_GetSnapPos(o, out, slot);
    else *out = chr->pose.pos;
}
void BtlOpp_GetSnapRot(BtlChar *chr, Vec4 *out, int slot) {
    BtlChar *o = BtlOpp_Get(chr);
    if (o) BtlChar_GetSnapRot(o, out, slot);
    else *out = Vec4{};
}
// Position and rotation both come from slot 6, so they belong to the same snapshot.
void BtlOpp_GetTargetPos(BtlChar *chr, Vec4 *out) { BtlOpp_GetSnapPos(chr, out, 6); }
void BtlOpp_GetTargetRot(BtlChar *chr, Vec4 *out) { BtlOpp_GetSnapRot(chr, out, 6); }
f32 BtlOpp_GetTargetYaw(BtlChar *chr) {
    Vec4 r;
    BtlOpp_GetTargetRot(chr, &r);
    return r.y;
}

void BtlOpp_GetDelta(BtlChar *chr, Vec4 *out) {
    Vec4 t;
    // Runs from this fighter's live position to the opponent's saved one, so the result changes as
    // this fighter moves within the frame.
    BtlOpp_GetTargetPos(chr, &t);
    *out = fv::Sub(t, chr->pose.pos);
}

void BtlOpp_GetPoseVec30(BtlChar *chr, Vec4 *out) {
    // Reads pose.vel, while GetVelocity reads pose.move; the two are separate fields and not
    // interchangeable. A frozen tag opponent reports zero in both.
    BtlChar *o = BtlOpp_Get(chr);
    *out = o && !StandsStill(o) ? o->pose.vel : Vec4{};
}
void BtlOpp_GetVelocity(BtlChar *chr, Vec4 *out) {
    BtlChar *o = BtlOpp_Get(chr);
    *out = o && !StandsStill(o) ? o->pose.move : Vec4{};
}

f32 BtlOpp_GetDistance(BtlChar *chr) {
    if (!BtlOpp_Get(chr)) return kZero;
    Vec4 d;
    BtlOpp_GetDelta(chr, &d);
    return fv::Len(d);
}
f32 BtlOpp_GetDistanceXZ(BtlChar *chr) {
    Vec4 d;
    BtlOpp_GetDelta(chr, &d);
    return fv::LenXZ(d);
}
f32 BtlOpp_GetGapXZ(BtlChar *chr) {
    if (!BtlOpp_Get(chr)) return kZero;
    // Space between the body surfaces, not below zero: distance 10 with radii 3 and 4 leaves 3,
    // and distance 5 gives 0.
    f32 g = BtlOpp_GetDistanceXZ(chr) - RadiusOf(chr) - BtlOpp_GetRadius(chr);
    return g > kZero ? g : kZero;
}
f32 BtlOpp_GetRadius(BtlChar *chr) { return RadiusOf(BtlOpp_Get(chr)); }
f32 BtlOpp_GetHeight(BtlChar *chr) { return HeightOf(BtlOpp_Get(chr)); }
f32 BtlOpp_GetObjUnkFFC(BtlChar *chr) {
    BtlChar *o = BtlOpp_Get(chr);
    return o ? BtlCharApi_GetCenterHeight(o->objId) : kZero;
}
f32 BtlOpp_GetObjUnkFF8(BtlChar *chr) {
    BtlChar *o = BtlOpp_Get(chr);
    return o ? BtlCharApi_GetBodyUnkFF8(o->objId) : kZero;
}
f32 BtlOpp_GetHalfHeightDiff(BtlChar *chr) {
    if (!BtlOpp_Get(chr)) return kZero;
    // Own half height minus the opponent's. Added to a delta between feet, it gives the delta
    // between body centres: heights 18 and 10 add 4.
    return HeightOf(chr) * kHalf - BtlOpp_GetHeight(chr) * kHalf;
}

f32 BtlOpp_GetYaw(BtlChar *chr) {
    Vec4 d;
    BtlOpp_GetDelta(chr, &d);
    const f32 e = F32(0x38D1B717);  // 0.0001
    // Directly above or below there is no bearing, so the yaw is 0 and not the current facing.
    if (fv::Abs(d.x) < e && fv::Abs(d.z) < e) return kZero;
    return Port_atan2f(d.x, d.z);
}
f32 BtlOpp_GetYawFromFacing(BtlChar *chr) {
    // The facing includes the root's own rotation, so a result of 0 means the opponent is straight
    // ahead of the model.
    f32 facing = BtlUtil_WrapAngle(chr->pose.rot.y + chr->pose.rootRot.y);
    return BtlUtil_WrapAngle(BtlOpp_GetYaw(chr) - facing);
}
f32 BtlOpp_GetYawFromItsFacing(BtlChar *chr) {
    // Near 0 the fighter is behind the opponent, and near plus or minus pi it is in front of it.
    return BtlUtil_WrapAngle(BtlOpp_GetYaw(chr) - BtlOpp_GetTargetYaw(chr));
}

namespace {
f32 PitchOf(const Vec4 &d) {
    f32 l = fv::Len(d);
    if (l <= F32(0x3A83126F)) return kZero;  // 0.001
    // Negated because y grows downward: an opponent lower down gives a negative pitch. The length
    // test before it avoids dividing by zero.
    return -Port_asinf(d.y / l);
}
}  // namespace
f32 BtlOpp_GetPitch(BtlChar *chr) {
    Vec4 d;
    BtlOpp_GetDelta(chr, &d);
    return PitchOf(d);
}
f32 BtlOpp_GetPitchAdjusted(BtlChar *chr) {
    Vec4 d;
    BtlOpp_GetDelta(chr, &d);
    // Aims from body centre to body centre, where GetPitch compares the feet.
    d.y += BtlOpp_GetHalfHeightDiff(chr);
    return PitchOf(d);
}

f32 BtlOpp_GetClosingTime(BtlChar *chr) {
    Vec4 d;
    // Time until the two positions meet at the present speeds. Body radii are not taken off, so
    // contact comes earlier than the result.
    BtlOpp_GetDelta(chr, &d);
    f32 l = fv::Len(d);
    if (l < F32(0x3A83126F)) return kZero;
    Vec4 n = fv::Scale(d, kOne / l);
    f32 a = fv::Dot(chr->pose.move, n);
    // If this fighter is itself moving away, the answer is kNever even when the opponent is
    // catching up.
    if (a < kZero) return kNever;
    Vec4 v;
    BtlOpp_GetVelocity(chr, &v);
    // Own speed along the line less the opponent's: at distance 60, moving 8 against an opponent
    // fleeing at 2, the result is 60 / 6 = 10.
    f32 b = a - fv::Dot(v, n);
    if (b < F32(0x3A83126F)) return kNever;
    return l / b;
}

namespace {
// The current action and frame are reported once both fighters are past stage 5; before that the
// readers get the previous values, so the two queries below stay in step with each other.
bool BothPassed5(BtlChar *chr, BtlChar *o) { return BtlChar_GetStage(chr) > 5 && BtlChar_GetStage(o) > 5; }
}  // namespace
int BtlOpp_GetSeenAction(BtlChar *chr) {
    BtlChar *o = BtlOpp_Get(chr);
    if (!o) return -1;
    return BothPassed5(chr, o) ? o->act.current : o->act.prev;
}
int BtlOpp_GetSeenUnk964(BtlChar *chr) {
    BtlChar *o = BtlOpp_Get(chr);
    if (!o) return 0;
    return BothPassed5(chr, o) ? o->actionFrame : o->prevActionFrame;
}
int BtlOpp_GetParamByte2(BtlChar *chr) {
    BtlChar *o = BtlOpp_Get(chr);
    return o ? BtlParam_GetUnk2(o) : 0;
}
int BtlOpp_GetParamWord0(BtlChar *chr) {
    BtlChar *o = BtlOpp_Get(chr);
    return o ? BtlParam_GetUnk0(o) : 0;
}
f32 BtlOpp_GetUnk20F318(BtlChar *chr) {
    BtlChar *o = BtlOpp_Get(chr);
    return o ? BtlParam_GetUnkC7Scale(o) : kZero;
}
int BtlOpp_HasAbility(BtlChar *chr, int n) {
    BtlChar *o = BtlOpp_Get(chr);
    return o ? BtlMember_HasAbility(o, n) : 0;
}
int BtlOpp_GetObjId(BtlChar *chr) {
    BtlChar *o = BtlOpp_Get(chr);
    return o ? o->objId : -1;
}
BtlObj *BtlOpp_GetObj(BtlChar *chr) {
    BtlChar *o = BtlOpp_Get(chr);
    return o ? BtlChar_GetObj(o) : nullptr;
}
void BtlOpp_GetUnk15A0(BtlChar *chr, Vec4 *out) {
    BtlChar *o = BtlOpp_Get(chr);
    *out = o ? o->look.offset : Vec4{};
}
void BtlOpp_GetNodePos(BtlChar *chr, int node, Vec4 *out) {
    BtlChar *o = BtlOpp_Get(chr);
    if (o) BtlCharApi_GetNodePos(o->objId, node, out);
    else *out = Vec4{kZero, kZero, kZero, kOne};
}
void BtlOpp_GetObjVecFA0(BtlChar *chr, Vec4 *out) {
    BtlChar *o = BtlOpp_Get(chr);
    if (o) BtlChar_GetBodyPoint(o, out);
    else *out = Vec4{};
}
int BtlOpp_GetUnkD88(BtlChar *chr) {
    BtlChar *o = BtlOpp_Get(chr);
    return o ? o->unkD88 : 0;
}
int BtlOpp_GetClashCountB(BtlChar *chr) {
    BtlChar *o = BtlOpp_Get(chr);
    return o ? o->clashCountB : 0;
}

void BtlOpp_MirrorFlags(BtlChar *chr) {
    int oi = BtlChar_N().tagActive() ? BtlChar_N().tagTarget(chr->player) : (chr->player == 0 ? 1 : 0);
    // Clears the range first so that a flag drops when the opponent's does, even if there is no
    // opponent now. This relies on the enum order: a mirrored flag outside the range is not
    // cleared here.
    BtlChar_ClearFlagRange(chr, BtlFlag::OppInvisible, BtlFlag::F185);
    BtlChar *o = BtlChar_Get(oi);
    if (!o || o == chr) return;
    // Pairs of the opponent's flag and the flag set here. PushOut reads F173 and F174, so the F026
    // and F063 rows let both fighters treat a contact alike.
    static const BtlFlag kHeld[][2] = {{BtlFlag::Invisible, BtlFlag::OppInvisible},
                                       {BtlFlag::F026, BtlFlag::F173},
                                       {BtlFlag::F063, BtlFlag::F174},
                                       {BtlFlag::F133, BtlFlag::F179}};
    for (const auto &p : kHeld)
        if (BtlChar_TestFlag(o, p[0])) BtlChar_SetHeldFlag(chr, p[1]);
    if (BtlAct_IsTechniqueId(BtlAct_GetCurrent(o))) BtlChar_SetHeldFlag(chr, BtlFlag::OppInTechnique);
    if (BtlCharApi_IsInSkill(o->objId)) BtlChar_SetHeldFlag(chr, BtlFlag::OppInSkill);
    if (BtlChar_IsDead(o)) BtlChar_SetHeldFlag(chr, BtlFlag::OppDead);
    if (BtlChar_TestFlag(o, BtlFlag::CamHeld)) BtlChar_SetHeldFlag(chr, BtlFlag::CutPointsFrozen);
    if (BtlChar_TestFlag(o, BtlFlag::F038)) BtlChar_SetHeldFlag(chr, BtlFlag::LockOnBlockC);
    // Acts at once by ending this fighter's camera cut instead of storing a flag.
    if (BtlChar_TestFlag(o, BtlFlag::F039)) ChrCam_EndCut(chr);
    // Same pair layout as above, but these are set with SetFlag rather than SetHeldFlag, so choose
    // the table by how the flag is meant to be set.
    static const BtlFlag kPulse[][2] = {
        {BtlFlag::F144, BtlFlag::F181},           {BtlFlag::StageContact2, BtlFlag::F182},
        {BtlFlag::StageContact3, BtlFlag::F183},  {BtlFlag::F040, BtlFlag::CamWidePitch},
        {BtlFlag::CamFixedB, BtlFlag::CamFixedA}, {BtlFlag::F146, BtlFlag::F185}};
    for (const auto &p : kPulse)
        if (BtlChar_TestFlag(o, p[0])) BtlChar_SetFlag(chr, p[1]);
}
