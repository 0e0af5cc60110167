// The board game's rules: the run record carried from the top screen to the result, the day
// screen's rule words, the six tables of the day screen's pack, pending stat changes, levels, held
// items, the day's event choice, day advance and the weekly battle.
#pragma once
#include <cstddef>

#include "port/core/types.h"

struct BattleResult;

enum : s32 {
    kSimStatAttack = 0,
    kSimStatDefence = 1,
    kSimStatHealth = 2,
    kSimStatPoints = 3,  // in hundreds
    kSimStatCount = 4,

    kSimDays = 70,
    kSimWeekDays = 10,
    kSimLastTurn = 69,
    kSimHeld = 3,  // the ring of held items
    kSimEmptySlot = -1,
    kSimPointsMax = 65535,
    kSimHealthMax = 100,
    kSimHealthFloor = 20,  // events never take health lower
    kSimLevelMax = 6,
    kSimFullRestWait = 30,
    kSimWeekSkipWait = 5,

    kSimCommands = 4,  // 0 training, 1 random event, 2 rest, 3 full rest
    kSimCmdTrain = 0,
    kSimCmdEvent = 1,
    kSimCmdRest = 2,
    kSimCmdFullRest = 3,
    kSimEventRest = 3,
    kSimEventFullRest = 4,
    kSimEventFirstRandom = 5,
    kSimEventLast = 36,
    kSimEventNone = 37,  // a column that did not reach the draw: the day passes without event

    kSimEventItemCount = 42,
    kSimItemIds = 350,  // item ids of the save and of the battle's item table
    kSimAttackItemBase = 196,
    kSimDefenceItemBase = 272,
    kSimFaces = 165,  // fighters with a face: character ids 0..164
    kSimRandomPick = 998,
    kSimNone = 999,
};

// The run, inside the progress record's challenge block.
struct SimState {
    s32 level;               // 0..6
    s32 stat[kSimStatCount];  // attack, defence (0..level cap), health 1..100, points 0..65,535 hundreds
    s32 unk14;
    s32 item[kSimHeld];  // held item ids, -1 empty
    s32 itemHead;        // ring slot the next given item goes to
    s32 turn;            // 0..69
    s32 unk2C;
    s32 wait;  // day starts until full rest is offered again, 0..30
    s32 off;   // bit k: command k disabled
};
static_assert(sizeof(SimState) == 56);

// Null without a progress record.
SimState *Sim_State();
// The top screen's reset: a new run on day 0, full health, nothing held; one fighter, no cost rule.
void Sim_ResetRun();

// ---- the pack's six tables ----

struct SimRound {
    s32 announcer, unk4, timeLimit, stage, bgm, unk14, enemy;
};
struct SimEnemy {
    s32 chara, color, cpuLevel, lastItem;
    s32 item[7];
};
struct SimPool {
    s32 chara[16];
};
struct SimEventRow {
    s32 weight[5];
};
struct SimTrainTbl {
    s32 weight[3][6];  // one row per repetition count; five used
    s32 hp[6], atkMin[6], atkMax[6], defMin[6], defMax[6];
};
struct SimLevel {
    s32 max;   // attack and defence cap
    s32 need;  // points (hundreds) the next level-up needs
};
static_assert(sizeof(SimRound) == 28 && sizeof(SimEnemy) == 44 && sizeof(SimPool) == 64);
static_assert(sizeof(SimEventRow) == 20 && sizeof(SimTrainTbl) == 192 && sizeof(SimLevel) == 8);

enum : s32 {
    kSimRounds = 7,
    kSimPools = 3,
    kSimEventRows = 32,
    kSimTrainKinds = 3,
    kSimLevels = 8,
    kSimEnemiesMax = 64,
    kSimEventSets = 4,
    kSimTrainOutcomes = 6,
    // Pack entries of the six tables, in the order of SimPackTable.
    kSimPackRound = 25,
    kSimPackEnemy = 26,
    kSimPackPool = 27,
    kSimPackEvents = 28,
    kSimPackTrain = 29,
    kSimPackLevel = 30,
};

// The six tables, copied out of the pack and checked.
struct SimTables {
    SimRound round[kSimRounds];
    SimEnemy enemy[kSimEnemiesMax];
    s32 enemyCount;
    SimPool pool[kSimPools];
    SimEventRow events[kSimEventRows];
    SimTrainTbl train[kSimTrainKinds];
    SimLevel level[kSimLevels];
};

enum SimPackTable : s32 { kSimTblRound, kSimTblEnemy, kSimTblPool, kSimTblEvents, kSimTblTrain, kSimTblLevel, kSimTblCount };
struct SimPackView {
    const void *data[kSimTblCount];
    size_t size[kSimTblCount];
};
// 1 with every table whole and in range; else one "qor:" line naming the table and 0.
int SimPack_Read(const SimPackView &view, SimTables *out);

// ---- pending changes and the day screen's rule words ----

struct SimChange {
    s32 mask;     // bits 0..3 a stat has a change pending; kSimMaskLevelUp a level-up is shown
    s32 applying;  // a health or points change is moving
    s32 delta[kSimStatCount];
    s32 stat;   // the stat being shown
    s32 shown;  // attack/defence: the step + 2; health/points: the whole change
    s32 mark;   // 0..2
};
enum : s32 { kSimMaskLevelUp = 0x10 };

// Day-screen flag bits the rules read and write.
enum : s32 {
    kSimDayNoAdvance = 0x100,   // the next day start keeps the day
    kSimDayWeekSkip = 0x200,    // the next day start goes to the week's end
    kSimDayLevelUp = 0x400,     // a level-up is being shown
    kSimDayForceWorst = 0x800,  // training outcome 0 until the week's battle
    kSimDayForceBest = 0x1000,  // training outcome 5 until the week's battle
};

