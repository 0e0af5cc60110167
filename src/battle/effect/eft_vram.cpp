// Effect texture memory and its upload queue.
#include "battle/effect/eft_vram.h"

#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/mdl_reloc.h"
#include "gfx/tex.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/test_lines.h"
#include "sys/heap.h"

// Places effect textures in graphics memory and records what must be sent there. Two cursors grow
// separately, one through the image area and one through the palette area; an add first looks for
// an earlier placement of the same image entry and otherwise queues an entry and moves a cursor.
// The caller gets back a TEX0 value or palette block to draw with, while EftVram_UploadAll walks
// the queue and sends the data. EftVram_Init has to succeed before anything can be placed, and
// EftVram_Reset rewinds both cursors and the queue together.
GAddr gEftVram;

namespace {
// TBP0 (0-13), TCC (34), TFX (35-36) and CBP (37-50) cleared; formats and sizes kept.
constexpr u64 kTex0Keep = 0xFFF80003FFFFC000ull;
constexpr u32 kBlockMask = 0x3FFF;

// Process lifetime: the queue, high-water marks, the audit counter.
EftAeVramEntry sUploads[kEftVramQueue];
u32 sImageHigh, sClutHigh, sHigh, sAudit;
// Battle lifetime: an add past an area's end was refused (logged once).
bool sOverflowLogged;

EftVramState *State() { return Port_Ptr<EftVramState>(gEftVram); }
TexEntry *Image(const EftAeTex *tex) { return Port_Ptr<TexEntry>(tex->image); }

// Puts new addresses into a texture's own TEX0, keeping its format and size bits. tcc must be 0 or
// 1 and tfx 0 to 3, since they are shifted in unmasked and a larger value would spill into the
// next field. With the kept bits zero, image 0x10, clut 0x20, tcc 1 and tfx 0 give 0x40400000010.
u64 Compose(u64 tex0, u32 image, u32 clut, int tcc, int tfx) {
    return (tex0 & kTex0Keep) | static_cast<u64>(static_cast<u32>(tcc)) << 34 |
           static_cast<u64>(static_cast<u32>(tfx)) << 35 | (image & kBlockMask) |
           static_cast<u64>(clut & kBlockMask) << 37;
}

// Where each (image entry, kind) pair first sits in the queue, so that an add finds an earlier
// placement without scanning the whole queue. Queue entries are indexed lazily, with the image
// their texture holds when indexed; a rewind or a set load (the only writers of a queued
// texture's image) drops the index and the next look-up rebuilds it. A hit is checked against
// the entry; a mismatch falls back to the scan.
constexpr u32 kIndexSlots = 4096;  // power of two, twice the queue
struct IndexSlot {
    GAddr image;
    s32 kind;
    s32 first;
    u32 stamp;  // valid when equal to sIndexStamp
};
IndexSlot sIndex[kIndexSlots];
// Starts at 1 because the static slots hold stamp 0, which therefore reads as empty.
u32 sIndexStamp = 1;
s32 sIndexed;  // queue entries already in the index

// Raising the stamp empties the whole table at once, without touching its slots.
void DropIndex() {
    if (++sIndexStamp == 0) {  // stamps wrapped: clear so no old slot reads as current
        std::memset(sIndex, 0, sizeof sIndex);
        sIndexStamp = 1;
    }
    sIndexed = 0;
}

u32 SlotOf(GAddr image, s32 kind) {
    u32 h = (image ^ static_cast<u32>(kind) * 0x9E3779B9u) * 0x85EBCA6Bu;
    return (h ^ h >> 15) & (kIndexSlots - 1);
}

// The slot holding (image, kind), or the empty slot where it would go.
IndexSlot *Probe(GAddr image, s32 kind) {
    // Linear probing ends because the queue can fill at most half of the slots, so an empty one is
    // met sooner or later.
    for (u32 i = SlotOf(image, kind);; i = (i + 1) & (kIndexSlots - 1)) {
        IndexSlot &e = sIndex[i];
        if (e.stamp != sIndexStamp || (e.image == image && e.kind == kind)) return &e;
    }
}

void SyncIndex(s32 count) {
    // Fewer queued entries than indexed ones means the queue was rewound, so the slots point at
    // entries that no longer count.
    if (count < sIndexed) DropIndex();
    for (; sIndexed < count; sIndexed++) {
        const EftAeVramEntry &e = sUploads[sIndexed];
        if (!e.tex) continue;
        GAddr image = Port_Ptr<EftAeTex>(e.tex)->image;
        IndexSlot *slot = Probe(image, e.flags);
        // A slot already in use is left alone, which keeps the earliest placement as the one
        // found.
        if (slot->stamp != sIndexStamp) *slot = {image, e.flags, sIndexed, sIndexStamp};
    }
}

// The first entry of this kind for the texture's image entry.
const EftAeVramEntry *Find(const EftAeTex *tex, s32 kind) {
    if (!tex) return nullptr;
    const EftVramState *s = State();
    const s32 count = s->count < kEftVramQueue ? s->count : kEftVramQueue;
    SyncIndex(count);
    const IndexSlot *slot = Probe(tex->image, kind);
    if (slot->stamp != sIndexStamp) return nullptr;
    const EftAeVramEntry &hit = sUploads[slot->first];
    if (slot->first < count && hit.flags == kind && hit.tex && Port_Ptr<EftAeTex>(hit.tex)->image == tex->image)
        return &hit;
    // The hit no longer describes its entry, so the index is thrown away and this one look-up is
    // answered by the scan; the next call rebuilds it.
    DropIndex();
    for (s32 i = 0; i < count; i++) {
        const EftAeVramEntry &e = sUploads[i];
        if (e.flags == kind && e.tex && Port_Ptr<EftAeTex>(e.tex)->image == tex->image) return &e;
    }
    return nullptr;
}

// Whether `blocks` more fit from `cursor` below `end`; a refusal is logged once a battle.
bool Fits(s32 cursor, s32 blocks, s32 end, const char *area) {
    // Comparing with end - cursor, after the cursor is known to lie between 0 and end, avoids an
    // overflowing sum. With end 100 and cursor 90, 10 blocks fit and 11 are refused; 0 blocks
    // still fit at the end itself.
    if (blocks >= 0 && cursor >= 0 && cursor <= end && blocks <= end - cursor) return true;
    if (!sOverflowLogged)
        Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                 "qor: effect: the %s area is full (block %x, %d more asked): texture not placed\n", area,
                 static_cast<unsigned>(cursor), blocks);
    sOverflowLogged = true;
    return false;
}

