// Underwater bubbles (see battle/effect_stage/eft_bubble.h): the manager and its burst slots, the
// body, dive and camera emitters, the step, the texture upkeep and the drawing.
#include "battle/effect_stage/eft_bubble.h"

#include <cstring>

#include "../effect/eft_gfx_put.h"
#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_water.h"
#include "battle/flow/btl_pool.h"
#include "gfx/ot.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs the underwater bubbles from a fixed pool threaded by a linked list. The update lets
// fighters' bones, bursts and the camera emit bubbles, then steps the list and unlinks those that
// faded or reached the surface. The post-update renews the texture words, and the draw writes each
// visible bubble as a camera-facing quad into a packet. All of it works on the single record
// behind gEftBubble, which init must have filled first. Heights grow downward here, so rising
// means a smaller y.
const BtlTaskCls gEftBubbleClass =
    BtlTaskCls_Make(EftBubble_Update, EftBubble_Init, EftBubble_Term, EftBubble_PostUpdate, nullptr, EftBubble_Draw);
GAddr gEftBubble;

// Each row is a stretch of the body to emit along, from the first node toward the second. A second
// value of -1 emits at the first node alone.
const s8 kEftBubbleBoneTable[kEftBubbleBones][2] = {
    {11, 10}, {10, 9},  {9, 8},   {8, -1},  {15, 14}, {14, 13}, {13, 12}, {12, -1}, {18, 19}, {19, 20},
    {20, 21}, {21, -1}, {32, 33}, {33, 34}, {34, 35}, {35, -1}, {3, 16},  {16, 17}, {17, 48}};

namespace {
constexpr f32 kHeightUnit = F32(0x3D4CCCCC);  // 0.05: bubbles scale with the fighter
// Drag and rise growth are given as divisors. EftBubble_Add turns -8 into -0.125, so velocity
// loses an eighth per step, and 6 into a sixth of growth in rise per step.
constexpr f32 kDrag = F32(0xC1000000);    // -8
constexpr f32 kRiseGrow = F32(0x40C00000);  // 6
constexpr f32 kNoSurface = F32(0x40A00000);  // 5
constexpr f32 kBurstStep = F32(0xC1000000);  // -8
constexpr f32 kBurstMin = F32(0x42200000), kBurstMax = F32(0x42700000);  // 40, 60
constexpr int kCameraOff = 1000, kCameraSpan = 2001;
constexpr s32 kMaxBucket = 4095;
constexpr s32 kDepthLimit = 0x400000;

EftBubbleWork *M() { return gEftBubble ? Port_Ptr<EftBubbleWork>(gEftBubble) : nullptr; }
EftBubbleChr *Slots(EftBubbleWork *m) { return Port_Ptr<EftBubbleChr>(m->chr); }
EftBubble *Pool(EftBubbleWork *m) { return Port_Ptr<EftBubble>(m->pool); }
const EftWaterNeighbours *N() { return EftWater_Neighbours(); }
f32 Rnd() { return EftWater_Rnd(); }
f32 H(int obj) { return N()->height(obj); }

// Clearing matters: an active byte of 0 is what marks a pool slot as free, and cleared flags keep
// the burst slots idle.
GAddr Zeroed(int slot, s32 bytes) {
    const GAddr a = BtlPool_Alloc(slot, bytes);
    if (a) std::memset(Port_Ptr(a), 0, static_cast<size_t>(bytes));
    return a;
}

// Falls back to a fixed height when the stage reports no surface, so bubbles still end somewhere.
f32 Surface() {
    f32 y = kZero;
    return EftWater_GetSurfaceY(&y) ? y : kNoSurface;
}

// The drawing view's camera position; false without a view.
bool CamPos(Vec4 *out, Mtx44 *inv = nullptr) {
    const View *v = EftGfx_Neighbours()->view();
    if (!v) return false;
    Mtx44 m;
    // The last row of the inverted view matrix is the camera's place in the world; the other rows
    // are its axes, which EftBubble_EmitCamera uses.
    Mtx_InverseRT(&m, &v->world2view2);
    *out = m.row[3];
    if (inv) *inv = m;
    return true;
}
bool CamUnder(f32 w) {
    Vec4 c;
    // Larger y is deeper, so at or below the surface means y >= w. Without a view the answer is
    // false.
    return CamPos(&c) && c.y >= w;
}

u64 Xyzf(s32 x, s32 y, s32 z) {
    // Packs x and y into 16 bits each and z into 24, with 255 in the top byte. The masks stop a
    // negative or large coordinate from spilling into its neighbour.
    return (static_cast<u64>(static_cast<u32>(x)) & 0xFFFF) | (static_cast<u64>(static_cast<u32>(y)) & 0xFFFF) << 16 |
           (static_cast<u64>(static_cast<u32>(z)) & 0xFFFFFF) << 32 | 0xFFull << 56;
}
void Put64(u8 *p, int off, u64 v) { std::memcpy(p + off, &v, 8); }
}  // namespace

