// Battle object shadows: pool, per-frame update, shadow camera, silhouette, ground packet and
// the shadow pass.
#include "gfx/obj_shadow.h"

#include <cstring>
#include <initializer_list>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "gfx/btl_obj_mdl.h"
#include "gfx/gfx.h"
#include "gfx/obj_draw.h"
#include "gfx/vu1pkt.h"
#include "maths/levels.h"
#include "port/fpu/mathf.h"
#include "port/overlay/gs_marker.h"
#include "sys/heap.h"
#include "vu0/camera.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// Battle lifetime: the tag-team battles' records.
ObjShadow sTagShadows[kObjShadowTagCount];

// The first bit selects a silhouette texture laid over stage triangles, the second the model
// itself squashed onto a plane.
constexpr u32 kFlagProjected = 1u << 28, kFlagFlat = 1u << 29;
// 0.02, the distance ground triangles are raised along their normal so that they do not fight the
// stage surface for depth.
constexpr f32 kShadowLift = F32(0x3CA3D70A);
constexpr f32 kBias = F32(0xBC23D70A);

// The table depends on the battle mode, so the mode must be the same at InitPool and TermPool, or
// the blocks of the other table are left behind. Outside tag battles the result is null when there
// is no pool.
ObjShadow *Records(int *n) {
    if (TagBattle_Active()) {
        *n = kObjShadowTagCount;
        return sTagShadows;
    }
    *n = kObjShadowPoolCount;
    ObjShadowPool *pool = BtlObjPool3_Get();
    return pool ? pool->nodes : nullptr;
}

ObjShadow *ShadowOf(const BtlObj *obj) { return obj->shadow ? Port_Ptr<ObjShadow>(obj->shadow) : nullptr; }
ObjShadowWork *WorkOf(const ObjShadow *s) { return Port_Ptr<ObjShadowWork>(s->work); }

void PutWord(u32 *&p, u32 w) { *p++ = w; }
void PutF(u32 *&p, f32 v) { *p++ = v.bits; }
}  // namespace

// Gives each record a work block and two packet buffers, then puts it on the pool's free list. The
// tag table needs the pool too, because the list head lives there. Both tables are zeroed first,
// which drops old work addresses without freeing them, so TermPool has to run before a second
// call.
void ObjShadow_InitPool() {
    ObjShadowPool *pool = BtlObjPool3_Get();
    if (pool) memset(pool, 0, sizeof *pool);
    memset(sTagShadows, 0, sizeof sTagShadows);
    int n;
    ObjShadow *recs = Records(&n);
    if (!recs || !pool) return;
    for (int i = 0; i < n; i++) {
        GAddr w = Heap_Alloc(sizeof(ObjShadowWork), 32, 0, kHeapAny);
        memset(Port_Ptr(w), 0, sizeof(ObjShadowWork));
        recs[i].work = w;
        ObjShadowWork *work = Port_Ptr<ObjShadowWork>(w);
        for (int k = 0; k < 2; k++) {
            work->pkt[k] = Heap_Alloc(kObjShadowPktBytes, 64, 0, kHeapAny);
            memset(Port_Ptr(work->pkt[k]), 0, kObjShadowPktBytes);
        }
        SList_PushFront(&pool->free, &recs[i].link);
    }
}

void ObjShadow_TermPool() {
    int n;
    ObjShadow *recs = Records(&n);
    if (!recs) return;
    for (int i = 0; i < n; i++) {
        // A zero work address means nothing to free; together with the reset below it makes a
        // repeated call harmless.
        if (!recs[i].work) continue;
        ObjShadowWork *work = WorkOf(&recs[i]);
        Heap_Free(work->pkt[0]);
        Heap_Free(work->pkt[1]);
        Heap_Free(recs[i].work);
        recs[i].work = 0;
    }
}

int ObjShadow_IsEnabled(BtlObj *obj) {
    if (Battle_WorkFlags() & kBwStageLoad) return 0;
    return (obj->state.flags >> 28) & 1;
}

int ObjShadow_IsFlat(BtlObj *obj) { return (obj->state.flags >> 29) & 1; }

