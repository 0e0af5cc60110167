// The ordering table: 4,096 depth buckets in two blending layers, with a slot before and after
// every depth. Writers take packet memory from the primitive pool, link each packet into a
// bucket's entry, and Ot_Draw chains the non-empty entries back to front and sends them as one
// GS packet stream inside a fixed drawing environment.
#pragma once
#include "gfx/dma.h"
#include "port/core/types.h"

// The 16-byte header in front of every linked packet, laid out as a DMA tag (ID next); the
// payload behind it is GIF data only.
struct OtPrim {
    u16 qwc;     // payload quadwords behind the header
    u16 tagId;   // 0x2000: DMA tag ID 2
    GAddr next;  // next header of the entry, 0 at the end
    u32 vif[2];
};
static_assert(sizeof(OtPrim) == 16);

struct OtEntry {
    GAddr head;  // the entry's head packet
    GAddr tail;  // last linked header; equal to head while empty
};
struct OtSlot {
    OtEntry layer[2];
};
static_assert(sizeof(OtSlot) == 16);

struct OtTable {
    GAddr first;  // slot 0: before every depth
    GAddr depth;  // slot 1: bucket 0
    GAddr last;   // slot 4,097: after every depth
    u32 spare0;
    u64 alpha1[2];
    u64 alpha2[2];
    GAddr headPool[2];
    GAddr pool;
    u32 bufIdx;
    u32 poolSize;
    u32 spare1;
};
static_assert(sizeof(OtTable) == 72);
static_assert(offsetof(OtTable, alpha1) == 16 && offsetof(OtTable, headPool) == 48 && offsetof(OtTable, pool) == 56);

enum : u32 {
    kOtBuckets = 4096,
    kOtSlots = kOtBuckets + 2,
    kOtEntries = kOtSlots * 2,
    kOtPoolBytes = 471040,
    kOtTableBytes = kOtSlots * sizeof(OtSlot),
    kOtHeadBytes = 64,
    kOtHeadPoolBytes = kOtSlots * kOtHeadBytes,
    kOtEnvBytes = 368,
    kOtRestoreBytes = 144,
};

extern GAddr gOt;  // the OtTable
extern GAddr gOtFirst, gOtZ, gOtLast;
extern GAddr gOtCur;  // bump pointer into the primitive pool
extern GAddr gOtHead, gOtTail;

// The entry of bucket b (clamped to 0..4,095) and layer l.
OtEntry *Ot_Entry(int bucket, int layer);

// Packet memory from the pool. The pool's end is checked: a request that does not fit gets a
// discard area instead (never linked, never sent) and the frame's table is marked as overflowed
// (one log line per run of such frames), so writers may always write what they asked for.
void *Ot_Alloc(int bytes);
// 1 when the address lies in the discard area.
int Ot_IsDiscard(const void *p);

void Ot_Add(OtPrim *prim, OtEntry *entry);
void Ot_AddChain(OtPrim *first, OtPrim *last, OtEntry *entry);
OtPrim *Ot_NewHead(int layer);

void Ot_Init();
void Ot_InitLayers();
void Ot_BuildHeads(int layer);
void Ot_SetLayerAlpha(int layer, u64 alpha);
void Ot_SetDefaultAlpha();
void Ot_Link(OtEntry *entries, int count);
void Ot_Draw();
int Ot_Send();
void Ot_AddEnv(u64 test);
void Ot_AddRestoreEnv();
int Ot_Reset();
void Ot_ResetEntries(OtEntry *entries, int count);
void Ot_SetBuffer(GAddr buffer, u32 size);
void Ot_ResetCursor();
u32 Ot_Align64(u32 size);
u32 Ot_GetCapacity();
void Ot_FreeLayers();
void Ot_Term();
int Ot_Stub102C60();
int Ot_Stub102C68();

void Ot_ResetForTest();
// null restores the stage's own answer.
void Ot_SetStageReadyForTest(int (*ready)());
