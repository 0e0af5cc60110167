// Ki bombs (see battle/effect_chara/eft_kibomb.h): the kind-2 manager finds the model in the
// fighter's pack; each bomb flies, bounces, rests, explodes, registers its hit record and places
// its model object.
#include "battle/effect_chara/eft_kibomb.h"

#include <cstring>

#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stage.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "maths/rand.h"
#include "port/core/log.h"
#include "port/core/pending.h"
#include "port/core/platform_random.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Throws two bombs for each request and runs each as a task whose work record carries its whole
// state. The manager's record holds the model address, and a throw is refused unless that manager
// and model exist. Update advances position and timers, then submits a hit record; HandleHits
// later reads the contact bits and position from the task and answers with flags or a new
// velocity, which the next Update acts on. Detonation is therefore a request by flag, carried out
// in Move. UpdateModel places the model from the resulting position and angle. Calls to the
// fighter, stage and scene go through the replaceable table sN.
const BtlTaskCls gEftKiBombMgrClass =
    BtlTaskCls_Make(EftKiBombMgr_Update, EftKiBombMgr_Init, EftKiBombMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftKiBombClass = BtlTaskCls_Make(EftKiBomb_Update, EftKiBomb_Init, EftKiBomb_Term,
                                                   EftKiBomb_HandleHits, EftKiBomb_Reset, EftKiBomb_UpdateModel);
static_assert(sizeof(EftKiBomb) <= 304, "the kind slot's work records");

namespace {
constexpr int kPrevNode = 17;  // the body node the first capsule starts from
constexpr int kBombsPerFire = 2;
constexpr f32 kSpreadSide = F32(0x3E4CCCCC);  // 0.2
constexpr f32 kSpreadUp = F32(0x3E999999);    // 0.3
constexpr f32 kRandDiv = F32(0x4EFFFFFF);     // turns a Port_Rand value into [0, 1]
constexpr f32 kSpinRange = F32(0x41200000);   // 10
constexpr f32 kSpinLow = F32(0x40A00000);     // 5
constexpr f32 kSpinBase = F32(0x42000000);    // 32
constexpr f32 kGravity = kHalf;
constexpr f32 kFlyRadius = F32(0x40A00000);   // 5
constexpr f32 kBlastRadius = F32(0x41E00000); // 28: the explosion's sphere and the opponent trigger
constexpr s16 kMaxLife = 300;
constexpr s16 kBlastFrames = 15;
constexpr s32 kUnkD8 = 3;
// Compared with a strict greater-than before the count is raised, so contacts at counts 0, 1 and 2
// bounce and the fourth contact, at count 3, brings the bomb to rest.
constexpr int kRestBounces = 2;  // bounces before a contact brings the bomb to rest
constexpr int kDegFull = 360;
constexpr int kRestFacings[] = {0, 90, 270};
constexpr f32 kModelScale = F32(0x40600000);  // 3.5
constexpr f32 kModelLift = F32(0x3FC00000);   // 1.5
constexpr f32 kTwo = F32(0x40000000);
constexpr int kSoundA = 27, kSoundB = 17;
constexpr f32 kSoundNear = F32(0x43480000);  // 200
constexpr f32 kSoundFar = F32(0x44BB8000);   // 1500
constexpr s32 kBlastImpactKind = 1;
constexpr u8 kSmallImpact = 1;
constexpr s32 kRecFlags = kEftRecStageChange | 0x200;
constexpr u32 kBounceTags = kEftTagHitStage | kEftTagClamped;

f32 Bottom() { return BtlStage_GetBottom(); }
const EftKiBombNeighbours kReal = {BtlCharApi_GetNodePos, BtlCharApi_GetOpponentObjId, BtlCharApi_GetPos,
                                   Bottom,                BtlScene_IsAnyCharStopped,   BtlScene_IsEffectHidden,
                                   BtlCharApi_GetPlayerObjUnk58, BtlCharApi_PlaySoundAt, EftImpact_SpawnBlast,
                                   EftGndDust_SpawnImpact};
const EftKiBombNeighbours *sN = &kReal;

EftKiBomb *Work(BtlTask *t) { return Port_Ptr<EftKiBomb>(t->work); }
f32 RandUnit() { return f32::fromUint(Port_Rand()) / kRandDiv; }

// Once per manager: a fighter's pack is read once a battle.
void Say(const char *what, const char *why) {
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
             "qor: effect: ki bomb: %s (%s), no bombs are thrown\n", what, why);
}

// Leaves w of the target as it was.
void TakePos(Vec4 *to, const Vec4 &p) {
    to->x = p.x;
    to->y = p.y;
    to->z = p.z;
}

// Needs the request already copied into the record. Both bombs of a throw start from the same
// request, so the random spread and spin drawn here are what set them apart.
void Launch(EftKiBomb *w, GAddr model) {
    const int objId = w->arg.objId;
    sN->nodePos(objId, w->arg.node, &w->pose.start);
    w->pose.pos = w->pose.start;
    sN->nodePos(objId, kPrevNode, &w->pose.prev);
    Vec4 d = w->arg.dir;
    d.x = d.x + Rand_FloatRange(-kSpreadSide, kSpreadSide);
    // Y grows downward here, as the added gravity and the bottom test in Move show, so subtracting
    // tilts the throw upward.
    d.y = d.y - Rand_FloatRange(kZero, kSpreadUp);
    d.z = d.z + Rand_FloatRange(-kSpreadSide, kSpreadSide);
    EftRShot_Unit3(&d);
    // size scales the model only; the hit sphere uses radius, which starts at 5 and grows in the
    // explosion.
    w->size = w->arg.radius;
    w->life = w->arg.life;
    w->speed = w->arg.speed;
    w->blast = kBlastFrames;
    w->maxLife = kMaxLife;
    w->unkD8 = kUnkD8;
    w->gravity = kGravity;
    w->radius = kFlyRadius;
    // Gives 27 to 37 degrees per frame: a draw of 0.5 makes 5 - 5 + 32 = 32. The second draw picks
    // the direction of the roll.
    w->spin = RandUnit() * kSpinRange - kSpinLow + kSpinBase;
    if (RandUnit() >= kHalf) w->spin = -w->spin;
    w->pose.dir.x = d.x * w->speed;
    w->pose.dir.y = d.y * w->speed;
    w->pose.dir.z = d.z * w->speed;
    w->pose.dir.w = d.w;
    w->handle = model ? EftObj_Create(&w->handleBuf, model) : -1;
    // Every negative result becomes -1, because the other methods test for exactly that value.
    // Move then ends such a bomb on its first running update.
    if (w->handle < 0) {
        w->handle = -1;
        return;
    }
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_Translate(&m, &m, &w->pose.pos);
    EftObj_SetMtx(w->handle, &m);
}

f32 DegToRad(int deg) { return EftMath_WrapAngle(f32::fromInt(deg) * kMathfPi / kDegHalfTurn); }

// Runs once per bomb, guarded by the exploded flag in Move. The larger radius reaches the hit
// record in the same update, since AddHit comes after Move.
void Explode(EftKiBomb *w) {
    w->life = 0;
    EftImpactArg a{};
    a.pos = w->pose.pos;
    a.dir = EftVec{kZero, kMinusOne, kZero, kOne};
    a.id = kBlastImpactKind;
    a.objId = w->arg.objId;
    sN->blast(&a, kOne, kOne);
    const int sound = (Port_Rand() & 2) ? kSoundA : kSoundB;
    sN->sound(&w->pose.pos, 0, sound, kSoundNear, kSoundFar);
    w->radius = kBlastRadius;
    w->flags = (w->flags & ~kEftKbmShown) | kEftKbmExploded;
}

// Runs only on frames when no fighter is stopped, so all the counters here count running frames.
// The detonation conditions just set a flag, and the explosion is decided once, below them.
void Move(EftKiBomb *w) {
    w->frame++;
    if (w->handle == -1) w->flags |= kEftKbmEnd;
    // Skipped on the first frame, so the first capsule reaches from the body node to the bomb and
    // covers a target standing between them. Later capsules join the last position to the new one.
    if (w->flags & kEftKbmPrevFollows) w->pose.prev = w->pose.pos;
    w->flags |= kEftKbmPrevFollows;
    EftRShot_Fall(&w->pose.pos, &w->pose.dir, w->gravity);
    if (--w->maxLife <= 0) w->flags |= kEftKbmDetonate;
    // Larger y is lower, so this catches a bomb that has fallen below the stage.
    if (sN->stageBottom() < w->pose.pos.y) w->flags |= kEftKbmDetonate;
    Vec4 opp{};
    sN->charPos(sN->opponent(w->arg.objId), &opp);
    if (Vec3_Dist(&w->pose.pos, &opp) < kBlastRadius) w->flags |= kEftKbmDetonate;
    if (!(w->flags & kEftKbmAtRest)) {
        // The remainder keeps the product's sign, as the roll's own arithmetic does.
        const int turned = (w->frame * w->spin.toInt()) % kDegFull;
        // The angle comes from the total frame count and is not accumulated: frame 13 at spin -30
        // gives -390, whose remainder is -30 degrees. A change of spin therefore affects the angle
        // at once.
        w->angle = DegToRad(turned);
    } else {
        // The requested life runs down only at rest; in flight the 300-frame limit applies
        // instead.
        w->life = (f32::fromInt(w->life) - kOne).toInt();
    }
    if (!(w->flags & kEftKbmExploded)) {
        if (!(w->flags & kEftKbmDetonate) && w->life > 0) return;
        Explode(w);
    }
    // The exploding update counts too: blast goes from 15 to 14 at once and reaches 0 on the
    // fifteenth update, which ends the bomb.
    if (--w->blast <= 0) {
        w->blast = 0;
        w->flags |= kEftKbmEnd;
    }
}

// The record keeps the address of the attack data inside the bomb's work record, so that data must
// stay valid while the record is in use.
void AddHit(BtlTask *task, EftKiBomb *w) {
    EftHitRec *rec = EftRShot_HitRec(task, w->pose, w->arg, &w->atk, kSmallImpact, w->radius);
    if (!rec) return;
    rec->flags |= kRecFlags;
    EftHitList *list = EftHit_GetList();
    // The old count is the index of the new record if the add succeeds. A count that did not grow
    // by exactly one means there is no new record to mark.
    const s32 before = list ? list->count : 0;
    EftHit_Add(rec);
    // The adder takes every attack record as tracked; a bomb at rest is not an incoming shot.
    if (list && list->count == before + 1 && (w->flags & kEftKbmAtRest)) list->rec[before].untracked = 1;
}

// Recognises a bomb by its class's update operation. Dead tasks are turned away as well.
bool IsBomb(const BtlTask *t) {
    if (!t || (t->bits & kBtlTaskDead) || !t->cls) return false;
    return Port_Ptr<BtlTaskCls>(t->cls)->update == BtlTask_Op(EftKiBomb_Update);
}
}  // namespace

