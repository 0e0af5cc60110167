// Placeholders of the fighter state until its sound part is built: no sound loops run.
#include "battle/btl_act.h"
#include "battle/btl_char.h"
#include "battle/btl_seq.h"
#include "port/pending.h"
#include "port/mathf.h"
#include "vu0/vu0.h"

// Gives the rest of the battle fixed answers, so that it sees an idle fighter. Most functions here
// ignore their arguments and return a constant, and others pass their numbers to PENDING_NOTE and
// change nothing. A smaller group works on real BtlChar records, taken directly or looked up with
// BtlChar_FindByObjId, and has a fallback for a missing record. The gauge functions share one
// member gauge: BtlMember_LoadParams must have set healthMax before health can be raised or read
// as a ratio. Opponent queries that look at a record find it through Opp.
PENDING int BtlCharApi_GetSoundCount(int) { return 0; }
// The three outputs stay unwritten. A caller that loops up to the count above never gets here,
// because that count is 0.
PENDING void BtlCharApi_GetSound(int, int, s32 *, s32 *, s32 *) {}

// No opponent queries or placement yet: the opponent is never within range.
PENDING f32 BtlOpp_GetDistance(BtlChar *) { return F32(0x7F7FFFFF); }
PENDING f32 BtlChar_GetSpacing(BtlChar *, int) { return kZero; }
// No fighter: not locked on, facing +z at the origin, standing still, never in a technique.
PENDING int BtlCharApi_IsLockedOn(int) { return 0; }
// The result is a zero vector and not a unit direction, so a caller that divides by its length has
// to handle zero.
PENDING void BtlCharApi_CalcAimDir45(int, const Vec4 *, Vec4 *out) { *out = Vec4{}; }
PENDING void BtlCharApi_GetRot(int, Vec4 *out) { *out = Vec4{}; }
PENDING void BtlCharApi_GetNodePos(int, int, Vec4 *out) {
    *out = Vec4{};
    // A position needs w = 1 for a matrix's translation to act on it; with w = 0 it would be
    // turned but not moved.
    out->w = kOne;
}
PENDING int BtlCharApi_GetOpponentObjId(int) { return 0; }
PENDING void BtlCharApi_GetFrameMove(int, Vec4 *out) { *out = Vec4{}; }
PENDING int BtlCharApi_IsInTechnique(int) { return 0; }
PENDING f32 BtlCharApi_GetActionFrame(int) { return kZero; }
PENDING int BtlCharApi_TestFlagA4(int) { return 0; }

