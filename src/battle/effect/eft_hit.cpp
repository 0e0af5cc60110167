// Effect hit records. The list and the shape arena come from the battle pool once per scene;
// shapes are bump-allocated per frame and released by rewinding.
#include "battle/effect/eft_hit.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "battle/effect_chara/eft_char.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/stage/stage.h"
#include "port/core/log.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"

namespace {
// Holds the hit records of one frame and turns what happened to them into result codes and impact
// effects. A running frame starts with EftHit_BeginFrame, which empties the list and the arena
// together; callers then take shapes from the arena, fill the slot from EftHit_GetNew and commit
// it with EftHit_Add. Outcomes are shared through the tag bits of the record's BtlTask:
// EftHit_CanHit filters by them, EftHit_UpdateResults reduces them to a code and
// EftHit_SpawnImpacts picks an effect from them. Where a record has both src and atk, EftHit_Add
// lets the atk values win.
EftHitList *sList;
EftHitArena *sArena;
int sPoolSlot, sArenaSlot;  // where the list and the arena came from: they are freed there

constexpr f32 kAttackHitScale = F32(0x3DCCCCCC);  // 0.1: attack records scale their shapes by this
constexpr f32 kSmallSize = F32(0x3F199999);
constexpr f32 kSmallLife = F32(0x3E4CCCCC);
constexpr int kAimNode = 17;

// Records link to other data by address, with 0 for none; these accessors turn 0 into null so that
// callers can test the pointer.
BtlTask *TaskOf(const EftHitRec *r) { return r->task ? Port_Ptr<BtlTask>(r->task) : nullptr; }
const EftHitSrc *SrcOf(const EftHitRec *r) { return r->src ? Port_Ptr<EftHitSrc>(r->src) : nullptr; }
const EftHitAtk *AtkOf(const EftHitRec *r) { return r->atk ? Port_Ptr<EftHitAtk>(r->atk) : nullptr; }
const EftHitDef *DefOf(const EftHitRec *r) {
    const EftHitSrc *s = SrcOf(r);
    return s && s->def ? Port_Ptr<EftHitDef>(s->def) : nullptr;
}
u32 TagOf(const EftHitRec *r) {
    const BtlTask *t = TaskOf(r);
    return t ? t->tag : 0;
}

// Makes the whole buffer available again without clearing it. Shape addresses taken earlier will
// be overwritten by later takes, so the list has to be emptied along with it.
void Rewind() {
    if (!sArena) return;
    sArena->cur = sArena->base;
    sArena->full = 0;
}

// Returns the old cursor and moves it on by bytes, or returns 0 when the request does not fit.
// With 80 of 100 bytes used, 32 fail but a later 16 still succeed, because full does not block
// requests.
GAddr Take(s32 bytes) {
    if (!sArena) return 0;
    // The sums are done in 64 bits so that an address near the top of the 32-bit range cannot wrap
    // round and pass the test.
    if (static_cast<s64>(sArena->cur) + bytes > static_cast<s64>(sArena->base) + sArena->size) {
        // The full mark limits the warning to one per rewind.
        if (!sArena->full)
            Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                     "hit: shape arena full, records of this frame skipped\n");
        sArena->full = 1;
        return 0;
    }
    GAddr p = sArena->cur;
    sArena->cur += static_cast<u32>(bytes);
    return p;
}

void SetShape(EftHitRec *rec, s32 kind, GAddr a, GAddr b) {
    rec->shape.type = kind;
    rec->shape.a = a;
    rec->shape.b = b;
}

bool ValidIndex(int i) { return sList && i >= 0 && i < sList->count; }

// Compares levels alone: 5 against 3 gives 2, 3 against 5 gives 1, and equal levels give 3.
int LevelRule(const EftHitRec *a, const EftHitRec *b) {
    if (a->level > b->level) return 2;
    if (a->level == b->level) return 3;
    return 1;
}

