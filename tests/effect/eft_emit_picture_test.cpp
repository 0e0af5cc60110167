// End to end: the transformation effect binds its sets from a common pack built here; after the
// flash, its set's particle part opens at the fighter's node 54 and goes through the effect-set
// player, the particle family, the effect texture queue, the ordering table and the software path.
// The picture is written as a PNG and shows the part's colour at the node; a second run draws the
// same picture.
#include <cstring>
#include <vector>

#include "battle/effect/eft_transform.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/stage/stg_fx.h"
#include "eft_draw_fixture.h"
#include "fake_fighters.h"
#include "fake_weapon.h"
#include "gfx/dma.h"
#include "gs/chip/gs_mem.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "support/eft_files.h"
#include "support/eft_ptcl_file.h"
#include "support/eft_set_file.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/heap.h"

namespace {
constexpr u32 kOrange = 0x80083080;  // palette ABGR: red 80, green 30, blue 08 (doubled by white keys)
constexpr int kKind = 5;             // the kind that follows node 54, with set entry 448
constexpr int kSetEntry = 448, kPackEntries = 540;

// Node 54 sits in front of the camera (pixel 256, 224); every other node far to the side.
void Node54(int, int node, Vec4 *out) { *out = node == 54 ? P(0, 0, 100) : P(400, 0, 100); }
void OppNode(int, int, Vec4 *out) { *out = Fake_Fighters().oppNode; }

std::vector<u8> CommonPack() {
    EftPtclDef def = EftPtclFile_PlainDef();
    eft_ptcl_file::Keys(def.interval, F32(0x42C80000));  // one burst
    eft_ptcl_file::Keys(def.life, F32(0x42C80000));
    eft_ptcl_file::Points(def.width, f32::fromInt(4));
    eft_ptcl_file::Points(def.height, f32::fromInt(4));
    eft_ptcl_file::Points(def.speed, kZero);
    EftSetFileGroup g;
    g.kind = 5;
    EftEmitDef part = EftSetFile::Part(1, 0, 5);  // opens with the flash's end, at the owner's position
    part.scale0 = part.scale1 = part.scale2 = f32::fromInt(2);
    g.parts = {part};
    g.tex.push_back(EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? kOrange : 0u; }));
    g.recs = {EftPtclFile_Bytes(def), EftPtclFile_Bytes(EftPtclFile_WhiteColours())};
    EftSetFile f;
    f.groups = {g};
    std::vector<std::vector<u8>> entries(kPackEntries, std::vector<u8>(16, 0));
    entries[kSetEntry] = f.SetBytes();
    for (size_t i = 0; i < g.tex.size(); i++) entries[kSetEntry + 1 + i] = g.tex[i];
    entries[kSetEntry + 2] = g.recs[0];
    entries[kSetEntry + 3] = g.recs[1];
    // Entry 449 (the next kind's set) is the texture file here: that set may be refused.
    return EftSetFile::PackOf(entries);
}

class SetPicture : public EftPictureTest {
protected:
    void SetUp() override {
        EftPictureTest::SetUp();
        Fake_WeaponReset();
        StgTint_Init();
        ScrWarp_Init();
        Port_Srand(7);
        BtlCharApiHooks h{};
        h.getNodePos = Node54;
        BtlCharApi_SetHooksForTest(&h);
        const std::vector<u8> pack = CommonPack();
        packAddr = Heap_Alloc(static_cast<int>(pack.size()), 64, 0, kHeapAny);
        memcpy(Port_Ptr(packAddr), pack.data(), pack.size());
        savedCommon = Common_Res();
        sCommon[2] = packAddr;
        Common_Res() = Port_Addr(sCommon);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        Common_Res() = savedCommon;
        BtlCharApiHooks h{};
        h.getNodePos = OppNode;
        BtlCharApi_SetHooksForTest(&h);
        ScrWarp_Term();
        EftPictureTest::TearDown();
    }
    void Frame() {
        ClearPicture();
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
        EftVram_UploadAll();
        EftVram_Reset();
        BtlTaskList_Draw(root);
        SendFrame();
    }
    static std::vector<u8> Picture() { return PictureRgba(); }
    // A run from a fresh scene: the transformation flashes, and frames go on until the part lives.
    // Returns the picture of the last frame; *pixel the colour at node 54.
    std::vector<u8> Run(u32 *pixel) {
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Port_Srand(7);
        root = BtlTaskList_CreateRoot(3, 0);
        EXPECT_TRUE(root);
        EXPECT_TRUE(BtlTaskList_AddTail(root, &gEftTransformMgrClass, 0));
        EXPECT_TRUE(BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0));
        const EftTransformArg req = {0, kKind};
        EXPECT_EQ(EftTransform_Start(&req), 1);
        Frame();
        EXPECT_EQ(EftTransform_Flash(), 1);
        for (int f = 0; f < 16; f++) Frame();
        *pixel = Px(256, 224);
        std::vector<u8> pic = Picture();
        BtlTaskList_DestroyRoot();
        root = nullptr;
        return pic;
    }
    BtlTaskList *root = nullptr;
    GAddr packAddr = 0, savedCommon = 0;
    static inline u32 sCommon[4] = {};
};

TEST_F(SetPicture, TransformationPartShowsAtNode54) {
    u32 first = 0, second = 0;
    const std::vector<u8> a = Run(&first);
    EXPECT_TRUE(Test_WritePng(Test_TempDir("effect-sets") + "/transformation-node54.png", kW, kH, a.data()));
    const int r = first & 0xFF, g = first >> 8 & 0xFF, b = first >> 16 & 0xFF;
    EXPECT_GT(r, 0x40) << std::hex << first;
    EXPECT_GT(r, g) << std::hex << first << ": orange over grey";
    EXPECT_GT(g, b) << std::hex << first;
    EXPECT_EQ(Px(256, 330), 0x404040u) << "away from the node";
    const std::vector<u8> again = Run(&second);
    EXPECT_EQ(second, first);
    EXPECT_TRUE(a == again) << "two runs draw the same picture";
}
}  // namespace
