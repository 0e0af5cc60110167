// Effect meshes and effect objects.
#include "battle/effect/eft_mesh.h"

#include <cstdio>
#include <cstring>

#include "battle/effect/eft_gfx.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "eft_gfx_put.h"
#include "gfx/dma.h"
#include "gfx/ot.h"
#include "port/core/log.h"
#include "sys/heap.h"
#include "vu0/clip.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// A mesh colour byte of 0x80 times this is 1.0, so the default set at init leaves vertex colours
// as they are; 0xFF gives about 1.99.
constexpr f32 kByteScale = F32(0x3C000000);   // 1/128
constexpr f32 kAlphaFloor = F32(0x3DCCCCCC);  // 0.1

// The group records start right after this header, at byte 16. trisOfs and vtxOfs are byte offsets
// from the start of the data, not from the end of the header.
struct MeshHead {
    s32 unk0;
    s32 numGroups;
    s32 trisOfs;
    s32 vtxOfs;
};

// True when the range lies within size bytes. Testing at first keeps size - at from wrapping below
// zero: with size 100, at 96 and bytes 8, the remainder is 4 and the range is refused.
bool Has(u32 size, u64 at, u64 bytes) { return at <= size && bytes <= size - at; }

// Why the mesh data cannot be drawn, null when every index it holds lies inside it.
const char *Check(GAddr data, u32 size) {
    // The header may be read only after this test has shown that its 16 bytes are there.
    if (!data || !Has(size, 0, sizeof(MeshHead))) return "no header";
    const MeshHead *h = Port_Ptr<MeshHead>(data);
    // The product is taken in 64 bits, so a huge group count cannot wrap to a small size and pass.
    if (h->numGroups < 0 || !Has(size, 16, 16ull * static_cast<u32>(h->numGroups))) return "its groups leave it";
    // Vertices need 16-byte alignment, triangles 4. As vtxOfs is already a multiple of 16 when the
    // last test runs, that test really demands an aligned data address.
    if (h->trisOfs < 0 || h->vtxOfs < 0 || h->trisOfs % 4 || h->vtxOfs % 16 || (data + h->vtxOfs) % 16)
        return "a table is misaligned";
    const EftMeshGroup *g = Port_Ptr<EftMeshGroup>(data + 16);
    u64 drawn = 0;
    for (s32 i = 0; i < h->numGroups; i++) {
        if (g[i].numTris < 0 || g[i].firstTri < 0) return "a group counts below zero";
        // Groups overlapping without end would draw one table for ever.
        drawn += static_cast<u32>(g[i].numTris);
        // A triangle takes 16 bytes, so 4096 bytes can hold at most 256. Groups may share
        // triangles as long as their counts together stay under that bound.
        if (drawn > size / 16) return "its groups draw more triangles than it holds";
        if (!Has(size, static_cast<u32>(h->trisOfs) + 16ull * static_cast<u32>(g[i].firstTri),
                 16ull * static_cast<u32>(g[i].numTris)))
            return "a group's triangles leave it";
        const EftMeshTri *t = Port_Ptr<EftMeshTri>(data + h->trisOfs) + g[i].firstTri;
        // The texture index is not checked here, because its limit depends on a table set later;
        // TexOf checks it at draw time. A vertex takes 48 bytes.
        for (s32 j = 0; j < g[i].numTris; j++)
            for (s32 v : t[j].v)
                if (v < 0 || !Has(size, static_cast<u32>(h->vtxOfs) + 48ull * static_cast<u32>(v), 48))
                    return "a triangle's vertex lies outside it";
    }
    return nullptr;
}

void SetFlag(EftMesh *m, s32 bit, int on) { m->flags = on ? m->flags | bit : m->flags & ~bit; }

// One corner made ready for drawing.
struct Corner {
    Vec4 pos, uv, col;
};

Corner Prepare(const EftMesh *m, const EftMeshVtx &v, const Vec4 &k) {
    Corner c;
    Mtx_MulVec4(&c.pos, &m->mtx, &v.pos);
    Vec4 ofs{};
    ofs.x = m->uvOfs.x;
    ofs.y = m->uvOfs.y;
    Vec4_Scale(&c.uv, &v.uv, m->uvScale);
    Vec4_Add(&c.uv, &c.uv, &ofs);
    // Set after the scale and the add, which would otherwise change it; the perspective step needs
    // exactly 1 here.
    c.uv.z = kOne;
    Vec4_Mul(&c.col, &v.col, &k);
    return c;
}

