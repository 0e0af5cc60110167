// Streaks (see battle/effect_prims/eft_streak.h): the manager and its pool, the pack records'
// checks, Start and Stop, the effect's update with its fill, step and roll.
#include <cstddef>
#include <cstring>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_cam.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_streak.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/tag/tag_battle.h"
#include "maths/rand.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "sys/heap.h"

// Runs streak effects: tasks that each own a list of streaks which move, fade in and out, and are
// rolled afresh when their life ends. The manager must be set up first; it gathers the definition,
// colour and texture records and holds the streak pool that all effects share. EftStreak_Start
// checks the chosen records and creates a task, whose update fills its list from the pool and
// steps it until a stop request has faded out or an end condition is met. The manager's update
// clears the texture flag, and the first effect to update after that places the shared texture
// again.
const BtlTaskCls gEftStreakMgrClass =
    BtlTaskCls_Make(EftStreakMgr_Update, EftStreakMgr_Init, EftStreakMgr_Term, nullptr, EftStreakMgr_Reset, nullptr);
const BtlTaskCls gEftStreakClass = BtlTaskCls_Make(EftStreak_Update, EftStreak_Init, EftStreak_Term,
                                                   EftStreak_PostUpdate, EftStreak_Reset, EftStreak_Draw);

namespace {
constexpr EftFamilyKind kKind = {&gEftStreakClass, kEftStreakEffects, sizeof(EftStreakWork),
                                 offsetof(EftStreakWork, flags)};
constexpr EftFamilyId kFamily = EftFamilyId::Streak;
constexpr EftStopType kStopType{2};
constexpr int kColourSeven = 7;                 // colour argument 7 draws colour 1, 8 and above colour 2
constexpr f32 kFadeInShare = F32(0x3ECCCCCC);   // 0.39999998 of the life fades in
constexpr f32 kFadeOutShare = F32(0xBF19999A);  // -0.6: the rest fades out
constexpr u32 kTexShared = 1u;                  // manager flags: the shared TEX0 is placed this frame
constexpr int kClutShift = 37;                  // TEX0's CBP field

// Battle lifetime: the manager record, 0 while no manager exists.
GAddr sMgr;

// A null result is the family's sign that no manager stands; the entry points below test it before
// touching shared data.
EftStreakMgr *M() { return sMgr ? Port_Ptr<EftStreakMgr>(sMgr) : nullptr; }
EftStreakWork *Work(BtlTask *t) { return Port_Ptr<EftStreakWork>(t->work); }
const EftStreakDef *Def(const EftStreakWork *w) { return Port_Ptr<EftStreakDef>(w->def); }
EftStreak *S(GAddr a) { return Port_Ptr<EftStreak>(a); }
// Pack data is only 4-byte aligned: table entries are copied out, never read as Vec4 in place.
Vec4 TableColour(GAddr colors, int i) {
    // Does no bounds check of its own. The index must already have passed EftStreakColours_Check,
    // as Start ensures for the colour it hands to an effect.
    Vec4 c;
    memcpy(&c, Port_Ptr<u8>(colors) + static_cast<size_t>(i) * sizeof(Vec4), sizeof c);
    return c;
}
Vec4 Colour(const EftStreakWork *w) { return TableColour(w->colors, w->color); }

GAddr CommonEntry(int i) { return BtlScene_GetCommonEntry(i); }
constexpr EftStreakNeighbours kReal = {TagBattle_Active,
                                       BtlScene_IsCharInView,
                                       EftCam_IsActive,
                                       BtlCharApi_IsInTechnique,
                                       BtlCharApi_GetOpponentObjId,
                                       BtlCharApi_GetNodePos,
                                       BtlCharApi_GetHeight,
                                       CommonEntry};
const EftStreakNeighbours *sN = &kReal;

// An exponent with all bits set means infinity or not-a-number, so the test works on the bits and
// does no arithmetic with the value.
bool Finite(f32 v) { return (v.bits & 0x7F800000u) != 0x7F800000u; }
f32 Clamp01(f32 v) { return v < kZero ? kZero : v > kOne ? kOne : v; }

// Remembers by fault, not by record: once a bad value has been reported for a definition, the same
// fault in the colours stays quiet. The mask keeps the index inside the array.
void SayOnce(EftStreakFault f, const char *what) {
    static bool said[8];
    const int i = static_cast<int>(f) & 7;
    if (said[i]) return;
    said[i] = true;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: streak %s: %s\n", what,
             EftStreak_FaultText(f));
}

