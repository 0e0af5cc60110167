// Model resource slots and fighter reloads.
#include "battle/object/btl_res.h"

#include <cstdio>
#include <cstring>

#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "gfx/btl_obj_mdl.h"
#include "menu/core/menu_util.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "sys/file.h"
#include "sys/heap.h"

namespace {
// BtlRes_Init picks one of the two spare sizes by gPortVariant. These buffers never grow, so Queue
// refuses a model larger than the one it is aimed at.
constexpr int kSpareBytes = 1048576;
constexpr int kSpareBytesOld = 946176;
constexpr int kAnim0Bytes = 1443840;
constexpr int kAnim1Bytes = 870400;

// Battle lifetime: the tag staging (the staged files, the slot number, the staged-file bits).
BtlResFile sTagReloadFiles[3];
// -1 means nothing is staged; otherwise it must equal the work's pending number before
// BtlRes_TagCommitReload will act.
s32 sTagReloadSlot = -1;
// Bit k says file k is replaced at commit. It is also set for a file staged as empty, so the
// commit can clear that file.
u32 sTagReloadMask;
// The visibility work and object states saved around the presentation split.
BtlObjVis sPresentationSplitVis;
BtlObjState sPresentationSplitStates[kBtlObjCount];

GAddr Block(int size) {
    GAddr a = Heap_Alloc(size, 64, 0, kHeapAny);
    if (a) memset(Port_Ptr(a), 0, static_cast<size_t>(size));
    return a;
}

// Forgets the buffer without freeing it, so callers free first. The orig field is left alone.
void Clear(BtlResFile *f) {
    f->buf = 0;
    f->size = 0;
    f->id = -1;
}

// Queues a load into the file's own buffer. Buffers made once (fixed slots, spares) cannot grow:
// a file larger than its buffer (an added costume) is refused rather than loaded past the end.
void Queue(BtlResFile *f) {
    // A negative id means there is nothing to load; the buffer stays for a later request.
    if (f->id < 0) return;
    if (f->buf && static_cast<u32>(f->size) > Heap_BytesFrom(f->buf)) {
        Port_Log(LogArea::Battle, LogLevel::Warn, LogStream::Err,
                 "qor: model: file %d (%d bytes) does not fit its %u-byte buffer; not loaded\n", f->id, f->size,
                 Heap_BytesFrom(f->buf));
        // Only the size and id are dropped. The buffer is kept so that a later, smaller file can
        // still use it.
        f->size = 0;
        f->id = -1;
        return;
    }
    // Saved because the result of File_Request overwrites f->buf, and a refusal must not lose the
    // address.
    const GAddr buf = f->buf;
    f->buf = File_Request(f->id, buf, static_cast<int>(buf ? Heap_BytesFrom(buf) : 0));
    if (!f->buf && buf) {  // refused (one line said so): the buffer stays, with nothing to load
        f->buf = buf;
        f->size = 0;
        f->id = -1;
    }
}

// Process lifetime: the tag-battle answer tests force, -1 none.
int sTagForTest = -1;
bool Tag() { return sTagForTest >= 0 ? sTagForTest != 0 : TagBattle_Active() != 0; }

// Bit 0 of flags marks a slot as taken. Returns null when the n slots are used up.
BtlResSlot *TakeFree(BtlResSlot *slots, int n) {
    for (int i = 0; i < n; i++)
        if (!(slots[i].flags & 1)) {
            slots[i].flags |= 1;
            return &slots[i];
        }
    return nullptr;
}
}  // namespace

