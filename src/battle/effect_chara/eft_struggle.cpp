// The beam struggle and its clash sparks (see battle/effect_chara/eft_struggle.h).
#include "battle/effect_chara/eft_struggle.h"

#include <cstring>

#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_mgr_chr.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_scene.h"
#include "port/core/pending.h"
#include "vu0/vec.h"

// Runs a beam struggle between two fighters, and the clash spark shown where their beams meet. A
// start orders the two hit records by object id and creates the struggle task; each update then
// turns the fighters' clash bias into a meeting point between the two start points and moves the
// beam heads and the spark to suit. Ending only sets a flag, on which the struggle's update
// retires the task, and its term tells the spark to fade. The struggle's manager must exist before
// a start, and a spark also needs its own manager with a loaded emitter set. Side powers kept in
// the struggle's manager feed the camera distances.
const BtlTaskCls gEftStruggleMgrClass =
    BtlTaskCls_Make(EftStruggleMgr_Update, EftStruggleMgr_Init, EftStruggleMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftStruggleClass = BtlTaskCls_Make(EftStruggle_Update, EftStruggle_Init, EftStruggle_Term, nullptr,
                                                     EftStruggle_Reset, EftStruggle_Draw);
const BtlTaskCls gEftClashSparkMgrClass = BtlTaskCls_Make(EftClashSparkMgr_Update, EftClashSparkMgr_Init,
                                                          EftClashSparkMgr_Term, nullptr, EftClashSparkMgr_Reset, nullptr);
const BtlTaskCls gEftClashSparkClass =
    BtlTaskCls_Make(EftClashSpark_Update, EftClashSpark_Init, EftClashSpark_Term, EftClashSpark_PostUpdate,
                    EftClashSpark_Reset, EftClashSpark_Draw);

namespace {
constexpr EftFamilyId kStruggleFamily = EftFamilyId::Struggle, kSparkFamily = EftFamilyId::ClashSpark;
constexpr f32 kCamDist = F32(0x41A00000);   // 20
constexpr f32 kMidDist = F32(0x42200000);   // 40
constexpr f32 kMidPerPower = F32(0x41A00000);  // 20
constexpr f32 kMinCamPower = kHalf;
constexpr f32 kCamPerPower = F32(0x40A00000);  // 5
constexpr f32 kHeadPerWidth = F32(0x41500000);  // 13
constexpr f32 kNear = F32(0x3A83126F);  // 0.001: start points closer than this meet
// Gives both fighters time to enter their clash actions before leaving them counts.
constexpr int kSteadySteps = 5;         // steps before a fighter leaving its clash action ends it
// Set once by an end or a failed init; the struggle's next unpaused update then retires the task.
constexpr s32 kEnded = 0x1;
constexpr int kSparkCls = kEftEmitClsUntagged;
constexpr EftStopType kSparkStop{2};
constexpr int kCommon = 1;
constexpr int kSideModes[2] = {2, 3};  // the scene resets of owner object 0's effects and the others'

// Follows the record to its source, then to the shot slot and its parameters. It gives 0 as soon
// as a link is absent, which callers read as "no shot".
GAddr ShotParam(const EftHitRec *rec) {
    if (!rec || !rec->src) return 0;
    const EftHitSrc *src = Port_Ptr<EftHitSrc>(rec->src);
    const EftShotSlot *slot = EftShot_GetSlot(src->objId, src->slot);
    return slot ? slot->param : 0;
}
int Paused() { return (Battle_WorkFlags() & kBwPaused) != 0; }
void Reset(int mode) { BtlScene_Reset(mode); }
// Owner object 0's effects are reset by mode 2, every other object's by mode 3 (objId + 2 would
// name modes that reset nothing for the fighters of a tag battle past the first two).
int ResetMode(int objId) { return kSideModes[objId != 0]; }
// Matched by position, so the order must follow the fields of EftStruggleNeighbours.
const EftStruggleNeighbours kReal = {BtlCharApi_GetClashBias, BtlCharApi_IsInClashA, ShotParam, EftTechEvt_RequestExpire,
                                     Reset,                   ResetMode,             BtlScene_GetCharScale, Paused};
const EftStruggleNeighbours *sN = &kReal;

// Null while no manager runs; the operations below test it before touching powers or distances.
EftStruggleMgr *sMgr;
EftClashSparkMgr *sSparkMgr;

const EftFamilyKind kStruggleKind = {&gEftStruggleClass, 1, sizeof(EftStruggle), offsetof(EftStruggle, flags)};
const EftFamilyKind kSparkKind = {&gEftClashSparkClass, kEftClashSparkCap, sizeof(EftClashSpark),
                                  offsetof(EftClashSpark, flags)};

EftStruggle *Work(BtlTask *t) { return Port_Ptr<EftStruggle>(t->work); }
EftClashSpark *SparkWork(BtlTask *t) { return Port_Ptr<EftClashSpark>(t->work); }
GAddr SparkState(EftClashSpark *w) { return Port_Addr(&w->state); }
GAddr SparkNodes(EftClashSpark *w) { return Port_Addr(&w->nodes); }
// Gives 0 without a manager, so the address is never formed from a null record.
GAddr SparkSet() { return sSparkMgr ? Port_Addr(&sSparkMgr->set) : 0; }

// A record's power and width from its shot's parameter record; 1.0 without one.
f32 PowerOf(const EftHitRec &r) {
    const GAddr p = sN->shotParam(&r);
    return p ? Port_Ptr<EftShotParam>(p)->f136 : kOne;
}
f32 WidthOf(const EftHitRec &r) {
    const GAddr p = sN->shotParam(&r);
    return p ? Port_Ptr<EftShotParam>(p)->scale : kOne;
}

f32 Clamp01(f32 v) { return v < kZero ? kZero : v > kOne ? kOne : v; }
// Maps the clash bias from -1..1 to a share of 0..1 and holds it at the ends: -0.5 gives 0.25, and
// 1.5 gives 1.
f32 BiasNow() { return Clamp01((sN->clashBias() + kOne) * kHalf); }

// The meeting point at share b between the first record's start point (0) and the second's (1).
void Meet(EftStruggle *w, f32 b) {
    // A plain blend of the two start points: with x at 0 and 40, a share of 0.25 gives 10. It
    // leaves w alone, so callers set that themselves.
    const Vec4 &s0 = w->arg.rec[0].origin, &s1 = w->arg.rec[1].origin;
    const f32 a = kOne - b;
    w->pos.x = s1.x * b + s0.x * a;
    w->pos.y = s1.y * b + s0.y * a;
    w->pos.z = s1.z * b + s0.z * a;
}

// The live struggle: the list's first task, not dead, of the struggle class.
BtlTask *Live() {
    // Only the head of the list is looked at, so the functions built on this act on a single
    // struggle.
    const BtlTaskList *l = sMgr ? EftFamily_List(kStruggleFamily) : nullptr;
    if (!l || !l->head) return nullptr;
    BtlTask *t = Port_Ptr<BtlTask>(l->head);
    if ((t->bits & kBtlTaskDead) || Port_Ptr<BtlTaskCls>(t->cls)->update != BtlTask_Op(EftStruggle_Update))
        return nullptr;
    return t;
}

// Checks a spark address the struggle stored earlier, as the spark may have ended since. The task
// must still run the spark's update, own a work record and carry the alive flag, which the spark's
// term clears.
bool IsLiveSpark(GAddr t) {
    if (!t) return false;
    BtlTask *task = Port_Ptr<BtlTask>(t);
    return Port_Ptr<BtlTaskCls>(task->cls)->update == BtlTask_Op(EftClashSpark_Update) && task->work &&
           (SparkWork(task)->flags & kEftSparkAlive);
}

EftClashSpark *LiveSpark(BtlTask *t) { return EftFamily_Live<EftClashSpark>(&kSparkKind, t); }
}  // namespace

void EftStruggle_SetNeighboursForTest(const EftStruggleNeighbours *n) { sN = n ? n : &kReal; }
EftStruggleMgr *EftStruggle_GetMgr() { return sMgr; }

// ---- manager ----

void EftStruggleMgr_Init(BtlTask *task, u32) {
    sMgr = EftFamily_NewRecord<EftStruggleMgr>();
    if (!sMgr) return;
    // Object ids 0 and 1 with power 1 stand in until a struggle files its own, so the distance
    // getters give usable values early: the middle distance starts at 60.
    sMgr->side[0] = EftStruggleSide{0, kOne};
    sMgr->side[1] = EftStruggleSide{1, kOne};
    sMgr->camDist = kCamDist;
    sMgr->midDist = kMidDist;
    sMgr->maxPower = kOne;
    BtlTaskList *l = EftFamily_Open(kStruggleFamily, task, &kStruggleKind);
    if (!l) {
        // Without a task list the record has no use, so it is given back at once.
        EftFamily_FreeRecord(sMgr);
        return;
    }
    sMgr->list = Port_Addr(l);
}
void EftStruggleMgr_Update(BtlTask *) {}
void EftStruggleMgr_Term(BtlTask *) {
    EftFamily_Close(kStruggleFamily);
    EftFamily_FreeRecord(sMgr);
}

// ---- operations ----

f32 EftStruggle_StartRatio(const Vec4 *pos, const EftHitRec *a, const EftHitRec *b) {
    // Without the manager, or with a record that names no shot (whose power and width the heads
    // need), nothing starts.
    if (!sMgr || !a || !b || !sN->shotParam(a) || !sN->shotParam(b) || !pos) return kZero;
    static EftStruggleArg sArg;  // the init copies it
    std::memset(&sArg, 0, sizeof sArg);
    sArg.pos = *pos;
    // The lower object id becomes record 0, whichever way round the caller passed them. This fixes
    // which fighter a share of 0 belongs to.
    const bool swap = !(a->objId < b->objId);
    sArg.rec[0] = swap ? *b : *a;
    sArg.rec[1] = swap ? *a : *b;
    // Written to the copies, so the caller's records keep their own w.
    sArg.rec[0].origin.w = kOne;
    sArg.rec[1].origin.w = kOne;
    const f32 d = Vec3_Dist(&sArg.rec[1].origin, &sArg.rec[0].origin);
    // The share of the way from the first start point to where its record hit: 30 of 40 units
    // gives 0.75. Start points that nearly coincide give 0.5, which avoids dividing by almost
    // nothing.
    sArg.ratio = d > kNear ? Vec3_Dist(&sArg.rec[0].origin, &sArg.rec[0].pos) / d : kHalf;
    if (!EftFamily_Create(kStruggleFamily, Port_Addr(&sArg))) return kZero;
    return sArg.ratio;
}

// The hit pass's start is noted, as the fighters' requests are, so its tests read the stream.
void EftStruggle_Start(const Vec4 *pos, const EftHitRec *a, const EftHitRec *b) {
    Pending_Note(__func__, 2, a ? a->objId : -1, b ? b->objId : -1);
    EftStruggle_StartRatio(pos, a, b);
}

int EftStruggle_IsActive() {
    const BtlTaskList *l = sMgr ? EftFamily_List(kStruggleFamily) : nullptr;
    // Looser than Live: a struggle already marked dead still counts here for as long as it stays
    // on the list.
    return l && l->head ? 1 : 0;
}

void EftStruggle_End(int winner) {
    BtlTask *t = Live();
    if (!t) return;
    EftStruggle *w = Work(t);
    // Makes a second end harmless, so the losers are not expired or reset twice.
    if (w->flags & kEnded) return;
    w->flags |= kEnded;
    for (const EftHitRec &r : w->arg.rec) {
        // The winner keeps its beam. A value matching neither fighter, such as the -1 the update
        // passes, expires both.
        if (r.objId == winner) continue;
        sN->expire(r.objId);
        sN->sceneReset(sN->resetMode(r.objId));
    }
}

f32 EftStruggle_CamDist(int objId, int mode) {
    if (!sMgr) return kZero;
    // An object on neither side is treated as having power 1.
    f32 power = kOne;
    if (sMgr->side[0].objId == objId) power = sMgr->side[0].power;
    if (sMgr->side[1].objId == objId) power = sMgr->side[1].power;
    if (mode != 0) return kZero;
    // Weak beams stop pulling the camera in at 0.5, so with a scale of 1 the distance is at least
    // 22.5; a power of 2 gives 30.
    if (power < kMinCamPower) power = kMinCamPower;
    return sN->charScale(objId) * (power * kCamPerPower + sMgr->camDist);
}
f32 EftStruggle_GetCamDist(BtlMgrChr *chr, int mode) { return chr ? EftStruggle_CamDist(chr->objId, mode) : kZero; }
// Uses the stronger side so that both beams are allowed for: a largest power of 1.5 gives 40 + 30
// = 70.
f32 EftStruggle_GetMidDist() { return sMgr ? sMgr->midDist + kMidPerPower * sMgr->maxPower : kZero; }

void EftStruggle_SetPower(int side, f32 power) {
    if (!sMgr || side < 0 || side > 1) return;
    sMgr->side[side] = EftStruggleSide{side, power};
    // Must be kept in step with both sides, since EftStruggle_GetMidDist reads only this maximum.
    sMgr->maxPower = sMgr->side[0].power > sMgr->side[1].power ? sMgr->side[0].power : sMgr->side[1].power;
}
f32 EftStruggle_GetPower(int side) { return sMgr && side >= 0 && side <= 1 ? sMgr->side[side].power : kZero; }
void EftStruggle_SetBias(f32 b) {
    // Lasts until the next unpaused update, which derives the share from the clash bias again.
    if (BtlTask *t = Live()) Work(t)->bias = Clamp01(b);
}
f32 EftStruggle_GetBias() {
    BtlTask *t = Live();
    return t ? Work(t)->bias : kZero;
}
void EftStruggle_SetPos(const Vec4 *p) {
    // Like the bias, a position set here is replaced by the next unpaused update.
    if (BtlTask *t = Live(); t && p) Work(t)->pos = *p;
}
void EftStruggle_GetPos(Vec4 *out) {
    if (BtlTask *t = Live(); t && out) *out = Work(t)->pos;
}

// The shape's type decides how its address is read, 0 as a sphere and 1 as a box. Another type, or
// no shape, gives 0.
f32 EftStruggle_GetRecRadius(const EftHitRec *rec) {
    if (!rec || !rec->shape.a) return kZero;
    if (rec->shape.type == 0) return Port_Ptr<EftHitSphere>(rec->shape.a)->radius;
    if (rec->shape.type == 1) return Port_Ptr<EftHitBox>(rec->shape.a)->radius;
    return kZero;
}

// ---- the struggle ----

void EftStruggle_Init(BtlTask *task, u32 arg) {
    auto *w = static_cast<EftStruggle *>(EftFamily_ClearWork(&kStruggleKind, task));
    if (!w) return;
    if (!arg || !sMgr) {
        // With no argument or manager there is nothing to run, so the first unpaused update
        // retires the task.
        w->flags |= kEnded;
        return;
    }
    w->arg = *Port_Ptr<EftStruggleArg>(arg);
    w->bias = w->arg.ratio;
    const EftHitRec &r0 = w->arg.rec[0], &r1 = w->arg.rec[1];
    // The sides take the fighters' object ids here, which the update and EftStruggle_CamDist use
    // to find the right power.
    sMgr->side[0] = EftStruggleSide{r0.objId, PowerOf(r0)};
    sMgr->side[1] = EftStruggleSide{r1.objId, PowerOf(r1)};
    sMgr->maxPower = sMgr->side[0].power > sMgr->side[1].power ? sMgr->side[0].power : sMgr->side[1].power;
    const f32 b = BiasNow();
    // Replaces the start ratio at once, so the struggle opens where the clash bias puts it; the
    // ratio itself serves the caller of EftStruggle_StartRatio.
    w->bias = b;
    Meet(w, b);
    w->pos.w = r1.origin.w;
    static EftClashSparkArg sSpark;
    sSpark = EftClashSparkArg{};
    sSpark.pos = w->pos;
    // The spark faces along the first record's velocity, made unit length.
    Vec3_Normalize(&sSpark.dir, &r0.vel);
    sSpark.scale = kOne;
    BtlTask *spark = EftClashSpark_Create(&sSpark);
    // A 0 here is allowed: the struggle runs on without a spark, and IsLiveSpark turns the 0 down.
    w->spark = spark ? Port_Addr(spark) : 0;
}

void EftStruggle_Update(BtlTask *task) {
    if (sN->paused()) return;
    EftStruggle *w = Work(task);
    // The old count is tested, so the first five unpaused steps (0 to 4) skip the clash check and
    // the sixth is the first to make it.
    const int before = w->frames++;
    const EftHitRec *rec = w->arg.rec;
    // One fighter leaving the clash is enough, and there is then no winner: both beams are
    // expired.
    if (before >= kSteadySteps && (!sN->inClash(rec[0].objId) || !sN->inClash(rec[1].objId))) EftStruggle_End(-1);
    // Comes after the check above, so an end found there retires the task in this same step. An
    // end from elsewhere takes effect at the next unpaused step.
    if (w->flags & kEnded) {
        BtlTask_SetDead(task);
        return;
    }
    // The spark can end before the struggle does, so it is tested afresh on each step before being
    // written to.
    if (IsLiveSpark(w->spark)) {
        EftClashSpark *s = SparkWork(Port_Ptr<BtlTask>(w->spark));
        // Taken before the new meeting point is worked out, so the spark gets the position left by
        // the previous step.
        s->pos = w->pos;
        s->scale = kOne;
    }
    f32 p[2];
    // Powers are matched to records by object id and not by index, as the manager's sides may
    // stand the other way round.
    const bool same = sMgr && sMgr->side[0].objId == rec[0].objId;
    p[0] = !sMgr ? kOne : same ? sMgr->side[0].power : sMgr->side[1].power;
    p[1] = !sMgr ? kOne : same ? sMgr->side[1].power : sMgr->side[0].power;
    const f32 b = BiasNow();
    w->bias = b;
    Meet(w, b);
    w->pos.w = kOne;
    // Each beam's head is held at the meeting point, set back toward its own fighter.
    for (int i = 0; i < 2; i++) {
        // The set-back grows with both power and width: power 1 and width 2 put the head 26 units
        // from the meeting point.
        const f32 len = p[i] * WidthOf(rec[i]) * kHeadPerWidth;
        const Vec4 back{rec[i].origin.x - w->pos.x, rec[i].origin.y - w->pos.y, rec[i].origin.z - w->pos.z, kZero};
        Vec4 u;
        Vec3_Normalize(&u, &back);
        // A record without a beam task has no head to move, but the other one is still handled.
        if (!rec[i].task) continue;
        BtlTask *head = Port_Ptr<BtlTask>(rec[i].task);
        head->pos.x = w->pos.x + u.x * len;
        head->pos.y = w->pos.y + u.y * len;
        head->pos.z = w->pos.z + u.z * len;
    }
}

// The spark fades over its ending frames.
void EftStruggle_Term(BtlTask *task) {
    EftStruggle *w = Work(task);
    // Only asks the spark to stop; it then plays out its ending frames on its own after the
    // struggle is gone.
    if (IsLiveSpark(w->spark)) SparkWork(Port_Ptr<BtlTask>(w->spark))->flags |= kEftSparkStop;
}
// Retires the task without expiring the beams or resetting the scene, which EftStruggle_End does.
void EftStruggle_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }
void EftStruggle_Draw(BtlTask *) {}

