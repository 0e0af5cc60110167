// Placeholder of the tag-team battle layer until it is built: no tag-team battle ever runs.
#include <cstdio>

#include "battle/fighter/btl_anim.h"
#include "battle/flow/btl_seq.h"
#include "battle/flow/tag_online.h"
#include "battle/tag/tag_battle.h"
#include "devtest/tag_audit.h"
#include "port/core/pending.h"
#include "port/core/test_lines.h"

// The preparation and herb entry points are stubs, so a herb count handed to the setter does not
// come back from the getter. The two check functions do work: they print a PASS or FAIL test line
// and return the verdict unchanged for the caller to use.
PENDING int TagBattle_Preparing(int) { return 0; }
PENDING void TagBattle_SetHerbs(int actor, int count) { PENDING_NOTE(2, actor, count); }
PENDING int TagBattle_Herbs(int) { return 0; }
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

