// Model resource slots: the model package and two animation packages a battle object is built
// from, their queued loads, fighter reloads (spare model buffers, tag staging) and the save of
// the visibility state around the presentation split screen.
#pragma once
#include "port/core/types.h"

struct BtlResFile {
    GAddr buf;
    s32 size;  // bytes, whole sectors
    s32 id;    // file id, -1 none
    GAddr orig;  // the buffer as first allocated (spares only)
};

struct BtlResSlot {
    BtlResFile file[3];  // model, first and second animation package
    u32 flags;           // bit 0 in use, bit 1 buffers owned by the slot
    s32 number;
};

struct BtlResWork {
    BtlResSlot slots[12];
    BtlResSlot fixed[2];
    BtlResFile spare[3];
    GAddr next;  // the spare the next reload loads into
    s32 pending;  // slot number of the reload in flight, -1 none
    s32 prealloc;
};

constexpr s32 kBtlResKeep = -99;  // file id: keep what the slot has

BtlResWork *BtlRes_GetWork();  // null outside BtlObj_Init..BtlObj_Term
BtlResSlot *BtlRes_GetSlot(int number);
BtlResSlot *BtlRes_FindSlot(int number);
BtlResSlot *BtlRes_AllocFixed();
BtlResSlot *BtlRes_AllocSlot();
int BtlRes_Request(int fixed, int model, int anim0, int anim1);
// Requests model file `model` into a file block through the file queue: into the block's own
// buffer (fromHeap 0) or a new heap block; nothing for an id of 0 or below.
void BtlRes_LoadSingle(int fromHeap, BtlResFile *block, int model);
void BtlRes_LoadFile(BtlResFile *file, int fromHeap);
void BtlRes_SetFileId(BtlResFile *file, int id);
void BtlRes_SetIds(BtlResSlot *slot, int model, int anim0, int anim1);
void BtlRes_CopyFile(BtlResFile *dst, const BtlResFile *src);
void BtlRes_SwapFile(BtlResFile *a, BtlResFile *b);
int BtlRes_FreeFile(BtlResFile *file);
void BtlRes_Free(int number);
void BtlRes_Reload(int number, int model, int anim0, int anim1);
int BtlRes_CommitReload();
void BtlRes_CommitReload2();
int BtlRes_CommitReloadEx();
int BtlRes_TagCommitReload();
void BtlRes_TagDiscardReload();
void BtlObj_Rebind(int id, int number);
void BtlObj_PresentationSplitSave();
void BtlObj_PresentationSplitRestore();
// BtlRes_Request for a character's model and two animation packages (fixed for sides 0 and 1);
// the slot number or -1.
int BtlObj_RequestCharaModel(int side, int chara, int costume, int variant);
// Tests: 0 or 1 forces whether reloads and loads act as in a tag battle, -1 asks the battle again.
void BtlRes_SetTagBattleForTest(int tag);
