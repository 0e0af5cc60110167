// The set primitives with every pool full, the scene their benchmark runs: each frame's linked
// packets (bucket, entry, bytes) and the whole vector-unit register file after the draw walk are
// folded into one digest per run. The digests were taken before the families' per-item work was
// shared or skipped, so any change of a packet, a depth, a register, ACC or a status bit shows here.
#include "support/eft_prim_pools.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_link.h"
#include "battle/effect_prims/eft_ptcl_group.h"
#include "battle/effect_prims/eft_quad.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "vu0/insn.h"
#include "vu0/vu0.h"

namespace {
class PrimPools : public EftDrawTest {
protected:
    void TearDown() override {
        if (root) eft_prim_pools::End();
        EftDrawTest::TearDown();
    }

    // Runs `frames` frames from generator seed `seed` and answers their digest.
    u64 Run(u32 seed, int frames) {
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftVram_ResetForTest();
        EftVram_Init();
        Rand_ResetForTest();
        // The register file is part of the digest: start it alike whatever ran before.
        Vu0_ResetState();
        Vu0_Init();
        Vu0Cur_LoadMtx(&EftWorld().view.world2screen);
        root = eft_prim_pools::Build();
        EXPECT_TRUE(root);
        Port_Srand(seed);  // after the managers' start, which seeds the generator
        u64 h = kDigestStart;
        int packets = 0;
        for (int f = 0; f < frames; f++) {
            eft_prim_pools::Frame(root);
            h = FoldFrame(h, &packets);
        }
        // The pools are full at the end, as the benchmark times them.
        EXPECT_GE(EftQuad_GetMgr()->used, kEftQuadPool - 2);
        int nodes = 0, ptcls = 0;
        for (const EftLinkNode &n : EftLink_GetMgr()->node) nodes += n.flags != 0;
        for (const EftPart10Ptcl &p : EftPart10_GetMgr()->ptcl) ptcls += p.flags != 0;
        EXPECT_EQ(nodes, kEftLinkNodes);
        EXPECT_EQ(ptcls, kEftPart10Ptcls);
        EXPECT_GT(packets, frames * 1000) << "every family draws";
        eft_prim_pools::End();
        root = nullptr;
        EftVram_Term();
        return h;
    }
    BtlTaskList *root = nullptr;
};

TEST_F(PrimPools, PacketsAndRegistersMatchTheRecordedDigests) {
    struct Case {
        u32 seed;
        int frames;
        u64 digest;
    };
    const Case cases[] = {
        {5, 70, 16942934549199897883ull}, {6, 70, 2597009230514249226ull}, {7, 70, 13839377113103196407ull}};
    for (const Case &c : cases) EXPECT_EQ(Run(c.seed, c.frames), c.digest) << "seed " << c.seed;
}
}  // namespace
