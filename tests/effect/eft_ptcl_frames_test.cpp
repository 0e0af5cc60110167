// Particle emitters on random scenes, every pool entry busy: each frame's linked packets (bucket,
// entry, bytes) and the whole vector-unit register file after the draw walk are folded into one
// digest per scene. The digests were taken from the particle step and drawers as they were before
// per-emitter and per-frame work was taken out of the per-particle loops, so any change of a
// packet, a depth, a register, ACC or a status bit shows here. Definitions are drawn at random:
// every shape and drawer, origin and drift kind, keyed and flat curves, pulses, sheets, reverse
// paths, fades, colour blends; emitters move, warp, detach and come to the front.
#include <cstring>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "support/eft_ptcl_file.h"
#include "vu0/insn.h"
#include "vu0/vu0.h"

namespace {
using namespace eft_ptcl_file;

f32 F(int v) { return f32::fromInt(v); }
Vec4 Pt(int x, int y, int z) { return Vec4{F(x), F(y), F(z), kOne}; }

// The scene's own generator (the game's generator is part of what is checked).
struct Draw {
    u32 s;
    u32 Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int In(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<u32>(hi - lo + 1)); }
    bool Coin() { return Next() & 1; }
    // n/d, n drawn in lo..hi.
    f32 Frac(int lo, int hi, int d) { return F(In(lo, hi)) / F(d); }
};

constexpr int kDefs = 8;
// In the program image, below 4 GB, so game addresses can hold them.
EftPtclDef sDef[kDefs];
EftUPtclDef2 sCol[kDefs];
EftAeTexSet16 sSet;
EftPtclArg sArg;

// A curve flat or not, with or without a random part.
void Curve(Draw &r, f32 (&k)[3][3], f32 (&range)[3][3], int lo, int hi, int d) {
    for (int key = 0; key < 3; key++) {
        const bool flat = r.Coin();
        for (int j = 0; j < 3; j++) {
            k[key][j] = flat && j ? k[key][0] : r.Frac(lo, hi, d);
            range[key][j] = r.In(0, 2) == 0 ? r.Frac(0, hi, d) : kZero;
        }
    }
}

void RandomDef(Draw &r, EftPtclDef &d, EftUPtclDef2 &c) {
    d = EftPtclFile_PlainDef();
    const s32 bits[] = {kPtclDefKeyed,      kPtclDefDepth,      kPtclDefSheet,  kPtclDefSizePulse, kPtclDefPulsePhase,
                        kPtclDefColorPulse, kPtclDefRandomSpin, kPtclDefMirror, kPtclDefVertical};
    d.flags = 0;
    for (s32 b : bits)
        if (r.In(0, 2) == 0) d.flags |= b;
    d.reverse = r.In(0, 3) == 0 ? 1 : 0;
    d.shape = static_cast<u8>(r.In(0, 2));
    d.flip = static_cast<u8>(r.In(0, 2));
    d.centred = static_cast<u8>(r.In(0, 1));
    d.originKind = static_cast<u8>(r.In(0, 3));
    d.accelKind = static_cast<u8>(r.In(0, 3));
    d.layer = static_cast<u8>(r.In(0, 3));
    d.cols = static_cast<u8>(r.In(1, 3));
    d.rows = static_cast<u8>(r.In(1, 3));
    d.animTime = r.Frac(1, 10, 10);
    d.keyTime = r.Frac(5, 20, 10);
    d.keySplit = r.Frac(2, 8, 10);
    for (int k = 0; k < 3; k++) {
        d.count[k] = static_cast<s16>(r.In(1, 3));
        d.countRange[k] = static_cast<s16>(r.In(0, 1));
        d.interval[k] = r.Frac(1, 4, 30);
        d.life[k] = r.Frac(2, 10, 10);
        d.lifeRange[k] = r.Frac(0, 5, 10);
        d.split[k] = r.Frac(3, 7, 10);
        d.widthPulseLo[k] = r.Frac(2, 10, 10);
        d.widthPulseHi[k] = r.Frac(5, 15, 10);
        d.widthPulseTime[k] = r.Frac(0, 5, 10);
        d.heightPulseLo[k] = r.Frac(2, 10, 10);
        d.heightPulseHi[k] = r.Frac(5, 15, 10);
        d.heightPulseTime[k] = r.Frac(0, 5, 10);
        d.drift[k] = r.Frac(0, 3, 10);
        d.gravity[k] = r.Frac(-3, 3, 10);
        d.radius[k] = F(r.In(0, 30));
        d.radiusRange[k] = F(r.In(0, 10));
        d.ring[k] = F(r.In(0, 10));
        d.ringRange[k] = F(r.In(0, 5));
        d.along[k] = F(r.In(0, 20));
        d.coneA[k] = r.Frac(0, 10, 10);
        d.coneB[k] = r.Frac(0, 10, 10);
        d.roll[k] = r.Frac(0, 10, 10);
        d.rollRange[k] = r.Frac(0, 10, 10);
        d.startDist[k] = F(r.In(0, 10));
        d.startDistRange[k] = F(r.In(0, 5));
        d.flatten[k] = r.Frac(0, 5, 10);
        d.fadeIn[k] = r.Frac(0, 3, 10);
        d.fadeOut[k] = r.Frac(0, 3, 10);
        d.rot[k] = r.Frac(0, 20, 10);
        d.rotRange[k] = r.Frac(0, 10, 10);
        d.spin[k] = r.Frac(-5, 5, 100);
        d.spinRange[k] = r.Frac(0, 5, 100);
        d.spin2[k] = r.Frac(-5, 5, 100);
        d.spin2Range[k] = r.Frac(0, 5, 100);
    }
    Curve(r, d.speed, d.speedRange, 0, 30, 10);
    Curve(r, d.width, d.widthRange, 1, 8, 1);
    Curve(r, d.height, d.heightRange, 1, 8, 1);
    d.angX = r.Frac(0, 10, 10);
    d.angY = r.Frac(0, 10, 10);
    d.angZ = r.Frac(0, 10, 10);
    d.spinX = r.Frac(0, 5, 100);
    d.spinY = r.Frac(0, 5, 100);
    d.spinZ = r.Frac(0, 5, 100);
    c = EftPtclFile_WhiteColours();
    for (int k = 0; k < 3; k++) {
        for (int i = 0; i < 4; i++) {
            c.color[k][i] = F(r.In(0, 255));
            c.colorEnd[k][i] = r.Coin() ? c.color[k][i] : F(r.In(0, 300));
            c.colorRange[k][i] = r.In(0, 2) == 0 ? F(r.In(0, 60)) : kZero;
            c.colorEndRange[k][i] = r.In(0, 2) == 0 ? F(r.In(0, 60)) : kZero;
        }
        for (int i = 0; i < 2; i++) {
            c.pulseR[k][i] = r.Frac(0, 15, 10);
            c.pulseG[k][i] = r.Frac(0, 15, 10);
            c.pulseB[k][i] = r.Frac(0, 15, 10);
        }
        c.pulseTime[k] = r.Frac(0, 5, 10);
    }
}

