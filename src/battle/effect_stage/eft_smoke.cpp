// Smoke (see battle/effect_stage/eft_smoke.h): the manager with the shared texture set and its
// sources, the source's pre-roll, puff release and motion, the lit puffs, and the geysers' calls.
#include "battle/effect_stage/eft_smoke.h"

#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_spr.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/btl_pool.h"
#include "maths/rand.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Keeps smoke sources as child tasks of one manager, each with a fixed array of puffs in which a
// life of 0 marks a free place. Sources come from the stage's records or, for the geysers, through
// EftSmoke_Create. A source's update may release one puff and then moves and ages the live ones;
// its draw lights each puff and puts it out as a flat sprite with the manager's shared texture. A
// source asked to stop releases no more and ends its own task once its last puff is gone.
const BtlTaskCls gEftSmokeMgrClass =
    BtlTaskCls_Make(EftSmokeMgr_Update, EftSmokeMgr_Init, EftSmokeMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftSmokeClass =
    BtlTaskCls_Make(EftSmoke_Update, EftSmoke_Init, EftSmoke_Term, nullptr, EftSmoke_Reset, EftSmoke_Draw);

namespace {
constexpr u32 kPreRollRange = 30, kPreRollBase = 60;
constexpr s32 kLifeRange = 30;  // stage sources: lives of lifeBase .. lifeBase + 29
constexpr f32 kSpread = F32(0x42480000);     // 50: horizontal direction drawn in -50..50
constexpr f32 kRise = F32(0xC2C80000);       // -100: up (y points down)
constexpr f32 kCentreUp = F32(0xC2480000);   // -50: the light centre sits 50 above the source
constexpr f32 kSquash = F32(0x3F4CCCCC);     // 0.8
constexpr f32 kFadeLife = F32(0x42480000);   // 50
constexpr f32 kByteMax = F32(0x437F0000);    // 255
constexpr f32 kSizeUnit = F32(0x43000000);   // 128
// Must match kFadeLife: the ramp in EftSmoke_Draw then meets full alpha exactly at a life of 50,
// with no jump.
constexpr u16 kFadeFrames = 50;

// Battle lifetime: the manager record (current pool slot), 0 while none.
GAddr sMgr;
// Task-init arguments must be game addresses: the manager's and Create's copy lives here.
EftSmokeArg sArg;

EftSmokeMgr *M() { return sMgr ? Port_Ptr<EftSmokeMgr>(sMgr) : nullptr; }
EftSmoke *Work(BtlTask *t) { return Port_Ptr<EftSmoke>(t->work); }
const EftStageNeighbours *N() { return EftStage_Neighbours(); }

// Gives null for a null, dead or foreign task, so Stop, GetPos and SetPos do nothing on one.
EftSmoke *Live(BtlTask *t) {
    if (!t || !t->cls || !t->work || (t->bits & kBtlTaskDead)) return nullptr;
    if (Port_Ptr<const BtlTaskCls>(t->cls)->update != gEftSmokeClass.update) return nullptr;
    return Work(t);
}

f32 Byte(u8 v) { return f32::fromInt(v); }

constexpr f32 kPosLimit = F32(0x47C35000);    // 100,000: beyond any arena
constexpr f32 kScaleLimit = F32(0x447A0000);  // 1,000: size and speed

bool Within(f32 v, f32 lo, f32 hi) { return v >= lo && v <= hi; }  // false for NaN

// A source whose numbers would carry its puffs past what the sprite writer can place (or grow
// without end, damp above 1) is left out, with one line.
bool SourceOk(const EftSmokeSrc *s) {
    bool ok = Within(s->size, kZero, kScaleLimit) && Within(s->speed, kZero, kScaleLimit) &&
              Within(s->damp, kZero, kOne);
    for (f32 p : s->pos) ok = ok && Within(p, -kPosLimit, kPosLimit);
    if (!ok)
        Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                 "qor: stage effects: a smoke source is left out: size, speed, damp or position out of range\n");
    return ok;
}

void Release(EftSmoke *w) {
    for (EftSmokePart &p : w->part) {
        // The first free place is used and the function returns. With all places taken, nothing is
        // released.
        if (p.life) continue;
        p.pos = w->arg.pos;
        const f32 x = Rand_FloatRange(-kSpread, kSpread);
        const f32 z = Rand_FloatRange(-kSpread, kSpread);
        Vec4 d{x, kRise, z, kZero};
        // Normalising first gives each puff the same total speed whatever its lean: x = 50 and z =
        // 0 with speed 2 gives about (0.89, -1.79, 0). The lean reaches about 35 degrees, at x = z
        // = 50.
        Vec3_Normalize(&d, &d);
        Vec3_Scale(&p.vel, &d, w->arg.speed);
        p.vel.w = kZero;
        const u32 range = static_cast<u32>(w->arg.lifeRange);
        // A base of 92 and a range of 30 give 92 to 121. The range must not be 0, which
        // EftSmoke_Init sees to.
        p.life = static_cast<u16>(static_cast<u32>(w->arg.lifeBase) + Port_Rand() % range);
        return;
    }
}
}  // namespace