EftBubbleWork *EftBubble_Get() { return M(); }

void EftBubble_Init(BtlTask *task, u32) {
    const int slot = BtlPool_GetCurrent();
    // An existing record is kept and just the missing blocks are allocated, so running this again
    // does not lose the first record.
    if (!gEftBubble) {
        gEftBubble = Zeroed(slot, sizeof(EftBubbleWork));
        if (!gEftBubble) return;
        M()->slot = slot;
    }
    EftBubbleWork *m = M();
    if (!m->chr) m->chr = Zeroed(m->slot, kEftBubbleSlots * sizeof(EftBubbleChr));
    if (!m->pool) m->pool = Zeroed(m->slot, kEftBubbles * sizeof(EftBubble));
    u32 size;
    const GAddr e = EftStage_PackEntry(kEftEntryFxTex, &size);
    const int n = e ? EftTexSet_LoadSized(m->tex.tex, &m->tex.count, 32, e, size) : 0;
    // Mended: the bubbles draw textures 5 to 8, so a set needs nine.
    if (!m->chr || !m->pool || n < kEftBubbleTexNeeded) {
        // The warning is given only when the stage has a texture entry; a stage without one ends
        // its bubbles quietly.
        if (e)
            Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                     "qor: stage effects: no bubbles: their texture set holds %d of the %d textures they draw\n",
                     n < 0 ? 0 : n, kEftBubbleTexNeeded);
        m->tex.count = 0;
        BtlTask_SetDead(task);
    }
}

void EftBubble_Term(BtlTask *) {
    EftBubbleWork *m = M();
    if (!m) return;
    // The two blocks go first, since their addresses and the pool slot are read from the record
    // freed last.
    if (m->pool) BtlPool_Free(m->slot, m->pool);
    if (m->chr) BtlPool_Free(m->slot, m->chr);
    BtlPool_Free(m->slot, gEftBubble);
    gEftBubble = 0;
}

// Returns 1 when a burst begins and 0 when it is refused, which includes a burst still running for
// that fighter.
int EftBubble_StartBurst(int objId) {
    EftBubbleWork *m = M();
    // Mended: the slots hold objects 0 and 1; others (tag fighters) start nothing.
    if (!m || objId < 0 || objId >= kEftBubbleSlots) return 0;
    EftBubbleChr &s = Slots(m)[objId];
    if (s.flags & kEftBubbleBursting) return 0;
    // The first batch is five times the speed, held between 40 and 60: speed 10 gives 50, speed 20
    // gives 100 and is cut to 60.
    f32 b = N()->speed(objId) * F32(0x40A00000);
    if (b < kBurstMin) b = kBurstMin;
    if (b > kBurstMax) b = kBurstMax;
    s.burst = b;
    s.objId = objId;
    s.flags |= kEftBubbleBursting;
    return 1;
}

void EftBubble_OnBlastRecord(const EftHitRec *) {}

