// The battle's records: the battle work (setup, member pool, result, events, flags), the setup
// record the menus fill, member items, the result and event bits, and the replay record. The
// setup and the replay are storage formats (saved replays, shared clips): their layouts are
// fixed byte for byte.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "port/online/quelm_replay.h"

// ---- setup ----

struct BattleRule {
    s32 mode, bgm, timeLimit, announcer, stageDestruction, stage, nextUnlock, screenMode, curStage;
};
static_assert(sizeof(BattleRule) == 36);

struct BattleOption {
    s32 isSet;
    s32 optA[2];  // camera type per side
    s32 optB[2];  // screen shake per side; 0 = off
    s32 extraOption;
    u8 spareBytes[120];
};
static_assert(sizeof(BattleOption) == 144);

struct BattleItemSet {
    u16 id[8];  // 1-based item numbers, 0 = empty
};
struct BattleCharaBits {
    u64 bits[8];  // bit n of word n / 64: character n allowed
};
struct BattleForm {
    s32 chara, costume, variant;
};

struct BattleMember {
    s32 chara, costume, variant, cpuLevel;
    f32 health;  // percent of the maximum
    BattleItemSet items;
    s32 bonus[8];
    s32 aiType;
    s32 ability[4];
    GAddr data;    // portrait texture in use
    GAddr buf[2];  // portrait buffers, 0 outside a battle
};
static_assert(sizeof(BattleMember) == 100);
static_assert(offsetof(BattleMember, items) == 20 && offsetof(BattleMember, bonus) == 36);
static_assert(offsetof(BattleMember, aiType) == 68 && offsetof(BattleMember, ability) == 72);
static_assert(offsetof(BattleMember, data) == 88 && offsetof(BattleMember, buf) == 92);

struct BattleSide {
    s32 memberCount;
    BattleMember members[5];
    s32 lead;
    s32 formAllowed;
    s32 switchGaugeRule;
    s32 pad;
    s32 control;  // 0 human, 2 computer
    s32 spare;
    BattleCharaBits charaBits;
    BattleForm startForm;
    BattleForm form;
    s32 objId;
    s32 modelSlot;
};
static_assert(sizeof(BattleSide) == 624);
static_assert(offsetof(BattleSide, members) == 4 && offsetof(BattleSide, lead) == 504);
static_assert(offsetof(BattleSide, formAllowed) == 508 && offsetof(BattleSide, switchGaugeRule) == 512);
static_assert(offsetof(BattleSide, pad) == 516 && offsetof(BattleSide, control) == 520);
static_assert(offsetof(BattleSide, charaBits) == 528 && offsetof(BattleSide, startForm) == 592);
static_assert(offsetof(BattleSide, form) == 604 && offsetof(BattleSide, objId) == 616);
static_assert(offsetof(BattleSide, modelSlot) == 620);

struct BattleSetup {
    u8 magic[4];  // "btls"
    s32 version;  // 7
    BattleRule rule;
    BattleOption option;
    s32 script;  // script number + 1; 0 = none
    BattleSide sides[2];
    s32 finished;
    s32 spareWord;
};
static_assert(sizeof(BattleSetup) == 1448);
static_assert(offsetof(BattleSetup, rule) == 8 && offsetof(BattleSetup, option) == 44);
static_assert(offsetof(BattleSetup, script) == 188 && offsetof(BattleSetup, sides) == 192);
static_assert(offsetof(BattleSetup, finished) == 1440 && offsetof(BattleSetup, spareWord) == 1444);

constexpr s32 kBattleSetupVersion = 7;

struct BattleMemberPool {
    s32 cur;
    s32 count;
    BattleMember members[50];
};
static_assert(sizeof(BattleMemberPool) == 5008);

// ---- result and events ----

struct BtlClock {
    u32 ticks;
    s16 hours, minutes, seconds, ms, timeLeft;
};
static_assert(sizeof(BtlClock) == 16);

struct BattleResult {
    s32 winner;  // 1 side 0 wins, 2 side 1, 4 draw, 8 quit, 0x10 replay data ended
    s32 reason;
    s32 quit;
    s32 spareC;
    u64 eventSummary;
    s32 frames;
    s32 maxComboDamage[2];
    s32 maxComboHits[2];
    f32 health[2];
    BtlClock clock;
    s32 foundItem;
};

struct BattleEventSet {
    u64 now[2];
    u64 prev[2];
    u64 held[2];
};

struct BattleEvents {
    s32 script;
    s32 mainTask;
    BattleEventSet set[2];
    s32 interrupt;
    s32 waitFlag;
};

struct BattleWork {
    BattleSetup setup;
    BattleMemberPool pool;
    BattleResult result;
    BattleEvents events;
    u64 flags;
    s32 running;
};
static_assert(offsetof(BattleWork, pool) == 0x5A8);
static_assert(offsetof(BattleWork, flags) == 6640);

extern BattleWork gBattleWork;

// ---- battle work (accessors; Battle_GetWork and Battle_ClearWork are in battle/flow/battle.h) ----

