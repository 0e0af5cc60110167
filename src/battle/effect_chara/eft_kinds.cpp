// What the per-fighter kinds share (see eft_kind_local.h and battle/effect_chara/eft_charge.h):
// the fighter's pack entries, the manager block and the spawn step.
#include <cstring>

#include "battle/effect_chara/eft_char.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "eft_kind_local.h"
#include "port/core/log.h"
#include "sys/heap.h"

namespace {
constexpr f32 kHeightUnit = F32(0x419ACCCC);  // 19.35, one unit below the nearest float
constexpr f32 kMinScale = F32(0x3F000000);   // 0.5
constexpr int kPartTypes = kEftSetTypes;
constexpr int kSetInEntry = 1;  // the set is entry 1 of the fighter's pack entry

const EftKindNeighbours kReal = {EftChar_GetList, EftChar_SetList, BtlCharApi_GetPlayerObjUnk58};
// Lists and packs are reached only through this table, so a test can put its own functions in;
// handing the setter null brings the real ones back.
const EftKindNeighbours *sN = &kReal;

void SayBad(int chr, int entry, const char *why) {
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: fighter %d pack entry %d: %s\n", chr,
             entry, why);
}
}  // namespace

void EftKinds_SetNeighboursForTest(const EftKindNeighbours *n) { sN = n ? n : &kReal; }
BtlTaskList *EftKind_GetList(int chr, int kind) { return sN->list(chr, kind); }
void EftKind_SetList(int chr, int kind, BtlTaskList *list) { sN->setList(chr, kind, list); }

// A pack is a u32 count, then that many u32 offsets from the pack's start; an entry ends where the
// next begins, and the last one ends at the extent. With count 2, offsets 12 and 40 and 100 bytes,
// entry 0 is 28 bytes at 12 and entry 1 is 60 bytes at 40. `why` is set only for Bad; None means
// the entry is simply absent.
EftCharPackEntry EftCharPack_Entry(GAddr pack, u32 bytes, int entry, u32 *start, u32 *size, const char **why) {
    *start = *size = 0;
    *why = nullptr;
    if (!pack || entry < 0) return EftCharPackEntry::None;
    const u64 extent = bytes;
    if (extent < 4) {
        *why = "the pack is shorter than its count";
        return EftCharPackEntry::Bad;
    }
    const u32 count = *Port_Ptr<u32>(pack);
    if (static_cast<u32>(entry) >= count) return EftCharPackEntry::None;
    // Widened to 64 bits, because a huge count times 4 would wrap in 32 bits and pass the test.
    if (4 + 4 * static_cast<u64>(count) > extent) {
        *why = "the offset table passes the pack's end";
        return EftCharPackEntry::Bad;
    }
    const u32 *off = Port_Ptr<u32>(pack + 4);
    // The low two bits of both offsets are dropped, so 0x0E reads as 0x0C and every entry starts
    // on a word.
    const u64 from = off[entry] & ~3u;
    const u64 to = static_cast<u32>(entry) + 1 < count ? off[entry + 1] & ~3u : extent;
    // A zero offset marks an absent entry; it is tested before the range check, which would call
    // it Bad.
    if (from == 0) return EftCharPackEntry::None;
    if (from < 4 + 4 * static_cast<u64>(count) || from > extent || to > extent || to < from) {
        *why = "its offsets lie outside the pack";
        return EftCharPackEntry::Bad;
    }
    if (to == from) return EftCharPackEntry::None;
    *start = static_cast<u32>(from);
    *size = static_cast<u32>(to - from);
    return EftCharPackEntry::Found;
}

// The answer is the entry's address, or 0 when nothing was bound. Callers keep it as the sign that
// the set is loaded, so 0 must not be mixed up with success.
GAddr EftKind_BindCharSet(int chr, int entry, GAddr set) {
    const GAddr base = sN->charPack(chr);
    if (!base || entry < 0 || !set) return 0;
    const u32 heap = Heap_BytesFrom(base);
    u32 start, size;
    const char *why;
    // Data outside the game heap (the program's own) is taken whole.
    const EftCharPackEntry e = EftCharPack_Entry(base, heap ? heap : 0xFFFFFFFFu, entry, &start, &size, &why);
    // Only a malformed pack is logged; a fighter without the entry is a normal case and stays
    // silent.
    if (e == EftCharPackEntry::Bad) SayBad(chr, entry, why);
    if (e != EftCharPackEntry::Found) return 0;
    EftEmit_LoadSetSized(0, set, 0, base + start, 2, kSetInEntry, size);
    return base + start;
}

