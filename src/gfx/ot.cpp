// The ordering table: buckets, layers, the primitive pool and the send.
#include "gfx/ot.h"

#include <cstdio>
#include <cstring>

#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "gfx/gfx.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "sys/heap.h"

// Scene lifetime: set by Ot_Init, cleared by Ot_Term.
GAddr gOt;
// Copies of the table's slot addresses, refreshed by LoadSlots. Ot_Entry computes from gOtZ and
// does not look at the table, so these must follow whenever the slots move.
GAddr gOtFirst, gOtZ, gOtLast;
// The pool's next free address. Ot_Reset takes it back to the pool's start, so memory from
// Ot_Alloc lasts only until then.
GAddr gOtCur;
GAddr gOtHead, gOtTail;

namespace {
constexpr u64 kLayerAlpha1[2] = {0x44, 0x48};
constexpr u64 kLayerAlpha2[2] = {0x42, 0x49};
constexpr u32 kBlockBytes = kOtPoolBytes + kOtTableBytes;
constexpr u32 kDiscardBytes = 0x10000;

// Frame lifetime: the pool ran out this frame / the previous frame's did too (log once per run).
bool sPoolFull, sPoolFullLast;
// The send did not fit the packet buffer in the previous frame (log once per run).
bool sSendDroppedLast;
// Process lifetime: where requests past the pool's end are written.
u8 *sDiscard;
// The stage's readiness (tests replace it).
int (*sStageReady)() = BtlStage_IsReady;

OtTable *Table() { return Port_Ptr<OtTable>(gOt); }
OtEntry *Entries() { return Port_Ptr<OtEntry>(gOtFirst); }

void BuildHead(GsQword *q, u64 alpha1, u64 alpha2) {
    q[0].w[0] = 3 | 0x2000u << 16;
    q[0].w[1] = 0;
    q[0].w[2] = kVifCodeFlushe;
    q[0].w[3] = kVifCodeDirect | 3;
    q[1].d[0] = Gif_Tag(2, 1, 0, 1);
    q[1].d[1] = kGifAd;
    q[2].d[0] = alpha1;
    q[2].d[1] = kGsAlpha_1;
    q[3].d[0] = alpha2;
    q[3].d[1] = kGsAlpha_2;
}

void LoadSlots() {
    OtTable *t = Table();
    gOtFirst = t->first;
    gOtZ = t->depth;
    gOtLast = t->last;
}

void SetSlots(GAddr table) {
    OtTable *t = Table();
    t->first = table;
    t->depth = table + sizeof(OtSlot);
    t->last = table + (kOtSlots - 1) * sizeof(OtSlot);
    LoadSlots();
}

GAddr PoolEnd() {
    const OtTable *t = Table();
    return t->pool + t->poolSize;
}
}  // namespace

// Out-of-range buckets go to the nearest end, and only the low bit of the layer counts. Bucket 5,
// layer 1 lies 16 * 5 + 8 = 88 bytes past gOtZ; bucket -3 becomes 0.
OtEntry *Ot_Entry(int bucket, int layer) {
    if (bucket < 0) bucket = 0;
    if (bucket >= static_cast<int>(kOtBuckets)) bucket = kOtBuckets - 1;
    return Port_Ptr<OtEntry>(gOtZ + 16 * bucket + 8 * (layer & 1));
}

// Takes bytes by moving the cursor, without rounding, so callers must ask for whole quadwords to
// keep the next packet aligned. A zero or negative size that finds the pool in order returns the
// cursor unmoved.
void *Ot_Alloc(int bytes) {
    u32 n = bytes > 0 ? static_cast<u32>(bytes) : 0;
    // The console takes from the pool without a bound; past its end lies the slot table.
    if (gOt && gOtCur >= Table()->pool && gOtCur <= PoolEnd() && n <= PoolEnd() - gOtCur) {
        void *p = Port_Ptr(gOtCur);
        gOtCur += n;
        return p;
    }
    if (!sPoolFull && !sPoolFullLast)
        Port_Log(LogArea::Gfx, LogLevel::Error, LogStream::Err,
                 "qor: ot: the primitive pool is full (%u bytes asked): this frame's further packets are dropped\n", n);
    sPoolFull = true;
    // A request too big for the discard buffer gets null, so callers must test for it. Smaller
    // ones share the buffer and overwrite each other, and Ot_Add refuses to link them.
    if (n > kDiscardBytes) return nullptr;
    if (!sDiscard) sDiscard = static_cast<u8 *>(Port_LowAlloc(kDiscardBytes));
    return sDiscard;
}

