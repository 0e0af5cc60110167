// Placeholders of the tag-team rooms' network layer until it is built: no online session (every
// room answer is that of no room, nothing is sent), never catching up, no tag-team render run.
#include <cstdio>

#include "port/core/pending.h"
#include "port/core/settings.h"
#include "port/core/test_lines.h"
#include "port/tagnet/tag_session.h"
#include "port/tagnet/tag_team_net.h"

PENDING int Port_TagCatchup() { return 0; }
PENDING int Port_TagBattleRenderActive() { return 0; }
PENDING void Port_TagUiCaptureRequest(int) {}
PENDING int Port_TagUiCaptureTake() { return 0; }
// No capture harness yet: the request is only said.
PENDING void Port_TagUiCapture(int) {}

// Battle lifecycle and frame steps: each notes its call.
PENDING void Port_TagBattleRenderSet(int on) { PENDING_NOTE(1, on); }

// No session: nothing sent, no inputs, no rollback.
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
PENDING int Port_TagReplayAuditActive() { return 0; }
PENDING int Port_TagReplayAuditAtCheck(unsigned) { return 0; }
PENDING void Port_TagReplayAuditCheck(unsigned, unsigned) {}
PENDING int Port_TagReplayAuditInput(unsigned, unsigned char *) { return 0; }
PENDING void Port_TagReplayAuditRecord(unsigned, const unsigned char *) {}
PENDING void Port_TagCapture() {
    PENDING_NOTE();
    TEST_LINE(TagOnlineCaptureRequested);
}
PENDING void Port_TagRollbackReset() {}
PENDING void Port_TagReplayAuditReset() {}
// The menu clock stands still but for the test offset.
PENDING void Port_TagMenuTestAdvance(unsigned) {}

// The online session's room: none, so gone (phase 0), no seats, every seat on team 0, nothing
// confirmed, not a local battle; options are the local settings.
PENDING int TagSession_Phase() { return 0; }
PENDING int TagSession_Count() { return 0; }
PENDING int TagSession_Capacity() { return 0; }
PENDING int TagSession_Seat() { return -1; }
PENDING int TagSession_Host() { return 0; }
PENDING int TagSession_Humans() { return 0; }
PENDING int TagSession_Team(int) { return 0; }
PENDING int TagSession_TeamIndex(int) { return -1; }
PENDING int TagSession_TeamCount(int) { return 0; }
PENDING int TagSession_CPU(int) { return 0; }
// Normal computers, default combat words, no health rules or item sets, seed 0.
PENDING int TagSession_Difficulty(int) { return 2; }
PENDING int TagSession_PlayerCostume(int) { return 0; }
PENDING int TagSession_Confirmed(int) { return 0; }
PENDING int TagSession_PlayerChara(int) { return -1; }
PENDING const char *TagSession_PlayerName(int) { return ""; }
PENDING int TagSession_Stage() { return -1; }
PENDING int TagSession_Bgm() { return -1; }
PENDING unsigned TagSession_Seed() { return 0; }
PENDING int TagSession_Time() { return 0; }
PENDING unsigned TagSession_BattleRules() { return 0; }
PENDING int TagSession_ResultChoice() { return -1; }
PENDING int TagSession_FreeForAll() { return 0; }
PENDING int TagSession_RulesV2() { return 0; }
PENDING int TagSession_Network() { return 0; }
PENDING int TagSession_LocalBattle() { return 0; }
PENDING int TagSession_AllLoaded() { return 0; }
PENDING int TagSession_AllArmed() { return 0; }
PENDING int TagSession_AllEnded() { return 0; }
PENDING int TagSession_CanStart() { return 0; }
PENDING int TagSession_DraftSeat() { return -1; }
PENDING int TagSession_DraftPending() { return 0; }
PENDING int TagSession_Ping() { return -1; }
PENDING const char *TagSession_Code() { return ""; }
PENDING const char *TagSession_Error() { return "no room"; }
PENDING int TagSession_OfflineMode() { return 0; }
PENDING int TagSession_OfflineTraining() { return 0; }
PENDING int TagSession_OfflineCustom() { return 0; }
PENDING int TagSession_OfflineHerbs() { return 0; }
PENDING int TagSession_Option(const char *key, int fallback) { return Port_Setting(key, fallback); }
PENDING unsigned TagSession_ActorCombat(int) { return 51300; }
PENDING int TagSession_ActorHealth(int, int *) { return 0; }
PENDING int TagSession_PlayerItems(int, unsigned short *) { return 0; }
PENDING void TagSession_Command(int, int, int) {}
PENDING void TagSession_Arena(int, int, int) {}
PENDING void TagSession_ChoiceItems(int, int, const unsigned short *) {}
PENDING int TagSession_WithdrawSeat(int) { return 0; }
PENDING int TagSession_CancelSelect() { return 0; }
PENDING int TagSession_Reselect() { return 0; }
PENDING void TagSession_Close() {}
