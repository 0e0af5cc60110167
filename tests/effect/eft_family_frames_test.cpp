// Ground dust, arc chains, streaks and shot lines together on one root, every pool kept full, on
// random scenes: each frame's linked packets (bucket, entry, bytes) and the whole vector-unit
// register file after the draw walk are folded into one digest per scene. The digests were taken
// from the plain per-item draws (a matrix, a projection and a colour conversion per corner) before
// those draws were made to share their work, so any change of a packet, a depth, a register, ACC
// or a status bit shows here. Scenes put effects across the screen's edges and behind the eye, in
// both arc drawing ways and all four streak spaces.
#include <cstring>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_prims/eft_chain.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_gnd_dust.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_prims/eft_shot_fx.h"
#include "battle/effect_prims/eft_streak.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "support/eft_arc_file.h"
#include "vu0/insn.h"
#include "vu0/vu0.h"

namespace {
f32 F(int v) { return f32::fromInt(v); }
Vec4 Pt(int x, int y, int z) { return Vec4{F(x), F(y), F(z), kOne}; }

// The scene's own generator (the game's generators are part of what is checked).
struct Draw {
    u32 s;
    u32 Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int In(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<u32>(hi - lo + 1)); }
};

struct Scene {
    Vec4 owner[2];
    Vec4 node;
};
Scene sScene;

const EftGndDustNeighbours kDustN = {[] { return 0; }, [](int id, Vec4 *o) { *o = sScene.owner[id & 1]; },
                                     [](int, Vec4 *o) { *o = Pt(1, 0, 0); }, [](int) { return kOne; },
                                     [](int) -> GAddr { return 0; }};

// In the program image, below 4 GB, so game addresses can hold them.
EftArcParam sArcParam;
EftArcKeys sArcKeys;
EftAeTexSet16 sArcSet;
EftStreakDef sStreakDef[kEftStreakKinds];
Vec4 sStreakColours[kEftStreakColours];

const EftStreakNeighbours kStreakN = {[] { return 0; },
                                      [](int) { return 1; },
                                      [] { return 0; },
                                      [](int) { return 0; },
                                      [](int) { return 1; },
                                      [](int, int, Vec4 *o) { *o = sScene.node; },
                                      [](int) { return F(100); },
                                      [](int i) -> GAddr {
                                          if (i == kEftStreakColourEntry) return Port_Addr(&sStreakColours[0]);
                                          return i >= kEftStreakDefEntry && i < kEftStreakDefEntry + kEftStreakKinds
                                                     ? Port_Addr(&sStreakDef[i - kEftStreakDefEntry])
                                                     : 0;
                                      }};
const EftShotFxNeighbours kShotN = {[] { return 0; },
                                    [](int id, int n, Vec4 *o) {
                                        *o = sScene.owner[id & 1];
                                        o->y = o->y - F(n * 4);
                                    },
                                    [](int) { return F(100); }, [](int) -> GAddr { return 0; }};

