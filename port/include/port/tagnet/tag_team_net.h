// The tag-team room: what the game asks of this machine's room (an offline room kept here, or the
// online session's), its actions, and the network layer as the vertical blank sees it.
#pragma once
#include "port/core/types.h"

// ---- offline rooms ----
// Opens an offline room (closing any other): mode 1 one player, 2 two players on a split screen,
// 3 spectator mode, 4 two players on one team (then played as mode 2); left and right 1..5 seats
// (mode 4: left at least 2), time choice 0..4, computer difficulty 0..4, custom items on or off,
// 0..5 healing items. Seat 0 is the player, every other seat a computer; the room is in character
// select with code "LOCAL0". 0 with nothing opened when a value is out of range.
int Port_TagStartOffline(int mode, int left, int right, int time, int difficulty, int custom, int herbs);
// The training room: one player, 2 against 2, no time limit, difficulty 1.
int Port_TagStartTraining();
// The room's code ("LOCAL0" offline, "" without a room).
const char *Port_TagCode();
// 1 when the room may leave its lobby for character select.
int Port_TagCanStart();
// Withdraws the local seat's confirmed choice (Port_TagWithdrawSeat of the own seat).
int Port_TagWithdrawChoice();

// Non-zero while the tag-team layer catches up frames (no pacing then).
int Port_TagCatchup();
// Non-zero while a tag-team battle's render run is active (pacing then runs at 114 %).
int Port_TagBattleRenderActive();
// Non-zero while the tag-team room is networked (not a local room, with a coordinator or peer link).
int Port_TagNetwork();
// Non-zero when the tag-team room allows custom options (items kept online).
int Port_TagOfflineCustom();
// Render tests: asks for a capture of the tag-team menu picture (200 + a capture number).
void Port_TagUiCaptureRequest(int code);
// The capture asked for and not yet taken (0: none); taking it clears it.
int Port_TagUiCaptureTake();
// Render tests: records screen-capture request number `index` for the test harness.
void Port_TagUiCapture(int index);
// Render tests with KRV_TAG_ONLINE_CAPTURE: raises the online capture request.
void Port_TagCapture();
// The online capture request raised and not yet taken (1); taking it clears it.
int Port_TagCaptureTake();

// 1 and the gameplay data identity that matches tag rooms (the base data identity XORed with the
// tag-mode constant), else 0.
int Port_TagDataFingerprint(u64 *content);

// Tells the renderer side whether a tag battle runs; when drawing starts the own-camera choice
// (Port_NetOwnCamera) is kept for every pad sent.
void Port_TagBattleRenderSet(int on);
// Render tests with KRV_TAG_VIDEO_PIPE: the joint demo's clock line for the video.
void Port_TagJointRecordMark(int tick);
// Healing items per actor in an offline tag battle.
int Port_TagOfflineHerbs();

// ---- the room as the battle's frame exchange uses it ----
// Pumps the room connection and peer messages; the room phase (0-8); this machine hosts the room.
void Port_TagPoll();
int Port_TagPhase();
int Port_TagHost();
// Sends a room command (6 loaded, 7 arm, 8 armed, 9 start).
void Port_TagCommand(int command, int a, int b);
// Every occupied seat has loaded / armed.
int Port_TagAllLoaded();
int Port_TagAllArmed();
// The local seat 0-9, or -1 for a machine that only watches.
int Port_TagSeat();
// Input delay in frames.
int Port_TagDelay();
// Sends the 18-byte packet for `frame`; 0 when the room is not running or the link is down.
int Port_TagSendInput(unsigned frame, const unsigned char *packet);
int Port_TagRollbackEnabled();
// 1 while a re-simulation runs.
int Port_TagRollbackReplay();
void Port_TagRollbackReconcile(unsigned frame);
// 1 when the frame is a re-run whose packet was already sent.
int Port_TagRollbackSkipSend(unsigned frame);
void Port_TagRollbackSent(unsigned frame);
// 1 and the ten packets (18 bytes each) when the frame can run; with permission 1 it may predict.
int Port_TagRollbackGet(unsigned frame, int permission, unsigned char *pads);
// The next confirmed frame without rollback; 0 when none.
int Port_TagTakeFrame(unsigned char *pads);
void Port_TagRollbackFence(unsigned frame);
// 1 while some of the `executed` frames run so far rests on a prediction.
int Port_TagRollbackUnconfirmed(unsigned executed);
void Port_TagRollbackStop();
// The state hash reported to the peers: each actor's values, then the frame's hash.
void Port_TagHashActor(int actor, int x, int y, int z, int hp, int ki, int action, int target, int team, int chara,
                       int costume);
void Port_TagHash(unsigned frame, unsigned hash);
// Shows or hides the wait banner and yields the thread a few milliseconds.
void Port_TagWait(int phase, int menu, int cursor, int show);
void Port_TagWaitResumed();
void Port_TagWaitClear();
// The menu clock in milliseconds (SDL ticks and the test offset; with KRV_RENDER_TEST and
// KRV_TAG_CLOCK_TEST the offset alone, a clock that stands still).
unsigned Port_TagMenuMillis();
// Text of the last room error; leaving the room.
const char *Port_TagError();
void Port_TagClose();
// A local room runs offline training.
int Port_TagOfflineTraining();
// The replay self-check: records frames, rolls back and compares the checksum.
int Port_TagReplayAuditActive();
int Port_TagReplayAuditAtCheck(unsigned frame);
void Port_TagReplayAuditCheck(unsigned frame, unsigned checksum);
int Port_TagReplayAuditInput(unsigned frame, unsigned char *pads);
void Port_TagReplayAuditRecord(unsigned frame, const unsigned char *pads);

