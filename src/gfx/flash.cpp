// Clip player: instances, timelines, nested clips, shapes, frame commands and actions.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "flash_private.h"
#include "gfx/flash.h"
#include "port/core/log.h"
#include "sys/heap.h"

namespace {
// Latched by Alloc when the heap runs out, so that Flash_CreateSized can run several nested
// allocations and test for failure afterwards. It has to be cleared before each such run.
bool sAllocFailed;

// Reads low byte first, one byte at a time, so p needs no alignment: the bytes 34 12 (hex) give
// 0x1234.
u16 U16(const u8 *p) { return static_cast<u16>(p[0] | p[1] << 8); }

GAddr Alloc(u32 size) {
    // A size of 0 is no failure: a timeline without depths or a list without records gets address
    // 0 and sAllocFailed stays as it was.
    if (size == 0) return 0;
    GAddr a = Heap_Alloc(static_cast<int>(size), 32, 0, kHeapAny);
    if (!a) {
        sAllocFailed = true;
        return 0;
    }
    memset(Port_Ptr<u8>(a), 0, size);
    return a;
}

// Clears the caller's handle too, so no stale address is left behind.
void Free(GAddr *a) {
    Heap_Free(*a);
    *a = 0;
}

FlashSlot *Slots(const FlashTl *tl) { return Port_Ptr<FlashSlot>(tl->slots); }
FlashClipList *Clips(const Flash *flash) { return Port_Ptr<FlashClipList>(flash->clips); }
FlashShapePool *Pool(const Flash *flash) { return Port_Ptr<FlashShapePool>(flash->shapes); }
Flash *Owner(const FlashTl *tl) { return Port_Ptr<Flash>(tl->owner); }
FlashClip *ClipAt(GAddr a) { return Port_Ptr<FlashClip>(a); }
FlashShape *ShapeAt(GAddr a) { return Port_Ptr<FlashShape>(a); }

void EmptySlots(FlashTl *tl) {
    for (u32 i = 0; i < tl->depths; i++) FlashSlot_Clear(&Slots(tl)[i]);
}

void ResetProp(FlashProp *p) {
    memset(p, 0, sizeof(*p));
    p->alpha = kOne;
    Flash_MtxIdentity(&p->mtx);
    Flash_CxformIdentity(&p->cx);
}

const char *Str(const u8 *p) { return reinterpret_cast<const char *>(p); }

// Frame entry `n` of a list whose entries are known to end in a terminating one.
const u8 *EntryBody(const u8 *entry, u16 *size) {
    // An entry is a zero-terminated name, a 16-bit size, then the body. With an empty name the
    // size is at byte 1 and the body at byte 3; with a two-letter name they are at bytes 3 and 5.
    const u8 *s = entry + strlen(Str(entry)) + 1;
    *size = U16(s);
    return s + 2;
}

const u8 *NextEntry(const u8 *entry) {
    u16 size;
    const u8 *body = EntryBody(entry, &size);
    // Size 0 marks the terminating entry, and nothing may be read after it.
    return size ? body + size : nullptr;
}

// Kind 6 puts a clip in the slot and kind 4 a shape; other kinds change nothing. The two have
// separate fields, so placing one leaves the other in the slot.
void Place(FlashTl *tl, FlashSlot *slot, u32 kind, u16 id, const char *name, const FlashMtx *mtx,
           const FlashCxform *cx) {
    Flash *flash = Owner(tl);
    if (kind == 6) {
        if (slot->clip) {
            // Resetting first clears the used flag, so FlashClip_Start can pick this same instance
            // again when the id matches and no other is free.
            FlashClip_Reset(ClipAt(slot->clip));
            slot->clip = 0;
        }
        FlashClip *c = FlashClip_Start(Clips(flash), id, name, mtx, cx);
        slot->clip = c ? Port_Addr(c) : 0;
    } else if (kind == 4) {
        FlashSlot_SetShape(slot, id, mtx, cx, flash);
    }
}

// The mask keeps the shift in Command within 32 bits: "33" gives bit 1.
int DecimalBit(const char *s) { return static_cast<int>(static_cast<u32>(atoi(s)) & 31); }

void Command(Flash *flash, const char *cmd, const char *arg) {
    if (!strcmp(cmd, "pad")) {
        if (!strcmp(arg, "true")) flash->flags |= kFlashInput;
        else if (!strcmp(arg, "false")) flash->flags &= ~kFlashInput;
    } else if (!strcmp(cmd, "trig")) {
        // Bits add up over all frames run in one Flash_Advance, which clears trig and se when it
        // starts.
        flash->trig |= 1u << DecimalBit(arg);
    } else if (!strcmp(cmd, "se")) {
        flash->se |= 1u << DecimalBit(arg);
    } else if (!strcmp(cmd, "trigger") && !strcmp(arg, "end")) {
        flash->flags |= kFlashEnd;
    }
}

// Runs an action list; with `quiet` only the "pad" commands take effect.
const u8 *Actions(FlashTl *tl, const u8 *p, bool quiet) {
    Flash *flash = Owner(tl);
    // Frame and play actions go to this timeline. Code 0x8B redirects it to a named clip for the
    // rest of the list; an empty or unknown name brings it back to tl.
    FlashTl *target = tl;
    for (;;) {
        u8 code = *p++;
        switch (code) {
        case 0: return p;
        case 4:
            if (!quiet) {
                target->frame++;
                target->state |= kFlashTlMoved;
            }
            break;
        case 5:
            if (!quiet) {
                // Stops at frame 0, since the unsigned counter would wrap.
                if (target->frame > 0) target->frame--;
                target->state |= kFlashTlMoved;
            }
            break;
        case 6:
            if (!quiet) target->state |= kFlashTlPlaying;
            break;
        case 7:
            if (!quiet) target->state &= ~kFlashTlPlaying;
            break;
        case 0x81:
            if (!quiet) {
                // An operand of 5 stores frame 4. The jump flag leaves the real work to the
                // target's next FlashTl_Advance, which rebuilds the slots up to that frame.
                target->frame = static_cast<u32>(U16(p)) - 1;
                target->state |= kFlashTlJump;
            }
            p += 2;
            break;
        case 0x83: {
            const char *cmd = Str(p);
            // Both strings are stepped over even in quiet mode, otherwise the next action code
            // would be read from the middle of the text.
            p += strlen(cmd) + 1;
            const char *arg = Str(p);
            p += strlen(arg) + 1;
            if (!quiet || !strcmp(cmd, "pad")) Command(flash, cmd, arg);
            break;
        }
        // Has no effect here, but its three operand bytes must be skipped to stay in step.
        case 0x8A: p += 3; break;
        case 0x8B: {
            const char *name = Str(p);
            p += strlen(name) + 1;
            if (quiet) break;
            FlashClip *c = name[0] ? FlashClipList_FindByName(Clips(flash), name) : nullptr;
            target = c ? &c->tl : tl;
            break;
        }
        case 0x8C: {
            const char *label = Str(p);
            p += strlen(label) + 1;
            if (quiet) break;
            u32 n = Flash_FindName(Port_Ptr<u8>(target->frames), label);
            // An unknown label leaves the target where it is.
            if (n != 0xFFFFFFFF) {
                target->frame = n;
                target->state |= kFlashTlJump;
            }
            break;
        }
        default: break;
        }
    }
}

void AdvanceSlots(FlashTl *tl, int n) {
    for (u32 i = 0; i < tl->depths; i++) FlashSlot_Advance(&Slots(tl)[i], n);
}
}  // namespace