int OnScreen(const IVec4 &p) { return !EftPrim_IsOffScreen(p.x, p.y, p.z); }

// One corner at 0.1 alpha or more keeps the whole triangle.
bool Faint(const Vec4 *c[3]) { return c[0]->w < kAlphaFloor && c[1]->w < kAlphaFloor && c[2]->w < kAlphaFloor; }

// Sorted triangle: a texture-repeat packet first when the mesh asks for it.
void QueueTri(const EftMesh *m, const IVec4 *p[3], const Vec4 *c[3], const Vec4 *stq[3], bool textured, u64 tex0,
              int bucket) {
    // Tested before any packet memory is taken, so a faint triangle costs none.
    if (Faint(c)) return;
    // The layer also chooses the blending. Below 0 the primitive goes without bit 0x40, the bit
    // that abe controls in Direct::Put; from 2 up the textured form also gets bit 0x200 and
    // another register list.
    int layer = m->blend;
    if (m->flags & kEftMeshRepeat) {
        auto *q = static_cast<GsQword *>(EftPut_Take(64));
        // When no memory is left the repeat packet is skipped, but the triangle itself is still
        // tried.
        if (q) {
            EftPut_Header(q, 3);
            q[1].d[0] = Gif_Tag(2, 1, 0, 1);
            q[1].d[1] = kGifAd;
            q[2].d[0] = 0;
            q[2].d[1] = kGsClamp_1;
            q[3].d[0] = 0;
            q[3].d[1] = kGsClamp_2;
            EftPut_Link(q, bucket, layer);
        }
    }
    if (textured) {
        // Eight quadwords: the header, the GIF tag and six for the twelve 8-byte registers. The
        // header's count of 7 leaves out the header itself, so the size, this count and the tag's
        // register count must change together.
        auto *q = static_cast<GsQword *>(EftPut_Take(128));
        if (!q) return;
        EftPut_Header(q, 7);
        q[1].d[0] = Gif_Tag(1, 1, 1, 12);
        q[1].d[1] = layer < 2 ? 0xF42142142160ull : 0xF42142142170ull;
        q[2].d[0] = 0x1B | (layer >= 0 ? 0x40u : 0u) | (layer >= 2 ? 0x200u : 0u);
        q[2].d[1] = tex0;
        EftPut_TexTri(q[3].d, p, c, stq);
        EftPut_Link(q, bucket, layer);
        return;
    }
    // The untextured form has eight registers, so it needs six quadwords with a header count of 5.
    auto *q = static_cast<GsQword *>(EftPut_Take(96));
    if (!q) return;
    EftPut_Header(q, 5);
    q[1].d[0] = Gif_Tag(1, 1, 1, 8);
    q[1].d[1] = 0xF4141410ull;
    u64 *d = q[2].d;
    d[0] = layer < 0 ? 0x0B : 0x4B;
    for (int i = 0; i < 3; i++) {
        d[1 + 2 * i] = EftPut_Rgbaq(c[i], kOne);
        d[2 + 2 * i] = EftPut_Xyzf(p[i]->x, p[i]->y, static_cast<u32>(p[i]->z));
    }
    // The seven values are padded to eight to fill the last quadword; the register list ends in F,
    // the slot that takes the padding.
    d[7] = 0;
    EftPut_Link(q, bucket, layer);
}