// Finds the first free slot and clears it without claiming it. EftBubble_Add claims it by setting
// active; a second call before that would return the same slot.
EftBubble *EftBubble_AllocSlot() {
    EftBubbleWork *m = M();
    if (!m || !m->pool) return nullptr;
    EftBubble *p = Pool(m);
    for (int i = 0; i < kEftBubbles; i++)
        if (!p[i].active) {
            std::memset(static_cast<void *>(&p[i]), 0, sizeof(EftBubble));
            return &p[i];
        }
    return nullptr;
}

void EftBubble_Add(const Vec4 *pos, const Vec4 *vel, f32 drag, f32 size, f32 alpha, f32 rot, f32 rise, f32 riseGrow,
                   f32 phase, f32 amp, u8 r, u8 g, u8 b, s32 objId, s32 view, u8 tex, f32 phaseStep, f32 life,
                   u8 layer) {
    EftBubbleWork *m = M();
    EftBubble *p = EftBubble_AllocSlot();
    // With the pool full the bubble is dropped, and list and count stay as they were.
    if (!p) return;
    p->prev = m->tail;
    p->next = 0;
    if (m->tail) Port_Ptr<EftBubble>(m->tail)->next = Port_Addr(p);
    else m->head = Port_Addr(p);
    m->tail = Port_Addr(p);
    p->pos = *pos;
    p->vel = *vel;
    // A divisor of 0 means no change at all and must not be divided by; the same goes for riseGrow
    // below.
    p->drag = drag != kZero ? kOne / drag : kZero;
    p->size = size, p->rot = rot, p->alpha = alpha;
    // One unit of life is 30 updates. Alpha 128 with life 0.8 gives 128 / (0.8 * -30), about -5.33
    // a step, so it is gone after about 24 steps. A life of 0 or less never fades.
    p->alphaStep = life > kZero ? alpha / (life * F32(0xC1F00000)) : kZero;
    p->rise = rise;
    p->riseGrow = riseGrow != kZero ? kOne / riseGrow : kZero;
    p->phase = phase, p->amp = amp, p->phaseStep = phaseStep;
    p->r = r, p->g = g, p->b = b;
    p->objId = objId, p->view = view, p->tex = tex, p->layer = layer;
    p->active = 1;
    m->count++;
}

// Takes a random point on the unit circle in the xy plane and turns it about the y axis, so the
// result has length 1 and w 0.
Vec4 EftBubble_RandDir() {
    const f32 a = Rnd() * kMathfTwoPi;
    const Vec4 v{Mathf_SinFast(a), Mathf_CosFast(a), kZero, kZero};
    const f32 b = EftMath_WrapAngle(Rnd() * kMathfTwoPi);
    Vec4 out;
    Vec3_RotateY(&out, &v, b);
    out.w = kZero;
    return out;
}

