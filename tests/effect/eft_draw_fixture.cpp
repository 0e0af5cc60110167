#include "eft_draw_fixture.h"

#include <cstring>

#include "battle/effect/eft_vram.h"
#include "battle/effect_prims/eft_family.h"
#include "gfx/dma.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
FakeEftWorld sWorld;

View *FakeView() { return sWorld.hasView ? &sWorld.view : nullptr; }
f32 FakeDist() { return sWorld.screenDist; }
f32 FakeCull() { return sWorld.camCull; }
f32 FakeWide() { return sWorld.wide; }
int FakeBoundary() { return sWorld.boundary; }
int FakeHidden(int objId, int) { return objId == sWorld.hiddenObj; }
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
    if (e->head == e->tail) return out;
    for (GAddr a = Port_Ptr<OtPrim>(e->head)->next; a; a = Port_Ptr<OtPrim>(a)->next) {
        out.push_back(Port_Ptr<u8>(a));
        if (a == e->tail) break;
    }
    return out;
}

std::vector<EftDrawTest::At> EftDrawTest::AllLinked() {
    std::vector<At> out;
    for (int b = 0; b < 4096; b++)
        for (int e = 0; e < 2; e++)
            for (const u8 *p : Linked(b, e)) out.push_back({b, e, p});
    return out;
}
