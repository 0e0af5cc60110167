// The machinery the projectile shot kinds share (see battle/effect_sets/eft_shot_scheme.h).
#include "battle/effect_sets/eft_shot_scheme.h"

#include <cstring>

#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/fighter/btl_capi.h"
#include "battle/stage/col.h"
#include "battle/stage/stage.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "sys/heap.h"

namespace {
constexpr f32 kBlurStep = F32(0x3DCCCCCC);  // 0.099999994
constexpr int kBlurView = 0;
constexpr int kBlurGrey = 128;
constexpr int kBlurLastAlpha = 64;
constexpr int kBlurOffIndex = 2;  // an on index of 2 means the shot has no blur
constexpr int kBlurEvents = 6;
constexpr u32 kBlurEventBits[kBlurEvents] = {0x2, 0x4, 0x8, 0x10, 0x20, 0x40};
constexpr int kBodyNode = 17;  // the owner's middle: where the blur's centre is aimed from

u32 BlurEvent(int idx) { return idx >= 0 && idx < kBlurEvents ? kBlurEventBits[idx] : 0; }
}  // namespace

void EftShotScheme_FillHitSrc(EftShotHitSrc *out, const EftShotSlot *slot) {
    std::memset(out, 0, sizeof *out);
    if (!slot) return;
    out->src.objId = slot->arg.objId;
    out->src.slot = slot->arg.slot;
    out->src.zoneHint = slot->arg.area;
    const EftShotParam *p = slot->param ? Port_Ptr<EftShotParam>(slot->param) : nullptr;
    if (!p) return;
    EftHitDef &d = out->def;
    d.level = p->level;
    d.cls = p->kind;
    d.kind = p->sub;
    d.attr = p->node;
    d.shots = p->shots;
    d.maxHits = p->maxHits;
    d.hitInterval = p->b11;
    d.param = p->speed;
    d.flags = p->flags;
    d.impactFx = p->impactFx;
    d.groundFx = p->markEffect;
    d.impactScale = p->impactScale;
    d.groundScale = p->markSize;
    d.scale = p->hitScale;
    d.aimMode = p->aimMode;
    out->src.def = Port_Addr(&out->def);
}

void EftShotScheme_AimKeep(EftShotHitSrc *hs, EftShotSlot *slot, Vec4 *dir, const Vec4 *from, int objId) {
    if (slot) {
        hs->src.aimDir = slot->aimDir;
        hs->src.aimFlags = (slot->aimFlags & kEftShotAimKept) ? kEftAimKept : 0;
    }
    EftAim_GetDirKeep(&hs->src, dir, from, objId);
    if (slot && (hs->src.aimFlags & kEftAimKept)) {
        slot->aimDir = hs->src.aimDir;
        slot->aimFlags |= kEftShotAimKept;
    }
}

int EftShotScheme_AddHit(BtlTask *task, GAddr hitSrc, const EftHitPose *pose, const Vec4 *root, f32 r, int shape,
                         s32 recFlags) {
    EftHitRec *rec = EftHit_GetNew();
    if (!rec) return 0;
    rec->origin = pose->start;
    rec->pos = pose->cur;
    rec->prevPos = pose->prev;
    rec->vel = pose->vel;
    rec->task = Port_Addr(task);
    rec->src = hitSrc;
    rec->flags |= recFlags;
    if (shape == kShotHitSpheres) {
        const GAddr a = EftHitArena_AllocSphere(), b = EftHitArena_AllocSphere();
        if (a) ColSphere_Set(Port_Ptr<CpSphere>(a), &pose->cur, r);
        if (b) ColSphere_Set(Port_Ptr<CpSphere>(b), &pose->prev, r);
        EftHit_SetShapeSpheres(rec, a, b);
    } else if (shape == kShotHitCapsules) {
        const GAddr a = EftHitArena_AllocBox(), b = EftHitArena_AllocBox();
        if (a) ColCapsule_Set(Port_Ptr<CpCapsule>(a), root, &pose->cur, r);
        if (b) ColCapsule_Set(Port_Ptr<CpCapsule>(b), root, &pose->prev, r);
        EftHit_SetShapeBoxes(rec, a, b);
    } else {
        return 0;  // no shape: the record taken is not entered
    }
    EftHit_Add(rec);
    return 1;
}

