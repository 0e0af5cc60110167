// Tournament family: the family loop (modes 33..35), the tournament menu's clock, invitations and
// guide script, and the bracket's rules (entrants, match tree, computer matches, battle results,
// battle set-up, prizes) over the progress record's tournament block and the save image.
#pragma once
#include <cstddef>

#include "menu/core/menu_grid.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct SaveData;

// ---- the progress record's tournament block ----

enum : s32 {
    kTourModeMainMenu = 4,
    kTourModeMenu = 33,
    kTourModeEntry = 34,
    kTourModeBracket = 35,
};
enum : int {
    kTourKinds = 5,
    kTourLevels = 3,
    kTourMaxHumans = 8,
    kTourEntrants = 17,  // sixteen in the bracket and the defending champion
    kTourBracketSize = 16,
    kTourMatches = 16,
    kTourRounds = 5,
    kTourChampion = 16,  // entrant index of the champion
    kTourTitleMatch = 15,
};
// Ways to play.
enum : s32 { kTourScheduled = 0, kTourFree = 1 };

// Entrant flags.
enum : u16 {
    kEntHuman = 0x1,
    kEntOut = 0x2,
    kEntChampion = 0x4,
    kEntInAnim = 0x8,
    kEntCustom = 0x20,
};
struct BrkEntrant {
    u16 flags;
    u16 pad;
    s32 chara;
    s32 costume;
    s32 player;  // human entrant number 0..7
    s32 pos;     // node of the bracket picture
    f32 health;  // percent left after the last won match
    u16 item[8];  // id + 1, 0 empty
};
static_assert(sizeof(BrkEntrant) == 40);

// Match flags.
enum : u16 {
    kMatchPlayed = 0x1,
    kMatchRoundEnd = 0x2,
    kMatchToSlot0 = 0x4,
    kMatchToSlot1 = 0x8,
    kMatchTitle = 0x10,
};
struct TourMatch {
    u16 flags;
    u16 ent[2];
    u16 next;
    u16 pos;
    u16 vsAnim;
    u16 view;
    u16 winAnim;
};
static_assert(sizeof(TourMatch) == 16);

// The tournament block of the progress record (from its byte 0x7C).
struct TourSession {
    s32 entry;     // way to play
    s32 tour;      // kind 0..4
    s32 level;     // difficulty 0..2
    s32 entryNum;  // human entrants 1..8
    s32 round;
    s32 match;
    BrkEntrant entrant[kTourEntrants];
    TourMatch matches[kTourMatches];
    s32 unk3C0;
};
static_assert(sizeof(TourSession) == 964);
// The block (a stand-in without a progress record).
TourSession *Tour_Session();
s32 &Tour_Mode();
// Progress flag bits the family owns (kProgressTourOpen, kProgressTourDone in progress.h).

// The session's words as the screens may trust them: kind 0..4, level 0..2, entrants 1..8, round
// 0..4, match 0..15, way 0..1 (a damaged record is brought into range).
void Tour_BoundSession(TourSession *s);

// ---- entry select rules ----

// One human entrant's choice (the layout of the progress record's first member pick, where the
// entry select keeps its last cursor).
struct ESelEntry {
    s32 col, row, form;
    s32 recCol, recRow;
    s32 custom;  // 0 plain, 1..3 a saved item set
    s32 costume;
    s32 chara;
    u16 items[8];  // id + 1, 0 empty
};
static_assert(sizeof(ESelEntry) == 48);
ESelEntry *Tour_LastEntry();
enum : s32 { kESelRandomCell = 161, kESelCustomSets = 4 };
// Tournament kind 1 fixes every cursor: no direction input moves one.
int EntrySel_DirectionsAllowed(int kind);
// A random fighter cell (id at most 160): bounded draws, then the first such cell in order; -1
// when the grid has none.
int EntrySel_DrawCell(const ChrGridCell *grid, int count);
// A last cursor on a cell that is not selectable becomes the grid's first cell (zeroed).
void EntrySel_CheckLastEntry(ESelEntry *e, const ChrGridCell *grid, int count);
// Kind 4: a random fighter, form, custom set and costume (`costumes` gives a fighter's count).
void EntrySel_RandomStart(ESelEntry *e, const ChrGridCell *grid, int count, int (*costumes)(int chara));
// The saved item set `custom` - 1 of grid slot `slot` (zero for a plain fighter and for slots
// past the save's 97 custom records).
void EntrySel_CustomItems(const SaveData *save, int slot, int custom, u16 out[8]);
// Deciding an entrant: the fighter (form, random cell or the row's) and its items.
void EntrySel_DecideFighter(ESelEntry *e, const ChrGridCell *grid, int count, const s32 rowChara[7], int formStep,
                            const SaveData *save);