void EftKiBomb_SetNeighboursForTest(const EftKiBombNeighbours *n) { sN = n ? n : &kReal; }

// The pack is nested: the model's offset is relative to the outer entry and is checked against
// that entry's size, not the whole pack's. Returns 0 on failure, which Throw takes as no bombs.
GAddr EftKiBomb_FindModel(GAddr charPack, u32 bytes) {
    if (!charPack) return 0;
    u32 start = 0, size = 0;
    const char *why = "";
    EftCharPackEntry e = EftCharPack_Entry(charPack, bytes, kEftKiBombPackEntry, &start, &size, &why);
    if (e != EftCharPackEntry::Found) {
        Say("no pack entry 4 within the fighter's pack", e == EftCharPackEntry::Bad ? why : "missing");
        return 0;
    }
    const GAddr sub = charPack + start;
    u32 mStart = 0, mSize = 0;
    e = EftCharPack_Entry(sub, size, kEftKiBombModelEntry, &mStart, &mSize, &why);
    if (e != EftCharPackEntry::Found) {
        Say("no model within pack entry 4", e == EftCharPackEntry::Bad ? why : "missing");
        return 0;
    }
    return sub + mStart;
}

// Computes v - 2(v.n)n and normalises it; n must have unit length. With v = (0.6, 0.8, 0) and n =
// (0, -1, 0) the dot product is -0.8, d is -1.6 and the result is (0.6, -0.8, 0). The result is
// built locally, so out may be the same vector as an input.
void EftKiBomb_Reflect(Vec4 *out, const Vec4 *v, const Vec4 *n) {
    const f32 d = Vec3_Dot(v, n) * kTwo;
    Vec4 r{v->x - n->x * d, v->y - n->y * d, v->z - n->z * d, kOne};
    EftRShot_Unit3(&r);
    *out = r;
}

