// The battle objects' frame pass for two fighters playing 71-node motions (sampling, blends,
// events, bounds), and the load of one motion that decodes to a whole 49,152-byte layer buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_budget.h"
#include "../tests/support/btl_obj_files.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "port/core/memory.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
// Copies a built file into the game heap, in a block 16 bytes longer than the data; that tail is
// not written here. Nothing frees the block singly: it lasts until Setup next resets the heap.
GAddr Put(const ObjBytes &b) {
    GAddr a = Heap_Alloc(static_cast<int>(b.size() + 16), 64, 0, kHeapAny);
    memcpy(Port_Ptr(a), b.data(), b.size());
    return a;
}

void Setup() {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        mapped = true;
    }
    // The objects are shut down before the heap under them is reset, and started again only once
    // it is empty. Pointers to objects or heap data from an earlier run are stale after this.
    BtlObj_Term();
    Heap_ResetForTest();
    Vu0_Init();
    BtlObj_Init(1);
}

// A 71-node motion of `keys` keys per node (full tracks, turning) with a hit window and events.
ObjMotion Motion(int keys) {
    ObjMotion m;
    // Keys sit three frames apart, so the last one falls exactly on the length: 11 keys give 30,
    // 25 give 72 and 28 give 81.
    m.length = static_cast<u16>(3 * (keys - 1));
    for (int n = 0; n < 71; n++) {
        ObjTrack t{n, n % 4 == 3, {}};
        // The yaw steps by 0.01 from key to key and wraps after 20 steps, with each node offset by
        // its number, so neighbouring keys always differ and sampling has a real turn to blend.
        for (int k = 0; k < keys; k++)
            t.keys.push_back({static_cast<u32>(3 * k), static_cast<float>(k), static_cast<float>(n), 0.5f,
                              ObjPackedYaw(0.01 * ((k + n) % 20))});
        m.tracks.push_back(t);
    }
    // The last event's mask is bit 34, which needs a 64-bit constant.
    m.events = {{1, 5, 1, 3}, {0x100, 8, 0, 1}, {2, 20, 0, 0}, {1ull << 34, 8, 0, 1}};
    m.shapes = {{0, 1, 0, 0, 2, 2, 2}};
    return m;
}

// Builds one playing fighter. The bounds, the node entries and the motion table slot are all
// filled before playback starts, and the blend is started last, on top of the playing motion. Each
// call stores its own copy of the packed motion, so two fighters do not share file data.
BtlObj *Fighter(const ObjBytes &packed) {
    BtlObj *obj = BtlObj_Get(BtlObj_Create(0, 0, 1));
    std::vector<ObjBone> bones;
    for (u16 n = 0; n < 71; n++)
        bones.push_back({n, static_cast<u16>(n % 5 == 4), {0, -1, 0}, true, {0, 0, 0}, {1, 1, 1}});
    obj->bounds = Put(ObjBoundChain(bones));
    // Each bone gets its own pool entry, stored under its node number rather than its position in
    // the list.
    for (const ObjBone &b : bones) obj->nodes[b.node] = Port_Addr(BtlObjPoolE0_Alloc());
    obj->tbl.anims[1] = Put(packed);
    BtlObjAnim_PlayAuto(obj, 1, 2);
    BtlObjAnim_StartBlend(obj, F32(0x3F000000));
    return obj;
}

// The argument is the number of keys per node. Building and packing the motion happen before the
// loop, so only the frame pass is timed.
void BM_UpdateAllTwoFighters(benchmark::State &state) {
    Setup();
    ObjBytes packed = ObjPacked(Motion(static_cast<int>(state.range(0))).Bytes());
    BtlObj *a = Fighter(packed), *b = Fighter(packed);
    for (auto _ : state) {
        BtlObj_UpdateAll();
        // Fighters lower their blend themselves; keep it running for the measure.
        a->anim.blend = b->anim.blend = F32(0x3F000000);
        benchmark::DoNotOptimize(a->hit.hitIndex);
    }
    state.counters["keys"] = static_cast<double>(state.range(0));
    Bench_Budget(state, 50);
}
BENCHMARK(BM_UpdateAllTwoFighters)->Arg(11)->Arg(25)->Unit(benchmark::kMicrosecond);

void BM_LoadWholeLayerMotion(benchmark::State &state) {
    Setup();
    ObjBytes raw = Motion(28).Bytes();
    // Zero padding brings the motion up to a full layer, so each load decodes the largest size.
    // The built motion must not be longer than a layer, or this resize would cut it.
    raw.resize(kBobjLayerBytes, 0);
    BtlObj *obj = BtlObj_Get(BtlObj_Create(0, 0, 1));
    obj->tbl.anims[2] = Put(ObjPacked(raw));
    for (auto _ : state) benchmark::DoNotOptimize(BtlObjAnim_Play(obj, 0, 2, 1));
    // Counts decoded bytes, not packed ones, so the reported throughput is that of the output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBobjLayerBytes);
    Bench_Budget(state, 1000);
}
BENCHMARK(BM_LoadWholeLayerMotion)->Unit(benchmark::kMicrosecond);