// The decided human entrants into the session: fighter, costume, player number, custom items.
void EntrySel_WriteEntrants(TourSession *s, const ESelEntry *entries, int entryNum);

// ---- save image words ----

enum : s32 {
    kTourBandBits = 0x1F,
    kTourIntroHeard = 0x20,
    kTourInviteHeard = 0x40,
    kTourFirstHour = 7,
    kTourHours = 24,
    kZorvaneCount = 7,
    kZorvaneAll = 0x7F,
};
// The band of an hour (-1 outside 0..23).
int Tour_BandOfHour(s32 hour);
// The hour's advance after a finished bracket (and from the main menu): +1, 0 past 23.
s32 Tour_NextHour(s32 hour);

// ---- tournament menu rules ----

// The menu record's parts the rules touch.
enum : s32 {
    kTourMenuDecided = 0x3,
    kTourMenuFirstInput = 0x4,
    kTourMenuReady = 0x8,
    kTourMenuInvite = 0x10,
};
struct TourMenuState {
    s32 flags;
    s32 cursor[5];   // way, kind, -, difficulty, entrants - 1
    s32 leaveTimer;
    s32 level;       // menu step 0..4
    s32 invite;      // band of the pending invitation
    s32 seq;         // guide script state (0 idle)
    s32 voiceLine;   // -1 none
    s32 result;      // 1 confirmed, 0 backed out
    s32 fadingOut;
};
// Band bits, invitation and the scheduled difficulty (drawn with Rand_Range(3)).
void TourMenu_CheckInvite(TourMenuState *m, SaveData *save);
// The first steps of opening the menu: a first visit starts at hour 7, then the invitation check.
void TourMenu_Open(TourMenuState *m, SaveData *save);

// What the guide script and the input call of their neighbours; tests hand in their own.
struct TourMenuHooks {
    void (*playLine)(s32 line);   // voice line with its subtitle
    int (*lineEnded)();           // the voice player reports the end
    void (*stopVoice)();
    void (*se)(int bank, int n);
    // Clip labels: clip 0/1 (kind -1: the clip itself, else a plate as TourMenu_ClipGoto).
    void (*clip)(int clip, int plate, const char *label);
    int (*clipTrigger)(int clip);  // clip 1 raised trigger bit 0x1
};
void TourMenu_SetHooksForTest(const TourMenuHooks *h);
// Game pad bits the menu reads: direction from the repeat mask, confirm and cancel from the pressed one.
enum : u32 {
    kTourPadUp = 0x8,
    kTourPadRight = 0x2,
    kTourPadDown = 0x4,
    kTourPadLeft = 0x1,
    kTourPadConfirm = 0x200,
    kTourPadCancel = 0x400,
};
// One script step (seq != 0); `confirm` is the frame's confirm press.
void TourMenu_UpdateSeq(TourMenuState *m, SaveData *save, int confirm, int cancel);
// One input step while no script runs; writes m->result (0 when backing out).
void TourMenu_Input(TourMenuState *m, const SaveData *save, u32 repeat, u32 pressed);
// The greeting after the scripts (line 3, clip "fl_menu_in", the way plate "fl_on_start").
void TourMenu_Greet(TourMenuState *m);
// Per frame after the greeting: once line 3 has ended, the line of the highlighted way.
void TourMenu_UpdateGreeting(TourMenuState *m);
// Writes the confirmed choice into the session (way, kind, level, entrants).
void TourMenu_WriteChoice(const TourMenuState *m, TourSession *s);

// ---- bracket tables (the bracket archive's resource) ----

