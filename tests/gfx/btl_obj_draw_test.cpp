/*
 * Builds a battle object from a synthetic model file, draws it and checks the packets it leaves in
 * the DMA buffers: call targets, GS register writes and their order. The fixture puts model and
 * textures on the game heap, binds them and enters the object in the first visibility list. Tests
 * that draw several cases reset the buffers before each, so a case reads only its own packets. The
 * palette alpha tests use a texture file alone, without an object.
 */
#include <cstring>

#include "battle/object/btl_obj.h"
#include "gfx/btl_obj_mdl.h"
#include "gfx/mdl_reloc.h"
#include "gfx/obj_draw.h"
#include "gfx/tex.h"
#include "gfx_fixture.h"
#include "port/overlay/gs_marker.h"
#include "support/mdl_files.h"
#include "sys/heap.h"
#include "vu0/insn.h"
#include "vu0/vu0.h"

namespace {
GAddr Place(const std::vector<u32> &w) {
    GAddr a = Heap_Alloc(static_cast<int>(w.size() * 4), 64, 0, kHeapAny);
    memcpy(Port_Ptr(a), w.data(), w.size() * 4);
    return a;
}

template <typename T>
T *New() {
    // Heap memory has a 32-bit game address, which object fields can store through Port_Addr. No
    // constructor runs, so T must be valid as zeroed bytes.
    GAddr a = Heap_Alloc(sizeof(T), 16, 0, kHeapAny);
    memset(Port_Ptr(a), 0, sizeof(T));
    return Port_Ptr<T>(a);
}

int Hidden(int) { return 1; }
int Shown(int) { return 0; }
int NoEmote(int, int *, int *) { return 0; }
constexpr BtlObjDrawNeighbours kHidden = {Hidden, NoEmote}, kShown = {Shown, NoEmote};

// A fighter whose model is the synthetic model file, its two part nodes active.
class ObjDrawTest : public GfxTest {
protected:
    ModelFile m;
    GAddr file = 0;
    BtlObj *obj = nullptr;
    void SetUp() override {
        GfxTest::SetUp();
        Vu0_Init();
        // Must come before BtlObjMdl_Init: the allocation bits live in this record, and one left
        // set by an earlier test would count as already claimed.
        memset(BtlObjVis_Get(), 0, sizeof(BtlObjVis));
        file = Place(m.w);
        obj = New<BtlObj>();
        obj->chara = 1;
        obj->id = 2;
        obj->mdl.file = file;
        obj->mdl.texFile = Place(TexFileWords(2));
        BtlObjMdl_Init(obj);
        for (int node : {1, 51}) {
            auto *n = New<BObjNode>();
            n->active = 1;
            Mtx_StoreIdentity(&n->world);
            Mtx_StoreIdentity(&n->parent);
            obj->nodes[node] = Port_Addr(n);
        }
        BtlObjVis *vis = BtlObjVis_Get();
        vis->flags = 2;
        vis->viewCount = 1;
        vis->lists[0].objs[0] = Port_Addr(obj);
        vis->lists[0].count = 1;
        BtlObjDraw_SetNeighboursForTest(&kShown);
    }
    void TearDown() override {
        BtlObjDraw_SetNeighboursForTest(nullptr);
        memset(BtlObjVis_Get(), 0, sizeof(BtlObjVis));
        GfxTest::TearDown();
    }
    std::vector<GAddr> CallTargets(const PktFrame &f) {
        std::vector<GAddr> out;
        for (const PktTag &t : f.tags)
            if (t.id == kDmaTagCall) out.push_back(t.addr);
        return out;
    }
};

TEST_F(ObjDrawTest, ASyntheticModelBindsRelocatesAndDraws) {
    const ObjMdlFile *h = Port_Ptr<ObjMdlFile>(file);
    ASSERT_EQ(obj->ready, 1);
    ASSERT_EQ(obj->mdl.model, file);
    EXPECT_EQ(obj->mdl.meshes, file + m.mesh0 * 4);
    EXPECT_TRUE(h->flags & kMdlBound);
    EXPECT_EQ(h->tbp, 0x3480u);
    EXPECT_EQ(h->fadeCbp, 0x3E40u);
    // The marker word ends up 0x20 above the texture base: 0x3480 + 0x20 = 0x34A0.
    EXPECT_EQ(*Port_Ptr<u32>(file + m.marker0 + 20), 0x34A0u);
    EXPECT_EQ(h->alpha[0], 127);  // entry alpha 200
    BtlObjDraw_Draw();
    PktFrame f = Pending();
    ASSERT_EQ(f.error, "");
    // Both parts go to program 0, the node-51 part after the other.
    EXPECT_EQ(CallTargets(f), (std::vector<GAddr>{file + m.mesh0 * 4 + 96, file + m.mesh1 * 4 + 96}));
    const u32 tag = BtlObjDraw_Marker(obj);
    EXPECT_EQ(tag, 0x40000000u | 2u << 4 | 3u);
    EXPECT_EQ(f.WritesTo(kGsMarkerReg), (std::vector<u64>{tag, kGsMarkerObject, kGsMarkerObject}));
    // The seams' two passes take the first triangle's TEX0 values moved to the bound places.
    constexpr u64 kTcc = 1ull << 34;
    // (The start of object drawing then copies alpha to depth with a TEX0 of its own.)
    const std::vector<u64> tex0 = f.WritesTo(kGsTex0_1);
    ASSERT_EQ(tex0.size(), 2u);
    // The texture base is the low field, 0x100 + 0x3480 = 0x3580, and the palette base starts at
    // bit 37. The second context below works the same way: 0x10 + 0x3D40 = 0x3D50.
    EXPECT_EQ(tex0[0], (0x100 + 0x3480 + (0x3C00ull << 37)) | kTcc);
    EXPECT_EQ(f.WritesTo(kGsTex0_2), (std::vector<u64>{(0x10 + 0x3D40 + (0x3D00ull << 37)) | kTcc}));
    // A second object of the same file only claims the bit; the file is not moved again.
    BtlObj *again = New<BtlObj>();
    again->mdl.file = file;
    again->mdl.texFile = obj->mdl.texFile;
    EXPECT_EQ(BtlObjMdl_BindFiles(again), 0);  // the bit is held by the first object
    EXPECT_EQ(*Port_Ptr<u32>(file + m.marker0 + 20), 0x34A0u);
}

TEST_F(ObjDrawTest, AHiddenFighterKeepsItsMarkersWithNothingBetween) {
    struct Case {
        const BtlObjDrawNeighbours *n;
        bool drawn;
    } cases[] = {{&kHidden, false}, {&kShown, true}};
    for (const Case &c : cases) {
        Dma_ResetBuffers();
        BtlObjDraw_SetNeighboursForTest(c.n);
        BtlObjDraw_DrawLists(1);
        PktFrame f = Pending();
        std::vector<PktWrite> w = f.Writes();
        // Guards front() and back(), which are undefined on an empty vector. A hidden fighter
        // yields exactly these two writes.
        ASSERT_GE(w.size(), 2u);
        EXPECT_EQ(w.front(), (PktWrite{kGsMarkerReg, BtlObjDraw_Marker(obj)}));
        EXPECT_EQ(w.back(), (PktWrite{kGsMarkerReg, kGsMarkerObject}));
        EXPECT_EQ(w.size() > 2, c.drawn);
        EXPECT_EQ(CallTargets(f).empty(), !c.drawn);
    }
}

TEST_F(ObjDrawTest, WithTwoViewsEachListGetsItsOwnCamera) {
    View *views[2] = {New<View>(), New<View>()};
    views[0]->scissor = ViewScissor{3, 300, 4, 200};
    views[1]->scissor = ViewScissor{5, 500, 6, 400};
    BtlObjVis *vis = BtlObjVis_Get();
    vis->views[0] = Port_Addr(views[0]);
    vis->views[1] = Port_Addr(views[1]);
    // Both lists hold the same object, so only the camera can differ between the two passes.
    vis->lists[1] = vis->lists[0];
    // SCISSOR packs x0, x1, y0 and y1 into 16-bit steps from the low end, the order of the
    // ViewScissor values above.
    const u64 s0 = 3 | 300ull << 16 | 4ull << 32 | 200ull << 48, s1 = 5 | 500ull << 16 | 6ull << 32 | 400ull << 48;
    struct Case {
        int viewCount;
        std::vector<u64> cameras;
    } cases[] = {{1, {}}, {2, {s0, s1}}};
    for (const Case &c : cases) {
        Dma_ResetBuffers();
        BtlObjDraw_DrawLists(c.viewCount);
        std::vector<u64> cameras;
        // Applying a view makes it current, and the objects drawn through it repeat its scissor:
        // runs of one camera count once.
        for (u64 v : Pending().WritesTo(kGsScissor_1))
            if ((v == s0 || v == s1) && (cameras.empty() || cameras.back() != v)) cameras.push_back(v);
        EXPECT_EQ(cameras, c.cameras) << c.viewCount << " views";
    }
}

TEST_F(ObjDrawTest, LightModesChooseTheFrameMaskAndDepthWrites) {
    struct Case {
        // A set bit in the frame mask protects that bit of the pixel. 0xFF000000 writes colour and
        // keeps alpha, 0xFFFFFFFF writes no colour or alpha, and 0 writes both.
        u32 viewFlags, stateFlags, mask;
        // Bit 32 of ZBUF turns depth writes off. It is set only in the first case (0x1310000E0);
        // the others share the same low word with it clear.
        u64 zbuf;
    } cases[] = {{0, 0, 0xFF000000, 0x1310000E0},
                 {1u << 20, 0, 0xFFFFFFFF, 0x310000E0},
                 {1u << 16, 0, 0xFF000000, 0x310000E0},
                 {1u << 16, 6, 0, 0x310000E0},
                 {1u << 19, 0, 0xFF000000, 0x310000E0}};
    for (const Case &c : cases) {
        Dma_ResetBuffers();
        BtlObjView *view = &obj->state.views[0];
        view->flags = static_cast<s32>(c.viewFlags);
        obj->state.flags = c.stateFlags;
        EXPECT_EQ(ObjDraw_SetLight(obj, view), c.mask) << std::hex << c.viewFlags;
        EXPECT_EQ(Pending().WritesTo(kGsZbuf_1), (std::vector<u64>{c.zbuf})) << std::hex << c.viewFlags;
    }
}

TEST_F(ObjDrawTest, TheHeldBackPartIsFramedByMaskPacketsUnlessTheViewSaysNot) {
    for (int noMask : {0, 1}) {
        Dma_ResetBuffers();
        ObjDraw_DrawParts(obj, &obj->state.views[0], 0, 0, 0xFF000000, noMask);
        PktFrame f = Pending();
        EXPECT_EQ(f.WritesTo(kGsFrame_1).size(), noMask ? 0u : 2u);
        // The second mesh is called last in both cases, so the flag drops the two mask packets and
        // not the part itself.
        EXPECT_EQ(CallTargets(f).back(), file + m.mesh1 * 4 + 96);
    }
}

struct SlotCase {
    // Slot and alpha share one word of the texture entry: slot 2 with alpha 64 is stored as
    // 0x4002. Slots 0 to 15 index the header's alpha table; 16 lies past its end.
    u32 slot, alpha, row;
    u8 headerAlpha;
    // The marks expected below fit 15 * row + slot: row 3 with slot 2 gives 47, row 0 with slot 1
    // gives 1.
    u8 paletteMark;  // alpha byte of palette words 24 to 39; 0xEE: untouched
};

class AlphaSlotTest : public GfxTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(AlphaSlotTest, EntryAlphaAndPaletteMarks) {
    const SlotCase &c = GetParam();
    std::vector<u32> t = TexFileWords(1);
    // The entry starts at word 8, which is byte 32 of the file, and its word 11 carries slot and
    // alpha.
    t[8 + 11] = c.slot | c.alpha << 8;
    GAddr tex = Place(t);
    // Fills the top byte of each palette word with 0xEE, so a write outside words 24 to 39 shows
    // up.
    for (u32 k = 0; k < 64; k++) Port_Ptr<u32>(tex)[8 + 16 + k] = 0xEE000000;
    GAddr out;
    // The entry's clut is followed as an address further down, so the file's offsets have to be
    // relocated first.
    Res_RelocateOffsets(&out, tex, Port_Ptr<TexFile>(tex));
    auto *h = New<ObjMdlFile>();
    h->texCount = 1;
    // A non-zero fill proves that unused alpha entries are really cleared. For slot 16 that means
    // all sixteen.
    memset(h->alpha, 0x55, sizeof h->alpha);
    BtlObjMdl_InitAlphaSlots(Port_Ptr<TexFile>(tex), h, static_cast<int>(c.row));
    for (u32 s = 0; s < 16; s++) EXPECT_EQ(h->alpha[s], s == c.slot ? c.headerAlpha : 0) << s;
    const u8 *pal = Port_Ptr<u8>(Port_Ptr<TexEntry>(tex + 32)->clut);
    for (u32 k = 0; k < 64; k++) EXPECT_EQ(pal[4 * k + 3], k >= 24 && k < 40 ? c.paletteMark : 0xEE) << k;
}

INSTANTIATE_TEST_SUITE_P(Entries, AlphaSlotTest,
                         ::testing::Values(SlotCase{0, 200, 0, 127, 0}, SlotCase{1, 128, 0, 128, 1},
                                           SlotCase{2, 64, 3, 64, 47}, SlotCase{16, 64, 3, 0, 0xEE}));
}  // namespace