// Nesting guard ------------------------------------------------------------------------------------

namespace {
int sNest;
bool sNestLogged;
}  // namespace

// The timeline's spare byte marks it as on the way down while it is entered.
bool FlashNest_Enter(FlashTl *tl) {
    // Two guards are needed: the spare byte catches a timeline reached again through its own
    // children, and the count bounds a long chain of different clips.
    if (sNest >= kFlashMaxNest || tl->spare) {
        if (!sNestLogged)
            Port_Log(LogArea::Gfx, LogLevel::Warn, LogStream::Err,
                     "qor: clip: nested clips loop or lie deeper than %d, skipped\n", kFlashMaxNest);
        // One warning is enough; a looping clip would otherwise log on each advance.
        sNestLogged = true;
        return false;
    }
    tl->spare = 1;
    sNest++;
    return true;
}

// Call only after FlashNest_Enter returned true. After a refusal it would clear the mark of a
// timeline that is still being walked and lower the count wrongly.
void FlashNest_Leave(FlashTl *tl) {
    tl->spare = 0;
    sNest--;
}

// Life cycle --------------------------------------------------------------------------------------

void Flash_Create(Flash *flash, GAddr file, GAddr tex) { Flash_CreateSized(flash, file, Heap_BytesFrom(file), tex); }