// The fighter's other parts until they are built: no placement, look, animation, movement,
// partner object, effects or sounds act; the gauges get plain values.
PENDING void BtlChar_PoseToObj(BtlChar *, int) {}
PENDING void BtlChar_ObjToPose(BtlChar *) {}
PENDING void BtlChar_PlaceAtStart(BtlChar *) {}
PENDING void BtlChar_PlaceRestart(BtlChar *) {}
PENDING void BtlChar_PlaceCenter(BtlChar *) {}
PENDING void BtlChar_PlaceRelative(BtlChar *) {}
PENDING void BtlChar_PlaceOnPath(BtlChar *) {}
PENDING void BtlChar_PlaceCenterHigh(BtlChar *) {}
PENDING void BtlChar_PlaceSaved(BtlChar *) {}
PENDING void BtlChar_PlaceWarp(BtlChar *) {}
PENDING void BtlChar_SetLookEnabled(BtlChar *chr, int enabled) { chr->look.enabled = enabled; }
PENDING void BtlChar_ResetLook(BtlChar *) {}
PENDING void BtlChar_UpdateLean(BtlChar *) {}
PENDING void BtlChar_UpdateLookOffset(BtlChar *) {}
PENDING void BtlChar_UpdateHead(BtlChar *) {}
PENDING void BtlChars_UpdateHold() {}
PENDING void BtlChars_Snapshot(int) {}
// BtlChars_Snapshot stores nothing, so the difference between two snapshots is given as zero,
// which reads as no movement.
PENDING void BtlChar_GetSnapDelta(BtlChar *, Vec4 *out, int, int) { *out = Vec4{}; }
// Only the id is kept. The float argument is dropped and no frame position is started, but code
// that compares anim.cur sees the new animation at once.
PENDING void BtlAnim_Play(BtlChar *chr, int anim, f32) { chr->anim.cur = anim; }
PENDING void BtlAnim_FlushRequest(BtlChar *) {}
PENDING void BtlAnim_SetObjRate(BtlChar *, f32) {}
// The rate is held in chr->scale and not in chr->anim, so everything that reads scale sees it too.
PENDING void BtlAnim_SetRate(BtlChar *chr, f32 rate) { chr->scale = rate; }
PENDING void BtlMove_UpdateAction(BtlChar *) {}
PENDING void BtlMove_PushOut(BtlChar *) {}
PENDING void BtlMove_ApplyOrbit(BtlChar *) {}
PENDING void BtlMove_ClampToStage(BtlChar *) {}
PENDING void BtlMove_UpdateAnimVoice(BtlChar *) {}
// Flipping the lowest bit pairs the players: 0 gives 1 and 1 gives 0. Opp uses the result as the
// index of the other fighter's record.
PENDING int BtlOpp_GetPlayer(BtlChar *chr) { return chr->player ^ 1; }
PENDING void BtlOpp_MirrorFlags(BtlChar *) {}
PENDING void BtlPartner_Update(BtlChar *) {}
PENDING void BtlPartner_UpdateEvents(BtlChar *) {}
// Clears the flag alone; the other fields of chr->partner keep their values.
PENDING void BtlPartner_Release(BtlChar *chr) { chr->partner.active = 0; }
PENDING void BtlFx_UpdateRoster() {}
PENDING void BtlFx_UpdateObjEvents(BtlChar *) {}
PENDING void BtlFx_UpdateAll(BtlChar *) {}
PENDING void BtlFx_UpdateAfterHits(BtlChar *) {}
PENDING void BtlFx_UpdatePostScene(BtlChar *) {}
PENDING void BtlFx_UpdateLate(BtlChar *) {}
// Ten bars of health, full ki range, one blast stock; with init the set-up's percentage of health.
PENDING void BtlMember_LoadParams(BtlChar *chr, int m, int init, f32 healthPct, int variant) {
    // An index outside 0..kBtlMembers - 1 is dropped before members[m] is formed, and all gauges
    // stay as they were.
    if (m < 0 || m >= kBtlMembers) return;
    BtlMemberGauge &g = chr->members[m].gauge;
    // These two limits are set on every call, even with init 0, while the current values are left
    // alone, so a reload keeps a member's health, ki and blast. healthMax is set only with init,
    // so a member's first load needs it.
    g.kiMax = 100000;
    g.blastMax = 100000;
    if (!init) return;
    g.commonForm = g.fused = 0;
    g.healthMax = 100000;
    // healthPct is a percentage: 75 gives 75 * 100000 / 100 = 75000. healthMax has to be set
    // before this line because it is a factor here.
    g.health = (healthPct * f32::fromInt(g.healthMax) / F32(0x42C80000)).toInt();  // 100.0
    // A percentage of 0, or one too small to give a whole unit, still leaves 1 health, so a member
    // never starts at zero.
    if (g.health < 1) g.health = 1;
    g.ki = g.blast = g.maxPower = 0;
    g.variant = variant;
}
PENDING int BtlMember_GetSwitchTarget(BtlChar *chr) { return chr->switchTarget; }
// Looks at the active member alone and does not add up the team: 25000 of 100000 gives 0.25.
PENDING f32 BtlMember_GetTeamHealthRatio(BtlChar *chr) {
    const BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
    // A gauge that was never loaded with init can have a maximum of 0; it reports 0 instead of
    // being divided by.
    return g.healthMax < 1 ? kZero : f32::fromInt(g.health) / f32::fromInt(g.healthMax);
}
PENDING void BtlMember_AddHealth(BtlChar *chr, int amount) {
    BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
    // The sum is capped at the maximum: 90000 + 20000 with healthMax 100000 gives 100000. Only the
    // upper end is limited here.
    g.health = g.health + amount < g.healthMax ? g.health + amount : g.healthMax;
}
PENDING void BtlMembers_UpdateQueuedDamage() {}
PENDING void BtlStat_Reset(BtlChar *chr) {
    for (BtlStatMod &s : chr->stat) s = BtlStatMod{};
}
// Zeroes the frame part of each modifier; the other fields last until BtlStat_Reset replaces the
// whole entry.
PENDING void BtlStat_ClearFrameMods(BtlChar *chr) {
    for (BtlStatMod &s : chr->stat) s.frame = 0;
}
PENDING void BtlCharSnd_Init() {}
PENDING void BtlCharSnd_ClearRequests() {}
PENDING void BtlCharSnd_PlayRequests() {}
PENDING void BtlCharSnd_PlayTechSounds(BtlChar *) {}
PENDING void BtlCharSnd_PlayVoice(BtlChar *, int) {}
PENDING void BtlCharSnd_PlayOwn(BtlChar *, int) {}
PENDING void BtlCharSnd_StopOwn(BtlChar *, int) {}
PENDING int BtlCtrl_CanAct(int) { return 0; }
// For an unknown object id the result is all zero, w included, unlike BtlCharApi_GetCamPose, whose
// fallback position has w = 1.
PENDING void BtlCharApi_GetBasePos(int objId, Vec4 *out) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    *out = c ? c->pose.pos : Vec4{};
}
PENDING int BtlCharApi_IsChanging(int objId) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    if (!c) return 0;
    int a = c->act.current;
    // Both ends of the range count: 236 and 248 give 1, while 249 and 258 give 0. Ids 259 and 260
    // are added singly.
    return (a >= 236 && a <= 248) || a == 259 || a == 260;
}
// Detects the step into a technique: the current action must be one and the previous action must
// not. Going from one technique straight to another therefore gives 0, and so does an unknown
// object.
PENDING int BtlCharApi_EnteredTechnique(int objId) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    return c && BtlAct_IsTechniqueId(c->act.current) && !BtlAct_IsTechniqueId(c->act.prev);
}
// Needs both an action id from 253 to 258 and flag 8. The action range alone is not enough, and a
// missing record gives 0.
PENDING int BtlCharApi_IsSkillStart(int objId) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    return c && c->act.current >= 253 && c->act.current <= 258 && BtlChar_TestFlag(c, 8);
}
// Gauges as the battle loop reads them: no health, nothing healed.
PENDING int BtlCharApi_GetHp(int) { return 0; }
// Health and maximum are both 0, so code that forms a ratio from them has to test for zero first.
PENDING int BtlCharApi_GetHpMax(int) { return 0; }
// This overload takes an actor number instead of a record and only notes the call. The BtlChar
// overload above is the one that changes a gauge. The first number given to PENDING_NOTE is the
// count of values after it, and the two must match.
PENDING void BtlMember_AddHealth(int actor, int amount) { PENDING_NOTE(2, actor, amount); }