// Widens the collision box in x and z only, and returns 1 when the light should point straight
// down. With a half width of 10, an object of scale 40 gets 23 (factor 2.3) and uses the slanted
// battle light, while one of scale 60, or any object in split screen, gets 11 (factor 1.1).
int ObjShadow_GetBox(f32 *box, BtlObj *obj) {
    Vec4 c, h;
    ColBox_GetCenter(obj->state.box, &c);
    ColBox_GetHalf(obj->state.box, &h);
    bool down;
    f32 k;
    if (Battle_IsSplitScreen()) {
        k = F32(0x3F8CCCCC), down = true;
    } else if (obj->scale <= F32(0x42480000)) {
        k = F32(0x40133333), down = false;
    } else {
        k = F32(0x3F8CCCCC), down = true;
    }
    h.x = h.x * k;
    h.z = h.z * k;
    ColBox_SetCenterHalf(box, &c, &h);
    return down ? 1 : 0;
}

// Collects the stage triangles under the object for ObjShadow_Draw. The early return leaves count,
// triangles and alpha as they were, so a paused battle keeps drawing its last shadow.
void ObjShadow_Update(BtlObj *obj) {
    u64 bf = Battle_WorkFlags();
    ObjShadow *s = ShadowOf(obj);
    if ((bf & kBwStageLoad) || !(obj->state.flags & kFlagProjected) || (bf & kBwPaused) || !s) return;
    s->count = 0;
    s->count2 = 0;
    s->alpha = kZero;
    f32 box[6];
    if (ObjShadow_GetBox(box, obj)) s->light = Vec4{kZero, kMinusOne, kZero, kOne};
    else BtlObjLight_GetHalf(&s->light);
    ObjShadowWork *w = WorkOf(s);
    // Switches to the other packet buffer, so this update's packet does not overwrite the one
    // built after the previous update.
    w->flip ^= 1;
    int n = StgShadow_Collect(obj->xf.zone, box, kObjShadowTris, s->tris);
    // The stage fills at most what it was asked for; a larger answer must not index past tris.
    s->count = n < 0 ? 0 : n > kObjShadowTris ? kObjShadowTris : static_cast<u32>(n);
    // Read after the collect call above, whose output it belongs to.
    s->alpha = StgShadow_GetOut()->alpha;
}

// Must match what ObjShadow_BuildPacket writes: 8 header words, 15 per batch, 3 vertices x 16
// words per triangle, padding to a quadword and a 4-word end tag. One triangle gives 8 + 15 + 48 =
// 71, padded to 72, plus 4 = 76 words.
u32 ObjShadow_CalcPacketWords(int n) {
    u32 batches = (static_cast<u32>(n) + kObjShadowBatch - 1) / kObjShadowBatch;
    u32 w = 8 + 15 * batches + 48 * static_cast<u32>(n);
    return ((w + 3) & ~3u) + 4;
}

// Writes a DMA chain piece for VU1: a return tag, an opening GIF tag, then one unpack and one
// program continue per batch. Each vertex takes four quadwords: position, normal, colour and a
// last one of constants. The caller keeps count within the buffer, as nothing is checked here.
int ObjShadow_BuildPacket(GAddr pkt, int count, const ObjShadowTri *tris, const Vec4 *colour) {
    u32 *start = Port_Ptr<u32>(pkt), *p = start;
    PutWord(p, 0x60000000);
    PutWord(p, 0);
    PutWord(p, 0x6C018000);
    for (u32 w : {0x00008000u, 0x302EC000u, 0x412u, 0u, 0x17000000u}) PutWord(p, w);
    for (int b = 0; b < count; b += kObjShadowBatch) {
        u32 t = static_cast<u32>(count - b < kObjShadowBatch ? count - b : kObjShadowBatch);
        for (u32 w : {0x6C038000u, 0x00008001u, 0x10000000u, 6u, 0u, 0u, 0u, 0u, 0u}) PutWord(p, w);
        for (u32 w : {(3 * t) | 0x8000u, 0x302E4000u, 0x412u, 0u}) PutWord(p, w);
        // 12 quadwords per triangle, unpacked behind the three header quadwords. The count field
        // has eight bits, so a batch may hold at most 21 triangles (252).
        PutWord(p, 0x6C008003 | (12 * t) << 16);
        for (u32 j = 0; j < t; j++) {
            const ObjShadowTri &tri = tris[b + j];
            for (int c = 0; c < 3; c++) {
                for (int k = 0; k < 3; k++) PutF(p, tri.v[c][k] + tri.normal[k] * kShadowLift);
                // The batch is one triangle strip. A 1 suppresses drawing on the first two
                // vertices of each later triangle, which keeps it from joining up with the one
                // before; the first triangle needs no flag because a strip draws nothing until its
                // third vertex.
                PutWord(p, j > 0 && c < 2 ? 1 : 0);
                for (int k = 0; k < 3; k++) PutF(p, tri.normal[k]);
                PutF(p, kOne);
                for (int k = 0; k < 4; k++) PutF(p, (*colour)[k]);
                PutF(p, kZero);
                PutF(p, kZero);
                PutF(p, kOne);
                PutF(p, kZero);
            }
        }
        PutWord(p, 0x17000000);
    }
    while ((p - start) % 4) PutWord(p, 0);
    for (u32 w : {0x70000000u, 0u, 0u, 0u}) PutWord(p, w);
    u32 qw = static_cast<u32>(p - start) / 4;
    // The length is known only now. It leaves out the first and last tags: 76 words are 19
    // quadwords, so the tag says 17.
    start[0] = 0x60000000 | (qw - 2);
    return 1;
}

