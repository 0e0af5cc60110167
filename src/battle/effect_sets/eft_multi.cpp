// Multi shots (see battle/effect_sets/eft_multi.h): the group with the set and disc images, the
// shot's phases, its discs (made, released, thrown, marked and killed) and its ending.
#include "battle/effect_sets/eft_multi.h"

#include <cstring>

#include "battle/effect/eft_math.h"
#include "battle/effect_chara/eft_disc.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_shot_kinds.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "maths/mathf.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"

// Throws a technique's discs one at a time as the fighter's events come in. The group task holds
// the part set and the disc images, and each shot task below it keeps its phase, aim, flags and
// disc slots in its own work area. An update moves the phase, then makes, releases or kills discs,
// then walks the set's parts, and last decides whether the shot is over. The post-update turns the
// results left on the task into flags that the next update reads. A shot dies once it is finished
// and its disc slots are empty.
const BtlTaskCls gEftMultiMgrClass =
    BtlTaskCls_Make(EftMultiMgr_Update, EftMultiMgr_Init, EftMultiMgr_Term, nullptr, EftMultiMgr_Reset, nullptr);
const BtlTaskCls gEftMultiClass =
    BtlTaskCls_Make(EftMulti_Update, EftMulti_Init, EftMulti_Term, EftMulti_PostUpdate, EftMulti_Reset, EftMulti_Draw);

