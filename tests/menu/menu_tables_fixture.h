// The game state the grids and tables read: a progress record, a save and the common resource
// with a table file, all in the test program's own globals (below 4 GB), restored afterwards.
#pragma once
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "menu/core/progress.h"
#include "support/chr_tbl_file.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/save.h"

class MenuTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        savedProgress = gProgress;
        savedSave = gSaveData;
        savedCommon = gCommonRes;
        std::memset(&progress, 0, sizeof progress);
        std::memset(&save, 0, sizeof save);
        std::memset(&common, 0, sizeof common);
        gProgress.set(&progress);
        gSaveData.set(&save);
        gCommonRes.set(&common);
    }
    void TearDown() override {
        gProgress = savedProgress;
        gSaveData = savedSave;
        gCommonRes = savedCommon;
        Test_ClearSwitches();
    }

    // Installs the table file as the common resource's fourth word; `size` cuts it (-1: whole).
    void Install(const ChrTblFileBuilder &b, long size = -1) {
        const std::string bytes = b.Bytes();
        ASSERT_LE(bytes.size(), sizeof fileBuf);
        std::memset(fileBuf, 0xEE, sizeof fileBuf);
        std::memcpy(fileBuf, bytes.data(), bytes.size());
        common.data[2] = Port_Addr(fileBuf);
        common.size[2] = static_cast<s32>(size < 0 ? static_cast<long>(bytes.size()) : size);
    }
    void Unlock(int id) { save.charaBits[id >> 6] |= 1ull << (id & 63); }

    static inline ViewProgress progress;
    static inline SaveData save;
    static inline CommonRes common;
    alignas(64) static inline u8 fileBuf[64 * 1024];

private:
    GamePtr<ViewProgress> savedProgress;
    GamePtr<SaveData> savedSave;
    GamePtr<CommonRes> savedCommon;
};
