// Weapon trails (see battle/effect/eft_blade.h). The two blade tasks live for the whole battle; each
// update fades the ring, then appends the weapon's edge when it is out.
#include "battle/effect/eft_blade.h"

#include <cstring>

#include "battle/effect/eft_gfx.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_pool.h"
#include "battle/object/btl_obj.h"
#include "eft_gfx_put.h"
#include "port/core/platform_random.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Draws a fading ribbon behind the weapons of objects 0 and 1. The manager fills the definition
// table, allocates its record and then creates both trails, which need that record's child list.
// Each trail's Update ages its ring of edge points, moves the weapon's base and tip through the
// fighter's node matrix and passes them to AddPoint, which adds curve points where the weapon
// moved fast. Draw later walks the ring from tail to head and sends two triangles per segment. The
// tail is the oldest entry and the head is the next free slot, so equal values mean an empty ring.
const BtlTaskCls gEftBladeMgrClass =
    BtlTaskCls_Make(EftBladeMgr_Update, EftBladeMgr_Init, EftBladeMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftBladeClass =
    BtlTaskCls_Make(EftBlade_Update, EftBlade_Init, EftBlade_Term, nullptr, EftBlade_Reset, EftBlade_Draw);

namespace {
// Wrapping by mask works only while the ring size is a power of two.
constexpr int kMask = kEftBladeRing - 1;

EftBladeDef sDefs[kEftBladeDefs];
// Nothing in the battle writes the colour record; it keeps the getters' neutral colour.
u8 sColor[4] = {240, 240, 240, 128};
EftBladeMgr *sMgr;
s32 sMgrSlot;

Vec4 V(f32 x, f32 y, f32 z) {
    Vec4 v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = kOne;
    return v;
}

constexpr f32 kBase = F32(0xBFC00000);  // -1.5

struct DefRow {
    u32 bx, bz, tx, tz;
    int r, g, b, a, layer, chara;
};
// Base x/z and tip x/z bits (y is 0), colour, layer, owner.
constexpr DefRow kRows[kEftBladeDefs] = {
    {0, 0xBFC00000, 0, 0xC1280000, 53, 147, 242, 219, 1, 62},
    {0xBFC00000, 0xBFC00000, 0xBFC00000, 0xC1680000, 220, 0, 150, 215, 0, 138},
    {0, 0xBFC00000, 0, 0xC1019999, 53, 147, 242, 219, 1, 39},
    {0, 0xBFC00000, 0, 0xC1019999, 53, 147, 242, 219, 1, 40},
    {0, 0xBFC00000, 0, 0xC1080000, 220, 220, 240, 255, 0, 60},
    {0, 0xBFC00000, 0, 0xC1280000, 220, 220, 240, 255, 0, 148},
    {0, 0xBFC00000, 0, 0xC1800000, 0, 0, 0, 230, 0, 111},
    {0, 0xBFC00000, 0, 0xC1800000, 0, 0, 0, 230, 0, 97},
};

void WriteDefs() {
    for (int i = 0; i < kEftBladeDefs; i++) {
        const DefRow &r = kRows[i];
        EftBladeDef &d = sDefs[i];
        d = EftBladeDef{};
        d.base = V(F32(r.bx), kZero, F32(r.bz));
        d.tip = V(F32(r.tx), kZero, F32(r.tz));
        d.color.x = f32::fromInt(r.r);
        d.color.y = f32::fromInt(r.g);
        d.color.z = f32::fromInt(r.b);
        d.color.w = f32::fromInt(r.a);
        d.layer = r.layer;
        d.chara = r.chara;
    }
}

EftBlade *Work(BtlTask *task) { return Port_Ptr<EftBlade>(task->work); }

// Fewer than five entries between tail and head.
bool Short(const EftBladeTrail *t) { return ((t->head - t->tail) & kMask) <= 4; }

void Put(EftBladeTrail *t, int i, const Vec4 &a, const Vec4 &b, s32 alpha) {
    t->edgeA[i & kMask] = a;
    t->edgeB[i & kMask] = b;
    t->alpha[i & kMask] = alpha;
}

void Advance(EftBladeTrail *t) {
    t->head = (t->head + 1) & kMask;
    // A head that met the tail would read as empty, so the oldest entry is given up. The ring
    // therefore holds at most one entry less than its size.
    if (t->head == t->tail) t->tail = (t->tail + 1) & kMask;
}

// Colour comes from the definition, and each corner's alpha is its point's alpha times scale.
// Nothing is sent if the packet memory runs out.
void Triangle(const Vec4 *p[3], const s32 alpha[3], const EftBladeDef *def, f32 scale, const Mtx44 *m) {
    IVec4 scr[3];
    Vec4 stq;
    const Vec4 uv = {};
    for (int i = 0; i < 3; i++) {
        Mtx_ProjectPointStq(&scr[i], &stq, m, p[i], &uv);
        // One corner outside the limits drops the whole triangle; it is not cut at the edge.
        if (EftBlade_IsClipped(&scr[i])) return;
    }
    // 96 bytes are the 16-byte header plus room for the ten words of w. Only nine words, 72 bytes,
    // are copied.
    u8 *pk = static_cast<u8 *>(EftPut_Take(96));
    if (!pk) return;
    EftPut_Header(pk, 5);
    u64 w[10] = {};
    w[0] = 0x8400000000008001ull;
    w[1] = 0xF4141410ull;
    w[2] = def->layer >= 2 ? 0x24B : 0x4B;
    Vec4 c;
    c.x = f32::fromInt(def->color.x.toInt());
    c.y = f32::fromInt(def->color.y.toInt());
    c.z = f32::fromInt(def->color.z.toInt());
    for (int i = 0; i < 3; i++) {
        c.w = scale * f32::fromInt(alpha[i]);
        w[3 + 2 * i] = EftPut_Rgbaq(&c, kOne);
        w[4 + 2 * i] = EftPut_Xyzf(scr[i].x, scr[i].y, static_cast<u32>(scr[i].z));
    }
    memcpy(pk + 16, w, 72);  // the NOP data stays unwritten
    // The first corner's depth stands for the whole triangle.
    EftPut_Link(pk, scr[0].z >> 8, def->layer);
}
}  // namespace

EftBladeMgr *EftBlade_GetMgr() { return sMgr; }
EftBladeDef *EftBlade_Defs() { return sDefs; }

void EftBladeMgr_Update(BtlTask *) {}

void EftBladeMgr_Init(BtlTask *task, u32) {
    WriteDefs();
    // Term frees into the slot remembered here, whichever slot is current by then.
    sMgrSlot = BtlPool_GetCurrent();
    GAddr a = BtlPool_Alloc(sMgrSlot, sizeof(EftBladeMgr));
    if (!a) return;
    sMgr = Port_Ptr<EftBladeMgr>(a);
    *sMgr = EftBladeMgr{};
    sMgr->color = Port_Addr(sColor);
    sMgr->list = Port_Addr(BtlTask_CreateChildList(task, 2, sizeof(EftBlade)));
    sMgr->chara[0] = BtlCharApi_GetChara(0);
    sMgr->chara[1] = BtlCharApi_GetChara(1);
    // These come last because Create returns null until the record and its list exist.
    EftBlade_Create(0);
    EftBlade_Create(1);
}

void EftBladeMgr_Term(BtlTask *) {
    if (!sMgr) return;
    BtlPool_Free(sMgrSlot, Port_Addr(sMgr));
    sMgr = nullptr;
}

BtlTask *EftBlade_Create(int objId) {
    if (!sMgr || !sMgr->list) return nullptr;
    // The init copies the trail from here; the hold word is drawn before the task is added.
    static EftBladeTrail arg;
    memset(&arg, 0, sizeof(arg));
    arg.objId = objId;
    // Gives 60 to 89. Init draws twice more, for x and then z, so moving a draw changes the random
    // sequence for everything after it.
    arg.hold = static_cast<s32>(Port_Rand() % 30 + 60);
    return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(sMgr->list), &gEftBladeClass, Port_Addr(&arg));
}

