// The stage model: culling the octree against the view's frustum into the visibility table,
// drawing the seven material groups in their fixed order and blending, the texture animation, the
// animated stage models and the fading debris of broken objects.
// Every record is read from the stage file, which may be damaged: each address is checked to lie
// in the file before it is read, table indexes are checked against the table, and the octree is
// walked once per bound stage to refuse cycles, shared cells and trees deeper than 32.
#include "battle/stage/stg_model.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gfx/gfx_post.h"
#include "gfx/mdl_reloc.h"
#include "gfx/tex.h"
#include "gfx/vu1pkt.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "maths/rand.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/gs/gs_regs.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
constexpr u64 kTestOpaque = 0x507FB, kTestDebris = 0x51809, kTestDefault = 0x5001B;
constexpr u64 kTestSingleLayer = 0x54000;  // destination alpha bit 7 clear, depth greater-or-equal
constexpr u32 kTexBlock = 10752, kClutBlock = 12992, kAnimTexBlock = 13440, kAnimClutBlock = 14080;
constexpr f32 kFadeOutFrames = F32(0x41F00000);
constexpr f32 kCamFadeNear = F32(0x42960000);
constexpr f32 kCamFadeSpan = F32(0x41C80000);
constexpr f32 kCamFadeFar = F32(0x42C80000);
constexpr f32 kTwo = F32(0x40000000);
constexpr s32 kAnimEndDefault = 148;
constexpr u32 kAnimTexMarker = 0x6C038000;  // VIF word before a model's texture registers

// A cell of the checked octree, in visiting order; `end` is the index after its subtree.
struct CellItem {
    GAddr cell;
    u32 end;
    s32 vis;  // last test result, 7 before the first
};

// Session state: what was checked of the bound stage, from its binding to the next one. The
// binding sets it again whenever it runs, a re-run's included.
struct ModelState {
    GAddr stage, root;
    bool checked, octreeOk;
    std::vector<CellItem> cells;
    GAddr animTable;
    u32 animBytes;
    std::vector<u8> animOk;  // per animated model: its tree and tracks lie in the table
    // What the frame writes is kept here, never in the file: a table or record placed over other
    // stage data would otherwise change it under the queries that checked it at binding.
    std::vector<u8> vis, alpha;                // per visibility index: shown, debris opacity
    std::unordered_map<GAddr, u16> frame;      // per animated material: its current frame
};
PORT_HOST_STATE ModelState sM;

template <class T>
T *Ptr(GAddr a) {
    return Port_Ptr<T>(a);
}

struct FileRange {
    GAddr file = 0;
    u32 size = 0;
    // [at, at + bytes) in the file, aligned for the record read there.
    bool In(u64 at, u64 bytes, u32 align = 4) const {
        return at >= file && at - file <= size && bytes <= size - (at - file) && at % align == 0;
    }
};
FileRange File() {
    FileRange f;
    f.file = BtlStage_GetFile(&f.size);
    return f;
}

BtlStage *Rec() {
    const GAddr s = BtlStage_Get();
    return s ? Ptr<BtlStage>(s) : nullptr;
}
u64 Flags() { return Battle_WorkFlags(); }

// The visibility table: as many entries as the record says, at most one per u16 index.
struct VisTable {
    u8 *p = nullptr;
    u32 size = 0;
    void Mark(u32 i) const {
        if (i < size) p[i] = 1;
    }
    bool Get(u32 i) const { return i < size && p[i]; }
};
VisTable Vis(const BtlStage *r, const FileRange &) {
    const u32 want = r ? (r->visSize < 0x10000u ? r->visSize : 0x10000u) : 0;
    if (sM.vis.size() != want) {
        sM.vis.assign(want, 0);
        sM.alpha.assign(want, 0);
    }
    VisTable v;
    v.p = sM.vis.data(), v.size = want;
    return v;
}

void Refuse(const char *why) {
    Port_Log(LogArea::Stage, LogLevel::Warn, LogStream::Err, "qor: stage: the stage model is not culled: %s\n", why);
}

