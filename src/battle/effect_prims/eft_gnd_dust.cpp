// Ground dust (see battle/effect_prims/eft_gnd_dust.h): the manager and its two piece pools, the
// debris template and the stage's record, light colours, spawning, the per-frame piece update,
// texture fetch and the two ways a piece is drawn.
#include <cstring>

#include "../effect/eft_gfx_put.h"
#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "eft_gnd_dust_local.h"
#include "gfx/ot.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "maths/rand.h"
#include "port/core/log.h"
#include "port/core/platform_random.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs ground dust from one pool-allocated manager record that holds two fixed sets of pieces, the
// spawn template and the textures. Init builds the free lists and must succeed before pieces can
// spawn. Spawning moves a piece from the emitter's free list to its live list, the per-frame
// update ages and moves it, and a dead piece goes back to the same free list. Drawing hands each
// live piece to a callback, with a sprite path and an oriented quad path available for the output.
const BtlTaskCls gEftGndDustMgrClass =
    BtlTaskCls_Make(EftGndDustMgr_Update, EftGndDustMgr_Init, EftGndDustMgr_Term, nullptr, nullptr, nullptr);

namespace {
using namespace eft_gnd_dust;

// The largest single-precision value below 2 to the power 31.
constexpr f32 kRandDiv = F32(0x4EFFFFFF);        // 2147483520
constexpr f32 kSpinTenth = F32(0x3DCCCCCC);      // 0.099999994: spin tenths of a degree
constexpr f32 kGrow = F32(0x3C23D70A);           // 0.01
constexpr f32 kDrag = F32(0x3F666666);           // 0.9
constexpr f32 kBendBack = F32(0xBF000000);       // -0.5
constexpr f32 kStageSpeedMax = F32(0x47C35000);  // 100000: a stage speed beyond it is not a speed
constexpr u16 kSizeMax = 0x7FFF;
constexpr u32 kQuadTag = 0x20000008;
constexpr u32 kVifFlushe = 0x10000000;
constexpr u32 kVifDirect8 = 0x50000008;
constexpr u64 kQuadGifTag = 0xE400000000008001ull;
constexpr u64 kQuadRegs = 0x0042142142142160ull;
constexpr u64 kQuadPrim = 0x5C;
constexpr int kScreenMax = 65519;
constexpr int kDepthShift = 10;
constexpr int kDepthBuckets = 4096;

// Battle lifetime: the manager record and its emitter list, 0 while no manager exists.
GAddr sMgr;
BtlTaskList *sList;
// Battle lifetime: the slide and dash emitters of objects 2..11 (0..1 live in the record).
GAddr sTagDustSlide[kEftGndDustObjects], sTagDustDash[kEftGndDustObjects];

// Null before init has succeeded and after term, which is why callers test the result.
EftGndDustWork *M() { return sMgr ? Port_Ptr<EftGndDustWork>(sMgr) : nullptr; }

GAddr CommonEntry(int i) { return BtlScene_GetCommonEntry(i); }
constexpr EftGndDustNeighbours kReal = {BtlScene_IsTimeStopped, BtlCharApi_GetPos, BtlCharApi_GetDir,
                                        BtlScene_GetCharScale, CommonEntry};
const EftGndDustNeighbours *sN = &kReal;

void SetColor(Vec4 *c, f32 v) { Vec4_Set(c, v, v, v, v); }
void SetXyz1(Vec4 *v, f32 x, f32 y, f32 z) { Vec4_Set(v, x, y, z, kOne); }

// Each fault is logged once per run, since the marks are never cleared. The mask keeps the index
// inside the eight marks.
void SayStage(EftGndDustStageFault f) {
    static bool said[8];
    const int i = static_cast<int>(f) & 7;
    if (said[i]) return;
    said[i] = true;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
             "qor: effect: ground dust: the stage's dust record is refused (%s): the built-in one is kept\n",
             EftGndDustStage_FaultText(f));
}