// A pack entry's extent: its game-heap block; records outside the heap are taken whole.
u32 Extent(GAddr a, u32 whole) {
    // A missing record has no extent, whereas a heap query of 0 for a present one means falling
    // back to the expected size.
    if (!a) return 0;
    const u32 n = Heap_BytesFrom(a);
    return n ? n : whole;
}

// The live check of the family: the alive bit is 0x2 here.
EftStreakWork *Live(BtlTask *t) {
    if (!sMgr || !t || !t->cls || !t->work) return nullptr;
    if (Port_Ptr<const BtlTaskCls>(t->cls)->update != gEftStreakClass.update) return nullptr;
    EftStreakWork *w = Work(t);
    return (w->flags & kStreakAlive) ? w : nullptr;
}

s32 SpaceFlags(s32 space) {
    switch (space) {
    case kStreakSpaceWorld: return kStreakWorld;
    case kStreakSpaceWorldAtOwner: return kStreakWorld | kStreakAtOwner;
    case kStreakSpaceScreen: return kStreakScreen;
    case kStreakSpaceScreenAtOwner: return kStreakScreen | kStreakAtOwner;
    default: return 0;  // drawn as screen space
    }
}

bool EndModeHit(const EftStreakWork *w) {
    switch (Def(w)->endMode) {
    case kStreakEndEffectCam: return sN->effectCam() != 0;
    case kStreakEndInTechnique: {
        if (sN->inTechnique(w->objId)) return true;
        const int opp = sN->opponent(w->objId);
        // A negative id means there is no opponent, and must not be passed on to the technique
        // query.
        return opp >= 0 && sN->inTechnique(opp);
    }
    default: return false;
    }
}

// The first effect updated in a frame places the image with its palette for every streak.
void PlaceTexture(EftStreakWork *w) {
    EftStreakMgr *m = M();
    if (!m || (m->flags & kTexShared)) return;
    const u64 image = EftVram_AddImage(&w->tex, 1, 0);
    // Going through an unsigned 32-bit value keeps a negative result from spreading sign bits over
    // the upper half of the word when it is widened.
    const u64 clut = static_cast<u64>(static_cast<u32>(EftVram_AddClut(&w->tex2)));
    m->tex.tex[0].tex0 = image | clut << kClutShift;
    m->flags |= kTexShared;
}
}  // namespace

// ---- records ----------------------------------------------------------------------------------------

const char *EftStreak_FaultText(EftStreakFault f) {
    switch (f) {
    case EftStreakFault::None: return "accepted";
    case EftStreakFault::Missing: return "no record";
    case EftStreakFault::Short: return "record passes its pack entry";
    case EftStreakFault::Layer: return "ordering-table slot outside 0..3";
    case EftStreakFault::Value: return "a value that is not a finite number";
    case EftStreakFault::Colour: return "colour index past the table";
    }
    return "?";
}

// The order matters: presence and size are settled before the record is copied, and the copy is
// made because pack data may not be aligned for direct reading. Start relies on this check, as the
// rolls and steps later use the values untested.
EftStreakFault EftStreakDef_Check(GAddr def, u32 bytes) {
    if (!def) return EftStreakFault::Missing;
    if (bytes < sizeof(EftStreakDef)) return EftStreakFault::Short;
    EftStreakDef d;
    memcpy(&d, Port_Ptr<u8>(def), sizeof d);
    if (d.blend >= kEftStreakLayers) return EftStreakFault::Layer;
    for (f32 v : {d.widthMin, d.widthRange, d.lengthMin, d.lengthRange, d.lifeMin, d.lifeRange, d.delayMax,
                  d.startDelay, d.fadeFrames, d.posMin, d.posRange, d.speedMin, d.speedRange, d.spread, d.hole})
        if (!Finite(v)) return EftStreakFault::Value;
    return EftStreakFault::None;
}

