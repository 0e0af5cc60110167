// The single-fighter versus select (progress modes 39 and 45): one fighter per side with its form,
// item set and costume, then the stage and the battle music, handed to the battle setup record.
#pragma once
#include <cstddef>

#include "gfx/flash.h"
#include "menu/core/menu_grid.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// The item set a side takes into battle: eight item ids (0: none).
struct CharSelItems {
    u16 id[8];
};
static_assert(sizeof(CharSelItems) == 16);

// A side's pick as the progress record keeps it between visits (member 0 of the side's block).
struct CharSelPick {
    s32 col, row;  // fighter grid cursor
    s32 form;      // form slot 0-6 of the cell
    s32 customCol, customRow;
    s32 customPlate;  // 0 no items, n the n-th saved set
    s32 colorPlate;   // costume
    s32 picked;       // the chosen fighter
    CharSelItems items;
};
static_assert(sizeof(CharSelPick) == 48);

struct CharSelSide {
    s32 col, row;
    s32 form;
    s32 customCol, customRow;
    s32 customPlate;
    s32 colorPlate;
    s32 picked;
    CharSelItems items;
    s32 chip[7];      // fighter ids on the seven chips: a grid row, a cell's forms or a custom row
    s32 prevChip[7];  // the ids on show before the last change
    s32 flags;        // kCharSelSide* bits
    s32 chara;        // fighter whose face and names are shown
    s32 state;        // kCharSel* side states 0-7
    s32 mask;         // 1 hides the chips until the chip clip raises its trigger
    s32 randomRevealFrames;
};
static_assert(offsetof(CharSelSide, chip) == sizeof(CharSelPick));

struct CharSelStage {
    s32 col, row;    // 6 stage columns; column 6 is the music chip
    s32 chip[2][6];  // stage ids of the visible row, current and previous
    s32 stage;       // stage id under the cursor
    s32 state;       // 8 stage grid, 9 music list
    s32 mask;
    s32 bgm;         // music list cursor
    s32 bgmPlaying;  // list position of the confirmed music
};

struct CharSel {
    GAddr pack;  // the screen's section of the menu archive
    GAddr res;   // the unpacked section
    GAddr faceFile[2], faceRes[2];
    GAddr stageFile, stageRes[2];
    GAddr chipPack;  // chip picture of fighter k in entry k + 1
    GAddr nameText, formText;
    GAddr stagePack;
    Flash flash[5];  // 0 main, 1-2 chips of side 0/1, 3-4 plates of side 0/1
    GAddr bg[2];     // stage pictures being cross-faded
    GAddr tex[49], plateTex[2][11], sideTex[2][25];
    s32 flags;  // kCharSelScreen* bits
    s32 faceState, stageState, faceSide, stageBuf;  // loader states, 4 idle
    s32 timer;
    s32 itemInfo;
    CharSelSide sideData[2];
    GamePtr<CharSelSide> side[2];
    CharSelStage stageData;
    GamePtr<CharSelStage> stage;
    s32 masterCount[2];
    GAddr cells[2];
    s32 cellCount[2];
    ChrGridCell grid[2][165];
    s32 customCount[2];
    ChrGridCell custom[2][kChrGridCustomCells];
    s32 rows[2];
    s32 customRows[2];
    s32 colorCount[2];
    s32 stageRows;
    s32 players;  // 0 one player against the computer, 1 two players, 2 computer against computer
    s32 bgAlpha[2];
    f32 faceAlpha[2];
    s32 turn;  // the side the single pad chooses for (players 0 and 2)
    GAddr stageIds, bgmIds;
    s32 stageCount, bgmCount;
    s32 faceMask;  // 1 while the stage select is open
    TextBox nameBox[2], formBox[2];
    GAddr costumeText;
    TextBox costumeBox[2];
};

// Screen flags.
enum : s32 {
    kCharSelChipsUp = 0x2,
    kCharSelStageOpen = 0x4,
    kCharSelStageDone = 0x8,
    kCharSelLeaving = 0x10,
    kCharSelStagePending = 0x20,
    kCharSelStageFading = 0x40,
};
// Side flags.
enum : s32 {
    kCharSelSideFaceWanted = 0x1,
    kCharSelSideFaceShown = 0x2,
    kCharSelSideForm = 0x40,
    kCharSelSideCustom = 0x80,
    kCharSelSidePanel = 0x800,
};
// Side states and the stage select's states.
enum : s32 {
    kCharSelGrid = 0,
    kCharSelFormRow = 1,
    kCharSelItemPlates = 2,
    kCharSelItemPanel = 3,
    kCharSelItemHelp = 4,
    kCharSelCostume = 5,
    kCharSelCustomGrid = 6,
    kCharSelDone = 7,
    kCharSelStageGrid = 8,
    kCharSelMusicList = 9,
};
// Loader states (face and stage picture).
enum : s32 {
    kCharSelLoadRequest = 1,
    kCharSelLoadWait = 2,
    kCharSelLoadUnpack = 3,
    kCharSelLoadIdle = 4,
    kCharSelLoadRestart = 5,
    kCharSelLoadTake = 6,
};