// The DIRECT block of the immediate path, reopened before it would pass the buffer's reserve.
struct Direct {
    // Both are null while no block is open. Otherwise cur is the next free quadword, and the
    // distance from start is what has been used.
    GsQword *start = nullptr, *cur = nullptr;
    void Put(const IVec4 *p[3], const Vec4 *c[3], const Vec4 *stq[3], u64 tex0, int abe) {
        if (Faint(c)) return;
        // A triangle takes 7 quadwords, 112 bytes. If it would leave less than 16 bytes of the
        // reserve, the block is closed here and the next line opens a new one.
        if (cur && (cur - start + 7) * 16 > static_cast<long>(kDmaDirectReserve) - 16) Close();
        if (!cur) start = cur = Dma_BeginDirect();
        GsQword *q = cur;
        q[0].d[0] = Gif_Tag(1, 1, 1, 12);
        q[0].d[1] = 0xF42142142160ull;
        // Just the lowest bit of abe counts, so 2 behaves like 0.
        q[1].d[0] = 0x1B | static_cast<u64>(static_cast<u32>(abe) & 1) << 6;
        q[1].d[1] = tex0;
        EftPut_TexTri(q[2].d, p, c, stq);
        cur += 7;
    }
    void Close() {
        // Does nothing without an open block, so it may be called when no triangle was put.
        // Clearing both pointers makes the next Put open a new block.
        if (cur) Dma_EndDirect(cur);
        start = cur = nullptr;
    }
};

// Walks the mesh's triangles; `tri` gets the prepared corners and the triangle's texture.
template <class Fn>
void Walk(const EftMesh *m, Fn tri) {
    // No index is checked in this walk. It relies on Check having passed at init and on the data
    // being unchanged since, and callers must first see that mesh->data is not null.
    const MeshHead *h = Port_Ptr<MeshHead>(m->data);
    const EftMeshGroup *g = Port_Ptr<EftMeshGroup>(m->groups);
    const EftMeshTri *tris = Port_Ptr<EftMeshTri>(m->tris);
    const EftMeshVtx *verts = Port_Ptr<EftMeshVtx>(m->verts);
    Vec4 k;
    k.x = f32::fromInt(m->r) * kByteScale;
    k.y = f32::fromInt(m->g) * kByteScale;
    k.z = f32::fromInt(m->b) * kByteScale;
    k.w = f32::fromInt(m->a) * kByteScale;
    for (s32 i = 0; i < h->numGroups; i++)
        for (s32 j = 0; j < g[i].numTris; j++) {
            // A group is a run in the one triangle table, starting at firstTri. Corners shared
            // between triangles are prepared again for each.
            const EftMeshTri &t = tris[g[i].firstTri + j];
            Corner c[3];
            for (int v = 0; v < 3; v++) c[v] = Prepare(m, verts[t.v[v]], k);
            tri(c, t.tex);
        }
}

// The table's TEX0 for a texture index; false when the triangle is untextured.
bool TexOf(const EftMesh *m, s32 index, u64 *tex0) {
    // The sign is tested before texBase is added, so a base cannot turn an untextured triangle
    // into a textured one.
    if (!m->tex || index < 0) return false;
    // The index comes from the data: past the table's end the triangle goes untextured.
    s64 at = static_cast<s64>(index) + m->texBase;
    // The sum is held in 64 bits and cannot overflow. Index 3 with base 2 reads entry 5, at byte
    // 80 of the table; on false, tex0 keeps its old value.
    if (at < 0 || at >= m->texCount) return false;
    *tex0 = *Port_Ptr<u64>(m->tex + 16u * static_cast<u32>(at));
    return true;
}

// Flipping mirrors the depth order, so 1 becomes 4095 and 4095 becomes 1.
int Bucket(const EftMesh *m, int z) { return (m->flags & kEftMeshZFlip) ? 4096 - z : z; }

// A mesh without an owner has type -1 from init and is never hidden.
bool Hidden(const EftMesh *m) { return m->type >= 0 && EftGfx_Neighbours()->hidden(m->objId, m->type); }

// Pushes the current matrix and loads the view's world2screen; false without a view.
bool BeginView() {
    const View *v = EftGfx_Neighbours()->view();
    // Nothing has been pushed yet on this return, so the caller must pop only after a true result.
    if (!v) return false;
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&v->world2screen);
    return true;
}