// Answers 1 or 2 for one side, 4 for a head-on meeting, and 3 when this rule cannot decide, which
// makes EftHit_Clash fall back to LevelRule.
int TechRule(const EftHitRec *a, const EftHitRec *b) {
    const EftHitDef *da = DefOf(a), *db = DefOf(b);
    if (!da || !db) return 3;
    // Both sides must qualify: non-zero cls, kind 0, 1, 2 or 8, no 0x100 flag and at most one
    // shot. One failing side is enough for 3.
    for (const EftHitDef *d : {da, db}) {
        bool beam = d->kind == 0 || d->kind == 1 || d->kind == 2 || d->kind == 8;
        if (d->cls == 0 || !beam || (d->flags & 0x100) || d->shots > 1) return 3;
    }
    Vec4 dA{}, dB{}, rel{};
    Vec3_Sub(&dA, &a->pos, &a->prevPos);
    Vec3_Sub(&dB, &b->pos, &b->prevPos);
    Vec3_Sub(&rel, &b->prevPos, &a->prevPos);
    // A positive first product means a moves towards where b was; a negative second one means the
    // two movements oppose each other.
    if (Vec3_Dot(&dA, &rel) > kZero && Vec3_Dot(&dA, &dB) < kZero) return 4;
    Vec4 ab{}, ba{}, nA{}, nB{};
    Vec3_Sub(&ab, &a->pos, &b->pos);
    Vec3_Normalize(&ab, &ab);
    Vec3_Normalize(&nA, &dA);
    Vec3_Sub(&ba, &b->pos, &a->pos);
    Vec3_Normalize(&ba, &ba);
    Vec3_Normalize(&nB, &dB);
    // Each value is the cosine between a side's movement and the line reaching it from the other
    // side, so the lower one heads more towards its rival. With a at x 0 and b at x 10, both
    // moving along +x, sA is -1 and sB is 1, which gives 2. A tie gives 1.
    f32 sA = Vec3_Dot(&ab, &nA), sB = Vec3_Dot(&ba, &nB);
    return sA < sB ? 2 : 1;
}

// The kind number means different things per cls: 9 counts when cls is non-zero, 4 when cls is 0.
bool IsRushDef(const EftHitDef *d) { return d && (d->cls != 0 ? d->kind == 9 : d->kind == 4); }

void SpawnAtkImpact(const EftHitRec *rec, BtlTask *t) {
    const EftHitAtk *atk = AtkOf(rec);
    t->pos.w = kOne;
    EftImpactArg arg{};
    arg.pos = t->pos;
    Vec3_Sub(&arg.dir, &rec->pos, &rec->prevPos);
    Vec3_Normalize(&arg.dir, &arg.dir);
    arg.id = 0;
    arg.objId = rec->objId;
    f32 size = kOne;
    if (atk->smallImpact == 1) {
        arg.id = 1;
        size = kSmallSize;
    }
    u32 tag = t->tag;
    // With neither a fighter nor a stage bit, size 1 and life one half are used; smallImpact then
    // changes only the id.
    if (!(tag & (kEftTagHitFighter | kEftTagHitStage))) {
        EftImpact_SpawnBlast(&arg, kOne, kHalf);
        return;
    }
    // The fighter bit decides the life even if the stage bit is set too. A small impact on a
    // fighter gets size about 0.6 and life about 0.2, on the stage alone size about 0.6 and life
    // 1.
    f32 life = (tag & kEftTagHitFighter) ? kSmallLife : kOne;
    if (rec->flags & kEftRecGroundDust) EftGndDust_SpawnImpact(rec->objId, &t->pos, kOne);
    else EftImpact_SpawnBlast(&arg, size, life);
}

