// Placeholders of the fighter's parts still being built: members and gauges, opponent queries,
// placement, animation, movement, status, sounds and the partner object.
#include "battle/btl_act.h"
#include "battle/btl_char.h"
#include "battle/btl_obj_anim.h"
#include "battle/btl_seq.h"
#include "port/pending.h"
#include "vu0/vu0.h"

// No opponent queries or placement yet: the opponent is never within range.
PENDING f32 BtlOpp_GetDistance(BtlChar *) { return F32(0x7F7FFFFF); }
PENDING f32 BtlChar_GetSpacing(BtlChar *, int) { return kZero; }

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
PENDING void BtlChar_GetSnapDelta(BtlChar *, Vec4 *out, int, int) { *out = Vec4{}; }
PENDING void BtlAnim_Play(BtlChar *chr, int anim, f32) { chr->anim.cur = anim; }
PENDING void BtlAnim_FlushRequest(BtlChar *) {}
PENDING u32 BtlAnim_GetFlags(int) { return 0; }
PENDING int BtlAnim_TestAttr(BtlChar *chr, u64 mask) {
    BtlObj *obj = BtlChar_GetObj(chr);
    return obj && chr->prevStall < 1 ? BtlObjAnim_TestEvent(obj, mask) : 0;
}
PENDING void BtlAnim_SetObjRate(BtlChar *, f32) {}
PENDING void BtlAnim_SetRate(BtlChar *chr, f32 rate) { chr->scale = rate; }
PENDING void BtlMove_UpdateAction(BtlChar *) {}
PENDING void BtlMove_PushOut(BtlChar *) {}
PENDING void BtlMove_ApplyOrbit(BtlChar *) {}
PENDING void BtlMove_ClampToStage(BtlChar *) {}
PENDING void BtlMove_UpdateAnimVoice(BtlChar *) {}
PENDING int BtlOpp_GetPlayer(BtlChar *chr) { return chr->player ^ 1; }
PENDING void BtlOpp_MirrorFlags(BtlChar *) {}
PENDING void BtlPartner_Update(BtlChar *) {}
PENDING void BtlPartner_UpdateEvents(BtlChar *) {}
PENDING void BtlPartner_Release(BtlChar *chr) { chr->partner.active = 0; }
PENDING void BtlFx_UpdateRoster() {}
PENDING void BtlFx_UpdateObjEvents(BtlChar *) {}
PENDING void BtlFx_UpdateAll(BtlChar *) {}
PENDING void BtlFx_UpdateAfterHits(BtlChar *) {}
PENDING void BtlFx_UpdatePostScene(BtlChar *) {}
PENDING void BtlFx_UpdateLate(BtlChar *) {}
// Ten bars of health, full ki range, one blast stock; with init the set-up's percentage of health.
PENDING void BtlMember_LoadParams(BtlChar *chr, int m, int init, f32 healthPct, int variant) {
    if (m < 0 || m >= kBtlMembers) return;
    BtlMemberGauge &g = chr->members[m].gauge;
    g.kiMax = 100000;
    g.blastMax = 100000;
    if (!init) return;
    g.commonForm = g.fused = 0;
    g.healthMax = 100000;
    g.health = (healthPct * f32::fromInt(g.healthMax) / F32(0x42C80000)).toInt();  // 100.0
    if (g.health < 1) g.health = 1;
    g.ki = g.blast = g.maxPower = 0;
    g.variant = variant;
}
PENDING int BtlMember_GetSwitchTarget(BtlChar *chr) { return chr->switchTarget; }
PENDING f32 BtlMember_GetTeamHealthRatio(BtlChar *chr) {
    const BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
    return g.healthMax < 1 ? kZero : f32::fromInt(g.health) / f32::fromInt(g.healthMax);
}
PENDING void BtlMember_AddHealth(BtlChar *chr, int amount) {
    BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
    g.health = g.health + amount < g.healthMax ? g.health + amount : g.healthMax;
}
PENDING void BtlMembers_UpdateQueuedDamage() {}
PENDING void BtlStat_Reset(BtlChar *chr) {
    for (BtlStatMod &s : chr->stat) s = BtlStatMod{};
}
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
// Gauges as the battle loop reads them: nothing healed.
PENDING void BtlMember_AddHealth(int actor, int amount) { PENDING_NOTE(2, actor, amount); }
// Member gauge operations in their plain form (no queued damage, rules or events).
PENDING int BtlMember_Damage(BtlChar *chr, int amount, u32 flags) {
    PENDING_NOTE(2, amount, int(flags));
    BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
    const int dealt = amount < g.health ? amount : g.health;
    g.health -= dealt;
    return dealt;
}
PENDING int BtlMember_AddKi(BtlChar *chr, int amount) {
    BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
    if (amount <= 0) return 0;
    g.ki += amount;
    if (g.ki <= g.kiMax) return 0;
    const int excess = g.ki - g.kiMax;
    g.ki = g.kiMax;
    return excess;
}
PENDING int BtlMember_DrainKi(BtlChar *chr, int amount) {
    BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
    if (amount < 1) return 0;
    const int removed = g.ki < amount ? g.ki : amount;
    g.maxPower = 0;
    g.ki = g.ki - amount > 0 ? g.ki - amount : 0;
    return removed;
}
PENDING void BtlMember_AddBlast(BtlChar *chr, int amount) {
    BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
    g.blast = g.blast + amount < g.blastMax ? g.blast + amount : g.blastMax;
}
PENDING void BtlMember_SubBlast(BtlChar *chr, int amount) {
    BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
    g.blast = g.blast - amount > 0 ? g.blast - amount : 0;
}
PENDING int BtlMember_HealingMaximum(BtlChar *chr, int member) {
    return member >= 0 && member < kBtlMembers ? chr->members[member].gauge.healthMax : 0;
}
PENDING int BtlMember_CountAlive(BtlChar *chr) {
    int n = 0;
    for (int i = 0; i < chr->memberCount && i < kBtlMembers; ++i)
        if (chr->members[i].present && chr->members[i].gauge.health > 0) ++n;
    return n;
}
PENDING int BtlMember_SetSwitchTarget(BtlChar *chr, int member) {
    if (member < 0 || member >= chr->memberCount || member == chr->active || !chr->members[member].present ||
        chr->members[member].gauge.health <= 0)
        return 0;
    chr->switchTarget = member;
    return 1;
}
// The opponent is the other fighter of the pair; its object gives no nodes yet.
PENDING int BtlOpp_GetObjId(BtlChar *chr) {
    BtlChar *o = BtlChar_Get(BtlOpp_GetPlayer(chr));
    return o ? o->objId : -1;
}
PENDING void BtlOpp_GetNodePos(BtlChar *chr, int node, Vec4 *out) {
    BtlCharApi_GetNodePos(BtlOpp_GetObjId(chr), node, out);
}
PENDING void BtlOpp_GetDelta(BtlChar *chr, Vec4 *out) {
    BtlChar *o = BtlChar_Get(BtlOpp_GetPlayer(chr));
    *out = Vec4{};
    if (!o) return;
    out->x = o->pose.pos.x - chr->pose.pos.x;
    out->y = o->pose.pos.y - chr->pose.pos.y;
    out->z = o->pose.pos.z - chr->pose.pos.z;
}
PENDING int BtlMove_IsBlockedByOpponent(BtlChar *) { return 0; }
PENDING int BtlStat_GetMod(BtlChar *, int) { return 0; }
// No positional sounds yet.
PENDING void BtlCharSnd_RequestAt(const Vec4 *, int kind, int id, f32, f32) { PENDING_NOTE(2, kind, id); }
PENDING s32 BtlCharSnd_GetBankMask(int) { return 0; }
PENDING void BtlPartner_Attach(BtlChar *chr, int slot, int objId) { PENDING_NOTE(3, chr->player, slot, objId); }
