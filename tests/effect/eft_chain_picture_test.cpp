// End to end: an arc chain on a white 16 x 16 image goes through the task tree, the effect texture
// queue, the ordering table and the software path; the PNG shows its strand as a white ribbon
// across the picture's centre, fading to its tip, grey elsewhere. A second run from the same seed
// draws the same picture.
#include <algorithm>
#include <cstring>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_chain.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "port/core/platform_random.h"
#include "support/eft_arc_file.h"
#include "support/eft_files.h"
#include "support/test_png.h"
#include "sys/heap.h"

namespace {

class ArcPicture : public EftPictureTest {
protected:
    void SetUp() override {
        EftPictureTest::SetUp();
        // One white image: every texel index 1, palette entry 1 white and opaque.
        auto file = EftTexFile(
            1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
        tex = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
        memcpy(Port_Ptr(tex), file.data(), file.size());
        sParam = EftArcFile_PlainParam();
        eft_arc_file::Keys(sParam.value[kArcWidthBase], f32::fromInt(4));
        eft_arc_file::Keys(sParam.value[kArcJitter], F32(0x3DCCCCCD));  // 0.1: a jagged strand
        sKeys = EftArcFile_WhiteKeys();
    }
    // Runs `frames` frames of one arc from seed 7 and answers the last picture.
    std::vector<u8> Run(int frames) {
        Port_Srand(7);
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
        EXPECT_TRUE(root);
        EXPECT_TRUE(BtlTaskList_AddTail(root, &gEftChainMgrClass, 0));
        sSet = EftAeTexSet16{};
        EftTexSet_Load16(&sSet, tex);
        EXPECT_EQ(sSet.count, 1);
        EftChainArg a{};
        a.pos = P(-16, 0, 100);
        a.dir = P(1, 0, 0);
        a.scale = kOne;
        a.texSet = Port_Addr(&sSet);
        a.param = Port_Addr(&sParam);
        a.keys = Port_Addr(&sKeys);
        arc = EftChain_Create(&a);
        EXPECT_TRUE(arc);
        for (int f = 0; f < frames; f++) {
            ClearPicture();
            Ot_Reset();
            BtlTaskList_Update(root);
            EftVram_UploadAll();
            EftVram_Reset();
            BtlTaskList_Draw(root);
            sSet.kept = 0;
            SendFrame();
        }
        std::vector<u8> pic = PictureRgba();
        BtlTaskList_DestroyRoot();
        return pic;
    }
    // The brightest red channel in a window of the picture.
    static int Brightest(int x0, int y0, int x1, int y1) {
        int best = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) best = std::max(best, static_cast<int>(Px(x, y) & 0xFF));
        return best;
    }
    GAddr tex = 0;
    BtlTask *arc = nullptr;
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline EftArcParam sParam{};
    static inline EftArcKeys sKeys{};
    static inline EftAeTexSet16 sSet{};
};

TEST_F(ArcPicture, StrandDrawnAcrossTheCentreAndRerunMatches) {
    const std::vector<u8> first = Run(3);
    WritePicture("effect-arcs", "arc-strand.png");
    // Nodes at x -16, -8, 0, 8, 16 (screen about 187, 221, 256, 290, 325); the last segment fades
    // to a clear tip.
    EXPECT_EQ(Brightest(200, 210, 250, 238), 0xFF) << "white along the ribbon's body";
    EXPECT_EQ(Px(256, 150), 0x404040u) << "grey above it";
    EXPECT_EQ(Px(256, 300), 0x404040u) << "grey below it";
    EXPECT_EQ(Brightest(340, 200, 420, 250), 0x40) << "nothing past the tip";
    EXPECT_EQ(Run(3), first) << "same seed, same picture";
}
}  // namespace