// Walks each part type present in the set and each part of that type, and spawns those whose flags
// come back non-zero. `ending` and `mask` only take part in choosing the flags.
void EftKind_SpawnStep(GAddr set, GAddr state, GAddr nodes, const Vec4 *pos, const Vec4 *dir, int objId, int cls,
                       int ending, u32 mask, f32 scale) {
    const u32 types = EftEmit_PartMask(set);
    for (int p = 0; p < kPartTypes; p++) {
        if (!(types & 1u << p)) continue;
        const int n = EftEmit_PartCount(set, p);
        for (int g = 0; g < n; g++) {
            const u32 f = EftEmit_GetFlagsFromMask(set, state, objId, p, g, ending, 0, mask);
            if (f) EftEmit_Spawn(set, state, nodes, pos, dir, objId, 0, cls, p, g, f, scale);
        }
    }
}

// A height of 38.7 gives 2.0; a height of 7.74 would give 0.4 and is raised to 0.5.
f32 EftKind_HeightScale(int objId) {
    const f32 s = BtlCharApi_GetHeight(objId) / kHeightUnit;
    return s < kMinScale ? kMinScale : s;
}

namespace eft_kind {

void MgrInit(BtlTask *task, u32 arg, int entry, int cap, int workSize, int kind) {
    const s32 *a = Port_Ptr<s32>(arg);
    const int chr = a[0];
    if (kind < 0) kind = a[1];
    auto *work = Port_Ptr<GAddr>(task->work);
    *work = 0;
    // Without a record the work word stays 0, yet the child list is still registered; its effects
    // then get 0 from ParentSet.
    if (EftQEmitSet *q = EftFamily_NewRecord<EftQEmitSet>()) {
        q->pack = EftKind_BindCharSet(chr, entry, Port_Addr(&q->set));
        *work = Port_Addr(q);
    }
    EftKind_SetList(chr, kind, BtlTask_CreateChildList(task, cap, workSize));
}

void MgrUpdate(BtlTask *task) {
    const GAddr b = *Port_Ptr<GAddr>(task->work);
    // The block's address serves as the set's address here, because the set is the block's first
    // member.
    if (b && Port_Ptr<EftQEmitSet>(b)->pack) EftEmit_BeginFrame(b);
}

void MgrTerm(BtlTask *task) {
    auto *work = Port_Ptr<GAddr>(task->work);
    if (!*work) return;
    auto *q = Port_Ptr<EftQEmitSet>(*work);
    // The block and the set's arrays go back to the slot they came from, whichever is current.
    const int cur = BtlPool_GetCurrent();
    BtlPool_SetCurrent(q->slot);
    // The set lives inside the block, so its arrays must go before the block itself is freed.
    if (q->pack) EftEmit_FreeSet(Port_Addr(&q->set));
    BtlPool_Free(q->slot, *work);
    BtlPool_SetCurrent(cur);
    *work = 0;
}

GAddr ParentSet(BtlTask *task) {
    const BtlTask *mgr = BtlTask_GetParent(task);
    if (!mgr || !mgr->work) return 0;
    const GAddr b = *Port_Ptr<GAddr>(mgr->work);
    // A manager whose fighter has no entry has no set; the set leads the block.
    return b && Port_Ptr<EftQEmitSet>(b)->pack ? b : 0;
}

BtlTask *SlotTask(GAddr t, const BtlTaskCls *cls) {
    // A non-zero slot value is read as a task before its class is compared, so it must name task
    // memory that can still be read.
    if (!t) return nullptr;
    BtlTask *task = Port_Ptr<BtlTask>(t);
    return task->cls == Port_Addr(cls) && task->work ? task : nullptr;
}

Vec4 NodePos(int objId, int node) {
    Vec4 p{};
    BtlCharApi_GetNodePos(objId, node, &p);
    return p;
}

u32 OwnerTag(int objId) { return objId != 0 ? kBtlTaskTagSide1 : kBtlTaskTagSide0; }

}  // namespace eft_kind