EftStreakFault EftStreakColours_Check(GAddr colors, u32 bytes, int color) {
    if (!colors) return EftStreakFault::Missing;
    if (color < 0 || color >= kEftStreakColours) return EftStreakFault::Colour;
    // Counts whole entries, so the chosen one must fit completely. Colour 2 needs 48 bytes; with
    // 40 the division gives 2 and the record is too short.
    if (bytes / sizeof(Vec4) <= static_cast<u32>(color)) return EftStreakFault::Short;
    const Vec4 c = TableColour(colors, color);
    for (int i = 0; i < 4; i++)
        if (!Finite(c[i])) return EftStreakFault::Value;
    return EftStreakFault::None;
}

// ---- manager ------------------------------------------------------------------------------------------

void EftStreak_SetNeighboursForTest(const EftStreakNeighbours *n) { sN = n ? n : &kReal; }
const EftStreakNeighbours *EftStreak_Neighbours() { return sN; }
EftStreakMgr *EftStreak_GetMgr() { return M(); }
BtlTaskList *EftStreak_GetList() { return sMgr ? EftFamily_List(kFamily) : nullptr; }

// sMgr is set as the last step, so a failure on the way leaves it 0 and the family off. Records
// are only located and measured here; a bad one is found when Start asks for it.
void EftStreakMgr_Init(BtlTask *task, u32) {
    sMgr = 0;
    const GAddr a = BtlPool_Alloc(BtlPool_GetCurrent(), sizeof(EftStreakMgr));
    if (!a) return;
    EftStreakMgr *m = Port_Ptr<EftStreakMgr>(a);
    // Zero flags mark every streak in the pool as free.
    memset(m, 0, sizeof(*m));
    for (int i = 0; i < kEftStreakKinds; i++) {
        m->def[i] = sN->commonEntry(kEftStreakDefEntry + i);
        m->defBytes[i] = Extent(m->def[i], sizeof(EftStreakDef));
    }
    m->colors = sN->commonEntry(kEftStreakColourEntry);
    m->colorBytes = Extent(m->colors, kEftStreakColours * sizeof(Vec4));
    if (const GAddr pack = sN->commonEntry(kEftStreakTexEntry)) EftTexSet_Load8(&m->tex, pack);
    if (!EftFamily_Open(kFamily, task, &kKind)) {
        BtlPool_Free(BtlPool_GetCurrent(), a);
        return;
    }
    sMgr = a;
}

void EftStreakMgr_Update(BtlTask *) {
    // Clearing the flags once a frame makes the next effect update place the texture again.
    if (EftStreakMgr *m = M()) m->flags = 0;
}

// Closes the family while the record still exists, then frees it and clears the address. An effect
// that ends after this sees no manager and leaves the pool alone.
void EftStreakMgr_Term(BtlTask *) {
    EftFamily_Close(kFamily);
    if (sMgr) BtlPool_Free(BtlPool_GetCurrent(), sMgr);
    sMgr = 0;
}

void EftStreakMgr_Reset(BtlTask *, u32) {}

// ---- Start and Stop -------------------------------------------------------------------------------------

int EftStreak_ColourIndex(int color) {
    if (color <= kEftStreakColours - 1) return color & 0xFF;
    return color == kColourSeven ? 1 : 2;
}

// Returns nullptr without a manager, for a kind outside the table, or when a record fails its
// check; the fault is then logged once. The checks are repeated on each call, so no effect is
// created from a record that fails them.
BtlTask *EftStreak_Start(int objId, int kind, int color, f32 angle) {
    EftStreakMgr *m = M();
    if (!m || !EftFamily_HasMgr(kFamily) || kind < 0 || kind >= kEftStreakKinds) return nullptr;
    const int c = EftStreak_ColourIndex(color);
    if (EftStreakFault f = EftStreakDef_Check(m->def[kind], m->defBytes[kind]); f != EftStreakFault::None) {
        SayOnce(f, "definition");
        return nullptr;
    }
    if (EftStreakFault f = EftStreakColours_Check(m->colors, m->colorBytes, c); f != EftStreakFault::None) {
        SayOnce(f, "colours");
        return nullptr;
    }
    // Task arguments are game addresses: the copy lives in the program image until the init copies it.
    static EftStreakArg copy;
    copy = EftStreakArg{m->def[kind], m->colors, angle, kind, c, objId};
    return EftFamily_Create(kFamily, Port_Addr(&copy));
}