// ---- clash sparks ----

GAddr EftClashSpark_GetSet() { return SparkSet(); }
// Bit 0 alone: a spark has the single node 0, set in its init.
int EftClashSpark_GetNodeMask() { return 1; }

void EftClashSparkMgr_Init(BtlTask *task, u32) {
    sSparkMgr = EftFamily_NewRecord<EftClashSparkMgr>();
    if (!sSparkMgr) return;
    if (!EftFamily_Open(kSparkFamily, task, &kSparkKind)) {
        EftFamily_FreeRecord(sSparkMgr);
        return;
    }
    // A pack without a fitting set 616 binds nothing (the set reader says so): no spark starts.
    EftEmit_LoadSet(0, SparkSet(), 0, 0, kCommon, kEftClashSparkEntry);
}
void EftClashSparkMgr_Update(BtlTask *) {
    // Skipped when the set did not bind, as there would be no emitters to prepare.
    if (sSparkMgr && sSparkMgr->set.hdr) EftEmit_BeginFrame(SparkSet());
}
void EftClashSparkMgr_Term(BtlTask *) {
    // Sparks hold the set's address, so their family is closed before the set is freed.
    EftFamily_Close(kSparkFamily);
    if (!sSparkMgr) return;
    EftEmit_FreeSet(SparkSet());
    EftFamily_FreeRecord(sSparkMgr);
}
void EftClashSparkMgr_Reset(BtlTask *, u32) {}