BattleSetup *Battle_GetSetup();
BattleMemberPool *Battle_GetWork5A8();
BattleResult *Battle_GetResult();
BattleEvents *Battle_GetEventWork();
// Actors in this battle: 2, or 2..10 in a tag battle.
int TagBattle_Count();
// The side record of actor 2..count-1; null for 0, 1 and anything at or above the count.
BattleSide *TagBattle_ExtraSide(int actor);
// Sets the actor count (even, 4..10; anything else gives 2) and zeroes the extra sides. The tag
// layer's preparation step and tests call it.
void TagBattle_SetCountForSetup(int count);
// The tag room's actor count (2..10; anything else gives 2), extra sides zeroed: the tag layer's
// configuration sets it.
void TagBattle_SetConfiguredCount(int count);

// ---- setup setters ----

void BattleSetup_Clear();
void BattleSetup_SetRule(int screenMode, int mode, int bgm, int timeLimit, int announcer, int stage,
                         int stageDestruction);
void BattleSetup_SetScript(int script);
void BattleSetup_SetOptions(int optA0, int optA1, int optB0, int optB1);
void BattleSetup_SetOption14(int value);
void BattleSetup_DefaultOptions();
void BattleSetup_SetSide(int side, int control, int pad, int memberCount, int formAllowed, int switchGaugeRule,
                         int lead, const BattleCharaBits *charaBits);
void BattleSetup_InitCharaBits(BattleCharaBits *dst, const BattleCharaBits *src);
void BattleSetup_SetMember(int side, int idx, int chara, int costume, int variant, int cpuLevel, f32 health,
                           const BattleItemSet *items);
void BattleSetup_SetMemberByItemIds(int side, int idx, int chara, int costume, int variant, int cpuLevel,
                                    f32 health, const s32 *itemIds);
void BattleSetup_SetPoolMember(int count, int idx, int chara, int costume, int variant, int cpuLevel, f32 health,
                               const BattleItemSet *items);
void BattleSetup_FixForMode();
void BattleSetup_Finish();
// `wide` lets human sides keep bonuses up to 60.
void BattleSetup_FinishEx(int wide);

// ---- setup queries (side numbers are actor numbers) ----

int Battle_GetBgm();
int Battle_GetTimeLimit();
int Battle_IsTimeLimitOff();
int Battle_GetAnnouncer();
int Battle_GetRuleUnk10();
int Battle_GetStartStage();
int Battle_GetStage();
void Battle_SetStage(int stage);
int Battle_IsStageChanged();
void Battle_ResetStage();
int Battle_GetScript();
int Battle_GetOption14();
int Battle_GetHumanSide();
// The time-limit table: seconds per rule index (index 0 = no limit). Start-up data: the program
// holds zeros and the start-up data list fills it from the game's data.
extern s16 gBattleTimeLimitTbl[8];
s16 *Battle_TimeLimitTable();

BattleSide *BattleSide_Get(int side);
int BattleSide_GetOptionA(int side);
int BattleSide_GetOptionB(int side);
int BattleSide_GetPad(int side);
int BattleSide_GetControl(int side);
int BattleSide_IsCpu(int side);
int BattleSide_GetUnk1FC(int side);
int BattleSide_GetUnk200(int side);
int BattleSide_GetMemberCount(int side);
BattleMember *BattleSide_GetMember(int side, int idx);
int BattleSide_GetMemberChara(int side, int idx);
int BattleSide_GetMemberCostume(int side, int idx);
int BattleSide_GetMemberVariant(int side, int idx);
void BattleSide_SetMemberItems(int side, int idx, const BattleItemSet *items);
int BattleSide_GetStartChara(int side);
int BattleSide_GetStartCostume(int side);
int BattleSide_GetStartVariant(int side);
int BattleSide_GetChara(int side);
void BattleSide_SetChara(int side, int chara);
int BattleSide_IsCharaChanged(int side);
void BattleSide_ResetChara(int side);
void BattleSide_SetForm(int side, int chara, int costume, int variant);
int BattleSide_IsFormChanged(int side);
int BattleSide_GetObjId(int side);
void BattleSide_SetObjId(int side, int id);
int BattleSide_GetModelSlot(int side);
void BattleSide_SetModelSlot(int side, int slot);
int BattleSide_IsCharaUsable(int side, int chara);
int TagBattle_VoiceBank(int chara);

// ---- member items ----

void BtlMember_ApplyItems(BattleMember *m);
void BtlMember_ClampBonus(BattleMember *m, int wide);
void BtlMember_Init(BattleMember *m, int chara, int costume, int variant, int cpuLevel, f32 health,
                    const BattleItemSet *items);
// Where the item rows come from: nullptr is the item code's table (ItemSet_GetStats). Tests only.
using ItemStatsFn = void (*)(const u16 items[8], s32 stats[5], s32 ability[4], int chara);
void BtlMember_SetStatsSourceForTest(ItemStatsFn fn);
// Forces the online item restriction on (1) or off (0); -1 asks the network layers. Tests only.
void BtlMember_SetRestrictedForTest(int restricted);

// ---- result ----