bool CanQueue(const EftAeTex *tex) { return tex && tex->image && State()->count < kEftVramQueue; }

// Writes without a bounds check, so CanQueue must have passed. The kind is a pair of bits, 1 for
// the image and 2 for the palette, and 3 asks for both.
void Queue(EftAeTex *tex, s32 image, s32 clut, s32 kind) {
    EftVramState *s = State();
    sUploads[s->count++] = {Port_Addr(tex), image, clut, kind};
}

// Sends one block of data: a tag announcing two quadwords, a single register write that names the
// destination, then the data itself by address and size. Destination block and width sit in the
// upper half of BITBLTBUF, hence the shift by 32; the width starts 16 bits above the block.
void SendOne(u32 block, u32 width, GAddr data, u32 size) {
    GsQword h[3];
    h[0].d[0] = Dma_Tag(kDmaTagCnt, 2, 0);
    h[0].d[1] = Vif_Pair(kVifCodeNop, kVifCodeDirect | 2);
    h[1].d[0] = Gif_Tag(1, 1, 0, 1);
    h[1].d[1] = kGifAd;
    h[2].d[0] = static_cast<u64>(block | width << 16) << 32;
    h[2].d[1] = kGsBitbltbuf;
    Dma_AddData(h, sizeof h);
    Dma_AddRef(data, static_cast<int>(size));
}

template <class Set>
void Keep(Set *set, int tcc, int tfx) {
    // A texture that cannot be placed ends up with a TEX0 of 0. Running this again before a rewind
    // finds the queued entries and gives the same addresses.
    for (s32 i = 0; i < set->count; i++) set->tex[i].tex0 = EftVram_AddTex(&set->tex[i], tcc, tfx);
}

template <class Set>
void Load(Set *set, int capacity, GAddr pack) {
    // Clears the whole set, not just its textures. A null pack is passed on with size 0, so it is
    // refused and logged and the set stays empty.
    std::memset(set, 0, sizeof *set);
    EftTexSet_LoadSized(set->tex, &set->count, capacity, pack, pack ? Heap_BytesFrom(pack) : 0);
}
}  // namespace

void EftVram_Init() {
    // An existing block is reused and merely cleared, so repeated calls do not allocate again. If
    // the allocation fails, gEftVram stays 0 and adds return 0.
    if (!gEftVram) gEftVram = Heap_Alloc(sizeof(EftVramState), 32, 0, kHeapAny);
    if (!gEftVram) return;
    std::memset(State(), 0, sizeof(EftVramState));
    sOverflowLogged = false;
    EftVram_Reset();
}