// Builds the matrix that slides a point along the light onto the plane, for row vectors with
// translation in row 3. With plane (0, -1, 0, 5), light (0, -1, 0) and bias -0.01, the point (x,
// y, z) becomes (-x, -4.99, -z, -1), which is (x, 4.99, z) after the divide. A light parallel to
// the plane makes w zero and gives no usable point.
void ObjShadow_MakePlaneMtx(Mtx44 *m, const Vec4 *plane, const Vec4 *light, f32 bias) {
    f32 a = plane->x, b = plane->y, c = plane->z, o = bias + plane->w;
    f32 lx = light->x, ly = light->y, lz = light->z;
    f32 ax = a * -lx, by = b * -ly, cz = c * -lz;
    m->m[0][0] = by + cz, m->m[0][1] = ly * a, m->m[0][2] = lz * a, m->m[0][3] = kZero;
    m->m[1][0] = lx * b, m->m[1][1] = ax + cz, m->m[1][2] = lz * b, m->m[1][3] = kZero;
    m->m[2][0] = lx * c, m->m[2][1] = ly * c, m->m[2][2] = ax + by, m->m[2][3] = kZero;
    m->m[3][0] = lx * o, m->m[3][1] = ly * o, m->m[3][2] = lz * o, m->m[3][3] = (ax + by) + cz;
}

// Finds the projection distance at which a sphere of radius size fills half units across. size
// must be smaller than the distance from a to b, or the root goes negative. Distance 5, size 3 and
// half 6 give k = 0.6, then 6 x (5 x 0.8) / 6 = 4.
f32 ObjShadow_CalcScreenDist(const Vec4 *a, const Vec4 *b, f32 size, f32 half) {
    Vec4 t;
    Vec3_Sub(&t, b, a);
    f32 d = Port_sqrtf(Vec3_Dot(&t, &t));
    f32 k = size / d;
    return (half * (d * Port_sqrtf(kOne - k * k))) / (size + size);
}

// Chooses the radius the silhouette must cover and the matching texture scale; limits are
// inclusive. Their product stays close to 1, for example 18 x 0.055 = 0.99 up to scale 23 and 50 x
// 0.021 = 1.05 up to scale 70, so change them as a pair.
void ObjShadow_SetTarget(BtlObj *obj, ObjShadowWork *w) {
    f32 s = obj->scale;
    if (s <= F32(0x41B80000)) w->size = F32(0x41900000), w->scale.x = F32(0x3D6147AE);
    else if (s <= F32(0x42480000)) w->size = F32(0x41C332FF), w->scale.x = F32(0x3D2C0831);
    else if (s <= F32(0x428C0000)) w->size = F32(0x42480000), w->scale.x = F32(0x3CAC0831);
    else w->size = F32(0x42AA0000), w->scale.x = F32(0x3C449BA5);
    w->target = obj->xf.pos;
}

// Puts the camera 1000 units straight above the target, whatever direction s->light has. Needs the
// target from ObjShadow_SetTarget. The position is written after the rotation is stored, and the
// pair is then inverted as a rigid transform, so no scaling may be added.
void ObjShadow_MakeLightMtx(BtlObj *, ObjShadowWork *w) {
    w->eye = Vec4{w->target.x, w->target.y + F32(0x447A0000), w->target.z, kOne};
    Vu0Cur_LoadIdentity();
    const Vec4 angles{F32(0x3FC90FDA), F32(0xBFC90FDA), kZero, kOne};
    Vu0Cur_RotateZXY(&angles);
    Mtx44 cam;
    Vu0Cur_StoreMtx(&cam);
    cam.m[3][0] = w->eye.x, cam.m[3][1] = w->eye.y, cam.m[3][2] = w->eye.z;
    Mtx_InverseRT(&w->view, &cam);
}