// The stage's dust record and the bytes of the stage file behind it, 0 without one.
const u8 *StageRecord(u32 *bytes) {
    // The size handed back is what remains of the file from the record on: a file at 1000 of 200
    // bytes with its record at 1150 gives 50. It is left unwritten when there is no record.
    const GAddr rec = BtlStage_GetList68();
    u32 size = 0;
    const GAddr file = BtlStage_GetFile(&size);
    if (!rec) return nullptr;
    // A record outside the bound file (set by hand) is taken whole.
    *bytes = file && rec >= file && rec - file <= size ? size - (rec - file) : sizeof(EftGndDustStage);
    return Port_Ptr<u8>(rec);
}

// An exponent of all ones means infinity or not-a-number, so the bits are tested directly.
bool Finite(f32 v) { return (v.bits & 0x7F800000u) != 0x7F800000u; }
}  // namespace

// ---- shared with the kinds' file -----------------------------------------------------------------

f32 eft_gnd_dust::R() { return Rand_Float01(); }
f32 eft_gnd_dust::PortR() { return f32::fromUint(Port_Rand()) / kRandDiv; }

GAddr *eft_gnd_dust::SlideSlot(int objId) {
    if (objId < 0 || objId >= kEftGndDustObjects) return nullptr;
    // Objects from 2 up have a slot even without a manager; 0 and 1 live in its record and give
    // null then.
    if (objId >= 2) return &sTagDustSlide[objId];
    EftGndDustWork *m = M();
    return m ? &m->slide[objId] : nullptr;
}

GAddr *eft_gnd_dust::DashSlot(int objId) {
    if (objId < 0 || objId >= kEftGndDustObjects) return nullptr;
    if (objId >= 2) return &sTagDustDash[objId];
    EftGndDustWork *m = M();
    return m ? &m->dash[objId] : nullptr;
}

void eft_gnd_dust::ClearTagSlots() {
    memset(sTagDustSlide, 0, sizeof(sTagDustSlide));
    memset(sTagDustDash, 0, sizeof(sTagDustDash));
}

void EftGndDust_SetNeighboursForTest(const EftGndDustNeighbours *n) { sN = n ? n : &kReal; }
const EftGndDustNeighbours *EftGndDust_Neighbours() { return sN; }

// ---- the stage's record ----------------------------------------------------------------------------

const char *EftGndDustStage_FaultText(EftGndDustStageFault f) {
    switch (f) {
    case EftGndDustStageFault::None: return "taken";
    case EftGndDustStageFault::Short: return "shorter than 24 bytes";
    case EftGndDustStageFault::Speed: return "a speed that is not a number from 0 to 100000";
    case EftGndDustStageFault::Radius: return "inner radius past the outer";
    case EftGndDustStageFault::Size: return "a size past 32767";
    }
    return "?";
}

EftGndDustStageFault EftGndDustStage_Check(const u8 *bytes, u32 size) {
    if (!bytes || size < sizeof(EftGndDustStage)) return EftGndDustStageFault::Short;
    EftGndDustStage s;
    // Copied out so that the record may sit at any alignment.
    memcpy(&s, bytes, sizeof(s));
    // A disabled record passes with its other fields unread, so a result of None does not mean it
    // is in use. EftGndDust_InitTemplate tests enabled again for that reason.
    if (!s.enabled) return EftGndDustStageFault::None;
    for (f32 v : {s.speed, s.speedRand})
        if (!Finite(v) || v < kZero || v > kStageSpeedMax) return EftGndDustStageFault::Speed;
    // Equal radii pass.
    if (s.rMin > s.rMax) return EftGndDustStageFault::Radius;
    // The template keeps sizes as signed 16-bit numbers.
    if (s.size > kSizeMax) return EftGndDustStageFault::Size;
    return EftGndDustStageFault::None;
}

// ---- manager ---------------------------------------------------------------------------------------

EftGndDustWork *EftGndDust_GetMgr() { return M(); }
BtlTaskList *EftGndDust_GetList() { return sMgr ? sList : nullptr; }

