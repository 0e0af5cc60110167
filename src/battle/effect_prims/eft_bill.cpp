// Billboards (see battle/effect_prims/eft_bill.h): the manager's list, the record checks, the
// billboard's init and its update, the line keys and the control operations.
#include <cstddef>
#include <cstring>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_family.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "sys/heap.h"
#include "vu0/vec.h"

// Steps billboards: size, angle, colour, fades and sheet frame are worked out each update from a
// key and left in the task's work for the draw. A create call checks the two records it is given
// and passes a static copy of the argument to the init, which sets the starting key and timers.
// The update first turns the current key into live values, then moves the key, the life and the
// ending on, and last takes the texture word. The records are read by address as long as the
// billboard lives, so they must stay in place until it ends.
const BtlTaskCls gEftBillMgrClass =
    BtlTaskCls_Make(EftBillMgr_Update, EftBillMgr_Init, EftBillMgr_Term, nullptr, EftBillMgr_Reset, nullptr);
const BtlTaskCls gEftBillClass =
    BtlTaskCls_Make(EftBill_Update, EftBill_Init, EftBill_Term, EftBill_PostUpdate, EftBill_Reset, EftBill_Draw);

namespace {
// The largest 32-bit float below 2 to the 31st.
constexpr f32 kRandDiv = F32(0x4EFFFFFF);  // 2147483520
constexpr u32 kDefBytes = sizeof(EftBillDef), kDef2Bytes = sizeof(EftLineDef2);
constexpr EftFamilyKind kKind = {&gEftBillClass, kEftBillCapacity, sizeof(EftBill), offsetof(EftBill, flags)};
constexpr EftFamilyId kFamily = EftFamilyId::Bill;

EftBill *Work(BtlTask *t) { return Port_Ptr<EftBill>(t->work); }
EftBill *Live(BtlTask *t) { return EftFamily_Live<EftBill>(&kKind, t); }
const EftBillDef *Def(const EftBillArg *a) { return Port_Ptr<EftBillDef>(a->def); }
const EftLineDef2 *Def2(const EftBillArg *a) { return Port_Ptr<EftLineDef2>(a->unk38); }

f32 R() { return f32::fromUint(Port_Rand()) / kRandDiv; }
bool TexOk(s32 i) { return i >= 0 && i < kEftBillTexEntries; }

// Each fault is logged once per run, whichever record it came from: a missing definition also
// silences later reports of missing colours.
void SayOnce(EftBillDefFault f, const char *what) {
    static bool said[8];
    const int i = static_cast<int>(f) & 7;
    if (said[i]) return;
    said[i] = true;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: billboard %s: %s\n", what,
             EftBillDef_FaultText(f));
}

// bytes is what the record has at its address and need is what the code will read, so a record
// longer than needed passes.
EftBillDefFault CheckBytes(GAddr a, u32 bytes, u32 need) {
    if (!a) return EftBillDefFault::Missing;
    if (bytes < need) return EftBillDefFault::Short;
    return EftBillDefFault::None;
}

// Key k alone (exact values), or keys a and b blended at t.
struct Pick {
    int a, b;
    f32 t;
    bool blend;
    // Without blend the first value is returned untouched by arithmetic, so a key held alone is
    // exact. Blending 2 and 6 at 0.25 gives 3.
    f32 operator()(f32 va, f32 vb) const { return blend ? va + t * (vb - va) : va; }
    f32 operator()(const f32 (&v)[3]) const { return (*this)(v[a], v[b]); }
};

// Puts the records' values into the units the update works in: times become steps, spins become
// radians, and each pulse pair becomes a base and an amplitude.
void FormKey(EftBillKey *o, const EftBillDef *d, const EftLineDef2 *d2, const Pick &p) {
    for (int i = 0; i < 4; i++) o->color[i] = p(d2->color[p.a][i], d2->color[p.b][i]);
    // The u, v and q pairs serve as the pulse ranges of the first three colour channels, and
    // scroll is the time of that pulse.
    const f32(*pulse[3])[3][2] = {&d2->u, &d2->v, &d2->q};
    for (int i = 0; i < 3; i++) {
        const f32 lo = p((*pulse[i])[p.a][0], (*pulse[i])[p.b][0]);
        const f32 hi = p((*pulse[i])[p.a][1], (*pulse[i])[p.b][1]);
        o->pulseCol[i] = lo;
        // Storing the difference lets the update scale by base + phase * amplitude. A pair of 0.5
        // and 1.25 is kept as 0.5 and 0.75.
        o->pulseColAmp[i] = hi - lo;
    }
    o->pulseColTime = p(d2->scroll) * kEftStepsPerSec;
    o->spin = p(d->spin) * kMathfPi;
    o->w = p(d->width);
    o->h = p(d->length);
    o->pulseW = p(d->b0);
    o->pulseWAmp = p(d->b1) - o->pulseW;
    o->pulseWTime = p(d->bTime) * kEftStepsPerSec;
    o->pulseH = p(d->c0);
    o->pulseHAmp = p(d->c1) - o->pulseH;
    o->pulseHTime = p(d->cTime) * kEftStepsPerSec;
}

