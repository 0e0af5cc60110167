// Light rays (see battle/effect_chara/eft_rays.h): the manager's pool and free chain, the record
// check, the fan's init, update and ray step, the control operations and the drawing.
#include <cstddef>
#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_chara/eft_rays.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/btl_pool.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "sys/heap.h"
#include "vu0/clip.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

const BtlTaskCls gEftRaysMgrClass =
    BtlTaskCls_Make(EftRaysMgr_Update, EftRaysMgr_Init, EftRaysMgr_Term, nullptr, nullptr, nullptr);
// Update ages the fan and places its texture, Draw shows the started rays, and Term hands the rays
// back to the manager's pool.
const BtlTaskCls gEftRaysClass =
    BtlTaskCls_Make(EftRays_Update, EftRays_Init, EftRays_Term, nullptr, EftRays_Reset, EftRays_Draw);

namespace {
constexpr f32 kRandDiv = F32(0x4EFFFFFF);  // 2147483520
constexpr f32 kHalfCircle = F32(0x43340000);
constexpr f32 kDepthLean = F32(0xC1200000);  // -10: the outer end leans away by 10 per height ratio
constexpr f32 kInnerY = F32(0x3C23D70A);     // 0.0099999998
constexpr f32 kOuterT = F32(0x3D4CCCCC);     // 0.049999997
constexpr f32 kByteMax = F32(0x437F0000);    // 255
constexpr s16 kNone = -1;
constexpr int kLastKey = kEftRaysKeys - 1;
constexpr u32 kDefBytes = sizeof(EftRaysDef);
constexpr EftFamilyId kFamily = EftFamilyId::Rays;
// Tells the family code how to build a fan task: its class, how many there may be, the work size
// and where the flags lie. The list and the work clearing both use it, so they agree on the
// record.
constexpr EftFamilyKind kKind = {&gEftRaysClass, kEftRaysEffects, sizeof(EftRays), offsetof(EftRays, flags)};

// Battle lifetime: the manager record (battle pool), 0 while no manager exists.
GAddr sMgr;

EftRays *Work(BtlTask *t) { return Port_Ptr<EftRays>(t->work); }
EftRaysMgr *M() { return sMgr ? Port_Ptr<EftRaysMgr>(sMgr) : nullptr; }
const EftRaysDef *Def(const EftRays *w) { return Port_Ptr<EftRaysDef>(w->arg.def); }
f32 R() { return f32::fromUint(Port_Rand()) / kRandDiv; }

enum class Fault { Count, TexEntry };
void Say(Fault f, const char *text) {
    static bool said[2];
    bool &s = said[static_cast<int>(f)];
    // Each fault is told once per run; the texture fault is met at every update and would
    // otherwise flood the log.
    if (s) return;
    s = true;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: light rays: %s\n", text);
}

// The family's handle check: the task's own dead bit, not the work flags.
EftRays *Live(BtlTask *t) {
    if (!t || !t->cls || !t->work || (t->bits & kBtlTaskDead)) return nullptr;
    // Compares the update function rather than the class address, so what counts is which code
    // drives the task.
    if (Port_Ptr<const BtlTaskCls>(t->cls)->update != gEftRaysClass.update) return nullptr;
    return Work(t);
}

// Ends every chain walk: kNone and any index outside the pool give null, so the loops need no
// other stop test.
EftRaysRay *At(EftRaysMgr *m, s16 i) { return i >= 0 && i < kEftRaysPool ? &m->ray[i] : nullptr; }

// Takes the head of the free chain and appends it to the fan's rays; kNone when none is free.
s16 AllocRay(EftRaysMgr *m, EftRays *w) {
    const s16 i = m->freeHead;
    EftRaysRay *r = At(m, i);
    if (!r) return kNone;
    m->freeHead = r->next;
    r->next = kNone;
    // An empty fan has tail kNone, so the ray becomes its head as well. With free head 0 and an
    // empty fan, head and tail both become 0 and the free head moves to ray 0's successor.
    if (EftRaysRay *t = At(m, w->tail)) t->next = i;
    else w->head = i;
    w->tail = i;
    return i;
}

// Puts the fan's ray back on the free chain; answers the ray that followed it.
s16 FreeRay(EftRaysMgr *m, s16 i) {
    EftRaysRay *r = At(m, i);
    if (!r) return kNone;
    // Read before the link is overwritten, since the same field serves the fan's chain and the
    // free chain. The fan's head and tail are left alone, which suits only a caller that frees the
    // whole fan.
    const s16 next = r->next;
    r->next = m->freeHead;
    m->freeHead = i;
    return next;
}

// Each length is a base plus a random share of a range: a base of 1 and a range of 0.5 give 1 to
// 1.5. Flicker moves between the two.
void NewLengths(EftRaysRay *r, const EftRaysRayDef *d) {
    r->lenA = d->len[0] + d->len[1] * R();
    r->lenB = d->len[2] + d->len[3] * R();
}

u8 LerpByte(u8 a, u8 b, f32 t) {
    // The difference is taken as int, so it can be negative: from 100 to 50 at 0.5 the step is -25
    // and the result 75. From 10 to 13 at 0.5 the step 1.5 is cut to 1, giving 11.
    const s64 step = (t * f32::fromInt(b - a)).toInt();
    return static_cast<u8>(a + step);
}

// Key `from` blended towards the next at t (bytes move by truncated steps; the alpha byte stays).
void LerpKey(EftRaysRay *r, const EftRaysRayDef *d) {
    EftRaysKeyAnim &an = r->anim;
    an.time = an.time + kOne;
    // The time stops at the total, so the ray rests on its last key instead of starting over.
    if (an.time > an.total) an.time = an.total;
    int from = 1;
    // The split divides the run into two spans, keys 0 to 1 and keys 1 to 2. With total 60 and
    // split 15, time 5 is a third of the way through the first span, and time 30 is (30 - 15) /
    // 45, a third of the way through the second.
    f32 t = (an.time - an.split) / (an.total - an.split);
    if (an.time < an.split) {
        from = 0;
        t = an.time / an.split;
    }
    const EftRaysKey &a = d->key[from], &b = d->key[from + 1];
    for (int c = 0; c < 3; c++) r->rect.color[c] = LerpByte(a.color[c], b.color[c], t);
    r->rect.width = a.width + t * (b.width - a.width);
    r->rect.height = a.height + t * (b.height - a.height);
}

// One turn of a flicker or pulse phase: true when it reached an end and turned.
bool Turn(f32 &t, f32 period, s32 &dir) {
    // A non-zero direction counts down. With period 3 from 0 the phase runs 1, 2, 3, 2, 1, 0 and
    // reports a turn at 3 and at 0; clamping keeps it within the period.
    t = t + (dir ? kMinusOne : kOne);
    if (t >= period) t = period;
    else if (t <= kZero) t = kZero;
    else return false;
    dir = !dir;
    return true;
}

void DrawRay(const EftRays *w, const EftRaysRay *r, const Mtx44 *facing) {
    const EftRaysRayDef *d = &Def(w)->ray[r->idx];
    // Corners 0 and 1 are the outer end, at z 1 so that only they take the depth lean; corners 2
    // and 3 sit almost on the fan's centre.
    static const Vec4 kC[4] = {{kMinusOne, kMinusOne, kOne, kOne},
                               {kOne, kMinusOne, kOne, kOne},
                               {kMinusOne, kInnerY, kZero, kOne},
                               {kOne, kInnerY, kZero, kOne}};
    static const Vec4 kUv[4] = {{kZero, kOuterT, kOne, kZero},
                                {kOne, kOuterT, kOne, kZero},
                                {kZero, kOne, kOne, kZero},
                                {kOne, kOne, kOne, kZero}};
    const f32 sx = w->size * (r->rect.width * r->len), sy = w->size * r->rect.height;
    // `ref` is the last key's height, so a ray at that height leans by the full -10 times the
    // fan's size and one at half of it by -5.
    const f32 sz = (r->rect.height / r->rect.ref) * kDepthLean * w->size;
    Mtx44 id, rot;
    Mtx_StoreIdentity(&id);
    Mtx_RotateZ(&rot, &id, r->rot);
    Vec4 c[4];
    Vec4 s[4];
    for (int k = 0; k < 4; k++) s[k] = Vec4{kC[k].x * sx, kC[k].y * sy, kC[k].z * sz, kOne};
    // The ray is first turned within the fan's plane and only then towards the camera; the other
    // order would turn it about a world axis. The position is added afterwards, so the fan turns
    // about its own centre.
    Mtx_MulVec4N(s, &rot, s, 4);
    Mtx_MulVec4N(s, facing, s, 4);
    for (int k = 0; k < 4; k++) {
        Vec3_Add(&c[k], &s[k], &w->pos);
        c[k].w = kOne;
    }
    const u8 *b = r->rect.color;
    // The ray's own factors tint red, green and blue, while alpha comes from the fan, so a fade
    // dims all its rays together.
    Vec4 col{r->col[0] * f32::fromInt(b[0]), r->col[1] * f32::fromInt(b[1]), r->col[2] * f32::fromInt(b[2]),
             w->alpha * f32::fromInt(b[3])};
    for (int i = 0; i < 4; i++) {
        if (!(col[i] > kZero)) col[i] = kZero;  // NaN-free and never below 0
        if (col[i] > kByteMax) col[i] = kByteMax;
    }
    // Two triangles over corners 0, 1, 2 and 1, 2, 3 make up the quad.
    for (int t = 0; t < 2; t++) {
        RefClipVtx v[3];
        for (int i = 0; i < 3; i++) ClipVtx_Set(&v[i], &c[t + i], &kUv[t + i], &col);
        EftGfx_DrawPolyAvgZFront(v, d->blend, 0, 0, 0, 0, w->tex0, 0);
    }
}
}  // namespace