void BattleResult_Clear();
void BattleResult_Set(int winner, int reason);
int BattleResult_GetFlags();
int BattleResult_GetReason();
u64 BattleResult_GetEventSummary();
BattleResult *BattleResult_GetPtr();
int BattleResult_HasWinner();
int BattleResult_GetWinnerSide();
int BattleResult_IsAborted();
int BattleResult_IsKo();
int BattleResult_IsTimeUp();
int BattleResult_IsReasonBit2();
int BattleResult_IsReasonBit5or6();
int BattleResult_IsReasonBit18();
int BattleResult_IsReasonBit20();
int Battle_IsRematchRequested();
int BattleResult_IsPlayerWin();
int BattleResult_IsWinnerEvent59Clear();
int BattleResult_IsEvent3CSet(int side);
void BattleResult_CountFrame();
void BattleResult_CollectEvents(BattleResult *result);
void BattleResult_Finish();
void BattleResult_Stub1291B8();
int BtlClock_ToSeconds(const BtlClock *clock);

// ---- events (sides are taken & 1; events outside 0..127 are ignored and read as clear) ----

void BtlEvent_Raise(int side, int ev);
int BtlEvent_IsNew(int side, int ev);
int BtlEvent_WasRaised(int side, int ev);
void BtlEventSet_Rotate(BattleEventSet *set);
int BtlEventSet_IsNew(const BattleEventSet *set, int n);
int BtlEventSet_WasRaised(const BattleEventSet *set, int n);
void BtlEvent_SetBit(u64 *bits, int n);
void BtlEvent_ClearAll();
void BtlEvent_Reset();
void BtlEvent_UpdateRequests();
void BtlEvent_Update();
void BtlEvent_RaiseTimeEvents();
void BtlEvent_BeginInterrupt();
void BtlEvent_EndInterrupt();
void BtlEvent_SetWaitOff(int off);
int BtlEvent_IsWaitOff();
// Per unpaused frame: the frame count, then the events.
void Battle_UpdateWork();

// ---- replay ----

constexpr int kReplayFrames = 9000;

struct BtlReplayTrack {
    u8 stick[kReplayFrames][2];
    u32 buttons[kReplayFrames];
    s32 count;
    s32 pos;
};
static_assert(sizeof(BtlReplayTrack) == 54008);

struct BtlReplay {
    BattleSetup setup;
    BtlReplayTrack track[2];
    u32 flags;  // bit 0: data ran out (recording full or playback exhausted)
    s32 active;
    s32 loaded;
    s32 spare;
};
static_assert(sizeof(BtlReplay) == 109480);
static_assert(offsetof(BtlReplay, track) == 1448 && offsetof(BtlReplay, flags) == 109464);
static_assert(offsetof(BtlReplay, active) == 109468 && offsetof(BtlReplay, loaded) == 109472);

constexpr int kReplayBlobSize = static_cast<int>(sizeof(BtlReplay));
constexpr int kReplayTracksBytes = 2 * static_cast<int>(sizeof(BtlReplayTrack)) + 4;  // tracks and flags

// The fighter as the track operations see it: its first word is the player (0 or 1).
struct BtlReplayChr {
    s32 player;
};

BtlReplay *BattleReplay_Record();
GAddr BattleReplay_GetData();
void BattleReplay_SetActive(int v);
int BattleReplay_IsActive();
int BattleReplay_IsLoaded();
int BattleReplay_TestDataFlag();
void BattleReplay_ClearDataFlag();
// Zeroes the record, puts the setup at its head and zeroes the ranked statistics.
void BattleReplay_BeginRecord(const BattleSetup *setup);

void BtlReplay_Rewind(const BtlReplayChr *chr);
void BtlReplay_Record(const BtlReplayChr *chr, u32 buttons, u32 commands, const u8 stick[2]);
void BtlReplay_Play(const BtlReplayChr *chr, u32 *buttons, u8 stick[2]);

void BattleReplay_RankedHit(int combo);
void BattleReplay_RankedCounter();
void BattleReplay_RankedStats(s32 out[3]);
GAddr BattleReplay_RankedInputs();
int BattleReplay_RankedField(int n);

u32 *BattleReplay_QuelmRandom();
int BattleReplay_QuelmRestorePending();
void BattleReplay_QuelmRandomAtLoad();

// The replay viewer: the HUD replay mode (0..2) and the side watched, stepped by pad 0 while a
// replay plays. ResetViewer runs at every full fighter reset, UpdateViewer every fighter update.
void BtlReplay_ResetViewer();
void BtlReplay_UpdateViewer();
int BtlReplay_GetViewSide();
int BtlReplay_GetHudMode();

// 1 when the clip became the battle's setup and replay; 0 (one "qor:" line, nothing changed)
// when it is refused.
int Krv_QuelmTubePrepareReplay(const KrvQuelmReplay *clip);

// Back to the program's start (tests).
void BattleWork_ResetForTest();
void BattleReplay_ResetForTest();
// Forces the ranked-match and clip-viewer answers (1 or 0); -1 asks the online services. Tests only.
void BattleReplay_SetOnlineForTest(int ranked, int viewer);