// A sheet needs both a column and a row; without them the frame stays whole.
bool SheetOn(const EftBillDef *d) { return (d->flags & kBillDefSheet) && d->cols && d->rows; }
}  // namespace

// ---- records ----------------------------------------------------------------------------------------

const char *EftBillDef_FaultText(EftBillDefFault f) {
    switch (f) {
    case EftBillDefFault::None: return "accepted";
    case EftBillDefFault::Missing: return "no record";
    case EftBillDefFault::Short: return "record passes its pack entry";
    case EftBillDefFault::Layer: return "draw layer outside 0..3";
    case EftBillDefFault::TexEntry: return "entry outside 0..15: not drawn";
    }
    return "?";
}

EftBillDefFault EftBillDef_Check(GAddr def, u32 bytes) {
    // The length is checked before blend is read, since a short record may not reach that field.
    // Here blend is held to the range of the draw layers.
    if (EftBillDefFault f = CheckBytes(def, bytes, kDefBytes); f != EftBillDefFault::None) return f;
    if (Port_Ptr<EftBillDef>(def)->blend >= kEftBillLayers) return EftBillDefFault::Layer;
    return EftBillDefFault::None;
}

EftBillDefFault EftLineDef2_Check(GAddr def2, u32 bytes) { return CheckBytes(def2, bytes, kDef2Bytes); }

// ---- manager ----------------------------------------------------------------------------------------

BtlTaskList *EftBill_GetList() { return EftFamily_List(kFamily); }
void EftBillMgr_Update(BtlTask *) {}
void EftBillMgr_Init(BtlTask *task, u32) { EftFamily_Open(kFamily, task, &kKind); }
void EftBillMgr_Term(BtlTask *) { EftFamily_Close(kFamily); }
void EftBillMgr_Reset(BtlTask *, u32) {}

// ---- line keys --------------------------------------------------------------------------------------

void EftLine_SetKey(EftBillKey *out, const EftBillArg *arg, int k) {
    FormKey(out, Def(arg), Def2(arg), Pick{k, k, kZero, false});
}

// The split divides the time into two blends, keys 0 to 1 and then 1 to 2. With a key time of 60
// and a split at 15, step 5 is a third of the way through the first and step 30 a third of the way
// through the second.
void EftLine_Animate(EftBill *w) {
    const f32 T = w->keyTimer, S = w->animSplit, E = w->keyTime;
    const Pick p = T < S ? Pick{0, 1, T / S, true} : Pick{1, 2, (T - S) / (E - S), true};
    FormKey(&w->key, Def(&w->arg), Def2(&w->arg), p);
}

// a chooses the image and b the palette. Both entries are copied into the billboard, and an
// unusable one is left empty.
void EftLine_SetTex(EftBill *w, GAddr setAddr, int a, int b) {
    const auto *set = Port_Ptr<EftAeTexSet16>(setAddr);
    // Mended: entries outside the set are not read; the billboard then stays undrawn.
    if (!TexOk(a) || !TexOk(b)) SayOnce(EftBillDefFault::TexEntry, "texture");
    w->tex0 = set && TexOk(a) ? set->tex[a] : EftAeTex{};
    w->tex1 = set && TexOk(b) ? set->tex[b] : EftAeTex{};
    // EftLine_LoadTex looks up the shared word by this number, so the word is shared under the
    // palette's entry. An entry outside the set is stored as it is and makes that function give a
    // word of 0.
    w->arg.unk24 = b;
}