// ---- manager ----

void EftKiBombMgr_Init(BtlTask *task, u32 arg) {
    const auto *a = Port_Ptr<EftCharKindArg>(arg);
    u32 *word = Port_Ptr<u32>(task->work);
    *word = BtlPool_Alloc(BtlPool_GetCurrent(), sizeof(EftKiBombRes));
    if (*word) {
        auto *res = Port_Ptr<EftKiBombRes>(*word);
        std::memset(res, 0, sizeof *res);
        const GAddr pack = sN->charPack(a->chr);
        // A pack outside the game heap (the program's own) is taken whole.
        const u32 bytes = pack ? Heap_BytesFrom(pack) : 0;
        res->model = EftKiBomb_FindModel(pack, pack && !bytes ? 0xFFFFFFFFu : bytes);
        res->pack = res->model ? pack : 0;
    }
    // The list is made even when the record or model is absent; Throw checks for both before
    // adding to it.
    EftChar_SetList(a->chr, a->kind, BtlTask_CreateChildList(task, kEftKiBombCap, sizeof(EftKiBomb)));
}

void EftKiBombMgr_Update(BtlTask *) {}

void EftKiBombMgr_Term(BtlTask *task) {
    u32 *word = Port_Ptr<u32>(task->work);
    if (!*word) return;
    BtlPool_Free(BtlPool_GetCurrent(), *word);
    *word = 0;
}

