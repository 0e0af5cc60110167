/*
 * Sets up just enough of the game for effects to draw, then turns what they drew into something a
 * test can compare. The fakes read one shared world, renewed in each set-up, so a test steers them
 * by changing it in place. Drawing links packets into the ordering table, which can be listed, or
 * folded into one number together with the vector-unit registers. The picture fixture adds the
 * software GS: it clears the frame, sends the table as a DMA chain and reads the pixels back.
 */
#include "eft_draw_fixture.h"

#include <cstring>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gs/chip/gs_mem.h"
#include "port/core/env.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "vu0/insn.h"
#include "vu0/vu0.h"

namespace {
FakeEftWorld sWorld;

// Null while hasView is 0, which lets a test draw with no camera at all.
View *FakeView() { return sWorld.hasView ? &sWorld.view : nullptr; }
f32 FakeDist() { return sWorld.screenDist; }
f32 FakeCull() { return sWorld.camCull; }
f32 FakeWide() { return sWorld.wide; }
int FakeBoundary() { return sWorld.boundary; }
int FakeHidden(int objId, int) { return objId == sWorld.hiddenObj; }
// Filled by position, like kGates below. FakeHidden stands in both tables, so hiddenObj governs
// both.
const EftGfxNeighbours kFakes = {FakeView, FakeDist, FakeCull, FakeWide, FakeBoundary, FakeHidden};
int Ready() { return 1; }
int GateStopped(int objId, int) { return objId == sWorld.stoppedObj; }
int GateInView(int objId) { return objId != sWorld.outOfViewObj; }
const EftFamilyNeighbours kGates = {GateStopped, FakeHidden, GateInView};
}  // namespace

FakeEftWorld &EftWorld() { return sWorld; }

Vec4 Rgba(int r, int g, int b, int a) {
    Vec4 v;
    v.x = f32::fromInt(r);
    v.y = f32::fromInt(g);
    v.z = f32::fromInt(b);
    v.w = f32::fromInt(a);
    return v;
}