// Each entry is placed at most once a frame for every billboard sharing the set.
void EftLine_LoadTex(EftBill *w, const EftBillArg *arg) {
    auto *set = Port_Ptr<EftAeTexSet16>(arg->res);
    if (!set || !TexOk(arg->unk24)) {
        w->tex = 0;
        return;
    }
    const u32 bit = 1u << arg->unk24;
    EftAeTex &e = set->tex[arg->unk24];
    // Another billboard has placed this entry already, so its finished word is taken from the set.
    if (set->kept & bit) {
        w->tex = e.tex0;
        return;
    }
    // The palette's address is shifted to bit 37, where the GS TEX0 register keeps its palette
    // base, and joined to the image's part of the word.
    w->tex = EftVram_AddImage(&w->tex0, 1, 0) | static_cast<u64>(static_cast<u32>(EftVram_AddClut(&w->tex1))) << 37;
    e.tex0 = w->tex;
    set->kept |= bit;
}

// ---- the billboard ----------------------------------------------------------------------------------

BtlTask *EftBill_Create(const EftBillArg *arg) {
    if (!arg) return nullptr;
    // The lengths are measured here, and the sized version does the checks and the creation.
    return EftBill_CreateSized(arg, EftFamily_RecordBytes(arg->def, kDefBytes),
                               EftFamily_RecordBytes(arg->unk38, kDef2Bytes));
}

BtlTask *EftBill_CreateSized(const EftBillArg *arg, u32 defBytes, u32 def2Bytes) {
    if (!arg || !EftFamily_HasMgr(kFamily)) return nullptr;
    // EftBill_Init reads both records without checks of its own, so a bad one has to be turned
    // away before a task exists.
    if (EftBillDefFault f = EftBillDef_Check(arg->def, defBytes); f != EftBillDefFault::None) {
        SayOnce(f, "definition");
        return nullptr;
    }
    if (EftBillDefFault f = EftLineDef2_Check(arg->unk38, def2Bytes); f != EftBillDefFault::None) {
        SayOnce(f, "colours");
        return nullptr;
    }
    // Task arguments are game addresses: the copy lives in the program image until the init copies it.
    static EftBillArg copy;
    copy = *arg;
    return EftFamily_Create(kFamily, Port_Addr(&copy));
}

void EftBill_Init(BtlTask *task, u32 argAddr) {
    EftBill *w = Work(task);
    memset(w, 0, sizeof(*w));
    w->arg = *Port_Ptr<EftBillArg>(argAddr);
    w->flags |= kBillAlive;
    const EftBillDef *d = Def(&w->arg);
    // A life of zero or less means no limit, and the billboard then runs until it is asked to
    // stop.
    if (w->arg.life <= kZero) w->flags |= kBillEndless;
    else w->life = w->arg.life * kEftStepsPerSec;
    // A keyed billboard starts at key 0 and moves through the three. One without keys holds the
    // last, key 2, for its whole life.
    if (d->flags & kBillDefKeyed) {
        w->keyTime = d->keyTime * kEftStepsPerSec;
        // split is a fraction of the key time: 0.25 of 40 steps changes blends at step 10.
        w->animSplit = w->keyTime * d->split;
        EftLine_SetKey(&w->key, &w->arg, 0);
    } else {
        EftLine_SetKey(&w->key, &w->arg, 2);
    }
    // The random share of each range is drawn once, so billboards of one definition start at
    // different angles and keep their own extra spin.
    w->angle = d->angleRange * R() * kMathfPi;
    w->spin = d->spinRange * R() * kMathfPi;
    w->w = w->key.w;
    w->h = w->key.h;
    w->color = w->key.color;
    // Alpha starts at 0, so a billboard waiting out its delay has nothing to show yet.
    w->color.w = kZero;
    w->fadeInLen = d->fadeIn * kEftStepsPerSec;
    // With no fade length the fade counts as done from the start, which also keeps the update from
    // dividing by zero.
    if (w->fadeInLen <= kZero) w->flags |= kBillFadedIn;
    w->fadeOutLen = d->fadeOut * kEftStepsPerSec;
    if (w->fadeOutLen > kZero) w->fadeOut = w->fadeOutLen;
    else w->flags |= kBillFadedOut;
    if (SheetOn(d)) {
        w->frameCount = d->cols * d->rows;
        w->frameTime = d->frameTime * kEftStepsPerSec;
        w->du = kOne / f32::fromInt(d->cols);
        w->dv = kOne / f32::fromInt(d->rows);
    } else {
        // Mended: a sheet of no columns or rows keeps the whole image instead of dividing by 0.
        w->u0 = w->v0 = kZero;
        w->u1 = w->v1 = kOne;
        w->du = w->dv = kOne;
    }
    EftLine_SetTex(w, w->arg.res, w->arg.unk24, w->arg.unk24);
}

