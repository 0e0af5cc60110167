// The team versus select (progress mode 40): two sides each build a team of up to five fighters,
// optionally under a TP cost limit, then one stage and one music track are chosen and the battle
// setup record is filled for a team battle. The tag-team draft drives the same record, input and
// drawing as its character and stage layer (`sTagSelectActive`).
#pragma once
#include <cstddef>

#include "gfx/flash.h"
#include "menu/core/menu_grid.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

enum : s32 {
    kTsMembers = 5,
    kTsClosePlate = 5,  // `cur` on the closing "OK" plate
    kTsGridCells = 165,
    kTsClips = 7,
    kTsIdle = 4,  // loader state: idle
    kTsStageListMax = 132,
    kTsBgmListMax = 297,
    kTsRandomStageDraws = 64,  // random-stage draws before taking the first playable entry
    kTsFaceFile = 1820,        // + fighter id
    kTsStageFile = 1721,       // + stage id below 99
    kTsFaceFileBytes = 92160,
    kTsFaceResBytes = 133120,
    kTsStageFileBytes = 243712,
    kTsStageResBytes = 274432,
};

// One team member; also the stored form in the progress record.
struct TsMember {
    s32 col, row;              // grid cursor
    s32 form;                  // form index within the cell
    s32 customCol, customRow;  // cursor in the customised-fighter grid
    s32 plate;                 // item-set plate, 0 = none
    s32 color;                 // costume
    s32 chara;                 // chosen fighter, -1 = empty
    u16 items[8];              // item set
};
static_assert(sizeof(TsMember) == 48);

// One grid cell: fighter id (161 random, 163 customised fighters, 162 and 164 empty) and forms.
using TsCell = ChrGridCell;

// Side flags (`TeamSelSide::flags`).
enum : s32 {
    kTsFaceRequested = 0x1,
    kTsFaceLoaded = 0x2,
    kTsFormChoice = 0x40,
    kTsFromCustom = 0x80,
    kTsNoFace = 0x400,
    kTsPanelOpen = 0x800,
};

// Side input states (`TeamSelSide::state`) and stage states (`TeamSelStage::state`).
enum : s32 {
    kTsGrid = 0,
    kTsForm = 1,
    kTsPlate = 2,
    kTsItemPanel = 3,
    kTsItemHelp = 4,
    kTsCostume = 5,
    kTsTeam = 6,
    kTsCustomGrid = 7,
    kTsReady = 8,
    kTsStageGrid = 9,
    kTsMusicList = 10,
};

struct TeamSelSide {
    TsMember member[kTsMembers];
    s32 chip[2][7];   // fighter ids of the seven chips shown now, and before
    s32 flags;        // kTs* side flags
    s32 cur;          // team slot under the cursor, 0..4, or 5 for the closing plate
    s32 cost;         // TP total of the team
    s32 memberCount;  // members chosen, 0..5
    s32 chara;        // fighter whose face and name are shown
    s32 state;        // input state
    s32 mask;         // grid chips masked (row scroll)
};
static_assert(sizeof(TeamSelSide) == 240 + 56 + 28);

struct TeamSelStage {
    s32 col, row;     // stage cursor; column 6 is the music entry
    s32 chip[2][6];   // stage ids of the six chips shown now, and before
    s32 stage;        // stage id under the cursor
    s32 state;        // 9 stage grid, 10 music list
    s32 mask;         // chips masked during a row scroll
    s32 bgmCursor;    // music list cursor
    s32 bgm;          // chosen music list index
};
static_assert(sizeof(TeamSelStage) == 76);

// Screen flags (`TeamSel::flags`).
enum : s32 {
    kTsChipsStarted = 0x2,
    kTsMapOpen = 0x4,
    kTsBattleChosen = 0x8,
    kTsCountdown = 0x10,
    kTsStageRequested = 0x20,
    kTsStageFading = 0x40,
};