void EftVram_Term() {
    if (!gEftVram) return;
    Heap_Free(gEftVram);
    gEftVram = 0;
}

void EftVram_Reset() {
    if (!gEftVram) return;
    EftVramState *s = State();
    s->imageCursor = kEftVramImageStart;
    s->clutCursor = kEftVramClutStart;
    s->count = 0;
    // The index must go here, not just at the next look-up: EftVram_AddTexAt queues without
    // looking anything up, so the count could climb back to sIndexed and hide the rewind from
    // SyncIndex.
    DropIndex();
}

// Moves the cursors but leaves the queue as it is, so earlier entries are still found and
// uploaded. The blocks are not checked here; Fits refuses a bad one at the next add.
void EftVram_SetCursor(s32 imageBlock, s32 clutBlock) {
    if (!gEftVram) return;
    State()->imageCursor = imageBlock;
    State()->clutCursor = clutBlock;
}

void EftVram_GetCursor(s32 *imageBlock, s32 *clutBlock) {
    if (!gEftVram) {
        *imageBlock = *clutBlock = 0;
        return;
    }
    *imageBlock = State()->imageCursor;
    *clutBlock = State()->clutCursor;
}

s32 EftVram_GetUsed() { return gEftVram ? State()->imageCursor - kEftVramImageStart : 0; }
s32 EftVram_GetCapacity() { return kEftVramEnd - kEftVramImageStart - 1; }

// Returns the TEX0 to draw with, or 0 if the texture was refused. The texture's own tex0 keeps no
// address; storing the result is up to the caller. A later add of the same image entry reuses the
// queued blocks but takes formats from the texture passed in, and moves no cursor.
u64 EftVram_AddTex(EftAeTex *tex, int tcc, int tfx) {
    if (!gEftVram) return 0;
    if (const EftAeVramEntry *e = Find(tex, 3))
        return Compose(tex->tex0, static_cast<u32>(e->imageBlock), static_cast<u32>(e->clutBlock), tcc, tfx);
    if (!CanQueue(tex)) return 0;
    EftVramState *s = State();
    const TexEntry *img = Image(tex);
    s32 ib = static_cast<s32>(img->tbpStep), cb = static_cast<s32>(img->cbpStep);
    // Both areas are tested before anything is changed, so a full palette area cannot leave an
    // image half placed.
    if (!Fits(s->imageCursor, ib, kEftVramEnd, "image") || !Fits(s->clutCursor, cb, kEftVramImageStart, "palette"))
        return 0;
    Queue(tex, s->imageCursor, s->clutCursor, 3);
    tex->tex0 &= kTex0Keep;
    u64 r = Compose(tex->tex0, static_cast<u32>(s->imageCursor), static_cast<u32>(s->clutCursor), tcc, tfx);
    // The cursors move after the entry and the result have taken their start blocks. From image
    // block 100, a texture with a tbpStep of 16 gets block 100 and the next one 116.
    s->imageCursor += ib;
    s->clutCursor += cb;
    return r;
}

// Leaves the palette address in the result at 0, so a caller can OR in a block from
// EftVram_AddClut, shifted left by 37.
u64 EftVram_AddImage(EftAeTex *tex, int tcc, int tfx) {
    if (!gEftVram) return 0;
    if (const EftAeVramEntry *e = Find(tex, 1)) return Compose(tex->tex0, static_cast<u32>(e->imageBlock), 0, tcc, tfx);
    if (!CanQueue(tex)) return 0;
    EftVramState *s = State();
    s32 ib = static_cast<s32>(Image(tex)->tbpStep);
    if (!Fits(s->imageCursor, ib, kEftVramEnd, "image")) return 0;
    Queue(tex, s->imageCursor, 0, 1);
    tex->tex0 &= kTex0Keep;
    u64 r = Compose(tex->tex0, static_cast<u32>(s->imageCursor), 0, tcc, tfx);
    s->imageCursor += ib;
    return r;
}

// Returns a plain block number rather than a TEX0 and leaves the texture's tex0 untouched; 0 means
// nothing was placed.
s32 EftVram_AddClut(EftAeTex *tex) {
    if (!gEftVram) return 0;
    if (const EftAeVramEntry *e = Find(tex, 2)) return e->clutBlock;
    if (!CanQueue(tex)) return 0;
    EftVramState *s = State();
    s32 cb = static_cast<s32>(Image(tex)->cbpStep);
    if (!Fits(s->clutCursor, cb, kEftVramImageStart, "palette")) return 0;
    Queue(tex, 0, s->clutCursor, 2);
    s32 r = s->clutCursor;
    s->clutCursor += cb;
    return r;
}

