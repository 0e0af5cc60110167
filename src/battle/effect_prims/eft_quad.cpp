// Keyed quads (see battle/effect_prims/eft_quad.h): the manager and its pool, the record checks,
// the emitter's timeline and keys, and the control operations.
#include <cstddef>
#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/btl_pool.h"
#include "eft_quad_local.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// The two null slots are post-update and draw, as the full set for the emitters below shows: the
// manager only owns the pool and list and draws nothing itself.
const BtlTaskCls gEftQuadMgrClass =
    BtlTaskCls_Make(EftQuadMgr_Update, EftQuadMgr_Init, EftQuadMgr_Term, nullptr, EftQuadMgr_Reset, nullptr);
const BtlTaskCls gEftQuadClass =
    BtlTaskCls_Make(EftQuad_Update, EftQuad_Init, EftQuad_Term, EftQuad_PostUpdate, EftQuad_Reset, EftQuad_Draw);

namespace {
constexpr u32 kDefBytes = sizeof(EftQuadDef), kDef2Bytes = sizeof(EftQuadDef2);
// More quads than the data's byte can ask for in one emission come only from keys blended past
// their range; the emission stops there.
constexpr int kEmitMax = 255;

// Handed to EftFamily_Open by the manager's init. Size and flags offset come from the struct
// itself, so they follow any change to EftQuadWork.
constexpr EftFamilyKind kKind = {&gEftQuadClass, kEftQuadEmitters, sizeof(EftQuadWork), offsetof(EftQuadWork, flags)};
constexpr EftFamilyId kFamily = EftFamilyId::Quad;

// Battle lifetime: the manager record (with the pool), null while no manager exists.
EftQuadMgr *sMgr;

// Checks nothing, so it is for the task callbacks, whose task is known to carry a work record.
// Operations taking a handle from outside go through Live.
EftQuadWork *Work(BtlTask *t) { return Port_Ptr<EftQuadWork>(t->work); }

// The family's check: the manager exists, the task has a work record and its alive bit is set.
// Safer form: the task must also sit in this family's list, so that another family's (smaller)
// work record is never read or written as an emitter's.
EftQuadWork *Live(BtlTask *t) {
    // The list must also be nonzero: a manager whose list failed to open would hold 0, which would
    // match a task that sits in no list.
    if (!t || !sMgr || !t->work || !sMgr->list || t->list != sMgr->list) return nullptr;
    EftQuadWork *w = Work(t);
    // Init sets the alive bit and Term clears it with the other flags, so a handle kept past its
    // emitter's end gives null while the task is not reused.
    return (w->flags & kQuadAlive) ? w : nullptr;
}

EftQuadDefFault CheckBytes(GAddr a, u32 bytes, u32 need) {
    if (!a) return EftQuadDefFault::Missing;
    if (bytes < need) return EftQuadDefFault::Short;
    return EftQuadDefFault::None;
}

bool TexOk(int i) { return i >= 0 && i < kEftQuadTexEntries; }

// The sheet's frame rectangles: columns and rows limited to 1..4.
void SetSheet(EftQuadWork *w, const EftQuadDef *d) {
    // A 1x1 sheet leaves frames at 0 and kQuadSheet clear.
    if (d->cols <= 1 && d->rows <= 1) return;
    auto limit = [](int v) { return v < 1 ? 1 : v > kEftQuadSheetMax ? kEftQuadSheetMax : v; };
    // The early return needs both counts at 1 or below, so one can still be 0 here; the limit
    // raises it to 1 and keeps the divisions below valid.
    const int cols = limit(d->cols), rows = limit(d->rows);
    w->frames = static_cast<u8>(cols * rows);
    const f32 fc = f32::fromInt(cols), fr = f32::fromInt(rows);
    for (int row = 0; row < rows; row++)
        for (int col = 0; col < cols; col++) {
            // Row-major, as left, top, right, bottom in 0..1. With 4 columns and 2 rows, row 1
            // column 2 is frame 6 and gets 0.5, 0.5, 0.75, 1.
            f32 *uv = w->uv[row * cols + col];
            uv[0] = f32::fromInt(col) / fc;
            uv[1] = f32::fromInt(row) / fr;
            uv[2] = f32::fromInt(col + 1) / fc;
            uv[3] = f32::fromInt(row + 1) / fr;
        }
    w->flags |= kQuadSheet;
}

// Entry a supplies the image and entry b the palette that LoadTex uploads. Both are copied into
// the work record, because LoadTex later overwrites tex0 of entry a in the table. A null table or
// an outside index leaves an empty copy.
void PickTex(EftQuadWork *w, GAddr table, int a, int b) {
    const auto *set = Port_Ptr<EftQuadTexSet>(table);
    w->tex = table;
    w->texA = static_cast<u8>(a);
    w->texB = static_cast<u8>(b);
    w->tex0 = set && TexOk(a) ? set->tex[a] : EftAeTex{};
    w->tex1 = set && TexOk(b) ? set->tex[b] : EftAeTex{};
}

// One upload per entry a frame: the first emitter of the frame places it and keeps it in the table.
void LoadTex(EftQuadWork *w) {
    auto *set = Port_Ptr<EftQuadTexSet>(w->tex);
    if (!set || !TexOk(w->texA)) return;
    const u32 bit = 1u << w->texA;
    if (set->kept & bit) return;
    // The palette address goes in from bit 37, where the GS TEX0 register holds its CLUT base.
    // Passing through u32 first keeps a sign bit from spreading over the upper half when widened
    // to 64 bits.
    set->tex[w->texA].tex0 =
        EftVram_AddImage(&w->tex0, 1, 0) | static_cast<u64>(static_cast<u32>(EftVram_AddClut(&w->tex1))) << 37;
    set->kept |= bit;
}

// Views a key as a flat array so that blending needs no field names. EftQuadKey must therefore
// stay nothing but f32 values, kEftQuadKeyFloats of them; a field of another type would be blended
// as if it were a float.
f32 *Floats(EftQuadKey *k) { return reinterpret_cast<f32 *>(k); }

void Copy3(f32 (&dst)[3], const f32 (&src)[3][3], int k) {
    for (int i = 0; i < 3; i++) dst[i] = src[k][i];
}

// Stop: with no stop delay left, fade when a fade is set, else stop; a stop delay runs first.
void StopNow(EftQuadWork *w) {
    if (w->stopDelay <= kZero) {
        w->flags |= w->fade > kZero ? kQuadFading : kQuadStopping;
    } else {
        // Fading may be set together with the delay: Update holds the fade count while
        // kQuadStopDelay is up, so the fade begins only after the delay has run out.
        w->flags |= kQuadStopDelay;
        if (w->fade > kZero) w->flags |= kQuadFading;
    }
}

void SetDirOf(EftQuadWork *w, const Vec4 *dir) {
    Vec3_Copy(&w->dir, dir);
    Vec3_Normalize(&w->dir, &w->dir);
}
}  // namespace