void EftBill_Update(BtlTask *task) {
    EftBill *w = Work(task);
    const EftBillDef *d = Def(&w->arg);
    // A stopped object freezes all of the billboard's timers, but a requested end and the texture
    // word are still handled below.
    if (!EftFamily_IsStopped(w->arg.chr, EftStopType{w->type})) {
        // While the delay runs, neither life nor keys nor fades move. A delay of 3 uses up three
        // updates and the fourth is the first to animate.
        if (w->delay > kZero) {
            w->delay = w->delay - kOne;
        } else {
            // This refers to the live key and is not a copy, so the key may change only after the
            // values below have been read from it. The animation therefore comes later in the
            // step.
            const EftBillKey &k = w->key;
            w->angle = EftMath_WrapAngle(w->angle + (k.spin + w->spin));
            w->w = k.w;
            w->h = k.h;
            if (d->flags & kBillDefSizePulse) {
                if (k.pulseWTime > kZero) {
                    // The phase is used before it is moved, so the first pulse starts at the base.
                    // With base 0.5, amplitude 0.75 and the timer halfway, the width is multiplied
                    // by 0.875.
                    w->w = k.w * (k.pulseW + (w->pulseWTimer / k.pulseWTime) * k.pulseWAmp);
                    EftFamily_MovePhase(w->pulseWTimer, k.pulseWTime, w->flags, kBillWidthFalling);
                }
                if (k.pulseHTime > kZero) {
                    w->h = k.h * (k.pulseH + (w->pulseHTimer / k.pulseHTime) * k.pulseHAmp);
                    EftFamily_MovePhase(w->pulseHTimer, k.pulseHTime, w->flags, kBillHeightFalling);
                }
            }
            // The size set by the caller is applied after the pulse, so EftBill_SetSize scales the
            // animation without disturbing it.
            w->w = w->arg.size * w->w;
            w->h = w->arg.size * w->h;
            if (SheetOn(d)) {
                // Frames run along a row and then down. With 4 columns, frame 6 is column 2 of row
                // 1, so u goes from 0.5 to 0.75.
                w->u0 = w->du * f32::fromInt(w->frame % d->cols);
                w->u1 = w->du + w->u0;
                w->v0 = w->dv * f32::fromInt(w->frame / d->cols);
                w->v1 = w->dv + w->v0;
                w->frameTimer = w->frameTimer + kOne;
                if (w->frameTime <= w->frameTimer) {
                    // Keeping the remainder holds the average rate when the frame time is not
                    // whole: at 2.5 steps the frame changes after 3 updates, then after 2.
                    w->frameTimer = w->frameTimer - w->frameTime;
                    w->frame = static_cast<u8>(w->frame + 1);
                    if (!(w->frame < w->frameCount)) w->frame = 0;
                }
            }
            w->color = k.color;
            if (!(w->flags & kBillFadedIn)) {
                // Over 4 steps the alpha is multiplied by 0, 0.25, 0.5 and then 1, because the
                // step that completes the count takes the key's full alpha.
                const f32 t = w->fadeIn / w->fadeInLen;
                w->fadeIn = w->fadeIn + kOne;
                w->color.w = w->color.w * t;
                if (w->fadeInLen <= w->fadeIn) {
                    w->flags |= kBillFadedIn;
                    w->color.w = k.color.w;
                }
            }
            // The fade out waits for both the stop and the end delay. It multiplies the alpha left
            // by the fade in, so a billboard stopped early does not jump to full strength.
            if ((w->flags & kBillStopping) && w->endDelay <= kZero) {
                if (w->flags & kBillFadedOut) {
                    w->color.w = kZero;
                } else {
                    // Over 4 steps the factors are 1, 0.75, 0.5 and then 0, as the step that
                    // empties the count sets the alpha to zero.
                    const f32 t = w->fadeOut / w->fadeOutLen;
                    w->fadeOut = w->fadeOut - kOne;
                    w->color.w = w->color.w * t;
                    if (w->fadeOut <= kZero) {
                        w->color.w = kZero;
                        w->flags |= kBillFadedOut;
                    }
                }
            }
            if ((d->flags & kBillDefColorPulse) && k.pulseColTime > kZero) {
                const f32 t = w->pulseColTimer / k.pulseColTime;
                // The pulse touches the first three channels; alpha is left to the fades, and the
                // ending depends on it.
                for (int i = 0; i < 3; i++) w->color[i] = w->color[i] * (k.pulseCol[i] + t * k.pulseColAmp[i]);
                EftFamily_MovePhase(w->pulseColTimer, k.pulseColTime, w->flags, kBillColorFalling);
            }
            // Worked out anew in each animated step, so a billboard that shrinks or fades to
            // nothing can show again when its key brings it back.
            if (w->color.w > kZero && w->w > kZero && w->h > kZero) w->flags |= kBillVisible;
            else w->flags &= ~kBillVisible;
            // A key formed here is first seen in the next update, since this step's values are
            // already set.
            if ((d->flags & kBillDefKeyed) && w->keyTimer <= w->keyTime) {
                EftLine_Animate(w);
                w->keyTimer = w->keyTimer + kOne;
                // At the end of the key time the last key is taken exactly instead of as a blend
                // that may carry rounding.
                if (w->keyTime <= w->keyTimer) EftLine_SetKey(&w->key, &w->arg, 2);
            }
            if (!(w->flags & kBillEndless)) {
                w->life = w->life - kOne;
                // Running out of life starts the ending and does not remove the billboard: the end
                // delay and the fade out still follow.
                if (w->life <= kZero) w->flags |= kBillStopping;
            }
        }
        // This stands outside the delay branch, so a billboard stopped before it ever appeared,
        // with alpha still 0, ends once its end delay is over.
        if (w->flags & kBillStopping) {
            if (w->endDelay > kZero) w->endDelay = w->endDelay - kOne;
            if (w->endDelay <= kZero && w->color.w <= kZero) w->flags |= kBillEnd;
        }
    }
    // A billboard that ends here takes no texture, so it places no image for a frame it will not
    // be drawn in.
    if (EftFamily_EndIfAsked(task, w->flags)) return;
    EftLine_LoadTex(w, &w->arg);
}