namespace {
static_assert(sizeof(EftMultiMgr) <= 8192, "the group task's work area");

// The odd phases last until the end of the following update, which adds one to them. A start event
// seen in update N sets 1, update N+1 turns it into 2, and update N+2 is the first whose switch
// can take the fire event. After kEnded the value becomes 6, which no case handles, so the phase
// rests there.
enum Phase : u8 { kWaitStart = 0, kStarted = 1, kWaitFire = 2, kFired = 3, kWaitEnd = 4, kEnded = 5 };

constexpr u32 kEvtLone = 0x40;          // a disc made between fire events
constexpr u32 kEvtNotLone = 0x4 | 0x10 | 0x20;
constexpr int kHandSlot = 0, kMuzzleSlot = 1;
constexpr int kBodyNode = 17, kSwingNode = 21;
constexpr int kAnyNode = 5;  // parts the discs play, not the shot
constexpr s16 kTexTechA = 514, kTexTechB = 344, kLastHitTech = 419;
// The constants are given as bit patterns because some lie one step below the nearest float of the
// round decimal: 0.1f would be 0x3DCCCCCD, not 0x3DCCCCCC. Rewriting them as decimals would change
// results.
constexpr f32 kHeldGrow = F32(0x3DCCCCCC);    // 0.099999994 s
constexpr f32 kFade = F32(0x3F666666);        // 0.89999998
constexpr f32 kBank = F32(0x40600000);        // 3.5
constexpr f32 kSpinBase = F32(0x3E051EB8);    // 0.13
constexpr f32 kSpinRand = F32(0x3C23D70A);    // 0.0099999998
constexpr f32 kRandDiv = F32(0x4EFFFFFF);     // 2^31 - 128
constexpr f32 kGrowSlow = F32(0x3EB33333);    // 0.34999999
constexpr f32 kGrowQuarter = F32(0x3E800000);  // 0.25
constexpr f32 kGrowQuick = F32(0x3D23D70A);   // 0.039999999
constexpr f32 kGrowFifth = F32(0x3E4CCCCC);   // 0.19999999

EftMulti *Work(BtlTask *t) { return Port_Ptr<EftMulti>(t->work); }
EftShotSlot *Slot(const EftMulti *w) { return w->src ? Port_Ptr<EftShotSlot>(w->src) : nullptr; }
// Null when the shot has no slot or the slot has no parameters, so callers must test the result
// before reading it.
const EftShotParam *Param(const EftMulti *w) {
    const EftShotSlot *s = Slot(w);
    return s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
}
GAddr Addr(const void *p) { return Port_Addr(p); }
// The group is found through the task tree, as the shot's parent, and not through a stored
// pointer.
EftMultiMgr *Group(const BtlTask *shot) {
    const BtlTask *g = BtlTask_GetParent(shot);
    return g && g->work ? Port_Ptr<EftMultiMgr>(g->work) : nullptr;
}
BtlTask *Disc(const EftMultiPiece &p) { return p.disc ? Port_Ptr<BtlTask>(p.disc) : nullptr; }
bool Has(int objId, u32 bits) { return EftShot_TestBits(objId, bits) != 0; }
// Bit 0x40 counts only when none of 0x4, 0x10 and 0x20 is set with it: 0x40 alone passes, 0x50
// does not.
bool Lone(int objId) { return Has(objId, kEvtLone) && !Has(objId, kEvtNotLone); }
Vec4 NodePos(int objId, int node) {
    Vec4 v;
    BtlCharApi_GetNodePos(objId, node, &v);
    return v;
}

// Held-disc presets by technique: palette, growth, hand and the scale given at the release.
void Preset(EftDiscArg &a, f32 &releaseScale, s16 id, int n) {
    // n is the number of discs the shot has made so far, so the first disc gets 0. An id without a
    // case keeps the values the caller put in, and 403 keeps the caller's growth.
    switch (id) {
    case 392:
        a.texB = 0;
        a.grow = kGrowSlow;
        a.hand = n % 2;
        releaseScale = f32::fromInt(5);
        break;
    case 343:
        a.texB = 1;
        a.grow = n == 0 ? kGrowQuarter : kGrowQuick;
        // The hand runs 1, 1, 0, 1, 0 for n from 0 to 4: the second disc repeats the first one's
        // hand before the alternation starts.
        a.hand = n < 2 ? 1 : n % 2;
        releaseScale = f32::fromInt(4);
        break;
    case 403:
        a.texB = 2;
        // Starts with hand 1 and alternates: 1, 0, 1, 0.
        a.hand = 1 - n % 2;
        releaseScale = kOne;
        break;
    case 404:
        a.texB = 3;
        a.grow = n == 0 ? kGrowFifth : kGrowQuick;
        a.hand = 1 - n % 2;
        releaseScale = f32::fromInt(5);
        break;
    default: break;
    }
}

// Goes through the part types present in the set's mask and asks, for each part, which spawn flags
// apply now. Zero flags mean the part is left alone in this update.
void WalkParts(int objId, BtlTask *task, int reset) {
    EftMulti *w = Work(task);
    const GAddr set = w->set, emit = Addr(&w->emit);
    const u32 mask = EftEmit_PartMask(set);
    for (int t = 0; t < kEftSetTypes; t++) {
        if (!(mask & (1u << t))) continue;
        const int n = EftEmit_PartCount(set, t);
        for (int j = 0; j < n; j++) {
            const EftEmitDef *d = EftEmit_GetDef(set, t, j);
            if (!d || d->node == kAnyNode) continue;
            // This default survives only in a normal walk of a shot that was already reset, so
            // such a shot stops its parts whatever the events say.
            u32 f = kEftSpawnStop;
            if (reset) f = EftEmit_GetResetFlags(set, emit, t, j);
            else if (!(w->flags & kMultiReset))
                f = EftEmit_GetFlagsFromReq(set, emit, objId, t, j, w->flags & kMultiEnding, w->flags & kMultiEndNow);
            if (f) EftEmit_SpawnOwn(set, emit, Addr(&w->node), &w->head, &w->dir, t, j, f, w->scale);
        }
    }
}
}  // namespace

// ---- The slot's group ------------------------------------------------------------------------------

void EftMultiMgr_Init(BtlTask *task, u32 slot) {
    // The shared set-up comes first because it provides the work area; if that is still zero
    // afterwards there is nothing to fill.
    EftShotSetGroup_Init(task, slot, sizeof(EftMulti), kEftMultiShots, "multi shot");
    if (!task->work || !slot) return;
    EftMultiMgr *g = Port_Ptr<EftMultiMgr>(task->work);
    // Cleared for all techniques, since just two ids load images below and the rest must find an
    // empty set here.
    std::memset(&g->tex, 0, sizeof g->tex);
    const EftShotSlot *s = Port_Ptr<EftShotSlot>(slot);
    const EftShotParam *p = s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
    if (p && s->pack && (p->id == kTexTechA || p->id == kTexTechB))
        if (const GAddr e = BtlScene_GetPackEntry(s->pack, 1)) EftTexSet_Load32(&g->tex, e);
}
void EftMultiMgr_Update(BtlTask *task) { EftShotSetGroup_Update(task); }
void EftMultiMgr_Term(BtlTask *task) { EftShotSetGroup_Term(task); }
void EftMultiMgr_Reset(BtlTask *, u32) {}

