// Ki blasts (see battle/effect_chara/eft_kiblast.h): the managers of kind slots 1 and 2 bind the
// effect set of the fighter's pack entry; each blast moves, homes, registers its hit record, and
// answers the hit passes' contact, deflection and reflection bits in its post-update.
#include "battle/effect_chara/eft_kiblast.h"

#include <cstring>

#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "port/core/log.h"
#include "port/core/pending.h"
#include "sys/heap.h"
#include "vu0/vec.h"

const BtlTaskCls gEftKiBlastMgrClass =
    BtlTaskCls_Make(EftKiBlastMgr_Update, EftKiBlastMgr_Init, EftKiBlastMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftKiBlastClass = BtlTaskCls_Make(EftKiBlast_Update, EftKiBlast_Init, EftKiBlast_Term,
                                                    EftKiBlast_PostUpdate, EftKiBlast_Reset, EftKiBlast_Draw);

namespace {
constexpr int kPrevNode = 17;  // the body node the first capsules start from
constexpr int kFiringSlot = 1;  // node slot of the set that follows the firing node
constexpr u32 kStartPhase = 0x2;
constexpr int kTrailType = 17;
constexpr u32 kContactBits = 0x3F;  // hit a fighter, guarded, stage, clash, clamp, absorbed
constexpr u32 kReflected = 0x80;
constexpr EftStopType kStopType{0};
// A ki blast's impact is the small one and its damage is not split.
constexpr u8 kBlastShotImpact = 1;

const EftKiBlastNeighbours kReal = {BtlCharApi_GetNodePos,      BtlCharApi_IsLockedOn, BtlCharApi_GetOpponentObjId,
                                    BtlCharApi_GetDeflectDir,   EftAim_Home,           BtlCharApi_GetPlayerObjUnk58};
const EftKiBlastNeighbours *sN = &kReal;

EftKiBlast *Work(BtlTask *t) { return Port_Ptr<EftKiBlast>(t->work); }
GAddr StateOf(EftKiBlast *w) { return Port_Addr(&w->state); }
GAddr NodesOf(EftKiBlast *w) { return Port_Addr(&w->nodes); }

void SayOnce(int entry) {
    static bool said;
    if (said) return;
    said = true;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
             "qor: effect: ki blast: no pack entry %d within the pack, the blasts show nothing\n", entry);
}


// The set's spawns, normal or (after a turn or contact) the reset variant that moves the live
// following parts to the new place.
void SpawnStep(EftKiBlast *w, bool reset) {
    const u32 types = EftEmit_PartMask(w->set);
    for (int p = 0; p < kEftSetTypes; p++) {
        if (!(types & 1u << p)) continue;
        const int n = EftEmit_PartCount(w->set, p);
        for (int g = 0; g < n; g++) {
            const u32 f = reset ? EftEmit_GetResetFlags(w->set, StateOf(w), p, g)
                                : EftEmit_GetFlagsFromMask(w->set, StateOf(w), w->arg.srcId, p, g,
                                                           w->flags & kEftKbEnding, 0, w->mask);
            if (f)
                EftEmit_Spawn(w->set, StateOf(w), NodesOf(w), &w->pose.pos, &w->pose.dir, w->arg.srcId, 0, 0, p, g, f,
                              w->radius);
        }
    }
}

// The trail parts start a new ribbon from the new place.
void RestartTrail(EftKiBlast *w) {
    if (!(EftEmit_PartMask(w->set) & 1u << kTrailType) || !w->set) return;
    const EftSetGroup &g = Port_Ptr<EftEmitSet>(w->set)->group[kTrailType];
    if (!g.entry) return;
    const int n = Port_Ptr<EftSetGroupDef>(g.entry)->nParts;
    for (int i = g.firstPart; i < g.firstPart + n && i < kEftSetParts; i++) w->state.flags[i] |= kEftPartRestart;
}

void TakePos(EftKiBlast *w, const BtlTask *t) {
    w->pose.pos.x = t->pos.x;
    w->pose.pos.y = t->pos.y;
    w->pose.pos.z = t->pos.z;
}

void AddHit(BtlTask *task, EftKiBlast *w) {
    const f32 r = w->radius * EftEmit_GetTrailWidth(StateOf(w));
    EftHitRec *rec = EftRShot_HitRec(task, w->pose, w->arg, &w->atk, kBlastShotImpact, r);
    if (!rec) return;
    rec->ownerWords[1] = (w->flags & kEftKbTurned) ? 1 : 0;
    EftHit_Add(rec);
}
}  // namespace