// Zeroes the work without freeing buffers it points to, so a set-up that is still live needs
// BtlRes_Term first.
void BtlRes_Init(int prealloc) {
    BtlRes_TagDiscardReload();
    BtlResWork *w = BtlRes_GetWork();
    memset(w, 0, sizeof *w);
    w->prealloc = prealloc;
    if (prealloc) {
        for (BtlResFile &s : w->spare) {
            // Swaps move buf between spares and fixed slots, while orig keeps the address
            // allocated here so BtlRes_Term can free it.
            s.buf = s.orig = Block(gPortVariant ? kSpareBytes : kSpareBytesOld);
            s.size = 0;
            s.id = -1;
        }
        for (int k = 0; k < 2; k++) {
            BtlResSlot &f = w->fixed[k];
            f.file[1] = BtlResFile{Block(kAnim0Bytes), 0, -1, 0};
            f.file[2] = BtlResFile{Block(kAnim1Bytes), 0, -1, 0};
            // The model buffer of fixed slot k is borrowed from spare k, which leaves spare 2
            // unused as the target of the first reload.
            BtlRes_CopyFile(&f.file[0], &w->spare[k]);
            f.number = k;
        }
        w->next = Port_Addr(&w->spare[2]);
    }
    // With preallocation numbers 0 and 1 belong to the fixed slots and these run from 2 to 13;
    // without it they run from 0 to 11.
    for (int i = 0; i < 12; i++) w->slots[i].number = i + (prealloc ? 2 : 0);
    // The memset left 0 here, which would read as a reload pending for slot 0.
    w->pending = -1;
}

void BtlRes_Term() {
    BtlRes_TagDiscardReload();
    BtlResWork *w = BtlRes_GetWork();
    if (!w) return;
    for (const BtlResSlot &s : w->slots) {
        BtlResSlot *g = BtlRes_FindSlot(s.number);
        if (g) {
            for (BtlResFile &f : g->file)
                if (f.buf) Heap_Free(f.buf), Clear(&f);
            g->flags = 0;
        }
    }
    // Starts at file 1 because the model buffer in file 0 belongs to a spare and is freed through
    // orig below.
    for (BtlResSlot &f : w->fixed)
        for (int k = 1; k < 3; k++)
            if (f.file[k].buf) Heap_Free(f.file[k].buf), f.file[k].buf = 0;
    for (BtlResFile &s : w->spare)
        if (s.orig) Heap_Free(s.orig), s.orig = 0;
}

// Searches just the twelve heap slots; BtlRes_GetSlot covers the fixed ones too.
BtlResSlot *BtlRes_FindSlot(int number) {
    BtlResWork *w = BtlRes_GetWork();
    if (!w) return nullptr;
    for (BtlResSlot &s : w->slots)
        if (s.number == number) return &s;
    return nullptr;
}

BtlResSlot *BtlRes_GetSlot(int number) {
    BtlResWork *w = BtlRes_GetWork();
    if (!w) return nullptr;
    // Without preallocation the fixed slots still carry number 0 from the memset and would hide
    // heap slot 0, so they are skipped.
    if (w->prealloc)
        for (BtlResSlot &s : w->fixed)
            if (s.number == number) return &s;
    return BtlRes_FindSlot(number);
}

BtlResSlot *BtlRes_AllocFixed() {
    BtlResWork *w = BtlRes_GetWork();
    return w && w->prealloc ? TakeFree(w->fixed, 2) : nullptr;
}

BtlResSlot *BtlRes_AllocSlot() {
    BtlResWork *w = BtlRes_GetWork();
    return w ? TakeFree(w->slots, 12) : nullptr;
}

// An id of 0 or more also fetches the size, kBtlResKeep changes nothing, and other negative ids
// empty the entry. The buffer is untouched in each case.
void BtlRes_SetFileId(BtlResFile *file, int id) {
    if (id >= 0) {
        file->id = id;
        file->size = File_GetSize(id);
    } else if (id != kBtlResKeep) {
        file->size = 0;
        file->id = -1;
    }
}

void BtlRes_SetIds(BtlResSlot *slot, int model, int anim0, int anim1) {
    BtlRes_SetFileId(&slot->file[0], model);
    BtlRes_SetFileId(&slot->file[1], anim0);
    BtlRes_SetFileId(&slot->file[2], anim1);
}

// Returns the slot number, or -1 when no slot is free. A refused file does not change the result;
// it shows in the slot's entry.
int BtlRes_Request(int fixed, int model, int anim0, int anim1) {
    if (fixed) {
        BtlResSlot *s = BtlRes_AllocFixed();
        if (!s) return -1;
        BtlRes_SetIds(s, model, anim0, anim1);
        for (BtlResFile &f : s->file) Queue(&f);
        return s->number;
    }
    BtlResSlot *s = BtlRes_AllocSlot();
    if (!s) return -1;
    BtlRes_SetIds(s, model, anim0, anim1);
    for (BtlResFile &f : s->file) BtlRes_LoadFile(&f, 1);
    // Bit 1 marks a slot filled from the heap, which a tag-battle reload requires.
    s->flags |= 2;
    return s->number;
}