// Clips in the space the mesh matrix leads to, before projection, then projects with the matrix
// BeginView loaded. A plane adds at most one corner to a convex polygon, so five planes turn 3
// corners into at most 8, which fits the callers' arrays of 16. A result of 0 means nothing is
// left to draw.
int ClipAndProject(const Corner c[3], RefClipVtx *poly, IVec4 *scr, Vec4 *stq) {
    for (int i = 0; i < 3; i++) ClipVtx_Set(&poly[i], &c[i].pos, &c[i].uv, &c[i].col);
    const EftVec *planes = EftGfx_GetClipPlanes();
    int n = 3;
    for (int p = 0; p < 5 && n > 0; p++) n = ClipPoly_ClipPlane(poly, &planes[p], n);
    if (n <= 0) return 0;
    ClipPoly_ProjectCur(scr, stq, poly, n);
    return n;
}
}  // namespace

// The size is taken from the heap. Null data gets size 0, which Check refuses, so the mesh ends up
// empty and a warning is logged.
void EftMesh_Init(EftMesh *mesh, GAddr data) { EftMesh_InitSized(mesh, data, data ? Heap_BytesFrom(data) : 0); }

int EftMesh_InitSized(EftMesh *mesh, GAddr data, u32 size) {
    // The defaults are set before the data is checked, so a refused mesh can still take setter
    // calls. Its data stays 0, which makes both draw functions return at once.
    std::memset(mesh, 0, sizeof *mesh);
    mesh->r = mesh->g = mesh->b = mesh->a = 0x80;
    mesh->uvScale = kOne;
    mesh->type = mesh->objId = -1;
    Mtx_StoreIdentity(&mesh->mtx);
    if (const char *why = Check(data, size)) {
        Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: the mesh at %08x is not drawn: %s\n",
                 data, why);
        return 0;
    }
    const MeshHead *h = Port_Ptr<MeshHead>(data);
    mesh->data = data;
    mesh->groups = data + 16;
    mesh->tris = data + static_cast<u32>(h->trisOfs);
    mesh->verts = data + static_cast<u32>(h->vtxOfs);
    return 1;
}

void EftMesh_SetTex(EftMesh *mesh, GAddr tex) { EftMesh_SetTexTable(mesh, tex, kEftMeshMaxTex); }
void EftMesh_SetTexTable(EftMesh *mesh, GAddr tex, int count) {
    mesh->tex = tex;
    // A negative count becomes 0, which leaves every triangle untextured.
    mesh->texCount = count < 0 ? 0 : count;
}
void EftMesh_SetMtx(EftMesh *mesh, const EftMtx *m) { Mtx_Copy(&mesh->mtx, m); }
// The copy refers to the same mesh data and texture table, so these must outlive both meshes.
void EftMesh_Copy(EftMesh *dst, const EftMesh *src) { std::memcpy(dst, src, sizeof *dst); }
// EftMesh_Draw uses this for sorting and blending; EftMesh_DrawNow ignores it and takes abe
// instead.
void EftMesh_SetLayer(EftMesh *mesh, int layer) { mesh->blend = layer; }
void EftMesh_SetTexBase(EftMesh *mesh, int base) { mesh->texBase = base; }
void EftMesh_SetRepeat(EftMesh *mesh, int on) { SetFlag(mesh, kEftMeshRepeat, on); }
void EftMesh_SetFlag2(EftMesh *mesh, int on) { SetFlag(mesh, kEftMeshFlag2, on); }
void EftMesh_SetZFlip(EftMesh *mesh, int on) { SetFlag(mesh, kEftMeshZFlip, on); }
void EftMesh_SetClip(EftMesh *mesh, int on) { SetFlag(mesh, kEftMeshClip, on); }
// Added after any flip, so it moves the mesh the same way in the ordering table whether or not z
// is flipped.
void EftMesh_SetZOfs(EftMesh *mesh, int ofs) { mesh->zOfs = ofs; }
void EftMesh_SetUvOfs(EftMesh *mesh, f32 s, f32 t) {
    mesh->uvOfs.x = s;
    mesh->uvOfs.y = t;
    mesh->uvOfs.z = kOne;
    mesh->uvOfs.w = kZero;
}
void EftMesh_SetUvScale(EftMesh *mesh, f32 scale) { mesh->uvScale = scale; }
void EftMesh_SetColor(EftMesh *mesh, int r, int g, int b, int a) {
    // Values are cut to a byte, not clamped: 256 becomes 0.
    mesh->r = static_cast<u8>(r);
    mesh->g = static_cast<u8>(g);
    mesh->b = static_cast<u8>(b);
    mesh->a = static_cast<u8>(a);
}
void EftMesh_SetOwner(EftMesh *mesh, int objId, int type) {
    mesh->objId = objId;
    mesh->type = type;
}