// ---- The shot --------------------------------------------------------------------------------------

void EftMulti_Init(BtlTask *task, u32 slot) {
    EftMulti *w = Work(task);
    // Flags, timer, disc count and disc slots all rely on starting at zero.
    std::memset(static_cast<void *>(w), 0, sizeof *w);
    task->chr = kWaitStart;
    w->src = slot;
    const EftShotSlot *s = Slot(w);
    const EftShotParam *p = Param(w);
    w->objId = s ? s->arg.objId : 0;
    w->superShot = p && p->kind != 0;
    if (p) {
        w->speed = p->speed;
        w->homing = p->turn;
        w->scale = p->scale;
        // Chooses between the two ways of throwing: held discs are made first and let go at a fire
        // event, the others are made at the fire event already flying.
        if (p->flags & 0x8000) w->flags |= kMultiHeld;
    }
    // The set has to be known before the next two calls, which build the emitter state and the
    // wind-down length from it.
    w->set = EftShotSetGroup_Set(task);
    EftEmit_InitState(w->set, Addr(&w->emit));
    w->life = EftEmit_GetEndFrames(w->set);
    EftShotScheme_FillHitSrc(&w->hit, Slot(w));
    BtlTask_SetOwnerTag(task, w->objId != 0 ? kBtlTaskTagSide1 : kBtlTaskTagSide0);
    // With both flags set and no disc in the slots, the first update that is not stopped marks the
    // task dead.
    if (!p) w->flags |= kMultiEnding | kMultiFinished;  // nothing to throw
}

void EftMulti_Update(BtlTask *task) {
    EftMulti *w = Work(task);
    const int objId = w->objId;
    // A stopped fighter freezes the whole shot: phase, discs, parts and timer all stand still.
    if (BtlScene_IsCharStopped(objId)) return;
    // Refreshed before the phases run, because the aim and the muzzle position below are read from
    // these nodes.
    EftEmit_UpdateNodesReq(w->src, Addr(&w->node));
    // Entered until the first start or fire event. A shot that meets fire first skips the start
    // phases and goes straight to waiting for fire.
    if (!(w->flags & kMultiStarted)) {
        if (Has(objId, kEftEvtStart)) {
            task->chr = kWaitStart;
            w->flags |= kMultiStarted;
        } else if (Has(objId, kEftEvtFire)) {
            task->chr = kWaitFire;
            w->flags |= kMultiStarted;
        }
    }
    // Read after the block above, so a shot opened by a fire event counts as waiting here, becomes
    // kFired in the switch and is not pushed on before the next update.
    const u8 phaseBefore = task->chr;
    if (w->flags & kMultiStarted) {
        switch (task->chr) {
        case kWaitStart:
            if (Has(objId, kEftEvtStart)) {
                EftAim_GetDir(&w->dir, &w->node.n[kHandSlot][0].pos, objId);
                task->chr = kStarted;
            }
            break;
        case kWaitFire:
            if (Has(objId, kEftEvtFire)) {
                w->origin = w->node.n[kMuzzleSlot][0].pos;
                w->head = w->origin;
                w->tail = NodePos(objId, kBodyNode);
                // The head must be set first, as the aim is taken from it, and the velocity below
                // needs the resulting direction.
                if (EftShotSlot *s = Slot(w)) EftShotScheme_AimKeep(&w->hit, s, &w->dir, &w->head, objId);
                w->vel = Vec4{w->dir.x * w->speed, w->dir.y * w->speed, w->dir.z * w->speed, kZero};
                task->chr = kFired;
            }
            break;
        case kWaitEnd:
            if (Has(objId, kEftEvtEnd)) {
                // The end event is remembered so that a later interruption lets the shot wind down
                // instead of cutting it off.
                w->flags |= kMultiEnding | kMultiEndEvent;
                task->chr = kEnded;
            }
            break;
        default: break;
        }
    }
    // UpdatePieces must stay on the left of the test: it is what makes and releases discs, and it
    // would be skipped until all were fired if the flag were tested first.
    if (!EftMulti_UpdatePieces(objId, task) && (w->flags & kMultiAllFired)) w->flags |= kMultiEnding;
    // This comes after the discs were handled, so they see an interruption in the next update,
    // while the parts walked below see it at once.
    if (Has(objId, kEftEvtInterrupted)) {
        w->flags |= kMultiEnding;
        if (!(w->flags & kMultiEndEvent)) w->flags |= kMultiEndNow;
    }
    WalkParts(objId, task, 0);
    if (phaseBefore == kStarted || phaseBefore == kFired || phaseBefore == kEnded) task->chr = phaseBefore + 1;

    // Counts updates, not seconds. With a life of 3 the third ending update sets kMultiFinished,
    // and the task can be marked dead in the one after.
    if (w->flags & kMultiEnding) w->timer = w->timer + kOne;
    bool anyDisc = false;
    for (const EftMultiPiece &p : w->piece) anyDisc = anyDisc || p.disc;
    // A finished shot still waits for its discs, because their slots are emptied by its own
    // update.
    if ((w->flags & kMultiFinished) && !anyDisc) BtlTask_SetDead(task);
    else if ((w->flags & kMultiEnding) && ((w->flags & kMultiEndNow) || w->timer >= w->life))
        w->flags |= kMultiFinished;
}