namespace {
class SeamTest : public ObjDrawTest {};

TEST_F(SeamTest, RejectedVerticesLeaveTheTrianglesOutButKeepBothPasses) {
    const ObjSeamSec *s = Port_Ptr<ObjSeamSec>(file + m.w[28]);
    // The vertex offset counts from the start of the file, not from the seam section.
    auto *vtx = Port_Ptr<ObjSeamVtx>(file + static_cast<u32>(s->vtxOfs));
    struct Case {
        u32 noDraw;  // fourth xyz word of vertex 1
        u32 nloop;
    } cases[] = {{0x8000, 0}, {0, 3}};
    for (const Case &c : cases) {
        Dma_ResetBuffers();
        vtx[1].xyz[3] = c.noDraw;
        ObjSeam_Draw(obj, &obj->state, &obj->state.views[0]);
        PktFrame f = Pending();
        std::vector<u32> loops;
        // Register list 0x412 reads from the low digit up as ST, RGBAQ, XYZF2, one vertex per
        // loop. That picks out the vertex packets, and nloop is their vertex count.
        for (const PktGif &g : f.packets)
            if (g.regs == 0x412) loops.push_back(g.nloop);
        // One entry per pass. A rejected triangle leaves a packet of zero vertices in each, and
        // the texture setup checked below is still sent; an accepted one gives 3 and 3, six
        // positions in all.
        EXPECT_EQ(loops, (std::vector<u32>{c.nloop, c.nloop}));
        EXPECT_EQ(f.WritesTo(kGsTex0_1).size(), 1u);
        EXPECT_EQ(f.WritesTo(kGsTex0_2).size(), 1u);
        EXPECT_EQ(f.WritesTo(kGsXyzf2).size(), 2 * c.nloop / 3 * 3);
    }
}

TEST_F(SeamTest, AModelWithoutSeamsSendsNoBlockAndLeavesTheAxisRegisters) {
    Port_Ptr<ObjMdlFile>(file)->seamOfs = 0;
    // A sentinel in the vector register: it survives only if the transform stops before loading
    // its axes.
    gRefVu0.vf[1].u[0] = 0x12345678;
    ObjSeam_Transform(obj, &obj->state.views[0]);
    ObjSeam_Draw(obj, &obj->state, &obj->state.views[0]);
    EXPECT_EQ(Used(), 0u);
    EXPECT_EQ(gRefVu0.vf[1].u[0], 0x12345678u);
}
}  // namespace

namespace {
TEST_F(ObjDrawTest, DestroyClearsABuiltObjectAndFreesItsBitButIgnoresAnUnbuiltOne) {
    // Read before the destroy call, so that the check at the end looks at the bit this object
    // held.
    const u32 row = Port_Ptr<ObjMdlFile>(file)->alphaRow;
    ASSERT_TRUE(BtlObjVis_Get()->allocBits & 1u << row);
    BtlObj *unbuilt = New<BtlObj>();
    // Filled with junk so that any cleared field would show in the byte comparison. With ready at
    // 0, Destroy must leave without touching the object.
    memset(unbuilt, 0x5A, sizeof *unbuilt);
    unbuilt->ready = 0;
    std::vector<u8> before(reinterpret_cast<u8 *>(unbuilt), reinterpret_cast<u8 *>(unbuilt + 1));
    BtlObjMdl_Destroy(unbuilt);
    EXPECT_EQ(memcmp(unbuilt, before.data(), before.size()), 0);
    BtlObjMdl_Destroy(obj);
    EXPECT_EQ(obj->ready, 0);
    EXPECT_EQ(obj->mdl.model, 0u);
    EXPECT_FALSE(BtlObjVis_Get()->allocBits & 1u << row);
}
}  // namespace