// Walks the octree once: every cell in the file, none reached twice, none deeper than 32.
void CheckOctree(const BtlStage *r, const FileRange &f) {
    sM.cells.clear();
    sM.octreeOk = false;
    if (!r->octree) {
        sM.octreeOk = true;
        return;
    }
    struct Item {
        GAddr cell;
        int depth;
        u32 parent;  // index of the parent in `cells`, or ~0
    };
    std::vector<Item> stack{{r->octree, 0, ~0u}};
    std::vector<u32> open;  // ancestors still taking children
    std::unordered_set<GAddr> seen;
    std::vector<u32> parentOf;
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        if (!f.In(it.cell, sizeof(StgMCell))) return Refuse("an octree cell lies outside the file");
        if (!seen.insert(it.cell).second) return Refuse("an octree cell is reached twice");
        if (it.depth >= kStgMMaxDepth) return Refuse("the octree is deeper than 32");
        const u32 idx = static_cast<u32>(sM.cells.size());
        sM.cells.push_back({it.cell, 0, 7});
        parentOf.push_back(it.parent);
        const StgMCell *c = Ptr<StgMCell>(it.cell);
        for (int k = 7; k >= 0; k--)
            if (c->child[k]) stack.push_back({c->child[k], it.depth + 1, idx});
    }
    // Preorder: a subtree ends where the next cell outside it starts.
    const u32 n = static_cast<u32>(sM.cells.size());
    for (u32 i = 0; i < n; i++) sM.cells[i].end = n;
    std::vector<u32> chain;
    for (u32 i = 0; i < n; i++) {
        while (!chain.empty() && chain.back() != parentOf[i]) {
            sM.cells[chain.back()].end = i;
            chain.pop_back();
        }
        chain.push_back(i);
    }
    sM.octreeOk = true;
}

void EnsureChecked() {
    const GAddr s = BtlStage_Get();
    BtlStage *r = Rec();
    if (sM.checked && sM.stage == s && r && sM.root == r->octree) return;
    sM.checked = true;
    sM.stage = s;
    sM.frame.clear();
    sM.root = r ? r->octree : 0;
    sM.cells.clear();
    sM.octreeOk = false;
    if (r) CheckOctree(r, File());
}

// Marks the meshes of a part (mesh addresses, each checked).
void MarkPart(GAddr partAddr, const FileRange &f, const VisTable &vis) {
    if (!f.In(partAddr, kStgMPartBytes)) return;
    const StgPart *p = Ptr<StgPart>(partAddr);
    if (!p->meshCount || !f.In(p->meshes, 4ull * p->meshCount)) return;
    const GAddr *m = Ptr<GAddr>(p->meshes);
    for (u32 i = 0; i < p->meshCount; i++)
        if (f.In(m[i], sizeof(StgMMesh))) vis.Mark(Ptr<StgMMesh>(m[i])->visIdx);
}

StgFrustum sFrustum;
}  // namespace

void StgModel_ResetForTest() { sM = ModelState{}; }

int StgModel_IsVisible(u32 idx) { return idx < sM.vis.size() && sM.vis[idx]; }
int StgModel_GetDebrisAlpha(u32 idx) { return idx < sM.alpha.size() ? sM.alpha[idx] : 0; }
void StgModel_MarkVisible(u32 idx) {
    if (idx < sM.vis.size()) sM.vis[idx] = 1;
}
int StgModel_GetCellVis(GAddr cell) {
    for (const CellItem &c : sM.cells)
        if (c.cell == cell) return c.vis;
    return -1;
}

namespace {
void (*sCullObserver)(GAddr);
}
void StgModel_SetCullObserverForTest(void (*observer)(GAddr view)) { sCullObserver = observer; }

// ---- the frustum test of a part ----

int StgFrustum_TestPart(const StgPart *part, const StgFrustum *fr) {
    Vec4 centre{part->x, part->y, part->z, kOne};
    const FileRange f = File();
    if (part->node && f.In(part->node, sizeof(StgNode), 16)) {
        const StgNode *n = Ptr<StgNode>(part->node);
        if (n->keyCount > 0 && f.In(n->keys, sizeof(StgKey))) {
            const StgKey *k = Ptr<StgKey>(n->keys);
            centre.x += k->x, centre.y += k->y, centre.z += k->z;
        }
    }
    Vec4 c;
    Mtx_MulVec4(&c, &fr->view, &centre);
    const f32 r = part->radius;
    auto side = [&](int i) {
        const Vec4 &pl = fr->plane[i];
        Vec4 q{c.x + r * pl.x, c.y + r * pl.y, c.z + r * pl.z, c.w + r * pl.w};
        return q.x * pl.x + q.y * pl.y + q.z * pl.z + q.w * pl.w;
    };
    if (side(4) < kZero) return 2;
    Vec4 p;
    Mtx_MulVec4(&p, &fr->proj, &c);
    const f32 px = p.x / p.w, py = p.y / p.w;
    const bool inX = !(px > kOne || px < kMinusOne), inY = !(py > kOne || py < kMinusOne);
    if (inX && inY) return 0;
    if (!inX) {
        if (side(px < kMinusOne ? 1 : 0) < kZero) return 2;
        int pl;
        if (py < kMinusOne)
            pl = 3;
        else if (py > kOne)
            pl = 2;
        else
            return 1;
        return side(pl) >= kZero ? 1 : 2;
    }
    return side(py < kMinusOne ? 3 : 2) < kZero ? 2 : 1;
}