// Only marks the effect. Its update stops adding streaks, fades the rest and ends the task, so the
// handle stays live meanwhile and a second call changes nothing. Returns 0 if the handle is no
// longer a live streak effect.
int EftStreak_Stop(BtlTask *h) {
    EftStreakWork *w = Live(h);
    if (!w) return 0;
    w->flags |= kStreakStopping;
    return 1;
}

// ---- the effect ---------------------------------------------------------------------------------------------

void EftStreak_Init(BtlTask *t, u32 arg) {
    auto *w = static_cast<EftStreakWork *>(EftFamily_ClearWork(&kKind, t));
    EftStreakMgr *m = M();
    if (!w || !m || !arg) return;
    const EftStreakArg *a = Port_Ptr<EftStreakArg>(arg);
    w->def = a->def;
    w->colors = a->colors;
    w->color = static_cast<u8>(a->color);
    w->objId = static_cast<u8>(a->objId);
    w->type = 2;
    const EftStreakDef *d = Def(w);
    w->startDelay = d->startDelay;
    w->fade = d->fadeFrames;
    w->alpha = kOne;
    w->angle = a->angle;
    w->tex = m->tex.tex[0];
    // The palette entry is picked by colour, while the image always comes from entry 0.
    w->tex2 = m->tex.tex[w->color];
    w->flags = SpaceFlags(d->space) | kStreakAlive;
    EftFamily_TagOwner(t, a->objId);
}

// Searches one full turn of the pool, beginning after the last slot handed out, so recent slots
// are not tried first. The caller must set the flags, or the slot still counts as free.
EftStreak *EftStreak_Alloc() {
    EftStreakMgr *m = M();
    if (!m) return nullptr;
    for (int i = 0; i < kEftStreakPool; i++) {
        const int k = (m->next + i) % kEftStreakPool;
        if (m->pool[k].flags) continue;
        m->next = (k + 1) % kEftStreakPool;
        return &m->pool[k];
    }
    return nullptr;
}

// Serves both a new streak and one starting over. It leaves flags and next alone, so a streak can
// be rolled while it is linked in the list, and the offset is passed in so that it keeps its place
// in the spread.
void EftStreak_Roll(EftStreak *s, const EftStreakWork *w, f32 offset) {
    const EftStreakDef *d = Def(w);
    s->color = Colour(w);
    s->width = Rand_FloatRange(d->widthMin, d->widthMin + d->widthRange);
    s->length = Rand_FloatRange(d->lengthMin, d->lengthMin + d->lengthRange);
    s->pos = Rand_FloatRange(d->posMin, d->posMin + d->posRange);
    s->speed = Rand_FloatRange(d->speedMin, d->speedMin + d->speedRange);
    // Life is turned from seconds into update steps here, whereas the delay below is used directly
    // as a number of steps.
    s->life = Rand_FloatRange(d->lifeMin, d->lifeMin + d->lifeRange) * kEftStepsPerSec;
    s->time = kZero;
    s->delay = Rand_FloatRange(kZero, d->delayMax);
    s->offset = offset;
}

void EftStreak_SpawnAll(EftStreakWork *w) {
    const EftStreakDef *d = Def(w);
    // No streaks asked: nothing to spread (and no division by a count of 0).
    if (w->spawned >= d->count) return;
    const f32 gap = d->spread / f32::fromInt(d->count);
    while (w->spawned < d->count) {
        EftStreak *s = EftStreak_Alloc();
        if (!s) return;  // the pool is taken: tried again next frame
        // Spaces the offsets evenly from plus half the spread downwards. A spread of 10 with 5
        // streaks has a gap of 2 and gives 5, 3, 1, -1 and -3.
        EftStreak_Roll(s, w, d->spread * kHalf - gap * f32::fromInt(w->spawned));
        s->flags = kStreakInUse;
        s->next = 0;
        const GAddr a = Port_Addr(s);
        // Appends at the tail and counts the streak at once, so a fill cut short by a full pool
        // resumes with the right offset.
        if (w->tail) S(w->tail)->next = a;
        else w->head = a;
        w->tail = a;
        w->spawned++;
    }
}