void EftGndDustMgr_Init(BtlTask *task, u32) {
    // Old state goes first, so any early return below leaves the manager absent instead of half
    // built.
    ClearTagSlots();
    sMgr = 0;
    sList = nullptr;
    const GAddr a = BtlPool_Alloc(BtlPool_GetCurrent(), sizeof(EftGndDustWork));
    if (!a) return;
    EftGndDustWork *m = Port_Ptr<EftGndDustWork>(a);
    memset(m, 0, sizeof(*m));
    // The pool addresses and list links point into the record itself, so it must not be moved or
    // copied once set up.
    m->pool[0] = Port_Addr(&m->partsA[0]);
    List_Init(&m->free[0]);
    for (EftGndDustPart &p : m->partsA) List_PushBack(&m->free[0], &p.link);
    m->pool[1] = Port_Addr(&m->partsB[0]);
    List_Init(&m->free[1]);
    for (int i = 0; i < kEftGndDustPoolB; i++) List_PushBack(&m->free[1], &m->partsB[i].link);
    // Without the pack entry the set stays empty and the pieces draw untextured.
    if (const GAddr pack = sN->commonEntry(kEftGndDustCommonEntry)) EftTexSet_Load8(&m->tex.set, pack);
    m->texPtr = Port_Addr(&m->tex);
    // The emitter capacity is fixed here from the battle mode at init and does not follow a later
    // change.
    sList = BtlTask_CreateChildList(task, TagBattle_Active() ? kEftGndDustEmittersTag : kEftGndDustEmitters,
                                    sizeof(EftGndDustEmit));
    if (!sList) {
        BtlPool_Free(BtlPool_GetCurrent(), a);
        return;
    }
    // Published only once everything is allocated, and before the template call, which finds the
    // record through M() and would otherwise return without filling it.
    sMgr = a;
    EftGndDust_InitTemplate();
}

void EftGndDustMgr_Update(BtlTask *) {
    // Clearing the bits makes EftGndDust_GetTex add each texture again at its first use after this
    // update.
    if (EftGndDustWork *m = M()) m->tex.loaded = 0;
}

void EftGndDustMgr_Term(BtlTask *) {
    // The pieces go with the record. Zeroing sMgr tells EftGndDust_ReleaseParts not to touch them
    // when an emitter ends later.
    if (sMgr) BtlPool_Free(BtlPool_GetCurrent(), sMgr);
    sMgr = 0;
    sList = nullptr;
}

void EftGndDust_InitTemplate() {
    EftGndDustWork *m = M();
    if (!m) return;
    EftGndDustArg &t = m->tmpl;
    t = EftGndDustArg{};
    SetXyz1(&t.pos, kZero, F32(0xC2C80000), kZero);  // 100 up
    // Negative y is up: pieces head upward while accel, scaled by gravity at spawn, pulls them
    // down.
    SetXyz1(&t.dir, kZero, -kOne, kZero);
    SetXyz1(&t.accel, kZero, kOne, kZero);
    const u8 a[4] = {80, 55, 35, 80}, b[4] = {80, 65, 45, 30};
    memcpy(t.colA, a, 4);
    memcpy(t.colB, b, 4);
    t.chr = -1;
    t.size = 500;
    t.life = 30;
    t.fade = 30;
    t.rMin = 17;
    t.rMax = 40;
    t.grow = kGrow;
    t.bright = kOne;
    t.speed = kHalf;
    t.drag = kDrag;
    t.scale = kOne;
    u32 bytes = 0;
    const u8 *rec = StageRecord(&bytes);
    // Every return from here on leaves the built-in values in place, because the stage's fields
    // are copied only after all tests pass.
    if (!rec) return;
    if (EftGndDustStageFault f = EftGndDustStage_Check(rec, bytes); f != EftGndDustStageFault::None) {
        SayStage(f);
        return;
    }
    EftGndDustStage s;
    memcpy(&s, rec, sizeof(s));
    if (!s.enabled) return;
    memcpy(t.colA, s.colA, 4);
    memcpy(t.colB, s.colB, 4);
    t.speed = s.speed;
    t.speedRand = s.speedRand;
    // The cast cannot change the value, as the check refused sizes above 32767.
    t.size = static_cast<s16>(s.size);
    t.rMin = s.rMin;
    t.rMax = s.rMax;
}

