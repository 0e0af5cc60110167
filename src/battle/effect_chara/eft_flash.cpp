// Flashes (see battle/effect_chara/eft_flash.h): the manager with its own flash and the rush
// state, the flash's three stages and its one screen sprite.
#include "battle/effect_chara/eft_flash.h"

#include <cstddef>
#include <cstring>

#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "gfx/dma.h"
#include "gfx/ot.h"
#include "maths/levels.h"
#include "port/core/memory.h"
#include "vu0/vec.h"

// Shows a full-colour flash on screen and keeps the state that decides how long it lasts. The
// manager polls the fighters and starts its own flash when one of them qualifies; other code can
// start one with its own argument. The flash then steps through fade-in, hold and fade-out, and
// kills its task at the end. Both sides share the manager's flags and rush state: the flash sets
// the running flag in Init and clears it in Term, and the manager refreshes the rush state while
// that flag is set.
GAddr gEftFlash;
const BtlTaskCls gEftFlashMgrClass =
    BtlTaskCls_Make(EftFlashMgr_Update, EftFlashMgr_Init, EftFlashMgr_Term, nullptr, EftFlashMgr_Reset, nullptr);
const BtlTaskCls gEftFlashClass =
    BtlTaskCls_Make(EftFlash_Update, EftFlash_Init, EftFlash_Term, nullptr, EftFlash_Reset, EftFlash_Draw);

namespace {
constexpr EftFamilyId kFamily = EftFamilyId::Flash;
// A capacity of one fits the manager's single set of flags and rush bits, which could not describe
// two flashes.
constexpr EftFamilyKind kKind = {&gEftFlashClass, 1, sizeof(EftFlash), offsetof(EftFlash, phase)};
static_assert(sizeof(EftFlash) == 80);

constexpr int kHoldCap = 179;  // the hold ends on the 180th update at the latest
constexpr int kRushHold = 2;   // the rush state that ends a waiting hold
constexpr int kAction104Obj0 = 0;
constexpr f32 kOwnIn = F32(0x3F000000);    // 0.5 s
constexpr f32 kOwnHold = F32(0x3F800000);  // 1 s
constexpr f32 kOwnOut = F32(0x3F000000);   // 0.5 s
constexpr f32 kHalfAlpha = F32(0x43000000);  // 128: opaque for the GS

int TimeStopped() { return (gBattleWork.flags & kBwPaused) != 0 ? 1 : 0; }
const EftFlashNeighbours kReal = {BtlScene_GetCharCount,        TimeStopped,
                                  BtlCharApi_IsFlag8Action104,  BtlCharApi_IsInRushSequence,
                                  BtlCharApi_GetRushFinishPhase, BtlCharApi_TestFlag2B,
                                  BtlCharApi_GetMemberUnk60};
const EftFlashNeighbours *sN = &kReal;

// The argument in the program image: tasks take game addresses.
EftFlashArg sArg;

EftFlashMgr *Mgr() { return gEftFlash ? Port_Ptr<EftFlashMgr>(gEftFlash) : nullptr; }
EftFlash *Work(BtlTask *t) { return Port_Ptr<EftFlash>(t->work); }

// A live flash: its class's update is ours and the task is not dead.
EftFlash *Live(BtlTask *t) {
    if (!t || !t->cls || !t->work || (t->bits & kBtlTaskDead)) return nullptr;
    if (Port_Ptr<const BtlTaskCls>(t->cls)->update != gEftFlashClass.update) return nullptr;
    return Work(t);
}

BtlTask *Append(const EftFlashArg &arg) {
    if (!Mgr() || !EftFamily_HasMgr(kFamily)) return nullptr;
    sArg = arg;
    return EftFamily_Create(kFamily, Port_Addr(&sArg));
}

u64 Xyzf(u32 x, u32 y) { return x | static_cast<u64>(y) << 16 | 0xFFFFFFFFull << 32; }
u64 Byte(f32 v) { return static_cast<u64>(v.toUint() & 0xFF); }
}  // namespace

// Keeps the pointer, not a copy, so the table must outlive its use. Null brings the real
// neighbours back.
void EftFlash_SetNeighboursForTest(const EftFlashNeighbours *n) { sN = n ? n : &kReal; }

// ---- Manager ---------------------------------------------------------------------------------------

void EftFlashMgr_Init(BtlTask *task, u32) {
    EftFlashMgr *m = EftFamily_NewRecord<EftFlashMgr>();
    if (!m) return;
    gEftFlash = Port_Addr(m);
    BtlTaskList *list = EftFamily_Open(kFamily, task, &kKind);
    m->list = list ? Port_Addr(list) : 0;
}