// Overwrites the whole struct without freeing, so an instance in use must go through Flash_Destroy
// first. On failure root and data stay 0, and functions that test root do nothing. Success leaves
// the flags and speed at 0: Flash_Advance runs no frames until Flash_Reset sets the playing flag
// and speed is given a value.
void Flash_CreateSized(Flash *flash, GAddr file, u32 size, GAddr tex) {
    memset(flash, 0, sizeof(*flash));
    flash->tex = tex;
    const char *why = file ? Flash_CheckFile(Port_Ptr<u8>(file), size) : "there is no file";
    if (why) {
        Port_Log(LogArea::Gfx, LogLevel::Warn, LogStream::Err, "qor: clip: file at %08x (%u bytes) refused: %s\n", file,
                 size, why);
        return;
    }
    flash->data = file + 8;
    sAllocFailed = false;
    flash->root = Alloc(sizeof(FlashTl));
    flash->clips = Alloc(sizeof(FlashClipList));
    flash->shapes = Alloc(sizeof(FlashShapePool));
    // Checked before the blocks are touched, and again below because the init calls allocate too.
    if (!sAllocFailed) {
        FlashTl *root = Port_Ptr<FlashTl>(flash->root);
        FlashTl_Init(root, Flash_GetRecord(Port_Ptr<u8>(flash->data), 7, 0), flash);
        root->state |= kFlashTlPlaying;
        FlashClipList_Init(Clips(flash), flash);
        // One shape for each slot of every timeline: a root with 3 depths and two clips with 4
        // each need 11. FlashClipList_Init must run first, as it adds up the clips' depths.
        FlashShapePool_Init(Pool(flash), root->depths + Clips(flash)->depths);
    }
    if (sAllocFailed) {
        Port_Log(LogArea::Gfx, LogLevel::Error, LogStream::Err, "qor: clip: no game heap left for the clip at %08x\n",
                 file);
        Flash_Destroy(flash);
        flash->data = 0;
    }
}

void FlashTl_Init(FlashTl *tl, const u8 *record, Flash *owner) {
    memset(tl, 0, sizeof(*tl));
    tl->owner = Port_Addr(owner);
    tl->depths = U16(record + 2);
    tl->frames = Port_Addr(record + 8);
    tl->slots = Alloc(tl->depths * sizeof(FlashSlot));
    // With no slot array the count must be 0 too, since the slot loops test only depths.
    if (!tl->slots) tl->depths = 0;
}

void FlashTl_Term(FlashTl *tl) {
    Free(&tl->slots);
    memset(tl, 0, sizeof(*tl));
}

void FlashClipList_Init(FlashClipList *list, Flash *flash) {
    const u8 *data = Port_Ptr<u8>(flash->data);
    // A file without this tag has no nested clips; the zeroed list stays empty and the loops over
    // it do nothing.
    if (!Flash_FindTag(data, 2)) return;
    u32 count = static_cast<u32>(Flash_GetRecordCount(data, 2));
    if (!list->items) list->items = Alloc(count * sizeof(FlashClip));
    if (!list->items) return;
    list->count = count;
    FlashClip *items = Port_Ptr<FlashClip>(list->items);
    for (u32 i = 0; i < count; i++) {
        FlashClip *c = &items[i];
        c->index = static_cast<u16>(i);
        // The id stored in the clip's record selects its timeline record. Items may share an id,
        // and each is then a separate instance with its own slots.
        c->id = U16(Flash_GetRecord(data, 2, static_cast<int>(i)) + 8);
        c->flags = 0;
        ResetProp(&c->prop);
        FlashTl_Init(&c->tl, Flash_GetRecord(data, 6, c->id), flash);
        list->depths += c->tl.depths;
    }
}

void FlashClipList_Term(FlashClipList *list) {
    FlashClip *items = Port_Ptr<FlashClip>(list->items);
    // The slot handles live inside the items array, so they have to be released before the array
    // itself.
    for (u32 i = 0; items && i < list->count; i++) FlashTl_Term(&items[i].tl);
    Free(&list->items);
}

