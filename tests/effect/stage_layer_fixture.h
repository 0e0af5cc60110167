// The stage layer on a task root over a built stage file, with the stage, scene and user setting
// answers the test sets, and a camera the test can move (weather and scroll layer tests).
#pragma once
#include <cstring>
#include <map>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/battle_work.h"
#include "battle_fakes/stage_file_builder.h"
#include "eft_draw_fixture.h"
#include "gfx/ot.h"
#include "port/core/platform_random.h"
#include "support/eft_files.h"
#include "vu0/vu0.h"

struct StageLayerFakes {
    int ready = 1, hidden = 0, paused = 0, split = 0, second = 0, fxOff = 0, tintOn = 0;
    s32 dark = 0;
    GAddr weather = 0, tintParam = 0;
};

class StageLayerTest : public EftDrawTest {
protected:
    static inline StageLayerFakes fake;
    static inline const EftStageNeighbours kFakes = [] {
        EftStageNeighbours n{};
        n.stageReady = [] { return fake.ready; };
        n.stageHidden = [] { return fake.hidden; };
        n.timeStopped = [] { return fake.paused; };
        n.fxResA = [] { return 0; };
        n.fxResB = [] { return 0; };
        n.fxResB2 = []() -> GAddr { return 0; };
        n.fxResC = [] { return 0; };
        n.waterList = []() -> GAddr { return 0; };
        n.tint = [](s32 o[4]) { o[0] = o[1] = o[2] = 0, o[3] = fake.dark; };
        n.weatherRec = [] { return fake.weather; };
        n.tintOn = [] { return fake.tintOn; };
        n.tintParam = [] { return fake.tintParam; };
        n.paused = [] { return fake.paused; };
        n.splitScreen = [] { return fake.split; };
        n.secondView = [] { return fake.second; };
        n.fxOff = [](int bits) { return fake.fxOff & bits ? 1 : 0; };
        return n;
    }();

    void SetUp() override {
        EftDrawTest::SetUp();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Port_Srand(11);
        fake = StageLayerFakes{};
        EftStage_SetNeighboursForTest(&kFakes);
        layerCls = BtlTaskCls_Make(EftStage_Update, EftStage_Init, EftStage_Term, nullptr, nullptr, nullptr);
        root = BtlTaskList_CreateRoot(4, 0);
        ASSERT_TRUE(root);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_EQ(EftStage_Get(), nullptr);
        EftStage_SetPackForTest(0, 0);
        EftStage_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }

    // A table's next case starts from a fresh fixture.
    void Fresh() {
        TearDown();
        SetUp();
    }
    // A stage file with these effect entries (its word table changed by `patch` when given), then
    // the stage layer over it.
    void Layer(const std::map<int, std::vector<u8>> &entries, void (*patch)(u32 *words) = nullptr) {
        StageFileBuilder b;
        b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
        b.fxEntries = entries;
        const std::vector<u8> f = b.Build();
        ASSERT_LE(f.size(), sizeof pack);
        memset(pack, 0, sizeof pack);
        memcpy(pack, f.data(), f.size());
        if (patch) patch(reinterpret_cast<u32 *>(pack));
        EftStage_SetPackForTest(Port_Addr(pack), static_cast<u32>(f.size()));
        layer = BtlTaskList_AddTail(root, &layerCls, 0);
        ASSERT_TRUE(layer);
    }
    // The battle's update and draw walks of one frame.
    void Frame() {
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
    }
    // The fixture's camera, moved to (x, y, z), still looking along +z.
    static void MoveCamera(float x, float y, float z) {
        View &v = EftWorld().view;
        Mtx_StoreIdentity(&v.world2view2);
        v.world2view2.row[3] = Vec4{F(-x), F(-y), F(-z), kOne};
        v.world2view = v.world2view2;
        const float d = H(EftWorld().screenDist), c = 2048;
        v.world2screen = EftTest_World2Screen(EftWorld().screenDist);
        v.world2screen.row[3] = Vec4{F(-(d * x + c * z)), F(d * y - c * z), F(16777216), F(-z)};
        v.world2clip = v.world2screen;
    }
    static std::vector<u8> Tex(u32 n) {
        return EftTexFile(n, [](u32, u32 x, u32) { return x & 7; }, [](u32, u32 i) { return 0x80FFFFFFu - i; });
    }
    static f32 F(float v) {
        f32 r;
        memcpy(&r, &v, 4);
        return r;
    }
    static float H(f32 v) {
        float r;
        memcpy(&r, &v, 4);
        return r;
    }

    alignas(64) static inline u8 pack[1 << 17];
    // Task classes live in the program image: tasks keep their 32-bit addresses.
    static inline BtlTaskCls layerCls;
    BtlTaskList *root = nullptr;
    BtlTask *layer = nullptr;
};