// ---- records ----------------------------------------------------------------------------------------

const char *EftRaysDef_FaultText(EftRaysDefFault f) {
    switch (f) {
    case EftRaysDefFault::None: return "accepted";
    case EftRaysDefFault::Missing: return "no record";
    case EftRaysDefFault::Short: return "record passes its pack entry";
    }
    return "?";
}

EftRaysDefFault EftRaysDef_Check(GAddr def, u32 bytes) {
    if (!def) return EftRaysDefFault::Missing;
    // The record is read as a whole later on, so a partial one is refused here rather than checked
    // field by field.
    if (bytes < kDefBytes) return EftRaysDefFault::Short;
    return EftRaysDefFault::None;
}

// ---- manager ----------------------------------------------------------------------------------------

EftRaysMgr *EftRays_GetMgr() { return M(); }
BtlTaskList *EftRays_GetList() { return EftFamily_List(kFamily); }

int EftRays_FreeCount() {
    EftRaysMgr *m = M();
    int n = 0;
    // The bound on n stops the walk if the chain ever loops; the count then ends at one more than
    // the pool size, a value no sound chain gives.
    for (s16 i = m ? m->freeHead : kNone; At(m, i) && n <= kEftRaysPool; i = m->ray[i].next) n++;
    return n;
}

void EftRaysMgr_Init(BtlTask *task, u32) {
    const int slot = BtlPool_GetCurrent();
    const GAddr a = BtlPool_Alloc(slot, sizeof(EftRaysMgr));
    // sMgr stays 0 on failure, and EftRays_CreateSized refuses every request while it is 0.
    if (!a) return;
    EftRaysMgr *m = Port_Ptr<EftRaysMgr>(a);
    memset(m, 0, sizeof(*m));
    // Kept so that Term frees the record in its own slot, whichever is current then.
    m->slot = slot;
    // Every ray free, in index order.
    for (int i = 0; i < kEftRaysPool; i++) m->ray[i].next = static_cast<s16>(i + 1 < kEftRaysPool ? i + 1 : kNone);
    m->freeHead = 0;
    BtlTaskList *list = EftFamily_Open(kFamily, task, &kKind);
    m->list = list ? Port_Addr(list) : 0;
    // Published last, when the free chain and the list are ready for use.
    sMgr = a;
}