BtlTask *EftClashSpark_Create(const EftClashSparkArg *arg) {
    // Refusing here spares the spark's own code from running without emitter data; callers must
    // accept a null handle.
    if (!arg || !sSparkMgr || !sSparkMgr->set.hdr) return nullptr;
    static EftClashSparkArg sArg;  // the init copies it
    sArg = *arg;
    return EftFamily_Create(kSparkFamily, Port_Addr(&sArg));
}
// The handle passes through LiveSpark first, as in the two setters below, so a stop is aimed at a
// live spark only.
int EftClashSpark_Stop(BtlTask *h) {
    return EftFamily_Control(LiveSpark(h), [](EftClashSpark &w) { w.flags |= kEftSparkStop; });
}
int EftClashSpark_SetPos(BtlTask *h, const Vec4 *p) {
    return EftFamily_Control(LiveSpark(h), [p](EftClashSpark &w) {
        // A null position leaves the spark where it is.
        if (p) w.pos = *p;
    });
}
int EftClashSpark_SetScale(BtlTask *h, f32 s) {
    return EftFamily_Control(LiveSpark(h), [s](EftClashSpark &w) { w.scale = s; });
}

void EftClashSpark_Init(BtlTask *task, u32 arg) {
    auto *w = static_cast<EftClashSpark *>(EftFamily_ClearWork(&kSparkKind, task));
    if (!w) return;
    if (!arg || !sSparkMgr) {
        // The alive flag is not set on this path, so IsLiveSpark turns the spark down from the
        // start.
        w->flags |= kEftSparkEnd;
        return;
    }
    const EftClashSparkArg &a = *Port_Ptr<EftClashSparkArg>(arg);
    w->flags |= kEftSparkAlive;
    w->kind = static_cast<u8>(a.kind);
    w->objId = static_cast<u8>(a.objId);
    w->pos = a.pos;
    Vec4 d = a.dir;
    Vec3_Normalize(&w->dir, &d);
    w->dir.w = kOne;
    w->scale = a.scale;
    w->set = SparkSet();
    EftEmit_InitState(w->set, SparkState(w));
    // The length of the ending, counted only after a stop; until then a spark has no time limit.
    w->life = EftEmit_GetEndFrames(w->set);
    w->mask = 1;
    EftEmit_SetNode(SparkNodes(w), 0, -1, &w->pos);
}