EftHitRec *EftRShot_HitRec(BtlTask *task, const EftRPose &pose, const EftRArg &arg, EftHitAtk *atk, u8 impact,
                           f32 r) {
    EftHitRec *rec = EftHit_GetNew();
    if (!rec) return nullptr;
    rec->task = Port_Addr(task);
    rec->origin = pose.start;
    rec->pos = pose.pos;
    rec->prevPos = pose.prev;
    rec->vel = pose.dir;
    atk->objId = arg.objId;
    atk->kind = arg.kind;
    atk->smallImpact = impact;
    atk->attr = static_cast<u8>(arg.kind);
    atk->zoneHint = arg.zone;
    atk->param = arg.speed;
    atk->level = arg.level;
    rec->atk = Port_Addr(atk);
    const GAddr sa = EftHitArena_AllocSphere(), sb = EftHitArena_AllocSphere();
    if (!sa || !sb) return nullptr;
    *Port_Ptr<EftHitSphere>(sa) = EftHitSphere{pose.pos, r, {}};
    *Port_Ptr<EftHitSphere>(sb) = EftHitSphere{pose.prev, r, {}};
    EftHit_SetShapeSpheres(rec, sa, sb);
    return rec;
}

void EftRShot_Fall(Vec4 *pos, Vec4 *vel, f32 gravity) {
    pos->x = pos->x + vel->x;
    pos->y = pos->y + vel->y;
    pos->z = pos->z + vel->z;
    vel->y = vel->y + gravity;
}

void EftRShot_Unit3(Vec4 *v) {
    const f32 w = v->w;
    Vec4 n;
    Vec3_Normalize(&n, v);
    *v = n;
    v->w = w;
}

void EftKiBlast_SetNeighboursForTest(const EftKiBlastNeighbours *n) { sN = n ? n : &kReal; }

void EftRSetPack_Load(EftRSetPack *rec, GAddr charPack, u32 packBytes, int entry) {
    rec->pack = 0;
    if (!charPack) return;
    u32 start, size;
    const char *why;
    if (EftCharPack_Entry(charPack, packBytes, entry, &start, &size, &why) != EftCharPackEntry::Found) {
        SayOnce(entry);
        return;
    }
    rec->pack = charPack + start;
    EftEmit_LoadSetSized(0, Port_Addr(&rec->set), 0, rec->pack, 2, 1, size);
}

// ---- managers ----

void EftKiBlastMgr_Init(BtlTask *task, u32 arg) {
    const auto *a = Port_Ptr<EftCharKindArg>(arg);
    const int chr = a->chr, kind = a->kind;
    u32 *word = Port_Ptr<u32>(task->work);
    *word = BtlPool_Alloc(BtlPool_GetCurrent(), sizeof(EftRSetPack));
    if (*word) {
        auto *rec = Port_Ptr<EftRSetPack>(*word);
        std::memset(rec, 0, sizeof *rec);
        const GAddr pack = sN->charPack(chr);
        // A pack outside the game heap (the program's own) is taken whole.
        const u32 bytes = pack ? Heap_BytesFrom(pack) : 0;
        EftRSetPack_Load(rec, pack, pack && !bytes ? 0xFFFFFFFFu : bytes,
                         kind == kEftCharKindKiBlast1 ? kEftKiBlastPackEntry1 : kEftKiBlastPackEntry2);
    }
    const int cap = kind == kEftCharKindKiBlast1 ? kEftKiBlastCap1 : kEftKiBlastCap2;
    EftChar_SetList(chr, kind, BtlTask_CreateChildList(task, cap, sizeof(EftKiBlast)));
}

void EftKiBlastMgr_Update(BtlTask *task) {
    const u32 word = *Port_Ptr<u32>(task->work);
    if (word && Port_Ptr<EftRSetPack>(word)->pack) EftEmit_BeginFrame(word);
}

void EftKiBlastMgr_Term(BtlTask *task) {
    u32 *word = Port_Ptr<u32>(task->work);
    if (!*word) return;
    if (Port_Ptr<EftRSetPack>(*word)->pack) EftEmit_FreeSet(*word);
    BtlPool_Free(BtlPool_GetCurrent(), *word);
    *word = 0;
}

// ---- blasts ----

void EftKiBlast_Fire(FxHitArg2 req) {
    Pending_Note(__func__, 4, req.objId, req.node, req.type, static_cast<int>(req.dir.x.bits));
    static EftRArg sArg;  // the blast's init copies it
    std::memcpy(&sArg, &req, sizeof sArg);
    BtlTaskList *list = EftChar_GetList(sArg.objId, sArg.type == 0 ? kEftCharKindKiBlast1 : kEftCharKindKiBlast2);
    // A slot given to ki objects or ki bombs holds smaller work records: no blast goes there.
    const BtlTask *mgr = list && list->parent ? Port_Ptr<BtlTask>(list->parent) : nullptr;
    if (!mgr || mgr->cls != Port_Addr(&gEftKiBlastMgrClass)) return;
    BtlTaskList_AddTail(list, &gEftKiBlastClass, Port_Addr(&sArg));
}

void EftKiBlast_Init(BtlTask *task, u32 arg) {
    EftKiBlast *w = Work(task);
    std::memset(w, 0, sizeof *w);
    if (!arg) return;
    const BtlTask *mgr = BtlTask_GetParent(task);
    const u32 word = mgr && mgr->work ? *Port_Ptr<u32>(mgr->work) : 0;
    w->set = word ? word + static_cast<u32>(offsetof(EftRSetPack, set)) : 0;
    std::memcpy(&w->arg, Port_Ptr<EftRArg>(arg), sizeof w->arg);
    w->arg.srcId = w->arg.objId;
    const int objId = w->arg.objId, node = w->arg.node;
    sN->nodePos(objId, node, &w->pose.start);
    w->pose.pos = w->pose.start;
    sN->nodePos(objId, kPrevNode, &w->pose.prev);
    w->pose.dir = w->arg.dir;
    w->radius = w->arg.radius;
    w->life = w->arg.life;
    EftEmit_InitState(w->set, StateOf(w));
    // A set with the second width curve flies at its first key: read from the state set up above.
    if (EftEmit_HasWidth2(w->set)) w->arg.speed = EftEmit_GetWidth2(StateOf(w));
    w->mask |= kStartPhase;
    EftEmit_SetNode(NodesOf(w), kFiringSlot, node, nullptr);
    EftEmit_RefreshFixedNodes(objId, NodesOf(w));
    w->endFrames = EftEmit_GetEndFrames(w->set);
    if (sN->lockedOn(objId)) w->flags |= kEftKbHoming;
    EftFamily_TagOwner(task, objId);
}

void EftKiBlast_Update(BtlTask *task) {
    EftKiBlast *w = Work(task);
    if (!EftFamily_IsStopped(w->arg.objId, kStopType)) {
        if (!(w->flags & kEftKbContact)) {
            if (w->flags & kEftKbHoming) {
                Vec4 d = w->pose.dir;
                sN->home(&w->pose.dir, &w->pose.pos, &d, w->arg.objId, w->arg.speed, w->arg.turn);
            }
            if (w->flags & kEftKbMoved) {
                if (w->flags & kEftKbPrevFollows) w->pose.prev = w->pose.pos;
                if (!(w->flags & kEftKbEnding)) {
                    const f32 s = w->arg.speed;
                    w->pose.pos.x = w->pose.pos.x + w->pose.dir.x * s;
                    w->pose.pos.y = w->pose.pos.y + w->pose.dir.y * s;
                    w->pose.pos.z = w->pose.pos.z + w->pose.dir.z * s;
                }
                w->flags |= kEftKbPrevFollows;
            }
            w->flags |= kEftKbMoved;
        }
        if (--w->life <= 0) w->flags |= kEftKbEnding;
        SpawnStep(w, false);
        if (w->flags & kEftKbEnded) {
            w->flags |= kEftKbEndNow;
        } else if (w->flags & kEftKbEnding) {
            if (w->endTimer >= w->endFrames) w->flags |= kEftKbEnded;
            w->endTimer = w->endTimer + kOne;
        } else if (w->arg.canHit) {
            AddHit(task, w);
        }
    }
    if (w->flags & kEftKbEndNow) BtlTask_SetDead(task);
}

void EftKiBlast_PostUpdate(BtlTask *task) {
    EftKiBlast *w = Work(task);
    EftEmit_UpdateAlive(w->set, StateOf(w));
    w->mask = 0;
    const u32 tag = task->tag;
    if (tag & kContactBits) {
        w->life = 0;
        w->flags |= kEftKbEnding;
        const bool first = !(w->flags & kEftKbContact);
        if (first) TakePos(w, task);
        SpawnStep(w, true);
        if (first) RestartTrail(w);
        w->flags |= kEftKbContact;
        return;
    }
    if (!(tag & (kEftTagDeflected | kReflected)) || (w->flags & kEftKbDeflected)) return;
    // The blast turns away from the fighter that turned it: the owner's opponent (in a tag battle
    // not always the object next to it), who owns it from now on.
    int by = sN->opponent(w->arg.objId);
    if (by < 0) by = w->arg.objId ^ 1;
    sN->deflectDir(by, &w->pose.dir);
    w->arg.objId = static_cast<s16>(by);
    if (tag & kEftTagDeflected) {
        w->flags = (w->flags & ~kEftKbHoming) | kEftKbDeflected;
    } else {
        w->life = w->arg.life;
    }
    TakePos(w, task);
    SpawnStep(w, true);
    RestartTrail(w);
    w->flags |= kEftKbTurned;
    task->tag &= ~(kEftTagDeflected | kReflected);
}

void EftKiBlast_Reset(BtlTask *task, u32) {
    EftKiBlast *w = Work(task);
    if (!(w->flags & kEftKbResetDone)) {
        w->flags |= kEftKbResetDone;
        EftEmit_KillAll(w->set, StateOf(w));
    }
    BtlTask_SetDead(task);
}

void EftKiBlast_Term(BtlTask *task) { EftEmit_TermState(StateOf(Work(task))); }

// Nothing of its own to draw: the set's parts draw in their families.
void EftKiBlast_Draw(BtlTask *task) { EftFamily_IsHidden(Work(task)->arg.objId, kStopType, false); }
