// Stage bound walls (see battle/effect_stage/eft_bound.h): the manager and its checked stage
// data, the wall task's follow, build and draw, and the triangle writer inside the boundary
// bracket.
#include "battle/effect_stage/eft_bound.h"

#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/fpu/mathf.h"
#include "port/gs/gpu_services.h"
#include "vu0/clip.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Puts a curved patch of wall at the stage's bound in front of fighters 0 and 1, stronger the
// nearer they come. The manager loads the stage's textures, parameters and colour and starts the
// wall tasks. On each update a wall reads its fighter's position, turns it into an angle round the
// stage's centre and rebuilds its vertex grid there. Drawing hands that grid to the renderer and
// then writes it out triangle by triangle. The walls reach the parameters and textures through the
// one manager record, so its init must come first and it must outlive them.
const BtlTaskCls gEftBoundMgrClass =
    BtlTaskCls_Make(EftBoundMgr_Update, EftBoundMgr_Init, EftBoundMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftBoundClass = BtlTaskCls_Make(EftBound_Update, EftBound_Init, EftBound_Term, EftBound_PostUpdate,
                                                  EftBound_Reset, EftBound_Draw);

namespace {
constexpr int kWalls = 2;        // fighters 0 and 1; other actors of a tag battle get none
constexpr int kBodyNode = 3;
constexpr f32 kTwoPi = F32(0x40C90FDA);
constexpr f32 kBackHalf = F32(0xBF000000);  // -0.5: from the wall's centre back to its first edge
constexpr f32 kByteMax = F32(0x437F0000);  // 255
constexpr f32 kPolyZScale = F32(0x40000000);  // 2
constexpr u32 kColorBytes = 12;

// Battle lifetime: the manager record and its wall list, 0 while none.
GAddr sMgr;
GAddr sList;

// The renderer takes the wall's records as arrays of its own floats: the same bits.
template <class F>
struct WallArgs;
// Picks the fourth parameter type of Port_WallMesh, its matrix pointer, and the position and
// vertex pointers are cast to that same type. A change in the number of parameters leaves this
// specialization unmatched and stops the build.
template <class R, class K, class S, class C, class M, class P, class V, class N, class Q, class T>
struct WallArgs<R (*)(K, S, C, M, P, V, N, Q, T)> {
    using Floats = M;
};
using WallFloats = WallArgs<decltype(&Port_WallMesh)>::Floats;

EftBound *M() { return sMgr ? Port_Ptr<EftBound>(sMgr) : nullptr; }
EftBoundChar *Work(BtlTask *t) { return Port_Ptr<EftBoundChar>(t->work); }
const EftBoundParam *Param(const EftBound *m) { return Port_Ptr<EftBoundParam>(m->param); }
const f32 *Color(const EftBound *m) { return Port_Ptr<f32>(m->color); }
const EftStageNeighbours *N() { return EftStage_Neighbours(); }

void Say(const char *why) {
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: stage effects: no bound walls: %s\n", why);
}

// The parameters every wall divides by, and the entries' sizes, are checked once at the
// manager's init: a stage that fails starts no walls.
bool Usable(u32 paramSize, u32 colorSize, const EftBoundParam *p) {
    // The sizes are tested before any field is read, because a short entry would put the fields
    // past its end.
    if (paramSize < sizeof(EftBoundParam) || colorSize < kColorBytes) {
        Say("the wall parameters or colour are short");
        return false;
    }
    if (p->range == kZero || p->fadeDist == kZero || p->texArc == kZero || p->texHeight == kZero) {
        Say("range, fade distance, texture arc or texture height is 0");
        return false;
    }
    return true;
}

f32 Clamp01(f32 v) { return v < kZero ? kZero : v > kOne ? kOne : v; }

// Passes the whole mesh to the renderer, then writes the same quads as clipped triangles. Without
// a view it returns before the matrix push, so push and pop stay paired.
void DrawMesh(const EftBound *m, EftBoundMesh *w, int culled) {
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    const u64 tex0 = m->tex.count > 0 ? m->tex.tex[0].tex0 : 0;
    const s32 otZ = Param(m)->otZ;
    Port_WallMesh(w, BtlScene_IsSecondView(), culled, reinterpret_cast<WallFloats>(&view->world2screen),
                  reinterpret_cast<WallFloats>(&view->pos), reinterpret_cast<WallFloats>(w->vtx), w->quadCount,
                  &w->quad[0][0], tex0);
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    for (int q = 0; q < w->quadCount && q < kEftBoundQuads; q++) {
        const s32 *i = w->quad[q];
        // Despite its name, toCam runs from the camera to the quad's second corner. A quad faces
        // the viewer when its normal points against that line, so a dot product of 0 or more skips
        // it.
        if (culled) {
            Vec4 toCam;
            Vec3_Sub(&toCam, &w->vtx[i[1]].pos, &view->pos);
            Vec3_Normalize(&toCam, &toCam);
            if (!(Vec3_Dot(&w->normal[q], &toCam) < kZero)) continue;
        }
        // The two triangles share the edge between corners 1 and 2: corners 0 and 1 lie on the
        // lower row, 2 and 3 on the next.
        EftBound_DrawTri(&w->vtx[i[0]], &w->vtx[i[1]], &w->vtx[i[2]], otZ, tex0);
        EftBound_DrawTri(&w->vtx[i[2]], &w->vtx[i[1]], &w->vtx[i[3]], otZ, tex0);
    }
    Vu0Cur_Pop();
}
}  // namespace

EftBound *EftBoundMgr_Get() { return M(); }
BtlTaskList *EftBoundMgr_GetList() { return sList ? Port_Ptr<BtlTaskList>(sList) : nullptr; }

void EftBoundMgr_Init(BtlTask *task, u32) {
    const int slot = BtlPool_GetCurrent();
    const GAddr a = BtlPool_Alloc(slot, sizeof(EftBound));
    if (!a) return;
    EftBound *m = Port_Ptr<EftBound>(a);
    std::memset(static_cast<void *>(m), 0, sizeof(EftBound));
    m->slot = slot;
    // The record is published before the data is checked, so the term handler can free it even
    // when the stage's data is refused. In that case enabled stays 0 and no wall list is made.
    sMgr = a;
    u32 texSize, paramSize, colorSize;
    m->texPack = EftStage_PackEntry(kEftEntryWallTex, &texSize);
    m->param = EftStage_PackEntry(kEftEntryWallParam, &paramSize);
    m->color = EftStage_PackEntry(kEftEntryWallColor, &colorSize);
    if (!m->texPack || !m->param || !m->color || !Usable(paramSize, colorSize, Param(m))) return;
    EftTexSet_LoadSized(m->tex.tex, &m->tex.count, 32, m->texPack, texSize);
    m->enabled = 1;
    BtlTaskList *list = BtlTask_CreateChildList(task, kWalls, sizeof(EftBoundChar));
    sList = list ? Port_Addr(list) : 0;
    // The object index travels as the task's init argument, which EftBound_Init reads back as
    // objId.
    for (int obj = 0; obj < kWalls && list; obj++) BtlTaskList_AddTail(list, &gEftBoundClass, static_cast<u32>(obj));
}

// Clearing the mark lets the next active wall register the textures again. Walls after it find the
// mark set and skip that work.
void EftBoundMgr_Update(BtlTask *) {
    if (EftBound *m = M()) m->texStepped = 0;
}

void EftBoundMgr_Term(BtlTask *) {
    // The walls go before the record they read. Zeroing both addresses afterwards makes the
    // getters answer null instead of pointing at freed memory.
    if (BtlTaskList *list = EftBoundMgr_GetList()) BtlTaskList_KillAll(list);
    if (EftBound *m = M()) BtlPool_Free(m->slot, sMgr);
    sMgr = 0;
    sList = 0;
}

void EftBoundMgr_Enable() {
    if (EftBound *m = M()) m->enabled = 1;
}
void EftBoundMgr_Disable() {
    // This gates only the drawing. The walls keep updating, so scroll and pulse have moved on when
    // they are enabled again.
    if (EftBound *m = M()) m->enabled = 0;
}

// Returns 1 when a wall task was added, and 0 when there is no list or the list gave no task.
int EftBoundMgr_AddChar(int objId) {
    BtlTaskList *list = EftBoundMgr_GetList();
    return list && BtlTaskList_AddTail(list, &gEftBoundClass, static_cast<u32>(objId)) ? 1 : 0;
}

void EftBound_Init(BtlTask *task, u32 objId) {
    EftBoundChar *w = Work(task);
    // A cleared record has active 0, so a wall draws nothing until its first update has built it.
    std::memset(static_cast<void *>(w), 0, sizeof(EftBoundChar));
    w->objId = static_cast<s32>(objId);
    w->charRadius = N()->charRadius(w->objId);
    const EftBound *m = M();
    // The radius is fixed here for the task's life; the updates change only the angle and the
    // height.
    w->radius = N()->innerRadius() + (m && m->param ? Param(m)->radiusAdd : kZero);
}

void EftBound_UpdateAngle(EftBoundChar *work, const EftBoundChar *src) {
    N()->nodePos(src->objId, kBodyNode, &work->pos);
    Vec4 n;
    Vec3_Normalize(&n, &work->pos);
    // x comes first and z second, so angle 0 points along +z and a quarter turn along +x.
    // EftBound_BuildWall relies on this when it takes x from the sine and z from the cosine.
    work->angle = Port_atan2f(n.x, n.z);
}

void EftBound_BuildWall(EftBoundChar *c) {
    const EftBound *m = M();
    if (!m || !m->param) return;
    const EftBoundParam *p = Param(m);
    const f32 *col = Color(m);
    EftBoundMesh *w = &c->wall;
    w->center = Vec4{Port_sinf(c->angle) * c->radius, c->pos.y, Port_cosf(c->angle) * c->radius, kOne};
    Vec4 d;
    Vec3_Sub(&d, &w->center, &c->pos);
    // The gap is measured level, from the body's edge. With the wall at radius 100, a fighter 90
    // from the centre and a body radius of 4, it is 10 - 4 = 6. A body that reaches the wall would
    // give a negative gap, hence the clamp to 0.
    w->dist = Port_sqrtf(d.x * d.x + d.z * d.z) - c->charRadius;
    if (w->dist < kZero) w->dist = kZero;
    // Nearness is 1 at contact and falls to 0 at range: with range 20 and distance 5 it is 15 / 20
    // = 0.75.
    f32 f = (p->range - w->dist) / p->range;
    if (f < kZero) f = kZero;
    // Scroll and pulse advance before the visibility test, so a wall that comes back has not stood
    // still meanwhile. Stopped time holds them.
    if (!N()->timeStopped()) {
        w->scrollS = p->scrollS + w->scrollS;
        if (w->scrollS > kOne) w->scrollS = w->scrollS - kOne;
        w->scrollT = p->scrollT + w->scrollT;
        if (w->scrollT > kOne) w->scrollT = w->scrollT - kOne;
        w->phase = EftMath_WrapAngle(w->phase + p->phaseRate * kTwoPi);
    }
    if (N()->inTechnique(c->objId) || N()->rushConnected(c->objId) || f <= kZero) {
        // The old vertices stay in place; active 0 is what keeps the draw and the texture upkeep
        // away from them.
        w->active = 0;
        return;
    }
    w->active = 1;
    w->arc = p->arc;
    w->cols = f32::fromInt(kEftBoundCols);
    w->rows = f32::fromInt(kEftBoundRows);
    const f32 y0 = c->pos.y + p->height * kBackHalf;
    const f32 pulse = Port_fabsf(Port_cosf(w->phase));
    const f32 strength = f * p->alpha;
    for (int j = 0; j < kEftBoundRows; j++) {
        for (int i = 0; i < kEftBoundCols; i++) {
            EftBoundVtx &v = w->vtx[j * kEftBoundCols + i];
            // Spreads the columns evenly across the arc, centred on the fighter's angle: column 0
            // lies half an arc before it and the last column half an arc after.
            const f32 a = (f32::fromInt(i) / (w->cols + kMinusOne)) * w->arc + (c->angle + w->arc * kBackHalf);
            v.pos = Vec4{Port_sinf(a) * c->radius, (f32::fromInt(j) / (w->rows + kMinusOne)) * p->height + y0,
                         Port_cosf(a) * c->radius, kOne};
            // The texture coordinates come from the stage angle and the height, not from the
            // column and row, so the pattern stays put on the wall while the patch slides along
            // with the fighter.
            v.st = Vec4{w->scrollS + a / p->texArc, w->scrollT + v.pos.y / p->texHeight, kOne, kZero};
            Vec4 off;
            Vec3_Sub(&off, &v.pos, &w->center);
            // Fades the patch toward its rim: with a fade distance of 10, a vertex 4 from the
            // centre keeps 0.6.
            const f32 k = Clamp01((p->fadeDist - Vec3_Length(&off)) / p->fadeDist);
            const f32 alpha = k * strength;
            // The pulse lifts alpha to at most twice its value. 100 with a pulse of 0.5 gives 150;
            // 200 with a pulse of 1 gives 400 and is held at 255.
            f32 top = alpha + pulse * alpha;
            if (top > kByteMax) top = kByteMax;
            v.col = Vec4{col[0], col[1], col[2], top};
        }
    }
    w->quadCount = kEftBoundQuads;
    s32 idx[4] = {0, 1, kEftBoundCols, kEftBoundCols + 1};
    for (int q = 0; q < kEftBoundQuads; q++) {
        memcpy(w->quad[q], idx, sizeof idx);
        // A step of 2 at the end of a row skips the gap between its last column and the next row's
        // first. With 5 columns, {3, 4, 8, 9} is followed by {5, 6, 10, 11}.
        const s32 step = (q + 1) % (kEftBoundCols - 1) == 0 ? 2 : 1;
        for (s32 &k : idx) k += step;
        Vec4 e0, e1;
        Vec3_Sub(&e0, &w->vtx[w->quad[q][2]].pos, &w->vtx[w->quad[q][1]].pos);
        Vec3_Sub(&e1, &w->vtx[w->quad[q][1]].pos, &w->vtx[w->quad[q][0]].pos);
        // The order of the two edges sets which side the normal points to. Swapping them would
        // make DrawMesh keep the far side of the wall.
        Vec3_Cross(&w->normal[q], &e0, &e1);
        Vec3_Normalize(&w->normal[q], &w->normal[q]);
    }
}

void EftBound_Update(BtlTask *task) {
    EftBound *m = M();
    if (!m) return;
    EftBoundChar *c = Work(task);
    EftBound_UpdateAngle(c, c);
    EftBound_BuildWall(c);
    // Textures are registered only for a wall that will show, and once for both walls. The
    // returned tex0 word is what the draw passes on.
    if (!m->texStepped && c->wall.active) {
        for (int i = 0; i < m->tex.count && i < 32; i++) m->tex.tex[i].tex0 = EftVram_AddTex(&m->tex.tex[i], 1, 0);
        m->texStepped = 1;
    }
}

void EftBound_Term(BtlTask *) {}
void EftBound_PostUpdate(BtlTask *) {}
void EftBound_Reset(BtlTask *, u32) {}

void EftBound_Draw(BtlTask *task) {
    const EftBound *m = M();
    EftBoundChar *c = Work(task);
    if (!m || !EftStage_IsDrawOn() || N()->hidden(c->objId)) return;
    // A locked-on fighter's wall is also hidden while the opponent's rush connects, not just
    // during its own.
    if (N()->lockedOn(c->objId) && (N()->rushConnected(c->objId) || N()->rushConnected(N()->opponent(c->objId))))
        return;
    if (m->enabled != 1 || !c->wall.active) return;
    DrawMesh(m, &c->wall, 1);
}

void EftBound_DrawTri(const EftBoundVtx *v0, const EftBoundVtx *v1, const EftBoundVtx *v2, s32 otZ, u64 tex0) {
    RefClipVtx poly[3];
    ClipVtx_Set(&poly[0], &v0->pos, &v0->st, &v0->col);
    ClipVtx_Set(&poly[1], &v1->pos, &v1->st, &v1->col);
    ClipVtx_Set(&poly[2], &v2->pos, &v2->st, &v2->col);
    // Whole repeats off the first vertex keep the coordinates small without changing the image.
    const f32 s = f32::fromInt(v0->st.x.toInt()), t = f32::fromInt(v0->st.y.toInt());
    // The same whole number comes off all three vertices, so their differences hold: 7.3 and 7.5
    // become 0.3 and 0.5. Rounding each vertex by itself would tear the texture.
    for (RefClipVtx &v : poly) {
        v.uv.x = v.uv.x - s;
        v.uv.y = v.uv.y - t;
    }
    Port_BoundaryBegin();
    EftGfx_DrawPolyScaledZ(poly, otZ, 1, 0, 0, 0, tex0, kPolyZScale);
    Port_BoundaryEnd();
}
