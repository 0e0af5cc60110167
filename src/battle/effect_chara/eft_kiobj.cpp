// Ki objects (see battle/effect_chara/eft_kiobj.h): the kind-1 manager binds the model and the
// fragments' texture of the fighter's pack; each object flies, turns, breaks into its fragments,
// registers its hit record and places its model.
#include "battle/effect_chara/eft_kiobj.h"

#include <cstring>

#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_math.h"
#include "battle/effect/eft_spr.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stage.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/pending.h"
#include "port/core/platform_random.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

const BtlTaskCls gEftKiObjMgrClass =
    BtlTaskCls_Make(EftKiObjMgr_Update, EftKiObjMgr_Init, EftKiObjMgr_Term, nullptr, nullptr, nullptr);
// Update moves the object and registers its hit, PostUpdate then acts on the contact and turn bits
// found in the task's tag, and Draw places the model and the fragments.
const BtlTaskCls gEftKiObjClass =
    BtlTaskCls_Make(EftKiObj_Update, EftKiObj_Init, EftKiObj_Term, EftKiObj_PostUpdate, EftKiObj_Reset, EftKiObj_Draw);
static_assert(sizeof(EftKiProp) <= 480, "the kind slot's work records");

namespace {
constexpr int kPrevNode = 17;
constexpr f32 kRandDiv = F32(0x4EFFFFFF);     // turns a Port_Rand value into [0, 1]
constexpr f32 kRandDivUp = F32(0xCEFFFFFF);   // into [-1, 0]: upward
constexpr f32 kSpinRange = F32(0x41200000);   // 10
constexpr f32 kSpinLow = F32(0x40A00000);     // 5
constexpr f32 kSpinBase = F32(0x42000000);    // 32
constexpr f32 kRadiusPerScale = F32(0x40A00000);  // 5
constexpr f32 kGravity = kHalf;
constexpr s16 kFragFrames = 15;
constexpr int kDegFull = 360;
constexpr f32 kFragSpeed = F32(0x40800000);   // 4
constexpr f32 kFragLift = F32(0x3FA66666);    // 1.3
constexpr f32 kFragSize = F32(0x3ECCCCCC);    // 0.4
constexpr f32 kSizeUnit = F32(0x45800000);    // 4096: sprite size in 12-bit fixed point
constexpr f32 kTwo = F32(0x40000000);
constexpr int kGrey = 128;
constexpr int kFragPixels = 64;
constexpr int kClutShift = 37;  // the palette's place in the texture word
constexpr u32 kContactBits = 0x3F;
constexpr u32 kReflected = 0x80;
constexpr u8 kSmallImpact = 1;
constexpr s32 kRecFlags = kEftRecGroundDust;

f32 Bottom() { return BtlStage_GetBottom(); }
const EftKiObjNeighbours kReal = {BtlCharApi_GetNodePos,     BtlCharApi_GetOpponentObjId, BtlCharApi_GetDeflectDir,
                                  Bottom,                    BtlScene_IsAnyCharStopped,   BtlScene_IsEffectHidden,
                                  BtlCharApi_GetPlayerObjUnk58};
const EftKiObjNeighbours *sN = &kReal;

EftKiProp *Work(BtlTask *t) { return Port_Ptr<EftKiProp>(t->work); }
f32 RandUnit() { return f32::fromUint(Port_Rand()) / kRandDiv; }

// The manager's work is one word, the address of its resource block, or 0 when the allocation
// failed. Objects reach the shared model and texture through their parent this way.
EftKiPropRes *ResOf(const BtlTask *mgr) {
    const u32 word = mgr && mgr->work ? *Port_Ptr<u32>(mgr->work) : 0;
    return word ? Port_Ptr<EftKiPropRes>(word) : nullptr;
}

void Say(const char *what, const char *why) {
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
             "qor: effect: ki object: %s (%s), no objects are thrown\n", what, why);
}

void TakePos(EftKiProp *w, const BtlTask *t) {
    w->pose.pos.x = t->pos.x;
    w->pose.pos.y = t->pos.y;
    w->pose.pos.z = t->pos.z;
}