EftSmokeMgr *EftSmokeMgr_Get() { return M(); }

void EftSmokeMgr_Init(BtlTask *task, u32) {
    const int n = N()->fxResB();
    const int slot = BtlPool_GetCurrent();
    const GAddr a = BtlPool_Alloc(slot, sizeof(EftSmokeMgr));
    if (!a) return;
    EftSmokeMgr *m = Port_Ptr<EftSmokeMgr>(a);
    std::memset(static_cast<void *>(m), 0, sizeof(EftSmokeMgr));
    m->slot = slot;
    sMgr = a;
    u32 size;
    if (const GAddr tex = EftStage_PackEntry(kEftEntryFxTex, &size))
        EftTexSet_LoadSized(m->tex.tex, &m->tex.count, 8, tex, size);
    // The geysers' count is added because each geyser may create one source in this same list.
    const int room = (n > 0 ? n : 0) + N()->fxResA();
    BtlTaskList *list = BtlTask_CreateChildList(task, room, sizeof(EftSmoke));
    m->list = list ? Port_Addr(list) : 0;
    const GAddr srcs = N()->fxResB2();
    if (!list || !srcs) return;
    for (int i = 0; i < n; i++) {
        const EftSmokeSrc *s = Port_Ptr<EftSmokeSrc>(srcs + static_cast<u32>(i) * sizeof(EftSmokeSrc));
        if (!SourceOk(s)) continue;
        sArg = EftSmokeArg{};
        sArg.pos = Vec4{s->pos[0], s->pos[1], s->pos[2], kOne};
        sArg.ambient = Vec4{Byte(s->ambient[0]), Byte(s->ambient[1]), Byte(s->ambient[2]), Byte(s->ambient[3])};
        sArg.diffuse = Vec4{Byte(s->diffuse[0]), Byte(s->diffuse[1]), Byte(s->diffuse[2]), Byte(s->diffuse[3])};
        sArg.size = s->size;
        sArg.speed = s->speed;
        sArg.damp = s->damp;
        sArg.lifeBase = s->lifeBase;
        sArg.rate = s->rate;
        sArg.alpha = Byte(s->ambient[3]);
        sArg.lifeRange = kLifeRange;
        BtlTaskList_AddTail(list, &gEftSmokeClass, Port_Addr(&sArg));
    }
}

void EftSmokeMgr_Term(BtlTask *) {
    if (EftSmokeMgr *m = M()) BtlPool_Free(m->slot, sMgr);
    sMgr = 0;
}

void EftSmokeMgr_Update(BtlTask *) {
    EftSmokeMgr *m = M();
    if (!m || !m->list || !Port_Ptr<BtlTaskList>(m->list)->head) return;
    if (m->tex.count > kEftSmokeTexEntry) {
        EftAeTex *t = &m->tex.tex[kEftSmokeTexEntry];
        t->tex0 = EftVram_AddTex(t, 1, 0);
    }
}

void EftSmoke_Init(BtlTask *task, u32 arg) {
    EftSmoke *w = Work(task);
    std::memset(static_cast<void *>(w), 0, sizeof(EftSmoke));
    if (arg) w->arg = *Port_Ptr<EftSmokeArg>(arg);
    // Mended: a rate or life range of 0 would divide by zero; they count as 1.
    if (w->arg.rate <= 0) w->arg.rate = 1;
    if (w->arg.lifeRange <= 0) w->arg.lifeRange = 1;
    if (EftSmokeMgr *m = M()) w->tex = Port_Addr(&m->tex);
    // Runs 60 to 89 updates at once, so the smoke has already risen when first seen. This must
    // follow the rate and life range corrections, since EftSmoke_Update divides by both. While
    // time is stopped these calls do nothing.
    const u32 n = Port_Rand() % kPreRollRange + kPreRollBase;
    for (u32 i = 0; i < n; i++) EftSmoke_Update(task);
}