// ---- shared with the step file -------------------------------------------------------------------

EftQuadMgr *eft_quad::Mgr() { return sMgr; }

// One report per kind of fault, whatever the text in what: a missing definition also silences a
// later report of missing colours. The mask keeps the index inside said.
void eft_quad::SayOnce(EftQuadDefFault f, const char *what) {
    static bool said[8];
    const int i = static_cast<int>(f) & 7;
    if (said[i]) return;
    said[i] = true;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: keyed quad %s: %s\n", what,
             EftQuadDef_FaultText(f));
}

// ---- records -------------------------------------------------------------------------------------

const char *EftQuadDef_FaultText(EftQuadDefFault f) {
    switch (f) {
    case EftQuadDefFault::None: return "accepted";
    case EftQuadDefFault::Missing: return "no record";
    case EftQuadDefFault::Short: return "record passes its pack entry";
    case EftQuadDefFault::Layer: return "draw layer outside 0..3";
    case EftQuadDefFault::TexEntry: return "entry outside the 8-image set: not drawn";
    }
    return "?";
}

EftQuadDefFault EftQuadDef_Check(GAddr def, u32 bytes) {
    // The length is checked first, since the layer may only be read once the record is known to be
    // whole.
    if (EftQuadDefFault f = CheckBytes(def, bytes, kDefBytes); f != EftQuadDefFault::None) return f;
    if (Port_Ptr<EftQuadDef>(def)->layer >= kEftQuadLayers) return EftQuadDefFault::Layer;
    return EftQuadDefFault::None;
}