// Packed as x in the low half and y in the high half: 0x00200010 is x 16, y 32.
int EftMesh_IsOffScreen(u32 xy, int z) {
    return EftPrim_IsOffScreen(static_cast<int>(xy & 0xFFFF), static_cast<int>(xy >> 16), z);
}

void EftMesh_Draw(EftMesh *mesh) {
    // BeginView must come last, since it pushes a matrix that an earlier test returning afterwards
    // would leave on the stack.
    if (!mesh->data || Hidden(mesh) || !BeginView()) return;
    u64 tex0 = 0;
    if (mesh->flags & kEftMeshClip) {
        Walk(mesh, [&](const Corner c[3], s32 texIdx) {
            bool textured = TexOf(mesh, texIdx, &tex0);
            RefClipVtx poly[16];
            IVec4 scr[16];
            Vec4 stq[16];
            int n = ClipAndProject(c, poly, scr, stq);
            // The clipped polygon is drawn as a fan around corner 0: five corners give 0-1-2,
            // 0-2-3 and 0-3-4. Fewer than three corners give nothing.
            for (int i = 0; i + 2 < n; i++) {
                const int ix[3] = {0, i + 1, i + 2};
                s32 sum = static_cast<s32>(static_cast<u32>(scr[0].z) + static_cast<u32>(scr[i + 1].z) +
                                           static_cast<u32>(scr[i + 2].z));
                // The ordering depth is the mean of the three corners without its low 8 bits, so a
                // mean of 0x080000 lands in bucket 2048.
                int bucket = Bucket(mesh, (sum / 3) >> 8) + mesh->zOfs;
                for (int v : ix)
                    if (scr[v].z >= 0x1000000) scr[v].z = 0xFFFFFF;
                // Dropped only when all three corners are off screen, since a large triangle can
                // cross the screen with some corners outside it.
                if (!OnScreen(scr[0]) && !OnScreen(scr[i + 1]) && !OnScreen(scr[i + 2])) continue;
                const IVec4 *p[3] = {&scr[0], &scr[i + 1], &scr[i + 2]};
                const Vec4 *col[3] = {&poly[0].col, &poly[i + 1].col, &poly[i + 2].col};
                const Vec4 *t[3] = {&stq[0], &stq[i + 1], &stq[i + 2]};
                QueueTri(mesh, p, col, t, textured, tex0, bucket);
            }
        });
    } else {
        Walk(mesh, [&](const Corner c[3], s32 texIdx) {
            bool textured = TexOf(mesh, texIdx, &tex0);
            Vec4 pts[3] = {c[0].pos, c[1].pos, c[2].pos}, uv[3] = {c[0].uv, c[1].uv, c[2].uv};
            IVec4 scr[3] = {};
            Vec4 stq[3] = {};
            Vu0Cur_ProjectPointsStq(scr, stq, pts, uv, 3);
            // Without clipping the first corner alone decides the depth, and a triangle with any
            // corner off screen is dropped whole.
            int bucket = Bucket(mesh, scr[0].z >> 8);
            if (bucket < 0 || bucket > 4095 || !OnScreen(scr[0]) || !OnScreen(scr[1]) || !OnScreen(scr[2])) return;
            const IVec4 *p[3] = {&scr[0], &scr[1], &scr[2]};
            const Vec4 *col[3] = {&c[0].col, &c[1].col, &c[2].col};
            const Vec4 *t[3] = {&stq[0], &stq[1], &stq[2]};
            // The offset is added after the range test, so that test judges the mesh's own depth.
            QueueTri(mesh, p, col, t, textured, tex0, bucket + mesh->zOfs);
        });
    }
    Vu0Cur_Pop();
}