void BtlRes_LoadFile(BtlResFile *file, int fromHeap) {
    if (!fromHeap) {
        Queue(file);
        return;
    }
    // Clear sets the id to -1, so it is kept here and set again, with a fresh size, once the old
    // buffer is gone.
    int id = file->id;
    if (file->buf) Heap_Free(file->buf), Clear(file);
    BtlRes_SetFileId(file, id);
    if (file->id < 0) return;
    // In a tag battle the buffer is allocated up front. Otherwise buf is 0 here and the address
    // comes from File_Request.
    if (Tag()) file->buf = Port_Addr(Port_GameBigAlloc(file->size));
    const GAddr buf = file->buf;
    file->buf = File_Request(file->id, buf, file->size);
    if (!file->buf && buf) {  // refused: the file grew since its size was taken
        Heap_Free(buf);
        Clear(file);
    }
}

void BtlRes_LoadSingle(int fromHeap, BtlResFile *block, int model) {
    if (model <= 0) return;
    BtlRes_SetFileId(block, model);
    BtlRes_LoadFile(block, fromHeap);
}

// Leaves orig out on purpose: copying it would break the pairing of each spare with the block it
// allocated, and BtlRes_Term frees by orig.
void BtlRes_CopyFile(BtlResFile *dst, const BtlResFile *src) {
    dst->buf = src->buf;
    dst->size = src->size;
    dst->id = src->id;
}

void BtlRes_SwapFile(BtlResFile *a, BtlResFile *b) {
    BtlResFile t = *a;
    BtlRes_CopyFile(a, b);
    BtlRes_CopyFile(b, &t);
}

int BtlRes_FreeFile(BtlResFile *file) {
    if (!file->buf) return 0;
    Heap_Free(file->buf);
    Clear(file);
    return 1;
}

// Preallocated slots 0 and 1 are ignored, since their buffers last until BtlRes_Term.
void BtlRes_Free(int number) {
    BtlResWork *w = BtlRes_GetWork();
    if (!w || (w->prealloc && (number == 0 || number == 1))) return;
    BtlResSlot *s = BtlRes_FindSlot(number);
    if (!s) return;
    for (BtlResFile &f : s->file)
        if (f.buf) Heap_Free(f.buf), Clear(&f);
    s->flags = 0;
}

// Starts a reload that a commit call finishes. A request made while another is pending is dropped
// silently.
void BtlRes_Reload(int number, int model, int anim0, int anim1) {
    BtlResWork *w = BtlRes_GetWork();
    if (!w || w->pending >= 0) return;
    if (Tag() && number >= 2) {
        BtlResSlot *s = BtlRes_GetSlot(number);
        if (!s || !(s->flags & 2)) return;
        BtlRes_TagDiscardReload();
        bool modelOnly = model >= 0 && anim0 == -1 && anim1 == -1;
        int ids[3] = {model, anim0, anim1};
        for (int k = 0; k < 3; k++) {
            // With ids 500, -1, -1 just the model is staged (mask 1). With 500, -1, 700 the mask
            // is 7, and the commit empties the first animation file.
            if (ids[k] == kBtlResKeep || (k > 0 && modelOnly)) continue;
            sTagReloadMask |= 1u << k;
            BtlResFile *f = &sTagReloadFiles[k];
            Clear(f);
            if (ids[k] >= 0) {
                BtlRes_SetFileId(f, ids[k]);
                BtlRes_LoadFile(f, 1);
            }
        }
        sTagReloadSlot = number;
        w->pending = number;
        return;
    }
    if (number >= 2) return;
    BtlResSlot *s = BtlRes_GetSlot(number);
    if (!s || !w->next) return;
    BtlResFile *spare = Port_Ptr<BtlResFile>(w->next);
    if (model != -1 && anim0 == -1 && anim1 == -1) {
        BtlRes_SetFileId(spare, model);
        Queue(spare);
    } else {
        // The animations load straight into the slot's own buffers, so they change before the
        // commit; just the model waits in the spare.
        BtlRes_SetFileId(&s->file[1], anim0);
        BtlRes_SetFileId(&s->file[2], anim1);
        BtlRes_SetFileId(spare, model);
        Queue(spare);
        Queue(&s->file[1]);
        Queue(&s->file[2]);
    }
    w->pending = number;
}

