// Placeholders of the tag-team rooms' network layer until it is built: never catching up,
// no tag-team render run.
#include <cstdio>

#include "port/core/pending.h"
#include "port/core/settings.h"
#include "port/core/test_lines.h"
#include "port/tagnet/tag_team_net.h"

PENDING int Port_TagCatchup() { return 0; }
PENDING int Port_TagBattleRenderActive() { return 0; }
PENDING int Port_TagNetwork() { return 0; }
PENDING int Port_TagOfflineCustom() { return 0; }
PENDING void Port_TagUiCaptureRequest(int) {}
PENDING int Port_TagOfflineTraining() { return 0; }
PENDING int Port_TagUiCaptureTake() { return 0; }
// No capture harness yet: the request is only said.
PENDING void Port_TagUiCapture(int) {}

// Battle lifecycle and frame steps: each notes its call.
PENDING void Port_TagBattleRenderSet(int on) { PENDING_NOTE(1, on); }
PENDING int Port_TagOfflineHerbs() { return 0; }

// No room: gone (phase 0), nothing sent, no inputs, no rollback.
PENDING int Port_TagPhase() { return 0; }
PENDING int Port_TagCount() { return 0; }
PENDING int Port_TagHost() { return 0; }
PENDING void Port_TagCommand(int, int, int) {}
PENDING int Port_TagAllLoaded() { return 0; }
PENDING int Port_TagAllArmed() { return 0; }
PENDING int Port_TagSeat() { return -1; }
PENDING int Port_TagDelay() { return 0; }
PENDING int Port_TagSendInput(unsigned, const unsigned char *) { return 0; }
PENDING int Port_TagRollbackEnabled() { return 0; }
PENDING int Port_TagRollbackReplay() { return 0; }
PENDING void Port_TagRollbackReconcile(unsigned) {}
PENDING int Port_TagRollbackSkipSend(unsigned) { return 0; }
PENDING void Port_TagRollbackSent(unsigned) {}
PENDING int Port_TagRollbackGet(unsigned, int, unsigned char *) { return 0; }
PENDING int Port_TagTakeFrame(unsigned char *) { return 0; }
PENDING void Port_TagRollbackFence(unsigned) {}
PENDING int Port_TagRollbackUnconfirmed() { return 0; }
PENDING void Port_TagRollbackStop() {}
PENDING void Port_TagHashActor(int, int, int, int, int, int, int, int, int, int, int) {}
PENDING void Port_TagHash(unsigned, unsigned) {}
PENDING unsigned Port_TagMenuMillis() { return 0; }
PENDING const char *Port_TagError() { return "no room"; }
PENDING void Port_TagClose() {}
PENDING int Port_TagReplayAuditActive() { return 0; }
PENDING int Port_TagReplayAuditAtCheck(unsigned) { return 0; }
PENDING void Port_TagReplayAuditCheck(unsigned, unsigned) {}
PENDING int Port_TagReplayAuditInput(unsigned, unsigned char *) { return 0; }
PENDING void Port_TagReplayAuditRecord(unsigned, const unsigned char *) {}

// The fixtures' questions: no seat is a computer, options are the local settings, no characters,
// no rules word, no pictures.
PENDING int Port_TagCPU(int) { return 0; }
PENDING int Port_TagOption(const char *key, int fallback) { return Port_Setting(key, fallback); }
PENDING int Port_TagPlayerChara(int) { return -1; }
PENDING unsigned Port_TagBattleRules() { return 0; }
PENDING int Port_TagRulesV2() { return 0; }
PENDING void Port_TagCapture() {
    PENDING_NOTE();
    TEST_LINE(TagOnlineCaptureRequested);
}

// No room: every seat on team 0, nothing confirmed, not a local battle.
PENDING int Port_TagTeam(int) { return 0; }
PENDING int Port_TagConfirmed(int) { return 0; }
PENDING int Port_TagLocalBattle() { return 0; }
PENDING int Port_TagPing() { return -1; }
// The draft's view of the room: no room, so no seats, nothing to draft and nothing kept; sends
// are dropped. The menu clock stands still but for the test offset.
PENDING int Port_TagOfflineMode() { return 0; }
PENDING int Port_TagFreeForAll() { return 0; }
PENDING int Port_TagCapacity() { return 0; }
PENDING int Port_TagTeamIndex(int) { return -1; }
PENDING int Port_TagTeamCount(int) { return 0; }
PENDING int Port_TagPlayerCostume(int) { return 0; }
PENDING const char *Port_TagPlayerName(int) { return ""; }
PENDING int Port_TagDraftSeat() { return -1; }
PENDING int Port_TagStage() { return -1; }
PENDING int Port_TagBgm() { return -1; }
PENDING int Port_TagDraftPending() { return 0; }
PENDING void Port_TagChoiceItems(int, int, const unsigned short *) {}
PENDING void Port_TagArena(int, int, int) {}
PENDING int Port_TagWithdrawSeat(int) { return 0; }
PENDING int Port_TagCancelSelect() { return 0; }
PENDING int Port_TagReselect() { return 0; }
PENDING void Port_TagMenuTestAdvance(unsigned) {}
// The configuration's view of the room: no humans, the first time choice, normal computers,
// default combat words, no health rules or item sets, seed 0.
PENDING int Port_TagHumans() { return 0; }
PENDING int Port_TagTime() { return 0; }
PENDING int Port_TagDifficulty(int) { return 2; }
PENDING unsigned Port_TagActorCombat(int) { return 51300; }
PENDING int Port_TagActorHealth(int, int *) { return 0; }
PENDING int Port_TagPlayerItems(int, unsigned short *) { return 0; }
PENDING unsigned Port_TagSeed() { return 0; }
PENDING void Port_TagRollbackReset() {}
PENDING void Port_TagReplayAuditReset() {}
// No room: no result choice, nobody ended, nothing to wait for.
PENDING int Port_TagResultChoice() { return -1; }
PENDING int Port_TagAllEnded() { return 0; }