// The y part is drawn from [-1, 0] and the others from [-1, 1], so the fragments burst upwards, y
// growing downwards here. The vertical speed factor is 4 * 1.3 = 5.2 against 4 sideways.
void Break(EftKiProp *w, const Vec4 &p) {
    for (EftKiPropFrag &f : w->frag) {
        f.pos = p;
        f.vel.x = kTwo * RandUnit() - kOne;
        f.vel.y = f32::fromUint(Port_Rand()) / kRandDivUp;
        f.vel.z = kTwo * RandUnit() - kOne;
        f.vel.w = kOne;
        EftRShot_Unit3(&f.vel);
        f.vel.x = f.vel.x * kFragSpeed;
        f.vel.y = f.vel.y * kFragSpeed * kFragLift;
        f.vel.z = f.vel.z * kFragSpeed;
        // From here on w is no part of the velocity: it is the fragment's size factor, 0.5 to 1,
        // which Draw reads. It has to be set after the unit step, which is given the whole vector.
        f.vel.w = RandUnit() * kHalf + kHalf;
    }
    w->flags |= kEftKoFragsFlying;
}

void Step(EftKiProp *w) {
    w->frame++;
    // An object that got no model ends on its first step, which also covers an init without an
    // argument.
    if (w->modelObj == -1) w->flags |= kEftKoEnd;
    if (!(w->flags & kEftKoBroken)) {
        // The first step keeps the `prev` that Init read from node 17; from the second step on,
        // `prev` is the position before the move. The flag is set after this test for that reason.
        if (w->flags & kEftKoPrevFollows) w->pose.prev = w->pose.pos;
        w->flags |= kEftKoPrevFollows;
        EftRShot_Fall(&w->pose.pos, &w->pose.dir, w->gravity);
        // One that met nothing would fly on until a scene reset, holding its task: it ends below
        // the arena.
        if (sN->stageBottom() < w->pose.pos.y) w->flags |= kEftKoEnd;
    }
    // The angle comes from the frame count and the truncated rate, so no error builds up. At rate
    // 32.7 and frame 12 it is 12 * 32 = 384, which leaves 24 degrees; a negative rate leaves -24,
    // which the wrap accepts.
    const int turned = (w->frame * w->spinRate.toInt()) % kDegFull;
    w->spin = EftMath_WrapAngle(f32::fromInt(turned) * kMathfPi / kDegHalfTurn);
    // Tested before the countdown, so the end comes one step after the timer runs out. Starting
    // from 15, the fragments move on 14 steps, the 15th clears their flag and the 16th ends the
    // object.
    if (w->fragTimer <= 0) w->flags |= kEftKoEnd;
    if (!(w->flags & kEftKoFragsFlying)) return;
    if (--w->fragTimer <= 0) {
        w->fragTimer = 0;
        w->flags &= ~kEftKoFragsFlying;
        return;
    }
    for (EftKiPropFrag &f : w->frag) EftRShot_Fall(&f.pos, &f.vel, w->gravity);
}

// Runs after Step, so the record is built from this frame's pose. The owner is read from w->arg,
// which PostUpdate rewrites when the object is turned.
void AddHit(BtlTask *task, EftKiProp *w) {
    EftHitRec *rec = EftRShot_HitRec(task, w->pose, w->arg, &w->atk, kSmallImpact, w->radius);
    if (!rec) return;
    rec->flags |= kRecFlags;
    rec->ownerWords[1] = (w->flags & kEftKoTurned) ? 1 : 0;
    EftHit_Add(rec);
}

// Serves both levels: pack entry 3 is itself a pack of the same layout, so the size found for the
// outer entry becomes the extent that bounds the inner ones.
bool Entry(GAddr pack, u32 bytes, int entry, const char *what, GAddr *at, u32 *size) {
    u32 start = 0;
    const char *why = "";
    const EftCharPackEntry e = EftCharPack_Entry(pack, bytes, entry, &start, size, &why);
    if (e == EftCharPackEntry::Found) {
        *at = pack + start;
        return true;
    }
    Say(what, e == EftCharPackEntry::Bad ? why : "missing");
    return false;
}
}  // namespace