void EftClashSpark_Update(BtlTask *task) {
    EftClashSpark *w = SparkWork(task);
    if (EftFamily_IsStopped(w->objId, kSparkStop)) return;
    {
        // The owner may have moved the spark since the last step, so node 0 is refreshed before
        // anything is spawned from it.
        EftEmit_SetNodePos(SparkNodes(w), 0, &w->pos);
        EftEmit_RefreshFixedNodes(w->objId, SparkNodes(w));
        const u32 types = EftEmit_PartMask(w->set);
        for (int p = 0; p < kEftSetTypes; p++) {
            // Each bit stands for one part type: a mask of 5 visits types 0 and 2 and skips the
            // rest.
            if (!(types & 1u << p)) continue;
            const int n = EftEmit_PartCount(w->set, p);
            for (int g = 0; g < n; g++) {
                // The stop flag is passed in with each query, so the emitter code knows the spark
                // is ending; a result of 0 means this part spawns nothing now.
                const u32 f = EftEmit_GetFlagsFromMask(w->set, SparkState(w), w->objId, p, g, w->flags & kEftSparkStop,
                                                       0, w->mask);
                if (f)
                    EftEmit_Spawn(w->set, SparkState(w), SparkNodes(w), &w->pos, &w->dir, w->objId, 0, kSparkCls, p, g,
                                  f, w->scale);
            }
        }
        // Tested before the stop branch, so the end takes effect one step after it is set. With a
        // life of 3, the third step after a stop sets it and the fourth retires the task.
        if (w->flags & kEftSparkEnd) {
            BtlTask_SetDead(task);
        } else if (w->flags & kEftSparkStop) {
            w->timer = w->timer + kOne;
            if (w->timer >= w->life) w->flags |= kEftSparkEnd;
        }
    }
}