// Walks the bone table and tries a number of points on each stretch; each point emits with a
// chance of one in chance. A chance of 0 or less emits nothing and also protects the modulo below.
void EftBubble_EmitBody(int objId, int chance, int view) {
    if (chance <= 0) return;
    Vec4 d;
    N()->dir(objId, &d);
    const f32 h = H(objId);
    // Points lie about a quarter of the fighter's height apart, but no closer than 6: height 40
    // gives 10, height 20 gives 5 and is raised to 6.
    f32 s = h * F32(0x3E800000);
    if (s < F32(0x40C00000)) s = F32(0x40C00000);
    const f32 unit = h * kHeightUnit;
    for (const auto &row : kEftBubbleBoneTable) {
        Vec4 p0;
        N()->nodePos(objId, row[0], &p0);
        int n = 1;
        Vec4 step{kZero, kZero, kZero, kZero};
        if (row[1] >= 0) {
            Vec4 p1, v;
            N()->nodePos(objId, row[1], &p1);
            Vec3_Sub(&v, &p1, &p0);
            const f32 L = Vec3_Length(&v);
            if (s < L) {
                // A stretch of 25 with spacing 10 gives 3.5, cut to 3 points, each a third of the
                // way on. The far node itself is left out; where the next row starts there, it is
                // not emitted twice.
                n = (L / s + kOne).toInt();
                const f32 k = kOne / f32::fromInt(n);
                step = Vec4{v.x * k, v.y * k, v.z * k, kZero};
            }
        }
        for (int j = 0; j < n; j++) {
            if (Port_Rand() % static_cast<u32>(chance) != 0) continue;
            const f32 gs = Rnd() * F32(0x3ECCCCCC) + F32(0x3ECCCCCC);
            const f32 ga = Rnd() * F32(0x3E4CCCCC) + F32(0x3DCCCCCC);
            // The rise is negative because up is a smaller y. A draw of 0.5 gives -0.075 units,
            // with size 0.6, sway 0.2 and life 0.8.
            const f32 gr = Rnd() * F32(0xBD4CCCCC) + F32(0xBD4CCCCC);
            const f32 life = Rnd() * F32(0x3ECCCCCC) + F32(0x3F199998);
            const f32 size = gs * unit, amp = ga * unit, rise = gr * unit;
            Vec4 vel;
            Vec4_Scale(&vel, &d, Rnd() * F32(0x3E999999) + F32(0x3F333333));
            const f32 fj = f32::fromInt(j);
            const Vec4 pos{p0.x + step.x * fj, p0.y + step.y * fj, p0.z + step.z * fj, p0.w + step.w * fj};
            const f32 phase = Rnd() * kMathfPi;
            const f32 rot = Rnd() * F32(0x43B40000);
            EftBubble_Add(&pos, &vel, kDrag, size, F32(0x43000000), rot, rise, kRiseGrow, phase, amp, 128, 128, 128,
                          objId, view, 5, F32(0x3E800000), life, 0);
        }
    }
}

// Scatters n bubbles around the fighter's position, with size, distance, rise and sway scaled by
// height. They get life -1, so they do not fade and end at the surface, and view -1, so both views
// show them.
void EftBubble_EmitBurst(int objId, int n) {
    Vec4 p, d;
    N()->pos(objId, &p);
    N()->dir(objId, &d);
    const f32 unit = H(objId) * kHeightUnit;
    for (int i = 0; i < n; i++) {
        const f32 fs = Rnd() * F32(0x40900000) + F32(0x40400000);
        const f32 fr = Rnd() * F32(0xBE4CCCCC) + F32(0xBE4CCCCC);
        const f32 fa = Rnd() * kHalf + F32(0x3E999999);
        const f32 fd = Rnd() * F32(0x41200000);
        const f32 size = fs * unit, rise = fr * unit, amp = fa * unit, dist = fd * unit;
        const Vec4 r = EftBubble_RandDir();
        const Vec4 pos{r.x * dist + p.x, r.y * dist + p.y, r.z * dist + p.z, r.w * dist + p.w};
        Vec4 vel;
        Vec4_Scale(&vel, &d, Rnd() * F32(0x3E999999) + F32(0x3F333333));
        const f32 rot = Rnd() * F32(0x43B40000);
        const f32 phase = Rnd() * kMathfPi;
        // Three draws in four take texture 7, the fourth takes 8.
        const u8 tex = (Port_Rand() & 3) ? 7 : 8;
        EftBubble_Add(&pos, &vel, kDrag, size, F32(0x42E00000), rot, rise, kRiseGrow, phase, amp, 128, 128, 128, objId,
                      -1, tex, kHalf, kMinusOne, 0);
    }
}