void EftKiObj_SetNeighboursForTest(const EftKiObjNeighbours *n) { sN = n ? n : &kReal; }

// `model` is written last, once the model, the texture entry and the texture load have all
// succeeded. A non-zero model therefore means the block is complete, and EftKiObj_Throw tests just
// that.
void EftKiObj_LoadPack(EftKiPropRes *res, GAddr charPack, u32 bytes) {
    std::memset(res, 0, sizeof *res);
    if (!charPack) return;
    GAddr sub = 0, model = 0, tex = 0;
    u32 subSize = 0, modelSize = 0, texSize = 0;
    if (!Entry(charPack, bytes, kEftKiObjPackEntry, "no pack entry 3 within the fighter's pack", &sub, &subSize))
        return;
    if (!Entry(sub, subSize, kEftKiObjModelEntry, "no model within pack entry 3", &model, &modelSize)) return;
    if (!Entry(sub, subSize, kEftKiObjTexEntry, "no fragment texture within pack entry 3", &tex, &texSize)) return;
    if (EftTexSet_LoadSized(res->tex.tex, &res->tex.count, 4, tex, texSize) < 0) {
        Say("the fragment texture of pack entry 3", "refused");
        // A refused load may have filled some entries, so the texture set is cleared again before
        // leaving.
        std::memset(&res->tex, 0, sizeof res->tex);
        return;
    }
    res->model = model;
    res->pack = sub;
}

// ---- manager ----

void EftKiObjMgr_Init(BtlTask *task, u32 arg) {
    const auto *a = Port_Ptr<EftCharKindArg>(arg);
    u32 *word = Port_Ptr<u32>(task->work);
    *word = BtlPool_Alloc(BtlPool_GetCurrent(), sizeof(EftKiPropRes));
    if (*word) {
        const GAddr pack = sN->charPack(a->chr);
        // A pack outside the game heap (the program's own) is taken whole.
        const u32 bytes = pack ? Heap_BytesFrom(pack) : 0;
        EftKiObj_LoadPack(Port_Ptr<EftKiPropRes>(*word), pack, pack && !bytes ? 0xFFFFFFFFu : bytes);
    }
    // The list is registered even when the block or the model is lacking; it is EftKiObj_Throw
    // that then refuses to add objects.
    EftChar_SetList(a->chr, a->kind, BtlTask_CreateChildList(task, kEftKiObjCap, sizeof(EftKiProp)));
}

void EftKiObjMgr_Update(BtlTask *task) {
    // Clearing the bit once a frame makes the first object that updates place the shared texture
    // again, while the others skip it.
    if (EftKiPropRes *r = ResOf(task)) r->texReady = 0;
}

void EftKiObjMgr_Term(BtlTask *task) {
    u32 *word = Port_Ptr<u32>(task->work);
    if (!*word) return;
    // The slot is not stored in the block, so the pool slot current here must be the one that was
    // current in Init.
    BtlPool_Free(BtlPool_GetCurrent(), *word);
    *word = 0;
}

// ---- objects ----

BtlTask *EftKiObj_Throw(const EftRArg &arg) {
    static EftRArg sArg;  // the object's init copies it
    // There is a single shared copy, so an object's init must have read it before the next throw
    // overwrites it.
    sArg = arg;
    BtlTaskList *list = EftChar_GetList(sArg.objId, kEftCharKindKiBlast1);
    // Only an object manager's list holds object records, and a pack without the model throws nothing.
    const BtlTask *mgr = list && list->parent ? Port_Ptr<BtlTask>(list->parent) : nullptr;
    if (!mgr || mgr->cls != Port_Addr(&gEftKiObjMgrClass)) return nullptr;
    const EftKiPropRes *res = ResOf(mgr);
    // Covers both a failed allocation and a pack that LoadPack turned down.
    if (!res || !res->model) return nullptr;
    return BtlTaskList_AddTail(list, &gEftKiObjClass, Port_Addr(&sArg));
}

