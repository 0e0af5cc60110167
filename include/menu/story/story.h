// Story mode: the family loop (progress modes 6..10 and 3), chapter numbering, and the rules of
// its screens (saga select, episode menu, result and rewards, outro) over the progress record and
// the save image.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct SaveData;
struct ViewProgress;

// ---- chapters ----

enum : int {
    kHistSagaCount = 8,
    kHistChapterCount = 48,
    kHistEndingItem = 8,    // saga list item: the ending movie
    kHistEmptyItem = 9,     // saga list item: an empty placeholder
    kHistMaxEpisodes = 16,  // saga 4
};
// Episodes of saga s (0 outside 0..7).
int Hist_EpisodeCount(int saga);
// The battle script of an episode: its global chapter index, 20..23 turned into 21, 22, 23, 20.
int ModeMenu_GetLine(int saga, int episode);
// The inverse: saga and episode of a script number (48 and above: saga 8).
void HistResult_SplitEpisode(int id, int *saga, int *episode);

// ---- the progress record's story words ----

// Mode values of the family.
enum : s32 {
    kHistModeEnding = 3,
    kHistModeMainMenu = 4,
    kHistModeSagaSel = 6,
    kHistModeEpisodes = 7,
    kHistModeResult = 8,
    kHistModeOutro = 9,
    kHistModeSave = 10,
};
// Story view of the progress record: the mode words, current saga, episode, difficulty and the
// rewards the battle script filled (points, items, characters, stages, episode scripts, three
// each; negative entries are empty). All null-safe: without a record they read a stand-in.
struct HistReward {
    s32 points[3], item[3], chara[3], stage[3], episode[3];
};
static_assert(sizeof(HistReward) == 60);
s32 &Hist_Mode();
s32 &Hist_PrevMode();
s32 &Hist_SubMenu();
s32 &Hist_SubMenuItem();
s32 &Hist_Level();
HistReward *Hist_Reward();

// ---- save image bits ----

enum : s32 {
    kHistUnlockIntroHeard = 0x80,
    kHistUnlockSpeechHeard = 0x100,
    kHistUnlockNewSaga = 0x200,
    // A saga's slot flags.
    kSagaOpen = 0x1,
    kSagaNew = 0x2,
    kSagaComplete = 0x4,
    kSagaIntroHeard = 0x8,
    kSagaOutroHeard = 0x10,
    kSagaGuestDone = 0x20,
    kSagaNewEpisodes = 0x40,
    // Slot 8's flags.
    kEndingWatched = 0x1,
    kEndingNew = 0x2,
    kEndingBgmBit = 0x80,
    kSaveSlotEnding = 8,
};

// ---- family loop ----

// The screens the loop runs, by address so tests put stubs in their place. Results as the screens
// give them: saga select 0 main menu, 1 a saga, 2 the ending; episode menu 1 battle set up, 0 back;
// result 0 lost, 1 won, 2 saga completed; outro 1 the ending movie follows; save 1 back to the
// episodes (after a result), 0 to the saga select.
struct HistScreens {
    int (*sagaSel)(int section);
    int (*episodes)(int section);
    int (*result)(int section);
    int (*outro)(int section);
    int (*save)(int section);
    void (*ending)();            // the ending movie, to its end
    int (*padWatch)(int on);     // the controller-missing watch
    void (*stopStreams)();       // every stream player
    void (*bgmPlay)(int id);
    GAddr (*loadArchive)();      // the story archive (kept while the loop runs)
    void (*freeArchive)();
    void (*syncPath)();          // wait for the graphics chip after each pass
};
// Null puts the real screens back.
void Hist_SetScreensForTest(const HistScreens *s);
const HistScreens &Hist_Screens();
// Forgets the scenario fixture's once-per-process mark.
void Hist_ResetForTest();

// ---- saga select ----