// ---- bombs ----

BtlTask *EftKiBomb_Throw(const EftRArg &arg) {
    static EftRArg sArg;  // the bombs' inits copy it
    sArg = arg;
    BtlTaskList *list = EftChar_GetList(sArg.objId, kEftCharKindKiBlast2);
    // Only a bomb manager's list holds bomb records, and a pack without the model throws nothing.
    const BtlTask *mgr = list && list->parent ? Port_Ptr<BtlTask>(list->parent) : nullptr;
    if (!mgr || mgr->cls != Port_Addr(&gEftKiBombMgrClass)) return nullptr;
    const u32 word = mgr->work ? *Port_Ptr<u32>(mgr->work) : 0;
    if (!word || !Port_Ptr<EftKiBombRes>(word)->model) return nullptr;
    BtlTask *t = nullptr;
    // Each Init copies the shared request, and the caller gets the result of the last add.
    for (int i = 0; i < kBombsPerFire; i++) t = BtlTaskList_AddTail(list, &gEftKiBombClass, Port_Addr(&sArg));
    return t;
}

void EftKiBomb_Fire(FxHitArg2 req) {
    Pending_Note(__func__, 4, req.objId, req.node, req.type, static_cast<int>(req.dir.x.bits));
    EftRArg a;
    // Copies raw bytes, so the request must match EftRArg's layout over that whole size.
    std::memcpy(&a, &req, sizeof a);
    EftKiBomb_Throw(a);
}

// HandleHits reads row 3 of this matrix as the surface normal, so it must be stored before a stage
// contact is answered. Other tasks are ignored because their work records have a different layout.
void EftKiBomb_SetContact(BtlTask *task, const EftMtx *m) {
    if (!IsBomb(task) || !m) return;
    Work(task)->contact = *m;
}

void EftKiBomb_Init(BtlTask *task, u32 arg) {
    EftKiBomb *w = Work(task);
    std::memset(w, 0, sizeof *w);
    // Must come before the early return: Term destroys any handle other than -1, and the cleared
    // record would hold 0.
    w->handle = -1;
    if (!arg) return;
    std::memcpy(&w->arg, Port_Ptr<EftRArg>(arg), sizeof w->arg);
    w->arg.srcId = w->arg.objId;
    const BtlTask *mgr = BtlTask_GetParent(task);
    const u32 word = mgr && mgr->work ? *Port_Ptr<u32>(mgr->work) : 0;
    Launch(w, word ? Port_Ptr<EftKiBombRes>(word)->model : 0);
    w->flags |= kEftKbmShown | kEftKbmHits;
    EftFamily_TagOwner(task, w->arg.objId);
}

// Move goes first so that the hit record has this frame's position and radius. A bomb that ends
// this frame still submits its last record.
void EftKiBomb_Update(BtlTask *task) {
    EftKiBomb *w = Work(task);
    if (sN->anyStopped()) return;
    Move(w);
    if (w->flags & kEftKbmHits) AddHit(task, w);
    if (w->flags & kEftKbmEnd) BtlTask_SetDead(task);
}

