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

class GroundDustPicture : public EftPictureTest {
protected:
    void SetUp() override {
        EftPictureTest::SetUp();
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
        EftPictureTest::TearDown();
    }
    // One battle frame; returns its packets.
    std::vector<u8> Frame() {
        ClearPicture();
        Ot_Reset();
        BtlTaskList_Update(root);
        EftVram_UploadAll();
        EftVram_Reset();
        BtlTaskList_Draw(root);
        std::vector<u8> bytes = LinkedBytes();
        SendFrame();
        return bytes;
    }
    void Png(const char *name) { WritePicture("effect-dust", name); }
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
