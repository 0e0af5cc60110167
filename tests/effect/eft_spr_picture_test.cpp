// End to end: a two-layer sprite pack (the second subdivided) plays as an animated part through
// the task tree and the effect texture queue, is drawn through the ordering table to the software
// path with the blind overlay at ratio 0.5 on top, and is gone once the part is dead. The picture
// is written as a PNG; pixels follow the GS rules (texels times the key colour, then the overlay
// adding 128 x 127 >> 7 = 127 in layer 1's blend).
#include <cstdlib>
#include <vector>

#include "battle/effect/eft_anim_part.h"
#include "battle/effect/eft_blind.h"
#include "eft_draw_fixture.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "port/gs/gs_entry.h"
#include "support/eft_files.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr int kW = 512, kH = 448;
constexpr u32 kGrey = 0x80404040;

const EftAnimPartNeighbours kPartWorld = {[](int, int) { return 0; }, [](int, int) { return 0; }, [] { return 0; },
                                          [] { return 1; }, [](int) { return 1; }};
const EftBlindNeighbours kBlindWorld = {
    [] { return 0; }, [](int) { return F32(0x3F000000); }, [] { return 0; }, [] { return 0; },
    [] { return 0; }, [] { return -1; },                     [] { return -1; }};

class EftSprPictureTest : public EftDrawTest {
protected:
    BtlTaskList *root = nullptr;
    void SetUp() override {
        EftDrawTest::SetUp();
        Test_SoftGsPictures();
        BtlTask_ResetForTest();
        EftSprAnim_InitPool();
        EftVram_Init();
        EftAnimPart_SetNeighboursForTest(&kPartWorld);
        EftBlind_SetNeighboursForTest(&kBlindWorld);
        for (auto &g : gEftSprSubdivCorner)
            for (int j = 0; j < 4; j++) g[j] = j;
    }
    void TearDown() override {
        if (root) BtlTaskList_Destroy(root);
        EftAnimPart_SetNeighboursForTest(nullptr);
        EftBlind_SetNeighboursForTest(nullptr);
        EftSprAnim_TermPool();
        Gs_ResetForTest();
        Test_ClearSwitches();
        Port_EnvResetForTest();
        EftDrawTest::TearDown();
    }
    static u32 Px(int x, int y) {
        return Gs_VramRead(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y)) & 0xFFFFFF;
    }
    // One battle frame: update, upload the queue, draw, send; the picture starts grey.
    void Frame() {
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) Gs_VramWrite(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y), kGrey);
        Ot_ResetForTest();
        Ot_Init();
        BtlTaskList_Update(root);
        EftVram_UploadAll();
        EftVram_Reset();
        Vu0Cur_LoadMtx(&EftWorld().view.world2screen);
        BtlTaskList_Draw(root);
        Ot_Draw();
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        Port_GsVif1Chain(gDmaBuf[gDmaBufIdx], 1);
        Dma_ResetBuffers();
    }
    void Png(const char *name) {
        std::vector<u8> rgba(static_cast<size_t>(kW) * kH * 4);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                u32 c = Px(x, y);
                u8 *o = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
                o[0] = static_cast<u8>(c), o[1] = static_cast<u8>(c >> 8), o[2] = static_cast<u8>(c >> 16), o[3] = 255;
            }
        EXPECT_TRUE(Test_WritePng(Test_TempDir("effect-sprite") + "/" + name, kW, kH, rgba.data()));
    }
};

// Layer 0 a whole quad left of centre, layer 1 subdivided right of it; both red opaque texels.
GAddr Pack() {
    struct {
        EftSprPack h;
        EftSprLayerDef d[2];
        EftSprKey k[4];
    } pk{};
    pk.h.magic = kEftSprPackMagic;
    pk.h.layerCount = 2;
    pk.h.keysOfs = 96;
    for (int l = 0; l < 2; l++) {
        pk.d[l].speed = 1;
        pk.d[l].length = 100;
        pk.d[l].keyCount = 2;
        pk.d[l].otLayer = 0;
        for (int k = 0; k < 2; k++) {
            EftSprKey &key = pk.k[2 * l + k];
            key.pos = P(l ? 5 : -5, 0, 0);
            key.scale = P(1, 1, 1);
            key.color[0] = key.color[1] = key.color[2] = key.color[3] = 128;
            key.frame = 100 * k;
        }
    }
    pk.d[1].flags = kEftSprSubdiv;
    GAddr a = Heap_Alloc(sizeof(pk), 16, 0, kHeapAny);
    memcpy(Port_Ptr(a), &pk, sizeof(pk));
    return a;
}

TEST_F(EftSprPictureTest, AnimatedPartUnderTheBlindOverlayThroughTheSoftwarePath) {
    auto file = EftTexFile(
        1, [](u32, u32, u32) { return 1u; },
        [](u32, u32 i) { return i == 1 ? 0x800000FFu : 0u; });
    GAddr texFile = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
    memcpy(Port_Ptr(texFile), file.data(), file.size());
    GAddr set = Heap_Alloc(sizeof(EftAeTexSet32), 16, 0, kHeapAny);
    memset(Port_Ptr(set), 0, sizeof(EftAeTexSet32));
    EftTexSet_Load32(Port_Ptr<EftAeTexSet32>(set), texFile);
    ASSERT_EQ(Port_Ptr<EftAeTexSet32>(set)->count, 1);

    root = BtlTaskList_Create(nullptr, 4, 16);
    ASSERT_NE(BtlTaskList_AddTail(root, &gEftAnimPartMgrClass, 0), nullptr);
    ASSERT_NE(BtlTaskList_AddTail(root, &gEftBlindClass, 0), nullptr);
    EftAnimPartArg arg{};
    arg.mode = 4;  // along dir, sorted
    arg.life = F32(0x3F000000);
    arg.pos = P(0, 0, 100);
    arg.dir = P(0, 0, -1);
    arg.size = f32::fromInt(4);
    arg.tex = Pack();
    arg.res = set;
    BtlTask *part = EftAnimPart_Create(&arg);
    ASSERT_NE(part, nullptr);

    Frame();
    Png("sprite-part.png");
    // (0, 0, 100) is pixel (256, 224); a layer's centre moves by 5 x 4 units (86.6 pixels), its
    // quad reaches 20 units (86.6 pixels) each way.
    const u32 lit = 0x7F7FFF, outside = 0xBFBFBF;
    const struct {
        const char *what;
        int x, y;
        u32 want;
    } probes[] = {
        {"whole quad", 169, 224, lit},           {"subdivided quad, top left", 300, 180, lit},
        {"subdivided, bottom right", 390, 270, lit}, {"subdivided, top right", 390, 180, lit},
        {"outside: the overlay alone", 40, 400, outside}, {"above the quads", 256, 100, outside},
    };
    for (const auto &p : probes) EXPECT_EQ(Px(p.x, p.y), p.want) << p.what << std::hex << " got " << Px(p.x, p.y);

    for (int i = 0; i < 20 && EftAnimPart_IsAlive(part); i++) Frame();
    EXPECT_EQ(EftAnimPart_IsAlive(part), 0);
    Frame();
    Png("sprite-part-dead.png");
    EXPECT_EQ(Px(169, 224), outside) << "the quad is gone";
    EXPECT_EQ(Px(390, 270), outside);
}
}  // namespace