// One view's pass over 12 live objects (projection, distance, fade, draw list) and its finish.
void BM_ViewPassTwelveObjects(benchmark::State &state) {
    Setup();
    // Static because the visibility code is handed its address; the override is taken off again
    // after the loop.
    static View view;
    // With this matrix and the screen matrix both identity, the transforms leave the box corners
    // as written below.
    Mtx_StoreIdentity(&view.world2view2);
    view.scissor = ViewScissor{0, 511, 0, 447};
    Mtx44 id;
    Mtx_StoreIdentity(&id);
    Vu0Screen_LoadMtx(&id);
    BtlObjVis_SetViewForTest(&view);
    for (int i = 0; i < kBtlObjCount; i++) {
        BtlObj *o = BtlObj_Get(BtlObj_Create(i < 2 ? 0 : 1, 0, 1));
        // Set by hand, since no model is loaded here to make the objects ready.
        o->ready = o->active = 1;
        // Objects 2, 5, 8 and 11 also carry the second-pass flag, so both kinds go through the
        // draw list code.
        o->state.flags = kBtlObjFlagVisible | (i % 3 == 2 ? kBtlObjFlagPass2 : 0u);
        // Boxes are 100 wide and shift by 10 per object: object 0 spans 1700 to 1800 and object 11
        // spans 1810 to 1910, so neighbours overlap without coinciding.
        f32 lo = f32::fromInt(1700 + 10 * i), hi = f32::fromInt(1800 + 10 * i);
        f32 box[6] = {lo, lo, f32::fromInt(10), hi, hi, f32::fromInt(20)};
        memcpy(o->state.box, box, sizeof box);
    }
    for (auto _ : state) {
        BtlObj_UpdateVisibility(0);
        BtlObj_FinishVisibility(0);
        benchmark::DoNotOptimize(BtlObjVis_GetList(0)->count);
    }
    BtlObjVis_SetViewForTest(nullptr);
    Bench_Budget(state, 50);
}
BENCHMARK(BM_ViewPassTwelveObjects)->Unit(benchmark::kMicrosecond);

// One fighter's chains, both full: chain A as two hair strands of 8 links, chain B as two cloth
// strands of 4, moving and pushed so that every term of the steps runs. The budget is ten
// fighters within 1 ms (the "tenFighters" counter, in seconds).
void BM_UpdateChainsFullFighter(benchmark::State &state) {
    Setup();
    BtlObj *obj = BtlObj_Get(BtlObj_Create(0, 0, 1));
    std::vector<ObjBone> bones = {{0, 0, {0, 0, 0}}, {3, 0, {0, -1, 0}}};
    // Appends n bones with consecutive node numbers. Only the last carries the strand length in
    // its second field: for strand(71, 8), nodes 71 to 77 hold 0 and node 78 holds 8.
    auto strand = [&](u16 first, int n) {
        for (int i = 0; i < n; i++)
            bones.push_back({static_cast<u16>(first + i), static_cast<u16>(i == n - 1 ? n : 0), {0, 1, 0}});
    };
    strand(71, 8);
    strand(79, 8);
    strand(87, 4);
    strand(91, 4);
    obj->bounds = Put(ObjBoundChain(bones));
    for (const ObjBone &b : bones) obj->nodes[b.node] = Port_Addr(BtlObjPoolE0_Alloc());
    // Static, as the object keeps only its address. It is cleared on the next line because the
    // library may call this function several times, and the old values would otherwise remain.
    static BObjChainParam p;
    p = BObjChainParam{};
    const f32 half = F32(0x3F000000), one = F32(0x3F800000);
    // Nodes 71 to 86 are the two 8-link strands above; these numbers must match the strand calls.
    // The hinge value cycles through 0 to 3, so each value is used by four links.
    for (int i = 0; i < 16; i++) {
        p.nodeA[i] = static_cast<u8>(71 + i);
        p.axisX[i] = F32(0x3E800000), p.axisY[i] = F32(0xBF800000);
        p.hinge[i] = static_cast<u8>(i % 4), p.hingeLimit[i] = 50, p.hingeOfs[i] = 10;
        p.inertia[i] = p.damping[i] = p.follow[i] = p.rest[i] = p.gravity[i] = half;
        p.speed[i] = 3, p.phase[i] = static_cast<s16>(20 * i), p.swingMax[i] = 20, p.swing[i] = one;
        p.limit[i] = 60, p.stiff[i] = 30;
    }
    // Nodes 87 to 94, the two 4-link strands.
    for (int i = 0; i < 8; i++) {
        p.nodeB[i] = static_cast<u8>(87 + i);
        p.yaw[i] = 10, p.yawMax[i] = -40, p.yawMin[i] = 40;
        p.gravityB[i] = p.swingB[i] = half;
    }
    obj->tbl.chain = Port_Addr(&p);
    // Needs the bounds, nodes and parameter table set above. The transform and matrices are then
    // worked out once, so the chain steps start from a posed body.
    BtlObj_InitChains(obj);
    BtlObjXf_Update(obj);
    BtlObjPose_CalcMatrices(obj);
    Vec4 move{one, F32(0), half, F32(0)}, push{half, F32(0), F32(0), F32(0)};
    for (auto _ : state) {
        // Movement and push are given again on every iteration, so each timed step has both to
        // work on.
        BtlObj_SetMoveVec(obj, &move);
        BtlObj_AddPush(obj, &push, F32(0x40400000));
        BtlObj_UpdateChains(obj);
        benchmark::DoNotOptimize(obj->chains.linksA[15].rot.w);
    }
    state.counters["links"] = static_cast<double>(obj->chains.countA + obj->chains.countB);
    // An inverted rate over a tenth of the iterations is ten times the time of one: 12 us per
    // iteration shows as 120 us.
    state.counters["tenFighters"] = benchmark::Counter(static_cast<double>(state.iterations()) / 10.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Bench_Budget(state, 20);
}
BENCHMARK(BM_UpdateChainsFullFighter)->Unit(benchmark::kMicrosecond);
}  // namespace