void SpawnTechImpact(const EftHitRec *rec, BtlTask *t) {
    const EftHitDef *def = DefOf(rec);
    t->pos.w = kOne;
    EftImpactArg arg{};
    arg.pos = t->pos;
    // Points from pos back to prevPos, against the travel, while SpawnAtkImpact points along it.
    Vec3_Sub(&arg.dir, &rec->prevPos, &rec->pos);
    Vec3_Normalize(&arg.dir, &arg.dir);
    arg.objId = rec->objId;
    u32 tag = t->tag;
    if (!def) return;
    if (tag & (kEftTagHitFighter | kEftTagGuarded)) {
        if (def->impactFx < 0) return;
        // A multi-hit record shows its impact only while the hit count is 1. Rush hits without atk
        // are the exception: they show one at any count, placed on the opponent's aim node instead
        // of the task position.
        if (tag & kEftTagMultiHit) {
            if (IsRushDef(def) && !rec->atk) {
                BtlCharApi_GetNodePos(BtlCharApi_GetOpponentObjId(rec->objId), kAimNode, &arg.pos);
            } else if (t->hitCount != 1) {
                return;
            }
        }
        arg.id = def->impactFx;
        EftImpact_SpawnBlast(&arg, def->impactScale, kHalf);
    } else if (tag & kEftTagHitStage) {
        // A negative effect id means no effect, here as for impactFx above.
        if (def->groundFx < 0 || BtlCharApi_TestFlagA4(rec->objId)) return;
        arg.id = def->groundFx;
        EftImpact_SpawnBlast(&arg, def->groundScale, kOne);
    }
}
}  // namespace

// ---- Life ---------------------------------------------------------------------------------------

void EftHitArena_Init() {
    if (sArena) return;
    int slot = sArenaSlot = BtlPool_GetCurrent();
    GAddr rec = BtlPool_Alloc(slot, sizeof(EftHitArena));
    GAddr buf = rec ? BtlPool_Alloc(slot, kEftHitArenaSize) : 0;
    if (!buf) {
        BtlPool_Free(slot, rec);
        return;
    }
    // sArena is set only once both allocations have succeeded, so a non-null arena always has a
    // buffer behind it.
    sArena = Port_Ptr<EftHitArena>(rec);
    std::memset(Port_Ptr<void>(buf), 0, kEftHitArenaSize);
    sArena->base = sArena->cur = buf;
    sArena->size = kEftHitArenaSize;
    sArena->full = 0;
}

void EftHitArena_Term() {
    if (!sArena) return;
    // The buffer goes first because its address is read from the arena record freed next.
    BtlPool_Free(sArenaSlot, sArena->base);
    BtlPool_Free(sArenaSlot, Port_Addr(sArena));
    sArena = nullptr;
}

void EftHitArena_Reset() { Rewind(); }

void EftHit_Init() {
    if (sList) return;
    EftDet_TagImpactReset();
    sPoolSlot = BtlPool_GetCurrent();
    GAddr l = BtlPool_Alloc(sPoolSlot, sizeof(EftHitList));
    if (!l) return;
    sList = Port_Ptr<EftHitList>(l);
    std::memset(sList, 0, sizeof(EftHitList));
    EftHitArena_Init();
    // A list without an arena could not hold shapes, so the list is given back and later calls see
    // null and do nothing.
    if (!sArena) {
        BtlPool_Free(sPoolSlot, l);
        sList = nullptr;
    }
}

void EftHit_Term() {
    if (!sList) return;
    EftDet_TagImpactReset();
    EftHitArena_Term();
    BtlPool_Free(sPoolSlot, Port_Addr(sList));
    sList = nullptr;
}

void EftHit_Clear() {
    if (!sList) return;
    EftDet_TagImpactReset();
    Rewind();
    sList->count = 0;
}

void EftHit_BeginFrame() {
    // While time is stopped the last running frame's records and shapes stay in place; EftHit_Add
    // refuses new ones for the same period.
    if (!sList || BtlScene_IsTimeStopped()) return;
    Rewind();
    sList->count = 0;
}

