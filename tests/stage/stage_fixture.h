// A stage file built by the stage file builder, loaded into the game heap as the battle's stage
// file and bound through StgModel_InitStage, as the battle loader leaves it.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_load.h"
#include "battle/stage/col.h"
#include "battle/stage/stage.h"
#include "support/battle_fakes/stage_file_builder.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

inline f32 Fv(float v) {
    f32 r;
    memcpy(&r.bits, &v, 4);
    return r;
}
inline float Hv(f32 v) {
    float r;
    memcpy(&r, &v.bits, 4);
    return r;
}
inline Vec4 P(float x, float y, float z) { return Vec4{Fv(x), Fv(y), Fv(z), kOne}; }

class StageFixture : public ::testing::Test {
protected:
    // The common resource record the loader's words live in (byte 36: the stage file).
    static inline u32 sCommon[28];
    GAddr file = 0;
    u32 fileSize = 0;

    void SetUp() override {
        Test_ClearSwitches();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Vu0_Init();
        gBattleWork.flags = 0;
        memset(sCommon, 0, sizeof sCommon);
        Common_Res() = Port_Addr(sCommon);
        BtlStage_ResetForTest();
        StgCol_ResetForTest();
        ColWalk_ResetForTest();
    }
    void TearDown() override {
        BtlStage_Term();
        Common_Res() = 0;
    }
    // Copies the file into a game-heap block and records it as the battle's stage file.
    GAddr Load(const std::vector<u8> &bytes) {
        fileSize = static_cast<u32>(bytes.size());
        file = Heap_Alloc(static_cast<int>(fileSize), 64, 0, 2);
        memcpy(Port_Ptr(file), bytes.data(), bytes.size());
        BtlLoad_Res()->stage = file;
        BtlLoad_Res()->stageSize = static_cast<s32>(fileSize);
        return file;
    }
    // Loads and binds; 1 when the stage is ready.
    int Bind(const StageFileBuilder &b) {
        Load(b.Build());
        StgModel_InitStage();
        return BtlStage_IsReady();
    }
    GAddr Record() const { return file + StageFileBuilder::kRecord * 4; }
    // The stage's error output of one bind.
    std::string BindCapturingErrors(const std::vector<u8> &bytes) {
        Load(bytes);
        testing::internal::CaptureStderr();
        StgModel_InitStage();
        return testing::internal::GetCapturedStderr();
    }
};

// Four 100-square zones in a row along x (0..400), each with a floor at y 0 (the stage's y points
// down: floors face -y), neighbours on both sides.
inline StageFileBuilder FourZones() {
    StageFileBuilder b;
    for (int i = 0; i < 4; i++) {
        float x0 = 100.0f * static_cast<float>(i);
        int m = b.AddMesh(StageFileBuilder::Floor(x0, -50, x0 + 100, 50, 0));
        StgBuildZone z{x0 + 50, 0, 50, 50, m, {}, {}};
        if (i > 0) z.near.push_back(i - 1);
        if (i < 3) z.near.push_back(i + 1);
        b.zones.push_back(z);
    }
    b.starts = {{{-20, 0, 10}, {20, 0, 10}}, {{20, 0, -10}, {-20, 0, -10}}};
    return b;
}