EftQuadDefFault EftQuadDef2_Check(GAddr def2, u32 bytes) { return CheckBytes(def2, bytes, kDef2Bytes); }

// ---- manager -------------------------------------------------------------------------------------

EftQuadMgr *EftQuad_GetMgr() { return sMgr; }
BtlTaskList *EftQuad_GetList() { return EftFamily_List(kFamily); }

void EftQuadMgr_Update(BtlTask *) {}

void EftQuadMgr_Init(BtlTask *task, u32) {
    sMgr = EftFamily_NewRecord<EftQuadMgr>();
    // Without a record no list is opened, and sMgr staying null makes every creation return null.
    if (!sMgr) return;
    sMgr->list = Port_Addr(EftFamily_Open(kFamily, task, &kKind));
}

void EftQuadMgr_Term(BtlTask *) {
    EftFamily_Close(kFamily);
    EftFamily_FreeRecord(sMgr);
}

// Every quad becomes free; the emitters' lists are ended by their own resets in the same walk.
void EftQuadMgr_Reset(BtlTask *, u32) {
    if (!sMgr) return;
    memset(sMgr->pool, 0, sizeof(sMgr->pool));
    // Must be cleared together with the pool: used counts the quads whose flags are nonzero, and
    // EftQuad_Term lowers it by that same test.
    sMgr->used = 0;
}

// ---- keys ----------------------------------------------------------------------------------------

void EftQuad_SetKey(EftQuadKey *o, const EftQuadWork *w, int k) {
    const EftQuadDef *d = eft_quad::Def(w);
    const EftQuadDef2 *d2 = eft_quad::Def2(w);
    Copy3(o->a, d->a, k);
    Copy3(o->b, d->b, k);
    Copy3(o->c, d->c, k);
    Copy3(o->d, d->d, k);
    Copy3(o->e, d->e, k);
    Copy3(o->f, d->f, k);
    Copy3(o->g, d->g, k);
    Copy3(o->i, d->i, k);
    Copy3(o->j, d->j, k);
    o->k[0] = d->k[k][0];
    o->k[1] = d->k[k][1];
    o->l = d->l[k];
    o->m = d->m[k];
    o->n = d->n[k];
    o->o = d->o[k];
    o->p = d->p[k];
    o->q = d->q[k];
    o->r = d->r[k];
    o->s = d->s[k];
    o->t = d->t[k];
    o->u = d->u[k];
    o->v = d->v[k];
    o->w = d->w[k];
    for (int i = 0; i < 4; i++) {
        o->v0[i] = d2->v0[k][i];
        o->v1[i] = d2->v1[k][i];
        o->v2[i] = d2->v2[k][i];
        o->v3[i] = d2->v3[k][i];
    }
    o->c0 = d2->c0[k];
    o->c1 = d2->c1[k];
    for (int i = 0; i < 2; i++) {
        o->p0[i] = d2->p0[k][i];
        o->p1[i] = d2->p1[k][i];
        o->p2[i] = d2->p2[k][i];
    }
    o->e2 = d2->e[k];
    // Kept as floats so they blend like the rest: a count going from 1 to 4 is 2.5 halfway, and
    // Update turns it back into a whole number when emitting.
    o->interval = f32::fromInt(d->interval[k]);
    o->count = f32::fromInt(d->count[k]);
}