EftHitList *EftHit_GetList() { return sList; }
EftHitArena *EftHit_GetArena() { return sArena; }

// ---- Registration -------------------------------------------------------------------------------

EftHitRec *EftHit_GetNew() {
    // Returns the next slot, zeroed and with scale 1, but does not advance the count. Until
    // EftHit_Add commits it, a second call returns the same slot and wipes what was filled in.
    if (!sList) return nullptr;
    if (sList->count >= kEftHitMax) sList->count = 0;
    EftHitRec *r = &sList->rec[sList->count];
    std::memset(r, 0, sizeof *r);
    r->shape.scale = kOne;
    return r;
}

void EftHit_Add(const EftHitRec *in) {
    if (!sList || !in || BtlScene_IsTimeStopped()) return;
    // A sphere or capsule pair the arena could not hold would send the passes to address 0.
    if ((in->shape.type == 0 || in->shape.type == 1) && (!in->shape.a || !in->shape.b)) return;
    // A full list starts again at slot 0, so the records registered before drop out of the count.
    if (sList->count >= kEftHitMax) sList->count = 0;
    EftHitRec r = *in;
    // Fields from the source and its definition replace what the caller set. A record with neither
    // src nor atk is stored as it came.
    if (const EftHitSrc *src = SrcOf(&r)) {
        const EftHitDef *def = DefOf(&r);
        r.objId = src->objId;
        r.zone = src->zoneHint;
        if (def) {
            r.shape.param = def->param;
            r.attr = def->attr;
            r.level = def->level;
            r.untracked = (def->flags & 0x2) ? 1 : 0;
            r.shape.scale = r.atk ? kAttackHitScale : def->scale;
            if (def->kind == 9) r.flags |= kEftRecKind9;
            // Each registration of a multi-hit record clears the fighter bit on its task, so a hit
            // from an earlier frame does not count as a new one.
            if (def->maxHits > 0) {
                if (BtlTask *t = TaskOf(&r)) t->tag = (t->tag | kEftTagMultiHit) & ~kEftTagHitFighter;
            }
        }
        r.type = 1;
        r.seenByAi = 0;
    }
    // This runs after the src block so that atk overrides it: type ends as 0 and the scale as the
    // attack scale. A multi-hit bit already set on the task stays.
    if (const EftHitAtk *atk = AtkOf(&r)) {
        r.objId = atk->objId;
        r.zone = atk->zoneHint;
        r.shape.param = atk->param;
        r.attr = atk->attr;
        r.level = atk->level;
        r.type = 0;
        r.untracked = 0;
        r.seenByAi = 0;
        r.shape.scale = kAttackHitScale;
    }
    sList->rec[sList->count] = r;
    sList->count++;
}

GAddr EftHitArena_AllocSphere() { return Take(sizeof(EftHitSphere)); }
GAddr EftHitArena_AllocBox() { return Take(sizeof(EftHitBox)); }
GAddr EftHitArena_Alloc20A() { return Take(32); }
GAddr EftHitArena_Alloc20B() { return Take(32); }
GAddr EftHitArena_Alloc20C() { return Take(32); }
GAddr EftHitArena_Alloc40() { return Take(64); }
GAddr EftHitArena_AllocRec() { return Take(sizeof(EftHitRec)); }

void EftHit_SetShapeSpheres(EftHitRec *rec, GAddr a, GAddr b) { SetShape(rec, 0, a, b); }
void EftHit_SetShapeBoxes(EftHitRec *rec, GAddr a, GAddr b) { SetShape(rec, 1, a, b); }
void EftHit_SetShape2(EftHitRec *rec, GAddr a, GAddr b) { SetShape(rec, 2, a, b); }
void EftHit_SetShape3(EftHitRec *rec, GAddr a, GAddr b) { SetShape(rec, 3, a, b); }
void EftHit_SetShape4(EftHitRec *rec, GAddr a, GAddr b) { SetShape(rec, 4, a, b); }
void EftHit_SetShape5(EftHitRec *rec, GAddr a, GAddr b) { SetShape(rec, 5, a, b); }
void EftHit_SetShape6(EftHitRec *rec, GAddr a, GAddr b) { SetShape(rec, 6, a, b); }