void EftSmoke_Update(BtlTask *task) {
    if (N()->timeStopped()) return;
    EftSmoke *w = Work(task);
    if (!(w->flags & kEftSmokeStopping)) {
        // A rate of 3 releases a puff in about one update out of three; a rate of 1 does so in
        // each.
        if (Port_Rand() % static_cast<u32>(w->arg.rate) == 0) Release(w);
    } else {
        bool any = false;
        // A stopping source must outlive its puffs, because they are stored in its own work.
        for (const EftSmokePart &p : w->part) any = any || p.life;
        if (!any) {
            BtlTask_SetDead(task);
            return;
        }
    }
    for (EftSmokePart &p : w->part) {
        if (!p.life) continue;
        Vec3_Add(&p.pos, &p.pos, &p.vel);
        // Only the sideways speed is damped, so a puff keeps climbing evenly while its drift dies
        // away. At the geysers' damp of about 0.985 the drift halves in some 46 updates.
        p.vel.x = w->arg.damp * p.vel.x;
        p.vel.z = w->arg.damp * p.vel.z;
        p.life--;
    }
}

void EftSmoke_Term(BtlTask *) {}
void EftSmoke_Reset(BtlTask *, u32) {}

void EftSmoke_Light(const EftSmoke *w, const EftSmokePart *puff, Vec4 *out) {
    Vec4 light;
    N()->lightVecB(&light);
    Vec3_Normalize(&light, &light);
    // The cloud is shaded like a ball around this centre: the direction from it to the puff acts
    // as the surface normal, with its height flattened to 0.8. Puffs on the light's side come out
    // brighter than those opposite.
    const Vec4 centre{w->arg.pos.x, w->arg.pos.y + kCentreUp, w->arg.pos.z, kOne};
    const Vec4 amb{w->arg.ambient.x, w->arg.ambient.y, w->arg.ambient.z, kZero};
    const Vec4 dif{w->arg.diffuse.x, w->arg.diffuse.y, w->arg.diffuse.z, kZero};
    Vec4 d;
    Vec3_Sub(&d, &puff->pos, &centre);
    d.y = d.y * kSquash;
    Vec3_Normalize(&d, &d);
    Vec4 c;
    Vec3_Scale(&c, &dif, Vec3_Dot(&d, &light));
    // Clamped before ambient is added, so the dark side falls to ambient and no lower: diffuse 200
    // at a dot of 0.5 over ambient 60 gives 160, and at -0.3 gives 60, not 0.
    for (int i = 0; i < 3; i++)
        if (c.lane[i] < kZero) c.lane[i] = kZero;
    Vec3_Add(&c, &c, &amb);
    for (int i = 0; i < 3; i++)
        if (c.lane[i] > kByteMax) c.lane[i] = kByteMax;
    *out = c;
}

void EftSmoke_Draw(BtlTask *task) {
    if (N()->stageHidden() || !EftStage_IsDrawOn()) return;
    EftSmoke *w = Work(task);
    const EftAeTexSet8 *set = w->tex ? Port_Ptr<EftAeTexSet8>(w->tex) : nullptr;
    const View *view = EftGfx_Neighbours()->view();
    // A set without the smoke image draws nothing.
    if (!set || set->count <= kEftSmokeTexEntry || !view) return;
    const f32 k = EftStage_GetTintScale();
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    const u32 side = (w->arg.size * kSizeUnit).toUint();
    for (EftSmokePart &p : w->part) {
        if (!p.life) continue;
        f32 a = w->arg.alpha;
        // An alpha of 64 at a life of 25 is drawn as 32.
        if (p.life < kFadeFrames) a = (a * f32::fromInt(p.life)) / kFadeLife;
        Vec4 c;
        EftSmoke_Light(w, &p, &c);
        p.pos.w = kOne;
        EftSpr_DrawFlat((k * c.x).toInt(), (k * c.y).toInt(), (k * c.z).toInt(), a.toInt(), kZero, kZero, kOne, kOne,
                        &p.pos, side, side, 0, 0, &set->tex[kEftSmokeTexEntry]);
    }
    Vu0Cur_Pop();
}

BtlTask *EftSmoke_Create(const EftSmokeArg *arg) {
    // Returns null until the manager and its list exist. The argument skips SourceOk;
    // EftSmoke_Init corrects only rate and lifeRange.
    EftSmokeMgr *m = M();
    if (!m || !m->list || !arg) return nullptr;
    sArg = *arg;
    return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(m->list), &gEftSmokeClass, Port_Addr(&sArg));
}

void EftSmoke_Stop(BtlTask *task) {
    if (EftSmoke *w = Live(task)) w->flags |= kEftSmokeStopping;
}

Vec4 *EftSmoke_GetPos(BtlTask *task) {
    EftSmoke *w = Live(task);
    // Points into the task's own work, so it must not be kept after the source ends.
    return w ? &w->arg.pos : nullptr;
}

void EftSmoke_SetPos(BtlTask *task, const Vec4 *pos) {
    // Puffs already out stay where they are, but their light centre moves with the source.
    if (EftSmoke *w = Live(task); w && pos) w->arg.pos = *pos;
}
