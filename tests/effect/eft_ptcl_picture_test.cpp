// End to end: an orb tail's three bursts become live particle emitters, and a white sprite emitter
// goes through the task tree, the effect texture queue, the ordering table and the software path;
// the picture is written as a PNG and the sprite's pixel follows the key's alpha. A rerun from a
// copy of game memory and of the random state taken at frame 30 writes the same packets.
#include <cstring>
#include <vector>

#include "battle/effect/eft_orbtail.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "fake_weapon.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "port/gs/gs_entry.h"
#include "support/eft_files.h"
#include "support/eft_ptcl_file.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {

class ParticlePicture : public EftPictureTest {
protected:
    void SetUp() override {
        EftPictureTest::SetUp();
        Fake_WeaponReset();
        Port_Srand(99);
        root = BtlTaskList_CreateRoot(3, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftOrbTailMgrClass, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0));
        // One white 16 x 16 image: every texel index 1, palette entry 1 white and opaque.
        auto file = EftTexFile(
            1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
        const GAddr texFile = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
        memcpy(Port_Ptr(texFile), file.data(), file.size());
        set = EftAeTexSet16{};
        EftTexSet_Load16(&set, texFile);
        ASSERT_EQ(set.count, 1);
        def = EftPtclFile_PlainDef();
        Keys(def.interval, F32(0x42C80000));  // one burst only
        Keys(def.life, F32(0x42C80000));
        Points(def.width, F(2));
        Points(def.height, F(2));
        Points(def.speed, kZero);
        col = EftPtclFile_WhiteColours();
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EftPictureTest::TearDown();
    }
    static f32 F(int v) { return f32::fromInt(v); }
    static void Keys(f32 (&k)[3], f32 v) { eft_ptcl_file::Keys(k, v); }
    static void Points(f32 (&k)[3][3], f32 v) { eft_ptcl_file::Points(k, v); }
    // One battle frame: update, upload the queue, draw, send; the picture starts grey. Returns the
    // frame's packets.
    std::vector<u8> Frame() {
        ClearPicture();
        Ot_Reset();
        BtlTaskList_Update(root);
        EftVram_UploadAll();
        EftVram_Reset();
        BtlTaskList_Draw(root);
        set.kept = 0;
        std::vector<u8> bytes = LinkedBytes();
        SendFrame();
        return bytes;
    }
    void Png(const char *name) { WritePicture("effect-particles", name); }
    // A white sprite emitter at (0, 0, 100) (pixel 256, 224) with the key's alpha.
    BtlTask *Sprite(int alpha) {
        for (int k = 0; k < 3; k++) col.color[k][3] = col.colorEnd[k][3] = F(alpha);
        arg = EftPtclArg{};
        arg.pos = P(0, 0, 100);
        arg.dir = P(0, 0, 1);
        arg.dir.w = kZero;
        arg.size = kOne;
        arg.res = Port_Addr(&set);
        arg.def = Port_Addr(&def);
        arg.def2 = Port_Addr(&col);
        return EftPtcl_Create(&arg);
    }
    BtlTaskList *root = nullptr;
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline EftPtclDef sDef{};
    static inline EftUPtclDef2 sCol{};
    static inline EftAeTexSet16 sSet{};
    static inline EftPtclArg sArg{};
    static inline EftOrbTailParam sPrm{};
    static inline EftOrbTailColor sOrbCol{};
    EftPtclDef &def = sDef;
    EftUPtclDef2 &col = sCol;
    EftAeTexSet16 &set = sSet;
    EftPtclArg &arg = sArg;
};