// The carousel's list and completion as the saga select builds them on creation.
struct HistSelList {
    s32 items[9];
    s32 count;
    s32 percent;
    s32 cursor;  // list position of the current saga
    s32 top;     // list position shown left of the cursor
    s32 speechDue;  // 100 % reached and its speech not yet heard
};
// Promotes sagas with opened episodes (open, new, and the new-saga announcement), lists the open
// sagas and the watched ending, pads with empty items to three, counts the completion and places
// the cursor on `subMenu` (a saga number outside 0..8 places it on position 0).
void HistSel_Prepare(SaveData *save, s32 subMenu, HistSelList *out);
// Completion over every saga's cleared episodes: trunc(cleared * 100 / 48).
int HistSel_Percent(const SaveData *save);
// Carousel moves (dir -1 left, +1 right): 0 and nothing changed when refused (an empty item on
// that side), else 1 with cursor, top, extra and prev moved as the clip shows them.
int HistSel_Move(HistSelList *l, int dir, s32 *extra, s32 *prev);
// Idle count: 1 on the frame the narrator speaks (one minute without input), and the count
// restarts.
int HistSel_IdleTick(s32 *idle);
enum : s32 { kHistIdleFrames = 3600 };
// Line the current guide says about a list item (-1 for an empty item), `coin` 0 or 1.
int HistSel_ItemLine(s32 item, int coin);
// Guest roll: the first complete saga without a guest visit whose draw (0..99) is below 4.
int HistSel_RollGuest(const SaveData *save, u32 (*rand)(u32 n));

// ---- episode menu ----

struct ModeMenuList {
    s32 items[kHistMaxEpisodes];
    s32 count;
    s32 itemMax;
    s32 cursor, top, bottom, extra;
};
// The opened episodes of a saga in menu order (saga 4 lists episode 1 last), padded with
// `itemMax` to three; the cursor goes back to `subMenuItem` after a battle or a save.
void ModeMenu_BuildList(const SaveData *save, s32 saga, s32 prevMode, s32 subMenuItem, ModeMenuList *out);
// Up (dir -1) or down (+1): 0 when refused (list end or a placeholder), 1 when moved.
int ModeMenu_Move(ModeMenuList *l, int dir);

// The picture loader: one step a frame; `fileIdle` is the file queue's answer.
enum : s32 { kLoadRequest = 1, kLoadWait = 2, kLoadUnpack = 3, kLoadIdle = 4, kLoadRestart = 5, kLoadClear = 6 };
enum : s32 { kMenuPictureChange = 0x40, kMenuPictureReady = 0x80 };
struct ModeMenuLoader {
    s32 state;
    s32 flags;
    s32 requested;  // picture number of the last request (-1 none)
};
void ModeMenu_LoaderStep(ModeMenuLoader *ld, s32 picture, int fileIdle);
void ModeMenu_ChangeImage(ModeMenuLoader *ld);
// The menu leaves only with the loader idle.
int ModeMenu_CanLeave(const ModeMenuLoader *ld);

// The saga file's episode descriptions: 32-byte records (count, first line, delay[6]).
struct ModeMenuDescr {
    s32 count;
    s32 line;
    s32 delay[6];
};
static_assert(sizeof(ModeMenuDescr) == 32);
enum : s32 { kDescrMaxLines = 6 };
// Reads `itemMax` + 1 records (the episodes and the saga's ending text) from the saga file's
// description block of `size` bytes. 0 when the block is too short or a record cannot be used
// (a negative line, count or delay); counts above six are cut to six. Saga 7's first record
// narrates two lines.
int HistSaga_ReadDescr(const u8 *data, u32 size, s32 saga, ModeMenuDescr *out, int room);

// ---- result and rewards ----

enum : s32 { kRewardChara = 0, kRewardStage = 1, kRewardItem = 2, kRewardSaga = 7, kRewardEpisode = 8, kRewardUnlock = 9 };
struct HistResultReward {
    s32 kind, id;
};
enum : int { kHistRewardMax = 17 };
enum : s32 { kItemDoublePoints = 136 };
// Grants the battle's rewards into the save and lists them (at most 17); returns the count.
// `pointsTotal` gets the level's points, doubled by the owned item 136.
int HistResult_BuildRewards(SaveData *save, const HistReward *r, s32 level, s32 unlockWord,
                            HistResultReward *out, s32 *pointsTotal);
