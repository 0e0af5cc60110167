// The tag-team room of this machine's session (the coordinator or peer room it joined, or a room
// opened offline with Port_TagConnect("")), as the room interface (tag_team_net.h) asks it whenever
// no offline room of its own is open. Each answer is the room interface's call of the same name,
// read off the session's replica; while there is no session every answer is that of no room
// (phase 0, no seats, nothing sent). Main thread only.
#pragma once
#include <cstdint>

int TagSession_Phase();
int TagSession_Count();
int TagSession_Capacity();
int TagSession_Slots();
int TagSession_Seat();
int TagSession_Host();
int TagSession_Humans();
int TagSession_Team(int seat);
int TagSession_TeamIndex(int seat);
int TagSession_TeamCount(int team);
int TagSession_TeamSlots(int team);
int TagSession_CPU(int seat);
int TagSession_Difficulty(int seat);
int TagSession_PlayerCostume(int seat);
int TagSession_Confirmed(int seat);
int TagSession_PlayerChara(int seat);
const char *TagSession_PlayerName(int seat);
int TagSession_Stage();
int TagSession_Bgm();
unsigned TagSession_Seed();
int TagSession_RoomDelay();
int TagSession_Time();
unsigned TagSession_BattleRules();
int TagSession_ResultChoice();
int TagSession_FreeForAll();
int TagSession_RulesV2();
int TagSession_Network();
int TagSession_LocalBattle();
int TagSession_AllLoaded();
int TagSession_AllArmed();
int TagSession_AllEnded();
int TagSession_CanStart();
int TagSession_Turn();
int TagSession_DraftSeat();
int TagSession_DraftPending();
int TagSession_Ping();
const char *TagSession_Code();
const char *TagSession_Error();
int TagSession_ChatCount();
const char *TagSession_ChatLine(int i);
int TagSession_OfflineMode();
int TagSession_OfflineTraining();
int TagSession_OfflineCustom();
int TagSession_OfflineHerbs();

// Shared options (tag_options.cpp).
int TagSession_Option(const char *key, int fallback);
int TagSession_SharedOption(const char *key, int fallback);
int TagSession_SharedSave(const char *key, int value);
int TagSession_SharedReady();
unsigned TagSession_SharedCombat(int team, int slot, unsigned value, int save);
int TagSession_SharedCombatTeam(int team, unsigned value);
int TagSession_SharedHealth(int team, int slot, int values[5], int save);
int TagSession_SharedHealthAll(const int values[2][5][5]);
unsigned TagSession_ActorCombat(int seat);
int TagSession_ActorHealth(int seat, int rule[5]);
int TagSession_PlayerItems(int seat, unsigned short ids[8]);

// Actions.
void TagSession_Command(int command, int a, int b);
int TagSession_Teams(int left, int right);
int TagSession_MovePlayer(int from, int to);
int TagSession_Slot(int seat, int cpu, int difficulty);
int TagSession_SetBattleRules(unsigned rules);
void TagSession_Arena(int stage, int music, int publish);
void TagSession_ChoiceItems(int chara, int costume, const unsigned short *items);
int TagSession_WithdrawSeat(int seat);
int TagSession_CancelSelect();
int TagSession_Reselect();
void TagSession_ChatSend(const char *text);
int TagSession_CopyCode();
void TagSession_Close();

// Test programs, fuzz targets and benchmarks put a room of their own in the session's place: each
// member that is set answers for the call it is named after (TagSession_<Name>, or for the battle
// input Port_Tag<Name> of tag_team_net.h); every other call stays the session's. Null puts the
// session back.
struct TagSessionStandIn {
    int (*Phase)();
    int (*Count)();
    int (*Capacity)();
    int (*Slots)();
    int (*Seat)();
    int (*Host)();
    int (*Humans)();
    int (*Team)(int seat);
    int (*TeamIndex)(int seat);
    int (*TeamCount)(int team);
    int (*TeamSlots)(int team);
    int (*CPU)(int seat);
    int (*Difficulty)(int seat);
    int (*PlayerCostume)(int seat);
    int (*Confirmed)(int seat);
    int (*PlayerChara)(int seat);
    const char *(*PlayerName)(int seat);
    int (*Stage)();
    int (*Bgm)();
    unsigned (*Seed)();
    int (*RoomDelay)();
    int (*Time)();
    unsigned (*BattleRules)();
    int (*ResultChoice)();
    int (*FreeForAll)();
    int (*RulesV2)();
    int (*Network)();
    int (*LocalBattle)();
    int (*AllLoaded)();
    int (*AllArmed)();
    int (*AllEnded)();
    int (*CanStart)();
    int (*Turn)();
    int (*DraftSeat)();
    int (*DraftPending)();
    int (*Ping)();
    const char *(*Code)();
    const char *(*Error)();
    int (*ChatCount)();
    const char *(*ChatLine)(int i);
    int (*OfflineMode)();
    int (*OfflineTraining)();
    int (*OfflineCustom)();
    int (*OfflineHerbs)();
    int (*Option)(const char *key, int fallback);
    int (*SharedOption)(const char *key, int fallback);
    int (*SharedSave)(const char *key, int value);
    int (*SharedReady)();
    unsigned (*SharedCombat)(int team, int slot, unsigned value, int save);
    int (*SharedCombatTeam)(int team, unsigned value);
    int (*SharedHealth)(int team, int slot, int values[5], int save);
    int (*SharedHealthAll)(const int values[2][5][5]);
    unsigned (*ActorCombat)(int seat);
    int (*ActorHealth)(int seat, int rule[5]);
    int (*PlayerItems)(int seat, unsigned short ids[8]);
    void (*Command)(int command, int a, int b);
    int (*Teams)(int left, int right);
    int (*MovePlayer)(int from, int to);
    int (*Slot)(int seat, int cpu, int difficulty);
    int (*SetBattleRules)(unsigned rules);
    void (*Arena)(int stage, int music, int publish);
    void (*ChoiceItems)(int chara, int costume, const unsigned short *items);
    int (*WithdrawSeat)(int seat);
    int (*CancelSelect)();
    int (*Reselect)();
    void (*ChatSend)(const char *text);
    int (*CopyCode)();
    void (*Close)();
    // The battle input (Port_Tag<Name>).
    int (*Delay)();
    int (*SendInput)(unsigned frame, const unsigned char *pad);
    int (*TakeFrame)(unsigned char *pads);
    void (*RollbackReset)();
    int (*RollbackEnabled)();
    int (*RollbackReplay)();
    void (*RollbackStop)();
    int (*RollbackSkipSend)(unsigned frame);
    void (*RollbackSent)(unsigned frame);
    int (*RollbackUnconfirmed)(unsigned executed);
    void (*RollbackFence)(unsigned frame);
    void (*RollbackReconcile)(unsigned frame);
    int (*RollbackGet)(unsigned frame, int allow, unsigned char *pads);
    void (*HashActor)(int actor, int x, int y, int z, int hp, int ki, int action, int target, int team, int chara,
                      int costume);
    void (*Hash)(unsigned frame, unsigned hash);
    void (*ReplayAuditReset)();
    int (*ReplayAuditAtCheck)(unsigned frame);
    int (*ReplayAuditActive)();
    int (*ReplayAuditInput)(unsigned frame, unsigned char *pads);
    void (*ReplayAuditRecord)(unsigned frame, const unsigned char *pads);
    void (*ReplayAuditCheck)(unsigned frame, unsigned checksum);
    unsigned (*MenuMillis)();
};
void TagSession_StandInForTest(const TagSessionStandIn *standIn);