// Neither searches for an earlier placement nor moves the cursors, so each successful call adds
// another queue entry. The entry has kind 3, so a later EftVram_AddTex of the same image entry can
// pick it up.
u64 EftVram_AddTexAt(EftAeTex *tex, s32 imageBlock, s32 clutBlock, int tcc, int tfx) {
    if (!gEftVram || !CanQueue(tex)) return 0;
    const TexEntry *img = Image(tex);
    // The caller owns the range it names; it must still lie in memory.
    if (!Fits(imageBlock, static_cast<s32>(img->tbpStep), kEftVramEnd, "image") ||
        !Fits(clutBlock, static_cast<s32>(img->cbpStep), kEftVramEnd, "palette"))
        return 0;
    Queue(tex, imageBlock, clutBlock, 3);
    tex->tex0 &= kTex0Keep;
    return Compose(tex->tex0, static_cast<u32>(imageBlock), static_cast<u32>(clutBlock), tcc, tfx);
}

void EftTexSet_Keep4(EftAeTexSet4 *set, int tcc, int tfx) { Keep(set, tcc, tfx); }
void EftTexSet_Keep8(EftAeTexSet8 *set, int tcc, int tfx) { Keep(set, tcc, tfx); }
void EftTexSet_Keep16(EftAeTexSet16 *set, int tcc, int tfx) { Keep(set, tcc, tfx); }
void EftTexSet_Keep32(EftAeTexSet32 *set, int tcc, int tfx) { Keep(set, tcc, tfx); }

int EftTexSet_CheckCount(int count, int capacity) {
    // For a set of 16, a count of 20 becomes 16 with a warning, and a negative count becomes 0
    // without one.
    if (count <= capacity) return count < 0 ? 0 : count;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
             "qor: effect: a texture file holds %d images, its set only %d: the rest are not bound\n", count, capacity);
    return capacity;
}

int EftTexSet_LoadSized(EftAeTex *tex, s32 *count, int capacity, GAddr pack, u32 size) {
    // The textures rewritten below may already be queued, and the index is keyed by the image they
    // held.
    DropIndex();
    std::memset(tex, 0, sizeof(EftAeTex) * static_cast<size_t>(capacity));
    *count = 0;
    // The relocation writes the header's table address (bytes 16-19): an entry table over it
    // would have its sizes changed after they were checked.
    if (!pack || !TexFile_Fits(pack, size) || Port_Ptr<TexFile>(pack)->entOfs < sizeof(TexFile) / 4) {
        Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                 "qor: effect: the texture file at %08x is refused: it does not fit its %u bytes\n", pack, size);
        return -1;
    }
    auto *file = Port_Ptr<TexFile>(pack);
    GAddr out;
    Res_RelocateOffsets(&out, pack, file);
    // The count is capped before the cast because 0x80000000 would turn negative and be taken for
    // an empty file with no warning.
    int n = EftTexSet_CheckCount(static_cast<int>(file->count > 0x7FFFFFFF ? 0x7FFFFFFF : file->count), capacity);
    *count = n;
    for (int i = 0; i < n; i++) {
        // Entries are 64 bytes apart, so entry 3 begins 192 bytes into the table. file->ent is
        // usable as an address only after the relocation above.
        GAddr e = file->ent + 64u * static_cast<u32>(i);
        tex[i].image = e;
        tex[i].tex0 = Port_Ptr<TexEntry>(e)->tex0;
    }
    return n;
}

void EftTexSet_Load4(EftAeTexSet4 *set, GAddr pack) { Load(set, 4, pack); }
void EftTexSet_Load8(EftAeTexSet8 *set, GAddr pack) { Load(set, 8, pack); }
void EftTexSet_Load16(EftAeTexSet16 *set, GAddr pack) { Load(set, 16, pack); }
void EftTexSet_Load32(EftAeTexSet32 *set, GAddr pack) { Load(set, 32, pack); }
void EftTexSet_Load34(EftTexSet34 *set, GAddr pack) { Load(set, 34, pack); }