void EftClashSpark_PostUpdate(BtlTask *task) {
    EftClashSpark *w = SparkWork(task);
    if (EftFamily_IsStopped(w->objId, kSparkStop)) return;
    // The first call only sets the posted flag. Later calls update the live particles and clear
    // the mask, so the 1 from init outlasts the first call.
    if (w->flags & kEftSparkPosted) {
        EftEmit_UpdateAlive(w->set, SparkState(w));
        w->mask = 0;
    }
    w->flags |= kEftSparkPosted;
}

void EftClashSpark_Reset(BtlTask *task, u32) {
    EftClashSpark *w = SparkWork(task);
    // A repeated reset must not kill the particles again, though marking the task dead twice is
    // accepted.
    if (!(w->flags & kEftSparkResetDone)) {
        w->flags |= kEftSparkResetDone;
        EftEmit_KillAll(w->set, SparkState(w));
    }
    BtlTask_SetDead(task);
}
// An ended spark's handle is refused from here on (the struggle keeps its address).
void EftClashSpark_Term(BtlTask *task) {
    // The emitter state is closed before the flags are wiped; wiping them is what makes
    // IsLiveSpark fail for an address the struggle still holds.
    EftEmit_TermState(SparkState(SparkWork(task)));
    SparkWork(task)->flags = 0;
}
void EftClashSpark_Draw(BtlTask *) {}