void EftMulti_PostUpdate(BtlTask *task) {
    EftMulti *w = Work(task);
    if (BtlScene_IsCharStopped(w->objId)) return;
    EftEmit_UpdateAlive(w->set, Addr(&w->emit));
    if (task->result & kShotResultPlaced) {
        EftShotScheme_Place(task, &w->head, &w->tail);
        w->flags |= kMultiPlaced;
    }
    // Ends without kMultiEndNow, so the timer still runs its full length.
    if (task->result & kShotResultStopped) w->flags |= kMultiEnding;
}

void EftMulti_Reset(BtlTask *task, u32) {
    EftMulti *w = Work(task);
    // The flag keeps a second reset from killing the parts again; marking the task dead is
    // repeated without harm to the flags.
    if (!(w->flags & kMultiReset)) {
        w->flags |= kMultiReset;
        EftEmit_KillAll(w->set, Addr(&w->emit));
    }
    BtlTask_SetDead(task);
}

void EftMulti_Term(BtlTask *task) {
    EftMulti *w = Work(task);
    EftEmit_TermState(Addr(&w->emit));
    if (w->superShot) EftShot_SetHeldFlagA8(w->objId);
}

void EftMulti_Draw(BtlTask *) {}

// ---- Discs -----------------------------------------------------------------------------------------

EftMultiPiece *EftMulti_AllocPiece(EftMulti *w) {
    // Takes the first slot without a disc and wipes it, so a released mark from the previous disc
    // cannot carry over. Null means that all slots are in use.
    for (EftMultiPiece &p : w->piece)
        if (!p.disc) {
            p = EftMultiPiece{};
            return &p;
        }
    return nullptr;
}