// Prepares the span that Animate blends over: keys 0 to 1 until animSplit, then 1 to 2 until
// animEnd. It does work only at age 0 and once on reaching the split; other calls return at once.
// With animEnd 60 and a split of 0.25, the second span starts at age 15.
void EftQuad_CalcKeyDeltas(EftQuadWork *w) {
    const EftQuadDef *d = eft_quad::Def(w);
    int lo, hi;
    if (w->age == kZero) {
        w->animEnd = d->time * kEftStepsPerSec;
        w->animSplit = w->animEnd * d->split;
        lo = 0, hi = 1;
    } else if (!(w->flags & kQuadSecondKeys) && w->age >= w->animSplit) {
        // The flag changes together with delta, because Animate uses it to choose the base key and
        // the time range; one without the other would blend from the wrong key.
        w->flags |= kQuadSecondKeys;
        lo = 1, hi = 2;
    } else {
        return;
    }
    EftQuadKey a, b;
    EftQuad_SetKey(&a, w, lo);
    EftQuad_SetKey(&b, w, hi);
    f32 *o = Floats(&w->delta);
    const f32 *fa = Floats(&a), *fb = Floats(&b);
    for (int i = 0; i < kEftQuadKeyFloats; i++) o[i] = fb[i] - fa[i];
}

void EftQuad_Animate(EftQuadWork *w) {
    const bool second = w->flags & kQuadSecondKeys;
    // Position within the current span, 0 at its start. With the split at 15 and the end at 60,
    // age 30 gives 15 / 45, a third of the way from key 1 to key 2.
    const f32 t = second ? (w->age - w->animSplit) / (w->animEnd - w->animSplit) : w->age / w->animSplit;
    EftQuadKey lo;
    EftQuad_SetKey(&lo, w, second ? 1 : 0);
    f32 *o = Floats(&w->cur);
    const f32 *fl = Floats(&lo), *fd = Floats(&w->delta);
    for (int i = 0; i < kEftQuadKeyFloats; i++) o[i] = fl[i] + t * fd[i];
}

// ---- emitter -------------------------------------------------------------------------------------

BtlTask *EftQuad_Create(const EftQuadArg *arg) {
    if (!arg) return nullptr;
    return EftQuad_CreateSized(arg, EftFamily_RecordBytes(arg->def, kDefBytes),
                               EftFamily_RecordBytes(arg->def2, kDef2Bytes));
}

// All checks happen here, before a task exists, as EftQuad_Init reads both records without testing
// them.
BtlTask *EftQuad_CreateSized(const EftQuadArg *arg, u32 defBytes, u32 def2Bytes) {
    if (!sMgr || !EftFamily_HasMgr(kFamily) || !arg) return nullptr;
    if (EftQuadDefFault f = EftQuadDef_Check(arg->def, defBytes); f != EftQuadDefFault::None) {
        eft_quad::SayOnce(f, "definition");
        return nullptr;
    }
    if (EftQuadDefFault f = EftQuadDef2_Check(arg->def2, def2Bytes); f != EftQuadDefFault::None) {
        eft_quad::SayOnce(f, "colours");
        return nullptr;
    }
    // Task arguments are game addresses: the copy lives in the program image until the init copies it.
    static EftQuadArg copy;
    // There is a single buffer, so the init has to be done with it before the next creation
    // overwrites it.
    copy = *arg;
    return EftFamily_Create(kFamily, Port_Addr(&copy));
}