// ---- what the battle's test fixtures ask of the room ----
// 1 when the seat is computer-controlled.
int Port_TagCPU(int seat);
// A room option by key (offline and without a session: the setting of that name, else `fallback`).
int Port_TagOption(const char *key, int fallback);
// The character the seat plays, -1 for none.
int Port_TagPlayerChara(int seat);
// The room's battle-rules word.
unsigned Port_TagBattleRules();
// 1 when the room uses the version-2 battle rules.
int Port_TagRulesV2();

// ---- the room's seats as the select screens read them ----
// The seat's team (0 or 1); 1 once the room has confirmed the seat's choice.
int Port_TagTeam(int seat);
int Port_TagConfirmed(int seat);
// 1 when the room is a local battle (every fighter may be picked by every seat).
int Port_TagLocalBattle();
// The server ping in ms during a tag-team battle, negative when unknown (0 in a local room).
int Port_TagPing();
// ---- the room as the tag-team draft uses it ----
// Room kind: the offline tag mode (0: no local room), free-for-all.
int Port_TagOfflineMode();
int Port_TagFreeForAll();
// Occupied seats (the lobby cards read seats below this count and 10).
int Port_TagCount();
// Seats: the seat count; a seat's place in its team, its costume and its player's name; the
// seats of a team.
int Port_TagCapacity();
int Port_TagTeamIndex(int seat);
int Port_TagTeamCount(int team);
int Port_TagPlayerCostume(int seat);
const char *Port_TagPlayerName(int seat);
// The seat whose choice this machine must make now, -1 none (select phase only).
int Port_TagDraftSeat();
// The stage and music published in the room; 1 while a cancel of the selection is pending.
int Port_TagStage();
int Port_TagBgm();
int Port_TagDraftPending();
// Sends the draft seat's choice with its eight item ids (ids above 350 abort the send).
void Port_TagChoiceItems(int chara, int costume, const unsigned short *items);
// Publishes the stage and music choice.
void Port_TagArena(int stage, int music, int publish);
// Withdraws a confirmed seat's choice (0 when not possible); ends the selection (1: the room goes
// on); offline restart of the selection (1 on success).
int Port_TagWithdrawSeat(int seat);
int Port_TagCancelSelect();
int Port_TagReselect();
// ---- the room as the battle configuration reads it ----
// Human players in the room; the time choice 0..4 (60, 90, 180, 240 s, no limit); a seat's
// computer difficulty 0..4.
int Port_TagHumans();
int Port_TagTime();
int Port_TagDifficulty(int seat);
// A seat's combat word (outgoing %, incoming % << 9, boss bit 18).
unsigned Port_TagActorCombat(int seat);
// A seat's health rule (multiplier, maximum, starting, percent, frozen): 1 and the five words when
// the room holds one.
int Port_TagActorHealth(int seat, int rule[5]);
// A seat's eight drafted item ids: 1 and the ids when the room holds a set.
int Port_TagPlayerItems(int seat, unsigned short ids[8]);
// The room's shared random seed; the rollback and replay self-check start over.
unsigned Port_TagSeed();
void Port_TagRollbackReset();
void Port_TagReplayAuditReset();
// Render tests: adds `ms` to the menu clock's test offset.
void Port_TagMenuTestAdvance(unsigned ms);

// ---- the room as the hub screens and the tag lobby use it ----
// The room's slots (its seats in the lobby), a team's slots, the input delay it was opened with;
// attacks are always on.
int Port_TagSlots();
int Port_TagTeamSlots(int team);
int Port_TagRoomDelay();
int Port_TagAttacks();
// In character select, the first unconfirmed seat of the local member's team; -1 otherwise.
int Port_TagTurn();
// The host's lobby changes: team sizes 1..5, swapping a player to another seat, a seat made a
// computer (cpu 1, difficulty 0..4) or emptied, the battle-rules word (below 64; never in quick
// rooms). 1 when done (online: sent without an error).
int Port_TagTeams(int left, int right);
int Port_TagMovePlayer(int from, int to);
int Port_TagSlot(int seat, int cpu, int difficulty);
int Port_TagSetBattleRules(unsigned rules);
// Room chat: a seated member's line (at most 159 characters); the last six lines shown.
void Port_TagChatSend(const char *text);
int Port_TagChatCount();
const char *Port_TagChatLine(int i);
// The room code to the clipboard; 0 when the room has none to share.
int Port_TagCopyCode();

// ---- shared options: the rules every seat plays by ----
// Online a room option by key once the room is past closed (else the setting of that name).
int Port_TagSharedOption(const char *key, int fallback);
// Online the host proposes a change of one option (one proposal until the next room snapshot;
// 0 when refused, nothing sent); offline the setting is saved (1).
int Port_TagSharedSave(const char *key, int value);
// The room has options and no change is waiting.
int Port_TagSharedReady();
// The combat word of the team's slot-th seat (team 0..1, slot 0..4, seats in order below the
// room's slots); with `save` a proposal of `value` (the result is value when sent, else the stored
// word). 51300 when the room has no version-2 options or no such seat.
unsigned Port_TagSharedCombat(int team, int slot, unsigned value, int save);
// Proposes `value` as the combat word of every seat of the team.
int Port_TagSharedCombatTeam(int team, unsigned value);
// The team's slot-th seat's health rule (scale, max, start, percent, freeze); with `save` a
// proposal of `values`.
int Port_TagSharedHealth(int team, int slot, int values[5], int save);
// Proposes every seat's health rule: values[team][member][field].
int Port_TagSharedHealthAll(const int values[2][5][5]);

// ---- the room as the tag result screen uses it ----
// The room's result choice, negative while there is none; 1 when every occupied seat has ended
// the battle; a short wait for network traffic.
int Port_TagResultChoice();
int Port_TagAllEnded();
void Port_TagYield();