void EftBlade_Init(BtlTask *task, u32 arg) {
    EftBlade *w = Work(task);
    memset(w, 0, sizeof(*w));
    if (arg) w->trail = *Port_Ptr<EftBladeTrail>(arg);
    const f32 range = F32(0x4EFFFFFF);
    const f32 twenty = F32(0x41A00000);
    // The divisor is 2147483520, just under 2^31, so a draw of 2^30 gives an offset of about 10.
    w->offset.x = twenty * f32::fromUint(Port_Rand()) / range;
    w->offset.z = twenty * f32::fromUint(Port_Rand()) / range;
    w->offset.y = F32(0xC1200000);
    w->offset.w = kOne;
}

void EftBlade_Term(BtlTask *) {}
void EftBlade_Reset(BtlTask *, u32) {}

// Returns the first row with this owner, while the loop in Update keeps the last. Owners must stay
// distinct, or a trail would take its edge from one row and its colour from another.
const EftBladeDef *EftBlade_FindDef(int objId) {
    int chara = BtlCharApi_GetChara(objId);
    for (const EftBladeDef &d : sDefs)
        if (d.chara == chara) return &d;
    return nullptr;
}

// Cubic Hermite curve from p[1] at t = 0 to p[2] at t = 1; the outer points only shape the slopes,
// each being half the distance between a point's two neighbours. For 0, 1, 2, 3 and t = 0.5 the
// terms are 1 + 0.5 + 0.125 - 0.125 = 1.5.
void EftBlade_Spline(Vec4 *out, const Vec4 p[4], f32 t) {
    const f32 t2 = t * t;
    const f32 t3 = t * t2;
    const f32 e = t3 + t3;
    const f32 f = t2 * F32(0x40400000);
    for (int i = 0; i < 4; i++) {
        const f32 p0 = p[0][i], p1 = p[1][i], p2 = p[2][i], p3 = p[3][i];
        const f32 m0 = ((p1 - p0) + (p2 - p1)) * kHalf;
        const f32 m1 = ((p2 - p1) + (p3 - p2)) * kHalf;
        (*out)[i] = p2 * (f - e) + ((p1 * ((e - f) + kOne) + m0 * (t + (t3 - (t2 + t2)))) + m1 * (t3 - t2));
    }
}

