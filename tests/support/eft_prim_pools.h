// The set primitives with every pool full, as their benchmark runs them and a test pins their
// packets: 30 quad emitters (strips, clipped, tiled) keep the 200 quads turning over; 40
// billboards (sprites, depth quads, line strips, clipped lines) pulse and play their sheets; 4 ray
// bursts of 48 shimmer (three in the world, speed lines on the screen) and 3 light-ray fans share
// the 20 rays with keys, flicker and pulse; 6 node strips (quads, clipped quads, sprites, clipped
// sprites) keep the 200 nodes respawning; 12 particle groups of 5 rings (quads and sprites,
// turning, pulsing) keep the 150 groups and 150 particles turning over. The caller has put up the
// drawing world, the battle pool and fresh tasks.
#pragma once
#include <cstring>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_prims/eft_family.h"
#include "eft_files.h"
#include "eft_prim_files.h"
#include "eft_view.h"
#include "gfx/ot.h"
#include "sys/heap.h"

namespace eft_prim_pools {
// Program data: below 4 GB, as game addresses need.
inline EftQuadDef sQuad[3];
inline EftQuadDef2 sQuadCol;
inline EftQuadTexSet sQuadSet;
inline EftBillDef sBill[4];
inline EftLineDef2 sBillCol;
inline EftAeTexSet16 sBillSet;
inline EftRaysDef sRays;
inline EftAeTexSet4 sRaysSet;
inline GAddr sRayTex;

inline GAddr RayTex(int idx) { return idx == kEftRayTexPack ? sRayTex : GAddr{0}; }
inline int No(int) { return 0; }
inline int Opp(int objId) { return objId ^ 1; }
inline void Node(int, int, Vec4 *out) { *out = P(0, 0, 150); }
inline int NoneActive() { return 0; }
inline const EftRayNeighbours kRayN = {No, Opp, Node, No, NoneActive, NoneActive, RayTex};
inline EftLinkDef sLink[4];
inline EftLinkDef2 sLinkCol;
inline EftPart10Def sGroup[2];

inline void Frame(BtlTaskList *root) {
    Ot_Reset();
    BtlTaskList_Update(root);
    BtlTaskList_Draw(root);
    sQuadSet.kept = 0;
    sBillSet.kept = 0;
    EftVram_Reset();
}

// The root with the six managers and every pool filled (their first frame not yet run).
inline BtlTaskList *Build() {
    const std::vector<u8> tex = EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
    // The ray manager binds its set from a game-heap block, as a loaded pack entry is.
    sRayTex = Heap_Alloc(static_cast<int>(tex.size()), 64, 0, kHeapAny);
    memcpy(Port_Ptr(sRayTex), tex.data(), tex.size());
    sRaysSet = EftAeTexSet4{};
    EftTexSet_LoadSized(sRaysSet.tex, &sRaysSet.count, kEftRaysTexEntries, sRayTex, static_cast<u32>(tex.size()));
    EftRay_SetNeighboursForTest(&kRayN);
    BtlTaskList *root = BtlTaskList_CreateRoot(7, 0);
    BtlTaskList_AddTail(root, &gEftQuadMgrClass, 0);
    BtlTaskList_AddTail(root, &gEftBillMgrClass, 0);
    BtlTaskList_AddTail(root, &gEftRayMgrClass, 0);
    BtlTaskList_AddTail(root, &gEftRaysMgrClass, 0);
    BtlTaskList_AddTail(root, &gEftLinkMgrClass, 0);
    BtlTaskList_AddTail(root, &gEftPart10MgrClass, 0);
    const f32 half = F32(0x3F000000);
    const s32 quadKinds[3] = {kQuadDefSizePulse, kQuadDefClipped, kQuadDefTile | kQuadDefColorOsc};
    for (int s = 0; s < 3; s++) {
        EftQuadDef &d = sQuad[s];
        d = EftPrimFile_PlainQuad();
        d.flags = quadKinds[s] | kQuadDefCoinSpinZ;
        d.cols = d.rows = 2;
        d.unk224[2] = F32(0x3E4CCCCD);
        for (int k = 0; k < 3; k++) {
            d.interval[k] = 1;
            d.count[k] = 1;
            d.m[k] = half;
            d.n[k] = half;
            d.w[k] = F32(0x3DCCCCCD);
            d.l[k] = half;
            d.k[k][1] = f32::fromInt(2);
            d.i[k][2] = F32(0x3C23D70A);
            d.u[k] = F32(0x3F000000);
        }
    }
    sQuadCol = EftPrimFile_WhiteQuadColours();
    for (int k = 0; k < 3; k++) sQuadCol.e[k] = half;
    const u8 shapes[4] = {kBillShapeSprite, kBillShapeSprite, kBillShapeLine, kBillShapeLine};
    for (int s = 0; s < 4; s++) {
        EftBillDef &d = sBill[s];
        d = EftPrimFile_PlainBill();
        d.shape = shapes[s];
        d.flags = kBillDefKeyed | kBillDefSizePulse | kBillDefSheet | kBillDefColorPulse | (s & 1 ? kBillDefDepth : 0);
        d.cols = d.rows = 2;
        d.frameTime = F32(0x3DCCCCCD);
        for (int k = 0; k < 3; k++) {
            d.bTime[k] = d.cTime[k] = half;
            d.b1[k] = d.c1[k] = f32::fromInt(2);
        }
    }
    sBillCol = EftPrimFile_WhiteLineColours();
    for (int k = 0; k < 3; k++) sBillCol.scroll[k] = half;
    for (int i = 0; i < kEftQuadEmitters; i++) {
        const Vec4 pos = P(i % 10 * 8 - 40, i / 10 * 8 - 12, 200), dir = P(0, -1, 0);
        EftQuad_CreateEx(Port_Addr(&sQuad[i % 3]), Port_Addr(&sQuadCol), Port_Addr(&sQuadSet), &pos, &dir, kOne, kZero);
    }
    for (int i = 0; i < kEftBillCapacity; i++) {
        EftBillArg a{};
        a.pos = P(i % 10 * 8 - 40, i / 10 * 8 - 16, 180);
        a.dir = P(0, -1, 0);
        a.size = kOne;
        a.res = Port_Addr(&sBillSet);
        a.def = Port_Addr(&sBill[i % 4]);
        a.unk38 = Port_Addr(&sBillCol);
        EftBill_Create(&a);
    }
    for (int i = 0; i < kEftRayEffects; i++) {
        EftRayArg a = EftPrimFile_PlainRayBurst(kEftRayMax);
        a.mode = static_cast<s32>(EftRayMode::Shimmer);
        a.color[3] = 128;
        a.life = kZero;
        a.pos = P(i * 20 - 20, 0, 160);
        if (i == kEftRayEffects - 1) {
            a.space = kEftRaySpaceScreen;
            a.mode = static_cast<s32>(EftRayMode::CameraEnds);
            a.objId = 0;
            a.length = f32::fromInt(800);
            a.inner = f32::fromInt(-50);
        }
        EftRay_Create(&a);
    }
    sRays = EftPrimFile_PlainRays(7);
    sRays.flags = kRaysDefKeyed | kRaysDefFlicker | kRaysDefPulse;
    for (EftRaysRayDef &r : sRays.ray) {
        r.flickTime = r.colB[3] = half;
        r.len[1] = r.len[3] = half;
        r.spin = F32(0x3D800000);
        r.keyTime = f32::fromInt(1000);  // keys blend all the run
    }
    for (int i = 0; i < kEftRaysEffects; i++) {
        EftRaysArg a{};
        a.def = Port_Addr(&sRays);
        a.res = Port_Addr(&sRaysSet);
        BtlTask *t = EftRays_Create(&a);
        const Vec4 at = P(i * 30 - 30, 10, 170);
        EftRays_SetPos(t, &at);
    }
    const s32 linkKinds[4] = {0, kLinkDefClipped, kLinkDefSprite, kLinkDefSprite | kLinkDefClipped};
    for (int s = 0; s < 4; s++) {
        EftLinkDef &d = sLink[s];
        d = EftPrimFile_PlainLink();
        d.flags = linkKinds[s] | kLinkDefPulse | kLinkDefFlicker | kLinkDefCoinSpin;
        d.cols = d.rows = 2;
        for (int k = 0; k < 3; k++) {
            d.life[k] = half;
            d.lifeRange[k] = half;
            d.spin[k] = F32(0x3C23D70A);
            d.dirAngRange[k] = kOne;
            d.dist[k] = f32::fromInt(2);
            d.pulseTime[k] = half;
            d.pulse[k][1] = f32::fromInt(2);
        }
    }
    sLinkCol = EftPrimFile_WhiteLinkColours();
    for (int k = 0; k < 3; k++) sLinkCol.mulR[k][1] = half;
    for (int i = 0; i < kEftLinkEffects; i++) {
        EftLinkArg a{};
        a.def = Port_Addr(&sLink[i % 4]);
        a.def2 = Port_Addr(&sLinkCol);
        a.tex = Port_Addr(&sBillSet);
        a.pos = P(-120, i * 6 - 18, 150);
        a.pos2 = P(120, i * 6 - 18, 400);  // 34 nodes each: more than the pool holds
        a.size = kOne;
        EftLink_Create(&a);
    }
    for (int s = 0; s < 2; s++) {
        EftPart10Def &d = sGroup[s];
        d = EftPrimFile_PlainGroup();
        d.drawMode = s ? kPart10DrawSprite : 0;
        d.flags = kPart10DefSpin | kPart10DefSpinOnce | kPart10DefPulse | kPart10DefCoinSpin;
        d.ringTo = kOne;  // 5 rings of 4: more groups than the pool holds
        d.texCols = d.texRows = 0;
        for (int k = 0; k < 3; k++) {
            d.life[k] = half;
            d.drift[k] = kOne;
            d.spin[k] = F32(0x3C23D70A);
            d.spinA[k] = F32(0x3C23D70A);
            d.pulseTime[k] = half;
            d.pulse[k][1] = f32::fromInt(2);
        }
    }
    for (int i = 0; i < kEftPart10Effects; i++) {
        EftPart10Arg a{};
        a.def = Port_Addr(&sGroup[i % 2]);
        a.def2 = Port_Addr(&sLinkCol);
        a.tex = Port_Addr(&sBillSet);
        a.pos = P(i % 4 * 30 - 45, i / 4 * 30 - 30, 220);
        a.dir = P(0, 0, 1);
        a.size = kOne;
        EftPart10_Create(&a);
    }
    return root;
}

// Destroys the root and gives back what Build took.
inline void End() {
    BtlTaskList_DestroyRoot();
    EftRay_SetNeighboursForTest(nullptr);
    Heap_Free(sRayTex);
    sRayTex = 0;
}
}  // namespace eft_prim_pools