// Clearing the flags also drops the alive mark set by the init.
void EftBill_Term(BtlTask *task) { Work(task)->flags = 0; }
void EftBill_PostUpdate(BtlTask *) {}
void EftBill_Reset(BtlTask *task, u32 mask) { EftFamily_KindReset(task, mask); }

// ---- control operations -----------------------------------------------------------------------------

int EftBill_Stop(BtlTask *h) { return EftFamily_Stop(&kKind, h); }
int EftBill_Kill(BtlTask *h) { return EftFamily_Kill(&kKind, h); }
int EftBill_IsAlive(BtlTask *h) { return EftFamily_IsAlive(&kKind, h); }

int EftBill_SetPos(BtlTask *h, const Vec4 *pos) {
    EftBill *w = Live(h);
    if (!w || !pos) return 0;
    Vec3_Copy(&w->arg.pos, pos);
    return 1;
}

int EftBill_SetDir(BtlTask *h, const Vec4 *dir) {
    EftBill *w = Live(h);
    if (!w || !dir) return 0;
    Vec3_Normalize(&w->arg.dir, dir);
    w->arg.dir.w = kOne;
    return 1;
}

int EftBill_SetSize(BtlTask *h, f32 size) {
    return EftFamily_Control(Live(h), [&](EftBill &w) { w.arg.size = size; });
}
// Counted in updates. On a billboard already running this works as a pause: its look and its life
// hold until the count is used up.
int EftBill_SetDelay(BtlTask *h, f32 frames) {
    return EftFamily_Control(Live(h), [&](EftBill &w) { w.delay = frames; });
}
// The count starts to run down when the billboard is stopping, and keeps the fade out waiting
// until then.
int EftBill_SetEndDelay(BtlTask *h, f32 frames) {
    return EftFamily_Control(Live(h), [&](EftBill &w) { w.endDelay = frames; });
}
int EftBill_SetFront(BtlTask *h) {
    return EftFamily_Control(Live(h), [&](EftBill &w) { w.flags |= kBillFront; });
}
// The type is passed to the stopped check along with the object. It is 0 until set here, and just
// the low byte is kept.
int EftBill_SetType(BtlTask *h, int type) {
    return EftFamily_Control(Live(h), [&](EftBill &w) { w.type = static_cast<u8>(type); });
}