void EftBlade_AddPoint(EftBladeTrail *t, const Vec4 *a, const Vec4 *b, int objId) {
    const int out = BtlCharApi_HasWeaponOut(objId) ? 1 : 0;
    // When the weapon has just come out, all four history entries take the current edge, so no
    // curve is drawn from where it was last put away.
    if (out != t->wasOut && !t->wasOut) {
        for (int k = 0; k < 4; k++) {
            t->lastA[k] = *a;
            t->lastB[k] = *b;
        }
    }
    t->wasOut = out;
    if (!out) return;
    // The history runs from oldest at 0 to newest at 3.
    for (int k = 0; k < 3; k++) {
        t->lastA[k] = t->lastA[k + 1];
        t->lastB[k] = t->lastB[k + 1];
    }
    t->lastA[3] = *a;
    t->lastB[3] = *b;

    // A ring with fewer than five entries takes the plain point, so the code below can rely on the
    // slots before and at the head not being the tail.
    if (Short(t)) {
        Put(t, t->head, *a, *b, 81);
        Advance(t);
        return;
    }
    Vec4 d;
    Vec4_Sub(&d, &t->lastA[3], &t->lastA[2]);
    // Only a base that moved more than one unit since the last point gets curve points. They fill
    // the stretch between the two points before the newest, as the curve needs a neighbour on both
    // sides, so smoothing runs one point behind.
    if (Vec3_Length(&d) > kOne) {
        static constexpr u32 kT[9] = {0x3DCCCCCC, 0x3E4CCCCC, 0x3E999999, 0x3ECCCCCC, 0x3F000000,
                                      0x3F199999, 0x3F333333, 0x3F4CCCCC, 0x3F666666};
        const int h = t->head;
        const int prev = (h - 1) & kMask;
        // The previous point is saved because the first curve point overwrites its slot; it is put
        // back after the curve. With the head at 10, the curve fills 9 to 17, the saved point goes
        // to 18, the new one to 19, and the head ends at 20.
        const Vec4 pa = t->edgeA[prev], pb = t->edgeB[prev];
        Vec4 ca, cb;
        for (int k = 0; k < 9; k++) {
            const int i = (h - 1 + k) & kMask;
            // Writing onto the tail would mix new data into the oldest entry, so the tail steps
            // ahead first. The first two writes reuse the previous point and the free head slot,
            // which cannot be the tail here.
            if (k >= 2 && i == t->tail) t->tail = (t->tail + 1) & kMask;
            EftBlade_Spline(&ca, t->lastA, F32(kT[k]));
            EftBlade_Spline(&cb, t->lastB, F32(kT[k]));
            // Alpha climbs 76, 78 up to 92 along the curve, then 94 and 96 for the two real
            // points, so the older end is fainter.
            Put(t, i, ca, cb, k == 0 ? 76 : 76 + 2 * k);
        }
        const int last = (h + 8) & kMask;
        if (last == t->tail) t->tail = (t->tail + 1) & kMask;
        Put(t, last, pa, pb, 94);
        t->head = (h + 9) & kMask;
        if (t->head == t->tail) t->tail = (t->tail + 1) & kMask;
    }
    Put(t, t->head, *a, *b, 96);
    Advance(t);
}