// ---- culling ----

void StgModel_CullCell(GAddr cell, f32 r, int state, const StgFrustum *fr) {
    EnsureChecked();
    if (!sM.octreeOk || sM.cells.empty()) return;
    u32 first = 0;
    while (first < sM.cells.size() && sM.cells[first].cell != cell) first++;
    if (first == sM.cells.size()) return;
    const FileRange f = File();
    const VisTable vis = Vis(Rec(), f);
    // Each cell takes its state from the nearest ancestor that was tested inside (0) or partly (1).
    struct Open {
        u32 end;
        int state;
    };
    std::vector<Open> open{{sM.cells[first].end, state}};
    // The half size at each depth, halved step by step from 2R as for each cell on its own.
    f32 halfAt[32];
    halfAt[0] = r * kTwo;
    for (int d = 1; d < 32; d++) halfAt[d] = halfAt[d - 1] * kHalf;
    for (u32 i = first; i < sM.cells[first].end;) {
        while (open.size() > 1 && i >= open.back().end) open.pop_back();
        StgMCell *c = Ptr<StgMCell>(sM.cells[i].cell);
        int st = open.back().state;
        if (st == 1) st = StgFrustum_TestBox(fr, c->x, c->y, c->z, halfAt[c->depth & 31]);
        sM.cells[i].vis = st;
        if (st == 2) {
            i = sM.cells[i].end;
            continue;
        }
        if (c->partCount > 0 && f.In(c->parts, 4ull * static_cast<u32>(c->partCount))) {
            const GAddr *parts = Ptr<GAddr>(c->parts);
            for (s32 k = 0; k < c->partCount; k++) {
                if (!f.In(parts[k], kStgMPartBytes)) continue;
                const StgPart *p = Ptr<StgPart>(parts[k]);
                if (!(p->flags & 1)) continue;
                if (st == 0 || StgFrustum_TestPart(p, fr) != 2) MarkPart(parts[k], f, vis);
            }
        }
        open.push_back({sM.cells[i].end, st});
        i++;
    }
}

void StgModel_Cull(GAddr viewAddr) {
    if (sCullObserver) sCullObserver(viewAddr);
    if (Flags() & kBwStageLoad) return;
    BtlStage *r = Rec();
    if (!r) return;
    const FileRange f = File();
    const VisTable vis = Vis(r, f);
    std::fill(sM.vis.begin(), sM.vis.end(), 0);
    if (r->flags & 1) return;
    const View *view = Ptr<View>(viewAddr);
    StgFrustum_Build(view, &sFrustum);
    EnsureChecked();
    if (r->octree && sM.octreeOk) StgModel_CullCell(r->octree, r->octreeSize, 1, &sFrustum);
    if (r->partListCount && f.In(r->partLists, sizeof(StgMPartList))) {
        const StgMPartList *l = Ptr<StgMPartList>(r->partLists);
        if (f.In(l->parts, static_cast<u64>(l->count) * kStgMPartBytes))
            for (u32 i = 0; i < l->count; i++) MarkPart(l->parts + i * kStgMPartBytes, f, vis);
    }
    StgModel_FadeDebris(view);
}

// ---- debris fading ----

namespace {
f32 FadeByCamDist(const View *view, const Vec4 &pos, f32 fade) {
    Vec4 d;
    Vec3_Sub(&d, &view->pos, &pos);
    const f32 a = Vec3_Length(&d) - view->nearZ;
    if (a <= kZero) return kZero;
    if (a > kCamFadeFar) return fade;
    if (a > kCamFadeNear) return fade * (a - kCamFadeNear) / kCamFadeSpan;
    return kZero;
}
}  // namespace