struct LTourCpu {
    s32 cpuLevel;
    u16 item[8];  // item ids (the set-up adds 1)
};
static_assert(sizeof(LTourCpu) == 20);
struct LTourPrize {
    s32 unk0[4];
    s32 prize[7][3];  // [row][difficulty], -1 none
};
static_assert(sizeof(LTourPrize) == 100);
enum : int {
    kTourPrizeWinMoney = 0,
    kTourPrizeSecondMoney = 1,
    kTourPrizeItem = 2,
    kTourPrizeChara0 = 3,
    kTourPrizeChara1 = 4,
    kTourPrizeStage = 5,
    kTourPrizeRows = 7,
    kTourCpuRows = kTourLevels * kTourRounds,
    kTourGridMax = 165,
};
struct BracketTables {
    const LTourCpu *cpu;      // kTourCpuRows rows: difficulty l, round r at l * 5 + r
    const LTourPrize *prize;  // kTourKinds rows
    const ChrGridCell *grid;
    s32 gridCount;
};
// The tables block: three words, the offsets from the block's start of the computer table (15
// rows), the prize table (5 rows) and the grid (a count word 1..165, then the cells). 0 when an
// offset is unaligned or a table lies outside the block (damaged), else 1 with *out pointing into
// the block.
int Bracket_ReadTables(const u8 *data, u32 size, BracketTables *out);
// The tournament archive's prize table (`TourInfo`): five 100-byte rows at the block's start.
int TourMenu_ReadInfo(const u8 *data, u32 size, const LTourPrize **out);

// ---- bracket model ----

// Bracket flags (the screen's, shared with the rules).
enum : s32 {
    kBrkDecided = 0x3,
    kBrkInput = 0x4,
    kBrkTextHidden = 0x8,
    kBrkWinAnim = 0x20,
    kBrkVsAnim = 0x40,
    kBrkEnded = 0x80,
    kBrkRoundTalk = 0x100,
    kBrkPortraits = 0x200,
    kBrkSlideOut = 0x400,
    kBrkRunnerUp = 0x1000,
    kBrkAllOut = 0x4000,
    kBrkVictoryTalk = 0x40000,
    kBrkJingle = 0x80000,
};
// Script states the rules start.
enum : s32 {
    kBrkSeqRoundTalk = 101,
    kBrkSeqDefeat = 201,
    kBrkSeqVictoryScheduled = 251,
    kBrkSeqVictoryFree = 301,
    kBrkSeqRunnerUp = 351,
};
// Prize kinds of the get window.
enum : s32 { kTourRewardChara = 0, kTourRewardStage = 1, kTourRewardItem = 2, kTourRewardMoney = 6, kTourRewardZorvane = 9 };
struct BracketReward {
    s32 kind, value;
};
enum : int { kBracketRewardMax = 8 };

struct BracketModel {
    s32 flags;
    s32 winSide;
    s32 seq;
    s32 timer;
    s32 result;
    s32 round;
    s32 match;
    BrkEntrant ents[kTourEntrants];
    TourMatch matches[kTourMatches];
    BracketTables tbl;
    BracketReward reward[kBracketRewardMax];
    s32 rewardCount;
    // The screen's script words.
    s32 kind, level, way;
    s32 voiceLine;
    s32 rewardIdx;
    s32 scrollSpeed;
    f32 scroll;
};

// Fighter cost for the bands (null: the fighter table's).
void Bracket_SetCostForTest(int (*cost)(int chara));
// The champion of a kind (one draw where the kind has two).
s32 Bracket_Champion(int kind);
void Bracket_FillEntrants(BracketModel *b, const TourSession *s);
void Bracket_ShuffleEntrants(BracketModel *b);
void Bracket_InitMatches(BracketModel *b);
// The round of a match (0..4).
int Bracket_RoundOf(int match);
void Bracket_PlayCpuMatch(BracketModel *b, int match);
void Bracket_PlayCpuMatches(BracketModel *b);
// Whether the match holds a human entrant.
int Bracket_HasHuman(const BracketModel *b, int match);
// From `match` on, the first match with a human entrant (the match itself when it has one).
void Bracket_FirstHumanMatch(BracketModel *b);
void Bracket_NextMatch(BracketModel *b, s32 *progressFlags);
// 1 when no entrant is human and still in.
int Bracket_IsPlayerOut(const BracketModel *b);
// The battle result: winner bit 0x1 side 0, 0x2 side 1; any other result (an abandoned battle)
// counts as a loss of the human side.
void Bracket_ApplyResult(BracketModel *b, s32 winnerBits, const f32 health[2]);
// The win animation's end: the loser goes out, the tournament may end (script state set), else
// the winner moves on and the next match is chosen.
void Bracket_SettleMatch(BracketModel *b, s32 way, s32 *progressFlags);
// The stage lists: a draw over the unlocked stages in list order; the list's first stage when
// none is unlocked.
s32 Bracket_PickStage(int listB, u64 stageBits);
// Fills the battle set-up record for the current match.
void Bracket_SetupBattle(const BracketModel *b, int kind, int level, u64 stageBits);
// The health a human fighter starts the current match with.
f32 Bracket_StartHealth(const BrkEntrant *e, int kind, int round);
void Bracket_GivePrizes(BracketModel *b, int second, int kind, int level, SaveData *save);
// The index 0..6 of a Zorvane won, or -1 (all owned: no draw).
int Bracket_DrawZorvane(int kind, int level, int second, s32 unlockFlags);
// The memory-card flow's done callback: decided, timer 15, result 0.
void Bracket_OnSaveDone(BracketModel *b);