void EftBubble_EmitCamera(int view) {
    Mtx44 m;
    Vec4 cam;
    if (!CamPos(&cam, &m)) return;
    Vec4 pos;
    // Starts 10 along the camera's third axis and 20 lower, so the bubble rises through the
    // picture. The two offsets below spread it up to 15 either way along the other two axes, as
    // 1000 * 0.015 = 15.
    Vec4_Scale(&pos, &m.row[2], F32(0x41200000));
    Vec4_Add(&pos, &pos, &cam);
    pos.y = pos.y + F32(0x41A00000);
    const f32 a = f32::fromInt(static_cast<int>(Port_Rand() % kCameraSpan) - kCameraOff) * F32(0x3C75C28F);
    const f32 b = f32::fromInt(static_cast<int>(Port_Rand() % kCameraSpan) - kCameraOff) * F32(0x3C75C28F);
    Vec4 o;
    Vec4_Scale(&o, &m.row[0], a);
    Vec4_Add(&pos, &pos, &o);
    Vec4_Scale(&o, &m.row[1], b);
    Vec4_Add(&pos, &pos, &o);
    const u32 e = Port_Rand();
    const f32 f = Rnd();
    // One bubble in six is big. With f at 0.5 it measures 2.25 against 0.225 for a small one.
    const bool big = e % 6 == 0;
    const f32 size = big ? f * F32(0x3FC00000) + F32(0x3FC00000) : f * F32(0x3E199999) + F32(0x3E199999);
    const f32 phase = Rnd() * kMathfPi;
    const Vec4 zero{kZero, kZero, kZero, kZero};
    EftBubble_Add(&pos, &zero, kZero, size, F32(0x43000000), kZero, F32(0xBE999999), kZero, phase, F32(0x3DCCCCCC), 128,
                  128, 128, -1, view, big ? 6 : 5, F32(0x3E800000), kMinusOne, 0);
}

// Returns 1 when the bubble has to leave the list. Position moves by the old velocity and rise
// before drag and growth change them for the next step.
int EftBubble_Step(EftBubble *b) {
    Vec4_Add(&b->pos, &b->pos, &b->vel);
    b->vel.x = b->vel.x + b->vel.x * b->drag;
    b->pos.y = b->rise + b->pos.y;
    b->vel.y = b->vel.y + b->drag * b->vel.y;
    b->rise = b->rise + b->rise * b->riseGrow;
    b->vel.z = b->vel.z + b->drag * b->vel.z;
    // Adds a small circling motion whose angle is phase and whose reach is amp. The phase is
    // wrapped by a full turn once it passes pi.
    b->pos.x = b->pos.x + Mathf_CosFast(b->phase) * b->amp;
    b->pos.z = b->pos.z + Mathf_SinFast(b->phase) * b->amp;
    b->phase = b->phaseStep + b->phase;
    if (b->phase > kMathfPi) b->phase = b->phase + F32(0xC0C90FDA);
    b->alpha = b->alphaStep + b->alpha;
    if (b->alpha <= kZero) {
        b->alpha = kZero;
        return 1;
    }
    const f32 w = Surface();
    // Tests the upper edge, not the centre: at y 5.5 with size 2 and the surface at 5, the edge is
    // at 4.5 and the bubble ends.
    if (b->pos.y + b->size * F32(0xBF000000) < w) return 1;
    // Bubbles tied to a view also end as soon as the camera leaves the water.
    if (b->view >= 0 && !CamUnder(w)) return 1;
    return 0;
}

void EftBubble_UpdateList(GAddr *head, GAddr *tail) {
    EftBubbleWork *m = M();
    for (GAddr a = *head; a;) {
        EftBubble *b = Port_Ptr<EftBubble>(a);
        // The next address is taken before the step, because unlinking sets the bubble's own links
        // to 0.
        a = b->next;
        if (!EftBubble_Step(b)) continue;
        b->active = 0;
        // A missing neighbour means the bubble was the head or the tail, so the caller's pointer
        // moves instead. Both ends must be kept right, since EftBubble_Add appends through the
        // tail.
        if (b->prev) Port_Ptr<EftBubble>(b->prev)->next = b->next;
        else *head = b->next;
        if (b->next) Port_Ptr<EftBubble>(b->next)->prev = b->prev;
        else *tail = b->prev;
        b->prev = b->next = 0;
        if (m) m->count--;
    }
}

