// Animated parts of the layer-3 effect list.
#include "battle/effect/eft_anim_part.h"

#include <cstring>

#include "battle/effect/eft_cam.h"
#include "battle/effect/eft_math.h"
#include "battle/flow/btl_scene.h"
#include "battle/tag/tag_battle.h"

// Plays animated sprites as tasks of a child list that a manager task creates and whose address is
// kept here. Create hands an argument record to the list, Init copies it into the task's work
// area, and Update then steps the sprite, counts down its timers and ends the task. Outside
// callers hold a bare task pointer, so the setters pass it through Check first and return 0 for a
// part that is gone. For longer keeping, Ref packs slot and generation into a number that Resolve
// turns back into a task only while the same part is in the slot. The manager must be initialised
// before Create can succeed.
GAddr gEftAnimPartList;
const BtlTaskCls gEftAnimPartMgrClass =
    BtlTaskCls_Make(EftAnimPartMgr_Update, EftAnimPartMgr_Init, EftAnimPartMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftAnimPartClass = BtlTaskCls_Make(EftAnimPart_Update, EftAnimPart_Init, EftAnimPart_Term, nullptr,
                                                     EftAnimPart_Reset, EftAnimPart_Draw);

namespace {
const EftAnimPartNeighbours kReal = {BtlScene_IsEffectStopped, BtlScene_IsEffectHidden, TagBattle_Active,
                                     EftCam_IsActive, BtlScene_IsCharInView};
const EftAnimPartNeighbours *sN = &kReal;
// Not cleared when the manager ends, so a reference taken from an earlier list does not match a
// part that later gets the same slot.
u16 sGen[kEftAnimParts];  // generation of the part each slot holds, bumped by every init

EftAnimPart *Work(BtlTask *t) { return Port_Ptr<EftAnimPart>(t->work); }

// The part behind a handle, null when the handle does not name a live part of this family.
EftAnimPart *Check(BtlTask *t, bool needAlive) {
    if (!t || (t->bits & kBtlTaskDead) || !t->cls || !t->work) return nullptr;
    // The update callback serves as the type mark: a task of another class has a different work
    // layout and must not be read as a part.
    if (Port_Ptr<BtlTaskCls>(t->cls)->update != BtlTask_Op(EftAnimPart_Update)) return nullptr;
    EftAnimPart *p = Work(t);
    // Init stores the task's index in the work area, so a mismatch means the area was not set up
    // for this task.
    if (p->taskId != t->index) return nullptr;
    if (needAlive && !(p->flags & kEftAnimPartAlive)) return nullptr;
    return p;
}

Vec4 Uniform(f32 s) {
    Vec4 v;
    v.x = v.y = v.z = s;
    v.w = kOne;
    return v;
}

// drawFlags of a mode, -1 for not drawn.
int DrawFlags(int mode, bool inView) {
    // Modes 1, 3, 8 and 9 differ only in flags and in whether the view matters: 1, 3 and 8 vanish
    // out of view, while mode 6 swaps 5 for 9 instead. A mode without a case, such as 7, gives 0,
    // which is still drawn because only negative results are skipped.
    switch (mode) {
    case 0:
    case 2: return 9;
    case 1:
    case 3: return inView ? 5 : -1;
    case 4: return 10;
    case 5: return 6;
    case 6: return inView ? 5 : 9;
    case 8: return inView ? 17 : -1;
    case 9: return 18;
    default: return 0;
    }
}
}  // namespace

void EftAnimPart_SetNeighboursForTest(const EftAnimPartNeighbours *n) { sN = n ? n : &kReal; }

BtlTask *EftAnimPart_Create(const EftAnimPartArg *arg) {
    // The arg must be addressable as a game address for the init; one record in the program image.
    static EftAnimPartArg sArg;
    if (!gEftAnimPartList || !arg) return nullptr;
    // Every call overwrites this one record; Init takes its own copy into the part.
    sArg = *arg;
    return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(gEftAnimPartList), &gEftAnimPartClass, Port_Addr(&sArg));
}