struct TeamSel {
    GAddr pack;  // menu archive 5's section
    GAddr res;   // unpacked textures of the pack
    GAddr faceFile[2], faceRes[2];
    GAddr stageFile;
    GAddr stageRes[2];  // used in turn, so the previous picture stays for the cross-fade
    GAddr chipPack;
    GAddr nameText, formText;
    GAddr stagePack;
    Flash flash[kTsClips];  // 0 main, 1-2 team panels, 3-4 grid panels, 5-6 plate/costume panels
    GAddr bg[2];            // new and previous stage picture
    GAddr tex[49];
    GAddr plateTex[2][11];
    GAddr sideTex[2][25];
    GAddr teamTex[2][13];
    s32 flags;
    s32 faceState, stageState;
    s32 faceSide;
    s32 stageBuf;  // stageRes that receives the next picture
    s32 timer;     // start countdown in frames
    s32 help;      // item help line
    TeamSelSide sideData[2];
    GAddr side[2];
    TsMember backup[2];  // the member before the player started editing it
    TeamSelStage stageData;
    GAddr stage;
    s32 masterCount[2];
    GAddr cells[2];
    s32 cellCount[2];
    TsCell grid[2][kTsGridCells];
    s32 customCount[2];
    TsCell custom[2][kChrGridCustomCells];
    s32 rows[2];
    s32 plateCount[2];  // item-set plates offered to the member being edited
    s32 colorCount[2];  // costumes offered
    s32 players;        // 0 one player, 1 two players, 2 computer against computer
    s32 battleType;     // 2: TP battle
    s32 dpLevel;
    s32 dpMax;          // TP limit
    s32 bgAlpha[2];     // 0..128
    f32 faceAlpha[2];   // 0..1
    s32 base;           // side edited by pad 0 when one pad edits both sides
    GAddr stageIds, bgmIds;
    s32 stageCount, bgmCount;
    s32 faceMask;
    TextBox nameBox[2], formBox[2];
    GAddr costumeText;
    TextBox costumeBox[2];
};

// The record while the screen (or the tag draft) runs, else 0.
extern GamePtr<TeamSel> gTeamSel;

// The progress record's team-versus view (at the record's byte 0x440).
struct TsProgress {
    TsMember team[2][kTsMembers];
    s32 players;
    s32 battleType;
    s32 stageCell;  // row * 6 + column
    s32 bgm;        // music id
    s32 dpLevel;
};
static_assert(sizeof(TsProgress) == 500);
constexpr u32 kTsProgressAt = 0x440;
// The view over gProgress (null without a progress record).
TsProgress *TeamSel_Progress();

// State shared with the tag draft and the drawing; reset by TeamSel_ResetForTest. The stage
// pictures and the added-stages mark are the select screens' one copy (defined with the
// single-fighter select's loaders: only one select screen runs at a time).
extern s32 sTagSelectActive;      // 1 while the tag draft drives the screen
extern s32 sTagFacesHidden;       // the map hid the face and caption clips
extern GAddr sPortStagePictures[2];  // picture shown per stageRes buffer (custom preview or 0)
extern s32 sPortStageRows;        // stage grid rows (11 by default)
extern s32 sPortStagesAdded;      // extra or replacement stages changed the list
extern s32 sPortStageNameHidden;
extern s32 sPortSongNameHidden;

// The screen: 1 when a battle was set up, 0 when the player backed out.
s32 TeamSel_Run(s32 section);
void TeamSel_Init(s32 section);
void TeamSel_Term();

// Loaders, clip update and drawing.
void TeamSel_UpdateFaceLoad();
void TeamSel_UpdateStageLoad();
void TeamSel_RequestFace(s32 side);
void TeamSel_RequestStage();
void TeamSel_Update();
void TeamSel_Draw();
// The drawing's steps in their order (TeamSel_Draw runs all eleven).
void TeamSel_DrawStagePictures();
void TeamSel_DrawFaces();
void TeamSel_DrawStageName();
void TeamSel_DrawDp();
void TeamSel_DrawMapChips();
void TeamSel_DrawBgmName();
void TeamSel_DrawPlatePanel(s32 side);
void TeamSel_DrawGridPanel(s32 side);
void TeamSel_DrawTeamPanel(s32 side);
void TeamSel_DrawTagFaces();
void TeamSel_DrawClips();

// Member rules.
s32 TeamSel_SumCost(s32 side, s32 skipCur);
int TeamSel_FitsDp(int side, int chara);
int TeamSel_IsCharaFree(int side, int chara);
int TeamSel_RandomEligible(int side, int chara);  // the random cell's filter
void TeamSel_RemoveMember(s32 side, s32 idx);

