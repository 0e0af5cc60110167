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
PENDING int TagBattle_ViewActor() { return 0; }
PENDING void TagBattle_SetResultActive(int on) { PENDING_NOTE(); }
PENDING int TagBattle_ResultActive() { return 0; }
PENDING GAddr TagBattle_NativeResult() { return 0; }
PENDING const u16 *TagBattle_ResultText(int) { return nullptr; }
PENDING void TagBattle_SetHerbs(int actor, int count) { PENDING_NOTE(2, actor, count); }
PENDING int TagBattle_Herbs(int) { return 0; }
PENDING void TagBattle_UpdateSpectator(int direction) { PENDING_NOTE(1, direction); }
PENDING void TagBattle_UpdateSplitSpectator(int pad, int direction, f32 x, f32 y) {
    PENDING_NOTE(4, pad, direction, static_cast<int>(x.bits), static_cast<int>(y.bits));
}

// The tag layer's network play and result screen as the battle sequence uses them.
PENDING void TagBattle_ResultBegin() { PENDING_NOTE(); }
PENDING int TagBattle_ResultUpdate() { return 1; }

// The cameras' view of the tag layer: each pane shows its own side, nothing orbits or spectates.
PENDING int TagBattle_SplitViewActor(int side) { return side; }
PENDING int TagBattle_SplitOrbit(int, f32 *, f32 *) { return 0; }
PENDING int TagBattle_SplitSpectating(int) { return 0; }
PENDING void TagBattle_DrawRoster() {}

// The self-tests' view of the tag layer: no spectating; the check lines print as the tag layer
// will.
PENDING int TagBattle_Spectating() { return 0; }
namespace {
int CheckLine(const char *fixture, const char *name, int ok) {
    TEST_LINE(TagFixtureCheck, fixture, name, ok ? "PASS" : "FAIL");
    return ok;
}
}  // namespace
PENDING int TagSpectator_Check(const char *name, int ok) { return CheckLine("spectator", name, ok); }
PENDING int TagCoop_Check(const char *name, int ok, int seat) {
    TEST_LINE(TagOnlineCoopCheck, name, ok ? "PASS" : "FAIL", seat);
    return ok;
}