EftGndDustArg *EftGndDust_GetTemplate() {
    EftGndDustWork *m = M();
    return m ? &m->tmpl : nullptr;
}

void EftGndDust_GetLightColors(u8 colA[4], u8 colB[4]) {
    // Without a manager both arrays stay untouched, so callers should fill them beforehand.
    if (!M()) return;
    if (const GAddr l = BtlStage_GetLightColors()) {
        memcpy(colA, Port_Ptr<u8>(l), 4);
        memcpy(colB, Port_Ptr<u8>(l) + 4, 4);
    } else {
        const u8 a[4] = {128, 128, 128, 128}, b[4] = {128, 128, 128, 0};
        memcpy(colA, a, 4);
        memcpy(colB, b, 4);
    }
    // Applied to the stage's colours and the fallback alike: the fallback alphas 128 and 0 become
    // 136 and 8.
    colA[3] = static_cast<u8>(colA[3] + 8);
    colB[3] = static_cast<u8>(colB[3] + 8);
}

List *EftGndDust_GetFreeList(int pool) {
    EftGndDustWork *m = M();
    if (!m || pool < 0 || pool >= kEftGndDustPools) return nullptr;
    return &m->free[pool];
}

// ---- pieces ------------------------------------------------------------------------------------------

EftGndDustPart *EftGndDust_AllocPart(List *live, List *free) {
    if (!live || !free) return nullptr;
    ListNode *n = List_PopFront(free);
    // An empty pool means no new piece; live ones are not recycled early.
    if (!n) return nullptr;
    List_PushBack(live, n);
    // The cast relies on the link being the first member of the piece.
    auto *p = reinterpret_cast<EftGndDustPart *>(n);
    // The piece is already on the live list, so its link must survive the clearing or the list
    // would break.
    const ListNode keep = p->link;
    memset(p, 0, sizeof(*p));
    p->link = keep;
    return p;
}

ListNode *EftGndDust_MoveNode(List *from, List *to, ListNode *node) {
    if (!node) return nullptr;
    // Read before the node moves, because pushing it rewrites its links. Returning it lets a
    // caller go on walking the source list.
    ListNode *next = List_GetNext(node);
    List_Remove(from, node);
    List_PushBack(to, node);
    return next;
}

EftGndDustPart *EftGndDust_SpawnPiece(EftGndDustEmit *e, const EftGndDustArg *arg, s32 flags, f32 size, f32 rot) {
    EftGndDustWork *m = M();
    if (!m || !e || !arg) return nullptr;
    // The emitter carries the address of its free list, so which pool it uses is decided by the
    // emitter, not here.
    EftGndDustPart *p = EftGndDust_AllocPart(&e->parts, Port_Ptr<List>(e->free));
    if (!p) return nullptr;
    p->pos = arg->pos;
    p->dir = arg->dir;
    SetColor(&p->color, kColourFull);
    p->accel = arg->accel;
    Vec3_Scale(&p->accel, &arg->accel, arg->gravity * arg->scale + arg->speedRand);
    Vec3_Normalize(&p->dir, &p->dir);
    p->dir.w = kOne;
    Vec4_Set(&p->size, size, size, kOne, kOne);
    Vec4_Set(&p->grow, arg->grow, arg->grow, kOne, kOne);
    memcpy(p->colA, arg->colA, 4);
    memcpy(p->colB, arg->colB, 4);
    // With speed 0.5, speedRand 0.2 and scale 1, the result lies between 0.5 and 0.7.
    p->speed = arg->scale * (arg->speed + arg->speedRand * R());
    p->drag = arg->drag;
    // lifeMax and fadeLen keep the starting values as divisors for the colour blend and the fade.
    p->life = p->lifeMax = arg->life;
    p->fade = p->fadeLen = arg->fade;
    p->alpha = kOne;
    p->growDamp = kOne;
    p->angle = rot;
    // The template's size becomes the base scale, while the size parameter is a factor on it.
    // EftGndDust_DrawEmitter multiplies the two.
    p->scale = arg->size;
    // The template gives whole tenths of a degree, so 15 turns the piece 1.5 degrees per update.
    // About half the pieces then turn the other way.
    p->spin = f32::fromInt(arg->spin) * kSpinTenth;
    if (R() > kHalf) p->spin = -p->spin;
    p->vel.w = kOne;
    Vec3_Scale(&p->vel, &p->dir, p->speed);
    p->flags = flags | kDustLive;
    m->count++;
    return p;
}