int EftAnimPart_Stop(BtlTask *t) {
    EftAnimPart *p = Check(t, true);
    if (!p) return 0;
    // Only marks the part. Update then runs the hold time and the fade before the task ends, even
    // if the start delay is still running.
    p->flags |= kEftAnimPartStopping;
    return 1;
}
int EftAnimPart_Kill(BtlTask *t) {
    EftAnimPart *p = Check(t, true);
    if (!p) return 0;
    // Skips hold and fade: the next Update marks the task dead, even while effects are stopped.
    // Until then the alive flag stays set and IsAlive still reports the part.
    p->flags |= kEftAnimPartDead;
    return 1;
}
int EftAnimPart_SetType(BtlTask *t, s32 type) {
    EftAnimPart *p = Check(t, true);
    if (!p) return 0;
    p->type = type;
    return 1;
}
int EftAnimPart_SetPos(BtlTask *t, const Vec4 *pos) {
    EftAnimPart *p = Check(t, true);
    if (!p) return 0;
    EftSprAnim_SetPos(&p->obj, pos);
    return 1;
}
int EftAnimPart_SetDir(BtlTask *t, const Vec4 *dir) {
    EftAnimPart *p = Check(t, true);
    if (!p) return 0;
    EftSprAnim_SetDir(&p->obj, dir);
    return 1;
}
int EftAnimPart_SetSize(BtlTask *t, f32 size) {
    EftAnimPart *p = Check(t, true);
    if (!p) return 0;
    Vec4 s = Uniform(size);
    EftSprAnim_SetScale(&p->obj, &s);
    return 1;
}
int EftAnimPart_SetDelay(BtlTask *t, f32 frames) {
    EftAnimPart *p = Check(t, true);
    if (!p) return 0;
    p->delay = frames;
    return 1;
}
int EftAnimPart_SetHold(BtlTask *t, f32 frames) {
    EftAnimPart *p = Check(t, true);
    if (!p) return 0;
    p->hold = frames;
    return 1;
}
int EftAnimPart_SetFade(BtlTask *t, f32 frames) {
    EftAnimPart *p = Check(t, true);
    if (!p) return 0;
    // Total and remaining time are set together so the fade starts at full alpha; a call in the
    // middle of a fade restarts it.
    p->fadeTime = p->fade = frames;
    return 1;
}
int EftAnimPart_IsAlive(BtlTask *t) {
    EftAnimPart *p = Check(t, false);
    // Returns the flag bit itself, so test it for nonzero and not for 1.
    return p ? p->flags & kEftAnimPartAlive : 0;
}
int EftAnimPart_IsValid(BtlTask *t) { return EftAnimPart_IsAlive(t); }

u32 EftAnimPart_Ref(BtlTask *t) {
    if (!Check(t, false) || t->index >= kEftAnimParts) return 0;
    // Slot in the low half, generation in the high half: slot 5 in generation 3 gives 0x00030005.
    // Zero is kept for no part.
    return t->index | static_cast<u32>(sGen[t->index]) << 16;
}

BtlTask *EftAnimPart_Resolve(u32 ref) {
    u32 idx = ref & 0xFFFF, gen = ref >> 16;
    // A reused slot has a newer generation, so an old reference fails here before the task is
    // looked at.
    if (!ref || !gEftAnimPartList || idx >= kEftAnimParts || sGen[idx] != gen) return nullptr;
    // Relies on a task's index being its position in the list's task array.
    BtlTask *t = Port_Ptr<BtlTask>(Port_Ptr<BtlTaskList>(gEftAnimPartList)->tasks) + idx;
    return BtlTask_IsLinked(t) && Check(t, false) ? t : nullptr;
}

void EftAnimPartMgr_Update(BtlTask *) {}
void EftAnimPartMgr_Init(BtlTask *task, u32) {
    gEftAnimPartList = Port_Addr(BtlTask_CreateChildList(task, kEftAnimParts, sizeof(EftAnimPart)));
}
// The child list goes with the manager's task; only the handle to it is forgotten.
void EftAnimPartMgr_Term(BtlTask *) { gEftAnimPartList = 0; }

