// Battle scripts: the story battle's side of the script interpreter. The script work, the scan that
// classifies a script's event actions, the armed triggers (events and spoken lines), the voice slots
// and the text shown with them, the scripted camera path and shake, and the command table that lets
// a script set up a battle and stage its scenes. The lifecycle calls (BtlScript_Init, _Restart,
// _Free, _Update, _Commands) and the queries other modules use are declared in battle/flow/battle.h and
// battle/flow/btl_seq.h. Game thread only.
#pragma once
#include "battle/hud/hud.h"
#include "menu/font/font.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "sys/gsc.h"
#include "vu0/types.h"

// ---- script work ----

struct BtlScriptCmdItems {
    s32 id[8];
};

// One flag byte per event action 10000..10051.
enum : u8 {
    kBtlEvPresent = 0x01,
    kBtlEvGroupShift = 1,  // 3 bits: 0 for 10000-10029, 1 10030-10039, 2 10040-10049, 3 10050, 4 10051
    kBtlEvCmd4B1 = 0x10,   // the action begins a scene (command 1201)
    kBtlEvSide = 0x20,
    kBtlEvKindShift = 6,  // 2 bits: 0 none, 1 member change, 2 transformation or fusion
};
inline int BtlScriptEvent_Group(u8 f) { return (f >> kBtlEvGroupShift) & 7; }
inline int BtlScriptEvent_Kind(u8 f) { return (f >> kBtlEvKindShift) & 3; }

constexpr int kBtlScriptEventFirst = 10000;
constexpr int kBtlScriptEventCount = 52;
constexpr int kBtlScriptRequestMax = 50;
constexpr int kBtlScriptSpeakerMax = 300;
constexpr int kBtlScriptCamKeys = 9;
constexpr u32 kBtlTriggerWaitOff = 0xFFFF;

struct BtlScriptStart {
    s32 action;
    GAddr event;  // its flag byte, 0 = none
};

struct BtlScriptCamKey {
    s32 flags;  // bit 0: in use
    f32 time;   // seconds from the previous key
    Vec4 pos;
    Vec4 rot;  // radians
};
static_assert(sizeof(BtlScriptCamKey) == 48);

struct BtlScriptCam {
    s32 active;
    s32 time;  // 1/300 s, +10 a frame
    s32 index;
    BtlScriptCamKey key[kBtlScriptCamKeys];
};

struct BtlScriptWindow {
    FontStyle style;
    s32 x, y;
};

struct BtlScriptSpeaker {
    s16 side, member;  // member 0x7FFF: whoever is on screen
};

struct BtlScriptLine {
    s8 enabled, once;
    s16 timer;
    s32 id;
};

struct BtlScriptRequest {
    s32 kind;  // 1 spoken line, 2 event
    s32 trigger;
    union {
        BtlScriptLine line;
        BtlScriptStart start;
    } u;
};
static_assert(sizeof(BtlScriptRequest) == 16);

struct BtlScriptTalk {
    BtlScriptWindow windows[2];
    BtlScriptSpeaker speakers[kBtlScriptSpeakerMax];
    BtlScriptRequest requests[kBtlScriptRequestMax];
    s32 requestCount;
};

struct BtlScriptWork {
    s32 story;
    GAddr textFile;
    GAddr file8;  // lip-sync data of the story
    BtlScriptCmdItems items[2][5];
    u8 events[kBtlScriptEventCount];
    BtlScriptStart cur;
    s16 textWindow, textId;
    f32 shakeTime;
    BtlScriptCam cam;
    GAddr pending;  // the triggered request waiting to start
    BtlScriptTalk talk;
    GAddr voice[4];  // the BtlScriptLine spoken, by side x 2 + window
    u8 spare[8];
};

extern BtlScriptWork gBtlScript;

// ---- life ----
void BtlScript_InitWork();
void BtlScript_ResetView();
void BtlScript_Nop();
// Classifies the event actions of a loaded script (after its action 1000 ran).
void BtlScript_ScanEvents(s32 handle);
// The same over a script file in memory: its chunk chain from the action list at `actions` (operand
// values in the pool chunk at `data`) up to `end`; stops at the end of the list or of the bytes.
void BtlScript_ScanActions(GAddr actions, GAddr data, GAddr end);
void BtlScript_UpdateEvents();
void BtlScript_UpdateLines();
void BtlScript_UpdateRequests();
void BtlScript_StartPending();
void BtlScript_UpdateHud();
void BtlScript_UpdateView();