void StgModel_FadeDebris(const View *view) {
    const FileRange f = File();
    const VisTable vis = Vis(Rec(), f);
    const int n = BtlStage_GetObjCount();
    for (int i = 0; i < n; i++) {
        const StgObj *o = BtlStage_GetObj(i);
        if (!o || !(o->state & 2)) continue;
        const s32 end = o->animEnd ? o->animEnd : kAnimEndDefault;
        const s32 left = end - o->frame;
        const f32 fade = left < 30 ? f32::fromInt(left) / kFadeOutFrames : kOne;
        if (!o->pieceCount || !f.In(o->pieces, 4ull * o->pieceCount)) continue;
        for (u32 k = 0; k < o->pieceCount; k++) {
            const GAddr pa = Ptr<GAddr>(o->pieces)[k];
            if (!f.In(pa, kStgMPartBytes)) continue;
            const StgPart *p = Ptr<StgPart>(pa);
            if (!p->node || !f.In(p->node, sizeof(StgNode), 16)) continue;
            const StgNode *node = Ptr<StgNode>(p->node);
            if (node->body < 0) continue;
            const f32 a = FadeByCamDist(view, node->mtx.row[3], fade);
            const u32 alpha = a >= kOne ? 128u : (a * kColourFull).toUint();
            if (!(alpha & 0xFF) || !p->meshCount || !f.In(p->meshes, 4ull * p->meshCount)) continue;
            for (u32 m = 0; m < p->meshCount; m++) {
                const GAddr ma = Ptr<GAddr>(p->meshes)[m];
                if (!f.In(ma, sizeof(StgMMesh))) continue;
                const StgMMesh *mesh = Ptr<StgMMesh>(ma);
                if (mesh->visIdx < vis.size) sM.alpha[mesh->visIdx] = static_cast<u8>(alpha);
                vis.Mark(mesh->visIdx);
            }
        }
    }
}

// ---- environment packets ----

namespace {
void Env(u64 test) {
    GsQword *q = Dma_BeginDirect();
    GsQword *p = q;
    auto w = [&](u32 reg, u64 v) {
        p->d[0] = v;
        p->d[1] = reg;
        p++;
    };
    p->d[0] = Gif_Tag(8, 1, 0, 1);
    p->d[1] = kGifAd;
    p++;
    w(kGsFrame_1, Gfx_DrawFrameReg());
    w(kGsZbuf_1, kZbufOn);
    w(kGsAlpha_1, kAlphaBlend);
    w(kGsTest_1, test);
    w(kGsTex1_1, 0x60);
    w(kGsFba_1, 0);
    w(kGsClamp_1, 0);
    w(kGsColclamp, 1);
    Dma_EndDirect(p);
}
void Reg(u32 reg, u64 v) {
    GsQword *p = Dma_BeginDirect();
    p[0].d[0] = Gif_Tag(1, 1, 0, 1);
    p[0].d[1] = kGifAd;
    p[1].d[0] = v;
    p[1].d[1] = reg;
    Dma_EndDirect(p + 2);
}
void DepthWrites(bool on) { Dma_AddZbuf(static_cast<int>(kGfxPageZ), on ? 0 : 1); }

const TexFile *StageTex() {
    const BtlStage *r = Rec();
    const FileRange f = File();
    return r && r->tex && f.In(r->tex, sizeof(TexFile)) ? Ptr<TexFile>(r->tex) : nullptr;
}

const StgMGroup *Group(int g, const FileRange &f) {
    const BtlStage *r = Rec();
    if (!r || g < 0 || static_cast<u32>(g) >= r->groupCount || !f.In(r->groups + 8ull * g, sizeof(StgMGroup)))
        return nullptr;
    const StgMGroup *grp = Ptr<StgMGroup>(r->groups + 8u * static_cast<u32>(g));
    return grp->count && f.In(grp->mats, 16ull * grp->count) ? grp : nullptr;
}
bool MeshesIn(const StgMMat *m, const FileRange &f) { return m->count && f.In(m->meshes, 16ull * m->count); }

const View *sDrawView;
}  // namespace

void StgModel_SetDrawEnv() { Env(kTestDefault); }
void StgModel_SetAnimDrawEnv() { Env(kTestOpaque); }
void StgModel_SetTestOpaque() { Reg(kGsTest_1, kTestOpaque); }
void StgModel_SetTestDebris() { Reg(kGsTest_1, kTestDebris); }
void StgModel_SetTestDefault() { Reg(kGsTest_1, kTestDefault); }
void StgModel_SetBlendEnv() {
    GsQword *p = Dma_BeginDirect();
    p[0].d[0] = Gif_Tag(3, 1, 0, 1);
    p[0].d[1] = kGifAd;
    p[1].d[0] = kZbufOff, p[1].d[1] = kGsZbuf_1;
    p[2].d[0] = kTestSingleLayer, p[2].d[1] = kGsTest_1;
    p[3].d[0] = 1, p[3].d[1] = kGsFba_1;
    Dma_EndDirect(p + 4);
}

