// Technique event timelines (see battle/effect_sets/eft_tech_evt.h): the manager clears every
// character's event word at the start of its update; the timelines, its children, set the bits
// in the same update; the timers run once a frame in the draw.
#include "battle/effect_sets/eft_tech_evt.h"

#include <cstring>

#include "battle/effect_prims/eft_family.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/pending.h"

// Turns a technique's animation attributes, frame marks and timers into event bits that effect
// code polls by character id. EftTechEvt_Start adds a timeline task to the manager's child list;
// its update takes the rush or the normal path and raises bits in the owner's entry, which
// EftTechEvt_GetEvents and EftShot_TestBits read. A reader has to run after the timelines to see
// the bits of the same update. Requests go the other way: callers leave request bits in the entry
// and the timeline's draw acts on them. Both sides meet in sMgr, so the manager's init must come
// before a start.
const BtlTaskCls gEftTechEvtClass =
    BtlTaskCls_Make(EftTechEvt_Update, EftTechEvt_Init, EftTechEvt_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftTechEvtTaskClass = BtlTaskCls_Make(EftTechEvtTask_Update, EftTechEvtTask_Init, EftTechEvtTask_Term,
                                                        nullptr, EftTechEvtTask_Reset, EftTechEvtTask_Draw);

namespace {
constexpr int kFrameEvents = 6;  // frames[0..5] stand for attributes 0x200 .. 0x4000
constexpr int kRushSub = 5;      // parameter `sub` of a rush technique

// Animation attributes and the event bits they raise.
struct AttrBit {
    s32 attr, bit;
};
// CollectEvents pairs the first six rows with frames[0] to frames[5] by index, so their order must
// match that array.
constexpr AttrBit kMarks[] = {{0x200, kTechEvtStart}, {0x400, kTechEvtFire}, {0x800, kTechEvtEnd},
                              {0x1000, kTechEvt4},    {0x2000, kTechEvt5},   {0x4000, kTechEvt6},
                              {0x200000, kTechEvt7},  {0x400000, kTechEvt8}, {0x800000, kTechEvt9}};
// Marks past the end mark, raised after the interruption checks.
constexpr AttrBit kLateMarks[] = {{0x1000, kTechEvt4},   {0x2000, kTechEvt5},   {0x4000, kTechEvt6},
                                  {0x200000, kTechEvt7}, {0x400000, kTechEvt8}, {0x800000, kTechEvt9}};

// Battle lifetime: the manager record, null while no manager exists.
EftTechEvt *sMgr;

EftTechEvtTask *Work(BtlTask *t) { return Port_Ptr<EftTechEvtTask>(t->work); }

// Gives null without a manager, without an entry array, or for an id outside 0 to count - 1. Raise
// and the requests lean on this: ObjOf returns -1 for a missing owner, and the event is then
// dropped here.
EftTechEvtEntry *Entry(int objId) {
    if (!sMgr || !sMgr->entries || objId < 0 || objId >= sMgr->count) return nullptr;
    return Port_Ptr<EftTechEvtEntry>(sMgr->entries) + objId;
}

const EftOwner *Src(GAddr src) { return src ? Port_Ptr<EftOwner>(src) : nullptr; }
const EftShotParam *Param(GAddr src) {
    const EftOwner *o = Src(src);
    return o && o->param ? Port_Ptr<EftShotParam>(o->param) : nullptr;
}
int ObjOf(const EftTechEvtTask *w) {
    const EftOwner *o = Src(w->arg.src);
    return o ? o->objId : -1;
}

void Raise(int objId, s32 bits) {
    if (EftTechEvtEntry *e = Entry(objId)) e->events |= bits;
}

void Trace(const char *what, int objId, int frame) {
    if (Port_GetEnv(Sw::VfxTrace))
        Port_Log(LogArea::Effect, LogLevel::Info, LogStream::Out, "tag shot: %s actor=%d frame=%d\n", what, objId,
                 frame);
}

// Reads w->frame before the caller increments it, so a frame entry of 0 matches on the first
// running update. An entry of -1 cannot match, because the count rises from 0.
s32 CollectEvents(const EftTechEvtTask *w, int objId) {
    s32 m = 0;
    const EftShotParam *p = Param(w->arg.src);
    for (int i = 0; i < kFrameEvents; i++) {
        const bool on = w->useFrames ? p && p->frames[i] == w->frame : BtlCharApi_ObjTestAttr(objId, kMarks[i].attr);
        if (on) m |= kMarks[i].attr;
    }
    // These three have no frame entry, so they come from the animation even when useFrames is set.
    for (s32 a : {0x200000, 0x400000, 0x800000})
        if (BtlCharApi_ObjTestAttr(objId, a)) m |= a;
    return m;
}

// The frame count starts with contact and goes on after contact ends. Before contact, leaving the
// technique is what interrupts; after it, leaving the rush sequence does so too.
void UpdateRush(BtlTask *task, EftTechEvtTask *w, int objId) {
    if (BtlCharApi_IsRushConnected(objId)) {
        w->flags |= kTechTaskRushHit;
        w->frame++;
    } else if (w->flags & kTechTaskRushHit) {
        w->frame++;
    }
    if (!BtlCharApi_IsInTechnique(objId) || ((w->flags & kTechTaskRushHit) && !BtlCharApi_IsInRushSequence(objId))) {
        Raise(objId, kTechEvtInterrupted);
        BtlTask_SetDead(task);
        return;
    }
    if (BtlCharApi_ObjTestAttr(objId, 0x800)) {
        Raise(objId, kTechEvtEnd);
        BtlTask_SetDead(task);
        return;
    }
    // Each character's own marks go into its own word (the opponent's too).
    for (int i = 0; i < sMgr->count; i++)
        for (const AttrBit &a : kMarks) {
            // The owner's 0x800 was handled above and the opponent's is passed over, so on this
            // path the end comes from the owner alone.
            if (a.attr == 0x800 || !BtlCharApi_ObjTestAttr(i, a.attr)) continue;
            Raise(i, a.bit);
            if (a.bit == kTechEvtStart) w->flags |= kTechTaskStarted;
            if (a.bit == kTechEvtFire) w->flags |= kTechTaskFired;
        }
}

// Start and fire are raised before the end returns, so marks that share an update with the end
// still get through, while the late marks do not.
void UpdateNormal(BtlTask *task, EftTechEvtTask *w, int objId) {
    const s32 m = CollectEvents(w, objId);
    w->frame++;
    const EftShotParam *p = Param(w->arg.src);
    const bool super = p && p->kind != 0;
    if (m & 0x200) {
        Trace("START", objId, w->frame);
        Raise(objId, kTechEvtStart);
        w->flags |= kTechTaskStarted;
    }
    if (m & 0x400) {
        Trace("FIRE", objId, w->frame);
        Raise(objId, kTechEvtFire);
        // kTechTaskFired lets the draw run endTimer. For kind 0 that timer is not started; the
        // mark merely decides below whether leaving the skill is an end or an interruption.
        w->flags |= super ? kTechTaskFired : kTechTaskSkillFired;
    }
    if (m & 0x800) {
        Trace("END", objId, w->frame);
        Raise(objId, kTechEvtEnd);
        BtlTask_SetDead(task);
        return;
    }
    if (super) {
        if (!BtlCharApi_IsInTechnique(objId) || BtlCharApi_TestAnimFlag10(objId)) {
            Raise(objId, kTechEvtInterrupted);
            BtlTask_SetDead(task);
            return;
        }
    } else {
        if (BtlCharApi_TestAnimFlag10(objId)) {
            Raise(objId, kTechEvtInterrupted);
            BtlTask_SetDead(task);
            return;
        }
        // A skill that leaves its action after firing has ended; before firing it was cut short.
        if (!BtlCharApi_IsInSkill(objId)) {
            Raise(objId, (w->flags & kTechTaskSkillFired) ? kTechEvtEnd : kTechEvtInterrupted);
            BtlTask_SetDead(task);
            return;
        }
    }
    for (const AttrBit &a : kLateMarks)
        if (m & a.attr) Raise(objId, a.bit);
    // A spent timer raises the end without killing the task, so the bit returns on later updates
    // while the timer stays at 0, until a check above removes the timeline.
    if (w->arg.endTimer <= 0) Raise(objId, kTechEvtEnd);
}
}  // namespace

EftTechEvt *EftTechEvt_GetMgr() { return sMgr; }

void EftTechEvt_Init(BtlTask *task, u32) {
    sMgr = EftFamily_NewRecord<EftTechEvt>();
    if (!sMgr) return;
    sMgr->count = BtlScene_GetCharCount();
    // With no characters there is no list either, and EftTechEvt_Start then returns null.
    if (sMgr->count <= 0) return;
    const s32 bytes = static_cast<s32>(sizeof(EftTechEvtEntry)) * sMgr->count;
    sMgr->entries = BtlPool_Alloc(sMgr->slot, bytes);
    if (sMgr->entries) memset(Port_Ptr(sMgr->entries), 0, static_cast<size_t>(bytes));
    sMgr->list = Port_Addr(BtlTask_CreateChildList(task, sMgr->count, sizeof(EftTechEvtTask)));
}

void EftTechEvt_Term(BtlTask *) {
    if (!sMgr) return;
    BtlPool_Free(sMgr->slot, sMgr->entries);
    EftFamily_FreeRecord(sMgr);
}

void EftTechEvt_Update(BtlTask *) {
    if (!sMgr) return;
    for (int i = 0; i < sMgr->count; i++) Entry(i)->events = 0;
}

s32 EftTechEvt_GetEvents(int objId) {
    const EftTechEvtEntry *e = Entry(objId);
    return e ? e->events : 0;
}

BtlTask *EftTechEvt_Start(GAddr src, s32 flagTime, s32 endTime) {
    if (!sMgr || !sMgr->list || !src) return nullptr;
    static EftTechEvtArg arg;  // copied by the task's init
    // The running timer and its reload value both start one short. With endTime 30 they hold 29:
    // the fire's own draw counts first, the 29th draw reaches 0, and the 30th update, counting the
    // fire's as the first, raises the end.
    arg = EftTechEvtArg{src, flagTime, endTime - 1, endTime - 1};
    return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(sMgr->list), &gEftTechEvtTaskClass, Port_Addr(&arg));
}