// Writes triangles in mesh order with no ordering table, so zOfs, the z flip, the layer and the
// repeat flag have no effect here.
void EftMesh_DrawNow(EftMesh *mesh, int abe) {
    if (!mesh->data || Hidden(mesh) || !BeginView()) return;
    // Lives across the whole walk so that triangles share a DIRECT block.
    Direct out;
    u64 tex0 = 0;
    if (mesh->flags & kEftMeshClip) {
        Walk(mesh, [&](const Corner c[3], s32 texIdx) {
            TexOf(mesh, texIdx, &tex0);
            RefClipVtx poly[16];
            IVec4 scr[16];
            Vec4 stq[16];
            int n = ClipAndProject(c, poly, scr, stq);
            for (int i = 0; i + 2 < n; i++) {
                const int ix[3] = {0, i + 1, i + 2};
                for (int v : ix)
                    if (scr[v].z >= 0x1000000) scr[v].z = 0xFFFFFF;
                if (!OnScreen(scr[0]) && !OnScreen(scr[i + 1]) && !OnScreen(scr[i + 2])) continue;
                const IVec4 *p[3] = {&scr[0], &scr[i + 1], &scr[i + 2]};
                const Vec4 *col[3] = {&poly[0].col, &poly[i + 1].col, &poly[i + 2].col};
                const Vec4 *t[3] = {&stq[0], &stq[i + 1], &stq[i + 2]};
                out.Put(p, col, t, tex0, abe);
            }
        });
    } else {
        Walk(mesh, [&](const Corner c[3], s32 texIdx) {
            TexOf(mesh, texIdx, &tex0);
            Vec4 pts[3] = {c[0].pos, c[1].pos, c[2].pos}, uv[3] = {c[0].uv, c[1].uv, c[2].uv};
            IVec4 scr[3] = {};
            Vec4 stq[3] = {};
            Vu0Cur_ProjectPointsStq(scr, stq, pts, uv, 3);
            if (!OnScreen(scr[0]) || !OnScreen(scr[1]) || !OnScreen(scr[2])) return;
            const IVec4 *p[3] = {&scr[0], &scr[1], &scr[2]};
            const Vec4 *col[3] = {&c[0].col, &c[1].col, &c[2].col};
            const Vec4 *t[3] = {&stq[0], &stq[1], &stq[2]};
            out.Put(p, col, t, tex0, abe);
        });
    }
    // Direct has no destructor, so without this call the last block would stay open.
    out.Close();
    Vu0Cur_Pop();
}

// ---- Effect objects ----------------------------------------------------------------------------

int EftObj_Create(EftObjRes *res, GAddr model) {
    // Clears the whole record, so whatever the caller had stored in it is lost.
    std::memset(res, 0, sizeof *res);
    res->model = model;
    res->size = 32;
    int id = BtlObj_Create(1, Port_Addr(res), 1);
    // Any negative id is reported as -1.
    return id < 0 ? -1 : id;
}

void EftObj_Destroy(int id) { BtlObj_Destroy(id); }

void EftObj_SetPos(int id, const EftVec *pos) {
    // An id with no object is ignored; the setters below do the same.
    if (BtlObj *o = BtlObj_Get(id)) BtlObjXf_SetPos(o, pos);
}
void EftObj_SetRot(int id, const EftVec *rot) {
    if (BtlObj *o = BtlObj_Get(id)) BtlObjXf_SetRot(o, rot);
}
void EftObj_UpdateMtx(int id) {
    if (BtlObj *o = BtlObj_Get(id)) BtlObjXf_Update(o);
}
void EftObj_SetMtx(int id, const EftMtx *m) {
    if (BtlObj *o = BtlObj_Get(id)) BtlObjXf_SetMtx(o, m);
}
void EftObj_PlayAnim(int id, GAddr anim, int mode) {
    if (BtlObj *o = BtlObj_Get(id)) BtlObjAnim_PlayModel(o, static_cast<int>(anim), mode);  // model motion 0..7
}
int EftObj_IsAnimPlaying(int id) {
    // A missing object counts as not playing.
    BtlObj *o = BtlObj_Get(id);
    return o && BtlObjAnim_GetMode(o) != 0;
}
void EftObj_SetVisible(int id, int on) {
    if (BtlObj *o = BtlObj_Get(id)) BtlObj_SetShown(o, on);
}
void EftObj_Nop(int, int) {}