// ---- Frame steps --------------------------------------------------------------------------------

void EftHit_ClampToStage() {
    // Pulls tasks that left the stage circle back to its edge, in x and z only. With radius 100, a
    // record at x 120, z 160 is 200 away, so both are halved to 60 and 80.
    if (!sList) return;
    for (int i = 0; i < sList->count; i++) {
        EftHitRec *r = &sList->rec[i];
        BtlTask *t = TaskOf(r);
        if (!t) continue;
        f32 radius = BtlStage_GetInnerRadius();
        f32 d = Port_sqrtf(r->pos.x * r->pos.x + r->pos.z * r->pos.z);
        // The clamped bit limits this to once per task while it stays set, and it also makes
        // EftHit_CalcResult answer 5.
        if (!(radius < d) || (t->tag & kEftTagClamped)) continue;
        Vec4_Copy(&t->pos, &r->pos);
        f32 d2 = Port_sqrtf(t->pos.x * t->pos.x + t->pos.z * t->pos.z);
        t->pos.x = t->pos.x * (BtlStage_GetInnerRadius() / d2);
        t->pos.z = t->pos.z * (BtlStage_GetInnerRadius() / d2);
        // The A end of a sphere or capsule moves with the task; the B end and the record's own pos
        // keep their values.
        if (r->shape.type == 0 && r->shape.a) Vec4_Copy(&Port_Ptr<EftHitSphere>(r->shape.a)->pos, &t->pos);
        else if (r->shape.type == 1 && r->shape.a) Vec4_Copy(&Port_Ptr<EftHitBox>(r->shape.a)->pos, &t->pos);
        t->tag |= kEftTagClamped;
    }
}

// Later tests override earlier ones, so their order is the priority: struggle (3) beats clamped or
// absorbed (5), which beats clash stop (4). Not a pure query, since it can change the task's tag.
s32 EftHit_CalcResult(const EftHitRec *rec) {
    BtlTask *t = TaskOf(rec);
    if (!t) return 0;
    const EftHitDef *def = DefOf(rec);
    u32 tag = t->tag;
    s32 r;
    // The between-hits bit is used up here and hides the stage bit for this call, so a second call
    // on the same task can give another result.
    if (tag & kEftTagBetweenHits) {
        t->tag &= ~kEftTagBetweenHits;
        tag = t->tag;
        r = 1;
    } else {
        r = (tag & kEftTagHitStage) ? 5 : 0;
    }
    if (tag & kEftTagHitFighter) {
        if (!(tag & kEftTagMultiHit)) {
            // Definition flag 0x20 lets a single-hit record fly on: the task is marked and r keeps
            // its earlier value.
            if (!rec->atk && def && (def->flags & 0x20)) t->tag |= kEftTagFlyOn;
            else r = 4;
        } else {
            int h = t->hitCount;
            if (rec->atk) {
                if (h > 0) r = 5;
            } else if (def) {
                // With maxHits 3, counts up to 3 leave r alone and 4 gives 5; flag 0x20 removes
                // this limit.
                if (h > def->maxHits && !(def->flags & 0x20)) r = 5;
            } else if (h > 0) {
                r = 5;
            }
        }
    }
    if (tag & kEftTagClashStop) r = 4;
    if ((tag & (kEftTagMultiHit | kEftTagGuarded)) == kEftTagGuarded) r = 5;
    if (tag & (kEftTagClamped | kEftTagAbsorbed)) r = 5;
    if (tag & kEftTagStruggle) r = 3;
    // For cls 0 without a clash stop only bit 1 survives: 5, 4 and 1 become 0, and a struggle's 3
    // becomes 2.
    if (rec->type == 1 && def && def->cls == 0 && !(tag & kEftTagClashStop)) r &= 2;
    return r;
}