// Works from the inside out, because each block holds the handles of the blocks below it. The
// tests let a partly built instance through, which is how Flash_CreateSized cleans up after a
// failed allocation.
void Flash_Destroy(Flash *flash) {
    if (FlashShapePool *pool = Pool(flash)) {
        FlashShapePool_Term(pool);
        Free(&flash->shapes);
    }
    if (FlashClipList *list = Clips(flash)) {
        FlashClipList_Term(list);
        Free(&flash->clips);
    }
    if (FlashTl *root = Port_Ptr<FlashTl>(flash->root)) {
        FlashTl_Term(root);
        Free(&flash->root);
    }
}

// Starts the root again from frame 0 and sets it playing; other flags, such as input, are dropped.
// With keepClips set, the clips keep their frame and state and the root's slots merely let go of
// them.
void Flash_Reset(Flash *flash, int keepClips) {
    FlashTl *root = Port_Ptr<FlashTl>(flash->root);
    if (!root) return;
    flash->flags = kFlashPlaying;
    root->frame = root->prev = 0;
    root->state = 0;
    // Slots must drop their shapes before the pool is wiped, or they would point at entries that
    // later go to other slots.
    EmptySlots(root);
    root->state |= kFlashTlPlaying;
    if (!keepClips) {
        FlashClipList_Reset(Clips(flash));
        FlashShapePool_Clear(Pool(flash));
    }
}

// Shapes and clips ----------------------------------------------------------------------------------

void FlashShapePool_Init(FlashShapePool *pool, u32 count) {
    pool->count = count;
    pool->items = Alloc(count * sizeof(FlashShape));
    if (!pool->items) pool->count = 0;
}

void FlashShapePool_Term(FlashShapePool *pool) {
    Free(&pool->items);
    pool->count = 0;
}

void FlashShapePool_Clear(FlashShapePool *pool) {
    if (pool->items) memset(Port_Ptr<u8>(pool->items), 0, pool->count * sizeof(FlashShape));
}

// Returns the first unused entry, zeroed but not yet marked; FlashShape_Create sets used, without
// which the next call would return the same entry. Null means the pool is full.
FlashShape *FlashShapePool_Alloc(FlashShapePool *pool) {
    FlashShape *items = Port_Ptr<FlashShape>(pool->items);
    for (u32 i = 0; i < pool->count; i++)
        if (!items[i].used) {
            memset(&items[i], 0, sizeof(FlashShape));
            return &items[i];
        }
    return nullptr;
}

// A null matrix or colour transform means identity here, while in FlashShape_Set it means keep the
// present value.
FlashShape *FlashShape_Create(FlashShapePool *pool, u16 id, const FlashMtx *mtx, const FlashCxform *cx) {
    FlashShape *s = FlashShapePool_Alloc(pool);
    if (!s) return nullptr;
    s->used = 1;
    s->id = id;
    if (mtx) s->mtx = *mtx;
    else Flash_MtxIdentity(&s->mtx);
    if (cx) s->cx = *cx;
    else Flash_CxformIdentity(&s->cx);
    return s;
}

void FlashShape_Free(FlashShape *shape) { memset(shape, 0, sizeof(*shape)); }

void FlashShape_Set(FlashShape *shape, const FlashMtx *mtx, const FlashCxform *cx) {
    if (mtx) shape->mtx = *mtx;
    if (cx) shape->cx = *cx;
}

void FlashClip_Set(FlashClip *clip, const FlashMtx *mtx, const FlashCxform *cx) {
    if (mtx) clip->prop.mtx = *mtx;
    if (cx) clip->prop.cx = *cx;
}

void FlashClipList_Reset(FlashClipList *list) {
    FlashClip *items = Port_Ptr<FlashClip>(list->items);
    for (u32 i = 0; items && i < list->count; i++) FlashClip_Reset(&items[i]);
}

// Returns the first match in list order, so with duplicate names the lowest index wins.
FlashClip *FlashClipList_FindByName(FlashClipList *list, const char *name) {
    FlashClip *items = Port_Ptr<FlashClip>(list->items);
    for (u32 i = 0; items && i < list->count; i++)
        if (!strncmp(items[i].name, name, sizeof(items[i].name))) return &items[i];
    return nullptr;
}