int Ot_IsDiscard(const void *p) {
    const u8 *b = static_cast<const u8 *>(p);
    return sDiscard && b >= sDiscard && b < sDiscard + kDiscardBytes;
}

// Appends behind the entry's tail, so packets draw in the order they were added. With head H,
// adding A and then B gives H, A, B. prim->next is not written, so it must already be 0: the
// frame's last packet ends the walk in Ot_Send.
void Ot_Add(OtPrim *prim, OtEntry *entry) {
    if (!prim || Ot_IsDiscard(prim)) return;
    GAddr a = Port_Addr(prim);
    Port_Ptr<OtPrim>(entry->tail)->next = a;
    entry->tail = a;
}

void Ot_AddChain(OtPrim *first, OtPrim *last, OtEntry *entry) {
    if (!first || !last || Ot_IsDiscard(first) || Ot_IsDiscard(last)) return;
    Port_Ptr<OtPrim>(entry->tail)->next = Port_Addr(first);
    entry->tail = Port_Addr(last);
}

// Takes the layer's alphas as they are now; a later Ot_SetLayerAlpha does not change this packet.
// The result may lie in the discard buffer, where it can be filled as usual and Ot_Add drops it.
OtPrim *Ot_NewHead(int layer) {
    auto *q = static_cast<GsQword *>(Ot_Alloc(kOtHeadBytes));
    if (!q) return nullptr;
    const OtTable *t = Table();
    BuildHead(q, t->alpha1[layer & 1], t->alpha2[layer & 1]);
    return reinterpret_cast<OtPrim *>(q);
}

void Ot_Init() {
    gOt = Heap_Alloc(sizeof(OtTable), 16, 0, kHeapAny);
    memset(Table(), 0, sizeof(OtTable));
    GAddr block = Heap_Alloc(static_cast<int>(Ot_Align64(kBlockBytes)), 32, 0, kHeapAny);
    memset(Port_Ptr(block), 0, 4);
    OtTable *t = Table();
    t->pool = block;
    t->poolSize = kOtPoolBytes;
    // Ot_InitLayers writes through gOtFirst, which this sets, and Ot_ResetEntries copies the heads
    // that Ot_InitLayers fills in, so the order of these calls matters.
    SetSlots(block + kOtPoolBytes);
    gOtCur = block;
    Ot_InitLayers();
    Ot_ResetEntries(Entries(), kOtEntries);
}

void Ot_SetDefaultAlpha() {
    OtTable *t = Table();
    for (int l = 0; l < 2; l++) {
        t->alpha1[l] = kLayerAlpha1[l];
        t->alpha2[l] = kLayerAlpha2[l];
    }
}

void Ot_BuildHeads(int layer) {
    OtTable *t = Table();
    layer &= 1;
    auto *q = Port_Ptr<GsQword>(t->headPool[layer]);
    for (u32 i = 0; i < kOtSlots; i++) BuildHead(q + 4 * i, t->alpha1[layer], t->alpha2[layer]);
}

void Ot_InitLayers() {
    Ot_SetDefaultAlpha();
    OtTable *t = Table();
    for (int l = 0; l < 2; l++) {
        GAddr pool = Heap_Alloc(kOtHeadPoolBytes, 64, 0, kHeapAny);
        memset(Port_Ptr(pool), 0, kOtHeadPoolBytes);
        t->headPool[l] = pool;
        Ot_BuildHeads(l);
        OtSlot *slots = Port_Ptr<OtSlot>(gOtFirst);
        for (u32 i = 0; i < kOtSlots; i++) slots[i].layer[l].head = pool + i * kOtHeadBytes;
    }
}

// Rebuilding the heads also clears their next links. Call this while the layer's entries are
// empty: a head that already leads to packets would end the chain there, and later entries would
// not be sent either.
void Ot_SetLayerAlpha(int layer, u64 alpha) {
    Table()->alpha1[layer & 1] = alpha;
    Ot_BuildHeads(layer);
}

// Joins the entries that hold packets into one chain, in table order. With packets in entries 0
// and 2 only, the tail of 0 points to the head of 2, and the unused head of 1 is left out.
void Ot_Link(OtEntry *entries, int count) {
    gOtHead = gOtTail = 0;
    for (int i = 0; i < count; i++) {
        const OtEntry &e = entries[i];
        if (e.tail == e.head) continue;
        if (!gOtTail) {
            if (!e.head) continue;
            gOtHead = e.head;
        } else {
            Port_Ptr<OtPrim>(gOtTail)->next = e.head;
        }
        gOtTail = e.tail;
    }
}