void ObjShadow_MakeProjMtx(BtlObj *, ObjShadowWork *w) {
    Vec4 t, forward, side;
    Vec3_Sub(&t, &w->target, &w->eye);
    Vec3_Normalize(&forward, &t);
    const Vec4 z{kZero, kZero, kOne, kZero};
    Vec4 c;
    // Works because forward points down; a view along z would make this cross product zero.
    Vec3_Cross(&c, &forward, &z);
    Vec3_Normalize(&side, &c);
    Vec4 d;
    Vec3_Sub(&d, &w->target, &w->eye);
    f32 dist = Port_sqrtf(Vec3_Dot(&d, &d));
    f32 k = w->size / dist;
    f32 h = (dist * Port_sqrtf(kOne - k * k)) * F32(0x437E0000);
    // Fits the radius to 254 pixels. For size 18 at distance 1000 this is about 7054, and 7054 x
    // 18 / 1000 is 127 pixels each side of the centre.
    f32 scrz = h / (w->size + w->size);
    Mtx44 s, cam;
    const f32 kScreenCentre = F32(0x45000000), kFar = F32(0x4B25F848);
    Mtx_MakeViewScreen(&s, scrz, kOne, kOne, kScreenCentre, kScreenCentre, kOne, kFar, kOne, kFar);
    Mtx_MakeCamera(&cam, &w->eye, &forward, &side);
    Mtx_Mul(&w->proj, &s, &cam);
}

void ObjGs_AddDefaultEnv() {
    const GsRegWrite w[] = {{kGsFrame_1, ObjGs_Frame(0)},
                            {kGsZbuf_1, 0x310000E0},
                            {kGsAlpha_1, 0x44},
                            {kGsTest_1, 0x50000},
                            {kGsTex1_1, 0x60},
                            {kGsFba_1, 0},
                            {kGsClamp_1, 0},
                            {kGsColclamp, 1},
                            {kGsRgbaq, 0x3F80000080808080},
                            {kGsPrmodecont, 1},
                            {kGsXyoffset_1, 0x0000720000007000ull}};
    ObjGs_AddRegs(w, 11);
}

// Each pixel is darkened once: the test passes only where destination alpha has its top bit clear,
// and FBA sets that bit on writing, so overlapping model parts do not add up. Depth is tested but
// not written, and the blend is fixed at 70 / 128.
void ObjGs_AddFlatShadowEnv() {
    const GsRegWrite w[] = {{kGsZbuf_1, 0x1310000E0},   {kGsTest_1, 0x54000}, {kGsFba_1, 1},
                            {kGsAlpha_1, 0x4600000064}, {kGsPrmodecont, 0},   {kGsPrmode, 0x48}};
    ObjGs_AddRegs(w, 6);
}

// Uses the silhouette as a 256 x 256 texture. TEXA turns black texels into alpha 0 and the alpha
// test drops them, leaving only the model's shape. The same destination alpha rule as in the flat
// case prevents double darkening.
void ObjGs_AddShadowTexEnv(u32 tbp, u32 tbw) {
    const GsRegWrite w[] = {{kGsFrame_1, ObjGs_Frame(0)},
                            {kGsZbuf_1, 0x1310000E0},
                            {kGsAlpha_1, 0x8000000044},
                            {kGsTest_1, 0x5400F},
                            {kGsTex1_1, 0},
                            {kGsFba_1, 1},
                            {kGsClamp_1, 5},
                            {kGsColclamp, 1},
                            {kGsTexa, 0x8000008080},
                            {kGsTex0_1, tbp | static_cast<u64>(tbw) << 14 | 0x620100000ull}};
    ObjGs_AddRegs(w, 10);
}

void ObjShadow_ResetEnv() {
    Dma_AddScissor(0, 511, 0, 447);
    ObjGs_AddDefaultEnv();
}

namespace {
GsQword *PutAd(GsQword *p, u32 reg, u64 v) {
    p->d[0] = v;
    p->d[1] = reg;
    return p + 1;
}
}  // namespace