// A trail uses the object number as its view too, so each fighter's trail shows only in the view
// of the same number.
void EftBubble_UpdateTrail(EftBubbleChr *slot) { EftBubble_EmitBody(slot->objId, 20, slot->objId); }

void EftBubble_UpdateBurst(EftBubbleChr *slot) {
    if (slot->burst > kZero) {
        // Batches shrink by 8 per update: a burst of 40 emits 40, 32, 24, 16 and 8. The update
        // after that finds 0 and clears the flag, and only then can a new burst start.
        EftBubble_EmitBurst(slot->objId, slot->burst.toInt());
        slot->burst = slot->burst + kBurstStep;
    } else {
        slot->flags &= ~kEftBubbleBursting;
        slot->burst = kZero;
    }
}

void EftBubble_Update(BtlTask *) {
    EftBubbleWork *m = M();
    if (!m || !m->chr) return;
    const bool paused = N()->frozen() != 0;
    if (!paused) {
        for (int i = 0; i < kEftBubbleSlots; i++) {
            EftBubbleChr *s = &Slots(m)[i];
            if (s->flags & kEftBubbleTrail) EftBubble_UpdateTrail(s);
            if (s->flags & kEftBubbleBursting) EftBubble_UpdateBurst(s);
        }
    }
    if (!paused && !N()->splitScreen()) {
        f32 w = kZero;
        EftWater_GetSurfaceY(&w);
        if (CamUnder(w)) {
            // The timer gains 0.1 one time in four and 0.05 otherwise, so a camera bubble comes
            // about every 16 updates. Keeping the remainder above 1 holds that pace.
            m->camTimer[0] = m->camTimer[0] + ((Port_Rand() & 3) == 0 ? F32(0x3DCCCCCC) : kHeightUnit);
            if (m->camTimer[0] > kOne) {
                m->camTimer[0] = m->camTimer[0] - kOne;
                EftBubble_EmitCamera(0);
            }
        }
        const EftBubbleChr &s0 = Slots(m)[0];
        // Fighter 0 also gives off a thin stream while in water without a trail: one chance in 120
        // per point against one in 20 for the trail.
        if (!(s0.flags & kEftBubbleTrail) && N()->inWater(s0.objId)) EftBubble_EmitBody(s0.objId, 120, 0);
    }
    if (m->count && !paused) EftBubble_UpdateList(&m->head, &m->tail);
}

void EftBubble_SetTexMode(int tcc, int tfx) {
    EftBubbleWork *m = M();
    // With no bubbles alive there is nothing to draw, so no texture is registered. This runs after
    // the update, so bubbles just emitted have their texture words ready for the draw.
    if (!m || !m->count) return;
    for (int i = kEftBubbleTexFirst; i < kEftBubbleTexNeeded && i < m->tex.count; i++)
        m->tex.tex[i].tex0 = EftVram_AddTex(&m->tex.tex[i], tcc, tfx);
}

void EftBubble_PostUpdate(BtlTask *) { EftBubble_SetTexMode(1, 0); }

int EftBubble_IsOnScreen(const IVec4 *v) {
    const EftScreenPos p{v->x, v->y, v->z, v->w};
    return Eft_IsScreenPosVisible(&p);
}