void EftTechEvt_RequestStop(int objId) {
    Pending_Note(__func__, 1, objId);
    // Also withdraws an end already raised in this update. The request stays set, holding the
    // timers, until the init of the character's next timeline clears it.
    if (EftTechEvtEntry *e = Entry(objId)) {
        e->requests |= kTechReqStop;
        e->events &= ~kTechEvtEnd;
    }
}

void EftTechEvt_RequestRestart(int objId) {
    EftTechEvtEntry *e = Entry(objId);
    if (e && !(e->events & kTechEvtEnd)) e->requests |= kTechReqRestart;
}

void EftTechEvt_RequestExpire(int objId) {
    EftTechEvtEntry *e = Entry(objId);
    if (e && !(e->events & kTechEvtEnd)) e->requests |= kTechReqExpire;
}

// Asked again on each running update, so a timeline can pass from the normal to the rush path when
// its character enters the rush sequence. Kind 0 stays on the normal path.
int EftTechEvt_IsRushTech(GAddr src) {
    const EftShotParam *p = Param(src);
    if (!p || p->kind == 0) return 0;
    return p->sub == kRushSub || BtlCharApi_IsInRushSequence(Src(src)->objId);
}

int EftTechEvt_IsInterrupted(int objId) { return BtlCharApi_TestAnimFlag10(objId); }
int EftTechEvt_IsInSkill(int objId) { return BtlCharApi_IsInSkill(objId); }
int EftTechEvt_IsInTechnique(int objId) { return BtlCharApi_IsInTechnique(objId); }