void EftMulti_FirePiece(int objId, BtlTask *task) {
    EftMulti *w = Work(task);
    const EftShotParam *prm = Param(w);
    EftMultiPiece *piece = prm ? EftMulti_AllocPiece(w) : nullptr;
    if (!piece) return;  // ten discs already, or no parameters
    EftDiscArg a{};
    a.src = w->src;
    a.set = w->set;
    a.dir = w->dir;
    a.scale = prm->scale;
    a.speed = prm->speed;
    // The parameter counts steps, and the disc is given seconds.
    a.life = f32::fromInt(prm->life) / kEftStepsPerSec;
    a.grow = kHeldGrow;
    a.fade = kFade;
    a.turn = prm->turn;
    a.bank = kBank;
    a.objId = static_cast<u8>(objId);
    a.kind = kDiscSetHeld;
    if (!(w->flags & kMultiHeld)) {
        a.kind = kDiscSetFlying;
        a.grow = kZero;
        a.pos = w->node.n[kMuzzleSlot][0].pos;
        Vec4 rot;
        BtlCharApi_GetRot(objId, &rot);
        // Turning by minus the fighter's yaw brings the swing into the fighter's own frame, so the
        // same arm movement gives the same roll whichever way the fighter faces.
        const f32 c = Port_cosf(-rot.y), s = Port_sinf(-rot.y);
        const Vec4 sw = {w->swingStart.x - w->swingEnd.x, w->swingStart.y - w->swingEnd.y,
                         w->swingStart.z - w->swingEnd.z, kZero};
        const Vec4 turned = {sw.x * c + sw.z * s, sw.y, sw.z * c - sw.x * s, kZero};
        Vec4 d;
        Vec3_Normalize(&d, &turned);
        // The roll is in turns, not radians. With yaw 0 and a start minus end of (1, 0, 0),
        // atan2(1, 0) is a quarter circle and the roll is 0.25. Height plays no part in the angle.
        a.roll = prm->id == kTexTechA ? kZero : Port_atan2f(d.x, -d.z) / kMathfTwoPi;
        if (prm->id == kLastHitTech) a.lastHit = 1;
    } else {
        Preset(a, w->releaseScale, prm->id, w->count);
    }
    BtlTask *disc = EftDisc_Create(&a);
    // A failed creation leaves the count and the slot as they were, so the next attempt uses the
    // same disc number.
    if (!disc) return;
    if (prm->id == kTexTechA || prm->id == kTexTechB) {
        EftMultiMgr *g = Group(task);
        EftDisc_SetModelTex(disc, g ? Addr(&g->tex) : 0, 0, 0);
        if (prm->id == kTexTechA) {
            const f32 r = f32::fromInt(static_cast<s32>(Port_Rand())) / kRandDiv;
            // r = 0 gives -0.13 pi and r = 1 gives -0.14 pi, so the discs spin the same way at
            // slightly different rates.
            EftDisc_SetSpin(disc, (r * kSpinRand + kSpinBase) * -kMathfPi);
        }
    }
    piece->disc = Addr(disc);
    piece->flags |= kPieceMade;
    w->count++;
    // The count includes the disc just made. With shots at 5, the fifth disc gets the last-hit
    // mark and sets kMultiAllFired; a single-disc shot sets just the flag.
    if (w->count == prm->shots) {
        if (prm->shots > 1) EftDisc_SetLastHit(disc, 1);
        w->flags |= kMultiAllFired;
    }
}

// Returns 1 while a disc lives, and the caller uses that to tell when the shot has run out.
int EftMulti_UpdatePieces(int objId, BtlTask *task) {
    EftMulti *w = Work(task);
    if (w->flags & kMultiHeld) {
        if (Has(objId, kEftEvtStart)) {
            EftMulti_FirePiece(objId, task);
        } else {
            if (Lone(objId)) EftMulti_FirePiece(objId, task);
            if (Has(objId, kEftEvtFire))
                for (EftMultiPiece &p : w->piece) {
                    if (!EftDisc_IsAlive(Disc(p)) || (p.flags & kPieceReleased)) continue;
                    // The phase switch runs before this in the same update, so a fire event the
                    // shot was waiting for releases the disc along the aim just taken.
                    EftDisc_Release(Disc(p), &w->dir);
                    EftDisc_SetScale(Disc(p), w->releaseScale);
                    p.flags |= kPieceReleased;
                    break;  // one disc a fire event
                }
        }
    } else if (Has(objId, kEftEvtStart)) {
        w->swingStart = NodePos(objId, kSwingNode);
    } else {
        // A lone event moves the swing's start, so the next disc rolls with the latest stroke and
        // not with the first one.
        if (Lone(objId)) w->swingStart = NodePos(objId, kSwingNode);
        if (Has(objId, kEftEvtFire)) {
            w->swingEnd = NodePos(objId, kSwingNode);
            EftMulti_FirePiece(objId, task);
        }
    }
    int any = 0;
    for (EftMultiPiece &p : w->piece) {
        BtlTask *d = Disc(p);
        if (EftDisc_IsAlive(d)) {
            if (w->flags & kMultiEndNow) EftDisc_SetFlag200(d);
            if (w->flags & kMultiEnding) EftDisc_Kill(d);
        }
        // Asked again after the kill above. Dropping the address frees the slot and keeps the shot
        // from using a disc that is gone.
        if (!EftDisc_IsAlive(d)) p.disc = 0;
        else any = 1;
    }
    return any;
}

// ---- The kind's row --------------------------------------------------------------------------------

namespace {
// Pairs the group class with the shot class, so that a caller can create both from one row.
const EftShotKind kMultiKind = {&gEftMultiMgrClass, &gEftMultiClass};
}
const EftShotKind *EftShotKind_Multi() { return &kMultiKind; }
