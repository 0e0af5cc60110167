// The effect family pattern every effect family follows: a manager task owns one child list of
// fixed capacity, each live effect is one task of the family's kind class in that list, the task is
// the effect's handle, and the control operations check the handle's class and alive bit.
// Plain module: the open managers' lists are file state (battle lifetime, cleared by each
// manager's term and by EftFamily_ResetForTest). Game thread only.
#pragma once
#include <cstring>

#include "battle/effect/btl_task.h"
#include "battle/flow/btl_pool.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// Every family of the global effect layer and of the fighters' effect roots. X(name, layer row),
// row 0 for families that do not sit in the layer's table.
#define EFT_FAMILY_LIST(X) \
    X(GndDust, 1)          \
    X(Aura, 2)             \
    X(Bolt, 3)             \
    X(Glow, 4)             \
    X(SpdLine, 5)          \
    X(ShotFx, 6)           \
    X(Struggle, 8)         \
    X(Disc, 9)             \
    X(Streak, 11)          \
    X(Impact, 14)          \
    X(BodyFx, 15)          \
    X(BlastObj, 16)        \
    X(ClashSpark, 17)      \
    X(Rays, 18)            \
    X(Ribbon, 20)          \
    X(Ptcl, 21)            \
    X(Chain, 22)           \
    X(Quad, 23)            \
    X(Part10, 24)          \
    X(Link, 25)            \
    X(Bill, 26)            \
    X(Zap, 27)             \
    X(Ray, 28)             \
    X(Flash, 30)           \
    X(Charge, 0)           \
    X(KiBlast, 0)          \
    X(BlastCharge, 0)      \
    X(RushBurst, 0)        \
    X(CharaFx, 0)          \
    X(Absorb, 0)           \
    X(KiBomb, 0)           \
    X(KiObj, 0)            \
    X(Trail, 0)            \
    X(TestKit, 0) /* the test kit's family; no manager in the game */

enum class EftFamilyId : u8 {
#define EFT_FAMILY_ENUM(name, row) name,
    EFT_FAMILY_LIST(EFT_FAMILY_ENUM)
#undef EFT_FAMILY_ENUM
        Count
};
constexpr int kEftFamilyCount = static_cast<int>(EftFamilyId::Count);

// Layer row (1..31) of a family, 0 when it has none.
int EftFamily_Row(EftFamilyId id);
const char *EftFamily_Name(EftFamilyId id);

// Flag bits every family's work record shares; the other bits are the family's own.
enum EftFxFlag : u32 {
    kEftFxAlive = 0x1,  // set by the kind's init
    kEftFxStop = 0x2,   // stop requested: stop emitting or fade, end later
    kEftFxEnd = 0x4,    // end now: the next update sets the task dead
};

// What a family tells the pattern about itself: constant for the run.
struct EftFamilyKind {
    const BtlTaskCls *kindCls;  // its update slot tells the family's tasks from others
    u16 capacity;               // tasks in the manager's child list: live effects at once
    u16 workSize;               // bytes of one effect's work record
    u16 flagsAt;                // byte offset of the 32-bit flags word in the work record
};

// ---- Managers -------------------------------------------------------------------------------------
// Manager init: creates the manager task's child list of kind.capacity tasks (work records
// included, from the pool's current slot) and makes it the family's list. Null when the list
// cannot be made; the family then has no manager and every Create answers null.
BtlTaskList *EftFamily_Open(EftFamilyId id, BtlTask *mgrTask, const EftFamilyKind *kind);
// Manager term: forgets the list (the task system destroys it after the term).
void EftFamily_Close(EftFamilyId id);
// The family's list while its manager exists, else null.
BtlTaskList *EftFamily_List(EftFamilyId id);
int EftFamily_HasMgr(EftFamilyId id);
// The number of tasks of the family's list that are linked (live or not yet reaped).
int EftFamily_Count(EftFamilyId id);

// ---- Manager records -----------------------------------------------------------------------------
// A manager's own record (any struct with an `s32 slot`): zeroed, in the battle pool's current
// slot, `slot` naming it for the free; null when the pool is full.
template <class M>
M *EftFamily_NewRecord() {
    const int slot = BtlPool_GetCurrent();
    const GAddr a = BtlPool_Alloc(slot, sizeof(M));
    if (!a) return nullptr;
    M *m = Port_Ptr<M>(a);
    memset(static_cast<void *>(m), 0, sizeof(M));
    m->slot = slot;
    return m;
}
// Frees a record from EftFamily_NewRecord and forgets it; nothing for null.
template <class M>
void EftFamily_FreeRecord(M *&m) {
    if (!m) return;
    BtlPool_Free(m->slot, Port_Addr(m));
    m = nullptr;
}