FlashClip *FlashClipList_FindFree(FlashClipList *list, u16 id) {
    FlashClip *items = Port_Ptr<FlashClip>(list->items);
    for (u32 i = 0; items && i < list->count; i++)
        if (!(items[i].flags & kFlashClipUsed) && items[i].id == id) return &items[i];
    return nullptr;
}

// Takes an unused instance with this id, or returns null when all of them are taken. The
// timeline's frame is not reset, so an instance released by FlashSlot_Clear goes on from where it
// stood.
FlashClip *FlashClip_Start(FlashClipList *list, u16 id, const char *name, const FlashMtx *mtx, const FlashCxform *cx) {
    FlashClip *c = FlashClipList_FindFree(list, id);
    if (!c) return nullptr;
    memset(c->name, 0, sizeof(c->name));
    if (name) strncpy(c->name, name, sizeof(c->name) - 1);
    c->flags |= kFlashClipUsed | kFlashClipVisible;
    ResetProp(&c->prop);
    if (mtx) c->prop.mtx = *mtx;
    if (cx) c->prop.cx = *cx;
    c->preDraw = c->postDraw = c->preArg = c->postArg = 0;
    c->tl.state |= kFlashTlPlaying;
    // A prev left by FlashTl_GotoLabel becomes the starting frame. With prev = 12 the jump flag
    // makes the next advance replay frames 0 to 11 quietly and then run 12.
    if (c->tl.prev) {
        c->tl.frame = c->tl.prev;
        c->tl.state |= kFlashTlPlaying | kFlashTlJump;
        c->tl.prev = 0;
    }
    return c;
}

// Returns the instance to its unused state at frame 0 and empties its slots. The id, index and
// slot array stay, and so does tl.prev, which FlashClip_Start reads.
void FlashClip_Reset(FlashClip *clip) {
    memset(clip->name, 0, sizeof(clip->name));
    clip->flags = 0;
    ResetProp(&clip->prop);
    clip->preDraw = clip->postDraw = clip->preArg = clip->postArg = 0;
    clip->tl.frame = 0;
    clip->tl.state = 0;
    EmptySlots(&clip->tl);
}

void FlashSlot_Clear(FlashSlot *slot) {
    if (slot->shape) FlashShape_Free(ShapeAt(slot->shape));
    slot->shape = 0;
    // Only the used flag goes: name, frame and nested slots stay, unlike after FlashClip_Reset.
    if (slot->clip) ClipAt(slot->clip)->flags &= ~kFlashClipUsed;
    slot->clip = 0;
}

void FlashSlot_SetShape(FlashSlot *slot, u16 id, const FlashMtx *mtx, const FlashCxform *cx, Flash *flash) {
    // Freeing first gives the entry back before a new one is sought, which keeps the pool's count
    // of one shape per slot sufficient.
    if (slot->shape) FlashShape_Free(ShapeAt(slot->shape));
    FlashShape *s = FlashShape_Create(Pool(flash), id, mtx, cx);
    slot->shape = s ? Port_Addr(s) : 0;
}

void FlashSlot_SetClip(FlashSlot *slot, u16 id, const char *name, const FlashMtx *mtx, const FlashCxform *cx,
                       Flash *flash) {
    if (slot->clip) FlashClip_Reset(ClipAt(slot->clip));
    FlashClip *c = FlashClip_Start(Clips(flash), id, name, mtx, cx);
    slot->clip = c ? Port_Addr(c) : 0;
}

// Null arguments leave the present values, so a frame can change the matrix or the colour alone.
void FlashSlot_Move(FlashSlot *slot, const FlashMtx *mtx, const FlashCxform *cx) {
    if (slot->shape) FlashShape_Set(ShapeAt(slot->shape), mtx, cx);
    if (slot->clip) FlashClip_Set(ClipAt(slot->clip), mtx, cx);
}

// Frames ------------------------------------------------------------------------------------------