// Chip and team texture setters.
void TeamSel_SetChips(s32 side);
void TeamSel_SetGridFormChips(s32 side);
void TeamSel_SetCustomChips(s32 side);
void TeamSel_SetFormChips(s32 side);
void TeamSel_SetStageChips();
void TeamSel_SetTeamTex(s32 side);
// Jumps the sub-clip named by `kind` from the side's current member (0 grid chip, 1 form chip,
// 7 customised chip, 2 item plate, 5 costume plate, 6 team slot or closing plate, 9 stage chip or
// music entry; 3 and 10 nothing) of clip `flash` to `label`.
void TeamSel_ClipGoto(s32 flash, s32 side, s32 kind, const char *label);
// Puts the stage cursor on the first random-stage entry (35); nothing when there is none.
void TeamSel_SelectRandomStage();
// Whether a resolved random stage may be played: 0..34 or 39..98.
int TeamSel_StagePlayable(s32 id);
// The stage a random choice resolves to, with bounded draws (35 and unplayable ids rejected).
s32 TeamSel_ResolveRandomStage();

// One frame of input; writes 0 into *result when the player backs out of the screen.
void TeamSel_Input(s32 *result);

// Cancels file requests and steps both loaders until they are idle (before buffers are freed).
void TeamSel_IdleLoaders();

// The side's record (null while the screen is closed); the member slot under the side's cursor
// (the closing plate reads as slot 0).
TeamSelSide *TeamSel_Side(s32 side);
s32 TeamSel_CurSlot(s32 side);

// Set-up steps: the stage list with extra stages appended (after the first 99, up to 125 entries)
// and replacements applied, and the rows of its grid (11, or (count + 5) / 6 from 31 entries on);
// without extras or replacements the list is copied as it is. Returns the count.
int TeamSel_BuildStageList(s32 *out, const s32 *ids, int count, const s32 *extra, int extraCount,
                           const s32 *oldIds, const s32 *newIds, int replaceCount, s32 *rows);
// Appends up to 40 custom songs before the list's last (random) entry; returns the count.
int TeamSel_BuildBgmList(s32 *ids, int count, const s32 *songs, int songCount);
// Binds the unpacked pack (`res`): texture slots, text tables, chip packs, the stage and music
// lists and both fighter grids. Every count of the pack is checked against its block.
void TeamSel_BindPack();
// Takes the teams, kinds, cursors and TP limit from the progress record, resetting stored cursors
// that are no longer selectable.
void TeamSel_ReadProgress();
// Fills the battle setup record from the teams, stage and music.
void TeamSel_HandOff();
// The checked picture held by stage buffer `buf` (0 for none or a damaged file).
void TeamSel_SetStagePicture(s32 buf, GAddr picture);
// Binds a side's face picture (0 clears it).
void TeamSel_BindFace(s32 side, GAddr picture);
// Clears the overlay's stage and song name requests.
void TeamSel_ClearOverlayNames();

// Everything the screen reaches for sound, clips, files and pictures; tests install fakes.
struct TeamSelNeighbours {
    int (*playSe)(int mask, int id);
    void (*clipGoto)(Flash *flash, const char *clip, const char *label);
    void (*gotoLabel)(Flash *flash, const char *label);  // the whole clip
    GAddr (*fileRequest)(int id, GAddr buf, int bufSize);  // 0: refused, the file is larger
    int (*fileUpdate)();  // 1 when nothing is pending
    void (*fileCancel)();
    GAddr (*fileLoadSync)(int id, GAddr buf, int bufSize);  // 0: refused, the file is larger
    GAddr (*unpackPicture)(GAddr file, GAddr res);  // the picture, or 0 when the file is damaged
    GAddr (*stageArt)(int stage, int kind);         // custom preview (kind 1) or chip (0), or 0
    void (*bgmPlay)(int file);
};
const TeamSelNeighbours &TeamSel_Neighbours();
// Null restores the real neighbours.
void TeamSel_SetNeighboursForTest(const TeamSelNeighbours *n);

// Tests: forget the record and the shared state; forget the map browse fixture's frame count.
void TeamSel_ResetForTest();
void TeamSel_ResetInputForTest();
