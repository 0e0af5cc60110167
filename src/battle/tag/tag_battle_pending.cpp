// Placeholder of the tag-team battle layer until it is built: no tag-team battle ever runs.
#include <cstdio>

#include "battle/fighter/btl_anim.h"
#include "battle/flow/btl_seq.h"
#include "battle/flow/tag_online.h"
#include "battle/tag/tag_battle.h"
#include "devtest/tag_audit.h"
#include "port/core/pending.h"
#include "port/core/test_lines.h"

PENDING int TagBattle_Preparing(int) { return 0; }
PENDING int TagFusion_Pad(int, int pad) { return pad; }

// Nobody fused away, the fusion hooks leave the change to the fighter.
PENDING int TagFusion_Absent(int) { return 0; }
PENDING void TagFusion_BeforeModelLoaded(BtlMgrChr *) {}
PENDING int TagFusion_OnModelLoaded(BtlMgrChr *) { return 0; }
PENDING void TagFusion_AfterModelLoaded(BtlMgrChr *) {}
// No added rules: the record is built but no match ever starts with it.
PENDING u64 QorGameplay_MakeRules(int counter, int bombardment, int) {
    u64 flags = (counter ? 1u : 0u) | (bombardment ? 2u : 0u);
    return flags << 32 | 2u;
}
PENDING int QorGameplay_BeginMatch(const u64 *, int) { return 0; }
PENDING void QorGameplay_EndMatch() {}
PENDING void QorSwiftCounter2_Reset() {}
PENDING BtlObj *QorSwiftCounter2_ModelOverride(BtlMgrChr *) { return nullptr; }
// Battle lifecycle and frame steps: each notes its call.
PENDING void TagBattle_ClearDevRules() { PENDING_NOTE(); }
PENDING void TagFusion_Reset() { PENDING_NOTE(); }
PENDING void TagFusion_End() { PENDING_NOTE(); }
PENDING void TagBattle_SetHerbs(int actor, int count) { PENDING_NOTE(2, actor, count); }
PENDING int TagBattle_Herbs(int) { return 0; }
PENDING void TagAssist_Reset() { PENDING_NOTE(); }
PENDING void TagRevive_Reset() { PENDING_NOTE(); }
PENDING int TagFusion_CPUWaiting(int) { return 0; }
PENDING void TagFusion_ReadPads() { PENDING_NOTE(); }
PENDING int TagRelay_Eligible(int, int) { return 0; }
// No relay pursuit yet: the homing dash keeps its own speed.
PENDING f32 TagRelay_RushScale(int) { return kOne; }
PENDING void TagAssist_ReadPads() { PENDING_NOTE(); }
PENDING void TagFusion_TestInput() { PENDING_NOTE(); }
PENDING void TagRevive_PrepareInput() { PENDING_NOTE(); }
PENDING void TagAssist_PrepareInput() { PENDING_NOTE(); }
PENDING void TagFusion_Update() { PENDING_NOTE(); }
PENDING void TagAssist_Update() { PENDING_NOTE(); }
PENDING void TagRevive_Update() { PENDING_NOTE(); }
PENDING int TagFusion_InputActor(int actor) { return actor; }
PENDING int TagAssist_JointEnabled() { return 0; }

// Relay pursuit records: kept here until the tag layer owns them; no assist ever runs.
namespace {
TagRelayState sRelay;
TagAssistSlot sAssist[10];
}  // namespace
PENDING TagRelayState *TagRelay_State() { return &sRelay; }
PENDING void TagRelay_Reset() {
    PENDING_NOTE();
    sRelay = TagRelayState{};
    for (int a = 0; a < 10; a++) {
        sRelay.action[a] = sRelay.strike[a] = sRelay.target[a] = sRelay.seen[a] = -1;
        sRelay.chain[a] = TagRelayChain{-1, -1, 0, 0, 0, 0, -1};
    }
}
PENDING TagAssistSlot *TagAssist_Slot(int actor) { return actor >= 0 && actor < 10 ? &sAssist[actor] : nullptr; }
PENDING int TagFusion_Busy(int) { return 0; }
PENDING int TagRevive_Busy(int) { return 0; }
PENDING f32 TagAssist_Distance(int, int) { return kZero; }
PENDING int TagRelay_FirstBeam(int) { return 0; }
PENDING int TagRelay_Free(int) { return 0; }
PENDING int TagAssist_Idle(int) { return 0; }
PENDING int TagAssist_Busy(int) { return 1; }
PENDING int TagAssist_Start(int leader, int other) {
    PENDING_NOTE(2, leader, other);
    return 0;
}