void EftBubble_DrawOne(const EftBubble *b, const Mtx44 *world2screen, u8 r, u8 g, u8 b2, u8 a, const EftAeTex *tex,
                       int layer) {
    EftBubbleWork *m = M();
    if (!m || !tex) return;
    Mtx44 R = m->camMtx;
    if (b->rot != kZero) {
        Mtx44 id, rz, out;
        Mtx_StoreIdentity(&id);
        // The angle is stored in degrees: 90 becomes pi / 2.
        Mtx_RotateZ(&rz, &id, EftMath_WrapAngle(b->rot * kMathfPi / kDegHalfTurn));
        Mtx_Mul(&out, &R, &rz);
        R = out;
    }
    // The position goes in after the rotation, so the quad turns about its own centre.
    R.row[3] = Vec4{b->pos.x, b->pos.y, b->pos.z, kOne};
    const f32 s = b->size * kHalf;
    const Vec4 c[4] = {{-s, -s, kZero, kOne}, {s, -s, kZero, kOne}, {-s, s, kZero, kOne}, {s, s, kZero, kOne}};
    IVec4 p[4];
    for (int i = 0; i < 4; i++) {
        Vec4 v;
        Mtx_MulVec4(&v, &R, &c[i]);
        Mtx_ProjectPoint(&p[i], world2screen, &v);
        // One corner off the screen drops the whole quad; nothing is clipped here.
        if (!EftBubble_IsOnScreen(&p[i])) return;
    }
    void *pkt = EftPut_Take(128);
    // The check comes before the first write, so a refused or discarded packet is left untouched.
    if (!pkt || Ot_IsDiscard(pkt)) return;
    u8 *q = static_cast<u8 *>(pkt);
    EftPut_Header(q, 7);
    Put64(q, 16, 0xC400000000008001ull);
    Put64(q, 24, 0xF42424242160ull);
    Put64(q, 32, 84);
    Put64(q, 40, tex->tex0);
    Put64(q, 48, r | static_cast<u64>(g) << 8 | static_cast<u64>(b2) << 16 | static_cast<u64>(a) << 24 |
                     static_cast<u64>(kOne.bits) << 32);
    const f32 st[4][2] = {{kZero, kZero}, {kOne, kZero}, {kZero, kOne}, {kOne, kOne}};
    u32 sum = 0;
    for (int i = 0; i < 4; i++) {
        Put64(q, 56 + 16 * i, st[i][0].bits | static_cast<u64>(st[i][1].bits) << 32);
        Put64(q, 64 + 16 * i, Xyzf(p[i].x, p[i].y, p[i].z));
        sum += static_cast<u32>(p[i].z);
    }
    // Fills the last of twelve 8-byte words. Tag and words then come to 112 bytes, the 7 blocks of
    // 16 given to the header, and with the header itself to the 128 bytes taken.
    Put64(q, 120, 0);
    const s32 S = static_cast<s32>(sum);
    // Shifting the sum of four depths by 10 equals the average shifted by 8. An average of 0x80000
    // sums to 0x200000 and lands in bucket 2048. A sum at or over the limit would pass 4095 and is
    // held there; a negative one goes to 0.
    const int bucket = S < 0 ? 0 : S < kDepthLimit ? S >> 10 : kMaxBucket;
    EftPut_Link(q, bucket, layer);
}

void EftBubble_DrawList(GAddr first) {
    EftBubbleWork *m = M();
    const View *v = EftGfx_Neighbours()->view();
    if (!m || !v) return;
    const int view = N()->secondView() ? 1 : 0;
    for (GAddr a = first; a;) {
        const EftBubble *b = Port_Ptr<EftBubble>(a);
        a = b->next;
        // Bubbles with a negative view show in both views, the rest only in their own.
        if (!b->active || (b->view >= 0 && b->view != view)) continue;
        // A texture number past the loaded count gives null, and EftBubble_DrawOne then skips the
        // bubble.
        const EftAeTex *t = b->tex < m->tex.count ? &m->tex.tex[b->tex] : nullptr;
        EftBubble_DrawOne(b, &v->world2screen, b->r, b->g, b->b, static_cast<u8>(b->alpha.toUint()), t, b->layer);
    }
}

void EftBubble_Draw(BtlTask *) {
    EftBubbleWork *m = M();
    const View *v = EftGfx_Neighbours()->view();
    if (!m || !v || !EftStage_IsDrawOn() || !EftStage_Neighbours()->stageReady()) return;
    Mtx_InverseRT(&m->camMtx, &v->world2view2);
    // Without its translation, the inverted view matrix just turns a quad to face the camera. It
    // has to be ready before the list is drawn, as EftBubble_DrawOne starts from it.
    Mtx_ClearTrans(&m->camMtx);
    EftBubble_DrawList(m->head);
}