EftGndDustPart *EftGndDust_SpawnPieceEx(EftGndDustEmit *e, const Vec4 *pos, const Vec4 *dir, const u8 colA[4],
                                        const u8 colB[4], f32 sizeX, f32 sizeY, f32 growX, f32 growY, f32 speed,
                                        f32 drag, f32 rot, f32 spin, s32 life, s32 fade, s32 baseSize, f32 growDamp,
                                        f32 gravity, s32 flags) {
    EftGndDustWork *m = M();
    if (!m || !e) return nullptr;
    EftGndDustPart *p = EftGndDust_AllocPart(&e->parts, Port_Ptr<List>(e->free));
    if (!p) return nullptr;
    // pos, dir and both colours are read unchecked and must not be null.
    p->pos = *pos;
    Vec3_Normalize(&p->dir, dir);
    p->dir.w = kOne;
    SetColor(&p->color, kColourFull);
    // The sign is opposite to the template's accel: a positive gravity here accelerates toward
    // negative y, which is up.
    Vec4_Set(&p->accel, kZero, -gravity, kZero, kOne);
    Vec4_Set(&p->size, sizeX, sizeY, kOne, kOne);
    Vec4_Set(&p->grow, growX, growY, kOne, kOne);
    memcpy(p->colA, colA, 4);
    memcpy(p->colB, colB, 4);
    p->speed = speed;
    p->drag = drag;
    // Life and fade are kept in 16 bits, so pass values that fit.
    p->life = p->lifeMax = static_cast<s16>(life);
    p->fade = p->fadeLen = static_cast<s16>(fade);
    p->angle = rot;
    p->scale = static_cast<s16>(baseSize);
    p->growDamp = growDamp;
    p->alpha = kOne;
    // Taken in degrees per update, without the tenths conversion of EftGndDust_SpawnPiece.
    p->spin = spin;
    if (R() > kHalf) p->spin = -p->spin;
    p->vel.w = kOne;
    Vec3_Scale(&p->vel, &p->dir, speed);
    p->flags = flags | kDustLive;
    m->count++;
    return p;
}

void EftGndDust_LerpColor(Vec4 *out, const u8 a[4], const u8 b[4], f32 t) {
    const f32 u = kOne - t;
    // A t of 1 gives colour a and 0 gives b. With a 80, b 40 and t 0.25 the result is 20 + 30 =
    // 50.
    for (int i = 0; i < 4; i++) (*out)[i] = t * f32::fromInt(a[i]) + u * f32::fromInt(b[i]);
}