BtlTask *EftQuad_CreateEx(GAddr def, GAddr def2, GAddr tex, const Vec4 *pos, const Vec4 *dir, f32 size, f32 life) {
    if (!def || !def2 || !sMgr) return nullptr;
    // Cleared first: a null pos or dir stays at zero, and so does objId, which has no parameter
    // here.
    EftQuadArg a{};
    a.def = def;
    a.def2 = def2;
    a.tex = tex;
    if (pos) a.pos = *pos;
    if (dir) a.dir = *dir;
    a.size = size;
    a.life = life;
    return EftQuad_Create(&a);
}

void EftQuad_Init(BtlTask *task, u32 argAddr) {
    EftQuadWork *w = Work(task);
    // Later steps rely on the zeroes: age 0 makes EftQuad_CalcKeyDeltas set up the first span, and
    // an empty head means no quads yet.
    memset(w, 0, sizeof(*w));
    const EftQuadArg *a = Port_Ptr<EftQuadArg>(argAddr);
    w->def = a->def;
    w->def2 = a->def2;
    w->pos = a->pos;
    SetDirOf(w, &a->dir);
    w->size = a->size;
    w->objId = static_cast<u8>(a->objId);
    const EftQuadDef *d = eft_quad::Def(w);
    // Gives a keyed emitter an interval and count before its first Animate; an unkeyed one gets
    // the same values again from the full key 2 below.
    w->cur.interval = f32::fromInt(d->interval[2]);
    w->cur.count = f32::fromInt(d->count[2]);
    // Seconds become update steps. A life of 0 means no limit, since Update counts down only
    // values above 0.
    w->life = a->life * kEftStepsPerSec;
    SetSheet(w, d);
    PickTex(w, a->tex, 0, 0);
    w->flags |= kQuadAlive;
    if (d->flags & kQuadDefKeyed) {
        EftQuad_CalcKeyDeltas(w);
        w->flags |= kQuadKeyed;
    } else {
        EftQuad_SetKey(&w->cur, w, 2);
    }
}

// One step: wait out the start delay, fade, blend keys, emit, step the quads, then run the life
// and stop counters and advance the age. An emitter its family holds stopped skips all of this,
// and its counters stand still.
void EftQuad_Update(BtlTask *task) {
    EftQuadWork *w = Work(task);
    if (!EftFamily_IsStopped(w->objId, EftStopType{w->cut})) {
        if (w->delay > kZero) {
            w->delay = w->delay - kOne;
            // Leaves before the age advances and before LoadTex, so a delay of 2 skips two whole
            // updates and the keys still start from 0.
            return;
        }
        if ((w->flags & kQuadFading) && !(w->flags & kQuadStopDelay)) {
            w->fadeLeft = w->fadeLeft - kOne;
            // Ends on going below 0, so a fade of 2 frames ends on the third update. Fading alone
            // does not stop emission; only kQuadStopping does.
            if (w->fadeLeft < kZero) w->flags |= kQuadEnd;
        }
        if (w->flags & kQuadKeyed) EftQuad_Animate(w);
        if (!(w->flags & kQuadStopping)) {
            // Mended: an interval below one frame emits every frame instead of dividing by 0.
            const int interval = w->cur.interval.toInt();
            // Age starts at 0, so the first active frame emits. An interval of 3 emits at ages 0,
            // 3 and 6.
            if (interval == 0 || w->age.toInt() % interval == 0) {
                int n = w->cur.count.toInt();
                if (n > kEmitMax) n = kEmitMax;
                // Safer form: once a pool's worth of started quads came out lifeless, the frame's
                // emissions end. As written, keys rarely giving a life above 0 started the whole
                // pool for each of up to 255 emissions a frame.
                int lifeless = 0;
                for (int i = 0; i < n && lifeless < kEftQuadPool; i++) {
                    // Turned before each emission, not once a frame, so quads of one burst are
                    // spread out: a g of 0.5 adds a quarter turn each time. Wrapping keeps the sum
                    // from growing.
                    for (int k = 0; k < 3; k++) w->angle[k] = EftMath_WrapAngle(w->angle[k] + w->cur.g[k] * kMathfPi);
                    EftQuad_Emit(w, &lifeless);
                }
            }
        }
        EftQuad_StepAll(w);
        // A life of 3 runs out on the third update. It then rests at 0, so this block is not
        // entered again, and it goes straight to fade or stop without using the stop delay.
        if (w->life > kZero) {
            w->life = w->life - kOne;
            if (w->life <= kZero) {
                w->life = kZero;
                w->flags |= w->fade > kZero ? kQuadFading : kQuadStopping;
            }
        }
        if (w->flags & kQuadStopDelay) {
            w->stopDelay = w->stopDelay - kOne;
            if (w->stopDelay < kZero) {
                w->flags &= ~kQuadStopDelay;
                if (!(w->flags & kQuadFading)) w->flags |= kQuadStopping;
            }
        }
        w->age = w->age + kOne;
        // A stopping emitter emits no more but lives on until its last quad has left the list.
        if ((w->flags & kQuadStopping) && !w->head) w->flags |= kQuadEnd;
        if (w->flags & kQuadEnd) BtlTask_SetDead(task);
        if (w->flags & kQuadKeyed) {
            // Comes after the age has advanced, so the delta for the second span is ready before
            // the next Animate.
            EftQuad_CalcKeyDeltas(w);
            if (w->age >= w->animEnd) {
                // Settles on key 2 itself, not on a blend that could run past the end, and drops
                // kQuadKeyed so the values stay there.
                EftQuad_SetKey(&w->cur, w, 2);
                w->flags &= ~kQuadKeyed;
            }
        }
    }
    // Outside the stopped test: a held emitter can still be drawn and needs its image placed.
    if (!(w->flags & (kQuadEnd | kQuadKill))) LoadTex(w);
}