// Clears the silhouette target to black, then sets the state for drawing the model into it. Page
// 0x150 in FRAME is 0x150 x 32 = block 0x2A00, the address ObjShadow_Draw passes for the texture,
// so both must move together.
void ObjShadow_AddTargetEnv() {
    GsQword *p = Dma_BeginDirect();
    p->d[0] = Gif_Tag(12, 0, 0, 1);
    p->d[1] = kGifAd;
    p++;
    p = PutAd(p, kGsScissor_1, 255ull << 16 | 255ull << 48);
    p = PutAd(p, kGsFrame_1, 262480);
    p = PutAd(p, kGsZbuf_1, 0x1310000E0);
    p = PutAd(p, kGsXyoffset_1, 0x0000780000007800ull);
    p = PutAd(p, kGsClamp_1, 5);
    p = PutAd(p, kGsColclamp, 1);
    p = PutAd(p, kGsFba_1, 0);
    p = PutAd(p, kGsTex1_1, 0x60);
    p = PutAd(p, kGsTest_1, 0x30000);
    p = PutAd(p, kGsAlpha_1, 0x8000000064);
    p = PutAd(p, kGsPrim, 6);
    p = PutAd(p, kGsRgbaq, 0x3F80000000000000ull);
    p->d[0] = Gif_Tag(8, 0, 1, 2);
    p->d[1] = static_cast<u64>(kGsXyz2) | static_cast<u64>(kGsXyz2) << 4;
    p++;
    // Eight strips of 32 x 256 pixels cover the 256 x 256 target.
    for (u32 i = 0; i < 8; i++) {
        p->d[0] = (0x7800 + 512 * i) | 0x7800ull << 16;
        p->d[1] = (0x7A00 + 512 * i) | 0x8800ull << 16;
        p++;
    }
    p->d[0] = Gif_Tag(4, 1, 0, 1);
    p->d[1] = kGifAd;
    p++;
    // Leaves a one-pixel black border. The texture is clamped, so ground beyond the silhouette
    // repeats that border and stays unshadowed.
    p = PutAd(p, kGsScissor_1, 1 | 254ull << 16 | 1ull << 32 | 254ull << 48);
    p = PutAd(p, kGsRgbaq, 0x3F80000080808080ull);
    p = PutAd(p, kGsPrmodecont, 0);
    p = PutAd(p, kGsPrmode, 0x48);
    Dma_EndDirect(p);
}

void ObjShadow_LoadProg(BtlObj *obj, ObjShadowWork *w) {
    GsQword *q = Vu1Pkt_LoadProg2(1);
    const ObjShadow *s = ShadowOf(obj);
    Mtx44 plane, proj = w->proj;
    const Vec4 pl{kZero, kMinusOne, kZero, w->target.y};
    ObjShadow_MakePlaneMtx(&plane, &pl, &s->light, kBias);
    auto *m192 = reinterpret_cast<Mtx44 *>(reinterpret_cast<u8 *>(q) + 192);
    auto *m256 = reinterpret_cast<Mtx44 *>(reinterpret_cast<u8 *>(q) + 256);
    // The plane is applied first, then the shadow camera. Both matrix slots get the same product.
    Mtx_Mul(m192, &proj, &plane);
    *m256 = *m192;
    BtlObj_CurView(obj)->unk30 = Vec4{kColourFull, kColourFull, kColourFull, kColourFull};
    ObjDraw_DrawPartsFlat(obj);
}

// Renders the object's silhouette. The order is fixed: the light matrix needs the target, the
// projection needs the eye, and the model draw needs the projection and the cleared target.
void ObjShadow_BeginRender(BtlObj *obj) {
    ObjShadow *s = ShadowOf(obj);
    if ((Battle_WorkFlags() & kBwStageLoad) || !(obj->state.flags & kFlagProjected) || !s) return;
    ObjShadowWork *w = WorkOf(s);
    ObjGs_AddDefaultEnv();
    ObjShadow_SetTarget(obj, w);
    ObjShadow_MakeLightMtx(obj, w);
    ObjShadow_MakeProjMtx(obj, w);
    ObjShadow_AddTargetEnv();
    ObjShadow_LoadProg(obj, w);
}