void EftGndDust_UpdateParts(EftGndDustEmit *e) {
    EftGndDustWork *m = M();
    if (!m || !e) return;
    List *free = Port_Ptr<List>(e->free);
    ListNode *n = List_GetHead(&e->parts);
    while (n) {
        auto *p = reinterpret_cast<EftGndDustPart *>(n);
        p->life = static_cast<s16>(p->life - 1);
        // The fade starts in the same update that ends the life: with life 30 and fade 30, update
        // 30 already lowers the fade to 29 and the piece dies in update 59. Holding life at 0
        // stops it from counting down further.
        if (p->life <= 0) {
            p->life = 0;
            p->flags |= kDustFading;
        }
        // While following, pos is an offset from the emitter and base holds the emitter's place;
        // the two are summed when drawing.
        if (p->flags & kDustFollowPos) p->base = e->pos;
        if (p->flags & kDustFollowDir) {
            p->dir = e->dir;
            // Velocity is rebuilt each update, so the drag and acceleration below do not build up
            // for such a piece.
            Vec3_Scale(&p->vel, &p->dir, p->speed);
        }
        // A piece born with no life has nothing to blend over: it shows colour B.
        const f32 t = p->lifeMax > 0 ? f32::fromInt(p->life) / f32::fromInt(p->lifeMax) : kZero;
        EftGndDust_LerpColor(&p->color, p->colA, p->colB, t);
        Vec3_Add(&p->size, &p->size, &p->grow);
        // Damping comes after the growth is added, so the first update uses the full step. A
        // growDamp of 1 keeps the growth steady.
        Vec3_Scale(&p->grow, &p->grow, p->growDamp);
        // Spin is in degrees and the angle in radians, hence the conversion.
        p->angle = EftMath_WrapAngle(p->angle + (p->spin * kMathfPi) / kDegHalfTurn);
        // Drag before acceleration gives a limit speed: with drag 0.9 and acceleration 0.1 the
        // velocity settles toward 1.
        Vec3_Scale(&p->vel, &p->vel, p->drag);
        Vec3_Add(&p->vel, &p->vel, &p->accel);
        Vec3_Add(&p->pos, &p->pos, &p->vel);
        // Detaching folds base into pos so that the piece stays where it is on screen. Dropping
        // the follow bit stops base from being refreshed, and zeroing it keeps the offset from
        // being added twice, also if the emitter's flag remains set.
        if ((e->flags & kDustDetachNow) && (e->partFlags & kDustFollowPos)) {
            p->flags &= ~kDustFollowPos;
            Vec3_Add(&p->pos, &p->pos, &p->base);
            Vec4_Set(&p->base, kZero, kZero, kZero, kOne);
        }
        if (p->flags & kDustFading) {
            if (p->fade > 0) {
                p->fade = static_cast<s16>(p->fade - 1);
                p->alpha = p->fadeLen > 0 ? f32::fromInt(p->fade) / f32::fromInt(p->fadeLen) : kZero;
                if (p->fade == 0) {
                    p->alpha = kZero;
                    p->flags |= kDustDead;
                }
            } else {
                // A piece born with no fade dies in the update that ends its life.
                p->flags |= kDustDead;
            }
        }
        if (p->flags & kDustDead) {
            p->flags &= ~kDustLive;
            // The moved node now belongs to the free list, so the walk goes on from the returned
            // neighbour and skips the step at the bottom.
            n = EftGndDust_MoveNode(&e->parts, free, n);
            m->count--;
            continue;
        }
        n = List_GetNext(n);
    }
}

void EftGndDust_ReleaseParts(EftGndDustEmit *e) {
    EftGndDustWork *m = M();
    if (!e) return;
    // At the layer's teardown the manager's term has run first: its record went with it.
    if (!m) {
        List_Init(&e->parts);
        return;
    }
    // Pieces go back whatever life they have left, and the count drops with each so it keeps
    // matching the live pieces.
    List *free = Port_Ptr<List>(e->free);
    for (ListNode *n = List_GetHead(&e->parts); n;) {
        reinterpret_cast<EftGndDustPart *>(n)->flags &= ~kDustLive;
        n = EftGndDust_MoveNode(&e->parts, free, n);
        m->count--;
    }
}

u64 EftGndDust_GetTex(EftGndDustTex *set, int n) {
    if (!set || n < 0 || n >= kEftGndDustTexEntries) return 0;
    const u32 bit = 1u << n;
    EftAeTex &e = set->set.tex[n];
    // One bit per texture records that tex0 is valid, so many pieces sharing a texture add it once
    // between manager updates.
    if (!(set->loaded & bit)) {
        e.tex0 = EftVram_AddTex(&e, 1, 0);
        set->loaded |= bit;
    }
    return e.tex0;
}

// ---- drawing ---------------------------------------------------------------------------------------------