// Won episode: marks it cleared. Returns the screen's result: 0 lost, 2 a first completion of the
// saga, else 1.
int HistResult_Decide(SaveData *save, s32 saga, s32 episode, int won);
// 1 when every episode of the saga is cleared.
int HistResult_IsMenuCleared(const SaveData *save, s32 saga);
// One frame of the pay-out: moves 33 points into money while more than 32 are left, else the
// rest at once; returns 1 when nothing is left.
int HistResult_PayStep(s32 *points);

// ---- outro ----

enum : int { kShopStockOffset = 4108, kShopNewsOffset = 4104 };
// The outro's creation: a first completion of sagas 1, 4, 5, 7 raises the shop's stock and
// announces it; the saga is marked complete.
void HistOutro_Begin(SaveData *save, s32 saga);
// 1 when the ending movie follows the outro (saga 6 while the ending is not watched).
int HistOutro_WantsEnding(const SaveData *save, s32 saga);
// The save word at a byte offset (shop stock and news).
s32 &Hist_SaveWord(SaveData *save, int offset);

// ---- the screens (each runs the story screen loop on its archive section) ----

int HistSel_Run(int section);
int ModeMenu_Run(int section);
int HistResult_Run(int section);
int HistOutro_Run(int section);
int HistSave_Run(int section);

// The episode menu's and the outro's parts without their frame loop (the story audit and the
// picture loader's benchmark drive them). Init gives 0 when the screen cannot be made, and then
// leaves nothing behind; Term may be called when nothing exists.
int ModeMenu_Init(int section);
// Init over a section and a saga file already unpacked; the screen owns both buffers from then on.
int ModeMenu_InitWith(GAddr sectionRes, GAddr sagaRes, s32 saga);
void ModeMenu_Term();
void ModeMenu_Draw();
// One step of the picture loader (file queue, unpack, slot 9); the screen's run state, 0 when none.
void ModeMenu_UpdateImage();
struct ModeMenuRun;
ModeMenuRun *ModeMenu_Current();
// The saga select's state while the screen runs, else null.
struct HistSelState;
HistSelState *HistSel_Current();
// Tests: a state HistSel_Current answers instead (null: the screen's).
void HistSel_UseStateForTest(HistSelState *s);
// The picture file buffer the loader reads from, and whether slot 9 holds a picture.
GAddr ModeMenu_PictureFile();
int ModeMenu_PictureShown();
// The voice file describing episode `episode` of the screen's saga.
s32 ModeMenu_DescribeVoice(s32 episode);
int HistOutro_Init(int section);
void HistOutro_Term();
void HistOutro_Update();
void HistOutro_Draw();

// The story audit fixture: every chapter's script, picture and description line, every saga's
// music and outro; prints its lines and ends the process.
[[noreturn]] void Hist_StoryAudit();
// The music of the saga select, of each saga's episode menu and of its outro (port variant).
enum : int { kHistSagaSelMusic = 2156 };
int ModeMenu_Music(s32 saga);
int HistOutro_Music(s32 saga);

// ---- the saga select's guide script ----