void EftRaysMgr_Term(BtlTask *) {
    EftFamily_Close(kFamily);
    if (!sMgr) return;
    BtlPool_Free(M()->slot, sMgr);
    // A fan that ends after this skips returning its rays, since M() answers null and the pool is
    // gone with the record.
    sMgr = 0;
}

void EftRaysMgr_Update(BtlTask *) {}

// ---- the fan ----------------------------------------------------------------------------------------

BtlTask *EftRays_Create(const EftRaysArg *arg) {
    if (!arg) return nullptr;
    return EftRays_CreateSized(arg, EftFamily_RecordBytes(arg->def, kDefBytes));
}

BtlTask *EftRays_CreateSized(const EftRaysArg *arg, u32 defBytes) {
    if (!arg || !sMgr) return nullptr;
    if (EftRaysDefFault f = EftRaysDef_Check(arg->def, defBytes); f != EftRaysDefFault::None) {
        static bool said;
        // The flag is shared by all definition faults: after the first message later ones are
        // refused silently.
        if (!said)
            Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: light rays: definition: %s\n",
                     EftRaysDef_FaultText(f));
        said = true;
        return nullptr;
    }
    // Task arguments are game addresses: the copy lives in the program image until the init copies it.
    static EftRaysArg copy;
    copy = *arg;
    return EftFamily_Create(kFamily, Port_Addr(&copy));
}