// Squashes the model along the light onto the plane y = 0, lowered by the bias, and draws it with
// the screen and clip matrices held in VU0. The caller must have set obj->state.view.
void ObjShadow_BeginFlat(BtlObj *obj) {
    if (!(obj->state.flags & kFlagFlat)) return;
    BtlObjView *view = BtlObj_CurView(obj);
    BtlObjLight_GetColor(&view->unk30);
    Vu1Pkt_LoadProg2(0);
    Vec4 half;
    BtlObjLight_GetHalf(&half);
    Mtx44 plane;
    const Vec4 pl{kZero, kMinusOne, kZero, kZero};
    ObjShadow_MakePlaneMtx(&plane, &pl, &half, kBias);
    GsQword *q = Vu1Pkt_LoadProg2(0);
    auto *m192 = reinterpret_cast<Mtx44 *>(reinterpret_cast<u8 *>(q) + 192);
    auto *m256 = reinterpret_cast<Mtx44 *>(reinterpret_cast<u8 *>(q) + 256);
    Vu0Screen_StoreMtx(m192);
    Vu0Clip_StoreMtx(m256);
    // The copy keeps the source intact while the product is written over it.
    Mtx44 t = *m192;
    Mtx_Mul(m192, &t, &plane);
    t = *m256;
    Mtx_Mul(m256, &t, &plane);
    ObjDraw_DrawPartsFlat(obj);
}

void ObjShadow_Draw(BtlObj *obj, View *view) {
    ObjShadow *s = ShadowOf(obj);
    if ((Battle_WorkFlags() & kBwStageLoad) || !(obj->state.flags & kFlagProjected) || !s || s->count == 0) return;
    ObjShadowWork *w = WorkOf(s);
    if (view) {
        const ViewScissor &sc = view->scissor;
        Dma_AddScissor(sc.scissorX0, sc.scissorX1, sc.scissorY0, sc.scissorY1);
    }
    ObjGs_AddDefaultEnv();
    Vec4 colour;
    BtlObjLight_GetColor(&colour);
    colour.w = colour.w * s->alpha;
    // Caps the triangles at what one packet is meant to hold, even if more were collected.
    int n = s->count < kObjShadowMaxTris ? static_cast<int>(s->count) : kObjShadowMaxTris;
    ObjShadow_BuildPacket(w->pkt[w->flip & 1], n, s->tris, &colour);
    // The texture was just rendered, so cached texels must be dropped before sampling it; the
    // flush at the end does the same for what follows.
    Dma_AddTexFlush();
    ObjGs_AddShadowTexEnv(0x2A00, 4);
    if (view) Vu1Pkt_LoadProg6(view, &w->view, &w->scale);
    Vu1Pkt_CallProg6(w->pkt[w->flip & 1]);
    Dma_AddTexFlush();
}

// Draws the shadows of objects listed in at least one view and having both bits of 0x12 set. At
// most two views are handled, and the flat kind wins if both shadow bits are set.
void BtlObjDraw_DrawShadows(int viewCount) {
    BtlObjDraw_SetEnv();
    // Zeroes the picture's alpha, on which the once-per-pixel test relies. It happens once before
    // the loop, so shadows of different objects do not darken each other either.
    Gfx_ClearScreen(0xFFFFFF, 0);
    List *used = BtlObj_GetUsedList();
    for (GAddr a = used ? used->head : 0; a; a = Port_Ptr<ListNode>(a)->next) {
        BtlObj *obj = &Port_Ptr<BtlObjNode>(a)->obj;
        if (obj->type == 0 && KrvBodyChange_HideModel(obj->id)) continue;
        u32 mask = 0;
        for (int v = 0; v < viewCount && v < 2; v++)
            if (BtlObjDraw_IsInList(v, obj)) mask |= 1u << v;
        Port_GsMarker(static_cast<int>(BtlObjDraw_Marker(obj)));
        if (!mask || (obj->state.flags & 0x12) != 0x12) continue;
        if (obj->state.flags & kFlagFlat) {
            ObjGs_AddFlatShadowEnv();
            for (int v = 0; v < 2; v++)
                if (mask & 1u << v) {
                    obj->state.view = Port_Addr(&obj->state.views[v]);
                    ObjShadow_BeginFlat(obj);
                }
        } else if (obj->state.flags & kFlagProjected) {
            // One silhouette serves both views, but the target holds a single object at a time, so
            // its draws must follow before the next object is rendered.
            ObjShadow_BeginRender(obj);
            for (int v = 0; v < 2; v++)
                if (mask & 1u << v) {
                    obj->state.view = Port_Addr(&obj->state.views[v]);
                    GAddr cam = BtlObjVis_GetView(v);
                    ObjShadow_Draw(obj, cam ? Port_Ptr<View>(cam) : nullptr);
                }
        }
    }
    Port_GsMarker(static_cast<int>(kGsMarkerObject));
}