void StgModel_SetTexture(int index) {
    const TexFile *tf = StageTex();
    const TexEntry *e = TexFile_Entry(tf, index);
    Dma_AddTexFlush();
    // A texture number the file does not hold uploads nothing and keeps the last texture.
    if (!e) return;
    TexFile_UploadOne(tf, index, static_cast<int>(kTexBlock), static_cast<int>(kClutBlock));
    const u64 tex0 = (e->tex0 & ~0x3FFFull & ~(1ull << 34) & ~(0x3FFFull << 37)) | kTexBlock | 1ull << 34 |
                     static_cast<u64>(kClutBlock) << 37;
    Dma_AddTex0(tex0);
}

// ---- texture animation ----

u16 StgModel_GetTexFrame(const StgMMat *mat) {
    const auto it = sM.frame.find(Port_Addr(mat));
    return it != sM.frame.end() ? it->second : mat->cur;
}

void StgModel_StepTexAnim(const StgMMat *mat) {
    const FileRange f = File();
    if (!mat->anim || !f.In(mat->anim, sizeof(StgMTexAnim))) return;
    const StgMTexAnim *a = Ptr<StgMTexAnim>(mat->anim);
    if (!(a->flags & 4) || !a->count || !f.In(a->frames, 4ull * a->count)) return;
    const u32 *fr = Ptr<u32>(a->frames);
    const u32 n = a->count;
    const u16 cur = StgModel_GetTexFrame(mat);
    u32 k = 0;
    while (k < n && fr[k] != (cur & 0x7FFFu)) k++;
    if (k == n) return;
    u16 &next = sM.frame[Port_Addr(mat)];
    if (a->flags & 1) {
        next = static_cast<u16>(k + 1 < n ? fr[k + 1] : fr[0]);
        return;
    }
    // Ping-pong needs two frames to turn at either end: one frame stands still.
    if (n < 2) {
        next = cur;
        return;
    }
    if (cur & 0x8000) {
        next = static_cast<u16>(k == 0 ? fr[1] : fr[k - 1] | 0x8000u);
    } else {
        next = static_cast<u16>(k + 1 < n ? fr[k + 1] : fr[n - 2] | 0x8000u);
    }
}

void StgModel_DrawGroup(int g, int skipProg) {
    const FileRange f = File();
    const StgMGroup *grp = Group(g, f);
    if (!grp) return;
    const VisTable vis = Vis(Rec(), f);
    const bool animate = g == 2 && !(Flags() & kBwPaused);
    bool skipped = false;
    for (u32 i = 0; i < grp->count; i++) {
        const StgMMat *m = Ptr<StgMMat>(grp->mats + 16 * i);
        if (!MeshesIn(m, f)) continue;
        const StgMMesh *meshes = Ptr<StgMMesh>(m->meshes);
        bool first = true;
        for (u32 k = 0; k < m->count; k++) {
            const StgMMesh &mesh = meshes[k];
            if (!vis.Get(mesh.visIdx)) continue;
            if (first) {
                first = false;
                if (animate) StgModel_StepTexAnim(m);
                StgModel_SetTexture(m->anim ? StgModel_GetTexFrame(m) & 0xFF : m->tex);
            }
            if (skipProg && mesh.prog) {
                skipped = true;
                continue;
            }
            if (skipped && sDrawView) Vu1Pkt_LoadProg4(&sDrawView->world2view);
            skipped = false;
            Vu1Pkt_CallProg4(mesh.chain);
        }
    }
}

int StgModel_DrawDebris(int drawn, GAddr) {
    const FileRange f = File();
    const StgMGroup *grp = Group(kStgMDebrisGroup, f);
    if (!grp) return drawn;
    Vu1Pkt_LoadProg7();
    StgModel_SetDrawEnv();
    StgModel_SetTestDebris();
    const VisTable vis = Vis(Rec(), f);
    for (u32 i = 0; i < grp->count; i++) {
        const StgMMat *m = Ptr<StgMMat>(grp->mats + 16 * i);
        if (!MeshesIn(m, f)) continue;
        const StgMMesh *meshes = Ptr<StgMMesh>(m->meshes);
        bool first = true;
        for (u32 k = 0; k < m->count; k++) {
            const StgMMesh &mesh = meshes[k];
            if (!vis.Get(mesh.visIdx)) continue;
            if (first) {
                first = false;
                StgModel_SetTexture(m->anim ? StgModel_GetTexFrame(m) & 0xFF : m->tex);
            }
            if (!f.In(mesh.mtx, sizeof(Mtx44), 16)) continue;
            Vu0Cur_LoadMtx(Ptr<Mtx44>(mesh.mtx));
            Vu1Pkt_CallProg7(mesh.chain, f32::fromInt(sM.alpha[mesh.visIdx]).bits);
        }
    }
    StgModel_SetTestDefault();
    return 0;
}