// Battle scene steps: each notes its call.
PENDING int BtlCharApi_IsFighter(int) { return 0; }
PENDING f32 BtlCharApi_GetHeight(int) { return kZero; }
PENDING int BtlCharApi_IsFrozen(int) { return 0; }
PENDING int BtlCharApi_AnyFrozen() { return 0; }
PENDING int BtlCharApi_IsInRushSequence(int) { return 0; }
PENDING int BtlCharApi_IsHidden(int) { return 0; }
PENDING int BtlCharApi_AnyCamPriority() { return 0; }
// Answers yes, unlike the queries around it, so a caller that leaves out fighters not shown still
// keeps this one.
PENDING int BtlCharApi_IsCamShown(int) { return 1; }
// -1 stands for none, as in the lookups below that find no record.
PENDING int BtlCharApi_GetChara(int) { return -1; }
PENDING int BtlCharApi_HasWeaponOut(int) { return 0; }
// Identity agrees with BtlCharApi_GetNodePos: the node sits unturned at the origin, and a point
// put through the matrix comes out unchanged.
PENDING void BtlCharApi_GetNodeMtx(int, int, Mtx44 *out) { Mtx_StoreIdentity(out); }
PENDING f32 BtlCharApi_GetSpeed(int) { return kZero; }
PENDING f32 BtlCharApi_GetFallSpeed(int) { return kZero; }
PENDING GAddr BtlCharApi_GetPlayerObjUnk58(int) { return 0; }
PENDING int BtlCharApi_IsTargetBelowHalfHp(int, int) { return 0; }
PENDING int BtlCharApi_CanTechniqueFinish(int, int) { return 0; }
PENDING void BtlCharApi_SetHeldFlagAB(int objId) { PENDING_NOTE(1, objId); }