void EftRays_SetKey(EftRaysRay *r, const EftRaysRayDef *d, int k) {
    r->anim.time = kZero;
    // The definition holds seconds and a fraction; both become step counts here, as LerpKey
    // advances by one per step.
    r->anim.total = d->keyTime * kEftStepsPerSec;
    r->anim.split = r->anim.total * d->keySplit;
    memcpy(r->rect.color, d->key[k].color, sizeof r->rect.color);
    r->rect.width = d->key[k].width;
    r->rect.height = d->key[k].height;
    // Taken from the last key whichever key is set, so the lean in DrawRay is measured against the
    // final height.
    r->rect.ref = d->key[kLastKey].height;
}

void EftRays_Init(BtlTask *task, u32 argAddr) {
    EftRays *w = static_cast<EftRays *>(EftFamily_ClearWork(&kKind, task));
    if (!w) return;
    w->arg = *Port_Ptr<EftRaysArg>(argAddr);
    // Index 0 is a real ray, so the cleared work does not yet mean an empty chain.
    w->head = w->tail = kNone;
    w->alpha = kOne;
    w->size = kOne;
    w->flags |= kRaysAlive;
    // A life of zero or less makes an untimed fan, which runs until it is stopped, killed or
    // reset.
    if (w->arg.life > kZero) {
        w->life = w->arg.life * kEftStepsPerSec;
        w->flags = kRaysAlive | kRaysTimed;
    }
    EftRaysMgr *m = M();
    const EftRaysDef *def = Def(w);
    // Leaves a living fan with an empty chain; the loops over its rays then do nothing.
    if (!m || !def) return;
    // Mended: a definition holds 10 rays; a larger count would read past it.
    s32 count = def->count;
    if (count > kEftRaysDefRays) {
        Say(Fault::Count, "more than 10 rays asked for: 10 made");
        count = kEftRaysDefRays;
    }
    for (s32 i = 0; i < count; i++) {
        const s16 at = AllocRay(m, w);
        if (at == kNone) break;  // the pool is spent: the fan keeps the rays it got
        EftRaysRay *r = &m->ray[at];
        memset(r, 0, sizeof(*r));
        // The clear wiped the end mark AllocRay had set, and a 0 here would chain on to ray 0.
        // Overwriting the link is harmless only because the new ray is the fan's tail.
        r->next = kNone;
        r->idx = static_cast<s16>(i);
        const EftRaysRayDef *d = &def->ray[i];
        r->rot = d->angle * kMathfPi / kHalfCircle;
        r->delay = static_cast<s16>(d->delay);
        r->flickTime = d->flickTime * kEftStepsPerSec;
        NewLengths(r, d);
        // Stays 1 unless the definition flickers, so the two random lengths have no effect on a
        // steady ray.
        r->len = kOne;
        // The fourth value of the second colour is the pulse period in seconds; the colour blend
        // reads only the first three.
        r->pulseTime = d->colB[3] * kEftStepsPerSec;
        for (f32 &c : r->col) c = kOne;
        // A keyed ray starts at key 0 and is blended onwards; any other holds the last key, since
        // Step does not call LerpKey for it.
        EftRays_SetKey(r, d, (def->flags & kRaysDefKeyed) ? 0 : kLastKey);
    }
}