void StgModel_Draw(GAddr viewAddr) {
    BtlStage *r = Rec();
    if ((Flags() & kBwStageLoad) || !r || (r->flags & 1)) return;
    const FileRange f = File();
    const View *view = Ptr<View>(viewAddr);
    sDrawView = view;
    StgModel_SetDrawEnv();
    const bool has0 = Group(0, f) != nullptr;
    if (has0) {
        Vu1Pkt_LoadProg4(&view->world2view);
        DepthWrites(false);
        StgModel_DrawGroup(0, 0);
        DepthWrites(true);
    }
    if (!(Flags() & kBwNoStageScroll)) {
        DepthWrites(false);
        EftStageScroll_Draw();
        DepthWrites(true);
    }
    if (!has0) Vu1Pkt_LoadProg4(&view->world2view);
    DepthWrites(true);
    StgModel_DrawGroup(1, 0);
    StgModel_SetTestOpaque();
    Vu1Pkt_LoadProg4(&view->world2view);
    StgModel_DrawGroup(2, 1);
    StgModel_DrawAnims();
    const int id = BtlStage_GetId();
    if (id == 8) StgModel_DrawDebris(1, r->vis);
    for (int g = 3; g <= 5; g++) {
        if ((g == 3 && id == 5) || !Group(g, f)) continue;
        Vu1Pkt_LoadProg4(&view->world2view);
        DepthWrites(false);
        Dma_AddFillRect(0, 0, 512, 448, 0);
        StgModel_SetBlendEnv();
        if (g == 3) DepthWrites(true);
        StgModel_DrawGroup(g, 0);
        DepthWrites(true);
    }
    if (id != 8) StgModel_DrawDebris(1, r->vis);
    DepthWrites(true);
    sDrawView = nullptr;
}

// ---- animated models ----
// Member 6 of the stage file: per model its texture file, node tree and animation track.