// Opening the bracket over the session: a new tournament (progress flag 0x10 clear) fills,
// shuffles and builds the tree; a reopening after a battle takes the tree back and applies the
// battle's result (`winnerBits`, `health`) and the computer matches. Either way the current match
// becomes the first one from `match` on with a human. The session is bounded first.
void Bracket_Begin(BracketModel *b, TourSession *s, s32 *progressFlags, s32 winnerBits, const f32 health[2]);
// Leaving the bracket: result 1 hands a battle over (flag 0x10, the tree kept in the session);
// result 0 ends the tournament (the session's bracket words cleared, flags 0x10 and 0x20 off).
void Bracket_End(const BracketModel *b, TourSession *s, s32 *progressFlags);

// Bracket picture nodes and scroll views.
s32 Bracket_GetPosX(int node);
s32 Bracket_GetPosY(int node);
s32 Bracket_GetViewX(int view);
// Panning one frame (held left / right): the scroll stays in -512..0.
f32 Bracket_Pan(f32 scroll, int left, int right);

// ---- bracket script ----

// What the script calls of the screen; tests hand in their own.
struct BracketSeqHooks {
    void (*playLine)(s32 line);  // voice line with its subtitle (and the talker table)
    int (*lineEnded)();
    void (*stopVoice)();
    void (*se)(int bank, int n);
    void (*clip)(int clip, const char *label);  // null label: play the clip from its start
    int (*clipReady)(int clip);                 // clip flag 0x2
    int (*clipEnded)(int clip);                 // clip flag 0x8
    void (*msgWin)(int open);
    void (*getWin)(int op, s32 kind, s32 value);  // 0 open, 1 next, 2 close
    int (*getWinAnimating)();
    void (*saveStart)();
    u32 (*portRand)();
};
void Bracket_SetSeqHooksForTest(const BracketSeqHooks *h);
// The guide figures of a line: picture set (`pose`) and talking figure (`talker`) where the kind's
// guide has two; lines outside the table change nothing.
void Bracket_SetTalker(s32 line, s32 *pose, s32 *talker);
// The portrait loader, one step a frame: 1 request both, 2 wait for the queue (`queueIdle`), 3
// unpack (the hook) and mark both loaded (flag 0x200), 0 idle.
void Bracket_LoaderStep(BracketModel *b, s32 *loadState, int queueIdle, void (*unpack)(BracketModel *b));
// The slide-out (flag 0x400): the scroll moves by `scrollSpeed` a frame and stops at 512.
void Bracket_SlideStep(BracketModel *b);
// One script step on b->seq. `confirm` is the frame's confirm press; progress flag 0x20 marks the
// round's talk as heard.
void Bracket_UpdateSeq(BracketModel *b, s32 *progressFlags, int confirm, SaveData *save);

// ---- family loop ----

struct TourScreens {
    int (*menu)(int section);
    int (*entry)(int section);
    int (*bracket)();
    void (*stopStreams)();
    void (*bgmPlay)(int id);
    GAddr (*loadArchive)();
    void (*freeArchive)();
    void (*syncPath)();
};
// Null puts the real screens back.
void Tour_SetScreensForTest(const TourScreens *s);
// The screens the loop runs (results as in TourScreens).
int TourMenu_Run(int section);
int EntrySel_Run(int section);
int Bracket_Run();
