// The character effect root: one layer task of the battle scene, one task per scene character and
// under each up to ten kind managers, whose lists hold the effects a fighter emits through that
// kind. A character's managers and effects allocate from its own battle-pool slot, so a fighter's
// effects are torn down with it.
#include <cstring>

#include "battle/effect/eft_shock.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_chara_fx.h"
#include "battle/effect_chara/eft_charge.h"
#include "battle/effect_chara/eft_kiblast.h"
#include "battle/effect_sets/eft_absorb.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "port/core/pending.h"

// Builds and tears down a tree of tasks, and keeps for each character a table of the lists its
// effects are started on. Root init sizes the entry array and adds the character tasks; a
// character's init makes its pool slot current and adds its managers, and a manager registers its
// list through EftChar_SetList. Lookups go through one global root address and give null while it
// is zero. The current pool slot is shared state: the null manager allocates and frees from
// whichever slot that is.
const BtlTaskCls gEftCharRootClass =
    BtlTaskCls_Make(EftCharRoot_Update, EftCharRoot_Init, EftCharRoot_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftCharClass = BtlTaskCls_Make(EftChar_Update, EftChar_Init, EftChar_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftCharNullMgrClass =
    BtlTaskCls_Make(EftCharNullMgr_Update, EftCharNullMgr_Init, EftCharNullMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftCharNullClass = BtlTaskCls_Make(EftCharNull_Update, EftCharNull_Init, EftCharNull_Term,
                                                     EftCharNull_PostUpdate, EftCharNull_Reset, EftCharNull_Draw);

namespace {
constexpr int kManagerWork = 4;  // a manager's work: the address of its record
// Slots 2 and 3 both test bit 3, so one pack bit can open both.
constexpr int kSlotBit[kEftCharKinds] = {1, 2, 3, 3, 5, 6, 0, 8, 9, 10};  // pack bit of each slot (0: none)

GAddr gEftChar;  // the root record of this battle

void Reset(int mode) { BtlScene_Reset(mode); }
const EftCharNeighbours kReal = {BtlScene_GetCharCount, BtlScene_TestCharPackBit, BtlCharApi_HasKiBlastType2,
                                 BtlCharApi_HasKiBlastType3, Reset};
const EftCharNeighbours *sN = &kReal;

EftCharRoot *Root() { return gEftChar ? Port_Ptr<EftCharRoot>(gEftChar) : nullptr; }

// Entry chr of the live root, null for a bad index or without a root.
EftCharEntry *Entry(int chr) {
    EftCharRoot *r = Root();
    if (!r || !r->chars || chr < 0 || chr >= r->count) return nullptr;
    return Port_Ptr<EftCharEntry>(r->chars) + chr;
}
bool KindOk(int kind) { return kind >= 0 && kind < kEftCharKinds; }

BtlTask *AddChar(BtlTaskList *list, int chr) {
    // The init gets the address, not the number, and the next call overwrites the value, so it has
    // to be read before another character is added.
    static s32 sArg;  // the character task's init reads it
    sArg = chr;
    return BtlTaskList_AddTail(list, &gEftCharClass, Port_Addr(&sArg));
}
}  // namespace


const BtlTaskCls *const gEftCharKindClass[kEftCharKindClasses + 1] = {
    &gEftChargeMgrClass,       // 0
    &gEftKiBlastMgrClass,      // 1
    &gEftKiBlastMgrClass,      // 2
    &gEftBlastChargeMgrClass,  // 3
    &gEftShockMgrClass,        // 4
    &gEftRushBurstMgrClass,    // 5
    &gEftCharNullMgrClass,     // 6 (never created)
    &gEftCharaFxMgrClass,      // 7
    &gEftCharNullMgrClass,     // 8
    &gEftAbsorbMgrClass,       // 9
    &gEftCharNullMgrClass,     // 10 (never created)
    nullptr,
};

const BtlTaskCls *EftChar_KindClass(int kind) {
    return kind >= 0 && kind < kEftCharKindClasses ? gEftCharKindClass[kind] : nullptr;
}

// Null puts the real functions back. Only the pointer is kept, so a test's table must outlive its
// use.
void EftChar_SetNeighboursForTest(const EftCharNeighbours *n) { sN = n ? n : &kReal; }
GAddr EftChar_Root() { return gEftChar; }

// Characters 0 and 1 take slots 7 and 8; from 2 on the step is two slots: 2 gives 10, 3 gives 12,
// 9 gives 24.
int EftChar_PoolSlot(int chr) { return chr <= 1 ? 7 + chr : 2 * chr + 6; }
void EftChar_SetPool(int chr) {
    // Without the sign test, chr -1 would give 7 - 1 = 6, the root's own slot.
    if (chr >= 0 && EftChar_PoolSlot(chr) < kBtlPoolSlots) BtlPool_SetCurrent(EftChar_PoolSlot(chr));
}
void EftChar_ResetPool(int chr) {
    if (chr >= 0 && EftChar_PoolSlot(chr) < kBtlPoolSlots) BtlPool_Reset(EftChar_PoolSlot(chr));
}

// ---- root ----

void EftCharRoot_Update(BtlTask *) { PENDING_NOTE(); }

void EftCharRoot_Init(BtlTask *task, u32) {
    PENDING_NOTE();
    BtlPool_SetCurrent(kEftCharRootPoolSlot);
    const GAddr a = BtlPool_Alloc(kEftCharRootPoolSlot, sizeof(EftCharRoot));
    gEftChar = a;
    if (!a) return;
    EftCharRoot *r = Root();
    // Zeroed so that an early return below leaves a root for which Entry gives null.
    std::memset(r, 0, sizeof *r);
    int count = sN->charCount();
    // Character pool slots stop at the pool's last one (character 9).
    while (count > 0 && EftChar_PoolSlot(count - 1) >= kBtlPoolSlots) --count;
    if (count <= 0) return;
    const s32 bytes = static_cast<s32>(sizeof(EftCharEntry)) * count;
    r->chars = BtlPool_Alloc(kEftCharRootPoolSlot, bytes);
    if (!r->chars) return;
    std::memset(Port_Ptr(r->chars), 0, static_cast<size_t>(bytes));
    // Has to be set before the characters are added: their init looks up its own entry, and Entry
    // refuses an index not below count.
    r->count = count;
    BtlTaskList *list = BtlTask_CreateChildList(task, count, 0);
    r->list = list ? Port_Addr(list) : 0;
    if (!list) return;
    for (int c = 0; c < count; c++) {
        BtlTask *t = AddChar(list, c);
        // The character's init leaves its own slot current; the entry array is slot 6's.
        if (EftCharEntry *e = Entry(c)) e->task = t ? Port_Addr(t) : 0;
    }
}

void EftCharRoot_Term(BtlTask *) {
    PENDING_NOTE();
    BtlPool_SetCurrent(kEftCharRootPoolSlot);
    if (EftCharRoot *r = Root()) {
        BtlPool_Free(kEftCharRootPoolSlot, r->chars);
        BtlPool_Free(kEftCharRootPoolSlot, gEftChar);
    }
    // From here on Entry gives null, so a character task ending later skips its entry and just
    // resets its pool.
    gEftChar = 0;
    BtlPool_Reset(kEftCharRootPoolSlot);
    BtlPool_Reset(EftChar_PoolSlot(0));
    BtlPool_Reset(EftChar_PoolSlot(1));
}

// ---- characters ----

void EftChar_Create(int chr) {
    PENDING_NOTE(1, chr);
    EftCharEntry *e = Entry(chr);
    EftCharRoot *r = Root();
    // A character that already has a task is left as it is. A non-null entry also proves that the
    // root exists, so r needs no test.
    if (!e || e->task || !r->list) return;
    BtlTask *t = AddChar(Port_Ptr<BtlTaskList>(r->list), chr);
    e = Entry(chr);
    if (e) e->task = t ? Port_Addr(t) : 0;
}

void EftChar_Kill(int chr) {
    PENDING_NOTE(1, chr);
    EftCharEntry *e = Entry(chr);
    if (!e || !e->task) return;
    BtlTask *t = Port_Ptr<BtlTask>(e->task);
    // Character 0 resets the scene with mode 2 whatever the count, and character 1 of a
    // two-fighter battle with mode 3.
    if (chr == 0) {
        sN->sceneReset(2);
    } else if (Root()->count <= 2) {
        sN->sceneReset(3);
    } else if (e->list) {
        // With more than two fighters the reset group of 0x1000 holds every other fighter's effects
        // too: only this character's own effects end (their resets end the parts of their sets).
        BtlTaskList_Reset(Port_Ptr<BtlTaskList>(e->list), 0);
    }
    // EftCharNullMgr_Term frees from the current slot, so the character's slot is made current
    // before the kill.
    EftChar_SetPool(chr);
    BtlTask_Kill(t);
    if ((e = Entry(chr))) e->task = 0;
}

BtlTaskList *EftChar_GetList(int chr, int kind) {
    const EftCharEntry *e = Entry(chr);
    // Null also means that no list is registered for this kind, so callers have to test the
    // result.
    if (!e || !KindOk(kind) || !e->lists[kind]) return nullptr;
    return Port_Ptr<BtlTaskList>(e->lists[kind]);
}

void EftChar_SetList(int chr, int kind, BtlTaskList *list) {
    EftCharEntry *e = Entry(chr);
    if (e && KindOk(kind)) e->lists[kind] = list ? Port_Addr(list) : 0;
}

void EftChar_CreateKind(int chr, int kind, int mode) {
    EftCharEntry *e = Entry(chr);
    if (!e || !KindOk(kind) || !e->list) return;
    // Mode 0 takes the table's class. Otherwise the ki bomb bit is tested before the ki object
    // bit, and a mode with neither leaves the slot empty.
    const BtlTaskCls *cls = mode == 0                         ? EftChar_KindClass(kind)
                            : (mode & kEftCharKindModeKiBomb) ? &gEftKiBombMgrClass
                            : (mode & kEftCharKindModeKiObj)  ? &gEftKiObjMgrClass
                                                              : nullptr;
    // Cleared before the manager is added, since a manager's init fills the slot through
    // EftChar_SetList; clearing it afterwards would lose the new list.
    e->lists[kind] = 0;
    if (!cls) return;
    static EftCharKindArg sArg;  // the manager's init reads it
    sArg = EftCharKindArg{chr, kind};
    BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(e->list), cls, Port_Addr(&sArg));
}

void EftChar_Update(BtlTask *) {}

void EftChar_Init(BtlTask *task, u32 arg) {
    const int c = *Port_Ptr<s32>(arg);
    EftChar_SetPool(c);
    task->chr = static_cast<u8>(c);
    EftCharEntry *e = Entry(c);
    if (!e) return;
    BtlTaskList *list = BtlTask_CreateChildList(task, kEftCharKinds, kManagerWork);
    // Stored before the loop because EftChar_CreateKind does nothing while it is 0.
    e->list = list ? Port_Addr(list) : 0;
    const bool type2 = sN->kiBlastType2(c) != 0, type3 = sN->kiBlastType3(c) != 0;
    for (int k = 0; k < kEftCharKinds; k++) {
        // Type 3 removes the blast charge manager. Types 2 and 3 also force their own manager into
        // a ki blast slot without asking for the pack bit; the remaining slots need theirs, so
        // slot 9 is filled when bit 10 is set.
        if (k == kEftCharKindBlastCharge && type3) continue;
        int mode = 0;
        if (k == kEftCharKindKiBlast1 && type2) mode = kEftCharKindModeKiObj;
        else if (k == kEftCharKindKiBlast2 && type3) mode = kEftCharKindModeKiBomb;
        else if (!kSlotBit[k] || !sN->packBit(c, kSlotBit[k])) continue;
        EftChar_CreateKind(c, k, mode);
    }
}

void EftChar_Term(BtlTask *task) {
    const int c = task->chr;
    // Wiped so that EftChar_GetList stops handing out lists of managers that are gone; the reset
    // then empties the whole slot at once.
    if (EftCharEntry *e = Entry(c)) std::memset(e->lists, 0, sizeof e->lists);
    EftChar_ResetPool(c);
}

// ---- null kind ----

BtlTask *EftCharNull_Start(int chr) {
    const EftCharEntry *e = Entry(chr);
    if (!e || !e->lists[0]) return nullptr;
    static s32 sArg;
    sArg = chr;
    return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(e->lists[0]), &gEftCharNullClass, Port_Addr(&sArg));
}

void EftCharNullMgr_Update(BtlTask *) {}

void EftCharNullMgr_Init(BtlTask *task, u32 arg) {
    const auto *a = Port_Ptr<EftCharKindArg>(arg);
    u32 *w = Port_Ptr<u32>(task->work);
    *w = 0;
    // If this fails the work stays 0, which the term takes as nothing to free.
    const GAddr rec = BtlPool_Alloc(BtlPool_GetCurrent(), sizeof(u32));
    if (rec) *Port_Ptr<u32>(rec) = 0;
    *w = rec;
    EftChar_SetList(a->chr, a->kind, BtlTask_CreateChildList(task, 1, kManagerWork));
}

void EftCharNullMgr_Term(BtlTask *task) {
    u32 *w = Port_Ptr<u32>(task->work);
    // The slot current here must be the one that was current at init.
    if (*w) BtlPool_Free(BtlPool_GetCurrent(), *w);
    *w = 0;
}

// The effect ends at its first update, or at a reset if that comes sooner.
void EftCharNull_Update(BtlTask *task) { BtlTask_SetDead(task); }

void EftCharNull_Init(BtlTask *task, u32 arg) {
    *Port_Ptr<u32>(task->work) = 0;
    // Only character 0 gets the side 0 tag; character 3, for example, is tagged side 1.
    BtlTask_SetOwnerTag(task, *Port_Ptr<s32>(arg) == 0 ? kBtlTaskTagSide0 : kBtlTaskTagSide1);
}

void EftCharNull_Term(BtlTask *) {}
void EftCharNull_PostUpdate(BtlTask *) {}
void EftCharNull_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }
void EftCharNull_Draw(BtlTask *) {}