int BtlRes_TagCommitReload() {
    BtlResWork *w = BtlRes_GetWork();
    if (!w || sTagReloadSlot < 0 || sTagReloadSlot != w->pending) return 0;
    // The swap leaves the old files in the staging array, where they stay allocated until the next
    // BtlRes_TagDiscardReload.
    if (BtlResSlot *s = BtlRes_GetSlot(sTagReloadSlot))
        for (int k = 0; k < 3; k++)
            if (sTagReloadMask & 1u << k) BtlRes_SwapFile(&s->file[k], &sTagReloadFiles[k]);
    sTagReloadSlot = -1;
    sTagReloadMask = 0;
    w->pending = -1;
    return 1;
}

int BtlRes_CommitReloadEx() {
    BtlResWork *w = BtlRes_GetWork();
    if (!w || BtlRes_TagCommitReload()) return 0;
    if (w->pending >= 0) {
        BtlResSlot *s = BtlRes_GetSlot(w->pending);
        // The old model buffer moves into the spare and becomes the target of the next reload.
        if (s && w->next) BtlRes_SwapFile(&s->file[0], Port_Ptr<BtlResFile>(w->next));
        w->pending = -1;
    }
    return 0;
}
int BtlRes_CommitReload() { return BtlRes_CommitReloadEx(); }
void BtlRes_CommitReload2() { BtlRes_CommitReloadEx(); }

void BtlRes_TagDiscardReload() {
    for (BtlResFile &f : sTagReloadFiles)
        if (f.buf) Heap_Free(f.buf);
    memset(sTagReloadFiles, 0, sizeof sTagReloadFiles);
    // The memset leaves id 0, which is a valid file number, so the entries are set to -1
    // afterwards.
    for (BtlResFile &f : sTagReloadFiles) f.id = -1;
    sTagReloadSlot = -1;
    sTagReloadMask = 0;
}

int BtlRes_GetModelFileId(GAddr slot) { return slot ? Port_Ptr<BtlResSlot>(slot)->file[0].id : -1; }

void BtlObj_Rebind(int id, int number) {
    BtlObj *obj = BtlObj_Get(id);
    BtlResSlot *s = BtlRes_GetSlot(number);
    // An unknown slot leaves the object as it is rather than building it from nothing.
    if (!obj || !s) return;
    BtlObj_Setup(obj, 0, Port_Addr(s), id, 1);
    obj->charaWork = BtlObj_GetCharaWork(id);
    BtlObjFlash_Reset(obj);
}

void BtlObj_PresentationSplitSave() {
    sPresentationSplitVis = *BtlObjVis_Get();
    for (int id = 0; id < kBtlObjCount; id++)
        if (BtlObj *o = BtlObj_Get(id)) sPresentationSplitStates[id] = o->state;
}

void BtlObj_PresentationSplitRestore() {
    *BtlObjVis_Get() = sPresentationSplitVis;
    // Needs an earlier save: the states written back are whatever the statics last held.
    for (int id = 0; id < kBtlObjCount; id++)
        if (BtlObj *o = BtlObj_Get(id)) o->state = sPresentationSplitStates[id];
}

int BtlObj_RequestCharaModel(int side, int chara, int costume, int variant) {
    if (gPortVariant)
        return BtlRes_Request(side < 2, Krv_ModelFile(chara, costume, variant != 0), 5150 + chara, 5400 + chara);
    // Ten file ids per character: 0 to 3 for costumes, 4 to 7 for their variants, 8 and 9 for
    // animations. Character 3, costume 2 with variant gives model 1460 and animations 1462 and
    // 1463.
    return BtlRes_Request(1, 1424 + 10 * chara + costume + (variant ? 4 : 0), 1432 + 10 * chara, 1433 + 10 * chara);
}

void BtlRes_SetTagBattleForTest(int tag) { sTagForTest = tag; }