class PtclFrames : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        FakeFamilyGates();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftVram_Init();
    }
    void TearDown() override {
        if (root) BtlTaskList_DestroyRoot();
        EftDrawTest::TearDown();
    }

    static BtlTask *Emitter(Draw &r) {
        sArg = EftPtclArg{};
        sArg.pos = Pt(r.In(-200, 200), r.In(-150, 150), r.In(-40, 320));
        sArg.dir = Vec4{F(r.In(-2, 2)), F(r.In(-2, 2)), F(r.In(-2, 2)), kZero};
        if (sArg.dir.x.bits == 0 && sArg.dir.y.bits == 0) sArg.dir.z = kOne;
        sArg.objId = r.In(0, 1);
        sArg.size = r.Frac(5, 20, 10);
        sArg.life = r.In(0, 1) ? kZero : r.Frac(2, 20, 10);
        sArg.res = Port_Addr(&sSet);
        const int k = r.In(0, kDefs - 1);
        sArg.def = Port_Addr(&sDef[k]);
        sArg.def2 = Port_Addr(&sCol[k]);
        BtlTask *t = EftPtcl_Create(&sArg);
        if (t && r.In(0, 3) == 0) EftPtcl_SetFront(t);
        if (t && r.In(0, 2) == 0) EftPtcl_SetFlag40(t, 1);
        return t;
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
        for (int k = 0; k < kDefs; k++) RandomDef(r, sDef[k], sCol[k]);
        sSet = EftAeTexSet16{};
        root = BtlTaskList_CreateRoot(2, 0);
        EXPECT_TRUE(root);
        EXPECT_TRUE(BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0));
        BtlTask *live[kEftPtclEmitters] = {};
        u64 h = kDigestStart;
        int packets = 0;
        for (int f = 0; f < frames; f++) {
            Ot_Reset();
            for (BtlTask *&t : live) {
                if (!EftPtcl_IsAlive(t)) t = Emitter(r);
                else if (r.In(0, 40) == 0) EftPtcl_Stop(t);
                else if (r.In(0, 10) == 0) {
                    const Vec4 to = Pt(r.In(-200, 200), r.In(-150, 150), r.In(-40, 320));
                    if (r.Coin()) EftPtcl_SetPos(t, &to);
                    else EftPtcl_Warp(t, &to);
                }
            }
            BtlTaskList_Update(root);
            BtlTaskList_Draw(root);
            sSet.kept = 0;
            EftVram_Reset();
            h = FoldFrame(h, &packets);
        }
        EXPECT_GT(packets, frames * 100) << "the emitters draw";
        EXPECT_GT(EftPtcl_GetMgr()->used, 300) << "the pool is busy";
        BtlTaskList_DestroyRoot();
        root = nullptr;
        return h;
    }
    BtlTaskList *root = nullptr;
};

TEST_F(PtclFrames, PacketsAndRegistersMatchTheRecordedDigests) {
    struct Case {
        u32 seed;
        u64 digest;
    };
    const Case cases[] = {{1, 12675433400131306363ull}, {2, 5888155321222038310ull},  {3, 1263002116395566541ull},
                          {4, 8486736452590200099ull},  {5, 11070253547968006602ull}, {6, 11413733313573942216ull}};
    for (const Case &c : cases) EXPECT_EQ(Run(c.seed, 40), c.digest) << "seed " << c.seed;
}
}  // namespace
