// Fighters whose parameter sections come from their characters' disc packs: bound when the
// objects are created from their slots, read by the getters through the fighters' objects; a
// section cut short is refused record by record at binding and read as zeros.
#include "battle/action/btl_act.h"
#include "battle/action/btl_tech.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_stat.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj_bind.h"
#include "btl_obj_fixture.h"
#include "support/battle_fakes/char_param_builder.h"

namespace {
class CharParamLoadTest : public BtlObjFixture {
protected:
    static inline CharParamSection sec;
    static inline BtlMgrChr fighters[3];
    static inline f32 savedCurve[14][3];

    void SetUp() override {
        BtlObjFixture::SetUp();
        memcpy(savedCurve, gBtlStatCurve, sizeof savedCurve);
        for (int row = 4; row <= 11; ++row)
            for (f32 &v : gBtlStatCurve[row]) v = kOne;
        for (int s = 0; s < 3; ++s) {
            fighters[s] = BtlMgrChr{};
            fighters[s].objId = s;  // the object created from slot s
        }
    }
    void TearDown() override {
        BattleSide_Get(0)->switchGaugeRule = 0;
        memcpy(gBtlStatCurve, savedCurve, sizeof savedCurve);
        Krv_FreeCharaPacks();
        BtlObjFixture::TearDown();
    }
    // Character c's files: a model package, one motion package and pack 0 with the section's
    // first len bytes, whose attack record 0 deals `damage`, and the placement files' package.
    void Character(int c, int damage, u32 len = kBtlSectionBytes, const std::vector<u8> &places = {}) {
        PutFile(3600 + c, ObjPackage({ObjBytes(16, 1), ObjBytes(16, 2), ObjBytes(16, 3)}));
        PutFile(5150 + c, ObjPackage({ObjBytes(16, 0)}));
        sec.Clear();
        sec.Atk(0).damage = static_cast<u16>(damage);
        sec.Param().gauge99CTime = F32(0x41200000);  // a switch time of 10.0 s
        PutFile(4150 + c, sec.Pack(len, places));
    }
};

TEST_F(CharParamLoadTest, FightersReadTheirCharactersRecordsBoundAtLoad) {
    Character(8, 1100);
    Character(9, 1300);
    Character(10, 1500, kBtlAtkAt + 48);  // the attack table cut after its first record
    int slot[3];
    for (int s = 0; s < 3; ++s) slot[s] = BtlRes_Request(0, 3608 + s, 5158 + s, -1);
    Pump();
    ::testing::internal::CaptureStderr();
    for (int s = 0; s < 3; ++s) ASSERT_EQ(BtlObj_CreateChara(slot[s]), s);
    std::string err = ::testing::internal::GetCapturedStderr();
    const std::string want = "qor: character 10: its parameter section (12160 bytes) is short; its attack records are not read\n";
    EXPECT_NE(err.find(want), std::string::npos) << err;
    EXPECT_EQ(err.find("qor: character"), err.rfind("qor: character")) << "one line, for character 10 only: " << err;

    // No attack now: every getter reads attack record 0.
    EXPECT_EQ(BtlAtk_GetDamage(&fighters[0]), 1100);
    EXPECT_EQ(BtlAtk_GetDamage(&fighters[1]), 1300);
    EXPECT_EQ(BtlAtk_GetDamage(&fighters[2]), 0) << "an unbound table reads as zeros";
    for (int s = 0; s < 3; ++s) {
        // What the member-switch gauge is filled from: 100000 / (10.0 s x 30) = 333 a frame.
        f32 t = BtlParam_GetGauge99CTime(&fighters[s]);
        EXPECT_EQ(t.bits, 0x41200000u) << s;
        EXPECT_EQ((F32(0x47C35000) / (t * F32(0x41F00000))).toInt(), 333) << s;
    }

    // Frames of the real action update: only the side whose mode word is set fills its switch
    // gauge, 333 a frame, from the time read through the bound section.
    BattleSide_Get(0)->switchGaugeRule = 1;
    BattleSide_Get(1)->switchGaugeRule = 0;
    for (int s = 0; s < 2; ++s) {
        BtlMgrChr &f = fighters[s];
        f.side = s;
        f.player = s;
        f.memberCount = 1;
        f.members[0].present = 1;
        f.members[0].chara = 8 + s;
        f.members[0].gauge.health = 10000;
        BtlChar_SetHeldFlag(&f, BtlFlag::FightOn);  // in the fight
    }
    for (int frame = 1; frame <= 4; ++frame) {
        for (int s = 0; s < 2; ++s) BtlAct_Update(&fighters[s]);
        EXPECT_EQ(fighters[0].switchGauge, 333 * frame) << frame;
        EXPECT_EQ(fighters[1].switchGauge, 0) << frame;
    }
    EXPECT_EQ(BtlAtk_GetDamage(&fighters[0]), 1100);
    EXPECT_EQ(BtlAtk_GetDamage(&fighters[1]), 1300);
}

// The placement files of pack 0 reach the fighter at its binding: a whole table is read by stage
// id mod 35, a file short of its table (its entry ends on a word) is refused with one line and gives nothing.
TEST_F(CharParamLoadTest, PlacementTablesBoundAtLoad) {
    static CharPlaceFile place;
    place.Clear();
    place.Entry(7, 3) = BtlPlaceEntry{F32(0x41200000), F32(0x41A00000), F32(0x41F00000), F32(0x43340000)};
    const std::vector<u8> whole(place.bytes, place.bytes + sizeof place.bytes);
    const std::vector<u8> cut(whole.begin(), whole.end() - 1);
    Character(8, 1000, kBtlSectionBytes, PlacePackage({whole, cut}));
    const int slot = BtlRes_Request(0, 3608, 5158, -1);
    Pump();
    ASSERT_EQ(BtlObj_CreateChara(slot), 0);
    u32 size = 0;
    EXPECT_NE(BtlObj_GetCharaFile(BtlObj_Get(0), 0, &size), 0u);
    EXPECT_EQ(size, sizeof place.bytes);
    BattleSide_SetObjId(0, 0);
    fighters[0].player = 0;
    ::testing::internal::CaptureStderr();
    BtlChar_BindObject(&fighters[0]);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "qor: character 8: its placement file 1 (2812 bytes) does not hold its table; no placements\n");

    Battle_SetStage(42);
    Vec4 pos{}, rot{};
    BtlSuper_GetStagePlacement(&fighters[0], 2, 3, &pos, &rot);
    EXPECT_EQ(pos.x.bits, 0x41200000u);
    EXPECT_EQ(pos.y.bits, 0x41A00000u);
    EXPECT_EQ(pos.z.bits, 0x41F00000u);
    EXPECT_EQ(pos.w.bits, kOne.bits);
    EXPECT_EQ(rot.y.bits, 0x40490FDAu) << "180 degrees";
    Vec4 untouched = pos;
    BtlSuper_GetStagePlacement(&fighters[0], 3, 3, &untouched, &untouched);
    EXPECT_EQ(untouched.x.bits, 0x41200000u) << "the refused file gives class 3 nothing";
}
}  // namespace