void EftGndDust_DrawEmitter(const EftGndDustEmit *e, EftGndDustDrawFn draw) {
    View *view = EftGfx_Neighbours()->view();
    if (!view || !e || !List_GetHead(&e->parts)) return;
    // The matrix loaded here is the one EftGndDust_DrawQuad projects with. Keep early returns out
    // of the stretch up to the pop, or the saved matrix stays pushed.
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    const f32 b = e->arg.bright;
    for (const ListNode *n = List_GetHead(&e->parts); n; n = List_GetNext(n)) {
        auto *p = reinterpret_cast<const EftGndDustPart *>(n);
        Vec4 c;
        // Brightness touches red, green and blue only; alpha is scaled by the piece's fade.
        Vec4_Set(&c, p->color.x * b, p->color.y * b, p->color.z * b, p->color.w * p->alpha);
        Vec4 pos = p->pos;
        Vec3_Add(&pos, &p->pos, &p->base);
        // An emitter scale of 1, a base scale of 500 and a size factor of 1.2 give 600.
        const f32 s = e->arg.scale * f32::fromInt(p->scale);
        // The position and colour are locals, so the callback must not keep their addresses.
        draw(e, p, &pos, &c, s * p->size.x, s * p->size.y);
    }
    Vu0Cur_Pop();
}

void EftGndDust_DrawPiece(const Vec4 *pos, const Vec4 *color, const Vec4 *dir, int layer, u64 tex0, int along, f32 w,
                          f32 h, f32 rot) {
    // Without along, the piece is a sprite turned by rot. Otherwise it is a quad stretched along
    // dir, and rot is not used.
    if (!along) {
        EftGfx_DrawSprite(pos, color, w, h, kZero, kZero, kOne, kOne, rot, layer, 0, tex0);
        return;
    }
    Mtx44 m;
    Vec4 zero;
    Vec4_SetZeroW1(&zero);
    EftGndDust_MakeFacingMtx(&m, dir, &zero);
    // The quad runs from h along the matrix's z axis back to pos, so the texture's bottom edge
    // sits at pos. The matrix has no translation because pos is added separately.
    EftGndDust_DrawQuad(pos, color, &m, tex0, kOne, h, kZero, w, kZero, kZero, kOne, kOne, static_cast<u8>(layer));
}

void EftGndDust_MakeFacingMtx(Mtx44 *out, const Vec4 *dir, const Vec4 *pos) {
    View *view = EftGfx_Neighbours()->view();
    Vec4 c;
    // The third column is the view's depth axis in world space; without a view, plain z stands in.
    if (view) Vec4_Set(&c, view->world2view2.m[0][2], view->world2view2.m[1][2], view->world2view2.m[2][2], kOne);
    else Vec4_Set(&c, kZero, kZero, kOne, kOne);
    const f32 d = Vec3_Dot(&c, dir);
    Vec4 v = c;
    // The z axis is dir bent away from the view axis by half their dot product. Flipping the axis
    // for a negative dot keeps the amount positive: 0.6 and -0.6 both give 0.3.
    f32 k = d * kHalf;
    if (d < kZero) {
        Vec4_Scale(&v, &c, -kOne);
        k = d * kBendBack;
    }
    Vec3_Sub(&v, dir, &v);
    Vec3_Normalize(&v, &v);
    Vec4_Scale(&v, &v, k);
    Vec4 z;
    Vec3_Add(&z, dir, &v);
    Vec3_Normalize(&z, &z);
    z.w = kOne;
    Vec4 x, y;
    // Crossing with the view axis makes x perpendicular to it, so the quad's width stays parallel
    // to the screen.
    Vec3_Cross(&x, &c, &z);
    Vec3_Normalize(&x, &x);
    Vec3_Cross(&y, &x, &z);
    Vec3_Normalize(&y, &y);
    Mtx_StoreIdentity(out);
    for (int i = 0; i < 3; i++) {
        // The axes go in as rows with the position in the fourth, the layout for row vectors.
        out->m[0][i] = x[i];
        out->m[1][i] = y[i];
        out->m[2][i] = z[i];
        out->m[3][i] = (*pos)[i];
    }
}

int EftGndDust_IsOnScreen(const IVec4 *v) {
    return v->z > 0 && v->x >= 1 && v->x <= kScreenMax && v->y >= 1 && v->y <= kScreenMax ? 1 : 0;
}