void EftStreak_Step(EftStreakWork *w) {
    const EftStreakDef *d = Def(w);
    // Half the width of the empty middle. A spread of 10 with a hole of 0.4 gives 2, so streaks at
    // offsets 1 and -1 stay hidden while those at 3 and -3 show. Hidden streaks still move and
    // age.
    const f32 half = d->spread * Clamp01(d->hole) * kHalf;
    const f32 tableAlpha = Colour(w).w;
    f32 g = kOne;
    for (GAddr a = w->head; a; a = S(a)->next) {
        EftStreak *s = S(a);
        // Tested before it is lowered, so a delay of 2.5 waits three updates. A waiting streak is
        // not visible, because rolling left it with the in-use flag alone.
        if (s->delay > kZero) {
            s->delay = s->delay - kOne;
            continue;
        }
        s->pos = s->pos + s->speed;
        // A streak without life keeps the previous streak's fade.
        if (s->life > kZero) {
            const f32 t = s->time / s->life;
            // Rises over the first 0.4 of the life and falls over the remaining 0.6. With a life
            // of 10, time 2 gives 0.5 on the way up and time 7 gives 0.5 on the way down.
            g = t < kFadeInShare ? t / kFadeInShare : (t - kFadeInShare) / kFadeOutShare + kOne;
            g = Clamp01(g);
            s->time = s->time + kOne;
            if (s->life <= s->time) s->flags |= kStreakRollAgain;
        }
        s->color.w = g * (tableAlpha * w->alpha);
        const bool outside = s->offset >= half || s->offset <= -half;
        if (outside && s->color.w > kZero) s->flags |= kStreakVisible;
        else s->flags &= ~kStreakVisible;
        if (s->flags & kStreakRollAgain) {
            // Starts the streak over in the same slot and list position. Resetting the flags also
            // removes the visible bit, so the fresh values are not shown before their first step.
            EftStreak_Roll(s, w, s->offset);
            s->flags = kStreakInUse;
        }
    }
}

// While the owner is stopped, the countdown, fade and streaks all hold still, but the texture is
// still placed so that the frozen effect can be drawn.
void EftStreak_Update(BtlTask *t) {
    EftStreakWork *w = Work(t);
    if (!w->def) return;
    if (!EftFamily_IsStopped(w->objId, kStopType)) {
        const EftStreakDef *d = Def(w);
        // Zero still waits, so a start delay of 2 passes three updates before the first streak. A
        // stop requested in this time takes effect once the countdown is over.
        if (w->startDelay >= kZero) {
            w->startDelay = w->startDelay - kOne;
        } else {
            if (EndModeHit(w)) w->flags |= kStreakEnd;
            // Called on each update, not just the first, so an effect that found the pool full can
            // complete its set later.
            if (!(w->flags & kStreakStopping)) EftStreak_SpawnAll(w);
            if (w->flags & kStreakStopping) {
                // A fade of 0 frames: the effect goes on its next step.
                w->alpha = d->fadeFrames > kZero ? Clamp01(w->fade / d->fadeFrames) : kZero;
                // Lowered after alpha is computed. With 4 fade frames alpha goes 1, 0.75, 0.5,
                // 0.25 and 0, and the effect ends on that fifth update.
                w->fade = w->fade - kOne;
                if (w->fade < kZero) w->flags |= kStreakEnd;
            }
            EftStreak_Step(w);
        }
        if (w->flags & kStreakEnd) {
            // Dropping the alive bit makes Live reject the handle from here on, so a late Stop
            // returns 0.
            w->flags &= ~kStreakAlive;
            BtlTask_SetDead(t);
        }
    }
    // An effect that has just ended must not be the one that places the texture for the others.
    if (!(w->flags & kStreakEnd)) PlaceTexture(w);
}

void EftStreak_PostUpdate(BtlTask *) {}

// Hands the effect's streaks back to the shared pool by clearing their flags, then wipes the work
// record.
void EftStreak_Term(BtlTask *t) {
    EftStreakWork *w = Work(t);
    if (!w) return;
    // At the layer's teardown the manager's term ran first; its pool went with the slot's rewind.
    if (sMgr)
        for (GAddr a = w->head; a;) {
            EftStreak *s = S(a);
            // Read before the link is cleared, or the walk would stop after the first streak.
            a = s->next;
            s->flags = 0;
            s->next = 0;
        }
    memset(w, 0, sizeof(*w));
}

// Ends the effect at once, without the fade that a stop request gets.
void EftStreak_Reset(BtlTask *t, u32) {
    Work(t)->flags &= ~kStreakAlive;
    BtlTask_SetDead(t);
}