struct SimDay {
    s32 flags;
    s32 cur[13];  // cur[0] command, cur[1] training kind, cur[3] the mini-games' cursor
    s32 msgLine;
    s32 day;
    s32 preview[5];
    s32 own[kSimItemIds];
    s32 ownCount;
    s32 eventSet;  // 0..3
    s32 enemyChara;
    s32 event;
    s32 seq, seqTimer;
    s32 lastEvent, repeat;
    s32 rank[3];
    s32 answer;
    SimChange chg;
    s32 itemPlates;
    s32 levelUp;
    const SimTables *tables;
    s32 state;         // the day screen's state (kSimState*)
    s32 faceA, faceB;  // portrait cells of the event (faceA 12: the default picture)
    s32 gameTrig;      // this frame's trigger bits of the running mini-game's clip
    u32 padPressed, padRepeat;  // this frame's game pad bits
    s32 gameSeq, gameTimer, gameFlags;  // the running mini-game's step, frame count and bits
};

// Day-screen states the events move between.
enum : s32 {
    kSimStateMenu = 0,
    kSimStateQuestion = 2,
    kSimStateEvent = 3,
    kSimStateChange = 4,
};
// More day-screen flag bits the events use.
enum : s32 {
    kSimDayMonitorUp = 0x20,  // an event portrait is on the monitor
    kSimDayInputHeld = 0x40,  // input waits for the board
    kSimDayWaitConfirm = 0x80,
};

// What the rules show (tests record it). Sounds go to Snd_PlaySe.
struct SimShowHooks {
    void (*se)(int bank, int id);
    void (*clip)(const char *name, const char *label);  // a named clip of the board plays a label
    void (*cmd)(int cmd);  // a presentation command's pictures (the rules keep its state changes)
    void (*music)(int on);  // the week's music back (1) or the mini-game's stream instead (0); null: real
};
// The week's music back, or the mini-games' stream in its place.
void Sim_Music(s32 on);
void Sim_SetShowHooksForTest(const SimShowHooks *hooks);

extern const s32 gSimEventItems[kSimEventItemCount];
extern const s32 gSimBgm[8];
enum : s32 { kSimBgmBase = 2070 };
// Music of the week of `turn` (2070 + gSimBgm).
s32 Sim_WeekBgm(s32 turn);

// The day screen's record the rules work on (null: none).
void SimDay_Use(SimDay *day);
SimDay *SimDay_Get();
// A fresh record over the tables: lastEvent -1, no message, difficulty rows from the turn.
void SimDay_Reset(SimDay *day, const SimTables *tables);

s32 SimDay_GetStat(s32 stat, s32 preview);
void SimDay_AddChange(s32 stat, s32 amount);
s32 SimDay_NextChange();
void SimDay_ShowChange();
// The attack/defence step picture appeared: the step lands.
void SimDay_ApplyShownStep();
// A health or points display appeared: the value starts moving.
void SimDay_StartApplying();
// One frame of a moving health or points change; returns 1 while it still moves.
s32 SimDay_ApplyFrame();
// Raises the level (forced: at least one whatever the points).
void SimDay_LevelUp();
// The level the current points reach from `level` (what a level-up lands on).
s32 SimDay_LevelDue();

void SimDay_GiveItem();
void SimDay_TakeItem();
s32 SimDay_CountItems();
s32 SimDay_CountItems2();
s32 SimDay_IsEventItem(s32 item);
void SimDay_ListItems();
void SimDay_SetButton(s32 on, s32 button);
// Commands 0 and 1 follow health (disabled at 20 and below; the cursor goes to rest).
void SimDay_CheckHealthButtons();
void SimDay_PassWait(s32 turns);
// The day's event from cur[0] (and cur[1] for training).
void SimDay_PickEvent();
// The command cursor one step up (dir -1) or down (1), wrapping and stepping over disabled
// commands; returns the new command.
s32 SimDay_MoveCommand(s32 dir);
// Confirm on the command menu: training opens its kinds (state 1); the others pick the day's
// event and start it (state 3); full rest also locks itself for 30 days and returns the cursor to
// training.
void SimDay_ChooseCommand();
// Confirm on the training kinds: the kind's event starts.
void SimDay_ChooseTraining();
enum : s32 { kSimStateTrainKinds = 1 };
// A day start: the full-rest lock, time advance (or the flags of events 29 and 33), the day.
void SimDay_StartDay();
s32 SimDay_GetTrainRank(s32 kind);
// Training kind `kind`'s outcome 0..5 (forced outcomes first, then the weights of `repeat`).
s32 SimDay_TrainRoll(s32 kind);
// Whole points paid when affordable (queued as a change, 1); else line 215 and 0.
s32 SimDay_Buy(s32 price);
enum : s32 { kSimLineTooPoor = 215, kSimLineLevelUp = 87 };

// One more unlocked mission page in the save (event 17), at most 20; returns the count.
s32 SimDay_UnlockMissionPage();

// Fills the battle setup for the week's battle.
void SimDay_SetupBattle();
// The player's item set for the weekly battle (eight 1-based ids, 0 empty).
void SimDay_PlayerItems(u16 out[8]);
// Health the run keeps after a battle (1..100).
s32 Sim_HealthAfterBattle(const BattleResult *result);
// A post-battle start of the day screen: health from the battle, the full-rest wait, buttons.
void SimDay_AfterBattle(const BattleResult *result);

// A presentation command: the state and flag changes here, the pictures through the hooks.
void SimDay_Cmd(s32 cmd);