// ---- events ----
GAddr BtlScript_GetCurrentEvent();
void BtlScript_AddEvent(int trigger, int action);

// ---- lines, voices and speakers ----
void BtlScript_AddLine(int trigger, int lineId, int once);
void BtlScript_PlayLine(BtlScriptLine *line);
int BtlScript_IsLinePlaying();
int BtlScript_IsLineVoiceStopped(const BtlScriptLine *line);
void BtlScript_StopVoice(int side);
void BtlScript_StopVoices();
int BtlScript_GetVoiceFile(int lineId);
void BtlScript_SetSpeaker(int n, int speakerWord);
const BtlScriptSpeaker *BtlScript_GetSpeaker(int n);  // null outside 0..299
int BtlScript_GetSpeakerSlot(int *outSide, int *outWindow, int speaker);

// ---- text ----
void BtlScript_SetText(int window, int lineId);
void BtlScript_ClearText(int lineId);
// Item n of the story's text file when it lies whole inside the file, else null.
const u16 *BtlScript_GetText(int n);
BtlScriptWindow *BtlScript_GetWindow(int n);  // null outside 0..1

// ---- story and files ----
void BtlScript_SetStory(int n);
int BtlScript_GetStory();
void BtlScript_RequestTextFile(int fileId);
void BtlScript_RequestFile8(int fileId);
// Lip data item n of the lip file when its header and keys lie inside the file, else 0.
GAddr BtlScript_GetFile8Entry(int n);
// Item n of a table file (a first word, then u32 offsets) at `file` of `size` bytes: its offset when
// the entry and at least `min` bytes of the item lie inside, else -1.
s64 BtlScript_TableItem(GAddr file, u32 size, int n, u32 min);

int BtlScript_IsTriggered(int trigger, int range);

// ---- commands ----
// The command table (BtlScript_Commands, battle/flow/battle.h): 46 rows and an end row. The row ids are
// start-up data (the program holds zeros); the battle command (row 6) is always 8 and the scene
// begin (row 4) 1201.
constexpr int kBtlScriptCommandCount = 46;
constexpr s32 kBtlScriptCmdBattle = 8;
constexpr s32 kBtlScriptCmdBeginScene = 1201;
extern s32 gBtlScriptCommandIds[kBtlScriptCommandCount];
// Builds the table from the ids and the handlers.
void BtlScript_BindCommands();
// The handlers in row order (handler(phase, work) -> done).
extern const GscHandler kBtlScriptHandlers[kBtlScriptCommandCount];
int BtlScript_VoiceFileFor(int lineId, int story, int variant, int altVoice);

// ---- text lists of the in-battle menu ----
struct BtlTextList {
    s32 pages;
    s32 count[10];
    s32 page;
    s32 scroll[10];
    s32 cursor[10];
};
struct BtlTextWork {
    s32 side;
    s32 padType;
    GAddr text;   // the list text
    GAddr text2;  // the names text
    BtlTextList list[2];
};
// The menu's record and its sprite and scissor writers are the in-battle menu's (battle/hud/hud.h). The
// texts are read only as far as the game-heap block that holds them.

// A line cursor over a text: p the current character, end one past the last.
struct BtlTextCursor {
    const u16 *p, *end;
};
int BtlText_CheckLineMask(BtlTextCursor *c, int padType);
int BtlText_CheckUnlock(BtlTextCursor *c, int side);
void BtlText_CountEntries();
void BtlText_DrawList(GAddr pkt, int x0, int x1, int y0, int y1, int detail);
void BtlText_DrawScrollBar(GAddr pkt, int spare, int x, int y0, int y1);
// Where the thumb of the scroll bar of a page with `count` entries scrolled by `scroll` lies.
void BtlText_ThumbRange(int count, int scroll, int y0, int y1, int *top, int *bottom);
GAddr BtlText_FindEntry(int n);
void BtlText_DrawEntryName(int x, int y, int n, int align, f32 alpha);
void BtlText_DrawPart(GAddr pkt, int x, int y, int w, int h, int part);
void BtlText_DrawPageIcon(GAddr pkt, int x, int y, int digit);

void BtlScript_ResetForTest();
// Called at the start of every BtlScript_Update (null: nothing); order tests note the step with it.
void BtlScript_SetUpdateHookForTest(void (*hook)());