void Ot_Draw() {
    if (!gOt) return;
    Ot_Link(Entries(), kOtEntries);
    if (sStageReady()) Ot_Send();
    Ot_Reset();
}

// Walks the chain twice, first to measure and then to copy, because the space must be known before
// Ot_AddEnv writes anything. Returns 1 only when the table was sent.
int Ot_Send() {
    if (!gOtTail) return 0;
    // The chain's payload: a header can only lie in the pool or a head pool, so a walk longer
    // than they hold has met a loop.
    const u32 maxHeaders = kOtPoolBytes / 16 + kOtEntries;
    u64 payload = 0;
    u32 headers = 0;
    for (GAddr a = gOtHead; a; a = Port_Ptr<OtPrim>(a)->next) {
        if (++headers > maxHeaders) {
            Port_Log(LogArea::Gfx, LogLevel::Warn, LogStream::Err,
                     "qor: ot: the linked packets form a loop: the frame's table is not sent\n");
            return 0;
        }
        payload += Port_Ptr<OtPrim>(a)->qwc * 16u;
    }
    // The console copies the whole table into one DIRECT block whatever its size.
    u64 need = kOtEnvBytes + 16 + payload + kOtRestoreBytes;
    int free = Dma_GetFreeSize();
    // The sign is tested before the cast, which would turn a negative size into a huge one. 0xFFFF
    // is the largest quadword count a DMA tag can hold.
    if (free < 0 || need + kDmaEndPacketBytes > static_cast<u64>(free) || payload / 16 > 0xFFFF) {
        if (!sSendDroppedLast)
            Port_Log(LogArea::Gfx, LogLevel::Error, LogStream::Err,
                     "qor: ot: the table's %llu bytes do not fit the packet buffer (%d free): frame dropped\n",
                     static_cast<unsigned long long>(need), free);
        sSendDroppedLast = true;
        return 0;
    }
    sSendDroppedLast = false;
    Ot_AddEnv(0);
    // The block is the one Dma_BeginDirect and Dma_EndDirect make, sized exactly: the DMA
    // buffers open a DIRECT block of unknown size only with 64 KiB free.
    u32 qwc = static_cast<u32>(payload / 16);
    auto *p = static_cast<GsQword *>(Dma_Alloc(static_cast<int>(16 + payload)));
    p->d[0] = Dma_Tag(kDmaTagCnt, qwc, 0);
    p->d[1] = Vif_Pair(kVifCodeFlushe, kVifCodeDirect | qwc);
    p++;
    for (GAddr a = gOtHead; a; a = Port_Ptr<OtPrim>(a)->next) {
        const OtPrim *h = Port_Ptr<OtPrim>(a);
        // Each packet's header, with its own VIF codes, stays behind, since one DIRECT covers the
        // whole payload. Packets of 3 and 5 quadwords give a count of 8.
        memcpy(p, h + 1, h->qwc * 16u);
        p += h->qwc;
    }
    Ot_AddRestoreEnv();
    return 1;
}