void EftRays_Step(EftRays *w) {
    EftRaysMgr *m = M();
    const EftRaysDef *def = Def(w);
    if (!m || !def) return;
    for (s16 i = w->head; At(m, i); i = m->ray[i].next) {
        EftRaysRay *r = &m->ray[i];
        const EftRaysRayDef *d = &def->ray[r->idx];
        // With a delay of 2 the first step leaves 1 and skips the ray, the second reaches 0 and
        // already animates it. Holding the value at 0 afterwards keeps it from counting down until
        // the s16 wraps.
        r->delay = static_cast<s16>(r->delay - 1);
        if (r->delay <= 0) {
            r->delay = 0;
            r->flags |= kRaysRayStarted;
        } else if (!(r->flags & kRaysRayStarted)) {
            continue;
        }
        if (def->flags & kRaysDefKeyed) LerpKey(r, d);
        if (def->flags & kRaysDefFlicker) {
            // New random lengths are drawn at each end of the phase, so the flicker does not
            // repeat itself.
            if (Turn(r->flickT, r->flickTime, r->flickDir)) NewLengths(r, d);
            r->len = r->lenA + (r->flickT / r->flickTime) * (r->lenB - r->lenA);
        }
        if (def->flags & kRaysDefPulse) {
            // The turn itself is of no interest here, because the two end colours are fixed by the
            // definition.
            Turn(r->pulseT, r->pulseTime, r->pulseDir);
            const f32 t = r->pulseT / r->pulseTime;
            for (int c = 0; c < 3; c++) r->col[c] = d->colA[c] + (d->colB[c] - d->colA[c]) * t;
        }
        r->rot = EftMath_WrapAngle(r->rot + d->spin);
    }
}

void EftRays_Update(BtlTask *task) {
    EftRays *w = Work(task);
    // While stopped, the delay, life, hold and fade all stand still, but a killed fan still ends
    // and the texture is still placed for drawing.
    if (EftFamily_IsStopped(w->arg.chr, EftStopType{w->arg.type})) {
        if (w->flags & kRaysEnd) {
            BtlTask_SetDead(task);
            return;
        }
    } else {
        // The start delay holds back the rays and the life count, not the stop handling below, so
        // a fan can be stopped before it has begun.
        if (w->delay > kZero) {
            w->delay = w->delay - kOne;
        } else {
            EftRays_Step(w);
            if (w->flags & kRaysTimed) {
                w->life = w->life - kOne;
                // The life running out acts like a call to Stop, and the hold or fade begins in
                // this same update.
                if (w->life <= kZero) w->flags |= kRaysStopping;
            }
        }
        if (w->flags & kRaysStopping) {
            if (w->hold > kZero) {
                w->hold = w->hold - kOne;
            } else {
                f32 alpha = kZero;
                if (w->fadeTime > kZero) {
                    // With a fade of 4 the updates give 1, 0.75 and 0.5; the fourth brings the
                    // count to 0, so its 0.25 is replaced by 0 and the fan ends. Without a fade
                    // time it ends at the first update after the hold.
                    alpha = w->fade / w->fadeTime;
                    w->fade = w->fade - kOne;
                }
                if (w->fade <= kZero) {
                    w->flags = (w->flags & ~(kRaysAlive | kRaysEnd)) | kRaysEnd;
                    alpha = kZero;
                }
                w->alpha = alpha;
            }
        }
        if (w->flags & kRaysEnd) {
            BtlTask_SetDead(task);
            return;
        }
    }
    // Texture memory is refilled every frame: the entry is placed again at each update.
    const int n = w->arg.tex;
    auto *res = Port_Ptr<EftAeTexSet4>(w->arg.res);
    // Cleared first so that each early return below leaves 0, which Draw takes as nothing to draw.
    w->tex0 = 0;
    if (n >= kEftRaysTexEntries) {
        Say(Fault::TexEntry, "texture entry outside 0..3: not drawn");
        return;
    }
    if (!res) return;
    res->tex[n].tex0 = EftVram_AddTex(&res->tex[n], 1, 0);
    w->tex0 = res->tex[n].tex0;
}