void EftHit_UpdateResults() {
    if (!sList) return;
    for (int i = 0; i < sList->count; i++) {
        EftHitRec *r = &sList->rec[i];
        if (BtlTask *t = TaskOf(r)) t->result = static_cast<s16>(EftHit_CalcResult(r));
    }
}

void EftHit_SpawnImpacts() {
    if (!sList || BtlScene_IsTimeStopped()) return;
    for (int i = 0; i < sList->count; i++) {
        EftHitRec *r = &sList->rec[i];
        BtlTask *t = TaskOf(r);
        if (!t) continue;
        u32 tag = t->tag;
        // Needs at least one of the five low tag bits. Stage-change records are passed over
        // without being marked done.
        if (!(tag & 0x1F) || (tag & (kEftTagImpactDone | kEftTagAbsorbed)) || (r->flags & kEftRecStageChange)) continue;
        if (r->atk) SpawnAtkImpact(r, t);
        if (r->src) SpawnTechImpact(r, t);
        // Set even if the spawner chose no effect, so the task is not tried again until
        // EftHit_RearmImpact clears the bit.
        t->tag |= kEftTagImpactDone;
    }
}

int EftHit_TestStageDestruction(int objId) {
    // Asks the stage-change check about a made-up hit by objId: a temporary record is appended,
    // the check runs, and the answer is read from the record's flags. A full list has no room for
    // it and gives 0.
    if (!sList || sList->count >= kEftHitMax) return 0;
    static EftHitDef def;
    static EftHitSrc src;
    static BtlTask task;
    // The statics keep their contents between calls, so each is reset before use.
    def = EftHitDef{};
    def.flags = 0x200000;
    src = EftHitSrc{};
    src.objId = objId;
    src.def = Port_Addr(&def);
    task = BtlTask{};
    task.tag = 0x4001;
    int at = sList->count;
    EftHitRec *probe = &sList->rec[at];
    std::memset(probe, 0, sizeof *probe);
    probe->objId = objId;
    probe->type = 1;
    probe->flags = kEftRecSpent;
    probe->src = Port_Addr(&src);
    probe->task = Port_Addr(&task);
    sList->count = at + 1;
    BtlScene_CheckStageChange();
    int hit = (probe->flags & kEftRecStageChange) ? 1 : 0;
    // The probe points at the statics above, so it is wiped and the count restored before later
    // passes walk the list.
    std::memset(probe, 0, sizeof *probe);
    sList->count = at;
    return hit;
}

u32 EftHit_GetTaskFlags(int i) { return ValidIndex(i) ? TagOf(&sList->rec[i]) : 0; }

// ---- Pass support -------------------------------------------------------------------------------

void EftHit_SetTaskFlag(int i, u32 bits, f32 x, f32 y, f32 z, f32 w) {
    if (!ValidIndex(i)) return;
    BtlTask *t = TaskOf(&sList->rec[i]);
    if (!t) return;
    t->tag |= bits;
    t->pos.x = x;
    t->pos.y = y;
    t->pos.z = z;
    t->pos.w = w;
}