void EftQuad_Term(BtlTask *task) {
    EftQuadWork *w = Work(task);
    // At a layer teardown the manager's term has run first: the pool went with its record.
    for (GAddr a = sMgr ? w->head : 0; a;) {
        EftQuad *q = eft_quad::Q(a);
        // The link must be read before the quad is cleared below.
        a = q->next;
        // A quad the manager's reset has already zeroed is not counted off a second time.
        if (q->flags) sMgr->used--;
        q->flags = 0;
        q->next = q->prev = 0;
    }
    w->head = w->tail = 0;
    w->flags = 0;
}

void EftQuad_PostUpdate(BtlTask *) {}
void EftQuad_Reset(BtlTask *task, u32 mask) { EftFamily_KindReset(task, mask); }

void EftQuad_Draw(BtlTask *task) {
    EftQuadWork *w = Work(task);
    if (!w->tex) return;
    if (EftFamily_IsHidden(w->objId, EftStopType{w->cut}, w->flags & kQuadViewOnly)) return;
    View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    // The early returns all come before this push, so each push has its pop and the caller's
    // matrix is restored.
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    eft_quad::DrawQuads(w);
    Vu0Cur_Pop();
}

// ---- control operations --------------------------------------------------------------------------

void EftQuad_Stop(BtlTask *h) {
    if (EftQuadWork *w = Live(h)) StopNow(w);
}
void EftQuad_StopAlias(BtlTask *h) { EftQuad_Stop(h); }

void EftQuad_Kill(BtlTask *h) {
    // Unlike EftQuad_Stop, this ignores both the stop delay and the fade. kQuadKill also ends the
    // texture uploads in Update.
    if (EftQuadWork *w = Live(h)) w->flags |= kQuadKill | kQuadStopping;
}

int EftQuad_IsAlive(BtlTask *h) { return Live(h) ? 1 : 0; }

void EftQuad_SetPos(BtlTask *h, const Vec4 *pos) {
    EftQuadWork *w = Live(h);
    if (w && pos) Vec3_Copy(&w->pos, pos);
}