void EftKiObj_Create(FxHitArg2 req) {
    Pending_Note(__func__, 4, req.objId, req.node, req.type, static_cast<int>(req.dir.x.bits));
    EftRArg a;
    // A raw copy: both argument types must keep the same layout, and the request must be at least
    // as large as EftRArg.
    std::memcpy(&a, &req, sizeof a);
    EftKiObj_Throw(a);
}

void EftKiObj_Init(BtlTask *task, u32 arg) {
    EftKiProp *w = Work(task);
    std::memset(w, 0, sizeof *w);
    // Must be set before the early return: the cleared value 0 could be a real model id, and Term
    // would then destroy a model that is not this object's.
    w->modelObj = -1;
    if (!arg) return;
    std::memcpy(&w->arg, Port_Ptr<EftRArg>(arg), sizeof w->arg);
    // srcId keeps the thrower for the whole flight, while objId passes to whoever turns the object
    // away. The fragments are hidden by the first, the model by the second.
    w->arg.srcId = w->arg.objId;
    const int objId = w->arg.objId;
    sN->nodePos(objId, w->arg.node, &w->pose.start);
    w->pose.pos = w->pose.start;
    sN->nodePos(objId, kPrevNode, &w->pose.prev);
    w->speed = w->arg.speed;
    w->scale = w->arg.radius;
    w->life = w->arg.life;
    // The argument's radius is really the drawing scale; a value of 2 draws the model at scale 2
    // and gives a hit radius of 10.
    w->radius = w->scale * kRadiusPerScale;
    w->gravity = kGravity;
    w->fragTimer = kFragFrames;
    // From here pose.dir holds a velocity per step, not a unit direction; Step hands it to the
    // fall routine as it is.
    w->pose.dir.x = w->arg.dir.x * w->speed;
    w->pose.dir.y = w->arg.dir.y * w->speed;
    w->pose.dir.z = w->arg.dir.z * w->speed;
    w->pose.dir.w = w->arg.dir.w;
    // Gives 27 to 37 degrees per step: a draw of 0.5 makes 5 - 5 + 32 = 32. The next draw reverses
    // the sense for about half of the objects.
    w->spinRate = RandUnit() * kSpinRange - kSpinLow + kSpinBase;
    if (RandUnit() >= kHalf) w->spinRate = -w->spinRate;
    EftKiPropRes *res = ResOf(BtlTask_GetParent(task));
    w->tex = res ? Port_Addr(&res->tex.tex[0]) : 0;
    const int id = res && res->model ? EftObj_Create(&w->modelInfo, res->model) : -1;
    w->modelObj = id < 0 ? -1 : id;
    if (w->modelObj != -1) {
        // The model is placed at once, so that it does not stand elsewhere until the first Draw.
        Mtx44 m;
        Mtx_StoreIdentity(&m);
        Mtx_Translate(&m, &m, &w->pose.pos);
        EftObj_SetMtx(w->modelObj, &m);
    }
    w->flags |= kEftKoShown | kEftKoHits;
    EftFamily_TagOwner(task, objId);
}

void EftKiObj_Update(BtlTask *task) {
    EftKiProp *w = Work(task);
    // While a fighter is stopped the object neither moves, ages nor registers a hit.
    if (sN->anyStopped()) return;
    Step(w);
    // Comes before the end test, so an object that ends on this step while its hit flag is set
    // still registers a last record.
    if (w->flags & kEftKoHits) AddHit(task, w);
    if (w->flags & kEftKoEnd) {
        BtlTask_SetDead(task);
        return;
    }
    EftKiPropRes *res = ResOf(BtlTask_GetParent(task));
    if (!w->tex || !res || (res->texReady & 1)) return;
    auto *t = Port_Ptr<EftAeTex>(w->tex);
    const u64 image = EftVram_AddImage(t, 1, 0);
    // The cast to u32 comes first so that a negative int would not spread its sign bits over the
    // upper half of the word.
    const u64 clut = static_cast<u64>(static_cast<u32>(EftVram_AddClut(t)));
    t->tex0 = image | clut << kClutShift;
    res->texReady |= 1;
}