// Operations of battle scripts: each notes its call.
PENDING int BtlCtrl_GetActiveMember(int) { return 0; }
// Only the side is noted. The vector is not read and no fighter record moves; BtlCtrl_SetRot does
// the same.
PENDING void BtlCtrl_SetPos(int side, const Vec4 *pos) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_SetRot(int side, const Vec4 *dir) { PENDING_NOTE(1, side); }
// The note holds side, type and mode; value is left out of it.
PENDING void BtlCtrl_PlayMotion(int side, int type, int mode, int value) { PENDING_NOTE(3, side, type, mode); }
// Gives 0 even right after BtlCtrl_PlayMotion, so a wait for the motion's end is over at its first
// test.
PENDING int BtlCtrl_IsMotionPlaying(int) { return 0; }
PENDING void BtlCtrl_StopMotion(int side) { PENDING_NOTE(1, side); }
PENDING int BtlCtrl_IsAction4(int) { return 0; }
PENDING void BtlCtrl_SetAuraOn(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_SetAuraOff(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_SetChargeFx(int side, int on) { PENDING_NOTE(2, side, on); }
PENDING void BtlCtrl_BurstChargeFx(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_SetHidden(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_ClearHidden(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_SetFlag10D(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_ClearFlag10D(int side) { PENDING_NOTE(1, side); }
PENDING void BtlCtrl_ReloadMemberBonus(int side, int member) { PENDING_NOTE(2, side, member); }
PENDING void BtlCtrl_ReloadMemberAbilities(int side, int member) { PENDING_NOTE(2, side, member); }
// The gauge is not touched. The amount is turned into an integer for the note, so a fraction does
// not show there; the other gauge calls below do the same.
PENDING void BtlCtrl_AddHp(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_RaiseHp(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_LowerHp(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_AddKi(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_RaiseKi(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_LowerKi(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_AddBlast(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_RaiseBlast(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_LowerBlast(int side, int member, f32 v) { PENDING_NOTE(3, side, member, v.toInt()); }
PENDING void BtlCtrl_SetMaxPower(int side, int on) { PENDING_NOTE(2, side, on); }
// The fighter's record keeps its form, and the result is 0 whatever id is asked for. BtlCtrl_Fuse
// and BtlCtrl_ChangeMember answer alike.
PENDING int BtlCtrl_Transform(int side, int id) { PENDING_NOTE(2, side, id); return 0; }
PENDING int BtlCtrl_Fuse(int side, int id) { PENDING_NOTE(2, side, id); return 0; }
PENDING int BtlCtrl_ChangeMember(int side, int member) { PENDING_NOTE(2, side, member); return 0; }
// With 1, a script that waits until the fighter can be interrupted goes on at once.
PENDING int BtlCtrl_IsInterruptible(int) { return 1; }
PENDING void BtlCtrl_ForceReaction(int side, int kind) { PENDING_NOTE(2, side, kind); }
PENDING void BtlCtrl_UseTechnique(int side, int slot) { PENDING_NOTE(2, side, slot); }
PENDING void BtlCtrl_ForceFlag11x(int side, int on) { PENDING_NOTE(2, side, on); }
PENDING f32 BtlCharApi_GetRadius(int) { return kZero; }
PENDING void BtlCharApi_ObjSetMaskBit3(int objId) { PENDING_NOTE(1, objId); }
PENDING void BtlCharApi_ObjClearMaskBit3(int objId) { PENDING_NOTE(1, objId); }
PENDING int BtlCharApi_ObjTestAttr(int, int) { return 0; }
PENDING int BtlCharApi_ObjGetAttrKind(int, int) { return 0; }
PENDING int BtlCharApi_GetPartnerObjId(int) { return -1; }

// The fighters' poses and end flags as the battle sequence uses them: poses are reached at once,
// nobody is down and no fighter decides the battle.
PENDING void BtlCtrl_StartEntrance(int) {}
PENDING void BtlCtrl_EndEntrance(int) {}
// The calls that start a pose do nothing, so an answer of 0 would hold up a sequence that waits
// for the pose forever.
PENDING int BtlCtrl_IsPoseReached(int) { return 1; }
PENDING void BtlCtrl_StartWinPose(int) {}
PENDING void BtlCtrl_StartLosePose(int) {}
PENDING int BtlCtrl_TestFlag7(int) { return 0; }
PENDING int BtlCtrl_IsTeamDead(int) { return 0; }
PENDING int BtlCharApi_AnyHasFlag128() { return 0; }
PENDING int BtlCharApi_HasMemberUnk70(int) { return 0; }

// No blinding yet: nobody is blinded.
PENDING f32 BtlCharApi_GetBlindRatio(int) { return kZero; }

// No fighter yet: no facing.
PENDING void BtlCharApi_GetDir(int, Vec4 *out) { *out = Vec4{}; }

// The camera queries, read straight from the records until the character API is built.
PENDING int BtlCharApi_HasCamPriority(int objId) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    return c && BtlChar_TestFlag(c, 211) ? 1 : 0;
}
// Both outputs are written on every path, so they can be used without testing the result. The
// result is cam.hit, which may be 0 for a record that exists, so 0 does not prove that the object
// is missing.
PENDING int BtlCharApi_GetCamPose(int objId, Vec4 *pos, Vec4 *rot) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    if (!c) {
        *pos = Vec4{kZero, kZero, kZero, kOne};
        *rot = Vec4{};
        return 0;
    }
    *pos = c->cam.pos;
    *rot = c->cam.rot;
    return c->cam.hit;
}
// Copies cam.bodyCenter; without a record the result is the origin as a point, with w = 1.
PENDING void BtlCharApi_GetCamUnk460(int objId, Vec4 *out) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    *out = c ? c->cam.bodyCenter : Vec4{kZero, kZero, kZero, kOne};
}
PENDING int BtlCharApi_GetMgrUnk134() { return 0; }
PENDING f32 BtlCharApi_GetBodyUnk1000(int) { return kOne; }
// A miss gives -1 because 0 is a real player number.
PENDING int BtlCharApi_GetPlayer(int objId) {
    BtlChar *c = BtlChar_FindByObjId(objId);
    return c ? c->player : -1;
}
// The opponent stands where the other fighter's pose is.
static BtlChar *Opp(BtlChar *chr) { return BtlChar_Get(BtlOpp_GetPlayer(chr)); }
// Without an opponent the fighter's own position is given, so the target lies at distance zero and
// not at some far origin.
PENDING void BtlOpp_GetTargetPos(BtlChar *chr, Vec4 *out) {
    BtlChar *o = Opp(chr);
    *out = o ? o->pose.pos : chr->pose.pos;
}
// Here the fallback is a zero rotation, not the fighter's own.
PENDING void BtlOpp_GetTargetRot(BtlChar *chr, Vec4 *out) {
    BtlChar *o = Opp(chr);
    *out = o ? o->pose.rot : Vec4{};
}
PENDING f32 BtlOpp_GetHalfHeightDiff(BtlChar *) { return kZero; }
// The angle is measured from +z towards +x and height is ignored: an opponent straight along +z
// gives 0, one straight along +x gives about 1.571. Passing x first and z second to atan2 is what
// makes +z the zero direction. A missing opponent also gives 0.
PENDING f32 BtlOpp_GetYaw(BtlChar *chr) {
    BtlChar *o = Opp(chr);
    if (!o) return kZero;
    return Port_atan2f(o->pose.pos.x - chr->pose.pos.x, o->pose.pos.z - chr->pose.pos.z);
}
PENDING int BtlOpp_GetObjId(BtlChar *chr) {
    BtlChar *o = Opp(chr);
    return o ? o->objId : -1;
}
// The count is set to 0 together with the null address, so a loop over the table ends before the
// address is followed.
PENDING GAddr BtlChar_GetSharedCutTable(u32 *count) {
    *count = 0;
    return 0;
}