// The family closes while the manager record still exists. Clearing the global afterwards makes
// Mgr() return null, which the flash code tests for.
void EftFlashMgr_Term(BtlTask *) {
    EftFamily_Close(kFamily);
    EftFlashMgr *m = Mgr();
    EftFamily_FreeRecord(m);
    gEftFlash = 0;
}

void EftFlashMgr_Reset(BtlTask *, u32) {
    if (EftFlashMgr *m = Mgr()) m->flags = 0;
}

void EftFlashMgr_Update(BtlTask *) {
    EftFlashMgr *m = Mgr();
    if (!m) return;
    const int n = sN->charCount();
    for (int i = 0; i < n; i++) {
        // While a flash runs, no further one is started, whichever fighter qualifies.
        if (!sN->isFlag8Action104(i) || (m->flags & kFlashRuns)) continue;
        EftFlashArg a{};
        a.color = Vec4{kColourByteMax, kColourByteMax, kColourByteMax, kHalfAlpha};
        a.in = kOwnIn;
        a.hold = kOwnHold;
        a.out = kOwnOut;
        a.objId = -1;
        a.wait = 0;
        if (!Append(a)) continue;
        // Flash Init overwrites the flags, so the fighter bit has to be added after it. HoldCounts
        // reads the bit to know which fighter to ask.
        m->flags |= i == kAction104Obj0 ? kFlashForObj0 : kFlashForOther;
    }
    if (m->flags & kFlashRuns) m->rushState = EftFlash_GetRushState();
}

// Returns 0 for no rush finish, 1 while one is in progress and 2 when the hold may end. The bits
// persist between calls: 1 and 2 mark phase 1 for fighter 0 and the other, 4 and 8 mark phase 2.
int EftFlash_GetRushState() {
    EftFlashMgr *m = Mgr();
    if (!m) return 0;
    const int n = sN->charCount();
    for (int i = 0; i < n; i++) {
        const s32 p1 = i == 0 ? 0x1 : 0x2, p2 = i == 0 ? 0x4 : 0x8;
        const int phase = sN->isInRushSequence(i) ? sN->rushFinishPhase(i) : -1;
        if (phase == -1) {
            m->rushBits = 0;  // a fighter out of its finish clears every fighter's bits
            continue;
        }
        if (phase == 1) m->rushBits |= p1;
        else if (phase == 2) m->rushBits |= p2;
    }
    if (!m->rushBits) return 0;
    switch (m->rushBits & 3) {
    case 1: return sN->testFlag2B(0) ? 2 : 1;
    case 2: return sN->testFlag2B(1) ? 2 : 1;
    // With both fighters marked, both must also have their second bit. If fighter 0's flag is seen
    // in one update and fighter 1's in a later one, the bits go from 7 to 15 and the result from 1
    // to 2.
    case 3:
        if (sN->testFlag2B(0)) m->rushBits |= 0x4;
        if (sN->testFlag2B(1)) m->rushBits |= 0x8;
        return (m->rushBits & 0xC) == 0xC ? 2 : 1;
    default: return 0;
    }
}

// ---- The flash --------------------------------------------------------------------------------------

void EftFlash_Init(BtlTask *task, u32 arg) {
    EftFlash *w = static_cast<EftFlash *>(EftFamily_ClearWork(&kKind, task));
    if (!w) return;
    if (arg) w->arg = *Port_Ptr<EftFlashArg>(arg);
    // The argument gives seconds; from here on the three times count updates. The start values are
    // kept because the fades divide by them.
    w->arg.in = w->arg.in * kEftStepsPerSec;
    w->arg.hold = w->arg.hold * kEftStepsPerSec;
    w->arg.out = w->arg.out * kEftStepsPerSec;
    w->inMax = w->arg.in;
    w->outMax = w->arg.out;
    w->fade = kOne;
    w->phase = kFlashPhaseIn;
    if (EftFlashMgr *m = Mgr()) {
        // Starts from a clean manager state, so rush bits left by an earlier flash cannot end this
        // one.
        m->flags = kFlashRuns;
        m->rushBits = 0;
        m->rushState = 0;
    }
}

void EftFlash_Term(BtlTask *) {
    // Dropping the running flag lets the manager start its next flash.
    if (EftFlashMgr *m = Mgr()) m->flags = 0;
}

void EftFlash_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }

namespace {
// One hold update: false while the hold waits.
bool HoldCounts(const EftFlash *w) {
    const EftFlashMgr *m = Mgr();
    const s32 state = m ? m->rushState : 0;
    // A flash with the wait flag counts its hold down regardless and is cut short by the rush
    // state in Update. Without the flag, the countdown itself stands still until the conditions
    // below are met.
    if (w->arg.wait) return true;
    if (state != 0 && state != kRushHold) return false;
    const s32 flags = m ? m->flags : 0;
    if ((flags & kFlashForObj0) && sN->memberUnk60(0) == 0) return false;
    if ((flags & kFlashForOther) && sN->memberUnk60(1) == 0) return false;
    return true;
}
}  // namespace