// The count 22 is the GIF tag plus 21 register writes. With test 0 the alpha test starts switched
// off; bit 0 in test turns it on.
void Ot_AddEnv(u64 test) {
    auto *q = static_cast<GsQword *>(Dma_Alloc(kOtEnvBytes));
    if (!q) return;
    q[0].d[0] = Dma_Tag(kDmaTagCnt, 22, 0);
    q[0].d[1] = Vif_Pair(kVifCodeFlushe, kVifCodeDirect | 22);
    q[1].d[0] = Gif_Tag(21, 1, 0, 1);
    q[1].d[1] = kGifAd;
    u64 scissor = 0 | 511ull << 16 | 0ull << 32 | 447ull << 48;
    if (const View *v = BtlCam_CurView())
        scissor = static_cast<u32>(v->scissor.scissorX0) |
                  static_cast<u64>(static_cast<u32>(v->scissor.scissorX1)) << 16 |
                  static_cast<u64>(static_cast<u32>(v->scissor.scissorY0)) << 32 |
                  static_cast<u64>(static_cast<u32>(v->scissor.scissorY1)) << 48;
    u64 frame = (gGfx.frame & 1) ? 0x00080000 : 0x00080070;
    // These are written in order, so the second ZBUF pair takes effect: its bit 32 masks depth
    // writes.
    const struct {
        u32 reg;
        u64 v;
    } w[21] = {{kGsFrame_1, frame},
               {kGsFrame_2, frame},
               {kGsZbuf_1, 0x310000E0},
               {kGsZbuf_2, 0x310000E0},
               {kGsXyoffset_1, 0x0000720000007000ull},
               {kGsXyoffset_2, 0x0000720000007000ull},
               {kGsScissor_1, scissor},
               {kGsScissor_2, scissor},
               {kGsAlpha_1, 0x44},
               {kGsAlpha_2, 0x44},
               {kGsZbuf_1, 0x1310000E0},
               {kGsZbuf_2, 0x1310000E0},
               {kGsTest_1, test | 0x5000C},
               {kGsTest_2, test | 0x5000C},
               {kGsTex1_1, 0x60},
               {kGsTex1_2, 0x60},
               {kGsClamp_1, 0},
               {kGsClamp_2, 0},
               {kGsFba_1, 0},
               {kGsFba_2, 0},
               {kGsColclamp, 1}};
    for (int i = 0; i < 21; i++) {
        q[2 + i].d[0] = w[i].v;
        q[2 + i].d[1] = w[i].reg;
    }
}

void Ot_AddRestoreEnv() {
    auto *q = static_cast<GsQword *>(Dma_Alloc(kOtRestoreBytes));
    if (!q) return;
    q[0].d[0] = Dma_Tag(kDmaTagCnt, 8, 0);
    q[0].d[1] = Vif_Pair(kVifCodeFlushe, kVifCodeDirect | 8);
    q[1].d[0] = Gif_Tag(7, 1, 0, 1);
    q[1].d[1] = kGifAd;
    const u64 w[7][2] = {{0x44, kGsAlpha_1}, {0x44, kGsAlpha_2}, {0x1310000E0, kGsZbuf_1}, {0x70000, kGsTest_1},
                         {0, kGsTex1_1},     {1, kGsColclamp},   {5, kGsClamp_1}};
    for (int i = 0; i < 7; i++) {
        q[2 + i].d[0] = w[i][0];
        q[2 + i].d[1] = w[i][1];
    }
}

// Setting the tail to the head marks an entry empty. The head's old next link may stay, as Ot_Link
// skips empty entries and Ot_Add overwrites it.
void Ot_ResetEntries(OtEntry *entries, int count) {
    for (int i = 0; i < count; i++) entries[i].tail = entries[i].head;
}

int Ot_Reset() {
    OtTable *t = Table();
    t->bufIdx = 0;
    LoadSlots();
    Ot_ResetEntries(Entries(), kOtEntries);
    gOtCur = t->pool;
    sPoolFullLast = sPoolFull;
    sPoolFull = false;
    return 1;
}

// Needs room for kOtSlots slots behind the size bytes. It does not move the cursor or fill in the
// new slots' heads, and Ot_Term will free buffer as a heap block.
void Ot_SetBuffer(GAddr buffer, u32 size) {
    OtTable *t = Table();
    t->pool = buffer;
    t->poolSize = size;
    SetSlots(buffer + size);
}

void Ot_ResetCursor() { gOtCur = Table()->pool; }

u32 Ot_Align64(u32 size) { return (size + 63) & ~63u; }

u32 Ot_GetCapacity() {
    if (!gOtCur || !gOt || !Table()->pool) return 0;
    return Table()->poolSize - 16;
}

void Ot_FreeLayers() {
    OtTable *t = Table();
    for (int l = 0; l < 2; l++) {
        if (t->headPool[l]) Heap_Free(t->headPool[l]);
        t->headPool[l] = 0;
    }
}

void Ot_Term() {
    if (!gOt) return;
    Ot_FreeLayers();
    Heap_Free(Table()->pool);
    // The addresses of the pool and the head pools are kept in this table, so it goes last.
    Heap_Free(gOt);
    gOt = 0;
}

int Ot_Stub102C60() { return 0; }
int Ot_Stub102C68() { return 0; }

void Ot_SetStageReadyForTest(int (*ready)()) { sStageReady = ready ? ready : BtlStage_IsReady; }

void Ot_ResetForTest() {
    gOt = gOtFirst = gOtZ = gOtLast = gOtCur = gOtHead = gOtTail = 0;
    sPoolFull = sPoolFullLast = sSendDroppedLast = false;
}