void EftShotScheme_WalkParts(GAddr set, GAddr state, GAddr nodes, int objId, const Vec4 *pos, const Vec4 *dir,
                             int ending, int kill, EftShotWalk walk, f32 scale) {
    const u32 mask = EftEmit_PartMask(set);
    for (int t = 0; t < kEftSetTypes; t++) {
        if (!(mask & (1u << t))) continue;
        const int n = EftEmit_PartCount(set, t);
        for (int idx = 0; idx < n; idx++) {
            u32 f = kEftSpawnStop;
            if (walk == EftShotWalk::Events) f = EftEmit_GetFlagsFromReq(set, state, objId, t, idx, ending, kill);
            else if (walk == EftShotWalk::Reset) f = EftEmit_GetResetFlags(set, state, t, idx);
            if (f) EftEmit_SpawnOwn(set, state, nodes, pos, dir, t, idx, f, scale);
        }
    }
}

void EftShotScheme_BlurAlphas(f32 blur, int out[4]) {
    out[0] = (blur * f32::fromInt(32)).toInt() & 0xFF;
    out[1] = (blur * f32::fromInt(64)).toInt() & 0xFF;
    out[2] = (blur * f32::fromInt(128)).toInt() & 0xFF;
    out[3] = kBlurLastAlpha;
}

void EftShotScheme_UpdateBlur(EftShotBlur *b, int objId, int onBit, int offBit) {
    if (onBit == kBlurOffIndex) return;
    const u32 on = BlurEvent(onBit), off = BlurEvent(offBit);
    if (on && EftShot_TestBits(objId, on)) {
        b->lit = 1;
        Vec4 from{};
        BtlCharApi_GetNodePos(objId, kBodyNode, &from);
        EftAim_GetDir(&b->dir, &from, objId);
    }
    if (off && EftShot_TestBits(objId, off)) {
        b->blur = kZero;
        b->lit = 0;
    }
    if (b->lit) {
        b->blur = b->blur + kBlurStep;
        if (b->blur > kOne) b->blur = kOne;
    }
    int a[4];
    EftShotScheme_BlurAlphas(b->blur, a);
    StgBlur_SetColor0Rgba(kBlurView, kBlurGrey, kBlurGrey, kBlurGrey, a[0]);
    StgBlur_SetColor1Rgba(kBlurView, kBlurGrey, kBlurGrey, kBlurGrey, a[1]);
    StgBlur_SetColor2Rgba(kBlurView, kBlurGrey, kBlurGrey, kBlurGrey, a[2]);
    StgBlur_SetColor3Rgba(kBlurView, kBlurGrey, kBlurGrey, kBlurGrey, a[3]);
    StgBlur_SetCenter(kBlurView, &b->dir, 0);
}

namespace {
constexpr u32 kPackTableEnd = 8 + 4 * kEftShotSetEntry;  // bytes a pack needs to list the entry

void SayShortPack(const char *what, int objId, int slot) {
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
             "qor: effect: %s: the pack of object %d slot %d lists no effect set %d; its shots end at once\n", what,
             objId, slot, kEftShotSetEntry);
}
}  // namespace

// ---- The slot's group ------------------------------------------------------------------------------

void EftShotSetGroup_Init(BtlTask *task, u32 slot, int childBytes, int children, const char *what) {
    if (!task->work) return;
    EftShotSetGroup *g = Port_Ptr<EftShotSetGroup>(task->work);
    std::memset(g, 0, sizeof *g);
    const EftShotSlot *s = slot ? Port_Ptr<EftShotSlot>(slot) : nullptr;
    if (s && s->pack) {
        const u32 bytes = Heap_BytesFrom(s->pack);
        if (bytes && bytes < kPackTableEnd) SayShortPack(what, s->arg.objId, s->arg.slot);
        else EftEmit_LoadSet(slot, Port_Addr(&g->set), 0, s->pack, 0, kEftShotSetEntry);
    }
    BtlTask_CreateChildList(task, children, childBytes);
}

void EftShotSetGroup_Update(BtlTask *task) {
    if (task->work) EftEmit_BeginFrame(Port_Addr(&Port_Ptr<EftShotSetGroup>(task->work)->set));
}

void EftShotSetGroup_Term(BtlTask *task) {
    if (task->work) EftEmit_FreeSet(Port_Addr(&Port_Ptr<EftShotSetGroup>(task->work)->set));
}

void EftShotSetGroup_Reset(BtlTask *, u32) {}

GAddr EftShotSetGroup_Set(const BtlTask *shot) {
    const BtlTask *group = BtlTask_GetParent(shot);
    return group && group->work ? Port_Addr(&Port_Ptr<EftShotSetGroup>(group->work)->set) : 0;
}