namespace {
struct AnimModel {
    TexFile *tex;
    Vu1Node *tree;
    Vu1Track *track;
    u32 frames;
    GAddr treeWord;  // the table's word that leads to the tree
};
bool AnimRaw(int a, AnimModel *out) {
    if (!sM.animTable || a < 1) return false;
    const StgOfsTable *t = Ptr<StgOfsTable>(sM.animTable);
    if (t->count < 0 || static_cast<u64>(a) * 3 > static_cast<u64>(t->count)) return false;
    const u32 i = static_cast<u32>(a - 1) * 3;
    FileRange m{sM.animTable, sM.animBytes};
    const GAddr tex = StgOfsTable_Get(sM.animTable, static_cast<int>(i));
    const GAddr ent = StgOfsTable_Get(sM.animTable, static_cast<int>(i + 1));
    const GAddr trk = StgOfsTable_Get(sM.animTable, static_cast<int>(i + 2));
    if (!m.In(tex, sizeof(TexFile)) || !m.In(ent, 4) || !m.In(trk, sizeof(Vu1Track), 2)) return false;
    if (!TexFile_Fits(tex, sM.animTable + sM.animBytes - tex)) return false;
    const GAddr tree = ent + (*Ptr<u32>(ent) & ~3u);
    if (!m.In(tree, sizeof(Vu1Node), 16)) return false;
    out->tex = Ptr<TexFile>(tex);
    out->tree = Ptr<Vu1Node>(tree);
    out->track = Ptr<Vu1Track>(trk);
    out->frames = Ptr<u16>(trk)[6];
    out->treeWord = ent;
    return true;
}
bool AnimAt(int a, AnimModel *out) {
    return a >= 1 && static_cast<u32>(a) <= sM.animOk.size() && sM.animOk[static_cast<u32>(a - 1)] && AnimRaw(a, out);
}

// The node walk, the chain scan of the binding and the track walk stay inside the table. The
// nodes (with their VIF data) and the tracks each lie end to end: *nodeBytes and *trackBytes
// receive their extents.
bool TreeFits(const AnimModel &m, u32 *nodeBytes, u32 *trackBytes) {
    const FileRange t{sM.animTable, sM.animBytes};
    const GAddr tree = Port_Addr(m.tree), track = Port_Addr(m.track);
    GAddr n = tree, trk = track;
    for (u32 budget = sM.animBytes / sizeof(Vu1Node) + 1; budget; budget--) {
        if (!t.In(n, sizeof(Vu1Node)) || n % 16) return false;
        const Vu1Node *node = Ptr<Vu1Node>(n);
        if (!t.In(trk, 16, 2) || !t.In(trk, 16ull + 32ull * Ptr<Vu1Track>(trk)->h[5], 2)) return false;
        GAddr end = n + sizeof(Vu1Node);
        if (node->hasMesh) {
            const GAddr start = n + sizeof(Vu1Node);
            GAddr at = start;
            for (;; at += 4) {
                if (!t.In(at, 28)) return false;
                if (*Ptr<u32>(at) == kVifChainEnd) break;
            }
            // The binding ORs texture bits into words 5 and 6 after each texture marker: the end
            // tag must not be one of them, or the scan would run past it.
            for (const u32 back : {20u, 24u})
                if (at - back >= start && *Ptr<u32>(at - back) == kAnimTexMarker) return false;
            end = std::max(end, at + 28);
        }
        // A node's VIF data ends before the next node's record.
        if (!node->last && end - n > static_cast<u32>(node->size)) return false;
        const GAddr trkEnd = trk + 16 + 32u * Ptr<Vu1Track>(trk)->h[5];
        if (node->last) {
            *nodeBytes = end - tree;
            *trackBytes = trkEnd - track;
            return true;
        }
        if (node->size < static_cast<s32>(sizeof(Vu1Node)) || node->size % 16) return false;
        n += static_cast<u32>(node->size);
        trk = trkEnd;
    }
    return false;
}

// Bytes from a texture file's start to the end of its header, entry table and blocks (it fits).
u32 TexExtent(GAddr tex) {
    const TexFile *f = Ptr<TexFile>(tex);
    u64 end = std::max<u64>(sizeof(TexFile), 4ull * f->entOfs + 64ull * f->count);
    for (u32 i = 0; i < f->count; i++) {
        const TexEntry *e = Ptr<TexEntry>(tex + 4 * f->entOfs) + i;
        if (e->pixOfs) end = std::max<u64>(end, 4ull * e->pixOfs + e->pixSize);
        if (e->clutOfs) end = std::max<u64>(end, 4ull * e->clutOfs + e->clutSize);
    }
    return static_cast<u32>(end);
}

// Each frame writes the nodes and reads the table, the tree word, the texture file and the tracks
// again: a model is drawn only when these lie apart from each other and from every model taken
// before, so that no write changes what was checked. `used` marks the table's bytes taken.
bool ClaimApart(std::vector<u8> &used, const GAddr (&at)[4], const u32 (&bytes)[4]) {
    for (int i = 0; i < 4; i++) {
        for (int k = 0; k < i; k++)
            if (at[i] < at[k] + bytes[k] && at[k] < at[i] + bytes[i]) return false;
        for (u32 b = 0; b < bytes[i]; b++)
            if (used[at[i] - sM.animTable + b]) return false;
    }
    for (int i = 0; i < 4; i++) std::fill_n(used.begin() + (at[i] - sM.animTable), bytes[i], 1);
    return true;
}
bool Animates(int i) {
    const GAddr d = BtlStage_GetObjDef(i);
    return d && Ptr<s32>(d)[2] > 0 && ((Ptr<s32>(d)[1] & (1 << 30)) || !BtlStage_IsObjBroken(i));
}
int DefCount() {
    int n = 0;
    while (BtlStage_GetObjDef(n)) n++;
    return n;
}
}  // namespace

int StgModel_AnimForTest(int a, GAddr *tree, GAddr *track) {
    AnimModel m;
    if (!AnimAt(a, &m)) return 0;
    *tree = Port_Addr(m.tree);
    *track = Port_Addr(m.track);
    return 1;
}

void StgModel_ClearAnims() {
    sM.animTable = 0;
    sM.animBytes = 0;
    sM.animOk.clear();
    sM.checked = false;
}

