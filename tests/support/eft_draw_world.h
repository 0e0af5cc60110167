// The plain effect drawing world benches and fuzz targets share: the camera of eft_view.h at screen
// distance 432, the stage ready, no wide screen, nothing hidden. Tests that vary the world use
// tests/effect/eft_draw_fixture.h instead.
#pragma once
#include "battle/effect/eft_gfx.h"
#include "battle/flow/btl_pool.h"
#include "battle/object/btl_obj.h"
#include "eft_view.h"
#include "gfx/dma.h"
#include "gfx/ot.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace eft_draw_world {
inline View gView;  // program data: below 4 GB, as game code needs
inline View *CurView() { return &gView; }
inline f32 Dist() { return F32(0x43D88000); }
inline f32 One() { return kOne; }
inline int Zero() { return 0; }
inline int NotHidden(int, int) { return 0; }
inline int Ready() { return 1; }
inline const EftGfxNeighbours kWorld = {CurView, Dist, One, One, Zero, NotHidden};

// The battle pool's records from the game heap, so what the families take must all come back.
inline GAddr HeapPoolAlloc(int, s32 size) { return size > 0 ? Heap_Alloc(size, 32, 0, kHeapAny) : 0; }
inline void HeapPoolFree(int, GAddr ptr) { Heap_Free(ptr); }
inline int HeapPoolSlot() { return 0; }
inline const BtlPoolHooks kHeapPool = {HeapPoolAlloc, HeapPoolFree, HeapPoolSlot};
}  // namespace eft_draw_world

// Resets the heap, the DMA buffers, the ordering table and VU0 (the caller has mapped the game
// regions) and puts up the view, its clip planes and its screen matrix.
inline View &EftTest_StartDrawWorld() {
    Heap_ResetForTest();
    Dma_ResetForTest();
    Dma_InitBuffers();
    Ot_ResetForTest();
    Ot_SetStageReadyForTest(eft_draw_world::Ready);
    Ot_Init();
    Vu0_Init();
    View &v = eft_draw_world::gView;
    v = View{};
    Mtx_StoreIdentity(&v.world2view);
    Mtx_StoreIdentity(&v.world2view2);
    v.world2screen = EftTest_World2Screen(eft_draw_world::Dist());
    EftGfx_SetNeighboursForTest(&eft_draw_world::kWorld);
    EftGfx_UpdateClipPlanes();
    Vu0Cur_LoadMtx(&v.world2screen);
    return v;
}