void EftFlash_Update(BtlTask *task) {
    EftFlash *w = Work(task);
    // Freezes the whole flash, including the count towards the hold cap.
    if (sN->timeStopped() || w->pause) return;
    switch (w->step) {
    case 0:
        w->arg.in = w->arg.in - kOne;
        w->phase = kFlashPhaseIn;
        // The fade value falls from 1 to 0 on the way in, stays at 0 through the hold and climbs
        // back to 1 on the way out. With 30 updates the first gives 29/30, about 0.97.
        w->fade = w->arg.in / w->inMax;
        if (w->arg.in <= kZero) {
            w->arg.in = kZero;
            w->step = 1;
        }
        break;
    case 1: {
        // Counts updates in which the hold stands still too, so a condition that never comes true
        // cannot keep the flash up forever. The 180th pass sees 179 and moves on.
        if (w->frames++ >= kHoldCap) w->step = 2;
        const EftFlashMgr *m = Mgr();
        if (w->arg.wait && m && m->rushState == kRushHold) {
            w->step = 2;
            break;
        }
        // Leaves before the phase is set, so a hold that has not begun to count still reports the
        // fade-in phase.
        if (!HoldCounts(w)) break;
        w->arg.hold = w->arg.hold - kOne;
        w->phase = kFlashPhaseHold;
        if (w->arg.hold <= kZero) {
            w->arg.hold = kZero;
            w->step = 2;
        }
        break;
    }
    // Step 2, the fade-out. The task dies in the update that brings the remaining time to zero.
    default:
        w->arg.out = w->arg.out - kOne;
        w->phase = kFlashPhaseOut;
        w->fade = kOne - w->arg.out / w->outMax;
        if (w->arg.out <= kZero) {
            w->arg.out = kZero;
            BtlTask_SetDead(task);
        }
        break;
    }
}

void EftFlash_Draw(BtlTask *task) {
    const EftFlash *w = Work(task);
    if (!gOt || !gOtLast) return;
    const Vec4 white{kColourByteMax, kColourByteMax, kColourByteMax, kZero};
    Vec4 c;
    Vec4_Lerp(&c, &white, &w->arg.color, w->fade);

    // The 64 bytes are exactly the four quadwords filled below; a longer packet needs a larger
    // request.
    auto *q = static_cast<GsQword *>(Ot_Alloc(64));
    q[0].w[0] = 0x20000003;
    q[0].w[1] = 0;
    q[0].w[2] = 0x10000000;
    q[0].w[3] = 0x50000003;
    q[1].d[0] = 0x4400000000008001ull;
    q[1].d[1] = 0x4410;
    q[2].d[0] = 0x46;
    // Packs the colour into the low four bytes, with 1.0 as a float in the upper half. Byte keeps
    // only the low eight bits, so a component above 255 would wrap.
    q[2].d[1] = Byte(c.x) | Byte(c.y) << 8 | Byte(c.z) << 16 | Byte(c.w) << 24 | static_cast<u64>(kOne.bits) << 32;
    q[3].d[0] = Xyzf(0x7000, 0x7200);
    q[3].d[1] = Xyzf(0x9000, 0x8E00);
    // Tested only after the writes, so a discarded block is filled like a normal one and merely
    // not linked.
    if (Ot_IsDiscard(q)) return;
    Ot_Add(reinterpret_cast<OtPrim *>(q), Port_Ptr<OtEntry>(gOtLast + sizeof(OtEntry)));
}

// ---- Start and control ------------------------------------------------------------------------------

// The caller's record is left as it is: the copy gets no owner, which is all the -1 meant.
BtlTask *EftFlash_Start(const EftFlashArg *arg) {
    if (!arg) return nullptr;
    EftFlashArg a = *arg;
    a.objId = -1;
    return Append(a);
}

// Unlike EftFlash_Start, this keeps the caller's object id.
BtlTask *EftFlash_StartOwned(const EftFlashArg *arg) { return arg ? Append(*arg) : nullptr; }

// Returns 0 once the handle is no longer a live flash, so callers can poll it after the flash has
// ended.
int EftFlash_GetPhase(BtlTask *h) {
    const EftFlash *w = Live(h);
    return w ? w->phase : 0;
}

void EftFlash_SetPause(BtlTask *h, int pause) {
    if (EftFlash *w = Live(h)) w->pause = pause;
}