// What the script reads of the saga select each frame, and what it changes.
struct HistGuide {
    s32 script;     // current step, 0 none
    s32 voiceLine;  // -1 none
    s32 guide;      // 0..7 a saga's guide, 8 the narrator
    s32 talker;     // 0 narrator, 1 guest
    s32 guest;      // portrait beside the narrator, -1 none
    s32 saga;       // the saga chosen on the carousel
    s32 cursor0;    // top menu cursor (its description is line cursor0 + 5)
    s32 flags;      // kHistSel* bits
    s32 timer;
    // Frame inputs.
    s32 voiceDone;  // voice player 0 reports finished
    s32 confirm, cancel;
    s32 trig;       // the clip's cue bits this frame
};
enum : s32 { kHistSelChosen = 0x1, kHistSelLeaving = 0x2 };
// What the script does outside its record; tests record the calls.
struct HistGuideNeighbours {
    void (*say)(s32 guide, s32 line);
    void (*clip)(const char *label);                    // the screen clip
    void (*portrait)(s32 guide, const char *label);     // portrait "mc_guide_%02d"
    void (*playSe)(int mask, int id);
    void (*closeWindows)();                             // icon and message windows
    void (*stepClip)();                                 // one frame of the clip
    void (*fadeOut)();                                  // 20 frames to black
    void (*fadeVoice)();                                // one fade step of voice player 0
    u32 (*rand)(u32 n);
    int (*variant)();                                   // the port variant flag
    void (*plate)(int kind, s32 cursor, const char *label);  // top (0) or level (2) plate
};
void HistGuide_SetNeighboursForTest(const HistGuideNeighbours *n);
// One step of the script; `result` gets the screen's result when the script chooses one.
void HistGuide_Update(HistGuide *g, s32 *result);
// First steps of the scripts.
enum : s32 {
    kGuideIntro = 1,
    kGuideFarewell = 51,
    kGuideKnownSaga = 101,
    kGuideNewSaga = 151,
    kGuideGuest = 651,
    kGuideSpeech = 1151,
};

// The saga select screen's parts the guide script drives (the screen's clip, portraits, windows
// and the current guide's voice).
void HistSel_SayLine(s32 guide, s32 line);
void HistSel_ClipGoto(const char *label);
void HistSel_PortraitGoto(s32 guide, const char *label);
void HistSel_CloseWindows();
void HistSel_StepClip();
void HistSel_PlateGoto(int kind, s32 cursor, const char *label);

// ---- the result screen's states ----

// The result screen's counting, pay-out and reward windows.
struct HistResultRun {
    s32 flags;  // kResult* bits
    s32 state;
    s32 points;       // still to pay
    s32 pointsTotal;
    s32 seState;      // jingle: 1 started, 2 playing, 3 ending; 0 done
    HistResultReward reward[kHistRewardMax];
    s32 rewardCount, rewardIdx;
};
enum : s32 {
    kResultChosen = 0x1,
    kResultLeaving = 0x2,
    kResultFirstInput = 0x4,
    kResultLost = 0x20,
    kResultClosing = 0x40,
};
enum : s32 {
    kResultCountUp = 2,
    kResultWaitPay = 3,
    kResultPay = 4,
    kResultRewards = 51,
    kResultShowReward = 52,
    kResultDone = 57,
};
struct HistResultNeighbours {
    void (*getWinSetup)(s32 kind, s32 id);
    void (*getWinOpen)();
    void (*getWinNext)();
    void (*getWinClose)();
    int (*getWinAnimating)();
    void (*playSe)(int mask, int id);
    void (*clip)(const char *label);
    int (*streamDone)();      // stream player 0 reports finished
    void (*resumeStream)();
    void (*bgmPlay)(int id);
};
void HistResult_SetNeighboursForTest(const HistResultNeighbours *n);
// The jingle's step; nothing else advances while it runs. `opening` starts it.
void HistResult_UpdateSe(HistResultRun *r, int opening);
// One frame of the state machine (only while the jingle is done).
void HistResult_UpdateState(HistResultRun *r, int confirm);
// The input while no state runs: the first call starts the count-up after a win; then a confirm
// chooses `decided` (the result of HistResult_Decide) and starts the reward windows.
void HistResult_Input(HistResultRun *r, int clipReady, int confirm, int decided, s32 *result);
// The closing clip's cue: the screen leaves.
void HistResult_Update(HistResultRun *r, s32 trig, s32 *timer);
// The result screen's clip (placeholder until the screen is built).
void HistResult_ClipGoto(const char *label);