void EftAnimPart_Init(BtlTask *task, u32 arg) {
    EftAnimPart *p = Work(task);
    memset(p, 0, sizeof(*p));
    if (arg) p->arg = *Port_Ptr<EftAnimPartArg>(arg);
    EftSprAnim_Create(&p->obj, p->arg.tex, p->arg.res);
    p->taskId = task->index;
    // The generation wraps from 65535 to 1 and skips 0; otherwise slot 0 could yield the reference
    // 0, which means none.
    if (task->index < kEftAnimParts && ++sGen[task->index] == 0) sGen[task->index] = 1;
    p->flags |= kEftAnimPartAlive;
    // A life of zero or less leaves the lifetime flag clear, and the part then runs until its
    // animation ends or it is stopped. The product is a number of updates, as Update takes off one
    // at a time.
    if (p->arg.life > kZero) {
        p->life = p->arg.life * kEftStepsPerSec;
        p->flags |= kEftAnimPartAlive | kEftAnimPartLifetime;
    }
    EftSprAnim_SetPos(&p->obj, &p->arg.pos);
    EftSprAnim_SetDir(&p->obj, &p->arg.dir);
    Vec4 s = Uniform(p->arg.size);
    EftSprAnim_SetScale(&p->obj, &s);
}

void EftAnimPart_Update(BtlTask *task) {
    EftAnimPart *p = Work(task);
    // While effects are stopped for this fighter and type, delay, animation, life, hold and fade
    // all stand still. The death check at the end still runs.
    if (!sN->stopped(p->arg.chr, p->type)) {
        // A delay of 2 uses up two updates, and the third one is the first to step and show the
        // sprite. Life does not count during the delay.
        if (p->delay > kZero) {
            p->delay = p->delay - kOne;
        } else {
            EftSprAnim_Step(&p->obj);
            p->flags |= kEftAnimPartVisible;
            if (p->flags & kEftAnimPartLifetime) {
                p->life = p->life - kOne;
                if (p->life <= kZero) p->flags |= kEftAnimPartVisible | kEftAnimPartStopping;
            }
            // This comes after the visible flag is set, so a finished animation is hidden in the
            // same update. Hold and fade still run unseen and put off the end of the task.
            if (!EftSprAnim_IsPlaying(&p->obj)) {
                p->flags &= ~kEftAnimPartVisible;
                p->flags |= kEftAnimPartStopping;
            }
        }
        // Tested after the step, so a part whose life or animation has just run out begins its
        // hold or fade in the same update.
        if (p->flags & kEftAnimPartStopping) {
            if (p->hold > kZero) {
                p->hold = p->hold - kOne;
            } else {
                f32 a = kZero;
                if (p->fadeTime > kZero) {
                    // Alpha is taken before the countdown. With a fade of 3 it goes 1, 2/3, and
                    // then 0 in place of 1/3, because the third update brings the remainder to
                    // zero and ends the part. With no fade time the part ends at once.
                    a = p->fade / p->fadeTime;
                    p->fade = p->fade - kOne;
                }
                if (p->fade <= kZero) {
                    p->flags &= ~kEftAnimPartAlive;
                    p->flags |= kEftAnimPartDead;
                    a = kZero;
                }
                Vec4 c = Uniform(kOne);
                // Colour stays at one in x, y and z; only w carries the fade.
                c.w = a;
                EftSprAnim_SetColor(&p->obj, &c);
            }
        }
    }
    if (p->flags & kEftAnimPartDead)
        BtlTask_SetDead(task);
    else
        EftSprAnim_KeepTextures(&p->obj);
}

void EftAnimPart_Draw(BtlTask *task) {
    EftAnimPart *p = Work(task);
    if (sN->hidden(p->arg.chr, p->type)) return;
    bool inView = true;
    // While the effect camera is active outside a tag battle, the fighter counts as in view
    // without being asked.
    if (sN->tagBattle() || !sN->camActive()) inView = sN->inView(p->arg.chr) != 0;
    int f = DrawFlags(p->arg.mode, inView);
    if (f < 0 || !(p->flags & kEftAnimPartVisible)) return;
    EftSprAnim_SetDrawFlags(&p->obj, f);
    EftSprAnim_Draw(&p->obj);
}

void EftAnimPart_Term(BtlTask *task) { EftSprAnim_Destroy(&Work(task)->obj); }
// Parts do not outlive a reset; the task is ended and not started again.
void EftAnimPart_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }
