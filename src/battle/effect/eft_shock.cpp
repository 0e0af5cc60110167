// Shock waves of the per-fighter effect roots.
#include "battle/effect/eft_shock.h"

#include <cstring>

#include "battle/effect/eft_anim_part.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stage.h"

// Plays a shock wave on a fighter: one ripple, then two animated bursts shortly after each other.
// The manager task holds the fighter's animation and textures and registers a child list;
// EftShock_Start looks that list up and adds a wave to it. Each wave reaches the resources through
// its parent, follows a fighter node and ends once both bursts have ended. Most calls to other
// systems go through the sN table, so tests can replace them.
const BtlTaskCls gEftShockMgrClass =
    BtlTaskCls_Make(EftShockMgr_Update, EftShockMgr_Init, EftShockMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftShockClass = BtlTaskCls_Make(EftShock_Update, EftShock_Init, EftShock_Term, EftShock_PostUpdate,
                                                  EftShock_Reset, EftShock_Draw);

namespace {
// kBurstWait holds back the next burst until the timer runs out, and kRippled limits the ripple to
// one per wave.
constexpr s32 kFinished = 0x2, kRippled = 0x4, kBurstWait = 0x8;
constexpr f32 kBurstLife = F32(0x3F4CCCCD);   // 0.8 s
constexpr f32 kRippleTime = F32(0x3F4CCCCD);  // 0.8
constexpr f32 kTwo = F32(0x40000000);

// The entries are matched by position, so their order must follow the fields of
// EftShockNeighbours.
const EftShockNeighbours kReal = {EftChar_GetList,          EftChar_SetList,       BtlScene_GetCharPackEntry,
                                  BtlScene_IsEffectStopped, BtlCharApi_GetNodePos, BtlCharApi_GetDir,
                                  BtlScene_GetCharScale,    ScrWarp_Spawn};
const EftShockNeighbours *sN = &kReal;

EftShock *Work(BtlTask *t) { return Port_Ptr<EftShock>(t->work); }

// The fighter's resources, through the manager that owns the shock wave's list.
EftShockRes *Res(BtlTask *t) {
    // Returns null when the manager has no resource block, which EftShock_Update treats as having
    // no bursts to show.
    BtlTask *mgr = BtlTask_GetParent(t);
    if (!mgr || !mgr->work) return nullptr;
    GAddr r = Port_Ptr<EftShockMgr>(mgr->work)->res;
    return r ? Port_Ptr<EftShockRes>(r) : nullptr;
}

u32 OwnerTag(s32 objId) { return objId != 0 ? kBtlTaskTagSide1 : kBtlTaskTagSide0; }
}  // namespace

void EftShock_SetNeighboursForTest(const EftShockNeighbours *n) { sN = n ? n : &kReal; }

BtlTask *EftShock_Start(u32 arg) {
    static s32 sArg[4];
    if (!arg) return nullptr;
    s32 objId = *Port_Ptr<s32>(arg);
    // EftShockMgr_Init registers its list under the kind it is given, so that kind has to be 4 for
    // the list to be found here.
    BtlTaskList *list = sN->list(objId, 4);
    if (!list) return nullptr;
    // The array is static so that its address outlives this call; EftShock_Init reads only the
    // first word.
    sArg[0] = objId;
    return BtlTaskList_AddTail(list, &gEftShockClass, Port_Addr(sArg));
}

void EftShockMgr_Init(BtlTask *task, u32 arg) {
    const s32 *a = Port_Ptr<s32>(arg);
    int chr = a[0], kind = a[1];
    auto *m = Port_Ptr<EftShockMgr>(task->work);
    m->res = BtlPool_Alloc(BtlPool_GetCurrent(), sizeof(EftShockRes));
    if (m->res) {
        auto *r = Port_Ptr<EftShockRes>(m->res);
        memset(r, 0, sizeof(*r));
        // Without a pack, anim stays 0 from the memset and waves only ripple. The list is
        // registered even if the resource block could not be allocated.
        r->pack = sN->charPack(chr, 6);
        if (r->pack) {
            r->anim = BtlScene_GetPackEntry(r->pack, 1);
            r->texData = BtlScene_GetPackEntry(r->pack, 2);
            EftTexSet_Load32(&r->tex, r->texData);
        }
    }
    sN->setList(chr, kind, BtlTask_CreateChildList(task, 2, sizeof(EftShock)));
}

void EftShockMgr_Term(BtlTask *task) {
    auto *m = Port_Ptr<EftShockMgr>(task->work);
    if (!m->res) return;
    BtlPool_Free(BtlPool_GetCurrent(), m->res);
    // Once this is 0, Res returns null instead of pointing at freed memory.
    m->res = 0;
}

// The bursts queue their textures again each frame.
void EftShockMgr_Update(BtlTask *task) {
    auto *m = Port_Ptr<EftShockMgr>(task->work);
    if (m->res) Port_Ptr<EftShockRes>(m->res)->tex.kept = 0;
}

void EftShock_Init(BtlTask *task, u32 arg) {
    EftShock *s = Work(task);
    memset(s, 0, sizeof(*s));
    s->objId = arg ? *Port_Ptr<s32>(arg) : 0;
    BtlTask_SetOwnerTag(task, OwnerTag(s->objId));
    // With a timer of 2, the first burst starts on update 1, the wait ends on update 2 and the
    // second burst starts on update 3.
    s->timer = 2;
}

void EftShock_Update(BtlTask *task) {
    EftShock *s = Work(task);
    if (!sN->stopped(s->objId, 3)) {
        EftShockRes *r = Res(task);
        // Read on every update that is not stopped, so the second burst starts where the node is
        // by then, not where the first one began.
        sN->nodePos(s->objId, 3, &s->pos);
        if (!(s->flags & kRippled)) {
            sN->ripple(s->objId, &s->pos, kRippleTime, f32::fromInt(10), f32::fromInt(50), f32::fromInt(8),
                       F32(0x3ECCCCCD));
            s->flags |= kRippled;
        }
        // A fighter pack without the shock entry ripples only.
        if (!r || !r->anim) {
            s->flags |= kFinished;
        } else {
            if (!(s->flags & kBurstWait) && s->count < 2) {
                EftAnimPartArg a{};
                a.chr = s->objId;
                a.mode = 4;
                a.life = kBurstLife;
                a.pos = s->pos;
                sN->dir(s->objId, &a.dir);
                a.size = kTwo * sN->scale(s->objId);
                a.tex = r->anim;
                a.res = Port_Addr(&r->tex);
                BtlTask *p = EftAnimPart_Create(&a);
                s->part[s->count] = EftAnimPart_Ref(p);
                if (p) {
                    EftAnimPart_SetType(p, 3);
                    BtlTask_SetOwnerTag(p, OwnerTag(s->objId));
                }
                // Counted even when the burst could not be created, so a failure uses up its turn
                // and the wave can still finish.
                s->count++;
                s->flags |= kBurstWait;
            }
            // The timer is not set again after reaching 0, so the wait flag raised by the second
            // burst stays set; count has reached its limit by then.
            if (s->timer > 0 && --s->timer == 0) s->flags &= ~kBurstWait;
            if (s->count >= 2) {
                bool ended = true;
                for (u32 ref : s->part)
                    if (EftAnimPart_IsAlive(EftAnimPart_Resolve(ref))) ended = false;
                if (ended) s->flags |= kFinished;
            }
        }
    }
    if (s->flags & kFinished) BtlTask_SetDead(task);
}

// Takes the bursts down with the wave, which matters when EftShock_Reset ends it while they are
// still playing.
void EftShock_Term(BtlTask *task) {
    EftShock *s = Work(task);
    for (u32 ref : s->part) EftAnimPart_Kill(EftAnimPart_Resolve(ref));
    s->flags = 0;
}

void EftShock_PostUpdate(BtlTask *) {}
void EftShock_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }
void EftShock_Draw(BtlTask *) {}