// The order of the tests sets priority: a guard wins over a fighter hit, and both win over a
// bounce.
void EftKiBomb_HandleHits(BtlTask *task) {
    EftKiBomb *w = Work(task);
    if (w->handle == -1) return;
    EftObj_SetVisible(w->handle, (w->flags & kEftKbmShown) && !sN->hidden(w->arg.objId, 0));
    const u32 tag = task->tag;
    if (tag & kEftTagGuarded) {
        // A guarded bomb's blast hits nothing.
        TakePos(&w->pose.pos, task->pos);
        w->flags = (w->flags & ~kEftKbmHits) | kEftKbmDetonate;
        return;
    }
    if (tag & kEftTagHitFighter) {
        TakePos(&w->pose.pos, task->pos);
        w->flags |= kEftKbmDetonate;
        return;
    }
    if (!(tag & kBounceTags)) return;
    const Vec4 p = task->pos;
    Vec4 u = w->pose.dir;
    EftRShot_Unit3(&u);
    // Steps back from the contact point by one radius along the path. The dust appears here and
    // the clamped case takes its normal from here, before either branch below sets the final
    // position.
    w->pose.pos.x = p.x - u.x * w->radius;
    w->pose.pos.y = p.y - u.y * w->radius;
    w->pose.pos.z = p.z - u.z * w->radius;
    if (tag & kEftTagHitStage) sN->dust(w->arg.objId, &w->pose.pos, kOne);
    const Vec4 &normal = w->contact.row[3];
    if (w->bounces > kRestBounces) {
        // With velocity and gravity both zero, the fall step in Move no longer shifts the bomb.
        w->pose.dir.x = w->pose.dir.y = w->pose.dir.z = kZero;
        w->gravity = kZero;
        w->spin = kZero;
        w->pose.pos.x = p.x + normal.x * w->radius;
        w->pose.pos.y = p.y + normal.y * w->radius;
        w->pose.pos.z = p.z + normal.z * w->radius;
        // The facing is drawn on the first resting contact only; later contacts would otherwise
        // turn the model at random.
        if (!(w->flags & kEftKbmAtRest)) {
            w->angle = DegToRad(kRestFacings[Port_Rand() % 3]);
            task->tag &= ~kEftTagHitStage;
        }
        w->flags |= kEftKbmAtRest;
        return;
    }
    Vec4 n = normal;
    if (tag & kEftTagClamped) {
        // At a clamp the normal points from the bomb to the world origin instead of coming from
        // the contact matrix. A bomb at (300, 0, 400) gets (-0.6, 0, -0.8) and bounces inward.
        // This also applies when the stage bit is set too.
        n = Vec4{-w->pose.pos.x, -w->pose.pos.y, -w->pose.pos.z, w->pose.pos.w};
        EftRShot_Unit3(&n);
    }
    Vec4 r;
    EftKiBomb_Reflect(&r, &u, &n);
    // Three bounces leave a half, a quarter and an eighth of the thrown speed. The velocity below
    // is rebuilt from this value, so speed gained from gravity is dropped at each bounce.
    w->speed = w->speed * kHalf;
    w->spin = w->spin * kHalf;
    // The extra unit leaves a gap between sphere and surface: with the flight radius of 5 the
    // centre is placed 6 away.
    const f32 off = w->radius + kOne;
    w->pose.pos.x = p.x + n.x * off;
    w->pose.pos.y = p.y + n.y * off;
    w->pose.pos.z = p.z + n.z * off;
    w->pose.dir.x = r.x * w->speed;
    w->pose.dir.y = r.y * w->speed;
    w->pose.dir.z = r.z * w->speed;
    w->bounces++;
    // Without this the same contact would be answered again in the next post-update.
    task->tag &= ~kBounceTags;
}

void EftKiBomb_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }

void EftKiBomb_Term(BtlTask *task) {
    EftKiBomb *w = Work(task);
    if (w->handle != -1) EftObj_Destroy(w->handle);
    // Marks the model as gone, so a repeated call does not destroy it twice.
    w->handle = -1;
}

// Translation comes last, so the position is neither scaled nor rotated. Since y grows downward,
// the added 1.5 sets the model slightly below the centre of the hit sphere.
void EftKiBomb_UpdateModel(BtlTask *task) {
    EftKiBomb *w = Work(task);
    if (w->handle == -1) return;
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_ScaleDiagUniform(&m, &m, w->size * kModelScale);
    Mtx_RotateX(&m, &m, EftMath_WrapAngle(-w->angle));
    const Vec4 at{w->pose.pos.x, w->pose.pos.y + kModelLift, w->pose.pos.z, kOne};
    Mtx_Translate(&m, &m, &at);
    EftObj_SetMtx(w->handle, &m);
}