inline constexpr int kCharSelFaceFile = 1820;        // + fighter id
inline constexpr int kCharSelStagePictureFile = 1721;  // + stage id below 99
inline constexpr u32 kCharSelFaceFileBytes = 92160;
inline constexpr u32 kCharSelFaceResBytes = 133120;
inline constexpr u32 kCharSelStageFileBytes = 243712;
inline constexpr u32 kCharSelStageResBytes = 274432;
inline constexpr int kCharSelStageListMax = 132;
inline constexpr int kCharSelBgmListMax = 297;

// Game heap record, from CharSel_Init to CharSel_Term.
extern GamePtr<CharSel> gCharSel;

// Runs the screen on word `section` of the versus menu archive until it has faded out: 1 when the
// battle setup record was filled, 0 when the player backed out.
int CharSel_Run(int section);
// 1 when an online session is active and its lobby owner's side is known and is not `pad`.
int CharSel_PortLobbyHold(int pad);
void CharSel_Input(int *running);
void CharSel_Init(int section);
void CharSel_Term();
void CharSel_Update();
void CharSel_Draw();
void CharSel_UpdateFaceLoad();
void CharSel_UpdateStageLoad();
void CharSel_RequestFace(int side);
void CharSel_RequestStage();
void CharSel_SetStageChips();
void CharSel_SetRowChips(int side);
void CharSel_SetCellFormChips(int side);
void CharSel_SetCustomChips(int side);
void CharSel_SetFormChips(int side);
void CharSel_ClipGoto(int flash, int side, int kind, const char *label);
// Fills the battle setup record from the picks (after the fade out).
void CharSel_HandOff();
// Cancels the queue's requests and sets both loaders idle: no request is left to write into the
// loaders' buffers (the screen calls it before freeing them).
void CharSel_StopLoaders();

// ---- lists and pictures from the screen's archive section (outside data) ----
// Reads an id list entry (the count in its first word, the ids from byte 16) into out, at most
// `cap` ids and no further than the entry's block holds; returns the number read.
int CharSel_ReadIdList(GAddr entry, s32 *out, int cap);
// Reads the roster entry (the cell count in its first word, cells from byte 16) the same way.
int CharSel_ReadRoster(GAddr entry, ChrGridCell *out, int cap);
// Builds the stage list with the added stages and the swaps into out (132 ids): the first
// min(count, 99) ids, the added ids while the write position stays at 124 or below, each swap on
// the first matching entry, then 37 up to the next multiple of 6. Returns the real entries.
int CharSel_BuildStageList(const s32 *ids, int count, const int *extra, int extraCount, const int *oldIds,
                           const int *newIds, int swaps, s32 *out);
// Stage grid rows: 11, or (count + 5) / 6 when stages were added.
int CharSel_StageRows(int stageCount, int added);
// Builds the music list with the added songs into out (297 ids): the cleaned list less its last
// entry, the first 40 songs, then that last entry. Returns the new count.
int CharSel_BuildBgmList(const s32 *ids, int count, const int *songs, int songCount, s32 *out);
// The last list position holding music id `bgm`; 0 when the list has none.
int CharSel_BgmPosition(const s32 *ids, int count, int bgm);
// A stage of the list for the random stage: draws (bounded) until one lies in 0-34 or 39-98, over
// all entries when stages were added, else leaving the last one out; after the last draw the first
// such entry of the list; 0 when the list has none.
int CharSel_ResolveRandomStage(const s32 *ids, int count, int added);
// Unpacks a byte-pair packed picture file (`fileBytes` in its buffer) into res (`resBytes`) and
// relocates the texture file: the texture file's address, or 0 when the packed data or the
// texture file would leave either buffer (one "qor:" line; nothing is written then).
GAddr CharSel_UnpackPicture(GAddr file, u32 fileBytes, GAddr res, u32 resBytes);

// ---- test seams ----
struct BattleCharaBits;
struct BattleItemSet;
// What the screen calls of its neighbours for the loaders, the hand-off and its sounds; null
// members (or a null table) use the real ones.
struct CharSelNeighbours {
    GAddr (*fileRequest)(int id, GAddr buf, int bufSize);
    int (*fileUpdate)();  // 1 when nothing is pending
    void (*fileCancel)();
    int (*fileSize)(int id);
    void (*clearWork)();
    void (*setRule)(int screenMode, int mode, int bgm, int timeLimit, int announcer, int stage, int unk10);
    void (*setSide)(int side, int control, int pad, int memberCount, int unk1FC, int unk200, int lead,
                    const BattleCharaBits *bits);
    void (*setMember)(int side, int idx, int chara, int costume, int variant, int cpuLevel, f32 health,
                      const BattleItemSet *items);
    void (*finish)();
    int (*playSe)(int mask, int id);
    void (*bgmPlay)(int fileId);
};
void CharSel_SetNeighboursForTest(const CharSelNeighbours *n);
// Forgets the record and the list buffers' state (the heap is reset by the test).
void CharSel_ResetForTest();