// Nothing here frees the block. The heap reset in the next set-up reclaims it.
GAddr EftHeapBytes(const std::vector<u8> &b) {
    const GAddr at = Heap_Alloc(static_cast<int>(b.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr(at), b.data(), b.size());
    return at;
}

// Copying the bytes allows any offset, aligned or not.
u64 Rd64(const u8 *p, int off) {
    u64 v;
    memcpy(&v, p + off, 8);
    return v;
}
u32 Rd32(const u8 *p, int off) {
    u32 v;
    memcpy(&v, p + off, 4);
    return v;
}

// Changes the view only. The clip planes and the matrix loaded in the vector unit follow in SetUp,
// so a test that calls this later must renew them if its drawing depends on them.
void EftDrawTest::SetCamera(f32 d) {
    View &v = sWorld.view;
    v = View{};
    Mtx_StoreIdentity(&v.world2view);
    Mtx_StoreIdentity(&v.world2view2);
    v.world2screen = EftTest_World2Screen(d);
    v.world2clip = v.world2screen;
    v.scissor.scissorX0 = 0;
    v.scissor.scissorX1 = 511;
    v.scissor.scissorY0 = 0;
    v.scissor.scissorY1 = 447;
}

void EftDrawTest::SetUp() {
    TestMem_MapGameRegions();
    Heap_ResetForTest();
    Dma_ResetForTest();
    Dma_InitBuffers();
    Ot_ResetForTest();
    Ot_SetStageReadyForTest(Ready);
    Ot_Init();
    Vu0_Init();
    // Renewed before SetCamera reads the screen distance, and before the fakes are used to work
    // out the clip planes.
    sWorld = FakeEftWorld{};
    SetCamera(sWorld.screenDist);
    EftGfx_SetNeighboursForTest(&kFakes);
    EftGfx_UpdateClipPlanes();
    Vu0Cur_LoadMtx(&sWorld.view.world2screen);
    EftVram_ResetForTest();
}

void EftDrawTest::FakeFamilyGates() { EftFamily_SetNeighboursForTest(&kGates); }

void EftDrawTest::TearDown() {
    EftFamily_SetNeighboursForTest(nullptr);
    EftVram_Term();
    EftGfx_SetNeighboursForTest(nullptr);
    Ot_Term();
    Ot_SetStageReadyForTest(nullptr);
}

std::vector<const u8 *> EftDrawTest::Linked(int bucket, int entry) {
    std::vector<const u8 *> out;
    const OtEntry *e = Ot_Entry(bucket, entry);
    // The head is a placeholder and not a packet, so an entry whose head is also its tail is
    // empty.
    if (e->head == e->tail) return out;
    for (GAddr a = Port_Ptr<OtPrim>(e->head)->next; a; a = Port_Ptr<OtPrim>(a)->next) {
        out.push_back(Port_Ptr<u8>(a));
        // The tail marks the end, whatever its own next field holds.
        if (a == e->tail) break;
    }
    return out;
}

std::vector<EftDrawTest::At> EftDrawTest::AllLinked() {
    std::vector<At> out;
    // The fixed walking order matters: FoldFrame depends on it to give equal frames equal digests.
    for (int b = 0; b < 4096; b++)
        for (int e = 0; e < 2; e++)
            for (const u8 *p : Linked(b, e)) out.push_back({b, e, p});
    return out;
}

namespace {
u64 Fold(u64 h, const void *p, size_t n) {
    const auto *b = static_cast<const u8 *>(p);
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 0x100000001B3ull;
    return h;
}
}  // namespace

u64 EftDrawTest::FoldFrame(u64 h, int *packets) {
    for (const At &a : AllLinked()) {
        // Folding the place as well makes the digest change when a packet moves to another bucket
        // with its bytes unchanged.
        const int head[2] = {a.bucket, a.entry};
        h = Fold(h, head, sizeof head);
        // The low 16 bits of the tag count the 16-byte units behind it: a count of 3 folds 48
        // bytes, starting after the tag. The tag itself is left out.
        h = Fold(h, a.p + 16, 16 * (Rd32(a.p, 0) & 0xFFFF));
        if (packets) ++*packets;
    }
    return Fold(h, &gRefVu0, sizeof gRefVu0);
}

void EftPictureTest::SetUp() {
    EftDrawTest::SetUp();
    Test_SoftGsPictures();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    EftVram_Init();
}

// Undoes the picture parts first and leaves memory, fakes and ordering table to the base class,
// the reverse of SetUp.
void EftPictureTest::TearDown() {
    Gs_ResetForTest();
    Test_ClearSwitches();
    Port_EnvResetForTest();
    EftDrawTest::TearDown();
}

// Drops the alpha byte, so pictures are compared by colour alone.
u32 EftPictureTest::Px(int x, int y) {
    return Gs_VramRead(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y)) & 0xFFFFFF;
}

void EftPictureTest::ClearPicture() {
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) Gs_VramWrite(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y), kGrey);
}

std::vector<u8> EftPictureTest::LinkedBytes() {
    std::vector<u8> bytes;
    for (const At &a : AllLinked()) bytes.insert(bytes.end(), a.p + 16, a.p + 16 * (Rd32(a.p, 0) & 0xFFFF) + 16);
    return bytes;
}

void EftPictureTest::SendFrame() {
    Ot_Draw();
    // Drawing the table must come first, as the end tag belongs at the position it leaves in the
    // buffer. Without that tag the chain would run on into old data. The buffers are rewound only
    // after the chain is sent.
    GsQword *end = Port_Ptr<GsQword>(gDmaCur);
    end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
    end->d[1] = 0;
    Port_GsVif1Chain(gDmaBuf[gDmaBufIdx], 1);
    Dma_ResetBuffers();
}

std::vector<u8> EftPictureTest::PictureRgba() {
    std::vector<u8> rgba(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            const u32 c = Px(x, y);
            u8 *o = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
            // Red sits in the lowest byte of the pixel. Alpha is fixed at 255 because Px removed
            // it, which makes the PNG opaque.
            o[0] = static_cast<u8>(c), o[1] = static_cast<u8>(c >> 8), o[2] = static_cast<u8>(c >> 16), o[3] = 255;
        }
    return rgba;
}

void EftPictureTest::WritePicture(const std::string &folder, const char *name) {
    const std::vector<u8> rgba = PictureRgba();
    EXPECT_TRUE(Test_WritePng(Test_TempDir(folder) + "/" + name, kW, kH, rgba.data()));
}