// ---- the outro's script ----

struct HistOutroRun {
    s32 saga;
    s32 step;       // 0 none
    s32 voiceLine;  // -1 none
    s32 speaker;    // 0 right portrait, 1 left
    s32 flags;      // kResultChosen / kResultLeaving, kOutroScrolling
    s32 timer;
    s32 narrWait, narrLine;
    ModeMenuDescr ending;  // the saga's ending text (count already at most six)
    // Frame inputs.
    s32 voiceDone, confirm, start, trig;
};
enum : s32 { kOutroScrolling = 0x10, kOutroFirstStep = 1 };
struct HistOutroNeighbours {
    void (*say)(s32 saga, s32 line);          // the saga guide's voice bank
    void (*narrate)(s32 voiceId);             // narration voice file
    void (*guideGoto)(int side, int out);     // 0 right, 1 left; entering or leaving label
    void (*stepClip)();
    void (*msgWinOut)();
    void (*playSe)(int mask, int id);
    int (*variant)();
};
void HistOutro_SetNeighboursForTest(const HistOutroNeighbours *n);
// One step of the outro's script: the conversation, then the ending text's narration.
void HistOutro_UpdateStep(HistOutroRun *o);
enum : s32 { kNarrationVoiceBase = 33974 };
// The outro screen's parts its script drives (placeholders until the screen is built).
void HistOutro_SayLine(s32 saga, s32 line);
void HistOutro_Narrate(s32 voiceId);
void HistOutro_GuideGoto(int side, int out);
void HistOutro_StepClip();

// ---- the saga select's input ----

struct HistSelState {
    HistGuide g;
    HistSelList list;
    s32 focus;    // 0 top menu, 1 saga carousel, 2 level plates
    s32 cursor2;  // level 0..2
    s32 extra, prev;
    s32 idle;
    s32 lit;      // the top plate under the cursor has been lit
};
// One frame of input: `clipReady` the clip takes input; `up`, `down`, `left`, `right` from the
// repeat mask, `confirm`, `cancel` from the press mask. Writes the screen result when chosen.
struct HistSelPad {
    int up, down, left, right, confirm, cancel;
};
void HistSel_Input(HistSelState *s, int clipReady, const HistSelPad &pad, s32 *result);

// ---- the story screens' shared frame loop ----

enum : s32 { kHistScreenOpened = 0x8 };
enum : int { kHistFadeFrames = 20, kHistLeaveFrames = 15, kHistVoiceEnded = 5 };
// Pad bits the story screens read (game press and repeat masks).
enum : u32 {
    kHistPadLeft = 0x1,
    kHistPadRight = 0x2,
    kHistPadDown = 0x4,
    kHistPadUp = 0x8,
    kHistPadConfirm = 0x200,
    kHistPadCancel = 0x400,
    kHistPadStart = 0x1000,
};
// What a screen hands the loop. `flags` holds kHistSelChosen / kHistSelLeaving and
// kHistScreenOpened; the loop counts `timer` down while leaving.
struct HistScreenHooks {
    void *ctx;
    void (*always)(void *ctx);   // every frame, also while paused (picture loader, card flow)
    void (*update)(void *ctx);   // the screen's update and script step
    void (*draw)(void *ctx);
    void (*input)(void *ctx);
    void (*opening)(void *ctx);  // once: the fade-in is done and the clip is ready
    bool (*scriptPending)(void *ctx);
    void (*leaving)(void *ctx);  // the fade-out starts
    bool (*mayLeave)(void *ctx); // null: always
    bool (*ready)(void *ctx);    // the clip takes input (null: at once)
    s32 *flags;
    s32 *timer;
    int fadeInWhite;
    const int *fadeOutWhite;     // null: black
    int onlyMusicFades;          // the result screen lets its jingle play out
};
void HistScreen_Loop(const HistScreenHooks *h);