// ---- Create ---------------------------------------------------------------------------------------
// Appends a task of the kind class with `arg` (a game address the kind's init copies from). Null
// without a manager or when every task of the list is taken: the request is dropped.
BtlTask *EftFamily_Create(EftFamilyId id, u32 arg);
// The same on a list of the caller's (per-fighter managers keep one list per fighter).
BtlTask *EftFamily_CreateIn(BtlTaskList *list, const EftFamilyKind *kind, u32 arg);
// How many bytes a definition record at `rec` may be read over: to the end of its game-heap block,
// or `whole` for a record outside the game heap (the program's own); 0 for no record.
u32 EftFamily_RecordBytes(GAddr rec, u32 whole);

// The kind's init: clears the task's work record (work areas are not cleared by the task system)
// and answers it; null for a task without one.
void *EftFamily_ClearWork(const EftFamilyKind *kind, BtlTask *task);

// ---- Handles ----------------------------------------------------------------------------------------
// The handle's flags word when the task is not null, its class's update is the kind's update, it
// has a work record and the alive bit is set; else null. There is no generation: once a freed task
// is taken by the family's next Create, a handle kept from the old effect steers the new one.
u32 *EftFamily_LiveFlags(const EftFamilyKind *kind, BtlTask *task);
// The work record of a live handle, else null.
template <class W>
W *EftFamily_Live(const EftFamilyKind *kind, BtlTask *task) {
    return EftFamily_LiveFlags(kind, task) ? Port_Ptr<W>(task->work) : nullptr;
}
// Alive bit of a handle of the family (0 for null and foreign handles).
// A control operation's body: `set` changes a live effect's record (from EftFamily_Live). 1 when
// there was one, 0 for a null, dead or foreign task.
template <class W, class F>
int EftFamily_Control(W *live, F &&set) {
    if (!live) return 0;
    set(*live);
    return 1;
}
int EftFamily_IsAlive(const EftFamilyKind *kind, BtlTask *task);
// ORs bits into a live handle's flags: 1, or 0 writing nothing.
int EftFamily_SetBits(const EftFamilyKind *kind, BtlTask *task, u32 bits);
inline int EftFamily_Stop(const EftFamilyKind *kind, BtlTask *task) {
    return EftFamily_SetBits(kind, task, kEftFxStop);
}
inline int EftFamily_Kill(const EftFamilyKind *kind, BtlTask *task) { return EftFamily_SetBits(kind, task, kEftFxEnd); }

// ---- The kind's per-frame gates -------------------------------------------------------------------
// Stop-and-hide class of an effect, kept in its work record.
enum class EftStopType : u8 {};
// While true the effect's delays, timers, emission and motion stand still.
int EftFamily_IsStopped(int objId, EftStopType type);
// True when the draw returns at once: the owner's effects of this class are hidden, or the family
// draws only for the fighters in view and the owner is not.
int EftFamily_IsHidden(int objId, EftStopType type, bool viewOnly);
// The update's end test: with kEftFxEnd set, marks the task dead (the walk kills it right after
// the update) and answers 1.
int EftFamily_EndIfAsked(BtlTask *task, u32 flags);

// ---- Owner tags and resets --------------------------------------------------------------------------
// Reset group of an owner: kBtlTaskTagSide0 (0x800) for object 0, kBtlTaskTagSide1 (0x1000) for
// any other, so a scene reset of mode 2 ends fighter 0's effects and mode 3 the others'.
u32 EftFamily_OwnerTag(int objId);
void EftFamily_TagOwner(BtlTask *task, int objId);
// The usual reset slot of a kind class: the effect ends in the reset walk (any mask that selects it).
void EftFamily_KindReset(BtlTask *task, u32 mask);

// A pulse phase one frame on: towards `period` while the `falling` bit of flags is clear, then back
// to 0, turning at each end (the families' size and colour pulses).
inline void EftFamily_MovePhase(f32 &t, f32 period, s32 &flags, s32 falling) {
    if (flags & falling) {
        t = t - kOne;
        if (t <= kZero) {
            t = kZero;
            flags &= ~falling;
        }
    } else {
        t = t + kOne;
        if (t >= period) {
            t = period;
            flags |= falling;
        }
    }
}

// The battle scene's answers the gates read (BtlScene_IsEffectStopped, _IsEffectHidden,
// _IsCharInView by default). Tests install their own; null restores the real ones.
struct EftFamilyNeighbours {
    int (*isEffectStopped)(int objId, int type);
    int (*isEffectHidden)(int objId, int type);
    int (*isCharInView)(int objId);
};
void EftFamily_SetNeighboursForTest(const EftFamilyNeighbours *n);

// Tests: forget every open list.
void EftFamily_ResetForTest();
