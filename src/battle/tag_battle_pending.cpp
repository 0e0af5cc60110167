// Placeholder of the tag-team battle layer until it is built: no tag-team battle ever runs.
#include "battle/tag_battle.h"
#include "port/pending.h"

PENDING int TagBattle_Active() { return 0; }
PENDING int TagBattle_Focus(int) { return -1; }
PENDING int TagBattle_Preparing(int) { return 0; }
PENDING int TagBattle_Target(int) { return -1; }
PENDING int TagBattle_Pair(int) { return -1; }
PENDING int TagBattle_PairAttacker(int) { return -1; }
PENDING int TagBattle_ViewActor() { return 0; }
PENDING int TagBattle_CameraActor(int viewActor) { return viewActor; }
PENDING int TagFusion_Pad(int, int pad) { return pad; }

// No tag layer: teams by parity, no health rule, nobody fused away, the fusion hooks leave the
// change to the fighter.
PENDING int TagBattle_Team(int actor) { return actor & 1; }
PENDING const TagHealthRule *TagBattle_HealthRule(int) { return nullptr; }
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