// A story screen found its section, saga file or picture unusable: one "qor:" line; the family
// loop then goes to the main menu without saving.
void Hist_DataFault(const char *screen, int section);
// Finds a story screen's section in menu archive 2 (`*pack`) and unpacks it: 0 when either fails.
GAddr HistSection_Unpack(int section, GAddr *pack);
int Hist_TakeDataFault();
// A fixture changed the live save (unlocks): the save screen leaves the card alone.
void Hist_MarkSaveTouchedByFixture();
int Hist_SaveTouchedByFixture();
void HistScreen_ResetForTest();

// ---- the episode menu's input and confirmation script ----

enum : s32 { kMenuScrolling = 0x10, kMenuTextShown = 0x20 };
struct ModeMenuRun {
    ModeMenuList list;
    ModeMenuLoader loader;
    s32 flags;      // kHistSelChosen / kHistSelLeaving, kHistScreenOpened, kMenu*
    s32 focus;      // 0 list, 1 battle confirmation
    s32 step;       // confirmation script, 0 none
    s32 voiceLine;  // -1 none
    s32 lineBase;
    s32 timer;
    s32 lit;        // the plate under the cursor has been lit
    s32 narrWait, narrLine;
    f32 scroll, scrollMax;
    ModeMenuDescr descr[kHistMaxEpisodes + 1];
    // Frame input.
    s32 voiceDone;
};
struct ModeMenuPad {
    int up, down, confirm, cancel, start;
};
struct ModeMenuNeighbours {
    void (*say)(s32 line);              // the saga guide's voice
    void (*narrate)(s32 voiceId);
    void (*clip)(const char *label);
    void (*plate)(s32 number, const char *label);  // "mc_menu_plate_%d"
    void (*msgIn)();
    void (*msgOut)();
    void (*playSe)(int mask, int id);
    void (*voiceStop)();
    void (*fadeOut)();
};
void ModeMenu_SetNeighboursForTest(const ModeMenuNeighbours *n);
// The list's input (only while no confirmation step runs).
void ModeMenu_InputRun(ModeMenuRun *m, int clipReady, const ModeMenuPad &pad, s32 *result);
// One step of the confirmation script; `trig` the clip's cue bits this frame. Start during the
// narration writes result 1.
void ModeMenu_StepRun(ModeMenuRun *m, const ModeMenuPad &pad, s32 trig, s32 *result);
// The description's scroll: one frame.
void ModeMenu_ScrollStep(ModeMenuRun *m);

// ---- the saga background behind the episode menu and the outro ----

// Creates the background over an unpacked saga file (0 when its picture is missing).
int ModeBg_Init(GAddr sagaRes, s32 saga);
void ModeBg_Term();
void ModeBg_Draw();

// The saga file (disc file base + 16 + saga), unpacked: its background, layer textures and clip,
// the saga's message table, subtitle pack and episode descriptions. Entries of the unpacked pack.
enum : int {
    kSagaResBg = 1,
    kSagaResLayers = 2,
    kSagaResClip = 3,
    kSagaResMessages = 4,
    kSagaResSubtitles = 5,
    kSagaResDescr = 6,
};
// Loads and unpacks the saga file; 0 (and one "qor:" line) when it cannot be used.
GAddr HistSaga_Load(s32 saga, const char *screen);
// Its descriptions, checked; 0 when refused.
int HistSaga_Descr(GAddr res, s32 saga, ModeMenuDescr *out, int room);

// Fixtures of the saga select and the episode menu.
int HistSel_GuideFixture();   // KRV_TEST_STORY_GUIDE as a guide number, -1 off
int ModeMenu_MenuFixture();   // KRV_TEST_STORY_MENU on

// Portraits "mc_guide_%02d" of the story screens: eyes blink, the mouth talks while `talking`.
struct Flash;
void HistPortrait_Draw(Flash *flash, s32 portrait, s32 *blink, s32 *talk, bool talking);
// Under the port variant the guides' portraits 0..7 are drawn without animated eyes and mouth.
void HistGuide_OriginalPortrait(Flash *flash, s32 guide);