void StgModel_BindAnims() {
    sM.checked = false;
    u32 size = 0;
    const GAddr member = BtlStage_GetFileMember(6, &size);
    if (!member || size < sizeof(StgOfsTable) - 4) {
        StgModel_ClearAnims();
        return;
    }
    const StgOfsTable *t = Ptr<StgOfsTable>(member);
    if (t->count < 0 || 16ull + 4ull * static_cast<u32>(t->count) > size) {
        Port_Log(LogArea::Stage, LogLevel::Warn, LogStream::Err,
                 "qor: stage: the animated-model table (%u bytes) is refused: its entries leave it\n", size);
        StgModel_ClearAnims();
        return;
    }
    sM.animTable = member;
    sM.animBytes = size;
    StgOfsTable_Relocate(member);
    const int models = t->count / 3;
    sM.animOk.assign(static_cast<u32>(models), 0);
    std::vector<u8> used(size, 0);
    std::fill_n(used.begin(), 16 + 4 * static_cast<u32>(t->count), 1);
    // Every model is checked before any is written: a write of one could change another.
    for (int a = 1; a <= models; a++) {
        AnimModel m;
        if (!AnimRaw(a, &m)) continue;
        u32 nodeBytes = 0, trackBytes = 0;
        if (!TreeFits(m, &nodeBytes, &trackBytes)) {
            Port_Log(LogArea::Stage, LogLevel::Warn, LogStream::Err,
                     "qor: stage: animated model %d is not drawn: its nodes leave the table\n", a);
            continue;
        }
        const GAddr at[4] = {m.treeWord, Port_Addr(m.tex), Port_Addr(m.tree), Port_Addr(m.track)};
        const u32 bytes[4] = {4, TexExtent(at[1]), nodeBytes, trackBytes};
        if (!ClaimApart(used, at, bytes)) {
            Port_Log(LogArea::Stage, LogLevel::Warn, LogStream::Err,
                     "qor: stage: animated model %d is not drawn: its parts overlap\n", a);
            continue;
        }
        sM.animOk[static_cast<u32>(a - 1)] = 1;
    }
    for (int a = 1; a <= models; a++) {
        AnimModel m;
        if (!AnimAt(a, &m)) continue;
        GAddr out;
        Res_RelocateOffsets(&out, Port_Addr(m.tex), m.tex);
        Vu1Node_OrFlags(m.tree, kAnimTexBlock, kAnimClutBlock);
    }
    StgModel_ResetAnims();
}

void StgModel_ResetAnims() {
    if (!sM.animTable) return;
    const int n = DefCount();
    for (int i = 0; i < n; i++) {
        if (!Animates(i)) continue;
        StgObjDef *d = Ptr<StgObjDef>(BtlStage_GetObjDef(i));
        AnimModel m;
        const f32 frames = AnimAt(Ptr<s32>(BtlStage_GetObjDef(i))[2], &m) ? f32::fromUint(m.frames) : kZero;
        Ptr<f32>(Port_Addr(d))[7] = Rand_FloatRange(kZero, kOne) * frames;
    }
}

void StgModel_UpdateAnims() {
    if (!sM.animTable || (Flags() & kBwPaused)) return;
    const int n = DefCount();
    for (int i = 0; i < n; i++) {
        if (!Animates(i)) continue;
        const GAddr d = BtlStage_GetObjDef(i);
        AnimModel m;
        if (!AnimAt(Ptr<s32>(d)[2], &m)) continue;
        f32 &frame = Ptr<f32>(d)[7];
        frame = frame + kTwo;
        if (frame > f32::fromUint(m.frames)) frame = kZero;
    }
}

void StgModel_DrawAnims() {
    const BtlStage *r = Rec();
    if (!sM.animTable || !r || (r->flags & 1)) return;
    Vu1Pkt_LoadProg8();
    StgModel_SetAnimDrawEnv();
    const int n = DefCount();
    const int models = Ptr<StgOfsTable>(sM.animTable)->count / 3;
    for (int a = 1; a <= models; a++) {
        AnimModel m;
        if (!AnimAt(a, &m)) continue;
        bool uploaded = false;
        for (int i = 0; i < n; i++) {
            const GAddr d = BtlStage_GetObjDef(i);
            if (Ptr<s32>(d)[2] != a || !Animates(i)) continue;
            Vec4 &pos = Ptr<Vec4>(d)[2];
            const Vec4 &rot = Ptr<Vec4>(d)[3];
            const Vec4 angles{rot.x * kMathfPi / kDegHalfTurn, rot.y * kMathfPi / kDegHalfTurn,
                              rot.z * kMathfPi / kDegHalfTurn, rot.w};
            pos.w = kOne;
            Vu0Cur_LoadIdentity();
            Vu0Cur_RotateZXY(&angles);
            Vu0Cur_Translate(&pos);
            Mtx44 mtx;
            Vu0Cur_StoreMtx(&mtx);
            Vu1Node_Animate(m.tree, m.track, &mtx, Ptr<f32>(d)[7].toUint());
            if (!uploaded) {
                TexFile_UploadPacked(m.tex, static_cast<int>(kAnimTexBlock), static_cast<int>(kAnimClutBlock));
                uploaded = true;
            }
            Vu1Node_Draw(m.tree);
        }
    }
}
