#include "eft_draw_fixture.h"

#include <cstring>

#include "battle/eft_vram.h"
#include "support/test_support.h"
#include "sys/dma.h"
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
}  // namespace

FakeEftWorld &EftWorld() { return sWorld; }

Vec4 P(int x, int y, int z) {
    Vec4 v;
    v.x = f32::fromInt(x);
    v.y = f32::fromInt(y);
    v.z = f32::fromInt(z);
    v.w = kOne;
    return v;
}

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
    // p = (d x + 2048 z, -d y + 2048 z, 2^24, z): x' = 2048 + d x / z, y' = 2048 - d y / z,
    // depth 2^24 / z.
    Mtx44 &m = v.world2screen;
    m = Mtx44{};
    m.m[0][0] = d;
    m.m[1][1] = -d;
    m.m[2][0] = F32(0x45000000);
    m.m[2][1] = F32(0x45000000);
    m.m[2][3] = kOne;
    m.m[3][2] = F32(0x4B800000);
    v.world2clip = m;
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

void EftDrawTest::TearDown() {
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