void EftGndDust_DrawQuad(const Vec4 *pos, const Vec4 *color, const Mtx44 *m, u64 tex0, f32 scale, f32 z0, f32 z1,
                         f32 width, f32 u0, f32 v0, f32 u1, f32 v1, u8 layer) {
    if (EftBurst_IsBusy() || !(color->w > kZero)) return;
    const f32 hw = scale * width * kHalf, a = scale * z0, b = scale * z1;
    Vec4 c[4], uv[4];
    // The corners lie in the local xz plane, in strip order: two at z0, then two at z1. A width of
    // 10 at scale 1 spans x from -5 to 5.
    SetXyz1(&c[0], -hw, kZero, a);
    SetXyz1(&c[1], hw, kZero, a);
    SetXyz1(&c[2], -hw, kZero, b);
    SetXyz1(&c[3], hw, kZero, b);
    Vec4_Set(&uv[0], u0, v0, kOne, kOne);
    Vec4_Set(&uv[1], u1, v0, kOne, kOne);
    Vec4_Set(&uv[2], u0, v1, kOne, kOne);
    Vec4_Set(&uv[3], u1, v1, kOne, kOne);
    Vec4 t[4];
    Mtx_MulVec4N(t, m, c, 4);
    for (int i = 0; i < 4; i++) {
        Vec4_Add(&c[i], &t[i], pos);
        c[i].w = kOne;
    }
    IVec4 sp[4];
    Vec4 stq[4];
    // Uses the matrix currently loaded in VU0, so a caller outside EftGndDust_DrawEmitter must
    // load one first.
    Vu0Cur_ProjectPointsStq(sp, stq, c, uv, 4);
    // There is no clipping: one corner outside the limits drops the whole quad. Testing before the
    // packet is taken means a dropped quad uses no packet space.
    for (const IVec4 &v : sp)
        if (!EftGndDust_IsOnScreen(&v)) return;
    // No packet room: nothing drawn and the cursor left where it was.
    if (!gOtCur) return;
    auto *pkt = static_cast<u8 *>(EftPut_Take(kEftGndQuadPktBytes));
    if (!pkt) return;
    auto *w32 = reinterpret_cast<u32 *>(pkt);
    auto *w64 = reinterpret_cast<u64 *>(pkt);
    w32[0] = kQuadTag;
    w32[1] = 0;
    w32[2] = kVifFlushe;
    w32[3] = kVifDirect8;
    // The first four words fill 16 bytes, and the tag, prim, tex0 and three values per corner
    // follow. The last index is 17, so the packet needs 144 bytes.
    w64[2] = kQuadGifTag;
    w64[3] = kQuadRegs;
    w64[4] = kQuadPrim;
    w64[5] = tex0;
    // One colour for the four corners: its bytes once, each corner's Q above them.
    const u64 rgba = EftPut_Rgbaq(color, kZero);
    for (int k = 0; k < 4; k++) {
        w64[6 + 3 * k] = rgba | static_cast<u64>(stq[k].z.bits) << 32;
        w64[7 + 3 * k] = EftPut_St(stq[k].x, stq[k].y);
        w64[8 + 3 * k] = EftPut_Xyzf(sp[k].x, sp[k].y, static_cast<u32>(sp[k].z));
    }
    // Added as unsigned because four large depths can overflow a signed sum; a result that comes
    // out negative is clamped below.
    const s32 sum = static_cast<s32>(static_cast<u32>(sp[0].z) + static_cast<u32>(sp[1].z) + static_cast<u32>(sp[2].z) +
                                     static_cast<u32>(sp[3].z));
    // Dividing the sum by 1024 is the average depth divided by 256: four corners at 65536 give
    // 262144, which lands in bucket 256.
    int depth = sum >> kDepthShift;
    if (depth < 0) depth = 0;
    if (depth >= kDepthBuckets) depth = kDepthBuckets - 1;
    // Always drawing context 1: layers 2 and 3 go to entries 0 and 1.
    EftPut_Link(pkt, depth, layer);
}