class FamilyFrames : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        FakeFamilyGates();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftVram_Init();
        EftGndDust_SetNeighboursForTest(&kDustN);
        EftStreak_SetNeighboursForTest(&kStreakN);
        EftShotFx_SetNeighboursForTest(&kShotN);
    }
    void TearDown() override {
        if (root) BtlTaskList_DestroyRoot();
        EftGndDust_SetNeighboursForTest(nullptr);
        EftStreak_SetNeighboursForTest(nullptr);
        EftShotFx_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }

    void Arcs(Draw &r) {
        sArcParam = EftArcFile_PlainParam();
        sArcParam.countBase = kEftChainStrands;
        if (r.Next() & 1) sArcParam.flags |= kArcDefClipped;
        eft_arc_file::Keys(sArcParam.value[kArcSpawnWait], F32(0x3D088889));
        eft_arc_file::Keys(sArcParam.value[kArcLifeRange], kOne);
        eft_arc_file::Keys(sArcParam.value[kArcJitter], F(r.In(0, 8)) * F32(0x3DCCCCCD));
        eft_arc_file::Keys(sArcParam.value[kArcTurnBase], F(r.In(0, 6)) * F32(0x3DCCCCCD));
        eft_arc_file::Keys(sArcParam.value[kArcStepYBase], F32(0x3E800000));
        eft_arc_file::Keys(sArcParam.value[kArcWaveYBase], F32(0x3E800000));
        eft_arc_file::Keys(sArcParam.value[kArcWidthBase], F(r.In(1, 12)));
        eft_arc_file::Keys(sArcParam.value[kArcRad2Base], F(r.In(20, 160)));
        sArcKeys = EftArcFile_WhiteKeys();
        sArcSet = EftAeTexSet16{};
        EftChainArg a{};
        a.dir = Vec4{F(r.In(-2, 2)), F(r.In(-2, 2)), kOne, kZero};
        a.scale = kOne;
        a.texSet = Port_Addr(&sArcSet);
        a.param = Port_Addr(&sArcParam);
        a.keys = Port_Addr(&sArcKeys);
        for (int i = 0; i < kEftChainEffects; i++) {
            a.pos = Pt(r.In(-200, 200), r.In(-150, 150), r.In(-40, 320));
            EftChain_SetParam3(EftChain_Create(&a), F(kEftChainMaxNodes));
        }
    }

    void Streaks(Draw &r) {
        for (int k = 0; k < kEftStreakKinds; k++) {
            EftStreakDef &d = sStreakDef[k];
            d = EftStreakDef{};
            d.widthMin = F(r.In(1, 6));
            d.lengthMin = F(r.In(10, 60));
            d.lengthRange = F(20);
            d.lifeMin = kHalf;
            d.lifeRange = kHalf;
            d.delayMax = F(3);
            d.startDelay = kMinusOne;
            d.posMin = F(-r.In(40, 400));
            d.posRange = F(r.In(80, 800));
            d.speedMin = F(r.In(-3, 3));
            d.speedRange = kOne;
            d.spread = F(r.In(20, 300));
            d.hole = F(r.In(0, 4)) * F32(0x3E800000);
            d.space = r.In(0, 3);
            d.blend = static_cast<u8>(r.In(0, 3));
            d.count = static_cast<u8>(kEftStreakPool / kEftStreakEffects);
        }
        for (Vec4 &c : sStreakColours) c = Vec4{F(r.In(0, 255)), F(r.In(0, 255)), F(r.In(0, 255)), F(r.In(1, 128))};
        for (int k = 0; k < kEftStreakEffects; k++)
            EftStreak_Start(k & 1, r.In(0, kEftStreakKinds - 1), r.In(0, 9), F(r.In(-7, 7)) * kHalf);
    }

    // Both requests busy and the line pool topped up with long-lived growing lines, fading or not.
    static void TopUpLines(Draw &r) {
        for (int id = 0; id < 2; id++) EftShotFx_Start(id, id ? kShotFxAppear : kShotFxVanish);
        for (int i = 0; EftShotFx_GetMgr()->count < kEftShotFxLines && i < kEftShotFxLines; i++) {
            const Vec4 at = Pt(r.In(-160, 160), r.In(-120, 120), r.In(-20, 320));
            const Vec4 off = Pt(r.In(-6, 6), r.In(-6, 6), 0);
            const s32 fade = (r.Next() & 1) ? kShotLineFadeOut : kShotLineFadeIn;
            EftShotFx_Add(&at, &off, kOne, F(r.In(4, 40)), kHalf, F(-10), F(r.In(1, 4)), F(r.In(10, 120)), F(10), 0,
                          static_cast<u8>(r.In(0, 3)), kShotLineShown | fade | kShotLineGrow, 0);
        }
    }

    // Runs `frames` frames of a scene from `seed` and answers its digest.
    u64 Run(u32 seed, int frames) {
        Draw r{seed * 2654435761u + 1};
        Port_Srand(seed);
        Rand_ResetForTest();
        // The register file is part of the digest: start it alike whatever ran before.
        Vu0_ResetState();
        Vu0_Init();
        Vu0Cur_LoadMtx(&EftWorld().view.world2screen);
        sScene.owner[0] = Pt(r.In(-150, 150), r.In(-60, 60), r.In(60, 300));
        sScene.owner[1] = Pt(r.In(-150, 150), r.In(-60, 60), r.In(-30, 300));
        sScene.node = Pt(r.In(-100, 100), r.In(-100, 100), r.In(50, 400));
        root = BtlTaskList_CreateRoot(4, 0);
        EXPECT_TRUE(root);
        for (const BtlTaskCls *c : {&gEftGndDustMgrClass, &gEftChainMgrClass, &gEftShotFxClass, &gEftStreakMgrClass})
            EXPECT_TRUE(BtlTaskList_AddTail(root, c, 0));
        for (int id = 0; id < 2; id++) {
            EftGndDust_SetSlide(id, 0, kOne);
            EftGndDust_SetDash(id, 0, kOne);
        }
        Arcs(r);
        Streaks(r);
        u64 h = kDigestStart;
        int packets = 0;
        for (int f = 0; f < frames; f++) {
            Ot_Reset();
            TopUpLines(r);
            for (int i = 0; i < 2; i++) {
                const Vec4 at = Pt(r.In(-150, 150), 0, r.In(-20, 300));
                EftGndDust_SpawnLanding(i, &at, nullptr, kOne);
            }
            EftGndDust_SpawnBurst(r.In(0, 1), kOne, kOne);
            BtlTaskList_Update(root);
            BtlTaskList_Draw(root);
            sArcSet.kept = 0;
            EftVram_Reset();
            h = FoldFrame(h, &packets);
        }
        EXPECT_GT(packets, frames * 400) << "every family draws";
        BtlTaskList_DestroyRoot();
        root = nullptr;
        return h;
    }
    BtlTaskList *root = nullptr;
};

TEST_F(FamilyFrames, PacketsAndRegistersMatchTheRecordedDigests) {
    struct Case {
        u32 seed;
        u64 digest;
    };
    const Case cases[] = {{1, 7198036344512316443ull}, {2, 5676808225799967524ull},  {3, 10600074914227512426ull},
                          {4, 9685333092435002378ull}, {5, 16152727895055979852ull}, {6, 10024832450443641046ull}};
    for (const Case &c : cases) EXPECT_EQ(Run(c.seed, 24), c.digest) << "seed " << c.seed;
}
}  // namespace