// No development rules: health unprotected.
PENDING int DevRules_ProtectHealth() { return 0; }
// The cameras' view of the tag layer: no assist partner.
PENDING int TagAssist_CameraPartner(int) { return -1; }

// The self-tests' view of the tag layer: no melee is confirmed; the check lines print as the tag
// layer will.
PENDING int TagDamage_TestHit(int, int, int) { return 0; }
namespace {
int CheckLine(const char *fixture, const char *name, int ok) {
    TEST_LINE(TagFixtureCheck, fixture, name, ok ? "PASS" : "FAIL");
    return ok;
}
}  // namespace
PENDING int TagDamage_Check(const char *name, int ok) { return CheckLine("damage", name, ok); }
PENDING int TagJoint_Check(const char *name, int ok) { return CheckLine("joint", name, ok); }
PENDING int TagRelay_Check(const char *name, int ok) { return CheckLine("relay", name, ok); }
PENDING int TagSpectator_Check(const char *name, int ok) { return CheckLine("spectator", name, ok); }
PENDING int TagCoop_Check(const char *name, int ok, int seat) {
    TEST_LINE(TagOnlineCoopCheck, name, ok ? "PASS" : "FAIL", seat);
    return ok;
}

// No tag layer: no assist or relay waits, transforming is allowed, no fusion layer, no counter rule.
PENDING int TagAssist_TakeTechnique(int) { return -1; }
PENDING int TagRelay_TakeAction(int) { return -1; }
PENDING int TagFusion_Local() { return 0; }
PENDING int TagFusion_Request(int, int) { return 0; }
PENDING int QorGameplay_SwiftCounter2Enabled() { return 0; }
PENDING void QorSwiftCounter2_Capture(BtlMgrChr *) {}
// No bombardment rule: the dash keeps its own previous action and motion and brakes on contact.
PENDING int QorGameplay_BombardmentEnabled() { return 0; }
PENDING int QorBombardment_GetPrevForDashEnter(BtlMgrChr *chr, int) { return chr->act.prev; }
PENDING int QorBombardment_GetAnimationForDashDecide(BtlMgrChr *chr, int) { return chr->anim.cur; }
PENDING void QorBombardment_RequestContactStop(BtlMgrChr *chr, int) { BtlAnim_Request(chr, 14, F32(0x3E199999)); }
// No relay pursuit, no counter set-up: hits land as the attack record says.
PENDING int TagRelay_Reaction(int, int, int reaction, int) { return reaction; }
PENDING f32 TagRelay_LaunchYaw(int, int, f32 yaw) { return yaw; }
PENDING void TagRelay_Hit(int, int, int, int) {}
PENDING void QorSwiftCounter2_BeforeHit(BtlMgrChr *) {}
// No fusion partner to help in a clash.
PENDING int TagFusion_ClashExtra(int, int) { return 0; }
PENDING int TagFusion_ClashChoice(int, int, int) { return 0; }
// The relay pass-through: body stops hold.
PENDING int TagRelay_IgnoreBodyStop(int) { return 0; }

// What the tag HUD and views ask of the cooperative features: nobody fused, nothing to show.
PENDING int TagFusion_ViewActor(int actor) { return actor; }
PENDING int TagFusion_Controller(int actor) { return actor; }
PENDING int TagFusion_Hud(int, int *, int *, int *) { return 0; }
PENDING int TagAssist_Hud(int, int *, int *) { return 0; }
PENDING int TagRelay_Hud(int, int *, int *, int *) { return 0; }
PENDING int TagRevive_Hud(int, int *, int *, int *) { return 0; }
PENDING int TagRevive_Opacity() { return 30; }
PENDING f32 TagRevive_Radius() { return F32(0x42200000); }  // 40