// Tells from the flags and tag whether a record may take part in a pass of the given mode. A
// record without a task never may.
int EftHit_CanHit(const EftHitRec *rec, int mode) {
    if (!sList || !rec->task) return 0;
    u32 tag = TagOf(rec);
    s32 f = rec->flags;
    if (rec->type == 0) {
        if (mode != 0) return !(tag & (kEftTagHitFighter | kEftTagClashStop | kEftTagDeflected));
        if (f & kEftRecFilter20) return !(tag & kEftTagDeflected);
        return !(f & kEftRecFilter40) && !(tag & (kEftTagFlyOn | kEftTagHitStage | kEftTagDeflected));
    }
    const EftHitDef *def = DefOf(rec);
    switch (mode) {
    case 2: return !(tag & kEftTagNoClash) && !(tag & 0x10D);
    // Bits 0x109 normally bar a further hit, but a multi-hit record gets through in spite of them.
    case 1: return !(f & kEftRecNoFighter) && !(tag & kEftTagNoFighter) && (!(tag & 0x109) || (tag & kEftTagMultiHit));
    case 0:
        if (f & kEftRecFilter20) return 1;
        if ((f & kEftRecFilter40) || (tag & kEftTagFlyOn)) return 0;
        if (!def) return 0;
        // In mode 0 a cls 0 definition passes only with kind 4, whatever its 0x104 bits say.
        return def->cls != 0 ? !(tag & 0x104) : def->kind == 4;
    default: return 1;
    }
}

// Two attacks compare by level, and two sources go through TechRule first. In a mixed pair the
// answer names the attack's side: 1 if a has atk, 2 if b has.
int EftHit_Clash(const EftHitRec *a, const EftHitRec *b) {
    if (a->atk && b->atk) return LevelRule(a, b);
    int ans = a->atk ? 1 : b->atk ? 2 : 0;
    if (a->src && b->src) {
        int t = TechRule(a, b);
        return t == 3 ? LevelRule(a, b) : t;
    }
    return ans;
}

// Stopping is the default, also without a definition. Only kinds 7 and 9 with non-zero cls, and
// kind 4 with cls 0, carry on.
int EftHit_IsStoppedByHit(const EftHitRec *rec) {
    if (rec->atk) return 1;
    const EftHitDef *d = DefOf(rec);
    if (!d) return 1;
    if (d->cls != 0) return (d->kind == 7 || d->kind == 9) ? 0 : 1;
    return d->kind == 4 ? 0 : 1;
}

int EftHit_IsRushHit(const EftHitRec *rec) { return !rec->atk && rec->src && IsRushDef(DefOf(rec)) ? 1 : 0; }

int EftHit_IsTechClass(const EftHitRec *rec, int cls) {
    const EftHitDef *d = DefOf(rec);
    return rec->type == 1 && d && d->cls == cls ? 1 : 0;
}

int EftHit_IsMultiHit(const EftHitRec *rec) { return (TagOf(rec) & kEftTagMultiHit) ? 1 : 0; }

void EftHit_InitMultiHit(const EftHitRec *rec) {
    const EftHitDef *d = DefOf(rec);
    BtlTask *t = TaskOf(rec);
    if (d && t && d->maxHits > 0) t->tag = (t->tag | kEftTagMultiHit) & ~kEftTagHitFighter;
}

// Clears the done bit of a multi-hit source so that EftHit_SpawnImpacts considers it again. The
// return value is 1 in every case.
int EftHit_RearmImpact(const EftHitRec *rec) {
    BtlTask *t = TaskOf(rec);
    if (rec->src && !rec->atk && t && (t->tag & kEftTagMultiHit)) t->tag &= ~kEftTagImpactDone;
    return 1;
}

void EftHit_IncHitCount(const EftHitRec *rec) {
    if (BtlTask *t = TaskOf(rec)) t->hitCount++;
}
int EftHit_GetHitCount(const EftHitRec *rec) {
    const BtlTask *t = TaskOf(rec);
    // The count is read as a signed byte: a stored 200 comes back as -56.
    return t ? static_cast<s8>(t->hitCount) : 0;
}
void EftHit_IncCountA(const EftHitRec *rec) {
    if (BtlTask *t = TaskOf(rec)) t->countA++;
}
void EftHit_SetCountA(const EftHitRec *rec, int v) {
    if (BtlTask *t = TaskOf(rec)) t->countA = static_cast<u8>(v);
}
int EftHit_GetCountA(const EftHitRec *rec) {
    const BtlTask *t = TaskOf(rec);
    return t ? t->countA : 0;
}