void EftRays_Term(BtlTask *task) {
    EftRays *w = Work(task);
    if (EftRaysMgr *m = M())
        for (s16 i = w->head; At(m, i);) i = FreeRay(m, i);
    w->head = w->tail = kNone;
    w->flags = 0;
}

void EftRays_Reset(BtlTask *task, u32 mask) { EftFamily_KindReset(task, mask); }

void EftRays_Draw(BtlTask *task) {
    EftRays *w = Work(task);
    if (EftFamily_IsHidden(w->arg.chr, EftStopType{w->arg.type}, false)) return;
    // Mended: an entry past the set, or one that could not be placed, draws nothing.
    EftRaysMgr *m = M();
    const View *view = EftGfx_Neighbours()->view();
    if (!m || !view || !w->tex0 || !Def(w)) return;
    Mtx44 facing;
    Mtx_InverseRT(&facing, &view->world2view2);
    // Drops the translation, so the matrix only turns the quads towards the camera; DrawRay adds
    // the fan's position itself.
    facing.row[3] = Vec4{kZero, kZero, kZero, kOne};
    // All early returns lie above this line, so each push meets its pop and the caller's current
    // matrix comes back.
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    for (s16 i = w->head; At(m, i); i = m->ray[i].next)
        if (m->ray[i].flags & kRaysRayStarted) DrawRay(w, &m->ray[i], &facing);
    Vu0Cur_Pop();
}

// ---- control operations -----------------------------------------------------------------------------

int EftRays_IsTask(BtlTask *h) { return Live(h) ? 1 : 0; }
int EftRays_IsAlive(BtlTask *h) {
    const EftRays *w = Live(h);
    // Answers the flag bit itself, not 1. Kill does not clear it, so a killed fan still counts as
    // alive until its next update.
    return w ? (w->flags & kRaysAlive) : 0;
}
int EftRays_Stop(BtlTask *h) {
    // Lets the hold and then the fade play out before the fan ends.
    if (EftRays *w = Live(h)) w->flags |= kRaysStopping;
    return 0;
}
int EftRays_Kill(BtlTask *h) {
    // Ends the fan at its next update without hold or fade, even while effects are stopped.
    if (EftRays *w = Live(h)) w->flags |= kRaysEnd;
    return 0;
}
int EftRays_SetPos(BtlTask *h, const Vec4 *pos) {
    if (EftRays *w = Live(h); w && pos) w->pos = *pos;
    return 0;
}
int EftRays_SetSize(BtlTask *h, f32 size) {
    if (EftRays *w = Live(h)) w->size = size;
    // Scales width, height and lean alike in DrawRay, so the fan keeps its shape.
    return 0;
}
int EftRays_SetDelay(BtlTask *h, f32 frames) {
    if (EftRays *w = Live(h)) w->delay = frames;
    return 0;
}
int EftRays_SetHold(BtlTask *h, f32 frames) {
    // Counted down only once the fan is stopping, so it may be set at any time before that.
    if (EftRays *w = Live(h)) w->hold = frames;
    return 0;
}
int EftRays_SetFade(BtlTask *h, f32 frames) {
    // `fade` counts down while `fadeTime` stays as the divisor. Setting both during a fade starts
    // it again from full alpha.
    if (EftRays *w = Live(h)) w->fadeTime = w->fade = frames;
    return 0;
}