// A negative block skips that half of the texture, which is how EftVram_UploadAll sends an image
// or a palette alone.
void EftVram_Upload(EftAeTex *tex, s32 imageBlock, s32 clutBlock) {
    if (!tex || !tex->image) return;
    const TexEntry *e = Image(tex);
    // Only data the relocation placed (a non-zero offset, checked against the file) is sent: the
    // address word of an entry without an offset is whatever the file held.
    if (imageBlock >= 0 && e->pixSize && e->pixOfs)
        SendOne(static_cast<u32>(imageBlock), e->pixBlt, e->pix, e->pixSize);
    if (clutBlock >= 0 && e->clutSize && e->clutOfs)
        SendOne(static_cast<u32>(clutBlock), e->clutBlt, e->clut, e->clutSize);
}

// Sends the queue from its first entry on each call without emptying it; entries stay until
// EftVram_Reset. The high-water marks before the loop serve the log and test lines alone and do
// not affect what is sent.
void EftVram_UploadAll() {
    if (!gEftVram) return;
    const EftVramState *s = State();
    u32 image = static_cast<u32>(s->imageCursor), clut = static_cast<u32>(s->clutCursor),
        count = static_cast<u32>(s->count);
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TestEffectCapacity) && (image > sImageHigh || clut > sClutHigh)) {
        if (image > sImageHigh) sImageHigh = image;
        if (clut > sClutHigh) sClutHigh = clut;
        TEST_LINE(EffectCapacity, count, image, clut, clut >= 0x2B01 ? 1 : 0, image >= 0x4001 ? 1 : 0);
    }
    // The counter sits last in the condition, so it advances just on calls with both switches on,
    // and every sixtieth of those prints.
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagRenderAudit) && ++sAudit % 60 == 0)
        TEST_LINE(TagVramAudit, count, image, clut);
    if (count > sHigh) {
        sHigh = count;
        if (count >= 129 && Port_GetEnv(Sw::VfxTrace)) {
            Port_Log(LogArea::Effect, LogLevel::Debug, LogStream::Out, "tag vram: upload high-water=%u capacity=%u\n",
                     sHigh, static_cast<unsigned>(kEftVramQueue));
            fflush(stdout);
        }
    }
    for (s32 i = 0; i < s->count && i < kEftVramQueue; i++) {
        const EftAeVramEntry &e = sUploads[i];
        EftVram_Upload(Port_Ptr<EftAeTex>(e.tex), (e.flags & 1) ? e.imageBlock : -1, (e.flags & 2) ? e.clutBlock : -1);
    }
}

namespace {
TexEntry sTestImages[200];
EftAeTex sTestTex[200];
}  // namespace

// Places 200 one-block textures, then adds them again and expects the count and both cursors to
// stay put. Returns the number of failures, or 1 if there is no effect memory. It rewinds the live
// queue, so whatever was placed before is lost.
s32 Krv_TestEffectUploadQueue() {
    if (!gEftVram) return 1;
    EftVram_Reset();
    std::memset(sTestImages, 0, sizeof sTestImages);
    std::memset(sTestTex, 0, sizeof sTestTex);
    for (int i = 0; i < 200; i++) {
        sTestImages[i].tbpStep = 1;
        sTestImages[i].cbpStep = 1;
        sTestTex[i].image = Port_Addr(&sTestImages[i]);
    }
    for (int i = 0; i < 200; i++) EftVram_AddTex(&sTestTex[i], 1, 0);
    const EftVramState *s = State();
    s32 fails = s->count != 200;
    for (int i = 0; i < 200; i++) fails += sUploads[i].tex != Port_Addr(&sTestTex[i]);
    s32 image = s->imageCursor, clut = s->clutCursor;
    for (int i = 0; i < 200; i++) EftVram_AddTex(&sTestTex[i], 1, 0);
    if (s->count != 200 || s->imageCursor != image || s->clutCursor != clut) fails++;
    // The queue still points at the test textures and must not be uploaded with them.
    EftVram_Reset();
    return fails;
}

s32 EftVram_RuleCheck() {
    s32 v = Krv_TestEffectUploadQueue();
    TEST_LINE(KrvRule, "effect_queue_200_and_reuse", v == 0 ? "PASS" : "FAIL", v);
    fflush(stdout);
    return v;
}

// Entries at or beyond the current count are leftovers, since a rewind resets the count and does
// not clear the array.
const EftAeVramEntry *EftVram_Queue() { return sUploads; }

// Clears the counters that otherwise last as long as the process; the cursors and the queue are
// left alone.
void EftVram_ResetForTest() {
    sImageHigh = sClutHigh = sHigh = sAudit = 0;
    sOverflowLogged = false;
}