void FlashTl_RunFrame(FlashTl *tl, const u8 *entry) {
    u16 size = 0;
    const u8 *p = entry ? EntryBody(entry, &size) : nullptr;
    // A missing or terminating entry means the timeline ran off its end. With frames 0 to 9, frame
    // 10 lands here: playing stops and the counter returns to 9, so the last picture stays.
    if (!size) {
        tl->state &= ~kFlashTlPlaying;
        if (tl->frame > 0) tl->frame--;
        return;
    }
    bool quiet = tl->state & kFlashTlQuiet;
    for (;;) {
        u16 code = U16(p);
        p += 2;
        // Code 1 closes the frame body; the other tags are applied in file order.
        if (code == 1) return;
        u32 ofs = 0;
        FlashMtx mtx;
        FlashCxform cx;
        switch (code) {
        case 4: {
            u16 depth = U16(p);
            u8 kind = p[2];
            u16 id = U16(p + 3);
            ofs = 5;
            Flash_MtxIdentity(&mtx);
            Flash_CxformIdentity(&cx);
            if (kind == 6 || kind == 4) Flash_ReadMtx(p, &mtx, &ofs);
            if (kind == 6) Flash_ReadCxform(p, &cx, &ofs);
            // Depths in the file count from 1, so depth 1 is slot 0.
            Place(tl, &Slots(tl)[depth - 1], kind, id, "", &mtx, kind == 6 ? &cx : nullptr);
            p += ofs;
            break;
        }
        case 26: {
            // Bits choose the optional parts, which follow in a fixed order: 0x02 kind and id,
            // 0x04 matrix, 0x08 colour transform, 0x20 name, read only together with 0x02. For
            // 0x26 the kind is at byte 3, the id at bytes 4 and 5, the matrix starts at byte 6 and
            // the name follows it.
            u8 f = p[0];
            FlashSlot *slot = &Slots(tl)[U16(p + 1) - 1];
            ofs = 3;
            u8 kind = 0;
            u16 id = 0;
            if (f & 0x02) {
                kind = p[3];
                id = U16(p + 4);
                ofs = 6;
            }
            if (f & 0x04) Flash_ReadMtx(p, &mtx, &ofs);
            if (f & 0x08) Flash_ReadCxform(p, &cx, &ofs);
            const char *name = "";
            if ((f & 0x22) == 0x22) {
                name = Str(p + ofs);
                ofs += static_cast<u32>(strlen(name) + 1);
            }
            // Parts not in the tag are passed as null: a new object then starts with identity, and
            // a moved one keeps what it had.
            const FlashMtx *m = (f & 0x04) ? &mtx : nullptr;
            const FlashCxform *c = (f & 0x08) ? &cx : nullptr;
            if (f & 0x02) Place(tl, slot, kind, id, name, m, c);
            else FlashSlot_Move(slot, m, c);
            p += ofs;
            break;
        }
        case 5: {
            FlashSlot *slot = &Slots(tl)[U16(p) - 1];
            // Removes the content only if the slot holds the named kind. The tag is five bytes
            // long either way.
            if (p[2] == 6 && slot->clip) {
                FlashClip_Reset(ClipAt(slot->clip));
                slot->clip = 0;
            } else if (p[2] == 4 && slot->shape) {
                FlashShape_Free(ShapeAt(slot->shape));
                slot->shape = 0;
            }
            p += 5;
            break;
        }
        case 28:
            FlashSlot_Clear(&Slots(tl)[U16(p) - 1]);
            p += 2;
            break;
        case 12: p = Actions(tl, p, quiet); break;
        default: break;
        }
    }
}

void FlashTl_Rewind(FlashTl *tl) {
    tl->frame = tl->prev = 0;
    tl->state = 0;
    EmptySlots(tl);
}