void EftQuad_SetPosDir(BtlTask *h, const Vec4 *pos, const Vec4 *dir) {
    EftQuadWork *w = Live(h);
    if (!w || !pos || !dir) return;
    Vec3_Copy(&w->pos, pos);
    SetDirOf(w, dir);
}

void EftQuad_SetDir(BtlTask *h, const Vec4 *dir) {
    EftQuadWork *w = Live(h);
    if (w && dir) SetDirOf(w, dir);
}

// Besides moving the emitter, rebuilds the corners of the quads already out. Aim comes after the
// new position is stored, and one pitch and yaw serve the whole list.
void EftQuad_Warp(BtlTask *h, const Vec4 *pos) {
    EftQuadWork *w = Live(h);
    if (!w || !pos) return;
    Vec3_Copy(&w->pos, pos);
    f32 pitch, yaw;
    eft_quad::Aim(w, &pitch, &yaw);
    for (GAddr a = w->head; a; a = eft_quad::Q(a)->next) eft_quad::BuildCorners(eft_quad::Q(a), w, pitch, yaw);
}

void EftQuad_SetSize(BtlTask *h, f32 size) {
    if (EftQuadWork *w = Live(h)) w->size = size;
}

void EftQuad_SetLife(BtlTask *h, f32 seconds) {
    // Takes seconds, while the delay and fade setters take frames. 0 removes the limit.
    if (EftQuadWork *w = Live(h)) w->life = seconds * kEftStepsPerSec;
}

void EftQuad_SetDelay(BtlTask *h, int frames) {
    if (EftQuadWork *w = Live(h)) w->delay = f32::fromInt(frames);
}

void EftQuad_SetStopDelay(BtlTask *h, int frames) {
    // Only stores the count; it takes effect when EftQuad_Stop finds it above 0, so set it before
    // stopping.
    if (EftQuadWork *w = Live(h)) w->stopDelay = f32::fromInt(frames);
}

void EftQuad_SetFade(BtlTask *h, int frames) {
    // fade decides whether a stop fades at all, and fadeLeft is what Update counts down. Calling
    // it during a fade restarts the count.
    if (EftQuadWork *w = Live(h)) w->fade = w->fadeLeft = f32::fromInt(frames);
}

void EftQuad_SetTexTable(BtlTask *h, GAddr table) {
    EftQuadWork *w = Live(h);
    // Changes only the table. The entry numbers and the copied image and palette stay as PickTex
    // left them; EftQuad_SetTexPair renews those too.
    if (w && table) w->tex = table;
}

void EftQuad_SetTexPair(BtlTask *h, GAddr table, int a, int b) {
    EftQuadWork *w = Live(h);
    if (!w || !table) return;
    // Safer form: an entry outside the set is kept out of the table (the emitter stays undrawn).
    if (!TexOk(a) || !TexOk(b) || (a != b && !TexOk(a + b))) eft_quad::SayOnce(EftQuadDefFault::TexEntry, "texture");
    // An outside index becomes the first one past the set before PickTex narrows it to a byte;
    // otherwise 256 would turn into 0 and select a valid entry.
    PickTex(w, table, TexOk(a) ? a : kEftQuadTexEntries, TexOk(b) ? b : kEftQuadTexEntries);
}

int EftQuad_SetViewOnly(BtlTask *h) {
    EftQuadWork *w = Live(h);
    if (!w) return 0;
    w->flags |= kQuadViewOnly;
    return 1;
}

void EftQuad_SetOwnOrigin(BtlTask *h, int on) {
    if (EftQuadWork *w = Live(h)) w->flags = on ? (w->flags | kQuadOwnOrigin) : (w->flags & ~kQuadOwnOrigin);
}

void EftQuad_SetCut(BtlTask *h, int cut) {
    // cut is the stop type given to the family's stopped test in Update and its hidden test in
    // Draw, so it affects both.
    if (EftQuadWork *w = Live(h)) w->cut = static_cast<u8>(cut);
}