void EftTechEvtTask_Init(BtlTask *task, u32 argAddr) {
    EftTechEvtTask *w = Work(task);
    memset(w, 0, sizeof(*w));
    w->arg = *Port_Ptr<EftTechEvtArg>(argAddr);
    const EftShotParam *p = Param(w->arg.src);
    // One entry other than -1 moves all six basic marks from attributes to frames. With {0, 12,
    // 30, -1, -1, -1} the start comes on running update 1, the fire on 13 and the end on 31.
    if (p && p->kind == 0)
        for (s16 f : p->frames)
            if (f != -1) w->useFrames = 1;
    // A request left over from an earlier timeline of this character would otherwise act on the
    // new one.
    if (EftTechEvtEntry *e = Entry(ObjOf(w))) e->requests = 0;
}

void EftTechEvtTask_Term(BtlTask *) {}

void EftTechEvtTask_Update(BtlTask *task) {
    EftTechEvtTask *w = Work(task);
    w->flags &= ~kTechTaskCounted;
    const int objId = ObjOf(w);
    if (!sMgr || BtlScene_IsCharStopped(objId)) return;
    if (EftTechEvt_IsRushTech(w->arg.src)) UpdateRush(task, w, objId);
    else UpdateNormal(task, w, objId);
}

void EftTechEvtTask_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }

void EftTechEvtTask_Draw(BtlTask *task) {
    EftTechEvtTask *w = Work(task);
    // The update clears this mark, so several draws between two updates count as one step.
    if (w->flags & kTechTaskCounted) return;
    w->flags |= kTechTaskCounted;
    const int objId = ObjOf(w);
    EftTechEvtEntry *e = Entry(objId);
    // Returning before the requests are read keeps a restart or expire pending while the character
    // is stopped.
    if (!e || EftTechEvt_IsRushTech(w->arg.src) || BtlScene_IsCharStopped(objId) || (e->requests & kTechReqStop))
        return;
    if (e->requests & kTechReqRestart) {
        w->arg.endTimer = w->arg.endTime;
        e->requests &= ~kTechReqRestart;
    }
    // Comes after the restart, so expire wins when both are pending: the timer is reloaded and
    // then set to 0.
    if (e->requests & kTechReqExpire) {
        w->arg.endTimer = 0;
        e->requests &= ~kTechReqExpire;
    }
    if (w->flags & kTechTaskStarted) {
        // Counts from the start mark: a fireTimer of 3 sets the held flag on the third counted
        // draw. Clearing the started flag then stops the count until another start mark.
        if (--w->arg.fireTimer <= 0) {
            BtlCharApi_SetHeldFlagA7(objId);
            w->flags &= ~kTechTaskStarted;
        }
    }
    if (w->flags & kTechTaskFired) {
        if (--w->arg.endTimer <= 0) {
            w->arg.endTimer = 0;
            w->flags &= ~kTechTaskFired;
        }
    }
}

// What the effect-set player asks of the shot slots about technique events.
int EftShot_TestBits(int objId, u32 mask) { return (static_cast<u32>(EftTechEvt_GetEvents(objId)) & mask) != 0; }
