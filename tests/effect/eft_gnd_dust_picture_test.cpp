// End to end: a fighter's landing raises ground dust in the stage's light colours through the task
// tree, the effect texture queue, the ordering table and the software path; the picture is written
// as a PNG and the landing point shows the colour. A rerun from a copy of game memory and of the
// random state taken after the landing writes the same packets.
#include <cstring>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_gnd_dust.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/flow/battle_work.h"
#include "battle/stage/stage.h"
#include "eft_draw_fixture.h"
#include "fake_fighters.h"
#include "gfx/dma.h"
#include "gs/chip/gs_mem.h"
#include "maths/rand.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "support/eft_dust_file.h"
#include "support/eft_files.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {
constexpr int kW = 512, kH = 448;
constexpr u32 kGrey = 0x80404040;

GAddr sTexFile;
const EftGndDustNeighbours kN = {[] { return 0; }, [](int, Vec4 *o) { *o = P(0, 0, 200); },
                                 [](int, Vec4 *o) { *o = P(0, 0, 1); }, [](int) { return kOne; },
                                 [](int) { return sTexFile; }};

struct alignas(16) FakeStage {
    BtlStage rec;
    StgDataA data;
    u8 light[12];
};
FakeStage sStage;

class GroundDustPicture : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        Test_SoftGsPictures();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftVram_Init();
        Port_Srand(12);
        // Three white opaque 16 x 16 images: the set's entries 0..2.
        auto file = EftTexFile(
            3, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
        sTexFile = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
        memcpy(Port_Ptr(sTexFile), file.data(), file.size());
        EftGndDust_SetNeighboursForTest(&kN);
        // A red stage light colour, fully opaque at birth (250 + 8 wraps to 2: the stage gives 120).
        const u8 a[4] = {250, 40, 20, 120}, b[4] = {250, 40, 20, 120};
        sStage = FakeStage{};
        const std::vector<u8> light = EftDustFile_Light(a, b);
        memcpy(sStage.light, light.data(), light.size());
        sStage.rec.data = Port_Addr(&sStage.data);
        sStage.data.list[kStgList78] = StgList{1, Port_Addr(sStage.light)};
        BtlStage_SetRecordForTest(Port_Addr(&sStage.rec));
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftGndDustMgrClass, 0));
        ASSERT_EQ(EftGndDust_GetMgr()->tex.set.count, 3);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        BtlStage_SetRecordForTest(0);
        EftGndDust_SetNeighboursForTest(nullptr);
        Gs_ResetForTest();
        Test_ClearSwitches();
        Port_EnvResetForTest();
        EftDrawTest::TearDown();
    }
    static u32 Px(int x, int y) {
        return Gs_VramRead(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y)) & 0xFFFFFF;
    }
    // One battle frame; returns its packets.
    std::vector<u8> Frame() {
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) Gs_VramWrite(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y), kGrey);
        Ot_Reset();
        BtlTaskList_Update(root);
        EftVram_UploadAll();
        EftVram_Reset();
        BtlTaskList_Draw(root);
        std::vector<u8> bytes;
        for (const At &a : AllLinked()) bytes.insert(bytes.end(), a.p + 16, a.p + 16 * (Rd32(a.p, 0) & 0xFFFF) + 16);
        Ot_Draw();
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        Port_GsVif1Chain(gDmaBuf[gDmaBufIdx], 1);
        Dma_ResetBuffers();
        return bytes;
    }
    void Png(const char *name) {
        std::vector<u8> rgba(static_cast<size_t>(kW) * kH * 4);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                const u32 c = Px(x, y);
                u8 *o = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
                o[0] = static_cast<u8>(c), o[1] = static_cast<u8>(c >> 8), o[2] = static_cast<u8>(c >> 16), o[3] = 255;
            }
        EXPECT_TRUE(Test_WritePng(Test_TempDir("effect-dust") + "/" + name, kW, kH, rgba.data()));
    }
    BtlTaskList *root = nullptr;
};

TEST_F(GroundDustPicture, ALandingShowsDustInTheStageLightColourAndARerunMatches) {
    // The landing point: 200 ahead of the camera, at its height (pixel 256, 224).
    const Vec4 at = P(0, 0, 200);
    EftGndDust_SpawnLanding(0, &at, nullptr, kOne);
    Frame();
    Png("landing.png");
    const u32 c = Px(256, 224);
    const int r = static_cast<int>(c & 0xFF), g = static_cast<int>((c >> 8) & 0xFF);
    EXPECT_GT(r, 0x40 + 16) << std::hex << c << ": redder than the grey ground";
    EXPECT_LT(g, r) << std::hex << c;

    // Rerun from copied memory: the manager's record, the emitters' list and the random states.
    const EftGndDustWork saved = *EftGndDust_GetMgr();
    BtlTaskList *list = EftGndDust_GetList();
    const BtlTask *first = Port_Ptr<BtlTask>(list->tasks);
    const std::vector<u8> tasks(reinterpret_cast<const u8 *>(first),
                                reinterpret_cast<const u8 *>(first) + kEftGndDustEmitters * sizeof(BtlTask));
    const std::vector<u8> work(
        Port_Ptr<u8>(list->work),
        Port_Ptr<u8>(list->work) + kEftGndDustEmitters * ((sizeof(EftGndDustEmit) + 3) & ~size_t{3}));
    const BtlTaskList listCopy = *list;
    const u64 rand = gPortRandNext;
    std::vector<std::vector<u8>> first5;
    for (int i = 0; i < 5; i++) first5.push_back(Frame());
    *EftGndDust_GetMgr() = saved;
    memcpy(Port_Ptr<u8>(list->tasks), tasks.data(), tasks.size());
    memcpy(Port_Ptr<u8>(list->work), work.data(), work.size());
    *list = listCopy;
    gPortRandNext = rand;
    for (int i = 0; i < 5; i++) EXPECT_EQ(Frame(), first5[i]) << "frame " << i;
}
}  // namespace