void EftKiObj_PostUpdate(BtlTask *task) {
    EftKiProp *w = Work(task);
    if (w->modelObj == -1) return;
    EftObj_SetVisible(w->modelObj, (w->flags & kEftKoShown) && !sN->hidden(w->arg.objId, 0));
    const u32 tag = task->tag;
    // Contact is tested before any turn, so an object that was both hit and deflected in one frame
    // breaks.
    if (tag & kContactBits) {
        w->life = 0;
        if (w->flags & kEftKoBroken) return;  // the fragments are not restarted
        // The burst starts from the task's position rather than the pose, so the pose is brought
        // to it first.
        TakePos(w, task);
        Break(w, w->pose.pos);
        // Dropping the hit flag keeps the fragments from registering records, and the broken flag
        // stops the flight in Step; the object then lives on only until its fragment timer has run
        // out.
        w->flags = (w->flags & ~(kEftKoHits | kEftKoShown)) | kEftKoBroken;
        return;
    }
    // A deflected object ignores all later turns. A reflected one does not get that flag, so it
    // can be turned again.
    if (!(tag & (kEftTagDeflected | kReflected)) || (w->flags & kEftKoDeflected)) return;
    // Turned away from the fighter that turned it: the owner's opponent (in a tag battle not
    // always the object next to it), who owns it from now on.
    int by = sN->opponent(w->arg.objId);
    // The fallback pairs neighbouring ids: 0 with 1, 2 with 3.
    if (by < 0) by = w->arg.objId ^ 1;
    sN->deflectDir(by, &w->pose.dir);
    w->arg.objId = static_cast<s16>(by);
    if (tag & kEftTagDeflected) {
        w->flags |= kEftKoDeflected;
    } else {
        w->life = w->arg.life;
    }
    TakePos(w, task);
    w->flags |= kEftKoTurned;
    // Without this a reflected object would be turned back on the next frame by the same bits, as
    // nothing else marks the turn as handled.
    task->tag &= ~(kEftTagDeflected | kReflected);
}

void EftKiObj_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }

void EftKiObj_Term(BtlTask *task) {
    EftKiProp *w = Work(task);
    // The id is set to -1 afterwards, so a second Term destroys nothing.
    if (w->modelObj != -1) EftObj_Destroy(w->modelObj);
    w->modelObj = -1;
}

void EftKiObj_Draw(BtlTask *task) {
    EftKiProp *w = Work(task);
    if (w->modelObj == -1) return;
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    // Scale, then turn, then move: with the translation last, the object spins about its own
    // centre and its position is not scaled.
    Mtx_ScaleDiagUniform(&m, &m, w->scale);
    Mtx_RotateX(&m, &m, EftMath_WrapAngle(-w->spin));
    const Vec4 at{w->pose.pos.x, w->pose.pos.y, w->pose.pos.z, kOne};
    Mtx_Translate(&m, &m, &at);
    EftObj_SetMtx(w->modelObj, &m);
    if (sN->hidden(w->arg.srcId, 0) || !(w->flags & kEftKoFragsFlying) || !w->tex) return;
    const EftAeTex *t = Port_Ptr<EftAeTex>(w->tex);
    for (const EftKiPropFrag &f : w->frag) {
        // At scale 1 and a size factor of 0.75 this is 0.75 * 0.4 * 4096, about 1228 in units of
        // 1/4096.
        const u32 size = (f.vel.w * (w->scale * kFragSize * kSizeUnit)).toUint();
        EftSpr_DrawRot(kGrey, kGrey, kGrey, kGrey, f.pos.x, f.pos.y, f.pos.z, kZero, kZero, kOne, kOne, w->spin, 0, 0,
                       kFragPixels, kFragPixels, 0, size, 0, 0, t);
    }
}