TEST_F(ParticlePicture, OrbBurstsLiveAndASpriteAtTheKeysAlpha) {
    // The orb tail's burst records are this test's particle records.
    EftOrbTailMgr *m = EftOrbTail_GetMgr();
    sPrm = EftOrbTailParam{};
    for (int k = 0; k < 3; k++) {
        sPrm.speedBase[k] = F(3);
        sPrm.sizeBase[k] = F(4);
        sPrm.burstSize[k] = kOne;
        sPrm.burstRate[k] = kOne;
    }
    sPrm.turn = F32(0x3F000000);
    sPrm.lifeBase = kOne;
    sPrm.tailFade = kOne;
    sPrm.nodeLen = F(5);
    sPrm.stiffness = F32(0x3F000000);
    sPrm.nodesBase = 6;
    sPrm.streakPeriod = 1;
    sPrm.streakCount = 1;
    sPrm.texCols = 2;
    sPrm.texRows = 2;
    sOrbCol = EftOrbTailColor{};
    for (Vec4 &c : sOrbCol.color) c = Rgba(255, 200, 100, 128);
    sOrbCol.alphaA = sOrbCol.alphaC = kOne;
    sOrbCol.alphaTurn = F32(0x3F000000);
    m->param = Port_Addr(&sPrm);
    m->color = Port_Addr(&sOrbCol);
    for (GAddr &d : m->burstDef) d = Port_Addr(&def);
    for (GAddr &d : m->burstDef2) d = Port_Addr(&col);
    BtlTask *orb = EftOrbTail_Create(0, 2);
    ASSERT_TRUE(orb);
    const Vec4 a = P(-30, 0, 150), b = P(-29, 0, 150);
    EftOrbTail_SetPos(orb, &a);
    EftOrbTail_SetPos(orb, &b);
    ASSERT_EQ(EftOrbTail_Burst(orb), 1);
    Frame();
    int live = 0;
    for (GAddr t : Port_Ptr<EftOrbTail>(orb->work)->burst) live += t && EftPtcl_IsAlive(Port_Ptr<BtlTask>(t));
    EXPECT_EQ(live, 3) << "three live emitters";

    // The sprite: alpha 128 and 32 over the grey background.
    u32 seen[2];
    const int alphas[2] = {128, 32};
    for (int i = 0; i < 2; i++) {
        BtlTask *s = Sprite(alphas[i]);
        ASSERT_TRUE(s);
        Frame();
        Png(i ? "sprite-alpha-32.png" : "sprite-alpha-128.png");
        seen[i] = Px(256, 224);
        EXPECT_EQ(Px(256, 300), 0x404040u) << "outside the sprite";
        EftPtcl_Kill(s);
        Frame();
    }
    const int c128 = seen[0] & 0xFF, c32 = seen[1] & 0xFF;
    EXPECT_GT(c128, c32) << std::hex << seen[0] << " " << seen[1];
    EXPECT_GT(c32, 0x40) << "a white texel over grey";
    EXPECT_EQ(seen[0] & 0xFF, seen[0] >> 16 & 0xFF) << "white: grey stays grey";
}

// From frame 30 on, a run restored from the copied game memory and random state writes the same
// packets as the first.
TEST_F(ParticlePicture, RerunFromFrame30GivesTheSamePackets) {
    def.originKind = 0;
    def.accelKind = 0;
    Keys(def.interval, F32(0x3E4CCCCD));  // a burst every 6 frames
    Keys(def.life, kOne);
    Points(def.speed, kOne);
    def.flags = kPtclDefRandomSpin;
    for (int k = 0; k < 3; k++) def.coneA[k] = F32(0x3F000000);
    ASSERT_TRUE(Sprite(200));
    for (int f = 0; f < 30; f++) Frame();
    // The family's memory: the manager record, the pool, the emitters' list, tasks and work.
    const EftPtclMgr *m = EftPtcl_GetMgr();
    const BtlTaskList *list = EftPtcl_GetList();
    const struct {
        GAddr at;
        size_t n;
    } regions[] = {{Port_Addr(m), sizeof(EftPtclMgr)},
                   {m->pool, sizeof(EftPtcl) * kEftPtclPool},
                   {Port_Addr(list), sizeof(BtlTaskList)},
                   {list->tasks, sizeof(BtlTask) * kEftPtclEmitters},
                   {list->work, sizeof(EftPtclWork) * kEftPtclEmitters}};
    std::vector<std::vector<u8>> mem;
    for (const auto &r : regions) mem.emplace_back(Port_Ptr<u8>(r.at), Port_Ptr<u8>(r.at) + r.n);
    const u64 rand = gPortRandNext;
    std::vector<std::vector<u8>> first;
    for (int f = 0; f < 10; f++) first.push_back(Frame());
    for (size_t i = 0; i < mem.size(); i++) memcpy(Port_Ptr<u8>(regions[i].at), mem[i].data(), mem[i].size());
    gPortRandNext = rand;
    for (int f = 0; f < 10; f++) {
        const std::vector<u8> again = Frame();
        ASSERT_FALSE(again.empty()) << f;
        EXPECT_EQ(again, first[static_cast<size_t>(f)]) << "frame " << 31 + f;
    }
}
}  // namespace
