// Memory-card save files: the names, "icon.sys", the data files and their 16-bit checksum, and
// the stepwise card operations. Each operation is called once per frame: 0 while it works, 1 on
// the call that completes it; its results are in the port's McCardPortInfo.
#pragma once
#include <cstddef>

#include "port/core/types.h"

// Commands (gMcCardCmd).
enum : s32 {
    kMcOpInfo = 10,
    kMcOpCheckChange = 11,
    kMcOpFormat = 12,
    kMcOpCreateSave = 14,
    kMcOpWriteSave = 15,
    kMcOpReadFile = 16,
    kMcOpLoadFile = 17,
    kMcOpCheckFiles = 18,
    kMcOpReadDir = 22,
    kMcOpFindDir = 23,
    kMcOpInfoWait = 24,
    kMcOpProbe = 25,
    kMcOpCalcNeed = 26,
};

// Results the layer and the flows treat specially.
enum : s32 {
    kMcErrNoFile = -4,      // no such file or folder; when a folder is made, it exists
    kMcErrShortWrite = -8,  // set by this layer
    kMcErrBusy = -200,      // the card refused the call for the moment
};

enum : s32 {
    kMcCardTypePs2 = 2,  // a usable memory card
    kMcIconSysSize = 964,
    kMcGameIconSize = 40090,
    kMcReplayIconSize = 48778,
    kMcReplayFileSize = 0x1AC00,  // 109,568
    kMcReplayBlobSize = 109480,
    kMcReplaySlots = 7,
    kMcEmptyChara = 164,
};

// McCardPortInfo.flags
enum : s32 {
    kMcShortRead = 0x1,
    kMcFullRead = 0x2,
};

struct McCardPortInfo {
    s32 flags;
    s32 callResult;  // what the last card call itself returned
    s32 syncResult;  // the completion poll's result for the last command
    s32 type;
    s32 freeClusters;  // 1,024-byte clusters
    s32 format;
    s32 fd;
    s32 fileSize;  // McCard_LoadFile's size; McCard_CalcNeed's running need
    u32 loadBuf;   // McCard_LoadFile's block (the caller frees it)
};
static_assert(sizeof(McCardPortInfo) == 36);

// The names and contents of one save.
struct McCardFile {
    u32 icon;  // game address of the icon bytes
    s32 unk4;
    s32 unk8;
    s32 iconSize;
    s32 unk10;
    s32 unk14;
    char dir[128];
    char sysPath[128];
    char iconPath[3][128];
    char dataPath[128];
    char title[68];  // Shift-JIS, zero-terminated
    char iconName[3][64];
    u16 titleBreak;  // byte offset of the title's second line
};
static_assert(sizeof(McCardFile) == 1056);
static_assert(offsetof(McCardFile, dir) == 24);
static_assert(offsetof(McCardFile, title) == 792);
static_assert(offsetof(McCardFile, titleBreak) == 1052);

// The replay data file: the blob of the battle flow behind a checksummed character table.
struct McFlowHeader {
    u32 sum[2];     // bytes 8 to the end: high byte, low byte
    u32 hdrSum[2];  // bytes 16 to 55
    s32 chara[2][5];
};
static_assert(sizeof(McFlowHeader) == 56);
struct McFlowReplayFile {
    McFlowHeader hdr;
    u8 data[kMcReplayBlobSize];
    u8 unk1ABE0[32];
};
static_assert(sizeof(McFlowReplayFile) == kMcReplayFileSize);
static_assert(offsetof(McFlowReplayFile, unk1ABE0) == 109536);

extern s32 gMcCardCmd;
extern s32 gMcCardStep;
extern McCardPortInfo gMcCardPort[2];
extern u8 gMcCardIconSys[kMcIconSysSize];

// Sets up the card library and asks port 0 once, waiting (start-up list).
void McCard_Init();
// Asks whether the card is still there, waiting; the answer is in syncResult. Restarts any
// operation that was running.
s32 McCard_Probe(s32 port);
s32 McCard_GetStep();
void McCard_ResetStep();
s32 McCard_GetInfo(s32 port);
void McCard_GetInfoSync(s32 port);
s32 McCard_CheckChange(s32 port);
s32 McCard_Format(s32 port);
s32 McCard_CreateSave(s32 port, McCardFile *file);
s32 McCard_WriteSave(s32 port, const void *data, s32 size, McCardFile *file);
s32 McCard_ReadFile(s32 port, void *buf, s32 size, McCardFile *file);
s32 McCard_LoadFile(s32 port, McCardFile *file);
s32 McCard_CheckFiles(s32 port, McCardFile *file);
// After McCard_CheckFiles stopped at a failed open: 1 when the data file itself opened, so only
// "icon.sys" or the icon is missing (a save the player copied without them), else 0.
s32 McCard_CheckFilesHaveData();
s32 McCard_ReadDir(s32 port);
s32 McCard_FindSystemSave(s32 port);
s32 McCard_FindSave(s32 port, McCardFile *file);
// Clusters a rewrite of an existing save still needs, in fileSize (0 or less: it fits).
s32 McCard_CalcNeed(s32 port, McCardFile *file, s32 replay);
s32 McCard_IsFatalError(s32 code);
void McCardFile_SetNames(McCardFile *file, const char *name, s32 num, s32 spare, s32 replay);
// Builds "icon.sys" for `file` into `out` (964 bytes).
void McCard_BuildIconSys(const McCardFile *file, u8 *out);
// The 16-bit sum of bytes 8 to size - 1 in words 0 and 1. write 1 stores it (result 0); else
// the result is 0 when the stored words match and 1 when not. A size of 0 or less gives 1.
s32 McCard_Checksum(u32 *buf, s32 size, s32 write);
// A card file read back: 1 when `bytes` is a whole game save (its size and checksum), else 0.
s32 McCard_GameSaveValid(const u8 *bytes, s32 size);
// A replay header read back: 1 when its character table's checksum holds.
s32 McCard_ReplayHeaderValid(const McFlowHeader *hdr);

// Clears the state and the port records (tests).
void McCard_ResetForTest();