void EftBlade_Update(BtlTask *task) {
    // A pause freezes the trail: nothing fades and nothing is added.
    if (Port_Ptr<BattleWork>(Battle_GetWork())->flags & kBwPaused) return;
    EftBladeTrail *t = &Work(task)->trail;
    // Each update takes 20 off, so a point of 96 goes 76, 56, 36, 16 and then 0. The tail moves to
    // the last point that reached zero in this pass; the loop runs on its own index, so moving the
    // tail does not disturb it.
    for (int i = t->tail; i != t->head; i = (i + 1) & kMask) {
        if (t->alpha[i] > 0) {
            const s32 was = t->alpha[i];
            t->alpha[i] = was - 20;
            if (was <= 20) {
                t->alpha[i] = 0;
                t->tail = i;
            }
        }
    }
    // Placed after the fade so that a trail left behind still dies out. Clearing wasOut makes the
    // next AddPoint refill the history.
    if (!BtlCharApi_HasWeaponOut(t->objId)) {
        t->wasOut = 0;
        return;
    }
    // Default edge from -1.5 to -10.5 along z. A fighter without a row still collects points with
    // it, but Draw shows nothing without a definition.
    Vec4 base = V(kZero, kZero, kBase), tip = V(kZero, kZero, F32(0xC1280000));
    const int chara = BtlCharApi_GetChara(t->objId);
    for (const EftBladeDef &d : sDefs) {
        if (d.chara != chara) continue;
        base = d.base;
        tip = d.tip;
    }
    Mtx44 m;
    BtlCharApi_GetNodeMtx(t->objId, kEftBladeNode, &m);
    Vec4 a, b;
    Mtx_MulVec4(&a, &m, &base);
    Mtx_MulVec4(&b, &m, &tip);
    EftBlade_AddPoint(t, &a, &b, t->objId);
}

void EftBlade_Draw(BtlTask *task) {
    const EftBladeTrail *t = &Work(task)->trail;
    if (BtlCharApi_IsHidden(t->objId) || Short(t)) return;
    const EftBladeDef *def = EftBlade_FindDef(t->objId);
    if (!def) return;
    View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    // Row alpha as a share of 255: 219 gives about 0.86, so a point alpha of 96 is drawn at about
    // 82.
    const f32 scale = f32::fromInt(def->color.w.toInt()) / F32(0x437F0000);
    // A segment joins f to f + 1, so the last start is two before the head. With the tail at 3 and
    // the head at 9, f runs from 4 to 7 and point 8 closes the strip.
    const int stop = (t->head - 1) & kMask;
    for (int f = (t->tail + 1) & kMask; f != stop && f != t->head; f = (f + 1) & kMask) {
        if (!t->alpha[f]) continue;
        const int g = (f + 1) & kMask;
        const Vec4 *p1[3] = {&t->edgeB[f], &t->edgeA[g], &t->edgeB[g]};
        // Base corners get alpha 0 and tip corners the point's alpha, so the ribbon fades out
        // towards the base.
        const s32 a1[3] = {t->alpha[f], 0, t->alpha[g]};
        Triangle(p1, a1, def, scale, &view->world2screen);
        const Vec4 *p2[3] = {&t->edgeA[f], &t->edgeB[f], &t->edgeA[g]};
        const s32 a2[3] = {0, t->alpha[f], 0};
        Triangle(p2, a2, def, scale, &view->world2screen);
    }
}

int EftBlade_IsClipped(const IVec4 *s) {
    // Accepted x and y lie between 1 and 65519 and so fit in 16 bits; depth must be above zero.
    return s->z <= 0 || s->x < 1 || s->x > 65519 || s->y < 1 || s->y > 65519;
}

GAddr EftBlade_GetColorPtr() { return sMgr ? sMgr->color : 0; }

f32 EftBlade_GetColor(s32 out[4]) {
    if (!sMgr || !sMgr->color) {
        out[0] = out[1] = out[2] = 240;
        out[3] = 128;
        return kOne;
    }
    const u8 *c = Port_Ptr<u8>(sMgr->color);
    for (int i = 0; i < 4; i++) out[i] = c[i];
    // Gives about 0.5 for an alpha of 128, whereas the branch without a manager returns 1 beside
    // the same four numbers.
    return f32::fromInt(c[3]) / F32(0x437F0000);
}