// Runs up to n frames and then the clips in the slots, which come back here through
// FlashSlot_Advance. A pending jump is settled first by replaying earlier frames, because a frame
// entry holds only changes and the slots depend on all entries before it.
void FlashTl_Advance(FlashTl *tl, int n, int nested, int force) {
    if (!FlashNest_Enter(tl)) return;
    const u8 *frames = Port_Ptr<u8>(tl->frames);
    for (int pass = 0; pass < n; pass++) {
        if (tl->state & (kFlashTlPlaying | kFlashTlJump)) {
            u32 t = tl->frame;
            if (tl->state & kFlashTlJump) {
                u32 j = 0;
                // With kFlashTlFromPrev the slots are kept and the replay starts at prev: going
                // from 3 to 8 replays 3 to 7. Otherwise everything is emptied and 0 to 7 are
                // replayed. Frame 8 then runs normally.
                if (tl->state & kFlashTlFromPrev) j = tl->prev;
                else FlashTl_Rewind(tl);
                // Set after the rewind, which clears state. Quiet keeps the replayed frames from
                // firing their sounds, triggers and jumps again.
                tl->state |= kFlashTlPlaying | kFlashTlQuiet;
                // Frames past the list's end all stop the timeline alike, so the replay ends there.
                const u8 *e = Flash_SkipNamed(frames, j);
                for (u32 f = j; f < t && e; f++) {
                    FlashTl_RunFrame(tl, e);
                    e = NextEntry(e);
                }
                // The rewind zeroes frame and a replayed end entry can lower it, so the target
                // saved in t is put back.
                tl->frame = t;
                // Clears bits 2 to 4 of state before the target frame itself is run.
                tl->state &= 0xE3;
            }
            FlashTl_RunFrame(tl, Flash_SkipNamed(frames, t));
            // Steps on only if playing is the sole bit set among the low three.
            if ((tl->state & 7) == kFlashTlPlaying) tl->frame++;
            if (nested) AdvanceSlots(tl, n);
        } else if (nested && force) {
            AdvanceSlots(tl, n);
        }
    }
    if (!nested) AdvanceSlots(tl, n);
    FlashNest_Leave(tl);
}

void FlashSlot_Advance(FlashSlot *slot, int n) {
    if (!slot->clip) return;
    FlashClip *c = ClipAt(slot->clip);
    FlashTl_Advance(&c->tl, n, 1, (c->flags & kFlashClipForce) != 0);
}

void FlashClipList_Advance(FlashClipList *list, int n) {
    FlashClip *items = Port_Ptr<FlashClip>(list->items);
    for (u32 i = 0; items && i < list->count; i++)
        FlashTl_Advance(&items[i].tl, n, 1, (items[i].flags & kFlashClipForce) != 0);
}

// trig, se and the end flag describe a single call, so callers must read them before the next one.
// They are cleared even when the clip is not playing.
void Flash_Advance(Flash *flash) {
    flash->trig = flash->se = 0;
    flash->flags &= ~kFlashEnd;
    FlashTl *root = Port_Ptr<FlashTl>(flash->root);
    if (root && (flash->flags & kFlashPlaying)) FlashTl_Advance(root, flash->speed, 0, 0);
}

// Only records the request; the slots change at the next advance. A restart of 0 replays from the
// present frame, another value from frame 0. An unknown label returns -1 and changes nothing.
int FlashTl_GotoLabel(FlashTl *tl, const char *label, int restart) {
    u32 n = Flash_FindName(Port_Ptr<u8>(tl->frames), label);
    if (n == 0xFFFFFFFF) return -1;
    tl->prev = tl->frame;
    tl->frame = n;
    tl->state |= kFlashTlJump;
    if (!restart) tl->state |= kFlashTlFromPrev;
    return 0;
}

int Flash_GotoLabel(Flash *flash, const char *label, int restart) {
    FlashTl *root = Port_Ptr<FlashTl>(flash->root);
    return root ? FlashTl_GotoLabel(root, label, restart) : -1;
}

int FlashTl_StepFrames(FlashTl *tl, int step) {
    // The 64-bit sum lets a step before the start show as negative: frame 2 with step -5 gives -3
    // and is refused.
    s64 to = static_cast<s64>(tl->frame) + step;
    if (to < 0) return -1;
    const u8 *e = Flash_SkipNamed(Port_Ptr<u8>(tl->frames), static_cast<u32>(to));
    u16 size = 0;
    // The terminating entry has size 0, so a step onto or past the end is refused before anything
    // changes.
    if (!e || (EntryBody(e, &size), size == 0)) return -1;
    tl->frame = static_cast<u32>(to);
    tl->state |= kFlashTlPlaying;
    // A single step forward needs no replay, since the slots already hold the state before it.
    // Other steps rebuild from frame 0.
    if (step != 1) tl->state |= kFlashTlPlaying | kFlashTlJump;
    return 0;
}

int Flash_StepFrames(Flash *flash, int step) {
    FlashTl *root = Port_Ptr<FlashTl>(flash->root);
    return root ? FlashTl_StepFrames(root, step) : -1;
}

void Flash_ResetForTest() {
    sNest = 0;
    sNestLogged = false;
    FlashDraw_ResetForTest();
}
