// A super's prompt row in the fighter header's table and its stage placements from the object's
// character files: what is read where, and the neutral answers of rows and tables the data lacks.
#include "battle/fighter/btl_input.h"
#include "battle/flow/battle_work.h"
#include "char_param_fixture.h"

namespace {
class SuperPlaceTest : public CharParamTest {
protected:
    static inline CommonPromptRows prompts;
    static inline CharPlaceFile place[3];
    static constexpr f32 kSentinel = F32(0x7F7FFFFF);

    void SetUp() override {
        CharParamTest::SetUp();
        for (CharPlaceFile &p : place) p.Clear();
    }
    // Binds fighter 0 again, with the header's tables taken from the prompt file read as `size`.
    static void Realloc(u32 size = sizeof prompts.bytes) {
        prompts.Install(size);
        BtlChar_AllocAll(2);
        prompts.Remove();
    }
};

struct RowCase {
    const char *name;
    int cls, row;
    u32 fileSize;  // 0: the whole prompt file
    int want;      // the row expected, -1 none
};
const RowCase kRows[] = {
    {"Class2Row3", 2, 3, 0, 3},
    {"Class4LastRow", 4, 7, 0, 7},
    {"Class3Row0", 3, 0, 0, 0},
    {"NegativeRow", 2, -1, 0, -1},
    {"RowPastTheFile", 2, 8, 0, -1},
    {"RowCutByTheFileEnd", 2, 2, CommonPromptRows::kRowsAt + 2 * kBtlPromptRowBytes + 19, -1},
    {"RowEndingAtTheFileEnd", 2, 1, CommonPromptRows::kRowsAt + 2 * kBtlPromptRowBytes + 19, 1},
    {"TableAtTheFileEnd", 2, 0, CommonPromptRows::kRowsAt, -1},
    {"Skill", 1, 0, 0, -1},
    {"PastTheUltimate", 5, 0, 0, -1},
};
class PromptRowTest : public SuperPlaceTest, public ::testing::WithParamInterface<RowCase> {};
TEST_P(PromptRowTest, RowOfTheHeaderTable) {
    const RowCase &c = GetParam();
    if (c.cls >= 2 && c.cls <= 4) sec[0].Super().promptRow[c.cls - 2] = static_cast<s8>(c.row);
    Realloc(c.fileSize ? c.fileSize : sizeof prompts.bytes);
    for (int r = 0; r < static_cast<int>(CommonPromptRows::kRows); ++r) prompts.Row(r)[2] = static_cast<u8>(r + 1);
    const u8 *row = BtlSuper_GetPromptRow(F(), c.cls);
    if (c.want < 0) {
        EXPECT_EQ(row, nullptr);
        return;
    }
    ASSERT_EQ(row, prompts.Row(c.want));
    EXPECT_EQ(row[2], c.want + 1);
}
INSTANTIATE_TEST_SUITE_P(Rows, PromptRowTest, ::testing::ValuesIn(kRows),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(SuperPlaceTest, NoPromptRowsWithoutTheCommonFile) {
    BtlChar_AllocAll(2);  // no common resources installed
    EXPECT_EQ(BtlSuper_GetPromptRow(F(), 2), nullptr);
    EXPECT_EQ(BtlSuper_GetPromptRow(nullptr, 2), nullptr);
}

// The switch test reads the row's direction: a row asking for "left" with the switch button.
TEST_F(SuperPlaceTest, SwitchTestReadsTheBoundRow) {
    sec[0].Super().promptRow[1] = 4;
    Realloc();
    prompts.Row(4)[2] = 2;
    const u32 left = 1u << 6, sw = 1u << 3;
    EXPECT_EQ(BtlInput_TestSwitch(F(), 3, left | sw, sw), 1);
    EXPECT_EQ(BtlInput_TestSwitch(F(), 3, 1u << 7 | sw, sw), 0);
    prompts.Row(4)[2] = 4;
    EXPECT_EQ(BtlInput_TestSwitch(F(), 3, left | sw, sw), 0);
}

struct PlaceCase {
    const char *name;
    int cls, n, stage;
    u32 fileSize;  // 0: the whole file
    u32 tableAt;   // word 3 of the file; 0: just after the head
    int wantStage;  // the entry's stage, -1: nothing written
};
const PlaceCase kPlaces[] = {
    {"Class2Stage3", 2, 0, 3, 0, 0, 3},
    {"Class4LastEntryStage38IsStage3", 4, 4, 38, 0, 0, 3},
    {"Class3Stage34", 3, 2, 34, 0, 0, 34},
    {"StageZero", 2, 1, 0, 0, 0, 0},
    {"EntryBelowTheTable", 2, -1, 3, 0, 0, -1},
    {"EntryPastTheFive", 2, 5, 3, 0, 0, -1},
    {"Skill", 1, 0, 3, 0, 0, -1},
    {"PastTheUltimate", 5, 0, 3, 0, 0, -1},
    {"NegativeStage", 2, 0, -1, 0, 0, -1},
    {"FileOneByteShort", 2, 0, 3, CharPlaceFile::kHead + kBtlPlaceTableBytes - 1, 0, -1},
    {"HeadOnly", 2, 0, 3, 12, 0, -1},
    {"TableWordPastTheFile", 2, 0, 3, 0, 0x10000, -1},
    {"TableWordWrapping", 2, 0, 3, 0, 0xFFFFFFF0u, -1},
};
class PlacementTest : public SuperPlaceTest, public ::testing::WithParamInterface<PlaceCase> {};
TEST_P(PlacementTest, EntryOfTheStage) {
    const PlaceCase &c = GetParam();
    for (int k = 0; k < 3; ++k) {
        if (c.tableAt) std::memcpy(place[k].bytes + 12, &c.tableAt, 4);
        for (int s = 0; s < static_cast<int>(kBtlPlaceStages); ++s)
            for (int n = 0; n < static_cast<int>(kBtlPlaceEntries); ++n)
                place[k].Entry(s, n) = BtlPlaceEntry{f32::fromInt(100 * s + n), f32::fromInt(k), f32::fromInt(-n), F32(0x42B40000)};
        place[k].BindTo(&Obj(), k, c.fileSize ? c.fileSize : sizeof place[k].bytes);
    }
    BtlChar_BindObject(F());
    Battle_SetStage(c.stage);
    Vec4 pos{kSentinel, kSentinel, kSentinel, kSentinel}, rot = pos;
    BtlSuper_GetStagePlacement(F(), c.cls, c.n, &pos, &rot);
    if (c.wantStage < 0) {
        for (const Vec4 *v : {&pos, &rot})
            for (int i = 0; i < 4; ++i) EXPECT_EQ((*v)[i].bits, kSentinel.bits) << i;
        return;
    }
    EXPECT_EQ(pos.x.bits, f32::fromInt(100 * c.wantStage + c.n).bits);
    EXPECT_EQ(pos.y.bits, f32::fromInt(c.cls - 2).bits) << "the class's own file";
    EXPECT_EQ(pos.z.bits, f32::fromInt(-c.n).bits);
    EXPECT_EQ(pos.w.bits, kOne.bits);
    EXPECT_EQ(rot.x.bits, kZero.bits);
    EXPECT_EQ(rot.y.bits, 0x3FC90FDAu) << "90 degrees in radians";
    EXPECT_EQ(rot.z.bits, kZero.bits);
    EXPECT_EQ(rot.w.bits, kZero.bits);
}
INSTANTIATE_TEST_SUITE_P(Places, PlacementTest, ::testing::ValuesIn(kPlaces),
                         [](const auto &i) { return std::string(i.param.name); });

// A class whose file is absent keeps no table; a file bound later gives placements; a zero file
// address at a later binding keeps the table bound before.
TEST_F(SuperPlaceTest, TablesFollowTheBinding) {
    place[0].Entry(3, 0).x = F32(0x41200000);
    Battle_SetStage(3);
    Vec4 pos{}, rot{};
    pos.x = kSentinel;
    BtlSuper_GetStagePlacement(F(), 2, 0, &pos, &rot);
    EXPECT_EQ(pos.x.bits, kSentinel.bits) << "no file at the first binding";
    place[0].BindTo(&Obj(), 0);
    BtlChar_BindObject(F());
    BtlSuper_GetStagePlacement(F(), 2, 0, &pos, &rot);
    EXPECT_EQ(pos.x.bits, 0x41200000u);
    Obj().tbl.pack[0] = 0;
    BtlChar_BindObject(F());
    pos.x = kSentinel;
    BtlSuper_GetStagePlacement(F(), 2, 0, &pos, &rot);
    EXPECT_EQ(pos.x.bits, 0x41200000u);
    EXPECT_EQ(BtlObj_GetCharaFile(&Obj(), 3), 0u);
    EXPECT_EQ(BtlObj_GetCharaFile(&Obj(), -1), 0u);
}
}  // namespace