int EftHit_GetMaxHits(const EftHitRec *rec) {
    const EftHitDef *d = rec->atk ? nullptr : DefOf(rec);
    return d ? d->maxHits : 0;
}
int EftHit_GetHitInterval(const EftHitRec *rec) {
    const EftHitDef *d = rec->atk ? nullptr : DefOf(rec);
    return d ? d->hitInterval : 0;
}
int EftHit_HasDefFlag20(const EftHitRec *rec) {
    const EftHitDef *d = rec->atk ? nullptr : DefOf(rec);
    return d && (d->flags & 0x20) ? 1 : 0;
}
int EftHit_HasDefFlag200000(const EftHitRec *rec) {
    const EftHitDef *d = rec->atk ? nullptr : DefOf(rec);
    return d && (d->flags & 0x200000) ? 1 : 0;
}

// Marks a record spent once it has no hits left. Records without src or with the never-spent flag
// are left alone.
void EftHit_MarkLastHit(EftHitRec *rec) {
    const EftHitDef *d = DefOf(rec);
    if (!rec->src || (rec->flags & kEftRecNeverSpent)) return;
    const BtlTask *t = TaskOf(rec);
    int h = t ? static_cast<s8>(t->hitCount) : 0;
    if (TagOf(rec) & kEftTagMultiHit) {
        if (h <= 0) return;
        // With maxHits 3 the record stays live at counts 1 and 2 and is spent at 3; flag 0x20
        // makes the first hit enough.
        if (!rec->atk && d && !(d->flags & 0x20) && h < d->maxHits) return;
    } else if (d && d->kind == 4) {
        return;
    }
    rec->flags |= kEftRecSpent;
}

void EftHit_NotifyBlastTask(int i, const EftMtx *mtx) {
    if (!ValidIndex(i)) return;
    EftHitRec *r = &sList->rec[i];
    if (r->task && r->type == 0) EftKiBomb_SetContact(TaskOf(r), mtx);
}

// Follows the same choice as EftHit_Add: attack scale first, then the definition's, then 1.
f32 EftHit_GetScale(const EftHitRec *rec) {
    if (rec->atk) return kAttackHitScale;
    const EftHitDef *d = DefOf(rec);
    return d ? d->scale : kOne;
}

f32 EftHit_GetRadiusA(const EftHitRec *rec) {
    if (!rec->shape.a) return kZero;
    if (rec->shape.type == 0) return Port_Ptr<EftHitSphere>(rec->shape.a)->radius;
    if (rec->shape.type == 1) return Port_Ptr<EftHitBox>(rec->shape.a)->radius;
    return kZero;
}
f32 EftHit_GetRadiusB(const EftHitRec *rec) {
    if (!rec->shape.b) return kZero;
    if (rec->shape.type == 0) return Port_Ptr<EftHitSphere>(rec->shape.b)->radius;
    if (rec->shape.type == 1) return Port_Ptr<EftHitBox>(rec->shape.b)->radius;
    return kZero;
}
// Writes into the arena shape itself, so any record sharing that address sees the new radius.
// Shape types other than 0 and 1 are ignored.
void EftHit_SetRadiusA(EftHitRec *rec, f32 r) {
    if (!rec->shape.a) return;
    if (rec->shape.type == 0) Port_Ptr<EftHitSphere>(rec->shape.a)->radius = r;
    if (rec->shape.type == 1) Port_Ptr<EftHitBox>(rec->shape.a)->radius = r;
}
void EftHit_SetRadiusB(EftHitRec *rec, f32 r) {
    if (!rec->shape.b) return;
    if (rec->shape.type == 0) Port_Ptr<EftHitSphere>(rec->shape.b)->radius = r;
    if (rec->shape.type == 1) Port_Ptr<EftHitBox>(rec->shape.b)->radius = r;
}
